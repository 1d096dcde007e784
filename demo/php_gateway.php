<?php
// Configures the mail and news gateway from PHP through the zvgate module.
function show(string $what, $value): void
{
    printf("  %-48s %s\n", $what, var_export($value, true));
}

echo "Newsgroups\n";
show("subscribe uunet to comp.os.linux", zvGateAddNewsgroup('uunet', 'comp.os.linux'));
show("uunet subscribed to comp.os.linux?", zvGateIsNewsgroupSubscribed('uunet', 'comp.os.linux'));
show("uunet subscribed to alt.test?", zvGateIsNewsgroupSubscribed('uunet', 'alt.test'));

echo "High-message marks\n";
show("set QWK mark of hub, conference 12, to 5000", zvGateSetQwkHighMessage('hub', 12, 5000));
show("QWK mark of hub, conference 12", zvGateGetQwkHighMessage('hub', 12));

echo "Auto-responses\n";
show("set 'vacation'", zvGateSetAutoResponse('vacation', "I am away until Monday.\r\n"));
show("set 'support'", zvGateSetAutoResponse('support', "Your request was received.\r\n"));
for ($i = 0, $count = zvGateGetAutoResponseCount(); $i < $count; $i++) {
    $name = zvGateGetAutoResponseName($i);
    show("text of '$name'", rtrim(zvGateGetAutoResponseText($name)));
}
show("remove 'vacation'", zvGateRemoveAutoResponse('vacation'));
show("auto-responses left", zvGateGetAutoResponseCount());
show("read 'vacation' again", zvGateGetAutoResponseText('vacation'));
show("  ... last error", $zvlasterror);
show("a name that leaves the folder: '..\\boot'", zvGateGetAutoResponseText('..\\boot'));
show("  ... last error", $zvlasterror);

echo "Hosts from PHP arrays\n";
show("add QWK host HUB", zvGateAddQwkHost(['Name' => 'HUB', 'QwkPath' => 'c:\\qwk\\in', 'RepPath' => 'c:\\qwk\\out',
                                             'Packer' => 1, 'GateTag' => true], 0));
show("add UUCP host uunet", zvGateAddUucpHost(['Name' => 'uunet', 'Domain' => 'uu.net', 'HostType' => htEmailOnly,
                                               'dwHostFlags' => hfAllowHtmlImport | hfRouteSMTP], 0));
$qwk = [];
zvGateGetQwkHostByName('hub', $qwk);
show("QWK host 'hub', read back by name", array_filter($qwk));
$uucp = [];
zvGateGetUucpHost(0, $uucp);
show("UUCP host 0, read back", array_filter($uucp));
