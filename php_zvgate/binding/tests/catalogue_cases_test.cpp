// The catalogue records whose conversion has something of its own: the
// user account's keys and its path-read security list, records and fields
// that are written but never read back, the find-data pair's names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hex_dump.h"
#include "php_engine.h"
#include "sample_record.h"

namespace {

using testing_php::Eval;
using testing_php::Export;
using testing_php::Identical;
using testing_php::Value;

// Converts native records to PHP arrays and binds PHP arrays back to records, checking the values
// and also which bytes stay as they were. Where untouched bytes matter, a test fills the record
// with 0xAA, binds an array to it and compares a byte range in hex. The arrays come from PHP
// expressions that Eval places in a Value. Offsets and lengths in the checks are tied to the
// record layouts, so a layout change has to be carried into them.
template <typename R>
std::string Bytes(const R &record, size_t offset, size_t length) {
  return std::string(reinterpret_cast<const char *>(&record) + offset, length);
}

// Fills padding and reserved bytes too, which assigning the members would not reach. A byte that
// still reads 0xAA after binding counts as not written.
template <typename R>
void FillAA(R &record) {
  memset(&record, 0xAA, sizeof record);
}

TEST(User, ZeroedUserKeysInTableOrder) {
  records::User user = {};
  Value array, expected;
  UserToArray(array.get(), &user);
  Eval("['Status' => 0, 'Info' => ['Id' => 0, 'Name' => '', 'Title' => ''], 'From' => '', 'Password' => '',"
       " 'Security' => ['', '', '', '', '', '', '', '', '', ''], 'AllowMultipleLogins' => 0]",
       expected);
  // The first six entries, compared in order, key and value.
  HashTable *got = array.table();
  HashTable *want = Z_ARRVAL_P(expected.get());
  // Stops the test here when the conversion made no array, before the loop walks the table.
  ASSERT_NE(nullptr, got);
  // Separate cursors move through both tables in step and leave the arrays' own internal positions
  // alone.
  HashPosition gotPosition, wantPosition;
  zend_hash_internal_pointer_reset_ex(got, &gotPosition);
  zend_hash_internal_pointer_reset_ex(want, &wantPosition);
  for (int i = 0; i < 6; ++i) {
    zend_string *gotKey = nullptr, *wantKey = nullptr;
    zend_ulong index;
    // Has to be an assertion: for an integer key or past the end gotKey stays null, and it is
    // dereferenced below.
    ASSERT_EQ(HASH_KEY_IS_STRING, zend_hash_get_current_key_ex(got, &gotKey, &index, &gotPosition)) << "entry " << i;
    zend_hash_get_current_key_ex(want, &wantKey, &index, &wantPosition);
    EXPECT_EQ(std::string(ZSTR_VAL(wantKey)), std::string(ZSTR_VAL(gotKey))) << "key of entry " << i;
    zval *gotValue = zend_hash_get_current_data_ex(got, &gotPosition);
    zval *wantValue = zend_hash_get_current_data_ex(want, &wantPosition);
    EXPECT_TRUE(Identical(gotValue, wantValue)) << ZSTR_VAL(wantKey) << ": got " << Export(gotValue);
    zend_hash_move_forward_ex(got, &gotPosition);
    zend_hash_move_forward_ex(want, &wantPosition);
  }
  // Fields without a key produce no entry. The count catches an extra or missing entry that the
  // loop over six would not see.
  size_t keyed = 0;
  for (const auto &field : records::describe<records::User>()) keyed += field.key ? 1 : 0;
  EXPECT_EQ(keyed, zend_hash_num_elements(got)) << "one entry per keyed field";
}

// An absent key does not mean an untouched field: numbers, times and texts get defaults, while the
// nested record and the reserved bytes keep their fill.
TEST(User, EmptyArraySetsDefaultsAndLeavesNestedAndReserved) {
  records::User user;
  FillAA(user);
  Value array;
  Eval("[]", array);
  BindUser(array.get(), &user, 1);
  EXPECT_EQ(0, user.Status);
  EXPECT_EQ(0, user.AllowMultipleLogins);
  // The OR of both halves is zero only when each half is zero.
  EXPECT_EQ(0u, user.LastCall.dwLowDateTime | user.LastCall.dwHighDateTime);
  // An empty default writes just its NUL, so the first byte is 0 and the other 31 keep the fill.
  EXPECT_EQ(HexOf(std::string(1, '\0') + std::string(31, '\xAA')), HexOf(Bytes(user, offsetof(records::User, From), 32))) << "From";
  for (int i = 0; i < 10; ++i) EXPECT_EQ(0, user.Security[i][0]) << "Security[" << i << "]";
  EXPECT_EQ(HexOf(std::string(88, '\xAA')), HexOf(Bytes(user, offsetof(records::User, Info), 88))) << "Info";
  EXPECT_EQ(HexOf(std::string(4, '\xAA')), HexOf(Bytes(user, 396, 4))) << "reserved at 396";
  EXPECT_EQ(HexOf(std::string(4, '\xAA')), HexOf(Bytes(user, 740, 4))) << "reserved at 740";
}

TEST(User, SecurityListIsReadByPath) {
  struct Case {
    const char *array;
    // Entries a case leaves out are null pointers and are taken as empty text in the loop.
    const char *expected[10];
  };
  // The first match in table order wins, so a literal 'Security[2]' key ahead of the list replaces
  // 'C' with 'top', while the same key after the list has no effect. Integers in the list leave
  // the slots empty.
  const Case cases[] = {
      {"['Security' => ['A', 'B']]", {"A", "B"}},
      {"['security' => ['A', 'B']]", {"A", "B"}},
      {"['Security[2]' => 'top', 'Security' => ['A', 'B', 'C']]", {"A", "B", "top"}},
      {"['Security' => ['A', 'B', 'C'], 'Security[2]' => 'late']", {"A", "B", "C"}},
      {"['Security' => [1, 2]]", {}},
      {"['Security' => [9 => 'last']]", {"", "", "", "", "", "", "", "", "", "last"}},
  };
  for (const Case &c : cases) {
    records::User user = {};
    Value array;
    Eval(c.array, array);
    BindUser(array.get(), &user, 1);
    for (int i = 0; i < 10; ++i) {
      const char *want = c.expected[i] ? c.expected[i] : "";
      // The limit of 24 keeps the read bounded when a text has no NUL.
      EXPECT_EQ(std::string(want), std::string(user.Security[i], strnlen(user.Security[i], 24)))
          << c.array << ": Security[" << i << "]";
    }
  }
}

// The nested record is taken from the 'Info' entry alone. A top-level key that spells out the path
// 'Info.Title' is not consulted, unlike 'Security[2]' in the security list.
TEST(User, NestedIdentityByItsKey) {
  records::User user = {};
  Value array;
  Eval("['Info' => ['Id' => 12, 'Name' => 'Sysop'], 'Info.Title' => 'ignored']", array);
  BindUser(array.get(), &user, 1);
  EXPECT_EQ(12, user.Info.Id);
  EXPECT_STREQ("Sysop", user.Info.Name);
  EXPECT_STREQ("", user.Info.Title);
}

// A list element of the wrong kind empties its own slot and does not stop the ones after it. Slots
// beyond the end of the list are emptied as well, as index 14 shows.
TEST(FullFileRec, LongDescriptionOfIntegersStaysEmpty) {
  records::FullFileRec record;
  FillAA(record);
  Value array;
  Eval("['LongDescription' => [1, 2, 'third']]", array);
  BindFullFileRec(array.get(), &record, 1);
  EXPECT_EQ(0, record.LongDescription[0][0]);
  EXPECT_EQ(0, record.LongDescription[1][0]);
  EXPECT_STREQ("third", record.LongDescription[2]);
  EXPECT_EQ(0, record.LongDescription[14][0]);
}

// Each block offers values for a field that binding ignores; the 0xAA fill must survive although
// the key is present and well formed.
TEST(WriteOnly, RecordsAndFieldsThatAreNeverReadBack) {
  {
    records::WeekHours hours;
    FillAA(hours);
    Value array;
    Eval("['day' => [1, 2, 3, 4, 5, 6, 7]]", array);
    BindWeekHours(array.get(), &hours, 1);
    EXPECT_EQ(HexOf(std::string(28, '\xAA')), HexOf(Bytes(hours, 0, 28))) << "WeekHours";
  }
  {
    records::SecurityProfile profile;
    FillAA(profile);
    Value array;
    Eval("['LogonHours' => ['day' => [1, 2, 3, 4, 5, 6, 7]]]", array);
    BindSecurityProfile(array.get(), &profile, 1);
    EXPECT_EQ(HexOf(std::string(28, '\xAA')), HexOf(Bytes(profile, offsetof(records::SecurityProfile, LogonHours), 28)))
        << "SecurityProfile.LogonHours";
  }
  {
    records::ModemProfile modem;
    FillAA(modem);
    Value array;
    Eval("['ExtraBaudResults' => ['CONNECT 9600'], 'ExtraBaudResultNumbers' => [9600]]", array);
    BindModemProfile(array.get(), &modem, 1);
    // The texts next to the ignored numbers are bound, which shows that the call did run and
    // passed over only the number list.
    EXPECT_STREQ("CONNECT 9600", modem.ExtraBaudResults[0]);
    EXPECT_EQ(0, modem.ExtraBaudResults[9][0]);
    EXPECT_EQ(HexOf(std::string(40, '\xAA')), HexOf(Bytes(modem, offsetof(records::ModemProfile, ExtraBaudResultNumbers), 40)))
        << "ExtraBaudResultNumbers";
  }
  {
    records::MenuDef menu;
    FillAA(menu);
    Value array;
    Eval("['Count' => 1, 'Items' => [['Selection' => 'X']]]", array);
    BindMenuDef(array.get(), &menu, 1);
    EXPECT_EQ(1, menu.Count);
    EXPECT_EQ(HexOf(std::string(148, '\xAA')), HexOf(Bytes(menu, offsetof(records::MenuDef, Items), 148))) << "Items[0]";
  }
}

// Count is 2, yet 40 items are expected: the conversion does not use Count to limit the list. The
// text in item 39 proves that the far end holds real data.
TEST(MenuDef, AllFortyItemsAreWritten) {
  records::MenuDef menu = {};
  menu.Count = 2;
  strcpy(menu.Items[39].Command, "last");
  Value array;
  MenuDefToArray(array.get(), &menu);
  zval *items = FindByKey(array.table(), "Items");
  ASSERT_TRUE(items && Z_TYPE_P(items) == IS_ARRAY) << Export(items);
  EXPECT_EQ(40u, zend_hash_num_elements(Z_ARRVAL_P(items)));
  zval *last = FindByPath("Items[39].Command", nullptr, array.table());
  ASSERT_TRUE(last && Z_TYPE_P(last) == IS_STRING) << Export(last);
  EXPECT_STREQ("last", Z_STRVAL_P(last));
  Value expected;
  Eval("['Selection' => '', 'Description' => '', 'Command' => '', 'Parameters' => '']", expected);
  EXPECT_TRUE(Identical(zend_hash_index_find(Z_ARRVAL_P(items), 0), expected.get()))
      << Export(zend_hash_index_find(Z_ARRVAL_P(items), 0));
}

// Paths has no entry in the array, so its bytes keep the fill instead of being set to defaults.
TEST(FullConfDesc, PartsConvertedOnlyWhenPresent) {
  records::FullConfDesc conference;
  FillAA(conference);
  Value array;
  Eval("['Public' => ['Number' => 3]]", array);
  BindFullConfDesc(array.get(), &conference, 1);
  EXPECT_EQ(3, conference.Public.Number);
  EXPECT_EQ(HexOf(std::string(16, '\xAA')), HexOf(Bytes(conference, offsetof(records::FullConfDesc, Paths), 16))) << "Paths";
}

TEST(FindData, PairUnderItsOwnNames) {
  records::WIN32_FIND_DATAA data = {};
  data.dwFileAttributes = 0x20;
  // Each half is added to the array as a signed 32-bit number, so 0x80000000 is expected as
  // -2147483648.
  data.ftLastWriteTime = {0x80000000u, 1};
  strcpy(data.cFileName, "readme.txt");
  memcpy(data.cAlternateFileName, "ABCDEFGHIJKLMN", 14);  // full width, no terminator
  Value array, expected;
  FindDataToArray(array.get(), &data);
  Eval("['dwFileAttributes' => 32, 'ftCreationTime' => ['dwLowDateTime' => 0, 'dwHighDateTime' => 0],"
       " 'ftLastAccessTime' => ['dwLowDateTime' => 0, 'dwHighDateTime' => 0],"
       " 'ftLastWriteTime' => ['dwLowDateTime' => -2147483648, 'dwHighDateTime' => 1],"
       " 'nFileSizeHigh' => 0, 'nFileSizeLow' => 0, 'dwReserved0' => 0, 'dwReserved1' => 0,"
       " 'cFileName' => 'readme.txt', 'cAlternateFileName' => 'ABCDEFGHIJKLMN']",
       expected);
  EXPECT_TRUE(Identical(array.get(), expected.get())) << Export(array.get());

  // The array just produced is bound into a filled record, which makes this a round trip.
  records::WIN32_FIND_DATAA bound;
  FillAA(bound);
  BindFindData(array.get(), &bound, 1);
  EXPECT_EQ(0x20u, static_cast<uint32_t>(bound.dwFileAttributes));
  EXPECT_STREQ("readme.txt", bound.cFileName);
  // Built with an explicit length because the 14 characters leave no room for a NUL.
  EXPECT_EQ(std::string("ABCDEFGHIJKLMN"), std::string(bound.cAlternateFileName, 14));
  // The fields end at 4 + 24 + 16 + 260 + 14 = 318 bytes, and the two bytes after them must not be
  // written.
  EXPECT_EQ(HexOf("\xAA\xAA"), HexOf(Bytes(bound, 318, 2))) << "padding";
}

}  // namespace
