--TEST--
A failure's code reaches $zvlasterror: through a global reference, replacing any old value, read as signed 32 bits
--EXTENSIONS--
zvgate
--ENV--
ZVGATE_SCRIPT=GateAddNewsgroup=0/3221225477;GateRemoveNewsgroup=0/5;GateSetTagline=0/1168
--FILE--
<?php
var_dump(isset($zvlasterror));

// A local name bound to the global by "global" sees the code in place.
function failInFunction() {
    global $zvlasterror;
    $zvlasterror = 'before';
    $alias = &$zvlasterror;
    var_dump(zvGateRemoveNewsgroup('host', 'group'));
    var_dump($zvlasterror, $alias);
}
failInFunction();

// A string or an array is replaced by the long; a copy keeps the old value.
$zvlasterror = 'a string';
$copy = $zvlasterror;
zvGateSetTagline('host', 'area', 'text');
var_dump($zvlasterror, $copy);

$zvlasterror = [1, 2, 3];
$copy = $zvlasterror;
zvGateRemoveNewsgroup('host', 'group');
var_dump($zvlasterror, count($copy));

// A code with the top bit set reads as the signed 32-bit value.
zvGateAddNewsgroup('host', 'group');
var_dump($zvlasterror);

// A successful boolean call stores nothing.
zvGateSetQwkHighMessage('host', 1, 2);
var_dump($zvlasterror);
?>
--EXPECT--
bool(false)
bool(false)
int(5)
int(5)
int(1168)
string(8) "a string"
int(5)
int(3)
int(-1073741819)
int(-1073741819)
