#include "last_error.h"

#include "php.h"

namespace {

// One value for the whole process, written without a lock: with requests on
// several threads it holds whichever failure was stored last.
int32_t gateLastError = 0;

const char kVariable[] = "zvlasterror";

}  // namespace

void SetGateLastError(int32_t code) {
  gateLastError = code;
  zval *slot = zend_hash_str_find(&EG(symbol_table), kVariable, sizeof kVariable - 1);
  if (slot && Z_TYPE_P(slot) == IS_INDIRECT) slot = Z_INDIRECT_P(slot);  // a compiled variable of the main script
  if (!slot) {
    zval value;
    ZVAL_LONG(&value, code);
    zend_hash_str_update(&EG(symbol_table), kVariable, sizeof kVariable - 1, &value);
  } else if (Z_ISREF_P(slot)) {
    ZEND_TRY_ASSIGN_REF_LONG(slot, code);
  } else {
    zval_ptr_dtor(slot);
    ZVAL_LONG(slot, code);
  }
}

int32_t GetGateLastError() { return gateLastError; }
