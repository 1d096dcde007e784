// The exports: each reads the calling thread's connection and runs its
// procedure; the module's binding and slot index come from
// ZelvaneDllInitialize.
#include <windows.h>

#include <rpc.h>

#include <atomic>

#include "login_digest.h"
#include "rpc_call.h"
#include "zvrig.h"
#include "zvsrv2.h"

using zvrig::Arg;

namespace {

// Threads may initialise while others call: each value is read and written
// whole, and a binding that is replaced is taken out by exactly one thread,
// which frees it. A binding is held exactly when the library is bound.
std::atomic<DWORD> slotIndex{0};
std::atomic<RPC_BINDING_HANDLE> moduleBinding{nullptr};

void freeBinding(RPC_BINDING_HANDLE binding) {
  if (binding != nullptr) RpcBindingFree(&binding);
}

// The calling thread's context handle, or null with the last error set.
void *connection() {
  const DWORD slot = slotIndex.load();
  if (slot == 0) {
    SetLastError(ZVRIG_NO_CONNECTION);
    return nullptr;
  }
  void *context = TlsGetValue(slot);
  if (context == nullptr) SetLastError(ZVRIG_NO_CONNECTION);
  return context;
}

uint32_t run(uint32_t procedure, void *context, const Arg *args) {
  return zvrig::callProcedure(procedure, context, args);
}

BOOL result(uint32_t status) {
  if (status == 0) return TRUE;
  SetLastError(status);
  return FALSE;
}

BOOL call(uint32_t procedure, const Arg *args) {
  void *context = connection();
  if (context == nullptr) return FALSE;
  return result(run(procedure, context, args));
}

LONG count(uint32_t procedure) {
  void *context = connection();
  if (context == nullptr) return 0;
  LONG value = 0;
  const Arg args[] = {{0, &value}};
  return result(run(procedure, context, args)) ? value : 0;
}

// The group count for the three exports that send it: false when it failed,
// with its status as the last error.
bool groupCount(void *context, LONG *n) {
  *n = 0;
  const Arg args[] = {{0, n}};
  return result(run(5, context, args)) != FALSE;
}

Arg value(LONG v) { return {v, nullptr}; }
Arg pointer(const void *p) { return {0, const_cast<void *>(p)}; }

}  // namespace

extern "C" int __cdecl ZelvaneDllInitialize(const char *stringBinding, DWORD slot) {
  if (stringBinding == nullptr) return 0;
  RPC_BINDING_HANDLE binding = nullptr;
  if (RpcBindingFromStringBindingA(reinterpret_cast<RPC_CSTR>(const_cast<char *>(stringBinding)), &binding) != RPC_S_OK)
    return 0;
  // Only the latest binding is kept: the one it replaces is released.
  freeBinding(moduleBinding.exchange(binding));
  slotIndex = slot;
  return 1;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ZvsrvRegisterDll(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    ZvsrvUnRegisterDll(module);
    freeBinding(moduleBinding.exchange(nullptr));
  }
  return TRUE;
}

namespace {

void fetchChallenge(char *buffer, uint32_t size, void *) { GetChallengeString(buffer, size); }

}  // namespace

extern "C" BOOL WINAPI RvLogin(LPCSTR text) {
  void *context = connection();
  if (context == nullptr) return FALSE;
  char login[zvrig::kLoginDigestLength + 1];
  const uint32_t status = zvrig::BuildLoginText(text, fetchChallenge, nullptr, login);
  if (status != 0) return result(status);
  const Arg args[] = {pointer(login)};
  const uint32_t loginStatus = run(0, context, args);
  SecureZeroMemory(login, sizeof login);
  return result(loginStatus);
}

extern "C" BOOL WINAPI RvCheckPath(LPCSTR path, LONG v) {
  const Arg a[] = {pointer(path), value(v)};
  return call(1, a);
}
extern "C" BOOL WINAPI RvCreateGroup(LPCSTR name, LONG *out) {
  const Arg a[] = {pointer(name), pointer(out)};
  return call(2, a);
}
extern "C" BOOL WINAPI RvRemoveGroup(LPCSTR name) {
  const Arg a[] = {pointer(name)};
  return call(3, a);
}
extern "C" BOOL WINAPI RvCloneGroup(LONG v, LPCSTR name, LONG *out) {
  const Arg a[] = {value(v), pointer(name), pointer(out)};
  return call(4, a);
}
extern "C" LONG WINAPI RvGetGroupCount(void) { return count(5); }

