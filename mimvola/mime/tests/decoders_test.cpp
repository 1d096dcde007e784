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

// text decoded a line at a time, its lines split as the line reader splits
// them: what decoding it as whole lines must give.
std::string DecodedLineByLine(const std::string &text) {
  mimvola::MemorySource source(text);
  mimvola::LineReader reader(source);
  mimvola::QuotedPrintableDecoder oneByOne;
  std::string line, decoded;
  while (reader.readLine(line)) {
    oneByOne.feed(line.data(), line.size(), decoded);
    oneByOne.endLine(decoded);
  }
  return decoded;
}

// Every test of whole lines runs once on each kernel this processor has:
// the plain loop and each SIMD one.
class QuotedPrintableLines : public testing::TestWithParam<mimvola::QuotedPrintableKernel> {
 protected:
  void SetUp() override { before_ = mimvola::UseQuotedPrintableKernel(GetParam()); }
  void TearDown() override { mimvola::UseQuotedPrintableKernel(before_); }

 private:
  mimvola::QuotedPrintableKernel before_ = mimvola::QuotedPrintableKernel::kPlain;
};

INSTANTIATE_TEST_SUITE_P(EachKernel, QuotedPrintableLines,
                         testing::ValuesIn(mimvola::QuotedPrintableKernelsAvailable()),
                         [](const testing::TestParamInfo<mimvola::QuotedPrintableKernel> &info) {
                           return std::string(mimvola::QuotedPrintableKernelName(info.param));
                         });

// Unless told otherwise every decoder uses the fastest kernel the
// processor has.
TEST(QuotedPrintableKernels, TheFastestAvailableIsInUse) {
  const auto available = mimvola::QuotedPrintableKernelsAvailable();
  ASSERT_FALSE(available.empty());
  EXPECT_EQ(available.front(), mimvola::QuotedPrintableKernel::kPlain) << "the plain loop is always there";
  EXPECT_EQ(mimvola::CurrentQuotedPrintableKernel(), available.back())
      << "in use: " << mimvola::QuotedPrintableKernelName(mimvola::CurrentQuotedPrintableKernel());
}

// Lines decoded together, line ends and all, give what each line's text
// fed and ended gives: escapes and soft breaks before every kind of line
// end, and runs long enough for the copied blocks.
TEST_P(QuotedPrintableLines, WholeLinesDecodeAsLineByLine) {
  const std::string run(40, 'z');
  const std::vector<std::string> lines = {
      "a=3Db=", "plain text", "", "=4", "caf=C3=A9 ", "=zz", "x=0a=0D", "=", run + "=41" + run, run, run + "=", run + "=7"};
  for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
    for (size_t first = 0; first < lines.size(); ++first) {
      std::string text;
      for (size_t i = first; i < lines.size(); ++i) text += lines[i] + lineEnd;
      text += "CR CR LF=\r\r\n=\r\r=A\r\r\n";  // a lone CR before a CR and before a CR LF
      const std::string expected = DecodedLineByLine(text);
      mimvola::QuotedPrintableDecoder together;
      std::string decoded = "kept";
      together.feedLines(text.data(), text.size(), decoded);
      EXPECT_EQ(decoded, "kept" + expected) << "lines from " << first << " ended by "
                                             << (lineEnd == "\n" ? "LF" : lineEnd == "\r" ? "CR" : "CR LF");
    }
  }
}

