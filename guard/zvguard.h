// Frame-based structured-exception guard: call a function and get back its
// result, or the code of the exception that ended it after the frames in
// between were unwound.
//
// The guard is a frame on the stack (a registration record on the fs:[0]
// chain on i686, a handler named in the unwind information on x86_64), so
// handlers deeper in the stack (the RPC run time's, kernel32's pointer
// probes, a nested guard) see their exceptions first, and handlers further
// out see whatever the guard passes on. No vectored handler is involved.
//
// Frames unwound by the guard run no C++ destructors and no catch blocks:
// keep the guarded function C-like and clean up after the guard returns.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

typedef intptr_t (*ZvGuardedFn)(void *arg);

// Decides about an exception raised under the guard:
// EXCEPTION_EXECUTE_HANDLER ends the guarded call (the guard returns the
// code), EXCEPTION_CONTINUE_SEARCH passes it on to the handlers further out,
// EXCEPTION_CONTINUE_EXECUTION resumes at the point of the exception with the
// context as the filter left it.
typedef LONG (*ZvGuardFilter)(EXCEPTION_POINTERS *exception, void *filter_context);

struct ZvGuardResult {
  bool caught;     // the guard handled an exception
  DWORD code;      // its code, when caught
  intptr_t value;  // the function's result, when not caught
};

// Handles every exception raised while fn runs.
ZvGuardResult ZvGuardCall(ZvGuardedFn fn, void *arg);

// Lets filter decide about each exception raised while fn runs.
ZvGuardResult ZvGuardCallFiltered(ZvGuardedFn fn, void *arg, ZvGuardFilter filter, void *filter_context);

// Calls f() under the guard; f returns an integer (or a pointer, or nothing).
template <typename F>
ZvGuardResult ZvGuardInvoke(F &&f, ZvGuardFilter filter = nullptr, void *filter_context = nullptr) {
  using Callable = std::remove_reference_t<F>;
  ZvGuardedFn thunk = [](void *p) -> intptr_t {
    Callable &callable = *static_cast<Callable *>(p);
    using R = decltype(callable());
    if constexpr (std::is_void_v<R>) {
      callable();
      return 0;
    } else if constexpr (std::is_pointer_v<R>) {
      return reinterpret_cast<intptr_t>(callable());
    } else {
      return static_cast<intptr_t>(callable());
    }
  };
  return ZvGuardCallFiltered(thunk, const_cast<void *>(static_cast<const void *>(&f)), filter, filter_context);
}
