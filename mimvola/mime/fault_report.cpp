#include "fault_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core_util.h"
#include "zvsrv2.h"

namespace mimvola {

namespace {

// Formats in two passes, the first with no buffer just to learn the length. That pass uses up its
// argument list, so it gets a copy and args stays fresh for the second. An error or an empty
// result gives an empty string.
std::string Format(const char *format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  // One byte more than the text, because vsnprintf writes a terminator; the resize below drops it
  // again.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  return text;
}

struct Named {
  DWORD code;
  const char *name;
  const char *description;
};

const Named kExceptions[] = {
    {0x80000001, "Guard Page", "Guard Page Exception"},
    {0x80000002, "Datatype Misalignment",
     "The thread tried to read or write data that is misaligned on hardware that does not provide alignment"},
    {0x80000003, "Breakpoint", "A breakpoint was encountered"},
    {0x80000004, "Single Step",
     "A trace trap or other single-instruction mechanism signaled that one instruction has been executed"},
    {0xC0000005, "Access Violation",
     "The thread tried to read from or write to a virtual address for which it does not have the appropriate access"},
    {0xC0000006, "In Page Error",
     "The thread tried to access a page that was not present, and the system was unable to load the page"},
    {0xC0000008, "Invalid Handle", "Invalid Handle Exception"},
    {0xC0000017, "No Memory", "Not enough virtual memory or paging file quota was available to complete the operation."},
    {0xC000001D, "Illegal Instruction", "The thread tried to execute an invalid instruction"},
    {0xC0000025, "Noncontinuable Exception",
     "The thread tried to continue execution after a noncontinuable exception occurred"},
    {0xC0000026, "Invalid Disposition",
     "An exception handler returned an invalid disposition to the exception dispatcher"},
    {0xC000008C, "Array Bounds Exceeded",
     "The thread tried to access an array element that is out of bounds and the underlying hardware supports bounds "
     "checking"},
    {0xC000008D, "Float Denormal Operand",
     "One of the operands in a floating-point operation is denormal, too small to represent as a standard "
     "floating-point value"},
    {0xC000008E, "Float Divide by Zero", "The thread tried to divide a floating-point value by a floating-point divisor of zero"},
    {0xC000008F, "Float Inexact Result",
     "The result of a floating-point operation cannot be represented exactly as a decimal fraction"},
    {0xC0000090, "Float Invalid Operation", "This exception represents any floating-point exception not included in this list"},
    {0xC0000091, "Float Overflow",
     "The exponent of a floating-point operation is greater than the magnitude allowed by the corresponding type"},
    {0xC0000092, "Float Stack Check", "The stack overflowed or underflowed as the result of a floating-point operation"},
    {0xC0000093, "Float Underflow",
     "The exponent of a floating-point operation is less than the magnitude allowed by the corresponding type"},
    {0xC0000094, "Integer Divide by Zero", "The thread tried to divide an integer value by an integer divisor of zero"},
    {0xC0000095, "Integer Overflow",
     "The result of an integer operation caused a carry out of the most significant bit of the result"},
    {0xC0000096, "Privileged Instruction",
     "The thread tried to execute an instruction whose operation is not allowed in the current machine mode"},
    {0xC00000FD, "Stack Overflow", "The thread used up its stack"},
    {0xE06D7363, "Microsoft C++ Exception", "Microsoft C++ Exception"},
};

const Named *Lookup(DWORD code) {
  for (const auto &e : kExceptions)
    if (e.code == code) return &e;
  return nullptr;
}

// Holds the hexadecimal text of a code missing from the table: eight digits and the terminator fit
// in ten bytes. Being per thread, it isn't overwritten by lookups on other threads.
thread_local char unnamedCode[10];

}  // namespace

// A known code gives a constant string. Any other gives its hexadecimal digits in the thread's
// buffer, which the next unknown code on the same thread overwrites, so copy the result if it must
// last.
const char *ExceptionName(DWORD code) {
  if (const Named *e = Lookup(code)) return e->name;
  std::snprintf(unnamedCode, sizeof unnamedCode, "%x", static_cast<unsigned>(code));
  return unnamedCode;
}

const char *ExceptionDescription(DWORD code) {
  const Named *e = Lookup(code);
  return e ? e->description : "Unknown Exception";
}

// Directory of the process's executable with its trailing backslash, so that a file name can be
// appended directly: C:\App\host.exe gives C:\App\. Empty on failure, which makes the resulting
// log path relative to the current directory.
std::string HostDirectory() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path that doesn't fit is cut and reported with the full buffer size, so a length of MAX_PATH
  // counts as failure too.
  if (n == 0 || n >= MAX_PATH) return std::string();
  char *slash = std::strrchr(path, '\\');
  if (!slash) return std::string();
  slash[1] = '\0';
  return path;
}

