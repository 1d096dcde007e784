// The configuration interface and the connection interface that hands out
// its context handles, both from hand-built interface records with raw
// dispatch tables. The configuration is kept in memory, seeded with a few
// records of every kind; records travel as the blocks they are on the wire.
// A connection's calls are accepted only after a login digest made from its
// challenge and the password the test set ("config password P"); until then
// (and always when no password was set) they are refused with 5.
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

// Which list the list-shaped procedures work on.
Kind kindOf(unsigned procedure) {
  // Procedures that work on no list also fall to the default; their cases in handle leave the list
  // alone.
  switch (procedure) {
    case 15: case 16: case 17: case 18: case 19: case 20: return kComputers;
    case 21: case 22: case 23: case 24: case 25: case 26: return kProfiles;
    case 27: case 28: case 29: case 30: return kConfs;
    case 31: case 32: case 33: return kConfGroups;
    case 36: case 37: case 38: case 39: return kAreas;
    case 40: case 41: case 42: case 43: case 44: case 45: return kVolumes;
    case 46: case 47: case 48: return kFileGroups;
    case 51: case 52: case 53: case 54: case 55: return kDoors;
    case 56: case 57: case 58: case 59: return kLanguages;
    case 60: case 61: case 62: case 63: case 64: case 65: return kModems;
    case 66: case 67: case 68: return kNodes;
    default: return kGroupNames;
  }
}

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

Bytes shortForm(Kind kind, const Bytes &record) {
  // The short form is the first four bytes and the name. For conferences that is 4 + 60, with the
  // last four of the 68 bytes left zero; for areas and modems 4 + 32 fills the 36.
  Bytes s(kind == kConfs ? 68 : 36, 0);
  std::memcpy(s.data(), record.data(), 4);
  const List &l = lists[kind];
  std::memcpy(s.data() + 4, record.data() + l.nameOffset, s.size() == 68 ? 60 : 32);
  return s;
}

