--TEST--
A string argument holding a NUL byte, name or text, is refused before any call: FALSE with $zvlasterror 123
--EXTENSIONS--
zvgate
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();

// Every function that takes a string, with arguments it accepts; each string
// in turn gets a NUL byte inside, at its start or at its end.
$calls = [
    ['zvGateIsNewsgroupSubscribed', ['host', 'comp.y']],
    ['zvGateAddNewsgroup', ['host', 'comp.y']],
    ['zvGateRemoveNewsgroup', ['host', 'comp.y']],
    ['zvGateGetAutoResponseText', ['vacation']],
    ['zvGateSetAutoResponse', ['vacation', 'line']],
    ['zvGateRemoveAutoResponse', ['vacation']],
    ['zvGateUnsetQwkConf', ['hub', 1]],
    ['zvGateGetQwkHighMessage', ['hub', 1]],
    ['zvGateSetQwkHighMessage', ['hub', 1, 2]],
    ['zvGateGetTaglineList', ['hub', 1]],
    ['zvGateGetTagline', ['hub', 'area', 'tag', 0]],
    ['zvGateSetTagline', ['hub', 'area', 'tag']],
    ['zvGateGetQwkHostByName', ['hub', null]],
    ['zvGateGetQwkConf', ['hub', 1, null]],
    ['zvGateGetQwkHubConf', ['hub', 1, null]],
    ['zvGateSetQwkConf', ['hub', 1, ['Conference' => 1]]],
];
$withNul = ['inside' => fn($s) => substr($s, 0, 2) . "\0" . substr($s, 2), 'leading' => fn($s) => "\0$s",
            'trailing' => fn($s) => "$s\0"];
$form = 0;
foreach ($calls as [$function, $arguments]) {
    $function(...$arguments);
    $made = count(zvtest_calls($root)) + count(zvtest_calls($root, 'server.log'));
    echo "$function: ", $made ? 'called' : 'NOT CALLED', " as given";
    foreach ($arguments as $position => $argument) {
        if (!is_string($argument)) continue;
        $name = array_keys($withNul)[$form++ % 3];
        $given = $arguments;
        $given[$position] = $withNul[$name]($argument);
        $zvlasterror = 0;
        $result = $function(...$given);
        $made = count(zvtest_calls($root)) + count(zvtest_calls($root, 'server.log'));
        printf("; argument %d %s: %s %d%s", $position + 1, $name, var_export($result, true), $zvlasterror,
               $made ? ", $made calls made" : '');
    }
    echo "\n";
}

// A variable passed for the record keeps what it held.
$record = 'kept';
var_dump(zvGateGetQwkHostByName("hub\0x", $record), $record);
?>
--EXPECT--
zvGateIsNewsgroupSubscribed: called as given; argument 1 inside: false 123; argument 2 leading: false 123
zvGateAddNewsgroup: called as given; argument 1 trailing: false 123; argument 2 inside: false 123
zvGateRemoveNewsgroup: called as given; argument 1 leading: false 123; argument 2 trailing: false 123
zvGateGetAutoResponseText: called as given; argument 1 inside: false 123
zvGateSetAutoResponse: called as given; argument 1 leading: false 123; argument 2 trailing: false 123
zvGateRemoveAutoResponse: called as given; argument 1 inside: false 123
zvGateUnsetQwkConf: called as given; argument 1 leading: false 123
zvGateGetQwkHighMessage: called as given; argument 1 trailing: false 123
zvGateSetQwkHighMessage: called as given; argument 1 inside: false 123
zvGateGetTaglineList: called as given; argument 1 leading: false 123
zvGateGetTagline: called as given; argument 1 trailing: false 123; argument 2 inside: false 123; argument 3 leading: false 123
zvGateSetTagline: called as given; argument 1 trailing: false 123; argument 2 inside: false 123; argument 3 leading: false 123
zvGateGetQwkHostByName: called as given; argument 1 trailing: false 123
zvGateGetQwkConf: called as given; argument 1 inside: false 123
zvGateGetQwkHubConf: called as given; argument 1 leading: false 123
zvGateSetQwkConf: called as given; argument 1 trailing: false 123
bool(false)
string(4) "kept"
