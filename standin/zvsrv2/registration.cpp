// Registration of client libraries and the test control calls.
#include <algorithm>
#include <mutex>
#include <vector>

#include "server_root.h"
#include "zvsrv2.h"
#include "zvsrv2_control.h"
#include "zvsrv2_state.h"

namespace {

// Keeps the registered module handles in a list behind one mutex and owns the control object that
// the server calls consult. Registering appends without looking for duplicates and unregistering
// removes one match, so a module registered twice has to be unregistered twice. Both announce
// themselves to the control object but ignore its answer, so a script does not change their
// result.
std::mutex registeredMutex;
std::vector<HMODULE> registered;

std::string moduleArg(HMODULE module) { return std::to_string(reinterpret_cast<uintptr_t>(module)); }

}  // namespace

namespace zvsrv2 {

std::vector<HMODULE> registeredModules() {
  std::lock_guard<std::mutex> lock(registeredMutex);
  // A copy goes out, so the caller can walk it without holding the lock.
  return registered;
}

standin::Control &control() {
  static standin::Control instance("ZVSRV2");
  return instance;
}

}  // namespace zvsrv2

extern "C" BOOL WINAPI ZvsrvRegisterDll(HMODULE module) {
  zvsrv2::control().enter("ZvsrvRegisterDll", {moduleArg(module)});
  std::lock_guard<std::mutex> lock(registeredMutex);
  registered.push_back(module);
  return TRUE;
}

extern "C" BOOL WINAPI ZvsrvUnRegisterDll(HMODULE module) {
  zvsrv2::control().enter("ZvsrvUnRegisterDll", {moduleArg(module)});
  std::lock_guard<std::mutex> lock(registeredMutex);
  const auto found = std::find(registered.begin(), registered.end(), module);
  if (found == registered.end()) return FALSE;
  registered.erase(found);
  return TRUE;
}

extern "C" void WINAPI ZvStandinSetRoot(LPCSTR directory) { standin::setServerRoot(directory ? directory : ""); }

extern "C" DWORD WINAPI ZvStandinRegisteredDllCount(void) {
  std::lock_guard<std::mutex> lock(registeredMutex);
  return static_cast<DWORD>(registered.size());
}
