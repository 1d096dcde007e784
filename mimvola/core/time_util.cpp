/*
 * Converts between calendar times, FILETIME values and texts, and reads the system clock for the
 * functions that work on the present. Arithmetic runs on 64-bit counts of 100 ns ticks, and a
 * SYSTEMTIME gets there through fileTimeOf, which turns an impossible date into the zero time
 * instead of reporting an error. Local and UTC readings end up in the same FILETIME type with
 * nothing to tell them apart, so a caller must compare like with like. Of the functions that fill
 * a caller's buffer with text, only CopyDateTimeNow is told its size.
 */
#include "time_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = 864000000000LL;

// Century years are leap years only when divisible by 400: 2000 was one, 1900 was not.
bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Gives {0, 0} for a date that cannot exist, such as 31 April, so zero means "no valid time" to
// callers.
FILETIME fileTimeOf(const SYSTEMTIME &time) {
  FILETIME result = {0, 0};
  if (!SystemTimeToFileTime(&time, &result)) result = FILETIME{0, 0};
  return result;
}

}  // namespace

SYSTEMTIME *GetLocalTimeInto(SYSTEMTIME *out) {
  GetLocalTime(out);
  return out;
}

FILETIME LocalNowFileTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return fileTimeOf(now);
}

FILETIME UtcNowFileTime() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return fileTimeOf(now);
}

// Integer division drops the part-day, so the value changes exactly at midnight of whichever clock
// the time was read from.
LONGLONG FileTimeDays(const FILETIME &time) { return FileTimeTicks(time) / kTicksPerDay; }
LONGLONG FileTimeSeconds(const FILETIME &time) { return FileTimeTicks(time) / kTicksPerSecond; }
LONGLONG FileTimeMilliseconds(const FILETIME &time) { return FileTimeTicks(time) / 10000; }
LONGLONG UtcNowMilliseconds() { return FileTimeMilliseconds(UtcNowFileTime()); }

// Counts midnights passed, not full 24-hour spans: 23:59:59 and 00:00:00 one second later are 1
// day apart. Negative when a is the earlier date.
LONG DaysBetween(const FILETIME &a, const FILETIME &b) {
  return static_cast<LONG>(FileTimeDays(a) - FileTimeDays(b));
}

// The time must come from the clock that utc selects, or the day can be off by one near midnight.
LONG DaysSince(const FILETIME &time, BOOL utc) {
  return static_cast<LONG>(FileTimeDays(utc ? UtcNowFileTime() : LocalNowFileTime()) - FileTimeDays(time));
}

void AddToFileTime(FILETIME *time, LONG days, LONG seconds) {
  // Widened before multiplying, because a single day is already 864000000000 ticks, far beyond 32
  // bits.
  const int64_t ticks = static_cast<int64_t>(days) * 86400 * kTicksPerSecond + static_cast<int64_t>(seconds) * kTicksPerSecond;
  *time = FileTimeFromTicks(FileTimeTicks(*time) + ticks);
}

BOOL IsPast(const FILETIME &time) {
  const FILETIME now = LocalNowFileTime();
  // The high halves are compared as signed and the low halves as unsigned. A time with its top bit
  // set therefore counts as negative and lies in the past.
  const LONG nowHigh = static_cast<LONG>(now.dwHighDateTime), high = static_cast<LONG>(time.dwHighDateTime);
  if (nowHigh != high) return nowHigh > high;
  return now.dwLowDateTime > time.dwLowDateTime;
}

// Takes the month first, then day and year; parts that form no valid date give the zero time.
FILETIME FileTimeFromParts(WORD month, WORD day, WORD year, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME time = {};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  return fileTimeOf(time);
}

SYSTEMTIME *ParseTimestamp(SYSTEMTIME *out, const char *text) {
  // Cleared first, so that a null text, or one that ends early, leaves zeros in the fields not
  // read.
  std::memset(out, 0, sizeof *out);
  if (!text) return out;
  const size_t length = std::strlen(text);
  // Each field's position, and how much text from there lets the next be read.
  const struct {
    size_t position, needed;
    WORD SYSTEMTIME::*field;
  } fields[] = {
      {0, 5, &SYSTEMTIME::wYear},   {5, 3, &SYSTEMTIME::wMonth},  {8, 3, &SYSTEMTIME::wDay},
      {12, 3, &SYSTEMTIME::wHour}, {15, 3, &SYSTEMTIME::wMinute}, {18, 0, &SYSTEMTIME::wSecond},
  };
  // "2019-01-15" stops after the day, since only 2 characters remain from position 8 and 3 are
  // needed. With one trailing blank the length is 11, which satisfies the day but not the hour's
  // start at 12, so the position check ends the loop.
  for (const auto &f : fields) {
    // A field that would start beyond the text's end is not read.
    if (f.position > length) break;
    // atoi stops at the first character that is no digit, so separators end a field without being
    // checked themselves.
    out->*f.field = static_cast<WORD>(std::atoi(text + f.position));
    if (f.needed == 0 || length - f.position < f.needed) break;
  }
  return out;
}

