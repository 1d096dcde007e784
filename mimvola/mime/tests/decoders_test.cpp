#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "decoders.h"
#include "line_reader.h"

namespace {

std::string DecodeQpLine(const std::string &line, size_t cut) {
  mimvola::QuotedPrintableDecoder decoder;
  std::string out;
  decoder.feed(line.data(), cut, out);
  decoder.feed(line.data() + cut, line.size() - cut, out);
  decoder.endLine(out);
  return out;
}

TEST(QuotedPrintable, DecodesALineWhereverItIsCut) {
  struct Case {
    const char *line;
    std::string decoded;
  } cases[] = {
      {"a=3Db=", "a=b"},                   // escape, then a soft break: no LF
      {"plain text", "plain text\n"},
      {"", "\n"},
      {"=4", std::string("\x40\n")},      // one digit at the end: digit * 16
      {"caf=C3=A9 ", "caf\xC3\xA9 \n"},   // trailing blank kept
      {"=zz", std::string("\0\n", 2)},    // not hex digits: 0
      {"x=0a=0D", "x\n\r\n"},
      // Escapes at every offset of an eight-byte word, and words without.
      {"abcdefg=41bcdefgh=42=43ijklmnopqrstuvw=4A", "abcdefgAbcdefghBCijklmnopqrstuvwJ\n"},
      {"=41234567890123456789=", "A234567890123456789"},
  };
  for (const auto &c : cases) {
    const std::string line = c.line;
    for (size_t cut = 0; cut <= line.size(); ++cut)
      EXPECT_EQ(DecodeQpLine(line, cut), c.decoded) << "line \"" << c.line << "\" cut at " << cut;
  }
}

// The plain text between escapes is copied in blocks of sixteen and eight
// bytes: an escape at every place of two blocks, in every cut.
TEST(QuotedPrintable, AnEscapeAnywhereInTheCopiedBlocks) {
  for (size_t at = 0; at <= 34; ++at) {
    const std::string line = std::string(at, 'x') + "=41" + std::string(34 - at, 'y');
    const std::string decoded = std::string(at, 'x') + "A" + std::string(34 - at, 'y') + "\n";
    for (size_t cut = 0; cut <= line.size(); ++cut)
      ASSERT_EQ(DecodeQpLine(line, cut), decoded) << "escape at " << at << ", cut at " << cut;
  }
}

TEST(QuotedPrintable, HexDigitValues) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'f', 15}, {'F', 15}, {'g', 0}, {' ', 0}};
  for (const auto &c : cases) EXPECT_EQ(mimvola::HexDigitValue(c.c), c.value) << "'" << c.c << "'";
}

std::vector<std::string> Lines(const std::string &bytes, uint32_t block) {
  mimvola::MemorySource source(bytes);
  mimvola::LineReader reader(source, block);
  std::vector<std::string> lines;
  std::string line;
  while (reader.readLine(line)) lines.push_back(line);
  return lines;
}

TEST(LineReader, SplitsAtCrLfAndCrLfWhateverTheBlockSize) {
  const std::string bytes = "one\r\ntwo\nthree\rfour\r\n\r\nlast";
  const std::vector<std::string> expected = {"one", "two", "three", "four", "", "last"};
  for (uint32_t block : {1u, 2u, 3u, 4u, 5u, 7u, 64u}) EXPECT_EQ(Lines(bytes, block), expected) << "block " << block;
}

TEST(LineReader, LongLinesComeWhole) {
  const std::string longLine(5000, 'x');
  EXPECT_EQ(Lines(longLine + "\n" + longLine, 1024), (std::vector<std::string>{longLine, longLine}));
}

struct Piece {
  std::string text, end;
  bool operator==(const Piece &other) const { return text == other.text && end == other.end; }
};

std::ostream &operator<<(std::ostream &out, const Piece &piece) {
  return out << '"' << piece.text << "\" + " << piece.end.size() << " end bytes";
}

// Read as the parser reads a body: each line seen where it lies, the next
// byte looked for (atEnd) before the line is used.
std::vector<Piece> ViewedLines(const std::string &bytes, uint32_t block, size_t limit) {
  mimvola::MemorySource source(bytes);
  mimvola::LineReader reader(source, block);
  std::vector<Piece> pieces;
  std::string_view line;
  mimvola::LineEnd end;
  while (reader.readLine(line, end, limit)) {
    reader.atEnd();
    pieces.push_back({std::string(line), std::string(end.bytes, end.length)});
  }
  return pieces;
}

TEST(LineReader, AViewedLineHoldsWhereverTheBlocksEnd) {
  const struct {
    const char *bytes;
    size_t limit;
    std::vector<Piece> pieces;
  } cases[] = {
      {"one\r\ntwo\nthree\rfour\r\n\r\nlast",
       SIZE_MAX,
       {{"one", "\r\n"}, {"two", "\n"}, {"three", "\r"}, {"four", "\r\n"}, {"", "\r\n"}, {"last", ""}}},
      {"abcdefg\nhi\r\nxyz", 3, {{"abc", ""}, {"def", ""}, {"g", "\n"}, {"hi", "\r\n"}, {"xyz", ""}}},
  };
  for (const auto &c : cases)
    for (uint32_t block = 1; block <= 12; ++block)
      EXPECT_EQ(ViewedLines(c.bytes, block, c.limit), c.pieces) << "block " << block << ", limit " << c.limit;
}

TEST(LineReader, ReturnsToANotedPosition) {
  mimvola::MemorySource source("alpha\nbeta\ngamma\n");
  mimvola::LineReader reader(source, 4);
  std::string line;
  ASSERT_TRUE(reader.readLine(line));
  const uint32_t mark = reader.position();
  EXPECT_EQ(mark, 6u);
  ASSERT_TRUE(reader.readLine(line));
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(line, "gamma");
  reader.seek(mark);
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(line, "beta");
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_FALSE(reader.readLine(line));
  EXPECT_TRUE(reader.atEnd());
}

}  // namespace
