#include "quoted_printable_kernels.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZV_QP_AVX512 1
#endif

namespace {

using mimvola::detail::HexValue;
using mimvola::detail::kHex;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte of a word is its lowest");

// Most characters stand above CR: one comparison rules them out.
inline bool isLineEnd(char c) { return static_cast<unsigned char>(c) <= '\r' && (c == '\r' || c == '\n'); }

// Copies the text from p up to its next '=' (and, with kLines, its next CR
// or LF) or end to o, sixteen bytes at a time where the processor is sure
// to have SSE2 (every x86-64 one), then eight (escapes and line ends stand
// a few words apart in real text, too close for a memchr and a memcpy each
// to pay); returns where it stopped and moves o on. Each block is stored
// whole before its stop is looked for: the output never runs ahead of the
// input, so the store stays in the room made for the text.
template <bool kLines>
inline const char *copyPlain(const char *p, const char *end, char *&o) {
#ifdef __SSE2__
  const __m128i equals = _mm_set1_epi8('='), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), block);
    __m128i stops = _mm_cmpeq_epi8(block, equals);
    if (kLines) stops = _mm_or_si128(stops, _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (found) {
      const int k = __builtin_ctz(found);
      o += k;
      return p + k;
    }
    p += 16;
    o += 16;
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  // A high bit in each zero byte of x, and none below the first.
  const auto zeroBytes = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    std::memcpy(o, &word, 8);
    uint64_t zeros = zeroBytes(word ^ ('=' * kOnes));
    if (kLines) zeros |= zeroBytes(word ^ ('\r' * kOnes)) | zeroBytes(word ^ ('\n' * kOnes));
    if (zeros) {
      const int k = __builtin_ctzll(zeros) >> 3;  // exact for the first zero byte
      o += k;
      return p + k;
    }
    p += 8;
    o += 8;
  }
  while (p < end && *p != '=' && !(kLines && isLineEnd(*p))) *o++ = *p++;
  return p;
}

// Whole lines one stop at a time: the text up to the next '=', CR or LF
// copied, then the stop decoded; until p reaches limit, or passes it by
// the copy up to the next stop.
const char *decodePlainLines(const char *p, const char *end, const char *limit, char *&out) {
  char *o = out;  // a local: the bytes stored through it could alias out
  while (p < limit) {
    p = copyPlain<true>(p, end, o);
    if (p == end) break;
    if (*p == '=') {
      // Escapes often follow each other (the bytes of a UTF-8 character).
      while (end - p >= 3 && !isLineEnd(p[1]) && !isLineEnd(p[2])) {
        *o++ = static_cast<char>(HexValue(p[1]) * 16 + HexValue(p[2]));
        p += 3;
        if (p == end || *p != '=') break;
      }
      if (p == end || *p != '=') continue;
      ++p;
      if (p < end && isLineEnd(*p)) {  // soft line break: its line end goes too
        p += *p == '\r' && end - p >= 2 && p[1] == '\n' ? 2 : 1;
      } else if (p < end) {  // one digit, then the line's end
        *o++ = static_cast<char>(HexValue(*p++) * 16);
      }
    } else {
      p += *p == '\r' && end - p >= 2 && p[1] == '\n' ? 2 : 1;
      *o++ = '\n';
    }
  }
  out = o;
  return p;
}

#ifdef __SSE2__
// Whole lines in windows of 64 bytes: one mask of the window's '=' and CR
// bytes, and the text between them copied in one 64-byte move. A LF stands
// for itself and needs no stop: a CR before it is dropped, a lone CR gives
// a LF, and a soft break or an escape is seen at its '='. The window's
// stops are found at once, not by a search that ends at every stop (at
// each of them the search's own branch went the other way). Stops while
// the text holds kWindowRoom bytes past p, so that every load and store
// stays inside the text and the room made for it; returns where it stopped
// and moves o on.
constexpr size_t kWindow = 64;
constexpr size_t kWindowRoom = 2 * kWindow;

inline uint64_t stopsIn(const char *w) {
  const __m128i equals = _mm_set1_epi8('='), cr = _mm_set1_epi8('\r');
  uint64_t stops = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(w + 16 * k));
    const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(block, equals), _mm_cmpeq_epi8(block, cr));
    stops |= uint64_t(static_cast<unsigned>(_mm_movemask_epi8(found))) << (16 * k);
  }
  return stops;
}

inline void copy64(char *o, const char *p) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o), a);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 16), b);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 32), c);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 48), d);
}

// 1 for CR or LF, else 0, without a branch.
inline int lineEndBit(char c) { return (c == '\r') | (c == '\n'); }

