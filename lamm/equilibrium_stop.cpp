/*
 * Keeps a ring of quiet steps and estimates from the decay of their rates how much change is left.
 */
#include "lamm/equilibrium_stop.h"

#include <cmath>

bool EquilibriumStopReached(QuietStepRecord& record, double dt0, double t, double rate, double threshold,
                            double distance) {
  // The negated comparison also turns away a NaN rate.
  if (dt0 < kEquilibriumStopMinStep || !(rate < threshold)) {
    record.count = 0;
    return false;
  }
  constexpr int kSize = QuietStepRecord::kSize;
  const int slot = record.count % kSize;
  // At count 64 the new entry overwrites slot 0, so slot 1 is then the oldest.
  const int oldest = record.count < kSize ? 0 : (record.count + 1) % kSize;
  record.time[slot] = t;
  record.rate[slot] = rate;
  ++record.count;
  if (record.count <= 10) return false;
  if (rate <= 0) return true;
  const double t0 = record.time[oldest], r0 = record.rate[oldest];
  if (rate < r0 && t > t0) {
    const double tau = (t - t0) / std::log(r0 / rate);
    return rate * tau < distance;
  }
  return false;
}
