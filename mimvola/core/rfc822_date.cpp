#include "rfc822_date.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file_time.h"
#include "time_util.h"

namespace {

const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// A FILETIME tick is 100 nanoseconds, so a minute is 60 times 10,000,000 of them.
constexpr int64_t kTicksPerMinute = 600000000LL;

bool sameNoCase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  // At least one text has ended here; the characters are equal only if both have.
  return *a == *b;
}

bool startsNoCase(const char *text, const char *prefix) {
  for (; *prefix; ++text, ++prefix)
    if (!*text || std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

// strtok's rule on a text of our own, so that a caller's strtok sequence
// is left alone.
class Tokens {
 public:
  // Keeps the first 79 characters of the text; what lies beyond them is not parsed.
  explicit Tokens(const char *text) { std::snprintf(text_, sizeof text_, "%s", text); }
  // strchr also finds the terminator of delimiters, so *at_ must be tested before it; otherwise
  // the end of the text would count as a delimiter and the scan would run on.
  const char *next(const char *delimiters) {
    while (*at_ && std::strchr(delimiters, *at_)) ++at_;
    if (!*at_) return nullptr;
    char *start = at_;
    while (*at_ && !std::strchr(delimiters, *at_)) ++at_;
    // The delimiter that ended the token is overwritten and passed, so the next call starts behind
    // it and may use other delimiters.
    if (*at_) *at_++ = '\0';
    return start;
  }

 private:
  char text_[80];
  // Points into this object's own text_, so a copied Tokens would go on walking the original's
  // text.
  char *at_ = text_;
};

int monthIndex(const char *token) {
  if (!token) return -1;
  for (int i = 0; i < 12; ++i)
    if (sameNoCase(token, kMonths[i])) return i;
  return -1;
}

// atoi's reading of a number, with one outside int's range held at its
// end: atoi itself leaves that case undefined.
int NumberOf(const char *text) {
  const long long value = std::strtoll(text, nullptr, 10);
  return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The last tick of year 30827, the latest time a SYSTEMTIME can name: a
// FILETIME beyond it cannot be read back as a date.
constexpr int64_t kLatestTicks = 9223149888000000000LL - 1;

// The fields as parsed: the second may be 60 (a leap second), which is
// counted as the next minute's first second. False when the time, moved to
// UTC and then to local time, is no FILETIME between 1601 and the end of
// year 30827.
bool toLocalFileTime(SYSTEMTIME time, int64_t zoneMinutes, FILETIME *out) {
  const bool leapSecond = time.wSecond == 60;
  if (leapSecond) time.wSecond = 59;
  FILETIME utc;
  if (!SystemTimeToFileTime(&time, &utc)) return false;
  const int64_t ticks = FileTimeTicks(utc) + (leapSecond ? 10000000LL : 0);
  // A zone longer than the whole FILETIME span moves every time out of it;
  // any other fits in ticks, and so does ticks - kLatestTicks.
  if (zoneMinutes > kLatestTicks / kTicksPerMinute || zoneMinutes < -(kLatestTicks / kTicksPerMinute)) return false;
  const int64_t zone = zoneMinutes * kTicksPerMinute;
  if (zone > ticks || zone < ticks - kLatestTicks) return false;
  FILETIME local;
  utc = FileTimeFromTicks(ticks - zone);
  if (!FileTimeToLocalFileTime(&utc, &local)) return false;
  if (FileTimeTicks(local) < 0 || FileTimeTicks(local) > kLatestTicks) return false;
  *out = local;
  return true;
}

bool number(const char *token, int low, int high, WORD *field) {
  if (!token) return false;
  const int value = NumberOf(token);
  if (value < low || value > high) return false;
  *field = static_cast<WORD>(value);
  return true;
}

// The minutes of a zone name or military letter; false for a text that
// holds the zone as a number.
bool namedZoneMinutes(const char *text, int *minutes) {
  *minutes = 0;
  if (sameNoCase(text, "GMT") || sameNoCase(text, "UT") || sameNoCase(text, "UTC")) return true;
  const struct {
    const char *prefix;
    int minutes;
  } names[] = {{"PST", -480}, {"PDT", -420}, {"MST", -420}, {"MDT", -360}, {"CST", -360},
               {"CDT", -300}, {"EST", -300}, {"EDT", -240}};
  for (const auto &n : names)
    if (startsNoCase(text, n.prefix)) {
      *minutes = n.minutes;
      return true;
    }
  // A military zone is one letter; a longer name of no known meaning
  // ("CET", "JST") counts as +0000, and reading it as a number gives that.
  const char c = text[0];
  if (c && !text[1]) {
    if (c >= 'A' && c <= 'I')
      *minutes = -60 * (c - 'A' + 1);
    else if (c >= 'K' && c <= 'M')
      *minutes = -60 * (c - 'K' + 10);
    else if (c >= 'N' && c <= 'Y')
      *minutes = 60 * (c - 'N' + 1);
    else
      return false;  // J and Z are no zone letters: as numbers they are 0
    return true;
  }
  return false;
}

// hhmm as hh * 60 + mm, on the magnitude unsigned: no 64-bit value has a
// magnitude that overflows there, and the minutes are less than it.
int64_t hhmmMinutes(int64_t n) {
  const uint64_t a = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const int64_t minutes = static_cast<int64_t>(a - (a / 100) * 40);
  return n < 0 ? -minutes : minutes;
}

// The zone's minutes with its number read in 64 bits (strtoll holds a
// longer one at its ends): far past any zone that leaves a FILETIME.
int64_t parsedZoneMinutes(const char *text) {
  int minutes = 0;
  if (!text || namedZoneMinutes(text, &minutes)) return minutes;
  return hhmmMinutes(std::strtoll(text, nullptr, 10));
}

// What ends the last fields of a date: a blank or the line end, whose CR is
// not part of the zone.
constexpr char kFieldEnd[] = " \r\n";

}  // namespace

char *Rfc822DateText(SYSTEMTIME *time, char *buffer) {
  // Both values index the name tables below, so they are checked first. The replacement goes into
  // the caller's record, which then holds the local time.
  if (time->wDayOfWeek >= 7 || time->wMonth < 1 || time->wMonth > 12) GetLocalTime(time);
  std::sprintf(buffer, "%s, %02d %s %d", kDays[time->wDayOfWeek], time->wDay, kMonths[time->wMonth - 1], time->wYear);
  return buffer;
}

char *Rfc822DateTimeText(const SYSTEMTIME &time, char *buffer) {
  // Rfc822DateText may replace the record. Working on one copy keeps the caller's value unchanged
  // and takes date and time from the same moment.
  SYSTEMTIME copy = time;
  Rfc822DateText(&copy, buffer);
  char *end = buffer + std::strlen(buffer);
  // The 10 are the nine characters of " hh:mm:ss" and the terminator. If the call fails, the text
  // is cut back to the date alone.
  if (!GetTimeFormatA(0, TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, &copy, " hh:mm:ss", end, 10)) *end = '\0';
  return buffer;
}

char *Rfc822NowText(char *buffer, BOOL utc) {
  SYSTEMTIME now;
  if (utc) {
    Rfc822DateTimeText(*GetSystemTimeInto(&now), buffer);
    std::strcat(buffer, " GMT");
  } else {
    Rfc822DateTimeText(*GetLocalTimeInto(&now), buffer);
    AppendZoneOffset(buffer);
  }
  return buffer;
}

char *Rfc822FileTimeText(const FILETIME &time, char *buffer, BOOL addZone) {
  SYSTEMTIME system = {};
  if (!FileTimeToSystemTime(&time, &system)) system.wMonth = 0;  // replaced by now, as an invalid record is
  Rfc822DateTimeText(system, buffer);
  if (addZone) AppendZoneOffset(buffer);
  return buffer;
}

char *AppendZoneOffset(char *buffer) {
  const FILETIME utc = UtcNowFileTime();
  const FILETIME local = LocalNowFileTime();
  int64_t seconds = (FileTimeTicks(local) - FileTimeTicks(utc)) / 10000000;
  // The two clock readings may straddle a tick: offsets are whole minutes.
  seconds = (seconds >= 0 ? seconds + 30 : seconds - 30) / 60 * 60;
  // The sign is written separately, so hours and minutes come from the absolute value: -12600
  // seconds give 3 hours and 1800 seconds over, written as " -0330".
  const int64_t a = seconds < 0 ? -seconds : seconds;
  char *end = buffer + std::strlen(buffer);
  std::sprintf(end, " %c%02d%02d", seconds >= 0 ? '+' : '-', static_cast<int>(a / 3600), static_cast<int>(a % 3600 / 60));
  return buffer;
}

LONG ZoneBiasMinutes() {
  TIME_ZONE_INFORMATION zone;
  std::memset(&zone, 0, sizeof zone);
  const DWORD id = GetTimeZoneInformation(&zone);
  if (id == TIME_ZONE_ID_DAYLIGHT) return zone.Bias + zone.StandardBias + zone.DaylightBias;
  return zone.Bias;
}

char *ZoneOffsetText(char *buffer) {
  const LONG bias = ZoneBiasMinutes();
  if (bias == 0) {
    std::strcpy(buffer, "GMT");
    return buffer;
  }
  const LONG a = bias < 0 ? -bias : bias;
  // The bias counts west of UTC and the text counts east, so the sign turns round: a bias of -60
  // gives "+0100", one of 300 gives "-0500".
  std::sprintf(buffer, "%c%02d%02d", bias < 0 ? '+' : '-', static_cast<int>(a / 60), static_cast<int>(a % 60));
  return buffer;
}

const char *ZoneIdName(DWORD zoneId) {
  if (zoneId == TIME_ZONE_ID_STANDARD) return "STD";
  if (zoneId == TIME_ZONE_ID_DAYLIGHT) return "DST";
  return "???";
}

int ZoneMinutes(const char *text) {
  int minutes = 0;
  if (!text || namedZoneMinutes(text, &minutes)) return minutes;
  // The int that atoi would read: the minutes of a zone at int's ends.
  return static_cast<int>(hhmmMinutes(NumberOf(text)));
}

BOOL ParseRfc822Date(FILETIME *out, const char *text) {
  if (!out || !text) return FALSE;
  Tokens tokens(text);
  const char *token = tokens.next(" ,");
  if (!token) return FALSE;
  if (!std::isdigit(static_cast<unsigned char>(token[0]))) token = tokens.next(" ");
  SYSTEMTIME time = {};
  if (!number(token, 1, 31, &time.wDay)) return FALSE;
  const int month = monthIndex(tokens.next(" "));
  if (month < 0) return FALSE;
  time.wMonth = static_cast<WORD>(month + 1);
  token = tokens.next(" ");
  if (!token) return FALSE;
  int year = NumberOf(token);
  if (year == 0)
    year = 2000;
  else if (year >= 1 && year <= 79)
    year += 2000;
  else if (year >= 80 && year <= 99)
    year += 1900;
  if (year < 1601 || year > 30827) return FALSE;
  time.wYear = static_cast<WORD>(year);
  if (!number(tokens.next(":"), 0, 23, &time.wHour)) return FALSE;
  if (!number(tokens.next(":"), 0, 59, &time.wMinute)) return FALSE;
  if (!number(tokens.next(kFieldEnd), 0, 60, &time.wSecond)) return FALSE;
  return toLocalFileTime(time, parsedZoneMinutes(tokens.next(kFieldEnd)), out) ? TRUE : FALSE;
}

BOOL ParseMboxDate(FILETIME *out, const char *text) {
  if (!out || !text) return FALSE;
  Tokens tokens(text);
  const int month = monthIndex(tokens.next(" "));
  if (month < 0) return FALSE;
  SYSTEMTIME time = {};
  time.wMonth = static_cast<WORD>(month + 1);
  if (!number(tokens.next(" "), 1, 31, &time.wDay)) return FALSE;
  if (!number(tokens.next(":"), 0, 23, &time.wHour)) return FALSE;
  if (!number(tokens.next(":"), 0, 59, &time.wMinute)) return FALSE;
  if (!number(tokens.next(" "), 0, 60, &time.wSecond)) return FALSE;
  if (!number(tokens.next(kFieldEnd), 1601, 30827, &time.wYear)) return FALSE;
  return toLocalFileTime(time, parsedZoneMinutes(tokens.next(kFieldEnd)), out) ? TRUE : FALSE;
}

std::string MboxDateText(const FILETIME &local) {
  char text[64];
  // Only the high halves are compared, so the limits are exact to about 429 seconds, the span of
  // the low 32 bits.
  if (local.dwHighDateTime >= 0x019DB1DF && local.dwHighDateTime < 0x01E9FD1F) {
    FILETIME utc;
    SYSTEMTIME time;
    if (LocalFileTimeToFileTime(&local, &utc) && FileTimeToSystemTime(&utc, &time)) {
      // The day is padded with a blank ("Jan  5"). ParseMboxDate reads this back, since Tokens
      // skips a run of blanks.
      std::snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d %04d %s", kMonths[time.wMonth - 1], time.wDay, time.wHour,
                    time.wMinute, time.wSecond, time.wYear, "GMT");
      return text;
    }
  }
  std::snprintf(text, sizeof text, "n/a %08X:%08X", static_cast<unsigned>(local.dwHighDateTime),
                static_cast<unsigned>(local.dwLowDateTime));
  return text;
}
