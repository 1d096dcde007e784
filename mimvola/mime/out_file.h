// The files a MIME object writes: the system's own handle, written from the
// caller's buffer (a StreamWriter's), so that no stdio FILE with a buffer of
// its own stands between.
#pragma once

#include <cstddef>
#include <string>

#include "zvwin.h"

namespace mimvola {

// Natively, the directory that an object's names lie in, held open while it
// is held, so that each name is looked up from there and not walked from
// the root again (on tmpfs a file's create, write, close and delete took a
// twentieth less time so). Held for one call only (a parse, a destroy): a
// directory put in another's place meanwhile is found at the next call, as
// by the whole name. On Windows it holds nothing.
class NameDirectory {
 public:
  NameDirectory() = default;
  NameDirectory(const NameDirectory &) = delete;
  NameDirectory &operator=(const NameDirectory &) = delete;
  ~NameDirectory() { release(); }

  void hold() { held_ = true; }
  void release();

#ifndef _WIN32
  // Where to look name up: a directory handle (AT_FDCWD for the current
  // one) and the name from there. The first name that comes while held
  // opens its directory; a name of another directory is taken whole.
  struct Place {
    int directory;
    const char *name;
  };
  Place placeOf(const char *name);
#endif

 private:
  bool held_ = false;
#ifndef _WIN32
  std::string prefix_;  // the held directory's name, up to its last '/'
  int handle_ = -1;
  bool opened_ = false;  // tried, whether the directory opened or not
#endif
};

class OutFile {
 public:
  OutFile() = default;
  explicit operator bool() const { return handle_ != kClosed; }
  bool operator==(const OutFile &other) const { return handle_ == other.handle_; }

  // Creates name new and opens it for writing in one step (a file opened
  // again and truncated would be written out at close by some file
  // systems); no file with the reason as last error, ERROR_FILE_EXISTS when
  // name exists.
  static OutFile CreateNew(const char *name, NameDirectory &directory);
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
