// zvfront.dll against the stand-in server, in the three situations a
// front-end mailer can load it in: no server, a server that owns its
// up-event but does not listen, and a server that listens. The library
// binds only while it is loaded, so each test loads it itself; each group
// runs in a Wine process of its own (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "fe_interface.h"
#include "hex_dump.h"
#include "standin_server_process.h"
#include "zvguard.h"
#include "import_patch.h"

namespace {

// GetProcAddress with the export's own type.
template <typename F>
F Export(HMODULE module, const char *name) {
  // Going through void * avoids a direct cast between unrelated function pointer types. A missing
  // export comes out null, which Frontend::loaded() reports.
  return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// The endpoint must match the library's string binding, ncalrpc:[Zvfront], or the load would find
// nothing listening.
const std::vector<std::string> kListening = {"--up-event", "--endpoint", "Zvfront", "--serve", "frontend"};
const std::vector<std::string> kNotListening = {"--up-event"};

// The name is spelled out here and has to stay equal to the library's kUpEventName. The probe
// closes its handle, since a named event lives as long as a handle to it is open.
bool UpEventExists() {
  HANDLE h = OpenEventA(SYNCHRONIZE, FALSE, "Zelvane.OnlineUpEvent");
  if (!h) return false;
  CloseHandle(h);
  return true;
}

// The server logs no bytes as "-".
std::string Hex(const void *data, size_t size) { return size ? HexOf(data, size) : "-"; }

std::string Code(DWORD code) {
  // The longest text is "4294967295 (0xffffffff)", 23 characters and the NUL, so it fits.
  char text[32];
  snprintf(text, sizeof text, "%lu (0x%lx)", static_cast<unsigned long>(code), static_cast<unsigned long>(code));
  return text;
}

// RpcBindingFree as zvfront.dll calls it, counted through its import table.
struct {
  // Frontend::Unload() resets both fields right before FreeLibrary, so its result covers the
  // unload alone.
  int calls;
  bool handle_was_set;
} binding_free;

// Only the library's import table is patched, so the call below reaches the real RpcBindingFree
// and does not recurse.
RPC_STATUS RPC_ENTRY CountingBindingFree(RPC_BINDING_HANDLE *binding) {
  ++binding_free.calls;
  // Read before the real call, which sets the handle to null on success.
  binding_free.handle_was_set = binding && *binding;
  return RpcBindingFree(binding);
}

// zvfront.dll loaded for one test, its exports, and its unload.
class Frontend {
 public:
  // The import is patched once LoadLibraryA has returned, so a binding freed during the load is
  // not counted. If the load fails, the pointers stay null and patched_ stays false.
  Frontend() {
    module_ = LoadLibraryA("zvfront.dll");
    if (!module_) return;
    IsAvailable = Export<BOOL(WINAPI *)()>(module_, "zvFeIsAvailable");
    SetStatus = Export<BOOL(WINAPI *)(LONG, char *, LONG)>(module_, "zvFeSetStatus");
    Connect = Export<BOOL(WINAPI *)(LONG, FeConnectRecord *)>(module_, "zvFeConnect");
    RawSetStatus = Export<LONG(WINAPI *)(LONG, char *, LONG)>(module_, "FeSetStatus");
    RawConnect = Export<LONG(WINAPI *)(LONG, FeConnectRecord *)>(module_, "FeConnect");
    patched_ = PatchImport(module_, "rpcrt4.dll", "RpcBindingFree", reinterpret_cast<void *>(CountingBindingFree));
  }
  // Covers tests that leave early through an ASSERT; after an explicit Unload() it does nothing,
  // as module_ is null.
  ~Frontend() { Unload(); }
  // Has to hold before a test calls through the pointers. The patch counts too: without it
  // Unload() would return 0 whatever the library did.
  bool loaded() const { return module_ && IsAvailable && SetStatus && Connect && RawSetStatus && RawConnect && patched_; }
  // Unloads the library; returns how often it freed a binding then.
  int Unload() {
    if (!module_) return 0;
    binding_free = {};
    // DllMain sees the detach only when the last reference goes, and runs inside this call, so the
    // count is final afterwards. With two Frontends alive at once, the first unload would count 0.
    FreeLibrary(module_);
    module_ = nullptr;
    return binding_free.calls;
  }

  // Unload() leaves these pointers set although their code is gone, so none may be called after
  // it.
  BOOL(WINAPI *IsAvailable)() = nullptr;
  BOOL(WINAPI *SetStatus)(LONG, char *, LONG) = nullptr;
  BOOL(WINAPI *Connect)(LONG, FeConnectRecord *) = nullptr;
  LONG(WINAPI *RawSetStatus)(LONG, char *, LONG) = nullptr;
  LONG(WINAPI *RawConnect)(LONG, FeConnectRecord *) = nullptr;

 private:
  HMODULE module_ = nullptr;
  bool patched_ = false;
};

struct Outcome {
  BOOL result;
  DWORD last_error;
};

Outcome SetStatusOutcome(Frontend &fe, LONG a, char *text, LONG b) {
  // The marker shows whether the export sets the last error at all: a success has to overwrite it
  // with 0.
  SetLastError(0xdead);
  BOOL r = fe.SetStatus(a, text, b);
  return {r, GetLastError()};
}

Outcome ConnectOutcome(Frontend &fe, LONG a, FeConnectRecord *record) {
  SetLastError(0xdead);
  BOOL r = fe.Connect(a, record);
  return {r, GetLastError()};
}

// Fills the whole record so that shifted, swapped or lost bytes show up in a comparison. The low
// byte of i * 7 + seed repeats every 256 bytes, and the XOR with i >> 8 sets those stretches
// apart: with seed 1, byte 0 is 1, but byte 256 is 1 ^ 1 = 0.
FeConnectRecord PatternRecord(unsigned seed) {
  FeConnectRecord record;
  auto *bytes = reinterpret_cast<unsigned char *>(&record);
  for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>((i * 7 + seed) ^ (i >> 8));
  return record;
}

// Not const, because the exports take a char *.
char hello[] = "hello";

// The calls of a library that has no binding: all fail with the invalid-
// binding status and nothing reaches the server.
void ExpectUnboundCalls(Frontend &fe, StandinServerProcess &server) {
  FeConnectRecord record = PatternRecord(1);
  Outcome s = SetStatusOutcome(fe, 1, hello, 2);
  EXPECT_FALSE(s.result);
  EXPECT_EQ(Code(s.last_error), Code(RPC_S_INVALID_BINDING)) << "zvFeSetStatus";
  Outcome c = ConnectOutcome(fe, 1, &record);
  EXPECT_FALSE(c.result);
  EXPECT_EQ(Code(c.last_error), Code(RPC_S_INVALID_BINDING)) << "zvFeConnect";
  // The raw exports raise the fault, so they run under the guard, which hands back the code
  // instead of letting the exception end the test.
  ZvGuardResult raw = ZvGuardInvoke([&] { return fe.RawConnect(1, &record); });
  EXPECT_TRUE(raw.caught) << "raw FeConnect returned " << raw.value;
  EXPECT_EQ(Code(raw.code), Code(RPC_S_INVALID_BINDING)) << "raw FeConnect";
  raw = ZvGuardInvoke([&] { return fe.RawSetStatus(1, hello, 2); });
  EXPECT_TRUE(raw.caught) << "raw FeSetStatus returned " << raw.value;
  EXPECT_EQ(Code(raw.code), Code(RPC_S_INVALID_BINDING)) << "raw FeSetStatus";
  // This proves something only while the server is listening, so callers pass one that is up and
  // ready.
  EXPECT_EQ(server.Calls(), std::vector<std::string>{}) << "a call reached the server";
}

// Pins down that binding is tried at load only. A server that starts later makes IsAvailable true,
// as that export looks just for the event, while the calls still fail.
TEST(NoUpEventAtLoad, StaysUnboundWhenTheServerComesUpLater) {
  ASSERT_FALSE(UpEventExists()) << "an up-event is left over from elsewhere";
  Frontend fe;
  ASSERT_TRUE(fe.loaded());
  SetLastError(0xdead);
  EXPECT_FALSE(fe.IsAvailable());

  StandinServerProcess server(kListening);
  ASSERT_TRUE(server.ready()) << server.startup_error();
  EXPECT_TRUE(fe.IsAvailable());
  ExpectUnboundCalls(fe, server);
  EXPECT_EQ(fe.Unload(), 0) << "unloading an unbound library freed a binding";
}

// Takes FeOpenBinding to its last gate: the event exists and a handle is made, but the listening
// query fails and the handle is freed again.
TEST(NotListeningAtLoad, DropsTheBindingAtLoad) {
  ASSERT_FALSE(UpEventExists()) << "an up-event is left over from elsewhere";
  // Declared outside the block so that the library outlives the idle server.
  std::unique_ptr<Frontend> fe;
  {
    StandinServerProcess idle(kNotListening);
    ASSERT_TRUE(idle.ready()) << idle.startup_error();
    fe = std::make_unique<Frontend>();
    ASSERT_TRUE(fe->loaded());
    EXPECT_TRUE(fe->IsAvailable());
    ASSERT_TRUE(idle.Stop());
  }
  // A binding kept from the load would reach this server.
  StandinServerProcess server(kListening);
  ASSERT_TRUE(server.ready()) << server.startup_error();
  ExpectUnboundCalls(*fe, server);
  // The free at load came before the import was patched, so only a second one could be counted
  // here.
  EXPECT_EQ(fe->Unload(), 0) << "the binding dropped at load was freed again at unload";
}

// Holds a library that was loaded while a listening server was up. The server has to be ready
// before the Frontend is made, since the library binds only during its load.
class Bound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(UpEventExists()) << "an up-event is left over from elsewhere";
    server_ = std::make_unique<StandinServerProcess>(kListening);
    ASSERT_TRUE(server_->ready()) << server_->startup_error();
    fe_ = std::make_unique<Frontend>();
    ASSERT_TRUE(fe_->loaded());
  }
  // The library goes first, so that it unloads while its server is still there. Both resets also
  // cope with null pointers, left when SetUp stopped at an ASSERT.
  void TearDown() override {
    fe_.reset();
    server_.reset();
  }
  void Command(const std::string &line) { ASSERT_EQ(server_->Command(line), "ok") << line; }

