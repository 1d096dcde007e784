#include "file_time.h"

#include <cmath>
#include <cstdint>

namespace {
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000;
}  // namespace

LONG FileTimeToUnixTime(const FILETIME &time) {
  const double seconds =
      std::nearbyint(static_cast<double>(FileTimeTicks(time) - kUnixEpochTicks) / static_cast<double>(kTicksPerSecond));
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
