// Value helpers: typed lookups by key or key path, list adders, flattening
// and kind names.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "binding.h"
#include "internal.h"

namespace {

// Reads script values out of PHP hash tables and builds PHP lists from native arrays. A plain key
// goes to the engine's own hash lookup, while a key holding '.' or '[' is found by walking the
// table and comparing the path built for each element. Either way the element comes back with
// references and indirections followed, and a converter then turns it into a native value or the
// fallback. The recursive walks mark a table on entry and unmark it on leaving, so an array that
// holds itself cannot trap them.
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksTo1970 = 116444736000000000ull;

// A key with a dot of its own also goes to the walk, which still matches it because a top-level
// key is compared as its own path.
bool IsPath(const char *key) { return strpbrk(key, ".[") != nullptr; }

// The branches differ in results too: FindByKey is case-exact and can return an array, while
// FindByPath ignores ASCII case and returns only integers, booleans and strings.
zval *FindByKeyOrPath(HashTable *table, const char *key) {
  return IsPath(key) ? FindByPath(key, nullptr, table) : FindByKey(table, key);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char *a, size_t aLength, const char *b, size_t bLength) {
  if (aLength != bLength) return false;
  for (size_t i = 0; i < aLength; ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

using binding::detail::BoolOf;
using binding::detail::LongOf;
using binding::detail::Resolve;

// A key path under construction: at most kPathBufferSize - 1 characters.
// Keys are copied with their length, so a key holding a NUL byte can never
// compare equal to a wanted path.
struct Path {
  char text[binding::kPathBufferSize];
  size_t length;
};

// prefix.key (key alone without a prefix) or prefix[index]; false when the
// result would not fit.
bool BuildPath(Path &path, const char *prefix, size_t prefixLength, bool hasPrefix, zend_string *key, zend_ulong index) {
  // A signed 64-bit number takes up to 20 characters; with two brackets and the NUL that is 23
  // bytes.
  char number[32];
  const char *tail;
  size_t tailLength;
  // Stays empty for an index, whose bracket already separates. A prefix that is present but empty
  // still gets the dot, so "" and k give ".k".
  const char *separator = "";
  if (key) {
    tail = ZSTR_VAL(key);
    tailLength = ZSTR_LEN(key);
    if (hasPrefix) separator = ".";
  } else {
    // Negative keys are held as unsigned values; the cast brings the sign back, so -1 becomes
    // "[-1]".
    const int n = snprintf(number, sizeof number, "[" ZEND_LONG_FMT "]", static_cast<zend_long>(index));
    tail = number;
    tailLength = static_cast<size_t>(n);
  }
  const size_t separatorLength = strlen(separator);
  const size_t total = prefixLength + separatorLength + tailLength;
  // Refusing instead of cutting short keeps a long path from matching a shorter wanted one.
  if (total >= sizeof path.text) return false;
  memcpy(path.text, prefix, prefixLength);
  memcpy(path.text + prefixLength, separator, separatorLength);
  memcpy(path.text + prefixLength + separatorLength, tail, tailLength);
  path.text[total] = '\0';
  path.length = total;
  return true;
}

// Depth-first search in table order. For ['a' => ['x', ['b' => 7]]] and "A[1].B" it builds a,
// a[0], a[1] and a[1].b, then returns the 7.
zval *FindByPathIn(const char *wanted, size_t wantedLength, const char *prefix, size_t prefixLength, bool hasPrefix,
                   HashTable *table) {
  zval *found = nullptr;
  // The TRY form leaves immutable arrays unmarked, since their header must not be written.
  GC_TRY_PROTECT_RECURSION(table);
  zend_ulong index;
  zend_string *key;
  zval *element;
  ZEND_HASH_FOREACH_KEY_VAL_IND(table, index, key, element) {
    ZVAL_DEREF(element);
    const uint8_t type = Z_TYPE_P(element);
    const bool scalar = type == IS_LONG || type == IS_FALSE || type == IS_TRUE || type == IS_STRING;
    if (!scalar && type != IS_ARRAY) continue;
    Path path;
    // This skips everything below the element as well, as deeper paths are longer still.
    if (!BuildPath(path, prefix, prefixLength, hasPrefix, key, index)) continue;
    if (scalar) {
      if (EqualIgnoringCase(wanted, wantedLength, path.text, path.length)) {
        found = element;
        // Leaves by break, not return, so that the recursion mark is taken off on this way out
        // too.
        break;
      }
    } else {
      HashTable *sub = Z_ARRVAL_P(element);
      // A marked table is already being walked further up. An array that merely occurs twice side
      // by side is walked both times.
      if (GC_IS_RECURSIVE(sub)) continue;
      found = FindByPathIn(wanted, wantedLength, path.text, path.length, true, sub);
      if (found) break;
    }
  }
  ZEND_HASH_FOREACH_END();
  GC_TRY_UNPROTECT_RECURSION(table);
  return found;
}

// Returns the bytes written. n never passes size, so size - n cannot wrap, and [1, 'ab', [2, 3],
// 300] gives 01 61 62 02 03 2C.
size_t FlattenTable(HashTable *table, uint8_t *buffer, size_t size) {
  size_t n = 0;
  GC_TRY_PROTECT_RECURSION(table);
  zval *element;
  ZEND_HASH_FOREACH_VAL_IND(table, element) {
    ZVAL_DEREF(element);
    switch (Z_TYPE_P(element)) {
      case IS_LONG:
        if (n < size) buffer[n++] = static_cast<uint8_t>(Z_LVAL_P(element));
        break;
      case IS_TRUE:
      case IS_FALSE:
        if (n < size) buffer[n++] = Z_TYPE_P(element) == IS_TRUE ? 1 : 0;
        break;
      case IS_STRING: {
        // Strings are copied by length, NUL bytes included and without a terminator, and cut where
        // the room ends.
        const size_t take = std::min(Z_STRLEN_P(element), size - n);
        memcpy(buffer + n, Z_STRVAL_P(element), take);
        n += take;
        break;
      }
      case IS_ARRAY: {
        HashTable *sub = Z_ARRVAL_P(element);
        if (!GC_IS_RECURSIVE(sub)) n += FlattenTable(sub, buffer + n, size - n);
        break;
      }
      default:
        break;
    }
  }
  ZEND_HASH_FOREACH_END();
  GC_TRY_UNPROTECT_RECURSION(table);
  return n;
}

// A new list under `key`, filled by `fill`(list).
template <typename Fill>
void AddList(zval *value, const char *key, size_t count, Fill fill) {
  zval list;
  array_init_size(&list, static_cast<uint32_t>(count));
  fill(&list);
  // The parent takes over the list's only reference, so it is not released here.
  add_assoc_zval_ex(value, key, strlen(key), &list);
}

}  // namespace

// The symtable lookup treats a decimal string as an integer index, so "5" finds element 5.
zval *FindByKey(HashTable *table, const char *key) {
  if (!table || !key) return nullptr;
  return Resolve(zend_symtable_str_find(table, key, strlen(key)));
}

zend_long GetLong(HashTable *table, const char *key, zend_long fallback) { return LongOf(FindByKey(table, key), fallback); }

// Integers pass through unchanged, so 7 comes back as 7 and not as 1.
zend_long GetBool(HashTable *table, const char *key, zend_long fallback) { return BoolOf(FindByKey(table, key), fallback); }

// The result points into the array's own string and is valid only while that string lives.
const char *GetString(HashTable *table, const char *key, const char *fallback) {
  zval *element = FindByKey(table, key);
  return element && Z_TYPE_P(element) == IS_STRING ? Z_STRVAL_P(element) : fallback;
}

// The prefix is part of what is compared: with prefix p, key k matches "p.k" but not "k".
zval *FindByPath(const char *wanted, const char *prefix, HashTable *table) {
  if (!wanted || !table) return nullptr;
  const size_t prefixLength = prefix ? strlen(prefix) : 0;
  if (prefixLength >= binding::kPathBufferSize) return nullptr;
  return FindByPathIn(wanted, strlen(wanted), prefix ? prefix : "", prefixLength, prefix != nullptr, table);
}

// The first path match decides even when it is no integer; later matches are not tried and the
// fallback is returned.
zend_long GetLongByKey(HashTable *table, const char *key, zend_long fallback) {
  if (!table || !key) return fallback;
  return LongOf(FindByKeyOrPath(table, key), fallback);
}

zend_long GetBoolByKey(HashTable *table, const char *key, zend_long fallback) {
  if (!table || !key) return fallback;
  return BoolOf(FindByKeyOrPath(table, key), fallback);
}

uint64_t GetFileTimeByKey(HashTable *table, const char *key) {
  if (!table || !key) return 0;
  return FileTimeFromValue(FindByKeyOrPath(table, key));
}

// A string as long as the field or longer leaves no NUL: 'abcdef' in width 4 gives "abcd".
char *GetStringByKey(HashTable *table, const char *key, char *field, size_t width, const char *fallback) {
  if (!field || width == 0) return field;
  binding::detail::CopyTextField(table && key ? FindByKeyOrPath(table, key) : nullptr, field, width, fallback);
  return field;
}

uint64_t FileTimeFromValue(zval *value) {
  value = Resolve(value);
  if (!value) return 0;
  switch (Z_TYPE_P(value)) {
    case IS_LONG:
      // Unsigned arithmetic wraps for negative seconds and still ends right: -1 gives
      // 116444735990000000.
      return static_cast<uint64_t>(Z_LVAL_P(value)) * kTicksPerSecond + kTicksTo1970;
    case IS_ARRAY: {
      HashTable *table = Z_ARRVAL_P(value);
      // Going through 32 bits drops the sign extension; a low half of -1 would otherwise set every
      // bit of the high half.
      const uint64_t low = static_cast<uint32_t>(GetLong(table, "dwLowDateTime", 0));
      const uint64_t high = static_cast<uint32_t>(GetLong(table, "dwHighDateTime", 0));
      return high << 32 | low;
    }
    default:
      return 0;
  }
}

int ValueType(const zval *value) {
  if (!value) return -1;
  // The indirection comes first because the slot it leads to may itself hold a reference.
  if (Z_TYPE_P(value) == IS_INDIRECT) value = Z_INDIRECT_P(value);
  if (Z_TYPE_P(value) == IS_REFERENCE) value = Z_REFVAL_P(value);
  switch (Z_TYPE_P(value)) {
    case IS_UNDEF: return -1;
    case IS_NULL: return 0;
    case IS_LONG: return 1;
    case IS_DOUBLE: return 2;
    case IS_FALSE:
    case IS_TRUE: return 3;
    case IS_ARRAY: return 4;
    case IS_OBJECT: return 5;
    case IS_STRING: return 6;
    case IS_RESOURCE: return 7;
    case IS_CONSTANT_AST: return 8;
    default: return 100 + Z_TYPE_P(value);  // internal kinds a script never holds
  }
}

// The codes of 100 and up that ValueType gives to internal kinds fall past the table and read as
// unknown.
const char *ValueTypeCodeName(int code) {
  static const char *const kNames[] = {"IS_NULL",   "IS_LONG",   "IS_DOUBLE",   "IS_BOOL",     "IS_ARRAY",
                                       "IS_OBJECT", "IS_STRING", "IS_RESOURCE", "IS_CONSTANT", "IS_CONSTANT_ARRAY"};
  if (code == -1) return "* UNDEFINED *";
  if (code < 0 || code >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return "? UNKNOWN ?";
  return kNames[code];
}

const char *ValueTypeName(const zval *value) { return ValueTypeCodeName(ValueType(value)); }

void AddByteArray(zval *value, const char *key, const uint8_t *bytes, size_t count) {
  AddList(value, key, count, [&](zval *list) {
    for (size_t i = 0; i < count; ++i) add_index_long(list, i, bytes[i]);
  });
}

void AddLongArray(zval *value, const char *key, const int32_t *longs, size_t count) {
  binding::detail::AddInt32List(value, key, reinterpret_cast<const uint8_t *>(longs), count);
}

void AddWordArray(zval *value, const char *key, const uint16_t *words, size_t count) {
  binding::detail::AddUInt16List(value, key, reinterpret_cast<const uint8_t *>(words), count);
}

// Each text ends at its NUL or at the stride, so a field filled whole needs no terminator.
void AddStringArray(zval *value, const char *key, const char *first, size_t count, size_t stride) {
  AddList(value, key, count, [&](zval *list) {
    for (size_t i = 0; i < count; ++i) {
      const char *text = first + i * stride;
      add_index_stringl(list, i, text, strnlen(text, stride));
    }
  });
}

void AddMenuItemArray(zval *value, const char *key, const void *items, size_t count) {
  AddRecordArray(value, key, records::describe<records::MenuItem>(), items, count);
}

size_t FlattenArray(zval *value, uint8_t *buffer, size_t size) {
  if (!buffer || !value) return 0;
  ZVAL_DEREF(value);
  if (Z_TYPE_P(value) != IS_ARRAY) return 0;
  return FlattenTable(Z_ARRVAL_P(value), buffer, size);
}

namespace binding::detail {

void AddInt32List(zval *value, const char *key, const uint8_t *first, size_t count) {
  AddList(value, key, count, [&](zval *list) {
    for (size_t i = 0; i < count; ++i) add_index_long(list, i, LoadInt32(first + 4 * i));
  });
}

void AddUInt16List(zval *value, const char *key, const uint8_t *first, size_t count) {
  AddList(value, key, count, [&](zval *list) {
    for (size_t i = 0; i < count; ++i) add_index_long(list, i, LoadUInt16(first + 2 * i));
  });
}

}  // namespace binding::detail
