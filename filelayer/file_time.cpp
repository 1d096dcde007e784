#include "file_time.h"

#include <cmath>
#include <cstdint>

namespace {
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000;
}  // namespace

LONG FileTimeToUnixTime(const FILETIME &time) {
  // The ticks as the unsigned count they are: a high half of 0x80000000 or
  // more is far outside the range, not a negative count.
  const uint64_t ticks = static_cast<uint64_t>(FileTimeTicks(time));
  const uint64_t epoch = kUnixEpochTicks;
  const double since1970 = ticks >= epoch ? static_cast<double>(ticks - epoch) : -static_cast<double>(epoch - ticks);
  const double seconds = std::nearbyint(since1970 / static_cast<double>(kTicksPerSecond));
  if (!(seconds >= -2147483648.0 && seconds <= 2147483647.0)) return static_cast<LONG>(INT32_MIN);
  return static_cast<LONG>(seconds);
}

FILETIME *UnixTimeToFileTime(FILETIME *out, LONG seconds) {
  *out = FileTimeFromTicks(static_cast<int64_t>(seconds) * kTicksPerSecond + kUnixEpochTicks);
  return out;
}

SYSTEMTIME *GetSystemTimeInto(SYSTEMTIME *out) {
  GetSystemTime(out);
  return out;
}