// The three group exports fetch the group count first; a failed count ends
// the call with its status, nothing more sent.
extern "C" BOOL WINAPI RvGetGroupNames(char (*names)[24]) {
  void *context = connection();
  LONG n;
  if (context == nullptr || !groupCount(context, &n)) return FALSE;
  const Arg a[] = {value(n), pointer(names)};
  return result(run(6, context, a));
}

extern "C" LONG WINAPI RvGetObjectFlags(LONG kind, LONG object) {
  void *context = connection();
  if (context == nullptr) return 0;
  const Arg a[] = {value(kind), value(object)};
  return static_cast<LONG>(run(7, context, a));
}
extern "C" BOOL WINAPI RvGetMultipleObjectFlags(LONG kind, LONG *objects, LONG n, LONG *flags) {
  const Arg a[] = {value(kind), pointer(objects), value(n), pointer(flags)};
  return call(8, a);
}
extern "C" BOOL WINAPI RvSetObjectFlags(LONG kind, LONG object, LONG flags) {
  const Arg a[] = {value(kind), value(object), value(flags)};
  return call(9, a);
}
extern "C" BOOL WINAPI RvSetMultipleObjectFlags(LONG kind, LONG *objects, LONG *flags, LONG n) {
  const Arg a[] = {value(kind), pointer(objects), pointer(flags), value(n)};
  return call(10, a);
}
extern "C" BOOL WINAPI RvGetObjectFlagsInGroups(LONG object, LONG *flags) {
  void *context = connection();
  LONG n;
  if (context == nullptr || !groupCount(context, &n)) return FALSE;
  const Arg a[] = {value(object), pointer(flags), value(n)};
  return result(run(11, context, a));
}
extern "C" BOOL WINAPI RvSetObjectFlagsInGroups(LONG object, LONG *flags) {
  void *context = connection();
  LONG n;
  if (context == nullptr || !groupCount(context, &n)) return FALSE;
  const Arg a[] = {value(object), pointer(flags), value(n)};
  return result(run(12, context, a));
}

#define ZV_ONE(name, number, T)               \
  extern "C" BOOL WINAPI name(T *record) {    \
    const Arg a[] = {pointer(record)};        \
    return call(number, a);                   \
  }
#define ZV_LIST(name, number, T)                                  \
  extern "C" BOOL WINAPI name(LONG first, LONG n, T *buffer) {    \
    const Arg a[] = {value(first), value(n), pointer(buffer)};    \
    return call(number, a);                                       \
  }
#define ZV_ADD(name, number, T)                          \
  extern "C" BOOL WINAPI name(T *record, LONG *out) {    \
    const Arg a[] = {pointer(record), pointer(out)};     \
    return call(number, a);                              \
  }
#define ZV_AT(name, number, T)                           \
  extern "C" BOOL WINAPI name(LONG index, T *record) {   \
    const Arg a[] = {value(index), pointer(record)};     \
    return call(number, a);                              \
  }
#define ZV_BY_VALUE(name, number)              \
  extern "C" BOOL WINAPI name(LONG v) {        \
    const Arg a[] = {value(v)};                \
    return call(number, a);                    \
  }
#define ZV_COUNT(name, number) \
  extern "C" LONG WINAPI name(void) { return count(number); }

using namespace records;
typedef char Name16[16];
typedef char Name24[24];
typedef char Name40[40];

