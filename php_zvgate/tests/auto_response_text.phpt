--TEST--
zvGateGetAutoResponseText reads "zv:\cfig\<name>.arf" through the server client library
--EXTENSIONS--
zvgate
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();
file_put_contents("$root/cfig/vacation.arf", "Away until Monday.\r\n");
file_put_contents("$root/cfig/empty.arf", '');
file_put_contents("$root/cfig/nul.arf", "before\0after");

var_dump(zvGateGetAutoResponseText('vacation'));
echo implode("\n", zvtest_calls($root, 'server.log')), "\n";

$text = 'old';
var_dump(zvGateGetAutoResponseText('vacation', $text), $text);
var_dump(zvGateGetAutoResponseText('empty'), zvGateGetAutoResponseText('empty', $text), $text);
var_dump(zvGateGetAutoResponseText('nul'));
var_dump(zvGateGetAutoResponseText('vacation', null));

// The longest name whose path fits goes to the server whole (this server
// has no such file).
zvtest_calls($root, 'server.log');
var_dump(zvGateGetAutoResponseText(str_repeat('x', 258)), $zvlasterror);
preg_match('/^GetText\("([^"]*)"/', zvtest_calls($root, 'server.log')[0], $match);
var_dump(strlen($match[1]), substr($match[1], -6));

// Refused before any call: names that could leave the folder, and a name
// whose path would not fit.
foreach (['..\\secret', 'a/b', 'c:boot', '..', 'sub\\name', str_repeat('x', 259)] as $name) {
    $zvlasterror = 0;
    $text = 'kept';
    printf("%s: %s %s %d\n", substr($name, 0, 12), var_export(zvGateGetAutoResponseText($name, $text), true), $text, $zvlasterror);
}
var_dump(zvtest_calls($root, 'server.log'));

// A text the server does not have: the size query's code is stored.
var_dump(zvGateGetAutoResponseText('missing'), $zvlasterror);
?>
--EXPECT--
string(20) "Away until Monday.
"
GetText("zv:\cfig\vacation.arf", 0)
GetText("zv:\cfig\vacation.arf", 20)
bool(true)
string(20) "Away until Monday.
"
string(0) ""
bool(true)
string(0) ""
string(6) "before"
bool(true)
bool(false)
int(2)
int(271)
string(6) "xx.arf"
..\secret: false kept 123
a/b: false kept 123
c:boot: false kept 123
..: false kept 123
sub\name: false kept 123
xxxxxxxxxxxx: false kept 206
array(0) {
}
bool(false)
int(2)