  std::unique_ptr<StandinServerProcess> server_;
  std::unique_ptr<Frontend> fe_;
};

TEST_F(Bound, TheServersStatusIsTheResult) {
  EXPECT_TRUE(fe_->IsAvailable());
  // 0 is the one success. The last value checks that all 32 bits survive the signed return type:
  // 0xffffffff comes back as LONG -1 and must convert to the same DWORD.
  const DWORD statuses[] = {0, 5, RPC_S_CALL_FAILED, 0x20000002, 0xffffffff};
  for (DWORD status : statuses) {
    Command("frontend status " + std::to_string(status));
    FeConnectRecord record = PatternRecord(status);
    Outcome s = SetStatusOutcome(*fe_, 1, hello, 2);
    EXPECT_EQ(s.result, status == 0) << "zvFeSetStatus, server status " << Code(status);
    EXPECT_EQ(Code(s.last_error), Code(status)) << "zvFeSetStatus";
    Outcome c = ConnectOutcome(*fe_, 3, &record);
    EXPECT_EQ(c.result, status == 0) << "zvFeConnect, server status " << Code(status);
    EXPECT_EQ(Code(c.last_error), Code(status)) << "zvFeConnect";
    ZvGuardResult raw = ZvGuardInvoke([&] { return fe_->RawConnect(4, &record); });
    // A status is a plain return value even when it equals an RPC error code, so RPC_S_CALL_FAILED
    // must not raise anything here.
    EXPECT_FALSE(raw.caught) << "raw FeConnect raised " << Code(raw.code);
    EXPECT_EQ(Code(static_cast<DWORD>(raw.value)), Code(status)) << "raw FeConnect";
    raw = ZvGuardInvoke([&] { return fe_->RawSetStatus(5, hello, 6); });
    EXPECT_FALSE(raw.caught) << "raw FeSetStatus raised " << Code(raw.code);
    EXPECT_EQ(Code(static_cast<DWORD>(raw.value)), Code(status)) << "raw FeSetStatus";
    // Two guarded and two raw calls. The expected number stays 4 in each round, so the log has to
    // start afresh every time.
    EXPECT_EQ(server_->Calls().size(), 4u) << "server status " << Code(status);
  }
}

