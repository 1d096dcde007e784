// The five exports of zvfront.dll: the raw procedures, which raise RPC
// faults, and the guarded forms, which turn any exception into a status.
#include <windows.h>

#include <cstdint>

#include "fe_binding.h"
#include "fe_interface.h"
#include "zvguard.h"

namespace {

// The status of a guarded call: the procedure's result, or the code of the
// exception that ended it.
BOOL Finish(const ZvGuardResult &r) {
  DWORD status = r.caught ? r.code : static_cast<DWORD>(r.value);
  SetLastError(status);
  return status == 0;
}

}  // namespace

extern "C" {

// The stubs would return 0 without sending anything through a null
// binding; an unusable binding is an RPC fault like any other.
LONG WINAPI FeSetStatus(LONG value1, char *text, LONG value2) {
  if (!hFeBinding) RpcRaiseException(RPC_S_INVALID_BINDING);
  return StubFeSetStatus(value1, text, value2);
}

LONG WINAPI FeConnect(LONG value, FeConnectRecord *record) {
  if (!hFeBinding) RpcRaiseException(RPC_S_INVALID_BINDING);
  return StubFeConnect(value, record);
}

BOOL WINAPI zvFeIsAvailable() {
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, zvfront::kUpEventName);
  if (!event) return FALSE;
  CloseHandle(event);
  return TRUE;
}

BOOL WINAPI zvFeSetStatus(LONG value1, char *text, LONG value2) {
  return Finish(ZvGuardInvoke([&] { return FeSetStatus(value1, text, value2); }));
}

BOOL WINAPI zvFeConnect(LONG value, FeConnectRecord *record) {
  return Finish(ZvGuardInvoke([&] { return FeConnect(value, record); }));
}

}  // extern "C"
