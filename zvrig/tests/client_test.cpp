// zvrig against the stand-in server, through real marshalling: the stand-in
// client library connects, hands the library its slot, and the tests call
// the exports and look at what the server received.
#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "config_session.h"
#include "import_patch.h"
#include "login_digest.h"
#include "zvrig.h"
#include "zvsrv2.h"
#include "zvsrv2_control.h"

namespace {

// The same name is passed to ConfigSession and ZelvaneServerConnect and is put inside the
// "ncalrpc:[...]" binding strings. SlotZeroMeansNotInitialised spells it out in a literal, so a
// new name has to be changed there as well.
const char kEndpoint[] = "ZvrigClientTest";
const char kPassword[] = "test-password";

// Runs first: the library is loaded but nobody initialised it.
TEST(ZvrigNotInitialised, EveryExportFailsWithNoConnection) {
  // This relies on the suite being defined ahead of the Zvrig fixture: googletest runs suites in
  // definition order unless told to shuffle, and the fixture's set-up connects. The 0x5A fill
  // shows whether the failed call wrote to the caller's buffer.
  records::Door doors[1];
  std::memset(doors, 0x5A, sizeof doors);
  // The last error is cleared before each call below. All five calls are expected to leave the
  // same code, so without the reset a value left by the previous one would satisfy the check.
  SetLastError(0);
  EXPECT_FALSE(RvGetDoors(0, 1, doors));
  EXPECT_EQ(GetLastError(), ZVRIG_NO_CONNECTION);
  EXPECT_EQ(reinterpret_cast<uint8_t *>(doors)[0], 0x5A);
  SetLastError(0);
  WIN32_FIND_DATAA find;
  EXPECT_EQ(RvFindFirstFile("zv:\\*", &find), -1);
  EXPECT_EQ(GetLastError(), ZVRIG_NO_CONNECTION);
  SetLastError(0);
  // A return of 0 could also be a valid set of flags, so the last error is what marks this as a
  // failure.
  EXPECT_EQ(RvGetObjectFlags(1, 2), 0);
  EXPECT_EQ(GetLastError(), ZVRIG_NO_CONNECTION);
  SetLastError(0);
  EXPECT_EQ(RvGetFileVolumeCount(), 0);
  EXPECT_EQ(GetLastError(), ZVRIG_NO_CONNECTION);
  SetLastError(0);
  EXPECT_FALSE(RvLogin(kPassword));
  EXPECT_EQ(GetLastError(), ZVRIG_NO_CONNECTION);
}

// The tests share one session, which is made once for the suite. A test that changes the library's
// slot has to reconnect before it ends, because SetUp logs in again but does not connect.
class Zvrig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session = new ConfigSession(kEndpoint, kPassword);
    server = &session->server();
    // An empty error text is how the session reports success. The check comes after both pointers
    // are set, so TearDownTestSuite can delete the session whatever the outcome.
    ASSERT_EQ(session->error(), "");
  }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
    // The server is reached through the session and is not deleted on its own, so both pointers
    // are cleared together.
    server = nullptr;
  }
  void SetUp() override {
    // The fault is cleared first because an earlier test may have left one set, as
    // GroupNamesFetchTheCountFirst does, and the login would then fail with it. The login is
    // repeated because LoginForms ends with the connection refused.
    server->Command("config fault 0");
    ASSERT_TRUE(RvLogin(kPassword)) << GetLastError();
    // Reading the list empties it, so the login just sent does not appear in what the test
    // compares.
    server->Calls();
  }
  // The procedures the server received since the last look, with the
  // request bytes after the context handle.
  std::vector<std::string> calls() { return server->Calls(); }

  static ConfigSession *session;
  static StandinServerProcess *server;
};
ConfigSession *Zvrig::session = nullptr;
StandinServerProcess *Zvrig::server = nullptr;

// Builds the line the server records for a login: procedure 0, then the string's maximum count,
// offset and actual count as little-endian 32-bit values, then the characters and a terminating
// zero. The counts include the terminator, so "ab" gives 03000000 00000000 03000000 616200.
std::string loginOf(const std::string &text) {
  std::string hex;
  char length[9];
  // Just the lowest byte of the count is variable, so the text may have at most 254 characters. A
  // bracketed digest has 34, which gives 35 and therefore "23000000".
  std::snprintf(length, sizeof length, "%02x000000", unsigned(text.size() + 1));
  hex = std::string(length) + "00000000" + length;
  for (unsigned char c : text) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", c);
    hex += h;
  }
  return "call config 0 " + hex + "00";
}

