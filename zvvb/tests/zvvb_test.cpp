// zvvb.dll under Wine against the stand-in server client library: the
// guarded record wrappers (conversion both ways, results, pass-through, the
// message box and its two answers), the texts as byte-string BSTRs and the
// lists as arrays. The message box is answered by replacing the DLL's import
// of MessageBoxA.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "records.h"
#include "vb_calls_control.h"
#include "zvsrv2_control.h"
#include "zvguard.h"
#include "zvsrv2.h"
#include "import_patch.h"
#include "server_test_dir.h"
#include "zvvb_dll.h"

namespace {

// What the replaced message box recorded, plus the answer it is to give. The struct is one global
// shared by the fixture, the fake and the tests: SetUp puts it back to OK and zero boxes, a test
// sets answer before the call and reads the rest after the call returns.
struct Box {
  int answer = IDOK;
  int shown = 0;
  std::string text, caption;
  UINT style = 0;
  DWORD thread = 0;
} box;

// Stands in for MessageBoxA through the DLL's import table, so its signature and calling
// convention must match the real one exactly. It never blocks. Null texts are stored as empty
// strings, because a std::string cannot be assigned from a null pointer. The thread id is kept
// since the box may be asked on a thread other than the caller's.
int WINAPI fakeMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  ++box.shown;
  box.text = text ? text : "";
  box.caption = caption ? caption : "";
  box.style = style;
  box.thread = GetCurrentThreadId();
  return box.answer;
}

std::string history() {
  const DWORD n = ZvStandinCallHistory(nullptr, 0);
  std::string text(n + 1, '\0');
  ZvStandinCallHistory(text.data(), n + 1);
  text.resize(n);
  return text;
}

// Fetches the bytes of a record as the library received it, before any reply was written over it.
// The index counts the record arguments of the call from 0. R must be a plain struct that can be
// filled bytewise.
template <typename R>
R arrived(DWORD index) {
  R record;
  std::memset(&record, 0xEE, sizeof record);
  EXPECT_EQ(sizeof(R), ZvStandinArrived(index, &record, sizeof record)) << "record " << index << " arrived";
  return record;
}

// Takes the full width instead of stopping at the first NUL, so a comparison covers the padding as
// well as the text.
std::string field(const void *record, size_t offset, size_t width) {
  return std::string(static_cast<const char *>(record) + offset, width);
}

// The text must not be longer than the width: the subtraction is unsigned and would wrap to a huge
// count.
std::string padded(const std::string &text, size_t width, char pad) {
  return text + std::string(width - text.size(), pad);
}

class Zvvb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(nullptr, zvvb()) << "LoadLibrary(zvvb.dll) failed: " << GetLastError();
    // Patched once for the suite and left in place. Without it the first guarded exception would
    // open a real dialog and the run would wait for someone to press a button.
    ASSERT_TRUE(PatchImport(zvvb(), "user32.dll", "MessageBoxA", reinterpret_cast<void *>(fakeMessageBox)))
        << "zvvb.dll imports no MessageBoxA from user32.dll";
  }
  void SetUp() override {
    ZvStandinVbReset();
    box = Box();
  }
};

// A User as a Visual Basic program passes it: every text blank-padded.
records::User vbUser(const char *name) {
  // The name is copied without its terminator, so the blanks run on directly behind it. Its length
  // is not checked and must fit Info.Name. Id is set after the filling because four blanks would
  // otherwise read as the number 0x20202020.
  records::User user;
  std::memset(&user, ' ', sizeof user);
  user.Info.Id = 42;
  std::memcpy(user.Info.Name, name, std::strlen(name));
  return user;
}

typedef LONG (*UserByIdFn)(LONG, records::User *, LPVOID);

// Follows one record through the whole round trip: blanks to NULs before the call, the staged
// reply written over it by the library, NULs to blanks afterwards. The reply is zero-filled first,
// so each text in it is already NUL-padded as the server would leave it.
TEST_F(Zvvb, RecordGoesToServerFormAndComesBackBlankPadded) {
  records::User reply;
  std::memset(&reply, 0, sizeof reply);
  reply.Info.Id = 7;
  std::strcpy(reply.Info.Name, "Ann Smith");
  std::strcpy(reply.Info.Title, "Sysop");
  std::strcpy(reply.City, "Leeds");
  std::strcpy(reply.Security[9], "Guest");
  ZvStandinStageRecord(0, &reply, sizeof reply);
  records::User user = vbUser("Bob");
  // Success arrives as -1, the value of True in Visual Basic. The last argument uses all eight
  // bytes, so the history below would show it if a wrapper passed on only part of the pointer.
  EXPECT_EQ(-1, entry<UserByIdFn>("vbGetUserById")(7, &user, reinterpret_cast<LPVOID>(0x1122334455667788ull)));
  EXPECT_EQ("GetUserById(7, rec, 0x1122334455667788)\n", history());

  const records::User sent = arrived<records::User>(0);
  EXPECT_EQ(padded("Bob", 72, '\0'), field(&sent, 8, 72)) << "Info.Name as it reached the library";
  // An all-blank field is the edge case of the trimming: its length runs back from 32 to 0 and all
  // 32 bytes become NUL.
  EXPECT_EQ(std::string(32, '\0'), field(&sent, offsetof(records::User, City), 32)) << "City as it reached the library";

  // The rows cover nested texts, a text in the outer record, one element of a list and an empty
  // text. Security[9] starts 9 * 24 = 216 bytes into its list and is padded to its own 24 bytes,
  // not to the end of the list. The empty Password must come back as 32 blanks.
  static const struct {
    const char *name;
    size_t offset, width;
    const char *text;
  } fields[] = {
      {"Info.Name", 8, 72, "Ann Smith"},
      {"Info.Title", 80, 12, "Sysop"},
      {"City", offsetof(records::User, City), 32, "Leeds"},
      {"Security[9]", offsetof(records::User, Security) + 9 * 24, 24, "Guest"},
      {"Password", offsetof(records::User, Password), 32, ""},
  };
  for (const auto &f : fields) {
    EXPECT_EQ(padded(f.text, f.width, ' '), field(&user, f.offset, f.width)) << f.name << " after the call";
  }
  // The number comes from the reply, replacing the 42 that was sent; numeric fields take no part
  // in the padding.
  EXPECT_EQ(7, user.Info.Id);
}

