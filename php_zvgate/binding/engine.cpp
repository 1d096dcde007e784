// The table-driven conversion between records and PHP arrays.
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "binding.h"
#include "internal.h"

namespace binding {

using records::FieldDesc;
using records::FieldKind;
using records::RecordDesc;

namespace {

// The keys of a record's fields as strings made once per process, with
// their hash computed: arrays take them as keys without a copy, and lookups
// skip hashing (and, in an array this engine made, compare by address).
// They are marked interned and permanent, so the engine never counts
// references to them nor frees them; the module is built without threads.
// A field's key is its member name in the record's struct, so never a key
// path: a plain lookup finds it, as GetLongByKey and the others would.
//
// Beside them, for filling a record whose bytes are not yet set: the byte
// ranges ArrayToRecord may leave untouched, which are zeroed first. Empty
// with zeroWhole set when fields overlap, where only zeroing the whole
// record keeps the order of the writes.
struct ByteRange {
  uint32_t offset, size;
};
struct RecordKeys {
  std::vector<zend_string *> byField;  // nullptr: no key (reserved)
  std::vector<ByteRange> unwritten;
  bool zeroWhole = false;
};

zend_string *PermanentKey(const char *key) {
  zend_string *string = zend_string_init(key, strlen(key), 1);
  zend_string_hash_val(string);
  GC_TYPE_INFO(string) = GC_STRING | ((IS_STR_INTERNED | IS_STR_PERSISTENT | IS_STR_PERMANENT) << GC_FLAGS_SHIFT);
  return string;
}

// Whether ArrayToRecord writes every byte of the field whatever the array
// holds (a missing text is written as zeros by a fill, see FieldFromArray).
bool AlwaysWritten(const FieldDesc &field) {
  if (!field.key || field.isReserved() || (field.flags & records::kFieldWriteOnly) || field.count != 1) return false;
  switch (field.kind) {
    case FieldKind::Int32:
    case FieldKind::Enum32:
    case FieldKind::Bool32: return field.width == 4;
    case FieldKind::UInt16:
    case FieldKind::Enum16: return field.width == 2;
    case FieldKind::UInt8: return field.width == 1;
    case FieldKind::FileTime: return field.width == 8;
    case FieldKind::Text: return field.width > 0;
    default: return false;
  }
}

void FindUnwritten(const RecordDesc &desc, RecordKeys &keys) {
  std::vector<bool> covered(desc.size, false), written(desc.size, false);
  for (const FieldDesc &field : desc) {
    if (field.offset > desc.size || field.width > desc.size - field.offset) {
      keys.zeroWhole = true;
      return;
    }
    for (uint32_t i = field.offset; i < field.offset + field.width; ++i) {
      if (covered[i]) {
        keys.zeroWhole = true;
        return;
      }
      covered[i] = true;
      written[i] = AlwaysWritten(field);
    }
  }
  for (uint32_t i = 0; i < desc.size;) {
    if (written[i]) {
      ++i;
      continue;
    }
    uint32_t end = i;
    while (end < desc.size && !written[end]) ++end;
    keys.unwritten.push_back({i, end - i});
    i = end;
  }
}

const RecordKeys &KeysOf(const RecordDesc &desc) {
  // Calls tend to convert the same record again and again.
  static const RecordDesc *lastDesc = nullptr;
  static const RecordKeys *lastKeys = nullptr;
  if (&desc == lastDesc) return *lastKeys;
  // Never destroyed: the keys live as long as the process.
  static auto *made = new std::unordered_map<const RecordDesc *, RecordKeys>;
  auto [entry, isNew] = made->try_emplace(&desc);
  lastDesc = &desc;
  lastKeys = &entry->second;
  if (isNew) {
    for (const FieldDesc &field : desc) {
      const bool keyed = field.key && !field.isReserved();
      entry->second.byField.push_back(keyed ? PermanentKey(field.key) : nullptr);
    }
    FindUnwritten(desc, entry->second);
  }
  return entry->second;
}

// Appends without a search: the record's array is made with room for every
// field, each key comes once, and the keys are interned.
void AddValue(zval *value, zend_string *key, zval *element) {
  _zend_hash_append_ex(Z_ARRVAL_P(value), key, element, true);
}

void AddLong(zval *value, zend_string *key, zend_long number) {
  zval element;
  ZVAL_LONG(&element, number);
  AddValue(value, key, &element);
}

void FieldToArray(zval *value, const FieldDesc &field, zend_string *key, const uint8_t *at) {
  // The list helpers take the key's text.
  const char *keyText = field.key;
  const size_t count = field.count;
  switch (field.kind) {
    case FieldKind::Int32:
    case FieldKind::Bool32:
    case FieldKind::Enum32:
      if (count == 1)
        AddLong(value, key, detail::LoadInt32(at));
      else
        detail::AddInt32List(value, keyText, at, count);
      break;
    case FieldKind::UInt16:
    case FieldKind::Enum16:
      if (count == 1)
        AddLong(value, key, detail::LoadUInt16(at));
      else
        detail::AddUInt16List(value, keyText, at, count);
      break;
    case FieldKind::UInt8:
      if (count == 1)
        AddLong(value, key, *at);
      else
        AddByteArray(value, keyText, at, count);
      break;
    case FieldKind::Text:
      if (count == 1) {
        const char *text = reinterpret_cast<const char *>(at);
        zval element;
        ZVAL_STRINGL_FAST(&element, text, strnlen(text, field.width));
        AddValue(value, key, &element);
      } else {
        AddStringArray(value, keyText, reinterpret_cast<const char *>(at), count, field.elementWidth());
      }
      break;
    case FieldKind::FileTime:
      if (count == 1) {
        zval sub;
        detail::FileTimeHalvesToArray(&sub, at);
        AddValue(value, key, &sub);
      } else {
        zval list;
        array_init_size(&list, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) {
          zval sub;
          detail::FileTimeHalvesToArray(&sub, at + i * field.elementWidth());
          add_index_zval(&list, i, &sub);
        }
        AddValue(value, key, &list);
      }
      break;
    case FieldKind::Nested:
      if (count == 1) {
        zval sub;
        RecordToArray(&sub, *field.nested, at);
        AddValue(value, key, &sub);
      } else {
        AddRecordArray(value, keyText, *field.nested, at, count);
      }
      break;
    case FieldKind::Bytes:
    case FieldKind::ReservedText:
    case FieldKind::ReservedBytes:
    case FieldKind::Padding:
      break;
  }
}

// The element under key in table. In an array in the record's own field
// order (as RecordToArray makes it) the key is in the slot after the one
// the previous field was found in: cursor names that slot, which is tried
// before a lookup. A key is in a table once, so an equal key there is the
// one the lookup would find.
zval *FindField(HashTable *table, zend_string *key, uint32_t &cursor) {
  if (HT_IS_PACKED(table)) return nullptr;  // integer keys only
  if (cursor < table->nNumUsed) {
    Bucket *slot = table->arData + cursor;
    if (slot->key && Z_TYPE(slot->val) != IS_UNDEF &&
        (slot->key == key || (slot->h == ZSTR_H(key) && zend_string_equal_content(slot->key, key)))) {
      ++cursor;
      return detail::Resolve(&slot->val);
    }
  }
  zval *found = zend_hash_find_known_hash(table, key);
  if (found) cursor = static_cast<uint32_t>(reinterpret_cast<Bucket *>(found) - table->arData) + 1;
  return detail::Resolve(found);
}

// Of the lists only text is read back, element by element through its
// path; the others keep the bytes the caller left there. Kept out of line:
// its path buffer would weigh on every field's call.
[[gnu::noinline]] void ListFromArray(HashTable *table, const FieldDesc &field, uint8_t *at) {
  if (field.kind != FieldKind::Text) return;
  const size_t width = field.elementWidth();
  for (size_t i = 0; i < field.count; ++i) {
    char path[kPathBufferSize] = {};
    const int length = snprintf(path, sizeof path, "%s[%zu]", field.key, i);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) continue;
    GetStringByKey(table, path, reinterpret_cast<char *>(at + i * width), width, "");
  }
}

// `filling`: the field's bytes are not yet set, and a missing text is
// written as zeros, as a zeroed field with the empty text put in.
inline void FieldFromArray(HashTable *table, const FieldDesc &field, zend_string *key, uint32_t &cursor, uint8_t *at,
                           bool filling) {
  if (field.count != 1) {
    ListFromArray(table, field, at);
    return;
  }
  zval *element = FindField(table, key, cursor);
  switch (field.kind) {
    case FieldKind::Int32:
    case FieldKind::Enum32:
      detail::StoreUInt32(at, static_cast<uint32_t>(detail::LongOf(element, 0)));
      break;
    case FieldKind::Bool32:
      detail::StoreUInt32(at, static_cast<uint32_t>(detail::BoolOf(element, 0)));
      break;
    case FieldKind::UInt16:
    case FieldKind::Enum16:
      detail::StoreUInt16(at, static_cast<uint16_t>(detail::LongOf(element, 0)));
      break;
    case FieldKind::UInt8:
      *at = static_cast<uint8_t>(detail::LongOf(element, 0));
      break;
    case FieldKind::Text:
      if (filling && (!element || Z_TYPE_P(element) != IS_STRING))
        memset(at, 0, field.width);
      else
        detail::CopyTextField(element, reinterpret_cast<char *>(at), field.width, "");
      break;
    case FieldKind::FileTime: {
      const uint64_t time = FileTimeFromValue(element);
      detail::StoreUInt32(at, static_cast<uint32_t>(time));
      detail::StoreUInt32(at + 4, static_cast<uint32_t>(time >> 32));
      break;
    }
    case FieldKind::Nested:
      // A missing key, or one that holds no array, leaves the nested record.
      if (element) ArrayToRecord(element, *field.nested, at);
      break;
    case FieldKind::Bytes:
    case FieldKind::ReservedText:
    case FieldKind::ReservedBytes:
    case FieldKind::Padding:
      break;
  }
}

}  // namespace

