#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base64.h"
#include "base64_kernels.h"

namespace {

using mimvola::Base64Kernel;

// Every decoding test runs once on each kernel this processor has: the
// plain loop and each SIMD one.
class Base64Decoding : public testing::TestWithParam<Base64Kernel> {
 protected:
  void SetUp() override { before_ = mimvola::UseBase64Kernel(GetParam()); }
  void TearDown() override { mimvola::UseBase64Kernel(before_); }

 private:
  Base64Kernel before_ = Base64Kernel::kPlain;
};

INSTANTIATE_TEST_SUITE_P(EachKernel, Base64Decoding, testing::ValuesIn(mimvola::Base64KernelsAvailable()),
                         [](const testing::TestParamInfo<Base64Kernel> &info) {
                           return std::string(mimvola::Base64KernelName(info.param));
                         });

// Unless told otherwise every decoder uses the fastest kernel the
// processor has (the tests that choose one put back the one they found).
TEST(Base64Kernels, TheFastestAvailableIsInUse) {
  const std::vector<Base64Kernel> available = mimvola::Base64KernelsAvailable();
  ASSERT_FALSE(available.empty());
  EXPECT_EQ(available.front(), Base64Kernel::kPlain) << "the plain loop is always there";
  EXPECT_EQ(mimvola::CurrentBase64Kernel(), available.back())
      << "in use: " << mimvola::Base64KernelName(mimvola::CurrentBase64Kernel());
}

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

TEST_P(Base64Decoding, UnBase64DecodesTheRfcVectors) {
  for (const auto &v : kVectors) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    const int n = UnBase64(out, v.text);
    EXPECT_EQ(n, static_cast<int>(std::strlen(v.bytes))) << "text \"" << v.text << "\"";
    EXPECT_EQ(std::string(out, n), v.bytes) << "text \"" << v.text << "\"";
    EXPECT_EQ(out[n], '\0') << "text \"" << v.text << "\" is terminated";
  }
}

TEST_P(Base64Decoding, UnBase64StopsAtTheFirstCharacterOutsideTheAlphabet) {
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
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), std::string(c.bytes, c.count)) << "text \"" << c.text << "\"";
  }
}

TEST_P(Base64Decoding, UnBase64ReadsNothingBehindTheTerminator) {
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

TEST_P(Base64Decoding, RandomBytesRoundTripAgainstTheReference) {
  std::mt19937 random(20261226);
  // Lengths around the quantum, around the stream decoder's run of
  // 1,024 quanta (3,072 bytes), around UnBase64's stretch of 4,096
  // characters (3,072 bytes too), and around the SIMD steps of 16 and 32
  // characters (12 and 24 bytes).
  for (size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 11u, 12u, 13u, 23u, 24u, 25u, 36u, 47u, 48u, 49u, 56u, 57u, 58u, 3071u,
                        3072u, 3073u, 6145u, 20000u}) {
    const std::string bytes = RandomBytes(random, length);
    const std::string text = ReferenceEncode(bytes);
    std::vector<char> encoded(text.size() + 1, 'x');
    Base64(encoded.data(), bytes.data(), static_cast<int>(length));
    EXPECT_EQ(std::string(encoded.data()), text) << "length " << length;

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

TEST_P(Base64Decoding, StreamLongBodiesInRandomPiecesWithLineBreaksDecodeWhole) {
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
      const size_t piece = std::min<size_t>(body.size() - at, random() % 9000);
      decoder.feed(body.data() + at, piece, out);
      at += piece;
    }
    decoder.finish(out);
    ASSERT_EQ(out, bytes) << "round " << round;
  }
}

// Character by character: the decoder's character loop alone, never a run
// or a line; what every faster path must give.
std::string OneByOne(const std::string &text) {
  mimvola::Base64StreamDecoder decoder;
  std::string out;
  for (char c : text) decoder.feed(&c, 1, out);
  decoder.finish(out);
  return out;
}

// Bodies of lines of one width: the kernels decode a run of such lines
// where they lie and skip their ends, and a line of another width, a
// stranger or a lone CR at any place of a line stops the run there.
TEST_P(Base64Decoding, StreamLinesOfEveryWidthAndEndDecodeAsCharacterByCharacter) {
  std::mt19937 random(76);
  const std::string text = ReferenceEncode(RandomBytes(random, 900));
  for (size_t width : {4u, 12u, 16u, 20u, 28u, 32u, 36u, 48u, 60u, 64u, 72u, 76u, 100u}) {
    // Longer than a piece the decoder takes for one line.
    const size_t lines = 8 + 100 / width;
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
      std::string body;
      for (size_t at = 0; at < lines * width; at += width) body += text.substr(at, width) + lineEnd;
      const std::string name = std::to_string(width) + " wide, ended by " +
                               (lineEnd == "\n" ? "LF" : lineEnd == "\r" ? "CR" : "CR LF");
      mimvola::Base64StreamDecoder whole;
      std::string out;
      whole.feed(body.data(), body.size(), out);
      whole.finish(out);
      ASSERT_EQ(out, OneByOne(body)) << name;
      // The third line changed at each of its places: a stranger, a pad, a
      // lone CR or LF, one character more or less.
      const size_t third = 2 * (width + lineEnd.size());
      for (size_t at = 0; at < width; ++at) {
        for (const std::string change : {"*", "=", "\r", "\n", "+A", ""}) {
          std::string changed = body;
          changed.replace(third + at, 1, change);
          mimvola::Base64StreamDecoder decoder;
          std::string got;
          decoder.feed(changed.data(), changed.size(), got);
          decoder.finish(got);
          ASSERT_EQ(got, OneByOne(changed)) << name << ", third line's character " << at << " made \""
                                            << (change == "\r" ? "CR" : change == "\n" ? "LF" : change) << "\"";
        }
      }
    }
  }
}

