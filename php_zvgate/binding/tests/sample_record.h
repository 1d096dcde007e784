// A record of the tests' own with one field of every kind, so that each
// rule of the engine is seen on a known layout.
#pragma once

#include <string>

#include "records.h"

namespace sample {

using records::FieldDesc;
using records::FieldKind;
using records::RecordDesc;

constexpr FieldDesc kInnerFields[] = {
    {"Id", 0, FieldKind::Int32, 4, 1, nullptr, records::kFieldNone},
    {"Label", 4, FieldKind::Text, 8, 1, nullptr, records::kFieldNone},
};
// The size, 4 bytes of Id and 8 of Label, must equal the width of Inner in kFields.
constexpr RecordDesc kInner{"Inner", 12, kInnerFields, 2, records::kRecordNone};

// The width covers all elements together: Tags has 24 bytes for 3 texts of 8. Entries follow each
// other without gaps, and the last ends at 100 + 4 = 104, the size given to both descriptors
// below. The tests use these offsets as plain numbers, so moving a field means changing them there
// too.
constexpr FieldDesc kFields[] = {
    {"Long", 0, FieldKind::Int32, 4, 1, nullptr, records::kFieldNone},
    {"Flag", 4, FieldKind::Bool32, 4, 1, nullptr, records::kFieldNone},
    {"Mode", 8, FieldKind::Enum32, 4, 1, nullptr, records::kFieldNone},
    {"Word", 12, FieldKind::UInt16, 2, 1, nullptr, records::kFieldNone},
    {"Kind", 14, FieldKind::Enum16, 2, 1, nullptr, records::kFieldNone},
    {"Byte", 16, FieldKind::UInt8, 1, 1, nullptr, records::kFieldNone},
    {nullptr, 17, FieldKind::ReservedBytes, 3, 1, nullptr, records::kFieldNone},
    {"Name", 20, FieldKind::Text, 12, 1, nullptr, records::kFieldNone},
    {"Tags", 32, FieldKind::Text, 24, 3, nullptr, records::kFieldNone},
    {"When", 56, FieldKind::FileTime, 8, 1, nullptr, records::kFieldNone},
    {"Colors", 64, FieldKind::UInt8, 4, 4, nullptr, records::kFieldNone},
    {"Counts", 68, FieldKind::Int32, 8, 2, nullptr, records::kFieldNone},
    {"Words", 76, FieldKind::UInt16, 4, 2, nullptr, records::kFieldNone},
    {"Inner", 80, FieldKind::Nested, 12, 1, &kInner, records::kFieldNone},
    {"Hidden", 92, FieldKind::Int32, 4, 1, nullptr, records::kFieldWriteOnly},
    {"Blob", 96, FieldKind::Bytes, 4, 1, nullptr, records::kFieldNone},
    {nullptr, 100, FieldKind::ReservedText, 4, 1, nullptr, records::kFieldNone},
};
constexpr RecordDesc kSample{"Sample", 104, kFields, sizeof kFields / sizeof kFields[0], records::kRecordNone};
// Same fields and size as kSample, so a different result can come only from the record flag.
constexpr RecordDesc kWriteOnlySample{"WriteOnlySample", 104, kFields, sizeof kFields / sizeof kFields[0],
                                      records::kRecordWriteOnly};

// Little-endian bytes of an integer, for expected field contents.
inline std::string Le(uint64_t value, size_t width) {
  std::string bytes;
  // Lowest byte first: Le(0x80000000, 4) gives 00 00 00 80. Higher bits are dropped, and width may
  // be at most 8, since a 64-bit shift is undefined.
  for (size_t i = 0; i < width; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

}  // namespace sample
