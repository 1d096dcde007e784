--TEST--
A successful read replaces the variable with the record's array; a failed one leaves it as it was
--EXTENSIONS--
zvgate
--FILE--
<?php
require __DIR__ . '/setup.inc';
$root = zvtest_setup();

$host = ['Name' => 'HUBBY', 'QwkPath' => 'c:\\qwk\\in', 'RepPath' => 'c:\\qwk\\out', 'AttachmentSizeLimit' => -1,
         'Packer' => 2, 'AtFilter' => true, 'GateTag' => 7, 'AppendRepPackets' => 'yes', 'Index' => 3];
var_dump(zvGateAddQwkHost($host, 0), zvGateGetQwkHostCount());

$read = ['Name' => 'ignored by the library', 'MyOwnKey' => 'dropped'];
$shared = $read;
var_dump(zvGateGetQwkHostByIndex(0, $read));
var_dump($read);
var_dump($shared['MyOwnKey']);

// The name the script set travels with the read.
$calls = zvtest_calls($root);
$byName = ['Name' => 'hubby'];
var_dump(zvGateGetQwkHostByName('hubby', $byName), $byName['Name'], $byName['Packer']);
$sent = zvtest_record(zvtest_calls($root), 0, 1);
var_dump(strlen($sent), rtrim(substr($sent, 0, 12), "\0"), trim(substr($sent, 12), "\0"));

// A value that is no array sends an all-zero record and becomes the array.
$scalar = 'not an array';
var_dump(zvGateGetQwkHostByIndex(0, $scalar), $scalar['Name']);
var_dump(zvtest_record(zvtest_calls($root), 0, 1) === str_repeat("\0", 640));

// A failed read keeps every key, the script's own included.
$kept = ['Name' => 'x', 'Mine' => [1, 2]];
var_dump(zvGateGetQwkHostByIndex(5, $kept), $zvlasterror, $kept);
var_dump(zvGateGetQwkHostByName('nobody', $kept), $zvlasterror, count($kept));
?>
--EXPECT--
bool(true)
int(1)
bool(true)
array(9) {
  ["Name"]=>
  string(5) "HUBBY"
  ["QwkPath"]=>
  string(9) "c:\qwk\in"
  ["RepPath"]=>
  string(10) "c:\qwk\out"
  ["AttachmentSizeLimit"]=>
  int(-1)
  ["Packer"]=>
  int(2)
  ["AtFilter"]=>
  int(1)
  ["GateTag"]=>
  int(7)
  ["AppendRepPackets"]=>
  int(0)
  ["Index"]=>
  int(3)
}
string(7) "dropped"
bool(true)
string(5) "HUBBY"
int(2)
int(640)
string(5) "hubby"
string(0) ""
bool(true)
string(5) "HUBBY"
bool(true)
bool(false)
int(87)
array(2) {
  ["Name"]=>
  string(1) "x"
  ["Mine"]=>
  array(2) {
    [0]=>
    int(1)
    [1]=>
    int(2)
  }
}
bool(false)
int(1168)
int(2)
