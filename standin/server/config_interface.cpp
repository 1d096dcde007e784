// The configuration interface and the connection interface that hands out
// its context handles, both from hand-built interface records with raw
// dispatch tables. The configuration is kept in memory, seeded with a few
// records of every kind; records travel as the blocks they are on the wire.
// A connection's calls are accepted only after a login digest made from its
// challenge and the password the test set ("config password P"); until then
// (and always when no password was set) they are refused with 5.
// The procedures are those of zvrig/procedures.def, by their names; each
// has a row in kServed saying how it reads its request and answers, with
// this server's own wire code. A number past the list is refused with 1745.
//
// Connection interface 9c1e5a70-2f4b-4d1a-9e1b-5a0c3d7e6f21 v1.0:
//   0 Connect([out] context handle)
//   1 GetChallenge([in] context handle, [out] char[80])
// The context handle is {0, a UUID of ours}; the configuration interface
// reads it back from the first 20 bytes of every request.
#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "channel.h"
#include "procedures.h"
#include "records.h"
#include "served_interface.h"

namespace standin_server {

namespace {

constexpr const char kName[] = "config";
using Bytes = std::vector<uint8_t>;

// One kind of configuration list: record size, and where its name is.
struct List {
  // nameOffset counts from the start of the whole record, also when the name lies in a nested
  // struct, so names can be copied without knowing the record type.
  uint32_t size, nameOffset, nameWidth;
  std::vector<Bytes> records;
};

// The order is shared with kKindNames and indexes lists; kKinds comes last so that it is the
// count.
enum Kind { kComputers, kProfiles, kConfs, kConfGroups, kAreas, kVolumes, kFileGroups, kDoors, kLanguages,
            kModems, kNodes, kGroupNames, kKinds };
// As the "config written" entries name them.
const char *const kKindNames[kKinds] = {"computer", "profile",  "conference", "confgroup", "area",  "volume",
                                        "filegroup", "door",    "language",   "modem",     "node",  "group"};

struct Connection {
  std::string challenge;
  bool loggedIn = false;
};

// Guards the state below once calls can arrive, except faultToRaise, which Dispatch reads without
// it. Nothing may raise an RPC exception while it is held.
std::mutex mutex;
List lists[kKinds];
Bytes rigvane;
std::vector<uint8_t> confGroupBits, fileGroupBits;
// The key holds two 32-bit numbers, the first in the high half. Procedures 7 to 10 take both from
// the request; 11 and 12 make the first one themselves.
std::map<uint64_t, int32_t> objectFlags;
std::map<std::string, Connection> connections;  // by context UUID bytes
std::string password;  // empty: nobody can log in
LONG faultToRaise = 0;
std::vector<std::string> written;  // "kind index hex" of every add and update, as received
int nextFind = 100;

// Builds a zero-filled record and cuts the name so that a terminator remains: with size 24 and
// offset 0, at most 23 characters are kept. The room is measured to the end of the record, not of
// the name field, so a name placed before other fields must fit its field by itself.
Bytes named(uint32_t size, uint32_t at, const char *name, int32_t id = -1, uint32_t idAt = 0) {
  Bytes r(size, 0);
  std::memcpy(&r[at], name, std::min<size_t>(std::strlen(name), size - at - 1));
  if (id >= 0) std::memcpy(&r[idAt], &id, 4);
  return r;
}

// Assigning each List replaces its records, so another Start begins with the seeded lists again.
// Connections, the password, object flags and the written entries are left as they are.
void seed() {
  using namespace records;
  lists[kComputers] = {sizeof(ComputerConfig), offsetof(ComputerConfig, Name), 16, {}};
  lists[kProfiles] = {sizeof(SecurityProfile), offsetof(SecurityProfile, Name), 24, {}};
  // The name sits in a nested struct, so its offset is the sum of the two offsets. Areas do the
  // same.
  lists[kConfs] = {sizeof(FullConfDesc), offsetof(FullConfDesc, Public) + offsetof(ConfDesc, Name), 60, {}};
  lists[kConfGroups] = {sizeof(ConferenceGroup), offsetof(ConferenceGroup, Name), 32, {}};
  lists[kAreas] = {sizeof(FullFileArea), offsetof(FullFileArea, Public) + offsetof(FileArea, Name), 32, {}};
  lists[kVolumes] = {sizeof(FileVolume), offsetof(FileVolume, Name), 16, {}};
  lists[kFileGroups] = {sizeof(FileGroup), offsetof(FileGroup, Name), 32, {}};
  lists[kDoors] = {sizeof(Door), offsetof(Door, Name), 40, {}};
  lists[kLanguages] = {sizeof(Language), offsetof(Language, Name), 12, {}};
  lists[kModems] = {sizeof(ModemProfile), offsetof(ModemProfile, Name), 32, {}};
  lists[kNodes] = {sizeof(NodeConfig), offsetof(NodeConfig, ModemName), 32, {}};
  // Group names have no struct: the 24-byte name is the whole record.
  lists[kGroupNames] = {24, 0, 24, {}};
  const struct {
    Kind kind;
    std::vector<const char *> names;
  } seeds[] = {
      {kComputers, {"FRONTDESK", "BACKROOM"}},
      {kProfiles, {"New users", "Regulars", "Sysops"}},
      {kConfs, {"Main Board", "Programming", "Announcements"}},
      {kConfGroups, {"General", "Technical"}},
      {kAreas, {"Uploads", "Utilities"}},
      {kVolumes, {"SYSTEM", "ARCHIVE"}},
      {kFileGroups, {"Everything", "Members only"}},
      {kDoors, {"Tradewars", "Legend of the Red Dragon", "Usurper"}},
      {kLanguages, {"English", "Deutsch"}},
      {kModems, {"Generic 56k", "ISDN"}},
      {kNodes, {"Node one", "Node two"}},
      {kGroupNames, {"Sysops", "Members", "Guests"}},
  };
  for (const auto &s : seeds) {
    int32_t id = 1;
    for (const char *name : s.names) {
      List &l = lists[s.kind];
      l.records.push_back(named(l.size, l.nameOffset, name));
      // The first four bytes take a running id from 1 in each list. Lists whose name starts the
      // record are left out, as the id would overwrite the name.
      if (l.nameOffset >= 4 && s.kind != kLanguages) std::memcpy(l.records.back().data(), &id, 4);
      ++id;
    }
  }
  rigvane.assign(sizeof(FullRigvane), 0);
  std::strcpy(reinterpret_cast<char *>(&rigvane[offsetof(FullRigvane, Public) + offsetof(Rigvane, BBSName)]),
              "Stand-in BBS");
  // One whole byte for each flag, not packed bits.
  confGroupBits = {1, 0, 1, 1, 0};
  fileGroupBits = {0, 1, 0};
}

// A refused call: thrown while the lock is held, raised as a server fault
// once it is released (a raised exception would skip the unlock).
struct Refusal {
  RPC_STATUS status;
};
[[noreturn]] void fail(RPC_STATUS status) { throw Refusal{status}; }

// Request reading: every read is checked; a short request is a fault.
struct Cursor {
  // p stays at the start of the buffer and at is an offset from it, so alignment is counted from
  // the start of the request, context handle included.
  const uint8_t *p;
  uint32_t size, at;
  void need(uint32_t n) {
    // The second test is needed because align can move at past size, and size - at would then wrap
    // to a large number and pass the first.
    if (size - at < n || at > size) fail(RPC_X_BAD_STUB_DATA);
  }
  // Rounds up to a multiple of n: with n = 4, 21 becomes 24 and 24 stays.
  void align(uint32_t n) { at = (at + n - 1) / n * n; }
  int32_t u32() {
    align(4);
    need(4);
    int32_t v;
    std::memcpy(&v, p + at, 4);
    at += 4;
    return v;
  }
  std::string text() {
    // A string comes as maximum count, offset and actual count, then its characters with the
    // terminator counted. "abc" is 4, 0, 4 and four bytes. Equal counts and a zero offset are
    // demanded, and an actual count of 0 is refused because there would be no terminator to drop.
    const uint32_t max = u32(), offset = u32(), actual = u32();
    if (offset != 0 || actual != max || actual == 0) fail(RPC_X_BAD_STUB_DATA);
    need(actual);
    std::string s(reinterpret_cast<const char *>(p + at), actual - 1);
    at += actual;
    return s;
  }
  Bytes block(uint32_t n, uint32_t alignment = 4) {
    align(alignment);
    need(n);
    Bytes b(p + at, p + at + n);
    at += n;
    return b;
  }
  // Reads the count that precedes the elements. Alignment 1 is enough, since the four-byte count
  // leaves the position on a multiple of four.
  Bytes array(uint32_t elementSize) {
    const uint32_t count = static_cast<uint32_t>(u32());
    return block(count * elementSize, 1);
  }
};

// Builds the reply in memory, so that a call refused half way sends nothing of it. Padding is
// counted from the start of the reply and written as zeros.
struct Reply {
  Bytes b;
  void align(uint32_t n) {
    while (b.size() % n) b.push_back(0);
  }
  void u32(int32_t v) {
    align(4);
    b.insert(b.end(), reinterpret_cast<uint8_t *>(&v), reinterpret_cast<uint8_t *>(&v) + 4);
  }
  void bytes(const Bytes &data) { b.insert(b.end(), data.begin(), data.end()); }
};

void send(PRPC_MESSAGE message, const Reply &reply) {
  // The length has to be set first, since I_RpcGetBuffer takes it as the size to provide.
  // Afterwards Buffer is the place for the reply, so the callers have read the request by then.
  // This can raise, and is called with the mutex released.
  message->BufferLength = static_cast<unsigned>(reply.b.size());
  const RPC_STATUS s = I_RpcGetBuffer(message);
  if (s != RPC_S_OK) RpcRaiseException(s);
  if (!reply.b.empty()) std::memcpy(message->Buffer, reply.b.data(), reply.b.size());
}

// The result is "<", 32 upper-case hex digits of the MD5 and ">". Logins are compared with it as
// text, so the case and the brackets matter.
std::string digestFor(const std::string &text) {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  BYTE digest[16] = {};
  DWORD length = sizeof digest;
  CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT);
  CryptCreateHash(provider, CALG_MD5, 0, 0, &hash);
  CryptHashData(hash, reinterpret_cast<const BYTE *>(text.data()), static_cast<DWORD>(text.size()), 0);
  CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
  CryptDestroyHash(hash);
  CryptReleaseContext(provider, 0);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "<";
  for (BYTE b : digest) out += kHex[b >> 4], out += kHex[b & 15];
  return out + ">";
}

// ---- the connection interface ----

void __RPC_STUB Connect(PRPC_MESSAGE message) {
  UUID id;
  UuidCreate(&id);
  std::string key(reinterpret_cast<const char *>(&id), 16);
  char challenge[40];
  // Eight digits and four: Data1 0x1234ABCD with Data2 0x00EF gives "1234ABCD00EF". The text comes
  // from the context's own UUID, so it differs between connections.
  wsprintfA(challenge, "%08lX%04X", id.Data1, id.Data2);
  {
    std::lock_guard<std::mutex> lock(mutex);
    connections[key].challenge = challenge;
  }
  Reply r;
  // Four zero bytes and the UUID make up the 20-byte context handle; the zero after them is the
  // return value.
  r.u32(0);
  r.bytes(Bytes(key.begin(), key.end()));
  r.u32(0);
  send(message, r);
}

// Skips the four leading bytes of the handle and looks up the UUID. The caller must hold the mutex
// and have checked that 20 bytes are there. The pointer stays good while other connections are
// added, as map entries do not move.
Connection *connectionOf(const uint8_t *context) {
  auto found = connections.find(std::string(reinterpret_cast<const char *>(context) + 4, 16));
  return found == connections.end() ? nullptr : &found->second;
}

void __RPC_STUB GetChallenge(PRPC_MESSAGE message) {
  if (message->BufferLength < 20) RpcRaiseException(RPC_X_BAD_STUB_DATA);
  // The reply has all 80 bytes in either case. An unknown handle is answered with zeros and an
  // error status, not with a fault.
  Bytes text(80, 0);
  int32_t status = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    Connection *c = connectionOf(static_cast<const uint8_t *>(message->Buffer));
    if (c == nullptr) status = ERROR_INVALID_HANDLE;
    else std::memcpy(text.data(), c->challenge.c_str(), c->challenge.size() + 1);
  }
  Reply r;
  r.bytes(text);
  r.u32(status);
  send(message, r);
}

