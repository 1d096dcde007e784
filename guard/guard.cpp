// The guard frame itself is a few lines of assembly per architecture; the
// handler that decides and starts the unwind is C++.
#include "zvguard.h"

namespace {

// Lives in the guard's caller frame; the assembly only passes its address.
struct GuardState {
  ZvGuardFilter filter;
  void *filter_context;
  bool caught;
  DWORD code;
};

enum class Decision { Handle, PassOn, Resume };

Decision Decide(GuardState *state, EXCEPTION_RECORD *record, CONTEXT *context) {
  if (!state->filter) return Decision::Handle;
  EXCEPTION_POINTERS pointers = {record, context};
  LONG verdict = state->filter(&pointers, state->filter_context);
  if (verdict == EXCEPTION_CONTINUE_SEARCH) return Decision::PassOn;
  if (verdict == EXCEPTION_CONTINUE_EXECUTION) return Decision::Resume;
  return Decision::Handle;
}

}  // namespace

extern "C" {

// fn(arg) inside the guard frame; returns its result, or anything when the
// handler unwound to the landing (state says which).
intptr_t zv_guard_enter(ZvGuardedFn fn, void *arg, GuardState *state);

#if defined(__x86_64__)

// The frame has no frame pointer: the establisher frame is rsp after the
// prologue, and the state pointer sits at 32(%rsp), above the shadow space.
__asm__(
    ".text\n"
    ".globl zv_guard_enter\n"
    ".def zv_guard_enter; .scl 2; .type 32; .endef\n"
    ".seh_proc zv_guard_enter\n"
    "zv_guard_enter:\n"
    "  subq $40, %rsp\n"
    "  .seh_stackalloc 40\n"
    "  .seh_endprologue\n"
    "  .seh_handler zv_guard_handler, @except\n"
    "  movq %r8, 32(%rsp)\n"
    "  movq %rcx, %rax\n"
    "  movq %rdx, %rcx\n"
    "  callq *%rax\n"
    "  nop\n"  // the return address must not point at the epilogue
    ".globl zv_guard_landing\n"
    "zv_guard_landing:\n"
    "  addq $40, %rsp\n"
    "  ret\n"
    ".seh_endproc\n");

extern char zv_guard_landing[];

EXCEPTION_DISPOSITION zv_guard_handler(EXCEPTION_RECORD *record, void *frame, CONTEXT *context,
                                       DISPATCHER_CONTEXT *dispatch) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  GuardState *state = *reinterpret_cast<GuardState **>(static_cast<char *>(frame) + 32);
  switch (Decide(state, record, context)) {
    case Decision::PassOn:
      return ExceptionContinueSearch;
    case Decision::Resume:
      return ExceptionContinueExecution;
    case Decision::Handle:
      break;
  }
  state->caught = true;
  state->code = record->ExceptionCode;
  RtlUnwindEx(frame, zv_guard_landing, record, nullptr, dispatch->ContextRecord, dispatch->HistoryTable);
  return ExceptionContinueSearch;  // not reached: the unwind continues at the landing
}

#elif defined(__i386__)

// The registration record {next, handler, state} is pushed below the saved
// ebp/ebx/esi/edi. zv_guard_resume runs RtlUnwind, which takes every frame
// above the record off the chain and may clobber the callee-saved
// registers, then puts esp back on the record and jumps to the landing,
// which restores those registers from the guard's own frame.
__asm__(
    ".text\n"
    ".globl _zv_guard_enter\n"
    ".def _zv_guard_enter; .scl 2; .type 32; .endef\n"
    "_zv_guard_enter:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  pushl 16(%ebp)\n"
    "  pushl $_zv_guard_handler\n"
    "  pushl %fs:0\n"
    "  movl %esp, %fs:0\n"
    "  pushl 12(%ebp)\n"
    "  call *8(%ebp)\n"
    "  addl $4, %esp\n"
    "_zv_guard_landing:\n"
    "  popl %ecx\n"
    "  movl %ecx, %fs:0\n"
    "  addl $8, %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n"
    "\n"
    ".globl _zv_guard_resume\n"
    ".def _zv_guard_resume; .scl 2; .type 32; .endef\n"
    "_zv_guard_resume:\n"
    "  movl 4(%esp), %eax\n"
    "  movl 8(%esp), %edx\n"
    "  pushl $0\n"
    "  pushl %edx\n"
    "  pushl $1f\n"
    "  pushl %eax\n"
    "  call _RtlUnwind@16\n"
    "1:\n"
    "  movl 4(%esp), %esp\n"
    "  jmp _zv_guard_landing\n");

struct Registration {
  Registration *next;
  void *handler;
  GuardState *state;
};

// Unwinds to the registration and continues at the landing; never returns.
void zv_guard_resume(Registration *registration, EXCEPTION_RECORD *record);

EXCEPTION_DISPOSITION zv_guard_handler(EXCEPTION_RECORD *record, void *frame, CONTEXT *context, void *) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  Registration *registration = static_cast<Registration *>(frame);
  GuardState *state = registration->state;
  switch (Decide(state, record, context)) {
    case Decision::PassOn:
      return ExceptionContinueSearch;
    case Decision::Resume:
      return ExceptionContinueExecution;
    case Decision::Handle:
      break;
  }
  state->caught = true;
  state->code = record->ExceptionCode;
  zv_guard_resume(registration, record);
  return ExceptionContinueSearch;  // not reached
}

#else
#error "the exception guard is written for i686 and x86_64"
#endif

}  // extern "C"

ZvGuardResult ZvGuardCallFiltered(ZvGuardedFn fn, void *arg, ZvGuardFilter filter, void *filter_context) {
  // volatile: the handler writes it behind the compiler's back while fn runs.
  volatile GuardState state = {filter, filter_context, false, 0};
  intptr_t value = zv_guard_enter(fn, arg, const_cast<GuardState *>(&state));
  if (state.caught) return {true, state.code, 0};
  return {false, 0, value};
}

ZvGuardResult ZvGuardCall(ZvGuardedFn fn, void *arg) { return ZvGuardCallFiltered(fn, arg, nullptr, nullptr); }
