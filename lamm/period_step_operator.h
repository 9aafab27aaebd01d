#pragma once
// The whole-period step of the moving-hat engine: c -> L^-1 B c for one tridiagonal pair (B the
// right, L the left Crank-Nicolson matrix) that stays the same for every step of a run.
//
// Most steps of a moving-hat run are whole periods with the same two matrices, so the work that
// depends only on them is done once, in Prepare: L is factorised (the Thomas pivots of
// band_solves.h), the rows of B and the elimination factors are scaled by the reciprocal pivots,
// and the rows are cut into lanes of equal length.  Apply then runs the substitutions of all
// lanes side by side (independent recurrences, so the processor overlaps them instead of waiting
// on one long chain) and joins the lanes with the decay factors that Prepare formed: in exact
// arithmetic the result is that of the plain product and Thomas substitution; in floating point
// it agrees with it to round-off.  Where the decay factors would grow (a matrix far from diagonal
// dominance), Prepare keeps one lane, which is the plain substitution.
//
// Arrays are 1-based over rows 1..n (band layout of band_solves.h: lower[1] and upper[n] are not
// read).  The operator owns its work arrays; they are made by Prepare, never by Apply.
//
// Thread: any; one operator belongs to one thread (Apply writes its work arrays).

#include <vector>

#include "lamm/band_solves.h"

class PeriodStepOperator {
 public:
  // Factorises left and keeps what Apply needs of right and left (n >= 1).  Returns the status of
  // band_solves.h: kBandSolved, kBandFirstPivot or kBandLaterPivot (a zero or non-finite pivot; the
  // operator is then not ready).
  int Prepare(ConstBandTriple right, ConstBandTriple left, int n);
  bool Ready() const { return ready_; }
  void Clear() { ready_ = false; }
  int Lanes() const { return lanes_; }
  // Whether Prepare may run eight lanes in vector registers where the processor has them (the
  // default); the results are the same bits either way.  Takes effect at the next Prepare.
  void AllowWideLanes(bool allow) { wide_ = allow; }
  bool WideLanes() const { return wideLanes_; }
  // Whether the lanes in vectors may take AVX-512 where the processor has it (the default) rather
  // than AVX; the same bits either way.  Takes effect at the next Prepare.
  void AllowAvx512(bool allow) { allow512_ = allow; }
  bool Avx512Lanes() const { return wide512_; }

  // out[1..n] = L^-1 B in[1..n]; out must not alias in.  Returns false when a value of out is not
  // finite.  Only after a successful Prepare.
  bool Apply(const double* in, double* out);

  // The kept factors of L: reciprocal pivots and the multipliers mult[i] = upper[i-1] / pivot[i-1]
  // (1-based, [2..n] for the multipliers).
  const double* ReciprocalPivots() const { return inv_.data(); }
  const double* Multipliers() const { return mult_.data(); }

 private:
  // Cuts the rows into the given number of lanes and forms the decay factors; false when a decay
  // factor grows beyond 1.
  bool Partition(ConstBandTriple left, int lanes);
  // Apply's substitutions with the eight lanes in vectors, after the product into work_.
  bool ApplyWide(double* out);

  bool ready_ = false;
  int n_ = 0;
  int lanes_ = 1;
  int length_ = 0;  // rows of each lane but the first
  int rem_ = 0;     // rows the first lane has beyond length_
  // Rows of B scaled by the reciprocal pivots (1-based, n + 1).
  std::vector<double> lower_, diag_, upper_;
  // L's factors: reciprocal pivots, multipliers, lower[i] / pivot[i], and multNext_[i] = mult[i + 1]
  // (0 past n).
  std::vector<double> inv_, mult_, scaledLower_, multNext_;
  // Per row: the forward solution's response to the value before its lane (F), and the weight of
  // its forward value in the backward value at its lane's start (P).
  std::vector<double> forwardDecay_, backwardWeight_;
  // Per lane: its first row (and n + 1 past the last lane), the sum of P F over it, and the response
  // of the backward value at its start to the value after it.
  std::vector<int> laneStart_;
  std::vector<double> crossWeight_, afterDecay_;
  // Work: the scaled right-hand side, then the lanes' forward solutions; per lane the sums of P z
  // and the true values before and after it.
  std::vector<double> work_, sums_, before_, after_;
  // The eight lanes in vectors: lane starts from row rem + 1, and scaled lower entries, P, F and
  // the next multipliers interleaved (row t of lane j at 8 t + j), with the forward values.
  bool wide_ = true, wideLanes_ = false, allow512_ = true, wide512_ = false;
  int starts_[8] = {};
  std::vector<double> lI_, pI_, fI_, mI_, zI_;
};
