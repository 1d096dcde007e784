--TEST--
The test handlers: arguments described, too many refused, a FullFileRec bound, a stream echoed to standard output
--EXTENSIONS--
zvgate_shared_test
--FILE--
<?php
var_dump(php_zvTestFunc(1, true, 2.5, 'a', null));
var_dump(php_zvTestFunc(...range(1, 11)));
var_dump(php_zvTestFullFileRec(['Info' => ['Name' => 'file.zip'], 'LongDescription' => ['first', 'second']]), php_zvTestFullFileRec('no array'));

$file = sys_get_temp_dir() . '/zvgate-stream-' . getmypid() . '.txt';
file_put_contents($file, "first line\nsecond line\n");
putenv("ZVGATE_TEST_STREAM_URL=$file");
var_dump(php_zvTestStream());
unlink($file);
putenv('ZVGATE_TEST_STREAM_URL=' . sys_get_temp_dir() . '/no-such-file');
var_dump(@php_zvTestStream());
?>
--EXPECTF--
******* php_zvTestFunc ******
argc:  5
type z0:  1 (IS_LONG) value: [1]
type z1:  3 (IS_BOOL) value: [1]
type z2:  2 (IS_DOUBLE) value: [2.500000]
type z3:  6 (IS_STRING) value: [a]
type z4:  0 (IS_NULL)
*****************************
NULL

Warning: php_zvTestFunc(): Too many parameters passed! in %s on line %d
bool(false)
bool(true)
bool(true)
first line
second line
bool(true)
bool(true)
