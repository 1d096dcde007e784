/*
 * Turns records into NDR request bytes, and reply bytes back into records. encodeRecord and
 * decodeRecord align first, then either copy the record as one block or walk its field table, and
 * a nested record re-enters the same two functions. Writer and Reader hold the position and a
 * failure flag that is never cleared here. The encoding statuses cover enumeration range only, so
 * a caller has to test overflowed() as well.
 */
#include "wire.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zvrig {

using records::FieldDesc;
using records::FieldKind;
using records::RecordDesc;

void Writer::align(size_t n) {
  // The outer modulo turns a full step into none: with n = 4, position 5 gives 3, while position 8
  // gives 4 % 4 = 0. The pad is then zeroed, so stale buffer bytes are not sent.
  const size_t pad = (n - at_ % n) % n;
  if (uint8_t *p = room(pad)) std::memset(p, 0, pad);
}

// Null means either no space or no buffer, so callers skip the copy, and overflowed_ tells the two
// apart. When only counting, the position still advances. Testing at_ > limit first keeps limit -
// at_ from wrapping when the start position lies beyond the capacity.
uint8_t *Writer::room(uint64_t n) {
  const size_t limit = buffer_ != nullptr ? capacity_ : SIZE_MAX;
  if (overflowed_ || at_ > limit || n > limit - at_) {
    overflowed_ = true;
    return nullptr;
  }
  uint8_t *p = buffer_ != nullptr ? buffer_ + at_ : nullptr;
  at_ += static_cast<size_t>(n);
  return p;
}

void Writer::bytes(const void *data, uint64_t n) {
  if (uint8_t *p = room(n)) std::memcpy(p, data, static_cast<size_t>(n));
}

// Low byte first on any host: 0x1234 goes out as 34 12. Nothing is aligned here, unlike in
// Reader::u16, so encodeField calls align before it.
void Writer::u16(uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  bytes(b, 2);
}

void Writer::u32(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  bytes(b, 4);
}

bool Reader::align(size_t n) {
  const size_t pad = (n - at_ % n) % n;
  if (!has(pad)) {
    failed_ = true;
    return false;
  }
  at_ += pad;
  return true;
}

bool Reader::bytes(void *out, uint64_t n) {
  if (!has(n)) {
    failed_ = true;
    return false;
  }
  // An empty read may come with a null data_, which memcpy must not be given even for zero bytes.
  if (n != 0) std::memcpy(out, data_ + at_, static_cast<size_t>(n));
  // The position moves only after has() has passed, so it never exceeds length_ and the
  // subtraction in has() cannot wrap.
  at_ += static_cast<size_t>(n);
  return true;
}

bool Reader::u16(uint16_t *v) {
  uint8_t b[2];
  if (!align(2) || !bytes(b, 2)) return false;
  *v = swap_ ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
  return true;
}

bool Reader::u32(uint32_t *v) {
  uint8_t b[4];
  if (!align(4) || !bytes(b, 4)) return false;
  // Reversing the bytes lets one expression serve both orders: 00 00 01 02 becomes 02 01 00 00,
  // read as 258.
  if (swap_) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
  *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

namespace {

// Enum32 counts as 4 here although its value travels in two bytes: the record starts on a 4-byte
// boundary, and encodeField then aligns the value itself to 2.
size_t fieldAlignment(const FieldDesc &f) {
  switch (f.kind) {
    case FieldKind::Int32:
    case FieldKind::Bool32:
    case FieldKind::Enum32:
    case FieldKind::FileTime:
      return 4;
    case FieldKind::UInt16:
    case FieldKind::Enum16:
      return 2;
    case FieldKind::Nested:
      return wireAlignment(*f.nested);
    default:
      return 1;
  }
}

// An enumeration or padding anywhere inside makes a record complex.
bool walkedByMember(const RecordDesc &record) {
  for (const FieldDesc &f : record) {
    // Enum16 keeps its width but still needs the walk, because a block copy would skip its range
    // check.
    if (f.kind == FieldKind::Enum32 || f.kind == FieldKind::Enum16 || f.kind == FieldKind::Padding) return true;
    if (f.kind == FieldKind::Nested && walkedByMember(*f.nested)) return true;
  }
  return false;
}

// The end of the last member that is sent.
size_t fieldsEnd(const RecordDesc &record) {
  size_t end = 0;
  for (const FieldDesc &f : record)
    if (f.kind != FieldKind::Padding) end = std::max<size_t>(end, f.offset + f.width);
  return end;
}

uint32_t encodeFields(Writer &out, const RecordDesc &record, const uint8_t *memory);
uint32_t decodeFields(Reader &in, const RecordDesc &record, uint8_t *memory);

uint32_t encodeField(Writer &out, const FieldDesc &f, const uint8_t *memory) {
  if (f.kind == FieldKind::Padding) return kStatusOk;  // never sent
  const uint8_t *at = memory + f.offset;
  const size_t element = f.elementWidth();
  for (uint32_t i = 0; i < f.count; ++i, at += element) {
    switch (f.kind) {
      case FieldKind::Int32:
      case FieldKind::Bool32: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        out.align(4);
        out.u32(v);
        break;
      }
      case FieldKind::FileTime: {
        uint32_t v[2];
        std::memcpy(v, at, 8);
        out.align(4);
        out.u32(v[0]);
        out.u32(v[1]);
        break;
      }
      case FieldKind::Enum32: {
        int32_t v;
        std::memcpy(&v, at, 4);
        // Tested before narrowing, since 65537 would otherwise go out as 1.
        if (v < 0 || v > 32767) return kStatusEnumRange;
        out.align(2);
        out.u16(static_cast<uint16_t>(v));
        break;
      }
      case FieldKind::Enum16:
      case FieldKind::UInt16: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        if (f.kind == FieldKind::Enum16 && v > 32767) return kStatusEnumRange;
        out.align(2);
        out.u16(v);
        break;
      }
      case FieldKind::Nested: {
        const uint32_t status = encodeRecord(out, *f.nested, at);
        if (status != kStatusOk) return status;
        break;
      }
      default:  // characters and bytes: the whole run at once
        // width covers the whole run, so returning on the first pass keeps the loop from sending
        // it count times.
        out.bytes(at, f.width);
        return kStatusOk;
    }
  }
  return kStatusOk;
}

