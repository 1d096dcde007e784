/*
 * Checks the Base64 encoder and both decoders, the one-shot UnBase64 and the piecewise
 * Base64StreamDecoder, against fixed vectors and against a slow encoder kept here. Short cases pin
 * exact results, terminators and stopping points; random bytes then go through ReferenceEncode,
 * whose text must match Base64's output and decode back to the same bytes. A stream decoder takes
 * any number of feed calls and then one finish before its output is compared. The generators have
 * fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base64.h"

namespace {

struct Vector {
  const char *bytes;
  const char *text;
};

// RFC 4648's test vectors.
const Vector kVectors[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesTheRfcVectorsWithAndWithoutALength) {
  for (const auto &v : kVectors) {
    // Sixteen bytes hold the longest text, eight characters and a terminator. The 'x' fill exposes
    // a missing terminator, since the comparison would run on into it.
    char out[16];
    std::memset(out, 'x', sizeof out);
    Base64(out, v.bytes, static_cast<int>(std::strlen(v.bytes)));
    EXPECT_STREQ(out, v.text) << "bytes \"" << v.bytes << "\" with their length";
    std::memset(out, 'x', sizeof out);
    Base64(out, v.bytes, -1);
    EXPECT_STREQ(out, v.text) << "bytes \"" << v.bytes << "\" with length -1";
  }
}

// FF 80 00 splits into the six-bit values 63, 56, 0, 0, hence "/4AA". A byte widened with its sign
// would spill ones into its neighbours' bits. FF alone leaves two bits, padded to 110000 = 48,
// 'w'.
TEST(Base64, EncodesBytesAbove127ByTheirUnsignedValue) {
  const char bytes[] = {'\xff', '\x80', '\x00'};
  char out[8];
  Base64(out, bytes, 3);
  EXPECT_STREQ(out, "/4AA");
  Base64(out, bytes, 1);
  EXPECT_STREQ(out, "/w==");
}

TEST(UnBase64, DecodesTheRfcVectors) {
  for (const auto &v : kVectors) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    const int n = UnBase64(out, v.text);
    EXPECT_EQ(n, static_cast<int>(std::strlen(v.bytes))) << "text \"" << v.text << "\"";
    EXPECT_EQ(std::string(out, n), v.bytes) << "text \"" << v.text << "\"";
    EXPECT_EQ(out[n], '\0') << "text \"" << v.text << "\" is terminated";
  }
}

// The lone 'Y' in "Zm9vY" has the value 24, and 24 << 2 = 96 is the backquote expected as fourth
// byte.
TEST(UnBase64, StopsAtTheFirstCharacterOutsideTheAlphabet) {
  struct Case {
    const char *text;
    const char *bytes;
    int count;
  } cases[] = {
      {"Zm9v\r\nYmFy", "foo", 3},  // a line break ends the text
      {"Q", "\x40", 1},            // six bits shifted up by 2
      {" Zm9v", "", 0},            // a leading blank
      {"=Zm9v", "", 0},            // a leading pad
      {"Zm9", "fo", 2},            // three characters give two bytes
      {"Zm", "f", 1},
      {"Zm9vY", "foo`", 4},        // a lone last character gives its bits
      {"Zm9v Zm9v", "foo", 3},
  };
  for (const auto &c : cases) {
    char out[16];
    const int n = UnBase64(out, c.text);
    EXPECT_EQ(n, c.count) << "text \"" << c.text << "\"";
    // A negative count would become a huge size in the string constructor, so it is compared as
    // empty text.
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), std::string(c.bytes, c.count)) << "text \"" << c.text << "\"";
  }
}

TEST(UnBase64, ReadsNothingBehindTheTerminator) {
  // "Zg" then the terminator then more alphabet characters: only "Zg" counts.
  const char text[] = {'Z', 'g', '\0', 'Z', 'm', '9', 'v'};
  char out[8];
  EXPECT_EQ(UnBase64(out, text), 1);
  EXPECT_EQ(out[0], 'f');
}

// Bit by bit, the way the alphabet is defined: the reference the fast
// paths are checked against.
std::string ReferenceEncode(const std::string &bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Only the low held bits of bits count; older ones shift out or are masked by 63. For "f"
  // (01100110) the loop emits 25, 'Z', and keeps 10; padded to 100000 that is 32, 'g', and "=="
  // fills the quantum.
  unsigned bits = 0, held = 0;
  for (unsigned char byte : bytes) {
    bits = bits << 8 | byte;
    held += 8;
    while (held >= 6) text += alphabet[(bits >> (held -= 6)) & 63];
  }
  if (held > 0) text += alphabet[(bits << (6 - held)) & 63];
  while (text.size() % 4) text += '=';
  return text;
}

std::string RandomBytes(std::mt19937 &random, size_t length) {
  std::string bytes(length, '\0');
  for (char &c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(Base64, RandomBytesRoundTripAgainstTheReference) {
  std::mt19937 random(20261226);
  // Lengths around the quantum and around the stream decoder's run of
  // 1,024 quanta (3,072 bytes).
  for (size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 56u, 57u, 58u, 3071u, 3072u, 3073u, 6145u, 20000u}) {
    const std::string bytes = RandomBytes(random, length);
    const std::string text = ReferenceEncode(bytes);
    std::vector<char> encoded(text.size() + 1, 'x');
    Base64(encoded.data(), bytes.data(), static_cast<int>(length));
    EXPECT_EQ(std::string(encoded.data()), text) << "length " << length;

    // Leaves room behind the data for the terminator checked below.
    std::vector<char> decoded(length + 4, 'x');
    const int n = UnBase64(decoded.data(), text.c_str());
    EXPECT_EQ(std::string(decoded.data(), n > 0 ? n : 0), bytes) << "length " << length;
    EXPECT_EQ(decoded[n], '\0') << "length " << length;

    mimvola::Base64StreamDecoder whole;
    std::string streamed;
    whole.feed(text.data(), text.size(), streamed);
    whole.finish(streamed);
    EXPECT_EQ(streamed, bytes) << "length " << length << " fed whole";
  }
}

TEST(Base64StreamDecoder, LongBodiesInRandomPiecesWithLineBreaksDecodeWhole) {
  std::mt19937 random(7);
  const std::string bytes = RandomBytes(random, 50000);
  const std::string text = ReferenceEncode(bytes);
  // The body as a mail carries it: lines of 76 characters, CRLF between.
  std::string body;
  for (size_t at = 0; at < text.size(); at += 76) body += text.substr(at, 76) + "\r\n";
  for (int round = 0; round < 20; ++round) {
    mimvola::Base64StreamDecoder decoder;
    std::string out;
    for (size_t at = 0; at < body.size();) {
      // A piece may be 0 to 8999 characters, so cuts fall inside quanta and between CR and LF, on
      // both sides of the 4,096 characters that 1,024 quanta take. An empty piece just draws
      // again.
      const size_t piece = std::min<size_t>(body.size() - at, random() % 9000);
      decoder.feed(body.data() + at, piece, out);
      at += piece;
    }
    decoder.finish(out);
    // Stops at the first bad round, as each mismatch involves 50,000 bytes.
    ASSERT_EQ(out, bytes) << "round " << round;
  }
}

TEST(Base64StreamDecoder, AQuantumSplitAnywhereDecodesWhole) {
  const std::string text = "SGVsbG8sIHdvcmxkIQ==";  // "Hello, world!"
  // Both ends are included: cut 0 and cut 20 make one of the two feeds empty, and cut 19 parts the
  // two pads.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    mimvola::Base64StreamDecoder decoder;
    std::string out;
    decoder.feed(text.data(), cut, out);
    decoder.feed(text.data() + cut, text.size() - cut, out);
    decoder.finish(out);
    EXPECT_EQ(out, "Hello, world!") << "cut at " << cut;
  }
}

TEST(Base64StreamDecoder, LinesOfAnyWidthJoin) {
  // 3 characters a line: every quantum straddles a line end.
  mimvola::Base64StreamDecoder decoder;
  std::string out;
  for (const char *line : {"SGV", "sbG", "8sI", "Hdv", "cmx", "kIQ", "=="}) decoder.feed(line, std::strlen(line), out);
  decoder.finish(out);
  EXPECT_EQ(out, "Hello, world!");
}

}  // namespace
