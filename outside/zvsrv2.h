// The server client library (zvsrv2 / zvsrv2x64), from the server's maker:
// the calls this system makes of it. The library keeps the process's server
// connection; a call returns nonzero on success and leaves a failure's reason
// in the thread's last-error code.
#pragma once

#include <stdint.h>

#include "records.h"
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
ZVSRV2_API int WINAPI ZelvaneLoggedIn(records::User *user);
ZVSRV2_API BOOL WINAPI AddMessage(records::MessageHeader *header, LPCSTR body);
ZVSRV2_API BOOL WINAPI UpdateMessageFlags(records::MessageHeader *header);
ZVSRV2_API DWORD WINAPI OpenChannel(LPCSTR name);
ZVSRV2_API BOOL WINAPI WriteChannel(DWORD channel, DWORD recipient, DWORD type, const void *data, DWORD size);

// Files of the server's "zv:" file system. The calls take the Win32 access,
// share, disposition and seek values; a file handle is a DWORD, -1 on
// failure. A find handle is pointer-sized (all 64 bits on the 64-bit build),
// all bits set on failure. Reads give 0 bytes at the end; a failed seek or
// size query gives -1.
typedef uintptr_t ZvFindHandle;
#define ZV_NO_FIND_HANDLE ((ZvFindHandle)-1)

ZVSRV2_API DWORD WINAPI ZvCreateFile(LPCSTR name, DWORD access, DWORD share, DWORD disposition);
ZVSRV2_API BOOL WINAPI ZvReadFile(DWORD handle, LPVOID buffer, DWORD count, DWORD *read);
ZVSRV2_API BOOL WINAPI ZvWriteFile(DWORD handle, LPCVOID buffer, DWORD count, DWORD *written);
ZVSRV2_API DWORD WINAPI ZvSetFilePointer(DWORD handle, LONG distance, DWORD method);
ZVSRV2_API DWORD WINAPI ZvGetFileSize(DWORD handle);
ZVSRV2_API BOOL WINAPI ZvGetFileTime(DWORD handle, FILETIME *lastWrite);
ZVSRV2_API BOOL WINAPI ZvSetFileTime(DWORD handle, const FILETIME *lastWrite);
ZVSRV2_API BOOL WINAPI ZvSetEndOfFile(DWORD handle);
ZVSRV2_API BOOL WINAPI ZvCloseHandle(DWORD handle);
ZVSRV2_API ZvFindHandle WINAPI ZvFindFirstFile(LPCSTR pattern, WIN32_FIND_DATAA *data);
ZVSRV2_API BOOL WINAPI ZvFindNextFile(ZvFindHandle handle, WIN32_FIND_DATAA *data);
ZVSRV2_API BOOL WINAPI ZvFindClose(ZvFindHandle handle);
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

// The logged-in user's access flags on an object (such as a file area's
// ObjectId).
ZVSRV2_API DWORD WINAPI GetObjectFlags(LONG objectId);

// Records, texts and lists reached by the Visual Basic API library. Record
// buffers belong to the caller, in the catalogue's layouts, and are read and
// filled in the server's text form (NUL-terminated within each field's
// width). Pointer-sized values whose meaning the library keeps to itself
// travel as LPVOID.

ZVSRV2_API BOOL WINAPI GetRigvane(records::Rigvane *rigvane);
ZVSRV2_API BOOL WINAPI GetRigvaneEx(LPVOID key, LONG size, records::Rigvane *rigvane);
ZVSRV2_API BOOL WINAPI GetComputerConfig(records::ComputerConfig *config);
ZVSRV2_API BOOL WINAPI GetComputerConfigEx(LPCSTR computer, records::ComputerConfig *config);

ZVSRV2_API BOOL WINAPI LookupName(LPCSTR name, records::UserIdentity *identity);
ZVSRV2_API BOOL WINAPI LoginUser(LONG user, LPCSTR password, records::User *account);
ZVSRV2_API BOOL WINAPI LoginUserEx(LONG user, LPCSTR password, LONG flags, LPCSTR address, records::User *account);
ZVSRV2_API BOOL WINAPI LoginRadiusUser(LONG user, BYTE kind, LPCSTR password, LONG flags, LPCSTR address,
                                       records::User *account);
ZVSRV2_API BOOL WINAPI ZelvaneServerConnectSpecific(LPVOID first, LPVOID second, LPVOID third, LPVOID fourth);

