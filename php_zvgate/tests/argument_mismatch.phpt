--TEST--
A wrong argument count or type warns and returns FALSE, calls nothing and leaves $zvlasterror alone
--EXTENSIONS--
zvgate
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();
$zvlasterror = 'untouched';

$calls = [
    ['zvGateAddNewsgroup', ['host']],
    ['zvGateAddNewsgroup', ['host', 'group', 'extra']],
    ['zvGateRemoveNewsgroup', [[], 'group']],
    ['zvGateSetQwkHighMessage', ['host', 'not a number', 1]],
    ['zvGateGetQwkHighMessage', ['host']],
    ['zvGateGetHostTranslateCount', []],
    ['zvGateGetUucpHighMessage', [new stdClass]],
    ['zvGateGetAutoResponseName', []],
    ['zvGateGetAutoResponseText', []],
    ['zvGateRemoveAutoResponse', [1, 2]],
];
foreach ($calls as [$function, $arguments]) {
    var_dump($function(...$arguments));
}
var_dump($zvlasterror, zvtest_calls($root));

// The functions that parse no arguments ignore any given.
var_dump(zvGateGetQwkHostCount('ignored', 1), zvGateGetUucpHostCount([]),
         zvGateGetAutoResponseCount(1, 2, 3), zvGateGetMailingListCount(null));
echo implode("\n", zvtest_calls($root)), "\n";
?>
--EXPECTF--
Warning: zvGateAddNewsgroup() expects exactly 2 arguments, 1 given in %s on line %d
bool(false)

Warning: zvGateAddNewsgroup() expects exactly 2 arguments, 3 given in %s on line %d
bool(false)

Warning: zvGateRemoveNewsgroup(): Argument #1 ($host) must be of type string, array given in %s on line %d
bool(false)

Warning: zvGateSetQwkHighMessage(): Argument #2 ($conference) must be of type int, string given in %s on line %d
bool(false)

Warning: zvGateGetQwkHighMessage() expects exactly 2 arguments, 1 given in %s on line %d
bool(false)

Warning: zvGateGetHostTranslateCount() expects exactly 1 argument, 0 given in %s on line %d
bool(false)

Warning: zvGateGetUucpHighMessage(): Argument #1 ($host) must be of type int, stdClass given in %s on line %d
bool(false)

Warning: zvGateGetAutoResponseName() expects at least 1 argument, 0 given in %s on line %d
bool(false)

Warning: zvGateGetAutoResponseText() expects at least 1 argument, 0 given in %s on line %d
bool(false)

Warning: zvGateRemoveAutoResponse() expects exactly 1 argument, 2 given in %s on line %d
bool(false)
string(9) "untouched"
array(0) {
}
int(0)
int(0)
int(0)
int(0)
GateGetQwkHostCount()
GateGetUucpHostCount()
GateGetAutoResponseCount()
GateGetMailingListCount()
