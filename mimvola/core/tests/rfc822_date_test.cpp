// RFC 822 and mailbox dates and zones. The parsers give local FILETIMEs:
// tests turn them back into UTC with the same current offset, so that they
// hold in any zone; the zone texts are checked on Linux under chosen zones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "file_time.h"
#include "rfc822_date.h"
#include "system_time.h"
#include "time_util.h"

namespace {

// Builds the expected values: the fields are taken as they stand, with no zone applied, and turned
// into a count of 100-nanosecond ticks.
int64_t utcTicks(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  const SYSTEMTIME t = SystemTimeOf(year, month, day, hour, minute, second);
  FILETIME f;
  EXPECT_TRUE(SystemTimeToFileTime(&t, &f));
  return FileTimeTicks(f);
}

// Undoes the conversion to local time that the parsers end with, so the tables can state their
// expectations in UTC.
int64_t asUtc(const FILETIME &local) {
  FILETIME utc;
  EXPECT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  return FileTimeTicks(utc);
}

TEST(ParseRfc822Date, ReadsHeaderDates) {
  const struct {
    const char *text;
    int64_t utc;
  } cases[] = {
      {"Tue, 15 Jan 2019 10:30:00 +0100", utcTicks(2019, 1, 15, 9, 30, 0)},
      {"15 Jan 2019 10:30:00 +0100", utcTicks(2019, 1, 15, 9, 30, 0)},
      {"15 Jan 19 10:30:00 GMT", utcTicks(2019, 1, 15, 10, 30, 0)},
      {"15 Jan 2019 10:30:00 UTC", utcTicks(2019, 1, 15, 10, 30, 0)},
      {"15 Jan 2019 10:30:00 UT", utcTicks(2019, 1, 15, 10, 30, 0)},
      {"15 jan 99 10:30:00 GMT", utcTicks(1999, 1, 15, 10, 30, 0)},
      {"15 Jan 0 10:30:00", utcTicks(2000, 1, 15, 10, 30, 0)},
      {"1 Mar 80 00:00:00 EST", utcTicks(1980, 3, 1, 5, 0, 0)},
      {"Wed,  2 Oct 2002 08:00:00 -0330\n", utcTicks(2002, 10, 2, 11, 30, 0)},
      {"31 Dec 2018 23:59:60 +0000", utcTicks(2019, 1, 1, 0, 0, 0)},
      {"15 Jan 2019 07xx:30:00 Z", utcTicks(2019, 1, 15, 7, 30, 0)},
      // The CR of a line end belongs to no field.
      {"Tue, 15 Jan 2019 10:30:00 GMT\r\n", utcTicks(2019, 1, 15, 10, 30, 0)},
      {"Tue, 15 Jan 2019 10:30:00 UT\r", utcTicks(2019, 1, 15, 10, 30, 0)},
      {"15 Jan 2019 10:30:00 +0100\r\n", utcTicks(2019, 1, 15, 9, 30, 0)},
      {"15 Jan 2019 10:30:00\r\n", utcTicks(2019, 1, 15, 10, 30, 0)},
      {"15 Jan 2019 10:30:00 EST\r\n", utcTicks(2019, 1, 15, 15, 30, 0)},
      // Zone names of no known meaning count as +0000.
      {"15 Jan 2019 10:30:00 CET", utcTicks(2019, 1, 15, 10, 30, 0)},
      {"15 Jan 2019 10:30:00 JST\r\n", utcTicks(2019, 1, 15, 10, 30, 0)},
      {"15 Jan 2019 10:30:00 N", utcTicks(2019, 1, 15, 9, 30, 0)},
      // The largest zone that keeps the time a FILETIME.
      {"1 Jan 30000 00:00:00 +2147483647", utcTicks(30000, 1, 1, 0, 0, 0) - 1288490207LL * 600000000},
      // Zones past int's range read as they stand where the time stays one.
      {"1 Jan 2000 00:00:00 -2147483649", utcTicks(2000, 1, 1, 0, 0, 0) + 1288490209LL * 600000000},
      {"1 Jan 30000 00:00:00 +9999999999", utcTicks(30000, 1, 1, 0, 0, 0) - 6000000039LL * 600000000},
  };
  for (const auto &c : cases) {
    FILETIME got = {1, 1};
    ASSERT_TRUE(ParseRfc822Date(&got, c.text)) << c.text;
    EXPECT_EQ(asUtc(got), c.utc) << c.text;
  }
}

TEST(ParseRfc822Date, RefusesMissingAndOutOfRangeFields) {
  const char *refused[] = {
      "", "Tue,", "32 Jan 2019 10:30:00", "0 Jan 2019 10:30:00", "15 Foo 2019 10:30:00", "15 Jan 2019 24:00:00",
      "15 Jan 2019 10:60:00", "15 Jan 2019 10:30:61", "15 Jan 2019 10:30", "15 Jan", "31 Apr 2019 10:30:00",
      // Years that a 16-bit field would wrap, and times that are no FILETIME
      // once the zone moves them to UTC: before 1601, after year 30827.
      "15 Jan 70000 10:30:00", "15 Jan -5 10:30:00", "15 Jan 99999999999 10:30:00", "1 Jan 1601 00:00:00 +0100",
      "1 Jan 1601 00:59:59 +0100", "31 Dec 30827 23:30:00 -0100", "1 Jan 30000 00:00:00 -2147483647",
      "15 Jan 2019 10:30:00 +99999999999", "15 Jan 2019 10:30:00 +2147483647", "1 Jan 29000 00:00:00 -2147483648",
      "1 Jan 29000 00:00:00 -99999999999",
      // Zones of more minutes than the whole FILETIME span, however long.
      "1 Jan 30000 00:00:00 +99999999999", "1 Jan 2000 00:00:00 -99999999999",
      "1 Jan 2000 00:00:00 -9223372036854775808", "1 Jan 2000 00:00:00 +99999999999999999999999999",
      "1 Jan 2000 00:00:00 -99999999999999999999999999",
  };
  for (const char *text : refused) {
    FILETIME got = {7, 7};
    EXPECT_FALSE(ParseRfc822Date(&got, text)) << text;
    EXPECT_EQ(got.dwLowDateTime, 7u) << "out untouched: " << text;
  }
}

// strtok keeps its position in hidden state shared by its callers. If the parser used it too, the
// scan begun here would continue in the parser's text instead of giving "b".
TEST(ParseRfc822Date, LeavesTheCallersStrtokAlone) {
  char text[] = "a b c";
  ASSERT_STREQ(std::strtok(text, " "), "a");
  FILETIME got;
  EXPECT_TRUE(ParseRfc822Date(&got, "15 Jan 2019 10:30:00 GMT"));
  EXPECT_STREQ(std::strtok(nullptr, " "), "b");
}

TEST(ZoneMinutes, NamesLettersAndOffsets) {
  const struct {
    const char *text;
    int minutes;
  } cases[] = {
      {"EST", -300}, {"est", -300}, {"+0530", 330}, {"-0330", -210}, {"Z", 0},    {"UTC", 0},
      {"utc", 0},    {"U", 480},    {"GMT", 0},     {"ut", 0},     {"PDT", -420},  {"EDTx", -240}, {"A", -60},
      {"I", -540},   {"K", -600},   {"M", -720},    {"N", 60},     {"Y", 720},     {"J", 0},
      {"a", 0},      {"+0000", 0},  {"-1200", -720}, {"0100", 60},
      // The letters are one-letter zones: longer names of no known meaning,
      // and names with a line end's CR, are +0000.
      {"GMT+1", 0}, {"CET", 0}, {"BST", 0}, {"JST", 0}, {"Asia", 0}, {"UT\r", 0}, {"N\r", 0},
      // Offsets at and past the ends of int.
      {"2147483647", 1288490207}, {"-2147483647", -1288490207}, {"-2147483648", -1288490208},
      {"+99999999999", 1288490207}, {"-99999999999", -1288490208}, {"-9223372036854775808", -1288490208},
      {"+99999999999999999999999999", 1288490207},
  };
  for (const auto &c : cases) EXPECT_EQ(ZoneMinutes(c.text), c.minutes) << c.text;
  EXPECT_EQ(ZoneMinutes(nullptr), 0);
}

TEST(Rfc822DateText, WritesTheDateAndReplacesAnInvalidRecord) {
  SYSTEMTIME t = SystemTimeOf(2019, 1, 15, 8, 5, 9);
  // The weekday is set by hand because the text takes it from the record; 2 is Tuesday, counted
  // from Sunday as 0.
  t.wDayOfWeek = 2;
  char buffer[64];
  EXPECT_STREQ(Rfc822DateText(&t, buffer), "Tue, 15 Jan 2019");
  EXPECT_STREQ(Rfc822DateTimeText(t, buffer), "Tue, 15 Jan 2019 08:05:09");
  t.wHour = 20;
  EXPECT_STREQ(Rfc822DateTimeText(t, buffer), "Tue, 15 Jan 2019 20:05:09") << "24-hour form";
  SYSTEMTIME bad = t;
  // The record is passed by pointer because an invalid one is overwritten with the current local
  // time. A caller that keeps its record must expect it to change.
  bad.wMonth = 13;
  Rfc822DateText(&bad, buffer);
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(bad.wYear, now.wYear) << "replaced by the local time";
  EXPECT_GE(bad.wMonth, 1);
  EXPECT_LE(bad.wMonth, 12);
  // With FALSE the fields are written as they stand in the FILETIME, so ticks built for 08:05:09
  // print as 08:05:09 in any zone.
  const FILETIME f = FileTimeFromTicks(utcTicks(2019, 1, 15, 8, 5, 9));
  EXPECT_STREQ(Rfc822FileTimeText(f, buffer, FALSE), "Tue, 15 Jan 2019 08:05:09");
}

TEST(MboxDate, WritesAndReadsBack) {
  FILETIME local;
  const FILETIME utc = FileTimeFromTicks(utcTicks(2019, 1, 5, 10, 30, 0));
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  const std::string text = MboxDateText(local);
  EXPECT_EQ(text, "Jan  5 10:30:00 2019 GMT");
  FILETIME back = {0, 0};
  ASSERT_TRUE(ParseMboxDate(&back, text.c_str()));
  EXPECT_EQ(FileTimeTicks(back), FileTimeTicks(local));
  EXPECT_TRUE(ParseMboxDate(&back, "Feb 28 23:00:00 2020 +0100"));
  EXPECT_EQ(asUtc(back), utcTicks(2020, 2, 28, 22, 0, 0));
  EXPECT_TRUE(ParseMboxDate(&back, "Jan 1 00:00:00 2000 -2147483649"));
  EXPECT_EQ(asUtc(back), utcTicks(2000, 1, 1, 0, 0, 0) + 1288490209LL * 600000000) << "a zone past int's range";
  EXPECT_TRUE(ParseMboxDate(&back, "Feb 28 23:00:00 2020 GMT\r\n"));
  EXPECT_EQ(asUtc(back), utcTicks(2020, 2, 28, 23, 0, 0)) << "the CR is not part of the zone";
  for (const char *refused : {"Foo 5 10:30:00 2019", "Jan 5 10:30:00", "Jan 32 10:30:00 2019", "", "Jan 5 10:30:00 70000",
                              "Jan 5 10:30:00 1600", "Jan 1 00:00:00 30000 -2147483647", "Jan 1 00:00:00 1601 +0001",
                              "Jan 5 10:30:00 2019 +99999999999", "Jan 1 00:00:00 30000 +99999999999",
                              "Jan 1 00:00:00 2000 -99999999999", "Jan 1 00:00:00 2000 -9223372036854775808"}) {
    FILETIME untouched = {3, 3};
    EXPECT_FALSE(ParseMboxDate(&untouched, refused)) << refused;
    EXPECT_EQ(untouched.dwLowDateTime, 3u) << refused;
  }
  const FILETIME late = {0x89ABCDEF, 0x01E9FD1F};
  EXPECT_EQ(MboxDateText(late), "n/a 01E9FD1F:89ABCDEF");
  const FILETIME early = {0, 0x019DB1DE};
  EXPECT_EQ(MboxDateText(early), "n/a 019DB1DE:00000000");
}

TEST(ZoneTexts, NamesOfZoneIds) {
  EXPECT_STREQ(ZoneIdName(1), "STD");
  EXPECT_STREQ(ZoneIdName(2), "DST");
  EXPECT_STREQ(ZoneIdName(0), "???");
  EXPECT_STREQ(ZoneIdName(7), "???");
}

TEST(ZoneTexts, NowTextsCarryTheirZone) {
  char buffer[64];
  const std::string utc = Rfc822NowText(buffer, TRUE);
  EXPECT_EQ(utc.substr(utc.size() - 4), " GMT") << utc;
  const std::string local = Rfc822NowText(buffer, FALSE);
  // The last six characters are a blank, the sign and four digits, as in " +0100".
  const std::string zone = local.substr(local.size() - 6);
  EXPECT_TRUE(zone[0] == ' ' && (zone[1] == '+' || zone[1] == '-')) << local;
  FILETIME parsed;
  ASSERT_TRUE(ParseRfc822Date(&parsed, local.c_str())) << local;
  const int64_t drift = FileTimeTicks(parsed) - FileTimeTicks(LocalNowFileTime());
  // Both sides are local times in ticks, 10000000 to the second. The five seconds allow for the
  // fraction lost in the text and for the time between the two readings.
  EXPECT_LT(drift < 0 ? -drift : drift, 5LL * 10000000) << "what was written reads back as now: " << local;
}

#ifndef _WIN32
// The process's zone is chosen with TZ; the platform layer reads it at each
// call.
class InZone {
 public:
  // The old value is copied into a string at once, because the pointer from getenv need not stay
  // valid after setenv. tzset makes the C library take up the new zone.
  explicit InZone(const char *zone) {
    const char *old = std::getenv("TZ");
    saved_ = old ? old : "";
    hadZone_ = old != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~InZone() {
    if (hadZone_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  // Tells an unset TZ from an empty one, which saved_ alone cannot; the destructor removes the
  // variable or sets it back accordingly.
  bool hadZone_;
};

// A POSIX TZ value counts hours west, so "ONE-1" lies one hour east of UTC. The bias has the same
// sense, UTC minus local, hence -60, while the text shows the opposite sign, "+0100". "HALF-5:30"
// gives -(5 * 60 + 30) = -330. At zero the two texts differ: "GMT" when alone, "+0000" when
// appended.
TEST(ZoneTexts, OffsetsOfChosenZones) {
  const struct {
    const char *tz;
    const char *offsetText, *appended;
    LONG bias;
  } cases[] = {
      {"UTC0", "GMT", "x +0000", 0},
      {"ONE-1", "+0100", "x +0100", -60},
      {"FIVE5", "-0500", "x -0500", 300},
      {"HALF-5:30", "+0530", "x +0530", -330},
      {"WEST3:45", "-0345", "x -0345", 225},
  };
  for (const auto &c : cases) {
    // Lives for one row: its destructor restores the old zone before the next row sets its own.
    InZone zone(c.tz);
    char buffer[64];
    EXPECT_EQ(ZoneBiasMinutes(), c.bias) << c.tz;
    EXPECT_STREQ(ZoneOffsetText(buffer), c.offsetText) << c.tz;
    std::strcpy(buffer, "x");
    EXPECT_STREQ(AppendZoneOffset(buffer), c.appended) << c.tz;
  }
}

TEST(ZoneTexts, ParsingAtUtc) {
  InZone zone("UTC0");
  FILETIME got;
  ASSERT_TRUE(ParseRfc822Date(&got, "Tue, 15 Jan 2019 10:30:00 +0100"));
  EXPECT_EQ(FileTimeTicks(got), utcTicks(2019, 1, 15, 9, 30, 0));
  // The first and the last second that are FILETIMEs.
  ASSERT_TRUE(ParseRfc822Date(&got, "1 Jan 1601 01:00:00 +0100"));
  EXPECT_EQ(FileTimeTicks(got), 0);
  ASSERT_TRUE(ParseRfc822Date(&got, "31 Dec 30827 23:59:59 +0000"));
  EXPECT_EQ(FileTimeTicks(got), utcTicks(30827, 12, 31, 23, 59, 59));
  ASSERT_TRUE(ParseMboxDate(&got, "Dec 31 23:59:59 30827"));
  EXPECT_EQ(FileTimeTicks(got), utcTicks(30827, 12, 31, 23, 59, 59));
}

// The local result must be a FILETIME too: in a zone ahead of UTC the last
// second is past the end, behind it the first one is before 1601.
TEST(ZoneTexts, ALocalTimeOutsideTheRangeIsRefused) {
  const struct {
    const char *tz, *text;
    BOOL (*parse)(FILETIME *, const char *);
  } cases[] = {{"ONE-1", "31 Dec 30827 23:59:59 +0000", ParseRfc822Date},
               {"FIVE5", "1 Jan 1601 00:00:00 +0000", ParseRfc822Date},
               {"ONE-1", "Dec 31 23:59:59 30827", ParseMboxDate},
               {"FIVE5", "Jan 1 00:00:00 1601", ParseMboxDate}};
  for (const auto &c : cases) {
    InZone zone(c.tz);
    FILETIME got = {7, 7};
    EXPECT_FALSE(c.parse(&got, c.text)) << c.tz << ": " << c.text;
    EXPECT_EQ(got.dwLowDateTime, 7u) << c.tz << ": " << c.text;
  }
}
#endif

}  // namespace