// The SIMD kernels decode whole lines 64 bytes a step while 128 are left:
// every kind of stop, and a stop that takes along a stop after it, at
// every place of five steps and of the text after them, in long lines and
// in short ones.
TEST_P(QuotedPrintableLines, WholeLinesDecodeAsLineByLineWhereverAStopFalls) {
  const char *const stops[] = {"=41", "=c3=A9", "=\r\n", "=\n", "=\r", "=4\r\n", "=4\n", "=4\r", "\r\n", "\n",
                               "\r",  "\r\r\n", "==41", "=4=41", "=\r=", "=\r\r\n", "=\n\r"};
  for (const std::string &line : {std::string(300, 'x'), std::string("short line\r\n")}) {
    std::string filler;
    while (filler.size() < 400) filler += line;
    for (const std::string stop : stops) {
      for (size_t at = 0; at <= 340; ++at) {
        const std::string text = filler.substr(0, at) + stop + filler.substr(at, 400 - at) + "\r\n";
        const std::string expected = DecodedLineByLine(text);
        mimvola::QuotedPrintableDecoder together;
        std::string decoded;
        together.feedLines(text.data(), text.size(), decoded);
        std::string shown;
        for (char c : stop) shown += c == '\r' ? "CR" : c == '\n' ? "LF" : std::string(1, c);
        ASSERT_EQ(decoded, expected) << "\"" << shown << "\" at " << at << " of "
                                     << (line.size() > 100 ? "a long line" : "short lines");
      }
    }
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
  // With a block of 4 the first CR ends one block and its LF opens the next. The pair must still
  // count as one line end, or an empty line would follow "one".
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
// byte looked for (atEnd) and looked at (peek) before the line is used.
std::vector<Piece> ViewedLines(const std::string &bytes, uint32_t block, size_t limit) {
  mimvola::MemorySource source(bytes);
  mimvola::LineReader reader(source, block);
  std::vector<Piece> pieces;
  std::string_view line;
  mimvola::LineEnd end;
  while (reader.readLine(line, end, limit)) {
    reader.atEnd();
    const size_t at = reader.position();
    EXPECT_EQ(reader.peek(), at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : -1)
        << "block " << block << ", at " << at;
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

// What wholeLines takes at a line start: whole lines up to one that may be
// a section line, never a CR that ends the buffer or a line it cuts.
TEST(LineReader, WholeLinesStopBeforeWhatMayBeASectionLine) {
  struct Case {
    const char *name;
    std::string bytes;
    uint32_t block;
    std::string taken;
  } cases[] = {
      {"lines of every end", "a\nb\r\nc\rd\n", 64, "a\nb\r\nc\rd\n"},
      {"up to a line beginning --", "a\nb\n--x\nc\n", 64, "a\nb\n"},
      {"after a lone CR", "a\r--x\n", 64, "a\r"},
      {"a dash inside lines", "a-b\n-c\nd--\n", 64, "a-b\n-c\nd--\n"},
      {"a line beginning -- at the start", "--x\na\n", 64, ""},
      {"a dash that ends the buffer", "ab\n-", 64, "ab\n"},
      {"a dash at the buffer's end, -- after it", "ab\n--x\n", 4, "ab\n"},
      {"a line the buffer cuts", "ab\ncdef\n", 6, "ab\n"},
      {"a CR that ends the buffer", "ab\r\ncd", 3, ""},
      {"a CR before one that ends the buffer", "a\r\r\n", 3, "a\r"},
      {"no line end", "abcdef", 64, ""},
  };
  for (const auto &c : cases) {
    mimvola::MemorySource source(c.bytes);
    mimvola::LineReader reader(source, c.block);
    EXPECT_EQ(reader.wholeLines(), c.taken) << c.name;
  }
}

// Taking whole lines where they lie and reading the rest line by line
// reads every line as reading line by line alone does.
TEST(LineReader, WholeLinesAndLinesReadTheSameBytes) {
  const std::string bytes = "one\r\ntwo\rthree\n\n--b\r\n-x\r\r\n" + std::string(50, 'y') + "\n--b--\rlast";
  for (uint32_t block = 1; block <= bytes.size() + 1; ++block) {
    mimvola::MemorySource source(bytes);
    mimvola::LineReader reader(source, block);
    std::string read;
    std::string_view line;
    mimvola::LineEnd end;
    for (;;) {
      const std::string_view lines = reader.wholeLines();
      if (!lines.empty()) {
        EXPECT_EQ(lines.substr(0, 2) == "--" || lines.find("\n--") != std::string::npos ||
                      lines.find("\r--") != std::string::npos,
                  false)
            << "block " << block << ": " << lines;
        read += lines;
        reader.skip(lines.size());
        continue;
      }
      if (!reader.readLine(line, end)) break;
      read += line;
      read.append(end.bytes, end.length);
    }
    EXPECT_EQ(read, bytes) << "block " << block;
    EXPECT_EQ(reader.position(), bytes.size()) << "block " << block;
  }
}

TEST(LineReader, ReturnsToANotedPosition) {
  mimvola::MemorySource source("alpha\nbeta\ngamma\n");
  mimvola::LineReader reader(source, 4);
  std::string line;
  ASSERT_TRUE(reader.readLine(line));
  const uint32_t mark = reader.position();
  // "alpha" and its LF make 6 bytes. The position is that of the next unread line, not the edge of
  // a 4-byte block.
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