// The way back to blanks runs after a failed call too, and runs between the library setting its
// error code and the caller reading it. The conversion therefore has to leave the last-error code
// alone, or the program would see a failure without its reason.
TEST_F(Zvvb, FailureKeepsTheLastErrorAndConvertsBack) {
  ZvStandinScript("GetUserById", 0, ERROR_FILE_NOT_FOUND);
  records::User user = vbUser("Bob");
  // Cleared first so that a code left over from earlier work cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(0, entry<UserByIdFn>("vbGetUserById")(1, &user, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // No reply is staged, so the name is the caller's own: blanks became NULs on the way in and must
  // be blanks again here.
  EXPECT_EQ(padded("Bob", 72, ' '), field(&user, 8, 72));
  EXPECT_EQ(0, box.shown);
}

// Two kinds of export differ in their result. Boolean ones turn any nonzero value, negative ones
// included, into -1 and keep 0; raw ones return the library's number as it is, as the 3 and the
// 0x1234 below show.
TEST_F(Zvvb, ResultsOfBooleanAndRawExports) {
  static const struct {
    const char *call;
    LONG scripted;
    LONG expected;
  } cases[] = {
      {"GetDoor", 2, -1},
      {"GetDoor", 1, -1},
      {"GetDoor", 0, 0},
      {"GetDoor", -5, -1},
  };
  typedef LONG (*DoorFn)(LONG, records::Door *);
  for (const auto &c : cases) {
    ZvStandinScript(c.call, c.scripted, 0);
    records::Door door;
    std::memset(&door, ' ', sizeof door);
    EXPECT_EQ(c.expected, entry<DoorFn>("vbGetDoor")(3, &door)) << c.call << " returning " << c.scripted;
  }

  // Raw results come back unchanged; a null record is passed on untouched.
  ZvStandinScript("ZelvaneLoggedIn", 3, 0);
  EXPECT_EQ(3, entry<LONG (*)(records::User *)>("vbZelvaneLoggedIn")(nullptr));
  ZvStandinScript("ZvSASLCheckAuthentication", 0x1234, 0);
  EXPECT_EQ(0x1234, entry<LONG (*)(records::SaslContext *, LPCSTR, LPCSTR, LONG)>("vbZvSASLCheckAuthentication")(
                        nullptr, nullptr, nullptr, 9));
  ZvStandinScript("SpellCheckSuggest", 0, 0);
  records::SpellSuggestions words;
  std::memset(&words, ' ', sizeof words);
  EXPECT_EQ(0, entry<LONG (*)(LPCSTR, records::SpellSuggestions *)>("vbSpellCheckSuggest")(nullptr, &words));
  // The whole history is compared, so the order and the number of calls count as well. The call to
  // ZelvaneLoggedIn adds no line to it, which is why the GetDoor lines are followed directly by
  // the SASL one.
  EXPECT_EQ("GetDoor(3, rec)\nGetDoor(3, rec)\nGetDoor(3, rec)\nGetDoor(3, rec)\n"
            "ZvSASLCheckAuthentication(0x0, 0x0, 0x0, 9)\nSpellCheckSuggest(0x0, rec)\n",
            history());
}

TEST_F(Zvvb, RadiusLoginPassesTheLowByteOfItsSecondArgument) {
  // Called the way a program that declares the second argument wider would.
  typedef LONG (*RadiusFn)(LONG, LONG_PTR, LPCSTR, LONG, LPCSTR, records::User *);
  records::User user = vbUser("Bob");
  EXPECT_EQ(-1, entry<RadiusFn>("vbLoginRadiusUser")(5, 0x12345678, nullptr, 6, nullptr, &user));
  // The low byte of 0x12345678 is 0x78, which is 120 in decimal; the upper bytes must not reach
  // the library.
  EXPECT_EQ("LoginRadiusUser(5, 120, 0x0, 6, 0x0, rec)\n", history());
}

