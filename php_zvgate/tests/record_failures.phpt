--TEST--
Every record function: a library failure returns FALSE with the code stored and leaves the array argument as it was
--EXTENSIONS--
zvgate
--ENV--
ZVGATE_SCRIPT=GateGetMailingList=0/11;GateAddMailingList=0/12;GateUpdateMailingList=0/13;GateGetQwkConf=0/14;GateGetQwkHubConf=0/15;GateSetQwkConf=0/16;GateGetQwkHostByIndex=0/17;GateGetQwkHostByName=0/18;GateAddQwkHost=0/19;GateUpdateQwkHost=0/20;GateGetHostTranslate=0/21;GateAddHostTranslate=0/22;GateUpdateHostTranslate=0/23;GateGetUucpConfig=0/24;GateUpdateUucpConfig=0/25;GateGetUucpHost=0/26;GateAddUucpHost=0/27;GateUpdateUucpHost=0/28
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();
$cases = [
    ['zvGateGetMailingList', [1, '&']],
    ['zvGateAddMailingList', ['&', 2]],
    ['zvGateUpdateMailingList', [3, '&']],
    ['zvGateGetQwkConf', ['hub', 4, '&']],
    ['zvGateGetQwkHubConf', ['hub', 5, '&']],
    ['zvGateSetQwkConf', ['hub', 6, '&']],
    ['zvGateGetQwkHostByIndex', [7, '&']],
    ['zvGateGetQwkHostByName', ['hub', '&']],
    ['zvGateAddQwkHost', ['&', 8]],
    ['zvGateUpdateQwkHost', [9, '&']],
    ['zvGateGetHostTranslate', [0x10000, 10, '&']],
    ['zvGateAddHostTranslate', [0x10000, '&', 11]],
    ['zvGateUpdateHostTranslate', [0x10000, 12, '&']],
    ['zvGateGetUucpConfig', ['&']],
    ['zvGateUpdateUucpConfig', ['&']],
    ['zvGateGetUucpHost', [13, '&']],
    ['zvGateAddUucpHost', ['&', 14]],
    ['zvGateUpdateUucpHost', [15, '&']],
];
foreach ($cases as [$function, $arguments]) {
    $array = ['Name' => 'mine', 'Extra' => 1];
    $position = array_search('&', $arguments, true);
    $arguments[$position] = &$array;
    $result = $function(...$arguments);
    $calls = zvtest_calls($root);
    printf("%s -> %s, zvlasterror %d, array %s, calls %d: %s\n", $function, var_export($result, true), $zvlasterror,
           $array === ['Name' => 'mine', 'Extra' => 1] ? 'kept' : 'CHANGED', count($calls),
           preg_replace('/[0-9a-f]{32,}/', '<record>', $calls[0]));
    unset($arguments);
}

// A wrong argument calls nothing and stores nothing.
$zvlasterror = 'untouched';
$array = [];
var_dump(zvGateGetQwkHostByIndex('x', $array), zvGateAddQwkHost([]), zvGateGetQwkHostByName([], $array),
         zvGateUpdateUucpHost(1, $array, 2), zvGateGetQwkConf('hub', 'x', $array), $zvlasterror, zvtest_calls($root));
?>
--EXPECTF--
zvGateGetMailingList -> false, zvlasterror 11, array kept, calls 1: GateGetMailingList(1, <record>)
zvGateAddMailingList -> false, zvlasterror 12, array kept, calls 1: GateAddMailingList(<record>, &2)
zvGateUpdateMailingList -> false, zvlasterror 13, array kept, calls 1: GateUpdateMailingList(3, <record>)
zvGateGetQwkConf -> false, zvlasterror 14, array kept, calls 1: GateGetQwkConf("hub", 4, <record>)
zvGateGetQwkHubConf -> false, zvlasterror 15, array kept, calls 1: GateGetQwkHubConf("hub", 5, <record>)
zvGateSetQwkConf -> false, zvlasterror 16, array kept, calls 1: GateSetQwkConf("hub", 6, <record>)
zvGateGetQwkHostByIndex -> false, zvlasterror 17, array kept, calls 1: GateGetQwkHostByIndex(7, <record>)
zvGateGetQwkHostByName -> false, zvlasterror 18, array kept, calls 1: GateGetQwkHostByName("hub", <record>)
zvGateAddQwkHost -> false, zvlasterror 19, array kept, calls 1: GateAddQwkHost(<record>, &8)
zvGateUpdateQwkHost -> false, zvlasterror 20, array kept, calls 1: GateUpdateQwkHost(9, <record>)
zvGateGetHostTranslate -> false, zvlasterror 21, array kept, calls 1: GateGetHostTranslate(65536, 10, <record>)
zvGateAddHostTranslate -> false, zvlasterror 22, array kept, calls 1: GateAddHostTranslate(65536, <record>, &11)
zvGateUpdateHostTranslate -> false, zvlasterror 23, array kept, calls 1: GateUpdateHostTranslate(65536, 12, <record>)
zvGateGetUucpConfig -> false, zvlasterror 24, array kept, calls 1: GateGetUucpConfig(<record>)
zvGateUpdateUucpConfig -> false, zvlasterror 25, array kept, calls 1: GateUpdateUucpConfig(<record>)
zvGateGetUucpHost -> false, zvlasterror 26, array kept, calls 1: GateGetUucpHost(13, <record>)
zvGateAddUucpHost -> false, zvlasterror 27, array kept, calls 1: GateAddUucpHost(<record>, &14)
zvGateUpdateUucpHost -> false, zvlasterror 28, array kept, calls 1: GateUpdateUucpHost(15, <record>)

Warning: zvGateGetQwkHostByIndex(): Argument #1 ($index) must be of type int, string given in %s on line %d

Warning: zvGateAddQwkHost() expects exactly 2 arguments, 1 given in %s on line %d

Warning: zvGateGetQwkHostByName(): Argument #1 ($name) must be of type string, array given in %s on line %d

Warning: zvGateUpdateUucpHost() expects exactly 2 arguments, 3 given in %s on line %d

Warning: zvGateGetQwkConf(): Argument #2 ($conference) must be of type int, string given in %s on line %d
bool(false)
bool(false)
bool(false)
bool(false)
bool(false)
string(9) "untouched"
array(0) {
}
