// In-place rewriting of a record's fixed-width text fields between the two
// forms a text takes: blank-padded without a terminator (how a Visual Basic
// program lays out a fixed-length string member) and NUL-terminated within
// the width (how the server side reads and fills it). The record tables of
// the catalogue say where the text fields are; nothing else in a record is
// touched. Every operation leaves the thread's last-error code as it found
// it, so a failed server call's code survives the conversion back.
#pragma once

#include <cstdint>
#include <type_traits>

#include "records.h"
#include "zvwin.h"

namespace zvvb {

// Trims trailing white space and terminates the text within width (a text
// that fills the width keeps width - 1 characters); clears the rest of the
// field. Nothing happens for width <= 0.
void FieldToServer(char *field, int32_t width);

// Blank-pads a NUL-terminated text to the full width, the terminator
// included. A field with no NUL within width, or one that cannot be read,
// stays as it is.
void FieldToVb(char *field, int32_t width);

// Converts every text field of the record (reserved text runs included, each
// element of a text list by itself) and, at their offsets, every nested
// record, in table order. toServer nonzero: to server form; zero: back.
void ConvertRecord(const records::RecordDesc &desc, void *record, int32_t toServer);

// The catalogue description of record type R; null for a type that is no
// record.
template <typename R, typename = void>
struct RecordDescOf {
  static const records::RecordDesc *get() { return nullptr; }
};
template <typename R>
struct RecordDescOf<R, std::void_t<decltype(records::Describe<R>::recordSize)>> {
  static const records::RecordDesc *get() { return &records::describe<R>(); }
};
#ifdef _WIN32
// The platform's find-data record is catalogued under its own name.
template <>
struct RecordDescOf<::WIN32_FIND_DATAA> {
  static const records::RecordDesc *get() { return &records::describe<records::WIN32_FIND_DATAA>(); }
};
#endif

template <typename R>
void Convert(R *record, int32_t toServer) {
  ConvertRecord(*RecordDescOf<R>::get(), record, toServer);
}

}  // namespace zvvb
