// Trimming, tokens, bounded copies, case tests and name conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "string_util.h"

namespace {

// One in-place case: the text put into the buffer, and what the buffer must hold afterwards.
struct InOut {
  const char *in, *out;
};

// Gives f a fresh writable copy of each input, since the functions edit the buffer they get and a
// string literal must not be written to. Whatever f returns is ignored. The copy has no bound, so
// an input must stay below 64 characters.
template <typename F>
void inPlace(const InOut *cases, size_t count, F f, const char *what) {
  for (size_t i = 0; i < count; ++i) {
    char buffer[64];
    std::strcpy(buffer, cases[i].in);
    f(buffer);
    EXPECT_STREQ(buffer, cases[i].out) << what << "(" << testing::PrintToString(std::string(cases[i].in)) << ")";
  }
}

TEST(Trimming, BlanksQuotesAndCuts) {
  // Only spaces are trimmed: in the second case the leading tab stays while the trailing space
  // goes.
  const InOut blanks[] = {{"  a b  ", "a b"}, {"\tx ", "\tx"}, {"   ", ""}, {"", ""}};
  inPlace(blanks, 4, TrimBlanks, "TrimBlanks");
  // A null pointer is accepted; the check is simply that the call returns.
  TrimBlanks(nullptr);
  // Both kinds of quote are stripped, also when nested, but a quote inside the text stays.
  const InOut quotes[] = {{"\"'name'\"", "name"}, {"'a\"b'", "a\"b"}, {"\"\"", ""}, {"plain", "plain"}};
  inPlace(quotes, 4, StripQuotes, "StripQuotes");
  // The cut falls at whichever character of the set comes first in the text, so "a#b;c" with ";#"
  // leaves "a". Blanks before the cut go too, and an empty set cuts nothing. The result is TRUE
  // when no text is left.
  const struct {
    const char *in, *set, *out;
    BOOL empty;
  } cuts[] = {
      {"value ; comment\r\n", ";", "value", FALSE},
      {"a#b;c", ";#", "a", FALSE},
      {"  # all comment", "#", "", TRUE},
      {"keep", "", "keep", FALSE},
  };
  for (const auto &c : cuts) {
    char buffer[64];
    std::strcpy(buffer, c.in);
    EXPECT_EQ(CutAtAny(buffer, c.set), c.empty) << c.in;
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
  EXPECT_TRUE(CutAtAny(nullptr, ";"));
}

TEST(Trimming, LineEndsReportWhetherTheyWent) {
  // One call removes both the carriage return and the line feed; the second call finds nothing to
  // remove and so returns FALSE.
  char text[] = "line\r\n";
  EXPECT_TRUE(StripLineEnd(text));
  EXPECT_STREQ(text, "line");
  EXPECT_FALSE(StripLineEnd(text));
  std::string s = "x\n\n";
  EXPECT_TRUE(StripLineEndString(s));
  EXPECT_EQ(s, "x");
  EXPECT_FALSE(StripLineEndString(s));
  std::string blank = " \t\r\n";
  EXPECT_TRUE(TrimIsEmpty(blank));
  // The argument itself is trimmed as well as tested, so " w " is "w" afterwards.
  std::string word = " w ";
  EXPECT_FALSE(TrimIsEmpty(word));
  EXPECT_EQ(word, "w");
}

TEST(Tokens, CountTokens) {
  // Blank separators and others count differently. Two commas in a row enclose an empty token, so
  // "a,,b" has 3, while a run of blanks separates once, so "a  b c" also has 3. A trailing comma
  // adds an empty token, a trailing blank does not.
  const struct {
    const char *text, *set;
    int count;
  } cases[] = {
      {"", ",", 0}, {"abc", ",", 1}, {"a,,b", ",", 3}, {"a  b c", " ", 3}, {"a,b,", ",", 3},
      {"a b ", " ", 2}, {"x; y", "; ", 2}, {",", ",", 2},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CountTokens(c.text, c.set), c.count) << "\"" << c.text << "\" at \"" << c.set << "\"";
}

TEST(Tokens, GetToken) {
  // Tokens are numbered from 1. An empty token and a number past the last one both give "", so the
  // result alone cannot tell them apart.
  const struct {
    int n;
    const char *text, *set, *token;
  } cases[] = {
      {2, "x; y", "; ", "y"}, {3, "x; y", "; ", ""},  {1, "x; y", "; ", "x"}, {2, "a,,b", ",", ""},
      {3, "a,,b", ",", "b"},  {1, "only", ",", "only"}, {2, "only", ",", ""}, {1, "", ",", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(GetToken(c.n, c.text, c.set), c.token) << c.n << " of \"" << c.text << "\" at \"" << c.set << "\"";
}

TEST(Tokens, TakeNextAndSplitOff) {
  // Each call moves the first token out of rest and drops the blanks around what remains. With
  // nothing left, the call returns FALSE and also clears token.
  std::string rest = "  one  two ", token;
  EXPECT_TRUE(TakeToken(rest, token, " "));
  EXPECT_EQ(token, "one");
  EXPECT_EQ(rest, "two");
  EXPECT_TRUE(TakeToken(rest, token, " "));
  EXPECT_EQ(token, "two");
  EXPECT_EQ(rest, "");
  EXPECT_FALSE(TakeToken(rest, token, " ")) << "an empty last token";
  EXPECT_EQ(token, "");

  // NextToken returns the token directly, so the end shows only as an empty string.
  rest = "a,b";
  EXPECT_EQ(NextToken(rest, ","), "a");
  EXPECT_EQ(NextToken(rest, ","), "b");
  EXPECT_EQ(NextToken(rest, ","), "");

  // SplitOffToken keeps the blanks on both sides of the separator; without a separator the whole
  // rest is taken.
  rest = " k = v ";
  EXPECT_EQ(SplitOffToken(rest, "="), " k ");
  EXPECT_EQ(rest, " v ");
  EXPECT_EQ(SplitOffToken(rest, "="), " v ");
  EXPECT_EQ(rest, "");
}

TEST(Copies, LinesAndBounds) {
  // The size includes the terminator, so 5 leaves room for "abcd". Copying stops at the line feed
  // but keeps a carriage return before it. The last number is the offset of the terminator, to
  // which the returned pointer must point.
  const struct {
    int size;
    const char *source, *copy;
    size_t end;
  } lines[] = {
      {5, "abcdefg", "abcd", 4}, {5, "ab\ncd", "ab", 2}, {8, "ab\r\ncd", "ab\r", 3}, {1, "abc", "", 0}, {8, "", "", 0},
  };
  for (const auto &c : lines) {
    char buffer[16];
    // The filler makes a write past the limit visible at buffer[c.size]; sizes up to 8 keep that
    // index inside the 16 bytes.
    std::memset(buffer, 'Z', sizeof buffer);
    char *end = CopyLineEnd(buffer, c.size, c.source);
    EXPECT_STREQ(buffer, c.copy) << testing::PrintToString(std::string(c.source)) << " size " << c.size;
    EXPECT_EQ(static_cast<size_t>(end - buffer), c.end) << c.source;
    EXPECT_EQ(buffer[c.size], 'Z') << "nothing written past size: " << c.source;
    // CopyLine returns the start of the buffer, where CopyLineEnd returns the end of the copy.
    EXPECT_EQ(CopyLine(buffer, c.size, c.source), buffer);
  }
  char bounded[8];
  std::memset(bounded, 'Z', sizeof bounded);
  // Here the limit leaves out the terminator: three characters and a null fill indexes 0 to 3, so
  // index 4 must be untouched.
  CopyBounded(bounded, "abcdef", 3);
  EXPECT_STREQ(bounded, "abc");
  EXPECT_EQ(bounded[4], 'Z');
  // The array is not initialised, so the comparison relies on FillChars writing the terminator
  // itself.
  char filled[8];
  EXPECT_STREQ(FillChars(filled, '-', 5), "-----");
  EXPECT_EQ(RepeatChar('=', 3), "===");
  EXPECT_EQ(RepeatChar('=', 0), "");
}

TEST(Building, FormatEscapeAndBetween) {
  EXPECT_EQ(FormatString("%s-%03d", "n", 7), "n-007");
  EXPECT_EQ(FormatString("%s", std::string(5000, 'x').c_str()).size(), 5000u);
  EXPECT_EQ(IntegerText(-42), "-42");
  // Both kinds of quote are escaped, and so is the escape character.
  EXPECT_EQ(EscapeQuotes("a\"b'c\\d", '\\'), "a\\\"b\\'c\\\\d");
  EXPECT_EQ(EscapeQuotes(nullptr, '\\'), "");
  // The first character of the pair opens and the second closes. The first match wins, and a
  // missing closer or a pair of only one character gives an empty text.
  const struct {
    const char *text, *pair, *between;
  } cases[] = {
      {"name <user@host> x", "<>", "user@host"}, {"(a)(b)", "()", "a"}, {"no pair", "<>", ""},
      {"<open only", "<>", ""},                  {"x<y>", "<", ""},     {"[]", "[]", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(TextBetween(c.text, c.pair), c.between) << c.text << " " << c.pair;
  const WCHAR wide[] = {'A', 0xE9, 'z', 0};
  EXPECT_EQ(WideToAnsi(wide), "A\xe9z");
  // Text that is too long gives an empty result, not a shortened one; 1,023 characters is the
  // longest that converts.
  std::basic_string<WCHAR> tooLong(1024, 'w');
  EXPECT_EQ(WideToAnsi(tooLong.c_str()), "") << "1,024 characters and a terminator do not fit";
  std::basic_string<WCHAR> fits(1023, 'w');
  EXPECT_EQ(WideToAnsi(fits.c_str()).size(), 1023u);
}

TEST(CaseTests, SearchStartsEndsAndIntegers) {
  const char *text = "x-mime-version";
  EXPECT_EQ(SearchNoCase(text, "MIME"), text + 2) << "a position in the text given";
  EXPECT_EQ(SearchNoCase(text, "absent"), nullptr);
  EXPECT_EQ(SearchNoCase(nullptr, "a"), nullptr);
  EXPECT_EQ(SearchNoCase("ab", "abc"), nullptr);
  EXPECT_TRUE(StartsWithNoCase("Content-Type: x", "content-type:"));
  EXPECT_FALSE(StartsWithNoCase("Con", "content"));
  EXPECT_TRUE(EndsWithNoCase("file.TXT", ".txt"));
  EXPECT_FALSE(EndsWithNoCase("txt", ".txt"));
  // A leading blank and a sign are allowed, but at least one digit must follow and nothing may
  // come after the digits, not even a blank.
  const struct {
    const char *text;
    BOOL integer;
  } cases[] = {{"-42", TRUE}, {" 7", TRUE}, {"+3", TRUE}, {"4x", FALSE}, {"", FALSE},
               {"7 ", FALSE}, {"-", FALSE}, {" ", FALSE}, {"0", TRUE}};
  for (const auto &c : cases) EXPECT_EQ(IsIntegerText(c.text), c.integer) << "\"" << c.text << "\"";
  EXPECT_FALSE(IsIntegerText(nullptr));
  EXPECT_TRUE(IsNonEmpty("a"));
  EXPECT_FALSE(IsNonEmpty(""));
  EXPECT_FALSE(IsNonEmpty(nullptr));
  EXPECT_TRUE(IsBlankChar('\t'));
  EXPECT_TRUE(IsBlankChar('\v'));
  EXPECT_FALSE(IsBlankChar('x'));
}

TEST(CaseTests, CapitalizeWords) {
  // Only a letter that starts a word after a blank is raised, so "o'neil" becomes "O'neil" and
  // "2nd" is unchanged. TRUE trims the ends but keeps the double blank inside.
  EXPECT_EQ(CapitalizeWords("JOHN o'neil 2nd", FALSE), "John O'neil 2nd");
  EXPECT_EQ(CapitalizeWords("  mary  SMITH ", TRUE), "Mary  Smith");
  EXPECT_EQ(CapitalizeWords("  mary", FALSE), "  Mary");
  EXPECT_EQ(CapitalizeWords("", TRUE), "");
  char text[] = "ANNE-marie \xC9LISE";
  CapitalizeWordsInPlace(text);
  EXPECT_STREQ(text, "Anne-marie \xE9lise") << "lower-cased, an accented capital stays lower";
  CapitalizeWordsInPlace(nullptr);
}

TEST(NameConversions, DotsBlanksAndUnderscores) {
  // A dot becomes an underscore and a blank becomes a dot, one character for one, so the length
  // never changes and the conversion can run in place.
  EXPECT_EQ(EncodeNameDots("J. Smith"), "J_.Smith");
  EXPECT_EQ(DecodeNameDots("J_.Smith"), "J. Smith");
  // Dots already in the text stay, so this conversion cannot be reversed.
  EXPECT_EQ(BlanksToDots("a b.c"), "a.b.c");
  // The three calls share one buffer, each working on the result of the one before.
  char text[] = "J. Smith";
  EXPECT_STREQ(EncodeNameDotsInPlace(text), "J_.Smith");
  EXPECT_STREQ(DecodeNameDotsInPlace(text), "J. Smith");
  EXPECT_STREQ(BlanksToDotsInPlace(text), "J..Smith");
}

}  // namespace
