// The exports of zvvb.dll, for 64-bit Visual Basic programs: each is a thin
// call into the guarded record call, the text results or the array results.
#include <windows.h>

#include <oleauto.h>

#include <cstdlib>

#include "guarded_call.h"
#include "vb_results.h"
#include "zvrig.h"
#include "zvsrv2.h"

// An export named Name that is a jump to Target: a plain C name whose
// parameters are Target's own, passed on unchanged.
//
// A tail jump is sound here because x86-64 Windows has one calling
// convention: the caller's registers, shadow space and stack arguments are
// already where Target expects them, and Target returns straight to the
// caller. The jump never touches the stack or a nonvolatile register, so the
// export needs no unwind data: an unwinder that finds none for an address
// takes the return address from the top of the stack, which is exactly right
// at the jump. It relies on extended asm inside a naked function, which GCC
// documents as unsupported (only basic asm is); the operand is a constant
// address, so no register or stack slot is ever set up for it. A 32-bit
// build would need each export's stdcall decoration and argument bytes, so
// none is attempted.
#if !defined(__x86_64__)
#error "zvvb's exports are x86-64 tail jumps: build zvvb.dll for x86-64 only"
#endif
// An export named Name that is a jump to Target: a plain C name whose
// parameters are Target's own, passed on unchanged.
#define ZVVB_EXPORT_AS(Name, Target) \
  extern "C" __attribute__((naked)) void Name() { asm("jmp %P0" ::"X"(Target)); }