// Puts name, which must not be null, behind the host directory and replaces each @D@ mark with the
// date. If DateText returns 20240307, fault@D@.log becomes fault20240307.log. The date is fetched
// once, so several marks get the same one.
std::string FaultLogPath(const char *name) {
  std::string path = HostDirectory() + name;
  if (std::strstr(name, "@D@")) {
    const std::string date = DateText("yyyyMMdd");
    size_t at;
    while ((at = path.find("@D@")) != std::string::npos) path.replace(at, 3, date);
  }
  return path;
}

FaultLog::FaultLog(const char *name) : path_(FaultLogPath(name && *name ? name : "zvHostFault.log")) { Open(); }

FaultLog::~FaultLog() { Close(); }

namespace {

#ifdef _WIN32
// Appending only; reading too, which the lock below needs.
constexpr DWORD kLogAccess = FILE_APPEND_DATA | FILE_READ_DATA;

// Under Wine an append is two steps (the end of the file is found, then
// written at), so that appends made at the same moment can land on each
// other: measured, 8 threads appending 200 times each lost 1 to 8 of 1,600.
// While a lock of one byte far past any data is held they do not. On
// Windows an append is whole by itself, and the lock costs only the call.
class AppendLock {
 public:
  explicit AppendLock(HANDLE file) : file_(file) {
    far_.OffsetHigh = 0x7FFFFFFF;
    locked_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &far_) != FALSE;
  }
  ~AppendLock() {
    if (locked_) UnlockFileEx(file_, 0, 1, 0, &far_);
  }
  AppendLock(const AppendLock &) = delete;
  AppendLock &operator=(const AppendLock &) = delete;

 private:
  HANDLE file_;
  OVERLAPPED far_ = {};
  bool locked_;
};

// The file's text form: CR LF line ends, as a text-mode stream writes them.
std::string TextForm(const std::string &text) {
  std::string form;
  form.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') form += '\r';
    form += c;
  }
  return form;
}
#else
// An O_APPEND write is whole by itself.
constexpr DWORD kLogAccess = FILE_APPEND_DATA;
#endif

}  // namespace