ZVSRV2_API BOOL WINAPI GetObjectById(LONG id, records::ObjectRec *object);
ZVSRV2_API BOOL WINAPI GetMultipleObjectsById(LPVOID ids, LONG count, records::ObjectRec *objects);
ZVSRV2_API BOOL WINAPI GetObjectByName(LONG kind, LPCSTR name, records::ObjectRec *object, LPVOID position);
ZVSRV2_API BOOL WINAPI GetNextObjectByName(records::ObjectRec *object, LPVOID position);

ZVSRV2_API BOOL WINAPI GetSecurityProfileByIndex(LONG index, records::SecurityProfile *profile);
ZVSRV2_API BOOL WINAPI GetSecurityProfileByName(LPCSTR name, records::SecurityProfile *profile);
ZVSRV2_API BOOL WINAPI GetConfDesc(LONG conference, records::ConfDesc *desc);
ZVSRV2_API BOOL WINAPI GetConferenceGroup(LONG index, records::ConferenceGroup *group);
ZVSRV2_API BOOL WINAPI GetFileArea(LONG area, records::FileArea *fileArea);
ZVSRV2_API BOOL WINAPI GetFileGroup(LONG index, records::FileGroup *group);
ZVSRV2_API BOOL WINAPI GetDoor(LONG index, records::Door *door);
ZVSRV2_API BOOL WINAPI GetLanguage(LONG index, records::Language *language);
ZVSRV2_API BOOL WINAPI GetModemProfile(LPCSTR name, records::ModemProfile *profile);
ZVSRV2_API BOOL WINAPI GetNodeConfig(LONG node, records::NodeConfig *config);

ZVSRV2_API BOOL WINAPI GetNodeInfo(LONG node, records::NodeInfo *info);
ZVSRV2_API BOOL WINAPI GetNodeInfoByConnectionId(LONG connection, records::NodeInfo *info);
ZVSRV2_API BOOL WINAPI GetNodeInfoByName(LPCSTR name, records::NodeInfo *info);
ZVSRV2_API BOOL WINAPI GetNodeInfos(LONG first, LONG count, records::NodeInfo *infos);
ZVSRV2_API BOOL WINAPI SetNodeInfo(records::NodeInfo *info);
ZVSRV2_API BOOL WINAPI GetServerState(LONG index, records::ServerState *state);
ZVSRV2_API BOOL WINAPI GetConnectionInfo(LONG connection, records::ConnectionInfo *info);
ZVSRV2_API BOOL WINAPI GetConnectionInfoFromChallenge(LPCSTR challenge, records::ConnectionInfo *info);

