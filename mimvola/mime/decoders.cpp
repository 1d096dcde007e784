#include "decoders.h"

#include <cstring>

namespace mimvola {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

void QuotedPrintableDecoder::feed(const char *text, size_t length, std::string &out) {
  const char *p = text;
  const char *const end = text + length;
  while (p < end) {
    if (state_ == 0) {
      // Plain text up to the next '=' goes over in one piece.
      const char *escape = static_cast<const char *>(std::memchr(p, '=', static_cast<size_t>(end - p)));
      if (!escape) {
        out.append(p, static_cast<size_t>(end - p));
        return;
      }
      out.append(p, static_cast<size_t>(escape - p));
      p = escape + 1;
      state_ = 1;
    } else if (state_ == 1) {
      first_ = *p++;
      state_ = 2;
    } else {
      out.push_back(static_cast<char>(HexDigitValue(first_) * 16 + HexDigitValue(*p++)));
      state_ = 0;
    }
  }
}

void QuotedPrintableDecoder::endLine(std::string &out) {
  if (state_ == 1) {  // soft line break
    state_ = 0;
    return;
  }
  if (state_ == 2) out.push_back(static_cast<char>(HexDigitValue(first_) * 16));
  state_ = 0;
  out.push_back('\n');
}

}  // namespace mimvola
