// The guard under real faults and raised exceptions: what it returns, which
// handler sees an exception first, and that everything around it keeps
// working after it has caught one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "zvguard.h"

namespace {

// Volatile keeps the compiler from seeing a constant address and turning the access into something
// other than a plain load or store. Windows never maps the lowest 64 KB for a process, so both
// 0x10 and the 0x20 that ReadFromBadAddress uses fault.
volatile uintptr_t bad_address = 0x10;
// Volatile so that the division is carried out at run time and cannot be folded or dropped at
// compile time.
volatile int zero = 0;

__attribute__((noinline)) intptr_t WriteToBadAddress(void *) {
  *reinterpret_cast<volatile int *>(bad_address) = 1;
  return 1;
}

__attribute__((noinline)) intptr_t ReadFromBadAddress(void *) {
  return *reinterpret_cast<volatile int *>(bad_address + 0x10);
}

// The processor raises the fault on the divide instruction itself; no RaiseException call is
// involved, unlike in RaiseCode.
__attribute__((noinline)) intptr_t DivideByZero(void *) { return 100 / zero; }

__attribute__((noinline)) intptr_t IllegalInstruction(void *) {
  __asm__ volatile("ud2");
  return 1;
}

// The code travels in the pointer argument (see AsArg), because a ZvGuardedFn takes just one void
// pointer. Flags of 0 make the exception continuable, so the return is reached only if a handler
// resumes execution.
__attribute__((noinline)) intptr_t RaiseCode(void *code) {
  RaiseException(static_cast<DWORD>(reinterpret_cast<uintptr_t>(code)), 0, 0, nullptr);
  return 1;
}

__attribute__((noinline)) intptr_t RaiseNoncontinuable(void *code) {
  // Two recognisable parameters; SeesTheExceptionRecord checks that both arrive unchanged and in
  // this order in the record handed to the filter.
  ULONG_PTR info[2] = {0x1234, 0x5678};
  RaiseException(static_cast<DWORD>(reinterpret_cast<uintptr_t>(code)), EXCEPTION_NONCONTINUABLE, 2, info);
  return 1;
}

// Faults `depth` calls down, so that the guard unwinds real frames.
__attribute__((noinline)) intptr_t FaultDeep(int depth) {
  // The volatile array gives each level real stack contents, and adding an element after the
  // recursive call keeps that call from becoming a jump that reuses the frame. FaultDeep(200)
  // therefore leaves 201 frames to unwind. The modulo keeps the index in range: depth 200 uses
  // element 8.
  volatile char scratch[64];
  scratch[depth % 64] = static_cast<char>(depth);
  if (depth == 0) return WriteToBadAddress(nullptr);
  return FaultDeep(depth - 1) + scratch[depth % 64];
}

// Faults in a callback, with the C run-time DLL's frames in between.
intptr_t FaultInRuntimeCallback(void *) {
  int values[] = {3, 1, 2};
  // The comparison callback raises on its first call, while qsort is still active. The guard has
  // to unwind through library frames that were not built with this test, and the line after qsort
  // is not reached.
  qsort(values, 3, sizeof values[0], [](const void *, const void *) -> int {
    RaiseException(0xE0000030, 0, 0, nullptr);
    return 0;
  });
  return 1;
}

intptr_t FaultDeepThunk(void *depth) { return FaultDeep(static_cast<int>(reinterpret_cast<intptr_t>(depth))); }

void *AsArg(uintptr_t value) { return reinterpret_cast<void *>(value); }

// Codes are compared as text so that a failed expectation prints them in hexadecimal. Ten
// characters and the terminator fit the 16-byte buffer.
std::string Hex(DWORD code) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(code));
  return text;
}

#if defined(__i386__)
// Reads the first link of the thread's exception registration list, which i686 Windows keeps at
// fs:[0]. The tests compare it before and after a guarded call: a different value would mean that
// a registration on a dead stack frame is still linked, or that a caller's was lost.
void *ExceptionChainHead() {
  void *head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}
#else
// Outside i686 the chain comparisons hold trivially, since both readings are null; the checks stay
// in the tests without conditional code.
void *ExceptionChainHead() { return nullptr; }
#endif

struct FaultCase {
  const char *name;
  ZvGuardedFn fn;
  void *arg;
  DWORD code;
};