TEST_F(Zvvb, RecordsConvertInTheirOrderAndArraysOnlyTheFirst) {
  // Two records: both go to server form.
  records::FileRec file;
  records::FullFileRec full;
  std::memset(&file, ' ', sizeof file);
  std::memset(&full, ' ', sizeof full);
  std::memcpy(file.SFName, "A.ZIP", 5);
  std::memcpy(full.StoredPath, "C:\\F", 4);
  EXPECT_EQ(-1, entry<LONG (*)(records::FileRec *, records::FullFileRec *)>("vbGetFullFileRec")(&file, &full));
  // Index 0 is the first record argument and index 1 the second, so swapped arguments would show
  // up as a wrong size or a wrong text.
  const records::FileRec fileSent = arrived<records::FileRec>(0);
  const records::FullFileRec fullSent = arrived<records::FullFileRec>(1);
  EXPECT_EQ(padded("A.ZIP", 16, '\0'), field(&fileSent, offsetof(records::FileRec, SFName), 16));
  EXPECT_EQ(padded("C:\\F", 260, '\0'), field(&fullSent, offsetof(records::FullFileRec, StoredPath), 260));

  // A list of records: the first is converted, the second reaches the library as given.
  records::NodeInfo nodes[2];
  std::memset(nodes, ' ', sizeof nodes);
  std::memcpy(nodes[0].LastCaller, "Ann", 3);
  std::memcpy(nodes[1].LastCaller, "Bob", 3);
  EXPECT_EQ(-1, entry<LONG (*)(LONG, LONG, records::NodeInfo *)>("vbGetNodeInfos")(1, 2, nodes));
  // Room for both nodes as one block, since the list arrives as a single argument. The vector
  // starts out as NULs, so if nothing arrived the comparison with "Ann" fails.
  std::vector<char> sent(sizeof nodes);
  ZvStandinArrived(0, sent.data(), static_cast<DWORD>(sent.size()));
  const size_t at = offsetof(records::NodeInfo, LastCaller);
  EXPECT_EQ(padded("Ann", 48, '\0'), field(sent.data(), at, 48)) << "first node";
  EXPECT_EQ(padded("Bob", 48, ' '), field(&nodes[1], at, 48)) << "second node, untouched";

  // The SASL context is skipped when null; the user is converted.
  records::User user = vbUser("Cy");
  EXPECT_EQ(1, entry<LONG (*)(records::SaslContext *, LPCSTR, LPCSTR, LONG, records::User *)>(
                   "vbZvSASLAuthenticateUser")(nullptr, nullptr, nullptr, 0, &user));
  // The user is record 1 although the context was null: a null record still takes its place in the
  // numbering.
  const records::User userSent = arrived<records::User>(1);
  EXPECT_EQ(padded("Cy", 72, '\0'), field(&userSent, 8, 72));
  EXPECT_EQ(padded("Cy", 72, ' '), field(&user, 8, 72));
}

// The first four bytes of the record are left out of the conversion while the texts behind them
// are padded. With a 1 followed by three NULs, a conversion that treated them as text would turn
// the NULs into blanks and change the value.
TEST_F(Zvvb, GeoIPRecordTexts) {
  records::GeoIPRec reply = {};
  std::strcpy(reply.CountryCode, "GB");
  std::strcpy(reply.CountryName, "United Kingdom");
  std::memcpy(reply.Unshown, "\1\0\0\0", 4);
  ZvStandinStageRecord(0, &reply, sizeof reply);
  records::GeoIPRec location;
  std::memset(&location, ' ', sizeof location);
  EXPECT_EQ(-1, entry<LONG (*)(LPCSTR, records::GeoIPRec *, LPVOID)>("vbZvGetGeoIP")(nullptr, &location, nullptr));
  EXPECT_EQ(padded("GB", 16, ' '), field(&location, 4, 16));
  EXPECT_EQ(padded("United Kingdom", 32, ' '), field(&location, 20, 32));
  // The length is given explicitly because the literal contains NULs and would otherwise end after
  // its first byte.
  EXPECT_EQ(std::string("\1\0\0\0", 4), field(&location, 0, 4)) << "the unshown bytes are not converted";
}

typedef LONG (*RigvaneFn)(records::Rigvane *);

// Answering OK makes the wrapper return failure in place of the exception. The message is compared
// in full, so any change to its wording, line breaks or number format has to be made here too.
TEST_F(Zvvb, FaultAnsweredWithOkAbandonsTheCall) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  // A code of 0 here asks for a real access violation at the given address, which is why the box
  // is expected to name C0000005 and 12345678.
  ZvStandinStageFault("GetRigvane", 0, 0x12345678);
  box.answer = IDOK;
  records::Rigvane rigvane;
  std::memset(&rigvane, ' ', sizeof rigvane);
  std::memcpy(rigvane.BBSName, "Board", 5);
  EXPECT_EQ(0, entry<RigvaneFn>("vbGetRigvane")(&rigvane));
  EXPECT_EQ(1, box.shown);
  EXPECT_EQ(std::string("zvvb.dll server function failed!\n\nProgram: ") + path +
                "\nFunction: GetRigvane\nException Code: C0000005\nException Address: 12345678\n\n"
                "Press OK to continue or CANCEL to abort the application",
            box.text);
  EXPECT_EQ("Zelvane! Server Function Exception", box.caption);
  // MB_OKCANCEL (1) together with MB_ICONERROR (0x10): the two buttons are the two answers the
  // message offers.
  EXPECT_EQ(0x11u, box.style);
  // The exception struck between the two conversions. The text had already been trimmed for the
  // server, and the step that would blank-pad it again was skipped with the rest of the call.
  EXPECT_EQ(padded("Board", 52, '\0'), field(&rigvane, offsetof(records::Rigvane, BBSName), 52))
      << "the text stays in server form";

  // The program goes on: the next call works.
  ZvStandinVbReset();
  // The same record is used again with its text still NUL-padded. The conversion accepts that form
  // as well, since it stops at the first NUL, and this time the way back restores the blanks.
  EXPECT_EQ(-1, entry<RigvaneFn>("vbGetRigvane")(&rigvane));
  EXPECT_EQ(padded("Board", 52, ' '), field(&rigvane, offsetof(records::Rigvane, BBSName), 52));
}

TEST_F(Zvvb, RawExportsGiveFailureWhenAFaultStruckBeforeTheCallReturned) {
  ZvStandinStageFault("SpellCheckSuggest", 0xE0001234, 0);
  records::SpellSuggestions words;
  std::memset(&words, ' ', sizeof words);
  // Raw exports report an abandoned call as -1, because 0 can be an ordinary result of theirs;
  // boolean exports give 0 in the same situation.
  EXPECT_EQ(-1, entry<LONG (*)(LPCSTR, records::SpellSuggestions *)>("vbSpellCheckSuggest")(nullptr, &words));
  EXPECT_NE(std::string::npos, box.text.find("Exception Code: E0001234\n")) << box.text;
}

