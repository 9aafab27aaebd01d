#pragma once
// The local clock time of day, as the realtime update and the logs show it ("%02dh:%02d:%02d"),
// and the current time in seconds that seeds the random generators.  Tests install their own
// source, so that what the program writes about the time is predictable.
//
// Thread: any.

#include <cstdint>
#include <functional>

namespace platform {

struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  std::int64_t epochSeconds = 0;  // seconds since 1970-01-01 00:00 UTC
};

LocalTime NowLocal();

// An empty source restores the system clock.
using LocalTimeSource = std::function<LocalTime()>;
void SetLocalTimeSource(LocalTimeSource source);

}  // namespace platform
