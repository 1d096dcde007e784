/*
 * Keeps a per-thread chain of ledgers, linked through previous_, of which the newest records the
 * handles that ServerFileOpen reports and ServerFileClose takes back. closeAll rebuilds a file
 * record from each remaining entry and passes it to ServerFileClose.
 */
#include "open_file_ledger.h"

#include "server_file.h"

namespace {

thread_local OpenFileLedger *activeLedger = nullptr;

}  // namespace

OpenFileLedger::OpenFileLedger() : previous_(activeLedger) { activeLedger = this; }

OpenFileLedger::~OpenFileLedger() { activeLedger = previous_; }

void OpenFileLedger::closeAll() {
  while (count_ > 0) {
    const Entry &entry = entries_[count_ - 1];
    ServerFile file;
    ServerFileInit(&file);
    file.isServer = entry.isServer;
    file.serverHandle = entry.serverHandle;
    file.win32Handle = entry.win32Handle;
    const int before = count_;
    ServerFileClose(&file);  // takes the entry off the table
    // ServerFileClose reports to the active ledger, which may be another one; dropping the entry
    // here makes the loop end.
    if (count_ == before) --count_;
  }
}

void OpenFileLedger::noteOpened(const ServerFile &file) {
  OpenFileLedger *ledger = activeLedger;
  if (!ledger || ledger->count_ == kCapacity) return;
  ledger->entries_[ledger->count_++] = {file.isServer, file.serverHandle, file.win32Handle};
}

void OpenFileLedger::noteClosed(const ServerFile &file) {
  OpenFileLedger *ledger = activeLedger;
  if (!ledger) return;
  for (int i = ledger->count_ - 1; i >= 0; --i) {
    const Entry &entry = ledger->entries_[i];
    if (entry.isServer != file.isServer) continue;
    if (file.isServer ? entry.serverHandle != file.serverHandle : entry.win32Handle != file.win32Handle) continue;
    // Order carries no meaning, so the last entry fills the gap.
    ledger->entries_[i] = ledger->entries_[--ledger->count_];
    return;
  }
}
