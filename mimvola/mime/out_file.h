// The files a MIME object writes: the system's own handle, written from the
// caller's buffer (a StreamWriter's), so that no stdio FILE with a buffer of
// its own stands between.
#pragma once

#include <cstddef>

#include "zvwin.h"

namespace mimvola {

class OutFile {
 public:
  OutFile() = default;
  explicit operator bool() const { return handle_ != kClosed; }
  bool operator==(const OutFile &other) const { return handle_ == other.handle_; }

  // Creates name new and opens it for writing in one step (a file opened
  // again and truncated would be written out at close by some file
  // systems); no file with the reason as last error, ERROR_FILE_EXISTS when
  // name exists.
  static OutFile CreateNew(const char *name);
  // Writes all of bytes; false when the system took not all of them.
  bool write(const char *bytes, size_t size) const;
  void close();

#ifdef _WIN32
  using Handle = HANDLE;
#else
  using Handle = int;
#endif
  Handle handle() const { return handle_; }

 private:
#ifdef _WIN32
  static inline const Handle kClosed = INVALID_HANDLE_VALUE;
#else
  static constexpr Handle kClosed = -1;
#endif
  explicit OutFile(Handle handle) : handle_(handle) {}
  Handle handle_ = kClosed;
};

}  // namespace mimvola
