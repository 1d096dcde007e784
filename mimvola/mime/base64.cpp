#include "base64.h"

#include <cstring>

#include "base64_kernels.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using mimvola::detail::kAlphabet;
using mimvola::detail::kBad;
using mimvola::detail::kQuantum;

// Two output characters for every 12 bits, so that encoding looks up twice
// per three bytes instead of four times.
struct PairTable {
  char pair[4096][2];
  constexpr PairTable() : pair() {
    for (int i = 0; i < 4096; ++i) {
      pair[i][0] = kAlphabet[i >> 6];
      pair[i][1] = kAlphabet[i & 63];
    }
  }
};
constexpr PairTable kPairs;

// Six-bit value of a character, or kBad set: a quantum's last place holds
// the values unshifted.
inline uint32_t lookup(unsigned char c) { return kQuantum.at[3][c]; }

// The three bytes of a quantum's 24 bits, written as one 4-byte store: the
// fourth byte is scratch that the next quantum or the terminator overwrites.
inline void store3(char *out, uint32_t bits) {
  const uint32_t bigEndian = __builtin_bswap32(bits << 8);
  std::memcpy(out, &bigEndian, 4);
}

// How far UnBase64 looks for its terminator at a time: the text is decoded
// in stretches of known length, and nothing behind the terminator is read.
constexpr size_t kStretch = 4096;

}  // namespace

namespace mimvola {

int Base64Value(unsigned char c) {
  const uint32_t value = lookup(c);
  return value & kBad ? -1 : static_cast<int>(value);
}

char *Base64StreamDecoder::emit(char *out) {
  const uint32_t *v = values_;
  // The bytes a quantum of count_ characters carries; one lone character
  // still gives its six bits as a byte, as the one-line decoder does.
  const int bytes = count_ == 4 ? 3 : count_ == 3 ? 2 : 1;
  out[0] = static_cast<char>((v[0] << 2) | (v[1] >> 4));
  if (bytes > 1) out[1] = static_cast<char>((v[1] << 4) | (v[2] >> 2));
  if (bytes > 2) out[2] = static_cast<char>((v[2] << 6) | v[3]);
  values_[0] = values_[1] = values_[2] = values_[3] = 0;
  count_ = 0;
  return out + bytes;
}

namespace {

inline bool isLineBreak(unsigned char c) { return c == '\r' || c == '\n'; }

// The first CR or LF in [p, end), or end.
const unsigned char *findLineBreak(const unsigned char *p, const unsigned char *end) {
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const unsigned breaks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
    if (breaks) return p + __builtin_ctz(breaks);
  }
#endif
  while (p < end && !isLineBreak(*p)) ++p;
  return p;
}

}  // namespace

// Pieces up to this size are taken for one line (a line of Base64 is at most
// 76 characters and its line end by the standard; longer lines are rare),
// and decoded as they stand.
constexpr size_t kOneLinePiece = 80;

void Base64StreamDecoder::feed(const char *text, size_t length, std::string &out) {
  // Written in place into room made at once for the most the text can give:
  // every byte out takes at least 4/3 characters, the quantum carried in
  // included.
  const size_t start = out.size();
  out.resize(start + (count_ + length + 3) / 4 * 3);
  char *const first = &out[start];
  const unsigned char *in = reinterpret_cast<const unsigned char *>(text);
  char *o = length <= kOneLinePiece ? decode(in, in + length, first) : decodeLines(in, in + length, first);
  out.resize(start + static_cast<size_t>(o - first));
}

