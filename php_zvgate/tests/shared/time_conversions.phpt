--TEST--
FILETIME and Unix-time conversions: both directions, local time, and the result argument
--EXTENSIONS--
zvgate_shared_test
--ENV--
TZ=XYZ-2
--FILE--
<?php
// The FILETIME of 1970-01-01 has the top bit of its low half set.
var_dump(php_zvUnixToFileTime(0), php_zvUnixToFileTime(-1)['dwLowDateTime']);
var_dump(php_zvFileTimeToUnix(php_zvUnixToFileTime(1234567)));
var_dump(php_zvFileTimeToUnix(1234567), php_zvFileTimeToUnix(['dwLowDateTime' => -707324288, 'dwHighDateTime' => 27111902]));

// 1601 (a string reads as FILETIME 0, so does a small low half) lies below the 32-bit range.
var_dump(php_zvFileTimeToUnix('text'), php_zvFileTimeToUnix(['dwLowDateTime' => 5]));

// So do FILETIMEs at and past 2^63 ticks, also moved to local time.
var_dump(php_zvFileTimeToUnix(['dwLowDateTime' => 0, 'dwHighDateTime' => -2147483648]));
var_dump(php_zvFileTimeToUnix(['dwLowDateTime' => -1, 'dwHighDateTime' => -1]));
var_dump(php_zvFileTimeToLocalUnix(['dwLowDateTime' => -1, 'dwHighDateTime' => 2147483647]));

// And Unix seconds that no FILETIME holds.
var_dump(php_zvFileTimeToUnix(PHP_INT_MAX), php_zvFileTimeToUnix(PHP_INT_MIN), php_zvFileTimeToUnix(-11644473601));

// Local time here is two hours ahead of UTC.
$time = 3600;
var_dump(php_zvFileTimeToLocalUnix($time), $time);
$time = 3600;
var_dump(php_zvFileTimeToLocalUnix($time, $result), $result, $time);
var_dump(php_zvFileTimeToLocalUnix(3600, 5));
var_dump(php_zvFileTimeToLocalUnix());
?>
--EXPECTF--
array(2) {
  ["dwLowDateTime"]=>
  int(-717324288)
  ["dwHighDateTime"]=>
  int(27111902)
}
int(-727324288)
int(1234567)
int(1234567)
int(1)
int(-2147483648)
int(-2147483648)
int(-2147483648)
int(-2147483648)
int(-2147483648)
int(-2147483648)
int(-2147483648)
int(-2147483648)
int(10800)
int(10800)
int(10800)
int(10800)
int(3600)

Warning: php_zvFileTimeToLocalUnix(): 2nd parameter wasn't passed by reference in %s on line %d
bool(false)

Warning: php_zvFileTimeToLocalUnix() expects at least 1 argument, 0 given in %s on line %d
bool(false)