// A stack overflow inside the server call: the box comes up like for any
// other fault, asked on another thread (the faulting stack has no room for
// it), and the thread can overflow and recover again.
TEST_F(Zvvb, StackOverflowShowsTheBoxAndReturns) {
  ZvStandinStageFault("GetRigvane", EXCEPTION_STACK_OVERFLOW, 0);
  records::Rigvane rigvane;
  std::memset(&rigvane, ' ', sizeof rigvane);
  // The second round is the real check. Windows detects an overflow through a guard page that is
  // used up the first time; unless it is set up again, the next overflow on this thread ends the
  // process. The box is not reset in between, so its count equals the round.
  for (int round = 1; round <= 2; ++round) {
    EXPECT_EQ(0, entry<RigvaneFn>("vbGetRigvane")(&rigvane)) << "round " << round;
    EXPECT_EQ(round, box.shown);
    EXPECT_NE(std::string::npos, box.text.find("Function: GetRigvane\nException Code: C00000FD\n")) << box.text;
    EXPECT_NE(GetCurrentThreadId(), box.thread) << "the box was asked on the overflowed stack";
  }
}

// Answering CANCEL must let the original exception travel on to the calling program. ZvGuardInvoke
// plays that program's handler here and reports the code it caught, which must be the staged one
// unchanged.
TEST_F(Zvvb, FaultAnsweredWithCancelReachesTheHost) {
  ZvStandinStageFault("GetRigvane", 0xE0004321, 0);
  box.answer = IDCANCEL;
  records::Rigvane rigvane;
  std::memset(&rigvane, ' ', sizeof rigvane);
  // Looked up before the guarded call, so that nothing but the export itself runs under the host's
  // handler.
  const RigvaneFn get = entry<RigvaneFn>("vbGetRigvane");
  const ZvGuardResult host = ZvGuardInvoke([&] { return get(&rigvane); });
  EXPECT_TRUE(host.caught) << "the host's handler saw no exception; result " << host.value;
  EXPECT_EQ(0xE0004321u, host.code);
  EXPECT_EQ(1, box.shown);
}

// The guard has to enclose the conversion as well as the server call. The page is filled with
// blanks and then made read-only, so trimming the first text has to write NULs and faults there.
TEST_F(Zvvb, FaultInTheConversionIsGuardedToo) {
  // A record the conversion cannot write: the box comes up, the library is never called.
  auto *page = static_cast<records::Door *>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(nullptr, page);
  std::memset(page, ' ', sizeof *page);
  // VirtualProtect fails without a place to store the old protection, even though the value is not
  // used afterwards.
  DWORD old;
  VirtualProtect(page, 4096, PAGE_READONLY, &old);
  EXPECT_EQ(0, entry<LONG (*)(LONG, records::Door *)>("vbGetDoor")(1, page));
  EXPECT_EQ(1, box.shown);
  EXPECT_NE(std::string::npos, box.text.find("Function: GetDoor\nException Code: C0000005\n")) << box.text;
  // An empty history shows that the exception came before the library was reached.
  EXPECT_EQ("", history());
  VirtualFree(page, 0, MEM_RELEASE);
}

// These BSTRs hold single bytes instead of wide characters, so the length must be asked in bytes;
// SysStringLen would give half of it. A null BSTR gets a text of its own to keep it apart from an
// empty one.
std::string bytesOf(BSTR text) {
  return text ? std::string(reinterpret_cast<const char *>(text), SysStringByteLen(text)) : "(null)";
}

TEST_F(Zvvb, TextsComeBackAsByteStrings) {
  // The byte count of a returned text is always even here: an odd length takes its terminating NUL
  // along. 7 characters give 8 bytes and 15 give 16, while 8 and 0 stay as they are. The expected
  // strings with a NUL need their length spelled out.
  static const struct {
    const char *name;
    std::string staged;
    std::string expected;
  } cases[] = {
      {"8 characters", "abcdefgh", "abcdefgh"},
      {"7 characters carry their NUL", "abcdefg", std::string("abcdefg\0", 8)},
      {"empty text", "", ""},
      {"15 characters", "fifteen-letters", std::string("fifteen-letters\0", 16)},
  };
  typedef BSTR (*ServerFn)();
  for (const auto &c : cases) {
    ZvStandinStageText("GetConnectedServer", c.staged.data(), static_cast<DWORD>(c.staged.size()));
    BSTR text = entry<ServerFn>("vbGetConnectedServer")();
    EXPECT_EQ(c.expected, bytesOf(text)) << c.name;
    // The caller owns each returned BSTR and has to free it.
    SysFreeString(text);
  }
  // The buffer's address differs from run to run, so only the parts of the line before and after
  // it are compared.
  EXPECT_NE(std::string::npos, history().find("GetConnectedServer(0x")) << history();
  EXPECT_NE(std::string::npos, history().find(", 16)\n")) << history();

  ZvStandinScript("GetConnectedServer", 0, 5);
  EXPECT_EQ(nullptr, entry<ServerFn>("vbGetConnectedServer")());
  EXPECT_EQ(5u, GetLastError());

  ZvStandinStageText("GetUserVariable", "x=1", 3);
  BSTR variable = entry<BSTR (*)(LONG, LPCSTR, LONG, LONG)>("vbGetUserVariable")(1, nullptr, 3, 4);
  EXPECT_EQ(std::string("x=1\0", 4), bytesOf(variable));
  SysFreeString(variable);
  EXPECT_NE(std::string::npos, history().find("GetUserVariable(1, 0x0, 3, 4, 0x")) << history();

  // The date and time pictures pass their three values through.
  for (const char *call : {"GetUserProfileDateStr", "GetUserProfileTimeStr"}) {
    // Reset in each round so that the history begins with the call being checked and can be
    // compared from its first character.
    ZvStandinVbReset();
    ZvStandinStageText(call, "12:30", 5);
    BSTR picture = entry<BSTR (*)(LONG, LONG, LONG)>((std::string("vb") + call).c_str())(1, -2, 3);
    EXPECT_EQ(std::string("12:30\0", 6), bytesOf(picture)) << call;
    SysFreeString(picture);
    // The 13 is the length of "(1, -2, 3, 0x", the part between the function's name and the
    // varying digits of the address.
    EXPECT_EQ(std::string(call) + "(1, -2, 3, 0x", history().substr(0, std::strlen(call) + 13)) << history();
    EXPECT_NE(std::string::npos, history().find(", 256)\n")) << history();
  }

  ZvStandinStageText("GetAccessProfileName", "Staff", 5);
  BSTR profile = entry<BSTR (*)(LONG)>("vbGetAccessProfileName")(2);
  EXPECT_EQ(std::string("Staff\0", 6), bytesOf(profile));
  SysFreeString(profile);
}

