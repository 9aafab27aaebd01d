#pragma once
// The weight-average sedimentation coefficient of a set of velocity scans by second moments: the
// area under each scan between the meniscus and the right fit limit gives its equivalent boundary
// (the radius of a step with the same area), the plateaus and equivalent boundaries give the
// loading concentration through the radial-dilution law, and the second moment of each scan gives
// its s, either integrated from the start of the run (each scan on its own) or differentially
// (from the change of the moment between consecutive scans).  The calculators of boundaries and
// the cell run it on the loaded scans and draw each scan's step as its fit.
//
// Units: radii in cm, signal in the scans' units, times in s, omega^2 t in rad^2/s, rotor speed in
// rpm, s in S.  No state; any thread.

#include <string>
#include <vector>

// One scan, read only: radius[1..points] ascending and signal[1..points] (1-based arrays), its
// fit range fitFirst..fitLast, elapsed time, omega^2 t and rotor speed.
struct SecondMomentScan {
  const float* radius = nullptr;
  const float* signal = nullptr;
  int points = 0;
  int fitFirst = 1;
  int fitLast = 0;
  double time = 0;
  double w2t = 0;
  double rpm = 0;
};

struct SecondMomentResult {
  // Per scan, in the order given (index 0 is the first scan): the plateau and the equivalent
  // boundary after the radial-dilution correction, and the scan's s (integrated: its own s;
  // differential: the s of the interval that starts at the scan, 0 for the last in time).
  std::vector<double> plateau, boundary, s;
  double sw = 0;                    // S: the mean of the scans' (or intervals') s
  double meanConcentration = 0;     // integrated: the mean effective concentration; differential:
                                    // the mean plateau
  double loadingConcentration = 0;  // from the plateaus by the radial-dilution law
  // The table of s against time, in time order: every scan (integrated) or the first n - 1
  // (differential).
  std::vector<double> tableTime, tableS;
  int failedScan = -1;  // index of the scan whose moment is not defined
};

enum SecondMomentStatus : int {
  kMomentOk = 0,
  kMomentTooFewScans = 1,  // differential: fewer than two scans
  kMomentUndefined = 2,    // failedScan: no plateau points or a plateau <= 0, an equivalent
                           // boundary or logarithm without a positive argument, or (differential)
                           // the same time as the scan before it
};

// scans in storage order; timeOrder[k] (k = 0..n-1) the index of the k-th scan by time.  The
// plateau of a scan is the mean signal of its points up to fitLast with r > rightLimit - 0.1;
// the integrals run over trapezoids of c r dr from the last point below the meniscus among the
// first fitFirst points (the first point when there is none) to fitLast.  Returns a status of
// SecondMomentStatus; on failure out holds no result but failedScan.
int IntegrateSecondMoments(const std::vector<SecondMomentScan>& scans, const std::vector<int>& timeOrder,
                           double meniscus, double rightLimit, bool differential, SecondMomentResult* out);
