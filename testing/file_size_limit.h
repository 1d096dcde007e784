// Natively only: while one stands, no file of the process can grow past a
// number of bytes, as on a full disk (a write past it fails, or the system
// takes only the bytes below it), and SIGXFSZ is ignored so that the write
// reports it instead of ending the process.
#pragma once

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;
  // False when the limit could not be set.
  bool set() const { return set_; }

 private:
  struct rlimit before_ {};
  struct sigaction signalBefore_ {};
  bool set_ = false;
};
#endif
