// Test control of the stand-in server client library; not part of the real
// library's API. Besides these calls the library reads ZV_STANDIN_ROOT (the
// "zv:" directory), ZVSRV2_SCRIPT and ZVSRV2_LOG (see standin_control.h) and
// ZVSRV2_REPORTED_TEXT_SIZE (a size that every GetText size query reports,
// to play a server that claims more than it has).
#pragma once

#include "zvsrv2.h"

#ifdef __cplusplus
extern "C" {
#endif

ZVSRV2_API void WINAPI ZvStandinSetRoot(LPCSTR directory);
ZVSRV2_API DWORD WINAPI ZvStandinRegisteredDllCount(void);
// Requests in the copy queue.
ZVSRV2_API DWORD WINAPI ZvStandinCopyQueueLength(void);
// Every later ZvWriteFile writes at most limit bytes of what it is given and
// reports the bytes written; a write given more succeeds (a short write)
// when error is 0, else fails with error. 0xFFFFFFFF lifts the limit.
ZVSRV2_API void WINAPI ZvStandinLimitWrites(DWORD limit, DWORD error);
// The thread slot that holds each connected thread's context handle, the
// one ZelvaneServerConnect hands to the registered libraries (Windows only).
ZVSRV2_API DWORD WINAPI ZvStandinConnectionSlot(void);

#ifdef __cplusplus
}
#endif
