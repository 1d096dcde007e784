// zvvb.dll's wrappers over the configuration client, through zvrig64 and its
// real marshalling to the stand-in server: records leave the Visual Basic
// side blank-padded, must reach the server NUL-terminated ("config written"
// shows what it got), and come back blank-padded, whether the server wrote
// them back or not. One table of calls in order on one logged-in
// connection; later rows see what earlier ones changed.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleauto.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config_session.h"
#include "import_patch.h"
#include "records.h"
#include "zvrig.h"
#include "zvvb_dll.h"

namespace {

const char kEndpoint[] = "ZvvbConfigTest";
const char kPassword[] = "vb-config-password";

// One text field of a record: where it is, and the text the Visual Basic
// side puts there (blank-padded to the width).
struct Text {
  const char *name;
  size_t offset, width;
  std::string given;
};

// How a field holds its text: "'text' blank-padded" (no NUL anywhere),
// "'text' NUL-padded" (the text, then NULs only), or its bytes when neither.
std::string formOf(const void *record, size_t offset, size_t width) {
  const std::string field(static_cast<const char *>(record) + offset, width);
  const size_t nul = field.find('\0');
  if (nul != std::string::npos) {
    if (field.find_first_not_of('\0', nul) == std::string::npos)
      return "'" + EscapedText(field.substr(0, nul)) + "' NUL-padded";
    return "bytes '" + EscapedText(field) + "'";
  }
  const size_t end = field.find_last_not_of(' ');
  const std::string text = end == std::string::npos ? "" : field.substr(0, end + 1);
  return "'" + EscapedText(text) + (text.size() == width ? "' unpadded" : "' blank-padded");
}

std::string formsOf(const void *record, const std::vector<Text> &fields) {
  std::string out;
  for (const Text &f : fields)
    out += std::string(out.empty() ? "" : ", ") + f.name + " " + formOf(record, f.offset, f.width);
  return out;
}

// A record as a Visual Basic program passes it: blanks wherever it has no text.
template <typename R>
void blank(R &record) {
  std::memset(&record, ' ', sizeof record);
}
// Except in the main configuration, whose enumerations (the log periods, the
// listing format) must hold values that the wire accepts.
template <>
void blank(records::FullRigvane &record) {
  std::memset(&record, 0, sizeof record);
}

template <typename R>
R vbRecord(const std::vector<Text> &fields) {
  R record;
  blank(record);
  for (const Text &f : fields) {
    char *at = reinterpret_cast<char *>(&record) + f.offset;
    std::memset(at, ' ', f.width);
    std::memcpy(at, f.given.data(), f.given.size());
  }
  return record;
}

std::string result(LONG_PTR value) {
  return value == 0 ? "0 " + std::to_string(GetLastError()) : std::to_string(value);
}

struct Row {
  Row() = default;
  Row(std::string n, std::vector<std::string> r, std::string e, std::function<std::string()> c)
      : name(std::move(n)), requests(std::move(r)), expected(std::move(e)), call(std::move(c)) {}
  std::string name;
  std::vector<std::string> requests;  // what the server received
  std::string expected;               // what came back to the Visual Basic side
  std::function<std::string()> call;
  // The record the server wrote, as "kind index" and the fields to look at.
  std::string wroteAs;
  std::vector<Text> wroteFields;
  std::string wrote;  // formsOf that record
};

// The records zvvb sends: the fields' texts must be in server form at the
// server (arrived) and in Visual Basic form afterwards (back); call gives the
// result and anything else to compare.
template <typename R>
Row sendRow(const char *name, int procedure, const std::string &wroteAs, std::vector<Text> fields,
            const std::string &expected, std::function<std::string(R *)> call, const std::string &arrived,
            const std::string &back) {
  Row row;
  row.name = name;
  row.requests = {"call config " + std::to_string(procedure) + " *"};
  row.expected = expected + " | " + back;
  row.wroteAs = wroteAs;
  row.wroteFields = fields;
  row.wrote = arrived;
  row.call = [=] {
    R record = vbRecord<R>(fields);
    const std::string got = call(&record);
    return got + " | " + formsOf(&record, fields);
  };
  return row;
}

// The first four bytes of a record, where the server's version has 42.
template <typename R>
std::string idOf(const R &record) {
  int32_t id;
  std::memcpy(&id, &record, 4);
  return "id " + std::to_string(id);
}

// A list getter for two records into three blank ones.
template <typename R>
Row listRow(const char *name, int procedure, LONG first, std::vector<Text> fields, const std::string &expected) {
  Row row;
  row.name = name;
  row.requests = {ConfigRequest(procedure, RequestBody().u32(first).u32(2))};
  row.expected = expected;
  row.call = [=] {
    R records[3];
    std::memset(records, ' ', sizeof records);
    const LONG got = entry<LONG (*)(LONG, LONG, R *)>(name)(first, 2, records);
    std::string out = result(got);
    for (const R &r : records) out += " | " + formsOf(&r, fields);
    return out;
  };
  return row;
}

std::string namesOf(const VARIANT &v) {
  if (V_VT(&v) != (VT_BYREF | VT_ARRAY | VT_BSTR)) return "variant type " + std::to_string(V_VT(&v));
  SAFEARRAY *array = *V_ARRAYREF(&v);
  LONG lower = 0, upper = 0;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  std::string out = "[" + std::to_string(lower) + ".." + std::to_string(upper) + "]";
  for (LONG i = lower; i <= upper; ++i) {
    BSTR name = nullptr;
    SafeArrayGetElement(array, &i, &name);
    std::string text;
    for (UINT c = 0; c < SysStringLen(name); ++c) text += name[c] < 0x80 ? char(name[c]) : '?';
    out += (i == lower ? " " : "|") + EscapedText(text);
    SysFreeString(name);
  }
  return out;
}

Row namesRow(const char *name, const char *function, std::vector<std::string> requests, LONG first, LONG count,
             const std::string &expected) {
  return {name, requests, expected, [=] {
            SetLastError(0);
            const VARIANT names = entry<VARIANT (*)(LONG, LONG)>(function)(first, count);
            return namesOf(names) + (V_VT(&names) == VT_EMPTY ? " " + std::to_string(GetLastError()) : "");
          }};
}

StandinServerProcess *server = nullptr;

std::vector<Row> rows() {
  using namespace records;
  const size_t rigvane = offsetof(FullRigvane, Public);
  const size_t paths = offsetof(FullRigvane, DefaultConferencePaths);
  const std::vector<Text> doorFields = {{"Name", offsetof(Door, Name), 40, "New door"},
                                        {"Batch", offsetof(Door, Batch), 16, "NEWDOOR.BAT\t\r"},
                                        {"Display", offsetof(Door, Display), 16, "ABCDEFGHIJKLMNOP"}};
  const std::vector<Text> rigvaneFields = {
      {"BBSName", rigvane + offsetof(Rigvane, BBSName), 52, "Renamed BBS"},
      {"reserved text at 644", rigvane + 644, 12, "resv"},
      {"TelnetConfig reserved text", rigvane + offsetof(Rigvane, TelnetConfig) + 56, 72, "telnet"},
      {"DefaultConferencePaths.Bulletin", paths + offsetof(ConfPaths, Bulletin), 260, "C:\\bull"},
      {"RigvanePassword", offsetof(FullRigvane, RigvanePassword), 20, "  leading kept"},
  };
  return {
      listRow<Door>("vbRvGetDoors", 52, 1,
                    {{"Name", offsetof(Door, Name), 40, ""}, {"Batch", offsetof(Door, Batch), 16, ""}},
                    "-1 | Name 'Legend of the Red Dragon' blank-padded, Batch '' blank-padded"
                    " | Name 'Usurper' NUL-padded, Batch '' NUL-padded"  // only the first is converted
                    " | Name '' blank-padded, Batch '' blank-padded"),
      listRow<FullConfDesc>("vbRvGetConfDescs", 28, 1,
                            {{"Public.Name", offsetof(ConfDesc, Name), 60, ""},
                             {"Paths.Attach", offsetof(FullConfDesc, Paths) + offsetof(ConfPaths, Attach), 260, ""}},
                            "-1 | Public.Name 'Programming' blank-padded, Paths.Attach '' blank-padded"
                            " | Public.Name 'Announcements' NUL-padded, Paths.Attach '' NUL-padded"
                            " | Public.Name '' blank-padded, Paths.Attach '' blank-padded"),
      {"vbRvGetModemProfile",
       {ConfigRequest(62, RequestBody().u32(1))},
       "-1 | Name 'ISDN' blank-padded, ResetCommand '' blank-padded, reserved text at 1664 '' blank-padded",
       [] {
         ModemProfile m;
         std::memset(&m, ' ', sizeof m);
         const std::string got = result(entry<LONG (*)(LONG, ModemProfile *)>("vbRvGetModemProfile")(1, &m));
         return got + " | " +
                formsOf(&m, {{"Name", offsetof(ModemProfile, Name), 32, ""},
                             {"ResetCommand", offsetof(ModemProfile, ResetCommand), 64, ""},
                             {"reserved text at 1664", 1664, 256, ""}});
       }},
      {"vbRvGetRigvane",
       {ConfigRequest(13, {})},
       "-1 | BBSName 'Stand-in BBS' blank-padded, TelnetConfig reserved text '' blank-padded, SystemPassword '' "
       "blank-padded | reserved bytes at 184 0000000000000000",
       [rigvane] {
         FullRigvane r;
         std::memset(&r, ' ', sizeof r);
         const std::string got = result(entry<LONG (*)(FullRigvane *)>("vbRvGetRigvane")(&r));
         return got + " | " +
                formsOf(&r, {{"BBSName", rigvane + offsetof(Rigvane, BBSName), 52, ""},
                             {"TelnetConfig reserved text", rigvane + offsetof(Rigvane, TelnetConfig) + 56, 72, ""},
                             {"SystemPassword", offsetof(FullRigvane, SystemPassword), 20, ""}}) +
                " | reserved bytes at 184 " + HexOf(reinterpret_cast<char *>(&r) + rigvane + 184, 8);
       }},

      // Adds: the door comes back as the server answered it, the language as it was sent.
      sendRow<Door>(
          "vbRvAddDoor", 53, "door 3", doorFields, "-1 3 id 42",
          [](Door *d) {
            LONG index = -1;
            const std::string got = result(entry<LONG (*)(Door *, LONG *)>("vbRvAddDoor")(d, &index));
            return got + " " + std::to_string(index) + " " + idOf(*d);
          },
          "Name 'New door' NUL-padded, Batch 'NEWDOOR.BAT' NUL-padded, Display 'ABCDEFGHIJKLMNO' NUL-padded",
          "Name 'New door' blank-padded, Batch 'NEWDOOR.BAT' blank-padded, Display 'ABCDEFGHIJKLMNO' blank-padded"),
      sendRow<Language>(
          "vbRvAddLanguage", 57, "language 2",
          {{"Name", offsetof(Language, Name), 12, "Cesky"},
           {"Description", offsetof(Language, Description), 72, "Czech"},
           {"SubcommandChars", offsetof(Language, SubcommandChars), 100, "ANO NE"}},
          "-1 2",
          [](Language *l) {
            LONG index = -1;
            const std::string got = result(entry<LONG (*)(Language *, LONG *)>("vbRvAddLanguage")(l, &index));
            return got + " " + std::to_string(index);
          },
          "Name 'Cesky' NUL-padded, Description 'Czech' NUL-padded, SubcommandChars 'ANO NE' NUL-padded",
          "Name 'Cesky' blank-padded, Description 'Czech' blank-padded, SubcommandChars 'ANO NE' blank-padded"),

      // Updates written back by the server (its first four bytes 42) and one it leaves alone.
      sendRow<FullRigvane>(
          "vbRvUpdateRigvane", 14, "rigvane 0", rigvaneFields, "-1 id 42",
          [](FullRigvane *r) {
            const std::string got = result(entry<LONG (*)(FullRigvane *)>("vbRvUpdateRigvane")(r));
            return got + " " + idOf(*r);
          },
          "BBSName 'Renamed BBS' NUL-padded, reserved text at 644 'resv' NUL-padded, TelnetConfig reserved text "
          "'telnet' NUL-padded, DefaultConferencePaths.Bulletin 'C:\\bull' NUL-padded, RigvanePassword '  leading "
          "kept' NUL-padded",
          "BBSName 'Renamed BBS' blank-padded, reserved text at 644 'resv' blank-padded, TelnetConfig reserved text "
          "'telnet' blank-padded, DefaultConferencePaths.Bulletin 'C:\\bull' blank-padded, RigvanePassword '  "
          "leading kept' blank-padded"),
      sendRow<FileVolume>(
          "vbRvUpdateFileVolume", 44, "volume 1",
          {{"Name", offsetof(FileVolume, Name), 16, "ARCHIVE2"},
           {"VolumeLabel", offsetof(FileVolume, VolumeLabel), 16, "LABEL"},
           {"Path", offsetof(FileVolume, Path), 260, "D:\\archive"}},
          "-1", [](FileVolume *v) { return result(entry<LONG (*)(LONG, FileVolume *)>("vbRvUpdateFileVolume")(1, v)); },
          "Name 'ARCHIVE2' NUL-padded, VolumeLabel 'LABEL' NUL-padded, Path 'D:\\archive' NUL-padded",
          // The server's version: 42 over the name's first four bytes.
          "Name '*' blank-padded, VolumeLabel 'LABEL' blank-padded, Path 'D:\\archive' blank-padded"),
      sendRow<Door>(
          "vbRvUpdateDoor", 54, "door 0", {{"Name", offsetof(Door, Name), 40, "Tradewars 2002"}}, "-1 id 7",
          [](Door *d) {
            d->ObjectId = 7;
            const std::string got = result(entry<LONG (*)(LONG, Door *)>("vbRvUpdateDoor")(0, d));
            return got + " " + idOf(*d);
          },
          "Name 'Tradewars 2002' NUL-padded", "Name 'Tradewars 2002' blank-padded"),
      {"vbRvGetRigvane after the update",
       {ConfigRequest(13, {})},
       "-1 'Renamed BBS' blank-padded",
       [rigvane] {
         FullRigvane r;
         const std::string got = result(entry<LONG (*)(FullRigvane *)>("vbRvGetRigvane")(&r));
         return got + " " + formOf(&r, rigvane + offsetof(Rigvane, BBSName), 52);
       }},

      // Names into the result array, each exactly as long as its name.
      namesRow("vbRvGetDoorNames", "vbRvGetDoorNames", {ConfigRequest(51, RequestBody().u32(0).u32(4))}, 0, 4,
               "[1..4] Tradewars 2002|Legend of the Red Dragon|Usurper|New door"),
      // No names asked for: the empty array, and nothing sent.
      namesRow("vbRvGetDoorNames with count 0", "vbRvGetDoorNames", {}, 0, 0, "[1..0]"),
      namesRow("vbRvGetFileVolumeNames", "vbRvGetFileVolumeNames", {ConfigRequest(41, RequestBody().u32(0).u32(2))}, 0,
               2, "[1..2] SYSTEM|*"),
      namesRow("vbRvGetSecurityProfileNames", "vbRvGetSecurityProfileNames",
               {ConfigRequest(22, RequestBody().u32(1).u32(2))}, 1, 2, "[1..2] Regulars|Sysops"),
      namesRow("vbRvGetDoorNames past the end", "vbRvGetDoorNames", {ConfigRequest(51, RequestBody().u32(2).u32(5))}, 2,
               5, "variant type 0 1413"),
      // The count for the buffer, then the list call, which asks for the count itself.
      {"vbRvGetGroupNames",
       {ConfigRequest(5, {}), ConfigRequest(5, {}), ConfigRequest(6, RequestBody().u32(3))},
       "[1..3] Sysops|Members|Guests",
       [] { return namesOf(entry<VARIANT (*)()>("vbRvGetGroupNames")()); }},

      // Find data is written by the call only: it comes back blank-padded.
      {"vbRvFindFirstFile",
       {ConfigRequest(72, RequestBody().str("zv:\\file\\*"))},
       "100 | cFileName 'first.txt' blank-padded, cAlternateFileName 'SHORT.TXT' blank-padded",
       [] {
         ::WIN32_FIND_DATAA find;
         std::memset(&find, ' ', sizeof find);
         const LONG_PTR handle =
             entry<LONG_PTR (*)(LPCSTR, ::WIN32_FIND_DATAA *)>("vbRvFindFirstFile")("zv:\\file\\*", &find);
         return result(handle) + " | " +
                formsOf(&find, {{"cFileName", offsetof(::WIN32_FIND_DATAA, cFileName), 260, ""},
                                {"cAlternateFileName", offsetof(::WIN32_FIND_DATAA, cAlternateFileName), 14, ""}});
       }},
      {"vbRvFindNextFile",
       {ConfigRequest(73, RequestBody().u32(100))},
       "-1 | cFileName 'second.txt' blank-padded",
       [] {
         ::WIN32_FIND_DATAA find;
         std::memset(&find, ' ', sizeof find);
         const LONG got =
             entry<LONG (*)(LPVOID, ::WIN32_FIND_DATAA *)>("vbRvFindNextFile")(reinterpret_cast<LPVOID>(100), &find);
         const std::string out = result(got);
         return out + " | " + formsOf(&find, {{"cFileName", offsetof(::WIN32_FIND_DATAA, cFileName), 260, ""}});
       }},
      {"vbRvFindNextFile of no search",
       {ConfigRequest(73, RequestBody().u32(7))},
       "0 6 | cFileName 'given.txt' blank-padded",
       [] {
         auto find =
             vbRecord<::WIN32_FIND_DATAA>({{"cFileName", offsetof(::WIN32_FIND_DATAA, cFileName), 260, "given.txt"}});
         const LONG got =
             entry<LONG (*)(LPVOID, ::WIN32_FIND_DATAA *)>("vbRvFindNextFile")(reinterpret_cast<LPVOID>(7), &find);
         const std::string out = result(got);
         return out + " | " + formsOf(&find, {{"cFileName", offsetof(::WIN32_FIND_DATAA, cFileName), 260, ""}});
       }},

      // A failing call keeps the server's code and converts back all the same.
      {"vbRvUpdateSecurityProfile while the server faults",
       {"call config 25 *"},
       "0 1722 | Name 'Regulars' blank-padded, EmailDomainName 'example.org' blank-padded",
       [] {
         const std::vector<Text> fields = {
             {"Name", offsetof(SecurityProfile, Name), 24, "Regulars"},
             {"EmailDomainName", offsetof(SecurityProfile, EmailDomainName), 64, "example.org"}};
         auto profile = vbRecord<SecurityProfile>(fields);
         server->Command("config fault 1722");
         const LONG got = entry<LONG (*)(LONG, SecurityProfile *)>("vbRvUpdateSecurityProfile")(1, &profile);
         const std::string out = result(got);
         server->Command("config fault 0");
         return out + " | " + formsOf(&profile, fields);
       }},
  };
}

// Lines the server received against the expected ones; an expected line
// ending in '*' matches any line it begins.
bool sameRequests(const std::vector<std::string> &got, const std::vector<std::string> &expected) {
  if (got.size() != expected.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string &e = expected[i];
    if (!e.empty() && e.back() == '*' ? got[i].rfind(e.substr(0, e.size() - 1), 0) != 0 : got[i] != e) return false;
  }
  return true;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

// "ok kind index hex|..." as the records' kind, index and forms.
std::string writtenForms(const std::string &reply, const std::vector<Text> &fields) {
  if (reply == "ok") return "";
  if (reply.rfind("ok ", 0) != 0) return "reply " + reply;
  std::string out;
  size_t at = 3;
  while (at < reply.size()) {
    size_t end = reply.find('|', at);
    if (end == std::string::npos) end = reply.size();
    const std::string entry = reply.substr(at, end - at);
    const size_t hexAt = entry.rfind(' ');
    const std::vector<uint8_t> bytes = BytesOfHex(entry.substr(hexAt + 1));
    out += (out.empty() ? "" : "|") + entry.substr(0, hexAt) + " ";
    bool fits = true;
    for (const Text &f : fields) fits = fits && f.offset + f.width <= bytes.size();
    out += fits ? formsOf(bytes.data(), fields) : "short record of " + std::to_string(bytes.size()) + " bytes";
    at = end + 1;
  }
  return out;
}

class ZvvbConfig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(nullptr, zvvb()) << "LoadLibrary(zvvb.dll) failed: " << GetLastError();
    session = new ConfigSession(kEndpoint, kPassword);
    server = &session->server();
  }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ("", session->error());
    server->Calls();
  }
  static ConfigSession *session;
};
ConfigSession *ZvvbConfig::session = nullptr;

