// The text-field conversion: the two field operations byte for byte, and the
// record walk over the catalogue's tables (nested records, lists, reserved
// text, and what must stay untouched).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hex_dump.h"
#include "text_fields.h"

namespace {

// Checks the conversion of fixed-width text between the blank-padded form of Visual Basic and the
// NUL-padded form of the server. The single-field operations are run over tables of inputs, in
// place and with the string's size as the field width. The record tests fill a whole record with a
// known byte, run ConvertRecord with 1 for the server form or 0 for the way back, and compare the
// bytes with offsets that are either written out or collected from the record description. A
// description is thus checked both against itself and against hand-counted figures.
std::string nuls(size_t n) { return std::string(n, '\0'); }
std::string blanks(size_t n) { return std::string(n, ' '); }

// The server form must end in a NUL within the width, so a text that fills its field loses its
// last character: the 12 bytes "ABCDEFGHIJKL" become 11 letters and a NUL. Otherwise white space
// is cut from the end and the rest filled with NULs. Rows with an inner NUL pass an explicit
// length, because the plain string constructor would stop there.
TEST(FieldToServer, Cases) {
  static const struct {
    const char *name;
    std::string field;
    std::string expected;
  } cases[] = {
      {"blank-padded name", "Smith" + blanks(11), "Smith" + nuls(11)},
      {"full width keeps width - 1", "ABCDEFGHIJKL", "ABCDEFGHIJK" + nuls(1)},
      {"only blanks", blanks(8), nuls(8)},
      {"trailing tab, CR, LF, VT, FF", std::string("ab\t\r\n\v\f "), "ab" + nuls(6)},
      {"leading and inner blanks stay", "  a b   ", "  a b" + nuls(3)},
      {"text after a NUL is cleared", std::string("ab\0xyz  ", 8), "ab" + nuls(6)},
      {"full width ending in a blank", "ABCDEFGHIJK ", "ABCDEFGHIJK" + nuls(1)},
      {"already server form", "ab" + nuls(6), "ab" + nuls(6)},
      {"high bytes are not white space", "ab\xa0\xa0", "ab\xa0" + nuls(1)},
      {"width 1", "x", nuls(1)},
  };
  for (const auto &c : cases) {
    std::string field = c.field;
    zvvb::FieldToServer(field.data(), static_cast<int32_t>(field.size()));
    EXPECT_EQ(c.expected, field) << c.name << ": got \"" << EscapedText(field) << "\", expected \"" << EscapedText(c.expected)
                                 << "\"";
  }
}

// The first NUL decides: from there to the width everything becomes a blank, even leftover bytes
// such as the "xyz" in "ab\0xyz\0\0", which gives "ab" and six blanks. A field without a NUL has
// nothing to replace, so converting a field that is already blank-padded does no harm.
TEST(FieldToVb, Cases) {
  static const struct {
    const char *name;
    std::string field;
    std::string expected;
  } cases[] = {
      {"NUL-padded name", "Smith" + nuls(11), "Smith" + blanks(11)},
      {"width - 1 characters", "ABCDEFGHIJK" + nuls(1), "ABCDEFGHIJK "},
      {"empty text", nuls(8), blanks(8)},
      {"bytes after the first NUL are blanked", std::string("ab\0xyz\0\0", 8), "ab" + blanks(6)},
      {"no NUL within the width: unchanged", "ABCDEFGH", "ABCDEFGH"},
      {"already Visual Basic form: unchanged", "ab" + blanks(6), "ab" + blanks(6)},
  };
  for (const auto &c : cases) {
    std::string field = c.field;
    zvvb::FieldToVb(field.data(), static_cast<int32_t>(field.size()));
    EXPECT_EQ(c.expected, field) << c.name << ": got \"" << EscapedText(field) << "\", expected \"" << EscapedText(c.expected)
                                 << "\"";
  }
}

// The width is signed, so a negative one must not be taken for a huge unsigned count. Both buffers
// hold padding that a conversion of even the four bytes would change: trailing blanks for
// FieldToServer, NULs for FieldToVb.
TEST(FieldConversion, WidthZeroOrLessChangesNothing) {
  for (int32_t width : {0, -1, -100}) {
    char field[4] = {'a', ' ', ' ', ' '};
    zvvb::FieldToServer(field, width);
    EXPECT_EQ(0, std::memcmp(field, "a   ", 4)) << "FieldToServer width " << width;
    char server[4] = {'a', 0, 0, 0};
    zvvb::FieldToVb(server, width);
    EXPECT_EQ(0, std::memcmp(server, "a\0\0\0", 4)) << "FieldToVb width " << width;
  }
}

// The wrappers convert records back after the server call, when the last error already holds that
// call's code. The value 5 is planted beforehand and must survive, both for a real conversion and
// for the width 0 case where there is nothing to do.
TEST(FieldConversion, LastErrorKept) {
  static const struct {
    const char *name;
    void (*op)(char *, int32_t);
    int32_t width;
  } cases[] = {
      {"FieldToServer", zvvb::FieldToServer, 8},
      {"FieldToVb", zvvb::FieldToVb, 8},
      {"FieldToServer width 0", zvvb::FieldToServer, 0},
      {"FieldToVb width 0", zvvb::FieldToVb, 0},
  };
  for (const auto &c : cases) {
    char field[8] = {'a', 'b', ' ', ' ', ' ', ' ', ' ', ' '};
    SetLastError(5);
    c.op(field, c.width);
    EXPECT_EQ(5u, GetLastError()) << c.name;
  }
}

// Fills every byte of a record with a pattern, so that any byte the walk
// touches outside a text field shows.
std::vector<char> patterned(size_t size) {
  // The letters include neither blank nor NUL, so a text field has nothing to trim and the
  // conversion to server form changes just its last byte. Neighbouring bytes differ too, which
  // makes a shifted copy visible: byte 25 is 'Z', byte 26 is 'A' again.
  std::vector<char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + i % 26);
  return bytes;
}

