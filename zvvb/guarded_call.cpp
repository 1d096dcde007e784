#include "guarded_call.h"

#include <malloc.h>

#include "zvguard.h"

namespace zvvb {
namespace {

struct Block {
  const RecordRef *records;
  size_t count;
  ServerCall call;
  void *context;
  volatile intptr_t result;
};

void convertAll(const Block &block, int32_t toServer) {
  for (size_t i = 0; i < block.count; ++i) {
    if (block.records[i].record) ConvertRecord(*block.records[i].desc, block.records[i].record, toServer);
  }
}

intptr_t runBlock(void *p) {
  Block &block = *static_cast<Block *>(p);
  convertAll(block, 1);
  block.result = block.call(block.context);
  convertAll(block, 0);
  return 0;
}

struct Question {
  const char *function;
  EXCEPTION_POINTERS *exception;
};

DWORD WINAPI askOnOwnStack(void *p) {
  const Question &question = *static_cast<Question *>(p);
  return ServerExceptionFilter(question.function, question.exception);
}

// After a stack overflow the faulting stack has too little room left for the
// message box: it is asked on a thread of its own while this one waits.
bool ask(const char *function, EXCEPTION_POINTERS *exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW)
    return ServerExceptionFilter(function, exception);
  Question question{function, exception};
  HANDLE asking = CreateThread(nullptr, 0, askOnOwnStack, &question, 0, nullptr);
  if (!asking) return false;
  DWORD answer = 0;
  WaitForSingleObject(asking, INFINITE);
  GetExitCodeThread(asking, &answer);
  CloseHandle(asking);
  return answer != 0;
}

LONG filter(EXCEPTION_POINTERS *exception, void *function) {
  return ask(static_cast<const char *>(function), exception) ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool ServerExceptionFilter(const char *function, EXCEPTION_POINTERS *exception) {
  char program[260] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  const EXCEPTION_RECORD *record = exception->ExceptionRecord;
  char text[1024];
  wsprintfA(text,
            "zvvb.dll server function failed!\n\nProgram: %s\nFunction: %s\nException Code: %08X\n"
            "Exception Address: %08X\n\nPress OK to continue or CANCEL to abort the application",
            program, function, static_cast<unsigned>(record->ExceptionCode),
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(record->ExceptionAddress)));
  return MessageBoxA(nullptr, text, "Zelvane! Server Function Exception", MB_OKCANCEL | MB_ICONERROR) == IDOK;
}

intptr_t GuardedRecordCall(const char *function, const RecordRef *records, size_t count, intptr_t initial,
                           ServerCall call, void *context) {
  Block block{records, count, call, context, initial};
  const ZvGuardResult guarded = ZvGuardCallFiltered(runBlock, &block, filter, const_cast<char *>(function));
  // The overflow used up the stack's guard page: put it back, so that the
  // next overflow on this thread is caught too.
  if (guarded.caught && guarded.code == EXCEPTION_STACK_OVERFLOW) _resetstkoflw();
  return block.result;
}

}  // namespace zvvb
