// The record, text and list calls: each logs its arguments, keeps the bytes
// its records arrived with, and answers as the test staged it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "standin_control.h"
#include "vb_calls_control.h"
#include "zvsrv2.h"
#include "zvsrv2_state.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Answers a family of server calls from staged data and records how each was called. Calls made
// with VB_CALL go through run, which logs arguments, snapshots incoming records, overwrites them
// with staged bytes, raises a staged fault and returns the scripted or default result. Text calls
// log a line, then fetch their text by call name through helpers with different size rules. All of
// it shares one State behind a mutex that is not recursive, so helpers that lock it must not be
// called while it is held.
struct Fault {
  DWORD code;
  uintptr_t address;
};

struct State {
  std::mutex mutex;
  // One line for each logged call, in call order, each ended by a newline.
  std::string history;
  std::map<std::string, standin::ScriptedResult> scripted;
  // The bytes of each record argument of the latest call that had such arguments, taken before
  // staged bytes overwrite them. A null record leaves an empty string, so positions still match.
  std::vector<std::string> arrived;
  // Keyed by position among the record arguments, not among all arguments: the user record of
  // LoginUser is its third argument but has index 0.
  std::map<DWORD, std::string> stagedRecords;
  // Keyed by call name. An entry stays until the reset, so the call faults each time it is made.
  std::map<std::string, Fault> faults;
  std::map<std::string, std::string> texts;
  std::map<std::string, DWORD> reportedSizes;
  // One list serves both the access profile and the security profile calls.
  std::vector<std::string> names;
  std::vector<uint64_t> items;
};

State &state() {
  static State instance;
  return instance;
}

// False unless the specialisation below applies, which needs records::Describe of the type to have
// a recordSize. A type without one drops out quietly instead of failing to compile.
template <typename T, typename = void>
struct IsRecord : std::false_type {};
template <typename T>
struct IsRecord<T, std::void_t<decltype(records::Describe<T>::recordSize)>> : std::true_type {};

// What run gathers before it takes the lock: the log line and the address and size of each record
// argument.
struct Call {
  std::string line;
  std::vector<std::pair<void *, size_t>> records;
};

// Adds one argument to the log line. A pointer to a described record is logged as rec and
// remembered for the snapshot, any other pointer is logged by its address and not its contents,
// and the rest are logged as numbers. So a string argument shows up as an address.
template <typename T>
void note(Call &call, T value) {
  if constexpr (std::is_pointer_v<T> && IsRecord<std::remove_cv_t<std::remove_pointer_t<T>>>::value) {
    call.line += value ? "rec" : "0x0";
    // Null records are remembered too, otherwise the ones after them would move down an index. The
    // const is cast away because run may write staged bytes through this pointer.
    call.records.emplace_back(const_cast<void *>(static_cast<const void *>(value)), sizeof(*value));
  } else if constexpr (std::is_pointer_v<T>) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)));
    call.line += text;
  } else {
    call.line += std::to_string(static_cast<long long>(value));
  }
}

#ifdef _WIN32
// Uses up the thread's stack until the platform raises its stack overflow.
__attribute__((noinline)) uintptr_t exhaustStack(uintptr_t depth) {
  // Each level takes at least this much stack, so a stack of 1 MB is used up within about 256
  // levels. Being volatile, the array cannot be optimised away.
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth == UINTPTR_MAX) return 0;  // never: the stack ends long before
  // Reading the frame after the inner call returns keeps the recursion from becoming a loop that
  // needs no more stack.
  return exhaustStack(depth + 1) + frame[0];
}
#endif

// Makes the fault happen for real. On Windows a nonzero code is raised as an exception, with stack
// overflow produced by recursion; with code 0, or on another platform, control goes to the staged
// address as if it were a function.
void fault(const Fault &f) {
#ifdef _WIN32
  if (f.code == EXCEPTION_STACK_OVERFLOW) exhaustStack(0);
  if (f.code) RaiseException(f.code, 0, 0, nullptr);
#endif
  reinterpret_cast<void (*)()>(f.address)();
}

