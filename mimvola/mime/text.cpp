#include "text.h"

#include <cctype>
#include <cstring>

#include "core_util.h"

namespace mimvola {

namespace {
// tolower is undefined for negative values other than EOF, so bytes above 0x7F go through unsigned
// char first.
int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }
}  // namespace

bool StartsNoCase(const char *text, const char *prefix) {
  for (; *prefix; ++text, ++prefix)
    if (!*text || Lower(*text) != Lower(*prefix)) return false;
  return true;
}

bool EqualsNoCase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (Lower(*a) != Lower(*b)) return false;
  // At least one text has ended here; they are equal only if both have, so "text" and "text/"
  // differ.
  return *a == *b;
}

bool SameSubtype(const char *subtype, const char *wanted) {
  auto length = [](const char *text) {
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    return n;
  };
  const size_t n = length(subtype);
  // Equal lengths come first, which keeps SameNoCase within both texts.
  return n == length(wanted) && SameNoCase(subtype, wanted, n);
}

const char *SkipBlanks(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

std::string_view SkipBlanks(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && (text[n] == ' ' || text[n] == '\t')) ++n;
  return text.substr(n);
}

bool IsWhiteSpace(std::string_view text) {
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Trimmed(const std::string &text) {
  std::string trimmed = text;
  TrimString(trimmed);
  return trimmed;
}

size_t CharOffset(std::string_view text, char c) {
  const size_t at = text.find(c);
  return at == std::string_view::npos ? 0 : at;
}

bool UnquoteBuffer(std::string &buffer) {
  buffer = Trimmed(buffer);
  if (buffer.empty() || buffer[0] != '"') return false;
  buffer.erase(0, 1);
  // A lone quote is already empty here, and a missing closing quote still gives true.
  if (!buffer.empty() && buffer.back() == '"') buffer.pop_back();
  buffer = Trimmed(buffer);
  return true;
}

}  // namespace mimvola
