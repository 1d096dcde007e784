// The record walk on small tables of its own: plain records as one block,
// enumerations sent in 16 bits with their range check and widened back,
// trailing padding neither sent nor written, short replies refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wire.h"

namespace {

using records::FieldDesc;
using records::FieldKind;
using records::RecordDesc;
using zvrig::Reader;
using zvrig::Writer;
using zvrig::decodeRecord;
using zvrig::encodeRecord;

// {0 long; 4 enum (32 bits in memory); 8 long; 12 byte[4]}: like a log setting.
constexpr FieldDesc kWithEnumFields[] = {
    {"A", 0, FieldKind::Int32, 4, 1, nullptr, 0},
    {"Period", 4, FieldKind::Enum32, 4, 1, nullptr, 0},
    {"B", 8, FieldKind::Int32, 4, 1, nullptr, 0},
    {nullptr, 12, FieldKind::ReservedBytes, 4, 1, nullptr, 0},
};
constexpr RecordDesc kWithEnum{"WithEnum", 16, kWithEnumFields, 4, 0};

// {0 short x2; 4 WithEnum; 20 char[6]}: 26 bytes of members in 28 of memory.
constexpr FieldDesc kOuterFields[] = {
    {"S", 0, FieldKind::UInt16, 4, 2, nullptr, 0},
    {"Inner", 4, FieldKind::Nested, 16, 1, &kWithEnum, 0},
    {"Name", 20, FieldKind::Text, 6, 1, nullptr, 0},
};
constexpr RecordDesc kOuter{"Outer", 28, kOuterFields, 3, 0};

// {0 long; 4 char[3]; 7 byte; 8 long}: plain.
constexpr FieldDesc kPlainFields[] = {
    {"A", 0, FieldKind::Int32, 4, 1, nullptr, 0},
    {"T", 4, FieldKind::Text, 3, 1, nullptr, 0},
    {nullptr, 7, FieldKind::ReservedBytes, 1, 1, nullptr, 0},
    {"B", 8, FieldKind::Int32, 4, 1, nullptr, 0},
};
constexpr RecordDesc kPlain{"Plain", 12, kPlainFields, 4, 0};

constexpr FieldDesc kTextOnlyFields[] = {{"T", 0, FieldKind::Text, 5, 1, nullptr, 0}};
constexpr RecordDesc kTextOnly{"TextOnly", 5, kTextOnlyFields, 1, 0};

void put32(uint8_t *at, uint32_t v) { std::memcpy(at, &v, 4); }
void put16(uint8_t *at, uint16_t v) { std::memcpy(at, &v, 2); }

std::vector<uint8_t> encode(const RecordDesc &record, const uint8_t *memory, size_t start, uint32_t *status) {
  Writer sizing = Writer::counting(start);
  *status = encodeRecord(sizing, record, memory);
  std::vector<uint8_t> out(sizing.position(), 0xEE);
  Writer writer(out.data(), out.size(), start);
  const uint32_t again = encodeRecord(writer, record, memory);
  EXPECT_EQ(again, *status) << record.name << ": sizing and writing disagree";
  EXPECT_EQ(writer.position(), out.size()) << record.name;
  return std::vector<uint8_t>(out.begin() + start, out.end());
}

}  // namespace

