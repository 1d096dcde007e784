// The "zv:" file calls over the stand-in's root directory: each server name
// is mapped into the root (names that would climb out are refused with
// ERROR_PATH_NOT_FOUND) and served by the platform's own file calls. Server
// handles are small numbers that index a table of platform handles; on a
// 64-bit build a find handle also has bits above the low 32 set, so that a
// caller that cuts it to 32 bits is seen.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server_root.h"
#include "standin_control.h"
#include "zvsrv2.h"
#include "zvsrv2_control.h"
#include "zvsrv2_state.h"

namespace {

// Serves file, directory and search calls by translating names to local paths and ids to platform
// handles. Each call except ZvStandinLimitWrites first goes through scripted, which may answer in
// its place; then localName or a Table lookup finds the target, and refuse reports a bad name or
// id before the platform is touched. Open files and searches live in two separate tables, filled
// by the create and find-first calls and emptied by the matching close calls. Platform errors are
// mostly left in the thread's last error for the caller to read.
constexpr DWORD kNoHandle = 0xFFFFFFFF;
// 0 on a 32-bit build.
constexpr ZvFindHandle kFindHandleBase = static_cast<ZvFindHandle>(0x500000000ull & UINTPTR_MAX);

// Maps ids to platform handles under its own mutex. Ids count upwards and a removed id is not
// handed out again, so a caller that keeps using a closed id gets INVALID_HANDLE_VALUE and not
// somebody else's handle.
template <typename Id>
struct Table {
  std::mutex mutex;
  std::map<Id, HANDLE> handles;
  Id next;

  explicit Table(Id first) : next(first) {}

  Id add(HANDLE handle) {
    std::lock_guard<std::mutex> lock(mutex);
    const Id id = next++;
    handles[id] = handle;
    return id;
  }
  HANDLE get(Id id) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = handles.find(id);
    return found == handles.end() ? INVALID_HANDLE_VALUE : found->second;
  }
  // Lookup and removal happen under one lock, so when two threads close the same id only one gets
  // the handle and the other gets INVALID_HANDLE_VALUE.
  HANDLE take(Id id) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = handles.find(id);
    if (found == handles.end()) return INVALID_HANDLE_VALUE;
    HANDLE handle = found->second;
    handles.erase(found);
    return handle;
  }
};

// ZvStandinLimitWrites: the most bytes one write takes, and the error a
// write that was given more fails with (0: it succeeds, short).
constexpr DWORD kNoWriteLimit = 0xFFFFFFFF;
std::atomic<DWORD> writeLimit{kNoWriteLimit};
std::atomic<DWORD> writeLimitError{0};

// The table is built on first use. Ids start at 1, so 0 does not name an open file.
Table<DWORD> &files() {
  static Table<DWORD> table(1);
  return table;
}

// The first id is 0x500000001 on a 64-bit build; cut to 32 bits it becomes 1, which is not in the
// table, and the call fails with ERROR_INVALID_HANDLE. On a 32-bit build the base is 0 and ids
// start at 1.
Table<ZvFindHandle> &finds() {
  static Table<ZvFindHandle> table(kFindHandleBase + 1);
  return table;
}

// Widened to unsigned long long so that one format fits both builds. The longest result is 0x, 16
// digits and the terminator, 19 characters of the 24.
std::string findHandleArg(ZvFindHandle handle) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(handle));
  return text;
}

// A null name and a name that does not resolve both give an empty result, which callers report as
// ERROR_PATH_NOT_FOUND.
std::optional<std::string> localName(const char *name) {
  if (!name) return std::nullopt;
  const auto path = standin::resolveServerPath(name);
  if (!path) return std::nullopt;
  return path->string();
}

// A scripted result replaces the call, with its error code.
template <typename R>
bool scripted(const char *call, const std::vector<std::string> &args, R *result) {
  if (auto s = zvsrv2::control().enter(call, args)) {
    SetLastError(s->error);
    *result = static_cast<R>(s->result);
    return true;
  }
  // The result is left unwritten here. Callers pass an uninitialised variable and may read it only
  // after a true return.
  return false;
}

// The return type follows the failure value passed in, so one helper serves calls that fail with
// FALSE, kNoHandle or ZV_NO_FIND_HANDLE.
template <typename R>
R refuse(DWORD error, R result) {
  SetLastError(error);
  return result;
}

}  // namespace

