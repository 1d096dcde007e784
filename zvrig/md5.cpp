/*
 * Computes MD5 digests, in pieces or in one call, and HMAC-MD5 digests as hex text. A context goes
 * through MD5Init, any number of MD5Update calls and then MD5Final, which ends by zeroing it, so
 * the next message needs MD5Init again. Between calls it holds the running state, the bit count
 * and the bytes of an unfinished block. MD5Update hands each full 64-byte block to MD5Transform,
 * and MD5Final sends its padding the same way.
 */
#include "md5.h"

#include <cstring>

namespace zvrig {

namespace {

// The round functions written so that the term without x, the step's
// newest word, can be computed ahead: F is (x & y) | (~x & z), G's two
// terms never share a bit and so are added one by one (see MD5_STEP_G).
constexpr uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
constexpr uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ (y ^ z); }
constexpr uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
// n must lie between 1 and 31, since a shift by 32 is undefined; the rounds use 4 to 23.
constexpr uint32_t rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// Writes the low byte first on any machine: 0x67452301 becomes 01 23 45 67.
void encode(uint8_t *out, const uint32_t *in, size_t words) {
  for (size_t i = 0; i < words; ++i) {
    out[4 * i] = static_cast<uint8_t>(in[i]);
    out[4 * i + 1] = static_cast<uint8_t>(in[i] >> 8);
    out[4 * i + 2] = static_cast<uint8_t>(in[i] >> 16);
    out[4 * i + 3] = static_cast<uint8_t>(in[i] >> 24);
  }
}

// The first byte holds the 1 bit that ends the message. MD5Final takes at most 64 bytes of it, so
// one block is enough.
constexpr uint8_t kPadding[64] = {0x80};

}  // namespace

// One step of a round: a = b + ((a + f(b, c, d) + word + constant) <<< shift),
// the constant being floor(abs(sin(step + 1)) * 2^32).
#define MD5_STEP(f, a, b, c, d, w, constant, shift) \
  a += (w) + (constant);                               \
  a += f(b, c, d);                                     \
  a = rotl(a, shift) + b
// G(x, y, z) = (x & z) | (y & ~z), as the sum of its two disjoint terms.
#define MD5_STEP_G(a, b, c, d, w, constant, shift) \
  a += (w) + (constant) + (c & ~d);                   \
  a += b & d;                                         \
  a = rotl(a, shift) + b