ZV_ONE(RvGetRigvane, 13, FullRigvane)
ZV_ONE(RvUpdateRigvane, 14, FullRigvane)
ZV_COUNT(RvGetComputerConfigCount, 15)
ZV_LIST(RvGetComputerConfigNames, 16, Name16)
ZV_LIST(RvGetComputerConfigs, 17, ComputerConfig)
ZV_ADD(RvAddComputerConfig, 18, ComputerConfig)
ZV_AT(RvUpdateComputerConfig, 19, ComputerConfig)
ZV_BY_VALUE(RvRemoveComputerConfig, 20)
ZV_COUNT(RvGetSecurityProfileCount, 21)
ZV_LIST(RvGetSecurityProfileNames, 22, Name24)
ZV_LIST(RvGetSecurityProfiles, 23, SecurityProfile)
ZV_ADD(RvAddSecurityProfile, 24, SecurityProfile)
ZV_AT(RvUpdateSecurityProfile, 25, SecurityProfile)
ZV_BY_VALUE(RvRemoveSecurityProfile, 26)
ZV_LIST(RvGetShortConfDescs, 27, ShortConfDesc)
ZV_LIST(RvGetConfDescs, 28, FullConfDesc)
ZV_BY_VALUE(RvSetConferenceCount, 29)
ZV_AT(RvUpdateConfDesc, 30, FullConfDesc)
ZV_LIST(RvGetConferenceGroups, 31, ConferenceGroup)
ZV_BY_VALUE(RvSetConferenceGroupCount, 32)
ZV_AT(RvUpdateConferenceGroup, 33, ConferenceGroup)
ZV_LIST(RvGetConferenceGroupBits, 34, BYTE)
ZV_LIST(RvSetConferenceGroupBits, 35, BYTE)
ZV_LIST(RvGetShortFileAreas, 36, ShortFileArea)
ZV_LIST(RvGetFileAreas, 37, FullFileArea)
ZV_BY_VALUE(RvSetFileAreaCount, 38)
ZV_AT(RvUpdateFileArea, 39, FullFileArea)
ZV_COUNT(RvGetFileVolumeCount, 40)
ZV_LIST(RvGetFileVolumeNames, 41, Name16)
ZV_LIST(RvGetFileVolumes, 42, FileVolume)
ZV_ADD(RvAddFileVolume, 43, FileVolume)
ZV_AT(RvUpdateFileVolume, 44, FileVolume)
ZV_BY_VALUE(RvRemoveFileVolume, 45)
ZV_LIST(RvGetFileGroups, 46, FileGroup)
ZV_BY_VALUE(RvSetFileGroupCount, 47)
ZV_AT(RvUpdateFileGroup, 48, FileGroup)
ZV_LIST(RvGetFileGroupBits, 49, BYTE)
ZV_LIST(RvSetFileGroupBits, 50, BYTE)
ZV_LIST(RvGetDoorNames, 51, Name40)
ZV_LIST(RvGetDoors, 52, Door)
ZV_ADD(RvAddDoor, 53, Door)
ZV_AT(RvUpdateDoor, 54, Door)
ZV_BY_VALUE(RvRemoveDoor, 55)
ZV_LIST(RvGetLanguages, 56, Language)
ZV_ADD(RvAddLanguage, 57, Language)
ZV_AT(RvUpdateLanguage, 58, Language)
ZV_BY_VALUE(RvRemoveLanguage, 59)
ZV_COUNT(RvGetModemCount, 60)
ZV_LIST(RvGetShortModemProfiles, 61, ShortModemProfile)
ZV_AT(RvGetModemProfile, 62, ModemProfile)
ZV_ADD(RvAddModemProfile, 63, ModemProfile)
ZV_AT(RvUpdateModemProfile, 64, ModemProfile)
ZV_BY_VALUE(RvRemoveModemProfile, 65)
ZV_LIST(RvGetNodeConfigs, 66, NodeConfig)
ZV_AT(RvUpdateNodeConfig, 67, NodeConfig)
ZV_COUNT(RvGetNodeConfigCount, 68)

extern "C" BOOL WINAPI RvSetDomainConfigVar(LPCSTR a1, LPCSTR a2, LPCSTR a3, LPCSTR a4) {
  const Arg a[] = {pointer(a1), pointer(a2), pointer(a3), pointer(a4)};
  return call(69, a);
}
extern "C" BOOL WINAPI RvSetConfigFileVar(LPCSTR a1, LPCSTR a2, LPCSTR a3, LPCSTR a4) {
  const Arg a[] = {pointer(a1), pointer(a2), pointer(a3), pointer(a4)};
  return call(70, a);
}
extern "C" BOOL WINAPI RvReloadDomainConfig(void) { return call(71, nullptr); }

extern "C" LONG WINAPI RvFindFirstFile(LPCSTR path, ::WIN32_FIND_DATAA *find) {
  void *context = connection();
  if (context == nullptr) return -1;
  LONG handle = -1;
  const Arg a[] = {pointer(path), pointer(find), pointer(&handle)};
  return result(run(72, context, a)) ? handle : -1;
}
extern "C" BOOL WINAPI RvFindNextFile(LONG handle, ::WIN32_FIND_DATAA *find) {
  const Arg a[] = {value(handle), pointer(find)};
  return call(73, a);
}
ZV_BY_VALUE(RvFindClose, 74)
