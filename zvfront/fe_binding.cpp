/*
 * Sets the implicit handle hFeBinding at process attach and clears it at process detach, with no
 * further attempt in between. Opening passes three gates in turn: the up-event, the string binding
 * and the listening query. DllMain ignores the outcome, so the library loads even when it stays
 * unbound.
 */
#include "fe_binding.h"

#include <cstdlib>

#include "fe_interface.h"

namespace zvfront {

const char kUpEventName[] = "Zelvane.OnlineUpEvent";

int FeOpenBinding() {
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, kUpEventName);
  if (!event) return 0;
  CloseHandle(event);

  static char string_binding[] = "ncalrpc:[Zvfront]";
  if (RpcBindingFromStringBindingA(reinterpret_cast<RPC_CSTR>(string_binding), &hFeBinding) != RPC_S_OK) {
    hFeBinding = nullptr;
    return 0;
  }
  // Making a binding handle contacts no server, so this query is the first sign of whether one
  // answers.
  if (RpcMgmtIsServerListening(hFeBinding) != RPC_S_OK) {
    RpcBindingFree(&hFeBinding);
    hFeBinding = nullptr;
    return 0;
  }
  return 1;
}

void FeCloseBinding() {
  if (!hFeBinding) return;
  RpcBindingFree(&hFeBinding);
  hFeBinding = nullptr;
}

}  // namespace zvfront

// The stubs allocate nothing for these procedures; the descriptor names the
// run-time library's allocator all the same.
extern "C" void *__RPC_USER MIDL_user_allocate(size_t size) { return malloc(size); }
extern "C" void __RPC_USER MIDL_user_free(void *p) { free(p); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(instance);
      zvfront::FeOpenBinding();
      break;
    case DLL_PROCESS_DETACH:
      zvfront::FeCloseBinding();
      break;
  }
  return TRUE;
}
