/*
 * Turns a procedure's argument array into request bytes and reply bytes back into caller memory,
 * walking the parameter table in order so that the table alone decides the wire layout. The
 * arguments must be checked first, because the encoder and decoder follow pointers and use counts
 * as they find them. The request is then sized, encoded into a buffer of that size, and the reply
 * decoded with the same arguments. Nothing is kept between these steps except what the caller
 * passes in.
 */
#include "message.h"

#include <cstring>

namespace zvrig {

namespace {

bool byReference(Form form) { return form != Form::InLong; }

// Relies on the count having passed checkArguments: a value of -1 would turn into 4294967295 here.
uint32_t countOf(const Param &param, const Arg *args) {
  return static_cast<uint32_t>(args[param.countParam].value);
}

const uint8_t *bytesOf(const Arg &arg) { return static_cast<const uint8_t *>(arg.pointer); }

}  // namespace

uint32_t checkArguments(const Procedure &procedure, const Arg *args) {
  // Pointers get a pass of their own before the counts, so a null pointer yields 1780 even when an
  // earlier array has a negative count.
  for (uint8_t i = 0; i < procedure.paramCount; ++i)
    if (byReference(procedure.params[i].form) && args[i].pointer == nullptr) return kStatusNullRef;
  for (uint8_t i = 0; i < procedure.paramCount; ++i) {
    const Param &param = procedure.params[i];
    if (param.countParam >= 0 && args[param.countParam].value < 0) return kStatusInvalidParameter;
  }
  return kStatusOk;
}

uint32_t requestLength(const Procedure &procedure, const Arg *args, RecordResolver resolve, uint32_t *length) {
  // Counting starts where the real writer starts, so both walks pad at the same positions and
  // reach the same length.
  Writer sizing = Writer::counting(kContextHandleSize);
  const uint32_t status = encodeRequest(procedure, args, resolve, sizing);
  // Overflow is tested before the status because encodeRequest reports it as 1783, while a request
  // too large to send has to come back as 87.
  if (sizing.overflowed() || sizing.position() > UINT32_MAX) return kStatusInvalidParameter;
  if (status != kStatusOk) return status;
  *length = static_cast<uint32_t>(sizing.position());
  return kStatusOk;
}

uint32_t encodeRequest(const Procedure &procedure, const Arg *args, RecordResolver resolve, Writer &out) {
  for (uint8_t i = 0; i < procedure.paramCount; ++i) {
    const Param &param = procedure.params[i];
    const Arg &arg = args[i];
    switch (param.form) {
      case Form::InLong:
        out.align(4);
        out.u32(static_cast<uint32_t>(arg.value));
        break;
      case Form::InString: {
        const char *text = static_cast<const char *>(arg.pointer);
        // A string goes as maximum length, offset and actual length, then its characters, with the
        // NUL counted: "abc" sends 4, 0, 4 and four bytes.
        const uint32_t length = static_cast<uint32_t>(std::strlen(text) + 1);
        out.align(4);
        out.u32(length);
        out.u32(0);
        out.u32(length);
        out.bytes(text, length);
        break;
      }
      case Form::InRecord:
      case Form::InOutRecord: {
        const uint32_t status = encodeRecord(out, *resolve(param.record), bytesOf(arg));
        if (status != kStatusOk) return status;
        break;
      }
      case Form::InLongArray: {
        // The byte size is computed in 64 bits, since 0x40000000 elements times 4 would wrap to 0
        // in 32.
        const uint32_t count = countOf(param, args);
        out.align(4);
        out.u32(count);
        // Little-endian in memory as on the wire: the values go as one block.
        out.bytes(arg.pointer, uint64_t(count) * 4);
        break;
      }
      case Form::InByteArray: {
        const uint32_t count = countOf(param, args);
        out.align(4);
        out.u32(count);
        out.bytes(arg.pointer, count);
        break;
      }
      default:  // [out] only
        break;
    }
  }
  return out.overflowed() ? kStatusBadStubData : kStatusOk;
}

uint32_t decodeReply(const Procedure &procedure, const Arg *args, RecordResolver resolve, Reader &in) {
  for (uint8_t i = 0; i < procedure.paramCount; ++i) {
    const Param &param = procedure.params[i];
    const Arg &arg = args[i];
    uint8_t *target = static_cast<uint8_t *>(arg.pointer);
    switch (param.form) {
      case Form::OutLong: {
        uint32_t v;
        if (!in.u32(&v)) return kStatusBadStubData;
        std::memcpy(target, &v, 4);
        break;
      }
      case Form::OutRecord:
      case Form::InOutRecord: {
        const uint32_t status = decodeRecord(in, *resolve(param.record), target);
        if (status != kStatusOk) return status;
        break;
      }
      case Form::OutLongArray:
      case Form::OutByteArray: {
        const uint32_t count = countOf(param, args);
        uint32_t received;
        if (!in.u32(&received) || received > count) return kStatusBadStubData;
        if (param.form == Form::OutByteArray) {
          if (!in.bytes(target, received)) return kStatusBadStubData;
          // Leaves the switch, not the loop. Bytes have no byte order and go as one block; the
          // longs below are read singly so that the reader can convert each.
          break;
        }
        // Testing the whole array first keeps a short reply from writing part of it, and makes the
        // reads in the loop certain to succeed.
        if (!in.has(uint64_t(received) * 4)) return kStatusBadStubData;
        for (uint32_t k = 0; k < received; ++k) {
          uint32_t v;
          in.u32(&v);
          std::memcpy(target + 4 * size_t(k), &v, 4);
        }
        break;
      }
      case Form::OutRecordArray: {
        const records::RecordDesc &record = *resolve(param.record);
        const uint32_t count = countOf(param, args);
        uint32_t received;
        if (!in.u32(&received) || received > count) return kStatusBadStubData;
        // An empty array ends at its count: aligning here could demand padding that the reply does
        // not have.
        if (received == 0) break;
        if (!in.align(wireAlignment(record)) || !in.has(uint64_t(received) * wireSize(record)))
          return kStatusBadStubData;
        for (uint32_t k = 0; k < received; ++k) {
          // Memory advances by the record's memory size, which can exceed its wire size: 320
          // against 318 for the find data.
          const uint32_t status = decodeRecord(in, record, target + size_t(k) * record.size);
          if (status != kStatusOk) return status;
        }
        break;
      }
      case Form::OutNames: {
        const uint32_t count = countOf(param, args);
        uint32_t received, width;
        if (!in.u32(&received) || !in.u32(&width)) return kStatusBadStubData;
        // Fewer names than asked for are accepted, but the width must match exactly, because it is
        // also the spacing of the names in the caller's array.
        if (received > count || width != param.nameWidth) return kStatusBadStubData;
        if (!in.bytes(target, uint64_t(received) * width)) return kStatusBadStubData;
        break;
      }
      default:  // [in] only
        break;
    }
  }
  uint32_t status;
  if (!in.u32(&status)) return kStatusBadStubData;
  return status;
}

}  // namespace zvrig
