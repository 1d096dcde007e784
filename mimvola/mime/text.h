// Small text helpers of the MIME code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mimvola {

// True when text begins with prefix, ignoring case (over prefix's length).
bool StartsNoCase(const char *text, const char *prefix);
bool EqualsNoCase(const char *a, const char *b);
// True when the first n characters of a and b agree, ignoring ASCII case;
// stops at the first difference, so a shorter text is safe to pass.
inline bool SameNoCase(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char x = a[i], y = b[i];
    if (x != y && ((x | 0x20) != (y | 0x20) || static_cast<unsigned char>((x | 0x20) - 'a') > 'z' - 'a')) return false;
  }
  return true;
}
// True when text begins with prefix, ignoring ASCII case.
inline bool BeginsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameNoCase(text.data(), prefix.data(), prefix.size());
}
// Subtypes agree, ignoring case and trailing blanks and TABs ("plain " is
// plain).
bool SameSubtype(const char *subtype, const char *wanted);
// Skips leading blanks and TABs.
const char *SkipBlanks(const char *text);
std::string_view SkipBlanks(std::string_view text);
// Without leading and trailing white space.
std::string Trimmed(const std::string &text);
// True when text is empty or white space alone (what Trimmed leaves empty).
bool IsWhiteSpace(std::string_view text);
// Offset of the first c in text; 0 when c does not occur or stands first.
size_t CharOffset(std::string_view text, char c);
// Trims buffer; when it then begins with '"', drops that quote and a last
// one and trims again (true). The buffer holds the result either way.
bool UnquoteBuffer(std::string &buffer);

}  // namespace mimvola
