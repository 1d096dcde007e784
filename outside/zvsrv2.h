// The server client library (zvsrv2 / zvsrv2x64), from the server's maker:
// the calls this system makes of it. The library keeps the process's server
// connection; a call returns nonzero on success and leaves a failure's reason
// in the thread's last-error code.
#pragma once

#include "zvwin.h"

#ifdef __cplusplus
extern "C" {
#endif

#if !defined(_WIN32)
#define ZVSRV2_API __attribute__((visibility("default")))
#else
#define ZVSRV2_API
#endif

// Texts into a caller's buffer: on success *length is the bytes stored (no
// terminator is promised); failing with 122 it holds the size needed. No
// buffer with size 0 asks only for the size. key is a text key or a "zv:" path.
ZVSRV2_API BOOL WINAPI GetText(LPCSTR key, LPSTR buffer, DWORD size, DWORD *length);

// Registration of a library that reads the connection context from the
// library's thread slot; results are not read.
ZVSRV2_API BOOL WINAPI ZvsrvRegisterDll(HMODULE module);
ZVSRV2_API BOOL WINAPI ZvsrvUnRegisterDll(HMODULE module);

// Connection: ZelvaneServerConnect binds the calling thread to the server
// (server names it; null for the local one) and keeps the connection for the
// thread. GetChallengeString gives the connection's login challenge as a
// NUL-terminated text.
ZVSRV2_API BOOL WINAPI ZelvaneServerConnect(LPCSTR server);
ZVSRV2_API BOOL WINAPI GetChallengeString(LPSTR buffer, DWORD size);

#ifdef __cplusplus
}
#endif
