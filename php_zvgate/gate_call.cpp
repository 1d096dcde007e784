/*
 * Turns a pending exception into a warning; the message text is held first, because clearing the
 * exception may free the original.
 */
#include "gate_call.h"

#include "zend_exceptions.h"

namespace zvgate {

void warnInsteadOfThrowing() {
  zend_object *exception = EG(exception);
  if (!exception) return;
  zval holder;
  zval *message = zend_read_property_ex(exception->ce, exception, ZSTR_KNOWN(ZEND_STR_MESSAGE), 1, &holder);
  zend_string *text = zval_get_string(message);
  zend_clear_exception();
  zend_error(E_WARNING, "%s", ZSTR_VAL(text));
  zend_string_release(text);
}

}  // namespace zvgate
