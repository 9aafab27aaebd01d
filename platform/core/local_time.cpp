/*
 * Gives the local time from an installed source, or else from the system clock broken down by
 * localtime_r.
 */
#include "platform/core/local_time.h"

#include <ctime>
#include <mutex>

namespace platform {
namespace {
std::mutex gMutex;
LocalTimeSource gSource;
}  // namespace

void SetLocalTimeSource(LocalTimeSource source) {
  std::lock_guard lock(gMutex);
  gSource = std::move(source);
}

LocalTime NowLocal() {
  LocalTimeSource source;
  {
    std::lock_guard lock(gMutex);
    source = gSource;
  }
  // The copied source is called after the lock is released, so it may use these functions itself.
  if (source) return source();
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  LocalTime t;
  // tm counts years from 1900 and months from 0: 124 and 0 become January 2024.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.epochSeconds = static_cast<std::int64_t>(now);
  return t;
}

}  // namespace platform
