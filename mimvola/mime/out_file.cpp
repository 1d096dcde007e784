#include "out_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace mimvola {

#ifdef _WIN32
OutFile OutFile::CreateNew(const char *name) {
  // Shared for reading and writing, as the C library opens a file.
  return OutFile(CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool OutFile::write(const char *bytes, size_t size) const {
  while (size) {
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
OutFile OutFile::CreateNew(const char *name) {
  // Created new (O_EXCL): one open and no probe; closed on exec.
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