// The shared body of the calls that take records or plain arguments. The name is the key for
// scripts and faults as well as the start of the log line. Staged records are not tied to a name
// and go into whichever call has a record at that index.
template <typename... A>
LONG run(const char *name, A... args) {
  Call call;
  call.line = std::string(name) + "(";
  // The fold below puts a separator before each argument but the first, giving lines such as
  // LookupName(0x1000, rec).
  bool first = true;
  ((call.line += first ? "" : ", ", first = false, note(call, args)), ...);
  call.line += ")";
  // The answer is not used here; the result comes from the script kept in State, which
  // ZvStandinScript fills together with the control object.
  zvsrv2::control().enter(name, {});
  State &s = state();
  std::optional<Fault> staged;
  // A call without a script succeeds with result 1 and error 0.
  standin::ScriptedResult result{1, 0};
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.history += call.line + "\n";
    // A call without record arguments leaves the previous snapshot alone, so a test can still read
    // it afterwards.
    if (!call.records.empty()) {
      s.arrived.clear();
      for (const auto &[bytes, size] : call.records) {
        s.arrived.emplace_back(bytes ? std::string(static_cast<const char *>(bytes), size) : std::string());
      }
    }
    const auto f = s.faults.find(name);
    if (f != s.faults.end()) staged = f->second;
    for (const auto &[index, bytes] : s.stagedRecords) {
      // Copies no more than the record holds. Staging 8 bytes for a longer record changes its
      // first 8 and leaves the rest as the caller sent it. An index the call does not have, or a
      // null record, is skipped.
      if (index < call.records.size() && call.records[index].first)
        std::memcpy(call.records[index].first, bytes.data(), std::min(bytes.size(), call.records[index].second));
    }
    const auto scripted = s.scripted.find(name);
    if (scripted != s.scripted.end()) result = scripted->second;
  }
  // Runs after the lock is released: a fault may leave this function without unwinding it, and a
  // mutex still held would block later calls. The log line and the staged records are already in
  // place by then.
  if (staged) fault(*staged);
  // Set last, so nothing done above can change the code the caller reads.
  SetLastError(result.error);
  return result.result;
}

// Scripted failure, or the staged text (an empty one if none was staged).
bool textFor(const char *name, std::string &text, standin::ScriptedResult &failure) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto scripted = s.scripted.find(name);
  // Only a script with result 0 counts as a failure here. A nonzero one is passed over and the
  // staged text is served as usual.
  if (scripted != s.scripted.end() && !scripted->second.result) {
    failure = scripted->second;
    return false;
  }
  const auto found = s.texts.find(name);
  text = found == s.texts.end() ? std::string() : found->second;
  return true;
}

// Text calls log through this and do not pass through run, so staged faults and staged records
// have no effect on them.
void logText(const std::string &line) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.history += line + "\n";
}

