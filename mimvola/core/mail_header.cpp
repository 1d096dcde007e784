/*
 * Recognizes message header blocks and takes mail addresses apart. The block tests pass one line
 * after another to a test function; the counting tests raise a counter in a HeaderCounts record
 * and pass once the required names have been seen. textTest walks a text in memory and fileTest a
 * stream, each with its own zeroed record. ParseMailbox, CompareAddresses and SameAddress build on
 * SplitAddress and check its result before they use the parts, while CleanAddress edits a local
 * copy of the line.
 */
#include "mail_header.h"

#include <cctype>
#include <cstring>

#include "string_util.h"

namespace {

// The order must match HeaderIndex, since the position here is the counter's index. The colon is
// part of each name, so "Received:" does not match a "Received-SPF:" line.
const char *const kNames[16] = {
    "To:",      "Date:",    "From:",        "Received:",     "Cc:",
    "Bcc:",     "Message-Id:", "Reply-To:", "Sender:",       "Subject:",
    "Received-SPF:", "Dkim-Signature:", "DomainKey-Signature:", "Content-Type:",
    "Content-Transfer-Encoding:", "Content-Disposition:",
};

bool startsNoCase(const char *text, const char *prefix) {
  for (; *prefix; ++text, ++prefix)
    if (!*text || std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

bool equalNoCase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

using HeaderTest = BOOL (*)(HeaderCounts *, const char *);

BOOL noTest(HeaderCounts *, const char *) { return FALSE; }

bool isBreakChar(char c) { return c == ' ' || c == '-' || c == '\t' || c == '\r' || c == '\n'; }

bool isSpaceChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The in-memory header test; headerForm adds the "From " separator and the
// header-line checks.
BOOL textTest(const char *text, HeaderTest test, HeaderTest finalTest, bool headerForm) {
  if (!text || !*text) return FALSE;
  HeaderCounts counts;
  std::memset(&counts, 0, sizeof counts);
  bool first = true, headerSeen = false, previousHeader = false;
  const char *line = text;
  for (;;) {
    // An empty line ends the block. The counting tests already ran on each earlier line, so
    // nothing is left to decide.
    if (*line == '\n') return FALSE;
    const char *feed = std::strchr(line, '\n');
    if (feed) {
      if (first && isBreakChar(*line)) return FALSE;
      // A line of one character, such as the lone "\r" of a CRLF blank line, also ends the block
      // and leads to the final test.
      if (feed - line <= 1) break;
      bool onlyBreaks = true;
      for (const char *p = line; p < feed; ++p) onlyBreaks = onlyBreaks && isBreakChar(*p);
      if (onlyBreaks) return FALSE;
    }
    // The line is not cut at its line feed, but a match cannot run into the next line because no
    // header name contains one. A pass returns before the form of this line is checked.
    if (test(&counts, line)) return TRUE;
    if (headerForm) {
      // The separator of mailbox files has no colon after "From". It does not count as a header,
      // so an indented line after it is not taken as a continuation.
      if (first && startsNoCase(line, "From ")) {
        previousHeader = false;
      } else if (previousHeader && (*line == ' ' || *line == '\t')) {
        // a continued header line
      } else {
        // The search may run past the line's end. A colon found on a later line has at least the
        // line feed before it, which isSpaceChar accepts, so the check below ends the block there
        // too.
        const char *colon = std::strchr(line, ':');
        if (!colon) {
          if (!headerSeen) return FALSE;
        } else {
          const char *space = line;
          while (*space && !isSpaceChar(*space)) ++space;
          if (*space && space < colon) break;  // no header line: the block ends
          headerSeen = previousHeader = true;
        }
      }
    }
    first = false;
    // The last line has already been tested, so running out of text means that the test never
    // passed.
    if (!feed || !feed[1]) return FALSE;
    line = feed + 1;
  }
  return finalTest(&counts, line);
}

// Reads from the stream's current position and leaves it after the last line read; a caller that
// needs the start again must seek back.
BOOL fileTest(FILE *stream, HeaderTest test) {
  if (!stream) return FALSE;
  HeaderCounts counts;
  std::memset(&counts, 0, sizeof counts);
  char line[1024];
  while (std::fgets(line, 1023, stream)) {
    StripLineEnd(line);
    if (!*line) break;
    if (test(&counts, line)) return TRUE;
  }
  // A null line raises no counter, so this only judges the counts gathered so far.
  return test(&counts, nullptr);
}

// snprintf cuts the text to 255 characters and always terminates the field.
void copyField(char *field, const std::string &text) { std::snprintf(field, 256, "%s", text.c_str()); }

std::string trimmedBlanks(const std::string &text) {
  size_t first = 0, last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

// Stops at the first match, so one line raises at most one counter. A null or empty line changes
// nothing, which fileTest relies on.
void CountHeaderLine(HeaderCounts *counts, const char *line) {
  if (!line || !*line) return;
  for (int i = 0; i < 16; ++i) {
    if (startsNoCase(line, kNames[i])) {
      ++counts->counts[i];
      return;
    }
  }
}

BOOL HasFromAndDate(HeaderCounts *counts, const char *line) {
  CountHeaderLine(counts, line);
  return counts->counts[kHeaderFrom] && counts->counts[kHeaderDate];
}

BOOL HasAddresseeFromAndDate(HeaderCounts *counts, const char *line) {
  CountHeaderLine(counts, line);
  if (!counts->counts[kHeaderTo] && !counts->counts[kHeaderCc] && !counts->counts[kHeaderBcc]) return FALSE;
  return counts->counts[kHeaderFrom] && counts->counts[kHeaderDate];
}

BOOL HasToAndOrigin(HeaderCounts *counts, const char *line) {
  CountHeaderLine(counts, line);
  return counts->counts[kHeaderTo] &&
         (counts->counts[kHeaderDate] || counts->counts[kHeaderReceived] || counts->counts[kHeaderFrom]);
}

BOOL IsMessageFile(FILE *stream) { return fileTest(stream, HasToAndOrigin); }

BOOL IsMessageFileEx(FILE *stream, int mode) { return fileTest(stream, mode ? HasFromAndDate : HasToAndOrigin); }

BOOL IsMessageText(const char *text) { return textTest(text, HasToAndOrigin, HasToAndOrigin, false); }

BOOL IsMessageTextEx(const char *text, int mode) {
  switch (mode) {
    case 0: return textTest(text, HasToAndOrigin, HasToAndOrigin, true);
    case 1: return textTest(text, HasAddresseeFromAndDate, HasAddresseeFromAndDate, true);
    case 2: return textTest(text, HasFromAndDate, HasFromAndDate, true);
    default: return textTest(text, noTest, HasToAndOrigin, true);
  }
}

BOOL SplitAddress(const char *text, AddressParts *parts) {
  if (!text || !*text) return FALSE;
  std::memset(parts, 0, sizeof *parts);
  std::string work = trimmedBlanks(std::string(text, strnlen(text, 1023)));
  const BOOL result = work.find('@') != std::string::npos;
  std::string address, name;
  const size_t open = work.find('<');
  if (open != std::string::npos) {
    address = work.substr(open + 1);
    const size_t close = address.find('>');
    if (close != std::string::npos) address.erase(close);
    name = trimmedBlanks(work.substr(0, open));
  } else {
    const size_t blank = work.find(' ');
    if (blank != std::string::npos) {
      name = trimmedBlanks(work.substr(blank));
      address = trimmedBlanks(work.substr(0, blank));
    } else {
      address = work;
    }
  }
  if (!name.empty() && (name[0] == '(' || name[0] == '"')) {
    const char closing = name[0] == '(' ? ')' : '"';
    const size_t end = name.find(closing, 1);
    // Without a closing mark, the rest of the name is kept.
    name = name.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  copyField(parts->name, name);
  copyField(parts->address, address);
  // Splitting at the first "@" leaves a second one in the domain, which is how ParseMailbox
  // detects it: "a@b@c" has the domain "b@c".
  const size_t at = address.find('@');
  if (at != std::string::npos) {
    copyField(parts->domain, address.substr(at + 1));
    copyField(parts->user, address.substr(0, at));
  } else {
    copyField(parts->user, address);
  }
  return result;
}

BOOL ParseMailbox(const char *text, AddressParts *parts, BOOL angle) {
  // Zeroed here as well, because SplitAddress leaves the record alone for an empty text.
  std::memset(parts, 0, sizeof *parts);
  if (!text || !*text) return FALSE;
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (angle && *text) {
    const size_t length = std::strlen(text);
    if (text[0] != '<' || text[length - 1] != '>') return FALSE;
  }
  if (!SplitAddress(text, parts)) return FALSE;
  if (std::strchr(parts->domain, '@')) {
    std::memset(parts, 0, sizeof *parts);
    return FALSE;
  }
  return TRUE;
}

int CompareAddresses(const char *a, const char *b) {
  AddressParts first, second;
  if (!SplitAddress(a, &first) || !SplitAddress(b, &second)) return 0;
  // The strongest match is tested first, since equal addresses also share domain and user.
  if (equalNoCase(first.address, second.address)) return 1;
  if (equalNoCase(first.domain, second.domain)) return 2;
  if (equalNoCase(first.user, second.user)) return 3;
  return 0;
}

BOOL SameAddress(const char *a, const char *b) {
  AddressParts first, second;
  if (!SplitAddress(a, &first) || !SplitAddress(b, &second)) return FALSE;
  return equalNoCase(first.address, second.address);
}

char *CleanAddress(char *output, int size, const char *text) {
  char line[1024], work[1024];
  CopyLine(line, sizeof line, text ? text : "");
  std::strcpy(work, line);
  // Runs after each removal. If nothing is left, the whole line comes back, so a value that is
  // entirely quoted is not lost.
  auto settle = [&] {
    TrimBlanks(work);
    if (!*work) std::strcpy(work, line);
  };
  // The quoted part goes first, so that a "<" inside a display name is not taken for the start of
  // the address.
  if (char *quote = std::strchr(work, '"')) {
    if (char *second = std::strchr(quote + 1, '"')) {
      std::memmove(quote, second + 1, std::strlen(second + 1) + 1);
      settle();
    }
  }
  if (char *open = std::strchr(work, '<')) {
    if (char *close = std::strchr(open + 1, '>')) {
      *close = '\0';
      std::memmove(work, open + 1, std::strlen(open + 1) + 1);
      settle();
    }
  }
  if (char *open = std::strchr(work, '(')) {
    if (char *close = std::strchr(open + 1, ')')) {
      std::memmove(open, close + 1, std::strlen(close + 1) + 1);
      settle();
    }
  }
  return CopyLine(output, size, work);
}

void UnwrapAngles(char *text) {
  if (!text) return;
  // Moving strlen(text) bytes from the second character on includes the terminator. Each end is
  // handled separately, so a single bracket is removed too.
  if (*text == '<') std::memmove(text, text + 1, std::strlen(text));
  const size_t length = std::strlen(text);
  if (length && text[length - 1] == '>') text[length - 1] = '\0';
}

std::string ParameterValue(const char *text, const char *key) {
  if (!text || !key) return std::string();
  // The key matches anywhere, so it should carry its "=": "charset=" in "text/plain;
  // charset=utf-8; x" gives "utf-8". Quotes in the value are kept.
  const char *at = std::strstr(text, key);
  if (!at) return std::string();
  at += std::strlen(key);
  std::string value;
  for (; *at && *at != ';'; ++at)
    if (*at != ' ') value += *at;
  return value;
}
