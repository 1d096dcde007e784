--TEST--
Date and time texts in the thread's locale: the short form, pictures, flags, and the empty date of 1901
--EXTENSIONS--
zvgate_shared_test
--ENV--
TZ=UTC
--FILE--
<?php
var_dump(php_zvDateText(0), php_zvDateText(0, 'yyyy-MM-dd'), php_zvDateText(86400 * 365, 'dddd d MMMM yyyy'));
var_dump(php_zvDateText(null, 'yyyy-MM-dd') === gmdate('Y-m-d') || php_zvDateText(null, 'yyyy-MM-dd') === gmdate('Y-m-d', time() + 5));

// A FILETIME in 1901 gives the empty date; FILETIME 0 is 1601, an ordinary year.
$in1901 = php_zvUnixToFileTime(-2147483648);
var_dump(php_zvDateText($in1901), php_zvDateText('not a time', 'yyyy'));

var_dump(php_zvTimeText(3661), php_zvTimeText(3661, 'h:mm:ss tt', 0), php_zvTimeText(3661, 'HH:mm:ss', 0), php_zvTimeText(3661, 'HH:mm:ss'));
// An unconvertible time formats as midnight.
var_dump(php_zvTimeText(['dwLowDateTime' => -1, 'dwHighDateTime' => -1], 'HH:mm:ss', 0));
// A picture holding a NUL byte is refused, not cut short.
var_dump(php_zvDateText(0, "yyyy\0-MM"), php_zvTimeText(0, "HH\0:mm"), $zvlasterror);
?>
--EXPECT--
string(8) "1/1/1970"
string(10) "1970-01-01"
string(21) "Friday 1 January 1971"
bool(true)
string(0) ""
string(4) "1601"
string(7) "1:01 AM"
string(10) "1:01:01 AM"
string(8) "01:01:01"
string(5) "01:01"
string(8) "00:00:00"
bool(false)
bool(false)
int(123)
