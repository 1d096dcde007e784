// The exports of zvrig.dll / zvrig64.dll: the configuration API. Each call
// runs one procedure of the configuration interface on the calling thread's
// server connection; BOOL results leave the reason of a failure in the last
// error (0x20000002: no connection on this thread).
#pragma once

#include <windows.h>

#include "records.h"

#ifdef __cplusplus
extern "C" {
#endif

// Bit 29 is set, which Windows reserves for application-defined error codes, so no system error
// has this value. The suffix makes it unsigned, like the DWORD from GetLastError.
#define ZVRIG_NO_CONNECTION 0x20000002u

// The only __cdecl export here; the rest are WINAPI. On a 32-bit build the caller, not the callee,
// clears the stack, so a function pointer to it has to be typed accordingly.
int __cdecl ZelvaneDllInitialize(const char *stringBinding, DWORD slotIndex);

// Works on the calling thread's connection, so connect on that thread first, as the demo does with
// vbZelvaneServerConnect.
BOOL WINAPI RvLogin(LPCSTR text);
BOOL WINAPI RvCheckPath(LPCSTR path, LONG value);
BOOL WINAPI RvCreateGroup(LPCSTR name, LONG *value);
BOOL WINAPI RvRemoveGroup(LPCSTR name);
BOOL WINAPI RvCloneGroup(LONG value, LPCSTR name, LONG *result);
LONG WINAPI RvGetGroupCount(void);
// No count is passed, so the caller must provide a 24-byte row for every group; vbRvGetGroupNames
// asks RvGetGroupCount first. Five groups need 120 bytes.
BOOL WINAPI RvGetGroupNames(char (*names)[24]);
LONG WINAPI RvGetObjectFlags(LONG kind, LONG object);
// The count stands before the last array here, but after both arrays in RvSetMultipleObjectFlags.
BOOL WINAPI RvGetMultipleObjectFlags(LONG kind, LONG *objects, LONG count, LONG *flags);
BOOL WINAPI RvSetObjectFlags(LONG kind, LONG object, LONG flags);
BOOL WINAPI RvSetMultipleObjectFlags(LONG kind, LONG *objects, LONG *flags, LONG count);
// The signature carries no length for flags, so the caller has to know how many LONGs are
// involved.
BOOL WINAPI RvGetObjectFlagsInGroups(LONG object, LONG *flags);
BOOL WINAPI RvSetObjectFlagsInGroups(LONG object, LONG *flags);
BOOL WINAPI RvGetRigvane(records::FullRigvane *rigvane);
BOOL WINAPI RvUpdateRigvane(records::FullRigvane *rigvane);
LONG WINAPI RvGetComputerConfigCount(void);
// The row type fixes the stride at 16 bytes, so the buffer needs count * 16 bytes and row i starts
// at i * 16. Security profile names use 24-byte rows and door names 40-byte ones, so a buffer
// sized for one list does not suit another.
BOOL WINAPI RvGetComputerConfigNames(LONG first, LONG count, char (*names)[16]);
BOOL WINAPI RvGetComputerConfigs(LONG first, LONG count, records::ComputerConfig *configs);
BOOL WINAPI RvAddComputerConfig(records::ComputerConfig *config, LONG *value);
BOOL WINAPI RvUpdateComputerConfig(LONG index, records::ComputerConfig *config);
BOOL WINAPI RvRemoveComputerConfig(LONG index);
LONG WINAPI RvGetSecurityProfileCount(void);
BOOL WINAPI RvGetSecurityProfileNames(LONG first, LONG count, char (*names)[24]);
BOOL WINAPI RvGetSecurityProfiles(LONG first, LONG count, records::SecurityProfile *profiles);
BOOL WINAPI RvAddSecurityProfile(records::SecurityProfile *profile, LONG *value);
BOOL WINAPI RvUpdateSecurityProfile(LONG index, records::SecurityProfile *profile);
BOOL WINAPI RvRemoveSecurityProfile(LONG index);
// Short and full descriptions are different record types and no record size is passed, so the
// array must be of exactly the type this function names.
BOOL WINAPI RvGetShortConfDescs(LONG first, LONG count, records::ShortConfDesc *descs);
BOOL WINAPI RvGetConfDescs(LONG first, LONG count, records::FullConfDesc *descs);
BOOL WINAPI RvSetConferenceCount(LONG count);
BOOL WINAPI RvUpdateConfDesc(LONG index, records::FullConfDesc *desc);
BOOL WINAPI RvGetConferenceGroups(LONG first, LONG count, records::ConferenceGroup *groups);
BOOL WINAPI RvSetConferenceGroupCount(LONG count);
BOOL WINAPI RvUpdateConferenceGroup(LONG index, records::ConferenceGroup *group);
BOOL WINAPI RvGetConferenceGroupBits(LONG first, LONG count, BYTE *bits);
BOOL WINAPI RvSetConferenceGroupBits(LONG first, LONG count, BYTE *bits);
BOOL WINAPI RvGetShortFileAreas(LONG first, LONG count, records::ShortFileArea *areas);
BOOL WINAPI RvGetFileAreas(LONG first, LONG count, records::FullFileArea *areas);
BOOL WINAPI RvSetFileAreaCount(LONG count);
BOOL WINAPI RvUpdateFileArea(LONG index, records::FullFileArea *area);
LONG WINAPI RvGetFileVolumeCount(void);
BOOL WINAPI RvGetFileVolumeNames(LONG first, LONG count, char (*names)[16]);
BOOL WINAPI RvGetFileVolumes(LONG first, LONG count, records::FileVolume *volumes);
BOOL WINAPI RvAddFileVolume(records::FileVolume *volume, LONG *value);
BOOL WINAPI RvUpdateFileVolume(LONG index, records::FileVolume *volume);
BOOL WINAPI RvRemoveFileVolume(LONG index);
BOOL WINAPI RvGetFileGroups(LONG first, LONG count, records::FileGroup *groups);
BOOL WINAPI RvSetFileGroupCount(LONG count);
BOOL WINAPI RvUpdateFileGroup(LONG index, records::FileGroup *group);
BOOL WINAPI RvGetFileGroupBits(LONG first, LONG count, BYTE *bits);
BOOL WINAPI RvSetFileGroupBits(LONG first, LONG count, BYTE *bits);
BOOL WINAPI RvGetDoorNames(LONG first, LONG count, char (*names)[40]);
BOOL WINAPI RvGetDoors(LONG first, LONG count, records::Door *doors);
BOOL WINAPI RvAddDoor(records::Door *door, LONG *value);
BOOL WINAPI RvUpdateDoor(LONG index, records::Door *door);
BOOL WINAPI RvRemoveDoor(LONG index);
BOOL WINAPI RvGetLanguages(LONG first, LONG count, records::Language *languages);
BOOL WINAPI RvAddLanguage(records::Language *language, LONG *value);
BOOL WINAPI RvUpdateLanguage(LONG index, records::Language *language);
BOOL WINAPI RvRemoveLanguage(LONG index);
LONG WINAPI RvGetModemCount(void);
BOOL WINAPI RvGetShortModemProfiles(LONG first, LONG count, records::ShortModemProfile *profiles);
// Takes one index and a single record, unlike RvGetShortModemProfiles, which fills an array from
// first and count.
BOOL WINAPI RvGetModemProfile(LONG index, records::ModemProfile *profile);
BOOL WINAPI RvAddModemProfile(records::ModemProfile *profile, LONG *value);
BOOL WINAPI RvUpdateModemProfile(LONG index, records::ModemProfile *profile);
BOOL WINAPI RvRemoveModemProfile(LONG index);
BOOL WINAPI RvGetNodeConfigs(LONG first, LONG count, records::NodeConfig *configs);
BOOL WINAPI RvUpdateNodeConfig(LONG index, records::NodeConfig *config);
LONG WINAPI RvGetNodeConfigCount(void);
BOOL WINAPI RvSetDomainConfigVar(LPCSTR a, LPCSTR b, LPCSTR c, LPCSTR d);
BOOL WINAPI RvSetConfigFileVar(LPCSTR a, LPCSTR b, LPCSTR c, LPCSTR d);
BOOL WINAPI RvReloadDomainConfig(void);
// The handle is a 32-bit LONG, not a Win32 HANDLE, and goes to RvFindNextFile and RvFindClose
// rather than to FindClose. zvvb widens it with its sign, so -1 stays -1 at 64 bits.
LONG WINAPI RvFindFirstFile(LPCSTR path, WIN32_FIND_DATAA *find);
BOOL WINAPI RvFindNextFile(LONG handle, WIN32_FIND_DATAA *find);
BOOL WINAPI RvFindClose(LONG handle);

#ifdef __cplusplus
}
#endif
