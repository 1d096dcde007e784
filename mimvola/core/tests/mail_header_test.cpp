// Header counts, header-block tests over texts and streams, and addresses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mail_header.h"

namespace {

// One line raises at most one counter: "Received-SPF" must not count as "Received" too, and "X-To"
// does not match "To". All 16 counters are checked, so a stray count is seen as well.
TEST(CountHeaderLine, CountsTheFirstMatchingName) {
  const struct {
    const char *line;
    int index;
  } cases[] = {
      {"Received-SPF: pass", kHeaderReceivedSpf}, {"RECEIVED: x", kHeaderReceived}, {"to: a", kHeaderTo},
      {"Content-Disposition: inline", kHeaderContentDisposition}, {"bcc:", kHeaderBcc}, {"X-To: a", -1},
      {"To a", -1}, {"", -1},
  };
  for (const auto &c : cases) {
    HeaderCounts counts;
    std::memset(&counts, 0, sizeof counts);
    CountHeaderLine(&counts, c.line);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(counts.counts[i], i == c.index ? 1u : 0u) << "line \"" << c.line << "\" counter " << i;
  }
  // The Has functions first count the line they are given and then test the totals, so the record
  // builds up from call to call: From alone is not enough, the later Date completes the pair, and
  // Cc then supplies the addressee. A null line adds nothing.
  HeaderCounts counts;
  std::memset(&counts, 0, sizeof counts);
  CountHeaderLine(&counts, nullptr);
  EXPECT_FALSE(HasFromAndDate(&counts, "From: a"));
  EXPECT_TRUE(HasFromAndDate(&counts, "Date: b"));
  EXPECT_FALSE(HasAddresseeFromAndDate(&counts, nullptr)) << "no To, Cc or Bcc";
  EXPECT_TRUE(HasAddresseeFromAndDate(&counts, "Cc: c"));
}

// A To line alone is not enough; it needs From or Received beside it. The first line must already
// be a header, so a dashed line or a leading space rules the text out.
TEST(IsMessageText, NeedsToAndAnOrigin) {
  const struct {
    const char *text;
    BOOL message;
  } cases[] = {
      {"To: a\nSubject: b\n\nbody", FALSE},
      {"To: a\nSubject: b\nFrom: c\n\nbody", TRUE},
      {"Received: x\r\nTo: a\r\n\r\nbody", TRUE},
      {"-----\nTo: a\nFrom: c\n", FALSE},
      {" To: a\nFrom: c\n", FALSE},
      {"To: a\n", FALSE},
      {"To: a", FALSE},
      {"", FALSE},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsMessageText(c.text), c.message) << testing::PrintToString(std::string(c.text));
  EXPECT_FALSE(IsMessageText(nullptr));
}

// The mode decides which headers are required: From and Date suffice for mode 2, while To and
// Received do not for mode 1. A first line starting "From " without a colon is passed over as a
// mailbox separator. Indented lines continue the header before them, but a name containing spaces
// ends the match.
TEST(IsMessageTextEx, ModesSeparatorAndHeaderForm) {
  const struct {
    const char *text;
    int mode;
    BOOL message;
  } cases[] = {
      {"From someone Tue Jan 15 10:30:00 2019\nFrom: a\nDate: b\n\n", 2, TRUE},
      {"To: a\nReceived: b\n\nbody", 1, FALSE},
      {"To: a\nFrom: b\nDate: c\n", 1, TRUE},
      {"From x\nTo: a\nFrom: b\n", 0, TRUE},
      {"-----\nFrom: a\nDate: b\n", 2, FALSE},
      {"Subject: a\n  continued: line\nTo: b\nDate: c\n", 0, TRUE},
      {"Subject: a\nnot a header line: x\nTo: b\nDate: c\n", 0, FALSE},
      {"no colon at all\n", 0, FALSE},
      {"To: a\nDate: b\n\r\n", 7, FALSE},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsMessageTextEx(c.text, c.mode), c.message)
        << "mode " << c.mode << " " << testing::PrintToString(std::string(c.text));
  // This text has To, From and Date, so the dashed first line alone must be what makes each mode
  // refuse it.
  const char *dashes = "-----\nTo: a\nFrom: b\nDate: c\n";
  for (int mode = 0; mode <= 3; ++mode) EXPECT_FALSE(IsMessageTextEx(dashes, mode)) << mode;
}

// Only lines before the first empty one count, so in the second case the From in the body does not
// help.
TEST(IsMessageFile, ReadsTheHeaderBlockOfAStream) {
  const struct {
    const char *content;
    int mode;
    BOOL message;
  } cases[] = {
      {"To: a\r\nFrom: b\r\n\r\nbody", 0, TRUE},
      {"To: a\r\nSubject: b\r\n\r\nFrom: c\r\n", 0, FALSE},
      {"From: a\nDate: b\n", 1, TRUE},
      {"To: a\nDate: b\n", 1, FALSE},
      {"", 0, FALSE},
  };
  for (const auto &c : cases) {
    FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fputs(c.content, stream);
    // Needed between writing and reading the same stream, and it puts the reader at the first
    // header.
    std::rewind(stream);
    EXPECT_EQ(c.mode ? IsMessageFileEx(stream, c.mode) : IsMessageFile(stream), c.message)
        << testing::PrintToString(std::string(c.content));
    std::fclose(stream);
  }
}

// The name may stand before the angle brackets, in quotes or in parentheses after the address.
// Quotes and surrounding spaces do not reach the parts.
TEST(SplitAddress, ThreeFormsGiveTheSameParts) {
  for (const char *text : {"John Smith <john@example.org>", "john@example.org (John Smith)",
                           "\"John Smith\" <john@example.org>", "  John Smith   <john@example.org>  "}) {
    AddressParts parts;
    ASSERT_TRUE(SplitAddress(text, &parts)) << text;
    EXPECT_STREQ(parts.address, "john@example.org") << text;
    EXPECT_STREQ(parts.user, "john") << text;
    EXPECT_STREQ(parts.domain, "example.org") << text;
    EXPECT_STREQ(parts.name, "John Smith") << text;
  }
}

// A text without "@" returns FALSE but still fills address and user, whereas an empty text leaves
// the record alone. Long parts are cut to 255 characters, each on its own.
TEST(SplitAddress, WithoutAtAndLongTexts) {
  AddressParts parts;
  EXPECT_FALSE(SplitAddress("postmaster", &parts));
  EXPECT_STREQ(parts.address, "postmaster");
  EXPECT_STREQ(parts.user, "postmaster");
  EXPECT_STREQ(parts.domain, "");
  std::strcpy(parts.address, "kept");
  EXPECT_FALSE(SplitAddress("", &parts));
  EXPECT_STREQ(parts.address, "kept") << "record untouched";
  const std::string longUser(400, 'u');
  EXPECT_TRUE(SplitAddress((longUser + "@d").c_str(), &parts));
  EXPECT_EQ(std::strlen(parts.address), 255u);
  EXPECT_EQ(std::strlen(parts.user), 255u);
}

// With the angle flag both brackets are required; without it the text must hold exactly one "@".
TEST(ParseMailbox, StrictForms) {
  const struct {
    const char *text;
    BOOL angle, ok;
  } cases[] = {
      {"<a@b.c>", TRUE, TRUE}, {"  <a@b.c>", TRUE, TRUE}, {"a@b.c", TRUE, FALSE}, {"<a@b.c", TRUE, FALSE},
      {"a@b.c", FALSE, TRUE},  {"a@b@c", FALSE, FALSE},   {"nobody", FALSE, FALSE}, {"", FALSE, FALSE},
  };
  for (const auto &c : cases) {
    AddressParts parts;
    // The filling holds no zero byte, so the domain can read as empty after a failure only if the
    // parser cleared it.
    std::memset(&parts, 'x', sizeof parts);
    EXPECT_EQ(ParseMailbox(c.text, &parts, c.angle), c.ok) << c.text << " angle " << c.angle;
    if (!c.ok) {
      EXPECT_STREQ(parts.domain, "") << "zeroed: " << c.text;
    }
  }
}

// The result is 1 for the same address, 2 for the same domain only, 3 for the same user only and 0
// for no match. Letter case is ignored. Two equal texts without "@" still give 0, so SameAddress
// is false for them.
TEST(CompareAddresses, AddressDomainOrUser) {
  const struct {
    const char *a, *b;
    int result;
  } cases[] = {
      {"Ann <ann@x.org>", "ANN@X.ORG", 1}, {"ann@x.org", "bob@x.org", 2}, {"ann@x.org", "ann@y.org", 3},
      {"ann@x.org", "bob@y.org", 0},       {"ann", "ann", 0},             {"ann@x.org", "", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(CompareAddresses(c.a, c.b), c.result) << c.a << " / " << c.b;
  EXPECT_TRUE(SameAddress("\"A\" <a@b>", "a@B"));
  EXPECT_FALSE(SameAddress("a@b", "c@b"));
  EXPECT_FALSE(SameAddress("a", "a"));
}

// Quoted names, angle brackets and comments are dropped, but when nothing would be left, as with
// "<>", the text is returned as it was. The size includes the terminator, so five bytes keep four
// characters.
TEST(CleanAddress, LeavesTheBareAddress) {
  const struct {
    const char *text, *clean;
  } cases[] = {
      {"\"Smith, John\" <john@example.org> (work)", "john@example.org"},
      {"john@example.org (John)\nnext line", "john@example.org"},
      {"  plain@example.org", "  plain@example.org"},  // no quotes, angles or comment: as it stands
      {"\"only quoted\"", "\"only quoted\""},
      {"<>", "<>"},
  };
  for (const auto &c : cases) {
    char out[64];
    EXPECT_STREQ(CleanAddress(out, sizeof out, c.text), c.clean) << c.text;
  }
  char small[5];
  EXPECT_STREQ(CleanAddress(small, sizeof small, "<abcdef@x>"), "abcd") << "cut to the output size";
}

// UnwrapAngles works in place and drops either bracket even without its partner.
TEST(AddressTexts, UnwrapAnglesAndParameters) {
  const struct {
    const char *in, *out;
  } cases[] = {{"<a@b>", "a@b"}, {"<a@b", "a@b"}, {"a@b>", "a@b"}, {"<", ""}, {"", ""}, {"<>", ""}};
  for (const auto &c : cases) {
    char text[16];
    std::strcpy(text, c.in);
    UnwrapAngles(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
  UnwrapAngles(nullptr);
  const char *type = "text/plain; charset= us-ascii ;format=flowed";
  // The name is passed with its "=" and matched by exact case. The value runs to the next ";" or
  // the end, with spaces around it trimmed, and a name not found gives an empty text.
  EXPECT_EQ(ParameterValue(type, "charset="), "us-ascii");
  EXPECT_EQ(ParameterValue(type, "Charset="), "");
  EXPECT_EQ(ParameterValue(type, "format="), "flowed");
}

}  // namespace
