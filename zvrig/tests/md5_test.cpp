// MD5 and HMAC-MD5 against the RFC vectors and, over random inputs, against
// OpenSSL's MD5; the login digest forms.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hex_dump.h"
#include "login_digest.h"
#include "md5.h"

namespace {

// Hashes the text in a single call. HexOf gives lowercase digits, as the expected values below are
// written.
std::string md5Hex(const std::string &text) {
  uint8_t digest[16];
  zvrig::MD5Digest(reinterpret_cast<const uint8_t *>(text.data()), static_cast<uint32_t>(text.size()), digest);
  return HexOf(digest, 16);
}

TEST(Md5, Rfc1321Vectors) {
  // The lengths matter as well as the contents. The 62-character text leaves no room for the
  // padding and length in its 64-byte block, so a second one is needed, and the 80-character text
  // is itself longer than a block.
  const struct {
    const char *text, *digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto &c : cases) EXPECT_EQ(md5Hex(c.text), c.digest) << "MD5(\"" << c.text << "\")";
}

TEST(Md5, MatchesOpenSslOverRandomInputsAndSplits) {
  // The seed is fixed and the standard defines this generator's sequence, so a failing round can
  // be repeated.
  std::mt19937 random(20240517);
  for (int round = 0; round < 400; ++round) {
    // Lengths run from 0 to 299, which covers the empty input and up to four full blocks with a
    // remainder.
    std::vector<uint8_t> data(random() % 300);
    for (auto &b : data) b = static_cast<uint8_t>(random());
    // Fed in pieces of random sizes, so that blocks straddle the updates.
    zvrig::MD5_CTX context;
    zvrig::MD5Init(&context);
    for (size_t at = 0; at < data.size();) {
      // A piece can be 0 bytes, in which case the update is empty and the loop draws again, or up
      // to 79 bytes, which is more than a whole block. The minimum keeps the last piece inside the
      // data.
      const size_t piece = std::min<size_t>(data.size() - at, random() % 80);
      zvrig::MD5Update(&context, data.data() + at, static_cast<uint32_t>(piece));
      at += piece;
    }
    uint8_t ours[16];
    zvrig::MD5Final(ours, &context);
    uint8_t theirs[EVP_MAX_MD_SIZE];
    unsigned theirLength = 0;
    ASSERT_EQ(EVP_Digest(data.data(), data.size(), theirs, &theirLength, EVP_md5(), nullptr), 1);
    // OpenSSL's buffer has room for its longest digest, so the length is checked before 16 bytes
    // are compared.
    ASSERT_EQ(theirLength, 16u);
    EXPECT_EQ(HexOf(ours, 16), HexOf(theirs, 16)) << "round " << round << ", " << data.size() << " bytes";
  }
}

TEST(Md5, FinalZeroesTheContext) {
  zvrig::MD5_CTX context;
  zvrig::MD5Init(&context);
  zvrig::MD5Update(&context, reinterpret_cast<const uint8_t *>("abc"), 3);
  uint8_t digest[16];
  zvrig::MD5Final(digest, &context);
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&context);
  // The whole structure is inspected, including the buffered input and the running state, so
  // nothing derived from a hashed password stays in it.
  for (size_t i = 0; i < sizeof context; ++i) EXPECT_EQ(bytes[i], 0) << "context byte " << i;
  // Checks that the digest was written out before the context was cleared.
  EXPECT_EQ(HexOf(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(HmacMd5, Rfc2104AndLongKeyVectors) {
  // The 80-byte key is longer than MD5's 64-byte block, so it takes the path where the key is
  // hashed first. The others are used as they are.
  const std::string key1(16, '\x0b'), key3(16, '\xaa'), data3(50, '\xdd'), key80(80, '\xaa');
  const struct {
    std::string key, text;
    const char *mac;
  } cases[] = {
      {key1, "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {key3, data3, "56be34521d144c88dbb8c733f0e8b3f6"},
      {key80, "Test Using Larger Than Block-Size Key - Hash Key First", "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {"", "", "74e6f7298a9c2d168935f58c001bad88"},
  };
  for (const auto &c : cases) {
    char out[33];
    // With the fill in place, the terminator after the 32 digits has to come from HmacMd5Hex
    // itself.
    std::memset(out, 'x', sizeof out);
    zvrig::HmacMd5Hex(reinterpret_cast<const uint8_t *>(c.text.data()), static_cast<uint32_t>(c.text.size()),
                      reinterpret_cast<const uint8_t *>(c.key.data()), static_cast<uint32_t>(c.key.size()), out);
    EXPECT_STREQ(out, c.mac) << "key of " << c.key.size() << " bytes, text \"" << c.text << "\"";
  }
}

TEST(HmacMd5, KeyLongerThanABlockActsAsItsDigest) {
  // 65 bytes is the shortest key that exceeds a block, so it catches a limit that is off by one.
  std::string key(65, '\0');
  // The conversion keeps the low byte: position 36 gives 253, and position 37 gives 260, stored as
  // 4.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(i * 7 + 1);
  uint8_t keyDigest[16];
  zvrig::MD5Digest(reinterpret_cast<const uint8_t *>(key.data()), 65, keyDigest);
  const std::string text = "some text";
  char fromLong[33], fromDigest[33];
  zvrig::HmacMd5Hex(reinterpret_cast<const uint8_t *>(text.data()), 9, reinterpret_cast<const uint8_t *>(key.data()),
                    65, fromLong);
  // The 16-byte digest fits in a block and is used directly, so both calls must arrive at the same
  // result.
  zvrig::HmacMd5Hex(reinterpret_cast<const uint8_t *>(text.data()), 9, keyDigest, 16, fromDigest);
  EXPECT_STREQ(fromLong, fromDigest);
  // These digits are lowercase, whereas FormatLoginDigest writes uppercase ones.
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(std::strchr("0123456789abcdef", fromLong[i])) << "digit " << i;
}

TEST(LoginDigest, Forms) {
  const std::string digits = "0123456789ABCDEF0123456789ABCDEF";
  // The accepted form is exactly 34 characters: "<", 32 uppercase hex digits and ">". The refused
  // rows break it in digit case, length, either bracket, a digit out of range or trailing text.
  const struct {
    std::string text;
    int isDigest;
  } cases[] = {
      {"<" + digits + ">", 1},
      {"<" + std::string(32, 'F') + ">", 1},
      {"<" + std::string("0123456789abcdef0123456789ABCDEF") + ">", 0},  // lowercase is a password
      {"<" + digits.substr(0, 31) + ">", 0},
      {"<" + digits + "0>", 0},
      {"[" + digits + ">", 0},
      {"<" + digits + "]", 0},
      {"<" + digits.substr(0, 31) + "G>", 0},
      {"<" + digits + ">x", 0},
      {"", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(zvrig::IsLoginDigest(c.text.c_str()), c.isDigest) << "\"" << c.text << "\"";
  EXPECT_EQ(zvrig::IsLoginDigest(nullptr), 0);
}

TEST(LoginDigest, FormatWithAndWithoutBrackets) {
  // The buffer is longer than either form needs, so the bytes just behind the result can be
  // checked for overruns.
  char out[40];
  std::memset(out, 'x', sizeof out);
  zvrig::FormatLoginDigest("abc", out, 1);
  EXPECT_STREQ(out, "<900150983CD24FB0D6963F7D28E17F72>");
  // The bracketed form takes 34 characters and a terminator, indexes 0 to 34, so index 35 must
  // keep the fill.
  EXPECT_EQ(out[35], 'x') << "wrote past the 35 bytes";
  EXPECT_EQ(zvrig::IsLoginDigest(out), 1);

  std::memset(out, 'x', sizeof out);
  zvrig::FormatLoginDigest("abc", out, 0);
  EXPECT_STREQ(out, "900150983CD24FB0D6963F7D28E17F72");
  // Without brackets it is 32 digits and a terminator, indexes 0 to 32.
  EXPECT_EQ(out[33], 'x') << "wrote past the 33 bytes";

  // Null text is hashed like an empty one, so this is the MD5 of no bytes, in uppercase.
  zvrig::FormatLoginDigest(nullptr, out, 1);
  EXPECT_STREQ(out, "<D41D8CD98F00B204E9800998ECF8427E>");
}

// Passed through BuildLoginText as the callback's context. The counter shows whether a challenge
// was requested at all.
struct ChallengeSource {
  const char *challenge;
  int calls = 0;
};

void fetchChallenge(char *buffer, uint32_t size, void *context) {
  auto *source = static_cast<ChallengeSource *>(context);
  ++source->calls;
  // snprintf cuts the challenge to the given size and terminates it, so the callback cannot write
  // past the caller's buffer.
  std::snprintf(buffer, size, "%s", source->challenge);
}

std::string bracketed(const std::string &text) {
  // 35 bytes is exactly what the bracketed form needs with its terminator.
  char out[35];
  zvrig::FormatLoginDigest(text.c_str(), out, 1);
  return out;
}

TEST(LoginText, PasswordDigestAndLimits) {
  const std::string digest = "<0123456789ABCDEF0123456789ABCDEF>";
  const std::string lower = "<0123456789abcdef0123456789ABCDEF>";
  const std::string challenge = "CHALLENGE-1234";
  // The challenge has 14 characters, so this password has 65 and together they make 79, the most
  // that is accepted. One more "p" makes 80.
  const std::string longest(79 - challenge.size(), 'p');
  const std::string tooLong = longest + "p";
  const struct {
    const char *name;
    const char *text;
    uint32_t status;
    std::string sent;
    // A ready-made digest needs no challenge, so none is fetched. The text that is too long still
    // fetches one, because the limit applies to challenge and password together.
    int challengeCalls;
  } cases[] = {
      {"digest sent unchanged", digest.c_str(), 0, digest, 0},
      {"password", "secret", 0, bracketed(challenge + "secret"), 1},
      {"lowercase digest taken for a password", lower.c_str(), 0, bracketed(challenge + lower), 1},
      {"null text", nullptr, 0, bracketed(challenge), 1},
      {"empty text", "", 0, bracketed(challenge), 1},
      {"79 characters in all", longest.c_str(), 0, bracketed(challenge + longest), 1},
      {"80 characters in all", tooLong.c_str(), 122, "", 1},
  };
  for (const auto &c : cases) {
    ChallengeSource source{challenge.c_str()};
    char out[35];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(zvrig::BuildLoginText(c.text, fetchChallenge, &source, out), c.status) << c.name;
    // The buffer was filled with 'x', so for the refused text BuildLoginText itself must have
    // stored an empty string.
    EXPECT_EQ(std::string(out), c.sent) << c.name;
    EXPECT_EQ(source.calls, c.challengeCalls) << c.name;
  }
}

}  // namespace
