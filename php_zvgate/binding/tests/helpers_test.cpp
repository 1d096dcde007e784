// The value helpers: key paths, typed lookups, FILETIME values, kind
// names, list adders and flattening, including arrays that hold themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hex_dump.h"
#include "php_engine.h"
#include "repeat_text.h"
#include "sample_record.h"

namespace {

using testing_php::Eval;
using testing_php::Export;
using testing_php::Identical;
using testing_php::Value;

// Checks lookups, conversions, list adders and flattening against small PHP arrays evaluated from
// source text. Many tests are tables: a row holds a PHP expression, the arguments and the expected
// result, and the loop evaluates it, calls the helper and labels a failure with the row's text.
// PHP results are compared with Identical, while raw buffers are compared in hex together with one
// byte past the written part, so that an overrun shows. Arrays that hold themselves are built and
// taken apart by a pair of functions that must be used together.
struct PathCase {
  std::string array;
  std::string wanted;
  const char *prefix;
  const char *expected;  // PHP expression, or nullptr for no element
};

// Sized around the limit of 255 characters: 250 with ".abcd" is 255 and fits, while 250 with
// ".abcdefghij" is 261 and does not.
const std::string k250(250, 'k');
const std::string k255(255, 'k');

// A null prefix means that the table is the top level. An empty prefix still puts a dot ahead of
// the key, which is why ".k" matches there and "k" would not.
const PathCase kPathCases[] = {
    {"['a' => ['x', ['b' => 7]]]", "a[1].b", nullptr, "7"},
    {"['a' => ['x', ['b' => 7]]]", "A[1].B", nullptr, "7"},
    {"['a' => ['x', ['b' => 7]]]", "a[0]", nullptr, "'x'"},
    {"['a' => ['x', ['b' => 7]]]", "a[1]", nullptr, nullptr},  // an array is no match
    {"['a' => ['x', ['b' => 7]]]", "a.1.b", nullptr, nullptr},
    {"['Info' => ['Name' => 'n']]", "info.name", nullptr, "'n'"},
    {"['a.b' => 1, 'a' => ['b' => 2]]", "A.B", nullptr, "1"},  // the first in order wins
    {"['a' => ['b' => 2], 'a.b' => 1]", "a.b", nullptr, "2"},
    {"['x' => null, 'y' => 1.5, 'X' => 3]", "x", nullptr, "3"},  // null and double are passed over
    {"['t' => true]", "T", nullptr, "true"},
    {"[-1 => 'n']", "[-1]", nullptr, "'n'"},
    {"[5 => ['k' => 'v']]", "[5].k", nullptr, "'v'"},
    {"['k' => 1]", "p.k", "p", "1"},
    {"['k' => 1]", ".k", "", "1"},
    {"['k' => 1]", "k", "p", nullptr},
    {"['Security' => ['a', 'b']]", "security[1]", nullptr, "'b'"},
    // Paths that would not fit 255 characters are skipped, never compared cut short.
    {"['" + k255 + "' => 1]", k255, nullptr, "1"},
    {"['" + k250 + "' => ['abcdefghij' => 1]]", k250 + ".abcd", nullptr, nullptr},  // cut short it would match
    {"['" + k250 + "' => ['abcdefghij' => 1]]", k250 + ".abcdefghij", nullptr, nullptr},
    {"['" + k250 + "' => ['abcd' => 1]]", k250 + ".abcd", nullptr, "1"},
};

TEST(FindByPath, PathsAndCase) {
  for (const PathCase &c : kPathCases) {
    Value array;
    Eval(c.array, array);
    zval *got = FindByPath(c.wanted.c_str(), c.prefix, array.table());
    // Cut to 60 characters because some rows carry keys of 250 and more.
    const std::string label = c.array.substr(0, 60) + " wanted " + c.wanted.substr(0, 60);
    if (!c.expected) {
      EXPECT_EQ(nullptr, got) << label << ": got " << Export(got);
      continue;
    }
    Value expected;
    Eval(c.expected, expected);
    // The pointer is tested first so that a missing element is reported as a failure and never
    // reaches Identical.
    EXPECT_TRUE(got && Identical(got, expected.get())) << label << ": got " << Export(got) << ", expected "
                                                       << c.expected;
  }
}

// Scripts iterate with the array's internal position, so a lookup must not move it.
TEST(FindByPath, KeepsTheArraysPosition) {
  Value array;
  Eval("['a' => 1, 'b' => ['c' => 2], 'd' => 3]", array);
  HashTable *table = array.table();
  zend_hash_internal_pointer_reset(table);
  // Moves off the first element; from the start, a walk that reset the position would go
  // unnoticed.
  zend_hash_move_forward(table);
  const HashPosition before = zend_hash_get_current_pos(table);
  ASSERT_NE(nullptr, FindByPath("b.c", nullptr, table));
  EXPECT_EQ(before, zend_hash_get_current_pos(table));
}

// An array that holds itself, directly or through a reference.
enum class SelfKind { Direct, Reference };

// Stores the array under 'self' in its own table. This makes a cycle that reference counting alone
// cannot free, so each call needs a later BreakSelfHolding.
void MakeSelfHolding(Value &array, SelfKind kind) {
  Eval("['x' => 1, 'sub' => ['y' => 'why']]", array);
  zval self;
  if (kind == SelfKind::Direct) {
    // The copy shares the table and raises its count. The update then writes into that same table
    // without separating it, so 'self' leads back to the table being changed and not to an earlier
    // copy.
    ZVAL_COPY(&self, array.get());
    zend_hash_str_update(Z_ARRVAL_P(array.get()), "self", 4, &self);
  } else {
    // The value becomes a reference first, so the outer value and the 'self' entry share one
    // reference and the walk has to follow it to meet the table again.
    ZVAL_MAKE_REF(array.get());
    ZVAL_COPY(&self, array.get());
    zend_hash_str_update(Z_ARRVAL_P(Z_REFVAL_P(array.get())), "self", 4, &self);
  }
}

// Deleting the entry gives up the count that the array held on itself, so its owner can free it.
// Following the reference first lets one function serve both kinds.
void BreakSelfHolding(Value &array) {
  zval *value = array.get();
  ZVAL_DEREF(value);
  zend_hash_str_del(Z_ARRVAL_P(value), "self", 4);
}

TEST(SelfHoldingArray, WalksEnd) {
  for (SelfKind kind : {SelfKind::Direct, SelfKind::Reference}) {
    const char *name = kind == SelfKind::Direct ? "direct" : "through a reference";
    Value array;
    MakeSelfHolding(array, kind);
    zval *value = array.get();
    ZVAL_DEREF(value);
    HashTable *table = Z_ARRVAL_P(value);

    EXPECT_EQ(nullptr, FindByPath("nowhere", nullptr, table)) << name;
    zval *found = FindByPath("SUB.Y", nullptr, table);
    EXPECT_TRUE(found && Z_TYPE_P(found) == IS_STRING) << name << ": got " << Export(found);
    // A path leads into the array held inside itself as far as it goes.
    EXPECT_EQ(1, GetLongByKey(table, "self.x", 0)) << name;
    EXPECT_EQ(1, GetLongByKey(table, "self.self.x", 0)) << name;
    const std::string around = Repeat("self.", 50);
    EXPECT_EQ(1, GetLongByKey(table, (around + "x").c_str(), 0)) << name << ": 50 times round";
    EXPECT_EQ(0, GetLongByKey(table, (around + "y").c_str(), 0)) << name << ": 50 times round, no such key";

    uint8_t buffer[16] = {};
    EXPECT_EQ(4u, FlattenArray(array.get(), buffer, sizeof buffer)) << name;
    EXPECT_EQ(HexOf("\x01why"), HexOf(std::string(reinterpret_cast<char *>(buffer), 4))) << name;
    // The walks leave no mark on the array.
    EXPECT_FALSE(GC_IS_RECURSIVE(table)) << name;
    BreakSelfHolding(array);
  }
}

// Arrays nested far deeper than any record, and arrays that hold one array
// at many places: each level of [$a, $a] doubles the places.
const int kDeep = 200000;

TEST(DeepArray, FlattensWholeAndStopsWhenTheBufferIsFull) {
  Value array;
  Eval("(function () { $a = ['end']; for ($i = " + std::to_string(kDeep - 1) +
           "; $i >= 0; $i--) $a = [$i, $a]; return $a; })()",
       array);
  std::vector<uint8_t> buffer(kDeep + 8, 0xEE);
  ASSERT_EQ(size_t(kDeep) + 3, FlattenArray(array.get(), buffer.data(), buffer.size()));
  size_t wrong = 0;
  for (int i = 0; i < kDeep; ++i) wrong += buffer[i] != static_cast<uint8_t>(i);
  EXPECT_EQ(0u, wrong) << "bytes out of order";
  EXPECT_EQ("end", std::string(buffer.begin() + kDeep, buffer.begin() + kDeep + 3));
  EXPECT_EQ(0xEE, buffer[kDeep + 3]);

  uint8_t small[4];
  EXPECT_EQ(4u, FlattenArray(array.get(), small, sizeof small));
  EXPECT_EQ(HexOf(std::string("\x00\x01\x02\x03", 4)), HexOf(std::string(reinterpret_cast<char *>(small), 4)));
  EXPECT_FALSE(GC_IS_RECURSIVE(array.table())) << "the walk left a mark";
}

TEST(DeepArray, SharedArraysFlattenAtEveryPlace) {
  struct Case {
    const char *what;
    const char *array;
    size_t size;
    std::string expected;
  };
  const Case cases[] = {
      {"80 levels of empty arrays", "$a = [[]]; for ($i = 0; $i < 80; $i++) $a = [$a, null, $a];", 8, ""},
      {"80 levels around 1", "$a = [1]; for ($i = 0; $i < 80; $i++) $a = [$a, $a];", 5, std::string(5, '\x01')},
      {"3 levels around 1", "$a = [1, []]; for ($i = 0; $i < 3; $i++) $a = [$a, 2, $a];", 64,
       "\x01\x02\x01\x02\x01\x02\x01\x02\x01\x02\x01\x02\x01\x02\x01"},
      {"empty arrays beside bytes", "$e = [[]]; $e = [$e, $e]; $a = [$e, 7, $e, 8];", 8, "\x07\x08"},
  };
  for (const Case &c : cases) {
    Value array;
    Eval(std::string("(function () { ") + c.array + " return $a; })()", array);
    std::vector<uint8_t> buffer(c.size + 1, 0xEE);
    const size_t written = FlattenArray(array.get(), buffer.data(), c.size);
    EXPECT_EQ(HexOf(c.expected), HexOf(std::string(buffer.begin(), buffer.begin() + written))) << c.what;
  }
}

TEST(DeepArray, PathSearchGoesOnlyWhereThePathLeads) {
  // 200,000 levels under "a", with x at every level; a path reaches 127
  // levels down, the most that fit 255 characters.
  Value deep;
  Eval("(function () { $a = ['x' => 'bottom']; for ($i = 0; $i < " + std::to_string(kDeep) +
           "; $i++) $a = ['x' => $i, 'a' => $a]; return $a; })()",
       deep);
  const std::string down = Repeat("a.", 127);
  EXPECT_EQ(kDeep - 128, GetLongByKey(deep.table(), (down + "x").c_str(), -1)) << "127 levels down";
  EXPECT_EQ(-1, GetLongByKey(deep.table(), (down + "a.x").c_str(), -1)) << "a path of 257 characters";

  // 100 levels, each holding the next twice under keys that differ in case:
  // 2^100 ways down that a path spelt in either case matches.
  Value shared;
  Eval("(function () { $a = ['k' => 1]; for ($i = 0; $i < 100; $i++) $a = ['a' => $a, 'A' => $a]; return $a; })()",
       shared);
  const std::string cased = Repeat("A.", 100);
  EXPECT_EQ(1, GetLongByKey(shared.table(), (cased + "k").c_str(), -1));
  EXPECT_EQ(-1, GetLongByKey(shared.table(), (cased + "missing").c_str(), -1));
}

TEST(Lookups, ReferencesAndIndirectElementsAreFollowed) {
  Value array;
  Eval("(function () { $n = 5; $s = 'text'; return ['n' => &$n, 'l' => [&$s]]; })()", array);
  // The table gets only a pointer to target, so target must stay alive for every lookup below.
  zval target, indirect;
  ZVAL_LONG(&target, 8);
  ZVAL_INDIRECT(&indirect, &target);
  zend_hash_str_add(array.table(), "i", 1, &indirect);

  EXPECT_EQ(5, GetLong(array.table(), "n", -1));
  EXPECT_EQ(5, GetLongByKey(array.table(), "n", -1));
  EXPECT_EQ(8, GetLong(array.table(), "i", -1));
  // GetString does not reach into a list, even one that holds a single string.
  EXPECT_EQ(nullptr, GetString(array.table(), "l", nullptr)) << "a list is no string";
  zval *element = FindByPath("l[0]", nullptr, array.table());
  EXPECT_TRUE(element && Z_TYPE_P(element) == IS_STRING) << "l[0]: " << Export(element);
  // No element [9] exists, so the 8 is the fallback and not the value of 'i'.
  EXPECT_EQ(8, GetLongByKey(array.table(), "[9].i", 8)) << "fallback";
  zval *viaPath = FindByPath("i", nullptr, array.table());
  EXPECT_TRUE(viaPath && Z_TYPE_P(viaPath) == IS_LONG && Z_LVAL_P(viaPath) == 8) << Export(viaPath);
  uint8_t buffer[8] = {};
  // The integer and the text behind references and the integer behind the indirect slot give 1 + 4
  // + 1 bytes, in insertion order.
  EXPECT_EQ(6u, FlattenArray(array.get(), buffer, sizeof buffer));
  EXPECT_EQ(HexOf("\x05text\x08"), HexOf(std::string(reinterpret_cast<char *>(buffer), 6)));
}

// No row holds 42 as a value, so a result of 42 can only be the fallback.
struct GetterCase {
  const char *array;
  const char *key;
  zend_long longValue;  // GetLongByKey with fallback 42
  zend_long boolValue;  // GetBoolByKey with fallback 42
};

const GetterCase kGetterCases[] = {
    {"['k' => 7]", "k", 7, 7},
    {"['k' => true]", "k", 42, 1},
    {"['k' => false]", "k", 42, 0},
    {"['k' => '7']", "k", 42, 42},
    {"['k' => 7.5]", "k", 42, 42},
    {"['k' => null]", "k", 42, 42},
    {"[]", "k", 42, 42},
    {"['K' => 7]", "k", 42, 42},  // plain keys are exact
    {"['a' => ['B' => 3]]", "A.b", 3, 3},
    // The first match decides even when its kind is wrong.
    {"['a' => ['x' => 's'], 'A' => ['X' => 7]]", "a.x", 42, 42},
};

TEST(Lookups, TypedGettersByKeyOrPath) {
  for (const GetterCase &c : kGetterCases) {
    Value array;
    Eval(c.array, array);
    EXPECT_EQ(c.longValue, GetLongByKey(array.table(), c.key, 42)) << "GetLongByKey " << c.array << " " << c.key;
    EXPECT_EQ(c.boolValue, GetBoolByKey(array.table(), c.key, 42)) << "GetBoolByKey " << c.array << " " << c.key;
    // GetLong and GetBool take plain keys only, so the rows with paths are left out for them.
    if (!strpbrk(c.key, ".[")) {
      EXPECT_EQ(c.longValue, GetLong(array.table(), c.key, 42)) << "GetLong " << c.array;
      EXPECT_EQ(c.boolValue, GetBool(array.table(), c.key, 42)) << "GetBool " << c.array;
    }
  }
}

TEST(Lookups, GetString) {
  Value array;
  Eval("['s' => 'text', 'n' => 5]", array);
  EXPECT_STREQ("text", GetString(array.table(), "s", "none"));
  EXPECT_STREQ("none", GetString(array.table(), "n", "none"));
  // Differs from the stored key only in case, which is enough for a plain key to miss.
  EXPECT_STREQ("none", GetString(array.table(), "S", "none"));
}

TEST(Lookups, GetStringByKeyStaysInsideTheField) {
  struct Case {
    const char *array;
    size_t width;
    const char *fallback;
    std::string expected;  // the field's bytes; a guard byte 0xEE follows
  };
  // A string is padded with zeros to the full width. A fallback writes only its text and NUL, so
  // the 0xCC bytes after it remain, and 'toolong' is cut at four characters without a NUL.
  const Case cases[] = {
      {"['t' => 'abcdef']", 4, "", "abcd"},
      {"['t' => 'ab']", 4, "", std::string("ab\0\0", 4)},
      {"['t' => 1]", 4, "", std::string("\0\xCC\xCC\xCC", 4)},
      {"['t' => 1]", 4, "xy", std::string("xy\0\xCC", 4)},
      {"['t' => 1]", 4, "toolong", "tool"},
      {"['t' => 'abc']", 0, "", ""},
  };
  for (const Case &c : cases) {
    Value array;
    Eval(c.array, array);
    char field[8];
    memset(field, 0xCC, sizeof field);
    // The guard sits right behind the field, so the width in a row may be at most 7 with this
    // buffer.
    field[c.width] = '\xEE';
    // The field's address is returned even for width 0, when nothing is written.
    EXPECT_EQ(field, GetStringByKey(array.table(), "t", field, c.width, c.fallback));
    EXPECT_EQ(HexOf(c.expected + "\xEE"), HexOf(std::string(field, c.width + 1))) << c.array << " width " << c.width;
  }
}

struct FileTimeCase {
  const char *value;
  uint64_t expected;
};

const FileTimeCase kFileTimeCases[] = {
    {"0", 116444736000000000ull},
    {"-1", 116444735990000000ull},
    {"1700000000", 1700000000ull * 10000000 + 116444736000000000ull},
    // Seconds whose ticks no FILETIME holds are held at its ends.
    {"-11644473600", 0},
    {"-11644473601", 0},
    {"PHP_INT_MIN", 0},
    {"1833029933770", 18446744073700000000ull},
    {"1833029933771", ~0ull},
    {"PHP_INT_MAX", ~0ull},
    {"['dwLowDateTime' => 5]", 5},
    {"['dwHighDateTime' => 1]", 1ull << 32},
    {"['dwLowDateTime' => -1, 'dwHighDateTime' => -1]", ~0ull},
    {"['dwLowDateTime' => '5']", 0},
    {"[]", 0},
    {"4.5", 0},
    {"'100'", 0},
    {"null", 0},
};

TEST(FileTime, FromValue) {
  for (const FileTimeCase &c : kFileTimeCases) {
    Value value;
    Eval(c.value, value);
    EXPECT_EQ(c.expected, FileTimeFromValue(value.get())) << c.value;
  }
  // Checked apart from the table because an evaluated expression always yields a value, never a
  // null pointer.
  EXPECT_EQ(0u, FileTimeFromValue(nullptr));
}

TEST(FileTime, ByKeyOrPath) {
  Value array;
  Eval("['t' => 0, 'sub' => ['T' => ['dwLowDateTime' => 9]]]", array);
  // Unix second 0 gives a non-zero time, which keeps it distinct from the 0 returned for a missing
  // key.
  EXPECT_EQ(116444736000000000ull, GetFileTimeByKey(array.table(), "t"));
  EXPECT_EQ(0u, GetFileTimeByKey(array.table(), "sub.t"));  // paths reach scalars only
  // A path reaches the integer 9 itself, which is taken as Unix time.
  EXPECT_EQ(9 * 10000000ull + 116444736000000000ull, GetFileTimeByKey(array.table(), "sub.t.dwLowDateTime"));
  EXPECT_EQ(0u, GetFileTimeByKey(array.table(), "missing"));
}

TEST(FileTime, BarePair) {
  // The top bit of the low half is set to show the signed conversion; the high half stays positive
  // and reads 30408704.
  FILETIME time = {0x80000000u, 0x01D00000u};
  Value array, expected;
  FileTimeToArray(array.get(), &time);
  Eval("['dwLowDateTime' => -2147483648, 'dwHighDateTime' => 30408704]", expected);
  EXPECT_TRUE(Identical(array.get(), expected.get())) << Export(array.get());

  struct Case {
    const char *value;
    FILETIME expected;
  };
  // An array sets both halves, with 0 for a missing one, while any other kind leaves the time as
  // it was.
  const Case cases[] = {
      {"['dwLowDateTime' => 5, 'dwHighDateTime' => 6]", {5, 6}},
      {"['dwLowDateTime' => 5]", {5, 0}},
      {"[]", {0, 0}},
      {"0", {0xAAAAAAAA, 0xAAAAAAAA}},  // no Unix time: not an array, left as it was
      {"'x'", {0xAAAAAAAA, 0xAAAAAAAA}},
  };
  for (const Case &c : cases) {
    Value value;
    Eval(c.value, value);
    // Filled anew for each row, so that a time left by an earlier row cannot pass for an untouched
    // one.
    FILETIME bound = {0xAAAAAAAA, 0xAAAAAAAA};
    BindFileTime(value.get(), &bound, 1);
    EXPECT_EQ(c.expected.dwLowDateTime, bound.dwLowDateTime) << c.value;
    EXPECT_EQ(c.expected.dwHighDateTime, bound.dwHighDateTime) << c.value;
  }
}

TEST(ValueKinds, CodesAndNames) {
  struct Case {
    const char *value;
    int code;
    const char *name;
  };
  const Case cases[] = {
      {"null", 0, "IS_NULL"},           {"5", 1, "IS_LONG"},         {"4.5", 2, "IS_DOUBLE"},
      {"true", 3, "IS_BOOL"},           {"false", 3, "IS_BOOL"},     {"[]", 4, "IS_ARRAY"},
      {"new stdClass", 5, "IS_OBJECT"}, {"'s'", 6, "IS_STRING"},     {"fopen('php://memory', 'r')", 7, "IS_RESOURCE"},
  };
  for (const Case &c : cases) {
    Value value;
    Eval(c.value, value);
    EXPECT_EQ(c.code, ValueType(value.get())) << c.value;
    EXPECT_STREQ(c.name, ValueTypeName(value.get())) << c.value;
  }
  Value reference;
  Eval("'s'", reference);
  ZVAL_MAKE_REF(reference.get());
  EXPECT_STREQ("IS_STRING", ValueTypeName(reference.get())) << "a reference names its value";

  zval undefined, pointer;
  ZVAL_UNDEF(&undefined);
  // A pointer value is a kind internal to the engine. Its code lies above 100, outside the name
  // table.
  ZVAL_PTR(&pointer, &undefined);
  EXPECT_EQ(-1, ValueType(nullptr));
  EXPECT_STREQ("* UNDEFINED *", ValueTypeName(nullptr));
  // An undefined slot and a null pointer share the code -1.
  EXPECT_EQ(-1, ValueType(&undefined));
  EXPECT_STREQ("? UNKNOWN ?", ValueTypeName(&pointer));
  EXPECT_STREQ("? UNKNOWN ?", ValueTypeCodeName(12));
  EXPECT_STREQ("IS_CONSTANT_ARRAY", ValueTypeCodeName(9));
}

TEST(ListAdders, Lists) {
  const uint8_t bytes[] = {0, 0x7F, 0xFF};
  // The smallest value appears below as -2147483647 - 1, because PHP reads the digits before the
  // minus and 2147483648 would be a float where integers have 32 bits.
  const int32_t longs[] = {-1, 0x7FFFFFFF, INT32_MIN};
  const uint16_t words[] = {0xFFFF, 1};
  const char texts[] = "ab\0\0full\0\0\0\0";  // stride 4: "ab", "full" (no NUL), ""
  // Spells out the item's bytes: 16 + 32 + 48 + 48 + 4 = 148. The array is passed as raw memory,
  // so its layout must match the record's exactly.
  struct MenuItemBytes {
    char selection[16], description[32], command[48], parameters[48];
    uint8_t reserved[4];
  } items[2] = {};
  static_assert(sizeof(MenuItemBytes) == 148, "menu item size");
  strcpy(items[0].selection, "A");
  // Copies 32 of the 34 characters and leaves no NUL. The expected text stops at the field's end,
  // so reading on into the next field would show.
  memcpy(items[1].description, "0123456789012345678901234567890123", 32);  // full width
  strcpy(items[1].parameters, "-x");
  // These bytes must not turn up in the result, which has four keys for each item.
  memset(items[0].reserved, 'R', 4);

  struct Case {
    const char *what;
    // Captures the differing arguments of the adders so that they fit one table.
    std::function<void(zval *)> add;
    const char *expected;
  };
  const Case cases[] = {
      {"bytes", [&](zval *v) { AddByteArray(v, "L", bytes, 3); }, "['L' => [0, 127, 255]]"},
      {"longs", [&](zval *v) { AddLongArray(v, "L", longs, 3); }, "['L' => [-1, 2147483647, -2147483647 - 1]]"},
      {"words", [&](zval *v) { AddWordArray(v, "L", words, 2); }, "['L' => [65535, 1]]"},
      {"strings", [&](zval *v) { AddStringArray(v, "L", texts, 3, 4); }, "['L' => ['ab', 'full', '']]"},
      {"empty list", [&](zval *v) { AddLongArray(v, "L", longs, 0); }, "['L' => []]"},
      {"menu items", [&](zval *v) { AddMenuItemArray(v, "L", items, 2); },
       "['L' => [['Selection' => 'A', 'Description' => '', 'Command' => '', 'Parameters' => ''],"
       " ['Selection' => '', 'Description' => '01234567890123456789012345678901', 'Command' => '',"
       " 'Parameters' => '-x']]]"},
  };
  for (const Case &c : cases) {
    Value array, expected;
    // The adders put their list into an existing array, so each row starts with a fresh empty one.
    array_init(array.get());
    c.add(array.get());
    Eval(c.expected, expected);
    EXPECT_TRUE(Identical(array.get(), expected.get())) << c.what << ": got " << Export(array.get());
  }
}

TEST(Flatten, BytesAndRoom) {
  struct Case {
    const char *array;
    size_t size;
    std::string expected;
  };
  const char *const mixed = "[1, 'ab', [2, 3], 4.5, 300]";
  // 300 keeps its low byte 0x2C, and 4.5, null and the object add nothing. The literals are split
  // after \x01 because a and b are hex digits and would be read as part of the escape.
  const Case cases[] = {
      {mixed, 10, std::string("\x01" "ab\x02\x03\x2C", 6)},
      {mixed, 4, std::string("\x01" "ab\x02", 4)},
      {mixed, 2, std::string("\x01" "a", 2)},
      {mixed, 0, ""},
      {"[true, false, null, \"a\\0b\", -1]", 10, std::string("\x01\x00" "a\x00" "b\xFF", 6)},
      {"[[[[7]]], new stdClass, 8]", 10, std::string("\x07\x08", 2)},
  };
  for (const Case &c : cases) {
    Value array;
    Eval(c.array, array);
    uint8_t buffer[16];
    // The byte after the last written one must still be 0xEE, so the comparison takes one byte
    // more than expected.
    memset(buffer, 0xEE, sizeof buffer);
    const size_t written = FlattenArray(array.get(), buffer, c.size);
    EXPECT_EQ(c.expected.size(), written) << c.array << " size " << c.size;
    EXPECT_EQ(HexOf(c.expected + "\xEE"), HexOf(std::string(reinterpret_cast<char *>(buffer), c.expected.size() + 1)))
        << c.array << " size " << c.size;
  }
  Value array, text;
  Eval(mixed, array);
  Eval("'ab'", text);
  uint8_t buffer[4];
  // Each unusable argument gives 0, the same result as an array with nothing to write.
  EXPECT_EQ(0u, FlattenArray(array.get(), nullptr, 4)) << "no buffer";
  EXPECT_EQ(0u, FlattenArray(nullptr, buffer, 4)) << "no value";
  EXPECT_EQ(0u, FlattenArray(text.get(), buffer, 4)) << "not an array";
}

}  // namespace
