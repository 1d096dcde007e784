#include "channel.h"

#include <windows.h>

namespace standin_server {

namespace {

CRITICAL_SECTION *NewLock() {
  auto *lock = new CRITICAL_SECTION;
  InitializeCriticalSection(lock);
  return lock;
}

// Held while a line is written: the write blocks while the pipe is full.
CRITICAL_SECTION *OutputLock() {
  static CRITICAL_SECTION *lock = NewLock();
  return lock;
}

// Guards the held reports only, never across a write: an RPC thread that
// reports a call must not wait for the test to read the pipe, or a client
// blocked in that call while the test is not reading would never return.
CRITICAL_SECTION *HeldLock() {
  static CRITICAL_SECTION *lock = NewLock();
  return lock;
}

std::vector<std::string> &HeldCalls() {
  static std::vector<std::string> calls;
  return calls;
}

}  // namespace

void Emit(const std::string &line) {
  std::string text = line + "\n";
  EnterCriticalSection(OutputLock());
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const char *p = text.data();
  DWORD left = static_cast<DWORD>(text.size());
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(out, p, left, &written, nullptr) || written == 0) break;
    p += written;
    left -= written;
  }
  LeaveCriticalSection(OutputLock());
}

void ReportCall(const std::string &interface_name, const std::string &procedure, const std::vector<std::string> &fields) {
  std::string line = "call " + interface_name + " " + procedure;
  for (const auto &f : fields) line += " " + f;
  EnterCriticalSection(HeldLock());
  HeldCalls().push_back(line);
  LeaveCriticalSection(HeldLock());
}

void FlushCalls() {
  std::vector<std::string> calls;
  EnterCriticalSection(HeldLock());
  calls.swap(HeldCalls());
  LeaveCriticalSection(HeldLock());
  for (const auto &line : calls) Emit(line);
}

std::string Hex(const void *data, size_t size) {
  if (size == 0) return "-";
  static const char digits[] = "0123456789abcdef";
  const unsigned char *bytes = static_cast<const unsigned char *>(data);
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

}  // namespace standin_server
