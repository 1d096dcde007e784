// Value helpers: typed lookups by key or key path, list adders, flattening
// and kind names.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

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

using binding::detail::BoolOf;
using binding::detail::LongOf;
using binding::detail::Resolve;

// The search for one wanted path. An element's path is never built: it is
// compared with the wanted path piece by piece, and an array is entered only
// when its own path begins the wanted one. So the walk goes no deeper than
// the wanted path leads, whatever the array's depth, and follows an array
// held inside itself only as far as the path does. An array entered again
// at the same point of the path, having held no match the first time, is
// not searched again: without that, each level holding one array under keys
// that differ in case only ('a' and 'A', or 'a.b' beside 'a' => ['b'])
// would double the work.
class PathSearch {
 public:
  explicit PathSearch(std::string_view wanted) : wanted_(wanted) {}

  bool beginsWith(const char *text, size_t length) const { return standsAt(0, text, length); }

  // The first match in table, whose own path is wanted's first `matched`
  // characters (the top of the search has no path: nested false).
  zval *in(HashTable *table, size_t matched, bool nested) {
    zend_ulong index;
    zend_string *key;
    zval *element;
    ZEND_HASH_FOREACH_KEY_VAL_IND(table, index, key, element) {
      ZVAL_DEREF(element);
      const uint8_t type = Z_TYPE_P(element);
      const bool scalar = type == IS_LONG || type == IS_FALSE || type == IS_TRUE || type == IS_STRING;
      if (!scalar && type != IS_ARRAY) continue;
      const size_t end = pathEnd(matched, nested, key, index);
      if (end == kDiffers) continue;
      if (scalar) {
        if (end == wanted_.size()) return element;
        continue;
      }
      const Entry entry{Z_ARRVAL_P(element), end};
      if (end == wanted_.size() || fruitless_.count(entry)) continue;
      if (zval *found = in(entry.table, end, true)) return found;
      fruitless_.insert(entry);
    }
    ZEND_HASH_FOREACH_END();
    return nullptr;
  }

 private:
  static constexpr size_t kDiffers = SIZE_MAX;

  // Where in wanted the path of an element (string key, or integer index
  // when key is null) ends, or kDiffers when that path does not begin it.
  size_t pathEnd(size_t matched, bool nested, zend_string *key, zend_ulong index) const {
    if (!key) {
      char number[32];
      const int n = snprintf(number, sizeof number, "[" ZEND_LONG_FMT "]", static_cast<zend_long>(index));
      return standsAt(matched, number, static_cast<size_t>(n)) ? matched + n : kDiffers;
    }
    size_t at = matched;
    if (nested) {
      if (!standsAt(at, ".", 1)) return kDiffers;
      ++at;
    }
    // Compared with its length, so a key holding a NUL byte never matches.
    return standsAt(at, ZSTR_VAL(key), ZSTR_LEN(key)) ? at + ZSTR_LEN(key) : kDiffers;
  }

  bool standsAt(size_t at, const char *text, size_t length) const {
    if (length > wanted_.size() - at) return false;
    for (size_t i = 0; i < length; ++i) {
      if (AsciiLower(wanted_[at + i]) != AsciiLower(text[i])) return false;
    }
    return true;
  }

  struct Entry {
    HashTable *table;
    size_t matched;
    bool operator==(const Entry &other) const { return table == other.table && matched == other.matched; }
  };
  struct EntryHash {
    size_t operator()(const Entry &e) const { return std::hash<const void *>()(e.table) ^ e.matched; }
  };

  std::string_view wanted_;
  std::unordered_set<Entry, EntryHash> fruitless_;
};

// The flattening of one array into a buffer, depth first in the arrays' own
// order, stopping when the buffer is full. The walk keeps its own stack of
// the arrays it is inside of, so an array of any depth flattens whole; one
// met again inside itself adds nothing. An array that added nothing without
// meeting one it was inside of holds no scalar at all: met again ([$a, $a]
// at every level) it is passed over, not walked once more for each holder.
class Flattening {
 public:
  Flattening(uint8_t *buffer, size_t size) : buffer_(buffer), size_(size) {}

