// The auto-response functions. Their texts are server files
// "zv:\cfig\<name>.arf", read through the server client library.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "gate_call.h"
#include "zvgate.h"
#include "zvsrv2.h"

using zvgate::low32;
using zvgate::returnCount;
using zvgate::returnSuccess;

namespace {

// The path buffer the text is read through: names of up to 258 characters fit.
constexpr size_t kTextPathSize = 272;

// A name goes into a server path, so it must not climb out of the folder
// or name another drive.
bool isPlainName(const char *name) {
  return !std::strpbrk(name, "\\/:") && !std::strstr(name, "..");
}

// A text the request could not hold as a string is refused up front: taking
// it would end the script on the memory limit instead of failing the call.
bool requestCanHold(size_t bytes) {
  const zend_long limit = PG(memory_limit);
  if (limit <= 0) return true;
  const size_t used = zend_memory_usage(0);
  return used < static_cast<size_t>(limit) && bytes < static_cast<size_t>(limit) - used;
}

// Stores a refusal that happens before any library call.
void refuse(DWORD code) { SetGateLastError(static_cast<int32_t>(code)); }

}  // namespace

ZEND_FUNCTION(zvGateGetAutoResponseCount) { returnCount(return_value, GateGetAutoResponseCount()); }

ZEND_FUNCTION(zvGateGetAutoResponseName) {
  zend_long index;
  zval *result = nullptr;
  ZVGATE_ARGUMENTS_START(1, 2)
    Z_PARAM_LONG(index)
    Z_PARAM_OPTIONAL
    Z_PARAM_ZVAL(result)
  ZVGATE_ARGUMENTS_END();
  char name[ZVGATE_AUTO_RESPONSE_NAME_SIZE] = {};
  if (!GateGetAutoResponseName(low32(index), name)) {
    SetGateLastError(static_cast<int32_t>(GetLastError()));
    RETURN_NULL();
  }
  const size_t length = strnlen(name, sizeof name);
  if (!result) RETURN_STRINGL(name, length);
  ZEND_TRY_ASSIGN_STRINGL(result, name, length);
  RETURN_TRUE;
}

ZEND_FUNCTION(zvGateGetAutoResponseText) {
  char *name;
  size_t nameLength;
  zval *result = nullptr;
  ZVGATE_ARGUMENTS_START(1, 2)
    ZVGATE_PARAM_TEXT(name, nameLength)
    Z_PARAM_OPTIONAL
    Z_PARAM_ZVAL(result)
  ZVGATE_ARGUMENTS_END();
  if (!isPlainName(name)) {
    refuse(ERROR_INVALID_NAME);
    RETURN_FALSE;
  }
  char path[kTextPathSize];
  const int pathLength = snprintf(path, sizeof path, "zv:\\cfig\\%s.arf", name);
  if (pathLength < 0 || static_cast<size_t>(pathLength) >= sizeof path) {
    refuse(ERROR_FILENAME_EXCED_RANGE);
    RETURN_FALSE;
  }

  DWORD size = 0;
  if (!GetText(path, nullptr, 0, &size)) {
    const DWORD code = GetLastError();
    if (code != ERROR_INSUFFICIENT_BUFFER || size == 0) {
      SetGateLastError(static_cast<int32_t>(code));
      RETURN_FALSE;
    }
  }
  // One byte more than the library is told of keeps the text terminated.
  const size_t bufferSize = static_cast<size_t>(size) + 1;
  std::unique_ptr<char[]> buffer(requestCanHold(bufferSize) ? new (std::nothrow) char[bufferSize]() : nullptr);
  if (!buffer) {
    refuse(ERROR_NOT_ENOUGH_MEMORY);
    RETURN_FALSE;
  }
  DWORD length = 0;
  if (!GetText(path, buffer.get(), size, &length)) {
    SetGateLastError(static_cast<int32_t>(GetLastError()));
    RETURN_FALSE;
  }
  const size_t textLength = strnlen(buffer.get(), size);
  if (!result) RETURN_STRINGL(buffer.get(), textLength);
  ZEND_TRY_ASSIGN_STRINGL(result, buffer.get(), textLength);
  RETURN_TRUE;
}

ZEND_FUNCTION(zvGateSetAutoResponse) {
  char *name, *text;
  size_t nameLength, textLength;
  ZVGATE_ARGUMENTS_START(2, 2)
    ZVGATE_PARAM_TEXT(name, nameLength)
    ZVGATE_PARAM_TEXT(text, textLength)
  ZVGATE_ARGUMENTS_END();
  if (!isPlainName(name)) {
    refuse(ERROR_INVALID_NAME);
    RETURN_FALSE;
  }
  int32_t unused = 0;
  returnSuccess(return_value, GateSetAutoResponse(name, text, &unused));
}

ZEND_FUNCTION(zvGateRemoveAutoResponse) {
  char *name;
  size_t nameLength;
  ZVGATE_ARGUMENTS_START(1, 1)
    ZVGATE_PARAM_TEXT(name, nameLength)
  ZVGATE_ARGUMENTS_END();
  if (!isPlainName(name)) {
    refuse(ERROR_INVALID_NAME);
    RETURN_FALSE;
  }
  returnSuccess(return_value, GateRemoveAutoResponse(name));
}