// Every byte inside the given text ranges must become the server form of a
// full-width text (width - 1 letters and a NUL); every other byte must stay.
void expectOnlyTexts(const char *name, const records::RecordDesc &desc,
                     const std::vector<std::pair<uint32_t, uint32_t>> &texts) {
  std::vector<char> record = patterned(desc.size);
  const std::vector<char> before = record;
  zvvb::ConvertRecord(desc, record.data(), 1);
  std::vector<bool> inText(desc.size, false);
  for (const auto &[offset, width] : texts) {
    // Offsets count from the start of the record, and offset + width must stay within desc.size,
    // as neither the marks nor the record are bounds-checked here. A width must be at least 1,
    // because the terminator is looked up at offset + width - 1.
    for (uint32_t i = 0; i < width; ++i) inText[offset + i] = true;
    EXPECT_EQ('\0', record[offset + width - 1]) << name << ": text at " << offset << " not terminated";
    EXPECT_EQ(0, std::memcmp(&record[offset], &before[offset], width - 1))
        << name << ": text at " << offset << " lost more than its last character";
  }
  for (size_t i = 0; i < desc.size; ++i) {
    if (!inText[i]) {
      EXPECT_EQ(before[i], record[i]) << name << ": byte " << i << " outside every text changed";
      // One stray byte is enough to fail. Returning here keeps a badly misplaced conversion from
      // reporting thousands of bytes, and also skips the check of the way back.
      if (before[i] != record[i]) return;
    }
  }
  // The way back cannot restore the letter that the terminator replaced. The single NUL at the end
  // of each text becomes a blank, which is what is checked.
  zvvb::ConvertRecord(desc, record.data(), 0);
  for (const auto &[offset, width] : texts) {
    EXPECT_EQ(' ', record[offset + width - 1]) << name << ": text at " << offset << " not blank-padded back";
  }
}

