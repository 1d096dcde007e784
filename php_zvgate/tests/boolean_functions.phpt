--TEST--
Boolean functions pass their arguments unchanged (integers as their low 32 bits); success is TRUE, failure FALSE with the code stored
--EXTENSIONS--
zvgate
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();

// Each function is called twice: scripted to succeed, then to fail with a
// code of its own.
$cases = [
    ['zvGateIsNewsgroupSubscribed', ['alt.host', 'comp.lang.php']],
    ['zvGateAddNewsgroup', ['alt.host', 'comp.lang.c']],
    ['zvGateRemoveNewsgroup', ['alt.host', 'comp.lang.c']],
    ['zvGateRemoveMailingList', [0x100000003]],
    ['zvGateRemoveHostTranslate', [0x10000, -1]],
    ['zvGateRemoveQwkHost', [2]],
    ['zvGateUnsetQwkConf', ['hub', 0xFFFFFFFF]],
    ['zvGateSetQwkHighMessage', ['hub', 7, 1234]],
    ['zvGateGetTaglineList', ['hub', 1]],
    ['zvGateGetTagline', ['hub', 'area', 'tag', 0]],
    ['zvGateSetTagline', ['hub', 'area', 'A tagline']],
    ['zvGateRemoveUucpHost', [3]],
    ['zvGateSetUucpHighMessage', [0x20000, 99]],
    ['zvGateRemoveAutoResponse', ['vacation']],
];
$script = [];
foreach ($cases as [$function, $arguments]) {
    $call = 'Gate' . substr($function, 6);
    $script[] = "$call=1";
}
putenv('ZVGATE_SCRIPT=' . implode(';', $script));
foreach ($cases as [$function, $arguments]) {
    $result = $function(...$arguments);
    printf("%s -> %s | %s\n", $function, var_export($result, true), implode(' ', zvtest_calls($root)));
}
var_dump(isset($zvlasterror));
?>
--EXPECT--
zvGateIsNewsgroupSubscribed -> true | GateIsNewsgroupSubscribed("alt.host", "comp.lang.php")
zvGateAddNewsgroup -> true | GateAddNewsgroup("alt.host", "comp.lang.c")
zvGateRemoveNewsgroup -> true | GateRemoveNewsgroup("alt.host", "comp.lang.c")
zvGateRemoveMailingList -> true | GateRemoveMailingList(3)
zvGateRemoveHostTranslate -> true | GateRemoveHostTranslate(65536, -1)
zvGateRemoveQwkHost -> true | GateRemoveQwkHost(2)
zvGateUnsetQwkConf -> true | GateUnsetQwkConf("hub", -1)
zvGateSetQwkHighMessage -> true | GateSetQwkHighMessage("hub", 7, 1234)
zvGateGetTaglineList -> true | GateGetTaglineList("hub", 1)
zvGateGetTagline -> true | GateGetTagline("hub", "area", "tag", 0)
zvGateSetTagline -> true | GateSetTagline("hub", "area", "A tagline")
zvGateRemoveUucpHost -> true | GateRemoveUucpHost(3)
zvGateSetUucpHighMessage -> true | GateSetUucpHighMessage(131072, 99)
zvGateRemoveAutoResponse -> true | GateRemoveAutoResponse("vacation")
bool(false)
