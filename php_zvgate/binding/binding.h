// Server records as PHP arrays, and the value helpers behind the conversion.
//
// A record becomes an associative array whose keys are its field names, in
// the order of its field table (records::describe<R>()); an array becomes a
// record again field by field, each field looked up on its own. One engine
// walks the tables; every catalogue record R has the named pair
//   void RToArray(zval *value, const records::R *record);
//   void BindR(zval *value, records::R *record, int direction);
// generated below from the catalogue (the find-data record also has its
// pair under the names FindDataToArray / BindFindData).
//
// RToArray, and BindR with direction 0, initialise `value` as a new array
// the way array_init does: whatever `value` held is overwritten, not
// released. BindR with any other direction fills the record from `value`
// when it is an array (a reference to one is followed) and otherwise leaves
// the record as it was. Nothing here reports a failure.
//
// Integers: 32-bit fields come out sign-extended, 16- and 8-bit fields
// zero-extended; an integer read back stores the low bits the field holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "php.h"
#include "records.h"

// ---- the engine ----
// A description passed here must live as long as the process (those of the
// catalogue are static): the engine keeps its field keys by its address.
namespace binding {

void RecordToArray(zval *value, const records::RecordDesc &desc, const void *record);
// The array-to-record half of a Bind with a nonzero direction.
void ArrayToRecord(zval *value, const records::RecordDesc &desc, void *record);
void BindRecord(zval *value, const records::RecordDesc &desc, void *record, int direction);
// Fills a record whose bytes are not set yet (desc.size of them) exactly as
// zeroing it and ArrayToRecord would, without zeroing what the array's
// values overwrite anyway.
void ArrayToNewRecord(zval *value, const records::RecordDesc &desc, void *record);

template <typename R>
void ToArray(zval *value, const R *record) { RecordToArray(value, records::describe<R>(), record); }
template <typename R>
void Bind(zval *value, R *record, int direction) { BindRecord(value, records::describe<R>(), record, direction); }
template <typename R>
void FillNew(zval *value, R *record) { ArrayToNewRecord(value, records::describe<R>(), record); }

// Room for a key path, its terminator included.
constexpr size_t kPathBufferSize = 256;

}  // namespace binding

// ---- the named converter pairs ----
#define ZV_EACH_RECORD(R)                                 \
  void R##ToArray(zval *value, const records::R *record); \
  void Bind##R(zval *value, records::R *record, int direction);
#include "catalogue/each_record.inc"

// The bare FILETIME: {dwLowDateTime, dwHighDateTime}. BindFileTime reads
// only those two keys; unlike a FILETIME field it takes no Unix time.
void FileTimeToArray(zval *value, const FILETIME *time);
void BindFileTime(zval *value, FILETIME *time, int direction);

// The platform's find-data record, under its own names.
void FindDataToArray(zval *value, const records::WIN32_FIND_DATAA *data);
void BindFindData(zval *value, records::WIN32_FIND_DATAA *data, int direction);

// ---- reading one value out of an array's table ----
// Plain-key forms: an exact lookup. Every element found is dereferenced (a
// PHP reference is followed), so the result is never a reference.
zval *FindByKey(HashTable *table, const char *key);
zend_long GetLong(HashTable *table, const char *key, zend_long fallback);
// An integer's value, a boolean's 0 or 1, else `fallback`.
zend_long GetBool(HashTable *table, const char *key, zend_long fallback);
// The string's text (it may hold NUL bytes further on), else `fallback`.
const char *GetString(HashTable *table, const char *key, const char *fallback);

// The first integer, boolean or string element, depth first in the arrays'
// own order, whose path equals `wanted` without regard to ASCII case. A path
// is built from the keys leading to the element: "Info.Name", "Security[3]",
// "a[2].b"; `prefix` is the path of `table` itself (nullptr at the top). A
// path has at most kPathBufferSize - 1 characters, so a longer `wanted`
// finds nothing and an array of any depth is searched only the few levels a
// path reaches; an array held inside itself is followed as far as `wanted`
// leads.
zval *FindByPath(const char *wanted, const char *prefix, HashTable *table);

// Key-or-path forms: a key holding "." or "[" is looked up by FindByPath,
// any other key exactly.
zend_long GetLongByKey(HashTable *table, const char *key, zend_long fallback);
zend_long GetBoolByKey(HashTable *table, const char *key, zend_long fallback);
// FileTimeFromValue of the element, 0 when there is none.
uint64_t GetFileTimeByKey(HashTable *table, const char *key);
// Writes `fallback` (NUL included, within `width`) into `field`, then, if
// the element is a string, its text as a bounded copy of `width` characters:
// NUL-padded when shorter, cut without a terminator when it fills the field.
// Never writes beyond field + width. Returns `field`.
char *GetStringByKey(HashTable *table, const char *key, char *field, size_t width, const char *fallback);

// An integer is Unix seconds (held at 0 and at the largest FILETIME where
// its ticks lie past either end); an array gives
// the halves under "dwLowDateTime" and "dwHighDateTime" (0 each when
// missing); anything else, or nullptr, gives 0.
uint64_t FileTimeFromValue(zval *value);

// The kind code of a value: 0 null, 1 integer, 2 double, 3 boolean, 4 array,
// 5 object, 6 string, 7 resource, 8 constant expression; -1 when there is no
// value (nullptr or undefined); other internal kinds give a code above 9.
int ValueType(const zval *value);
// The code's name ("IS_NULL", ..., "IS_CONSTANT"), "* UNDEFINED *" when there
// is no value, "? UNKNOWN ?" for other codes. Constant texts.
const char *ValueTypeName(const zval *value);
const char *ValueTypeCodeName(int code);

// ---- list adders: `value` is an array; the list goes under `key` ----
void AddByteArray(zval *value, const char *key, const uint8_t *bytes, size_t count);
void AddLongArray(zval *value, const char *key, const int32_t *longs, size_t count);
void AddWordArray(zval *value, const char *key, const uint16_t *words, size_t count);
// The i-th string is read at first + i * stride up to its NUL, at most
// `stride` characters.
void AddStringArray(zval *value, const char *key, const char *first, size_t count, size_t stride);
// `count` sub-arrays of 148-byte menu items, each with "Selection",
// "Description", "Command" and "Parameters".
void AddMenuItemArray(zval *value, const char *key, const void *items, size_t count);
// A list of `count` sub-arrays, the i-th converted from first + i * desc.size.
void AddRecordArray(zval *value, const char *key, const records::RecordDesc &desc, const void *first, size_t count);

// Copies the array's scalars, depth first, into `buffer` until it is full:
// an integer or boolean as its low 8 bits, a string as all its bytes; other
// kinds, and an array met again inside itself, add nothing. Any depth is
// flattened whole. Returns the bytes written (0 to `size`); 0 when buffer or
// value is missing or value is no array.
size_t FlattenArray(zval *value, uint8_t *buffer, size_t size);