// A procedure's number is its position here.
RPC_DISPATCH_FUNCTION connection_functions[] = {Connect, GetChallenge};
RPC_DISPATCH_TABLE connection_table = {2, connection_functions, 0};
RPC_SERVER_INTERFACE connection_interface = {
    sizeof(RPC_SERVER_INTERFACE),
    {{0x9c1e5a70, 0x2f4b, 0x4d1a, {0x9e, 0x1b, 0x5a, 0x0c, 0x3d, 0x7e, 0x6f, 0x21}}, {1, 0}},
    {{0x8a885d04, 0x1ceb, 0x11c9, {0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60}}, {2, 0}},
    &connection_table, 0, nullptr, nullptr, nullptr, 0,
};

// ---- the configuration interface ----

// What a procedure reads from its request and answers, as this server keeps
// the configuration. Every reply but GetFlags's ends with the status 0.
enum class Shape : uint8_t {
  Login,         // answered by Dispatch, before the connection is logged in
  CheckPath,     // text, long
  CreateGroup,   // name -> the new group's index
  RemoveGroup,   // name
  CloneGroup,    // long, name -> the new group's index
  Count,         // -> the list's length
  GroupNames,    // count -> count, width, the first count names
  Names,         // first, count -> count, width, the names
  GetFlags,      // kind, object -> the flags, no status
  GetManyFlags,  // kind, objects[], count -> count, the flags
  SetFlags,      // kind, object, flags
  SetManyFlags,  // kind, objects[], flags[], count
  GetGroupFlags, // object, count -> count, the object's flags in each group
  SetGroupFlags, // object, flags[], count
  GetMain,       // -> the main configuration
  UpdateMain,    // the main configuration -> the server's version
  Records,       // first, count -> count, the records
  ShortRecords,  // first, count -> count, {id, name} of each
  GetRecord,     // index -> the record
  Add,           // record -> its index
  AddInOut,      // record -> the server's version, its index
  Update,        // index, record
  UpdateInOut,   // index, record -> the server's version
  Remove,        // index
  SetCount,      // count: the list cut or padded with zeroed records
  GetBits,       // first, count -> count, the bytes
  SetBits,       // first, count, bytes[]
  DomainVar,     // four texts, kept as "domainvar a b c d"
  FileVar,       // four texts, kept as "filevar a b c d"
  Reload,
  FindFirst,     // path -> find data, handle
  FindNext,      // handle -> find data
  FindClose,     // handle
};

