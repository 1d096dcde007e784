// The gateway functions that carry a record. The script's array becomes a
// zeroed record (keys it lacks give 0 or the empty text), the library reads
// or fills the record, and a successful read turns it back into the array.
#include "binding.h"
#include "gate_call.h"
#include "zvgate.h"

using zvgate::low32;
using zvgate::returnSuccess;

namespace {

// Read shape: on success the caller's variable is replaced by the record's
// array, holding exactly the record's keys; on failure it is left as it was.
template <typename R, typename Call>
void readRecord(zval *return_value, zval *array, Call call) {
  // The record exists just for this call. It is filled even for a read, so the library starts from
  // the array's values.
  R record;
  binding::FillNew(array, &record);
  if (!call(&record)) {
    // Read at once after the failed call, before another call can change the thread's code. A
    // success stores nothing, so an older code stays in the store.
    SetGateLastError(static_cast<int32_t>(GetLastError()));
    RETURN_FALSE;
  }
  zval rebuilt;
  binding::ToArray(&rebuilt, &record);
  // The array must be a reference for the caller to see the result; for a plain value just this
  // call's own slot changes. The macro takes over the new array, so it is not released here.
  ZEND_TRY_ASSIGN_ARR(array, Z_ARR(rebuilt));
  RETURN_TRUE;
}

// Write shape: the record goes to the library; the array is not rebuilt.
template <typename R, typename Call>
void writeRecord(zval *return_value, zval *array, Call call) {
  R record;
  binding::FillNew(array, &record);
  // The call runs while the arguments are evaluated, so the last-error code is still its own when
  // returnSuccess reads it. Whatever the library changed in the record goes away with it.
  returnSuccess(return_value, call(&record));
}

// Add shape: the library also gets the address of a cell holding the long;
// whatever it leaves there is dropped.
template <typename R, typename Call>
void addRecord(zval *return_value, zval *array, zend_long value, Call call) {
  R record;
  // The cell is a local, so its address holds good until this function returns. The value is cut
  // to 32 bits: 4294967297 arrives as 1.
  int32_t cell = low32(value);
  binding::FillNew(array, &record);
  returnSuccess(return_value, call(&record, &cell));
}

}  // namespace

ZEND_FUNCTION(zvGateGetQwkHostByIndex) {
  zend_long index;
  zval *array;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_LONG(index)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  readRecord<records::QwkHost>(return_value, array,
                               [&](records::QwkHost *host) { return GateGetQwkHostByIndex(low32(index), host); });
}

ZEND_FUNCTION(zvGateGetQwkHostByName) {
  char *name;
  size_t nameLength;
  zval *array;
  ZVGATE_ARGUMENTS_START(2, 2)
    ZVGATE_PARAM_TEXT(name, nameLength)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  readRecord<records::QwkHost>(return_value, array,
                               [&](records::QwkHost *host) { return GateGetQwkHostByName(name, host); });
}

ZEND_FUNCTION(zvGateAddQwkHost) {
  zval *array;
  zend_long value;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_ZVAL(array)
    Z_PARAM_LONG(value)
  ZVGATE_ARGUMENTS_END();
  addRecord<records::QwkHost>(return_value, array, value, GateAddQwkHost);
}

ZEND_FUNCTION(zvGateUpdateQwkHost) {
  zend_long index;
  zval *array;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_LONG(index)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  writeRecord<records::QwkHost>(return_value, array,
                                [&](records::QwkHost *host) { return GateUpdateQwkHost(low32(index), host); });
}

ZEND_FUNCTION(zvGateGetQwkConf) {
  char *host;
  size_t hostLength;
  zend_long conference;
  zval *array;
  ZVGATE_ARGUMENTS_START(3, 3)
    ZVGATE_PARAM_TEXT(host, hostLength)
    Z_PARAM_LONG(conference)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  readRecord<records::QwkConf>(return_value, array,
                               [&](records::QwkConf *conf) { return GateGetQwkConf(host, low32(conference), conf); });
}

ZEND_FUNCTION(zvGateGetQwkHubConf) {
  char *host;
  size_t hostLength;
  zend_long hubConference;
  zval *array;
  ZVGATE_ARGUMENTS_START(3, 3)
    ZVGATE_PARAM_TEXT(host, hostLength)
    Z_PARAM_LONG(hubConference)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  readRecord<records::QwkConf>(
      return_value, array, [&](records::QwkConf *conf) { return GateGetQwkHubConf(host, low32(hubConference), conf); });
}

