// Results for Visual Basic: server texts as byte-string BSTRs and lists as
// one-dimensional arrays (lower bound 1) in the module's one result array,
// handed back by reference inside a variant.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstdint>

namespace zvvb {

// The n text bytes unwidened, in (n + 1) / 2 characters: an odd n takes the
// byte after the text (its NUL) along.
BSTR ByteStringBstr(const char *text, uint32_t n);
// Up to the first NUL within size; text[size] must be readable.
BSTR ByteStringBstrOf(const char *text, uint32_t size);

// The array the last array export built; never destroyed here.
extern SAFEARRAY *ResultArray;

// count names of stride bytes each into ResultArray as BSTRs; result becomes
// a reference to it (VT_BYREF | VT_ARRAY | VT_BSTR), or stays as it was when
// the array cannot be made.
void BuildNameArray(VARIANT *result, const char *names, uint32_t stride, int32_t count);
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

// A text with a reported length that may not fit at first (GetText's form):
// one try with Size - 1 bytes, one more with the size the library asked for.
typedef BOOL (*LengthTextFn)(void *context, LPSTR buffer, DWORD size, DWORD *length);
BSTR LengthText(uint32_t size, LengthTextFn fill, void *context);

// A text whose size is passed by reference and grown in 1,024-byte steps
// while the library answers 122 (the profile calls).
typedef BOOL (*GrowingTextFn)(void *context, LPSTR buffer, DWORD *size);
BSTR GrowingText(GrowingTextFn fill, void *context);

// -1 unless the host program is a Windows GUI image; 0 for one.
int32_t IsNonGuiHost();

}  // namespace zvvb
