/*
 * Decides after each solver step whether a solution may go on, and words the message for one that
 * may not. AfterStep looks at a stop request first, then at the hard cap on steps, then at the
 * pace measured over a window of steps. LammRefusalText chooses its wording through
 * LammBeyondTheGrid. The last refusal is one process-wide string behind a mutex, separate from the
 * state each guard keeps.
 */
#include "lamm/run_guard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/core/interrupt.h"

namespace {
std::mutex gRefusalMutex;
std::string gLastRefusal;
}  // namespace

std::string LastLammRefusal() {
  const std::lock_guard<std::mutex> lock(gRefusalMutex);
  // The copy is made before the lock is released, so callers never share the string itself.
  return gLastRefusal;
}

void NoteLammRefusal(const std::string& text) {
  const std::lock_guard<std::mutex> lock(gRefusalMutex);
  gLastRefusal = text;
}

LammGridLimit LammBeyondTheGrid(double s, double D, double m, double b, double firstScan, double rpm) {
  const double first = std::max(1.0, firstScan);
  const double omega = rpm * 3.14159265358979323846 / 30.0;
  // Diffusion is tested first and wins when both limits are passed. For a 1.2 cm column and a
  // first scan at 1000 s, D must exceed 100 * 1.44 / 1000 = 0.144 cm^2/s.
  if (D * first > 100 * (b - m) * (b - m)) return LammGridLimit::kDiffusion;
  if (m > 0 && b > m && std::fabs(s) * 1e-13 * omega * omega * first > 10 * std::log(b / m))
    return LammGridLimit::kSedimentation;
  return LammGridLimit::kNone;
}

std::string LammRefusalText(double s, double D, double m, double b, double firstScan, double rpm,
                            double steps) {
  const LammGridLimit limit = LammBeyondTheGrid(s, D, m, b, firstScan, rpm);
  char text[400];
  if (limit == LammGridLimit::kDiffusion)
    std::snprintf(text, sizeof text,
                  "diffusion coefficient D = %.3g cm^2/s (s = %.4g S) is far beyond what the radial grid "
                  "resolves: the Lamm solution would need %.3g time steps - solution refused",
                  D, s, steps);
  else if (limit == LammGridLimit::kSedimentation)
    std::snprintf(text, sizeof text,
                  "sedimentation coefficient s = %.4g S (D = %.3g cm^2/s) leaves the cell long before the "
                  "first scan: the Lamm solution would need %.3g time steps - solution refused",
                  s, D, steps);
  else
    std::snprintf(text, sizeof text,
                  "the Lamm solution for s = %.4g S, D = %.3g cm^2/s would need %.3g time steps - "
                  "solution refused",
                  s, D, steps);
  return text;
}

LammRunGuard::Verdict LammRunGuard::AfterStep(long steps, double t, double tEnd) {
  if (!bStopRequest && poll_ && --stepsToRead_ <= 0) {
    const double now = platform::NowMs();
    if (lastPollMs_ < 0) {
      lastPollMs_ = now;
    } else {
      // Short steps read the clock less often (a reading costs as much as a small step); a long
      // gap since the last reading goes back to every step, so that the poll keeps its interval.
      const double sinceRead = now - lastReadMs_;
      // With kPollMs at 200, a gap above 25 ms resets the stride to 1 and one below 3.125 ms
      // doubles it.
      if (sinceRead > kPollMs / 8)
        readStride_ = 1;
      else if (sinceRead < kPollMs / 64 && readStride_ < kMaxReadStride)
        readStride_ *= 2;
      if (now - lastPollMs_ >= kPollMs) {
        lastPollMs_ = now;
        if (KeyWasPressed()) bStopRequest = 1;
      }
    }
    lastReadMs_ = now;
    stepsToRead_ = readStride_;
  }
  if (bStopRequest) return Verdict::kStopRequested;
  if (steps >= kHardStepCap) {
    projected_ = static_cast<double>(steps);
    return Verdict::kTooManySteps;
  }
  // The first call, or a step count that has gone backwards, only starts a new window.
  if (windowSteps_ < 0 || steps < windowSteps_) {
    windowSteps_ = steps;
    windowTime_ = t;
    return Verdict::kGo;
  }
  if (steps - windowSteps_ < kPaceWindow) return Verdict::kGo;
  const double pace = (t - windowTime_) / static_cast<double>(steps - windowSteps_);
  windowSteps_ = steps;
  windowTime_ = t;
  if (!(tEnd < kOpenEnd) || t >= tEnd) return Verdict::kGo;
  // At step 4000 with 0.01 s per step and 30000 s left, this gives 3,004,000 steps, above
  // kStepCap. Time that did not advance counts as endless.
  const double needed = pace > 0 ? static_cast<double>(steps) + (tEnd - t) / pace : 1e300;
  if (needed <= static_cast<double>(kStepCap)) return Verdict::kGo;
  projected_ = needed;
  return Verdict::kTooManySteps;
}
