--TEST--
Count and mark functions return the library's signed 32-bit result and rewrite $zvlasterror after every call
--EXTENSIONS--
zvgate
--ENV--
ZVGATE_SCRIPT=GateGetQwkHostCount=3/0;GateGetUucpHostCount=-1/5;GateGetAutoResponseCount=0x7fffffff/0;GateGetMailingListCount=0x80000000/8;GateGetHostTranslateCount=2/0;GateGetQwkHighMessage=-2/1168;GateGetUucpHighMessage=77/0
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();
$cases = [
    ['zvGateGetQwkHostCount', []],
    ['zvGateGetUucpHostCount', []],
    ['zvGateGetAutoResponseCount', []],
    ['zvGateGetMailingListCount', []],
    ['zvGateGetHostTranslateCount', [0x10000 + 0x100000000]],
    ['zvGateGetQwkHighMessage', ['hub', 3]],
    ['zvGateGetUucpHighMessage', [-5]],
];
foreach ($cases as [$function, $arguments]) {
    $zvlasterror = 'stale';
    $result = $function(...$arguments);
    printf("%s -> %d, zvlasterror %s | %s\n", $function, $result, var_export($zvlasterror, true),
           implode(' ', zvtest_calls($root)));
}
?>
--EXPECT--
zvGateGetQwkHostCount -> 3, zvlasterror 0 | GateGetQwkHostCount()
zvGateGetUucpHostCount -> -1, zvlasterror 5 | GateGetUucpHostCount()
zvGateGetAutoResponseCount -> 2147483647, zvlasterror 0 | GateGetAutoResponseCount()
zvGateGetMailingListCount -> -2147483648, zvlasterror 8 | GateGetMailingListCount()
zvGateGetHostTranslateCount -> 2, zvlasterror 0 | GateGetHostTranslateCount(65536)
zvGateGetQwkHighMessage -> -2, zvlasterror 1168 | GateGetQwkHighMessage("hub", 3)
zvGateGetUucpHighMessage -> 77, zvlasterror 0 | GateGetUucpHighMessage(-5)
