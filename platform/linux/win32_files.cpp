// Win32 file, directory and find calls over POSIX. Handles are objects of
// this library kept in a table, so that a stale or foreign handle fails with
// ERROR_INVALID_HANDLE instead of touching memory. Sharing modes are kept
// between the opens of this process, which is where the shared sources meet
// them (a file held without sharing refuses a second open).
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zvwin.h"

namespace {

// The 100-nanosecond ticks between the start of 1601, where FILETIME counts from, and the start of
// 1970, where Unix time does.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;

// One open file. The HANDLE a caller holds is the address of this object, made by CreateFileA and
// deleted by CloseHandle. device and inode identify the file whatever name opened it; access and
// share are kept to check later reads, writes and opens.
struct FileObject {
  int fd;
  std::string path;
  dev_t device;
  ino_t inode;
  DWORD access;
  DWORD share;
};

// A finished listing. FindFirstFileA fills entries before it hands out the handle, so files added
// or removed afterwards do not change what FindNextFileA returns.
struct FindObject {
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the entry that the next FindNextFileA call returns; once it equals entries.size() the
  // listing is used up.
  size_t next = 0;
};

// Guards both sets. sharingConflict reads openFiles without locking, so its caller must already
// hold this mutex. It is not recursive: liveFile must not be called while it is held.
std::mutex handleMutex;
std::set<FileObject *> openFiles;
std::set<FindObject *> openFinds;

// Turns "dir\sub\a.txt" into "dir/sub/a.txt". A null name would be undefined behaviour for
// std::string, so callers check for it first.
std::string posixName(const char *name) {
  std::string text(name);
  for (char &c : text)
    if (c == '\\') c = '/';
  return text;
}

// A bare name such as "a.txt" lies in the current directory and passes. "/a.txt" needs the special
// case, since cutting at slash 0 would leave an empty parent.
bool parentExists(const std::string &path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// POSIX gives ENOENT both for a missing file and for a missing directory on the way to it, while
// Win32 tells them apart. If /tmp exists but /tmp/no does not, "/tmp/x" gives ERROR_FILE_NOT_FOUND
// and "/tmp/no/x" gives ERROR_PATH_NOT_FOUND. The error comes in by value, so the stat in
// parentExists may overwrite errno.
DWORD errorFromErrno(int error, const std::string &path) {
  switch (error) {
    case ENOENT:
      return parentExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
      return ERROR_HANDLE_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

// One second is 10000000 ticks and one tick is 100 ns, so 1 s and 500 ns after the Unix epoch
// becomes kUnixEpochTicks + 10000005. Anything finer than a tick is dropped.
FILETIME fileTimeOf(const struct timespec &t) {
  const uint64_t ticks = kUnixEpochTicks + static_cast<int64_t>(t.tv_sec) * 10000000LL + t.tv_nsec / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

struct timespec timespecOf(const FILETIME &t) {
  const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) -
                        static_cast<int64_t>(kUnixEpochTicks);
  int64_t seconds = ticks / 10000000;
  int64_t rest = ticks % 10000000;
  // C++ division rounds toward zero, but tv_nsec may not be negative. For a time one tick before
  // 1970, ticks is -1, giving seconds 0 and rest -1; this turns them into -1 and 9999999, so
  // tv_nsec becomes 999999900.
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  struct timespec spec;
  spec.tv_sec = static_cast<time_t>(seconds);
  spec.tv_nsec = static_cast<long>(rest * 100);
  return spec;
}

// Read-only follows the owner's write bit alone, not what this process may do. A file of mode 0444
// gives 0x20 | 0x1 = 0x21, a directory of mode 0755 gives 0x10.
DWORD attributesOf(const struct stat &st) {
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

// A symbolic link shows as a reparse point, as Windows shows its links and
// junctions: with the attributes of what it points to (a dangling link as a
// file) and FILE_ATTRIBUTE_REPARSE_POINT. st receives the target's status.
bool statEntry(const std::string &path, struct stat *st, DWORD *attributes) {
  if (lstat(path.c_str(), st) != 0) return false;
  const bool link = S_ISLNK(st->st_mode);
  // The result is not checked: when the target is missing, st keeps the link's own status from
  // lstat, which is not a directory and so counts as a file.
  if (link) stat(path.c_str(), st);
  *attributes = attributesOf(*st) | (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
  return true;
}

// lstat has to come first, because stat follows the link and would hide it. The second call reuses
// st for the target, and a dangling link yields false.
bool isLinkToDirectory(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(path.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

// Clearing the record first leaves the reserved fields zero, the alternate name empty and a
// directory's size 0. A file of 4294967301 bytes is stored as high 1 and low 5. A name longer than
// 259 characters is cut so that the terminator fits.
void fillFindData(WIN32_FIND_DATAA *data, const std::string &name, const struct stat &st, DWORD attributes) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = attributes;
  data->ftCreationTime = fileTimeOf(st.st_ctim);
  data->ftLastAccessTime = fileTimeOf(st.st_atim);
  data->ftLastWriteTime = fileTimeOf(st.st_mtim);
  if (!S_ISDIR(st.st_mode)) {
    data->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    data->nFileSizeLow = static_cast<DWORD>(st.st_size);
  }
  std::snprintf(data->cFileName, sizeof data->cFileName, "%s", name.c_str());
}

// Looks the handle up by its pointer value and does not dereference it until it is found, so an
// arbitrary value yields nullptr. Find handles are in the other set and are not accepted here.
FileObject *liveFile(HANDLE handle) {
  std::lock_guard<std::mutex> lock(handleMutex);
  auto *file = static_cast<FileObject *>(handle);
  if (!openFiles.count(file)) return nullptr;
  return file;
}

// Access that writes: the whole file, or appending only (each write then
// lands at the end of the file as it is at that moment).
bool writes(DWORD access) { return access & (GENERIC_WRITE | FILE_APPEND_DATA); }

// True when an open of (access, share) must be refused because of the opens
// of the same file that are already held.
bool sharingConflict(dev_t device, ino_t inode, DWORD access, DWORD share) {
  for (const FileObject *other : openFiles) {
    if (other->device != device || other->inode != inode) continue;
    if ((access & GENERIC_READ) && !(other->share & FILE_SHARE_READ)) return true;
    if (writes(access) && !(other->share & FILE_SHARE_WRITE)) return true;
    if ((other->access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
    if (writes(other->access) && !(share & FILE_SHARE_WRITE)) return true;
  }
  return false;
}

}  // namespace

extern "C" {

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, void *, DWORD disposition, DWORD, HANDLE) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = posixName(name);
  int flags = 0;
  switch (disposition) {
    case CREATE_NEW: flags = O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags = O_CREAT; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags = O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!(access & GENERIC_WRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  const bool read = access & GENERIC_READ, write = writes(access);
  flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  if ((access & FILE_APPEND_DATA) && !(access & GENERIC_WRITE)) flags |= O_APPEND;
  struct stat before;
  const bool existed = stat(path.c_str(), &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EACCES && !read && !write) fd = open(path.c_str(), (flags & ~O_ACCMODE) | O_PATH | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errorFromErrno(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::lock_guard<std::mutex> lock(handleMutex);
  if (sharingConflict(st.st_dev, st.st_ino, access, share)) {
    close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && ftruncate(fd, 0) != 0) {
    const int error = errno;
    close(fd);
    SetLastError(errorFromErrno(error, path));
    return INVALID_HANDLE_VALUE;
  }
  auto *file = new FileObject{fd, path, st.st_dev, st.st_ino, access, share};
  openFiles.insert(file);
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return file;
}

// Erasing from the set doubles as the validity check: an unknown or already closed handle is not
// found and nothing is freed. Find handles must go to FindClose instead.
BOOL CloseHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(handleMutex);
  auto *file = static_cast<FileObject *>(handle);
  if (!openFiles.erase(file)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  close(file->fd);
  delete file;
  return TRUE;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD done, void *) {
  if (done) *done = 0;
  FileObject *file = liveFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(file->access & GENERIC_READ)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  // read may return less than asked, so the loop goes on until count bytes have arrived or the
  // file ends. Reaching the end is success: with 10 bytes left and count 100, *done is 10, and the
  // next call gives TRUE with 0.
  while (total < count) {
    const ssize_t got = read(file->fd, static_cast<char *>(buffer) + total, count - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (done) *done = total;
      SetLastError(ERROR_READ_FAULT);
      return FALSE;
    }
    if (got == 0) break;
    total += static_cast<DWORD>(got);
  }
  if (done) *done = total;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD done, void *) {
  if (done) *done = 0;
  FileObject *file = liveFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!writes(file->access)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  while (total < count) {
    const ssize_t put = write(file->fd, static_cast<const char *>(buffer) + total, count - total);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      if (done) *done = total;
      SetLastError(errno == ENOSPC ? ERROR_HANDLE_DISK_FULL : ERROR_WRITE_FAULT);
      return FALSE;
    }
    total += static_cast<DWORD>(put);
  }
  if (done) *done = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
  FileObject *file = liveFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t offset = distance;
  // With a high part the two halves form one signed 64-bit distance: high 1 and low 0 is
  // 4294967296, high -1 and low -1 is -1. The low half is cast to unsigned first so that its sign
  // does not spread over the high half. Without a high part, distance is signed by itself.
  if (distanceHigh) offset = (static_cast<int64_t>(*distanceHigh) << 32) | static_cast<uint32_t>(distance);
  int whence;
  switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  // The starting point is resolved to an absolute position, so that a target before the start of
  // the file can be reported as ERROR_NEGATIVE_SEEK and not as a general failure.
  const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? lseek(file->fd, 0, SEEK_CUR) : lseek(file->fd, 0, SEEK_END);
  if (base < 0 || base + offset < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t now = lseek(file->fd, static_cast<off_t>(base + offset), SEEK_SET);
  if (now < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(now) >> 32);
  // At position 4294967295 the low half equals INVALID_SET_FILE_POINTER, so callers need a cleared
  // error code to recognise success.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(now);
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  FileObject *file = liveFile(handle);
  struct stat st;
  if (!file || fstat(file->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
  // Cleared because a size whose low half is 0xFFFFFFFF looks the same as INVALID_FILE_SIZE.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(st.st_size);
}

BOOL SetEndOfFile(HANDLE handle) {
  FileObject *file = liveFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The current position becomes the new size: it cuts off what follows, or extends the file with
  // zero bytes when the position lies past the end.
  const off_t at = lseek(file->fd, 0, SEEK_CUR);
  if (!(file->access & GENERIC_WRITE) || at < 0 || ftruncate(file->fd, at) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE handle, FILETIME *creation, FILETIME *access, FILETIME *write) {
  FileObject *file = liveFile(handle);
  struct stat st;
  if (!file || fstat(file->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // stat carries no creation time, so the time of the last status change stands in for it; a
  // chmod, for example, moves it forward.
  if (creation) *creation = fileTimeOf(st.st_ctim);
  if (access) *access = fileTimeOf(st.st_atim);
  if (write) *write = fileTimeOf(st.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE handle, const FILETIME *, const FILETIME *access, const FILETIME *write) {
  FileObject *file = liveFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  struct timespec times[2];
  // UTIME_OMIT leaves a time as it is, so a null access or write pointer changes nothing. tv_sec
  // is ignored in that case. The creation argument is unnamed and has no effect.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (access) times[0] = timespecOf(*access);
  if (write) times[1] = timespecOf(*write);
  if (utimensat(AT_FDCWD, file->path.c_str(), times, 0) != 0) {
    SetLastError(errorFromErrno(errno, file->path));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string path = posixName(name);
  struct stat st;
  // A directory, and a read-only file, are refused as on Windows.
  if (lstat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR) ||
                                     (S_ISLNK(st.st_mode) && isLinkToDirectory(path)))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // unlink does not follow links, so deleting a link to a file removes the link and leaves its
  // target.
  if (unlink(path.c_str()) != 0) {
    SetLastError(errorFromErrno(errno, path));
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  if (!from || !*from || !to || !*to) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string source = posixName(from), target = posixName(to);
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) {
    SetLastError(errorFromErrno(errno, source));
    return FALSE;
  }
  if (lstat(target.c_str(), &st) == 0) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(st.st_mode) || isLinkToDirectory(target)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  if (rename(source.c_str(), target.c_str()) != 0) {
    SetLastError(errorFromErrno(errno, target));
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, 0); }

BOOL CreateDirectoryA(LPCSTR name, void *) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string path = posixName(name);
  if (mkdir(path.c_str(), 0777) != 0) {
    const int error = errno;
    // EEXIST is mapped here because the shared table would give ERROR_FILE_EXISTS. ENOENT from
    // mkdir means a missing parent directory, hence the path error.
    SetLastError(error == EEXIST ? ERROR_ALREADY_EXISTS : error == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(error, path));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string path = posixName(name);
  // A link to a directory is removed as a directory is, and only the link.
  if (isLinkToDirectory(path) ? unlink(path.c_str()) != 0 : rmdir(path.c_str()) != 0) {
    const int error = errno;
    // POSIX lets rmdir report a non-empty directory as either EEXIST or ENOTEMPTY; the first is
    // handled here and the second in errorFromErrno.
    SetLastError(error == ENOTDIR ? ERROR_DIRECTORY : error == EEXIST ? ERROR_DIR_NOT_EMPTY : errorFromErrno(error, path));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string path = posixName(name);
  struct stat st;
  DWORD attributes = 0;
  if (!statEntry(path, &st, &attributes)) {
    SetLastError(errorFromErrno(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes;
}

// Wildcards are looked for in the last component alone. A pattern without them is a single lookup
// of that name; with them the whole directory is read at once. Either way the first match is
// returned here and the rest wait in the FindObject.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA *data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = posixName(pattern);
  const auto slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto *find = new FindObject;
  if (last.find_first_of("*?") == std::string::npos) {
    struct stat st;
    DWORD attributes = 0;
    if (!statEntry(path, &st, &attributes)) {
      SetLastError(errorFromErrno(errno, path));
      delete find;
      return INVALID_HANDLE_VALUE;
    }
    find->entries.emplace_back();
    fillFindData(&find->entries.back(), last, st, attributes);
  } else {
    DIR *dir = opendir(directory.c_str());
    if (!dir) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      delete find;
      return INVALID_HANDLE_VALUE;
    }
    // "*.*" names every entry, as it does on Windows, dot or no dot.
    const std::string match = last == "*.*" ? "*" : last;
    // readdir also yields "." and "..", and without FNM_PERIOD a leading dot needs no explicit
    // match, so "*" lists them along with hidden files.
    while (const dirent *entry = readdir(dir)) {
      if (fnmatch(match.c_str(), entry->d_name, FNM_CASEFOLD) != 0) continue;
      struct stat st;
      DWORD attributes = 0;
      // An entry removed between readdir and this lookup is skipped, without failing the whole
      // search.
      if (!statEntry(directory + "/" + entry->d_name, &st, &attributes)) continue;
      find->entries.emplace_back();
      fillFindData(&find->entries.back(), entry->d_name, st, attributes);
    }
    closedir(dir);
    if (find->entries.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      delete find;
      return INVALID_HANDLE_VALUE;
    }
  }
  *data = find->entries[0];
  // Entry 0 has just been handed to the caller, so FindNextFileA continues from 1.
  find->next = 1;
  std::lock_guard<std::mutex> lock(handleMutex);
  openFinds.insert(find);
  SetLastError(ERROR_SUCCESS);
  return find;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA *data) {
  // Held for the whole call, so that FindClose on another thread cannot delete the object while an
  // entry is copied and next is advanced.
  std::lock_guard<std::mutex> lock(handleMutex);
  auto *find = static_cast<FindObject *>(handle);
  if (!openFinds.count(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  std::lock_guard<std::mutex> lock(handleMutex);
  auto *find = static_cast<FindObject *>(handle);
  if (!openFinds.erase(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete find;
  return TRUE;
}

// Copies text into a caller's buffer the Win32 way: the length stored, or the
// size needed (terminator included) when the buffer is too small.
static DWORD copyOut(const std::string &text, DWORD size, LPSTR buffer) {
  // For "/tmp/", 5 characters, a size of 5 returns 6 and stores nothing, while a size of 6 stores
  // the text and returns 5.
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// Works on the text alone: the file need not exist and links are not resolved. With /srv as the
// current directory, "a\..\b.txt" becomes "/srv/b.txt" and *filePart points at "b.txt".
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR *filePart) {
  if (filePart) *filePart = nullptr;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string path = posixName(name);
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    path = std::string(cwd) + "/" + path;
  }
  std::string full = std::filesystem::path(path).lexically_normal().string();
  // Normalising "/a/b/.." leaves "/a/", with a slash the caller did not write, so it is dropped. A
  // slash the caller did write stays, and so does the root.
  if (full.size() > 1 && full.back() == '/' && path.back() != '/') full.pop_back();
  const DWORD result = copyOut(full, size, buffer);
  // result equals the length just when the text was copied. Otherwise, or when the path ends in a
  // slash, *filePart stays null.
  if (filePart && result == full.size() && full.back() != '/') *filePart = buffer + full.find_last_of('/') + 1;
  return result;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return copyOut(cwd, size, buffer);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  const char *env = std::getenv("TMPDIR");
  std::string dir = env && *env ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  return copyOut(dir, size, buffer);
}

namespace {

// "<directory>/<the prefix's first 3 characters><hex number>.tmp", formed
// in place: a MIME parse asks for a name for every file it makes.
class TempName {
 public:
  TempName(const char *directory, const char *prefix) {
    length_ = std::strlen(directory);
    char *const end = text_ + std::min<size_t>(length_, MAX_PATH);
    std::memcpy(text_, directory, static_cast<size_t>(end - text_));
    for (char *c = text_; (c = static_cast<char *>(std::memchr(c, '\\', static_cast<size_t>(end - c)))); ++c) *c = '/';
    if (length_ && length_ <= MAX_PATH && text_[length_ - 1] != '/') append('/');
    for (int i = 0; prefix && prefix[i] && i < 3; ++i) append(prefix[i]);
    head_ = length_;
  }
  // False when the name is MAX_PATH characters or more.
  bool form(UINT number) {
    char digits[4];
    int count = 0;
    number &= 0xFFFF;
    do {
      digits[count++] = "0123456789ABCDEF"[number & 0xF];
      number >>= 4;
    } while (number);
    length_ = head_;
    while (count) append(digits[--count]);
    for (const char c : {'.', 't', 'm', 'p'}) append(c);
    if (length_ >= MAX_PATH) return false;
    text_[length_] = '\0';
    return true;
  }
  const char *text() const { return text_; }
  void copyTo(char *name) const { std::memcpy(name, text_, length_ + 1); }

 private:
  void append(char c) {
    if (length_ < MAX_PATH) text_[length_] = c;
    ++length_;
  }
  char text_[MAX_PATH];
  size_t head_ = 0, length_ = 0;
};

}  // namespace

UINT GetTempFileNameA(LPCSTR directory, LPCSTR prefix, UINT unique, LPSTR name) {
  if (!directory || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TempName text(directory, prefix);
  if (unique) {
    if (!text.form(unique)) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    text.copyTo(name);
    return unique & 0xFFFF;
  }
  const UINT start = (static_cast<UINT>(getpid()) * 2654435761u + static_cast<UINT>(time(nullptr))) & 0xFFFF;
  for (UINT i = 0; i < 0x10000; ++i) {
    const UINT number = ((start + i) & 0xFFFF) ? (start + i) & 0xFFFF : 1;
    if (!text.form(number)) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    const int fd = open(text.text(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      text.copyTo(name);
      return number;
    }
    if (errno != EEXIST) {
      SetLastError(errorFromErrno(errno, text.text()));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (module || !buffer || size == 0) {
    SetLastError(module ? ERROR_INVALID_HANDLE : ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  char path[PATH_MAX];
  // readlink adds no terminator, so the length it returns is what bounds the copy below.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // Cut to the buffer as Win32 does: size - 1 characters and a terminator.
  const DWORD stored = static_cast<DWORD>(length) < size ? static_cast<DWORD>(length) : size - 1;
  std::memcpy(buffer, path, stored);
  buffer[stored] = '\0';
  SetLastError(stored < static_cast<DWORD>(length) ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS);
  // A 10-character path with size 5 stores 4 characters and returns 5; with size 11 it is stored
  // whole and returns 10.
  return stored < static_cast<DWORD>(length) ? size : stored;
}

BOOL GetComputerNameA(LPSTR buffer, DWORD *size) {
  char name[256] = "";
  if (!size || gethostname(name, sizeof name - 1) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD length = static_cast<DWORD>(std::strlen(name));
  // For the name "box", a size of 3 fails and sets *size to 4, the bytes needed; a size of 4
  // succeeds and sets it to 3.
  if (!buffer || *size <= length) {
    *size = length + 1;
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name, length + 1);
  *size = length;
  return TRUE;
}

LPSTR GetCommandLineA(void) {
  // Built on the first call and kept for the life of the process, so the returned pointer stays
  // valid. The caller must not write through it or free it.
  static const std::string line = [] {
    std::string text;
    FILE *file = std::fopen("/proc/self/cmdline", "rb");
    if (!file) return text;
    std::string argument;
    bool first = true;
    auto flush = [&] {
      if (!first) text += ' ';
      first = false;
      // Arguments end with a zero byte in this file, so a blank inside one is still
      // distinguishable here. The arguments a and b c become a "b c".
      text += argument.find(' ') != std::string::npos ? '"' + argument + '"' : argument;
      argument.clear();
    };
    for (int c; (c = std::fgetc(file)) != EOF;) {
      if (c == '\0')
        flush();
      else
        argument += static_cast<char>(c);
    }
    // Takes in a last argument that has no terminator after it.
    if (!argument.empty()) flush();
    std::fclose(file);
    return text;
  }();
  return const_cast<LPSTR>(line.c_str());
}

}  // extern "C"
