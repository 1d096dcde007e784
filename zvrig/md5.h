// MD5 (RFC 1321) and the MD5-based routines of the login: the library's own
// implementation, so that the digest does not depend on a platform provider.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvrig {

// The RFC's context: state words, the bit count (low word first) and the
// partial input block.
struct MD5_CTX {
  uint32_t state[4];
  uint32_t count[2];
  uint8_t buffer[64];
};
static_assert(sizeof(MD5_CTX) == 88, "MD5_CTX: size");

void MD5Init(MD5_CTX *context);
void MD5Update(MD5_CTX *context, const uint8_t *input, uint32_t length);
// Writes the digest and then zeroes the whole context.
void MD5Final(uint8_t digest[16], MD5_CTX *context);
// The block function: one 64-byte block into the state.
void MD5Transform(uint32_t state[4], const uint8_t block[64]);

// The 16-byte digest of length bytes of data.
void MD5Digest(const uint8_t *data, uint32_t length, uint8_t digest[16]);

// HMAC-MD5 (RFC 2104) of text under key, as 32 lowercase hex digits and a NUL.
void HmacMd5Hex(const uint8_t *text, uint32_t textLength, const uint8_t *key, uint32_t keyLength, char out[33]);

}  // namespace zvrig