TEST(ConvertRecord, FullRigvaneTouchesOnlyItsTexts) {
  // Every text of FullRigvane, nested ones included, as {offset, width}:
  // Rigvane's own from 4, its settings records' reserved texts among them,
  // then the database paths, the default conference paths, the passwords
  // and the language and batch file paths.
  const std::vector<std::pair<uint32_t, uint32_t>> texts = {
      {4, 52}, {56, 28}, {84, 32}, {116, 28}, {144, 28}, {172, 12}, {220, 24}, {244, 4}, {248, 16}, {264, 260},
      {532, 24}, {556, 24}, {580, 64}, {644, 12}, {712, 72}, {868, 44}, {976, 64}, {1072, 32}, {1104, 32}, {1216, 80},
      {1340, 52}, {1404, 52}, {1580, 20}, {1648, 76}, {1920, 16}, {1936, 64}, {2008, 260}, {2268, 260}, {2528, 260},
      {2788, 260}, {3048, 260}, {3308, 260}, {3568, 260}, {3828, 260}, {4088, 260}, {4348, 20}, {4368, 20},
      {4388, 260}, {4648, 260},
  };
  const auto &full = records::describe<records::FullRigvane>();
  expectOnlyTexts("FullRigvane", full, texts);

  // The 8 reserved bytes at 184 of Rigvane stay, whatever they hold.
  records::FullRigvane record;
  std::memset(&record, ' ', sizeof record);
  std::memcpy(reinterpret_cast<char *>(&record) + 184, "  \t\0 x \0", 8);
  zvvb::ConvertRecord(full, &record, 1);
  EXPECT_EQ(0, std::memcmp(reinterpret_cast<char *>(&record) + 184, "  \t\0 x \0", 8)) << "reserved bytes at 184";
}

TEST(ConvertRecord, RecordsTouchOnlyTheirTexts) {
  static const struct {
    const char *name;
    const records::RecordDesc &desc;
    std::vector<std::pair<uint32_t, uint32_t>> texts;
  } cases[] = {
      {"UserIdentity", records::describe<records::UserIdentity>(), {{4, 72}, {76, 12}}},
      {"Door", records::describe<records::Door>(), {{4, 40}, {44, 16}, {60, 16}}},
      {"GeoIPRec", records::describe<records::GeoIPRec>(), {{4, 16}, {20, 32}}},
      {"WIN32_FIND_DATAA", records::describe<records::WIN32_FIND_DATAA>(), {{44, 260}, {304, 14}}},
      {"SpellSuggestions", records::describe<records::SpellSuggestions>(),
       {{0, 32}, {32, 32}, {64, 32}, {96, 32}, {128, 32}, {160, 32}, {192, 32}, {224, 32}, {256, 32}, {288, 32}}},
  };
  for (const auto &c : cases) expectOnlyTexts(c.name, c.desc, c.texts);
}

TEST(ConvertRecord, UserConvertsItsIdentityFirst) {
  records::User user;
  std::memset(&user, ' ', sizeof user);
  // Info starts 4 bytes into User, after the outer Id, so its Name at 4 lands at 8 and its Title
  // at 76 lands at 80. The names are copied without a NUL, leaving the blanks of the fill behind
  // them as a Visual Basic program would.
  std::memcpy(reinterpret_cast<char *>(&user) + 8, "Ann", 3);    // Info.Name
  std::memcpy(reinterpret_cast<char *>(&user) + 80, "Dr", 2);     // Info.Title
  const uint32_t id = 42;
  std::memcpy(&user, &id, 4);
  zvvb::Convert(&user, 1);
  const char *bytes = reinterpret_cast<const char *>(&user);
  EXPECT_EQ(0, std::memcmp(bytes + 8, "Ann\0", 4)) << "Info.Name in server form";
  EXPECT_EQ(0, std::memcmp(bytes + 80, "Dr\0", 3)) << "Info.Title in server form";
  EXPECT_EQ(0, std::memcmp(&user, &id, 4)) << "Id untouched";
  zvvb::Convert(&user, 0);
  EXPECT_EQ(0, std::memcmp(bytes + 8, ("Ann" + blanks(69)).data(), 72)) << "Info.Name blank-padded back";
  EXPECT_EQ(0, std::memcmp(bytes + 80, ("Dr" + blanks(10)).data(), 12)) << "Info.Title blank-padded back";
}