void RecordToArray(zval *value, const RecordDesc &desc, const void *record) {
  const RecordKeys &keys = KeysOf(desc);
  array_init_size(value, static_cast<uint32_t>(desc.fieldCount));
  zend_hash_real_init_mixed(Z_ARRVAL_P(value));
  const uint8_t *base = static_cast<const uint8_t *>(record);
  for (size_t i = 0; i < desc.fieldCount; ++i) {
    const FieldDesc &field = desc.fields[i];
    if (!field.key || field.isReserved()) continue;
    FieldToArray(value, field, keys.byField[i], base + field.offset);
  }
}

namespace {

// The array the record is read from, or nullptr when the record is left.
HashTable *SourceTable(zval *value, const RecordDesc &desc) {
  if (!value) return nullptr;
  ZVAL_DEREF(value);
  if (Z_TYPE_P(value) != IS_ARRAY) return nullptr;
  if (desc.flags & records::kRecordWriteOnly) return nullptr;
  return Z_ARRVAL_P(value);
}

void FieldsFromArray(HashTable *table, const RecordDesc &desc, const RecordKeys &keys, uint8_t *base, bool filling) {
  uint32_t cursor = 0;
  for (size_t i = 0; i < desc.fieldCount; ++i) {
    const FieldDesc &field = desc.fields[i];
    if (!field.key || field.isReserved() || (field.flags & records::kFieldWriteOnly)) continue;
    FieldFromArray(table, field, keys.byField[i], cursor, base + field.offset, filling);
  }
}

}  // namespace

