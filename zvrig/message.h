// Requests and replies of the configuration interface, from the procedure
// table: pure functions over caller memory and message buffers.
#pragma once

#include <cstdint>

#include "procedures.h"
#include "wire.h"

namespace zvrig {

// The bytes the context handle takes at the start of every request.
constexpr size_t kContextHandleSize = 20;

// One argument after the context handle: value for InLong, pointer for the
// rest (strings, records, arrays, out values).
struct Arg {
  int32_t value;
  void *pointer;
};

// 1780 when a parameter that travels behind a reference pointer is null;
// 87 when an array's count is negative.
uint32_t checkArguments(const Procedure &procedure, const Arg *args);

// The length of the request, context handle included, sized by the walk
// that writes it: 87 when it would not fit in one message, else the status
// of encodeRequest.
uint32_t requestLength(const Procedure &procedure, const Arg *args, RecordResolver resolve, uint32_t *length);

// Writes the [in] parameters after the context handle; out starts at
// position kContextHandleSize. A counting writer sizes the request.
uint32_t encodeRequest(const Procedure &procedure, const Arg *args, RecordResolver resolve, Writer &out);

// Reads the [out] parameters into the caller's memory, then the procedure's
// status, which is returned; 1783 when the reply is short or carries more
// elements than the count sent (nothing of that array is then written).
uint32_t decodeReply(const Procedure &procedure, const Arg *args, RecordResolver resolve, Reader &in);

}  // namespace zvrig
