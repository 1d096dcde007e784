#include "own_file.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <string>
#endif

namespace mimvola {

#ifdef _WIN32
namespace {

FileIdentity IdentityOfHandle(HANDLE handle) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return identity;
  identity.known = true;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return identity;
}

}  // namespace

FileIdentity IdentityOf(const OutFile &file) { return IdentityOfHandle(file.handle()); }

BOOL DeleteIfSameFile(const char *path, const FileIdentity &identity) {
  HANDLE file = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  // Deleted through the handle that was looked at, so that no other file
  // can take the name in between.
  FILE_DISPOSITION_INFO disposition = {TRUE};
  const BOOL deleted = IdentityOfHandle(file) == identity &&
                       SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
  CloseHandle(file);
  return deleted;
}
#else
namespace {

FileIdentity IdentityOfStatus(const struct stat &status) {
  FileIdentity identity;
  identity.known = true;
  identity.volume = status.st_dev;
  identity.index = status.st_ino;
  return identity;
}

}  // namespace

FileIdentity IdentityOf(const OutFile &file) {
  struct stat status;
  return fstat(file.handle(), &status) == 0 ? IdentityOfStatus(status) : FileIdentity();
}

BOOL DeleteIfSameFile(const char *path, const FileIdentity &identity) {
  // POSIX deletes by name only: the entry is looked at (a link as itself)
  // and then deleted.
  std::string name(path);
  for (char &c : name)
    if (c == '\\') c = '/';
  struct stat status;
  if (lstat(name.c_str(), &status) != 0 || !(IdentityOfStatus(status) == identity)) return FALSE;
  return DeleteFileA(path);
}
#endif

BOOL ReplaceEntry(const char *from, const char *to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING); }

}  // namespace mimvola