// A date alone gives midnight. A text without a day, such as "2019-07", leaves day 0, which does
// not convert and gives the zero time.
FILETIME TimestampToFileTime(const char *text) {
  SYSTEMTIME time;
  return fileTimeOf(*ParseTimestamp(&time, text));
}

int DayOfYearOf(const SYSTEMTIME &date) {
  SYSTEMTIME first = {};
  first.wYear = date.wYear;
  first.wMonth = 1;
  first.wDay = 1;
  // Measured from midnight on 1 January, so any time of day disappears in the division; the added
  // 1 makes that date day 1.
  const int64_t ticks = FileTimeTicks(fileTimeOf(date)) - FileTimeTicks(fileTimeOf(first));
  return static_cast<int>(ticks / kTicksPerSecond / 86400 + 1);
}

int DayOfYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DayOfYearOf(now);
}

// Week 1 is the first week with at least four days in the year. firstDay is numbered like
// wDayOfWeek: 0 for Sunday, 1 for Monday.
int WeekNumberOf(const SYSTEMTIME &date, int firstDay) {
  SYSTEMTIME day = date;
  day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
  FILETIME asFileTime = fileTimeOf(day);
  // The conversion to FILETIME ignores wDayOfWeek and the way back computes it, so the caller need
  // not fill it in.
  FileTimeToSystemTime(&asFileTime, &day);  // the true day of the week
  const int w = day.wDayOfWeek, y = DayOfYearOf(day) - 1;
  const int delta = firstDay - w;
  // A weekday numbered below firstDay belongs to the week begun earlier, hence 3 instead of 10,
  // seven less. For Saturday 2019-06-15 with firstDay 1, y is 165 and delta is -5, so n is 170 and
  // the week 24.
  const int n = y + delta + (delta > 0 ? 3 : 10);
  const int week = n / 7, r = n % 7;
  // Week 0 is the last week of the year before. Friday 2016-01-01 gives n = 6 and r = 6, and so
  // week 53 of 2015.
  if (week == 0) return r + (leapYear(date.wYear - 1) ? 1 : 0) >= 6 ? 53 : 52;
  // Week 53 may already be week 1 of the next year. Monday 2018-12-31 has r = 3, above 0, and
  // gives 1; 2020-12-31 has r = 1, not above the leap day's 1, and stays 53.
  if (week == 53) return r > (leapYear(date.wYear) ? 1 : 0) ? 1 : 53;
  return week;
}

int WeekNumber(int firstDay) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return WeekNumberOf(now, firstDay);
}

void SleepSeconds(DWORD seconds, DWORD step) {
  if (step == 0) return;
  // Computed in 64 bits because the milliseconds can exceed a DWORD. A remainder is dropped: 1
  // second in steps of 300 sleeps 3 times, 900 ms in all.
  const uint64_t steps = static_cast<uint64_t>(seconds) * 1000 / step;
  for (uint64_t i = 0; i < steps; ++i) Sleep(step);
}

char *CopyDateTimeNow(char *buffer, int maximum) {
  if (maximum <= 0) return buffer;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[100] = "";
  const int dateLength = GetDateFormatA(GetThreadLocale(), 0, &now, nullptr, text, sizeof text);
  if (dateLength > 0) {
    // The returned length includes the terminator, so this blank replaces it and the time is
    // written directly behind. If the time fails, the null set below ends the text after the
    // blank.
    text[dateLength - 1] = ' ';
    if (GetTimeFormatA(GetThreadLocale(), 0, &now, nullptr, text + dateLength, sizeof text - dateLength) == 0)
      text[dateLength] = '\0';
  }
  // Cuts to maximum - 1 characters and always terminates, which the check for a positive maximum
  // makes possible.
  std::snprintf(buffer, static_cast<size_t>(maximum), "%s", text);
  return buffer;
}

// The result comes from a 30-byte array, so a buffer of 30 bytes is enough. A date that does not
// fit there makes the call fail and gives an empty text.
char *CopyDateText(char *buffer, const char *format) {
  char text[30] = "";
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (!GetDateFormatA(GetThreadLocale(), 0, &now, format, text, sizeof text)) text[0] = '\0';
  std::strcpy(buffer, text);
  return buffer;
}

