--TEST--
Scripts change the gateway's configuration and read it back: newsgroups, high-message marks, taglines, auto-responses
--EXTENSIONS--
zvgate
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();

var_dump(zvGateAddNewsgroup('uunet', 'comp.os.linux'));
var_dump(zvGateIsNewsgroupSubscribed('uunet', 'comp.os.linux'), zvGateIsNewsgroupSubscribed('uunet', 'alt.other'));
var_dump(zvGateAddNewsgroup('uunet', 'comp.os.linux'), $zvlasterror);
var_dump(zvGateRemoveNewsgroup('uunet', 'comp.os.linux'), zvGateIsNewsgroupSubscribed('uunet', 'comp.os.linux'));

var_dump(zvGateSetQwkHighMessage('hub', 12, 5000), zvGateGetQwkHighMessage('hub', 12), $zvlasterror);
var_dump(zvGateGetQwkHighMessage('hub', 13), $zvlasterror);
var_dump(zvGateSetUucpHighMessage(0, -7), zvGateGetUucpHighMessage(0));

var_dump(zvGateSetTagline('hub', 'general', 'A tagline'), zvGateGetTagline('hub', 'general', 'A tagline', 0),
         zvGateGetTaglineList('hub', 0), zvGateGetTaglineList('hub', 1));

var_dump(zvGateSetAutoResponse('vacation', 'Back soon.'), zvGateGetAutoResponseCount());
var_dump(zvGateGetAutoResponseName(0), zvGateGetAutoResponseText(zvGateGetAutoResponseName(0)));
var_dump(zvGateSetAutoResponse('..\\evil', 'x'), $zvlasterror);
var_dump(zvGateRemoveAutoResponse('vacation'), zvGateGetAutoResponseCount(), zvGateRemoveAutoResponse('vacation'), $zvlasterror);

// The library's third argument of the set call is a zeroed cell.
zvtest_calls($root);
zvGateSetAutoResponse('again', 'text');
echo implode("\n", zvtest_calls($root)), "\n";

var_dump(zvGateGetQwkHostCount(), zvGateRemoveQwkHost(0), $zvlasterror);
?>
--EXPECT--
bool(true)
bool(true)
bool(false)
bool(false)
int(183)
bool(true)
bool(false)
bool(true)
int(5000)
int(0)
int(0)
int(1168)
bool(true)
int(-7)
bool(true)
bool(true)
bool(true)
bool(false)
bool(true)
int(1)
string(8) "vacation"
string(10) "Back soon."
bool(false)
int(123)
bool(true)
int(0)
bool(false)
int(2)
GateSetAutoResponse("again", "text", &0)
int(0)
bool(false)
int(87)
