--TEST--
An exception thrown while an argument is converted reaches the script; the error handler sees each diagnostic once
--EXTENSIONS--
zvgate
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();

class Boom { function __toString(): string { throw new RuntimeException('boom'); } }
class BoomType { function __toString(): string { throw new TypeError('a type error of its own'); } }
class Name { function __toString(): string { return 'vacation'; } }

// A __toString that throws: the script's catch runs, no warning, nothing called.
$calls = [
    ['zvGateRemoveAutoResponse', [new Boom]],
    ['zvGateAddNewsgroup', ['host', new Boom]],
    ['zvGateGetAutoResponseText', [new Boom]],
    ['zvGateGetQwkHostByName', [new Boom, null]],
    ['zvGateSetQwkConf', [new BoomType, 1, []]],
];
foreach ($calls as [$function, $arguments]) {
    try {
        $result = $function(...$arguments);
        echo "$function: returned ", var_export($result, true);
    } catch (Throwable $e) {
        echo "$function: caught ", get_class($e), ' ', $e->getMessage();
    }
    echo ', ', count(zvtest_calls($root)), " calls\n";
}
// One that converts is taken as its text.
var_dump(zvGateRemoveAutoResponse(new Name), zvtest_calls($root));

$seen = [];
function handler(bool $throws): callable {
    return function (int $level, string $message) use ($throws) {
        if (!(error_reporting() & $level)) return false;  // silenced with @
        $GLOBALS['seen'][] = "$level: $message";
        if ($throws) throw new ErrorException($message, 0, $level);
        return true;
    };
}

// A handler that throws on the deprecation is called once, and its exception
// reaches the script.
set_error_handler(handler(true));
foreach ([['zvGateRemoveAutoResponse', [null]], ['zvGateGetQwkConf', [null, 1, null]]] as [$function, $arguments]) {
    try {
        $result = $function(...$arguments);
        echo "$function: returned ", var_export($result, true), "\n";
    } catch (ErrorException $e) {
        echo "$function: caught ", $e->getMessage(), "\n";
    }
}
echo implode("\n", $seen), "\n", count(zvtest_calls($root)), " calls\n";

// One that lets it pass sees it once and the call goes on with the empty
// text; a mismatch after it is its own warning, seen once too.
$seen = [];
set_error_handler(handler(false));
var_dump(zvGateRemoveAutoResponse(null), zvGateSetAutoResponse(null, []));
echo implode("\n", $seen), "\n", implode("\n", zvtest_calls($root)), "\n";
?>
--EXPECT--
zvGateRemoveAutoResponse: caught RuntimeException boom, 0 calls
zvGateAddNewsgroup: caught RuntimeException boom, 0 calls
zvGateGetAutoResponseText: caught RuntimeException boom, 0 calls
zvGateGetQwkHostByName: caught RuntimeException boom, 0 calls
zvGateSetQwkConf: caught TypeError a type error of its own, 0 calls
bool(false)
array(1) {
  [0]=>
  string(34) "GateRemoveAutoResponse("vacation")"
}
zvGateRemoveAutoResponse: caught zvGateRemoveAutoResponse(): Passing null to parameter #1 ($name) of type string is deprecated
zvGateGetQwkConf: caught zvGateGetQwkConf(): Passing null to parameter #1 ($host) of type string is deprecated
8192: zvGateRemoveAutoResponse(): Passing null to parameter #1 ($name) of type string is deprecated
8192: zvGateGetQwkConf(): Passing null to parameter #1 ($host) of type string is deprecated
0 calls
bool(false)
bool(false)
8192: zvGateRemoveAutoResponse(): Passing null to parameter #1 ($name) of type string is deprecated
8192: zvGateSetAutoResponse(): Passing null to parameter #1 ($name) of type string is deprecated
2: zvGateSetAutoResponse(): Argument #2 ($text) must be of type string, array given
GateRemoveAutoResponse("")
