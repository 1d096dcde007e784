--TEST--
A boolean function whose library call fails returns FALSE and stores the thread's last-error code
--EXTENSIONS--
zvgate
--ENV--
ZVGATE_SCRIPT=GateIsNewsgroupSubscribed=0/1168;GateAddNewsgroup=0/183;GateRemoveQwkHost=0/87;GateSetUucpHighMessage=0/0;GateRemoveAutoResponse=0/2
--FILE--
<?php
$cases = [
    ['zvGateIsNewsgroupSubscribed', ['host', 'group']],
    ['zvGateAddNewsgroup', ['host', 'group']],
    ['zvGateRemoveQwkHost', [9]],
    ['zvGateSetUucpHighMessage', [1, 2]],
    ['zvGateRemoveAutoResponse', ['vacation']],
];
foreach ($cases as [$function, $arguments]) {
    $zvlasterror = 'unset';
    printf("%s -> %s, zvlasterror %s\n", $function, var_export($function(...$arguments), true), var_export($zvlasterror, true));
}
?>
--EXPECT--
zvGateIsNewsgroupSubscribed -> false, zvlasterror 1168
zvGateAddNewsgroup -> false, zvlasterror 183
zvGateRemoveQwkHost -> false, zvlasterror 87
zvGateSetUucpHighMessage -> false, zvlasterror 0
zvGateRemoveAutoResponse -> false, zvlasterror 2
