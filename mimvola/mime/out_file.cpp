/*
 * Creates, writes and closes files through direct system calls, in a Windows and a POSIX version.
 * On POSIX, CreateNew has placeOf turn the name into a directory handle and a name relative to it,
 * which openat then resolves. An OutFile has no destructor and its copies share one handle, so
 * close must be called on just one of them.
 */
#include "out_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace mimvola {

#ifdef _WIN32
void NameDirectory::release() { held_ = false; }

OutFile OutFile::CreateNew(const char *name, NameDirectory &) {
  // Shared for reading and writing, as the C library opens a file.
  return OutFile(CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool OutFile::write(const char *bytes, size_t size) const {
  while (size) {
    // WriteFile takes a 32-bit count, so a 2.5 GiB buffer goes out in at least three pieces.
    const DWORD piece = size < (1u << 30) ? static_cast<DWORD>(size) : 1u << 30;
    DWORD wrote = 0;
    if (!WriteFile(handle_, bytes, piece, &wrote, nullptr) || wrote == 0) return false;
    bytes += wrote;
    size -= wrote;
  }
  return true;
}

void OutFile::close() {
  if (handle_ != kClosed) CloseHandle(handle_);
  handle_ = kClosed;
}
#else
void NameDirectory::release() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
  opened_ = false;
  held_ = false;
}

NameDirectory::Place NameDirectory::placeOf(const char *name) {
  const char *slash = held_ ? std::strrchr(name, '/') : nullptr;
  if (!slash) return {AT_FDCWD, name};
  // The slash is counted: "/tmp/w/raw1.tmp" gives the prefix "/tmp/w/" (7) and leaves "raw1.tmp".
  const size_t length = static_cast<size_t>(slash - name) + 1;
  if (!opened_) {
    opened_ = true;
    prefix_.assign(name, length);
    handle_ = open(prefix_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  // Comparing lengths first keeps memcmp inside prefix_; after a failed open, names go whole until
  // release.
  if (handle_ < 0 || length != prefix_.size() || std::memcmp(name, prefix_.data(), length) != 0)
    return {AT_FDCWD, name};
  return {handle_, slash + 1};
}

OutFile OutFile::CreateNew(const char *name, NameDirectory &directory) {
  // Created new (O_EXCL): one open and no probe; closed on exec.
  const NameDirectory::Place place = directory.placeOf(name);
  const int fd = openat(place.directory, place.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    SetLastError(errno == EEXIST                      ? ERROR_FILE_EXISTS
                 : errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                 : errno == ENOMEM                     ? ERROR_NOT_ENOUGH_MEMORY
                                                       : ERROR_ACCESS_DENIED);
  return OutFile(fd);
}

bool OutFile::write(const char *bytes, size_t size) const {
  while (size) {
    const ssize_t wrote = ::write(handle_, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    // A short write goes round again with the remainder; zero counts as failure, or the loop might
    // never end.
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

void OutFile::close() {
  if (handle_ != kClosed) ::close(handle_);
  handle_ = kClosed;
}
#endif

}  // namespace mimvola