// Runs each case through ZvGuardCall without a filter. The cases mix processor faults, software
// exceptions with small and large codes, and different distances between the guard and the fault.
// The 0xE0... codes leave bit 28 clear, because RaiseException clears that bit and the comparison
// would then fail.
TEST(Guard, ReturnsTheCodeOfWhateverEndedTheCall) {
  const FaultCase cases[] = {
      {"write to a bad address", WriteToBadAddress, nullptr, EXCEPTION_ACCESS_VIOLATION},
      {"read from a bad address", ReadFromBadAddress, nullptr, EXCEPTION_ACCESS_VIOLATION},
      {"integer division by zero", DivideByZero, nullptr, EXCEPTION_INT_DIVIDE_BY_ZERO},
      {"illegal instruction", IllegalInstruction, nullptr, EXCEPTION_ILLEGAL_INSTRUCTION},
      {"raised 5", RaiseCode, AsArg(5), 5},
      {"raised RPC status", RaiseCode, AsArg(RPC_S_SERVER_UNAVAILABLE), RPC_S_SERVER_UNAVAILABLE},
      {"raised application code", RaiseCode, AsArg(0xE0424242), 0xE0424242},
      {"raised noncontinuable", RaiseNoncontinuable, AsArg(0xE0000001), 0xE0000001},
      {"fault 1 frame down", FaultDeepThunk, AsArg(1), EXCEPTION_ACCESS_VIOLATION},
      {"fault 200 frames down", FaultDeepThunk, AsArg(200), EXCEPTION_ACCESS_VIOLATION},
      {"raised in a callback from msvcrt", FaultInRuntimeCallback, nullptr, 0xE0000030},
  };
  for (const auto &c : cases) {
    void *chain_before = ExceptionChainHead();
    ZvGuardResult r = ZvGuardCall(c.fn, c.arg);
    EXPECT_TRUE(r.caught) << c.name << ": not caught";
    EXPECT_EQ(Hex(r.code), Hex(c.code)) << c.name;
    EXPECT_EQ(ExceptionChainHead(), chain_before) << c.name << ": handler chain not restored";
  }
}

TEST(Guard, PassesTheResultThroughWhenNothingIsRaised) {
  // 0 and -1 show that no return value is mistaken for a failure, and 5 is also a code raised in
  // the test above, so only the caught flag tells the two apart. The two extremes fail if the
  // result is narrowed on its way back.
  const intptr_t values[] = {0, 1, -1, 5, INTPTR_MAX, INTPTR_MIN, 0x7fff1234};
  for (intptr_t v : values) {
    void *chain_before = ExceptionChainHead();
    ZvGuardResult r = ZvGuardInvoke([v] { return v; });
    EXPECT_FALSE(r.caught) << "value " << v << ": caught code " << Hex(r.code);
    EXPECT_EQ(r.value, v);
    EXPECT_EQ(ExceptionChainHead(), chain_before) << "value " << v;
  }
}

// Values that live in callee-saved registers across the call must be intact
// after the guard has unwound a fault.
TEST(Guard, CallerStateSurvivesACaughtFault) {
  // Five live values are meant to put pressure on the registers. Each step feeds the next, so one
  // damaged value spreads: the first round gives a = 0x11111112, b = 0x33333330, c = 0x66666663, d
  // = 0x22222227 and e = 0x7777777c. Unsigned arithmetic keeps the later wraparound well defined.
  uint32_t a = 0x11111111, b = 0x22222222, c = 0x33333333, d = 0x44444444, e = 0x55555555;
  for (int i = 0; i < 50; ++i) {
    // The depth grows with i from 0 to 49, so the guard unwinds a different number of frames in
    // each round.
    ZvGuardResult r = ZvGuardCall(FaultDeepThunk, AsArg(i));
    ASSERT_TRUE(r.caught) << "round " << i;
    a += 1, b ^= a, c += b, d ^= c, e += d;
  }
  uint32_t ea = 0x11111111, eb = 0x22222222, ec = 0x33333333, ed = 0x44444444, ee = 0x55555555;
  // The same 50 steps without a guard give the expected values.
  for (int i = 0; i < 50; ++i) ea += 1, eb ^= ea, ec += eb, ed ^= ec, ee += ed;
  EXPECT_EQ(a, ea);
  EXPECT_EQ(b, eb);
  EXPECT_EQ(c, ec);
  EXPECT_EQ(d, ed);
  EXPECT_EQ(e, ee);
}