struct Served {
  uint32_t procedure;
  Shape shape;
  Kind kind = kKinds;  // the list it works on; kKinds for none
  uint32_t width = 0;  // Names, GroupNames, ShortRecords: the name's width
  uint32_t size = 0;   // ShortRecords: the short record's size
};

// One row for every procedure of zvrig/procedures.def, keyed by its name.
constexpr Served kServed[] = {
    {zvrig::procedure::RvLogin, Shape::Login},
    {zvrig::procedure::RvCheckPath, Shape::CheckPath},
    {zvrig::procedure::RvCreateGroup, Shape::CreateGroup, kGroupNames},
    {zvrig::procedure::RvRemoveGroup, Shape::RemoveGroup, kGroupNames},
    {zvrig::procedure::RvCloneGroup, Shape::CloneGroup, kGroupNames},
    {zvrig::procedure::RvGetGroupCount, Shape::Count, kGroupNames},
    {zvrig::procedure::RvGetGroupNames, Shape::GroupNames, kGroupNames, 24},
    {zvrig::procedure::RvGetObjectFlags, Shape::GetFlags},
    {zvrig::procedure::RvGetMultipleObjectFlags, Shape::GetManyFlags},
    {zvrig::procedure::RvSetObjectFlags, Shape::SetFlags},
    {zvrig::procedure::RvSetMultipleObjectFlags, Shape::SetManyFlags},
    {zvrig::procedure::RvGetObjectFlagsInGroups, Shape::GetGroupFlags},
    {zvrig::procedure::RvSetObjectFlagsInGroups, Shape::SetGroupFlags},
    {zvrig::procedure::RvGetRigvane, Shape::GetMain},
    {zvrig::procedure::RvUpdateRigvane, Shape::UpdateMain},
    {zvrig::procedure::RvGetComputerConfigCount, Shape::Count, kComputers},
    {zvrig::procedure::RvGetComputerConfigNames, Shape::Names, kComputers, 16},
    {zvrig::procedure::RvGetComputerConfigs, Shape::Records, kComputers},
    {zvrig::procedure::RvAddComputerConfig, Shape::Add, kComputers},
    {zvrig::procedure::RvUpdateComputerConfig, Shape::Update, kComputers},
    {zvrig::procedure::RvRemoveComputerConfig, Shape::Remove, kComputers},
    {zvrig::procedure::RvGetSecurityProfileCount, Shape::Count, kProfiles},
    {zvrig::procedure::RvGetSecurityProfileNames, Shape::Names, kProfiles, 24},
    {zvrig::procedure::RvGetSecurityProfiles, Shape::Records, kProfiles},
    {zvrig::procedure::RvAddSecurityProfile, Shape::Add, kProfiles},
    {zvrig::procedure::RvUpdateSecurityProfile, Shape::Update, kProfiles},
    {zvrig::procedure::RvRemoveSecurityProfile, Shape::Remove, kProfiles},
    {zvrig::procedure::RvGetShortConfDescs, Shape::ShortRecords, kConfs, 60, sizeof(records::ShortConfDesc)},
    {zvrig::procedure::RvGetConfDescs, Shape::Records, kConfs},
    {zvrig::procedure::RvSetConferenceCount, Shape::SetCount, kConfs},
    {zvrig::procedure::RvUpdateConfDesc, Shape::UpdateInOut, kConfs},
    {zvrig::procedure::RvGetConferenceGroups, Shape::Records, kConfGroups},
    {zvrig::procedure::RvSetConferenceGroupCount, Shape::SetCount, kConfGroups},
    {zvrig::procedure::RvUpdateConferenceGroup, Shape::UpdateInOut, kConfGroups},
    {zvrig::procedure::RvGetConferenceGroupBits, Shape::GetBits, kConfGroups},
    {zvrig::procedure::RvSetConferenceGroupBits, Shape::SetBits, kConfGroups},
    {zvrig::procedure::RvGetShortFileAreas, Shape::ShortRecords, kAreas, 32, sizeof(records::ShortFileArea)},
    {zvrig::procedure::RvGetFileAreas, Shape::Records, kAreas},
    {zvrig::procedure::RvSetFileAreaCount, Shape::SetCount, kAreas},
    {zvrig::procedure::RvUpdateFileArea, Shape::UpdateInOut, kAreas},
    {zvrig::procedure::RvGetFileVolumeCount, Shape::Count, kVolumes},
    {zvrig::procedure::RvGetFileVolumeNames, Shape::Names, kVolumes, 16},
    {zvrig::procedure::RvGetFileVolumes, Shape::Records, kVolumes},
    {zvrig::procedure::RvAddFileVolume, Shape::AddInOut, kVolumes},
    {zvrig::procedure::RvUpdateFileVolume, Shape::UpdateInOut, kVolumes},
    {zvrig::procedure::RvRemoveFileVolume, Shape::Remove, kVolumes},
    {zvrig::procedure::RvGetFileGroups, Shape::Records, kFileGroups},
    {zvrig::procedure::RvSetFileGroupCount, Shape::SetCount, kFileGroups},
    {zvrig::procedure::RvUpdateFileGroup, Shape::UpdateInOut, kFileGroups},
    {zvrig::procedure::RvGetFileGroupBits, Shape::GetBits, kFileGroups},
    {zvrig::procedure::RvSetFileGroupBits, Shape::SetBits, kFileGroups},
    {zvrig::procedure::RvGetDoorNames, Shape::Names, kDoors, 40},
    {zvrig::procedure::RvGetDoors, Shape::Records, kDoors},
    {zvrig::procedure::RvAddDoor, Shape::AddInOut, kDoors},
    {zvrig::procedure::RvUpdateDoor, Shape::Update, kDoors},
    {zvrig::procedure::RvRemoveDoor, Shape::Remove, kDoors},
    {zvrig::procedure::RvGetLanguages, Shape::Records, kLanguages},
    {zvrig::procedure::RvAddLanguage, Shape::Add, kLanguages},
    {zvrig::procedure::RvUpdateLanguage, Shape::Update, kLanguages},
    {zvrig::procedure::RvRemoveLanguage, Shape::Remove, kLanguages},
    {zvrig::procedure::RvGetModemCount, Shape::Count, kModems},
    {zvrig::procedure::RvGetShortModemProfiles, Shape::ShortRecords, kModems, 32,
     sizeof(records::ShortModemProfile)},
    {zvrig::procedure::RvGetModemProfile, Shape::GetRecord, kModems},
    {zvrig::procedure::RvAddModemProfile, Shape::Add, kModems},
    {zvrig::procedure::RvUpdateModemProfile, Shape::Update, kModems},
    {zvrig::procedure::RvRemoveModemProfile, Shape::Remove, kModems},
    {zvrig::procedure::RvGetNodeConfigs, Shape::Records, kNodes},
    {zvrig::procedure::RvUpdateNodeConfig, Shape::Update, kNodes},
    {zvrig::procedure::RvGetNodeConfigCount, Shape::Count, kNodes},
    {zvrig::procedure::RvSetDomainConfigVar, Shape::DomainVar},
    {zvrig::procedure::RvSetConfigFileVar, Shape::FileVar},
    {zvrig::procedure::RvReloadDomainConfig, Shape::Reload},
    {zvrig::procedure::RvFindFirstFile, Shape::FindFirst},
    {zvrig::procedure::RvFindNextFile, Shape::FindNext},
    {zvrig::procedure::RvFindClose, Shape::FindClose},
};

