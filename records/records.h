// The server's fixed-layout records: one C++ struct per record type, each
// with a static_assert on every offset, width and size, and the field
// description table records::describe<R>() that the converters walk.
//
// Everything is generated from the X-macro lists that catalogue/catalogue.def
// gathers (its opening comment lists the macros). To do something once per
// record, define ZV_EACH_RECORD(R) and include catalogue/each_record.inc.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field_kind.h"
#include "zvwin.h"

namespace records {

// The member type of a field.
template <FieldKind K, size_t Width, size_t Count, typename Nested>
struct MemberOf;

// Gives the C++ type of one element. Only the kinds specialised below are complete, so a kind that
// reaches the general MemberOf without an entry here stops the compilation instead of getting a
// guessed width.
template <FieldKind K> struct ScalarOf;
template <> struct ScalarOf<FieldKind::Int32> { using type = int32_t; };
// Bool32 and Enum32 share int32_t with Int32, so the struct cannot tell them apart. Code that
// treats them differently has to look at the kind in the field table.
template <> struct ScalarOf<FieldKind::Bool32> { using type = int32_t; };
template <> struct ScalarOf<FieldKind::Enum32> { using type = int32_t; };
template <> struct ScalarOf<FieldKind::UInt16> { using type = uint16_t; };
template <> struct ScalarOf<FieldKind::Enum16> { using type = uint16_t; };
template <> struct ScalarOf<FieldKind::UInt8> { using type = uint8_t; };
// FILETIME is two 32-bit halves and so aligns to 4. A 64-bit integer could ask for 8 and push the
// following offsets away from the lists.
template <> struct ScalarOf<FieldKind::FileTime> { using type = FILETIME; };

template <typename Element, size_t Count>
struct ListOf { using type = Element[Count]; };
// A count of 1 gives the plain element, not an array of one, so a single value can be assigned and
// read directly.
template <typename Element>
struct ListOf<Element, 1> { using type = Element; };

template <FieldKind K, size_t Width, size_t Count, typename Nested>
struct MemberOf { using type = typename ListOf<typename ScalarOf<K>::type, Count>::type; };
// Width is that of the whole field, so one text takes Width / Count. A list of 640 bytes with
// count 10 becomes char[10][64]: ten texts of 64 bytes, each with its own terminator if it has
// one.
template <size_t Width, size_t Count, typename Nested>
struct MemberOf<FieldKind::Text, Width, Count, Nested> { using type = typename ListOf<char[Width / Count], Count>::type; };
// The array takes the whole width whatever the count is, because bytes are not split into
// elements.
template <size_t Width, size_t Count, typename Nested>
struct MemberOf<FieldKind::Bytes, Width, Count, Nested> { using type = uint8_t[Width]; };
// Width plays no part in the type here. The sizeof assertion below is what ties it to the nested
// struct's size times the count.
template <size_t Width, size_t Count, typename Nested>
struct MemberOf<FieldKind::Nested, Width, Count, Nested> { using type = typename ListOf<Nested, Count>::type; };
template <size_t Width, size_t Count, typename Nested>
struct MemberOf<FieldKind::ReservedText, Width, Count, Nested> { using type = char[Width]; };
template <size_t Width, size_t Count, typename Nested>
struct MemberOf<FieldKind::ReservedBytes, Width, Count, Nested> { using type = uint8_t[Width]; };
template <size_t Width, size_t Count, typename Nested>
struct MemberOf<FieldKind::Padding, Width, Count, Nested> { using type = uint8_t[Width]; };

// The description of record type R (specialised for every catalogue record).
template <typename R>
struct Describe;
// A field whose nested type is void gets a null pointer from this, so one ZV_FIELD expansion can
// build the table row for nested and plain fields alike.
template <>
struct Describe<void> { static constexpr const RecordDesc *pointer = nullptr; };

// The reference is to a static constexpr object, so it stays valid for the whole program and can
// be kept as a pointer. R must be a catalogue record.
template <typename R>
constexpr const RecordDesc &describe() { return *Describe<R>::pointer; }

// The structs.
#define ZV_RECORD_BEGIN(R, size, flags) struct R {
// A nested record is a member by value and needs a complete type, so a record must come later in
// the lists than the records it contains.
#define ZV_FIELD(R, key, offset, kind, width, count, nested, flags) \
  typename MemberOf<FieldKind::kind, width, count, nested>::type key;
// The name is pasted from the offset: a run at 68 becomes reserved68. The offset therefore has to
// be one literal token, since an expression such as 64+4 would not form a name.
#define ZV_RESERVED(R, offset, kind, width) typename MemberOf<FieldKind::kind, width, 1, void>::type reserved##offset;
#define ZV_RECORD_END(R) \
  }                      \
  ;