uint32_t decodeField(Reader &in, const FieldDesc &f, uint8_t *memory) {
  if (f.kind == FieldKind::Padding) return kStatusOk;  // left as it was
  uint8_t *at = memory + f.offset;
  const size_t element = f.elementWidth();
  for (uint32_t i = 0; i < f.count; ++i, at += element) {
    switch (f.kind) {
      case FieldKind::Int32:
      case FieldKind::Bool32: {
        uint32_t v;
        if (!in.u32(&v)) return kStatusBadStubData;
        std::memcpy(at, &v, 4);
        break;
      }
      case FieldKind::FileTime: {
        uint32_t v[2];
        if (!in.u32(&v[0]) || !in.u32(&v[1])) return kStatusBadStubData;
        std::memcpy(at, v, 8);
        break;
      }
      case FieldKind::Enum32: {
        uint16_t v;
        if (!in.u16(&v)) return kStatusBadStubData;
        if (v > 32767) return kStatusEnumRange;
        // Widening first lets the copy set all four bytes of the member, not just two.
        const int32_t wide = v;
        std::memcpy(at, &wide, 4);
        break;
      }
      case FieldKind::Enum16:
      case FieldKind::UInt16: {
        uint16_t v;
        if (!in.u16(&v)) return kStatusBadStubData;
        if (f.kind == FieldKind::Enum16 && v > 32767) return kStatusEnumRange;
        std::memcpy(at, &v, 2);
        break;
      }
      case FieldKind::Nested: {
        const uint32_t status = decodeRecord(in, *f.nested, at);
        if (status != kStatusOk) return status;
        break;
      }
      default:
        return in.bytes(at, f.width) ? kStatusOk : kStatusBadStubData;
    }
  }
  return kStatusOk;
}

uint32_t encodeFields(Writer &out, const RecordDesc &record, const uint8_t *memory) {
  for (const FieldDesc &f : record) {
    const uint32_t status = encodeField(out, f, memory);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

uint32_t decodeFields(Reader &in, const RecordDesc &record, uint8_t *memory) {
  for (const FieldDesc &f : record) {
    // Fields decoded before a failure stay written, so after an error the record may be partly
    // overwritten.
    const uint32_t status = decodeField(in, f, memory);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

}  // namespace

size_t wireAlignment(const RecordDesc &record) {
  size_t alignment = 1;
  for (const FieldDesc &f : record) alignment = std::max(alignment, fieldAlignment(f));
  return alignment;
}

size_t wireSize(const RecordDesc &record) { return fieldsEnd(record); }

// The size test catches trailing padding that has no table entry: a record of 8 bytes whose
// members end at 6 must not be copied whole.
bool isPlain(const RecordDesc &record) { return !walkedByMember(record) && fieldsEnd(record) == record.size; }

uint32_t encodeRecord(Writer &out, const RecordDesc &record, const uint8_t *memory) {
  out.align(wireAlignment(record));
  if (isPlain(record)) {
    out.bytes(memory, record.size);
    return kStatusOk;
  }
  return encodeFields(out, record, memory);
}

uint32_t decodeRecord(Reader &in, const RecordDesc &record, uint8_t *memory) {
  if (!in.align(wireAlignment(record))) return kStatusBadStubData;
  // A block copy cannot reorder bytes, so a big-endian reply is walked even when the record is
  // plain.
  if (isPlain(record) && !in.swapping()) return in.bytes(memory, record.size) ? kStatusOk : kStatusBadStubData;
  return decodeFields(in, record, memory);
}

}  // namespace zvrig
