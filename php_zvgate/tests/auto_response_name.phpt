--TEST--
zvGateGetAutoResponseName returns the name, or fills a second argument; a refused index gives NULL and keeps that argument
--EXTENSIONS--
zvgate
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();
file_put_contents("$root/cfig/vacation.arf", 'Away until Monday.');
file_put_contents("$root/cfig/" . str_repeat('n', 71) . '.arf', 'longest name');

var_dump(zvGateGetAutoResponseCount());
var_dump(zvGateGetAutoResponseName(1));

$name = ['old' => 'contents'];
var_dump(zvGateGetAutoResponseName(1, $name), $name);

// An explicit null counts as a second argument too.
var_dump(zvGateGetAutoResponseName(0, null));
var_dump(strlen(zvGateGetAutoResponseName(0)));

$zvlasterror = 0;
$name = 'kept';
var_dump(zvGateGetAutoResponseName(2, $name), $name, $zvlasterror);
var_dump(zvGateGetAutoResponseName(-1), $zvlasterror);
?>
--EXPECT--
int(2)
string(8) "vacation"
bool(true)
string(8) "vacation"
bool(true)
int(71)
NULL
string(4) "kept"
int(87)
NULL
int(87)