// Each record call is one line: the wrapped function and how its result is
// given.
#define ZVVB_RECORD_CALL(Function, Rule)            \
  namespace {                                       \
  constexpr char k##Function##Name[] = #Function;   \
  }                                                 \
  ZVVB_EXPORT_AS(vb##Function, (&zvvb::RecordCall<&Function, zvvb::Result::Rule, k##Function##Name>::call))

// A text into a buffer of Size bytes, the values before it passed through.
#define ZVVB_FIXED_TEXT(Function, Size) ZVVB_EXPORT_AS(vb##Function, (&zvvb::FixedTextCall<&Function, Size>::call))

// The server client library.
ZVVB_RECORD_CALL(GetRigvane, Boolean)
ZVVB_RECORD_CALL(GetRigvaneEx, Boolean)
ZVVB_RECORD_CALL(GetComputerConfig, Boolean)
ZVVB_RECORD_CALL(GetComputerConfigEx, Boolean)
ZVVB_RECORD_CALL(LookupName, Boolean)
ZVVB_RECORD_CALL(LoginUser, Boolean)
ZVVB_RECORD_CALL(LoginUserEx, Boolean)
ZVVB_RECORD_CALL(LoginRadiusUser, Boolean)
ZVVB_RECORD_CALL(ZelvaneLoggedIn, Raw32)
ZVVB_RECORD_CALL(GetObjectById, Boolean)
ZVVB_RECORD_CALL(GetMultipleObjectsById, Boolean)
ZVVB_RECORD_CALL(GetObjectByName, Boolean)
ZVVB_RECORD_CALL(GetNextObjectByName, Boolean)
ZVVB_RECORD_CALL(GetSecurityProfileByIndex, Boolean)
ZVVB_RECORD_CALL(GetSecurityProfileByName, Boolean)
ZVVB_RECORD_CALL(GetConfDesc, Boolean)
ZVVB_RECORD_CALL(GetConferenceGroup, Boolean)
ZVVB_RECORD_CALL(GetFileArea, Boolean)
ZVVB_RECORD_CALL(GetFileGroup, Boolean)
ZVVB_RECORD_CALL(GetDoor, Boolean)
ZVVB_RECORD_CALL(GetLanguage, Boolean)
ZVVB_RECORD_CALL(GetModemProfile, Boolean)
ZVVB_RECORD_CALL(GetNodeConfig, Boolean)
ZVVB_RECORD_CALL(GetNodeInfo, Boolean)
ZVVB_RECORD_CALL(GetNodeInfoByConnectionId, Boolean)
ZVVB_RECORD_CALL(GetNodeInfoByName, Boolean)
ZVVB_RECORD_CALL(GetNodeInfos, Boolean)
ZVVB_RECORD_CALL(SetNodeInfo, Boolean)
ZVVB_RECORD_CALL(GetServerState, Boolean)
ZVVB_RECORD_CALL(GetConnectionInfo, Boolean)
ZVVB_RECORD_CALL(GetConnectionInfoFromChallenge, Boolean)
ZVVB_RECORD_CALL(AddFileRec, Boolean)
ZVVB_RECORD_CALL(DeleteFileRec, Boolean)
ZVVB_RECORD_CALL(GetFileRecAbsolute, Boolean)
ZVVB_RECORD_CALL(GetFileRecByNameArea, Boolean)
ZVVB_RECORD_CALL(GetFileRecByAreaName, Boolean)
ZVVB_RECORD_CALL(GetFileRecByAreaDate, Boolean)
ZVVB_RECORD_CALL(GetFileRecByUploader, Boolean)
ZVVB_RECORD_CALL(GetFirstFileRec, Boolean)
ZVVB_RECORD_CALL(GetFullFileRec, Boolean)
ZVVB_RECORD_CALL(GetLastFileRec, Boolean)
ZVVB_RECORD_CALL(GetNextFileRec, Boolean)
ZVVB_RECORD_CALL(GetPrevFileRec, Boolean)
ZVVB_RECORD_CALL(IncrementDownloadCount, Boolean)
ZVVB_RECORD_CALL(SearchFileRecByNameArea, Boolean)
ZVVB_RECORD_CALL(SearchFileRecByAreaName, Boolean)
ZVVB_RECORD_CALL(SearchFileRecByAreaDate, Boolean)
ZVVB_RECORD_CALL(SearchFileRecByDateArea, Boolean)
ZVVB_RECORD_CALL(SearchFileRecByUploader, Boolean)
ZVVB_RECORD_CALL(UpdateFileRec, Boolean)
ZVVB_RECORD_CALL(UpdateFullFileRec, Boolean)
ZVVB_RECORD_CALL(AddMessage, Boolean)
ZVVB_RECORD_CALL(DeleteMessage, Boolean)
ZVVB_RECORD_CALL(GetMessageById, Boolean)
ZVVB_RECORD_CALL(GetNextMessage, Boolean)
ZVVB_RECORD_CALL(GetPrevMessage, Boolean)
ZVVB_RECORD_CALL(IncrementReplyCount, Boolean)
ZVVB_RECORD_CALL(IncrementReadCount, Boolean)
ZVVB_RECORD_CALL(MarkMessageRead, Boolean)
ZVVB_RECORD_CALL(MessageSearch, Boolean)
ZVVB_RECORD_CALL(SearchMessageById, Boolean)
ZVVB_RECORD_CALL(SetMessagePrivate, Boolean)
ZVVB_RECORD_CALL(UpdateMessageFidoInfo, Boolean)
ZVVB_RECORD_CALL(SetMessageExported, Boolean)
ZVVB_RECORD_CALL(UpdateMessageFlags, Boolean)
ZVVB_RECORD_CALL(DeleteMessageAttachment, Boolean)
ZVVB_RECORD_CALL(ZvSetMessageAttachment, Boolean)
ZVVB_RECORD_CALL(AddNewUser, Boolean)
ZVVB_RECORD_CALL(DeleteOtherUser, Boolean)
ZVVB_RECORD_CALL(GetUserById, Boolean)
ZVVB_RECORD_CALL(GetUserByLastName, Boolean)
ZVVB_RECORD_CALL(GetUserByName, Boolean)
ZVVB_RECORD_CALL(GetUserBySecurity, Boolean)
ZVVB_RECORD_CALL(GetUserByLastCall, Boolean)
ZVVB_RECORD_CALL(GetUserByKeyIndex, Boolean)
ZVVB_RECORD_CALL(GetFirstUser, Boolean)
ZVVB_RECORD_CALL(GetLastUser, Boolean)
ZVVB_RECORD_CALL(GetNextUser, Boolean)
ZVVB_RECORD_CALL(GetPrevUser, Boolean)
ZVVB_RECORD_CALL(SearchUserById, Boolean)
ZVVB_RECORD_CALL(SearchUserByLastName, Boolean)
ZVVB_RECORD_CALL(SearchUserByName, Boolean)
ZVVB_RECORD_CALL(SearchUserBySecurity, Boolean)
ZVVB_RECORD_CALL(SearchUserByLastCall, Boolean)
ZVVB_RECORD_CALL(UpdateUser, Boolean)
ZVVB_RECORD_CALL(UpdateUserEx, Boolean)
ZVVB_RECORD_CALL(ZvSASLAuthenticateUser, Raw32)
ZVVB_RECORD_CALL(ZvSASLAuthenticateUserEx, Raw32)
ZVVB_RECORD_CALL(ZvSASLCheckAuthentication, Raw32)
ZVVB_RECORD_CALL(SpellCheckSuggest, Raw32)
ZVVB_RECORD_CALL(GetServiceByName, Boolean)
ZVVB_RECORD_CALL(RegisterService, Boolean)
ZVVB_RECORD_CALL(ZvGetZelvaneServerGuid, Boolean)
ZVVB_RECORD_CALL(ZvGetZelvaneQueueGuid, Boolean)
ZVVB_RECORD_CALL(ZvGetGeoIP, Boolean)
// Find handles: the server library's in all 64 bits, zvrig64's 32-bit one
// sign-extended.
ZVVB_RECORD_CALL(ZvFindFirstFile, Raw64)
ZVVB_RECORD_CALL(ZvFindNextFile, Boolean)

// The configuration client.
ZVVB_RECORD_CALL(RvGetRigvane, Boolean)
ZVVB_RECORD_CALL(RvUpdateRigvane, Boolean)
ZVVB_RECORD_CALL(RvGetSecurityProfiles, Boolean)
ZVVB_RECORD_CALL(RvAddSecurityProfile, Boolean)
ZVVB_RECORD_CALL(RvUpdateSecurityProfile, Boolean)
ZVVB_RECORD_CALL(RvGetComputerConfigs, Boolean)
ZVVB_RECORD_CALL(RvAddComputerConfig, Boolean)
ZVVB_RECORD_CALL(RvUpdateComputerConfig, Boolean)
ZVVB_RECORD_CALL(RvGetShortConfDescs, Boolean)
ZVVB_RECORD_CALL(RvGetConfDescs, Boolean)
ZVVB_RECORD_CALL(RvUpdateConfDesc, Boolean)
ZVVB_RECORD_CALL(RvGetConferenceGroups, Boolean)
ZVVB_RECORD_CALL(RvUpdateConferenceGroup, Boolean)
ZVVB_RECORD_CALL(RvGetShortFileAreas, Boolean)
ZVVB_RECORD_CALL(RvGetFileAreas, Boolean)
ZVVB_RECORD_CALL(RvUpdateFileArea, Boolean)
ZVVB_RECORD_CALL(RvGetFileGroups, Boolean)
ZVVB_RECORD_CALL(RvUpdateFileGroup, Boolean)
ZVVB_RECORD_CALL(RvGetFileVolumes, Boolean)
ZVVB_RECORD_CALL(RvAddFileVolume, Boolean)
ZVVB_RECORD_CALL(RvUpdateFileVolume, Boolean)
ZVVB_RECORD_CALL(RvGetDoors, Boolean)
ZVVB_RECORD_CALL(RvAddDoor, Boolean)
ZVVB_RECORD_CALL(RvUpdateDoor, Boolean)
ZVVB_RECORD_CALL(RvGetLanguages, Boolean)
ZVVB_RECORD_CALL(RvAddLanguage, Boolean)
ZVVB_RECORD_CALL(RvUpdateLanguage, Boolean)
ZVVB_RECORD_CALL(RvGetShortModemProfiles, Boolean)
ZVVB_RECORD_CALL(RvGetModemProfile, Boolean)
ZVVB_RECORD_CALL(RvAddModemProfile, Boolean)
ZVVB_RECORD_CALL(RvUpdateModemProfile, Boolean)
ZVVB_RECORD_CALL(RvGetNodeConfigs, Boolean)
ZVVB_RECORD_CALL(RvUpdateNodeConfig, Boolean)
ZVVB_RECORD_CALL(RvFindFirstFile, Raw64)
ZVVB_RECORD_CALL(RvFindNextFile, Boolean)

// Texts as byte-string BSTRs; null when the call fails.
extern "C" BSTR vbGetAccessProfileName(LONG index) {
  // GetAccessProfileName takes no buffer size, so the lambda drops the one it is given, and 24
  // must be enough for what the library writes. It is also the row width used for
  // GetAccessProfileNames below.
  return zvvb::FixedText<24>([&](LPSTR buffer, DWORD) { return GetAccessProfileName(index, buffer); });
}
// Expands to an exported vbGetChallengeString whose whole body is a jump to
// FixedTextCall<&GetChallengeString, 256>::call. Registers and stack stay as the Basic program set
// them, so the target sees the original arguments and returns straight to the program. The size is
// a compile-time constant of each line, which is why GetConnectedServer can have 16 where its
// neighbours have 256.
ZVVB_FIXED_TEXT(GetChallengeString, 256)
ZVVB_FIXED_TEXT(GetConnectedServer, 16)
ZVVB_FIXED_TEXT(GetUserProfileDateStr, 256)
ZVVB_FIXED_TEXT(GetUserProfileTimeStr, 256)
ZVVB_FIXED_TEXT(GetUserVariable, 256)
extern "C" BSTR vbGetText(LPCSTR key) {
  // The key travels through LengthText as an untyped pointer, and the lambda, which captures
  // nothing, turns it back. The const_cast only satisfies the void pointer parameter; the lambda
  // restores LPCSTR before using it.
  return zvvb::LengthText(
      256,
      [](void *k, LPSTR buffer, DWORD size, DWORD *length) {
        // The size goes in by value and the length comes back through its own pointer, where the
        // profile calls below have a single size pointer.
        return GetText(static_cast<LPCSTR>(k), buffer, size, length);
      },
      const_cast<char *>(key));
}
extern "C" BSTR vbGetUserVariables(LONG user) {
  // The context is the address of the parameter itself, valid only until this function returns.
  // That is long enough, because the finished text is the return value.
  return zvvb::LengthText(
      1024,
      [](void *u, LPSTR buffer, DWORD size, DWORD *length) {
        // The pointer has to be read back as the type whose address was taken, here LONG; a wider
        // type would read past the parameter.
        return GetUserVariables(*static_cast<LONG *>(u), buffer, size, length);
      },
      &user);
}
extern "C" BSTR vbZvGetPrivateProfileSection(LPCSTR section, LPCSTR file) {
  // Two texts have to fit through one context pointer, so they are packed into an array. It lives
  // in this stack frame, which outlasts the GrowingText call.
  LPCSTR args[] = {section, file};
  return zvvb::GrowingText(
      [](void *a, LPSTR buffer, DWORD *size) {
        LPCSTR *v = static_cast<LPCSTR *>(a);
        // size is passed on as a pointer, so the library can change the value that GrowingText
        // sees. The file comes last in the library's order, after the buffer, though it is slot 1
        // of the array.
        return ZvGetPrivateProfileSection(v[0], buffer, size, v[1]);
      },
      args);
}
extern "C" BSTR vbZvGetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPCSTR file) {
  // Slot order is this function's parameter order and the lambda below depends on it: swapping two
  // entries would still compile, as they share one type.
  LPCSTR args[] = {section, key, defaultText, file};
  return zvvb::GrowingText(
      [](void *a, LPSTR buffer, DWORD *size) {
        LPCSTR *v = static_cast<LPCSTR *>(a);
        return ZvGetPrivateProfileString(v[0], v[1], v[2], buffer, size, v[3]);
      },
      args);
}

