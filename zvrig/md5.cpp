#include "md5.h"

#include <cstring>

namespace zvrig {

namespace {

constexpr uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
constexpr uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
constexpr uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
constexpr uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
constexpr uint32_t rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// Per step: the shift amount and the constant floor(abs(sin(i + 1)) * 2^32).
constexpr unsigned kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

void encode(uint8_t *out, const uint32_t *in, size_t words) {
  for (size_t i = 0; i < words; ++i) {
    out[4 * i] = static_cast<uint8_t>(in[i]);
    out[4 * i + 1] = static_cast<uint8_t>(in[i] >> 8);
    out[4 * i + 2] = static_cast<uint8_t>(in[i] >> 16);
    out[4 * i + 3] = static_cast<uint8_t>(in[i] >> 24);
  }
}

constexpr uint8_t kPadding[64] = {0x80};

}  // namespace

void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
           uint32_t(block[4 * i + 3]) << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int step = 0; step < 64; ++step) {
    const int round = step / 16;
    uint32_t f;
    int word;
    switch (round) {
      case 0: f = F(b, c, d); word = step; break;
      case 1: f = G(b, c, d); word = (5 * step + 1) % 16; break;
      case 2: f = H(b, c, d); word = (3 * step + 5) % 16; break;
      default: f = I(b, c, d); word = (7 * step) % 16; break;
    }
    const uint32_t next = b + rotl(a + f + x[word] + kSine[step], kShift[round][step % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  std::memset(x, 0, sizeof x);
}

void MD5Init(MD5_CTX *context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX *context, const uint8_t *input, uint32_t length) {
  if (length == 0) return;
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  if ((context->count[0] += length << 3) < (length << 3)) context->count[1]++;
  context->count[1] += length >> 29;
  const uint32_t partLength = 64 - index;
  uint32_t i = 0;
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
  encode(bits, context->count, 2);
  const uint32_t index = (context->count[0] >> 3) & 0x3f;
  const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, kPadding, padLength);
  MD5Update(context, bits, 8);
  encode(digest, context->state, 4);
  std::memset(context, 0, sizeof *context);
}

void MD5Digest(const uint8_t *data, uint32_t length, uint8_t digest[16]) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, data, length);
  MD5Final(digest, &context);
}

void HmacMd5Hex(const uint8_t *text, uint32_t textLength, const uint8_t *key, uint32_t keyLength, char out[33]) {
  uint8_t keyDigest[16];
  if (keyLength > 64) {
    MD5Digest(key, keyLength, keyDigest);
    key = keyDigest;
    keyLength = 16;
  }
  uint8_t innerPad[64] = {}, outerPad[64] = {};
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
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kHex[outer[i] >> 4];
    out[2 * i + 1] = kHex[outer[i] & 0xF];
  }
  out[32] = '\0';
}

}  // namespace zvrig
