#include "base64_kernels.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZV_BASE64_SIMD 1
#endif

namespace mimvola {
namespace detail {

namespace {

inline uint32_t quantumBits(const unsigned char *text) {
  const auto &at = kQuantum.at;
  return at[0][text[0]] | at[1][text[1]] | at[2][text[2]] | at[3][text[3]];
}

inline void store3(char *out, uint32_t bits) {
  out[0] = static_cast<char>(bits >> 16);
  out[1] = static_cast<char>(bits >> 8);
  out[2] = static_cast<char>(bits);
}

// Two quanta a step: the first's three bytes as one 4-byte store, whose
// scratch byte the second's overwrites, so that no byte past the second's is
// written.
size_t decodePlain(const unsigned char *text, size_t length, char *out) {
  size_t i = 0;
  for (; i + 8 <= length; i += 8, out += 6) {
    const uint32_t first = quantumBits(text + i), second = quantumBits(text + i + 4);
    if ((first | second) & kBad) break;
    const uint32_t bigEndian = __builtin_bswap32(first << 8);
    std::memcpy(out, &bigEndian, 4);
    store3(out + 3, second);
  }
  for (; i + 4 <= length; i += 4, out += 3) {
    const uint32_t bits = quantumBits(text + i);
    if (bits & kBad) break;
    store3(out, bits);
  }
  return i;
}

// Lines of width characters each ended by LF or CR LF, decoded with run
// (one of the kernels' quanta loops, inlined) as long as run takes a whole
// line.
template <typename Run>
__attribute__((always_inline)) inline size_t decodeLinesWith(const unsigned char *text, size_t length, size_t width,
                                                             char *out, size_t *written, Run run) {
  size_t at = 0;
  char *o = out;
  while (length - at > width) {
    const unsigned char *line = text + at;
    size_t ending = 0;  // of the line end after the line's width
    if (line[width] == '\n')
      ending = 1;
    else if (line[width] == '\r' && length - at > width + 1 && line[width + 1] == '\n')
      ending = 2;
    if (!ending || run(line, width, o) != width) break;
    at += width + ending;
    o += width / 4 * 3;
  }
  *written = static_cast<size_t>(o - out);
  return at;
}

size_t linesPlain(const unsigned char *text, size_t length, size_t width, char *out, size_t *written) {
  return decodeLinesWith(text, length, width, out, written, decodePlain);
}

#ifdef ZV_BASE64_SIMD
// 16 characters a step (SSSE3) or 32 (AVX2): each byte's class by two
// table lookups, one of its high nibble and one of its low, whose AND is
// nonzero exactly outside the alphabet; then the offset that turns the
// character into its six bits, looked up by the high nibble ('/' apart, the
// one character whose class its high nibble does not tell); then the six-
// bit values packed four into three bytes by two multiply-adds and a
// shuffle. A step with any character outside the alphabet is left to the
// plain loop, which stops at its quantum.

// For the low nibble: the classes of high nibble a character of this low
// nibble may not have. For the high nibble: its class (bit 4 for 0-1 and
// 8-F, none of which holds a letter, digit, '+' or '/').
#define ZV_LOW_CLASSES 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A
#define ZV_HIGH_CLASSES 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10
// What to add to a character for its value, by high nibble (index 1: '/').
#define ZV_OFFSETS 0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0
// The three bytes of each 32-bit lane, big-endian first, packed to 12.
#define ZV_PACK 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1

// A text's whole quanta past the last full step (a line of 76 characters
// leaves 12 after two steps of 32) are decoded by one more step over the
// last characters before them, which overlaps the steps already taken and
// gives their bytes again at the same places. step is one SIMD step:
// false, writing nothing, when its characters are not all in the alphabet.
// Returns the characters decoded.
template <size_t kStep, typename Step>
__attribute__((always_inline)) inline size_t decodeSteps(const unsigned char *text, size_t length, char *out,
                                                         Step step) {
  size_t i = 0;
  for (; i + kStep <= length; i += kStep)
    if (!step(text + i, out + i / 4 * 3)) return i;
  const size_t whole = length & ~size_t(3);
  if (whole >= kStep && whole > i && step(text + whole - kStep, out + (whole - kStep) / 4 * 3)) i = whole;
  return i;
}

__attribute__((target("ssse3"))) inline bool stepSsse3(const unsigned char *text, char *out) {
  const __m128i low = _mm_setr_epi8(ZV_LOW_CLASSES), high = _mm_setr_epi8(ZV_HIGH_CLASSES);
  const __m128i offsets = _mm_setr_epi8(ZV_OFFSETS), pack = _mm_setr_epi8(ZV_PACK);
  const __m128i nibble = _mm_set1_epi8(0x2F);  // four bits for the lookups; and '/'
  __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
  const __m128i highNibbles = _mm_and_si128(_mm_srli_epi32(in, 4), nibble);
  const __m128i classes =
      _mm_and_si128(_mm_shuffle_epi8(low, _mm_and_si128(in, nibble)), _mm_shuffle_epi8(high, highNibbles));
  if (_mm_movemask_epi8(_mm_cmpgt_epi8(classes, _mm_setzero_si128()))) return false;
  const __m128i slash = _mm_cmpeq_epi8(in, nibble);
  in = _mm_add_epi8(in, _mm_shuffle_epi8(offsets, _mm_add_epi8(slash, highNibbles)));
  const __m128i pairs = _mm_maddubs_epi16(in, _mm_set1_epi32(0x01400140));
  const __m128i lanes = _mm_shuffle_epi8(_mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000)), pack);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out), lanes);
  const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(lanes, 8)));
  std::memcpy(out + 8, &last, 4);
  return true;
}