// The library reports the length it needs, so one retry is enough: the first call offers 1023
// bytes, the second exactly the 1500 asked for. That length is even, so the text comes back
// without an added NUL, whereas "abc" gets one.
TEST_F(Zvvb, LengthTextsGrowOnce) {
  typedef BSTR (*VariablesFn)(LONG);
  const std::string long1500(1500, 'v');
  ZvStandinStageText("GetUserVariables", long1500.data(), 1500);
  BSTR text = entry<VariablesFn>("vbGetUserVariables")(9);
  EXPECT_EQ(long1500, bytesOf(text));
  SysFreeString(text);
  const std::string calls = history();
  EXPECT_NE(std::string::npos, calls.find(", 1023)\n")) << calls;
  EXPECT_NE(std::string::npos, calls.find(", 1500)\n")) << calls;

  ZvStandinVbReset();
  ZvStandinStageText("GetUserVariables", "abc", 3);
  text = entry<VariablesFn>("vbGetUserVariables")(9);
  EXPECT_EQ(std::string("abc\0", 4), bytesOf(text));
  SysFreeString(text);

  ZvStandinVbReset();
  ZvStandinScript("GetUserVariables", 0, 2);
  EXPECT_EQ(nullptr, entry<VariablesFn>("vbGetUserVariables")(9));
  const std::string calls2 = history();
  // Each call ends its history line with a newline. Error 2 does not mean a short buffer, so
  // trying again would be pointless and the failure is returned at once.
  EXPECT_EQ(1, std::count(calls2.begin(), calls2.end(), '\n')) << "no second call: " << calls2;
}

TEST_F(Zvvb, ProfileTextsGrowInSteps) {
  typedef BSTR (*ProfileFn)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);
  // The library asks for 3,000 bytes: the next buffer has 4,024.
  const std::string text(2999, 'p');
  ZvStandinStageText("ZvGetPrivateProfileString", text.data(), 2999);
  BSTR got = entry<ProfileFn>("vbZvGetPrivateProfileString")(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(text + '\0', bytesOf(got));
  SysFreeString(got);
  const std::string calls = history();
  EXPECT_NE(std::string::npos, calls.find(", 1024, 0x0)\n")) << calls;
  EXPECT_NE(std::string::npos, calls.find(", 4024, 0x0)\n")) << calls;

  ZvStandinScript("ZvGetPrivateProfileSection", 0, 2);
  EXPECT_EQ(nullptr, entry<BSTR (*)(LPCSTR, LPCSTR)>("vbZvGetPrivateProfileSection")(nullptr, nullptr));
}

// Reads the names through the variant's reference, so it sees whatever array that reference holds
// at this moment. The variant must be a by-reference BSTR array; the callers check its type first.
// The lower bound is handed back because Visual Basic code depends on it being 1.
std::vector<std::wstring> namesIn(const VARIANT &v, LONG *lower) {
  std::vector<std::wstring> out;
  SAFEARRAY *array = *V_ARRAYREF(&v);
  LONG upper = 0;
  SafeArrayGetLBound(array, 1, lower);
  SafeArrayGetUBound(array, 1, &upper);
  // For an empty array the upper bound lies one below the lower, so the loop does not run.
  // SafeArrayGetElement makes a copy of each BSTR, which is freed here.
  for (LONG i = *lower; i <= upper; ++i) {
    BSTR name = nullptr;
    SafeArrayGetElement(array, &i, &name);
    out.emplace_back(name, SysStringLen(name));
    SysFreeString(name);
  }
  return out;
}

TEST_F(Zvvb, NameListsBecomeArraysOfBstrs) {
  typedef VARIANT (*NamesFn)();
  ZvStandinStageNames("Sysop\nNew user\nX");
  VARIANT first = entry<NamesFn>("vbGetSecurityProfileNames")();
  ASSERT_EQ(VT_BYREF | VT_ARRAY | VT_BSTR, V_VT(&first));
  LONG lower = 0;
  EXPECT_EQ((std::vector<std::wstring>{L"Sysop", L"New user", L"X"}), namesIn(first, &lower));
  EXPECT_EQ(1, lower);
  EXPECT_NE(std::string::npos, history().find("GetSecurityProfileNames(3, 0x")) << history();

  // A second list replaces the one the first variant refers to; an empty
  // list is an empty array, the names never asked for.
  ZvStandinStageNames("");
  VARIANT second = entry<NamesFn>("vbGetAccessProfileNames")();
  ASSERT_EQ(VT_BYREF | VT_ARRAY | VT_BSTR, V_VT(&second));
  // Both variants refer to the same array pointer inside the DLL. A caller has to copy what it
  // needs before asking for another list, and reading through the first variant now shows the
  // second list.
  EXPECT_EQ(V_ARRAYREF(&first), V_ARRAYREF(&second));
  EXPECT_EQ(std::vector<std::wstring>{}, namesIn(first, &lower)) << "an empty list is an empty array";
  EXPECT_EQ(1, lower);
  EXPECT_EQ(std::string::npos, history().find("GetAccessProfileNames")) << history();

  ZvStandinStageNames("Sysop");
  ZvStandinScript("GetSecurityProfileNames", 0, 5);
  VARIANT failed = entry<NamesFn>("vbGetSecurityProfileNames")();
  EXPECT_EQ(VT_EMPTY, V_VT(&failed));
  EXPECT_EQ(5u, GetLastError());

  // A negative count from the server's count call keeps the code that call left.
  ZvStandinScript("GetAccessProfileCount", -1, 1168);
  VARIANT negative = entry<NamesFn>("vbGetAccessProfileNames")();
  EXPECT_EQ(VT_EMPTY, V_VT(&negative));
  EXPECT_EQ(1168u, GetLastError());
}

