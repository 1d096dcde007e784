// Win32 clock, time conversion, time zone and date/time picture calls over
// the C library. Local time is the process's TZ; the one locale is English
// (United States): short date "M/d/yyyy", long date "dddd, MMMM d, yyyy",
// time "h:mm:ss tt".
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "zvwin.h"

namespace {

// Converts between clock readings, SYSTEMTIME fields and FILETIME counts of 100 ns ticks since
// 1601, and formats dates and times from picture strings. Calendar work goes through a day count:
// fields become days and then ticks, and the way back splits ticks into days and a remainder. The
// formatters check their input, let walkPicture cut the picture into fields and literals, build
// the text in a lambda and hand it to copyResult, which applies the size rules. The calendar
// helpers check nothing themselves, so the exported calls that read a caller's SYSTEMTIME validate
// it first.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
// Days from 0000-03-01 (the civil calendar's origin below) to 1601-01-01.
constexpr int64_t kDaysTo1601 = 584694;

const char *const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Proleptic Gregorian days since 0000-03-01.
int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // March is month 0 here, and (153 * month + 2) / 5 yields the days before each month: 0, 31, 61,
  // 92 and so on.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

// Inverse of daysFromCivil. Day 584694 gives era 4, day of era 306, year of era 0 and month index
// 10, which is January, so the year goes up by one to 1601.
void civilFromDays(int64_t z, int64_t *y, int *m, int *d) {
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far, so that dividing by 365 gives the year; the last term
  // keeps day 146096, the final one of an era, in year 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

int dayOfWeek(int y, int m, int d) {
  // 1601-01-01 was a Monday.
  const int64_t days = daysFromCivil(y, m, d) - kDaysTo1601;
  // Adding 7 keeps the result non-negative for dates before 1601. 2019-01-05 is 152675 days after
  // the origin, remainder 5, so the result is 6, Saturday.
  return static_cast<int>(((days % 7) + 7 + 1) % 7);
}

// The high half is widened before the shift so that its bits survive. Counts of 2^63 and up come
// out negative, which FileTimeToSystemTime rejects.
int64_t ticksOf(const FILETIME *t) {
  return static_cast<int64_t>((static_cast<uint64_t>(t->dwHighDateTime) << 32) | t->dwLowDateTime);
}

void setTicks(FILETIME *t, int64_t ticks) {
  t->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks));
  t->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
}

