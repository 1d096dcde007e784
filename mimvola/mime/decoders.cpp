#include "decoders.h"

#include <cstdint>
#include <cstring>

namespace {

// The value of every hexadecimal digit; 0 for any other character.
struct HexTable {
  uint8_t value[256];
  constexpr HexTable() : value() {
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<uint8_t>(c - 'a' + 10);
  }
};
constexpr HexTable kHex;

inline int hexValue(char c) { return kHex.value[static_cast<unsigned char>(c)]; }

}  // namespace

namespace mimvola {

int HexDigitValue(char c) { return hexValue(c); }

void QuotedPrintableDecoder::feed(const char *text, size_t length, std::string &out) {
  // The decoded text is never longer than the text: write it in place into
  // room made at once, and give back what was not used.
  const size_t start = out.size();
  out.resize(start + length);
  char *const first = &out[start];
  char *o = first;
  const char *p = text;
  const char *const end = text + length;
  while (p < end) {
    if (state_ == 0) {
      // Plain text up to the next '=' goes over in one piece.
      const char *escape = static_cast<const char *>(std::memchr(p, '=', static_cast<size_t>(end - p)));
      const char *stop = escape ? escape : end;
      std::memcpy(o, p, static_cast<size_t>(stop - p));
      o += stop - p;
      if (!escape) break;
      p = escape + 1;
      if (end - p >= 2) {  // the whole escape is in this piece
        *o++ = static_cast<char>(hexValue(p[0]) * 16 + hexValue(p[1]));
        p += 2;
      } else {
        state_ = 1;
      }
    } else if (state_ == 1) {
      first_ = *p++;
      state_ = 2;
    } else {
      *o++ = static_cast<char>(hexValue(first_) * 16 + hexValue(*p++));
      state_ = 0;
    }
  }
  out.resize(start + static_cast<size_t>(o - first));
}

void QuotedPrintableDecoder::endLine(std::string &out) {
  if (state_ == 1) {  // soft line break
    state_ = 0;
    return;
  }
  if (state_ == 2) out.push_back(static_cast<char>(hexValue(first_) * 16));
  state_ = 0;
  out.push_back('\n');
}

}  // namespace mimvola
