// The configuration records as the Visual Basic conversion sees them: the
// texts the real conversion rewrites, by field and width (their wire forms
// are checked beside the wire code). Offsets and widths are held by
// static_asserts; these catch a wrong kind (text taken for bytes, a list the
// conversion must skip), and two names of one wire type drifting apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records.h"
#include "text_fields.h"

namespace {

using records::FieldKind;
using records::RecordDesc;

// The field at offset, named as a key path: "Key", "Key[i]" in a list,
// "Outer.Key" in a nested record, "@offset" for a reserved run.
std::string fieldAt(const RecordDesc &record, uint32_t offset) {
  for (const auto &field : record) {
    if (offset < field.offset || offset >= field.offset + field.width) continue;
    if (!field.key) return "@" + std::to_string(offset);
    const uint32_t within = offset - field.offset;
    std::string name = field.key;
    if (field.isList()) name += "[" + std::to_string(within / field.elementWidth()) + "]";
    if (field.kind == FieldKind::Nested) name += "." + fieldAt(*field.nested, within % field.elementWidth());
    return name;
  }
  return "?" + std::to_string(offset);
}

// The texts the real conversion rewrites, in offset order, each as
// "field/width", the elements of a text list together as "field/widthxK".
// Found by converting a record of blanks (a text of blanks becomes all NULs,
// other bytes stay blank) and one of letters (a full text keeps all but its
// last byte, which becomes its NUL); a byte changed otherwise shows as "!offset".
std::string convertedTexts(const RecordDesc &record) {
  std::vector<char> blanks(record.size, ' '), letters(record.size, 'x');
  zvvb::ConvertRecord(record, blanks.data(), 1);
  zvvb::ConvertRecord(record, letters.data(), 1);
  struct Text {
    std::string name;
    uint32_t width, count;
  };
  std::vector<Text> texts;
  std::string changed;
  for (uint32_t at = 0; at < record.size;) {
    if (blanks[at] != '\0') {
      if (blanks[at] != ' ' || letters[at] != 'x') changed += " !" + std::to_string(at);
      ++at;
      continue;
    }
    uint32_t end = at;
    while (end + 1 < record.size && letters[end] != '\0') ++end;
    const std::string name = fieldAt(record, at);
    const std::string list = name.back() == ']' ? name.substr(0, name.rfind('[')) : "";
    const uint32_t width = end + 1 - at;
    if (!list.empty() && !texts.empty() && texts.back().name == list && texts.back().width == width)
      ++texts.back().count;
    else
      texts.push_back({list.empty() ? name : list, width, 1});
    at = end + 1;
  }
  std::string out;
  for (const Text &t : texts) {
    if (!out.empty()) out += " ";
    out += t.name + "/" + std::to_string(t.width);
    if (t.count > 1) out += "x" + std::to_string(t.count);
  }
  return out + changed;
}

// The figures to update when a text field is added to a configuration record.
TEST(ConfigRecords, TextsTheVisualBasicConversionRewrites) {
  static const struct {
    const RecordDesc &record;
    const char *expected;
  } cases[] = {
      {records::describe<records::ConfDesc>(),
       "Name/60 @68/16 ConferenceSysop/28 EchoTag/64 ReplyToAddress/72 Distribution/72 DefaultFromAddress/72"},
      {records::describe<records::ConfPaths>(),
       "Display/260 Bulletin/260 Help/260 Menu/260 Questionnaire/260 MsgDatabase/260 Attach/260"},
      {records::describe<records::FullConfDesc>(),
       "Public.Name/60 Public.@68/16 Public.ConferenceSysop/28 Public.EchoTag/64 Public.ReplyToAddress/72 "
       "Public.Distribution/72 Public.DefaultFromAddress/72 Paths.Display/260 Paths.Bulletin/260 Paths.Help/260 "
       "Paths.Menu/260 Paths.Questionnaire/260 Paths.MsgDatabase/260 Paths.Attach/260"},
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
       "ThumbnailFile/16 OldDoorPath/260 DateFormat/24 TimeFormat/24 DefaultDomain/64 @644/12 TelnetConfig.@56/72 "
       "FTPConfig.@84/44 POP3Config.@64/64 @1072/32 @1104/32 NNTPConfig.@48/80 SMTPConfig.smarthost/52 "
       "SMTPConfig.MAPSRBLServer/52 HttpdConfig.@92/20 Timeouts.@48/76 BuildDate/16 DomainName/64"},
      {records::describe<records::FullRigvane>(),
       "Public.BBSName/52 Public.SysopName/28 Public.City/32 Public.Phone/28 Public.FirstCall/28 Public.PacketId/12 "
       "Public.NewUserSecurity/24 Public.DefaultExt/4 Public.ThumbnailFile/16 Public.OldDoorPath/260 "
       "Public.DateFormat/24 Public.TimeFormat/24 Public.DefaultDomain/64 Public.@644/12 Public.TelnetConfig.@56/72 "
       "Public.FTPConfig.@84/44 Public.POP3Config.@64/64 Public.@1072/32 Public.@1104/32 Public.NNTPConfig.@48/80 "
       "Public.SMTPConfig.smarthost/52 Public.SMTPConfig.MAPSRBLServer/52 Public.HttpdConfig.@92/20 "
       "Public.Timeouts.@48/76 Public.BuildDate/16 Public.DomainName/64 FileDatabasePath/260 UserDatabasePath/260 "
       "DefaultConferencePaths.Display/260 DefaultConferencePaths.Bulletin/260 DefaultConferencePaths.Help/260 "
       "DefaultConferencePaths.Menu/260 DefaultConferencePaths.Questionnaire/260 "
       "DefaultConferencePaths.MsgDatabase/260 DefaultConferencePaths.Attach/260 SystemPassword/20 "
       "RigvanePassword/20 LanguagePath/260 BatchFilePath/260"},
  };
  for (const auto &c : cases) {
    const std::string got = convertedTexts(c.record);
    EXPECT_EQ(c.expected, got) << c.record.name << ": texts converted";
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
