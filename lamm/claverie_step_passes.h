#pragma once
// The passes over the rows that follow each solve of the static-grid engine: the bound check and
// the largest value, the relative change that may reject the step, and the third divided
// difference in time that sets the next step.  Each pass has a row-by-row form and a four-wide
// form (AVX), and the sweep does all of them in one pass over the rows (groups of eight rows in
// one AVX-512 register, or as two halves of four with AVX).  Every form gives the row-by-row
// form's bits.

#include <algorithm>
#include <cmath>

namespace claverie_passes {

// The profiles of four times and the reciprocal spacings of the third divided difference.
struct ThirdDifferenceRows {
  const double *c, *c0, *cm1, *cm2;
  double a, b, d, e, f, g;
};

// The largest |third divided difference| over rows lo..hi (0 when there are none); a row whose
// value is not a number is passed over.
double LargestThirdDifference(const ThirdDifferenceRows& r, int lo, int hi);

// True when every c[from..n] has a magnitude of at most 1e100 (a value that is not a number has
// none); *largest (0 or a running maximum) then also holds the largest of c[lo..hi] (from <= lo).
bool WithinBound(const double* c, int from, int n, int lo, int hi, double* largest);

// The largest of 0 and c[lo..hi], values that are not numbers passed over.
double LargestValue(const double* c, int lo, int hi);

// True when some c[from..to] is below level (a value that is not a number is not).
bool AnyBelow(const double* c, double level, int from, int to);

// One row of the relative change of a step, rows taken from the top down.  |d/old| > change is
// tested as |d| > change old (old > 0): a division only for a new maximum.
inline void ChangeOfRow(const double* c, const double* old, double ref, int i, double& change) {
  const double d = c[i] - old[i];
  if (old[i] > ref) {
    if (std::fabs(d) > change * old[i]) change = std::fabs(d / old[i]);
  } else if (d > ref) {
    if (old[i + 1] > ref)
      change = std::max(change, std::fabs(d / old[i + 1]));
    else if (i > 1 && old[i - 1] > ref)
      change = std::max(change, std::fabs(d / old[i - 1]));
  }
}

// ---- the one sweep over the rows (AVX or AVX-512) -----------------------------------------------

// What one sweep over the window's rows lo..hi looks at.  The rows that may come near the
// relative change are marked for a reference level that is only known after the sweep (it
// follows from the largest value): a row is marked when it is so for any level in
// [refLow, refHigh] with any threshold of at least `threshold`, one bit per row in near[],
// a byte per group of eight rows from lo.  The third difference (when third) is taken over
// thirdLo..thirdHi, which must lie within lo..hi.
struct SweepRows {
  const double *c, *old, *cm1, *cm2;
  int lo, hi;
  bool change;
  double refLow, refHigh, threshold;
  unsigned char* near;
  bool third;
  int thirdLo, thirdHi;
  double a, b, d, e, f, g;
};

struct SweepResult {
  bool within;     // every row lo..hi within the bound (WithinBound's test)
  double largest;  // the largest of 0 and c[lo..hi]
  double worst;    // the largest |third difference| over thirdLo..thirdHi (0 without)
};

// A step's sweep as the engine keeps it until the step is accepted: when third, result.worst is
// the third difference of the estimate that a step of length dt ending at t1 makes over the rows
// from..to of its window, with the history of the given time.
struct StepSweep {
  SweepRows rows;  // set whole by the sweep (not cleared for every step)
  SweepResult result;
  bool used = false;
  bool third = false;
  double t1 = 0, dt = 0, historyTime = 0;
  int from = 0, to = -1;
};

// Every c[from..to] has a magnitude of at most 1e100.
bool RowsWithinBound(const double* c, int from, int to);

#if defined(__x86_64__)
// The processor has AVX and the sweep is not switched off (SetClaverieStepSweep); it takes groups
// of eight rows in one register where the processor has AVX-512 (SetClaverieStepSweepAvx512).
bool HasStepSweep();

// Rows hi - 1 down to lo of the relative change that starts from change (row hi's), for a step
// whose negative values do not stop it, with the row-by-row loop's bits.
double LargestChangeWide(const double* c, const double* old, double ref, double change, int lo, int hi);

// The same as the largest of the rows' parts when that is the row-by-row loop's result (true, the
// change in *result and its row in *row, which on entry names the last step's row as a first
// guess); false when it may not be.
bool LargestChangeAsMaximum(const double* c, const double* old, double ref, double change, int lo, int hi,
                            int* row, double* result);

SweepResult SweepStepRows(const SweepRows& rows);

// Bytes of near[] that a sweep over rows lo..hi writes.
inline int NearBytes(int lo, int hi) { return hi >= lo ? (hi - lo) / 8 + 1 : 0; }

// LargestChangeAsMaximum from the rows a sweep marked: 1 or 0 as it returns true or false, -1
// when the sweep's marks do not serve for this reference level and guess (then the whole rows
// must be looked at).
int LargestChangeFromMarks(const double* c, const double* old, double ref, double change, int lo, int hi,
                           int* row, double* result, const SweepRows& swept);
#endif

}  // namespace claverie_passes
