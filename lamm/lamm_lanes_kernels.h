#pragma once
// The inner loops of the side-by-side Lamm solutions (lamm_lanes.h): every array holds row i of
// lane k at [i * kLammLanes + k] (rows 0..n + 1 readable), every shared band one value per row.
// Each loop takes the lanes of a row in one vector; LaneKernels picks, once, the form compiled for
// the processor's widest vectors (AVX2 where there are, else the baseline of x86-64).  Products and
// sums are never fused, so both forms give the same bits.
//
// Thread: any; no state.

// The monotone cubic of InterpolateMonotoneCubicFD (numerics/interpolation.h) from a fixed grid
// X[1..N] onto fixed points 1..count, laid out once: point q lies in interval [X_k, X_(k+1)]
// (interval[q] = k; 0: the point is left alone), of width h[q], with the Hermite weights a, b, d, e
// of the end values, the left slope times h, the right value and the right slope times h.  The
// slopes are needed at nodes firstNode..lastNode.
struct LaneCubicPoints {
  int count = 0, firstNode = 1, lastNode = 0;
  const int* interval = nullptr;
  const double *h = nullptr, *a = nullptr, *b = nullptr, *d = nullptr, *e = nullptr;
};

// What a step's profile holds, for its bound test and the reference level of its change: per lane
// k the largest value (at least 0), the smallest (at most 0) and whether any value is beyond
// +-1e100 or not a number (beyond[k] 1, else 0), over the rows from on (as the routine that filled
// it says).  Lanes 0..kLammLanes - 1 of the arrays.
struct LaneRowStats {
  int from = 0;
  alignas(32) double max[8] = {}, min[8] = {}, beyond[8] = {};
};