// The caller's buffer needs 9 bytes, for eight characters and the terminator.
char *CopyTime24Text(char *buffer) {
  char text[10] = "";
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (!GetTimeFormatA(GetThreadLocale(), TIME_FORCE24HOURFORMAT, &now, "hh:mm:ss", text, sizeof text)) text[0] = '\0';
  std::strcpy(buffer, text);
  return buffer;
}

std::string ClockText(BOOL withDate, const char *format) {
  char text[80] = "";
  if (withDate) {
    CopyDateText(text, format);
    std::strcat(text, " ");
  }
  // Writing starts at the terminator, which appends the time, or begins the text when no date was
  // asked for. At most 29 characters of date, a blank and 8 of time fit well within 80.
  CopyTime24Text(text + std::strlen(text));
  return text;
}

// Time and milliseconds come from one clock reading, so they belong together. With milliseconds
// the buffer needs 13 bytes.
char *CopyTimeTextMs(char *buffer, BOOL withMilliseconds) {
  char text[10] = "";
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (!GetTimeFormatA(GetThreadLocale(), TIME_FORCE24HOURFORMAT, &now, "hh:mm:ss", text, sizeof text)) text[0] = '\0';
  if (withMilliseconds)
    std::sprintf(buffer, "%s.%03d", text, now.wMilliseconds);
  else
    std::sprintf(buffer, "%s", text);
  return buffer;
}

std::string ClockTextMs(BOOL withMilliseconds, BOOL withDate, const char *format) {
  char text[80] = "";
  if (withDate) {
    CopyDateText(text, format);
    std::strcat(text, " ");
  }
  CopyTimeTextMs(text + std::strlen(text), withMilliseconds);
  return text;
}

std::string ElapsedText(LONG seconds, BOOL markOlder) {
  // Widened before the sign changes, since the smallest LONG has no positive counterpart in 32
  // bits.
  const int64_t a = seconds < 0 ? -static_cast<int64_t>(seconds) : seconds;
  // For 90061 seconds: 1 day, rest 3661, 61 minutes in total, 1 hour, and then 61 % 60 = 1 minute
  // and 3661 - 3660 = 1 second.
  const int64_t days = a / 86400, rest = a - days * 86400;
  const int64_t minutes = rest / 60, hours = minutes / 60;
  char text[80];
  std::snprintf(text, sizeof text, "%s%d days, %02d:%02d:%02d", seconds < 0 && markOlder ? "(older) " : "",
                static_cast<int>(days), static_cast<int>(hours), static_cast<int>(minutes % 60),
                static_cast<int>(rest - minutes * 60));
  return text;
}

std::string UnixMillisText() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  const FILETIME time = fileTimeOf(now);
  // Whole seconds: the milliseconds of the same reading follow them.
  const int64_t seconds = (FileTimeTicks(time) - 116444736000000000LL) / kTicksPerSecond;
  char text[40];
  // The milliseconds are padded to three digits so that the two numbers read as one: second
  // 1547548200 and 7 ms give "1547548200007".
  std::snprintf(text, sizeof text, "%u%03u", static_cast<unsigned>(seconds), static_cast<unsigned>(now.wMilliseconds));
  return text;
}

std::string FileTimeHexText(const FILETIME *time) {
  // Null stands for the current UTC time.
  const FILETIME value = time ? *time : UtcNowFileTime();
  char text[24];
  std::snprintf(text, sizeof text, "%08X:%08X", static_cast<unsigned>(value.dwHighDateTime),
                static_cast<unsigned>(value.dwLowDateTime));
  return text;
}

FILETIME ParseFileTimeHex(const char *text) {
  FILETIME result = {0, 0};
  if (!text || !*text || !std::strchr(text, ':')) return result;
  char copy[24];
  std::snprintf(copy, sizeof copy, "%s", text);
  char *colon = std::strchr(copy, ':');
  // The copy holds 23 characters, so a colon further along is lost and the result stays zero.
  if (!colon) return result;
  *colon = '\0';
  result.dwHighDateTime = ParseHex(copy);
  result.dwLowDateTime = ParseHex(colon + 1);
  return result;
}

// Reading stops at the first character that is no hexadecimal digit; null and empty texts give 0.
DWORD ParseHex(const char *text) {
  if (!text || !*text) return 0;
  return static_cast<DWORD>(std::strtoul(text, nullptr, 16));
}

// Accepts a sign before the digits: "-10" gives -16.
LONG ParseHexSigned(const char *text) {
  if (!text || !*text) return 0;
  return static_cast<LONG>(std::strtol(text, nullptr, 16));
}