void ArrayToRecord(zval *value, const RecordDesc &desc, void *record) {
  HashTable *table = SourceTable(value, desc);
  if (!table) return;
  FieldsFromArray(table, desc, KeysOf(desc), static_cast<uint8_t *>(record), false);
}

void ArrayToNewRecord(zval *value, const RecordDesc &desc, void *record) {
  uint8_t *base = static_cast<uint8_t *>(record);
  HashTable *table = SourceTable(value, desc);
  const RecordKeys &keys = KeysOf(desc);
  if (!table || keys.zeroWhole) {
    memset(base, 0, desc.size);
    if (table) FieldsFromArray(table, desc, keys, base, false);
    return;
  }
  for (const ByteRange &range : keys.unwritten) memset(base + range.offset, 0, range.size);
  FieldsFromArray(table, desc, keys, base, true);
}

void BindRecord(zval *value, const RecordDesc &desc, void *record, int direction) {
  if (direction == 0)
    RecordToArray(value, desc, record);
  else
    ArrayToRecord(value, desc, record);
}

}  // namespace binding

void FileTimeToArray(zval *value, const FILETIME *time) {
  binding::detail::FileTimeHalvesToArray(value, reinterpret_cast<const uint8_t *>(time));
}

void BindFileTime(zval *value, FILETIME *time, int direction) {
  if (direction == 0) {
    FileTimeToArray(value, time);
    return;
  }
  if (!value) return;
  ZVAL_DEREF(value);
  if (Z_TYPE_P(value) != IS_ARRAY) return;
  time->dwLowDateTime = static_cast<DWORD>(GetLongByKey(Z_ARRVAL_P(value), "dwLowDateTime", 0));
  time->dwHighDateTime = static_cast<DWORD>(GetLongByKey(Z_ARRVAL_P(value), "dwHighDateTime", 0));
}

void AddRecordArray(zval *value, const char *key, const records::RecordDesc &desc, const void *first, size_t count) {
  zval list;
  array_init_size(&list, static_cast<uint32_t>(count));
  const uint8_t *at = static_cast<const uint8_t *>(first);
  for (size_t i = 0; i < count; ++i) {
    zval sub;
    binding::RecordToArray(&sub, desc, at + i * desc.size);
    add_index_zval(&list, i, &sub);
  }
  add_assoc_zval_ex(value, key, strlen(key), &list);
}

void FindDataToArray(zval *value, const records::WIN32_FIND_DATAA *data) { binding::ToArray(value, data); }
void BindFindData(zval *value, records::WIN32_FIND_DATAA *data, int direction) { binding::Bind(value, data, direction); }
