#include "gate_call.h"

#include "zend_exceptions.h"

namespace zvgate {
namespace {

// Turns the pending exception into the interpreter's warning with its message.
void warnInsteadOfThrowing() {
  zend_object *exception = EG(exception);
  zval holder;
  zval *message = zend_read_property_ex(exception->ce, exception, ZSTR_KNOWN(ZEND_STR_MESSAGE), 1, &holder);
  zend_string *text = zval_get_string(message);
  zend_clear_exception();
  zend_error(E_WARNING, "%s", ZSTR_VAL(text));
  zend_string_release(text);
}

}  // namespace

void failArguments(const ArgumentFailure &failure) {
  if (EG(exception)) return;
  if (failure.code == kTextHoldsNul) {
    SetGateLastError(ERROR_INVALID_NAME);
    return;
  }
  // Told to be quiet, the parser threw nothing: the error it would have
  // thrown (a wrong count shows as a plain failure) is thrown here, then
  // turned into the warning.
  if (failure.code == ZPP_ERROR_FAILURE)
    zend_wrong_parameters_count_error(failure.fewest, failure.most);
  else
    zend_wrong_parameter_error(failure.code, failure.index, failure.error, failure.expected, failure.argument);
  if (EG(exception)) warnInsteadOfThrowing();
}

}  // namespace zvgate
