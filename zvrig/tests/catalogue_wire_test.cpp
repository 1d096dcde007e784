// The catalogue's configuration records on the wire: the message layouts of
// the door list, the group names, the find-data reply and the main
// configuration, member by member where the record is complex.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "message.h"
#include "record_forms.h"
#include "records.h"

namespace {

using zvrig::Arg;
using zvrig::kProcedures;
namespace procedure = zvrig::procedure;
using zvrig::Reader;
using zvrig::WireRecord;
using zvrig::Writer;

// Appends the low byte first on any host: 0x102 becomes 2, 1, 0, 0.
void put32(std::vector<uint8_t> &v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// Encodes twice as the real call does, first to size and then to write, and returns the bytes
// after the space for the context handle. A failed sizing walk gives an empty vector, so callers
// check the status before indexing the result.
std::vector<uint8_t> request(uint32_t procedure, const Arg *args, uint32_t *status) {
  Writer sizing = Writer::counting(zvrig::kContextHandleSize);
  *status = zvrig::encodeRequest(kProcedures[procedure], args, zvrig::catalogueRecord, sizing);
  if (*status != 0) return {};
  // The 0xEE fill makes a byte that the writer skipped without setting it visible in comparisons.
  std::vector<uint8_t> body(sizing.position(), 0xEE);
  Writer writer(body.data(), body.size(), zvrig::kContextHandleSize);
  EXPECT_EQ(zvrig::encodeRequest(kProcedures[procedure], args, zvrig::catalogueRecord, writer), 0u);
  return std::vector<uint8_t>(body.begin() + zvrig::kContextHandleSize, body.end());
}

// Decodes from position 0, since these replies carry no context handle. The result is either the
// status at the end of the bytes or the decoder's own error.
uint32_t reply(uint32_t procedure, const Arg *args, const std::vector<uint8_t> &bytes) {
  Reader reader(bytes.data(), bytes.size());
  return zvrig::decodeReply(kProcedures[procedure], args, zvrig::catalogueRecord, reader);
}

TEST(CatalogueWire, EveryRecordIsCoveredByItsMembers) {
  // Gaps in a field table would shift every later member on the wire.
  const WireRecord all[] = {WireRecord::FullRigvane, WireRecord::ComputerConfig, WireRecord::SecurityProfile,
                            WireRecord::ShortConfDesc, WireRecord::FullConfDesc, WireRecord::ConferenceGroup,
                            WireRecord::ShortFileArea, WireRecord::FullFileArea, WireRecord::FileVolume,
                            WireRecord::Door, WireRecord::Language, WireRecord::ModemProfile,
                            WireRecord::NodeConfig, WireRecord::FindData};
  // A local structure with a static function, so that the check can call itself for nested
  // records, whose offsets start again from 0.
  struct Walk {
    static void check(const records::RecordDesc &r) {
      uint32_t at = 0;
      for (const auto &f : r) {
        // Each member must begin where the one before it ended: after a member at 0 of width 4,
        // the next has to be at 4.
        EXPECT_EQ(f.offset, at) << r.name << ": member " << (f.key ? f.key : "(reserved)");
        at = f.offset + f.width;
        if (f.kind == records::FieldKind::Nested) check(*f.nested);
      }
      // The last member must reach the record's full size, so trailing padding needs an entry too.
      EXPECT_EQ(at, r.size) << r.name << ": members end";
    }
  };
  for (WireRecord w : all) {
    const records::RecordDesc *r = zvrig::catalogueRecord(w);
    // Stops the test before a null description would be dereferenced below.
    ASSERT_NE(r, nullptr) << int(w);
    Walk::check(*r);
  }
}

TEST(CatalogueWire, FormsOfTheInterfaceRecords) {
  // Two records are not plain, for different reasons: the find data is two bytes shorter on the
  // wire than in memory, while the main configuration keeps its size but has enumerations that are
  // range-checked when encoded.
  const struct {
    WireRecord record;
    uint32_t size, wireSize, alignment;
    bool plain;
  } cases[] = {
      {WireRecord::FullRigvane, 4912, 4912, 4, false},  {WireRecord::ComputerConfig, 1024, 1024, 4, true},
      {WireRecord::SecurityProfile, 256, 256, 4, true}, {WireRecord::ShortConfDesc, 68, 68, 4, true},
      {WireRecord::FullConfDesc, 2304, 2304, 4, true},  {WireRecord::ConferenceGroup, 64, 64, 4, true},
      {WireRecord::ShortFileArea, 36, 36, 4, true},     {WireRecord::FullFileArea, 384, 384, 4, true},
      {WireRecord::FileVolume, 640, 640, 4, true},      {WireRecord::Door, 128, 128, 4, true},
      {WireRecord::Language, 256, 256, 1, true},        {WireRecord::ModemProfile, 2048, 2048, 4, true},
      {WireRecord::NodeConfig, 128, 128, 4, true},      {WireRecord::FindData, 320, 318, 4, false},
  };
  for (const auto &c : cases) {
    const records::RecordDesc &r = *zvrig::catalogueRecord(c.record);
    EXPECT_EQ(r.size, c.size) << r.name;
    EXPECT_EQ(zvrig::wireSize(r), c.wireSize) << r.name;
    EXPECT_EQ(zvrig::wireAlignment(r), c.alignment) << r.name;
    EXPECT_EQ(zvrig::isPlain(r), c.plain) << r.name;
  }
  // The shared wire types.
  EXPECT_EQ(sizeof(records::FileGroup), sizeof(records::ConferenceGroup));
  // Equal sizes are what lets one description serve both types, since arrays are stepped by the
  // described size.
  EXPECT_EQ(sizeof(records::ShortModemProfile), sizeof(records::ShortFileArea));
}

TEST(CatalogueWire, GetDoorsMessages) {
  records::Door doors[2];
  // A fill that differs from the sent records ensures that the final comparison can succeed only
  // through decoding.
  std::memset(doors, 0x77, sizeof doors);
  Arg args[] = {{5, nullptr}, {2, nullptr}, {0, doors}};
  uint32_t status;
  // The array is output only and adds nothing to the request, which is just the two longs, 5 and
  // 2.
  EXPECT_EQ(request(procedure::RvGetDoors, args, &status), (std::vector<uint8_t>{5, 0, 0, 0, 2, 0, 0, 0}));
  std::vector<uint8_t> bytes;
  put32(bytes, 2);
  records::Door sent[2] = {};
  sent[0].ObjectId = 11;
  std::strcpy(sent[0].Name, "Tradewars");
  sent[1].ObjectId = 12;
  std::strcpy(sent[1].Name, "Legend of the Red Dragon");
  const uint8_t *raw = reinterpret_cast<const uint8_t *>(sent);
  bytes.insert(bytes.end(), raw, raw + sizeof sent);
  put32(bytes, 0);
  // 4 bytes of count, two doors of 128 and 4 bytes of status make 264.
  ASSERT_EQ(bytes.size(), 264u);
  EXPECT_EQ(reply(procedure::RvGetDoors, args, bytes), 0u);
  EXPECT_EQ(std::memcmp(doors, sent, sizeof sent), 0);
}

TEST(CatalogueWire, GroupsOfFilesDecodeWithTheConferenceGroupLayout) {
  records::FileGroup groups[1];
  std::memset(groups, 0, sizeof groups);
  Arg args[] = {{1, nullptr}, {1, nullptr}, {0, groups}};
  std::vector<uint8_t> bytes;
  put32(bytes, 1);
  // The bytes run from 1 to 64, all different and none zero, so a shifted or missing byte shows
  // against the cleared target.
  for (int i = 0; i < 64; ++i) bytes.push_back(uint8_t(i + 1));
  put32(bytes, 0);
  EXPECT_EQ(reply(procedure::RvGetFileGroups, args, bytes), 0u);
  EXPECT_EQ(std::memcmp(groups, bytes.data() + 4, 64), 0);
}

TEST(CatalogueWire, FindDataLeavesItsLastTwoBytes) {
  records::WIN32_FIND_DATAA find;
  // The fill marks bytes that decoding leaves alone, which the last two checks look for.
  std::memset(&find, 0x33, sizeof find);
  int32_t handle = 0;
  char path[] = "zv:\\file\\*";
  Arg args[] = {{0, path}, {0, &find}, {0, &handle}};
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 318; ++i) bytes.push_back(uint8_t(i));
  // Padding from 318 to 320, so that the handle starts on a multiple of four. Its value differs
  // from the 0x33 fill, so storing it in the record would be noticed.
  bytes.push_back(0xEE);
  bytes.push_back(0xEE);
  // The find handle comes first, then the procedure's status.
  put32(bytes, 42);
  put32(bytes, 0);
  EXPECT_EQ(reply(procedure::RvFindFirstFile, args, bytes), 0u);
  EXPECT_EQ(handle, 42);
  EXPECT_EQ(std::memcmp(&find, bytes.data(), 318), 0);
  const uint8_t *tail = reinterpret_cast<const uint8_t *>(&find) + 318;
  EXPECT_EQ(tail[0], 0x33);
  EXPECT_EQ(tail[1], 0x33);
}

// A main configuration of random bytes with its eight enumerations in range.
records::FullRigvane randomRigvane(std::mt19937 &random) {
  records::FullRigvane r;
  uint8_t *raw = reinterpret_cast<uint8_t *>(&r);
  for (size_t i = 0; i < sizeof r; ++i) raw[i] = uint8_t(random());
  // The enumerations travel as 16-bit values, so they are kept within 0 to 32767; larger random
  // values would make encoding fail with 1781. The other bytes may hold anything.
  for (int32_t *period : {&r.Public.TelnetConfig.LogOptions.LogPeriod, &r.Public.FTPConfig.LogOptions.LogPeriod,
                          &r.Public.POP3Config.LogOptions.LogPeriod, &r.Public.MAILLogOptions.LogPeriod,
                          &r.Public.SMTPLogOptions.LogPeriod, &r.Public.NNTPConfig.LogOptions.LogPeriod,
                          &r.Public.HttpdConfig.LogOptions.LogPeriod, &r.Public.FTPConfig.ListFormat})
    *period = int32_t(random() % 32768);
  return r;
}

TEST(CatalogueWire, MainConfigurationMemberByMember) {
  // A fixed seed repeats the same record on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  records::FullRigvane r = randomRigvane(random);
  uint32_t status;
  Arg args[] = {{0, &r}};
  const std::vector<uint8_t> body = request(procedure::RvUpdateRigvane, args, &status);
  ASSERT_EQ(status, 0u);
  // Every member at its memory offset: the wire equals memory whose
  // enumerations have no high bytes.
  ASSERT_EQ(body.size(), sizeof r);
  EXPECT_EQ(std::memcmp(body.data(), &r, sizeof r), 0);

  std::vector<uint8_t> bytes = body;
  put32(bytes, 0);
  // The record's 4912 bytes and the 4-byte status.
  ASSERT_EQ(bytes.size(), 4916u);
  records::FullRigvane back;
  std::memset(&back, 0xFF, sizeof back);  // high bytes of the enumerations filled by widening
  // Decoding goes to a separate record, so the comparison with the original cannot succeed on data
  // that was there already.
  Arg backArgs[] = {{0, &back}};
  EXPECT_EQ(reply(procedure::RvUpdateRigvane, backArgs, bytes), 0u);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST(CatalogueWire, MainConfigurationEnumerationOutOfRange) {
  std::mt19937 random(8);
  records::FullRigvane base = randomRigvane(random);
  // A selection of the eight enumerations, from different parts of the record.
  const size_t offsets[] = {
      offsetof(records::FullRigvane, Public.TelnetConfig.LogOptions.LogPeriod),
      offsetof(records::FullRigvane, Public.FTPConfig.ListFormat),
      offsetof(records::FullRigvane, Public.MAILLogOptions.LogPeriod),
      offsetof(records::FullRigvane, Public.SMTPLogOptions.LogPeriod),
      offsetof(records::FullRigvane, Public.HttpdConfig.LogOptions.LogPeriod),
  };
  for (size_t offset : offsets) {
    // 65538 is 0x10002, whose low 16 bits are a valid 2, so it catches a check made after
    // narrowing. 32768 is the first value above the range, -1 lies below it, and 2 is the control
    // that must pass.
    for (int32_t value : {65538, 32768, -1, 2}) {
      // Starting from a fresh copy leaves exactly one altered enumeration in each attempt.
      records::FullRigvane r = base;
      std::memcpy(reinterpret_cast<uint8_t *>(&r) + offset, &value, 4);
      Arg args[] = {{0, &r}};
      uint32_t status;
      const std::vector<uint8_t> body = request(procedure::RvUpdateRigvane, args, &status);
      EXPECT_EQ(status, value == 2 ? 0u : 1781u) << "enumeration at " << offset << " = " << value;
      // Only the accepted value produces a body to index; the failed requests return an empty one.
      if (value == 2) {
        // Wire and memory offsets agree in this record, so the memory offset finds the value's low
        // byte, with its high byte next.
        EXPECT_EQ(body[offset], 2) << offset;
        EXPECT_EQ(body[offset + 1], 0) << offset;
      }
    }
  }
}

}  // namespace