extern "C" VARIANT vbGetAccessProfileNames() {
  // One reading of the count serves both as the number of rows NameList is given and as the count
  // passed to the library, so the two cannot disagree if the number of profiles changes in
  // between.
  const LONG count = GetAccessProfileCount();
  return zvvb::NameList(count, 24, [&](char *names) {
    // The flat buffer is viewed as rows of 24 bytes, so row 2 starts at byte 48. This width and
    // the one given to NameList must stay equal.
    return GetAccessProfileNames(count, reinterpret_cast<char(*)[24]>(names));
  });
}
extern "C" VARIANT vbGetSecurityProfileNames() {
  // Fetches the count itself and asks for that many names, where vbRvGetSecurityProfileNames
  // further down leaves the range to the program.
  const LONG count = GetSecurityProfileCount();
  return zvvb::NameList(count, 24, [&](char *names) {
    return GetSecurityProfileNames(count, reinterpret_cast<char(*)[24]>(names));
  });
}

extern "C" VARIANT vbRvGetComputerConfigNames(LONG first, LONG count) {
  return zvvb::CallerNameList(count, 16, [&](char *names) {
    return RvGetComputerConfigNames(first, count, reinterpret_cast<char(*)[16]>(names));
  });
}
extern "C" VARIANT vbRvGetDoorNames(LONG first, LONG count) {
  return zvvb::CallerNameList(count, 40, [&](char *names) {
    return RvGetDoorNames(first, count, reinterpret_cast<char(*)[40]>(names));
  });
}
extern "C" VARIANT vbRvGetFileVolumeNames(LONG first, LONG count) {
  return zvvb::CallerNameList(count, 16, [&](char *names) {
    return RvGetFileVolumeNames(first, count, reinterpret_cast<char(*)[16]>(names));
  });
}
extern "C" VARIANT vbRvGetSecurityProfileNames(LONG first, LONG count) {
  return zvvb::CallerNameList(count, 24, [&](char *names) {
    return RvGetSecurityProfileNames(first, count, reinterpret_cast<char(*)[24]>(names));
  });
}
extern "C" VARIANT vbRvGetGroupNames() {
  // The count is unsigned here.
  const DWORD count = static_cast<DWORD>(RvGetGroupCount());
  return zvvb::NameList(count, 24, [&](char *names) { return RvGetGroupNames(reinterpret_cast<char(*)[24]>(names)); });
}

