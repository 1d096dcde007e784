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
constexpr int64_t kTicksPerMinute = 600000000LL;

bool sameNoCase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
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
  explicit Tokens(const char *text) { std::snprintf(text_, sizeof text_, "%s", text); }
  const char *next(const char *delimiters) {
    while (*at_ && std::strchr(delimiters, *at_)) ++at_;
    if (!*at_) return nullptr;
    char *start = at_;
    while (*at_ && !std::strchr(delimiters, *at_)) ++at_;
    if (*at_) *at_++ = '\0';
    return start;
  }

 private:
  char text_[80];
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
bool toLocalFileTime(SYSTEMTIME time, int zoneMinutes, FILETIME *out) {
  const bool leapSecond = time.wSecond == 60;
  if (leapSecond) time.wSecond = 59;
  FILETIME utc;
  if (!SystemTimeToFileTime(&time, &utc)) return false;
  const int64_t ticks = FileTimeTicks(utc) + (leapSecond ? 10000000LL : 0);
  // |zone| < 2^31 minutes, so zone and ticks - kLatestTicks both fit.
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

// What ends the last fields of a date: a blank or the line end, whose CR is
// not part of the zone.
constexpr char kFieldEnd[] = " \r\n";

}  // namespace

char *Rfc822DateText(SYSTEMTIME *time, char *buffer) {
  if (time->wDayOfWeek >= 7 || time->wMonth < 1 || time->wMonth > 12) GetLocalTime(time);
  std::sprintf(buffer, "%s, %02d %s %d", kDays[time->wDayOfWeek], time->wDay, kMonths[time->wMonth - 1], time->wYear);
  return buffer;
}

char *Rfc822DateTimeText(const SYSTEMTIME &time, char *buffer) {
  SYSTEMTIME copy = time;
  Rfc822DateText(&copy, buffer);
  char *end = buffer + std::strlen(buffer);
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
  std::sprintf(buffer, "%c%02d%02d", bias < 0 ? '+' : '-', static_cast<int>(a / 60), static_cast<int>(a % 60));
  return buffer;
}

const char *ZoneIdName(DWORD zoneId) {
  if (zoneId == TIME_ZONE_ID_STANDARD) return "STD";
  if (zoneId == TIME_ZONE_ID_DAYLIGHT) return "DST";
  return "???";
}

int ZoneMinutes(const char *text) {
  if (!text) return 0;
  if (sameNoCase(text, "GMT") || sameNoCase(text, "UT") || sameNoCase(text, "UTC")) return 0;
  const struct {
    const char *prefix;
    int minutes;
  } names[] = {{"PST", -480}, {"PDT", -420}, {"MST", -420}, {"MDT", -360}, {"CST", -360},
               {"CDT", -300}, {"EST", -300}, {"EDT", -240}};
  for (const auto &n : names)
    if (startsNoCase(text, n.prefix)) return n.minutes;
  // A military zone is one letter; a longer name of no known meaning
  // ("CET", "JST") counts as +0000, and atoi reads it so.
  const char c = text[0];
  if (c && !text[1]) {
    if (c >= 'A' && c <= 'I') return -60 * (c - 'A' + 1);
    if (c >= 'K' && c <= 'M') return -60 * (c - 'K' + 10);
    if (c >= 'N' && c <= 'Y') return 60 * (c - 'N' + 1);
  }
  // hhmm as hh * 60 + mm, on the magnitude in 64 bits: -INT_MIN is no int.
  const int64_t n = NumberOf(text);
  const int64_t a = n < 0 ? -n : n;
  const int64_t minutes = a - (a / 100) * 40;
  return static_cast<int>(n < 0 ? -minutes : minutes);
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
  const int zone = ZoneMinutes(tokens.next(kFieldEnd));
  return toLocalFileTime(time, zone, out) ? TRUE : FALSE;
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
  const int zone = ZoneMinutes(tokens.next(kFieldEnd));
  return toLocalFileTime(time, zone, out) ? TRUE : FALSE;
}

std::string MboxDateText(const FILETIME &local) {
  char text[64];
  if (local.dwHighDateTime >= 0x019DB1DF && local.dwHighDateTime < 0x01E9FD1F) {
    FILETIME utc;
    SYSTEMTIME time;
    if (LocalFileTimeToFileTime(&local, &utc) && FileTimeToSystemTime(&utc, &time)) {
      std::snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d %04d %s", kMonths[time.wMonth - 1], time.wDay, time.wHour,
                    time.wMinute, time.wSecond, time.wYear, "GMT");
      return text;
    }
  }
  std::snprintf(text, sizeof text, "n/a %08X:%08X", static_cast<unsigned>(local.dwHighDateTime),
                static_cast<unsigned>(local.dwLowDateTime));
  return text;
}