ZEND_FUNCTION(zvGateSetQwkConf) {
  char *host;
  size_t hostLength;
  zend_long conference;
  zval *array;
  ZVGATE_ARGUMENTS_START(3, 3)
    ZVGATE_PARAM_TEXT(host, hostLength)
    Z_PARAM_LONG(conference)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  writeRecord<records::QwkConf>(return_value, array,
                                [&](records::QwkConf *conf) { return GateSetQwkConf(host, low32(conference), conf); });
}

ZEND_FUNCTION(zvGateGetUucpConfig) {
  zval *array;
  ZVGATE_ARGUMENTS_START(1, 1)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  readRecord<records::UucpConfig>(return_value, array, GateGetUucpConfig);
}

ZEND_FUNCTION(zvGateUpdateUucpConfig) {
  zval *array;
  ZVGATE_ARGUMENTS_START(1, 1)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  writeRecord<records::UucpConfig>(return_value, array, GateUpdateUucpConfig);
}

ZEND_FUNCTION(zvGateGetUucpHost) {
  zend_long index;
  zval *array;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_LONG(index)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  readRecord<records::UucpHost>(return_value, array,
                                [&](records::UucpHost *host) { return GateGetUucpHost(low32(index), host); });
}

ZEND_FUNCTION(zvGateAddUucpHost) {
  zval *array;
  zend_long value;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_ZVAL(array)
    Z_PARAM_LONG(value)
  ZVGATE_ARGUMENTS_END();
  addRecord<records::UucpHost>(return_value, array, value, GateAddUucpHost);
}

ZEND_FUNCTION(zvGateUpdateUucpHost) {
  zend_long index;
  zval *array;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_LONG(index)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  writeRecord<records::UucpHost>(return_value, array,
                                 [&](records::UucpHost *host) { return GateUpdateUucpHost(low32(index), host); });
}

ZEND_FUNCTION(zvGateGetMailingList) {
  zend_long index;
  zval *array;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_LONG(index)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  readRecord<records::MailingList>(
      return_value, array, [&](records::MailingList *list) { return GateGetMailingList(low32(index), list); });
}

ZEND_FUNCTION(zvGateAddMailingList) {
  zval *array;
  zend_long value;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_ZVAL(array)
    Z_PARAM_LONG(value)
  ZVGATE_ARGUMENTS_END();
  addRecord<records::MailingList>(return_value, array, value, GateAddMailingList);
}

ZEND_FUNCTION(zvGateUpdateMailingList) {
  zend_long index;
  zval *array;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_LONG(index)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  writeRecord<records::MailingList>(
      return_value, array, [&](records::MailingList *list) { return GateUpdateMailingList(low32(index), list); });
}

ZEND_FUNCTION(zvGateGetHostTranslate) {
  zend_long host, index;
  zval *array;
  ZVGATE_ARGUMENTS_START(3, 3)
    Z_PARAM_LONG(host)
    Z_PARAM_LONG(index)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  readRecord<records::HostTranslate>(return_value, array, [&](records::HostTranslate *translate) {
    return GateGetHostTranslate(low32(host), low32(index), translate);
  });
}

ZEND_FUNCTION(zvGateAddHostTranslate) {
  zend_long host, value;
  zval *array;
  ZVGATE_ARGUMENTS_START(3, 3)
    Z_PARAM_LONG(host)
    Z_PARAM_ZVAL(array)
    Z_PARAM_LONG(value)
  ZVGATE_ARGUMENTS_END();
  addRecord<records::HostTranslate>(return_value, array, value, [&](records::HostTranslate *translate, int32_t *cell) {
    return GateAddHostTranslate(low32(host), translate, cell);
  });
}

ZEND_FUNCTION(zvGateUpdateHostTranslate) {
  zend_long host, index;
  zval *array;
  ZVGATE_ARGUMENTS_START(3, 3)
    Z_PARAM_LONG(host)
    Z_PARAM_LONG(index)
    Z_PARAM_ZVAL(array)
  ZVGATE_ARGUMENTS_END();
  writeRecord<records::HostTranslate>(return_value, array, [&](records::HostTranslate *translate) {
    return GateUpdateHostTranslate(low32(host), low32(index), translate);
  });
}
