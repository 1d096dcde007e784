--TEST--
An auto-response text larger than the request can hold is refused with 8, not a fatal error
--EXTENSIONS--
zvgate
--ENV--
ZVSRV2_REPORTED_TEXT_SIZE=4294967295
--INI--
memory_limit=64M
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();
file_put_contents("$root/cfig/small.arf", 'tiny');
$text = 'kept';
var_dump(zvGateGetAutoResponseText('small', $text), $text, $zvlasterror);
echo implode("\n", zvtest_calls($root, 'server.log')), "\n";
?>
--EXPECT--
bool(false)
string(4) "kept"
int(8)
GetText("zv:\cfig\small.arf", 0)