char *Base64StreamDecoder::decodeLines(const unsigned char *p, const unsigned char *end, char *out) {
  // The decoding skips line breaks as it skips every character outside the
  // alphabet: decoding the text line by line, the breaks left out, changes
  // nothing but the speed. The kernels decode each line where it lies,
  // without a copy that leaves the breaks out first. A body's lines are
  // mostly as long as the one before: the kernels take a run of lines as
  // long, and the next line end is looked for only where the run stops.
  size_t width = 0;  // of the line before
  while (p < end) {
    if (count_ == 0 && width % 4 == 0) {
      size_t written = 0;
      p += detail::DecodeLines(p, static_cast<size_t>(end - p), width, out, &written);
      out += written;
      if (p == end) break;
    }
    // The kernel's run stops at the line's end, or goes on where there is
    // none (a text without line breaks): the end is looked for from there.
    const unsigned char *const lineStart = p;
    if (count_ == 0) {
      const size_t used = detail::DecodeQuanta(p, static_cast<size_t>(end - p), out);
      p += used;
      out += used / 4 * 3;
    }
    const unsigned char *lineEnd = findLineBreak(p, end);
    width = static_cast<size_t>(lineEnd - lineStart);
    out = decode(p, lineEnd, out);
    for (p = lineEnd; p < end && isLineBreak(*p);) ++p;
  }
  return out;
}

char *Base64StreamDecoder::decode(const unsigned char *p, const unsigned char *end, char *out) {
  while (p < end) {
    if (count_ == 0 && end - p >= 4) {
      // On a quantum boundary: decode a run of whole quanta at once, then go
      // on character by character from the quantum that stopped it.
      const size_t used = detail::DecodeQuanta(p, static_cast<size_t>(end - p), out);
      out += used / 4 * 3;
      p += used;
      if (p == end) break;
    }
    const unsigned char c = *p++;
    if (c == '=') {
      if (count_ > 0) out = emit(out);
      continue;
    }
    const uint32_t value = lookup(c);
    if (value & kBad) continue;
    values_[count_++] = value;
    if (count_ == 4) out = emit(out);
  }
  return out;
}

void Base64StreamDecoder::finish(std::string &out) {
  if (count_ == 0) return;
  char bytes[3];
  out.append(bytes, static_cast<size_t>(emit(bytes) - bytes));
}

}  // namespace mimvola

void Base64(char *out, const char *in, int len) {
  if (len < 0) len = static_cast<int>(std::strlen(in));
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(in);
  char *p = out;
  int i = 0;
  for (; i + 3 <= len; i += 3, p += 4) {
    const uint32_t bits = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    std::memcpy(p, kPairs.pair[bits >> 12], 2);
    std::memcpy(p + 2, kPairs.pair[bits & 0xFFF], 2);
  }
  if (len - i == 1) {
    const unsigned b0 = bytes[i];
    *p++ = kAlphabet[b0 >> 2];
    *p++ = kAlphabet[(b0 & 3) << 4];
    *p++ = '=';
    *p++ = '=';
  } else if (len - i == 2) {
    const unsigned b0 = bytes[i], b1 = bytes[i + 1];
    *p++ = kAlphabet[b0 >> 2];
    *p++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *p++ = kAlphabet[(b1 & 15) << 2];
    *p++ = '=';
  }
  *p = '\0';
}

int UnBase64(char *out, const char *in) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(in);
  const auto &at = kQuantum.at;
  int written = 0;
  // Whole quanta in stretches of known length; the quantum that stops them
  // is read below.
  for (;;) {
    const size_t stretch = strnlen(reinterpret_cast<const char *>(p), kStretch) & ~size_t(3);
    const size_t used = mimvola::detail::DecodeQuanta(p, stretch, out + written);
    p += used;
    written += static_cast<int>(used / 4 * 3);
    if (used < kStretch) break;
  }
  // Each character is looked at only after the one before it proved to be
  // in the alphabet (so not the terminator): nothing behind the terminator
  // is read. A quantum cut short gives one byte for one or two characters,
  // two for three.
  for (;; p += 4, written += 3) {
    const uint32_t a = at[0][p[0]];
    if (a & kBad) break;
    const uint32_t b = at[1][p[1]];
    if (b & kBad) {
      out[written++] = static_cast<char>(a >> 16);
      break;
    }
    const uint32_t c = at[2][p[2]];
    if (c & kBad) {
      out[written++] = static_cast<char>((a | b) >> 16);
      break;
    }
    const uint32_t d = at[3][p[3]];
    if (d & kBad) {
      const uint32_t bits = a | b | c;
      out[written++] = static_cast<char>(bits >> 16);
      out[written++] = static_cast<char>(bits >> 8);
      break;
    }
    store3(out + written, a | b | c | d);
  }
  out[written] = '\0';
  return written;
}
