// The exports of mimvola.dll as its callers declare them.
#pragma once

#include "part.h"
#include "zvwin.h"

// Declares a C interface to MIME objects, with an untyped handle that stands for one opened
// message. A create call returns the handle or null, the queries take it, and the caller must hand
// it to one of the delete calls, which also clears the temporary files. Queries that fill a
// structure return -1 when they succeed and 0 when they fail, so callers should test for nonzero
// and not for 1.
typedef void *HMIMEOBJECT;

#ifdef __cplusplus
extern "C" {
#endif

HMIMEOBJECT WINAPI CreateMimeObject(int conference, int messageId, const char *options);
// A null or empty options text skips the body text.
HMIMEOBJECT WINAPI CreateMimeObjectEx(int conference, int messageId, const char *options, const char *workPath);
HMIMEOBJECT WINAPI CreateMimeObjectLocalFile(const char *fileName, const char *options, const char *workPath);
BOOL WINAPI CreateMimeObjectWorkPath(const char *path);
void WINAPI DeleteMimeObject(HMIMEOBJECT object);
// Also sets the caller's handle to null.
void WINAPI DeleteMimeObjectEx(HMIMEOBJECT *object);
BOOL WINAPI DeleteMimeObjectWorkPath(const char *path, BOOL deleteFiles);
int WINAPI GetMimePartsCount(HMIMEOBJECT object);
int WINAPI GetMimePartInfo(HMIMEOBJECT object, int index, tagContentPart *out);
int WINAPI MimePartIsAttachment(const tagContentPart *part);
int WINAPI GetMimeAttachmentCount(HMIMEOBJECT object);
int WINAPI GetMimeAttachmentInfo(HMIMEOBJECT object, int n, AttachmentInfo *out);
int WINAPI GetMimeAttachmentInfoRaw(HMIMEOBJECT object, int n, AttachmentInfo *out);
int WINAPI GetMimeAttachmentName(HMIMEOBJECT object, int n, char *out);
DWORD WINAPI GetMimeAttachmentTotalSize(HMIMEOBJECT object);
// Returns a part number from 1, or 0; a null or empty destDir means no copy.
int WINAPI FindMimeAttachmentIndex(HMIMEOBJECT object, const char *name, const char *destDir);
int WINAPI FindMimeAttachmentTempName(HMIMEOBJECT object, const char *name, char *out);
int WINAPI MimeMailHasHtml(HMIMEOBJECT object);
int WINAPI GetMimvolaVersion(void);
int WINAPI MakeMimeFileFromParts(HMIMEOBJECT object, const char *outFile, int flags, const char *topText,
                                 const char *bottomText);

#ifdef __cplusplus
}
#endif

// The two cdecl routines are exported under the names that the platform's
// own compiler gives these C++ functions; programs of other compilers
// resolve them by name (GetProcAddress).
#define MIMVOLA_BASE64_EXPORT "?Base64@@YAXPADPBDH@Z"
#define MIMVOLA_UNBASE64_EXPORT "?UnBase64@@YAHPADPBD@Z"
// A length of -1 stands for the text's own length.
typedef void(__cdecl *MimvolaBase64Fn)(char *out, const char *in, int len);
typedef int(__cdecl *MimvolaUnBase64Fn)(char *out, const char *in);
