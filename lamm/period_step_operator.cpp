// The moving-hat engine's whole-period step as lanes of substitutions run side by side.
//
// The Thomas substitutions are two first-order recurrences, y_i = a_i - l_i y_(i-1) forward and
// u_i = y_i - m_(i+1) u_(i+1) backward.  Cut into lanes, each lane is solved as if the value before
// it (after it) were 0; the true solution differs from that by the value at the join times a decay
// factor, the product of the -l (the -m) from the join, which depends on L alone.  So Apply makes
// one pass of independent recurrences per direction, a short pass over the joins, and one pass that
// adds the joins' share: about three plain passes over the rows instead of two long dependent
// chains, at the same result to round-off.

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

template <int K>
void ForwardLanesOf(const double* l, double* z, int len) {
  double y[K];
  for (int j = 0; j < K; ++j) y[j] = z[1 + j * len];
  for (int t = 1; t < len; ++t) {
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) {
      const int i = 1 + j * len + t;
      y[j] = z[i] - l[i] * y[j];
      z[i] = y[j];
    }
  }
}

// z holds the lanes' forward solutions; before[j] the true forward value before lane j.  Writes the
// lanes' backward solutions over z.
template <int K>
void BackwardLanesOf(const double* decay, const double* mNext, const double* before, double* z, int len) {
  double u[K];
  for (int j = 0; j < K; ++j) {
    const int e = (j + 1) * len;
    u[j] = z[e] + decay[e] * before[j];
    z[e] = u[j];
  }
  for (int t = 1; t < len; ++t) {
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) {
      const int i = (j + 1) * len - t;
      u[j] = (z[i] + decay[i] * before[j]) - mNext[i] * u[j];
      z[i] = u[j];
    }
  }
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
  length_ = (n + lanes - 1) / lanes;
  const int padded = lanes * length_;
  // Rows past n are decoupled (all their factors 0): they stay 0 and never reach row n.
  scaledLower_.assign(padded + 1, 0.0);
  multNext_.assign(padded + 1, 0.0);
  for (int i = 2; i <= n; ++i) scaledLower_[i] = left.lower[i] * inv_[i];
  for (int i = 1; i < n; ++i) multNext_[i] = mult_[i + 1];
  forwardDecay_.assign(padded + 1, 0.0);
  backwardDecay_.assign(padded + 1, 0.0);
  bool bounded = true;
  for (int j = 1; j < lanes; ++j) {
    double f = 1;
    for (int i = 1 + j * length_; i <= (j + 1) * length_ && f != 0; ++i) {
      f *= -scaledLower_[i];
      if (std::fabs(f) < kNegligibleDecay) f = 0;
      bounded = bounded && std::fabs(f) <= 1;
      forwardDecay_[i] = f;
    }
  }
  for (int j = 0; j + 1 < lanes; ++j) {
    double g = 1;
    for (int i = (j + 1) * length_; i > j * length_ && g != 0; --i) {
      g *= -multNext_[i];
      if (std::fabs(g) < kNegligibleDecay) g = 0;
      bounded = bounded && std::fabs(g) <= 1;
      backwardDecay_[i] = g;
    }
  }
  work_.assign(padded + 1, 0.0);
  before_.assign(lanes, 0.0);
  after_.assign(lanes, 0.0);
  return bounded;
}

bool PeriodStepOperator::Apply(const double* c, double* out) {
  const int n = n_, lanes = lanes_, len = length_;
  double* z = work_.data();
  const double *bl = lower_.data(), *bd = diag_.data(), *bu = upper_.data();
  if (n == 1) {
    z[1] = bd[1] * c[1];
  } else {
    z[1] = bd[1] * c[1] + bu[1] * c[2];
    for (int i = 2; i < n; ++i) z[i] = bl[i] * c[i - 1] + bd[i] * c[i] + bu[i] * c[i + 1];
    z[n] = bl[n] * c[n - 1] + bd[n] * c[n];
  }
  // The padding may hold what a failed step left there.
  std::fill(z + n + 1, z + lanes * len + 1, 0.0);

  const double *f = forwardDecay_.data(), *g = backwardDecay_.data();
  switch (lanes) {
    case 8:
      ForwardLanesOf<8>(scaledLower_.data(), z, len);
      break;
    case 4:
      ForwardLanesOf<4>(scaledLower_.data(), z, len);
      break;
    default:
      ForwardLanesOf<1>(scaledLower_.data(), z, len);
      break;
  }
  double* before = before_.data();
  before[0] = 0;
  for (int j = 1; j < lanes; ++j) before[j] = z[j * len] + f[j * len] * before[j - 1];
  switch (lanes) {
    case 8:
      BackwardLanesOf<8>(f, multNext_.data(), before, z, len);
      break;
    case 4:
      BackwardLanesOf<4>(f, multNext_.data(), before, z, len);
      break;
    default:
      BackwardLanesOf<1>(f, multNext_.data(), before, z, len);
      break;
  }
  double* after = after_.data();
  after[lanes - 1] = 0;
  for (int j = lanes - 2; j >= 0; --j) {
    const int s = (j + 1) * len + 1;
    after[j] = z[s] + g[s] * after[j + 1];
  }
  // A non-finite value makes its sum of value * 0 NaN; four sums, so that no chain of additions
  // holds up the pass.
  double nonFinite[4] = {0, 0, 0, 0};
  for (int j = 0; j < lanes; ++j) {
    const double a = after[j];
    const int first = j * len + 1, last = std::min(n, (j + 1) * len);
    int i = first;
    for (; i + 3 <= last; i += 4)
      for (int k = 0; k < 4; ++k) {
        out[i + k] = z[i + k] + g[i + k] * a;
        nonFinite[k] += out[i + k] * 0.0;
      }
    for (; i <= last; ++i) {
      out[i] = z[i] + g[i] * a;
      nonFinite[0] += out[i] * 0.0;
    }
  }
  return nonFinite[0] + nonFinite[1] + nonFinite[2] + nonFinite[3] == 0;
}
