// Results for Visual Basic: server texts as byte-string BSTRs and lists as
// one-dimensional arrays (lower bound 1) in the module's one result array,
// handed back by reference inside a variant.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace zvvb {

// Nothing here throws: memory that cannot be had gives the failure result
// (a null BSTR, an empty variant) with last error 8.

// The largest buffer a text is grown to for a library that answers 122, and
// the largest list buffer taken (more than any size a library takes can
// say).
constexpr uint32_t kLargestGrownText = 1u << 20;
constexpr uint64_t kLargestListBuffer = 0x7FFFFFFF;

// bytes from the heap (release with free), or null with last error 8.
char *AllocateBuffer(uint64_t bytes);

// The n text bytes unwidened, in (n + 1) / 2 characters: an odd n takes the
// byte after the text (its NUL) along.
BSTR ByteStringBstr(const char *text, uint32_t n);
// Up to the first NUL within size; text[size] must be readable.
BSTR ByteStringBstrOf(const char *text, uint32_t size);

// The array the last array export built; never destroyed here. Null after
// an array export that could not get its memory.
extern SAFEARRAY *ResultArray;

// count names of stride bytes each into ResultArray as BSTRs; result becomes
// a reference to it (VT_BYREF | VT_ARRAY | VT_BSTR), or stays as it was when
// the array cannot be made.
void BuildNameArray(VARIANT *result, const char *names, uint32_t stride, int32_t count);

// The buffer for a name list of bytes (release with free); null with last
// error 8, and ResultArray null, when it cannot be had or is larger than
// kLargestListBuffer.
char *ListBuffer(uint64_t bytes);

// A name list: count names of stride bytes from list(buffer) into the result
// array. A negative count gives the empty variant, a count of 0 the empty
// array, neither asking the list.
template <typename List>
VARIANT NameList(int64_t count, uint32_t stride, List list) {
  VARIANT result;
  VariantInit(&result);
  if (count < 0) return result;
  if (count == 0) {
    BuildNameArray(&result, nullptr, stride, 0);
    return result;
  }
  char *names = ListBuffer(static_cast<uint64_t>(count) * stride);
  if (!names) return result;
  if (list(names)) BuildNameArray(&result, names, stride, static_cast<int32_t>(count));
  free(names);
  return result;
}
// The same for a count the caller gave: a negative one is refused with last
// error 87, as the configuration client refuses it. (A negative count from
// the server's own count call keeps the last error that call left.)
template <typename List>
VARIANT CallerNameList(int32_t count, uint32_t stride, List list) {
  if (count >= 0) return NameList(count, stride, list);
  SetLastError(ERROR_INVALID_PARAMETER);
  VARIANT empty;
  VariantInit(&empty);
  return empty;
}
// count items (the low 32 bits of each) into ResultArray as VT_I4 variants;
// result becomes VT_BYREF | VT_ARRAY | VT_VARIANT. false when the array cannot be made.
bool BuildItemArray(VARIANT *result, const uint64_t *items, uint32_t count);

// A text of at most size - 1 bytes, NUL-terminated, from fill(buffer, size).
template <uint32_t Size, typename Fill>
BSTR FixedText(Fill fill) {
  char buffer[Size + 1];
  buffer[Size] = '\0';
  if (!fill(buffer, Size)) return nullptr;
  return ByteStringBstrOf(buffer, Size);
}

// An export over Function(values..., buffer, size) with a buffer of Size
// bytes: its parameters are the values, passed on unchanged.
template <auto Function, uint32_t Size, typename Values = void>
struct FixedTextCall;
template <typename... Args, BOOL(WINAPI *Function)(Args...), uint32_t Size>
struct FixedTextCall<Function, Size, void>
    : FixedTextCall<Function, Size, std::make_index_sequence<sizeof...(Args) - 2>> {};
template <typename... Args, BOOL(WINAPI *Function)(Args...), uint32_t Size, size_t... Value>
struct FixedTextCall<Function, Size, std::index_sequence<Value...>> {
  static BSTR call(std::tuple_element_t<Value, std::tuple<Args...>>... values) {
    return FixedText<Size>([&](LPSTR buffer, DWORD size) { return Function(values..., buffer, size); });
  }
};

// A text with a reported length that may not fit at first (GetText's form):
// one try with size - 1 bytes, one more with the size the library asked for
// (beyond kLargestGrownText: failure with 122).
typedef BOOL (*LengthTextFn)(void *context, LPSTR buffer, DWORD size, DWORD *length);
BSTR LengthText(uint32_t size, LengthTextFn fill, void *context);

// A text whose size is passed by reference and grown while the library
// answers 122 (the profile calls): to the size it asked for plus 1,024, and
// at least 1,024 more each round; past kLargestGrownText, failure with 122.
typedef BOOL (*GrowingTextFn)(void *context, LPSTR buffer, DWORD *size);
BSTR GrowingText(GrowingTextFn fill, void *context);

// -1 unless the host program is a Windows GUI image; 0 for one.
int32_t IsNonGuiHost();

}  // namespace zvvb
