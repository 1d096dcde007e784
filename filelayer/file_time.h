// The time conversions that the file layer and php_zvgate share (php_zvgate
// compiles this file): FILETIME (100-ns ticks since 1601) to and from Unix
// seconds, and the UTC clock.
#pragma once

#include <cstdint>

#include "zvwin.h"

// (ticks - 116444736000000000) / 10000000 in double precision, rounded to the
// nearest second (halves to even); 0x80000000 when outside 32 bits.
LONG FileTimeToUnixTime(const FILETIME &time);
// seconds * 10000000 + 116444736000000000; returns out.
FILETIME *UnixTimeToFileTime(FILETIME *out, LONG seconds);
// GetSystemTime (UTC) into the record; returns it.
SYSTEMTIME *GetSystemTimeInto(SYSTEMTIME *out);

// The 64-bit tick count of a FILETIME and back.
inline int64_t FileTimeTicks(const FILETIME &time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}
inline FILETIME FileTimeFromTicks(int64_t ticks) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks));
  time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return time;
}