constexpr size_t kNoRow = sizeof kServed / sizeof kServed[0];

// The row of each procedure number; kNoRow where none is, or where two are.
struct RowsByNumber {
  size_t row[zvrig::kProcedureCount];
};
constexpr RowsByNumber rowsByNumber() {
  RowsByNumber rows{};
  for (size_t n = 0; n < zvrig::kProcedureCount; ++n) rows.row[n] = kNoRow;
  size_t seen[zvrig::kProcedureCount] = {};
  for (size_t i = 0; i < kNoRow; ++i) {
    const uint32_t n = kServed[i].procedure;
    rows.row[n] = seen[n]++ == 0 ? i : kNoRow;
  }
  return rows;
}
constexpr RowsByNumber kRows = rowsByNumber();

constexpr uint32_t firstProcedureWithoutOneRow() {
  for (uint32_t n = 0; n < zvrig::kProcedureCount; ++n)
    if (kRows.row[n] == kNoRow) return n;
  return zvrig::kProcedureCount;
}
static_assert(firstProcedureWithoutOneRow() == zvrig::kProcedureCount,
              "a procedure of zvrig/procedures.def has no row in kServed, or two");

// Callers pass the record as it was received, before serverVersion marks it, so a test sees
// exactly the bytes the client sent.
void recordWrite(Kind kind, int32_t index, const Bytes &record) {
  written.push_back(std::string(kKindNames[kind]) + " " + std::to_string(index) + " " + Hex(record.data(), record.size()));
}

