// The exports: each reads the calling thread's connection and runs its
// procedure; the module's binding and slot index come from
// ZelvaneDllInitialize. Every export but RvLogin is made from its entry in
// procedures.def; zvrig.h declares them all, and the compiler holds each
// made definition to its declaration.
#include <windows.h>

#include <rpc.h>

#include <atomic>
#include <cstddef>

#include "login_digest.h"
#include "parameter_lists.h"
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

BOOL succeeded(uint32_t status) {
  if (status == 0) return TRUE;
  SetLastError(status);
  return FALSE;
}

// What an export returns, by the rule its procedures.def entry names.
struct StatusRule {
  using Result = BOOL;
  static constexpr BOOL kFailed = FALSE;
  static BOOL finish(uint32_t status) { return succeeded(status); }
};
struct CountRule {
  using Result = LONG;
  static constexpr LONG kFailed = 0;
  static LONG finish(uint32_t status, LONG value) { return succeeded(status) ? value : kFailed; }
};
struct HandleRule {
  using Result = LONG;
  static constexpr LONG kFailed = -1;
  static LONG finish(uint32_t status, LONG value) { return succeeded(status) ? value : kFailed; }
};
struct FlagsRule {
  using Result = LONG;
  static constexpr LONG kFailed = 0;
  static LONG finish(uint32_t status) { return static_cast<LONG>(status); }
};

Arg toArg(LONG value) { return {value, nullptr}; }
Arg toArg(const void *pointer) { return {0, const_cast<void *>(pointer)}; }

// The group count for the exports that send it: false when it failed, with
// its status as the last error.
bool fetchGroupCount(void *context, LONG *n) {
  *n = 0;
  const Arg args[] = {toArg(n)};
  return succeeded(zvrig::callProcedure(zvrig::procedure::RvGetGroupCount, context, args)) != FALSE;
}

// An array of fixed-width names, as char (*names)[width] is passed.
template <size_t width>
using Names = char[width];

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
  if (status != 0) return succeeded(status);
  const Arg args[] = {toArg(login)};
  const uint32_t loginStatus = zvrig::callProcedure(zvrig::procedure::RvLogin, context, args);
  SecureZeroMemory(login, sizeof login);
  return succeeded(loginStatus);
}

// Each parameter of an entry, by its kind: in the export's parameter list,
// in what the export prepares, among the arguments sent, and what it returns.
#define ZV_SIGNATURE(kind, form, type, name) ZV_SIGNATURE_##kind(type, name)
#define ZV_SIGNATURE_Arg(type, name) , type name
#define ZV_SIGNATURE_Result(type, name)
#define ZV_SIGNATURE_GroupCount(type, name)

#define ZV_PREPARE(kind, form, type, name) ZV_PREPARE_##kind(type, name)
#define ZV_PREPARE_Arg(type, name)
#define ZV_PREPARE_Result(type, name) type name = 0;
#define ZV_PREPARE_GroupCount(type, name) \
  type name;                              \
  if (!fetchGroupCount(context, &name)) return Rule::kFailed;

#define ZV_ARGUMENT(kind, form, type, name) ZV_ARGUMENT_##kind(name),
#define ZV_ARGUMENT_Arg(name) toArg(name)
#define ZV_ARGUMENT_Result(name) toArg(&name)
#define ZV_ARGUMENT_GroupCount(name) toArg(name)

#define ZV_RETURNED(kind, form, type, name) ZV_RETURNED_##kind(name)
#define ZV_RETURNED_Arg(name)
#define ZV_RETURNED_Result(name) , name
#define ZV_RETURNED_GroupCount(name)

// The argument list ends in an empty one, so that it is never empty.
#define ZV_EXPORT(name, RuleType, ...)                                                                  \
  extern "C" RuleType::Result WINAPI name(ZV_TAIL(ZV_EACH(ZV_SIGNATURE, __VA_ARGS__))) {                \
    using Rule = RuleType;                                                                              \
    void *context = connection();                                                                       \
    if (context == nullptr) return Rule::kFailed;                                                       \
    ZV_EACH(ZV_PREPARE, __VA_ARGS__)                                                                    \
    const Arg args[] = {ZV_EACH(ZV_ARGUMENT, __VA_ARGS__) Arg{}};                                       \
    const uint32_t status = zvrig::callProcedure(zvrig::procedure::name, context, args);                \
    return Rule::finish(status ZV_EACH(ZV_RETURNED, __VA_ARGS__));                                      \
  }
#define ZV_EXPORT_Status(name, ...) ZV_EXPORT(name, StatusRule, __VA_ARGS__)
#define ZV_EXPORT_Count(name, ...) ZV_EXPORT(name, CountRule, __VA_ARGS__)
#define ZV_EXPORT_Handle(name, ...) ZV_EXPORT(name, HandleRule, __VA_ARGS__)
#define ZV_EXPORT_Flags(name, ...) ZV_EXPORT(name, FlagsRule, __VA_ARGS__)
#define ZV_EXPORT_Login(name, ...)  // RvLogin, above

#define ZV_PROCEDURE(number, name, rule, ...) ZV_EXPORT_##rule(name, __VA_ARGS__)
#include "procedures.def"
