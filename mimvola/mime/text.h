// Small text helpers of the MIME code.
#pragma once

#include <cstddef>
#include <string>

namespace mimvola {

// True when text begins with prefix, ignoring case (over prefix's length).
bool StartsNoCase(const char *text, const char *prefix);
bool EqualsNoCase(const char *a, const char *b);
// First position in text at which pattern stands, ignoring case; NULL when
// either is NULL or empty or there is none.
const char *FindNoCase(const char *text, const char *pattern);
// Skips leading blanks and TABs.
const char *SkipBlanks(const char *text);
// Without leading and trailing white space.
std::string Trimmed(const std::string &text);
// Removes the CR and LF characters at the end.
void StripLineEnd(std::string &text);
// Offset of the first c in text; 0 when c does not occur or stands first.
size_t CharOffset(const char *text, char c);
// Trims buffer; when it then begins with '"', drops that quote and a last
// one and trims again (true). The buffer holds the result either way.
bool UnquoteBuffer(std::string &buffer);
// Length of the field name when line opens a header field, else 0.
int FieldNameLength(const char *line);

}  // namespace mimvola
