// The configuration records' tables against what the Visual Basic conversion
// walks: the text fields it rewrites (their wire forms are checked beside the
// wire code). Offsets and widths are held by static_asserts; these catch a
// wrong kind (text taken for bytes, a list the conversion must skip), and two
// names of one wire type drifting apart.
#include <gtest/gtest.h>

#include <string>

#include "records.h"

namespace {

using records::FieldKind;
using records::RecordDesc;

bool holdsText(const RecordDesc &record) {
  for (const auto &field : record) {
    if (field.kind == FieldKind::Text || field.kind == FieldKind::ReservedText) return true;
    if (field.kind == FieldKind::Nested && !(field.flags & records::kFieldVbSkip) && holdsText(*field.nested))
      return true;
  }
  return false;
}

// The record's own text fields in walk order, "Key/width" (a list "Key/NxK"),
// a reserved text "@offset/width", and a nested record that holds text as
// "Key(Type)"; nested records without text and skipped fields are left out.
std::string vbWalk(const RecordDesc &record) {
  std::string out;
  for (const auto &field : record) {
    std::string item;
    if (field.kind == FieldKind::Text) {
      item = std::string(field.key) + "/" + std::to_string(field.elementWidth());
      if (field.isList()) item += "x" + std::to_string(field.count);
    } else if (field.kind == FieldKind::ReservedText) {
      item = "@" + std::to_string(field.offset) + "/" + std::to_string(field.width);
    } else if (field.kind == FieldKind::Nested && !(field.flags & records::kFieldVbSkip) && holdsText(*field.nested)) {
      item = std::string(field.key) + "(" + field.nested->name + ")";
    }
    if (item.empty()) continue;
    if (!out.empty()) out += " ";
    out += item;
  }
  return out;
}

TEST(ConfigRecords, TextFieldsAsTheVisualBasicConversionWalksThem) {
  static const struct {
    const RecordDesc &record;
    const char *expected;
  } cases[] = {
      {records::describe<records::ConfDesc>(),
       "Name/60 @68/16 ConferenceSysop/28 EchoTag/64 ReplyToAddress/72 Distribution/72 DefaultFromAddress/72"},
      {records::describe<records::ConfPaths>(),
       "Display/260 Bulletin/260 Help/260 Menu/260 Questionnaire/260 MsgDatabase/260 Attach/260"},
      {records::describe<records::FullConfDesc>(), "Public(ConfDesc) Paths(ConfPaths)"},
      {records::describe<records::ShortConfDesc>(), "Name/60"},
      {records::describe<records::ConferenceGroup>(), "Name/32"},
      {records::describe<records::Door>(), "Name/40 Batch/16 Display/16"},
      {records::describe<records::Language>(), "Name/12 Description/72 SubcommandChars/100"},
      // The reserved text at 1472 is three texts of 64, each rewritten by itself.
      {records::describe<records::ModemProfile>(),
       "Name/32 ResetCommand/64 AnswerCommand/64 @216/64 OffHook/64 RingResult/64 ConnectResult/64 @472/64 "
       "ErrorFreeResult/64 ExtraBaudResults/64x10 @1280/64 InitCommand/64 @1408/64 @1472/64 @1536/64 @1600/64 "
       "@1664/256"},
      {records::describe<records::ShortModemProfile>(), "Name/32"},
      {records::describe<records::NodeConfig>(), "ModemName/32 Computer/16 Port/16 VirtualDoorPort/8"},
      {records::describe<records::SecurityProfile>(),
       "Name/24 ExpiredName/24 DisplayFileName/16 DoorSysProfileName/24 MenuDisplaySet/16 EmailDomainName/64"},
      {records::describe<records::WeekHours>(), ""},
      {records::describe<records::IpPort>(), ""},
      {records::describe<records::ComputerConfig>(), "Name/16 DoorPath/260 CgiPath/260 WWWHostname/80"},
      {records::describe<records::MenuItem>(), "Selection/16 Description/32 Command/48 Parameters/48"},
      {records::describe<records::MenuDef>(), "Description/40 DisplayName/16 SecurityEntryName/24"},
      {records::describe<records::LogSettings>(), ""},
      {records::describe<records::TelnetServerConfig>(), "@56/72"},
      {records::describe<records::FtpServerConfig>(), "@84/44"},
      {records::describe<records::Pop3ServerConfig>(), "@64/64"},
      {records::describe<records::NntpServerConfig>(), "@48/80"},
      {records::describe<records::SmtpServerConfig>(), "smarthost/52 MAPSRBLServer/52"},
      {records::describe<records::HttpAuthOptions>(), ""},
      {records::describe<records::HttpServerConfig>(), "@92/20"},
      {records::describe<records::ServerTimeouts>(), "@48/76"},
      {records::describe<records::Rigvane>(),
       "BBSName/52 SysopName/28 City/32 Phone/28 FirstCall/28 PacketId/12 NewUserSecurity/24 DefaultExt/4 "
       "ThumbnailFile/16 OldDoorPath/260 DateFormat/24 TimeFormat/24 DefaultDomain/64 @644/12 "
       "TelnetConfig(TelnetServerConfig) FTPConfig(FtpServerConfig) POP3Config(Pop3ServerConfig) @1072/32 @1104/32 "
       "NNTPConfig(NntpServerConfig) SMTPConfig(SmtpServerConfig) HttpdConfig(HttpServerConfig) "
       "Timeouts(ServerTimeouts) BuildDate/16 DomainName/64"},
      {records::describe<records::FullRigvane>(),
       "Public(Rigvane) FileDatabasePath/260 UserDatabasePath/260 DefaultConferencePaths(ConfPaths) "
       "SystemPassword/20 RigvanePassword/20 LanguagePath/260 BatchFilePath/260"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.expected, vbWalk(c.record)) << c.record.name << ": text fields got \"" << vbWalk(c.record)
                                            << "\", expected \"" << c.expected << "\"";
  }
}

// A record shared by two names is one wire type: same size, same field kinds
// at the same offsets.
TEST(ConfigRecords, SharedWireTypesHaveOneLayout) {
  static const struct {
    const RecordDesc &a, &b;
  } cases[] = {
      {records::describe<records::ConferenceGroup>(), records::describe<records::FileGroup>()},
      {records::describe<records::ShortModemProfile>(), records::describe<records::ShortFileArea>()},
  };
  auto wireKind = [](FieldKind k) { return k == FieldKind::Bool32 ? FieldKind::Int32 : k; };
  for (const auto &c : cases) {
    ASSERT_EQ(c.a.size, c.b.size) << c.a.name << " / " << c.b.name << ": size";
    ASSERT_EQ(c.a.fieldCount, c.b.fieldCount) << c.a.name << " / " << c.b.name << ": field count";
    for (size_t i = 0; i < c.a.fieldCount; ++i) {
      const auto &fa = c.a.fields[i], &fb = c.b.fields[i];
      EXPECT_TRUE(fa.offset == fb.offset && fa.width == fb.width && fa.count == fb.count &&
                  wireKind(fa.kind) == wireKind(fb.kind))
          << c.a.name << " / " << c.b.name << ": field " << i << " at " << fa.offset << " and " << fb.offset;
    }
  }
}

}  // namespace