// The server's version of a record it keeps and, for the in,out procedures,
// sends back: its first four bytes become 42, so that a client that wrote
// back what it sent, or nothing, shows.
Bytes serverVersion(Bytes record) {
  std::memcpy(record.data(), "\x2a\0\0\0", 4);
  return record;
}

// A record's short form: its first four bytes (the id) and its name.
Bytes shortForm(const List &l, const Bytes &record, const Served &row) {
  Bytes s(row.size, 0);
  std::memcpy(s.data(), record.data(), 4);
  std::memcpy(s.data() + 4, record.data() + l.nameOffset, row.width);
  return s;
}

int32_t &flagsOf(int32_t kind, int32_t object) { return objectFlags[uint64_t(uint32_t(kind)) << 32 | uint32_t(object)]; }
int32_t &groupFlagsOf(uint32_t group, int32_t object) { return flagsOf(int32_t(0x1000 + group), object); }

int32_t longAt(const Bytes &values, size_t i) {
  int32_t v;
  std::memcpy(&v, &values[4 * i], 4);
  return v;
}

void handle(const Served &row, Cursor &in, Reply &out) {
  static List none;  // of the procedures that work on no list
  List &l = row.kind < kKinds ? lists[row.kind] : none;
  const uint32_t alignment = row.kind == kLanguages ? 1 : 4;
  auto at = [&](int32_t index) -> Bytes & {
    if (index < 0 || static_cast<size_t>(index) >= l.records.size()) fail(ERROR_INVALID_INDEX);
    return l.records[index];
  };
  auto range = [&](int32_t first, int32_t count) {
    if (first < 0 || count < 0 || static_cast<size_t>(first) + count > l.records.size())
      fail(ERROR_INVALID_INDEX);
  };
  auto findData = [&](const char *name) {
    records::WIN32_FIND_DATAA find = {};
    find.dwFileAttributes = 0x20;
    find.nFileSizeLow = 1234;
    std::strcpy(find.cFileName, name);
    std::strcpy(find.cAlternateFileName, "SHORT.TXT");
    out.bytes(Bytes(reinterpret_cast<uint8_t *>(&find), reinterpret_cast<uint8_t *>(&find) + 318));
  };
  auto searchHandle = [&] {
    const int32_t handle = in.u32();
    if (handle < 100 || handle >= nextFind) fail(ERROR_INVALID_HANDLE);
  };
  switch (row.shape) {
    case Shape::Login: break;  // never reached: Dispatch answers it
    case Shape::CheckPath: in.text(); in.u32(); break;
    case Shape::CreateGroup:
      l.records.push_back(named(24, 0, in.text().c_str()));
      out.u32(int32_t(l.records.size()) - 1);
      break;
    case Shape::RemoveGroup: {
      const std::string name = in.text();
      for (size_t i = 0; i < l.records.size(); ++i)
        if (name == reinterpret_cast<const char *>(l.records[i].data())) {
          l.records.erase(l.records.begin() + i);
          break;
        }
      break;
    }
    case Shape::CloneGroup:
      in.u32();
      l.records.push_back(named(24, 0, in.text().c_str()));
      out.u32(int32_t(l.records.size()) - 1);
      break;
    case Shape::Count: out.u32(int32_t(l.records.size())); break;
    case Shape::GroupNames:
    case Shape::Names: {
      const int32_t first = row.shape == Shape::GroupNames ? 0 : in.u32();
      const int32_t count = in.u32();
      range(first, count);
      out.u32(count);
      out.u32(int32_t(row.width));
      for (int32_t i = 0; i < count; ++i) {
        const Bytes &r = l.records[first + i];
        out.bytes(Bytes(r.begin() + l.nameOffset, r.begin() + l.nameOffset + row.width));
      }
      break;
    }
    case Shape::GetFlags: {
      const int32_t kind = in.u32(), object = in.u32();
      out.u32(flagsOf(kind, object));
      return;
    }
    case Shape::GetManyFlags: {
      const int32_t kind = in.u32();
      const Bytes objects = in.array(4);
      const int32_t n = in.u32();
      if (n > 0 && objects.size() < 4 * size_t(n)) fail(RPC_X_BAD_STUB_DATA);
      out.u32(n);
      for (int32_t i = 0; i < n; ++i) out.u32(flagsOf(kind, longAt(objects, size_t(i))));
      break;
    }
    case Shape::SetFlags: {
      const int32_t kind = in.u32(), object = in.u32();
      flagsOf(kind, object) = in.u32();
      break;
    }
    case Shape::SetManyFlags: {
      const int32_t kind = in.u32();
      const Bytes objects = in.array(4), flags = in.array(4);
      in.u32();
      for (size_t i = 0; 4 * i + 4 <= objects.size() && 4 * i + 4 <= flags.size(); ++i)
        flagsOf(kind, longAt(objects, i)) = longAt(flags, i);
      break;
    }
    case Shape::GetGroupFlags: {
      const int32_t object = in.u32(), n = in.u32();
      out.u32(n);
      for (int32_t g = 0; g < n; ++g) out.u32(groupFlagsOf(uint32_t(g), object));
      break;
    }
    case Shape::SetGroupFlags: {
      const int32_t object = in.u32();
      const Bytes flags = in.array(4);
      in.u32();
      for (size_t g = 0; 4 * g + 4 <= flags.size(); ++g) groupFlagsOf(uint32_t(g), object) = longAt(flags, g);
      break;
    }
    case Shape::GetMain: out.bytes(rigvane); break;
    case Shape::UpdateMain: {
      const Bytes received = in.block(uint32_t(rigvane.size()));
      written.push_back("rigvane 0 " + Hex(received.data(), received.size()));
      rigvane = serverVersion(received);
      out.bytes(rigvane);
      break;
    }
    case Shape::Records:
    case Shape::ShortRecords: {
      const int32_t first = in.u32(), count = in.u32();
      range(first, count);
      out.u32(count);
      for (int32_t i = 0; i < count; ++i) {
        const Bytes &r = l.records[first + i];
        out.bytes(row.shape == Shape::ShortRecords ? shortForm(l, r, row) : r);
      }
      break;
    }
    case Shape::GetRecord: out.bytes(at(in.u32())); break;
    case Shape::Add:
    case Shape::AddInOut: {
      const Bytes received = in.block(l.size, alignment);
      const Bytes r = serverVersion(received);
      l.records.push_back(r);
      recordWrite(row.kind, int32_t(l.records.size()) - 1, received);
      if (row.shape == Shape::AddInOut) out.bytes(r);
      out.u32(int32_t(l.records.size()) - 1);
      break;
    }
    case Shape::Update:
    case Shape::UpdateInOut: {
      const int32_t index = in.u32();
      const Bytes received = in.block(l.size, alignment);
      const Bytes r = serverVersion(received);
      at(index) = r;
      recordWrite(row.kind, index, received);
      if (row.shape == Shape::UpdateInOut) out.bytes(r);
      break;
    }
    case Shape::Remove: {
      const int32_t index = in.u32();
      at(index);
      l.records.erase(l.records.begin() + index);
      break;
    }
    case Shape::SetCount: l.records.resize(size_t(std::max(0, in.u32())), Bytes(l.size, 0)); break;
    case Shape::GetBits:
    case Shape::SetBits: {
      std::vector<uint8_t> &bits = row.kind == kConfGroups ? confGroupBits : fileGroupBits;
      const int32_t first = in.u32(), count = in.u32();
      if (first < 0 || count < 0) fail(ERROR_INVALID_INDEX);
      if (bits.size() < size_t(first) + count) bits.resize(size_t(first) + count, 0);
      if (row.shape == Shape::SetBits) {
        const Bytes b = in.array(1);
        std::copy(b.begin(), b.end(), bits.begin() + first);
      } else {
        out.u32(count);
        out.bytes(Bytes(bits.begin() + first, bits.begin() + first + count));
      }
      break;
    }
    case Shape::DomainVar:
    case Shape::FileVar: {
      std::string line = row.shape == Shape::DomainVar ? "domainvar" : "filevar";
      for (int i = 0; i < 4; ++i) line += " " + in.text();
      written.push_back(line);
      break;
    }
    case Shape::Reload: break;
    case Shape::FindFirst:
      in.text();
      findData("first.txt");
      out.u32(nextFind++);
      break;
    case Shape::FindNext:
      searchHandle();
      findData("second.txt");
      break;
    case Shape::FindClose: searchHandle(); break;
  }
  out.u32(0);
}

