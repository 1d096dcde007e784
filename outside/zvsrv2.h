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

// Session and messages (the MIME library): GetNode gives the process's node
// number; ZelvaneLoggedIn gives the login kind (1 a user, whose User record
// it fills; 0 the server, 2 system, 3 configuration). AddMessage adds a
// message from its MessageHeader and body text and fills in the header's
// Id; UpdateMessageFlags stores its MailFlags. OpenChannel gives a channel
// by name; WriteChannel sends size bytes to a recipient on it.
ZVSRV2_API int WINAPI GetNode(void);
ZVSRV2_API int WINAPI ZelvaneLoggedIn(void *user);
ZVSRV2_API BOOL WINAPI AddMessage(void *header, LPCSTR body);
ZVSRV2_API BOOL WINAPI UpdateMessageFlags(void *header);
ZVSRV2_API DWORD WINAPI OpenChannel(LPCSTR name);
ZVSRV2_API BOOL WINAPI WriteChannel(DWORD channel, DWORD recipient, DWORD type, const void *data, DWORD size);

// Files of the server's "zv:" file system. The calls take the Win32 access,
// share, disposition and seek values; a handle is a DWORD, -1 on failure.
// Reads give 0 bytes at the end; a failed seek or size query gives -1.
ZVSRV2_API DWORD WINAPI ZvCreateFile(LPCSTR name, DWORD access, DWORD share, DWORD disposition);
ZVSRV2_API BOOL WINAPI ZvReadFile(DWORD handle, LPVOID buffer, DWORD count, DWORD *read);
ZVSRV2_API BOOL WINAPI ZvWriteFile(DWORD handle, LPCVOID buffer, DWORD count, DWORD *written);
ZVSRV2_API DWORD WINAPI ZvSetFilePointer(DWORD handle, LONG distance, DWORD method);
ZVSRV2_API DWORD WINAPI ZvGetFileSize(DWORD handle);
ZVSRV2_API BOOL WINAPI ZvGetFileTime(DWORD handle, FILETIME *lastWrite);
ZVSRV2_API BOOL WINAPI ZvSetFileTime(DWORD handle, const FILETIME *lastWrite);
ZVSRV2_API BOOL WINAPI ZvSetEndOfFile(DWORD handle);
ZVSRV2_API BOOL WINAPI ZvCloseHandle(DWORD handle);
ZVSRV2_API DWORD WINAPI ZvFindFirstFile(LPCSTR pattern, WIN32_FIND_DATAA *data);
ZVSRV2_API BOOL WINAPI ZvFindNextFile(DWORD handle, WIN32_FIND_DATAA *data);
ZVSRV2_API BOOL WINAPI ZvFindClose(DWORD handle);
ZVSRV2_API BOOL WINAPI ZvExistFile(LPCSTR name);
ZVSRV2_API BOOL WINAPI ZvDeleteFile(LPCSTR name);
ZVSRV2_API BOOL WINAPI ZvRenameFile(LPCSTR oldName, LPCSTR newName);
ZVSRV2_API BOOL WINAPI ZvCreateDirectory(LPCSTR name);
ZVSRV2_API BOOL WINAPI ZvRemoveDirectory(LPCSTR name);

// The server's copy-request queue, shared by all its clients: a request id
// with a text (the file's name) joins the queue; GetNextCopyRequest gives the
// id at its head (0 when empty); RemoveCopyRequest takes an id out.
ZVSRV2_API BOOL WINAPI SubmitCopyRequest(DWORD requestId, LPCSTR text);
ZVSRV2_API DWORD WINAPI GetNextCopyRequest(void);
ZVSRV2_API BOOL WINAPI RemoveCopyRequest(DWORD requestId);

#ifdef __cplusplus
}
#endif
