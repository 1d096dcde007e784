// NDR (little-endian, ASCII) forms of the configuration records, driven by
// the record catalogue's field tables. Pure functions over caller buffers:
// nothing is allocated and nothing throws, so they can run inside a
// structured-exception guard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field_kind.h"

namespace zvrig {

// Statuses the marshalling itself produces.
enum : uint32_t {
  kStatusOk = 0,
  kStatusInvalidParameter = 87,  // ERROR_INVALID_PARAMETER
  kStatusNullRef = 1780,      // RPC_X_NULL_REF_POINTER
  kStatusNullContext = 1775,  // RPC_X_SS_IN_NULL_CONTEXT
  kStatusEnumRange = 1781,    // RPC_X_ENUM_VALUE_OUT_OF_RANGE
  kStatusBadStubData = 1783,  // RPC_X_BAD_STUB_DATA
};

// Appends to a buffer; with no buffer it only counts, which sizes a request
// by the same walk that writes it. Positions are counted from the start of
// the message body, which alignment refers to. Sizes are 64-bit, so that a
// size product cannot wrap on a 32-bit build: what does not fit the buffer
// (or, counting, the address space) leaves the writer overflowed.
class Writer {
 public:
  Writer(uint8_t *buffer, size_t capacity, size_t start = 0) : buffer_(buffer), capacity_(capacity), at_(start) {}
  static Writer counting(size_t start = 0) { return Writer(nullptr, 0, start); }

  void align(size_t n);
  void bytes(const void *data, uint64_t n);
  void u16(uint16_t v);
  void u32(uint32_t v);

  size_t position() const { return at_; }
  bool overflowed() const { return overflowed_; }

 private:
  uint8_t *room(uint64_t n);
  uint8_t *buffer_;
  size_t capacity_;
  size_t at_;
  bool overflowed_ = false;
};

// Reads a reply; every read is bounds-checked, and a failed read leaves the
// reader failed (and reads nothing more). swap: the reply's integers are
// big-endian.
class Reader {
 public:
  Reader(const uint8_t *data, size_t length, bool swap = false) : data_(data), length_(length), swap_(swap) {}

  bool align(size_t n);
  bool has(uint64_t n) const { return !failed_ && length_ - at_ >= n; }
  bool bytes(void *out, uint64_t n);
  bool u16(uint16_t *v);
  bool u32(uint32_t *v);
  bool swapping() const { return swap_; }

  size_t position() const { return at_; }
  bool failed() const { return failed_; }

 private:
  const uint8_t *data_;
  size_t length_;
  size_t at_ = 0;
  bool swap_;
  bool failed_ = false;
};

// Alignment of a record on the wire: that of its widest member.
size_t wireAlignment(const records::RecordDesc &record);
// The bytes a record takes on the wire (its memory size less trailing padding).
size_t wireSize(const records::RecordDesc &record);
// A plain record's wire bytes equal its memory bytes: copied as one block.
bool isPlain(const records::RecordDesc &record);

// One record, aligned. encode reads the caller's record (1781 for an
// enumeration outside 0-32767); decode writes into it, widening enumerations
// and leaving trailing padding as it was (1783 for a short reply).
uint32_t encodeRecord(Writer &out, const records::RecordDesc &record, const uint8_t *memory);
uint32_t decodeRecord(Reader &in, const records::RecordDesc &record, uint8_t *memory);

}  // namespace zvrig
