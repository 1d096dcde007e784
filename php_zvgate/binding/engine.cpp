// The table-driven conversion between records and PHP arrays.
#include <cstdio>
#include <cstring>

#include "binding.h"
#include "internal.h"

namespace binding {

using records::FieldDesc;
using records::FieldKind;
using records::RecordDesc;

namespace {

void AddFileTime(zval *parent, const char *key, size_t keyLength, const uint8_t *at) {
  zval sub;
  detail::FileTimeHalvesToArray(&sub, at);
  add_assoc_zval_ex(parent, key, keyLength, &sub);
}

void FieldToArray(zval *value, const FieldDesc &field, const uint8_t *at) {
  const char *key = field.key;
  const size_t keyLength = strlen(key);
  const size_t count = field.count;
  switch (field.kind) {
    case FieldKind::Int32:
    case FieldKind::Bool32:
    case FieldKind::Enum32:
      if (count == 1)
        add_assoc_long_ex(value, key, keyLength, detail::LoadInt32(at));
      else
        detail::AddInt32List(value, key, at, count);
      break;
    case FieldKind::UInt16:
    case FieldKind::Enum16:
      if (count == 1)
        add_assoc_long_ex(value, key, keyLength, detail::LoadUInt16(at));
      else
        detail::AddUInt16List(value, key, at, count);
      break;
    case FieldKind::UInt8:
      if (count == 1)
        add_assoc_long_ex(value, key, keyLength, *at);
      else
        AddByteArray(value, key, at, count);
      break;
    case FieldKind::Text:
      if (count == 1) {
        const char *text = reinterpret_cast<const char *>(at);
        add_assoc_stringl_ex(value, key, keyLength, text, strnlen(text, field.width));
      } else {
        AddStringArray(value, key, reinterpret_cast<const char *>(at), count, field.elementWidth());
      }
      break;
    case FieldKind::FileTime:
      if (count == 1) {
        AddFileTime(value, key, keyLength, at);
      } else {
        zval list;
        array_init_size(&list, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) {
          zval sub;
          detail::FileTimeHalvesToArray(&sub, at + i * field.elementWidth());
          add_index_zval(&list, i, &sub);
        }
        add_assoc_zval_ex(value, key, keyLength, &list);
      }
      break;
    case FieldKind::Nested:
      if (count == 1) {
        zval sub;
        RecordToArray(&sub, *field.nested, at);
        add_assoc_zval_ex(value, key, keyLength, &sub);
      } else {
        AddRecordArray(value, key, *field.nested, at, count);
      }
      break;
    case FieldKind::Bytes:
    case FieldKind::ReservedText:
    case FieldKind::ReservedBytes:
    case FieldKind::Padding:
      break;
  }
}

void FieldFromArray(HashTable *table, const FieldDesc &field, uint8_t *at) {
  const char *key = field.key;
  if (field.count != 1) {
    // Of the lists only text is read back, element by element through its
    // path; the others keep the bytes the caller left there.
    if (field.kind != FieldKind::Text) return;
    const size_t width = field.elementWidth();
    for (size_t i = 0; i < field.count; ++i) {
      char path[kPathBufferSize] = {};
      const int length = snprintf(path, sizeof path, "%s[%zu]", key, i);
      if (length < 0 || static_cast<size_t>(length) >= sizeof path) continue;
      GetStringByKey(table, path, reinterpret_cast<char *>(at + i * width), width, "");
    }
    return;
  }
  switch (field.kind) {
    case FieldKind::Int32:
    case FieldKind::Enum32:
      detail::StoreUInt32(at, static_cast<uint32_t>(GetLongByKey(table, key, 0)));
      break;
    case FieldKind::Bool32:
      detail::StoreUInt32(at, static_cast<uint32_t>(GetBoolByKey(table, key, 0)));
      break;
    case FieldKind::UInt16:
    case FieldKind::Enum16:
      detail::StoreUInt16(at, static_cast<uint16_t>(GetLongByKey(table, key, 0)));
      break;
    case FieldKind::UInt8:
      *at = static_cast<uint8_t>(GetLongByKey(table, key, 0));
      break;
    case FieldKind::Text:
      GetStringByKey(table, key, reinterpret_cast<char *>(at), field.width, "");
      break;
    case FieldKind::FileTime: {
      const uint64_t time = GetFileTimeByKey(table, key);
      detail::StoreUInt32(at, static_cast<uint32_t>(time));
      detail::StoreUInt32(at + 4, static_cast<uint32_t>(time >> 32));
      break;
    }
    case FieldKind::Nested:
      // A missing key, or one that holds no array, leaves the nested record.
      if (zval *element = FindByKey(table, key)) ArrayToRecord(element, *field.nested, at);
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
  array_init(value);
  const uint8_t *base = static_cast<const uint8_t *>(record);
  for (const FieldDesc &field : desc) {
    if (field.key && !field.isReserved()) FieldToArray(value, field, base + field.offset);
  }
}

void ArrayToRecord(zval *value, const RecordDesc &desc, void *record) {
  if (!value) return;
  ZVAL_DEREF(value);
  if (Z_TYPE_P(value) != IS_ARRAY) return;
  if (desc.flags & records::kRecordWriteOnly) return;
  HashTable *table = Z_ARRVAL_P(value);
  uint8_t *base = static_cast<uint8_t *>(record);
  for (const FieldDesc &field : desc) {
    if (!field.key || field.isReserved() || (field.flags & records::kFieldWriteOnly)) continue;
    FieldFromArray(table, field, base + field.offset);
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
