// Text conversions of the Win32 subset.
#include "zvwin.h"

extern "C" {

// One UTF-16 unit becomes one byte, so the size needed is simply the unit count, and a buffer that
// is too small is refused before anything is written to it.
int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int wideLength, LPSTR out, int outSize, LPCSTR defaultChar,
                        BOOL *usedDefault) {
  if (!wide || outSize < 0 || (outSize > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int length = wideLength;
  if (length < 0) {
    length = 0;
    while (wide[length]) ++length;
    ++length;  // the terminator is converted too
  }
  if (usedDefault) *usedDefault = FALSE;
  if (outSize == 0) return length;
  if (outSize < length) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const char fallback = defaultChar && *defaultChar ? *defaultChar : '?';
  for (int i = 0; i < length; ++i) {
    if (wide[i] < 0x100) {
      out[i] = static_cast<char>(wide[i]);
    } else {
      out[i] = fallback;
      if (usedDefault) *usedDefault = TRUE;
    }
  }
  return length;
}

LPSTR CharLowerA(LPSTR text) {
  if (!text) return text;
  for (unsigned char *p = reinterpret_cast<unsigned char *>(text); *p; ++p) {
    // Both ranges lie 32 below their small letters: 0xC4 becomes 0xE4. In Latin-1, 0xD7 is the
    // multiplication sign, a non-letter inside the capitals' range, so it stays.
    if ((*p >= 'A' && *p <= 'Z') || (*p >= 0xC0 && *p <= 0xDE && *p != 0xD7)) *p = static_cast<unsigned char>(*p + 32);
  }
  return text;
}

}  // extern "C"