// Unlike a status, a fault surfaces as an exception in the client: the raw export lets it through,
// and the guarded one turns it into FALSE with the code as last error.
TEST_F(Bound, ServerFaultsBecomeTheStatus) {
  const DWORD faults[] = {5, RPC_S_CALL_FAILED, RPC_S_PROCNUM_OUT_OF_RANGE, 0xE0001234};
  for (DWORD fault : faults) {
    Command("frontend fault " + std::to_string(fault));
    FeConnectRecord record = PatternRecord(fault);
    Outcome s = SetStatusOutcome(*fe_, 1, hello, 2);
    EXPECT_FALSE(s.result) << "zvFeSetStatus, fault " << Code(fault);
    EXPECT_EQ(Code(s.last_error), Code(fault)) << "zvFeSetStatus";
    Outcome c = ConnectOutcome(*fe_, 3, &record);
    EXPECT_FALSE(c.result) << "zvFeConnect, fault " << Code(fault);
    EXPECT_EQ(Code(c.last_error), Code(fault)) << "zvFeConnect";
    ZvGuardResult raw = ZvGuardInvoke([&] { return fe_->RawConnect(4, &record); });
    EXPECT_TRUE(raw.caught) << "raw FeConnect returned " << raw.value;
    EXPECT_EQ(Code(raw.code), Code(fault)) << "raw FeConnect";
  }
  // Fault 0 switches the faults off; the next call must succeed over the same binding.
  Command("frontend fault 0");
  EXPECT_TRUE(SetStatusOutcome(*fe_, 1, hello, 2).result) << "no recovery after the faults";
}