TEST_F(Zvvb, FileSearchGivesTheItemsLowHalves) {
  typedef VARIANT (*SearchFn)(LPVOID);
  // The items are 64 bits wide and the array takes their low 32 as signed numbers: 0x100000002
  // becomes 2, and 0xFFFFFFFF becomes -1.
  const uint64_t items[] = {0x100000002ull, 7, 0xFFFFFFFFull};
  ZvStandinStageItems(items, 3);
  VARIANT found = entry<SearchFn>("vbFileSearch")(reinterpret_cast<LPVOID>(0x55));
  ASSERT_EQ(VT_BYREF | VT_ARRAY | VT_VARIANT, V_VT(&found));
  SAFEARRAY *array = *V_ARRAYREF(&found);
  static const LONG expected[] = {2, 7, -1};
  for (LONG i = 1; i <= 3; ++i) {
    VARIANT item;
    // SafeArrayGetElement copies into this variant and may release what it held before, so it must
    // not be left uninitialised.
    VariantInit(&item);
    ASSERT_EQ(S_OK, SafeArrayGetElement(array, &i, &item)) << "item " << i;
    EXPECT_EQ(VT_I4, V_VT(&item)) << "item " << i;
    EXPECT_EQ(expected[i - 1], V_I4(&item)) << "item " << i;
  }
  EXPECT_EQ("FileSearch(0x55, ", history().substr(0, 17));

  ZvStandinScript("FileSearch", 0, 2);
  VARIANT failed = entry<SearchFn>("vbFileSearch")(nullptr);
  EXPECT_EQ(VT_EMPTY, V_VT(&failed));
}

// The failure handle is -1 across the full width. A 32-bit -1 widened without its sign would
// arrive as 4294967295, and a program comparing with -1 would take it for a found file. The second
// call shows that a null data record raises no box.
TEST_F(Zvvb, FindFirstFileGivesTheFailureHandleInAll64Bits) {
  typedef LONG_PTR (*FindFn)(LPCSTR, WIN32_FIND_DATAA *);
  WIN32_FIND_DATAA data;
  std::memset(&data, ' ', sizeof data);
  EXPECT_EQ(-1, entry<FindFn>("vbZvFindFirstFile")("zv:\\no\\such\\*.none", &data));
  EXPECT_EQ(-1, entry<FindFn>("vbZvFindFirstFile")("zv:\\no\\such\\*.none", nullptr));
  EXPECT_EQ(0, box.shown);
}

TEST_F(Zvvb, ChallengeWithoutAConnectionIsANullString) {
  SetLastError(0);
  EXPECT_EQ(nullptr, entry<BSTR (*)()>("vbGetChallengeString")());
  EXPECT_EQ(0x20000002u, GetLastError());
}

// The configuration client, on a thread without a server connection: it
// fails before sending, and the records still come back blank-padded.
TEST_F(Zvvb, ConfigurationCallsWithoutAConnection) {
  records::Door doors[2];
  std::memset(doors, ' ', sizeof doors);
  std::memcpy(doors[0].Name, "Tetris", 6);
  SetLastError(0);
  EXPECT_EQ(0, entry<LONG (*)(LONG, LONG, records::Door *)>("vbRvGetDoors")(1, 2, doors));
  EXPECT_EQ(0x20000002u, GetLastError());
  // The padding on the way back does not depend on the call having succeeded, so the caller's own
  // name is intact after the failure.
  EXPECT_EQ(padded("Tetris", 40, ' '), field(&doors[0], offsetof(records::Door, Name), 40));

  records::FullRigvane rigvane;
  std::memset(&rigvane, ' ', sizeof rigvane);
  EXPECT_EQ(0, entry<LONG (*)(records::FullRigvane *)>("vbRvUpdateRigvane")(&rigvane));
  EXPECT_EQ(0x20000002u, GetLastError());
  // The record went in as nothing but blanks, so the round trip has to reproduce every byte: texts
  // go to NULs and back, and all other fields must stay untouched.
  EXPECT_EQ(std::string(sizeof rigvane, ' '), std::string(reinterpret_cast<char *>(&rigvane), sizeof rigvane));

  WIN32_FIND_DATAA data;
  std::memset(&data, ' ', sizeof data);
  EXPECT_EQ(-1, entry<LONG_PTR (*)(LPCSTR, WIN32_FIND_DATAA *)>("vbRvFindFirstFile")("*", &data));

  VARIANT names = entry<VARIANT (*)(LONG, LONG)>("vbRvGetDoorNames")(1, 3);
  EXPECT_EQ(VT_EMPTY, V_VT(&names));
  EXPECT_EQ(0x20000002u, GetLastError());
  // The group count fails and gives 0: no names are asked for.
  VARIANT groups = entry<VARIANT (*)()>("vbRvGetGroupNames")();
  ASSERT_EQ(VT_BYREF | VT_ARRAY | VT_BSTR, V_VT(&groups));
  LONG lower = 0;
  EXPECT_EQ(std::vector<std::wstring>{}, namesIn(groups, &lower));
  EXPECT_EQ(0, box.shown);
}

