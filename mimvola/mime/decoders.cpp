#include "decoders.h"

namespace mimvola {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

void QuotedPrintableDecoder::feed(const char *text, size_t length, std::string &out) {
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    switch (state_) {
      case 0:
        if (c == '=')
          state_ = 1;
        else
          out.push_back(c);
        break;
      case 1:
        first_ = c;
        state_ = 2;
        break;
      default:
        out.push_back(static_cast<char>(HexDigitValue(first_) * 16 + HexDigitValue(c)));
        state_ = 0;
        break;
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