// Every number a request can carry (16 bits) has an entry. Wine's run time
// answers a number past the table with a fault, but then calls the table's
// entry at that number all the same, past its end: that call never finished,
// and stopping the server waited for it. So Dispatch refuses the numbers
// past procedures.def's itself, as a run time would.
constexpr size_t kDispatchEntries = 0x10000;

void __RPC_STUB Dispatch(PRPC_MESSAGE message) {
  const unsigned procedure = message->ProcNum & 0x7fff;
  if (procedure >= zvrig::kProcedureCount) RpcRaiseException(RPC_S_PROCNUM_OUT_OF_RANGE);
  const Served &row = kServed[kRows.row[procedure]];
  const auto *p = static_cast<const uint8_t *>(message->Buffer);
  if (message->BufferLength < 20) RpcRaiseException(RPC_X_BAD_STUB_DATA);
  ReportCall(kName, std::to_string(procedure), {Hex(p + 20, message->BufferLength - 20)});
  const LONG fault = faultToRaise;
  if (fault != 0) RpcRaiseException(static_cast<RPC_STATUS>(fault));
  Reply out;
  RPC_STATUS refused = RPC_S_OK;
  try {
    std::lock_guard<std::mutex> lock(mutex);
    Connection *connection = connectionOf(p);
    if (connection == nullptr) fail(RPC_X_SS_CONTEXT_MISMATCH);
    Cursor in{p, message->BufferLength, 20};
    if (row.shape == Shape::Login) {
      const std::string digest = in.text();
      connection->loggedIn = !password.empty() && digest == digestFor(connection->challenge + password);
      out.u32(connection->loggedIn ? 0 : ERROR_ACCESS_DENIED);
    } else if (!connection->loggedIn) {
      fail(ERROR_ACCESS_DENIED);
    } else {
      handle(row, in, out);
    }
  } catch (const Refusal &refusal) {
    refused = refusal.status;
  }
  if (refused != RPC_S_OK) RpcRaiseException(refused);
  send(message, out);
}

