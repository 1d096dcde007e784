#include "file_size_limit.h"

#ifndef _WIN32
FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (sigaction(SIGXFSZ, &ignore, &signalBefore_) != 0) return;
  if (getrlimit(RLIMIT_FSIZE, &before_) != 0) return;
  struct rlimit limited = before_;
  limited.rlim_cur = bytes;
  set_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (set_) setrlimit(RLIMIT_FSIZE, &before_);
  sigaction(SIGXFSZ, &signalBefore_, nullptr);
}
#endif