// Carries out one procedure for a logged-in connection, with the mutex held by Dispatch. Arguments
// must be read in wire order, because each read moves the cursor, and results are appended in the
// order the client expects. A failed check throws, which drops the reply but does not undo changes
// already made.
void handle(unsigned procedure, Cursor &in, Reply &out, Connection &connection) {
  Kind kind = kindOf(procedure);
  List &l = lists[kind];
  auto at = [&](int32_t index) -> Bytes & {
    if (index < 0 || static_cast<size_t>(index) >= l.records.size()) fail(ERROR_INVALID_INDEX);
    return l.records[index];
  };
  auto range = [&](int32_t first, int32_t count) {
    // The sum is formed in size_t, so a large first and count cannot overflow a signed integer. A
    // count of 0 at the very end of the list is accepted.
    if (first < 0 || count < 0 || static_cast<size_t>(first) + count > l.records.size())
      fail(ERROR_INVALID_INDEX);
  };
  (void)connection;
  switch (procedure) {
    case 1: in.text(); in.u32(); break;
    case 2: l.records.push_back(named(24, 0, in.text().c_str())); out.u32(int32_t(l.records.size()) - 1); break;
    case 3: { const std::string name = in.text();
      for (size_t i = 0; i < l.records.size(); ++i)
        if (name == reinterpret_cast<const char *>(l.records[i].data())) { l.records.erase(l.records.begin() + i); break; }
      break; }
    case 4: in.u32(); l.records.push_back(named(24, 0, in.text().c_str())); out.u32(int32_t(l.records.size()) - 1); break;
    case 5: case 15: case 21: case 40: case 60: case 68: out.u32(int32_t(l.records.size())); break;
    case 6: case 16: case 22: case 41: case 51: {
      const int32_t first = procedure == 6 ? 0 : in.u32();
      const int32_t count = in.u32();
      range(first, count);
      out.u32(count);
      // Both dimensions go ahead of the names: how many there are, then the width of each slot.
      // The slots are copied whole, so the bytes after a short name are sent too.
      out.u32(procedure == 6 ? 24 : procedure == 51 ? 40 : procedure == 22 ? 24 : 16);
      const uint32_t width = procedure == 6 ? 24 : procedure == 51 ? 40 : procedure == 22 ? 24 : 16;
      for (int32_t i = 0; i < count; ++i) {
        const Bytes &r = l.records[first + i];
        out.bytes(Bytes(r.begin() + l.nameOffset, r.begin() + l.nameOffset + width));
      }
      break;
    }
    // The flags are the return value here, so the case returns before the closing status word. For
    // 1 and 2 the key is 0x0000000100000002; the casts keep a negative second number from
    // spreading into the high half. A pair that was never set reads as 0.
    case 7: { const int32_t a = in.u32(), b = in.u32(); out.u32(objectFlags[uint64_t(uint32_t(a)) << 32 | uint32_t(b)]); return; }
    case 8: { const int32_t a = in.u32(); Bytes objects = in.array(4); const int32_t n = in.u32();
      out.u32(n);
      for (int32_t i = 0; i < n; ++i) { int32_t o; std::memcpy(&o, &objects[4 * i], 4); out.u32(objectFlags[uint64_t(uint32_t(a)) << 32 | uint32_t(o)]); }
      break; }
    case 9: { const int32_t a = in.u32(), b = in.u32(); objectFlags[uint64_t(uint32_t(a)) << 32 | uint32_t(b)] = in.u32(); break; }
    case 10: { const int32_t a = in.u32(); Bytes objects = in.array(4), flags = in.array(4); in.u32();
      // Pairs the two arrays element by element and stops at the shorter one.
      for (size_t i = 0; i + 4 <= objects.size() && i + 4 <= flags.size(); i += 4) {
        int32_t o, f; std::memcpy(&o, &objects[i], 4); std::memcpy(&f, &flags[i], 4);
        objectFlags[uint64_t(uint32_t(a)) << 32 | uint32_t(o)] = f; }
      break; }
    // The request gives no group numbers, so position g is stored under 0x1000 + g. Procedure 12
    // uses the same keys, and so 11 returns what 12 wrote.
    case 11: { const int32_t o = in.u32(); const int32_t n = in.u32(); out.u32(n);
      for (int32_t g = 0; g < n; ++g) out.u32(objectFlags[uint64_t(0x1000 + g) << 32 | uint32_t(o)]);
      break; }
    case 12: { const int32_t o = in.u32(); Bytes flags = in.array(4); in.u32();
      for (size_t g = 0; g + 4 <= flags.size(); g += 4) { int32_t f; std::memcpy(&f, &flags[g], 4); objectFlags[uint64_t(0x1000 + g / 4) << 32 | uint32_t(o)] = f; }
      break; }
    case 13: out.bytes(rigvane); break;
    case 14: {
      const Bytes received = in.block(4912);
      // The entry keeps the bytes as received, while the marked copy is stored and returned. A
      // later call of 13 therefore shows 42 in the first four bytes.
      written.push_back("rigvane 0 " + Hex(received.data(), received.size()));
      rigvane = serverVersion(received);
      out.bytes(rigvane);
      break;
    }
    case 17: case 23: case 28: case 31: case 37: case 42: case 46: case 52: case 56: case 66:
    case 27: case 36: case 61: {
      const int32_t first = in.u32(), count = in.u32();
      range(first, count);
      out.u32(count);
      if (procedure != 56) out.align(4);
      for (int32_t i = 0; i < count; ++i) {
        const Bytes &r = l.records[first + i];
        // Procedures 27, 36 and 61 list the short form; the others send whole records.
        out.bytes(procedure == 27 || procedure == 36 || procedure == 61 ? shortForm(kind, r) : r);
      }
      break;
    }
    case 18: case 24: case 43: case 53: case 57: case 63: {
      // Language records are read at any byte position, the other kinds from a multiple of four.
      const Bytes received = in.block(l.size, kind == kLanguages ? 1 : 4);
      const Bytes r = serverVersion(received);
      l.records.push_back(r);
      recordWrite(kind, int32_t(l.records.size()) - 1, received);
      // Only these two adds return the record, and it goes ahead of the new index.
      if (procedure == 43 || procedure == 53) out.bytes(r);
      out.u32(int32_t(l.records.size()) - 1);
      break;
    }
    case 19: case 25: case 30: case 33: case 39: case 44: case 48: case 54: case 58: case 64: case 67: {
      const int32_t index = in.u32();
      const Bytes received = in.block(l.size, kind == kLanguages ? 1 : 4);
      const Bytes r = serverVersion(received);
      // An index out of range throws here, before the write is recorded, so a refused update
      // leaves neither a changed record nor an entry.
      at(index) = r;
      recordWrite(kind, index, received);
      if (procedure == 30 || procedure == 33 || procedure == 39 || procedure == 44 || procedure == 48) out.bytes(r);
      break;
    }
    case 20: case 26: case 45: case 55: case 59: case 65: {
      const int32_t index = in.u32();
      // Called only for its check, so that erase never gets a position outside the list.
      at(index);
      l.records.erase(l.records.begin() + index);
      break;
    }
    // Sets the length of the list: growing appends zero-filled records, shrinking drops them from
    // the end, and a negative length counts as 0.
    case 29: case 32: case 38: case 47: l.records.resize(size_t(std::max(0, in.u32())), Bytes(l.size, 0)); break;
    case 34: case 49: case 35: case 50: {
      std::vector<uint8_t> &bits = procedure < 40 ? confGroupBits : fileGroupBits;
      const int32_t first = in.u32(), count = in.u32();
      if (first < 0 || count < 0) fail(ERROR_INVALID_INDEX);
      // Reads extend the flags as well as writes. With five stored, first 4 and count 3 grow them
      // to seven, and the new ones read as 0.
      if (bits.size() < size_t(first) + count) bits.resize(size_t(first) + count, 0);
      if (procedure == 35 || procedure == 50) {
        Bytes b = in.array(1);
        std::copy(b.begin(), b.end(), bits.begin() + first);
      } else {
        out.u32(count);
        out.bytes(Bytes(bits.begin() + first, bits.begin() + first + count));
      }
      break;
    }
    case 62: { const int32_t index = in.u32(); out.bytes(at(index)); break; }
    case 69: case 70: {
      std::string line = procedure == 69 ? "domainvar" : "filevar";
      for (int i = 0; i < 4; ++i) line += " " + in.text();
      written.push_back(line);
      break;
    }
    case 71: break;
    case 72: case 73: {
      int32_t handle = 0;
      std::string name;
      // The name asked for is read only to get past it; the search always finds "first.txt".
      // Handles are numbered upwards from 100, so one is valid if it lies between 100 and
      // nextFind.
      if (procedure == 72) { name = in.text(); handle = nextFind++; name = "first.txt"; }
      else { handle = in.u32(); if (handle < 100 || handle >= nextFind) fail(ERROR_INVALID_HANDLE); name = "second.txt"; }
      records::WIN32_FIND_DATAA find = {};
      find.dwFileAttributes = 0x20;
      find.nFileSizeLow = 1234;
      std::strcpy(find.cFileName, name.c_str());
      std::strcpy(find.cAlternateFileName, "SHORT.TXT");
      // The members end at byte 318, but the struct is padded to 320. Only the members are copied,
      // and the next u32 adds the two bytes of padding itself.
      out.bytes(Bytes(reinterpret_cast<uint8_t *>(&find), reinterpret_cast<uint8_t *>(&find) + 318));
      if (procedure == 72) out.u32(handle);
      break;
    }
    case 74: { const int32_t handle = in.u32(); if (handle < 100 || handle >= nextFind) fail(ERROR_INVALID_HANDLE); break; }
    default: fail(RPC_S_PROCNUM_OUT_OF_RANGE);
  }
  // The status word that ends each successful reply, except that of procedure 7.
  out.u32(0);
}

