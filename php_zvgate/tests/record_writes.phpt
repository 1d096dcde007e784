--TEST--
Writes and adds send the array as a zeroed record; an add's cell carries the long and drops what the library leaves
--EXTENSIONS--
zvgate
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();

// A name longer than the field is cut to its width without a terminator.
$long = ['Name' => str_repeat('N', 20), 'HostType' => htNewsOnly, 'DeleteFiles' => true,
         'dwHostFlags' => hfLocalHost | hfRouteSMTP, 'EmailConference' => 0x1FFFFFFFF];
$value = 7;
var_dump(zvGateAddUucpHost($long, $value), $value);
$calls = zvtest_calls($root);
echo preg_replace('/^(\w+)\([0-9a-f]+, /', '$1(<record>, ', $calls[0]), "\n";
$sent = zvtest_record($calls, 0, 0);
$fields = unpack('a12Name/a72Administrator/a64Domain/a64SiteName/lAttachmentSizeLimit/lDeleteFiles/lAllowNewsRequests/a260SpoolPath/a260AdditionalSpoolPath/ldwHostFlags/lEmailConference/lHostType/a12reserved', $sent);
var_dump($fields['Name'], $fields['DeleteFiles'], $fields['dwHostFlags'], $fields['EmailConference'], $fields['HostType'],
         $fields['reserved'] === str_repeat("\0", 12));

// An update with only a name clears every other field of the record sent.
var_dump(zvGateUpdateUucpHost(0, ['Name' => 'short']));
$sent = zvtest_record(zvtest_calls($root), 0, 1);
var_dump(substr($sent, 0, 12) === "short" . str_repeat("\0", 7), trim(substr($sent, 12), "\0"));
$back = [];
var_dump(zvGateGetUucpHost(0, $back), $back['Name'], $back['HostType'], $back['DeleteFiles']);

// The UUCP configuration and a host translation, written then read.
var_dump(zvGateUpdateUucpConfig(['Organization' => 'Zelvane BBS', 'BounceInvalidMessages' => 1, 'MaxExportMessageCount' => 500]));
$config = null;
var_dump(zvGateGetUucpConfig($config), $config['Organization'], $config['MaxExportMessageCount'], count($config));
var_dump(zvGateAddHostTranslate(ZV_UUCP_TRANSLATE_BASE, ['TranslateType' => teImport, 'LocalName' => 'bbs', 'ExternalName' => 'bbs.example.org'], 0));
var_dump(zvGateGetHostTranslateCount(ZV_UUCP_TRANSLATE_BASE));
$translate = [];
var_dump(zvGateGetHostTranslate(ZV_UUCP_TRANSLATE_BASE, 0, $translate), $translate);

// QWK conference maps and mailing lists.
var_dump(zvGateSetQwkConf('hub', 4, ['Conference' => 4, 'HubConference' => 40, 'ExportPrivateMail' => true]));
$conf = [];
var_dump(zvGateGetQwkHubConf('hub', 40, $conf), $conf['Conference'], zvGateGetQwkConf('hub', 5, $conf), $conf['HubConference']);
var_dump(zvGateAddMailingList(['Name' => 'sysops', 'Conference' => 9], 0), zvGateUpdateMailingList(0, ['Name' => 'ops']));
$list = [];
var_dump(zvGateGetMailingList(0, $list), $list);
?>
--EXPECT--
bool(true)
int(7)
GateAddUucpHost(<record>, &7)
string(12) "NNNNNNNNNNNN"
int(1)
int(24576)
int(-1)
int(2)
bool(true)
bool(true)
bool(true)
string(0) ""
bool(true)
string(5) "short"
int(0)
int(0)
bool(true)
bool(true)
string(11) "Zelvane BBS"
int(500)
int(9)
bool(true)
int(1)
bool(true)
array(3) {
  ["TranslateType"]=>
  int(1)
  ["LocalName"]=>
  string(3) "bbs"
  ["ExternalName"]=>
  string(15) "bbs.example.org"
}
bool(true)
bool(true)
int(4)
bool(false)
int(40)
bool(true)
bool(true)
bool(true)
array(2) {
  ["Name"]=>
  string(3) "ops"
  ["Conference"]=>
  int(0)
}
