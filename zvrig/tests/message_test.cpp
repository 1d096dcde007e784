// Whole requests and replies from the procedure table, byte for byte, with
// test-only record tables of the right sizes (the catalogue's own records
// are checked in catalogue_wire_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "message.h"

namespace {

using records::FieldDesc;
using records::FieldKind;
using records::RecordDesc;
using zvrig::Arg;
using zvrig::kProcedures;
namespace procedure = zvrig::procedure;
using zvrig::Reader;
using zvrig::WireRecord;
using zvrig::Writer;

// A 128-byte plain record and a find-data-like record: 318 bytes of
// members, 320 of memory.
constexpr FieldDesc kBlockFields[] = {
    {"Id", 0, FieldKind::Int32, 4, 1, nullptr, 0},
    {"Name", 4, FieldKind::Text, 40, 1, nullptr, 0},
    {nullptr, 44, FieldKind::ReservedBytes, 84, 1, nullptr, 0},
};
// The fields add up to the full size, 4 + 40 + 84 = 128, so there is no padding.
constexpr RecordDesc kBlock{"Block", 128, kBlockFields, 3, 0};
constexpr FieldDesc kFindFields[] = {
    {"Attributes", 0, FieldKind::Int32, 4, 1, nullptr, 0},
    {"Times", 4, FieldKind::FileTime, 24, 3, nullptr, 0},
    {"Sizes", 28, FieldKind::Int32, 16, 4, nullptr, 0},
    {"Name", 44, FieldKind::Text, 260, 1, nullptr, 0},
    {"ShortName", 304, FieldKind::Text, 14, 1, nullptr, 0},
};
// The last field ends at 304 + 14 = 318, while the record is given as 320 bytes. The difference is
// the tail padding that FindFirstFileLayout examines.
constexpr RecordDesc kFind{"Find", 320, kFindFields, 5, 0};

// Every record other than the find data is treated as the 128-byte block. A procedure whose record
// has another size therefore cannot be compared with its real layout here.
const RecordDesc *resolve(WireRecord record) { return record == WireRecord::FindData ? &kFind : &kBlock; }

// Appends the value in little-endian order, so 0x1234 becomes 34 12 00 00.
void put32(std::vector<uint8_t> &v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// The request body after the context handle, or the status.
std::vector<uint8_t> request(uint32_t procedure, const Arg *args, uint32_t *status) {
  *status = zvrig::checkArguments(kProcedures[procedure], args);
  // Follows the order of a real call: check the arguments, measure, then encode. A refusal at
  // either of the first two steps gives an empty body and leaves the reason in the status.
  if (*status != 0) return {};
  uint32_t length = 0;
  *status = zvrig::requestLength(kProcedures[procedure], args, resolve, &length);
  if (*status != 0) return {};
  // A byte the encoder skips keeps the 0xEE, so alignment padding has to be written as zeros to
  // match the expected bodies.
  std::vector<uint8_t> body(length, 0xEE);
  // Writing starts behind the space for the context handle, which is left alone here and cut off
  // from the result.
  Writer writer(body.data(), body.size(), zvrig::kContextHandleSize);
  EXPECT_EQ(zvrig::encodeRequest(kProcedures[procedure], args, resolve, writer), 0u);
  // Measuring and encoding must agree to the byte: a shorter result would leave filler at the end
  // of the message.
  EXPECT_EQ(writer.position(), body.size());
  return std::vector<uint8_t>(body.begin() + zvrig::kContextHandleSize, body.end());
}

// Decodes into the buffers that the arguments point to and returns the status, which is either the
// server's own or that of a malformed reply.
uint32_t reply(uint32_t procedure, const Arg *args, const std::vector<uint8_t> &bytes) {
  Reader reader(bytes.data(), bytes.size());
  return zvrig::decodeReply(kProcedures[procedure], args, resolve, reader);
}

TEST(Message, GetDoorsLayout) {
  uint8_t doors[3][128];
  std::memset(doors, 0x77, sizeof doors);
  // Values travel in the first member of an argument and addresses in the second. The output array
  // adds nothing to the request, which consists of the two numbers.
  Arg args[] = {{5, nullptr}, {2, nullptr}, {0, doors}};
  uint32_t status;
  EXPECT_EQ(request(procedure::RvGetDoors, args, &status), (std::vector<uint8_t>{5, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(status, 0u);

  std::vector<uint8_t> bytes;
  put32(bytes, 2);
  // The bytes count up across both doors, so a shifted or skipped byte is noticed, including those
  // in the reserved part of the record.
  for (int i = 0; i < 256; ++i) bytes.push_back(uint8_t(i));
  put32(bytes, 0);
  // A count of 4 bytes, two doors of 128 and a status of 4 make 264.
  ASSERT_EQ(bytes.size(), 264u);
  EXPECT_EQ(reply(procedure::RvGetDoors, args, bytes), 0u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(doors[i / 128][i % 128], uint8_t(i)) << "door byte " << i;
  for (int i = 0; i < 128; ++i) ASSERT_EQ(doors[2][i], 0x77) << "third door touched at " << i;
}

TEST(Message, GetGroupNamesLayout) {
  char names[3][24];
  Arg args[] = {{3, nullptr}, {0, names}};
  uint32_t status;
  EXPECT_EQ(request(procedure::RvGetGroupNames, args, &status), (std::vector<uint8_t>{3, 0, 0, 0}));
  std::vector<uint8_t> bytes;
  put32(bytes, 3);
  // The width of a name follows the count on the wire, and the decoder compares it with the width
  // it expects.
  put32(bytes, 24);
  for (const char *name : {"Sysops", "Members", "Exactly24CharactersLong!"}) {
    char field[24] = {};
    std::memcpy(field, name, std::min<size_t>(24, std::strlen(name)));
    bytes.insert(bytes.end(), field, field + 24);
  }
  put32(bytes, 0);
  // Count and width take 8 bytes, three names 72 and the status 4.
  ASSERT_EQ(bytes.size(), 84u);
  EXPECT_EQ(reply(procedure::RvGetGroupNames, args, bytes), 0u);
  EXPECT_STREQ(names[0], "Sysops");
  EXPECT_STREQ(names[1], "Members");
  // This name fills its 24 bytes and has no terminator, so it is compared by length and not as a C
  // string.
  EXPECT_EQ(std::string(names[2], 24), "Exactly24CharactersLong!");
}

TEST(Message, FindFirstFileLayout) {
  uint8_t find[320];
  std::memset(find, 0x33, sizeof find);
  int32_t handle = 0;
  char path[] = "zv:\\file\\*";  // 10 characters
  Arg args[] = {{0, path}, {0, find}, {0, &handle}};
  uint32_t status;
  std::vector<uint8_t> expected;
  // A string is sent as its maximum count, offset and actual count, then its characters. Both
  // counts are 11 because the terminator is included.
  put32(expected, 11);
  put32(expected, 0);
  put32(expected, 11);
  expected.insert(expected.end(), path, path + 11);
  EXPECT_EQ(request(procedure::RvFindFirstFile, args, &status), expected);

  std::vector<uint8_t> bytes(318, 0x44);
  // The find data takes 318 bytes on the wire, so two bytes of padding bring the handle to the
  // next multiple of 4. The total is 318 + 2 + 4 + 4 = 328.
  bytes.push_back(0);
  bytes.push_back(0);
  put32(bytes, 0x1234);
  put32(bytes, 0);
  ASSERT_EQ(bytes.size(), 328u);
  EXPECT_EQ(reply(procedure::RvFindFirstFile, args, bytes), 0u);
  EXPECT_EQ(handle, 0x1234);
  for (int i = 0; i < 318; ++i) ASSERT_EQ(find[i], 0x44) << "find byte " << i;
  // The padding in the reply belongs to the message and not to the record, so the last two bytes
  // of the caller's memory keep their fill.
  EXPECT_EQ(find[318], 0x33);
  EXPECT_EQ(find[319], 0x33);
}

TEST(Message, ArraysBeforeTheirCountAndStrings) {
  int32_t objects[2] = {7, 8};
  int32_t flags[2] = {0x10, 0x20};
  uint8_t bits[3] = {1, 0, 1};
  char empty[] = "";
  char a[] = "ab";
  // An input array is preceded by its own element count, even when the count parameter comes later
  // and is sent again in its place. With a count of 0 that leading number remains and no elements
  // follow. Output parameters, such as the last one of CloneGroup, send nothing.
  const struct {
    const char *name;
    uint32_t procedure;
    std::vector<Arg> args;
    // Padding is added before a 4-byte value and not after the last item. "ab" with its terminator
    // takes 3 bytes, so one zero follows if another string comes next, but a string at the end of
    // the request stays unpadded.
    std::vector<uint8_t> body;
  } cases[] = {
      {"SetMultipleObjectFlags", procedure::RvSetMultipleObjectFlags, {{9, nullptr}, {0, objects}, {0, flags}, {2, nullptr}},
       {9, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0, 2, 0, 0, 0}},
      {"SetObjectFlagsInGroups", procedure::RvSetObjectFlagsInGroups, {{9, nullptr}, {0, flags}, {2, nullptr}},
       {9, 0, 0, 0, 2, 0, 0, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0, 2, 0, 0, 0}},
      {"SetConferenceGroupBits", procedure::RvSetConferenceGroupBits, {{1, nullptr}, {3, nullptr}, {0, bits}},
       {1, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 1}},
      {"SetConferenceGroupBits, none", procedure::RvSetConferenceGroupBits, {{1, nullptr}, {0, nullptr}, {0, bits}},
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"CheckPath with an empty path", procedure::RvCheckPath, {{0, empty}, {4, nullptr}},
       {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}},
      {"CloneGroup", procedure::RvCloneGroup, {{6, nullptr}, {0, a}, {0, flags}},
       {6, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0}},
      {"SetConfigFileVar aligns each string", procedure::RvSetConfigFileVar, {{0, a}, {0, empty}, {0, a}, {0, empty}},
       {3, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0, 0,
        1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
        3, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0, 0,
        1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"ReloadDomainConfig", procedure::RvReloadDomainConfig, {}, {}},
  };
  for (const auto &c : cases) {
    uint32_t status;
    // The procedure without parameters passes an empty list, so its argument pointer is not to be
    // read.
    EXPECT_EQ(request(c.procedure, c.args.data(), &status), c.body) << c.name;
    EXPECT_EQ(status, 0u) << c.name;
  }
}

TEST(Message, NullReferenceParameters) {
  uint8_t door[128] = {};
  int32_t value = 0;
  char text[] = "x";
  // Input and output pointers are treated alike, and a count of 0 does not excuse a missing
  // buffer. The row with four strings places the null third, so the check has to go beyond the
  // first parameters.
  const struct {
    const char *name;
    uint32_t procedure;
    std::vector<Arg> args;
  } cases[] = {
      {"AddDoor, no record", procedure::RvAddDoor, {{0, nullptr}, {0, &value}}},
      {"AddDoor, no out value", procedure::RvAddDoor, {{0, door}, {0, nullptr}}},
      {"GetDoors, no buffer even for 0", procedure::RvGetDoors, {{0, nullptr}, {0, nullptr}, {0, nullptr}}},
      {"Login, no string", procedure::RvLogin, {{0, nullptr}}},
      {"GetGroupCount, no out value", procedure::RvGetGroupCount, {{0, nullptr}}},
      {"GetGroupNames, no names", procedure::RvGetGroupNames, {{1, nullptr}, {0, nullptr}}},
      {"SetDomainConfigVar, third string", procedure::RvSetDomainConfigVar, {{0, text}, {0, text}, {0, nullptr}, {0, text}}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(zvrig::checkArguments(kProcedures[c.procedure], c.args.data()), 1780u) << c.name;
  // A valid call through the same check shows that the refusals above come from the null pointers.
  Arg fine[] = {{0, door}, {0, &value}};
  EXPECT_EQ(zvrig::checkArguments(kProcedures[procedure::RvAddDoor], fine), 0u);
}

TEST(Message, NegativeCountsAreRefused) {
  uint8_t bytes[4] = {};
  int32_t longs[4] = {};
  char names[1][40];
  // Just the parameters that serve as counts are limited: a negative first index passes and 0 is
  // an acceptable count. The last row has both faults, and the null pointer decides the status
  // although the count stands before it.
  const struct {
    const char *name;
    uint32_t procedure;
    std::vector<Arg> args;
    uint32_t status;
  } cases[] = {
      {"GetDoors, count -1", procedure::RvGetDoors, {{0, nullptr}, {-1, nullptr}, {0, bytes}}, 87},
      {"GetDoors, lowest count", procedure::RvGetDoors, {{0, nullptr}, {INT32_MIN, nullptr}, {0, bytes}}, 87},
      {"GetDoors, first -1 is the server's to judge", procedure::RvGetDoors, {{-1, nullptr}, {1, nullptr}, {0, bytes}}, 0},
      {"GetDoorNames, count -2", procedure::RvGetDoorNames, {{0, nullptr}, {-2, nullptr}, {0, names}}, 87},
      {"SetConferenceGroupBits, count -1", procedure::RvSetConferenceGroupBits, {{0, nullptr}, {-1, nullptr}, {0, bytes}}, 87},
      {"GetMultipleObjectFlags, count -1", procedure::RvGetMultipleObjectFlags, {{1, nullptr}, {0, longs}, {-1, nullptr}, {0, longs}}, 87},
      {"SetMultipleObjectFlags, count -4", procedure::RvSetMultipleObjectFlags, {{1, nullptr}, {0, longs}, {0, longs}, {-4, nullptr}}, 87},
      {"GetGroupNames, count -1", procedure::RvGetGroupNames, {{-1, nullptr}, {0, names}}, 87},
      {"GetObjectFlagsInGroups, count 0", procedure::RvGetObjectFlagsInGroups, {{1, nullptr}, {0, longs}, {0, nullptr}}, 0},
      {"null pointer first", procedure::RvGetDoors, {{0, nullptr}, {-1, nullptr}, {0, nullptr}}, 1780},
  };
  for (const auto &c : cases)
    EXPECT_EQ(zvrig::checkArguments(kProcedures[c.procedure], c.args.data()), c.status) << c.name;
}

TEST(Message, RequestThatCannotFitOneMessageIsRefused) {
  // Only the sizes are walked: the arrays behind these pointers are never read.
  int32_t longs[1] = {7};
  uint8_t bytes[1] = {7};
  const struct {
    const char *name;
    uint32_t procedure;
    std::vector<Arg> args;
    uint32_t status;
    // Compared just for the accepted rows. For 2^31 - 1 bytes, the 12 is the first index, the
    // count and the array's own element count; for one long, the 16 is those three numbers plus
    // the value itself. 2^30 longs need 2^32 bytes, one more than a 32-bit length can express.
    uint32_t length;
  } cases[] = {
      {"2^31 - 1 longs", procedure::RvGetMultipleObjectFlags, {{1, nullptr}, {0, longs}, {INT32_MAX, nullptr}, {0, longs}}, 87, 0},
      {"2^30 longs twice", procedure::RvSetMultipleObjectFlags, {{1, nullptr}, {0, longs}, {0, longs}, {1 << 30, nullptr}}, 87, 0},
      {"2^30 longs, just too many", procedure::RvSetObjectFlagsInGroups, {{1, nullptr}, {0, longs}, {1 << 30, nullptr}}, 87, 0},
      {"2^31 - 1 bytes fit", procedure::RvSetConferenceGroupBits, {{0, nullptr}, {INT32_MAX, nullptr}, {0, bytes}}, 0,
       uint32_t(zvrig::kContextHandleSize) + 12 + INT32_MAX},
      {"one long", procedure::RvSetObjectFlagsInGroups, {{1, nullptr}, {0, longs}, {1, nullptr}}, 0, uint32_t(zvrig::kContextHandleSize) + 16},
  };
  for (const auto &c : cases) {
    uint32_t length = 0;
    EXPECT_EQ(zvrig::requestLength(kProcedures[c.procedure], c.args.data(), resolve, &length), c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(length, c.length) << c.name;
    }
  }
}

TEST(Wire, WriterNeverPassesItsCapacity) {
  uint8_t buffer[8];
  std::memset(buffer, 0xEE, sizeof buffer);
  // The capacity is 6 although the buffer has 8 bytes, so a write past the limit lands in memory
  // the test can inspect.
  Writer writer(buffer, 6);
  writer.u32(1);
  EXPECT_FALSE(writer.overflowed());
  // The position is 4, and adding 2^64 - 3 to it wraps round to 1, which would look as if it
  // fitted. The limit therefore has to be checked without relying on the sum.
  writer.bytes(buffer, UINT64_MAX - 2);  // wraps any 32- or 64-bit sum
  EXPECT_TRUE(writer.overflowed());
  // Two bytes would still fit between 4 and 6, but after an overflow the writer refuses everything
  // and its position stays where it was.
  writer.u16(0x4242);
  EXPECT_EQ(writer.position(), 4u);
  EXPECT_EQ(buffer[4], 0xEE);
  EXPECT_EQ(buffer[6], 0xEE);
  Writer counting = Writer::counting(20);
  // A counting writer has no buffer, so a null source is acceptable. Starting at 20, this length
  // goes past what a size_t can hold.
  counting.bytes(nullptr, uint64_t(SIZE_MAX));
  EXPECT_TRUE(counting.overflowed());
}

TEST(Message, RepliesRefused) {
  // There is room for four flags while the cases ask for at most two, so the last two reveal a
  // write beyond the count.
  int32_t flags[4] = {-1, -1, -1, -1};
  uint8_t doors[2][128];
  char names[2][40];
  const struct {
    const char *name;
    uint32_t procedure;
    std::vector<Arg> args;
    std::vector<uint8_t> bytes;
    uint32_t status;
  } cases[] = {
      {"more flags than asked", procedure::RvGetObjectFlagsInGroups, {{0, nullptr}, {0, flags}, {2, nullptr}},
       {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}, 1783},
      {"status missing", procedure::RvGetObjectFlagsInGroups, {{0, nullptr}, {0, flags}, {2, nullptr}},
       {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, 1783},
      {"flags cut short", procedure::RvGetObjectFlagsInGroups, {{0, nullptr}, {0, flags}, {2, nullptr}}, {2, 0, 0, 0, 1, 0, 0, 0}, 1783},
      {"more doors than asked", procedure::RvGetDoors, {{0, nullptr}, {1, nullptr}, {0, doors}}, std::vector<uint8_t>(4 + 256 + 4, 0),
       1783},
      {"names of another width", procedure::RvGetDoorNames, {{0, nullptr}, {2, nullptr}, {0, names}},
       {1, 0, 0, 0, 24, 0, 0, 0}, 1783},
      {"empty reply", procedure::RvGetGroupCount, {{0, flags}}, {}, 1783},
      {"server's status", procedure::RvGetObjectFlagsInGroups, {{0, nullptr}, {0, flags}, {2, nullptr}}, {0, 0, 0, 0, 5, 0, 0, 0}, 5},
  };
  // Each case is copied because the next line changes its bytes: the door reply is built from
  // zeros and gets its count of 2 here, against the one door asked for.
  for (auto c : cases) {
    if (c.procedure == procedure::RvGetDoors) c.bytes[0] = 2;
    std::memset(doors, 0x66, sizeof doors);
    std::memset(names, 0x66, sizeof names);
    for (int &f : flags) f = -1;
    EXPECT_EQ(reply(c.procedure, c.args.data(), c.bytes), c.status) << c.name;
    // The first two flags are not checked, because a reply that breaks off later may already have
    // filled the part that was asked for.
    EXPECT_EQ(flags[2], -1) << c.name << ": wrote past the count";
    EXPECT_EQ(flags[3], -1) << c.name << ": wrote past the count";
    EXPECT_EQ(doors[0][0], 0x66) << c.name << ": wrote a refused array";
    EXPECT_EQ(names[0][0], 0x66) << c.name << ": wrote refused names";
  }
}

TEST(Message, CountOfZeroSendsAndReceivesOnlyTheMaximumCount) {
  uint8_t door[128];
  char names[1][16];
  Arg doorArgs[] = {{1, nullptr}, {0, nullptr}, {0, door}};
  // Eight bytes are enough here: a count of 0 and the status.
  EXPECT_EQ(reply(procedure::RvGetDoors, doorArgs, {0, 0, 0, 0, 0, 0, 0, 0}), 0u);
  Arg nameArgs[] = {{1, nullptr}, {0, nullptr}, {0, names}};
  // Names still carry their width when there are none, which makes 12 bytes.
  EXPECT_EQ(reply(procedure::RvGetComputerConfigNames, nameArgs, {0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}), 0u);
}

TEST(ProcedureTable, CountsPointAtLongs) {
  for (uint32_t n = 0; n < zvrig::kProcedureCount; ++n) {
    const zvrig::Procedure &p = kProcedures[n];
    // Asserted before the loop below uses the count to index the parameters.
    ASSERT_LE(p.paramCount, zvrig::kMaxParams) << p.exportName;
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(std::string(p.exportName).rfind("Rv", 0), 0u) << "procedure " << n;
    for (uint8_t i = 0; i < p.paramCount; ++i) {
      const zvrig::Param &param = p.params[i];
      // These are the forms whose length comes from another parameter. A new array form must be
      // added to this list, or its entries are passed over without a check.
      const bool array = param.form == zvrig::Form::InLongArray || param.form == zvrig::Form::OutLongArray ||
                         param.form == zvrig::Form::InByteArray || param.form == zvrig::Form::OutByteArray ||
                         param.form == zvrig::Form::OutRecordArray || param.form == zvrig::Form::OutNames;
      if (!array) continue;
      // The index is signed, so it is checked from both sides before it is used to look up the
      // count parameter.
      ASSERT_GE(param.countParam, 0) << p.exportName << " parameter " << int(i);
      ASSERT_LT(param.countParam, p.paramCount) << p.exportName << " parameter " << int(i);
      // The count must be a plain input number, because the argument checks and the size
      // calculation take the array's length from its value.
      EXPECT_EQ(p.params[param.countParam].form, zvrig::Form::InLong) << p.exportName << " parameter " << int(i);
    }
  }
}

}  // namespace
