// Byte access and small builders shared by the binding's sources.
#pragma once

#include <algorithm>
#include <cstring>

#include "binding.h"

namespace binding::detail {

inline int32_t LoadInt32(const uint8_t *at) {
  int32_t v;
  memcpy(&v, at, sizeof v);
  return v;
}
inline uint16_t LoadUInt16(const uint8_t *at) {
  uint16_t v;
  memcpy(&v, at, sizeof v);
  return v;
}
inline void StoreUInt32(uint8_t *at, uint32_t v) { memcpy(at, &v, sizeof v); }
inline void StoreUInt16(uint8_t *at, uint16_t v) { memcpy(at, &v, sizeof v); }

// {dwLowDateTime, dwHighDateTime} of the 8 bytes at `at`, each half signed.
inline void FileTimeHalvesToArray(zval *value, const uint8_t *at) {
  array_init_size(value, 2);
  add_assoc_long_ex(value, "dwLowDateTime", sizeof "dwLowDateTime" - 1, LoadInt32(at));
  add_assoc_long_ex(value, "dwHighDateTime", sizeof "dwHighDateTime" - 1, LoadInt32(at + 4));
}

// The element with its references and indirections followed; nullptr for
// an undefined slot (or nullptr).
inline zval *Resolve(zval *element) {
  if (!element) return nullptr;
  if (Z_TYPE_P(element) == IS_INDIRECT) element = Z_INDIRECT_P(element);
  ZVAL_DEREF(element);
  return Z_TYPE_P(element) == IS_UNDEF ? nullptr : element;
}

// The value of a looked-up element (nullptr: none) as GetLong, GetBool and
// GetStringByKey take it; CopyTextField needs width > 0.
inline zend_long LongOf(const zval *element, zend_long fallback) {
  return element && Z_TYPE_P(element) == IS_LONG ? Z_LVAL_P(element) : fallback;
}
inline zend_long BoolOf(const zval *element, zend_long fallback) {
  if (!element) return fallback;
  switch (Z_TYPE_P(element)) {
    case IS_LONG: return Z_LVAL_P(element);
    case IS_TRUE: return 1;
    case IS_FALSE: return 0;
    default: return fallback;
  }
}
inline void CopyTextField(const zval *element, char *field, size_t width, const char *fallback) {
  if (!element || Z_TYPE_P(element) != IS_STRING) {
    if (!fallback) fallback = "";
    memcpy(field, fallback, std::min(strlen(fallback) + 1, width));
    return;
  }
  // The text fills the field whole: the fallback would be overwritten.
  const char *text = Z_STRVAL_P(element);
  const size_t length = strnlen(text, std::min(Z_STRLEN_P(element), width));
  memcpy(field, text, length);
  memset(field + length, 0, width - length);
}

// Lists read from record bytes, which need not be aligned for the type.
void AddInt32List(zval *value, const char *key, const uint8_t *first, size_t count);
void AddUInt16List(zval *value, const char *key, const uint8_t *first, size_t count);

}  // namespace binding::detail
