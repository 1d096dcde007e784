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
struct RecordKeys {
  std::vector<zend_string *> byField;  // nullptr: no key (reserved)
};

zend_string *PermanentKey(const char *key) {
  zend_string *string = zend_string_init(key, strlen(key), 1);
  zend_string_hash_val(string);
  GC_TYPE_INFO(string) = GC_STRING | ((IS_STR_INTERNED | IS_STR_PERSISTENT | IS_STR_PERMANENT) << GC_FLAGS_SHIFT);
  return string;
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

void FieldFromArray(HashTable *table, const FieldDesc &field, zend_string *key, uint32_t &cursor, uint8_t *at) {
  if (field.count != 1) {
    // Of the lists only text is read back, element by element through its
    // path; the others keep the bytes the caller left there.
    if (field.kind != FieldKind::Text) return;
    const size_t width = field.elementWidth();
    for (size_t i = 0; i < field.count; ++i) {
      char path[kPathBufferSize] = {};
      const int length = snprintf(path, sizeof path, "%s[%zu]", field.key, i);
      if (length < 0 || static_cast<size_t>(length) >= sizeof path) continue;
      GetStringByKey(table, path, reinterpret_cast<char *>(at + i * width), width, "");
    }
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

void ArrayToRecord(zval *value, const RecordDesc &desc, void *record) {
  if (!value) return;
  ZVAL_DEREF(value);
  if (Z_TYPE_P(value) != IS_ARRAY) return;
  if (desc.flags & records::kRecordWriteOnly) return;
  HashTable *table = Z_ARRVAL_P(value);
  const RecordKeys &keys = KeysOf(desc);
  uint8_t *base = static_cast<uint8_t *>(record);
  uint32_t cursor = 0;
  for (size_t i = 0; i < desc.fieldCount; ++i) {
    const FieldDesc &field = desc.fields[i];
    if (!field.key || field.isReserved() || (field.flags & records::kFieldWriteOnly)) continue;
    FieldFromArray(table, field, keys.byField[i], cursor, base + field.offset);
  }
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
