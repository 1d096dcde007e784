// The vocabulary of the server record catalogue: field kinds, and the
// descriptions of fields and records that the converters (PHP arrays,
// configuration wire form, Visual Basic text) walk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace records {

enum class FieldKind : uint8_t {
  Int32,         // signed 32-bit integer
  Bool32,        // 32-bit boolean: 0 false, anything else true
  UInt16,        // 16-bit unsigned
  UInt8,         // 8-bit unsigned
  Enum16,        // 16-bit enumeration
  Enum32,        // 32-bit enumeration: 32 bits in memory and in PHP; the configuration
                 // wire carries it as a 16-bit enum (0 to 32767 only) that keeps its
                 // 4 byte positions, so a record holding one is not a plain block there
  Text,          // char[N], NUL-terminated within N in the server's form
  Bytes,         // keyed bytes, not shown in PHP
  FileTime,      // FILETIME {dwLowDateTime, dwHighDateTime}
  Nested,        // a nested record (Count > 1: a list of them)
  ReservedText,  // keyless run of text bytes (converted like text by the wire and VB)
  ReservedBytes, // keyless run of bytes, passed through unchanged
  Padding,       // keyless alignment padding of a platform layout: passed through
                 // unchanged and, unlike ReservedBytes, never sent on the wire
};

// Field flags.
enum : uint32_t {
  kFieldNone = 0,
  kFieldWriteOnly = 1u << 0,  // written to arrays, never read back; FieldDesc sets it on
                              // every list but one of text (read back element by element)
  kFieldVbSkip = 1u << 1,     // left alone by the Visual Basic text conversion
};

// Record flags.
enum : uint32_t {
  kRecordNone = 0,
  kRecordWriteOnly = 1u << 0,  // BindR with a direction other than 0 does nothing
  kRecordAtLeast = 1u << 1,    // size is "at least" the end of the last keyed field
};

struct RecordDesc;

struct FieldDesc {
  constexpr FieldDesc(const char *key, uint32_t offset, FieldKind kind, uint32_t width, uint32_t count,
                      const RecordDesc *nested, uint32_t flags)
      : key(key), offset(offset), kind(kind), width(width), count(count), nested(nested),
        flags(flags | (count > 1 && kind != FieldKind::Text ? kFieldWriteOnly : kFieldNone)) {}

  const char *key;           // PHP key and member name; nullptr for a reserved run
  uint32_t offset;           // byte offset in the record
  FieldKind kind;
  uint32_t width;            // bytes the whole field takes
  uint32_t count;            // elements: 1 for a single value, K for T x K
  const RecordDesc *nested;  // for Nested fields
  uint32_t flags;

  constexpr uint32_t elementWidth() const { return width / count; }
  constexpr bool isList() const { return count > 1; }
  constexpr bool isReserved() const {
    return kind == FieldKind::ReservedText || kind == FieldKind::ReservedBytes || kind == FieldKind::Padding;
  }
};

struct RecordDesc {
  const char *name;
  uint32_t size;
  const FieldDesc *fields;
  size_t fieldCount;
  uint32_t flags;

  constexpr const FieldDesc *begin() const { return fields; }
  constexpr const FieldDesc *end() const { return fields + fieldCount; }
};

}  // namespace records