TEST_P(Base64Decoding, StreamAQuantumSplitAnywhereDecodesWhole) {
  const std::string text = "SGVsbG8sIHdvcmxkIQ==";  // "Hello, world!"
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    mimvola::Base64StreamDecoder decoder;
    std::string out;
    decoder.feed(text.data(), cut, out);
    decoder.feed(text.data() + cut, text.size() - cut, out);
    decoder.finish(out);
    EXPECT_EQ(out, "Hello, world!") << "cut at " << cut;
  }
}

TEST_P(Base64Decoding, StreamLinesOfAnyWidthJoin) {
  // 3 characters a line: every quantum straddles a line end.
  mimvola::Base64StreamDecoder decoder;
  std::string out;
  for (const char *line : {"SGV", "sbG", "8sI", "Hdv", "cmx", "kIQ", "=="}) decoder.feed(line, std::strlen(line), out);
  decoder.finish(out);
  EXPECT_EQ(out, "Hello, world!");
}

// The room UnBase64 asks for is all it writes: runs of every length up to
// several SIMD steps, ended by a stranger, then alphabet that must not be
// decoded.
TEST_P(Base64Decoding, UnBase64WritesNothingPastItsRoom) {
  std::mt19937 random(5);
  const std::string text = ReferenceEncode(RandomBytes(random, 120));
  for (size_t run = 0; run <= 100; ++run) {
    const std::string input = text.substr(0, run) + "*" + text.substr(run);
    const size_t room = 3 * ((run + 3) / 4) + 1;
    constexpr size_t kGuard = 16;
    std::vector<char> out(room + kGuard, '#');
    const int n = UnBase64(out.data(), input.c_str());
    EXPECT_LT(static_cast<size_t>(n), room) << "run of " << run;
    EXPECT_EQ(std::string(out.data() + room, kGuard), std::string(kGuard, '#')) << "run of " << run;
  }
}

void EveryByteAtEveryPlaceOf(const std::string &text) {
  for (int value = 1; value < 256; ++value) {
    const bool inAlphabet = mimvola::Base64Value(static_cast<unsigned char>(value)) >= 0;
    for (size_t at = 0; at < text.size(); ++at) {
      std::string changed = text;
      changed[at] = static_cast<char>(value);
      const size_t whole = inAlphabet ? text.size() : at / 4 * 4;
      std::vector<char> out(text.size() + 1, 'x');
      const int n = UnBase64(out.data(), changed.c_str());
      ASSERT_GE(n, static_cast<int>(whole / 4 * 3)) << "byte " << value << " at " << at;
      const std::string got(out.data(), whole / 4 * 3);
      std::string decodedReference;
      mimvola::Base64StreamDecoder plain;
      // Whole quanta only, fed one character at a time: the decoder's
      // character loop, never a run.
      for (size_t i = 0; i < whole; ++i) plain.feed(&changed[i], 1, decodedReference);
      ASSERT_EQ(got, decodedReference) << "byte " << value << " at " << at;
      if (inAlphabet) continue;
      mimvola::Base64StreamDecoder stream;
      std::string streamed;
      stream.feed(changed.data(), changed.size(), streamed);
      stream.finish(streamed);
      // The stream decoder skips the stranger: the rest shifts by one.
      std::string skipped = changed;
      skipped.erase(at, 1);
      if (value == '=') continue;  // '=' ends its quantum instead
      std::string expectedStream;
      mimvola::Base64StreamDecoder oneByOne;
      for (char c : skipped) oneByOne.feed(&c, 1, expectedStream);
      oneByOne.finish(expectedStream);
      ASSERT_EQ(streamed, expectedStream) << "stream, byte " << value << " at " << at;
    }
  }
}


// A SIMD step judges all of its characters at once: every byte value, at
// every place of a text long enough for several steps, must stop the
// decoding at its own quantum exactly as the alphabet says, and the bytes
// before it must come out whole. 96 characters are three steps of 32 and
// six of 16; 76 end in a step that overlaps the one before it.
TEST_P(Base64Decoding, EveryByteAtEveryPlaceStopsAtItsQuantum) {
  std::mt19937 random(99);
  for (size_t length : {72u, 57u}) {
    SCOPED_TRACE(std::to_string(length * 4 / 3) + " characters");
    EveryByteAtEveryPlaceOf(ReferenceEncode(RandomBytes(random, length)));
  }
}

}  // namespace
