// Test control of the stand-in's record, text and list calls (the ones the
// Visual Basic API library reaches); not part of the real library's API.
// Every such call is written to a call history as Name(arg, ...), with
// pointers shown in hexadecimal (never followed) and records as "rec"; the
// bytes of each record as it arrived are kept until the next record call.
// Unless scripted, a call succeeds (1) and sets the last-error code to 0.
#pragma once

#include "zvsrv2.h"

#ifdef __cplusplus
extern "C" {
#endif

// Forgets the history, scripts, staged records, texts, names, items and faults.
ZVSRV2_API void WINAPI ZvStandinVbReset(void);
// The call returns result and sets error as the last-error code.
ZVSRV2_API void WINAPI ZvStandinScript(LPCSTR call, LONG result, DWORD error);
// The history so far, one line a call, into buffer (NUL-terminated); the
// result is the length of the whole history.
ZVSRV2_API DWORD WINAPI ZvStandinCallHistory(LPSTR buffer, DWORD size);
// The bytes of the index-th record argument of the last record call as they
// arrived (0-based); the result is that record's size, 0 if there was none.
ZVSRV2_API DWORD WINAPI ZvStandinArrived(DWORD index, LPVOID buffer, DWORD size);
// Every following record call copies bytes into its index-th record (at
// most the record's size) before it returns, as a read fills it.
ZVSRV2_API void WINAPI ZvStandinStageRecord(DWORD index, const void *bytes, DWORD size);
// The call faults: raises code if it is nonzero, else jumps to address. The
// code of a stack overflow is not raised: the call uses up its stack.
ZVSRV2_API void WINAPI ZvStandinStageFault(LPCSTR call, DWORD code, uintptr_t address);
// The text a text call gives (length bytes, which may hold NULs).
ZVSRV2_API void WINAPI ZvStandinStageText(LPCSTR call, LPCSTR text, DWORD length);
// The length or profile text call (GetText aside) fails with 122 every time,
// reporting size as the size it needs.
ZVSRV2_API void WINAPI ZvStandinStageReportedSize(LPCSTR call, DWORD size);
// The names the two profile-name lists give ('\n' between names); their
// counting calls report the number of names unless scripted.
ZVSRV2_API void WINAPI ZvStandinStageNames(LPCSTR names);
// The items FileSearch gives.
ZVSRV2_API void WINAPI ZvStandinStageItems(const uint64_t *items, DWORD count);

#ifdef __cplusplus
}
#endif
