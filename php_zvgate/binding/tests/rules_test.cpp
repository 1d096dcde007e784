// The conversion rules of each field kind, on a record of the tests' own:
// record to array (sign and zero extension, text cut at its NUL or its
// width, FILETIME halves, lists) and array to record (defaults, low bits,
// plain keys versus key paths, untouched fields).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hex_dump.h"
#include "php_engine.h"
#include "sample_record.h"

namespace {

using records::FieldDesc;
using records::FieldKind;
using records::RecordDesc;
using sample::kSample;
using sample::Le;
using testing_php::Eval;
using testing_php::Export;
using testing_php::Identical;
using testing_php::Value;

// One field of kSample set on its own: bytes go to offset in a record of zeros, and the element
// under key must be identical (===) to expected, so 5.0 or '5' would not pass for 5.
struct ToArrayCase {
  const char *what;
  size_t offset;
  std::string bytes;  // written over a zeroed record
  const char *key;
  const char *expected;  // PHP expression of the element under key
};

// The bytes are little-endian: Le(0x01FF80, 4) is 80 FF 01 00, which Colors shows as [128, 255, 1,
// 0]. The 32-bit kinds keep their sign, while the 16-bit and 8-bit ones are zero-extended. Offset
// 40 is the second of the three 8-byte Tags, so the first and third stay empty.
const ToArrayCase kToArrayCases[] = {
    {"32-bit all bits set", 0, Le(0xFFFFFFFF, 4), "Long", "-1"},
    {"32-bit top bit", 0, Le(0x80000000, 4), "Long", "-2147483648"},
    {"32-bit boolean all bits set", 4, Le(0xFFFFFFFF, 4), "Flag", "-1"},
    {"32-bit boolean keeps its value", 4, Le(7, 4), "Flag", "7"},
    {"32-bit enumeration all bits set", 8, Le(0xFFFFFFFF, 4), "Mode", "-1"},
    {"16-bit all bits set", 12, Le(0xFFFF, 2), "Word", "65535"},
    {"16-bit enumeration all bits set", 14, Le(0xFFFF, 2), "Kind", "65535"},
    {"8-bit all bits set", 16, Le(0xFF, 1), "Byte", "255"},
    {"text cut at its NUL", 20, std::string("ab\0cd", 5), "Name", "'ab'"},
    {"full-width text without terminator", 20, "ABCDEFGHIJKL", "Name", "'ABCDEFGHIJKL'"},
    {"text list, one element full width", 40, "ABCDEFGH", "Tags", "['', 'ABCDEFGH', '']"},
    {"FILETIME low half top bit", 56, Le(0x80000000, 4), "When", "['dwLowDateTime' => -2147483648, 'dwHighDateTime' => 0]"},
    {"FILETIME high half", 60, Le(0x01D00000, 4), "When", "['dwLowDateTime' => 0, 'dwHighDateTime' => 30408704]"},
    {"8-bit list zero-extended", 64, Le(0x01FF80, 4), "Colors", "[128, 255, 1, 0]"},
    {"32-bit list sign-extended", 68, Le(0xFFFFFFFF, 4) + Le(5, 4), "Counts", "[-1, 5]"},
    {"16-bit list zero-extended", 76, Le(0x0002FFFF, 4), "Words", "[65535, 2]"},
    {"nested record", 80, Le(0xFFFFFFFF, 4) + "lbl", "Inner", "['Id' => -1, 'Label' => 'lbl']"},
    {"write-only field is written", 92, Le(9, 4), "Hidden", "9"},
};

TEST(ToArray, EachKind) {
  for (const ToArrayCase &c : kToArrayCases) {
    std::vector<uint8_t> record(kSample.size, 0);
    // The size counts embedded NULs, so the "cd" after the NUL in the Name case really is in the
    // record. Offset plus size must stay within the record's 104 bytes.
    memcpy(record.data() + c.offset, c.bytes.data(), c.bytes.size());
    Value array, expected;
    binding::RecordToArray(array.get(), kSample, record.data());
    Eval(c.expected, expected);
    zval *got = FindByKey(array.table(), c.key);
    // A null result is kept away from Identical by the && and is printed by Export as (none).
    EXPECT_TRUE(got && Identical(got, expected.get()))
        << c.what << ": " << c.key << " is " << Export(got) << ", expected " << c.expected;
  }
}

// Identical also compares key order, so one comparison checks keys, order and zero values. Of the
// table's 17 entries 14 appear: Blob and the two entries without a key are left out, while Hidden
// is shown, as its flag only stops reading from the array.
TEST(ToArray, KeysInTableOrderWithoutBytesOrReservedRuns) {
  std::vector<uint8_t> record(kSample.size, 0);
  Value array, expected;
  binding::RecordToArray(array.get(), kSample, record.data());
  Eval("['Long' => 0, 'Flag' => 0, 'Mode' => 0, 'Word' => 0, 'Kind' => 0, 'Byte' => 0, 'Name' => '',"
       " 'Tags' => ['', '', ''], 'When' => ['dwLowDateTime' => 0, 'dwHighDateTime' => 0],"
       " 'Colors' => [0, 0, 0, 0], 'Counts' => [0, 0], 'Words' => [0, 0], 'Inner' => ['Id' => 0, 'Label' => ''],"
       " 'Hidden' => 0]",
       expected);
  EXPECT_TRUE(Identical(array.get(), expected.get())) << "got " << Export(array.get());
}

// Bind with direction 1 over a record whose every byte is 0xAA; the
// expected bytes of one field follow.
struct BindCase {
  const char *what;
  const char *array;  // PHP expression
  size_t offset;
  // Its length also sets how many bytes are compared; the rest of the record is not looked at in
  // that case.
  std::string expected;
};

// Must stand before kBindCases, whose initialisers read it through Cleared and substr: globals of
// one file are initialised in order. The longest piece taken is 16 bytes; asking substr for more
// than 64 would give a shorter string without any error.
const std::string kAA(64, '\xAA');

// The text must not be longer than width, or the subtraction wraps round to a huge length.
// Text("ab", 12) is the two letters and ten NULs.
std::string Text(const std::string &text, size_t width) { return text + std::string(width - text.size(), '\0'); }
// What GetStringByKey leaves when it finds no string: the first byte cleared.
std::string Cleared(size_t width) { return std::string(1, '\0') + kAA.substr(0, width - 1); }

// Integers are cut to the field's low bits: 70000 - 65536 leaves 4464 in Word, 300 - 256 leaves 44
// in Byte. A number field that finds no integer gets 0, though Flag also takes true as 1. A
// missing text clears one byte, but a missing nested array leaves all 12 bytes alone. For Tags, a
// top-level 'Tags[1]' replaces only element 1, and the others still come from the list. Unix time
// -1 lies 10000000 ticks of 100 ns below the FILETIME of Unix time 0.
const BindCase kBindCases[] = {
    {"missing 32-bit key", "[]", 0, Le(0, 4)},
    {"32-bit from integer", "['Long' => 123456]", 0, Le(123456, 4)},
    {"32-bit from -1", "['Long' => -1]", 0, Le(0xFFFFFFFF, 4)},
    {"32-bit keeps the low 32 bits", "['Long' => 0x100000005]", 0, Le(5, 4)},
    {"32-bit from a string of a digit", "['Long' => '5']", 0, Le(0, 4)},
    {"32-bit from true", "['Long' => true]", 0, Le(0, 4)},
    {"32-bit from a double", "['Long' => 5.0]", 0, Le(0, 4)},
    {"plain key is exact", "['long' => 5]", 0, Le(0, 4)},
    {"32-bit through a reference", "(function () { $x = 77; return ['Long' => &$x]; })()", 0, Le(77, 4)},
    {"boolean from 7", "['Flag' => 7]", 4, Le(7, 4)},
    {"boolean from true", "['Flag' => true]", 4, Le(1, 4)},
    {"boolean from false", "['Flag' => false]", 4, Le(0, 4)},
    {"boolean from a string", "['Flag' => 'yes']", 4, Le(0, 4)},
    {"enumeration", "['Mode' => -2]", 8, Le(0xFFFFFFFE, 4)},
    {"16-bit keeps the low 16 bits", "['Word' => 70000]", 12, Le(4464, 2)},
    {"16-bit enumeration from -1", "['Kind' => -1]", 14, Le(0xFFFF, 2)},
    {"8-bit keeps the low 8 bits", "['Byte' => 300]", 16, Le(44, 1)},
    {"text longer than the field", "['Name' => 'abcdefghijklmnopqrst']", 20, "abcdefghijkl"},
    {"text exactly the field's width", "['Name' => 'abcdefghijkl']", 20, "abcdefghijkl"},
    {"short text is NUL-padded", "['Name' => 'ab']", 20, Text("ab", 12)},
    {"text stops at an embedded NUL", "['Name' => \"a\\0b\"]", 20, Text("a", 12)},
    {"text from an integer", "['Name' => 7]", 20, Cleared(12)},
    {"missing text", "[]", 20, Cleared(12)},
    {"text list by path", "['Tags' => ['x', 'yy']]", 32, Text("x", 8) + Text("yy", 8) + Cleared(8)},
    {"path keys ignore case", "['tags' => ['x', 'yy']]", 32, Text("x", 8) + Text("yy", 8) + Cleared(8)},
    {"top-level path key before the list wins", "['Tags[1]' => 'top', 'Tags' => ['x', 'yy', 'z']]", 32,
     Text("x", 8) + Text("top", 8) + Text("z", 8)},
    {"list of integers leaves the texts empty", "['Tags' => [1, 2]]", 32, Cleared(8) + Cleared(8) + Cleared(8)},
    {"FILETIME from Unix time 0", "['When' => 0]", 56, Le(116444736000000000ull, 8)},
    {"FILETIME from Unix time -1", "['When' => -1]", 56, Le(116444735990000000ull, 8)},
    {"FILETIME past 2038", "['When' => 2147483648]", 56, Le(2147483648ull * 10000000 + 116444736000000000ull, 8)},
    {"FILETIME from its low half alone", "['When' => ['dwLowDateTime' => 5]]", 56, Le(5, 8)},
    {"FILETIME halves", "['When' => ['dwLowDateTime' => -1, 'dwHighDateTime' => 0x1D00000]]", 56,
     Le(0x01D00000FFFFFFFFull, 8)},
    {"FILETIME from a string", "['When' => '1']", 56, Le(0, 8)},
    {"missing FILETIME", "[]", 56, Le(0, 8)},
    {"nested record", "['Inner' => ['Id' => 3]]", 80, Le(3, 4) + Cleared(8)},
    {"nested record's key missing", "[]", 80, kAA.substr(0, 12)},
    {"nested record's key holds no array", "['Inner' => 5]", 80, kAA.substr(0, 12)},
    {"lists other than text are not read", "['Colors' => [1, 2, 3, 4], 'Counts' => [1, 2], 'Words' => [1, 2]]", 64,
     kAA.substr(0, 16)},
    {"write-only field is not read", "['Hidden' => 5]", 92, kAA.substr(0, 4)},
    {"bytes are not read", "['Blob' => 'abcd']", 96, kAA.substr(0, 4)},
    {"reserved runs are not touched", "[]", 17, kAA.substr(0, 3)},
    {"reserved text is not touched", "[]", 100, kAA.substr(0, 4)},
};

TEST(Bind, EachKind) {
  for (const BindCase &c : kBindCases) {
    // Starting from 0xAA instead of zero tells a field set to its default from one never written:
    // a missing Long gives 00 00 00 00, the unread Hidden stays AA AA AA AA.
    std::vector<uint8_t> record(kSample.size, 0xAA);
    Value array;
    Eval(c.array, array);
    binding::BindRecord(array.get(), kSample, record.data(), 1);
    const std::string got(reinterpret_cast<const char *>(record.data()) + c.offset, c.expected.size());
    EXPECT_EQ(HexOf(c.expected), HexOf(got)) << c.what << ": " << c.array;
  }
}

// The same keys and values give the same record whatever the order of the
// keys (also keys unset and set again), references or keys of no field.
TEST(Bind, KeyOrderReferencesAndOtherKeysDoNotMatter) {
  const char *const inOrder =
      "['Long' => -5, 'Flag' => true, 'Mode' => 3, 'Word' => 4, 'Kind' => 5, 'Byte' => 6, 'Name' => 'name',"
      " 'When' => ['dwLowDateTime' => 7, 'dwHighDateTime' => 8], 'Inner' => ['Id' => 9, 'Label' => 'label']]";
  // The first has the keys reversed. The second unsets Long and Mode and adds them again, which
  // moves them to the end of the array. The third passes values by reference and mixes in 'x' and
  // 7, which name no field.
  const char *const sameContent[] = {
      "['Inner' => ['Label' => 'label', 'Id' => 9], 'When' => ['dwHighDateTime' => 8, 'dwLowDateTime' => 7],"
      " 'Name' => 'name', 'Byte' => 6, 'Kind' => 5, 'Word' => 4, 'Mode' => 3, 'Flag' => true, 'Long' => -5]",
      "(function () { $a = ['Long' => 0, 'Flag' => true, 'Mode' => 0, 'Word' => 4, 'Kind' => 5, 'Byte' => 6,"
      " 'Name' => 'name', 'When' => ['dwLowDateTime' => 7, 'dwHighDateTime' => 8],"
      " 'Inner' => ['Id' => 9, 'Label' => 'label']]; unset($a['Long'], $a['Mode']); $a['Mode'] = 3;"
      " $a['Long'] = -5; return $a; })()",
      "(function () { $long = -5; $name = 'name'; return ['Long' => &$long, 'Flag' => true, 'x' => 1, 'Mode' => 3,"
      " 'Word' => 4, 'Kind' => 5, 7 => 'seven', 'Byte' => 6, 'Name' => &$name,"
      " 'When' => ['dwLowDateTime' => 7, 'dwHighDateTime' => 8], 'Inner' => ['Id' => 9, 'Label' => 'label']]; })()",
  };
  // Returns the whole record, so the comparisons below also cover bytes that binding must leave at
  // 0xAA, and Tags, which none of the arrays supplies.
  auto bind = [](const char *expression) {
    std::vector<uint8_t> record(kSample.size, 0xAA);
    Value array;
    Eval(expression, array);
    binding::BindRecord(array.get(), kSample, record.data(), 1);
    return record;
  };
  const std::vector<uint8_t> expected = bind(inOrder);
  // Pins the reference record itself, since records that were all wrong in the same way would
  // still compare equal. -5 is FB FF FF FF, true is stored as 1, and Mode is 3.
  EXPECT_EQ(HexOf(Le(0xFFFFFFFB, 4) + Le(1, 4) + Le(3, 4)), HexOf(std::string(expected.begin(), expected.begin() + 12)));
  for (const char *expression : sameContent) EXPECT_EQ(expected, bind(expression)) << expression;
  // A list has no field's key: every field gets its default, as from [].
  EXPECT_EQ(bind("[]"), bind("[1, 2, 3]"));
}

TEST(Bind, ValuesThatAreNoArrayLeaveTheRecord) {
  // These differ from an empty array, which writes defaults into the fields that are read: here
  // nothing is written and all 104 bytes stay 0xAA. The string 'Long' equals a field's key but is
  // still no array.
  const char *const values[] = {"null", "'Long'", "5", "5.5", "true", "new stdClass"};
  for (const char *expression : values) {
    std::vector<uint8_t> record(kSample.size, 0xAA);
    Value value;
    Eval(expression, value);
    binding::BindRecord(value.get(), kSample, record.data(), 1);
    EXPECT_EQ(std::vector<uint8_t>(kSample.size, 0xAA), record) << expression;
  }
  std::vector<uint8_t> record(kSample.size, 0xAA);
  // The value pointer itself may be null, with the same result as a value that is no array.
  binding::BindRecord(nullptr, kSample, record.data(), 1);
  EXPECT_EQ(std::vector<uint8_t>(kSample.size, 0xAA), record) << "no value";
}

TEST(Bind, WriteOnlyRecordIsNotRead) {
  std::vector<uint8_t> record(kSample.size, 0xAA);
  Value array;
  Eval("['Long' => 1, 'Name' => 'x']", array);
  // This descriptor uses the same field table as kSample, so Long and Name would be written here
  // if the record's flag did not stop the read.
  binding::BindRecord(array.get(), sample::kWriteOnlySample, record.data(), 1);
  EXPECT_EQ(std::vector<uint8_t>(kSample.size, 0xAA), record);
}

// Filling a record whose bytes are not set gives what zeroing it and
// binding gives, for every case above and for values that are no array.
TEST(FillNew, SameBytesAsAZeroedRecordBound) {
  // The first three are no arrays, and the list is an array without any field's key; the array of
  // each bind case is added below.
  std::vector<std::string> expressions = {"null", "5", "'Long'", "[1, 2]"};
  for (const BindCase &c : kBindCases) expressions.push_back(c.array);
  auto zeroedAndBound = [](const RecordDesc &desc, zval *value) {
    std::string record(desc.size, '\0');
    binding::BindRecord(value, desc, record.data(), 1);
    return HexOf(record);
  };
  auto filled = [](const RecordDesc &desc, zval *value) {
    // 0xAA plays the part of memory that was never set: a byte that ArrayToNewRecord forgets to
    // write stays AA and breaks the comparison with the zeroed record.
    std::string record(desc.size, '\xAA');
    binding::ArrayToNewRecord(value, desc, record.data());
    return HexOf(record);
  };
  // With the write-only descriptor nothing is read from the value, so both sides must come out as
  // zeros for each expression.
  for (const RecordDesc *desc : {&kSample, &sample::kWriteOnlySample}) {
    for (const std::string &expression : expressions) {
      Value value;
      Eval(expression.c_str(), value);
      EXPECT_EQ(zeroedAndBound(*desc, value.get()), filled(*desc, value.get()))
          << desc->name << ": " << expression;
    }
    // Eval cannot produce a null pointer, so this case stands apart from the expressions and is
    // compared with plain zeros.
    EXPECT_EQ(HexOf(std::string(desc->size, '\0')), filled(*desc, nullptr)) << desc->name << ": no value";
  }
  // Fields that share bytes: the later field's missing text writes only its
  // terminator over the earlier field's value.
  static constexpr FieldDesc kOverlapping[] = {
      {"Long", 0, FieldKind::Int32, 4, 1, nullptr, records::kFieldNone},
      {"Name", 2, FieldKind::Text, 4, 1, nullptr, records::kFieldNone},
  };
  // Long covers bytes 0 to 3 and Name bytes 2 to 5, so they share bytes 2 and 3 of the six.
  static constexpr RecordDesc kOverlap{"Overlap", 6, kOverlapping, 2, records::kRecordNone};
  Value array;
  Eval("['Long' => -1]", array);
  // Long writes FF into bytes 0 to 3, then the missing Name clears byte 2 alone. Byte 3 keeps
  // Long's FF, and bytes 4 and 5 must be zeroed although no value reaches them. The explicit
  // length 6 keeps the NULs in the string.
  EXPECT_EQ(HexOf(std::string("\xFF\xFF\0\xFF\0\0", 6)), filled(kOverlap, array.get()));
}

TEST(Bind, ReferenceToAnArrayIsFollowed) {
  std::vector<uint8_t> record(kSample.size, 0);
  Value array;
  Eval("['Long' => 42]", array);
  // From here on the zval is a reference, so array.table() would give null, and BindRecord has to
  // look through it to find Long. Value's destructor releases the reference and, with it, the
  // array.
  ZVAL_MAKE_REF(array.get());
  binding::BindRecord(array.get(), kSample, record.data(), 1);
  EXPECT_EQ(HexOf(Le(42, 4)), HexOf(std::string(reinterpret_cast<char *>(record.data()), 4)));
}

TEST(Bind, DirectionZeroConverts) {
  std::vector<uint8_t> record(kSample.size, 0);
  // The lowest byte of Long comes first, so this alone makes it 9.
  record[0] = 9;
  Value viaBind, viaToArray;
  binding::BindRecord(viaBind.get(), kSample, record.data(), 0);
  binding::RecordToArray(viaToArray.get(), kSample, record.data());
  EXPECT_TRUE(Identical(viaBind.get(), viaToArray.get())) << Export(viaBind.get());
  // Two identical results could still both be wrong; this checks the number itself.
  EXPECT_EQ(9, GetLong(viaBind.table(), "Long", -1));
}

TEST(Bind, NestedArrayHoldingItselfIsReadOnce) {
  // ['Inner' => <the same array>]: the nested record reads the outer
  // array's keys, and the walk ends.
  Value array;
  // Id is no field of kSample, so 6 can reach the record only through Inner. The depth of the walk
  // is set by the descriptors and not by the data: kInner has no nested field, so the Inner inside
  // Inner is not followed.
  Eval("(function () { $a = ['Id' => 6, 'Long' => 1]; $a['Inner'] = &$a; return $a; })()", array);
  std::vector<uint8_t> record(kSample.size, 0);
  binding::BindRecord(array.get(), kSample, record.data(), 1);
  EXPECT_EQ(HexOf(Le(1, 4)), HexOf(std::string(reinterpret_cast<char *>(record.data()), 4))) << "Long";
  EXPECT_EQ(HexOf(Le(6, 4)), HexOf(std::string(reinterpret_cast<char *>(record.data()) + 80, 4))) << "Inner.Id";
  // The array's reference to itself would otherwise keep it alive after Value drops its own count.
  // The 5 is the key's length without its NUL.
  zend_hash_str_del(array.table(), "Inner", 5);  // break the cycle
}

}  // namespace