extern "C" DWORD WINAPI ZvCreateFile(LPCSTR name, DWORD access, DWORD share, DWORD disposition) {
  DWORD result;
  if (scripted("ZvCreateFile", {standin::logArg(name), standin::logArg(uint32_t(access)), standin::logArg(uint32_t(share)),
                                standin::logArg(uint32_t(disposition))}, &result))
    return result;
  const auto local = localName(name);
  if (!local) return refuse(ERROR_PATH_NOT_FOUND, kNoHandle);
  HANDLE handle = CreateFileA(local->c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kNoHandle;
  // A successful CreateFileA can still leave ERROR_ALREADY_EXISTS, which tells the caller that the
  // file was there before. Adding to the table may allocate and disturb that code, so it is saved
  // and put back.
  const DWORD error = GetLastError();
  const DWORD id = files().add(handle);
  SetLastError(error);
  return id;
}

extern "C" BOOL WINAPI ZvReadFile(DWORD handle, LPVOID buffer, DWORD count, DWORD *read) {
  BOOL result;
  if (scripted("ZvReadFile", {standin::logArg(uint32_t(handle)), standin::logArg(uint32_t(count))}, &result)) return result;
  HANDLE local = files().get(handle);
  if (local == INVALID_HANDLE_VALUE) return refuse(ERROR_INVALID_HANDLE, FALSE);
  // ReadFile needs somewhere to put its count when no OVERLAPPED is given, while the caller's
  // pointer may be null, so a local takes it first.
  DWORD done = 0;
  const BOOL ok = ReadFile(local, buffer, count, &done, nullptr);
  if (read) *read = done;
  return ok;
}

extern "C" BOOL WINAPI ZvWriteFile(DWORD handle, LPCVOID buffer, DWORD count, DWORD *written) {
  BOOL result;
  if (scripted("ZvWriteFile", {standin::logArg(uint32_t(handle)), standin::logArg(uint32_t(count))}, &result)) return result;
  HANDLE local = files().get(handle);
  if (local == INVALID_HANDLE_VALUE) return refuse(ERROR_INVALID_HANDLE, FALSE);
  // Both values are read once, so the write and the check after it use the same limit. The limit
  // is read before the error, the reverse of the order in which ZvStandinLimitWrites stores them.
  const DWORD limit = writeLimit, error = writeLimitError;
  DWORD done = 0;
  // With a limit of 4 and a count of 10, 4 bytes reach the file and written becomes 4. Without a
  // limit the minimum is the count itself.
  const BOOL ok = WriteFile(local, buffer, std::min(count, limit), &done, nullptr);
  if (written) *written = done;
  // Only a write that the platform accepted is turned into the staged failure; a real failure
  // keeps its own error code.
  if (ok && count > limit && error != 0) return refuse(error, FALSE);
  return ok;
}

extern "C" void WINAPI ZvStandinLimitWrites(DWORD limit, DWORD error) {
  // The error is stored first, so a write that sees the new limit does not pair it with the error
  // of an earlier setting.
  writeLimitError = error;
  writeLimit = limit;
}

extern "C" DWORD WINAPI ZvSetFilePointer(DWORD handle, LONG distance, DWORD method) {
  DWORD result;
  if (scripted("ZvSetFilePointer", {standin::logArg(uint32_t(handle)), standin::logArg(int32_t(distance)), standin::logArg(uint32_t(method))},
               &result))
    return result;
  HANDLE local = files().get(handle);
  // kNoHandle has the same value as INVALID_SET_FILE_POINTER, so a bad id looks to the caller like
  // a failed seek.
  if (local == INVALID_HANDLE_VALUE) return refuse(ERROR_INVALID_HANDLE, kNoHandle);
  return SetFilePointer(local, distance, nullptr, method);
}

extern "C" DWORD WINAPI ZvGetFileSize(DWORD handle) {
  DWORD result;
  if (scripted("ZvGetFileSize", {standin::logArg(uint32_t(handle))}, &result)) return result;
  HANDLE local = files().get(handle);
  // The value also equals INVALID_FILE_SIZE, the platform's own failure result for this call.
  if (local == INVALID_HANDLE_VALUE) return refuse(ERROR_INVALID_HANDLE, kNoHandle);
  return GetFileSize(local, nullptr);
}

extern "C" BOOL WINAPI ZvGetFileTime(DWORD handle, FILETIME *lastWrite) {
  BOOL result;
  if (scripted("ZvGetFileTime", {standin::logArg(uint32_t(handle))}, &result)) return result;
  HANDLE local = files().get(handle);
  if (local == INVALID_HANDLE_VALUE) return refuse(ERROR_INVALID_HANDLE, FALSE);
  // GetFileTime accepts a null pointer and would succeed without storing anything, so null is
  // refused here. A bad handle is reported first.
  if (!lastWrite) return refuse(ERROR_INVALID_PARAMETER, FALSE);
  return GetFileTime(local, nullptr, nullptr, lastWrite);
}

extern "C" BOOL WINAPI ZvSetFileTime(DWORD handle, const FILETIME *lastWrite) {
  BOOL result;
  if (scripted("ZvSetFileTime", {standin::logArg(uint32_t(handle))}, &result)) return result;
  HANDLE local = files().get(handle);
  if (local == INVALID_HANDLE_VALUE) return refuse(ERROR_INVALID_HANDLE, FALSE);
  if (!lastWrite) return refuse(ERROR_INVALID_PARAMETER, FALSE);
  // The two nulls leave the creation and access times as they are.
  return SetFileTime(local, nullptr, nullptr, lastWrite);
}

extern "C" BOOL WINAPI ZvSetEndOfFile(DWORD handle) {
  BOOL result;
  if (scripted("ZvSetEndOfFile", {standin::logArg(uint32_t(handle))}, &result)) return result;
  HANDLE local = files().get(handle);
  if (local == INVALID_HANDLE_VALUE) return refuse(ERROR_INVALID_HANDLE, FALSE);
  return SetEndOfFile(local);
}

extern "C" BOOL WINAPI ZvCloseHandle(DWORD handle) {
  BOOL result;
  if (scripted("ZvCloseHandle", {standin::logArg(uint32_t(handle))}, &result)) return result;
  // The id is dropped before the platform call, so it is gone even if CloseHandle fails, and
  // closing it again gives ERROR_INVALID_HANDLE.
  HANDLE local = files().take(handle);
  if (local == INVALID_HANDLE_VALUE) return refuse(ERROR_INVALID_HANDLE, FALSE);
  return CloseHandle(local);
}

extern "C" ZvFindHandle WINAPI ZvFindFirstFile(LPCSTR pattern, WIN32_FIND_DATAA *data) {
  LONG result;
  // A scripted result is sign-extended: -1 is the failure handle.
  if (scripted("ZvFindFirstFile", {standin::logArg(pattern)}, &result)) return static_cast<ZvFindHandle>(result);
  const auto local = localName(pattern);
  if (!local) return refuse(ERROR_PATH_NOT_FOUND, ZV_NO_FIND_HANDLE);
  if (!data) return refuse(ERROR_INVALID_PARAMETER, ZV_NO_FIND_HANDLE);
  HANDLE find = FindFirstFileA(local->c_str(), data);
  if (find == INVALID_HANDLE_VALUE) return ZV_NO_FIND_HANDLE;
  return finds().add(find);
}

extern "C" BOOL WINAPI ZvFindNextFile(ZvFindHandle handle, WIN32_FIND_DATAA *data) {
  BOOL result;
  if (scripted("ZvFindNextFile", {findHandleArg(handle)}, &result)) return result;
  HANDLE find = finds().get(handle);
  if (find == INVALID_HANDLE_VALUE) return refuse(ERROR_INVALID_HANDLE, FALSE);
  if (!data) return refuse(ERROR_INVALID_PARAMETER, FALSE);
  // The end of the listing is the platform's own FALSE with ERROR_NO_MORE_FILES. The entry stays
  // in the table until ZvFindClose.
  return FindNextFileA(find, data);
}

extern "C" BOOL WINAPI ZvFindClose(ZvFindHandle handle) {
  BOOL result;
  if (scripted("ZvFindClose", {findHandleArg(handle)}, &result)) return result;
  HANDLE find = finds().take(handle);
  if (find == INVALID_HANDLE_VALUE) return refuse(ERROR_INVALID_HANDLE, FALSE);
  return FindClose(find);
}

extern "C" BOOL WINAPI ZvExistFile(LPCSTR name) {
  BOOL result;
  if (scripted("ZvExistFile", {standin::logArg(name)}, &result)) return result;
  const auto local = localName(name);
  if (!local) return refuse(ERROR_PATH_NOT_FOUND, FALSE);
  const DWORD attributes = GetFileAttributesA(local->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
  // A directory exists but is not a file, so it gets the answer a missing file would get.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return refuse(ERROR_FILE_NOT_FOUND, FALSE);
  return TRUE;
}

extern "C" BOOL WINAPI ZvDeleteFile(LPCSTR name) {
  BOOL result;
  if (scripted("ZvDeleteFile", {standin::logArg(name)}, &result)) return result;
  const auto local = localName(name);
  if (!local) return refuse(ERROR_PATH_NOT_FOUND, FALSE);
  return DeleteFileA(local->c_str());
}

extern "C" BOOL WINAPI ZvRenameFile(LPCSTR oldName, LPCSTR newName) {
  BOOL result;
  if (scripted("ZvRenameFile", {standin::logArg(oldName), standin::logArg(newName)}, &result)) return result;
  const auto from = localName(oldName), to = localName(newName);
  if (!from || !to) return refuse(ERROR_PATH_NOT_FOUND, FALSE);
  std::error_code error;
  // The error_code overload keeps exceptions from leaving a C function. Every failure becomes
  // ERROR_ACCESS_DENIED, even a missing source. An existing target file is replaced.
  std::filesystem::rename(*from, *to, error);
  if (error) return refuse(ERROR_ACCESS_DENIED, FALSE);
  return TRUE;
}

extern "C" BOOL WINAPI ZvCreateDirectory(LPCSTR name) {
  BOOL result;
  if (scripted("ZvCreateDirectory", {standin::logArg(name)}, &result)) return result;
  const auto local = localName(name);
  if (!local) return refuse(ERROR_PATH_NOT_FOUND, FALSE);
  return CreateDirectoryA(local->c_str(), nullptr);
}

extern "C" BOOL WINAPI ZvRemoveDirectory(LPCSTR name) {
  BOOL result;
  if (scripted("ZvRemoveDirectory", {standin::logArg(name)}, &result)) return result;
  const auto local = localName(name);
  if (!local) return refuse(ERROR_PATH_NOT_FOUND, FALSE);
  return RemoveDirectoryA(local->c_str());
}