TEST_F(ZvvbConfig, ConnectThroughThePassThrough) {
  typedef LONG (*ConnectFn)(LPCSTR, LPVOID, LPVOID, LPVOID);
  EXPECT_EQ(-1, entry<ConnectFn>("vbZelvaneServerConnect")(kEndpoint, nullptr, nullptr, nullptr)) << GetLastError();
  // A new connection: its own challenge, and no calls until it logs in.
  BSTR challenge = entry<BSTR (*)()>("vbGetChallengeString")();
  ASSERT_NE(nullptr, challenge) << GetLastError();
  EXPECT_EQ(12u, SysStringByteLen(challenge)) << "challenge of 12 characters";
  SysFreeString(challenge);
  records::Door doors[1];
  std::memset(doors, ' ', sizeof doors);
  EXPECT_EQ(0, entry<LONG (*)(LONG, LONG, records::Door *)>("vbRvGetDoors")(0, 1, doors));
  EXPECT_EQ(5u, GetLastError()) << "refused before the login";
  ASSERT_EQ("", session->LogIn());
  EXPECT_EQ(-1, entry<LONG (*)(LONG, LONG, records::Door *)>("vbRvGetDoors")(0, 1, doors)) << GetLastError();
  EXPECT_EQ("'Tradewars' blank-padded", formOf(doors, offsetof(records::Door, Name), 40));
}