#include "catalogue/catalogue.def"

// Every offset, width and size as the lists give them; a failure names the
// record, the field and the list's value.
#define ZV_RECORD_BEGIN(R, size, flags) static_assert(sizeof(R) == (size), #R ": the struct is not " #size " bytes");
// Width is checked against the type made from kind and count: three Int32 must be given as 12. A
// gap between two fields can still pass, because each is compared with its own offset only; the
// tiling test in catalogue_test.cpp finds gaps.
#define ZV_FIELD(R, key, offset, kind, width, count, nested, flags)                                        \
  static_assert(offsetof(R, key) == (offset), #R "." #key ": not at offset " #offset);                    \
  static_assert(sizeof(R::key) == (width), #R "." #key ": its kind and count do not take " #width " bytes");
#define ZV_RESERVED(R, offset, kind, width)                                                                  \
  static_assert(offsetof(R, reserved##offset) == (offset), #R ": the reserved run is not at offset " #offset); \
  static_assert(sizeof(R::reserved##offset) == (width), #R ": the reserved run at " #offset " is not " #width " bytes");
#include "catalogue/catalogue.def"

#ifdef _WIN32
// The find-data record is the platform's own; it must not drift from it.
static_assert(sizeof(WIN32_FIND_DATAA) == sizeof(::WIN32_FIND_DATAA), "WIN32_FIND_DATAA: size differs from the platform's");
// Inside this namespace the unqualified name is the catalogue's struct and the one with leading
// colons is the platform's.
#define ZV_PLATFORM_MEMBER(m)                                                                   \
  static_assert(offsetof(WIN32_FIND_DATAA, m) == offsetof(::WIN32_FIND_DATAA, m) &&             \
                    sizeof(WIN32_FIND_DATAA::m) == sizeof(::WIN32_FIND_DATAA::m),               \
                "WIN32_FIND_DATAA." #m ": offset or width differs from the platform's");
// The members take 4 + 24 + 16 + 260 + 14 = 318 bytes, which alignment rounds up to 320. The size
// check alone would miss a last member that is a byte or two off, so each one is compared.
ZV_PLATFORM_MEMBER(dwFileAttributes)
ZV_PLATFORM_MEMBER(ftCreationTime)
ZV_PLATFORM_MEMBER(ftLastAccessTime)
ZV_PLATFORM_MEMBER(ftLastWriteTime)
ZV_PLATFORM_MEMBER(nFileSizeHigh)
ZV_PLATFORM_MEMBER(nFileSizeLow)
ZV_PLATFORM_MEMBER(dwReserved0)
ZV_PLATFORM_MEMBER(dwReserved1)
ZV_PLATFORM_MEMBER(cFileName)
ZV_PLATFORM_MEMBER(cAlternateFileName)
#undef ZV_PLATFORM_MEMBER
#endif

// The field tables.
#define ZV_RECORD_BEGIN(R, size, recordFlags)                               \
  template <>                                                               \
  struct Describe<R> {                                                      \
    static constexpr uint32_t recordSize = (size);                          \
    static constexpr uint32_t recordFlagBits = (recordFlags);               \
    static constexpr FieldDesc fields[] = {
#define ZV_FIELD(R, key, offset, kind, width, count, nested, flags) \
  {#key, (offset), FieldKind::kind, (width), (count), Describe<nested>::pointer, (flags)},
#define ZV_RESERVED(R, offset, kind, width) {nullptr, (offset), FieldKind::kind, (width), 1, nullptr, kFieldNone},
#define ZV_RECORD_END(R)                                                                              \
  }                                                                                                   \
  ;                                                                                                   \
  static constexpr RecordDesc record{#R, recordSize, fields, sizeof fields / sizeof fields[0], recordFlagBits}; \
  static constexpr const RecordDesc *pointer = &record;                                              \
  }                                                                                                   \
  ;
#include "catalogue/catalogue.def"

}  // namespace records
