#pragma once
// CCurve: one curve made of an abscissa and an ordinate CVector.
//
// The plot objects hold lists of curves; the analysis code makes curves over its result arrays to
// plot them, to write them as two-column text files and to search them (peaks, extrema inside an
// x window).  A curve either borrows its two vectors (the usual case: views onto global arrays
// whose maker deletes them) or owns them (after ReadFromFile, or when bOwnsVectors is set by its
// maker).
//
// Points are addressed 0..Count()-1; the count is taken from x.  When both vectors exist they
// have the same count (the routines below never read past the shorter one all the same).  The
// routines that scan an x window take x as ascending.
//
// Threads: no lock.  Each thread makes and deletes its own curves (the Lamm-solver workers do);
// a curve is never shared with a thread that changes it.

#include <cstdint>

#include "numerics/cvector.h"

class CCurve {
 public:
  // Empty curve: no vectors, owns nothing.
  CCurve();
  // Curve over two existing vectors, which it does not own.
  CCurve(CVector* x, CVector* y);
  // Deletes x and y (each when not null) when the curve owns them.
  ~CCurve();
  CCurve(const CCurve&) = delete;
  CCurve& operator=(const CCurve&) = delete;

  // Number of points (from x); 0 without an x vector.
  std::uint32_t Count() const;

  // Writes one line "%e %e\n" per point (x, then y; e.g. "1.000000e+00 2.500000e-01").
  // Returns 1; 0 when the file cannot be made ("\n\aAttention: could not open <path>" through
  // ErrorBox) or a write fails ("\n\aAttention: could not write <path>"; the file it would have
  // replaced is left as it was, platform/core/replacing_file.h).
  int WriteToFile(const char* path) const;

  // Reads column cx as x and column cy as y (columns numbered from 1, cx < cy) of a text table.
  // Columns are separated by blanks or tabs, or by one ',' or ';' with or without blanks; lines
  // end in LF or CR LF; anything after column cy on a line is skipped.  The number of points is
  // the number of lines (a line of more than 99 characters counts once per 99 characters, an
  // empty last line counts too).  The curve deletes the vectors it owned and owns two new ones.
  // Returns 1 on success.  Returns 0:
  //  - when the file cannot be opened ("\n\aAttention: could not open <path>"; curve unchanged);
  //  - when cx < 1 or cy <= cx (no message; curve unchanged);
  //  - when a line does not hold columns cx and cy (no message): the curve keeps the new vectors,
  //    whose points from the failing line on are 0.
  int ReadFromFile(const char* path, int cx, int cy);

  // 0-based index of the point whose x is nearest to v (absolute difference; the lower index on
  // ties); 0 for an empty curve.
  long IndexNearestX(float v) const;

  // Smallest (largest) y among the points with index in [i1, i2) (i1 raised to 0, i2 lowered to
  // the count) and a <= x <= b; the scan stops at the first point with x > b (x ascending).  On
  // ties the first value found stays.  0 when no point qualifies.
  float MinYInXRangeIdx(float a, float b, long i1, long i2) const;
  float MaxYInXRangeIdx(float a, float b, long i1, long i2) const;

  // Local maxima: point k (0-based, n <= k <= Count()-1-n) whose y is strictly above the y of
  // each of the n points on either side.  They are ordered by y, highest first (equal heights
  // keep their order along x), and the first min(maxPeaks, found) are copied into the caller's
  // 1-based arrays xOut[1..], yOut[1..] and, when not null, indexOut[1..] (1-based positions
  // k+1).  Returns the number copied; 0 when maxPeaks < 1, n < 1 or xOut or yOut is null.
  int FindPeaks(float* xOut, float* yOut, int* indexOut, int maxPeaks, int n) const;

  int bOwnsVectors = 0;
  CVector* x = nullptr;
  CVector* y = nullptr;
};

// Writes the 1-based arrays x[1..n], y[1..n] as n lines "%f %f\n".  Returns true; false when the
// file cannot be made ("\n\aAttention: could not open <path>" through ErrorBox; nothing is
// written) or a write fails ("\n\aAttention: could not write <path>"; a file it would have
// replaced is left as it was).
bool WriteXYFile(const char* path, int n, const float* x, const float* y);