TEST(ConvertRecord, MenuItemsAreLeftAlone) {
  const auto &menu = records::describe<records::MenuDef>();
  // With blanks throughout, a converted field turns wholly into NULs and a skipped one stays as it
  // was, so Items and Description can be told apart by one fill.
  std::vector<char> record(menu.size, ' ');
  zvvb::ConvertRecord(menu, record.data(), 1);
  for (const auto &f : menu) {
    if (f.key && std::string(f.key) == "Items") {
      EXPECT_EQ(std::string(f.width, ' '), std::string(&record[f.offset], f.width)) << "MenuDef.Items changed";
    }
    if (f.key && std::string(f.key) == "Description") {
      EXPECT_EQ(nuls(f.width), std::string(&record[f.offset], f.width)) << "MenuDef.Description not converted";
    }
  }
}

// What the conversion does to each record, seen from outside the walk: a
// record of non-blank bytes gets one NUL at the end of every text run, and a
// record of blanks becomes NULs over every text byte. The figures are those
// of the record layouts, counted by hand.
std::vector<uint32_t> nulsAfterConversion(const records::RecordDesc &desc, char fill) {
  // The fill selects what the result counts. For GeoIPRec, with texts of 16 and 32 bytes, 'x'
  // leaves 2 NULs, one per text, while blanks leave 16 + 32 = 48. A fill of '\0' would count the
  // whole record.
  std::vector<char> record(desc.size, fill);
  zvvb::ConvertRecord(desc, record.data(), 1);
  std::vector<uint32_t> at;
  for (uint32_t i = 0; i < desc.size; ++i)
    if (record[i] == '\0') at.push_back(i);
  return at;
}

TEST(ConvertRecord, TextRunsAndBytesOfEachRecord) {
  static const struct {
    const records::RecordDesc &desc;
    size_t runs, bytes;
  } cases[] = {
      {records::describe<records::FullRigvane>(), 39, 4112},
      {records::describe<records::Rigvane>(), 26, 1212},
      {records::describe<records::User>(), 24, 676},
      {records::describe<records::ModemProfile>(), 26, 1824},
      {records::describe<records::FullFileRec>(), 22, 1928},
      {records::describe<records::SaslContext>(), 11, 1808},
      {records::describe<records::FullConfDesc>(), 14, 2204},
      {records::describe<records::MessageHeader>(), 8, 348},
      {records::describe<records::ConnectionInfo>(), 7, 340},
      {records::describe<records::NodeInfo>(), 6, 204},
      {records::describe<records::MenuDef>(), 3, 80},
      {records::describe<records::GeoIPRec>(), 2, 48},
  };
  // The two counts catch different mistakes: a text split in two keeps the byte count but adds a
  // run, and a wrong width keeps the runs but changes the bytes.
  for (const auto &c : cases) {
    EXPECT_EQ(c.runs, nulsAfterConversion(c.desc, 'x').size()) << c.desc.name << ": text runs";
    EXPECT_EQ(c.bytes, nulsAfterConversion(c.desc, ' ').size()) << c.desc.name << ": text bytes";
  }
}

TEST(ConvertRecord, WhereUserTextsEnd) {
  // Info.Name, Info.Title, From, Password, Security[0..9], RealName,
  // PhoneNumber, Company, Address1, Address2, City, State, Zip, Country,
  // Language: the last byte of each.
  const std::vector<uint32_t> expected = {79,  91,  123, 155, 179, 203, 227, 251, 275, 299, 323, 347,
                                          371, 395, 479, 495, 527, 559, 591, 623, 639, 651, 683, 755};
  // Comparing positions also catches two fields that swapped places or widths, which the counts
  // would miss. Security shows the pattern: Password ends at 155, so the first entry ends at 155 +
  // 24 = 179 and the tenth at 395.
  EXPECT_EQ(expected, nulsAfterConversion(records::describe<records::User>(), 'x'));
}

}  // namespace
