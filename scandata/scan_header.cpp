/*
 * Converts between POSIX time and FILETIME by shifting the epoch and scaling to 100-ns ticks, with
 * the same two constants in both directions.
 */
#include "scandata/scan_header.h"

namespace {
constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
constexpr long long kTicksPerSecond = 10000000LL;  // 100-ns ticks
}  // namespace

FILETIME FileTimeFromUnix(long long seconds, long long nanoseconds) {
  long long ticks = (seconds + kSecondsFrom1601To1970) * kTicksPerSecond + nanoseconds / 100;
  // Times before 1601 become 0, as the unsigned halves cannot hold a negative count.
  if (ticks < 0) ticks = 0;
  const auto u = static_cast<unsigned long long>(ticks);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<std::uint32_t>(u & 0xffffffffULL);
  ft.dwHighDateTime = static_cast<std::uint32_t>(u >> 32);
  return ft;
}

void UnixFromFileTime(const FILETIME& ft, long long* seconds, long long* nanoseconds) {
  const long long ticks =
      static_cast<long long>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  // Either output pointer may be null when the caller needs only one part.
  if (seconds) *seconds = ticks / kTicksPerSecond - kSecondsFrom1601To1970;
  if (nanoseconds) *nanoseconds = (ticks % kTicksPerSecond) * 100;
}
