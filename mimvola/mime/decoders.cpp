#include "decoders.h"

#include "quoted_printable_kernels.h"

namespace mimvola {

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
      p = detail::CopyQuotedPrintableText(p, end, o);
      if (p == end) break;
      ++p;  // the '='
      if (end - p >= 2) {  // the whole escape is in this piece
        *o++ = static_cast<char>(detail::HexValue(p[0]) * 16 + detail::HexValue(p[1]));
        p += 2;
      } else {
        state_ = 1;
      }
    } else if (state_ == 1) {
      first_ = *p++;
      state_ = 2;
    } else {
      *o++ = static_cast<char>(detail::HexValue(first_) * 16 + detail::HexValue(*p++));
      state_ = 0;
    }
  }
  out.resize(start + static_cast<size_t>(o - first));
}

void QuotedPrintableDecoder::feedLines(const char *text, size_t length, std::string &out) {
  // As feed: every line end gives at most the LF it stands for.
  const size_t start = out.size();
  out.resize(start + length);
  char *const first = &out[start];
  char *o = first;
  detail::DecodeQuotedPrintableLines(text, text + length, o);
  out.resize(start + static_cast<size_t>(o - first));
}

void QuotedPrintableDecoder::endLine(std::string &out) {
  if (state_ == 1) {  // soft line break
    state_ = 0;
    return;
  }
  if (state_ == 2) out.push_back(static_cast<char>(detail::HexValue(first_) * 16));
  state_ = 0;
  out.push_back('\n');
}

}  // namespace mimvola