bool FaultLog::Open() {
  Flush();
  Close();
  if (!path_.empty())
    file_ = CreateFileA(path_.c_str(), kLogAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  Flush();
  return file_ != INVALID_HANDLE_VALUE;
}

void FaultLog::Close() {
  Flush();
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

void FaultLog::Flush() {
  if (file_ == INVALID_HANDLE_VALUE || text_.empty()) return;
  DWORD written = 0;
#ifdef _WIN32
  const std::string text = TextForm(text_);
  const AppendLock lock(file_);
#else
  const std::string &text = text_;
#endif
  WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  text_.clear();
}

// Appends to the text in memory and doesn't touch the file.
void FaultLog::Log(const char *format, ...) {
  va_list args;
  va_start(args, format);
  text_ += Format(format, args);
  va_end(args);
}

// Copies the text not yet flushed into out. With clear set it is also removed here and so won't
// reach the file; without it, a later flush still writes it.
std::string &FaultLog::TakeText(std::string &out, bool clear) {
  out = text_;
  if (clear) text_.clear();
  return out;
}

BOOL WriteFaultLine(int, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  FaultLog log(nullptr);
  log.Log("%s", text.c_str());
  return TRUE;
}

#ifdef _WIN32
namespace {

// Declared ahead because WriteOffStack calls it; the definition stands in the later unnamed
// namespace, which is the same one within a source file.
void WriteReport(const EXCEPTION_POINTERS *exception, DWORD threadId, const char *program, const char *parameters,
                 const char *stack);

// Carries the report's arguments through the single pointer a thread function receives. It borrows
// the pointers, so what they point to must outlive the writer thread.
struct OffStackReport {
  const EXCEPTION_POINTERS *exception;
  DWORD threadId;
  const char *program, *parameters, *stack;
};

DWORD WINAPI WriteOffStack(void *p) {
  const auto &report = *static_cast<const OffStackReport *>(p);
  WriteReport(report.exception, report.threadId, report.program, report.parameters, report.stack);
  return 0;
}

}  // namespace

void WriteFaultReport(const EXCEPTION_POINTERS *exception, const char *program, const char *parameters,
                      const char *stack) {
  WriteReport(exception, GetCurrentThreadId(), program, parameters, stack);
}

// Writes the report on a thread with its own stack, for a caller whose stack may be nearly used
// up, as after a stack overflow. Returns FALSE, with nothing written, if that thread can't be
// created.
BOOL WriteFaultReportOffStack(const EXCEPTION_POINTERS *exception, const char *program, const char *parameters,
                              const char *stack) {
  // The thread id is taken here, since inside the writer GetCurrentThreadId would name the writer
  // instead of the faulting thread.
  OffStackReport report = {exception, GetCurrentThreadId(), program, parameters, stack};
  HANDLE writer = CreateThread(nullptr, 256 * 1024, WriteOffStack, &report, 0, nullptr);
  if (!writer) return FALSE;
  // report lives on this stack frame and the writer reads it, so the function must not return
  // before the writer has ended.
  WaitForSingleObject(writer, INFINITE);
  CloseHandle(writer);
  return TRUE;
}

namespace {

void WriteReport(const EXCEPTION_POINTERS *exception, DWORD threadId, const char *program, const char *parameters,
                 const char *stack) {
  FaultLog log("mimvolafault.log");
  log.Log("\n%s\n", std::string(64, '-').c_str());
  log.Log("Application exception occurred:\n");
  log.Log("%-15s: %s\n", "Date", DateTimeText(nullptr, nullptr).c_str());
  log.Log("%-15s: %d\n", "Node", static_cast<int>(GetNode()));
  log.Log("%-15s: %d\n", "Tid", static_cast<int>(threadId));
  log.Log("%-15s: %s\n", "Program", program ? program : "null");
  log.Log("%-15s: %s\n", "Parameters", parameters ? parameters : "null");
  if (stack && *stack) log.Log("%-15s: \n%s\n", "Stack", stack);
  log.Log("\n---- Exception Information ----\n");
  log.Log("\n");

  const EXCEPTION_RECORD *record = exception->ExceptionRecord;
  const CONTEXT *context = exception->ContextRecord;
  const DWORD code = record->ExceptionCode;
  const bool access = code == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2;
  char block[512];
  std::snprintf(block, sizeof block,
                "Exception      : %.8X - %s\nLocation       : %.8X\nAccess Address : %.8X (%s)\n%s",
                static_cast<unsigned>(code), ExceptionName(code),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(record->ExceptionAddress)),
                access ? static_cast<unsigned>(record->ExceptionInformation[1]) : 0u,
                access ? (record->ExceptionInformation[0] == 0 ? "read" : "write") : "NA", "");
  log.Log("%s\n", block);

#if defined(__i386__)
  std::snprintf(block, sizeof block,
                "Registers      : EAX=%.8X EBX=%.8X ECX=%.8X EDX=%.8X \n"
                "               : ESP=%.8X EBP=%.8X ESI=%.8X EDI=%.8X\n"
                "               : EIP=%.8X EFLGS=%.8X\n"
                "               : CS=%.4X SS=%.4X DS=%.4X ES=%.4X FS=%.4X GS=%.4X",
                unsigned(context->Eax), unsigned(context->Ebx), unsigned(context->Ecx), unsigned(context->Edx),
                unsigned(context->Esp), unsigned(context->Ebp), unsigned(context->Esi), unsigned(context->Edi),
                unsigned(context->Eip), unsigned(context->EFlags), unsigned(context->SegCs), unsigned(context->SegSs),
                unsigned(context->SegDs), unsigned(context->SegEs), unsigned(context->SegFs),
                unsigned(context->SegGs));
  log.Log("%s\n\n", block);

  // The return addresses of up to 32 frames, by the chain of saved frame
  // pointers; a chain that ends or leaves the faulting thread's stack leaves
  // the rest 0. The walk reads only that stack, from the faulting stack
  // pointer up: a function that keeps data in ebp leads the chain into the
  // heap or code, where another thread may free what was just found
  // readable, and a fault while the report is written loses it.
  DWORD trace[32] = {};
  const uintptr_t low = context->Esp;
  uintptr_t high = low;
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(reinterpret_cast<const void *>(low), &region, sizeof region) == sizeof region &&
      region.State == MEM_COMMIT)
    high = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
  uintptr_t at = context->Ebp;
  for (DWORD &value : trace) {
    if (at < low || at >= high || high - at < 8) break;
    const DWORD *frame = reinterpret_cast<const DWORD *>(at);
    if (frame[0] == 0) break;
    value = frame[1];
    at = frame[0];
  }
  std::string rows;
  for (int row = 0; row < 8; ++row) {
    char line[96];
    std::snprintf(line, sizeof line, "%s: %.8X %.8X %.8X %.8X\n", row == 0 ? "Stack Trace    " : "               ",
                  unsigned(trace[row * 4]), unsigned(trace[row * 4 + 1]), unsigned(trace[row * 4 + 2]),
                  unsigned(trace[row * 4 + 3]));
    rows += line;
  }
  log.Log("%s\n", rows.c_str());
#else
  (void)context;
#endif
}

}  // namespace
#endif

}  // namespace mimvola