const char *decodeWindows(const char *p, const char *end, char *&out) {
  char *o = out;  // a local: the bytes stored through it could alias out
  while (static_cast<size_t>(end - p) >= kWindowRoom) {
    const char *const w = p;
    // Each stop is taken where the mask has it, not where the one before
    // ended: the next stop does not wait for this one's bytes to be read.
    // A stop that the one before took along (the CR of a soft break, a
    // '=' inside an escape) is passed over.
    for (uint64_t stops = stopsIn(w); stops; stops &= stops - 1) {
      const char *const stop = w + __builtin_ctzll(stops);
      if (stop < p) continue;
      // The text up to the stop. The output never runs ahead of the
      // input: the copy's overshoot stays in the room of text not yet
      // decoded.
      copy64(o, p);
      o += stop - p;
      p = stop;
      // Decoded without a branch on the stop's kind (which follows no
      // pattern a predictor could learn): "=XY" gives a byte; "=X" before
      // a line end gives X * 16 (a line end's own digit value is 0); '='
      // before a line end is a soft break, which takes it along; a CR is
      // dropped before a LF and gives a LF elsewhere. The byte is stored
      // whether it counts or not.
      const char c1 = p[1], c2 = p[2];
      const int equals = *p == '=', end1 = lineEndBit(c1), end2 = lineEndBit(c2);
      const int crLf = (c1 == '\r') & (c2 == '\n');
      const int value = HexValue(c1) * 16 + HexValue(c2);
      *o = static_cast<char>('\n' ^ ((value ^ '\n') & -equals));
      o += (equals & (end1 ^ 1)) | ((equals ^ 1) & (c1 != '\n'));
      // After '=': 3 for an escape, 2 before one digit and a line end; 2 or
      // 3 for a soft break, by its line end's length.
      p += 1 + equals * ((2 - end2) + end1 * (crLf + end2 - 1));
    }
    // The rest of the window, unless the last stop took it along.
    if (p < w + kWindow) {
      copy64(o, p);
      o += w + kWindow - p;
      p = w + kWindow;
    }
  }
  out = o;
  return p;
}
#endif

#ifdef ZV_QP_AVX512
// Whole lines 64 bytes a step with no branch on what they hold: masks of
// the stops and of the bytes after them tell which bytes an escape turns
// into its byte, which a soft break, an escape or a CR before a LF takes
// away, and which lone CRs become LFs; the bytes kept are packed together
// by one compress. A step in which a '=' falls inside an escape ("==41")
// is left to the plain loop. Stops while the text holds kBlockRoom bytes
// past p (the step reads two bytes past its 64, and the plain loop's copy
// runs on).
constexpr size_t kBlock = 64;
constexpr size_t kBlockRoom = 2 * kBlock;

// The values of hexadecimal digits, 0 for any other byte: the table's
// first 128 entries looked up by one two-table permute, the bytes above
// them zeroed.
__attribute__((target("avx512bw,avx512vbmi"), always_inline)) inline __m512i hexValues(__m512i c, __m512i low,
                                                                                      __m512i high) {
  return _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(c), low, c, high);
}