ZVSRV2_API BOOL WINAPI AddFileRec(records::FullFileRec *file);
ZVSRV2_API BOOL WINAPI DeleteFileRec(records::FileRec *file, LONG flags);
ZVSRV2_API BOOL WINAPI GetFileRecAbsolute(LONG position, records::FileRec *file);
ZVSRV2_API BOOL WINAPI GetFileRecByNameArea(LPCSTR name, LONG area, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI GetFileRecByAreaName(LONG area, LPCSTR name, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI GetFileRecByAreaDate(LONG area, LPVOID date, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI GetFileRecByUploader(LONG uploader, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI GetFirstFileRec(LONG index, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI GetFullFileRec(records::FileRec *file, records::FullFileRec *full);
ZVSRV2_API BOOL WINAPI GetLastFileRec(LONG index, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI GetNextFileRec(LONG index, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI GetPrevFileRec(LONG index, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI IncrementDownloadCount(records::FileRec *file);
ZVSRV2_API BOOL WINAPI SearchFileRecByNameArea(LPCSTR name, LONG area, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI SearchFileRecByAreaName(LONG area, LPCSTR name, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI SearchFileRecByAreaDate(LONG area, LPVOID date, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI SearchFileRecByDateArea(LPVOID date, LONG area, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI SearchFileRecByUploader(LONG uploader, records::FileRec *file, LPVOID position);
ZVSRV2_API BOOL WINAPI UpdateFileRec(records::FileRec *file);
ZVSRV2_API BOOL WINAPI UpdateFullFileRec(records::FullFileRec *full);

ZVSRV2_API BOOL WINAPI DeleteMessage(records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI GetMessageById(LONG conference, LONG id, records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI GetNextMessage(records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI GetPrevMessage(records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI IncrementReplyCount(records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI IncrementReadCount(records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI MarkMessageRead(records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI MessageSearch(LONG conference, LONG first, LONG flags, LPCSTR text, records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI SearchMessageById(LONG conference, LONG id, records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI SetMessagePrivate(records::MessageHeader *header, LONG isPrivate);
ZVSRV2_API BOOL WINAPI UpdateMessageFidoInfo(records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI SetMessageExported(records::MessageHeader *header, LONG exported);
ZVSRV2_API BOOL WINAPI DeleteMessageAttachment(records::MessageHeader *header);
ZVSRV2_API BOOL WINAPI ZvSetMessageAttachment(records::MessageHeader *header, LPCSTR file, LONG flags);

ZVSRV2_API BOOL WINAPI AddNewUser(records::User *account);
ZVSRV2_API BOOL WINAPI DeleteOtherUser(records::User *account);
ZVSRV2_API BOOL WINAPI GetUserById(LONG id, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI GetUserByLastName(LPCSTR name, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI GetUserByName(LPCSTR name, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI GetUserBySecurity(LPCSTR security, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI GetUserByLastCall(LPVOID lastCall, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI GetUserByKeyIndex(LONG key, LONG index, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI GetFirstUser(LONG key, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI GetLastUser(LONG key, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI GetNextUser(LONG key, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI GetPrevUser(LONG key, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI SearchUserById(LONG id, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI SearchUserByLastName(LPCSTR name, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI SearchUserByName(LPCSTR name, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI SearchUserBySecurity(LPCSTR security, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI SearchUserByLastCall(LPVOID lastCall, records::User *account, LPVOID position);
ZVSRV2_API BOOL WINAPI UpdateUser(records::User *account);
ZVSRV2_API BOOL WINAPI UpdateUserEx(records::User *account, LPVOID first, LPVOID second);

// SASL calls return a status (0 success).
ZVSRV2_API LONG WINAPI ZvSASLAuthenticateUser(records::SaslContext *context, LPCSTR first, LPCSTR second, LONG flags,
                                              records::User *account);
ZVSRV2_API LONG WINAPI ZvSASLAuthenticateUserEx(records::SaslContext *context, LPCSTR first, LPCSTR second, LONG flags,
                                                LONG options, LPVOID extra, records::User *account);
ZVSRV2_API LONG WINAPI ZvSASLCheckAuthentication(records::SaslContext *context, LPCSTR first, LPCSTR second, LONG flags);

ZVSRV2_API LONG WINAPI SpellCheckSuggest(LPCSTR word, records::SpellSuggestions *suggestions);
ZVSRV2_API BOOL WINAPI GetServiceByName(LPCSTR name, records::ServiceRec *service);
ZVSRV2_API BOOL WINAPI RegisterService(records::ServiceRec *service);
ZVSRV2_API BOOL WINAPI ZvGetZelvaneServerGuid(records::GuidRec *guid);
ZVSRV2_API BOOL WINAPI ZvGetZelvaneQueueGuid(LPVOID queue, records::GuidRec *guid);
ZVSRV2_API BOOL WINAPI ZvGetGeoIP(LPCSTR address, records::GeoIPRec *location, LPVOID extra);

// Texts: NUL-terminated within the size given, unless a length is returned
// (see GetText). The profile calls take the size by reference and leave the
// size needed there when failing with 122.
ZVSRV2_API BOOL WINAPI GetAccessProfileName(LONG index, LPSTR name24);
ZVSRV2_API BOOL WINAPI GetConnectedServer(LPSTR buffer, DWORD size);
ZVSRV2_API BOOL WINAPI GetUserProfileDateStr(LONG first, LONG second, LONG third, LPSTR buffer, DWORD size);
ZVSRV2_API BOOL WINAPI GetUserProfileTimeStr(LONG first, LONG second, LONG third, LPSTR buffer, DWORD size);
ZVSRV2_API BOOL WINAPI GetUserVariable(LONG first, LPCSTR name, LONG third, LONG fourth, LPSTR buffer, DWORD size);
ZVSRV2_API BOOL WINAPI GetUserVariables(LONG user, LPSTR buffer, DWORD size, DWORD *length);
ZVSRV2_API BOOL WINAPI ZvGetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD *size, LPCSTR file);
ZVSRV2_API BOOL WINAPI ZvGetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                                                 DWORD *size, LPCSTR file);

// Lists: count names of 24 bytes each, NUL-terminated within the 24.
ZVSRV2_API LONG WINAPI GetAccessProfileCount(void);
ZVSRV2_API BOOL WINAPI GetAccessProfileNames(LONG count, char (*names)[24]);
ZVSRV2_API LONG WINAPI GetSecurityProfileCount(void);
ZVSRV2_API BOOL WINAPI GetSecurityProfileNames(LONG count, char (*names)[24]);
// A search gives count 8-byte items in a list the caller frees with free().
ZVSRV2_API BOOL WINAPI FileSearch(LPVOID argument, DWORD *count, uint64_t **items);

#ifdef __cplusplus
}
#endif