TEST_F(Zvrig, LoginForms) {
  char challenge[80] = {};
  // The challenge is read once and all expected digests are computed from it. The comparisons hold
  // as long as the library gets the same challenge for its own logins during this test.
  ASSERT_TRUE(GetChallengeString(challenge, sizeof challenge));
  char digest[35];
  zvrig::FormatLoginDigest((std::string(challenge) + kPassword).c_str(), digest, 1);
  // This has the shape of a digest but lowercase digits, so it is expected to be hashed behind the
  // challenge like an ordinary password instead of being sent as it stands.
  const std::string lower = "<0123456789abcdef0123456789abcdef>";
  char lowerDigest[35];
  zvrig::FormatLoginDigest((std::string(challenge) + lower).c_str(), lowerDigest, 1);
  // Null and empty text are both expected to come out as the digest of the challenge with nothing
  // appended.
  char challengeOnly[35];
  zvrig::FormatLoginDigest(challenge, challengeOnly, 1);
  const struct {
    const char *name;
    const char *text;
    BOOL ok;
    // An empty string means that the bytes sent are not compared for that case; the number of
    // requests still is.
    std::string sent;
  } cases[] = {
      {"password", kPassword, TRUE, digest},
      {"digest made earlier, sent unchanged", digest, TRUE, digest},
      {"wrong password", "wrong", FALSE, ""},
      {"lowercase digest is a password", lower.c_str(), FALSE, lowerDigest},
      {"null text", nullptr, FALSE, challengeOnly},
      {"empty text", "", FALSE, challengeOnly},
  };
  for (const auto &c : cases) {
    SetLastError(0);
    EXPECT_EQ(RvLogin(c.text), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), 5u) << c.name;
    }
    const std::vector<std::string> got = calls();
    // One request is expected for refused logins too, because the server makes the decision and
    // the library does not hold a bad password back.
    ASSERT_EQ(got.size(), 1u) << c.name;
    if (!c.sent.empty()) {
      EXPECT_EQ(got[0], loginOf(c.sent)) << c.name;
    }
  }
  // Refused until logged in again.
  records::Door door;
  // This depends on the last row of the table being a refused login: the refusal also ends the
  // access that the earlier successful rows had gained. A row added at the end must be refused as
  // well.
  EXPECT_FALSE(RvGetDoors(0, 1, &door));
  EXPECT_EQ(GetLastError(), 5u);
  // Eighty characters are too many even before the challenge is put in front of them.
  const std::string tooLong(80, 'p');
  SetLastError(0);
  // The refused RvGetDoors above may have left an entry in the list, so it is emptied before the
  // check that the long login sent nothing.
  calls();
  EXPECT_FALSE(RvLogin(tooLong.c_str()));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_TRUE(calls().empty()) << "sent a login that did not fit";
}

TEST_F(Zvrig, DoorsAndTheirRequestBytes) {
  // There is room for three doors but two are requested, so the third shows whether the reply was
  // written past the count.
  records::Door doors[3];
  std::memset(doors, 0x5A, sizeof doors);
  ASSERT_TRUE(RvGetDoors(1, 2, doors)) << GetLastError();
  EXPECT_STREQ(doors[0].Name, "Legend of the Red Dragon");
  EXPECT_STREQ(doors[1].Name, "Usurper");
  EXPECT_EQ(reinterpret_cast<uint8_t *>(&doors[2])[0], 0x5A);
  // The body is the first index 1 and the count 2, each as a little-endian 32-bit value. The list
  // is read before RvGetDoorNames is called, so it holds a single entry.
  EXPECT_EQ(calls(), (std::vector<std::string>{"call config 52 0100000002000000"}));

  char names[3][40];
  ASSERT_TRUE(RvGetDoorNames(0, 3, names)) << GetLastError();
  EXPECT_STREQ(names[0], "Tradewars");
  // The names start from index 0 while the doors above started from 1, so the entry that was
  // doors[1] is names[2] here.
  EXPECT_STREQ(names[2], "Usurper");
}