// The binding is good here, so the exports' own check passes and the refusal comes from the RPC
// layer, before anything is sent.
TEST_F(Bound, NullPointersAreRefusedWithoutReachingTheServer) {
  Outcome s = SetStatusOutcome(*fe_, 1, nullptr, 2);
  EXPECT_FALSE(s.result);
  EXPECT_EQ(Code(s.last_error), Code(RPC_X_NULL_REF_POINTER)) << "zvFeSetStatus with a null text";
  Outcome c = ConnectOutcome(*fe_, 1, nullptr);
  EXPECT_FALSE(c.result);
  EXPECT_EQ(Code(c.last_error), Code(RPC_X_NULL_REF_POINTER)) << "zvFeConnect with a null record";
  ZvGuardResult raw = ZvGuardInvoke([&] { return fe_->RawSetStatus(1, nullptr, 2); });
  EXPECT_TRUE(raw.caught) << "raw FeSetStatus returned " << raw.value;
  EXPECT_EQ(Code(raw.code), Code(RPC_X_NULL_REF_POINTER)) << "raw FeSetStatus with a null text";
  EXPECT_EQ(server_->Calls(), std::vector<std::string>{});
  EXPECT_TRUE(SetStatusOutcome(*fe_, 1, hello, 2).result) << "the binding is unusable after a refused call";
}

