// Small text helpers of the MIME code.
#pragma once

#include <cstddef>
#include <string>

namespace mimvola {

// True when text begins with prefix, ignoring case (over prefix's length).
bool StartsNoCase(const char *text, const char *prefix);
bool EqualsNoCase(const char *a, const char *b);
// Skips leading blanks and TABs.
const char *SkipBlanks(const char *text);
// Without leading and trailing white space.
std::string Trimmed(const std::string &text);
// Offset of the first c in text; 0 when c does not occur or stands first.
size_t CharOffset(const char *text, char c);
// Trims buffer; when it then begins with '"', drops that quote and a last
// one and trims again (true). The buffer holds the result either way.
bool UnquoteBuffer(std::string &buffer);

}  // namespace mimvola