void fromTm(const struct tm &tm, long nanoseconds, SYSTEMTIME *out) {
  out->wYear = static_cast<WORD>(tm.tm_year + 1900);
  out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  out->wDay = static_cast<WORD>(tm.tm_mday);
  out->wHour = static_cast<WORD>(tm.tm_hour);
  out->wMinute = static_cast<WORD>(tm.tm_min);
  // tm_sec can be 60 in a leap second; 59 keeps the result acceptable to validTime.
  out->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

// Seconds east of UTC now.
long currentOffsetSeconds() {
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

// A FILETIME moved by a zone offset, in the unsigned arithmetic of its
// count: a value near 2^63 ticks wraps rather than overflows.
int64_t shiftedTicks(const FILETIME *t, long seconds) {
  return static_cast<int64_t>(static_cast<uint64_t>(ticksOf(t)) +
                              static_cast<uint64_t>(static_cast<int64_t>(seconds) * kTicksPerSecond));
}

// The month is tested before daysInMonth uses it as an index, so the order matters. Up to year
// 30827 the tick count fits in a signed 64-bit value.
bool validDate(const SYSTEMTIME *t) {
  return t->wYear >= 1601 && t->wYear <= 30827 && t->wMonth >= 1 && t->wMonth <= 12 && t->wDay >= 1 &&
         t->wDay <= daysInMonth(t->wYear, t->wMonth);
}

bool validTime(const SYSTEMTIME *t) {
  return t->wHour < 24 && t->wMinute < 60 && t->wSecond < 60 && t->wMilliseconds < 1000;
}

// Reads a picture: runs of one letter are fields, '...' is literal text ('' a
// quote), everything else stands as it is. emit gets (letter, run length) for
// a field and (0, 0) with the literal in text.
template <typename Emit>
void walkPicture(const char *picture, const char *fieldLetters, Emit emit) {
  // fieldLetters decides what is a field, so a d in a time picture is copied as text. An unclosed
  // quote runs to the end of the picture.
  for (const char *p = picture; *p;) {
    if (*p == '\'') {
      std::string literal;
      ++p;
      while (*p) {
        // The doubled quote is tested first, or its first half would end the literal.
        if (*p == '\'' && p[1] == '\'') {
          literal += '\'';
          p += 2;
        } else if (*p == '\'') {
          ++p;
          break;
        } else {
          literal += *p++;
        }
      }
      emit(0, 0, literal);
    } else if (std::strchr(fieldLetters, *p)) {
      const char letter = *p;
      int run = 0;
      while (*p == letter) ++p, ++run;
      emit(letter, run, std::string());
    } else {
      emit(0, 0, std::string(1, *p++));
    }
  }
}

// The count returned includes the terminator, both when asking with size 0 and after copying:
// "2019" gives 5. A buffer that is too small is left untouched.
int copyResult(const std::string &text, LPSTR buffer, int size) {
  const int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (!buffer || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return needed;
}

// width is a minimum, filled with zeros: 5 gives "5" or "05" for widths 1 and 2, and 12 is not cut
// at width 1.
std::string number(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

}  // namespace

extern "C" {

void Sleep(DWORD milliseconds) {
  struct timespec wait;
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // A signal ends nanosleep early and leaves the remaining time in wait, so the loop sleeps on for
  // the rest.
  while (nanosleep(&wait, &wait) != 0) {
  }
}

// The monotonic clock ignores changes to the wall clock. The cast keeps the low 32 bits, so the
// count wraps after about 49.7 days.
DWORD GetTickCount(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

void GetLocalTime(SYSTEMTIME *out) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm tm;
  localtime_r(&now.tv_sec, &tm);
  fromTm(tm, now.tv_nsec, out);
}

void GetSystemTime(SYSTEMTIME *out) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm tm;
  gmtime_r(&now.tv_sec, &tm);
  fromTm(tm, now.tv_nsec, out);
}

// Example: 1970-01-01 is 134774 days after 1601-01-01, and times 864000000000 ticks that is
// 116444736000000000. On failure file is not written.
BOOL SystemTimeToFileTime(const SYSTEMTIME *system, FILETIME *file) {
  if (!system || !file || !validDate(system) || !validTime(system)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t days = daysFromCivil(system->wYear, system->wMonth, system->wDay) - kDaysTo1601;
  const int64_t ticks = days * kTicksPerDay +
                        ((system->wHour * 60 + system->wMinute) * 60 + system->wSecond) * kTicksPerSecond +
                        system->wMilliseconds * 10000LL;
  setTicks(file, ticks);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME *file, SYSTEMTIME *system) {
  if (!file || !system || ticksOf(file) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t ticks = ticksOf(file);
  const int64_t days = ticks / kTicksPerDay;
  // Each step below takes off the largest unit left; ticks short of a millisecond are dropped, up
  // to 9999 of them.
  int64_t rest = ticks % kTicksPerDay;
  int64_t year;
  int month, day;
  civilFromDays(days + kDaysTo1601, &year, &month, &day);
  system->wYear = static_cast<WORD>(year);
  system->wMonth = static_cast<WORD>(month);
  system->wDay = static_cast<WORD>(day);
  system->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
  system->wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  rest %= 3600 * kTicksPerSecond;
  system->wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond));
  rest %= 60 * kTicksPerSecond;
  system->wSecond = static_cast<WORD>(rest / kTicksPerSecond);
  system->wMilliseconds = static_cast<WORD>((rest % kTicksPerSecond) / 10000);
  return TRUE;
}

// Both directions use the offset in force now, as Win32 does.
BOOL FileTimeToLocalFileTime(const FILETIME *utc, FILETIME *local) {
  if (!utc || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The new count is worked out before it is stored, so both pointers may name the same FILETIME.
  setTicks(local, shiftedTicks(utc, currentOffsetSeconds()));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME *local, FILETIME *utc) {
  if (!utc || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  setTicks(utc, shiftedTicks(local, -currentOffsetSeconds()));
  return TRUE;
}

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION *info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  // Zeroing also terminates the names, since at most 31 of their 32 units are copied.
  std::memset(info, 0, sizeof *info);
  // Fills tzname, read below for the names; localtime_r is not bound to do so.
  tzset();
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // Standard and daylight offsets: from the current reading, and from a
  // reading half a year away when the zone changes over the year.
  const time_t other = now + 182 * 86400;
  struct tm otherLocal;
  localtime_r(&other, &otherLocal);
  long standard = local.tm_gmtoff, daylight = local.tm_gmtoff;
  bool hasDaylight = false;
  if (local.tm_isdst > 0) {
    hasDaylight = true;
    // If both readings fall in daylight time, the standard offset is taken to be one hour less.
    standard = otherLocal.tm_isdst > 0 ? local.tm_gmtoff - 3600 : otherLocal.tm_gmtoff;
  } else if (otherLocal.tm_isdst > 0) {
    hasDaylight = true;
    daylight = otherLocal.tm_gmtoff;
  }
  // A bias is what local time needs added to give UTC, hence the opposite sign. Offsets of -18000
  // standard and -14400 daylight give Bias 300 and DaylightBias -60, whichever is in force now.
  info->Bias = static_cast<LONG>(-standard / 60);
  info->StandardBias = 0;
  info->DaylightBias = hasDaylight ? static_cast<LONG>(-(daylight - standard) / 60) : 0;
  for (int i = 0; i < 2; ++i) {
    WCHAR *name = i ? info->DaylightName : info->StandardName;
    const char *text = tzname[i] ? tzname[i] : "";
    for (int k = 0; k < 31 && text[k]; ++k) name[k] = static_cast<WCHAR>(static_cast<unsigned char>(text[k]));
  }
  if (!hasDaylight) return TIME_ZONE_ID_UNKNOWN;
  return local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

LCID GetThreadLocale(void) { return 0x0409; }

int GetDateFormatA(LCID, DWORD flags, const SYSTEMTIME *date, LPCSTR picture, LPSTR buffer, int size) {
  SYSTEMTIME now;
  if (!date) {
    GetLocalTime(&now);
    date = &now;
  }
  if (size < 0 || (size > 0 && !buffer) || !validDate(date)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (picture && flags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!picture) picture = (flags & DATE_LONGDATE) ? "dddd, MMMM d, yyyy" : "M/d/yyyy";
  std::string text;
  walkPicture(picture, "dMyg", [&](char letter, int run, const std::string &literal) {
    switch (letter) {
      case 0: text += literal; break;
      case 'd':
        if (run <= 2) {
          text += number(date->wDay, run);
        } else {
          // The weekday comes from the date itself, so a wrong wDayOfWeek in the input has no
          // effect.
          const char *name = kDayNames[dayOfWeek(date->wYear, date->wMonth, date->wDay)];
          text += run == 3 ? std::string(name, 3) : std::string(name);
        }
        break;
      case 'M':
        if (run <= 2) {
          text += number(date->wMonth, run);
        } else {
          const char *name = kMonthNames[date->wMonth - 1];
          text += run == 3 ? std::string(name, 3) : std::string(name);
        }
        break;
      case 'y':
        text += run <= 2 ? number(date->wYear % 100, run) : number(date->wYear, 1);
        break;
      case 'g': text += "A.D."; break;
    }
  });
  return copyResult(text, buffer, size);
}

int GetTimeFormatA(LCID, DWORD flags, const SYSTEMTIME *time, LPCSTR picture, LPSTR buffer, int size) {
  SYSTEMTIME now;
  if (!time) {
    GetLocalTime(&now);
    time = &now;
  }
  if (size < 0 || (size > 0 && !buffer) || !validTime(time)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!picture) picture = "h:mm:ss tt";
  const bool force24 = flags & TIME_FORCE24HOURFORMAT;
  const bool noMarker = flags & TIME_NOTIMEMARKER;
  const bool noSeconds = flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS);
  const bool noMinutes = flags & TIME_NOMINUTESORSECONDS;
  std::string text;
  // Separators written since the last field; dropped with a dropped field.
  std::string pending;
  // Set when a field is dropped before any text was written, so that its following separators go
  // too: "tt h:mm" without the marker gives "2:05".
  bool dropNextSeparators = false;
  walkPicture(picture, "hHmst", [&](char letter, int run, const std::string &literal) {
    if (letter == 0) {
      if (!dropNextSeparators) pending += literal;
      return;
    }
    const bool dropped = (letter == 't' && noMarker) || (letter == 's' && noSeconds) || (letter == 'm' && noMinutes);
    // With TIME_NOSECONDS and "h:mm:ss tt" at 14:05:09, the colon held before ss is cleared, the
    // blank after it is held, and tt writes it: "2:05 PM".
    if (dropped) {
      pending.clear();
      dropNextSeparators = text.empty();
      return;
    }
    text += pending;
    pending.clear();
    dropNextSeparators = false;
    switch (letter) {
      // Hours 0 and 12 both show as 12 on the 12-hour clock.
      case 'h':
        if (force24)
          text += number(time->wHour, run >= 2 ? 2 : 1);
        else
          text += number(time->wHour % 12 == 0 ? 12 : time->wHour % 12, run >= 2 ? 2 : 1);
        break;
      case 'H': text += number(time->wHour, run >= 2 ? 2 : 1); break;
      case 'm': text += number(time->wMinute, run >= 2 ? 2 : 1); break;
      case 's': text += number(time->wSecond, run >= 2 ? 2 : 1); break;
      case 't': text += run >= 2 ? (time->wHour < 12 ? "AM" : "PM") : (time->wHour < 12 ? "A" : "P"); break;
    }
  });
  // Literal text after the last field is still held here and belongs to the result.
  text += pending;
  return copyResult(text, buffer, size);
}

}  // extern "C"
