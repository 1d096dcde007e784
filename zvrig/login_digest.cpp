#include "login_digest.h"

#include <cstdio>
#include <cstring>

#include "md5.h"
#include "zvwin.h"

namespace zvrig {

namespace {

bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

int IsLoginDigest(const char *text) {
  if (text == nullptr || std::strlen(text) != kLoginDigestLength) return 0;
  if (text[0] != '<' || text[kLoginDigestLength - 1] != '>') return 0;
  for (size_t i = 1; i < kLoginDigestLength - 1; ++i)
    if (!isUpperHexDigit(text[i])) return 0;
  return 1;
}

void FormatLoginDigest(const char *text, char *out, int brackets) {
  MD5_CTX context;
  MD5Init(&context);
  if (text != nullptr) MD5Update(&context, reinterpret_cast<const uint8_t *>(text), static_cast<uint32_t>(std::strlen(text)));
  uint8_t digest[16];
  MD5Final(digest, &context);
  // MD5Final clears the context with a plain store, which the compiler may
  // drop for a context that is not read again: its buffer held the text.
  SecureZeroMemory(&context, sizeof context);
  char *digits = brackets ? out + 1 : out;
  if (brackets) out[0] = '<';
  for (int i = 0; i < 16; ++i) std::snprintf(digits + 2 * i, 3, "%02X", digest[i]);
  SecureZeroMemory(digest, sizeof digest);
  if (brackets) {
    out[33] = '>';
    out[34] = '\0';
  }
}

uint32_t BuildLoginText(const char *text, ChallengeFetcher fetchChallenge, void *context,
                        char out[kLoginDigestLength + 1]) {
  out[0] = '\0';
  if (IsLoginDigest(text)) {
    std::memcpy(out, text, kLoginDigestLength + 1);
    return 0;
  }
  // Whatever the challenge call leaves (it may fail), only the buffer's 80
  // bytes are hashed: it starts zeroed and ends in a NUL.
  char challenge[kChallengeBufferSize] = {};
  fetchChallenge(challenge, kChallengeBufferSize, context);
  challenge[kChallengeBufferSize - 1] = '\0';
  const size_t challengeLength = std::strlen(challenge);
  if (text != nullptr) {
    const size_t textLength = std::strlen(text);
    if (challengeLength + textLength > kChallengeBufferSize - 1) {
      SecureZeroMemory(challenge, sizeof challenge);
      return 122;  // ERROR_INSUFFICIENT_BUFFER
    }
    std::memcpy(challenge + challengeLength, text, textLength + 1);
  }
  FormatLoginDigest(challenge, out, 1);
  SecureZeroMemory(challenge, sizeof challenge);
  return 0;
}

}  // namespace zvrig