TEST(Wire, FormsOfTheTestRecords) {
  const struct {
    const RecordDesc *record;
    size_t alignment, wireSize;
    bool plain;
  } cases[] = {
      {&kWithEnum, 4, 16, false},
      {&kOuter, 4, 26, false},
      {&kPlain, 4, 12, true},
      {&kTextOnly, 1, 5, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(zvrig::wireAlignment(*c.record), c.alignment) << c.record->name;
    EXPECT_EQ(zvrig::wireSize(*c.record), c.wireSize) << c.record->name;
    EXPECT_EQ(zvrig::isPlain(*c.record), c.plain) << c.record->name;
  }
}

TEST(Wire, ComplexRecordMemberByMember) {
  uint8_t memory[28];
  std::memset(memory, 0xAB, sizeof memory);
  put16(memory + 0, 0x1122);
  put16(memory + 2, 0x3344);
  put32(memory + 4, 0x01020304);
  put32(memory + 8, 0x00010002);  // high bytes set: only the low 16 bits go
  put32(memory + 12, 0x05060708);
  std::memcpy(memory + 20, "hello", 6);
  memory[8] = 2, memory[9] = 0, memory[10] = 0, memory[11] = 0;
  uint32_t status;
  const std::vector<uint8_t> wire = encode(kOuter, memory, 0, &status);
  ASSERT_EQ(status, 0u);
  const std::vector<uint8_t> expected = {
      0x22, 0x11, 0x44, 0x33,                          // two shorts
      0x04, 0x03, 0x02, 0x01,                          // Inner.A
      0x02, 0x00, 0x00, 0x00,                          // Period in 16 bits, 2 alignment bytes
      0x08, 0x07, 0x06, 0x05,                          // Inner.B
      0xAB, 0xAB, 0xAB, 0xAB,                          // reserved bytes as they are
      'h',  'e',  'l',  'l',  'o',  0,                 // text; the 2 padding bytes not sent
  };
  EXPECT_EQ(wire, expected);

  // Back into memory: the enumeration widened, the padding left alone.
  uint8_t back[28];
  std::memset(back, 0x5A, sizeof back);
  Reader reader(wire.data(), wire.size());
  ASSERT_EQ(decodeRecord(reader, kOuter, back), 0u);
  EXPECT_EQ(reader.position(), 26u);
  EXPECT_EQ(std::memcmp(back, memory, 26), 0);
  EXPECT_EQ(back[26], 0x5A);
  EXPECT_EQ(back[27], 0x5A);
}

TEST(Wire, EnumerationRange) {
  const struct {
    int32_t value;
    uint32_t status;
  } cases[] = {{0, 0}, {2, 0}, {32767, 0}, {32768, 1781}, {65538, 1781}, {-1, 1781}};
  for (const auto &c : cases) {
    uint8_t memory[16] = {};
    std::memcpy(memory + 4, &c.value, 4);
    uint32_t status;
    encode(kWithEnum, memory, 0, &status);
    EXPECT_EQ(status, c.status) << "enumeration " << c.value;
  }
  // A received value beyond the range is refused too.
  const uint8_t wire[16] = {0, 0, 0, 0, 0x00, 0x80};
  uint8_t memory[16] = {};
  Reader reader(wire, sizeof wire);
  EXPECT_EQ(decodeRecord(reader, kWithEnum, memory), 1781u);
}

TEST(Wire, PlainRecordIsOneAlignedBlock) {
  uint8_t memory[12];
  for (int i = 0; i < 12; ++i) memory[i] = uint8_t(i + 1);
  uint32_t status;
  // Started at 21 the record is aligned to 24: three zero bytes first.
  const std::vector<uint8_t> wire = encode(kPlain, memory, 21, &status);
  ASSERT_EQ(status, 0u);
  std::vector<uint8_t> expected = {0, 0, 0};
  expected.insert(expected.end(), memory, memory + 12);
  EXPECT_EQ(wire, expected);
  // A character-only record needs no alignment.
  const std::vector<uint8_t> text = encode(kTextOnly, reinterpret_cast<const uint8_t *>("abcd"), 21, &status);
  EXPECT_EQ(text.size(), 5u);
}

TEST(Wire, ShortReplyIsBadStubData) {
  for (size_t length = 0; length < 26; ++length) {
    std::vector<uint8_t> wire(length, 0);
    uint8_t memory[28] = {};
    Reader reader(wire.data(), wire.size());
    EXPECT_EQ(decodeRecord(reader, kOuter, memory), 1783u) << "reply of " << length << " bytes";
  }
}

TEST(Wire, BigEndianReplyIsConverted) {
  const uint8_t plainWire[] = {0, 0, 1, 2, 'a', 'b', 'c', 0, 5, 6, 7, 8};
  Reader plain(plainWire, sizeof plainWire, true);
  uint8_t plainMemory[12] = {};
  ASSERT_EQ(decodeRecord(plain, kPlain, plainMemory), 0u);
  uint32_t a, b;
  std::memcpy(&a, plainMemory, 4);
  std::memcpy(&b, plainMemory + 8, 4);
  EXPECT_EQ(a, 0x00000102u);
  EXPECT_EQ(b, 0x05060708u);
  EXPECT_STREQ(reinterpret_cast<const char *>(plainMemory + 4), "abc");

  const uint8_t complexWire[] = {0x11, 0x22, 0x33, 0x44, 0x00, 0x01, 0, 0, 5, 6, 7, 8, 9, 9, 9, 9};
  Reader complex(complexWire, sizeof complexWire, true);
  uint8_t memory[16] = {};
  ASSERT_EQ(decodeRecord(complex, kWithEnum, memory), 0u);
  int32_t period;
  std::memcpy(&a, memory, 4);
  std::memcpy(&period, memory + 4, 4);
  std::memcpy(&b, memory + 8, 4);
  EXPECT_EQ(a, 0x11223344u);
  EXPECT_EQ(period, 1);
  EXPECT_EQ(b, 0x05060708u);
}