// Word i of the block, little-endian, read where it stands: no copy of the
// block is made (nor left on the stack).
static inline uint32_t word(const uint8_t *block, int i) {
  uint32_t value;
  // memcpy allows any alignment, which matters because MD5Update passes pointers into the caller's
  // input.
  std::memcpy(&value, block + 4 * i, sizeof value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  value = __builtin_bswap32(value);
#endif
  return value;
}

// Mixes one block into state in four rounds of 16 steps, each round reading all 16 words once. The
// variables swap roles from step to step instead of moving their values, so the order of the
// arguments is part of the algorithm.
void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  MD5_STEP(F, a, b, c, d, word(block, 0), 0xd76aa478, 7);
  MD5_STEP(F, d, a, b, c, word(block, 1), 0xe8c7b756, 12);
  MD5_STEP(F, c, d, a, b, word(block, 2), 0x242070db, 17);
  MD5_STEP(F, b, c, d, a, word(block, 3), 0xc1bdceee, 22);
  MD5_STEP(F, a, b, c, d, word(block, 4), 0xf57c0faf, 7);
  MD5_STEP(F, d, a, b, c, word(block, 5), 0x4787c62a, 12);
  MD5_STEP(F, c, d, a, b, word(block, 6), 0xa8304613, 17);
  MD5_STEP(F, b, c, d, a, word(block, 7), 0xfd469501, 22);
  MD5_STEP(F, a, b, c, d, word(block, 8), 0x698098d8, 7);
  MD5_STEP(F, d, a, b, c, word(block, 9), 0x8b44f7af, 12);
  MD5_STEP(F, c, d, a, b, word(block, 10), 0xffff5bb1, 17);
  MD5_STEP(F, b, c, d, a, word(block, 11), 0x895cd7be, 22);
  MD5_STEP(F, a, b, c, d, word(block, 12), 0x6b901122, 7);
  MD5_STEP(F, d, a, b, c, word(block, 13), 0xfd987193, 12);
  MD5_STEP(F, c, d, a, b, word(block, 14), 0xa679438e, 17);
  MD5_STEP(F, b, c, d, a, word(block, 15), 0x49b40821, 22);

  // The word index now advances by 5 modulo 16: 1, 6, 11, 0.
  MD5_STEP_G(a, b, c, d, word(block, 1), 0xf61e2562, 5);
  MD5_STEP_G(d, a, b, c, word(block, 6), 0xc040b340, 9);
  MD5_STEP_G(c, d, a, b, word(block, 11), 0x265e5a51, 14);
  MD5_STEP_G(b, c, d, a, word(block, 0), 0xe9b6c7aa, 20);
  MD5_STEP_G(a, b, c, d, word(block, 5), 0xd62f105d, 5);
  MD5_STEP_G(d, a, b, c, word(block, 10), 0x02441453, 9);
  MD5_STEP_G(c, d, a, b, word(block, 15), 0xd8a1e681, 14);
  MD5_STEP_G(b, c, d, a, word(block, 4), 0xe7d3fbc8, 20);
  MD5_STEP_G(a, b, c, d, word(block, 9), 0x21e1cde6, 5);
  MD5_STEP_G(d, a, b, c, word(block, 14), 0xc33707d6, 9);
  MD5_STEP_G(c, d, a, b, word(block, 3), 0xf4d50d87, 14);
  MD5_STEP_G(b, c, d, a, word(block, 8), 0x455a14ed, 20);
  MD5_STEP_G(a, b, c, d, word(block, 13), 0xa9e3e905, 5);
  MD5_STEP_G(d, a, b, c, word(block, 2), 0xfcefa3f8, 9);
  MD5_STEP_G(c, d, a, b, word(block, 7), 0x676f02d9, 14);
  MD5_STEP_G(b, c, d, a, word(block, 12), 0x8d2a4c8a, 20);

  // Here it advances by 3 from 5: 5, 8, 11, 14, 1.
  MD5_STEP(H, a, b, c, d, word(block, 5), 0xfffa3942, 4);
  MD5_STEP(H, d, a, b, c, word(block, 8), 0x8771f681, 11);
  MD5_STEP(H, c, d, a, b, word(block, 11), 0x6d9d6122, 16);
  MD5_STEP(H, b, c, d, a, word(block, 14), 0xfde5380c, 23);
  MD5_STEP(H, a, b, c, d, word(block, 1), 0xa4beea44, 4);
  MD5_STEP(H, d, a, b, c, word(block, 4), 0x4bdecfa9, 11);
  MD5_STEP(H, c, d, a, b, word(block, 7), 0xf6bb4b60, 16);
  MD5_STEP(H, b, c, d, a, word(block, 10), 0xbebfbc70, 23);
  MD5_STEP(H, a, b, c, d, word(block, 13), 0x289b7ec6, 4);
  MD5_STEP(H, d, a, b, c, word(block, 0), 0xeaa127fa, 11);
  MD5_STEP(H, c, d, a, b, word(block, 3), 0xd4ef3085, 16);
  MD5_STEP(H, b, c, d, a, word(block, 6), 0x04881d05, 23);
  MD5_STEP(H, a, b, c, d, word(block, 9), 0xd9d4d039, 4);
  MD5_STEP(H, d, a, b, c, word(block, 12), 0xe6db99e5, 11);
  MD5_STEP(H, c, d, a, b, word(block, 15), 0x1fa27cf8, 16);
  MD5_STEP(H, b, c, d, a, word(block, 2), 0xc4ac5665, 23);

  // Here it advances by 7 from 0: 0, 7, 14, 5.
  MD5_STEP(I, a, b, c, d, word(block, 0), 0xf4292244, 6);
  MD5_STEP(I, d, a, b, c, word(block, 7), 0x432aff97, 10);
  MD5_STEP(I, c, d, a, b, word(block, 14), 0xab9423a7, 15);
  MD5_STEP(I, b, c, d, a, word(block, 5), 0xfc93a039, 21);
  MD5_STEP(I, a, b, c, d, word(block, 12), 0x655b59c3, 6);
  MD5_STEP(I, d, a, b, c, word(block, 3), 0x8f0ccc92, 10);
  MD5_STEP(I, c, d, a, b, word(block, 10), 0xffeff47d, 15);
  MD5_STEP(I, b, c, d, a, word(block, 1), 0x85845dd1, 21);
  MD5_STEP(I, a, b, c, d, word(block, 8), 0x6fa87e4f, 6);
  MD5_STEP(I, d, a, b, c, word(block, 15), 0xfe2ce6e0, 10);
  MD5_STEP(I, c, d, a, b, word(block, 6), 0xa3014314, 15);
  MD5_STEP(I, b, c, d, a, word(block, 13), 0x4e0811a1, 21);
  MD5_STEP(I, a, b, c, d, word(block, 4), 0xf7537e82, 6);
  MD5_STEP(I, d, a, b, c, word(block, 11), 0xbd3af235, 10);
  MD5_STEP(I, c, d, a, b, word(block, 2), 0x2ad7d2bb, 15);
  MD5_STEP(I, b, c, d, a, word(block, 9), 0xeb86d391, 21);

  // The old state is added in, not replaced; otherwise the steps could be run backwards from the
  // result.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MD5_STEP
#undef MD5_STEP_G

void MD5Init(MD5_CTX *context) {
  // One 64-bit count of message bits, low word first.
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX *context, const uint8_t *input, uint32_t length) {
  // An empty piece changes nothing, and its input may be null.
  if (length == 0) return;
  // The bytes waiting in buffer: bits to bytes, then modulo 64.
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  // A sum below what was added means the low word wrapped and carries 1: 0xFFFFFFF8 plus 8 bits
  // gives 0. The next statement adds the three top bits of length that the shift dropped.
  if ((context->count[0] += length << 3) < (length << 3)) context->count[1]++;
  context->count[1] += length >> 29;
  const uint32_t partLength = 64 - index;
  uint32_t i = 0;
  // With 10 bytes waiting and 100 new ones, partLength is 54: the buffer is completed and
  // transformed, the loop finds no whole block (54 + 63 is not below 100), and the last 46 bytes
  // go to the start of buffer.
  if (length >= partLength) {
    std::memcpy(&context->buffer[index], input, partLength);
    MD5Transform(context->state, context->buffer);
    for (i = partLength; i + 63 < length; i += 64) MD5Transform(context->state, &input[i]);
    index = 0;
  }
  if (length > i) std::memcpy(&context->buffer[index], &input[i], length - i);
}

void MD5Final(uint8_t digest[16], MD5_CTX *context) {
  uint8_t bits[8];
  // Saved before the padding, which MD5Update counts as well.
  encode(bits, context->count, 2);
  const uint32_t index = (context->count[0] >> 3) & 0x3f;
  // Leaves room for the 8 length bytes. With 3 bytes waiting, 53 are added: 3 + 53 + 8 = 64. With
  // 60 the length no longer fits, so 60 are added and it ends the next block: 60 + 60 + 8 = 128.
  const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, kPadding, padLength);
  MD5Update(context, bits, 8);
  // The length bytes have just completed a block, so state is final here.
  encode(digest, context->state, 4);
  std::memset(context, 0, sizeof *context);
}