TEST_F(Zvrig, GroupNamesFetchTheCountFirst) {
  // RvGetGroupNames takes no capacity; it asks the server for the count and fills that many rows.
  // The caller must provide enough of them, and eight leaves room for the three that arrive.
  char names[8][24];
  ASSERT_TRUE(RvGetGroupNames(names)) << GetLastError();
  EXPECT_STREQ(names[0], "Sysops");
  EXPECT_STREQ(names[2], "Guests");
  // A "-" stands for a request with an empty body. The 3 in the second request is the count
  // returned by the first.
  EXPECT_EQ(calls(), (std::vector<std::string>{"call config 5 -", "call config 6 03000000"}));
  // The fault stays in force for the calls that follow, so it also covers RvGetObjectFlagsInGroups
  // below. The next test's SetUp removes it.
  server->Command("config fault 1722");
  SetLastError(0);
  EXPECT_FALSE(RvGetGroupNames(names));
  EXPECT_EQ(GetLastError(), 1722u);
  EXPECT_EQ(calls(), (std::vector<std::string>{"call config 5 -"})) << "sent more after a failed count";
  LONG flags[8];
  EXPECT_FALSE(RvGetObjectFlagsInGroups(1, flags));
  EXPECT_EQ(GetLastError(), 1722u);
  // The flags call also asks for the group count first, so a failed count leaves one request and
  // the flags are not asked for.
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(Zvrig, NothingSentForANullPointer) {
  LONG value;
  // The null check happens before any marshalling, so the failure shows up as an error code with
  // no traffic. Both an input record and an output buffer are tried.
  SetLastError(0);
  EXPECT_FALSE(RvAddDoor(nullptr, &value));
  EXPECT_EQ(GetLastError(), 1780u);
  EXPECT_FALSE(RvGetDoors(0, 1, nullptr));
  EXPECT_EQ(GetLastError(), 1780u);
  EXPECT_TRUE(calls().empty()) << "a request left";
}

TEST_F(Zvrig, AddsWriteBackWhereTheServerAnswersWithTheRecord) {
  // The record starts zeroed, so an ObjectId of 42 afterwards can only have come from the reply.
  records::Door door = {};
  std::strcpy(door.Name, "New door");
  LONG index = -1;
  ASSERT_TRUE(RvAddDoor(&door, &index)) << GetLastError();
  EXPECT_EQ(door.ObjectId, 42) << "door not written back";
  EXPECT_EQ(index, 3);
  records::Language language = {};
  std::strcpy(language.Name, "Cesky");
  language.Description[0] = 'x';
  // The copy covers the whole record, so the comparison after the call notices a change in any
  // byte. RvAddLanguage is expected to send its record without writing it back, unlike RvAddDoor.
  records::Language before = language;
  ASSERT_TRUE(RvAddLanguage(&language, &index)) << GetLastError();
  EXPECT_EQ(std::memcmp(&language, &before, sizeof language), 0) << "language changed";
  // The literal 3 is the index the server gave the door. The variable cannot be used here because
  // RvAddLanguage has received it as its output since then.
  ASSERT_TRUE(RvRemoveDoor(3)) << GetLastError();
  EXPECT_FALSE(RvRemoveDoor(30));
}

TEST_F(Zvrig, FindFiles) {
  WIN32_FIND_DATAA find;
  // The structure occupies 320 bytes, but its members end at 318. The fill reveals whether the two
  // bytes of tail padding are overwritten by the reply.
  std::memset(&find, 0x33, sizeof find);
  const LONG handle = RvFindFirstFile("zv:\\file\\*", &find);
  ASSERT_NE(handle, -1) << GetLastError();
  EXPECT_STREQ(find.cFileName, "first.txt");
  EXPECT_EQ(reinterpret_cast<uint8_t *>(&find)[318], 0x33);
  EXPECT_EQ(reinterpret_cast<uint8_t *>(&find)[319], 0x33);
  ASSERT_TRUE(RvFindNextFile(handle, &find)) << GetLastError();
  EXPECT_STREQ(find.cFileName, "second.txt");
  EXPECT_TRUE(RvFindClose(handle));
  // 7 is not a handle this test was given, so closing it has to fail.
  EXPECT_FALSE(RvFindClose(7));
}

// An export that takes a count, called with first 0 (where it has one) and
// the caller's buffer; true when it succeeded.
struct CountCall {
  std::string name;
  std::function<bool(LONG count, void *buffer)> call;
};

template <typename T>
CountCall listCall(const char *name, BOOL(WINAPI *list)(LONG, LONG, T *)) {
  return {name, [list](LONG count, void *buffer) { return list(0, count, static_cast<T *>(buffer)) != FALSE; }};
}

// Every export whose count sizes the caller's buffer.
std::vector<CountCall> countCalls() {
  std::vector<CountCall> calls = {
      {"RvGetMultipleObjectFlags",
       [](LONG count, void *buffer) {
         return RvGetMultipleObjectFlags(1, static_cast<LONG *>(buffer), count, static_cast<LONG *>(buffer)) != FALSE;
       }},
      {"RvSetMultipleObjectFlags",
       [](LONG count, void *buffer) {
         return RvSetMultipleObjectFlags(1, static_cast<LONG *>(buffer), static_cast<LONG *>(buffer), count) != FALSE;
       }},
      listCall("RvGetComputerConfigNames", RvGetComputerConfigNames),
      listCall("RvGetComputerConfigs", RvGetComputerConfigs),
      listCall("RvGetSecurityProfileNames", RvGetSecurityProfileNames),
      listCall("RvGetSecurityProfiles", RvGetSecurityProfiles),
      listCall("RvGetShortConfDescs", RvGetShortConfDescs),
      listCall("RvGetConfDescs", RvGetConfDescs),
      listCall("RvGetConferenceGroups", RvGetConferenceGroups),
      listCall("RvGetConferenceGroupBits", RvGetConferenceGroupBits),
      listCall("RvSetConferenceGroupBits", RvSetConferenceGroupBits),
      listCall("RvGetShortFileAreas", RvGetShortFileAreas),
      listCall("RvGetFileAreas", RvGetFileAreas),
      listCall("RvGetFileVolumeNames", RvGetFileVolumeNames),
      listCall("RvGetFileVolumes", RvGetFileVolumes),
      listCall("RvGetFileGroups", RvGetFileGroups),
      listCall("RvGetFileGroupBits", RvGetFileGroupBits),
      listCall("RvSetFileGroupBits", RvSetFileGroupBits),
      listCall("RvGetDoorNames", RvGetDoorNames),
      listCall("RvGetDoors", RvGetDoors),
      listCall("RvGetLanguages", RvGetLanguages),
      listCall("RvGetShortModemProfiles", RvGetShortModemProfiles),
      listCall("RvGetNodeConfigs", RvGetNodeConfigs),
  };
#ifdef _WIN64
  // zvvb over this library: its name lists count for themselves, its record
  // lists hand the count on. (Its vbGetMultipleObjectsById and vbGetNodeInfos
  // hand theirs to the server client library, whose rule it is.)
  HMODULE zvvb = LoadLibraryA("zvvb.dll");
  EXPECT_NE(nullptr, zvvb) << "LoadLibrary(zvvb.dll): " << GetLastError();
  if (!zvvb) return calls;
  for (const char *name : {"vbRvGetComputerConfigNames", "vbRvGetSecurityProfileNames", "vbRvGetFileVolumeNames",
                           "vbRvGetDoorNames"}) {
    auto names = reinterpret_cast<VARIANT (*)(LONG, LONG)>(reinterpret_cast<void *>(GetProcAddress(zvvb, name)));
    calls.push_back({name, [names](LONG count, void *) {
                       if (!names) return false;
                       VARIANT result = names(0, count);
                       return V_VT(&result) != VT_EMPTY;
                     }});
  }
  for (const char *name : {"vbRvGetSecurityProfiles", "vbRvGetComputerConfigs", "vbRvGetShortConfDescs",
                           "vbRvGetConfDescs", "vbRvGetConferenceGroups", "vbRvGetShortFileAreas", "vbRvGetFileAreas",
                           "vbRvGetFileGroups", "vbRvGetFileVolumes", "vbRvGetDoors", "vbRvGetLanguages",
                           "vbRvGetShortModemProfiles", "vbRvGetNodeConfigs"}) {
    auto list =
        reinterpret_cast<LONG (*)(LONG, LONG, void *)>(reinterpret_cast<void *>(GetProcAddress(zvvb, name)));
    calls.push_back({name, [list](LONG count, void *buffer) { return list && list(0, count, buffer) == -1; }});
  }
#endif
  return calls;
}

// A negative count is refused with 87 before anything is sent, the buffer
// left as it was; a count of 0 goes through. (The Set...Count exports send
// their count as a value to the server, which judges it.)
TEST_F(Zvrig, NegativeCountsAreRefusedBeforeAnythingIsSent) {
  // Room for one record of any kind, blank as a Visual Basic caller leaves it.
  std::vector<uint8_t> buffer(4096, ' ');
  const std::vector<uint8_t> blank = buffer;
  for (const CountCall &c : countCalls()) {
    for (LONG count : {-1L, LONG(INT32_MIN)}) {
      const std::string name = c.name + ", count " + std::to_string(count);
      SetLastError(0);
      EXPECT_FALSE(c.call(count, buffer.data())) << name;
      EXPECT_EQ(GetLastError(), 87u) << name;
      EXPECT_TRUE(calls().empty()) << name << ": a request was sent";
      EXPECT_TRUE(buffer == blank) << name << ": the buffer was written";
    }
    EXPECT_TRUE(c.call(0, buffer.data())) << c.name << ", count 0: " << GetLastError();
    calls();
  }
}

TEST_F(Zvrig, OversizedCountsAreRefusedBeforeAnythingIsSent) {
  LONG longs[2] = {1, 2};
  // 2^30 and more 4-byte values do not fit in one request, and on a 32-bit
  // build their size wraps.
  const struct {
    const char *name;
    std::function<BOOL()> call;
  } cases[] = {
      {"RvSetMultipleObjectFlags, 2^30 values", [&] { return RvSetMultipleObjectFlags(1, longs, longs, 1 << 30); }},
      {"RvGetMultipleObjectFlags, 2^31 - 1 values",
       [&] { return RvGetMultipleObjectFlags(1, longs, INT32_MAX, longs); }},
  };
  for (const auto &c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(GetLastError(), 87u) << c.name;
    EXPECT_TRUE(calls().empty()) << c.name << ": a request was sent";
  }
  EXPECT_EQ(longs[0], 1);
  EXPECT_EQ(longs[1], 2);
}

// Carries the outcome back from the thread. The error has to travel with it because the last error
// belongs to the thread that made the call.
struct Result {
  BOOL ok;
  DWORD error;
};

DWORD WINAPI callOnAnotherThread(void *p) {
  records::Door d;
  auto *r = static_cast<Result *>(p);
  // This thread has neither connected nor logged in. The error is read straight after the call,
  // before anything else on the thread can replace it.
  r->ok = RvGetDoors(0, 1, &d);
  r->error = GetLastError();
  return 0;
}

TEST_F(Zvrig, FaultsAndThreadsWithoutAConnection) {
  server->Command("config fault 1722");
  records::Door door;
  SetLastError(0);
  EXPECT_FALSE(RvGetDoors(0, 1, &door));
  EXPECT_EQ(GetLastError(), 1722u);
  SetLastError(0);
  // RvGetObjectFlags has no separate way to report a failed request: the status takes the place of
  // the flags and the last error stays at 0. A caller cannot tell status 1722 from flags with that
  // value.
  EXPECT_EQ(RvGetObjectFlags(1, 2), 1722) << "the status comes back as the flags";
  EXPECT_EQ(GetLastError(), 0u) << "RvGetObjectFlags set a last error";
  // The fault has to be gone before the thread starts, or its failure could be put down to the
  // fault and not to the absent connection.
  server->Command("config fault 0");

  // It starts with values opposite to the expected ones, so a thread that did not run cannot pass
  // the checks.
  Result result = {TRUE, 0};
  HANDLE thread = CreateThread(nullptr, 0, callOnAnotherThread, &result, 0, nullptr);
  // The result lives on this function's stack, so the thread must finish before it is read or goes
  // out of scope.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, ZVRIG_NO_CONNECTION);
}

TEST_F(Zvrig, SlotZeroMeansNotInitialised) {
  // Initialising with slot 0 reports success, yet later calls behave as if there were no
  // connection.
  EXPECT_EQ(ZelvaneDllInitialize("ncalrpc:[ZvrigClientTest]", 0), 1);
  records::Door door;
  EXPECT_FALSE(RvGetDoors(0, 1, &door));
  EXPECT_EQ(GetLastError(), ZVRIG_NO_CONNECTION);
  // Connecting again replaces slot 0 with a real one, and the new connection needs its own login.
  // Later tests depend on this, since SetUp does not connect.
  ASSERT_TRUE(ZelvaneServerConnect(kEndpoint)) << GetLastError();
  ASSERT_TRUE(RvLogin(kPassword)) << GetLastError();
  EXPECT_TRUE(RvGetDoors(0, 1, &door)) << GetLastError();
}

// The bindings zvrig makes and frees, seen through its import table.
std::vector<RPC_BINDING_HANDLE> bindingsMade, bindingsFreed;

RPC_STATUS RPC_ENTRY recordingBindingFromString(RPC_CSTR text, RPC_BINDING_HANDLE *binding) {
  // Just zvrig's import entry is redirected, so this call from the test program still reaches the
  // real RPC function and does not come back here.
  const RPC_STATUS s = RpcBindingFromStringBindingA(text, binding);
  if (s == RPC_S_OK) bindingsMade.push_back(*binding);
  return s;
}

RPC_STATUS RPC_ENTRY recordingBindingFree(RPC_BINDING_HANDLE *binding) {
  // The handle is recorded before the real call because RpcBindingFree sets it to null.
  bindingsFreed.push_back(*binding);
  return RpcBindingFree(binding);
}

TEST_F(Zvrig, AnotherInitialisationFreesTheBindingItReplaces) {
  // The library's file name depends on whether the build is 64-bit or 32-bit. GetModuleHandleA
  // looks up the module already loaded, which is the one whose imports must be patched.
  HMODULE zvrig = GetModuleHandleA(sizeof(void *) == 8 ? "zvrig64.dll" : "zvrig.dll");
  ASSERT_NE(zvrig, nullptr);
  ASSERT_TRUE(PatchImport(zvrig, "rpcrt4.dll", "RpcBindingFromStringBindingA",
                          reinterpret_cast<void *>(recordingBindingFromString)));
  ASSERT_TRUE(PatchImport(zvrig, "rpcrt4.dll", "RpcBindingFree", reinterpret_cast<void *>(recordingBindingFree)));
  const std::string binding = std::string("ncalrpc:[") + kEndpoint + "]";
  const struct {
    const char *name;
    const char *binding;
    int result;
    // The first step frees a binding that was made before the patch, so it counts as freed but not
    // as made. The unusable binding must leave both totals at 2, which means that the binding in
    // use is kept when a new one cannot be made.
    size_t made, freed;  // totals afterwards
  } steps[] = {
      {"first", binding.c_str(), 1, 1, 1},  // replaces the one the connection made
      {"second", binding.c_str(), 1, 2, 2},
      {"unusable binding", "ncalrpc:[unterminated", 0, 2, 2},
      {"third", binding.c_str(), 1, 3, 3},
  };
  for (const auto &step : steps) {
    EXPECT_EQ(ZelvaneDllInitialize(step.binding, 1), step.result) << step.name;
    EXPECT_EQ(bindingsMade.size(), step.made) << step.name;
    EXPECT_EQ(bindingsFreed.size(), step.freed) << step.name;
  }
  // The sizes are asserted because the lines below index into both lists.
  ASSERT_EQ(bindingsMade.size(), 3u);
  ASSERT_EQ(bindingsFreed.size(), 3u);
  // Each initialisation freed exactly the binding of the one before it.
  EXPECT_EQ(bindingsFreed[1], bindingsMade[0]);
  // The failed initialisation came between these two, so the second binding must have survived it
  // and been freed by the third.
  EXPECT_EQ(bindingsFreed[2], bindingsMade[1]);
  EXPECT_NE(bindingsFreed[0], nullptr);
  EXPECT_NE(bindingsFreed[0], bindingsMade[2]) << "freed the binding it keeps";

  // The real functions go back in before reconnecting, so that binding is not recorded in the
  // lists.
  PatchImport(zvrig, "rpcrt4.dll", "RpcBindingFromStringBindingA", reinterpret_cast<void *>(RpcBindingFromStringBindingA));
  PatchImport(zvrig, "rpcrt4.dll", "RpcBindingFree", reinterpret_cast<void *>(RpcBindingFree));
  ASSERT_TRUE(ZelvaneServerConnect(kEndpoint)) << GetLastError();  // the real slot again
}

// The bindings zvrig holds, as seen through its import table from every
// thread: a free of a binding it does not hold (freed already) is counted
// and not passed on.
struct BindingLedger {
  // Guards the set and the counters, since zvrig makes and frees bindings from several threads at
  // the same time.
  std::mutex mutex;
  std::set<RPC_BINDING_HANDLE> held;
  size_t made = 0, freed = 0, strayFrees = 0;
} ledger;

RPC_STATUS RPC_ENTRY ledgerBindingFromString(RPC_CSTR text, RPC_BINDING_HANDLE *binding) {
  const RPC_STATUS s = RpcBindingFromStringBindingA(text, binding);
  if (s == RPC_S_OK) {
    // The binding is entered before zvrig receives it, so no thread can free it before the ledger
    // knows about it.
    std::lock_guard<std::mutex> lock(ledger.mutex);
    ledger.held.insert(*binding);
    ++ledger.made;
  }
  return s;
}

RPC_STATUS RPC_ENTRY ledgerBindingFree(RPC_BINDING_HANDLE *binding) {
  {
    std::lock_guard<std::mutex> lock(ledger.mutex);
    // The entry is removed before the real free. Afterwards the RPC library could hand the same
    // handle value to another thread, and a late removal would delete that thread's new entry.
    if (ledger.held.erase(*binding) == 0) {
      ++ledger.strayFrees;
      *binding = nullptr;
      return RPC_S_INVALID_BINDING;
    }
    ++ledger.freed;
  }
  return RpcBindingFree(binding);
}

// WaitForMultipleObjects accepts at most 64 handles, which limits this number. The flag values in
// checkRound also use a factor of 8 that has to keep up with it.
constexpr int kThreads = 8;
constexpr int kRounds = 1000;

// One thread: its own connection, then rounds of initialisation and calls,
// each result checked. failure names the first wrong one.
struct Worker {
  // Selects the object kind and the flag values in checkRound, so that no two threads work on the
  // same objects.
  int index;
  std::string failure;
};

// Returns an empty string when the round's call gave the right answer, otherwise a description.
// The round number modulo 4 picks the call, so each of the four kinds runs 250 times in 1000
// rounds.
std::string checkRound(int thread, int round) {
  char names[3][24];
  records::Door doors[2];
  const LONG kind = 500 + thread;
  switch (round % 4) {
    case 0: {
      const LONG n = RvGetGroupCount();
      return n == 3 ? "" : "RvGetGroupCount gave " + std::to_string(n) + ", error " + std::to_string(GetLastError());
    }
    case 1: {
      // The value is unique to a thread and round: round 5 on thread 3 gives 43. A reply delivered
      // to the wrong thread would therefore show up as a mismatch.
      const LONG flags = round * 8 + thread;
      if (!RvSetObjectFlags(kind, round, flags)) return "RvSetObjectFlags failed with " + std::to_string(GetLastError());
      const LONG got = RvGetObjectFlags(kind, round);
      return got == flags ? "" : "RvGetObjectFlags gave " + std::to_string(got) + " for " + std::to_string(flags);
    }
    case 2:
      if (!RvGetDoors(1, 2, doors)) return "RvGetDoors failed with " + std::to_string(GetLastError());
      return std::string(doors[0].Name) == "Legend of the Red Dragon" && std::string(doors[1].Name) == "Usurper"
                 ? ""
                 : "RvGetDoors gave " + std::string(doors[0].Name);
    default:
      if (!RvGetGroupNames(names)) return "RvGetGroupNames failed with " + std::to_string(GetLastError());
      return std::string(names[0]) == "Sysops" && std::string(names[2]) == "Guests" ? ""
                                                                                 : "RvGetGroupNames gave " + std::string(names[0]);
  }
}

DWORD WINAPI work(void *p) {
  Worker &worker = *static_cast<Worker *>(p);
  if (!ZelvaneServerConnect(kEndpoint)) {
    worker.failure = "connect: " + std::to_string(GetLastError());
    return 0;
  }
  if (!RvLogin(kPassword)) {
    worker.failure = "login: " + std::to_string(GetLastError());
    return 0;
  }
  const std::string binding = std::string("ncalrpc:[") + kEndpoint + "]";
  // The slot is read after connecting and on the same thread, because it is this thread's own
  // connection that the rounds must go on using.
  const DWORD slot = ZvStandinConnectionSlot();
  // The loop ends at the first failure, so a later one cannot overwrite its message. A thread that
  // stops early also leaves the ledger's total short.
  for (int round = 0; round < kRounds && worker.failure.empty(); ++round) {
    if (ZelvaneDllInitialize(binding.c_str(), slot) != 1) {
      worker.failure = "ZelvaneDllInitialize failed in round " + std::to_string(round);
      break;
    }
    const std::string wrong = checkRound(worker.index, round);
    if (!wrong.empty()) worker.failure = "round " + std::to_string(round) + ": " + wrong;
  }
  return 0;
}

TEST_F(Zvrig, ThreadsThatInitialiseAndCallAtOnce) {
  HMODULE zvrig = GetModuleHandleA(sizeof(void *) == 8 ? "zvrig64.dll" : "zvrig.dll");
  ASSERT_NE(zvrig, nullptr);
  ASSERT_TRUE(PatchImport(zvrig, "rpcrt4.dll", "RpcBindingFromStringBindingA",
                          reinterpret_cast<void *>(ledgerBindingFromString)));
  ASSERT_TRUE(PatchImport(zvrig, "rpcrt4.dll", "RpcBindingFree", reinterpret_cast<void *>(ledgerBindingFree)));
  // The binding made before the patch is freed by the first initialisation
  // through it: from then on the ledger knows every binding zvrig holds.
  ASSERT_TRUE(ZelvaneServerConnect(kEndpoint)) << GetLastError();
  {
    // The connect above freed a binding the ledger had not seen, which counted as a stray.
    // Clearing the counters leaves one held binding and zero totals, the starting point for the
    // sums below.
    std::lock_guard<std::mutex> lock(ledger.mutex);
    ledger.strayFrees = 0;
    ledger.made = ledger.freed = 0;
  }
  Worker workers[kThreads];
  HANDLE threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    workers[i].index = i;
    threads[i] = CreateThread(nullptr, 0, work, &workers[i], 0, nullptr);
    ASSERT_NE(threads[i], nullptr);
  }
  // The workers and the array of handles are local, so all threads must have ended before they are
  // used or released.
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);
  for (const Worker &worker : workers) EXPECT_EQ(worker.failure, "") << "thread " << worker.index;

  // The imports are restored after the threads have ended, so all their bindings go through the
  // ledger.
  PatchImport(zvrig, "rpcrt4.dll", "RpcBindingFromStringBindingA", reinterpret_cast<void *>(RpcBindingFromStringBindingA));
  PatchImport(zvrig, "rpcrt4.dll", "RpcBindingFree", reinterpret_cast<void *>(RpcBindingFree));
  std::lock_guard<std::mutex> lock(ledger.mutex);
  EXPECT_EQ(ledger.strayFrees, 0u) << "a binding was freed twice";
  // That is 8 threads times 1001 initialisations, 8008 in all. Each one adds a binding and frees
  // the one before it, so the totals are equal and the one held at the start is replaced by one
  // held at the end.
  EXPECT_EQ(ledger.made, size_t(kThreads) * (kRounds + 1)) << "every connect and round initialises once";
  EXPECT_EQ(ledger.freed, ledger.made) << "each replaced binding freed once";
  EXPECT_EQ(ledger.held.size(), 1u) << "zvrig keeps exactly its latest binding";
  // Discards the thousands of requests the threads have sent.
  calls();
}

}  // namespace