  size_t of(HashTable *table) {
    enter(table);
    while (!levels_.empty() && written_ < size_) {
      Level &level = levels_.back();
      if (level.next == level.table->nNumUsed) {
        leave();
        continue;
      }
      if (zval *element = Resolve(ZEND_HASH_ELEMENT(level.table, level.next++))) take(element);
    }
    // The buffer is full: the arrays still open are only left.
    for (; !levels_.empty(); levels_.pop_back()) GC_TRY_UNPROTECT_RECURSION(levels_.back().table);
    return written_;
  }

 private:
  struct Level {
    HashTable *table;
    uint32_t next;      // the slot to look at next
    size_t start;       // the bytes written when it was entered
    bool metOpenArray;  // inside it, an array it was itself inside of
  };

  void take(zval *element) {
    switch (Z_TYPE_P(element)) {
      case IS_LONG:
        buffer_[written_++] = static_cast<uint8_t>(Z_LVAL_P(element));
        break;
      case IS_TRUE:
      case IS_FALSE:
        buffer_[written_++] = Z_TYPE_P(element) == IS_TRUE ? 1 : 0;
        break;
      case IS_STRING: {
        const size_t take = std::min(Z_STRLEN_P(element), size_ - written_);
        memcpy(buffer_ + written_, Z_STRVAL_P(element), take);
        written_ += take;
        break;
      }
      case IS_ARRAY: {
        HashTable *sub = Z_ARRVAL_P(element);
        if (GC_IS_RECURSIVE(sub))
          levels_.back().metOpenArray = true;
        else if (zend_hash_num_elements(sub) != 0 && !holdsNoScalar_.count(sub))
          enter(sub);
        break;
      }
      default:
        break;
    }
  }

  void enter(HashTable *table) {
    GC_TRY_PROTECT_RECURSION(table);
    levels_.push_back({table, 0, written_, false});
  }

  void leave() {
    const Level done = levels_.back();
    levels_.pop_back();
    GC_TRY_UNPROTECT_RECURSION(done.table);
    if (done.metOpenArray) {
      if (!levels_.empty()) levels_.back().metOpenArray = true;
    } else if (written_ == done.start) {
      holdsNoScalar_.insert(done.table);
    }
  }

  uint8_t *buffer_;
  size_t size_;
  size_t written_ = 0;
  std::vector<Level> levels_;
  std::unordered_set<const HashTable *> holdsNoScalar_;
};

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

zval *FindByPath(const char *wanted, const char *prefix, HashTable *table) {
  if (!wanted || !table) return nullptr;
  // A path has at most kPathBufferSize - 1 characters: a longer one names nothing.
  const std::string_view path(wanted);
  const size_t matched = prefix ? strlen(prefix) : 0;
  if (path.size() >= binding::kPathBufferSize || matched > path.size()) return nullptr;
  PathSearch search(path);
  if (prefix && !search.beginsWith(prefix, matched)) return nullptr;
  return search.in(table, matched, prefix != nullptr);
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
    case IS_LONG: {
      // A 64-bit count of seconds may lie past either end of the ticks: it
      // is held there rather than wrapped into some time in between.
      constexpr int64_t kSecondsBefore1970 = kTicksTo1970 / kTicksPerSecond;
      constexpr int64_t kLatestSeconds = (UINT64_MAX - kTicksTo1970) / kTicksPerSecond;
      const int64_t seconds = Z_LVAL_P(value);
      if (seconds < -kSecondsBefore1970) return 0;
      if (seconds > kLatestSeconds) return UINT64_MAX;
      return static_cast<uint64_t>(seconds + kSecondsBefore1970) * kTicksPerSecond;
    }
    case IS_ARRAY: {
      HashTable *table = Z_ARRVAL_P(value);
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
  if (size == 0) return 0;
  return Flattening(buffer, size).of(Z_ARRVAL_P(value));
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