void __RPC_STUB Dispatch(PRPC_MESSAGE message) {
  const unsigned procedure = message->ProcNum & 0x7fff;
  const auto *p = static_cast<const uint8_t *>(message->Buffer);
  if (message->BufferLength < 20) RpcRaiseException(RPC_X_BAD_STUB_DATA);
  // Reported before the fault, the connection and the login are checked, so refused calls show up
  // too. The 20 bytes of context are left out because they change with each connection.
  ReportCall(kName, std::to_string(procedure), {Hex(p + 20, message->BufferLength - 20)});
  // Copied once, so that the value tested is the value raised even if a command changes it in
  // between.
  const LONG fault = faultToRaise;
  if (fault != 0) RpcRaiseException(static_cast<RPC_STATUS>(fault));
  Reply out;
  RPC_STATUS refused = RPC_S_OK;
  try {
    std::lock_guard<std::mutex> lock(mutex);
    Connection *connection = connectionOf(p);
    if (connection == nullptr) fail(RPC_X_SS_CONTEXT_MISMATCH);
    Cursor in{p, message->BufferLength, 20};
    if (procedure == 0) {
      const std::string digest = in.text();
      // Each attempt decides afresh, so a wrong digest also ends an earlier login on that
      // connection. The outcome is sent as a status, whereas other calls without a login are
      // refused with a fault.
      connection->loggedIn = !password.empty() && digest == digestFor(connection->challenge + password);
      out.u32(connection->loggedIn ? 0 : ERROR_ACCESS_DENIED);
    } else if (!connection->loggedIn) {
      fail(ERROR_ACCESS_DENIED);
    } else {
      handle(procedure, in, out, *connection);
    }
  } catch (const Refusal &refusal) {
    refused = refusal.status;
  }
  // Raised only here, after the block above has released the mutex.
  if (refused != RPC_S_OK) RpcRaiseException(refused);
  send(message, out);
}

// Procedures 0 to 74 share one entry point, which takes the number from the message. The count in
// config_table has to match this size.
std::vector<RPC_DISPATCH_FUNCTION> config_functions(75, Dispatch);
RPC_DISPATCH_TABLE config_table = {75, nullptr, 0};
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
