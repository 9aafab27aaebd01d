#pragma once
// The bound on the cost of one Lamm solution.  Every time loop (the engines of CLammIdeal and the
// global solvers of lammsystems) asks its guard after each accepted step whether to go on:
//  - a stop request ends the solution within a fraction of a second, not only at the next scan
//    time: bStopRequest is read at every step, and a solution on the GUI thread also takes the
//    window's events (KeyWasPressed) every kPollMs, so that a key or a click can raise it;
//  - a solution that would need more steps than any sound model does is refused: every
//    kPaceWindow steps the guard measures the simulated time they advanced and projects the steps
//    the rest of the run needs at that pace; beyond kStepCap (or beyond kHardStepCap steps in all,
//    which bounds the runs toward equilibrium whose end time is open) the solution ends.  A model
//    whose diffusion or sedimentation is far beyond what its grid resolves (a molar mass near 0
//    makes D enormous) otherwise steps at the smallest step length for hours.
// One guard belongs to one solution on one thread.

#include <cstdint>
#include <string>

class LammRunGuard {
 public:
  enum class Verdict { kGo, kStopRequested, kTooManySteps };

  static constexpr long kStepCap = 2'000'000;
  static constexpr long kHardStepCap = 10'000'000;
  static constexpr long kPaceWindow = 2'000;
  static constexpr double kPollMs = 200;
  // The clock is read every few steps, no more often than needed to poll every kPollMs: at most
  // this many steps apart, and at every step again once steps take a good part of kPollMs.
  static constexpr int kMaxReadStride = 32;
  // End times at or beyond this (s) are the open end of a run toward equilibrium.
  static constexpr double kOpenEnd = 1e7;

  // pollEvents: the solution runs on the GUI thread and may take the window's events.
  explicit LammRunGuard(bool pollEvents = false) : poll_(pollEvents) {}

  // After an accepted step: the steps so far, the time reached and the time the run has to reach
  // (s).
  Verdict AfterStep(long steps, double t, double tEnd);
  // The steps the run was projected to need when it was refused (0 before).
  double ProjectedSteps() const { return projected_; }

 private:
  bool poll_;
  double lastPollMs_ = -1;
  double lastReadMs_ = -1;
  int readStride_ = 1;   // steps from one reading of the clock to the next
  int stepsToRead_ = 0;  // steps left until the next reading
  long windowSteps_ = -1;
  double windowTime_ = 0;
  double projected_ = 0;
};

// What puts a species beyond any radial grid of the cell [m, b] (cm) by its first scan (firstScan,
// s after the start, at rpm): diffusion that evens the column out long before it, or a boundary
// that leaves the cell by then.  Such a solution is not retried on another grid.
enum class LammGridLimit { kNone, kDiffusion, kSedimentation };
LammGridLimit LammBeyondTheGrid(double s, double D, double m, double b, double firstScan, double rpm);

// The message of a refused solution.  It names the parameter the grid cannot follow: D when
// diffusion evens the column [m, b] (cm) out long before the first scan (firstScan, s after the
// start), s when the boundary leaves the column by then at rpm; else both.  steps: the projection.
std::string LammRefusalText(double s, double D, double m, double b, double firstScan, double rpm,
                            double steps);
// The text of the last refusal of any solution (any thread), and its record (any thread).
std::string LastLammRefusal();
void NoteLammRefusal(const std::string& text);