TEST_F(Bound, ArgumentsArriveByteForByte) {
  struct Case {
    const char *name;
    LONG first;
    std::string text;
    LONG last;
  };
  const Case cases[] = {
      {"empty text", 0, "", 0},
      {"plain text", 1, "Node 2:280/464 online", 7},
      {"extreme integers", INT_MIN, "x", INT_MAX},
      {"negative", -1, "neg", -2},
      {"all byte values but 0", 42, [] {
         std::string t;
         // Starts at 1 because a 0 would end the string early; with the NUL added below, 256 bytes
         // travel.
         for (int c = 1; c < 256; ++c) t += static_cast<char>(c);
         return t;
       }(), 43},
      {"long text", 5, std::string(5000, 'z') + "end", 6},
  };
  for (const auto &c : cases) {
    // Copied because the export takes a writable char *. The NUL counts in text.size(), so the
    // empty text is expected as one zero byte and not as "-".
    std::vector<char> text(c.text.begin(), c.text.end());
    text.push_back('\0');
    Outcome s = SetStatusOutcome(*fe_, c.first, text.data(), c.last);
    EXPECT_TRUE(s.result) << c.name << ": last error " << Code(s.last_error);
    std::string expected = "call frontend FeSetStatus " + std::to_string(c.first) + " " + Hex(text.data(), text.size()) + " " + std::to_string(c.last);
    EXPECT_EQ(server_->Calls(), std::vector<std::string>{expected}) << c.name;
  }

  FeConnectRecord named = {};
  named.Value1 = 1, named.Value2 = -2, named.Value3 = INT_MAX, named.Value4 = INT_MIN, named.Value5 = 5, named.Value6 = 6;
  strcpy(named.BlockA.Text1, "BlockA.Text1");
  memset(named.BlockA.Data, 0xa5, sizeof named.BlockA.Data);
  named.BlockB.Value = 0x01020304;
  strcpy(named.BlockB.Text5, "BlockB.Text5");
  // Filled to its last byte with no NUL, which a field sent as a string would not survive.
  memset(named.BlockB.Text4, 'x', sizeof named.BlockB.Text4);
  strcpy(named.Text, "Text");
  // The last byte of the record: Data starts at 1564, and 1564 + 199 = 1763 of 1764 bytes.
  named.Data[199] = 0xff;
  const struct {
    const char *name;
    LONG value;
    FeConnectRecord record;
  } records[] = {
      {"named fields", 9, named},
      {"pattern", -9, PatternRecord(3)},
      {"zeros", 0, FeConnectRecord{}},
  };
  for (const auto &r : records) {
    // The call gets a copy, so that the original can show whether the caller's record was written
    // to.
    FeConnectRecord copy = r.record;
    Outcome c = ConnectOutcome(*fe_, r.value, &copy);
    EXPECT_TRUE(c.result) << r.name << ": last error " << Code(c.last_error);
    std::string expected = "call frontend FeConnect " + std::to_string(r.value) + " " + Hex(&r.record, sizeof r.record);
    EXPECT_EQ(server_->Calls(), std::vector<std::string>{expected}) << r.name;
    EXPECT_EQ(memcmp(&copy, &r.record, sizeof copy), 0) << r.name << ": the record was changed";
  }
}

TEST_F(Bound, UnloadFreesTheBindingOnce) {
  EXPECT_EQ(fe_->Unload(), 1);
  // A count of 1 alone would also fit a call with a null handle.
  EXPECT_TRUE(binding_free.handle_was_set);
  // Loading again binds again.
  Frontend again;
  // The first load is gone by now, so this one runs DllMain's attach again.
  ASSERT_TRUE(again.loaded());
  EXPECT_TRUE(SetStatusOutcome(again, 1, hello, 2).result);
  EXPECT_EQ(again.Unload(), 1);
}

// The handle stays set when the server goes, so the calls pass the null check and fail in the RPC
// runtime instead.
TEST_F(Bound, ServerGoneMeansACommunicationFailure) {
  ASSERT_TRUE(server_->Stop());
  // The event is looked up afresh on each call, so this notices the server's end without using the
  // binding.
  EXPECT_FALSE(fe_->IsAvailable());
  Outcome s = SetStatusOutcome(*fe_, 1, hello, 2);
  EXPECT_FALSE(s.result);
  // The exact code is left open; it must just be neither success nor the marker set before the
  // call.
  EXPECT_NE(s.last_error, 0u);
  EXPECT_NE(s.last_error, 0xdeadu);
  ZvGuardResult raw = ZvGuardInvoke([&] { return fe_->RawSetStatus(1, hello, 2); });
  EXPECT_TRUE(raw.caught) << "raw FeSetStatus returned " << raw.value;
  EXPECT_EQ(Code(raw.code), Code(s.last_error));
}

}  // namespace
