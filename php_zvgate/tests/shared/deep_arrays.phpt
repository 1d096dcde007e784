--TEST--
A record array nested 200,000 levels deep binds without exhausting the stack: the text list is read by path as far as a path reaches
--EXTENSIONS--
zvgate_shared_test
--FILE--
<?php
// Each level holds the text list and the next level, under the keys the
// record reads: the walk for LongDescription[i] meets all of them.
$deep = ['LongDescription' => ['bottom']];
for ($i = 0; $i < 200000; $i++) {
    $deep = ['LongDescription' => $deep, 'Info' => $deep, $i => [$deep]];
}
var_dump(php_zvTestFullFileRec($deep));
var_dump(php_zvTestFullFileRec(['LongDescription' => [$deep, 'second'], 'Info' => ['Name' => $deep]]));

// PHP frees a nested array level within level, which at this depth takes
// more stack than the sanitizer runtime leaves it: freed one level at a time.
while (isset($deep['LongDescription'])) $deep = $deep['LongDescription'];
echo "freed\n";
?>
--EXPECT--
bool(true)
bool(true)
freed
