// The exports of zvvb.dll, for 64-bit Visual Basic programs: each is a thin
// call into the guard, the text conversion or the result builders.
#include <windows.h>

#include <oleauto.h>

#include <cstdlib>

#include "guarded_call.h"
#include "vb_results.h"
#include "zvrig.h"
#include "zvsrv2.h"

using zvvb::Guarded;

// A call that carries records, its success as a Visual Basic boolean.
#define ZVVB_BOOLEAN(Name, Params, Args, ...)                                              \
  extern "C" LONG vb##Name Params {                                                        \
    return Guarded(#Name, 0, [&] { return Name Args; }, __VA_ARGS__) ? -1 : 0;             \
  }
// A call that carries records, its 32-bit result unchanged (-1 when a handled
// fault struck before the call returned).
#define ZVVB_RAW32(Name, Params, Args, ...)                                                \
  extern "C" LONG vb##Name Params {                                                        \
    return static_cast<LONG>(Guarded(#Name, -1, [&] { return Name Args; }, __VA_ARGS__));  \
  }

ZVVB_BOOLEAN(GetRigvane, (records::Rigvane *a), (a), a)
ZVVB_BOOLEAN(GetRigvaneEx, (LPVOID a, LONG b, records::Rigvane *c), (a, b, c), c)
ZVVB_BOOLEAN(GetComputerConfig, (records::ComputerConfig *a), (a), a)
ZVVB_BOOLEAN(GetComputerConfigEx, (LPCSTR a, records::ComputerConfig *b), (a, b), b)
ZVVB_BOOLEAN(LookupName, (LPCSTR a, records::UserIdentity *b), (a, b), b)
ZVVB_BOOLEAN(LoginUser, (LONG a, LPCSTR b, records::User *c), (a, b, c), c)
ZVVB_BOOLEAN(LoginUserEx, (LONG a, LPCSTR b, LONG c, LPCSTR d, records::User *e), (a, b, c, d, e), e)
ZVVB_BOOLEAN(LoginRadiusUser, (LONG a, BYTE b, LPCSTR c, LONG d, LPCSTR e, records::User *f), (a, b, c, d, e, f), f)
ZVVB_RAW32(ZelvaneLoggedIn, (records::User *a), (a), a)
ZVVB_BOOLEAN(GetObjectById, (LONG a, records::ObjectRec *b), (a, b), b)
ZVVB_BOOLEAN(GetMultipleObjectsById, (LPVOID a, LONG b, records::ObjectRec *c), (a, b, c), c)
ZVVB_BOOLEAN(GetObjectByName, (LONG a, LPCSTR b, records::ObjectRec *c, LPVOID d), (a, b, c, d), c)
ZVVB_BOOLEAN(GetNextObjectByName, (records::ObjectRec *a, LPVOID b), (a, b), a)
ZVVB_BOOLEAN(GetSecurityProfileByIndex, (LONG a, records::SecurityProfile *b), (a, b), b)
ZVVB_BOOLEAN(GetSecurityProfileByName, (LPCSTR a, records::SecurityProfile *b), (a, b), b)
ZVVB_BOOLEAN(GetConfDesc, (LONG a, records::ConfDesc *b), (a, b), b)
ZVVB_BOOLEAN(GetConferenceGroup, (LONG a, records::ConferenceGroup *b), (a, b), b)
ZVVB_BOOLEAN(GetFileArea, (LONG a, records::FileArea *b), (a, b), b)
ZVVB_BOOLEAN(GetFileGroup, (LONG a, records::FileGroup *b), (a, b), b)
ZVVB_BOOLEAN(GetDoor, (LONG a, records::Door *b), (a, b), b)
ZVVB_BOOLEAN(GetLanguage, (LONG a, records::Language *b), (a, b), b)
ZVVB_BOOLEAN(GetModemProfile, (LPCSTR a, records::ModemProfile *b), (a, b), b)
ZVVB_BOOLEAN(GetNodeConfig, (LONG a, records::NodeConfig *b), (a, b), b)
ZVVB_BOOLEAN(GetNodeInfo, (LONG a, records::NodeInfo *b), (a, b), b)
ZVVB_BOOLEAN(GetNodeInfoByConnectionId, (LONG a, records::NodeInfo *b), (a, b), b)
ZVVB_BOOLEAN(GetNodeInfoByName, (LPCSTR a, records::NodeInfo *b), (a, b), b)
ZVVB_BOOLEAN(GetNodeInfos, (LONG a, LONG b, records::NodeInfo *c), (a, b, c), c)
ZVVB_BOOLEAN(SetNodeInfo, (records::NodeInfo *a), (a), a)
ZVVB_BOOLEAN(GetServerState, (LONG a, records::ServerState *b), (a, b), b)
ZVVB_BOOLEAN(GetConnectionInfo, (LONG a, records::ConnectionInfo *b), (a, b), b)
ZVVB_BOOLEAN(GetConnectionInfoFromChallenge, (LPCSTR a, records::ConnectionInfo *b), (a, b), b)
ZVVB_BOOLEAN(AddFileRec, (records::FullFileRec *a), (a), a)
ZVVB_BOOLEAN(DeleteFileRec, (records::FileRec *a, LONG b), (a, b), a)
ZVVB_BOOLEAN(GetFileRecAbsolute, (LONG a, records::FileRec *b), (a, b), b)
ZVVB_BOOLEAN(GetFileRecByNameArea, (LPCSTR a, LONG b, records::FileRec *c, LPVOID d), (a, b, c, d), c)
ZVVB_BOOLEAN(GetFileRecByAreaName, (LONG a, LPCSTR b, records::FileRec *c, LPVOID d), (a, b, c, d), c)
ZVVB_BOOLEAN(GetFileRecByAreaDate, (LONG a, LPVOID b, records::FileRec *c, LPVOID d), (a, b, c, d), c)
ZVVB_BOOLEAN(GetFileRecByUploader, (LONG a, records::FileRec *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetFirstFileRec, (LONG a, records::FileRec *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetFullFileRec, (records::FileRec *a, records::FullFileRec *b), (a, b), a, b)
ZVVB_BOOLEAN(GetLastFileRec, (LONG a, records::FileRec *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetNextFileRec, (LONG a, records::FileRec *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetPrevFileRec, (LONG a, records::FileRec *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(IncrementDownloadCount, (records::FileRec *a), (a), a)
ZVVB_BOOLEAN(SearchFileRecByNameArea, (LPCSTR a, LONG b, records::FileRec *c, LPVOID d), (a, b, c, d), c)
ZVVB_BOOLEAN(SearchFileRecByAreaName, (LONG a, LPCSTR b, records::FileRec *c, LPVOID d), (a, b, c, d), c)
ZVVB_BOOLEAN(SearchFileRecByAreaDate, (LONG a, LPVOID b, records::FileRec *c, LPVOID d), (a, b, c, d), c)
ZVVB_BOOLEAN(SearchFileRecByDateArea, (LPVOID a, LONG b, records::FileRec *c, LPVOID d), (a, b, c, d), c)
ZVVB_BOOLEAN(SearchFileRecByUploader, (LONG a, records::FileRec *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(UpdateFileRec, (records::FileRec *a), (a), a)
ZVVB_BOOLEAN(UpdateFullFileRec, (records::FullFileRec *a), (a), a)
ZVVB_BOOLEAN(AddMessage, (records::MessageHeader *a, LPCSTR b), (a, b), a)
ZVVB_BOOLEAN(DeleteMessage, (records::MessageHeader *a), (a), a)
ZVVB_BOOLEAN(GetMessageById, (LONG a, LONG b, records::MessageHeader *c), (a, b, c), c)
ZVVB_BOOLEAN(GetNextMessage, (records::MessageHeader *a), (a), a)
ZVVB_BOOLEAN(GetPrevMessage, (records::MessageHeader *a), (a), a)
ZVVB_BOOLEAN(IncrementReplyCount, (records::MessageHeader *a), (a), a)
ZVVB_BOOLEAN(IncrementReadCount, (records::MessageHeader *a), (a), a)
ZVVB_BOOLEAN(MarkMessageRead, (records::MessageHeader *a), (a), a)
ZVVB_BOOLEAN(MessageSearch, (LONG a, LONG b, LONG c, LPCSTR d, records::MessageHeader *e), (a, b, c, d, e), e)
ZVVB_BOOLEAN(SearchMessageById, (LONG a, LONG b, records::MessageHeader *c), (a, b, c), c)
ZVVB_BOOLEAN(SetMessagePrivate, (records::MessageHeader *a, LONG b), (a, b), a)
ZVVB_BOOLEAN(UpdateMessageFidoInfo, (records::MessageHeader *a), (a), a)
ZVVB_BOOLEAN(SetMessageExported, (records::MessageHeader *a, LONG b), (a, b), a)
ZVVB_BOOLEAN(UpdateMessageFlags, (records::MessageHeader *a), (a), a)
ZVVB_BOOLEAN(DeleteMessageAttachment, (records::MessageHeader *a), (a), a)
ZVVB_BOOLEAN(ZvSetMessageAttachment, (records::MessageHeader *a, LPCSTR b, LONG c), (a, b, c), a)
ZVVB_BOOLEAN(AddNewUser, (records::User *a), (a), a)
ZVVB_BOOLEAN(DeleteOtherUser, (records::User *a), (a), a)
ZVVB_BOOLEAN(GetUserById, (LONG a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetUserByLastName, (LPCSTR a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetUserByName, (LPCSTR a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetUserBySecurity, (LPCSTR a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetUserByLastCall, (LPVOID a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetUserByKeyIndex, (LONG a, LONG b, records::User *c, LPVOID d), (a, b, c, d), c)
ZVVB_BOOLEAN(GetFirstUser, (LONG a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetLastUser, (LONG a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetNextUser, (LONG a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(GetPrevUser, (LONG a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(SearchUserById, (LONG a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(SearchUserByLastName, (LPCSTR a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(SearchUserByName, (LPCSTR a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(SearchUserBySecurity, (LPCSTR a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(SearchUserByLastCall, (LPVOID a, records::User *b, LPVOID c), (a, b, c), b)
ZVVB_BOOLEAN(UpdateUser, (records::User *a), (a), a)
ZVVB_BOOLEAN(UpdateUserEx, (records::User *a, LPVOID b, LPVOID c), (a, b, c), a)
ZVVB_RAW32(ZvSASLAuthenticateUser, (records::SaslContext *a, LPCSTR b, LPCSTR c, LONG d, records::User *e), (a, b, c, d, e), a, e)
ZVVB_RAW32(ZvSASLAuthenticateUserEx, (records::SaslContext *a, LPCSTR b, LPCSTR c, LONG d, LONG e, LPVOID f, records::User *g), (a, b, c, d, e, f, g), a, g)
ZVVB_RAW32(ZvSASLCheckAuthentication, (records::SaslContext *a, LPCSTR b, LPCSTR c, LONG d), (a, b, c, d), a)
ZVVB_RAW32(SpellCheckSuggest, (LPCSTR a, records::SpellSuggestions *b), (a, b), b)
ZVVB_BOOLEAN(GetServiceByName, (LPCSTR a, records::ServiceRec *b), (a, b), b)
ZVVB_BOOLEAN(RegisterService, (records::ServiceRec *a), (a), a)
ZVVB_BOOLEAN(ZvGetZelvaneServerGuid, (records::GuidRec *a), (a), a)
ZVVB_BOOLEAN(ZvGetZelvaneQueueGuid, (LPVOID a, records::GuidRec *b), (a, b), b)
ZVVB_BOOLEAN(ZvGetGeoIP, (LPCSTR a, GeoIPRec *b, LPVOID c), (a, b, c), b)

// The server's find calls: the handle in all 64 bits (-1, the library's
// failure handle, also when a handled fault struck before the call returned).
extern "C" LONG_PTR vbZvFindFirstFile(LPCSTR pattern, WIN32_FIND_DATAA *data) {
  return Guarded("ZvFindFirstFile", -1, [&] { return static_cast<LONG>(ZvFindFirstFile(pattern, data)); }, data);
}
ZVVB_BOOLEAN(ZvFindNextFile, (LPVOID a, WIN32_FIND_DATAA *b), (static_cast<DWORD>(reinterpret_cast<UINT_PTR>(a)), b), b)

// The configuration client.
ZVVB_BOOLEAN(RvGetRigvane, (records::FullRigvane *rigvane), (rigvane), rigvane)
ZVVB_BOOLEAN(RvUpdateRigvane, (records::FullRigvane *rigvane), (rigvane), rigvane)
ZVVB_BOOLEAN(RvGetSecurityProfiles, (LONG first, LONG count, records::SecurityProfile *profiles), (first, count, profiles), profiles)
ZVVB_BOOLEAN(RvAddSecurityProfile, (records::SecurityProfile *profile, LONG *value), (profile, value), profile)
ZVVB_BOOLEAN(RvUpdateSecurityProfile, (LONG index, records::SecurityProfile *profile), (index, profile), profile)
ZVVB_BOOLEAN(RvGetComputerConfigs, (LONG first, LONG count, records::ComputerConfig *configs), (first, count, configs), configs)
ZVVB_BOOLEAN(RvAddComputerConfig, (records::ComputerConfig *config, LONG *value), (config, value), config)
ZVVB_BOOLEAN(RvUpdateComputerConfig, (LONG index, records::ComputerConfig *config), (index, config), config)
ZVVB_BOOLEAN(RvGetShortConfDescs, (LONG first, LONG count, records::ShortConfDesc *descs), (first, count, descs), descs)
ZVVB_BOOLEAN(RvGetConfDescs, (LONG first, LONG count, records::FullConfDesc *descs), (first, count, descs), descs)
ZVVB_BOOLEAN(RvUpdateConfDesc, (LONG index, records::FullConfDesc *desc), (index, desc), desc)
ZVVB_BOOLEAN(RvGetConferenceGroups, (LONG first, LONG count, records::ConferenceGroup *groups), (first, count, groups), groups)
ZVVB_BOOLEAN(RvUpdateConferenceGroup, (LONG index, records::ConferenceGroup *group), (index, group), group)
ZVVB_BOOLEAN(RvGetShortFileAreas, (LONG first, LONG count, records::ShortFileArea *areas), (first, count, areas), areas)
ZVVB_BOOLEAN(RvGetFileAreas, (LONG first, LONG count, records::FullFileArea *areas), (first, count, areas), areas)
ZVVB_BOOLEAN(RvUpdateFileArea, (LONG index, records::FullFileArea *area), (index, area), area)
ZVVB_BOOLEAN(RvGetFileGroups, (LONG first, LONG count, records::FileGroup *groups), (first, count, groups), groups)
ZVVB_BOOLEAN(RvUpdateFileGroup, (LONG index, records::FileGroup *group), (index, group), group)
ZVVB_BOOLEAN(RvGetFileVolumes, (LONG first, LONG count, records::FileVolume *volumes), (first, count, volumes), volumes)
ZVVB_BOOLEAN(RvAddFileVolume, (records::FileVolume *volume, LONG *value), (volume, value), volume)
ZVVB_BOOLEAN(RvUpdateFileVolume, (LONG index, records::FileVolume *volume), (index, volume), volume)
ZVVB_BOOLEAN(RvGetDoors, (LONG first, LONG count, records::Door *doors), (first, count, doors), doors)
ZVVB_BOOLEAN(RvAddDoor, (records::Door *door, LONG *value), (door, value), door)
ZVVB_BOOLEAN(RvUpdateDoor, (LONG index, records::Door *door), (index, door), door)
ZVVB_BOOLEAN(RvGetLanguages, (LONG first, LONG count, records::Language *languages), (first, count, languages), languages)
ZVVB_BOOLEAN(RvAddLanguage, (records::Language *language, LONG *value), (language, value), language)
ZVVB_BOOLEAN(RvUpdateLanguage, (LONG index, records::Language *language), (index, language), language)
ZVVB_BOOLEAN(RvGetShortModemProfiles, (LONG first, LONG count, records::ShortModemProfile *profiles), (first, count, profiles), profiles)
ZVVB_BOOLEAN(RvGetModemProfile, (LONG index, records::ModemProfile *profile), (index, profile), profile)
ZVVB_BOOLEAN(RvAddModemProfile, (records::ModemProfile *profile, LONG *value), (profile, value), profile)
ZVVB_BOOLEAN(RvUpdateModemProfile, (LONG index, records::ModemProfile *profile), (index, profile), profile)
ZVVB_BOOLEAN(RvGetNodeConfigs, (LONG first, LONG count, records::NodeConfig *configs), (first, count, configs), configs)
ZVVB_BOOLEAN(RvUpdateNodeConfig, (LONG index, records::NodeConfig *config), (index, config), config)
extern "C" LONG_PTR vbRvFindFirstFile(LPCSTR path, WIN32_FIND_DATAA *find) {
  return Guarded("RvFindFirstFile", -1, [&] { return RvFindFirstFile(path, find); }, find);
}
ZVVB_BOOLEAN(RvFindNextFile, (LPVOID a, WIN32_FIND_DATAA *b), (static_cast<LONG>(reinterpret_cast<INT_PTR>(a)), b), b)

// Texts as byte-string BSTRs; null when the call fails.
extern "C" BSTR vbGetAccessProfileName(LONG index) {
  return zvvb::FixedText<24>([&](LPSTR buffer, DWORD) { return GetAccessProfileName(index, buffer); });
}
extern "C" BSTR vbGetChallengeString() {
  return zvvb::FixedText<256>([&](LPSTR buffer, DWORD size) { return GetChallengeString(buffer, size); });
}
extern "C" BSTR vbGetConnectedServer() {
  return zvvb::FixedText<16>([&](LPSTR buffer, DWORD size) { return GetConnectedServer(buffer, size); });
}
extern "C" BSTR vbGetUserProfileDateStr(LONG a, LONG b, LONG c) {
  return zvvb::FixedText<256>([&](LPSTR buffer, DWORD size) { return GetUserProfileDateStr(a, b, c, buffer, size); });
}
extern "C" BSTR vbGetUserProfileTimeStr(LONG a, LONG b, LONG c) {
  return zvvb::FixedText<256>([&](LPSTR buffer, DWORD size) { return GetUserProfileTimeStr(a, b, c, buffer, size); });
}
extern "C" BSTR vbGetUserVariable(LONG a, LPCSTR name, LONG c, LONG d) {
  return zvvb::FixedText<256>([&](LPSTR buffer, DWORD size) { return GetUserVariable(a, name, c, d, buffer, size); });
}
extern "C" BSTR vbGetText(LPCSTR key) {
  return zvvb::LengthText(
      256,
      [](void *k, LPSTR buffer, DWORD size, DWORD *length) {
        return GetText(static_cast<LPCSTR>(k), buffer, size, length);
      },
      const_cast<char *>(key));
}
extern "C" BSTR vbGetUserVariables(LONG user) {
  return zvvb::LengthText(
      1024,
      [](void *u, LPSTR buffer, DWORD size, DWORD *length) {
        return GetUserVariables(*static_cast<LONG *>(u), buffer, size, length);
      },
      &user);
}
extern "C" BSTR vbZvGetPrivateProfileSection(LPCSTR section, LPCSTR file) {
  LPCSTR args[] = {section, file};
  return zvvb::GrowingText(
      [](void *a, LPSTR buffer, DWORD *size) {
        LPCSTR *v = static_cast<LPCSTR *>(a);
        return ZvGetPrivateProfileSection(v[0], buffer, size, v[1]);
      },
      args);
}
extern "C" BSTR vbZvGetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPCSTR file) {
  LPCSTR args[] = {section, key, defaultText, file};
  return zvvb::GrowingText(
      [](void *a, LPSTR buffer, DWORD *size) {
        LPCSTR *v = static_cast<LPCSTR *>(a);
        return ZvGetPrivateProfileString(v[0], v[1], v[2], buffer, size, v[3]);
      },
      args);
}

namespace {

// count names of Stride bytes from list(buffer), into the result array.
template <uint32_t Stride, typename List>
VARIANT nameList(int32_t count, List list) {
  VARIANT result;
  VariantInit(&result);
  // A negative count sizes no buffer: the list is not asked for.
  if (count < 0) return result;
  char *buffer = new char[static_cast<size_t>(count) * Stride + 1];
  if (list(buffer)) zvvb::BuildNameArray(&result, buffer, Stride, count);
  delete[] buffer;
  return result;
}

}  // namespace

extern "C" VARIANT vbGetAccessProfileNames() {
  const LONG count = GetAccessProfileCount();
  return nameList<24>(count, [&](char *names) {
    return GetAccessProfileNames(count, reinterpret_cast<char(*)[24]>(names));
  });
}
extern "C" VARIANT vbGetSecurityProfileNames() {
  const LONG count = GetSecurityProfileCount();
  return nameList<24>(count, [&](char *names) {
    return GetSecurityProfileNames(count, reinterpret_cast<char(*)[24]>(names));
  });
}

extern "C" VARIANT vbRvGetComputerConfigNames(LONG first, LONG count) {
  return nameList<16>(count, [&](char *names) {
    return RvGetComputerConfigNames(first, count, reinterpret_cast<char(*)[16]>(names));
  });
}
extern "C" VARIANT vbRvGetDoorNames(LONG first, LONG count) {
  return nameList<40>(count, [&](char *names) {
    return RvGetDoorNames(first, count, reinterpret_cast<char(*)[40]>(names));
  });
}
extern "C" VARIANT vbRvGetFileVolumeNames(LONG first, LONG count) {
  return nameList<16>(count, [&](char *names) {
    return RvGetFileVolumeNames(first, count, reinterpret_cast<char(*)[16]>(names));
  });
}
extern "C" VARIANT vbRvGetSecurityProfileNames(LONG first, LONG count) {
  return nameList<24>(count, [&](char *names) {
    return RvGetSecurityProfileNames(first, count, reinterpret_cast<char(*)[24]>(names));
  });
}
extern "C" VARIANT vbRvGetGroupNames() {
  // The count is unsigned here; one that does not fit a list gives none.
  const DWORD count = static_cast<DWORD>(RvGetGroupCount());
  const int32_t fitting = count > 0x7FFFFFFFu / 24 ? -1 : static_cast<int32_t>(count);
  return nameList<24>(fitting, [&](char *names) { return RvGetGroupNames(reinterpret_cast<char(*)[24]>(names)); });
}

extern "C" VARIANT vbFileSearch(LPVOID argument) {
  VARIANT result;
  VariantInit(&result);
  DWORD count = 0;
  uint64_t *items = nullptr;
  if (!FileSearch(argument, &count, &items)) return result;
  zvvb::BuildItemArray(&result, items, count);
  // The library allocated the list for us.
  free(items);
  return result;
}

// Up to four arguments, exactly as received: on x64 a callee that takes
// fewer never sees the others.
extern "C" LONG vbZelvaneServerConnect(LPVOID a, LPVOID b, LPVOID c, LPVOID d) {
  typedef BOOL(WINAPI * Connect)(LPVOID, LPVOID, LPVOID, LPVOID);
  return reinterpret_cast<Connect>(reinterpret_cast<void *>(&ZelvaneServerConnect))(a, b, c, d) ? -1 : 0;
}
extern "C" LONG vbZelvaneServerConnectSpecific(LPVOID a, LPVOID b, LPVOID c, LPVOID d) {
  return ZelvaneServerConnectSpecific(a, b, c, d) ? -1 : 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