__attribute__((target("avx512bw,avx512vbmi,avx512vbmi2"))) const char *decodeBlocksAvx512(const char *p,
                                                                                            const char *end,
                                                                                            char *&out) {
  char *o = out;  // a local: the bytes stored through it could alias out
  const __m512i equalsByte = _mm512_set1_epi8('='), crByte = _mm512_set1_epi8('\r');
  const __m512i lfByte = _mm512_set1_epi8('\n');
  const __m512i hexLow = _mm512_loadu_si512(kHex.value), hexHigh = _mm512_loadu_si512(kHex.value + 64);
  // Steps 64 bytes apart, so that no step's loads wait for the one before:
  // what a step's last bytes take along from the next (an escape's digits,
  // a soft break's line end) is carried over as bytes that one drops.
  uint64_t carried = 0;
  while (static_cast<size_t>(end - p) >= kBlockRoom) {
    const __m512i c0 = _mm512_loadu_si512(p), c1 = _mm512_loadu_si512(p + 1), c2 = _mm512_loadu_si512(p + 2);
    const uint64_t allEquals = _mm512_cmpeq_epi8_mask(c0, equalsByte);
    const uint64_t equals = allEquals & ~carried, cr = _mm512_cmpeq_epi8_mask(c0, crByte) & ~carried;
    const uint64_t cr1 = _mm512_cmpeq_epi8_mask(c1, crByte), lf1 = _mm512_cmpeq_epi8_mask(c1, lfByte);
    const uint64_t lf2 = _mm512_cmpeq_epi8_mask(c2, lfByte);
    const uint64_t end1 = cr1 | lf1, end2 = _mm512_cmpeq_epi8_mask(c2, crByte) | lf2;
    // At a '=': an escape of two characters, or of one before a line end
    // (whose digit value is 0), gives a byte; before a line end, a soft
    // break, three bytes long before CR LF.
    const uint64_t escape = equals & ~end1, escapeOfTwo = escape & ~end2, soft = equals & end1;
    const uint64_t softCrLf = soft & cr1 & lf2;
    if (equals & (escape << 1 | escapeOfTwo << 2)) {
      p += __builtin_popcountll(carried);
      carried = 0;
      char *plain = o;  // o itself stays out of memory
      p = decodePlainLines(p, end, p + kBlock, plain);
      o = plain;
      continue;
    }
    const uint64_t dropped =
        carried | escape << 1 | escapeOfTwo << 2 | soft | soft << 1 | softCrLf << 2 | (cr & lf1);
    // What the next step carries follows from this one's last two bytes,
    // which the bytes carried into it (its first two at most) never are:
    // it is worked out from all of its '=' bytes, so that it does not wait
    // for what this step carried.
    const uint64_t lastEquals = allEquals >> 62, lastEnd1 = end1 >> 62, lastEnd2 = end2 >> 62;
    const uint64_t takesTwo = lastEquals & ((~lastEnd1 & ~lastEnd2) | (cr1 >> 62 & lf2 >> 62));
    const uint64_t takesOne = lastEquals & 2;
    carried = takesTwo & 2 ? 3 : (takesOne | (takesTwo & 1)) ? 1 : 0;
    const __m512i escaped =
        _mm512_or_si512(_mm512_slli_epi16(hexValues(c1, hexLow, hexHigh), 4), hexValues(c2, hexLow, hexHigh));
    __m512i bytes = _mm512_mask_mov_epi8(c0, escape, escaped);
    bytes = _mm512_mask_mov_epi8(bytes, cr, lfByte);  // those before a LF are dropped
    // The output never runs ahead of the input: the 64-byte store stays in
    // the room of text not yet decoded.
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(~dropped, bytes));
    o += __builtin_popcountll(~dropped);
    p += kBlock;
  }
  p += __builtin_popcountll(carried);
  out = o;
  return p;
}
#endif

}  // namespace

namespace mimvola {

int HexDigitValue(char c) { return detail::HexValue(c); }

namespace detail {

const char *CopyQuotedPrintableText(const char *p, const char *end, char *&out) {
  return copyPlain<false>(p, end, out);
}

void DecodeQuotedPrintableLines(const char *p, const char *end, char *&out) {
  switch (CurrentQuotedPrintableKernel()) {
#ifdef ZV_QP_AVX512
    case QuotedPrintableKernel::kAvx512:
      p = decodeBlocksAvx512(p, end, out);
      break;
#endif
#ifdef __SSE2__
    case QuotedPrintableKernel::kSse2:
      p = decodeWindows(p, end, out);
      break;
#endif
    default:
      break;
  }
  decodePlainLines(p, end, end, out);
}

}  // namespace detail

std::vector<QuotedPrintableKernel> QuotedPrintableKernelsAvailable() {
  std::vector<QuotedPrintableKernel> kernels{QuotedPrintableKernel::kPlain};
#ifdef __SSE2__
  kernels.push_back(QuotedPrintableKernel::kSse2);
#endif
#ifdef ZV_QP_AVX512
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2"))
    kernels.push_back(QuotedPrintableKernel::kAvx512);
#endif
  return kernels;
}

const char *QuotedPrintableKernelName(QuotedPrintableKernel kernel) {
  switch (kernel) {
    case QuotedPrintableKernel::kSse2:
      return "SSE2";
    case QuotedPrintableKernel::kAvx512:
      return "AVX512";
    default:
      return "plain";
  }
}

namespace {
// Chosen at first use, as the Base64 kernels are.
constexpr int kUnchosen = -1;
std::atomic<int> gQpKernel{kUnchosen};
}  // namespace

QuotedPrintableKernel CurrentQuotedPrintableKernel() {
  int kernel = gQpKernel.load(std::memory_order_relaxed);
  if (kernel == kUnchosen) {
    kernel = static_cast<int>(QuotedPrintableKernelsAvailable().back());
    gQpKernel.store(kernel);
  }
  return static_cast<QuotedPrintableKernel>(kernel);
}

QuotedPrintableKernel UseQuotedPrintableKernel(QuotedPrintableKernel kernel) {
  const QuotedPrintableKernel before = CurrentQuotedPrintableKernel();
  gQpKernel.store(static_cast<int>(kernel));
  return before;
}

}  // namespace mimvola
