// A tridiagonal solve in lanes eliminated side by side, joined by a short system over their ends.
//
// Lane j holds rows s..e; with x(s-1) and x(e+1) the values just outside it, its rows read
//   L_j x = r - lower_s x(s-1) e_first - upper_e x(e+1) e_last,
// so x = own - before * x(s-1) - after * x(e+1) on the lane, with own = L_j^-1 r and the two
// responses before = L_j^-1 (lower_s e_first), after = L_j^-1 (upper_e e_last), all three from one
// elimination of L_j.  Taking this at both ends of every lane gives two equations per lane for
// the end values, solved by one sweep down and one up the lanes.  The first lane also takes the
// rows left over when n is not a multiple of the lanes (it has no value before it).

#include "lamm/tridiagonal_lanes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int K = TridiagonalLanes::kLanes;

// |v| <= 1, false for NaN.
inline bool Within1(double v) { return std::fabs(v) <= 1.0; }
inline bool Finite(double v) { return std::fabs(v) <= DBL_MAX; }

// The elimination state of one lane at its last row.
struct Lane {
  double inv = 0;     // reciprocal pivot
  double own = 0;     // forward solution
  double before = 0;  // forward response to the value before the lane
};

}  // namespace

void TridiagonalLanes::Reserve(int n) {
  if (static_cast<int>(mult_.size()) >= n + 1) return;
  mult_.assign(n + 1, 0.0);
  own_.assign(n + 1, 0.0);
  before_.assign(n + 1, 0.0);
  after_.assign(n + 1, 0.0);
}

int TridiagonalLanes::Solve(ConstBandTriple band, const double* rhs, double* x, int n) {
  if (n < K * kShortestLane) return kDeclined;
  Reserve(n);
  const double *lo = band.lower, *d = band.diag, *up = band.upper;
  double *m = mult_.data(), *own = own_.data(), *bef = before_.data(), *aft = after_.data();
  const int len = n / K, rem = n - K * len;
  auto first = [len, rem](int j) { return j == 0 ? 1 : rem + 1 + j * len; };
  auto last = [len, rem](int j) { return rem + (j + 1) * len; };

  bool ok = true;
  Lane lane[K];
  // A lane's first row: nothing eliminated above it.
  auto start = [&](int j, int i) {
    const double inv = 1 / d[i];
    ok &= Finite(inv);
    m[i] = 0;
    own[i] = rhs[i] * inv;
    const double l = j == 0 ? 0.0 : lo[i] * inv;
    ok &= Within1(l);
    bef[i] = l;
    lane[j] = {inv, own[i], l};
  };
  // A row below the lane's first: eliminate the row above.
  auto next = [&](Lane& s, int i) {
    const double mi = up[i - 1] * s.inv;
    const double inv = 1 / (d[i] - lo[i] * mi);
    m[i] = mi;
    s.inv = inv;
    s.own = own[i] = (rhs[i] - lo[i] * s.own) * inv;
    s.before = bef[i] = -(lo[i] * inv) * s.before;
    ok &= Within1(mi) & Within1(s.before) & Finite(inv);
  };

  // Down the lanes: the leftover rows of the first lane, then every lane a row at a time.
  if (rem > 0) {
    start(0, 1);
    for (int i = 2; i <= rem; ++i) next(lane[0], i);
  }
  for (int j = 0; j < K; ++j) {
    if (j == 0 && rem > 0)
      next(lane[0], rem + 1);
    else
      start(j, first(j) + (j == 0 ? rem : 0));
  }
  for (int t = 1; t < len; ++t) {
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) next(lane[j], rem + 1 + j * len + t);
  }
  if (!ok) return kDeclined;

  // Up the lanes: each lane's own solution and its two responses.
  double ownUp[K], beforeUp[K], afterUp[K];
  for (int j = 0; j < K; ++j) {
    const int e = last(j);
    ownUp[j] = own[e];
    beforeUp[j] = bef[e];
    afterUp[j] = aft[e] = j + 1 < K ? up[e] * lane[j].inv : 0.0;
  }
  for (int t = 1; t < len; ++t) {
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) {
      const int i = rem + (j + 1) * len - t;
      const double mn = m[i + 1];
      ownUp[j] = own[i] = own[i] - mn * ownUp[j];
      beforeUp[j] = bef[i] = bef[i] - mn * beforeUp[j];
      afterUp[j] = aft[i] = -mn * afterUp[j];
    }
  }
  for (int i = rem; i >= 1; --i) {
    const double mn = m[i + 1];
    own[i] -= mn * own[i + 1];
    bef[i] -= mn * bef[i + 1];
    aft[i] = -mn * aft[i + 1];
  }

  // The end values: with B_j = x(last(j)) and T_j = x(first(j)),
  //   T_j = own_s - before_s B_(j-1) - after_s T_(j+1),  B_j = own_e - before_e B_(j-1) - after_e T_(j+1).
  // Down the lanes B_(j-1) = alpha - beta T_j turns them into T_j = a_j - b_j T_(j+1) and
  // B_j = alpha_j - beta_j T_(j+1); then up the lanes from T_K = 0.
  double a[K], b[K], alpha[K], beta[K];
  double alphaUp = 0, betaUp = 0;
  for (int j = 0; j < K; ++j) {
    const int s = first(j), e = last(j);
    const double delta = 1 - bef[s] * betaUp;
    // Round-off in the lanes' values grows by 1/delta here: beyond 100 the lanes step aside.
    if (!(std::fabs(delta) >= 0.01) || !Finite(delta)) return kDeclined;
    a[j] = (own[s] - bef[s] * alphaUp) / delta;
    b[j] = aft[s] / delta;
    alpha[j] = own[e] - bef[e] * alphaUp + bef[e] * betaUp * a[j];
    beta[j] = aft[e] + bef[e] * betaUp * b[j];
    alphaUp = alpha[j];
    betaUp = beta[j];
  }
  double top[K + 1], bottom[K];
  top[K] = 0;
  for (int j = K - 1; j >= 0; --j) {
    top[j] = a[j] - b[j] * top[j + 1];
    bottom[j] = alpha[j] - beta[j] * top[j + 1];
  }

  // Each lane's share of its neighbours' values.  A value that is not finite makes its sum of
  // value * 0 NaN; four sums, so that no chain of additions holds up the pass.
  double nonFinite[4] = {0, 0, 0, 0};
  for (int j = 0; j < K; ++j) {
    const double valueBefore = j > 0 ? bottom[j - 1] : 0.0, valueAfter = top[j + 1];
    const int e = last(j);
    int i = first(j);
    for (; i + 3 <= e; i += 4)
      for (int k = 0; k < 4; ++k) {
        x[i + k] = own[i + k] - bef[i + k] * valueBefore - aft[i + k] * valueAfter;
        nonFinite[k] += x[i + k] * 0.0;
      }
    for (; i <= e; ++i) {
      x[i] = own[i] - bef[i] * valueBefore - aft[i] * valueAfter;
      nonFinite[0] += x[i] * 0.0;
    }
  }
  return nonFinite[0] + nonFinite[1] + nonFinite[2] + nonFinite[3] == 0 ? kSolved : kNotFinite;
}