struct LaneKernelTable {
  // The Crank-Nicolson matrices of rows from..n, left L = M - dt/2 A and right B = M + dt/2 A (the
  // end row n with the mass of a window cut at n), and the factorisation of L from row from (the
  // rows below are no part of the system; a substitution may start at any row from on): the
  // reciprocal pivots inv, subInv = L_(i,i-1) inv_i and the multipliers gam_i = L_(i-1,i) inv_(i-1).
  // The substitutions go four rows at a time with the products of the multipliers in between,
  // formed as they go: fwd2_i = subInv_i subInv_(i-1), fwd3_i = -subInv_i fwd2_(i-1), fwd4_i =
  // -subInv_i fwd3_(i-1), back2_i = gam_(i+1) gam_(i+2), back3_i = -gam_(i+1) back2_(i+1), back4_i =
  // -gam_(i+1) back3_(i+1).  Returns 0, or 1 for a pivot that is 0 or not finite.
  int (*form)(double dt, int from, int n, const double* mSub, const double* mDiag, const double* mSup,
              double endMSub, double endMDiag, const double* aSub, const double* aDiag, const double* aSup,
              double* bSub, double* bDiag, double* bSup, double* inv, double* subInv, double* gam);
  // rhs rows first..n = B old (row 1 without its sub-diagonal, row n without its super-diagonal).
  void (*bandRhs)(int first, int n, const double* bSub, const double* bDiag, const double* bSup,
                  const double* old, double* rhs);
  // rhs rows first..n = M old with the shared mass band, the end row cut at n.
  void (*massRhs)(int first, int n, const double* mSub, const double* mDiag, const double* mSup,
                  double endMSub, double endMDiag, const double* old, double* rhs);
  // out rows first..n: the substitutions with the factorisation, the rows below first taken as 0.
  // stats (optional): the statistics of rows stats->from..n of out as the substitution leaves
  // them (row n, the system's last, in the largest value only), stats->from being the lowest row at
  // or above statFrom down to which its blocks of rows reached (n + 1: none).
  void (*substitute)(int first, int n, const double* inv, const double* subInv, const double* gam,
                     const double* rhs, double* out, LaneRowStats* stats, int statFrom);
  // bandRhs and substitute in one pass: out rows first..n solve L out = B old.
  void (*solveStep)(int first, int n, const double* bSub, const double* bDiag, const double* bSup,
                    const double* old, const double* inv, const double* subInv, const double* gam,
                    double* out, LaneRowStats* stats, int statFrom);
  // The largest |third divided difference| over rows lo..hi of the lanes whose active[k] is 1, the
  // profiles at four times (c newest) and the reciprocal spacings a..g of the static engine; values
  // that are not numbers are passed over.
  double (*thirdDifference)(int lo, int hi, const double* c, const double* c0, const double* cm1,
                            const double* cm2, double a, double b, double d, double e, double f, double g,
                            const double* active);
  // True when every value of rows first..n of the active lanes has a magnitude of at most 1e100.
  bool (*withinBound)(int first, int n, const double* c, const double* active);
  // The static engine's relative change of a step (the largest over the active lanes), lane k over
  // rows lo[k]..hi: cmax the lane's largest value there, at least c1Start; ref = 1e-4 cmax; row hi
  // |(c - old)/old| when c > ref and old >= ref; every other row |d/old| where old > ref, else
  // where d > ref |d/old_(i+1)| or |d/old_(i-1)|, whichever first exceeds ref.  With negativeLevel
  // > 0 a value below -negativeLevel sets *negative and ends the test (result 0).
  double (*relativeChange)(const int* lo, int hi, const double* c, const double* old, double c1Start,
                           double negativeLevel, const double* active, bool* negative);
  // Whether the change of relativeChange exceeds limit1 (bit 0 of the result) and limit2 (bit 1),
  // each tested as |d| > limit divisor row by row: one pass without its divisions.
  int (*changeAbove)(const int* lo, int hi, const double* c, const double* old, double c1Start,
                     double negativeLevel, const double* active, double limit1, double limit2,
                     bool* negative);
  // Every lane's profile c (rows 1..N on X) onto the points: rows[lane][q] for lane < used (a null
  // row is skipped); slope is scratch of (N + 2) lanes.
  void (*cubicRows)(const LaneCubicPoints& points, const double* X, int N, const double* c, double* slope,
                    float* const* rows, int used);
  // withinBound over rows first..hi and, per lane, the largest value over rows lo[k]..hi (at
  // least 0) into cmax[k] and the smallest over rows lo[k]..hi - 1 (at most 0) into cmin[k].
  bool (*rowStats)(int first, int hi, const int* lo, const double* c, const double* active, double* cmax,
                   double* cmin);
  // Rows first..last of c into stats (its values so far kept): lane k's rows from lo[k] on, row hi
  // (the window's top) in the largest value only; every row in the bound test.
  void (*rowStatsInto)(int first, int last, int hi, const int* lo, const double* c, LaneRowStats* stats);
  // changeAbove with the extremes of rowStats and, over rows thirdLo..thirdHi (none when thirdLo >
  // thirdHi), thirdDifference with the reciprocal spacings coef[0..5] = a, b, d, e, f, g into *third
  // (0 for none), in one pass; the same results as the two, except that a limit2 of 1e300 or more
  // is not tested (bit 1 is 0).
  int (*checkStep)(const int* lo, int hi, const double* c, const double* old, const double* cm1,
                   const double* cm2, const double* cmax, const double* cmin, double c1Start,
                   double negativeLevel, const double* active, double limit1, double limit2, int thirdLo,
                   int thirdHi, const double* coef, double* third, bool* negative);
  // Whether the mean of rows i, i - 1 and i - 2 of any lane k is below level[k] for some row i from
  // top down to bottom (bottom >= 3).
  bool (*anyBelow)(int top, int bottom, const double* c, const double* level);
};

const LaneKernelTable& LaneKernels();
// The baseline form, whatever the processor (tests compare the two).
const LaneKernelTable& LaneKernelsBaseline();
