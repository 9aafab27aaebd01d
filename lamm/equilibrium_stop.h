#pragma once
// The early stop at equilibrium that every Lamm solution shares: the solver object's engines and
// the global-state solvers of the interacting systems end a run with it once the profile has
// (nearly) stopped changing.
//
// A step qualifies ("is quiet") when it started with a length of at least 30 s and its change per
// second is below the run's threshold; any other step empties the record.  Counting quiet steps
// alone would stop a run that only creeps toward equilibrium while much of its change is still to
// come (a slow relaxation has a small rate and a long way to go).  A run that relaxes as
// exp(-t/tau) still has about rate * tau to change, with tau measured from the decay of the rate
// over the recorded quiet steps; the run stops after more than ten quiet steps in a row once that
// distance is below `distance` (or the rate is no longer positive).
//
// Units: times in s, rates in 1/s (relative change per second), distance relative.
// Thread: whichever runs the solution; one record per solution.

// The distance still to come (relative) below which a run counts as at equilibrium.
inline constexpr double kEquilibriumStopDistance = 1e-5;
// Shortest step (s) that counts toward the stop.
inline constexpr double kEquilibriumStopMinStep = 30;

// The recent quiet steps of one solution: a ring of their end times and rates, and their count.
struct QuietStepRecord {
  static constexpr int kSize = 64;
  double time[kSize] = {};
  double rate[kSize] = {};
  int count = 0;
  void Reset() { count = 0; }
};

// Records a step that started with length dt0 (s), ended at time t (s) and changed the profile by
// rate per second; true when the run may end at equilibrium.  threshold: the largest rate of a
// quiet step (1/s); distance: the change still to come below which the run stops.
bool EquilibriumStopReached(QuietStepRecord& record, double dt0, double t, double rate, double threshold,
                            double distance);
