/*
 * Trims, splits, compares and converts byte strings, some in the caller's writable buffer and some
 * as new std::string values. Several routines build on TrimString and StripLineEndInPlace. The
 * token routines look for delimiters through firstOf, and all but SplitOffToken ask trimming
 * whether the set holds a blank. A list is walked by passing the same rest string to TakeToken or
 * NextToken until it is used up, while CountTokens and GetToken work on a copy. No routine keeps
 * state of its own between calls, but letter case follows the C locale, or CharLowerA in
 * CapitalizeWordsInPlace.
 */
#include "string_util.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The set must not be null. An empty set gives false here and no match in firstOf, so the whole
// text is then one token.
bool trimming(const char *set) { return std::strchr(set, ' ') != nullptr; }

size_t firstOf(const std::string &text, const char *set) { return text.find_first_of(set); }

// Taking an unsigned char matters: toupper is undefined for the negative values that bytes above
// 127 have as plain char.
unsigned char upper(unsigned char c) { return static_cast<unsigned char>(std::toupper(c)); }

// Does not stop at a terminator, so the caller must have checked that both texts hold n
// characters.
bool equalNoCase(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (upper(static_cast<unsigned char>(a[i])) != upper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Unlike mapped, which turns null into an empty string, this needs a non-null text.
template <typename Map>
char *mapInPlace(char *text, Map map) {
  for (char *p = text; *p; ++p) *p = map(*p);
  return text;
}

// Both replacements happen in one look at each character, so a dot made from a blank is not turned
// into an underscore: "a.b c" becomes "a_b.c". An underscore already in the name passes unchanged
// and would decode to a dot.
char encodeDot(char c) { return c == '.' ? '_' : c == ' ' ? '.' : c; }
char decodeDot(char c) { return c == '.' ? ' ' : c == '_' ? '.' : c; }
char blankToDot(char c) { return c == ' ' ? '.' : c; }

template <typename Map>
std::string mapped(const char *text, Map map) {
  std::string result(text ? text : "");
  for (char &c : result) c = map(c);
  return result;
}

// Only a blank starts a word, so "o'neil-smith jr" becomes "O'neil-smith Jr". Letters inside a
// word are left as they are, which is why callers lower the text first.
void capitalize(char *text) {
  bool wordStart = true;
  for (char *p = text; *p; ++p) {
    if (wordStart && std::islower(static_cast<unsigned char>(*p))) *p = static_cast<char>(upper(static_cast<unsigned char>(*p)));
    wordStart = *p == ' ';
  }
}

}  // namespace

BOOL StripLineEnd(char *text) {
  if (!text) return FALSE;
  const size_t before = std::strlen(text);
  StripLineEndInPlace(text);
  // Stripping can only shorten the text, so a changed length is proof that something went.
  return std::strlen(text) != before;
}

BOOL StripLineEndString(std::string &text) {
  const size_t before = text.size();
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text.size() != before;
}

BOOL TrimIsEmpty(std::string &text) {
  TrimString(text);
  return text.empty();
}

void TrimLeadingBlanks(char *text) {
  if (!text) return;
  size_t skip = 0;
  while (text[skip] == ' ') ++skip;
  // Source and target overlap, which memmove allows and strcpy does not. The extra byte moves the
  // terminator along.
  if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void TrimTrailingBlanks(char *text) {
  if (!text) return;
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
}

void TrimBlanks(char *text) {
  TrimLeadingBlanks(text);
  TrimTrailingBlanks(text);
}

// Each cut works on what the earlier cuts left, so the text ends at whichever character of the set
// came first: "key = 1 ; a # b" with "#;" ends as "key = 1". A null set only strips the line end
// and the blanks.
BOOL CutAtAny(char *text, const char *set) {
  if (!text) return TRUE;
  StripLineEndInPlace(text);
  for (const char *c = set ? set : ""; *c; ++c)
    if (char *at = std::strchr(text, *c)) *at = '\0';
  TrimBlanks(text);
  return *text == '\0';
}

// Quotes need not pair up or match, and a run at either end goes whole. Quotes inside stay: 'it's'
// becomes it's.
void StripQuotes(char *text) {
  if (!text || !*text) return;
  size_t skip = 0;
  while (text[skip] == '"' || text[skip] == '\'') ++skip;
  if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
  size_t length = std::strlen(text);
  while (length > 0 && (text[length - 1] == '"' || text[length - 1] == '\'')) text[--length] = '\0';
}

// Without trimming, every delimiter adds a piece, so "a,,b" counts 3. With trimming, the remainder
// counts only if something is left, so "a  b " counts 2. The text is not trimmed before the first
// search, so a leading blank counts as an empty token.
int CountTokens(const char *text, const char *set) {
  std::string s(text ? text : "");
  const bool trim = trimming(set);
  size_t p = firstOf(s, set);
  if (p == std::string::npos) return s.empty() ? 0 : 1;
  int count = trim ? 0 : 1;
  do {
    ++count;
    s = s.substr(p + 1);
    if (trim) TrimString(s);
    p = firstOf(s, set);
  } while (p != std::string::npos);
  if (trim && !s.empty()) ++count;
  return count;
}

// An empty piece before a delimiter is still a token and gives TRUE: "a,,b" yields "a", "" and
// "b". FALSE comes once nothing is left.
BOOL TakeToken(std::string &rest, std::string &token, const char *set) {
  const bool trim = trimming(set);
  if (trim) TrimString(rest);
  const size_t p = firstOf(rest, set);
  if (p == std::string::npos) {
    token = rest;
    rest.clear();
    return !token.empty();
  }
  token = rest.substr(0, p);
  rest = rest.substr(p + 1);
  if (trim) TrimString(rest);
  return TRUE;
}

// An empty result can mean an empty piece as well as the end; callers that must tell them apart
// use TakeToken.
std::string NextToken(std::string &rest, const char *set) {
  std::string token;
  if (!TakeToken(rest, token, set)) return std::string();
  return token;
}

// Drops one piece per round and counts in k. For n = 3 in "a,b,c" two rounds leave "c", which the
// code after the loop counts as the third.
std::string GetToken(int n, const char *text, const char *set) {
  std::string s(text ? text : "");
  const bool trim = trimming(set);
  int k = 0;
  for (size_t p = firstOf(s, set); p != std::string::npos; p = firstOf(s, set)) {
    if (++k == n) return s.substr(0, p);
    s = s.substr(p + 1);
    if (trim) TrimString(s);
  }
  if (!s.empty()) ++k;
  return k == n ? s : std::string();
}

std::string SplitOffToken(std::string &rest, const char *set) {
  const size_t p = firstOf(rest, set);
  std::string token;
  if (p == std::string::npos) {
    // The token is still empty here, so the swap hands over the text and empties rest in one step.
    token.swap(rest);
    return token;
  }
  token = rest.substr(0, p);
  rest = rest.substr(p + 1);
  return token;
}

// The size must be at least 1. With size 4, "abcdef" first fills all four bytes, then the last is
// overwritten, leaving "abc" and a result of destination + 3.
char *CopyLineEnd(char *destination, int size, const char *source) {
  for (int i = 0; i < size; ++i) {
    if (source[i] == '\0' || source[i] == '\n') {
      destination[i] = '\0';
      return destination + i;
    }
    destination[i] = source[i];
  }
  destination[size - 1] = '\0';
  return destination + size - 1;
}

char *CopyLine(char *destination, int size, const char *source) {
  CopyLineEnd(destination, size, source);
  return destination;
}

// strncpy writes no terminator when the source has n or more characters, and fills with zeros up
// to n when it is shorter.
char *CopyBounded(char *destination, const char *source, size_t n) {
  std::strncpy(destination, source, n);
  destination[n] = '\0';
  return destination;
}

// The buffer needs count + 1 bytes; a negative count gives an empty text.
char *FillChars(char *buffer, char c, int count) {
  if (count < 0) count = 0;
  std::memset(buffer, c, static_cast<size_t>(count));
  buffer[count] = '\0';
  return buffer;
}

std::string RepeatChar(char c, int count) { return std::string(count > 0 ? static_cast<size_t>(count) : 0, c); }

std::string FormatString(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and the real pass keeps args.
  // A formatting error gives a negative length and thus an empty text.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(args);
  return text;
}

std::string IntegerText(LONG value) { return FormatString("%d", static_cast<int>(value)); }

std::string EscapeQuotes(const char *text, char escape) {
  std::string result;
  if (!text) return result;
  for (const char *p = text; *p; ++p) {
    if (*p == '\\' || *p == '"' || *p == '\'') result += escape;
    result += *p;
  }
  return result;
}

std::string TextBetween(const char *text, const char *pair) {
  if (!text || !pair || std::strlen(pair) != 2) return std::string();
  const char *open = std::strchr(text, pair[0]);
  if (!open) return std::string();
  // Searching from open + 1 lets both characters of the pair be the same, such as two double
  // quotes.
  const char *close = std::strchr(open + 1, pair[1]);
  if (!close) return std::string();
  return std::string(open + 1, close);
}

std::string WideToAnsi(const WCHAR *text) {
  if (!text) return std::string();
  char buffer[1024];
  const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
  if (length <= 0) return std::string();
  return buffer;
}

const char *SearchNoCase(const char *text, const char *part) {
  if (!text || !part) return nullptr;
  const size_t length = std::strlen(text), partLength = std::strlen(part);
  if (partLength > length) return nullptr;
  // An empty part matches at once and returns the start of the text.
  for (size_t i = 0; i + partLength <= length; ++i)
    if (equalNoCase(text + i, part, partLength)) return text + i;
  return nullptr;
}

BOOL StartsWithNoCase(const std::string &text, const char *other) {
  const size_t n = std::strlen(other);
  return text.size() >= n && equalNoCase(text.c_str(), other, n);
}

BOOL EndsWithNoCase(const std::string &text, const char *other) {
  const size_t n = std::strlen(other);
  // The size test comes first because size() - n would wrap around for a text shorter than n.
  return text.size() >= n && equalNoCase(text.c_str() + text.size() - n, other, n);
}

BOOL IsIntegerText(const char *text) {
  if (!text || !*text) return FALSE;
  char *end = nullptr;
  errno = 0;
  std::strtol(text, &end, 10);
  // The whole text must be used up, so "12 " and "12a" fail. Only the form is tested: digits
  // beyond the range of long still pass.
  return end != text && *end == '\0';
}

BOOL IsNonEmpty(const char *text) { return text && *text; }

int IsBlankChar(int c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\t'; }

std::string CapitalizeWords(const char *text, BOOL trim) {
  std::string result(text ? text : "");
  if (result.empty()) return result;
  for (char &c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (trim) TrimString(result);
  // capitalize needs a writable, terminated character array, hence the copy with its own
  // terminator.
  std::vector<char> buffer(result.begin(), result.end());
  buffer.push_back('\0');
  capitalize(buffer.data());
  return buffer.data();
}

void CapitalizeWordsInPlace(char *text) {
  if (!text) return;
  CharLowerA(text);
  capitalize(text);
}

std::string EncodeNameDots(const char *text) { return mapped(text, encodeDot); }
char *EncodeNameDotsInPlace(char *text) { return mapInPlace(text, encodeDot); }
std::string DecodeNameDots(const char *text) { return mapped(text, decodeDot); }
char *DecodeNameDotsInPlace(char *text) { return mapInPlace(text, decodeDot); }
std::string BlanksToDots(const char *text) { return mapped(text, blankToDot); }
char *BlanksToDotsInPlace(char *text) { return mapInPlace(text, blankToDot); }
