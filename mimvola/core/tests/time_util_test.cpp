// Unix time conversions, FILETIME counts and arithmetic, fixed-position
// timestamps, day of year, week numbers, elapsed and hexadecimal texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "system_time.h"
#include "time_util.h"

namespace {

// Count of 100 ns ticks from the FILETIME origin, 1601-01-01, to 1970-01-01, which is Unix second
// 0.
constexpr int64_t kEpoch = 116444736000000000LL;

// For valid dates only: a failed conversion fails the test but still goes on to read f.
int64_t ticksOf(const SYSTEMTIME &t) {
  FILETIME f;
  EXPECT_TRUE(SystemTimeToFileTime(&t, &f));
  return FileTimeTicks(f);
}

TEST(UnixTime, RoundsToTheNearestSecondWithHalvesToEven) {
  // Halves go to the even second: 0.5 gives 0, while 1.5 and 2.5 both give 2. A time outside the
  // range of a 32-bit LONG, on either side, gives 0x80000000, and so does tick 0, which lies
  // centuries before 1970.
  const struct {
    int64_t ticks;
    LONG seconds;
  } cases[] = {
      {kEpoch, 0},
      {kEpoch + 5000000, 0},
      {kEpoch + 15000000, 2},
      {kEpoch + 25000000, 2},
      {kEpoch + 14999999, 1},
      {kEpoch - 10000000, -1},
      {kEpoch + 2147483647LL * 10000000, 2147483647},
      {kEpoch + 2147483648LL * 10000000, static_cast<LONG>(0x80000000)},
      {kEpoch - 2147483649LL * 10000000, static_cast<LONG>(0x80000000)},
      {0, static_cast<LONG>(0x80000000)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FileTimeToUnixTime(FileTimeFromTicks(c.ticks)), c.seconds) << "ticks " << c.ticks;
}

TEST(UnixTime, ToFileTimeIsExact) {
  // Whole seconds survive the round trip exactly. 0x80000000 is also the smallest LONG, so it
  // comes back unchanged even though it doubles as the out-of-range result.
  const LONG values[] = {0, -1, 1, 2147483647, static_cast<LONG>(0x80000000), 1547548200};
  for (LONG seconds : values) {
    FILETIME f;
    EXPECT_EQ(UnixTimeToFileTime(&f, seconds), &f);
    EXPECT_EQ(FileTimeTicks(f), static_cast<int64_t>(seconds) * 10000000 + kEpoch) << seconds;
    EXPECT_EQ(FileTimeToUnixTime(f), seconds) << "round trip of " << seconds;
  }
  FILETIME f;
  UnixTimeToFileTime(&f, -1);
  // One second before the epoch, written out in full so that it does not depend on kEpoch.
  EXPECT_EQ(FileTimeTicks(f), 116444735990000000LL);
}

TEST(FileTimeCounts, DaysSecondsMillisecondsAndArithmetic) {
  const FILETIME t = FileTimeFromTicks(ticksOf(SystemTimeOf(2019, 1, 15, 10, 30, 0)));
  const FILETIME u = FileTimeFromTicks(ticksOf(SystemTimeOf(2019, 1, 10, 23, 59, 59)));
  // Calendar days are counted, not spans of 24 hours: only 4 days, 10:30:01 lie between the two
  // times, yet the dates are 5 apart.
  EXPECT_EQ(DaysBetween(t, u), 5);
  EXPECT_EQ(DaysBetween(u, t), -5);
  EXPECT_EQ(FileTimeSeconds(t) - FileTimeSeconds(u), 4 * 86400 + 10 * 3600 + 30 * 60 + 1);
  // Counts are cut, not rounded: 1234.5678 ms gives 1234, and one tick short of three days gives
  // 2.
  EXPECT_EQ(FileTimeMilliseconds(FileTimeFromTicks(12345678)), 1234);
  EXPECT_EQ(FileTimeDays(FileTimeFromTicks(864000000000LL * 3 - 1)), 2);
  FILETIME moved = u;
  // Adds exactly the distance checked above, so u lands on t; the negative amounts then lead back.
  AddToFileTime(&moved, 4, 10 * 3600 + 30 * 60 + 1);
  EXPECT_EQ(FileTimeTicks(moved), FileTimeTicks(t));
  AddToFileTime(&moved, -4, -(10 * 3600 + 30 * 60 + 1));
  EXPECT_EQ(FileTimeTicks(moved), FileTimeTicks(u));
  EXPECT_EQ(FileTimeTicks(FileTimeFromParts(1, 15, 2019, 10, 30, 0)), FileTimeTicks(t));
  EXPECT_EQ(FileTimeTicks(FileTimeFromParts(4, 31, 2019, 0, 0, 0)), 0) << "no 31 April";
}

TEST(FileTimeCounts, PastAndSinceAgainstTheClock) {
  // IsPast reads the local clock, so the samples start from local time too. The margin of over a
  // day keeps the result independent of how long the test takes.
  FILETIME yesterday = LocalNowFileTime();
  AddToFileTime(&yesterday, -1, -5);
  FILETIME tomorrow = LocalNowFileTime();
  AddToFileTime(&tomorrow, 1, 5);
  EXPECT_TRUE(IsPast(yesterday));
  EXPECT_FALSE(IsPast(tomorrow));
  EXPECT_TRUE(IsPast(FileTimeFromTicks(-1))) << "high half compared as signed: all bits set lies before now";
  FILETIME tenDays = UtcNowFileTime();
  AddToFileTime(&tenDays, -10, 0);
  // TRUE selects the UTC clock, to match the UTC reading that tenDays was made from.
  EXPECT_EQ(DaysSince(tenDays, TRUE), 10);
}

TEST(ParseTimestamp, ReadsTheFieldsThatTheTextHolds) {
  // Fields are read at fixed positions, so ", " and two blanks both lead to the hour. A text that
  // ends early leaves the later fields zero, and one that ends inside a field still gives its
  // digits: "2019-01-15, 1" has hour 1.
  const struct {
    const char *text;
    WORD year, month, day, hour, minute, second;
  } cases[] = {
      {"2019-01-15, 10:30:45", 2019, 1, 15, 10, 30, 45},
      {"2019-01-15  07:08:09 trailing", 2019, 1, 15, 7, 8, 9},
      {"2019-01-15", 2019, 1, 15, 0, 0, 0},
      {"2019-01-15 ", 2019, 1, 15, 0, 0, 0},
      {"2019-01-15, 1", 2019, 1, 15, 1, 0, 0},
      {"2019-07", 2019, 7, 0, 0, 0, 0},
      {"2019", 2019, 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SYSTEMTIME t;
    // The filler proves that fields missing from the text are set to zero and not merely left
    // alone.
    std::memset(&t, 0x55, sizeof t);
    ParseTimestamp(&t, c.text);
    EXPECT_EQ(t.wYear, c.year) << c.text;
    EXPECT_EQ(t.wMonth, c.month) << c.text;
    EXPECT_EQ(t.wDay, c.day) << c.text;
    EXPECT_EQ(t.wHour, c.hour) << c.text;
    EXPECT_EQ(t.wMinute, c.minute) << c.text;
    EXPECT_EQ(t.wSecond, c.second) << c.text;
    EXPECT_EQ(t.wDayOfWeek, 0) << c.text;
    EXPECT_EQ(t.wMilliseconds, 0) << c.text;
  }
  EXPECT_EQ(FileTimeTicks(TimestampToFileTime("2019-01-15, 10:30:00")), ticksOf(SystemTimeOf(2019, 1, 15, 10, 30, 0)));
  // Month 13 is read without complaint but cannot be converted, which gives the zero time.
  EXPECT_EQ(FileTimeTicks(TimestampToFileTime("2019-13-01")), 0);
}

TEST(Calendar, DayOfYearAndWeekNumber) {
  EXPECT_EQ(DayOfYearOf(SystemTimeOf(2019, 1, 1)), 1);
  EXPECT_EQ(DayOfYearOf(SystemTimeOf(2019, 2, 1)), 32);
  // The last day of a leap year is number 366.
  EXPECT_EQ(DayOfYearOf(SystemTimeOf(2020, 12, 31)), 366);
  // firstDay is 1 for weeks from Monday and 0 for weeks from Sunday. The first days of January can
  // belong to the last week of the old year, and the last days of December to week 1 of the new
  // one.
  const struct {
    SYSTEMTIME day;
    int firstDay, week;
  } cases[] = {
      {SystemTimeOf(2015, 1, 1), 1, 1},     // a Thursday
      {SystemTimeOf(2016, 1, 1), 1, 53},    // a Friday, in the last week of 2015
      {SystemTimeOf(2016, 1, 4), 1, 1},     // the first Monday
      {SystemTimeOf(2018, 12, 31), 1, 1},   // a Monday, first week of 2019
      {SystemTimeOf(2020, 12, 31), 1, 53},  // 2020 has 53 weeks
      {SystemTimeOf(2019, 6, 15), 1, 24},
      {SystemTimeOf(2021, 1, 3), 1, 53},    // a Sunday
      {SystemTimeOf(2021, 1, 3), 0, 1},     // weeks starting on Sunday
  };
  for (const auto &c : cases)
    EXPECT_EQ(WeekNumberOf(c.day, c.firstDay), c.week)
        << c.day.wYear << "-" << c.day.wMonth << "-" << c.day.wDay << " first day " << c.firstDay;
  SYSTEMTIME now;
  GetLocalTime(&now);
  const int today = DayOfYear();
  // Midnight may pass between the two clock readings, so the next day's number is accepted as
  // well.
  EXPECT_TRUE(today == DayOfYearOf(now) || today == DayOfYearOf(now) + 1) << today;
}

TEST(Texts, ElapsedText) {
  // 90061 seconds, chosen so that each part of the text shows a 1.
  const int64_t dayHourMinuteSecond = 86400 + 3600 + 60 + 1;
  // The mark appears only for negative seconds and only when asked for. The last case is the
  // smallest LONG, whose positive counterpart, 2147483648, does not fit a 32-bit LONG: 24855 days
  // take 2147472000 seconds, and the 11648 left are 03:14:08.
  const struct {
    LONG seconds;
    BOOL mark;
    const char *text;
  } cases[] = {
      {static_cast<LONG>(-dayHourMinuteSecond), TRUE, "(older) 1 days, 01:01:01"},
      {static_cast<LONG>(-dayHourMinuteSecond), FALSE, "1 days, 01:01:01"},
      {static_cast<LONG>(dayHourMinuteSecond), TRUE, "1 days, 01:01:01"},
      {0, TRUE, "0 days, 00:00:00"},
      {86399, FALSE, "0 days, 23:59:59"},
      {static_cast<LONG>(0x80000000), TRUE, "(older) 24855 days, 03:14:08"},
  };
  for (const auto &c : cases) EXPECT_EQ(ElapsedText(c.seconds, c.mark), c.text) << c.seconds;
}

TEST(Texts, FileTimeAsHex) {
  // The low half comes first in the structure, but the text puts the high half first.
  const FILETIME t = {0xABC, 0x1D5};
  EXPECT_EQ(FileTimeHexText(&t), "000001D5:00000ABC");
  const FILETIME back = ParseFileTimeHex("000001D5:00000ABC");
  EXPECT_EQ(back.dwHighDateTime, 0x1D5u);
  EXPECT_EQ(back.dwLowDateTime, 0xABCu);
  // Null, an empty text and a text without a colon all give the zero time.
  for (const char *zero : {static_cast<const char *>(nullptr), "", "1234"}) {
    const FILETIME none = ParseFileTimeHex(zero);
    EXPECT_EQ(FileTimeTicks(none), 0) << (zero ? zero : "NULL");
  }
  // Null stands for the current time, so only the length can be checked: 8 + 1 + 8 characters.
  EXPECT_EQ(FileTimeHexText(nullptr).size(), 17u);
  EXPECT_EQ(ParseHex("ff"), 255u);
  EXPECT_EQ(ParseHex(""), 0u);
  EXPECT_EQ(ParseHexSigned("-10"), -16);
  EXPECT_EQ(ParseHexSigned(nullptr), 0);
}

TEST(Texts, UnixMillisMatchesTheClock) {
  // Clock readings on both sides bracket the text, whose value must lie between them once they are
  // converted to Unix milliseconds.
  FILETIME before = UtcNowFileTime();
  const std::string text = UnixMillisText();
  FILETIME after = UtcNowFileTime();
  const long long millis = std::stoll(text);
  EXPECT_GE(millis, (FileTimeTicks(before) - kEpoch) / 10000) << text;
  EXPECT_LE(millis, (FileTimeTicks(after) - kEpoch) / 10000) << text;
}

// The clock moves on, so only lengths and the places of separators are compared. "yyyy" gives 4
// characters, then a blank and 8 for the time, hence 13.
TEST(Texts, ClockTextsHaveTheirShapes) {
  char buffer[64];
  CopyTime24Text(buffer);
  EXPECT_EQ(std::strlen(buffer), 8u) << buffer;
  EXPECT_EQ(buffer[2], ':');
  CopyTimeTextMs(buffer, TRUE);
  EXPECT_EQ(std::strlen(buffer), 12u) << buffer;
  EXPECT_EQ(buffer[8], '.');
  const std::string clock = ClockText(TRUE, "yyyy");
  EXPECT_EQ(clock.size(), 13u) << clock;
  EXPECT_EQ(clock[4], ' ') << clock;
  EXPECT_EQ(ClockTextMs(FALSE, FALSE, nullptr).size(), 8u);
  // The maximum counts the terminator, so 6 leaves 5 characters.
  char small[6];
  CopyDateTimeNow(small, sizeof small);
  EXPECT_EQ(std::strlen(small), 5u) << "cut to the maximum";
  char date[30];
  // Quoted text in a date format is copied literally, which makes the result independent of the
  // date.
  EXPECT_STREQ(CopyDateText(date, "'fixed'"), "fixed");
}

// Elapsed times within generous bounds: a loaded machine only ever makes a
// sleep longer, and a wrong step count is off by whole seconds.
TEST(SleepSeconds, SleepsTheSecondsInStepsAndAZeroStepNotAtAll) {
  const struct {
    const char *name;
    DWORD seconds, step;
    long atLeastMs, belowMs;
  } cases[] = {
      {"zero seconds", 0, 250, 0, 3000},
      {"a zero step", 5, 0, 0, 3000},
      {"one second in steps of 250 ms", 1, 250, 900, 10000},
  };
  for (const auto &c : cases) {
    const auto start = std::chrono::steady_clock::now();
    SleepSeconds(c.seconds, c.step);
    const long elapsed = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    EXPECT_GE(elapsed, c.atLeastMs) << c.name;
    EXPECT_LT(elapsed, c.belowMs) << c.name;
  }
}

}  // namespace
