// What every gateway function shares: argument parsing that fails the way
// old scripts expect, and the result shapes of the library's calls.
#pragma once

#include <cstdint>

#include "last_error.h"
#include "php.h"
#include "zvwin.h"

namespace zvgate {

// PHP 8 throws on an argument mismatch; scripts of this module test the
// result for FALSE instead. Turns the pending exception into the
// interpreter's warning with the same message.
void warnInsteadOfThrowing();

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

// Parses the arguments; on a mismatch the function warns and returns FALSE,
// having called nothing and stored nothing.
#define ZVGATE_PARSE_ARGUMENTS(spec, ...)                                        \
  do {                                                                           \
    if (zend_parse_parameters(ZEND_NUM_ARGS(), spec, __VA_ARGS__) == FAILURE) { \
      zvgate::warnInsteadOfThrowing();                                           \
      RETURN_FALSE;                                                              \
    }                                                                            \
  } while (0)

// The same parsing in the engine's inline form, for the functions called
// most (the record functions): ZVGATE_ARGUMENTS_START(count), one Z_PARAM_
// line per argument, then ZVGATE_ARGUMENTS_END().
#define ZVGATE_ARGUMENTS_START(count) ZEND_PARSE_PARAMETERS_START(count, count)
#define ZVGATE_ARGUMENTS_END() ZEND_PARSE_PARAMETERS_END_EX(zvgate::warnInsteadOfThrowing(); RETURN_FALSE)