void MD5Digest(const uint8_t *data, uint32_t length, uint8_t digest[16]) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, data, length);
  MD5Final(digest, &context);
}

// HMAC is MD5(outerPad + MD5(innerPad + text)), both pads being made from the zero-filled key.
void HmacMd5Hex(const uint8_t *text, uint32_t textLength, const uint8_t *key, uint32_t keyLength, char out[33]) {
  uint8_t keyDigest[16];
  // A key of exactly 64 bytes is used as it is. keyDigest stands outside this block because key
  // points to it until the pads are filled.
  if (keyLength > 64) {
    MD5Digest(key, keyLength, keyDigest);
    key = keyDigest;
    keyLength = 16;
  }
  uint8_t innerPad[64] = {}, outerPad[64] = {};
  // An empty key may be null, which memcpy must not be given.
  if (keyLength != 0) {
    std::memcpy(innerPad, key, keyLength);
    std::memcpy(outerPad, key, keyLength);
  }
  for (int i = 0; i < 64; ++i) {
    innerPad[i] ^= 0x36;
    outerPad[i] ^= 0x5c;
  }
  MD5_CTX context;
  uint8_t inner[16], outer[16];
  MD5Init(&context);
  MD5Update(&context, innerPad, 64);
  MD5Update(&context, text, textLength);
  MD5Final(inner, &context);
  MD5Init(&context);
  MD5Update(&context, outerPad, 64);
  MD5Update(&context, inner, 16);
  MD5Final(outer, &context);
  // Lowercase, unlike the uppercase digits that IsLoginDigest accepts.
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kHex[outer[i] >> 4];
    out[2 * i + 1] = kHex[outer[i] & 0xF];
  }
  out[32] = '\0';
}

}  // namespace zvrig