extern "C" VARIANT vbFileSearch(LPVOID argument) {
  VARIANT result;
  // Starts the result as VT_EMPTY, so a failed search gives the program Empty rather than an
  // array.
  VariantInit(&result);
  DWORD count = 0;
  uint64_t *items = nullptr;
  if (!FileSearch(argument, &count, &items)) return result;
  // Has to come before the free, since it is given the list itself; the finished array must not
  // point into that list afterwards.
  zvvb::BuildItemArray(&result, items, count);
  // The library allocated the list for us.
  free(items);
  return result;
}

// Up to four arguments, exactly as received: on x64 a callee that takes
// fewer never sees the others.
extern "C" LONG vbZelvaneServerConnect(LPVOID first, LPVOID second, LPVOID third, LPVOID fourth) {
  // The declared type is replaced by one with four pointer parameters, so that all four values can
  // be passed on. On x64 they travel in registers and the caller clears the stack, so surplus ones
  // do no harm; under 32-bit WINAPI the stack would be left unbalanced.
  typedef BOOL(WINAPI * Connect)(LPVOID, LPVOID, LPVOID, LPVOID);
  // Basic's True is -1. A BOOL of 1 would pass a plain If, but Not 1 is -2, which counts as True
  // as well.
  return reinterpret_cast<Connect>(reinterpret_cast<void *>(&ZelvaneServerConnect))(first, second, third, fourth) ? -1
                                                                                                                : 0;
}
extern "C" LONG vbZelvaneServerConnectSpecific(LPVOID first, LPVOID second, LPVOID third, LPVOID fourth) {
  return ZelvaneServerConnectSpecific(first, second, third, fourth) ? -1 : 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Nothing is done per thread, so the thread notifications can be turned off. The other reasons
  // fall through to TRUE.
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
