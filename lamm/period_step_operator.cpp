// The moving-hat engine's whole-period step as lanes of substitutions run side by side.
//
// The Thomas substitutions are two first-order recurrences, y_i = a_i - l_i y_(i-1) forward and
// u_i = y_i - m_(i+1) u_(i+1) backward.  Cut into lanes, each lane's forward recurrence is run as if
// the value before it were 0; the true y differs from that by the value before the lane times a
// decay factor F, the product of the -l from the lane's start, which depends on L alone.  The
// backward recurrence is linear too: its value at a lane's start is a sum of the lane's y weighted
// by products P of the -m, plus the value after the lane times one more such product.  So the
// forward pass also sums the lanes' z against P; the joins then give every lane the true values
// before and after it, and one backward pass of independent recurrences writes the result: two
// passes of independent recurrences instead of two long dependent chains, at the same result to
// round-off.
//
// Rows: lane 0 holds rows 1 .. rem + len, lane j > 0 rows rem + 1 + j len .. rem + (j + 1) len, with
// len = n / lanes and rem = n - lanes len (the leftover rows go to lane 0, which has no value
// before it).

#include "lamm/period_step_operator.h"

#include <algorithm>
#include <cmath>

namespace {

// Lanes of fewer rows gain nothing from being overlapped.
constexpr int kShortestLane = 32;
// Decay factors below this are 0: what they carry is far below the round-off of any value, and the
// products would otherwise sink into slow subnormal numbers.
constexpr double kNegligibleDecay = 1e-150;

bool BadPivot(double p) { return p == 0.0 || !std::isfinite(p); }

// Forward: z_i = a_i - l_i z_(i-1) within each lane from its start (lane 0 from row 1), over z
// holding a; sums[j] = sum over lane j of P_i z_i.
template <int K>
void ForwardLanesOf(const double* l, const double* P, double* z, int len, int rem, double* sums) {
  double y[K], sum[K];
  for (int i = 2; i <= rem; ++i) z[i] -= l[i] * z[i - 1];
  for (int j = 0; j < K; ++j) {
    const int i = rem + 1 + j * len;
    y[j] = j == 0 && rem > 0 ? z[i] - l[i] * z[i - 1] : z[i];
    z[i] = y[j];
    sum[j] = P[i] * y[j];
  }
  for (int t = 1; t < len; ++t) {
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) {
      const int i = rem + 1 + j * len + t;
      y[j] = z[i] - l[i] * y[j];
      z[i] = y[j];
      sum[j] += P[i] * y[j];
    }
  }
  double lead = 0;
  for (int i = 1; i <= rem; ++i) lead += P[i] * z[i];
  for (int j = 0; j < K; ++j) sums[j] = sum[j];
  sums[0] += lead;
}

// Backward: out_i = (z_i + F_i before_j) - m_(i+1) out_(i+1) from each lane's end, with the true
// value after[j] past it.  Returns false when a value of out is not finite.
template <int K>
bool BackwardLanesOf(const double* z, const double* F, const double* mNext, const double* before,
                     const double* after, double* out, int len, int rem) {
  double u[K], nonFinite[K];
  for (int j = 0; j < K; ++j) {
    u[j] = after[j];
    nonFinite[j] = 0;
  }
  for (int t = 0; t < len; ++t) {
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) {
      const int i = rem + (j + 1) * len - t;
      u[j] = (z[i] + F[i] * before[j]) - mNext[i] * u[j];
      out[i] = u[j];
      nonFinite[j] += u[j] * 0.0;
    }
  }
  double tail = 0, v = u[0];
  for (int i = rem; i >= 1; --i) {
    v = z[i] - mNext[i] * v;
    out[i] = v;
    tail += v * 0.0;
  }
  for (int j = 0; j < K; ++j) tail += nonFinite[j];
  return tail == 0;
}

}  // namespace

int PeriodStepOperator::Prepare(ConstBandTriple right, ConstBandTriple left, int n) {
  ready_ = false;
  n_ = n;
  if (n < 1) return kBandFirstPivot;
  inv_.assign(n + 1, 0.0);
  mult_.assign(n + 1, 0.0);
  double pivot = left.diag[1];
  if (BadPivot(pivot)) return kBandFirstPivot;
  inv_[1] = 1 / pivot;
  for (int i = 2; i <= n; ++i) {
    mult_[i] = left.upper[i - 1] * inv_[i - 1];
    pivot = left.diag[i] - left.lower[i] * mult_[i];
    if (BadPivot(pivot)) return kBandLaterPivot;
    inv_[i] = 1 / pivot;
  }
  lower_.assign(n + 1, 0.0);
  diag_.assign(n + 1, 0.0);
  upper_.assign(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) lower_[i] = right.lower[i] * inv_[i];
    diag_[i] = right.diag[i] * inv_[i];
    if (i < n) upper_[i] = right.upper[i] * inv_[i];
  }
  const int lanes = n >= 8 * kShortestLane ? 8 : n >= 4 * kShortestLane ? 4 : 1;
  if (!Partition(left, lanes)) Partition(left, 1);
  ready_ = true;
  return kBandSolved;
}

