// The structured-exception guard around the calls that carry records: the
// records' text fields go to the server's form, the call runs, and they come
// back to the Visual Basic form, all inside one guard whose filter asks the
// user (a message box) whether to go on without the call's results or to
// pass the exception on to the host.
//
// RecordCall<Function, Rule, Name>::call is a wrapper whose parameters are
// the wrapped function's own: every argument that points at a catalogue
// record is converted, in argument order; a null record pointer is passed
// on unconverted.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "text_fields.h"

namespace zvvb {

// The message box: true to handle the exception (OK), false to let it go on.
bool ServerExceptionFilter(const char *function, EXCEPTION_POINTERS *exception);

struct RecordRef {
  const records::RecordDesc *desc;
  void *record;  // null: neither converted nor touched
};

// The record an argument points at; none for any other argument.
template <typename T>
RecordRef RecordRefOf(T) {
  return {nullptr, nullptr};
}
template <typename R>
RecordRef RecordRefOf(R *pointer) {
  const records::RecordDesc *desc = RecordDescOf<R>::get();
  return {desc, desc ? const_cast<void *>(static_cast<const void *>(pointer)) : nullptr};
}

typedef intptr_t (*ServerCall)(void *context);

// Converts the records to server form, calls, converts them back, under the
// guard. The result is the call's, or initial when a handled fault struck
// before the call returned.
intptr_t GuardedRecordCall(const char *function, const RecordRef *records, size_t count, intptr_t initial,
                           ServerCall call, void *context);

// How a wrapper gives the wrapped function's result: as a Visual Basic
// boolean (-1 or 0), or unchanged in 32 or 64 bits (a 32-bit result is
// sign-extended to 64). A raw result is -1 when a handled fault struck
// before the call returned.
enum class Result { Boolean, Raw32, Raw64 };

template <Result Rule>
struct ResultOf {
  typedef LONG type;
  static constexpr intptr_t initial = -1;
  static LONG from(intptr_t result) { return static_cast<LONG>(result); }
};
template <>
struct ResultOf<Result::Boolean> {
  typedef LONG type;
  static constexpr intptr_t initial = 0;
  static LONG from(intptr_t result) { return result ? -1 : 0; }
};
template <>
struct ResultOf<Result::Raw64> {
  typedef LONG_PTR type;
  static constexpr intptr_t initial = -1;
  static LONG_PTR from(intptr_t result) { return result; }
};

template <auto Function, Result Rule, const char *Name>
struct RecordCall;

template <typename R, typename... Args, R(WINAPI *Function)(Args...), Result Rule, const char *Name>
struct RecordCall<Function, Rule, Name> {
  static typename ResultOf<Rule>::type call(Args... args) {
    const RecordRef records[] = {RecordRefOf(args)..., {nullptr, nullptr}};
    auto server = [&] { return static_cast<intptr_t>(Function(args...)); };
    const intptr_t result = GuardedRecordCall(
        Name, records, sizeof...(Args), ResultOf<Rule>::initial,
        [](void *context) { return (*static_cast<decltype(server) *>(context))(); }, &server);
    return ResultOf<Rule>::from(result);
  }
};

}  // namespace zvvb