TEST_F(Zvvb, ConnectPassesItsArgumentsThrough) {
  typedef LONG (*ConnectFn)(LPVOID, LPVOID, LPVOID, LPVOID);
  ZvStandinScript("ZelvaneServerConnectSpecific", 5, 0);
  // 0x300000000 has bits only above the low 32, so an argument cut to half its width would show up
  // as 0. The scripted 5 comes back as -1, as for the other boolean exports.
  EXPECT_EQ(-1, entry<ConnectFn>("vbZelvaneServerConnectSpecific")(reinterpret_cast<LPVOID>(1), nullptr,
                                                                    reinterpret_cast<LPVOID>(0x300000000ull),
                                                                    reinterpret_cast<LPVOID>(4)));
  EXPECT_EQ("ZelvaneServerConnectSpecific(0x1, 0x0, 0x300000000, 0x4)\n", history());
  ZvStandinScript("ZelvaneServerConnectSpecific", 0, 1726);
  EXPECT_EQ(0, entry<ConnectFn>("vbZelvaneServerConnectSpecific")(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(1726u, GetLastError());

  // No server listens at this endpoint.
  SetLastError(0);
  EXPECT_EQ(0, entry<ConnectFn>("vbZelvaneServerConnect")(const_cast<char *>("ZvvbTestNobodyHere"), nullptr, nullptr,
                                                          nullptr));
  // Here the connection is really attempted; the test asks only that some error code is left, not
  // which one.
  EXPECT_NE(0u, GetLastError());
}

// The server library's find handle has bits above the low 32 set here: a
// wrapper that cut it would lose the search.
TEST_F(Zvvb, FindHandlesKeepAll64Bits) {
  const ServerTestDir dir("zvvb_find");
  dir.mkdir("zv/list");
  for (const char *name : {"a.txt", "b.txt"}) dir.write(std::string("zv/list/") + name, "");

  typedef LONG_PTR (*FindFirstFn)(LPCSTR, WIN32_FIND_DATAA *);
  typedef LONG (*FindNextFn)(LPVOID, WIN32_FIND_DATAA *);
  WIN32_FIND_DATAA data;
  std::memset(&data, ' ', sizeof data);
  const LONG_PTR handle = entry<FindFirstFn>("vbZvFindFirstFile")("zv:\\list\\*.txt", &data);
  ASSERT_NE(-1, handle);
  EXPECT_NE(0u, static_cast<uint64_t>(handle) >> 32) << "the handle's high half did not arrive: " << std::hex << handle;
  EXPECT_EQ(' ', data.cFileName[sizeof data.cFileName - 1]) << "the found name is blank-padded";
  std::vector<std::string> names{std::string(data.cFileName, 5)};

  // Passed back unchanged, the handle finds the second file; cut to its low
  // half it names no search.
  std::memset(&data, ' ', sizeof data);
  // Tried before the proper call, so the search must also survive a refused handle and still
  // deliver its second file.
  EXPECT_EQ(0, entry<FindNextFn>("vbZvFindNextFile")(reinterpret_cast<LPVOID>(handle & 0xFFFFFFFF), &data));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(-1, entry<FindNextFn>("vbZvFindNextFile")(reinterpret_cast<LPVOID>(handle), &data)) << GetLastError();
  names.emplace_back(data.cFileName, 5);
  // The order in which the two files are found is not fixed, so they are sorted before the
  // comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt"}), names);
  EXPECT_TRUE(ZvFindClose(static_cast<ZvFindHandle>(handle)));
}

// zvrig64's find handle is 32 bits: it reaches the caller sign-extended, and
// passes back as its low 32 bits.
LONG WINAPI fakeRvFindFirstFile(LPCSTR, WIN32_FIND_DATAA *) { return static_cast<LONG>(0x80000064u); }
// Set by the fake below and read by the test: the handle as it arrived on the library's side of
// the wrapper.
LONG passedToRvFindNextFile = 0;
BOOL WINAPI fakeRvFindNextFile(LONG handle, WIN32_FIND_DATAA *) {
  passedToRvFindNextFile = handle;
  return TRUE;
}

TEST_F(Zvvb, ConfigurationFindHandlesAreSignExtended) {
  ASSERT_TRUE(PatchImport(zvvb(), "zvrig64.dll", "RvFindFirstFile", reinterpret_cast<void *>(fakeRvFindFirstFile)));
  ASSERT_TRUE(PatchImport(zvvb(), "zvrig64.dll", "RvFindNextFile", reinterpret_cast<void *>(fakeRvFindNextFile)));
  WIN32_FIND_DATAA data;
  std::memset(&data, ' ', sizeof data);
  const LONG_PTR handle = entry<LONG_PTR (*)(LPCSTR, WIN32_FIND_DATAA *)>("vbRvFindFirstFile")("*", &data);
  // 0x80000064 is negative as a 32-bit number: 0x80000000 - 0x64 = 0x7FFFFF9C, hence -0x7FFFFF9C.
  // Widened to 64 bits it must keep that value instead of becoming a large positive one.
  EXPECT_EQ(static_cast<LONG_PTR>(-0x7FFFFF9C), handle);
  EXPECT_EQ(-1, entry<LONG (*)(LPVOID, WIN32_FIND_DATAA *)>("vbRvFindNextFile")(reinterpret_cast<LPVOID>(handle), &data));
  EXPECT_EQ(static_cast<LONG>(0x80000064u), passedToRvFindNextFile);
  // Puts the real exports back, since patched imports outlive the test and later calls through the
  // DLL would reach the fakes.
  for (const char *call : {"RvFindFirstFile", "RvFindNextFile"})
    PatchImport(zvvb(), "zvrig64.dll", call,
                reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("zvrig64.dll"), call)));
}