TEST(Guard, CatchesAgainAndAgain) {
  const DWORD codes[] = {EXCEPTION_ACCESS_VIOLATION, 0xE0000002, EXCEPTION_INT_DIVIDE_BY_ZERO};
  const ZvGuardedFn fns[] = {WriteToBadAddress, RaiseCode, DivideByZero};
  int wrong = 0;
  // Many rounds expose a leak or a leftover registration that a single catch would hide. Rotating
  // three kinds of exception also shows that no code is carried over from the previous round.
  for (int i = 0; i < 100000; ++i) {
    int k = i % 3;
    ZvGuardResult r = ZvGuardCall(fns[k], AsArg(codes[k]));
    if (!r.caught || r.code != codes[k]) {
      // Prints the first four mismatches only; the count checked at the end still covers them all.
      if (++wrong < 5) ADD_FAILURE() << "round " << i << ": caught " << r.caught << " code " << Hex(r.code) << ", expected " << Hex(codes[k]);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Guard, InnerGuardHandlesFirst) {
  ZvGuardResult inner = {};
  // The outer guard has no filter and would take anything that reached it. Its value of 42 proves
  // that the lambda went on normally after the inner guard had returned.
  ZvGuardResult outer = ZvGuardInvoke([&] {
    inner = ZvGuardCall(RaiseCode, AsArg(0xE0000010));
    return 42;
  });
  EXPECT_TRUE(inner.caught);
  EXPECT_EQ(Hex(inner.code), Hex(0xE0000010));
  EXPECT_FALSE(outer.caught) << "outer caught " << Hex(outer.code);
  EXPECT_EQ(outer.value, 42);
}

// Handlers that the guarded code or the platform install deeper in the
// stack see their exceptions first: the guard never hears of them.
TEST(Guard, HandlersInsideTheGuardedCallKeepTheirExceptions) {
  int filter_calls = 0;
  // This filter would accept whatever it is shown, so a wrong handler order shows twice: the guard
  // reports a catch, and filter_calls is no longer 0. The counter is shared by both probes and
  // checked once at the end.
  auto count = [](EXCEPTION_POINTERS *, void *calls) -> LONG {
    ++*static_cast<int *>(calls);
    return EXCEPTION_EXECUTE_HANDLER;
  };

  // IsBadReadPtr touches the address under a handler of its own and turns the fault into a TRUE
  // result.
  ZvGuardResult probe = ZvGuardInvoke([] { return IsBadReadPtr(reinterpret_cast<void *>(bad_address), 4); }, count, &filter_calls);
  EXPECT_FALSE(probe.caught) << "IsBadReadPtr's fault reached the guard: " << Hex(probe.code);
  EXPECT_EQ(probe.value, TRUE);

  ZvGuardResult cxx = ZvGuardInvoke([] {
    try {
      throw std::runtime_error("inside");
    } catch (const std::runtime_error &) {
      return 7;
    }
    return 0;
  }, count, &filter_calls);
  EXPECT_FALSE(cxx.caught) << "a C++ exception caught inside reached the guard: " << Hex(cxx.code);
  EXPECT_EQ(cxx.value, 7);
  EXPECT_EQ(filter_calls, 0);
}

// After the guard has caught a fault, exceptions raised outside it go to
// the caller's own handlers.
TEST(Guard, CallersHandlersWorkAfterACatch) {
  ASSERT_TRUE(ZvGuardCall(WriteToBadAddress, nullptr).caught);

  bool cxx_caught = false;
  try {
    throw std::runtime_error("after the guard");
  } catch (const std::runtime_error &) {
    cxx_caught = true;
  }
  EXPECT_TRUE(cxx_caught);

  // An outer guard plays the caller's handler: a fault after the inner
  // guard returned must reach it, not the inner guard's stale frame.
  ZvGuardResult inner = {};
  ZvGuardResult outer = ZvGuardInvoke([&] {
    inner = ZvGuardCall(RaiseCode, AsArg(0xE0000020));
    // Runs while the outer guard is active but after the inner one has returned. The different
    // code, an access violation instead of 0xE0000020, shows which exception the outer guard
    // caught.
    WriteToBadAddress(nullptr);
    return 1;
  });
  EXPECT_TRUE(inner.caught);
  EXPECT_EQ(Hex(inner.code), Hex(0xE0000020));
  EXPECT_TRUE(outer.caught);
  EXPECT_EQ(Hex(outer.code), Hex(EXCEPTION_ACCESS_VIOLATION));
}

// Serves as both input and output of a filter: verdict is what the filter answers, while calls and
// record keep what it saw. Passed as the filter context, so it must outlive the guarded call.
struct FilterLog {
  std::vector<std::string> calls;
  LONG verdict;
  EXCEPTION_RECORD record;
};

LONG LogFilter(const char *who, EXCEPTION_POINTERS *exception, void *context) {
  auto *log = static_cast<FilterLog *>(context);
  log->calls.push_back(std::string(who) + " " + Hex(exception->ExceptionRecord->ExceptionCode));
  // Copied by value, because the record that the pointers lead to is valid only while the
  // exception is being handled.
  log->record = *exception->ExceptionRecord;
  return log->verdict;
}

LONG InnerFilter(EXCEPTION_POINTERS *e, void *c) { return LogFilter("inner", e, c); }
LONG OuterFilter(EXCEPTION_POINTERS *e, void *c) { return LogFilter("outer", e, c); }

TEST(GuardFilter, SeesTheExceptionRecord) {
  FilterLog log = {{}, EXCEPTION_EXECUTE_HANDLER, {}};
  ZvGuardResult r = ZvGuardCallFiltered(WriteToBadAddress, nullptr, InnerFilter, &log);
  EXPECT_TRUE(r.caught);
  ASSERT_EQ(log.calls, std::vector<std::string>{"inner 0xc0000005"});
  ASSERT_EQ(log.record.NumberParameters, 2u);
  // For an access violation the system supplies two parameters: the kind of access (0 for a read,
  // 1 for a write) and the address touched.
  EXPECT_EQ(log.record.ExceptionInformation[0], 1u) << "a write";
  EXPECT_EQ(log.record.ExceptionInformation[1], bad_address);

  log.calls.clear();
  r = ZvGuardCallFiltered(RaiseNoncontinuable, AsArg(0xE0000003), InnerFilter, &log);
  EXPECT_TRUE(r.caught);
  EXPECT_EQ(log.calls, std::vector<std::string>{"inner 0xe0000003"});
  // Masked, since the system may set other flag bits in the same field.
  EXPECT_EQ(log.record.ExceptionFlags & EXCEPTION_NONCONTINUABLE, static_cast<DWORD>(EXCEPTION_NONCONTINUABLE));
  ASSERT_EQ(log.record.NumberParameters, 2u);
  EXPECT_EQ(log.record.ExceptionInformation[0], 0x1234u);
  EXPECT_EQ(log.record.ExceptionInformation[1], 0x5678u);
}

TEST(GuardFilter, PassedOnExceptionReachesTheOuterHandler) {
  FilterLog inner_log = {{}, EXCEPTION_CONTINUE_SEARCH, {}};
  FilterLog outer_log = {{}, EXCEPTION_EXECUTE_HANDLER, {}};
  void *chain_before = ExceptionChainHead();
  bool inner_returned = false;
  ZvGuardResult outer = ZvGuardInvoke([&] {
    // The result is dropped because this call does not return: the outer guard unwinds the inner
    // guard's frame together with the faulting ones, and control resumes after the outer call.
    ZvGuardCallFiltered(FaultDeepThunk, AsArg(10), InnerFilter, &inner_log);
    inner_returned = true;
    return 1;
  }, OuterFilter, &outer_log);
  EXPECT_TRUE(outer.caught);
  EXPECT_EQ(Hex(outer.code), Hex(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_FALSE(inner_returned) << "the inner guard returned although it passed the fault on";
  // Joining both logs lets one comparison check that each filter ran exactly once for the fault.
  std::vector<std::string> all = inner_log.calls;
  all.insert(all.end(), outer_log.calls.begin(), outer_log.calls.end());
  EXPECT_EQ(all, (std::vector<std::string>{"inner 0xc0000005", "outer 0xc0000005"}));
  EXPECT_EQ(ExceptionChainHead(), chain_before);

  // Both guards work again afterwards.
  inner_log.verdict = EXCEPTION_EXECUTE_HANDLER;
  ZvGuardResult again = ZvGuardCallFiltered(RaiseCode, AsArg(9), InnerFilter, &inner_log);
  EXPECT_TRUE(again.caught);
  EXPECT_EQ(again.code, 9u);
}

TEST(GuardFilter, ContinueExecutionResumesTheGuardedCode) {
  FilterLog log = {{}, EXCEPTION_CONTINUE_EXECUTION, {}};
  // The exception is raised as continuable, so the filter's verdict makes RaiseException return
  // and the lambda reaches its own result, 11. A single log entry shows that resuming does not
  // raise it again.
  ZvGuardResult r = ZvGuardInvoke([] {
    RaiseException(0xE0000004, 0, 0, nullptr);
    return 11;
  }, InnerFilter, &log);
  EXPECT_FALSE(r.caught) << "caught " << Hex(r.code);
  EXPECT_EQ(r.value, 11);
  EXPECT_EQ(log.calls, std::vector<std::string>{"inner 0xe0000004"});
}

}  // namespace
