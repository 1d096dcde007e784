// What every gateway function shares: argument parsing that fails the way
// old scripts expect, and the result shapes of the library's calls.
#pragma once

#include <cstdint>
#include <cstring>

#include "last_error.h"
#include "php.h"
#include "zvwin.h"

namespace zvgate {

// How the argument parsing stopped: the parser's own state at that point.
struct ArgumentFailure {
  int code;        // a ZPP_ERROR_ code, or kTextHoldsNul
  uint32_t index;  // the argument, from 1
  char *error;
  zend_expected_type expected;
  zval *argument;
  uint32_t fewest, most;
};

// A string argument that holds a NUL byte: the library would see it cut there.
constexpr int kTextHoldsNul = 100;

// Fails the call the way old scripts expect. A wrong argument count or type
// (PHP 8 throws TypeError or ArgumentCountError) becomes the interpreter's
// warning with the same message; a string holding a NUL byte is refused
// with ERROR_INVALID_NAME and no warning. An exception the script's own
// code threw while an argument was converted (a __toString, an error
// handler) is left to reach the script.
void failArguments(const ArgumentFailure &failure);

// An integer argument reaches the library as its low 32 bits.
inline int32_t low32(zend_long value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Boolean shape: TRUE on success; on failure the thread's last-error code
// goes to the failure store and the result is FALSE.
inline void returnSuccess(zval *return_value, int32_t result) {
  if (result) {
    RETVAL_TRUE;
  } else {
    SetGateLastError(static_cast<int32_t>(GetLastError()));
    RETVAL_FALSE;
  }
}

// Count and mark shape: the last-error code is stored after every call,
// whatever the result, and the result is returned as a signed 32-bit value.
inline void returnCount(zval *return_value, int32_t result) {
  SetGateLastError(static_cast<int32_t>(GetLastError()));
  RETVAL_LONG(result);
}

}  // namespace zvgate

// Parses the arguments: ZVGATE_ARGUMENTS_START(fewest, most), one Z_PARAM_
// line per argument (ZVGATE_PARAM_TEXT for every string), then
// ZVGATE_ARGUMENTS_END(). On a failure the function returns FALSE (see
// failArguments), having called nothing. The parser itself reports nothing,
// so that a mismatch it found can be told from an exception thrown while it
// converted an argument.
#define ZVGATE_ARGUMENTS_START(fewest, most) ZEND_PARSE_PARAMETERS_START_EX(ZEND_PARSE_PARAMS_QUIET, fewest, most)
#define ZVGATE_PARAM_TEXT(text, length)                         \
  Z_PARAM_STRING(text, length)                                  \
  if (UNEXPECTED(std::memchr(text, '\0', length) != nullptr)) { \
    _error_code = zvgate::kTextHoldsNul;                        \
    break;                                                      \
  }
#define ZVGATE_ARGUMENTS_END()                                                                              \
  ZEND_PARSE_PARAMETERS_END_EX(                                                                             \
      zvgate::failArguments({_error_code, _i, _error, _expected_type, _arg, _min_num_args, _max_num_args}); \
      RETURN_FALSE)
