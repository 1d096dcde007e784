// The fault report that the library appends to "mimvolafault.log" beside the
// host program when a structured exception strikes inside it, and the small
// log writer it uses.
#pragma once

#include <string>

#include "zvwin.h"

namespace mimvola {

// Text gathered by Log reaches the file when it is flushed: by Open, Close
// or the destructor. Text gathered while no file is open is dropped.
// What is flushed is one write to a handle opened for appending, so that
// texts that several threads or processes flush at once each land whole,
// one after another; on Windows its line ends are CR LF, as a text-mode
// stream writes them.
class FaultLog {
 public:
  // name NULL or empty: "zvHostFault.log"; the file is in HostDirectory().
  explicit FaultLog(const char *name);
  ~FaultLog();
  FaultLog(const FaultLog &) = delete;
  FaultLog &operator=(const FaultLog &) = delete;

  bool Open();
  void Close();
  void Flush();
  void Log(const char *format, ...) __attribute__((format(printf, 2, 3)));
  std::string &TakeText(std::string &out, bool clear);
  const std::string &path() const { return path_; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string text_;
  std::string path_;
};

// The directory of the host program's executable, with its backslash; empty
// when it cannot be had.
std::string HostDirectory();
// HostDirectory() and the name, every "@D@" in it replaced by today's date
// as yyyyMMdd.
std::string FaultLogPath(const char *name);
// Appends a formatted line to "zvHostFault.log" beside the host program.
BOOL WriteFaultLine(int ignored, const char *format, ...) __attribute__((format(printf, 2, 3)));

// A short name of an exception code; lower-case hexadecimal for a code of no
// name (in a buffer that the next such call reuses).
const char *ExceptionName(DWORD code);
const char *ExceptionDescription(DWORD code);

#ifdef _WIN32
// Appends the report of the exception to "mimvolafault.log". NULL program
// or parameters print as "null"; the stack row only when stack has text.
void WriteFaultReport(const EXCEPTION_POINTERS *exception, const char *program, const char *parameters,
                      const char *stack);
// The same report written on a thread of its own, which waits for it: a
// stack overflow leaves the faulting stack too little room to write it.
// The report names the calling thread. FALSE when no thread could be had.
BOOL WriteFaultReportOffStack(const EXCEPTION_POINTERS *exception, const char *program, const char *parameters,
                              const char *stack);
#endif

}  // namespace mimvola
