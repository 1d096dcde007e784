// The structured-exception guard around the calls that carry records: the
// records' text fields go to the server's form, the call runs, and they come
// back to the Visual Basic form, all inside one guard whose filter asks the
// user (a message box) whether to go on without the call's results or to
// pass the exception on to the host.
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

typedef intptr_t (*ServerCall)(void *context);

// Converts the records to server form, calls, converts them back, under the
// guard. The result is the call's, or initial when a handled fault struck
// before the call returned.
intptr_t GuardedRecordCall(const char *function, const RecordRef *records, size_t count, intptr_t initial,
                           ServerCall call, void *context);

template <typename F, typename... R>
intptr_t Guarded(const char *function, intptr_t initial, F call, R *...records) {
  const RecordRef refs[] = {{&DescOf<R>::get(), records}..., {nullptr, nullptr}};
  return GuardedRecordCall(
      function, refs, sizeof...(R), initial,
      [](void *context) -> intptr_t { return static_cast<intptr_t>((*static_cast<F *>(context))()); }, &call);
}

}  // namespace zvvb
