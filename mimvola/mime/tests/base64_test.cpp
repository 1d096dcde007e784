#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
    char out[16];
    std::memset(out, 'x', sizeof out);
    Base64(out, v.bytes, static_cast<int>(std::strlen(v.bytes)));
    EXPECT_STREQ(out, v.text) << "bytes \"" << v.bytes << "\" with their length";
    std::memset(out, 'x', sizeof out);
    Base64(out, v.bytes, -1);
    EXPECT_STREQ(out, v.text) << "bytes \"" << v.bytes << "\" with length -1";
  }
}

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

TEST(Base64StreamDecoder, AQuantumSplitAnywhereDecodesWhole) {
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

TEST(Base64StreamDecoder, LinesOfAnyWidthJoin) {
  // 3 characters a line: every quantum straddles a line end.
  mimvola::Base64StreamDecoder decoder;
  std::string out;
  for (const char *line : {"SGV", "sbG", "8sI", "Hdv", "cmx", "kIQ", "=="}) decoder.feed(line, std::strlen(line), out);
  decoder.finish(out);
  EXPECT_EQ(out, "Hello, world!");
}

}  // namespace
