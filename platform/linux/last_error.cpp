// One thread-local last-error code for the whole process: every Linux module
// links this library, so a code set by a stand-in reaches its caller.
#include "zvwin.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

extern "C" DWORD GetLastError(void) { return lastError; }

extern "C" void SetLastError(DWORD code) { lastError = code; }
