// Clock values, FILETIME arithmetic and counts, the current date and time as
// locale texts, elapsed-time text, day of year and week number, and
// FILETIMEs as hexadecimal text. FILETIMEs count 100-ns ticks since 1601;
// whether local or UTC depends on where they came from.
#pragma once

#include <string>

#include "file_time.h"

SYSTEMTIME *GetLocalTimeInto(SYSTEMTIME *out);
FILETIME LocalNowFileTime();
FILETIME UtcNowFileTime();
// Whole days, seconds and milliseconds since 1601 (signed, toward zero).
LONGLONG FileTimeDays(const FILETIME &time);
LONGLONG FileTimeSeconds(const FILETIME &time);
LONGLONG FileTimeMilliseconds(const FILETIME &time);
LONGLONG UtcNowMilliseconds();
LONG DaysBetween(const FILETIME &a, const FILETIME &b);
// Days from the value to now (UTC now with the flag, else local now).
LONG DaysSince(const FILETIME &time, BOOL utc);
void AddToFileTime(FILETIME *time, LONG days, LONG seconds);
// TRUE when local now is later than the value.
BOOL IsPast(const FILETIME &time);
// A zero FILETIME when the parts name no real date.
FILETIME FileTimeFromParts(WORD month, WORD day, WORD year, WORD hour, WORD minute, WORD second);
// Fields from the fixed positions of "YYYY-MM-DD, HH:MM:SS" (two characters
// between date and time); a field is read only while the text goes on.
SYSTEMTIME *ParseTimestamp(SYSTEMTIME *out, const char *text);
FILETIME TimestampToFileTime(const char *text);
// 1 for January 1st, of the current local date.
int DayOfYear();
// Week of the year (1 to 53) of the current local date, weeks starting on
// firstDay (0 Sunday .. 6 Saturday).
int WeekNumber(int firstDay);
// The same for a given date.
int DayOfYearOf(const SYSTEMTIME &date);
int WeekNumberOf(const SYSTEMTIME &date, int firstDay);
// Sleeps seconds in steps of step milliseconds; a zero step returns at once.
void SleepSeconds(DWORD seconds, DWORD step);

// Locale texts of the current moment.
char *CopyDateTimeNow(char *buffer, int maximum);
// Needs 30 bytes.
char *CopyDateText(char *buffer, const char *format);
// "hh:mm:ss" in 24-hour form; needs 10 bytes.
char *CopyTime24Text(char *buffer);
std::string ClockText(BOOL withDate, const char *format);
// "hh:mm:ss" or "hh:mm:ss.mmm"; needs 14 bytes.
char *CopyTimeTextMs(char *buffer, BOOL withMilliseconds);
std::string ClockTextMs(BOOL withMilliseconds, BOOL withDate, const char *format);
// "[(older) ]D days, HH:MM:SS"; the prefix for a negative count with the flag.
std::string ElapsedText(LONG seconds, BOOL markOlder);
// Milliseconds since 1970 as decimal digits.
std::string UnixMillisText();
// "HHHHHHHH:LLLLLLLL"; of UTC now when time is null.
std::string FileTimeHexText(const FILETIME *time);
FILETIME ParseFileTimeHex(const char *text);
DWORD ParseHex(const char *text);
LONG ParseHexSigned(const char *text);