// A library that claims to have stored more than the buffer it was given:
// the text ends at the buffer.
BOOL WINAPI overclaimingUserVariables(LONG, LPSTR buffer, DWORD size, DWORD *length) {
  // Fills exactly the space offered, without a terminator, and then reports 4,000 bytes more than
  // that.
  std::memset(buffer, 'v', size);
  *length = size + 4000;
  return TRUE;
}

TEST_F(Zvvb, LengthsNeverExceedTheBufferGiven) {
  ASSERT_TRUE(PatchImport(zvvb(), "zvsrv2x64.dll", "GetUserVariables",
                          reinterpret_cast<void *>(overclaimingUserVariables)));
  BSTR text = entry<BSTR (*)(LONG)>("vbGetUserVariables")(9);
  // 1,023 bytes were offered and 5,023 claimed, so the text is cut to 1,023. That length is odd,
  // which adds the one NUL.
  EXPECT_EQ(std::string(1023, 'v') + '\0', bytesOf(text));
  SysFreeString(text);
  PatchImport(zvvb(), "zvsrv2x64.dll", "GetUserVariables", reinterpret_cast<void *>(GetUserVariables));
}

// Lists too large for memory fail with 8 instead of ending the process; the
// result array is null after them.
TEST_F(Zvvb, ListsTooLargeForMemoryFailWithOutOfMemory) {
  // A successful list comes first so that the shared array pointer is not null beforehand; only
  // then does finding it null after the failure show that it was cleared.
  ZvStandinStageNames("Sysop");
  VARIANT earlier = entry<VARIANT (*)()>("vbGetSecurityProfileNames")();
  ASSERT_EQ(VT_BYREF | VT_ARRAY | VT_BSTR, V_VT(&earlier));
  ASSERT_NE(nullptr, *V_ARRAYREF(&earlier));

  SetLastError(0);
  VARIANT doors = entry<VARIANT (*)(LONG, LONG)>("vbRvGetDoorNames")(1, 0x7FFFFFFF);
  EXPECT_EQ(VT_EMPTY, V_VT(&doors));
  // This thread has no connection, so the request itself would have failed with another code.
  // Getting the memory error shows that the array is set up before anything is sent.
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError()) << "not the missing connection's code";
  EXPECT_EQ(nullptr, *V_ARRAYREF(&earlier)) << "ResultArray";

  ZvStandinScript("GetAccessProfileCount", 0x40000000, 0);
  VARIANT profiles = entry<VARIANT (*)()>("vbGetAccessProfileNames")();
  EXPECT_EQ(VT_EMPTY, V_VT(&profiles));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  // The count was accepted but the array for it could not be made, so the names are not requested.
  EXPECT_EQ(std::string::npos, history().find("GetAccessProfileNames")) << history();
}

// Sizes from a library that keeps answering 122: the profile texts grow to
// 1 MiB at most, the length texts try once more only within it, and no size
// wraps; past it the export fails with 122.
TEST_F(Zvvb, TextsGrowOnlyToTheirCap) {
  typedef BSTR (*ProfileFn)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);
  // ZvGetPrivateProfileString(section, key, default, buffer, size, file)
  const auto sizesAsked = [] {
    std::vector<uint64_t> sizes;
    std::istringstream calls(history());
    for (std::string line; std::getline(calls, line);) {
      size_t at = line.find('(');
      for (int i = 0; i < 4 && at != std::string::npos; ++i) at = line.find(", ", at + 1);
      if (at != std::string::npos) sizes.push_back(std::stoull(line.substr(at + 2)));
    }
    return sizes;
  };
  // The next size is the reported one plus 1,024. 1 MiB - 1,024 therefore lands exactly on the cap
  // and is allowed, while one byte over the cap ends it after the first 1,024. In 32 bits
  // 0xFFFFFFFF + 1,024 would wrap to 1,023. A report of 0 must still make the buffer grow until it
  // reaches the cap.
  static const struct {
    const char *name;
    DWORD reported;
    uint64_t lastSize;
  } cases[] = {
      {"asks for nothing more", 0, 1u << 20},
      {"asks for just under the cap", (1u << 20) - 1024, 1u << 20},
      {"asks for a size that would wrap", 0xFFFFFFFF, 1024},
      {"asks for more than the cap", (1u << 20) + 1, 1024},
  };
  for (const auto &c : cases) {
    ZvStandinVbReset();
    ZvStandinStageReportedSize("ZvGetPrivateProfileString", c.reported);
    SetLastError(0);
    EXPECT_EQ(nullptr, entry<ProfileFn>("vbZvGetPrivateProfileString")(nullptr, nullptr, nullptr, nullptr)) << c.name;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError()) << c.name;
    const std::vector<uint64_t> sizes = sizesAsked();
    ASSERT_FALSE(sizes.empty()) << c.name;
    EXPECT_EQ(c.lastSize, sizes.back()) << c.name << ": the last buffer";
    EXPECT_LE(*std::max_element(sizes.begin(), sizes.end()), 1u << 20) << c.name;
    // A minimum step of 1,024 per round keeps the loop finite: from 1,024 up to 1 MiB there can be
    // at most 1,024 calls.
    for (size_t i = 1; i < sizes.size(); ++i)
      ASSERT_GE(sizes[i], sizes[i - 1] + 1024) << c.name << ": round " << i << " did not grow";
  }

  // The length texts have a single retry, and a reported size above the cap rules even that out,
  // so exactly one call is recorded.
  for (DWORD reported : {0xFFFFFFFFu, (1u << 20) + 1}) {
    ZvStandinVbReset();
    ZvStandinStageReportedSize("GetUserVariables", reported);
    EXPECT_EQ(nullptr, entry<BSTR (*)(LONG)>("vbGetUserVariables")(9)) << reported;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError()) << reported;
    const std::string calls = history();
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), '\n')) << "a second call for " << reported << ": " << calls;
  }
}

}  // namespace
