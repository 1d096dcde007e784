// Winsock texts, URL codecs, yes/no words, and (on Windows, with Winsock
// started here as a host would) the host lookups.
#ifdef _WIN32
#include <winsock2.h>
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_util.h"

namespace {

// Unlisted codes are printed as signed numbers. The size counts the terminator: 10 bytes hold the
// nine characters "Connectio" and a zero, and 1 byte holds just the zero. The 'Z' filling would
// show a missing terminator.
TEST(WinsockErrorText, TextsCutToTheBuffer) {
  char buffer[256];
  EXPECT_STREQ(WinsockErrorText(buffer, sizeof buffer, 10093), "Winsock not initialized");
  EXPECT_STREQ(WinsockErrorText(buffer, sizeof buffer, 10048), "The specified address is already in use");
  EXPECT_STREQ(WinsockErrorText(buffer, sizeof buffer, 11004), "Host not found!");
  EXPECT_STREQ(WinsockErrorText(buffer, sizeof buffer, 12345), "Unknown Error [12345]");
  EXPECT_STREQ(WinsockErrorText(buffer, sizeof buffer, -1), "Unknown Error [-1]");
  char small[10];
  std::memset(small, 'Z', sizeof small);
  EXPECT_STREQ(WinsockErrorText(small, sizeof small, 10061), "Connectio");
  EXPECT_STREQ(WinsockErrorText(small, 1, 10061), "");
  EXPECT_EQ(WinsockErrorText(nullptr, 10, 10061), nullptr);
}

// Letters, digits and the dot stay, a space becomes "+", and other characters become "%" with two
// upper-case hex digits. The byte E9 must be taken as unsigned to give "%E9".
TEST(Url, EncodeAndDecode) {
  const struct {
    const char *plain, *encoded;
  } cases[] = {
      {"a b.c-d", "a+b.c%2Dd"}, {"\xe9", "%E9"}, {"A_z~/", "A%5Fz%7E%2F"}, {"", ""}, {"09.AZ", "09.AZ"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(UrlEncode(c.plain), c.encoded) << c.plain;
    EXPECT_EQ(UrlDecode(c.encoded, TRUE), c.plain) << c.encoded;
  }
  // A "%" without two hex digits after it is kept as it stands and decoding goes on with the next
  // character, so "%%41" gives "%A". A decoded zero byte ends the result.
  const struct {
    const char *encoded;
    BOOL plus;
    const char *plain;
  } decodes[] = {
      {"%41%2", TRUE, "A%2"},   {"a+b", TRUE, "a b"},   {"a+b", FALSE, "a+b"}, {"%", TRUE, "%"},
      {"%zz1", TRUE, "%zz1"},   {"%4a%4A", TRUE, "JJ"}, {"x%00y", TRUE, "x"},  {"%%41", TRUE, "%A"},
  };
  for (const auto &c : decodes) EXPECT_EQ(UrlDecode(c.encoded, c.plus), c.plain) << c.encoded << " plus " << c.plus;
}

// The default is used only for text that is not recognised. Leading space is accepted before a
// number but trailing space spoils a word, so "yes " falls back. A null text returns the default
// unchanged, here 5 and not TRUE.
TEST(ParseBool, WordsNumbersAndTheDefault) {
  const struct {
    const char *text;
    BOOL fallback, result;
  } cases[] = {
      {"yes", FALSE, TRUE}, {"On", FALSE, TRUE}, {"7", FALSE, TRUE}, {"si", FALSE, TRUE}, {"t", FALSE, TRUE},
      {"off", TRUE, FALSE}, {"0", TRUE, FALSE},  {"N", TRUE, FALSE}, {"False", TRUE, FALSE},
      {"maybe", TRUE, TRUE}, {"maybe", FALSE, FALSE}, {"", TRUE, TRUE}, {" -3", FALSE, TRUE}, {"yes ", FALSE, FALSE},
  };
  for (const auto &c : cases) EXPECT_EQ(ParseBool(c.text, c.fallback), c.result) << "\"" << c.text << "\"";
  EXPECT_EQ(ParseBool(nullptr, 5), 5);
}

TEST(DottedAddressText, BytesInMemoryOrder) {
  const BYTE bytes[] = {192, 168, 0, 255};
  EXPECT_EQ(DottedAddressText(bytes), "192.168.0.255");
}

#ifdef _WIN32
// Startup and cleanup are paired around each test, so Winsock is down again afterwards, as
// LookupsWithoutWinsock needs.
class Lookups : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data_), 0); }
  void TearDown() override { WSACleanup(); }
  WSADATA data_;
};

TEST_F(Lookups, DottedAddressesNeedNoLookup) {
  EXPECT_EQ(ResolveHostAddress("127.0.0.1"), inet_addr("127.0.0.1"));
  EXPECT_EQ(ResolveHostAddress("10.1.2.3"), inet_addr("10.1.2.3"));
  // Sixteen bytes hold the longest dotted address, 15 characters, and its terminator.
  char text[16] = "junk";
  EXPECT_TRUE(ResolveHostText("192.168.7.9", text));
  EXPECT_STREQ(text, "192.168.7.9");
}

TEST_F(Lookups, TheLocalHostAndAnUnknownName) {
  EXPECT_NE(ResolveHostAddress(""), INADDR_NONE) << "the local host's first address";
  EXPECT_NE(ResolveHostAddress(nullptr), INADDR_NONE);
  EXPECT_FALSE(LocalHostName().empty());
  char text[16] = "junk";
  // The top-level name "invalid" is reserved and never resolves.
  EXPECT_FALSE(ResolveHostText("no-such-host.invalid", text));
  EXPECT_STREQ(text, "") << "the buffer is emptied";
}

// A plain TEST without the fixture, so nothing has started Winsock.
TEST(LookupsWithoutWinsock, FailAndLeaveTheError) {
  EXPECT_EQ(ResolveHostAddress("some-host"), INADDR_NONE);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(ResolveHostAddress("127.0.0.1"), inet_addr("127.0.0.1")) << "a dotted text needs no Winsock";
}
#endif

}  // namespace
