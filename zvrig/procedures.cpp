/*
 * Builds the constant procedure table from procedures.def, which is included once for the bare
 * numbers and once for the entries. Callers index the table by procedure number, so an entry's
 * position has to equal its number, and the first inclusion lets the compiler prove that. The
 * short constants and functions supply the vocabulary in which the list writes its parameter
 * forms.
 */
#include "procedures.h"

#include "parameter_lists.h"

namespace zvrig {

namespace {

// The wire forms as procedures.def writes them.
constexpr Param inLong{Form::InLong};
constexpr Param inString{Form::InString};
constexpr Param outLong{Form::OutLong};
constexpr Param in(WireRecord r) { return {Form::InRecord, r}; }
constexpr Param out(WireRecord r) { return {Form::OutRecord, r}; }
constexpr Param inOut(WireRecord r) { return {Form::InOutRecord, r}; }
constexpr Param outRecords(WireRecord r, int8_t count) { return {Form::OutRecordArray, r, count}; }
constexpr Param inLongs(int8_t count) { return {Form::InLongArray, WireRecord::None, count}; }
constexpr Param outLongs(int8_t count) { return {Form::OutLongArray, WireRecord::None, count}; }
constexpr Param inBytes(int8_t count) { return {Form::InByteArray, WireRecord::None, count}; }
constexpr Param outBytes(int8_t count) { return {Form::OutByteArray, WireRecord::None, count}; }
constexpr Param names(int8_t count, uint16_t width) { return {Form::OutNames, WireRecord::None, count, width}; }

using W = WireRecord;

constexpr uint32_t kListedNumbers[] = {
#define ZV_PROCEDURE(number, ...) number,
#include "procedures.def"
};

constexpr bool listedByNumber() {
  // A list numbered 0, 2, 1 fails at i = 1 and stops the build.
  for (uint32_t i = 0; i < kProcedureCount; ++i)
    if (kListedNumbers[i] != i) return false;
  return true;
}
static_assert(listedByNumber(), "procedures.def lists each procedure once, by number from 0");

}  // namespace

#define ZV_FORM(kind, form, type, name) form,
#define ZV_ONE(kind, form, type, name) +1
// The count is a sum: two parameters expand to 0 +1 +1, and an empty list leaves 0.
#define ZV_PROCEDURE(number, name, rule, ...) \
  {#name, 0 ZV_EACH(ZV_ONE, __VA_ARGS__), {ZV_EACH(ZV_FORM, __VA_ARGS__)}},
const Procedure kProcedures[kProcedureCount] = {
#include "procedures.def"
};
#undef ZV_FORM
#undef ZV_ONE

}  // namespace zvrig