std::vector<RPC_DISPATCH_FUNCTION> config_functions(kDispatchEntries, Dispatch);
RPC_DISPATCH_TABLE config_table = {kDispatchEntries, nullptr, 0};
RPC_SERVER_INTERFACE config_interface = {
    sizeof(RPC_SERVER_INTERFACE),
    {{0x69548f10, 0x54dd, 0x11ce, {0x96, 0xca, 0x00, 0x80, 0x13, 0x87, 0x25, 0x3e}}, {1, 0}},
    {{0x8a885d04, 0x1ceb, 0x11c9, {0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60}}, {2, 0}},
    &config_table, 0, nullptr, nullptr, nullptr, 0,
};

RPC_STATUS Start() {
  // Seeding and filling in the dispatch table come before registration, because calls can arrive
  // as soon as an interface is registered.
  seed();
  config_table.DispatchTable = config_functions.data();
  RPC_STATUS s = RpcServerRegisterIf(&connection_interface, nullptr, nullptr);
  if (s != RPC_S_OK) return s;
  return RpcServerRegisterIf(&config_interface, nullptr, nullptr);
}

void Stop() {
  RpcServerUnregisterIf(&config_interface, nullptr, FALSE);
  RpcServerUnregisterIf(&connection_interface, nullptr, FALSE);
}

// "password P": the password logins are checked against.
// "fault N": every configuration call raises N (0: answer again).
// "written": the records the adds and updates wrote, one "ok" line of
// "kind index hex|..." entries; "forget" clears that list.
bool Command(const std::vector<std::string> &words, std::string &reply) {
  std::lock_guard<std::mutex> lock(mutex);
  if (words.size() == 2 && words[0] == "password") {
    password = words[1];
    return true;
  }
  if (words.size() == 2 && words[0] == "fault") {
    // Exchanged atomically because Dispatch reads it without the mutex. Base 0 lets N be decimal
    // or hexadecimal.
    InterlockedExchange(&faultToRaise, std::strtol(words[1].c_str(), nullptr, 0));
    return true;
  }
  if (words.size() == 1 && words[0] == "written") {
    for (const std::string &w : written) reply += (reply.empty() ? "" : "|") + w;
    return true;
  }
  if (words.size() == 1 && words[0] == "forget") {
    written.clear();
    return true;
  }
  reply = "config commands: password P, fault N, written, forget";
  return false;
}

}  // namespace

const ServedInterface kConfigInterface = {kName, Start, Stop, Command};

}  // namespace standin_server
