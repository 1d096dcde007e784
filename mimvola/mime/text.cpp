#include "text.h"

#include <cctype>
#include <cstring>

namespace mimvola {

namespace {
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
  return *a == *b;
}

const char *FindNoCase(const char *text, const char *pattern) {
  if (!text || !pattern || !*text || !*pattern) return nullptr;
  for (const char *p = text; *p; ++p)
    if (StartsNoCase(p, pattern)) return p;
  return nullptr;
}

const char *SkipBlanks(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

std::string Trimmed(const std::string &text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

void StripLineEnd(std::string &text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
}

size_t CharOffset(const char *text, char c) {
  const char *p = std::strchr(text, c);
  return p ? static_cast<size_t>(p - text) : 0;
}

bool UnquoteBuffer(std::string &buffer) {
  buffer = Trimmed(buffer);
  if (buffer.empty() || buffer[0] != '"') return false;
  buffer.erase(0, 1);
  if (!buffer.empty() && buffer.back() == '"') buffer.pop_back();
  buffer = Trimmed(buffer);
  return true;
}

int FieldNameLength(const char *line) {
  if (!line || !*line) return 0;
  const char *colon = std::strchr(line, ':');
  if (!colon || colon == line) return 0;
  if (!std::isalnum(static_cast<unsigned char>(line[0]))) return 0;
  for (const char *p = line; p < colon; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 34 || c > 125) return 0;
  }
  return static_cast<int>(colon - line);
}

}  // namespace mimvola
