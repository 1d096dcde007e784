// The login text of the configuration interface: either a digest the caller
// made earlier, sent as it is, or "<" + MD5(challenge + password) in 32
// uppercase hex digits + ">".
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvrig {

constexpr size_t kChallengeBufferSize = 80;
constexpr size_t kLoginDigestLength = 34;  // without the NUL

// 1 when text is "<" + 32 digits of 0-9 or A-F + ">", else 0 (null included).
int IsLoginDigest(const char *text);

// MD5 of text (a null text hashes the empty message) as 32 uppercase hex
// digits; with brackets they stand between "<" and ">". out takes 35 bytes
// with brackets, 33 without.
void FormatLoginDigest(const char *text, char *out, int brackets);

// The text that procedure 0 sends for text (password, digest or null), given
// the connection's challenge; fetchChallenge fills an 80-byte buffer. Returns
// 0, or 122 when challenge and password do not fit the buffer together (out
// is then left empty).
using ChallengeFetcher = void (*)(char *buffer, uint32_t size, void *context);
uint32_t BuildLoginText(const char *text, ChallengeFetcher fetchChallenge, void *context,
                        char out[kLoginDigestLength + 1]);

}  // namespace zvrig
