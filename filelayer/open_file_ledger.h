// The files that ServerFileOpen opens on a thread while a ledger is active
// there, so that a call abandoned by a structured exception (whose frames
// run no destructors) can close whatever it left open.
#pragma once

#include "zvwin.h"

struct ServerFile;

class OpenFileLedger {
 public:
  // Becomes the thread's active ledger until it is destroyed; a ledger that
  // was active before is restored then.
  OpenFileLedger();
  ~OpenFileLedger();
  OpenFileLedger(const OpenFileLedger &) = delete;
  OpenFileLedger &operator=(const OpenFileLedger &) = delete;

  // Closes every file opened under the ledger and not closed since.
  void closeAll();
  int openCount() const { return count_; }

  // Called by the file layer on every open and close on this thread.
  static void noteOpened(const ServerFile &file);
  static void noteClosed(const ServerFile &file);

 private:
  struct Entry {
    BOOL isServer;
    DWORD serverHandle;
    HANDLE win32Handle;
  };
  // A fixed table: noting an open allocates nothing, so it is safe in code
  // that a fault can leave at any point. Far more than one call keeps open.
  static constexpr int kCapacity = 64;
  Entry entries_[kCapacity];
  int count_ = 0;
  OpenFileLedger *previous_;
};