std::string ptr(const void *p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A NUL-terminated text into (buffer, size).
BOOL terminatedText(const char *name, LPSTR buffer, DWORD size) {
  std::string text;
  standin::ScriptedResult failure{};
  if (!textFor(name, text, failure)) return fail(failure.error);
  // The terminator counts: 5 characters need a size of 6, and an empty text still needs 1. The
  // size needed is not reported.
  if (!buffer || text.size() + 1 > size) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  SetLastError(0);
  return TRUE;
}

// The size a text call staged to report with 122 at every call.
std::optional<DWORD> reportedSize(const char *name) {
  // Takes the lock itself, so callers must have let go of it; textFor has done so by the time it
  // returns.
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto found = s.reportedSizes.find(name);
  if (found == s.reportedSizes.end()) return std::nullopt;
  return found->second;
}

// (buffer, size, length): length bytes stored, or 122 with the size needed.
BOOL lengthText(const char *name, LPSTR buffer, DWORD size, DWORD *length) {
  std::string text;
  standin::ScriptedResult failure{};
  if (!textFor(name, text, failure)) return fail(failure.error);
  // Checked after a scripted failure, which wins, and before the real size. With 100 staged, a
  // buffer of 100 bytes still fails and is told 100 again.
  if (const auto reported = reportedSize(name)) {
    if (length) *length = *reported;
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  // No terminator is stored or counted, so 5 characters fit a size of 5. A null buffer fails even
  // when the text is empty, with length 0.
  if (!buffer || text.size() > size) {
    if (length) *length = static_cast<DWORD>(text.size());
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, text.data(), text.size());
  if (length) *length = static_cast<DWORD>(text.size());
  SetLastError(0);
  return TRUE;
}

// (buffer, size by reference): NUL-terminated, or 122 with the size needed.
BOOL profileText(const char *name, LPSTR buffer, DWORD *size) {
  std::string text;
  standin::ScriptedResult failure{};
  if (!textFor(name, text, failure)) return fail(failure.error);
  // The size is read and written through this pointer, so null is refused before either.
  if (!size) return fail(ERROR_INVALID_PARAMETER);
  if (const auto reported = reportedSize(name)) {
    *size = *reported;
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  // The size changes meaning with the outcome. For 5 characters and a size of 5 the call fails and
  // sets 6, terminator included; with 6 it succeeds and sets 5, terminator left out.
  if (!buffer || text.size() + 1 > *size) {
    *size = static_cast<DWORD>(text.size() + 1);
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  *size = static_cast<DWORD>(text.size());
  SetLastError(0);
  return TRUE;
}

LONG nameCount(const char *name) {
  // Called before the lock below, because run takes the same mutex.
  const LONG scripted = run(name);
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An unscripted run returns 1, which looks just like a script of 1, so the script table decides
  // whether to use that value or the number of staged names.
  return s.scripted.count(name) ? scripted : static_cast<LONG>(s.names.size());
}

BOOL names(const char *name, LONG count, char (*out)[24]) {
  if (!run(name, count, out)) return FALSE;
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Stops at the shorter of the two lists. With a count of 5 and 2 staged names, the last 3 slots
  // are left untouched.
  for (LONG i = 0; i < count && static_cast<size_t>(i) < s.names.size(); ++i) {
    // Clearing the slot first guarantees the terminator: a name of 30 characters is cut to 23 and
    // byte 24 stays 0.
    std::memset(out[i], 0, 24);
    std::strncpy(out[i], s.names[i].c_str(), 23);
  }
  return TRUE;
}

}  // namespace

// Defines one exported call that forwards to run. The function's name doubles as its log and
// script key, and the trailing arguments are those that get logged, so they must repeat the
// parameters in order. At least one is needed, since an empty list would leave a stray comma.
#define VB_CALL(Ret, Name, Params, ...) \
  extern "C" Ret WINAPI Name Params { return static_cast<Ret>(run(#Name, __VA_ARGS__)); }

// The declared types decide how an argument is handled. A parameter typed as a records structure
// is snapshotted and can be overwritten with staged bytes, while an LPVOID is only logged by
// address. The order of record parameters sets their staging index, so GetFullFileRec has its
// FileRec at 0 and its FullFileRec at 1.
VB_CALL(BOOL, GetRigvane, (records::Rigvane * a), a)
VB_CALL(BOOL, GetRigvaneEx, (LPVOID a, LONG b, records::Rigvane *c), a, b, c)
VB_CALL(BOOL, GetComputerConfig, (records::ComputerConfig * a), a)
VB_CALL(BOOL, GetComputerConfigEx, (LPCSTR a, records::ComputerConfig *b), a, b)
VB_CALL(BOOL, LookupName, (LPCSTR a, records::UserIdentity *b), a, b)
VB_CALL(BOOL, LoginUser, (LONG a, LPCSTR b, records::User *c), a, b, c)
VB_CALL(BOOL, LoginUserEx, (LONG a, LPCSTR b, LONG c, LPCSTR d, records::User *e), a, b, c, d, e)
VB_CALL(BOOL, LoginRadiusUser, (LONG a, BYTE b, LPCSTR c, LONG d, LPCSTR e, records::User *f), a, b, c, d, e, f)
VB_CALL(BOOL, ZelvaneServerConnectSpecific, (LPVOID a, LPVOID b, LPVOID c, LPVOID d), a, b, c, d)
VB_CALL(BOOL, GetObjectById, (LONG a, records::ObjectRec *b), a, b)
VB_CALL(BOOL, GetMultipleObjectsById, (LPVOID a, LONG b, records::ObjectRec *c), a, b, c)
VB_CALL(BOOL, GetObjectByName, (LONG a, LPCSTR b, records::ObjectRec *c, LPVOID d), a, b, c, d)
VB_CALL(BOOL, GetNextObjectByName, (records::ObjectRec * a, LPVOID b), a, b)
VB_CALL(BOOL, GetSecurityProfileByIndex, (LONG a, records::SecurityProfile *b), a, b)
VB_CALL(BOOL, GetSecurityProfileByName, (LPCSTR a, records::SecurityProfile *b), a, b)
VB_CALL(BOOL, GetConfDesc, (LONG a, records::ConfDesc *b), a, b)
VB_CALL(BOOL, GetConferenceGroup, (LONG a, records::ConferenceGroup *b), a, b)
VB_CALL(BOOL, GetFileArea, (LONG a, records::FileArea *b), a, b)
VB_CALL(DWORD, GetObjectFlags, (LONG a), a)
VB_CALL(BOOL, GetFileGroup, (LONG a, records::FileGroup *b), a, b)
VB_CALL(BOOL, GetDoor, (LONG a, records::Door *b), a, b)
VB_CALL(BOOL, GetLanguage, (LONG a, records::Language *b), a, b)
VB_CALL(BOOL, GetModemProfile, (LPCSTR a, records::ModemProfile *b), a, b)
VB_CALL(BOOL, GetNodeConfig, (LONG a, records::NodeConfig *b), a, b)
VB_CALL(BOOL, GetNodeInfo, (LONG a, records::NodeInfo *b), a, b)
VB_CALL(BOOL, GetNodeInfoByConnectionId, (LONG a, records::NodeInfo *b), a, b)
VB_CALL(BOOL, GetNodeInfoByName, (LPCSTR a, records::NodeInfo *b), a, b)
VB_CALL(BOOL, GetNodeInfos, (LONG a, LONG b, records::NodeInfo *c), a, b, c)
VB_CALL(BOOL, SetNodeInfo, (records::NodeInfo * a), a)
VB_CALL(BOOL, GetServerState, (LONG a, records::ServerState *b), a, b)
VB_CALL(BOOL, GetConnectionInfo, (LONG a, records::ConnectionInfo *b), a, b)
VB_CALL(BOOL, GetConnectionInfoFromChallenge, (LPCSTR a, records::ConnectionInfo *b), a, b)
VB_CALL(BOOL, AddFileRec, (records::FullFileRec * a), a)
VB_CALL(BOOL, DeleteFileRec, (records::FileRec * a, LONG b), a, b)
VB_CALL(BOOL, GetFileRecAbsolute, (LONG a, records::FileRec *b), a, b)
VB_CALL(BOOL, GetFileRecByNameArea, (LPCSTR a, LONG b, records::FileRec *c, LPVOID d), a, b, c, d)
VB_CALL(BOOL, GetFileRecByAreaName, (LONG a, LPCSTR b, records::FileRec *c, LPVOID d), a, b, c, d)
VB_CALL(BOOL, GetFileRecByAreaDate, (LONG a, LPVOID b, records::FileRec *c, LPVOID d), a, b, c, d)
VB_CALL(BOOL, GetFileRecByUploader, (LONG a, records::FileRec *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetFirstFileRec, (LONG a, records::FileRec *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetFullFileRec, (records::FileRec * a, records::FullFileRec *b), a, b)
VB_CALL(BOOL, GetLastFileRec, (LONG a, records::FileRec *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetNextFileRec, (LONG a, records::FileRec *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetPrevFileRec, (LONG a, records::FileRec *b, LPVOID c), a, b, c)
VB_CALL(BOOL, IncrementDownloadCount, (records::FileRec * a), a)
VB_CALL(BOOL, SearchFileRecByNameArea, (LPCSTR a, LONG b, records::FileRec *c, LPVOID d), a, b, c, d)
VB_CALL(BOOL, SearchFileRecByAreaName, (LONG a, LPCSTR b, records::FileRec *c, LPVOID d), a, b, c, d)
VB_CALL(BOOL, SearchFileRecByAreaDate, (LONG a, LPVOID b, records::FileRec *c, LPVOID d), a, b, c, d)
VB_CALL(BOOL, SearchFileRecByDateArea, (LPVOID a, LONG b, records::FileRec *c, LPVOID d), a, b, c, d)
VB_CALL(BOOL, SearchFileRecByUploader, (LONG a, records::FileRec *b, LPVOID c), a, b, c)
VB_CALL(BOOL, UpdateFileRec, (records::FileRec * a), a)
VB_CALL(BOOL, UpdateFullFileRec, (records::FullFileRec * a), a)
VB_CALL(BOOL, DeleteMessage, (records::MessageHeader * a), a)
VB_CALL(BOOL, GetMessageById, (LONG a, LONG b, records::MessageHeader *c), a, b, c)
VB_CALL(BOOL, GetNextMessage, (records::MessageHeader * a), a)
VB_CALL(BOOL, GetPrevMessage, (records::MessageHeader * a), a)
VB_CALL(BOOL, IncrementReplyCount, (records::MessageHeader * a), a)
VB_CALL(BOOL, IncrementReadCount, (records::MessageHeader * a), a)
VB_CALL(BOOL, MarkMessageRead, (records::MessageHeader * a), a)
VB_CALL(BOOL, MessageSearch, (LONG a, LONG b, LONG c, LPCSTR d, records::MessageHeader *e), a, b, c, d, e)
VB_CALL(BOOL, SearchMessageById, (LONG a, LONG b, records::MessageHeader *c), a, b, c)
VB_CALL(BOOL, SetMessagePrivate, (records::MessageHeader * a, LONG b), a, b)
VB_CALL(BOOL, UpdateMessageFidoInfo, (records::MessageHeader * a), a)
VB_CALL(BOOL, SetMessageExported, (records::MessageHeader * a, LONG b), a, b)
VB_CALL(BOOL, DeleteMessageAttachment, (records::MessageHeader * a), a)
VB_CALL(BOOL, ZvSetMessageAttachment, (records::MessageHeader * a, LPCSTR b, LONG c), a, b, c)
VB_CALL(BOOL, AddNewUser, (records::User * a), a)
VB_CALL(BOOL, DeleteOtherUser, (records::User * a), a)
VB_CALL(BOOL, GetUserById, (LONG a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetUserByLastName, (LPCSTR a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetUserByName, (LPCSTR a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetUserBySecurity, (LPCSTR a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetUserByLastCall, (LPVOID a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetUserByKeyIndex, (LONG a, LONG b, records::User *c, LPVOID d), a, b, c, d)
VB_CALL(BOOL, GetFirstUser, (LONG a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetLastUser, (LONG a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetNextUser, (LONG a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, GetPrevUser, (LONG a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, SearchUserById, (LONG a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, SearchUserByLastName, (LPCSTR a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, SearchUserByName, (LPCSTR a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, SearchUserBySecurity, (LPCSTR a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, SearchUserByLastCall, (LPVOID a, records::User *b, LPVOID c), a, b, c)
VB_CALL(BOOL, UpdateUser, (records::User * a), a)
VB_CALL(BOOL, UpdateUserEx, (records::User * a, LPVOID b, LPVOID c), a, b, c)
VB_CALL(LONG, ZvSASLAuthenticateUser, (records::SaslContext * a, LPCSTR b, LPCSTR c, LONG d, records::User *e), a, b,
        c, d, e)
VB_CALL(LONG, ZvSASLAuthenticateUserEx,
        (records::SaslContext * a, LPCSTR b, LPCSTR c, LONG d, LONG e, LPVOID f, records::User *g), a, b, c, d, e, f, g)
VB_CALL(LONG, ZvSASLCheckAuthentication, (records::SaslContext * a, LPCSTR b, LPCSTR c, LONG d), a, b, c, d)
VB_CALL(LONG, SpellCheckSuggest, (LPCSTR a, records::SpellSuggestions *b), a, b)
VB_CALL(BOOL, GetServiceByName, (LPCSTR a, records::ServiceRec *b), a, b)
VB_CALL(BOOL, RegisterService, (records::ServiceRec * a), a)
VB_CALL(BOOL, ZvGetZelvaneServerGuid, (records::GuidRec * a), a)
VB_CALL(BOOL, ZvGetZelvaneQueueGuid, (LPVOID a, records::GuidRec *b), a, b)
VB_CALL(BOOL, ZvGetGeoIP, (LPCSTR a, records::GeoIPRec *b, LPVOID c), a, b, c)

extern "C" BOOL WINAPI GetAccessProfileName(LONG index, LPSTR name24) {
  logText("GetAccessProfileName(" + std::to_string(index) + ", " + ptr(name24) + ")");
  // There is no size parameter, so the buffer must hold 24 bytes; a staged text of 24 or more
  // characters fails with ERROR_INSUFFICIENT_BUFFER.
  return terminatedText("GetAccessProfileName", name24, 24);
}

extern "C" BOOL WINAPI GetConnectedServer(LPSTR buffer, DWORD size) {
  logText("GetConnectedServer(" + ptr(buffer) + ", " + std::to_string(size) + ")");
  return terminatedText("GetConnectedServer", buffer, size);
}

extern "C" BOOL WINAPI GetUserProfileDateStr(LONG a, LONG b, LONG c, LPSTR buffer, DWORD size) {
  logText("GetUserProfileDateStr(" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " +
          ptr(buffer) + ", " + std::to_string(size) + ")");
  return terminatedText("GetUserProfileDateStr", buffer, size);
}

extern "C" BOOL WINAPI GetUserProfileTimeStr(LONG a, LONG b, LONG c, LPSTR buffer, DWORD size) {
  logText("GetUserProfileTimeStr(" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " +
          ptr(buffer) + ", " + std::to_string(size) + ")");
  return terminatedText("GetUserProfileTimeStr", buffer, size);
}

extern "C" BOOL WINAPI GetUserVariable(LONG a, LPCSTR name, LONG c, LONG d, LPSTR buffer, DWORD size) {
  logText("GetUserVariable(" + std::to_string(a) + ", " + ptr(name) + ", " + std::to_string(c) + ", " +
          std::to_string(d) + ", " + ptr(buffer) + ", " + std::to_string(size) + ")");
  return terminatedText("GetUserVariable", buffer, size);
}

extern "C" BOOL WINAPI GetUserVariables(LONG user, LPSTR buffer, DWORD size, DWORD *length) {
  logText("GetUserVariables(" + std::to_string(user) + ", " + ptr(buffer) + ", " + std::to_string(size) + ")");
  return lengthText("GetUserVariables", buffer, size, length);
}

extern "C" BOOL WINAPI ZvGetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD *size, LPCSTR file) {
  // The size is logged as the caller passed it, before profileText overwrites it.
  logText("ZvGetPrivateProfileSection(" + ptr(section) + ", " + ptr(buffer) + ", " +
          (size ? std::to_string(*size) : std::string("NULL")) + ", " + ptr(file) + ")");
  return profileText("ZvGetPrivateProfileSection", buffer, size);
}

extern "C" BOOL WINAPI ZvGetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                                                 DWORD *size, LPCSTR file) {
  logText("ZvGetPrivateProfileString(" + ptr(section) + ", " + ptr(key) + ", " + ptr(defaultText) + ", " +
          ptr(buffer) + ", " + (size ? std::to_string(*size) : std::string("NULL")) + ", " + ptr(file) + ")");
  return profileText("ZvGetPrivateProfileString", buffer, size);
}

extern "C" LONG WINAPI GetAccessProfileCount(void) { return nameCount("GetAccessProfileCount"); }
extern "C" LONG WINAPI GetSecurityProfileCount(void) { return nameCount("GetSecurityProfileCount"); }
extern "C" BOOL WINAPI GetAccessProfileNames(LONG count, char (*out)[24]) {
  return names("GetAccessProfileNames", count, out);
}
extern "C" BOOL WINAPI GetSecurityProfileNames(LONG count, char (*out)[24]) {
  return names("GetSecurityProfileNames", count, out);
}

extern "C" BOOL WINAPI FileSearch(LPVOID argument, DWORD *count, uint64_t **items) {
  // A script with result 0 ends the call here, with its error already set and the caller's outputs
  // untouched.
  if (!run("FileSearch", argument, count, items)) return FALSE;
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Checked after run, so a call with null outputs still appears in the history. Returning with
  // the lock held is fine because fail does not take it.
  if (!count || !items) return fail(ERROR_INVALID_PARAMETER);
  *count = static_cast<DWORD>(s.items.size());
  *items = static_cast<uint64_t *>(std::malloc(s.items.size() * sizeof(uint64_t) + 1));
  // The block comes from malloc and no pointer to it is kept here. Its size has 1 byte added, so
  // that an empty list does not ask for 0 bytes, for which malloc may return null.
  if (!s.items.empty()) std::memcpy(*items, s.items.data(), s.items.size() * sizeof(uint64_t));
  return TRUE;
}

// Clears every field of State except the mutex. A field added there needs a line here too, or its
// staging carries over into the next test.
extern "C" void WINAPI ZvStandinVbReset(void) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.history.clear();
  s.scripted.clear();
  s.arrived.clear();
  s.stagedRecords.clear();
  s.faults.clear();
  s.texts.clear();
  s.reportedSizes.clear();
  s.names.clear();
  s.items.clear();
}

extern "C" void WINAPI ZvStandinScript(LPCSTR call, LONG result, DWORD error) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.scripted[call] = {result, error};
  // The script goes to two places: State serves run and the text helpers, the control object
  // serves calls that act on what enter returns, such as GetText.
  zvsrv2::control().script(call, {result, error});
}

// Returns the full length without the terminator, whatever was copied, so a caller can ask with a
// null buffer and then pass that length plus 1.
extern "C" DWORD WINAPI ZvStandinCallHistory(LPSTR buffer, DWORD size) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (buffer && size) {
    // Room is kept for the terminator: a size of 10 takes at most 9 characters. The test for a
    // nonzero size above keeps the subtraction from wrapping.
    const size_t n = std::min<size_t>(s.history.size(), size - 1);
    std::memcpy(buffer, s.history.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<DWORD>(s.history.size());
}

extern "C" DWORD WINAPI ZvStandinArrived(DWORD index, LPVOID buffer, DWORD size) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // 0 means either that there was no such record argument or that it was null.
  if (index >= s.arrived.size()) return 0;
  const std::string &bytes = s.arrived[index];
  // Copies what fits and returns the full size, so a short buffer can be noticed. These are raw
  // bytes and get no terminator.
  if (buffer) std::memcpy(buffer, bytes.data(), std::min<size_t>(bytes.size(), size));
  return static_cast<DWORD>(bytes.size());
}

extern "C" void WINAPI ZvStandinStageRecord(DWORD index, const void *bytes, DWORD size) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The bytes are copied now, so the caller's buffer may go away. They are written into every
  // later call that has a record at this index, until the reset.
  s.stagedRecords[index] = std::string(static_cast<const char *>(bytes), size);
}

extern "C" void WINAPI ZvStandinStageFault(LPCSTR call, DWORD code, uintptr_t address) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.faults[call] = {code, address};
}

extern "C" void WINAPI ZvStandinStageText(LPCSTR call, LPCSTR text, DWORD length) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The length is explicit so that a text can hold NUL characters, as a list of NUL-separated
  // entries does.
  s.texts[call] = std::string(text, length);
}

extern "C" void WINAPI ZvStandinStageReportedSize(LPCSTR call, DWORD size) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Only the calls that report a length, those using lengthText and profileText, look at this
  // value.
  s.reportedSizes[call] = size;
}

// Splits the list at newlines and replaces the names staged before. Null or an empty list stages
// no names at all.
extern "C" void WINAPI ZvStandinStageNames(LPCSTR list) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.names.clear();
  std::string all = list ? list : "";
  size_t start = 0;
  // The start may equal the length, so a trailing newline adds an empty last name: a list of one
  // name and a newline gives two entries.
  while (!all.empty() && start <= all.size()) {
    const size_t end = all.find('\n', start);
    s.names.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

extern "C" void WINAPI ZvStandinStageItems(const uint64_t *items, DWORD count) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Replaces the earlier items with a copy, which FileSearch later hands out in the same order.
  s.items.assign(items, items + count);
}
