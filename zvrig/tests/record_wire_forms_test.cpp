// The wire forms of the configuration records and the records nested in
// them, as the wire code walks them: the alignment, and whether the record
// goes as one block or member by member. Catches a wrong kind in the
// catalogue (an enumeration taken for an integer, a 16-bit member for bytes).
#include <gtest/gtest.h>

#include "records.h"
#include "wire.h"

namespace {

using records::RecordDesc;

TEST(RecordWireForms, AlignmentAndBlockOrMemberForm) {
  static const struct {
    const RecordDesc &record;
    uint32_t alignment;
    bool byMember;  // an enumeration or bytes that are not sent inside
  } cases[] = {
      {records::describe<records::FullRigvane>(), 4, true},
      {records::describe<records::Rigvane>(), 4, true},
      {records::describe<records::TelnetServerConfig>(), 4, true},
      {records::describe<records::FtpServerConfig>(), 4, true},
      {records::describe<records::Pop3ServerConfig>(), 4, true},
      {records::describe<records::NntpServerConfig>(), 4, true},
      {records::describe<records::SmtpServerConfig>(), 4, false},
      {records::describe<records::HttpServerConfig>(), 4, true},
      {records::describe<records::HttpAuthOptions>(), 4, false},
      {records::describe<records::ServerTimeouts>(), 4, false},
      {records::describe<records::LogSettings>(), 4, true},
      {records::describe<records::ConfPaths>(), 1, false},
      {records::describe<records::ComputerConfig>(), 4, false},
      {records::describe<records::IpPort>(), 4, false},
      {records::describe<records::SecurityProfile>(), 4, false},
      {records::describe<records::WeekHours>(), 4, false},
      {records::describe<records::ShortConfDesc>(), 4, false},
      {records::describe<records::FullConfDesc>(), 4, false},
      {records::describe<records::ConfDesc>(), 4, false},
      {records::describe<records::ConferenceGroup>(), 4, false},
      {records::describe<records::ShortModemProfile>(), 4, false},
      {records::describe<records::Door>(), 4, false},
      {records::describe<records::Language>(), 1, false},
      {records::describe<records::ModemProfile>(), 4, false},
      {records::describe<records::NodeConfig>(), 4, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.alignment, zvrig::wireAlignment(c.record))
        << c.record.name << ": alignment got " << zvrig::wireAlignment(c.record) << ", expected " << c.alignment;
    EXPECT_EQ(c.byMember, !zvrig::isPlain(c.record))
        << c.record.name << ": member by member got " << !zvrig::isPlain(c.record) << ", expected " << c.byMember;
  }
}

}  // namespace