TEST_F(ZvvbConfig, RecordsTravelInServerFormAndComeBackBlankPadded) {
  for (const Row &row : rows()) {
    ASSERT_EQ("ok", server->Command("config forget")) << row.name;
    SetLastError(0);
    const std::string got = row.call();
    EXPECT_EQ(row.expected, got) << row.name << ": what came back";
    const std::vector<std::string> calls = server->Calls();
    EXPECT_TRUE(sameRequests(calls, row.requests)) << row.name << ": what the server received\n  got:\n"
                                                   << joined(calls) << "\n  expected:\n"
                                                   << joined(row.requests);
    const std::string wrote = writtenForms(server->Command("config written"), row.wroteFields);
    EXPECT_EQ(row.wroteAs.empty() ? "" : row.wroteAs + " " + row.wrote, wrote) << row.name << ": what the server wrote";
  }
}

// The message box when the conversion faults on a record it cannot write:
// nothing reaches the server, and the call is abandoned with 0.
struct Box {
  int shown = 0;
  std::string text;
} box;

int WINAPI answerOk(HWND, LPCSTR text, LPCSTR, UINT) {
  ++box.shown;
  box.text = text ? text : "";
  return IDOK;
}

TEST_F(ZvvbConfig, AFaultInTheGuardShowsTheBoxAndSendsNothing) {
  ASSERT_TRUE(PatchImport(zvvb(), "user32.dll", "MessageBoxA", reinterpret_cast<void *>(answerOk)));
  auto *page = static_cast<records::Door *>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(nullptr, page);
  std::memset(page, ' ', sizeof *page);
  DWORD old;
  VirtualProtect(page, 4096, PAGE_READONLY, &old);
  EXPECT_EQ(0, entry<LONG (*)(LONG, records::Door *)>("vbRvUpdateDoor")(0, page));
  EXPECT_EQ(1, box.shown);
  EXPECT_NE(std::string::npos, box.text.find("\nFunction: RvUpdateDoor\nException Code: C0000005\n")) << box.text;
  EXPECT_EQ(std::vector<std::string>{}, server->Calls()) << "a request reached the server";
  VirtualFree(page, 0, MEM_RELEASE);
  PatchImport(zvvb(), "user32.dll", "MessageBoxA", reinterpret_cast<void *>(MessageBoxA));

  // The program goes on: the next call reaches the server.
  records::Door door;
  std::memset(&door, ' ', sizeof door);
  EXPECT_EQ(-1, entry<LONG (*)(LONG, LONG, records::Door *)>("vbRvGetDoors")(0, 1, &door)) << GetLastError();
  EXPECT_EQ(1u, server->Calls().size());
}

}  // namespace