bool PeriodStepOperator::Partition(ConstBandTriple left, int lanes) {
  const int n = n_;
  lanes_ = lanes;
  length_ = n / lanes;
  rem_ = n - lanes * length_;
  scaledLower_.assign(n + 1, 0.0);
  multNext_.assign(n + 2, 0.0);
  for (int i = 2; i <= n; ++i) scaledLower_[i] = left.lower[i] * inv_[i];
  for (int i = 1; i < n; ++i) multNext_[i] = mult_[i + 1];
  forwardDecay_.assign(n + 1, 0.0);
  backwardWeight_.assign(n + 1, 0.0);
  laneStart_.assign(lanes + 1, 0);
  for (int j = 0; j < lanes; ++j) laneStart_[j] = j == 0 ? 1 : rem_ + 1 + j * length_;
  laneStart_[lanes] = n + 1;
  crossWeight_.assign(lanes, 0.0);
  afterDecay_.assign(lanes, 0.0);
  bool bounded = true;
  auto negligible = [](double& v) {
    if (std::fabs(v) < kNegligibleDecay) v = 0;
  };
  for (int j = 0; j < lanes; ++j) {
    const int s = laneStart_[j], e = laneStart_[j + 1] - 1;
    // F: the forward solution's response to the value before the lane (none before lane 0).
    double f = 1;
    for (int i = s; i <= e && j > 0 && f != 0; ++i) {
      f *= -scaledLower_[i];
      negligible(f);
      bounded = bounded && std::fabs(f) <= 1;
      forwardDecay_[i] = f;
    }
    // P: the weight of row i's forward value in the backward value at the lane's start.
    double p = 1;
    for (int i = s; i <= e && p != 0; ++i) {
      if (i > s) p *= -mult_[i];
      negligible(p);
      bounded = bounded && std::fabs(p) <= 1;
      backwardWeight_[i] = p;
    }
    double cross = 0;
    for (int i = s; i <= e; ++i) cross += backwardWeight_[i] * forwardDecay_[i];
    crossWeight_[j] = cross;
    double g = e < n ? backwardWeight_[e] * -mult_[e + 1] : 0.0;
    negligible(g);
    bounded = bounded && std::fabs(g) <= 1;
    afterDecay_[j] = g;
  }
  work_.assign(n + 1, 0.0);
  sums_.assign(lanes, 0.0);
  before_.assign(lanes, 0.0);
  after_.assign(lanes, 0.0);
  return bounded;
}

bool PeriodStepOperator::Apply(const double* c, double* out) {
  const int n = n_, lanes = lanes_, len = length_, rem = rem_;
  double* z = work_.data();
  const double *bl = lower_.data(), *bd = diag_.data(), *bu = upper_.data();
  if (n == 1) {
    z[1] = bd[1] * c[1];
  } else {
    z[1] = bd[1] * c[1] + bu[1] * c[2];
    for (int i = 2; i < n; ++i) z[i] = bl[i] * c[i - 1] + bd[i] * c[i] + bu[i] * c[i + 1];
    z[n] = bl[n] * c[n - 1] + bd[n] * c[n];
  }

  const double *l = scaledLower_.data(), *P = backwardWeight_.data(), *F = forwardDecay_.data();
  double* sums = sums_.data();
  switch (lanes) {
    case 8:
      ForwardLanesOf<8>(l, P, z, len, rem, sums);
      break;
    case 4:
      ForwardLanesOf<4>(l, P, z, len, rem, sums);
      break;
    default:
      ForwardLanesOf<1>(l, P, z, len, rem, sums);
      break;
  }
  // The true forward value before each lane, then the true backward value after each lane.
  double *before = before_.data(), *after = after_.data();
  before[0] = 0;
  for (int j = 1; j < lanes; ++j) {
    const int e = laneStart_[j] - 1;
    before[j] = z[e] + F[e] * before[j - 1];
  }
  after[lanes - 1] = 0;
  for (int j = lanes - 2; j >= 0; --j) {
    const int k = j + 1;
    after[j] = sums[k] + crossWeight_[k] * before[k] + afterDecay_[k] * after[k];
  }
  switch (lanes) {
    case 8:
      return BackwardLanesOf<8>(z, F, multNext_.data(), before, after, out, len, rem);
    case 4:
      return BackwardLanesOf<4>(z, F, multNext_.data(), before, after, out, len, rem);
    default:
      return BackwardLanesOf<1>(z, F, multNext_.data(), before, after, out, len, rem);
  }
}
