--TEST--
A copy and a size over local and "zv:" files; failures reach the last gateway error
--EXTENSIONS--
zvgate_shared_test
--FILE--
<?php
$root = sys_get_temp_dir() . '/zvgate-shared-' . getmypid();
@mkdir("$root/server/file", 0777, true);
putenv("ZV_STANDIN_ROOT=$root/server");
file_put_contents("$root/local.txt", str_repeat("line of text\r\n", 3000));

var_dump(php_zvCopyFile("$root/local.txt", 'zv:\\file\\copy.txt'), php_zvFileSize('zv:\\file\\copy.txt'), $zvlasterror);
var_dump(php_zvCopyFile('zv:\\file\\copy.txt', "$root/back.txt"), md5_file("$root/back.txt") === md5_file("$root/local.txt"));
var_dump(php_zvFileSize("$root/local.txt"));

var_dump(php_zvFileSize("$root/missing.txt"), $zvlasterror, php_zvGetLastError());
var_dump(php_zvCopyFile("$root/missing.txt", "$root/nowhere.txt"), $zvlasterror, file_exists("$root/nowhere.txt"));
var_dump(php_zvCopyFile("$root/local.txt", 'zv:\\..\\outside.txt'), $zvlasterror !== 0);

// A name holding a NUL byte is refused, not cut short to one that exists.
$zvlasterror = 0;
var_dump(php_zvFileSize("$root/local.txt\0.missing"), $zvlasterror);
$zvlasterror = 0;
var_dump(php_zvCopyFile("$root/local.txt\0", "$root/copy.txt"), $zvlasterror, file_exists("$root/copy.txt"));

foreach (['local.txt', 'back.txt', 'server/file/copy.txt'] as $f) unlink("$root/$f");
rmdir("$root/server/file"); rmdir("$root/server"); rmdir($root);
?>
--EXPECT--
bool(true)
int(42000)
int(0)
bool(true)
bool(true)
int(42000)
int(0)
int(2)
int(2)
bool(false)
int(2)
bool(false)
bool(false)
bool(true)
bool(false)
int(123)
bool(false)
int(123)
bool(false)
