/*
 * Copies the parts without checking their ranges, after zeroing the whole structure.
 */
#include "system_time.h"

SYSTEMTIME SystemTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t = {};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}