__attribute__((target("avx2"))) inline bool stepAvx2(const unsigned char *text, char *out) {
  const __m256i low = _mm256_setr_epi8(ZV_LOW_CLASSES, ZV_LOW_CLASSES);
  const __m256i high = _mm256_setr_epi8(ZV_HIGH_CLASSES, ZV_HIGH_CLASSES);
  const __m256i offsets = _mm256_setr_epi8(ZV_OFFSETS, ZV_OFFSETS), pack = _mm256_setr_epi8(ZV_PACK, ZV_PACK);
  const __m256i nibble = _mm256_set1_epi8(0x2F);
  // The two lanes' 12 bytes side by side.
  const __m256i lanesTogether = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text));
  const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi32(in, 4), nibble);
  const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(in, nibble)),
                                           _mm256_shuffle_epi8(high, highNibbles));
  if (!_mm256_testz_si256(classes, classes)) return false;
  const __m256i slash = _mm256_cmpeq_epi8(in, nibble);
  in = _mm256_add_epi8(in, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(slash, highNibbles)));
  const __m256i pairs = _mm256_maddubs_epi16(in, _mm256_set1_epi32(0x01400140));
  const __m256i lanes = _mm256_shuffle_epi8(_mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000)), pack);
  const __m256i packed = _mm256_permutevar8x32_epi32(lanes, lanesTogether);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packed));
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 16), _mm256_extracti128_si256(packed, 1));
  return true;
}

__attribute__((target("ssse3"))) size_t decodeSsse3(const unsigned char *text, size_t length, char *out) {
  const size_t i = decodeSteps<16>(text, length, out, stepSsse3);
  return i + decodePlain(text + i, length - i, out + i / 4 * 3);
}

__attribute__((target("avx2"))) size_t decodeAvx2(const unsigned char *text, size_t length, char *out) {
  const size_t i = decodeSteps<32>(text, length, out, stepAvx2);
  return i + decodeSsse3(text + i, length - i, out + i / 4 * 3);
}

// A line's steps alone: a line shorter than one step is left to the
// caller's quanta loop.
__attribute__((target("ssse3"), always_inline)) inline size_t lineSsse3(const unsigned char *text, size_t width,
                                                                        char *out) {
  return decodeSteps<16>(text, width, out, stepSsse3);
}

__attribute__((target("avx2"), always_inline)) inline size_t lineAvx2(const unsigned char *text, size_t width,
                                                                      char *out) {
  return decodeSteps<32>(text, width, out, stepAvx2);
}

__attribute__((target("ssse3"))) size_t linesSsse3(const unsigned char *text, size_t length, size_t width, char *out,
                                                   size_t *written) {
  return decodeLinesWith(text, length, width, out, written, lineSsse3);
}

__attribute__((target("avx2"))) size_t linesAvx2(const unsigned char *text, size_t length, size_t width, char *out,
                                                 size_t *written) {
  return decodeLinesWith(text, length, width, out, written, lineAvx2);
}
#endif

struct Functions {
  size_t (*quanta)(const unsigned char *, size_t, char *);
  size_t (*lines)(const unsigned char *, size_t, size_t, char *, size_t *);
};
constexpr Functions kPlainFunctions{decodePlain, linesPlain};
#ifdef ZV_BASE64_SIMD
constexpr Functions kSsse3Functions{decodeSsse3, linesSsse3};
constexpr Functions kAvx2Functions{decodeAvx2, linesAvx2};
#endif

const Functions *functionsOf(Base64Kernel kernel) {
  switch (kernel) {
#ifdef ZV_BASE64_SIMD
    case Base64Kernel::kSsse3:
      return &kSsse3Functions;
    case Base64Kernel::kAvx2:
      return &kAvx2Functions;
#endif
    default:
      return &kPlainFunctions;
  }
}

// Chosen at first use (nullptr until then), so that no decoder made during
// static initialisation meets it unset.
std::atomic<const Functions *> gFunctions{nullptr};
std::atomic<Base64Kernel> gKernel{Base64Kernel::kPlain};

const Functions &chosen() {
  const Functions *functions = gFunctions.load(std::memory_order_relaxed);
  if (!functions) {
    const Base64Kernel fastest = Base64KernelsAvailable().back();
    gKernel.store(fastest);
    gFunctions.store(functions = functionsOf(fastest));
  }
  return *functions;
}

}  // namespace

size_t DecodeQuanta(const unsigned char *text, size_t length, char *out) {
  return chosen().quanta(text, length, out);
}

size_t DecodeLines(const unsigned char *text, size_t length, size_t width, char *out, size_t *written) {
  return chosen().lines(text, length, width, out, written);
}

}  // namespace detail

std::vector<Base64Kernel> Base64KernelsAvailable() {
  std::vector<Base64Kernel> kernels{Base64Kernel::kPlain};
#ifdef ZV_BASE64_SIMD
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3")) kernels.push_back(Base64Kernel::kSsse3);
  if (__builtin_cpu_supports("avx2")) kernels.push_back(Base64Kernel::kAvx2);
#endif
  return kernels;
}

const char *Base64KernelName(Base64Kernel kernel) {
  switch (kernel) {
    case Base64Kernel::kSsse3:
      return "SSSE3";
    case Base64Kernel::kAvx2:
      return "AVX2";
    default:
      return "plain";
  }
}

Base64Kernel CurrentBase64Kernel() {
  detail::chosen();
  return detail::gKernel.load();
}

Base64Kernel UseBase64Kernel(Base64Kernel kernel) {
  const Base64Kernel before = CurrentBase64Kernel();
  detail::gKernel.store(kernel);
  detail::gFunctions.store(detail::functionsOf(kernel));
  return before;
}

}  // namespace mimvola
