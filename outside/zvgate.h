// The gateway library (zvgate), from the server's maker: the calls the PHP
// module makes of it. Every call returns a 32-bit value; for the boolean
// calls nonzero is success and the failure's reason is in the thread's
// last-error code. Strings are borrowed for the duration of the call.
#pragma once

#include <stdint.h>

#include "records.h"
#include "zvwin.h"

#ifdef __cplusplus
extern "C" {
#endif

#if !defined(_WIN32)
#define ZVGATE_API __attribute__((visibility("default")))
#else
#define ZVGATE_API
#endif

// Size of the buffer GateGetAutoResponseName fills with a NUL-terminated name.
#define ZVGATE_AUTO_RESPONSE_NAME_SIZE 72

ZVGATE_API int32_t WINAPI GateIsNewsgroupSubscribed(const char *host, const char *newsgroup);
ZVGATE_API int32_t WINAPI GateAddNewsgroup(const char *host, const char *newsgroup);
ZVGATE_API int32_t WINAPI GateRemoveNewsgroup(const char *host, const char *newsgroup);

ZVGATE_API int32_t WINAPI GateGetAutoResponseCount(void);
ZVGATE_API int32_t WINAPI GateGetAutoResponseName(int32_t index, char *name);
ZVGATE_API int32_t WINAPI GateSetAutoResponse(const char *name, const char *text, int32_t *reserved);
ZVGATE_API int32_t WINAPI GateRemoveAutoResponse(const char *name);

ZVGATE_API int32_t WINAPI GateGetMailingListCount(void);
ZVGATE_API int32_t WINAPI GateRemoveMailingList(int32_t index);

ZVGATE_API int32_t WINAPI GateGetHostTranslateCount(int32_t host);
ZVGATE_API int32_t WINAPI GateRemoveHostTranslate(int32_t host, int32_t index);

ZVGATE_API int32_t WINAPI GateGetQwkHostCount(void);
ZVGATE_API int32_t WINAPI GateRemoveQwkHost(int32_t index);
ZVGATE_API int32_t WINAPI GateUnsetQwkConf(const char *host, int32_t conference);
ZVGATE_API int32_t WINAPI GateGetQwkHighMessage(const char *host, int32_t conference);
ZVGATE_API int32_t WINAPI GateSetQwkHighMessage(const char *host, int32_t conference, int32_t mark);

ZVGATE_API int32_t WINAPI GateGetTaglineList(const char *host, int32_t index);
ZVGATE_API int32_t WINAPI GateGetTagline(const char *host, const char *area, const char *tagline, int32_t index);
ZVGATE_API int32_t WINAPI GateSetTagline(const char *host, const char *area, const char *tagline);

ZVGATE_API int32_t WINAPI GateGetUucpHostCount(void);
ZVGATE_API int32_t WINAPI GateRemoveUucpHost(int32_t index);
ZVGATE_API int32_t WINAPI GateGetUucpHighMessage(int32_t host);
ZVGATE_API int32_t WINAPI GateSetUucpHighMessage(int32_t host, int32_t mark);

// The record calls. A record travels in the caller's buffer of the record's
// size, which the library reads and, for the reads, fills. An add's cell
// holds the caller's long; the library may write into it.
ZVGATE_API int32_t WINAPI GateGetMailingList(int32_t index, records::MailingList *list);
ZVGATE_API int32_t WINAPI GateAddMailingList(records::MailingList *list, int32_t *cell);
ZVGATE_API int32_t WINAPI GateUpdateMailingList(int32_t index, records::MailingList *list);

ZVGATE_API int32_t WINAPI GateGetQwkConf(const char *host, int32_t conference, records::QwkConf *conf);
ZVGATE_API int32_t WINAPI GateGetQwkHubConf(const char *host, int32_t hubConference, records::QwkConf *conf);
ZVGATE_API int32_t WINAPI GateSetQwkConf(const char *host, int32_t conference, records::QwkConf *conf);

ZVGATE_API int32_t WINAPI GateGetQwkHostByIndex(int32_t index, records::QwkHost *host);
ZVGATE_API int32_t WINAPI GateGetQwkHostByName(const char *name, records::QwkHost *host);
ZVGATE_API int32_t WINAPI GateAddQwkHost(records::QwkHost *host, int32_t *cell);
ZVGATE_API int32_t WINAPI GateUpdateQwkHost(int32_t index, records::QwkHost *host);

ZVGATE_API int32_t WINAPI GateGetHostTranslate(int32_t host, int32_t index, records::HostTranslate *translate);
ZVGATE_API int32_t WINAPI GateAddHostTranslate(int32_t host, records::HostTranslate *translate, int32_t *cell);
ZVGATE_API int32_t WINAPI GateUpdateHostTranslate(int32_t host, int32_t index, records::HostTranslate *translate);

ZVGATE_API int32_t WINAPI GateGetUucpConfig(records::UucpConfig *config);
ZVGATE_API int32_t WINAPI GateUpdateUucpConfig(records::UucpConfig *config);

ZVGATE_API int32_t WINAPI GateGetUucpHost(int32_t index, records::UucpHost *host);
ZVGATE_API int32_t WINAPI GateAddUucpHost(records::UucpHost *host, int32_t *cell);
ZVGATE_API int32_t WINAPI GateUpdateUucpHost(int32_t index, records::UucpHost *host);

#ifdef __cplusplus
}
#endif
