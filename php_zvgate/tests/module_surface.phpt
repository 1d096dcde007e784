--TEST--
The module's functions in table order, its constants, and its information rows
--EXTENSIONS--
zvgate
--FILE--
<?php
echo implode("\n", get_extension_funcs('zvgate')), "\n";

foreach (get_defined_constants(true)['zvgate'] as $name => $value) {
    printf("%s = 0x%x\n", $name, $value);
}
var_dump(defined('SIZE_GATE_HOST_NAME'), defined('size_gate_host_name'), defined('HFLOCALHOST'));

$extension = new ReflectionExtension('zvgate');
var_dump($extension->getINIEntries());

ob_start();
phpinfo(INFO_MODULES);
$info = ob_get_clean();
$section = substr($info, strpos($info, "\nzvgate\n") + 1);
$section = substr($section, 0, strpos($section, "\n\n", strlen("zvgate\n\n")));
echo preg_replace('/Build Date => \w{3} [ \d]\d \d{4} \d\d:\d\d:\d\d/', 'Build Date => (compile time)', $section), "\n";
?>
--EXPECTF--
zvGateGetQwkHostCount
zvGateGetQwkHostByIndex
zvGateGetQwkHostByName
zvGateAddQwkHost
zvGateUpdateQwkHost
zvGateRemoveQwkHost
zvGateGetQwkConf
zvGateGetQwkHubConf
zvGateSetQwkConf
zvGateUnsetQwkConf
zvGateGetQwkHighMessage
zvGateSetQwkHighMessage
zvGateGetTaglineList
zvGateGetTagline
zvGateSetTagline
zvGateGetUucpConfig
zvGateUpdateUucpConfig
zvGateGetUucpHostCount
zvGateGetUucpHost
zvGateAddUucpHost
zvGateUpdateUucpHost
zvGateRemoveUucpHost
zvGateGetUucpHighMessage
zvGateSetUucpHighMessage
zvGateIsNewsgroupSubscribed
zvGateAddNewsgroup
zvGateRemoveNewsgroup
zvGateGetAutoResponseCount
zvGateGetAutoResponseName
zvGateGetAutoResponseText
zvGateSetAutoResponse
zvGateRemoveAutoResponse
zvGateGetMailingListCount
zvGateGetMailingList
zvGateAddMailingList
zvGateUpdateMailingList
zvGateRemoveMailingList
zvGateGetHostTranslateCount
zvGateGetHostTranslate
zvGateAddHostTranslate
zvGateUpdateHostTranslate
zvGateRemoveHostTranslate
SIZE_GATE_HOST_NAME = 0xc
SIZE_GATE_ORGANIZATION = 0x50
hfAllowHtmlImport = 0x1
hfDisableEmailImport = 0x10
hfDisableEmailExport = 0x20
hfDisableNewsImport = 0x100
hfDisableNewsExport = 0x200
hfReserved = 0x1000
hfLocalHost = 0x2000
hfRouteSMTP = 0x4000
htEmailAndNews = 0x0
htEmailOnly = 0x1
htNewsOnly = 0x2
teBoth = 0x0
teImport = 0x1
teExport = 0x2
ZV_QWK_TRANSLATE_BASE = 0x10000
ZV_UUCP_TRANSLATE_BASE = 0x20000
bool(true)
bool(false)
bool(false)
array(0) {
}
zvgate

Zelvane! GateWay => enabled
Version => v7.0.454.5
Build Date => (compile time)
Zend Module API # => 20220829
