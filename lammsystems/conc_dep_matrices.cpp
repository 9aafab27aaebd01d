// Triple integrals per row, nodal stiffness and the change measure of the concentration-dependent
// solvers.

#include "lammsystems/conc_dep_matrices.h"

#include <algorithm>
#include <cmath>

#include "lammsystems/triple_elements.h"

// Rows are addressed as 1..points, with a spare zero entry on either side. Existing contents are
// discarded, so Fill must follow before any assembly.
void ConcDepTriples::Resize(int points) {
  n = points;
  for (int p = 0; p < kTriplePairs; ++p) {
    T[p].assign(static_cast<std::size_t>(points) + 2, 0.0);
    S[p].assign(static_cast<std::size_t>(points) + 2, 0.0);
  }
}

// Each pair p couples row i with one neighbouring column j and one node k that carries the
// coefficient. Storing the integrals per pair lets the assemblies change s and D without
// integrating again; only a changed grid needs new rows.
void ConcDepTriples::FillRow(const double* x, int i) {
  for (int p = 0; p < kTriplePairs; ++p) {
    const int j = i + kTripleColumn[p], k = i + kTripleNode[p];
    T[p][i] = TripleDiffusionOn(x, n, i, j, k);
    S[p][i] = TripleSedimentationOn(x, n, i, j, k);
  }
}

void ConcDepTriples::Fill(const double* x) {
  for (int i = 1; i <= n; ++i) FillRow(x, i);
}

// Writes K = w2 sed - f diff for coefficients given at the nodes. Each entry sums over the nodes
// that share an element with row and column: the lower band takes nodes i-1 and i, the diagonal
// all three, the upper band i and i+1.
void AssembleNodalStiffness(const ConcDepTriples& t, const double* sNodes, const double* D, double w2,
                            double diffusionFactor, BandTriple K, int n) {
  // Pair indices: 0 (i-1, i-1), 1 (i, i-1), 2 (i-1, i), 3 (i, i), 4 (i+1, i), 5 (i, i+1), 6 (i+1, i+1).
  const double f = diffusionFactor;
  auto s = [&](int i) { return w2 * sNodes[i]; };
  for (int i = 1; i <= n; ++i) {
    // At the ends the missing neighbour counts as zero, so its terms drop out and the arrays are
    // not read outside 1..n.
    const double sp = i > 1 ? s(i - 1) : 0.0, sn = i < n ? s(i + 1) : 0.0, si = s(i);
    const double dp = i > 1 ? D[i - 1] : 0.0, dn = i < n ? D[i + 1] : 0.0;
    K.lower[i] = i > 1 ? sp * t.S[0][i] + si * t.S[2][i] - f * (dp * t.T[0][i] + D[i] * t.T[2][i]) : 0.0;
    K.diag[i] = sp * t.S[1][i] + si * t.S[3][i] + sn * t.S[5][i] -
                f * (dp * t.T[1][i] + D[i] * t.T[3][i] + dn * t.T[5][i]);
    K.upper[i] = i < n ? si * t.S[4][i] + sn * t.S[6][i] - f * (D[i] * t.T[4][i] + dn * t.T[6][i]) : 0.0;
  }
}

// Same sums as AssembleNodalStiffness, but kept apart and without w2, so that many species can
// share them: each forms its stiffness as a sed + b diff with its own scales. Only rows
// first..last are written, though nodes first-1 and last+1 are read where they exist.
void AssembleNodalStiffnessParts(const ConcDepTriples& t, const double* s, const double* D, BandTriple sed,
                                 BandTriple diff, int n, int first, int last) {
  for (int i = first; i <= last; ++i) {
    const double sp = i > 1 ? s[i - 1] : 0.0, sn = i < n ? s[i + 1] : 0.0, si = s[i];
    const double dp = i > 1 ? D[i - 1] : 0.0, dn = i < n ? D[i + 1] : 0.0, di = D[i];
    sed.lower[i] = i > 1 ? sp * t.S[0][i] + si * t.S[2][i] : 0.0;
    sed.diag[i] = sp * t.S[1][i] + si * t.S[3][i] + sn * t.S[5][i];
    sed.upper[i] = i < n ? si * t.S[4][i] + sn * t.S[6][i] : 0.0;
    // The minus sign is stored in the band, so users add the diffusion part instead of subtracting
    // it.
    diff.lower[i] = i > 1 ? -(dp * t.T[0][i] + di * t.T[2][i]) : 0.0;
    diff.diag[i] = -(dp * t.T[1][i] + di * t.T[3][i] + dn * t.T[5][i]);
    diff.upper[i] = i < n ? -(di * t.T[4][i] + dn * t.T[6][i]) : 0.0;
  }
}

// y is the new profile and z the old one. The result is the largest |y - z| / z over the nodes
// that rise above a noise level; 0.55 against 0.5 gives 0.1. On a negative value the result is 0
// and only the flag counts, so the caller has to test the flag first.
double ConcDepRelativeChange(const double* y, const double* z, int n, double negativeLimit, bool* negative) {
  *negative = false;
  // Values below a ten-thousandth of the new maximum are left out, since near zero a relative
  // change would be large without meaning.
  const double level = 1e-4 * *std::max_element(y + 1, y + n + 1);
  double change = 0;
  // The bottom node is measured only against itself: it has no outer neighbour to fall back on,
  // and the negative test below doesn't cover it.
  if (y[n] > level && z[n] >= level) change = std::fabs((y[n] - z[n]) / z[n]);
  for (int i = n - 1; i >= 1; --i) {
    if (y[i] < -negativeLimit) {
      *negative = true;
      return 0;
    }
    const double d = y[i] - z[i];
    double candidate = 0;
    if (z[i] > level)
      candidate = std::fabs(d / z[i]);
    else if (d > level) {
      // Here material arrives at a node that was practically empty, so the change is related to a
      // filled neighbour, the one towards the bottom first. With old values 0 here and 0.01 next
      // to it, a rise to 0.001 counts as 0.1.
      if (z[i + 1] > level)
        candidate = std::fabs(d / z[i + 1]);
      else if (i > 1 && z[i - 1] > level)
        candidate = std::fabs(d / z[i - 1]);
    }
    change = std::max(change, candidate);
  }
  return change;
}

namespace {

// Infinity and NaN are rejected along with zero, so that a broken row doesn't spread silently
// through the remaining sweep.
bool BadPivot(double p) { return p == 0.0 || !std::isfinite(p); }

// The running state of one species' elimination.
struct Sweep {
  double pivot = 0, u = 0, upper = 0;  // the last pivot, forward value and left upper band
};

}  // namespace

// Forms stiffness, both Crank-Nicolson sides and the right-hand side row by row and eliminates at
// once, so no bands are stored per species. Each species needs its own gamma, and its from and to
// must not overlap: to[i] is written before row i+1 reads from[i], and a failure copies from back.
int SolveSharedPartsSpecies(ConstBandTriple mass, ConstBandTriple sed, ConstBandTriple diff, double dt,
                            SharedPartsSpecies* species, int count, int n) {
  // With no species or fewer than two nodes nothing is written, and the result 0 doesn't indicate
  // a solution.
  if (count < 1 || n < 2) return 0;
  const double h = 0.5 * dt;
  constexpr int kChunk = 8;  // species eliminated side by side
  int failures = 0;
  // Ten species are handled as a group of eight and a group of two. Within a group the species
  // advance together through the rows, so each row of the shared bands is loaded once for the
  // group.
  for (int first = 0; first < count; first += kChunk) {
    const int m = std::min(kChunk, count - first);
    SharedPartsSpecies* sp = species + first;
    Sweep sw[kChunk];
    for (int k = 0; k < m; ++k) sp[k].failed = false;
    for (int i = 1; i <= n; ++i) {
      for (int k = 0; k < m; ++k) {
        SharedPartsSpecies& s = sp[k];
        // A failed species is skipped for the remaining rows, while its neighbours in the group
        // carry on unaffected.
        if (s.failed) continue;
        const double a = s.sedScale, b = s.difScale;
        // The same expressions, in the same order, as the stiffness, the bands and the product.
        const double kLo = a * sed.lower[i] + b * diff.lower[i];
        const double kDi = a * sed.diag[i] + b * diff.diag[i];
        const double kUp = a * sed.upper[i] + b * diff.upper[i];
        const double lLo = mass.lower[i] - h * kLo, lDi = mass.diag[i] - h * kDi,
                     lUp = mass.upper[i] - h * kUp;
        const double rLo = mass.lower[i] + h * kLo, rDi = mass.diag[i] + h * kDi,
                     rUp = mass.upper[i] + h * kUp;
        const double* x = s.from;
        double rhs;
        if (i == 1)
          rhs = rDi * x[1] + rUp * x[2];
        else if (i < n)
          rhs = rLo * x[i - 1] + rDi * x[i] + rUp * x[i + 1];
        else
          rhs = rLo * x[n - 1] + rDi * x[n];
        Sweep& w = sw[k];
        if (i == 1) {
          w.pivot = lDi;
          if (BadPivot(w.pivot)) {
            s.failed = true;
            continue;
          }
          w.u = rhs / w.pivot;
        } else {
          // For rows (2, 1 | 4) and (1, 2 | 5): the first gives pivot 2 and u = 2; the second
          // gives g = 0.5, pivot 1.5 and u = (5 - 2) / 1.5 = 2. Back substitution then yields 2
          // and 2 - 0.5 * 2 = 1.
          const double g = w.upper / w.pivot;
          s.gamma[i] = g;
          w.pivot = lDi - lLo * g;
          if (BadPivot(w.pivot)) {
            s.failed = true;
            continue;
          }
          w.u = (rhs - lLo * w.u) / w.pivot;
        }
        // The target serves as storage for the forward values until back substitution overwrites
        // them.
        s.to[i] = w.u;
        w.upper = lUp;
      }
    }
    // Failed species get their old profile over the partly written target, so each target is fully
    // defined on return.
    for (int k = 0; k < m; ++k) {
      SharedPartsSpecies& s = sp[k];
      if (s.failed) {
        std::copy(s.from + 1, s.from + n + 1, s.to + 1);
        ++failures;
        continue;
      }
      // Runs from the last node upwards, where the forward value is already the solution. gamma[1]
      // is never used.
      double u = s.to[n];
      for (int i = n - 1; i >= 1; --i) s.to[i] = u = s.to[i] - s.gamma[i + 1] * u;
    }
  }
  return failures;
}

namespace {

// The Thomas sweep of a frame step: rows 1, 2, n - 1 and n from the formed end rows, the interior
// rows from `interior`(i, lv, &rhs), which forms row i of the left side and of the right-hand side.
template <class InteriorRow>
int FrameSweep(InteriorRow interior, ConstBandTriple right, ConstBandTriple left, const double* from,
               double* to, double* gamma, int n) {
  // The sweep keeps only the previous row's pivot, forward value and upper band. An early return
  // leaves to partly overwritten with forward values, so the result is usable only with
  // kBandSolved.
  double pivot = 0, u = 0, upperPrev = 0;
  // Row i of the elimination with its left band (lo, di, up) and right-hand side.
  auto eliminate = [&](int i, double lo, double di, double up, double rhs) {
    if (i == 1) {
      pivot = di;
      if (pivot == 0.0 || !std::isfinite(pivot)) return kBandFirstPivot;
      u = rhs / pivot;
    } else {
      gamma[i] = upperPrev / pivot;
      pivot = di - lo * gamma[i];
      if (pivot == 0.0 || !std::isfinite(pivot)) return kBandLaterPivot;
      u = (rhs - lo * u) / pivot;
    }
    to[i] = u;
    upperPrev = up;
    return kBandSolved;
  };
  auto endRow = [&](int i) {
    double rhs;
    if (i == 1)
      rhs = right.diag[1] * from[1] + right.upper[1] * from[2];
    else if (i < n)
      rhs = right.lower[i] * from[i - 1] + right.diag[i] * from[i] + right.upper[i] * from[i + 1];
    else
      rhs = right.lower[n] * from[n - 1] + right.diag[n] * from[n];
    return eliminate(i, left.lower[i], left.diag[i], left.upper[i], rhs);
  };
  // The pairs 1, 2 and n - 1, n must be distinct, which is why the callers refuse n < 4. At n = 4
  // there are no interior rows at all.
  for (int i : {1, 2})
    if (const int status = endRow(i); status != kBandSolved) return status;
  for (int i = 3; i <= n - 2; ++i) {
    double lv[3], rhs;
    interior(i, lv, &rhs);
    if (const int status = eliminate(i, lv[0], lv[1], lv[2], rhs); status != kBandSolved) return status;
  }
  for (int i : {n - 1, n})
    if (const int status = endRow(i); status != kBandSolved) return status;
  // u still holds the last row's forward value, which is the solution at n, so the loop can start
  // one node above.
  for (int i = n - 1; i >= 1; --i) to[i] = u = to[i] - gamma[i + 1] * u;
  return kBandSolved;
}

}  // namespace

// For interior rows it forms N = 2 a m + rate + w2 sed + f dif - a fr, then the right side m +
// wRight N and the left side eLeft (m + wLeft N). The two sides differ in diffusion factor and
// weight. The four end rows are taken from right and left, which the caller must have formed
// beforehand. from and to must be separate arrays, as rows are formed while to fills up.
int SolveFrameSides(const FrameSideArrays& arrays, double fRight, double wRight, double fLeft, double wLeft,
                    double eLeft, ConstBandTriple right, ConstBandTriple left, const double* from, double* to,
                    double* gamma, int n) {
  // Too small a grid is reported like a failed first pivot, and to is left untouched.
  if (n < 4) return kBandFirstPivot;
  const double a = arrays.a, w2 = arrays.w2;
  const double* mb[3] = {arrays.mass.lower, arrays.mass.diag, arrays.mass.upper};
  const double* rb[3] = {arrays.massRate.lower, arrays.massRate.diag, arrays.massRate.upper};
  const double* sb[3] = {arrays.sed.lower, arrays.sed.diag, arrays.sed.upper};
  const double* db[3] = {arrays.diff.lower, arrays.diff.diag, arrays.diff.upper};
  const double* fb[3] = {arrays.frame.lower, arrays.frame.diag, arrays.frame.upper};
  auto interior = [&](int i, double* lv, double* rhs) {
    double rv[3];
    for (int b = 0; b < 3; ++b) {
      const double m = mb[b][i], rate = rb[b][i], sed = sb[b][i], dif = db[b][i], fr = fb[b][i];
      const double nRight = 2 * a * m + rate + w2 * sed + fRight * dif - a * fr;
      const double nLeft = 2 * a * m + rate + w2 * sed + fLeft * dif - a * fr;
      rv[b] = 1.0 * (m + wRight * nRight);
      lv[b] = eLeft * (m + wLeft * nLeft);
    }
    *rhs = rv[0] * from[i - 1] + rv[1] * from[i] + rv[2] * from[i + 1];
  };
  return FrameSweep(interior, right, left, from, to, gamma, n);
}

// Reorders the data of rows 3..n-2 into pairs of neighbouring rows for two-lane arithmetic. The
// factor a is multiplied in here, so the rows must be packed again when a, the grid, the mass, its
// rate or the frame bands change. Sedimentation and diffusion are not taken from arrays; their
// integrals come from t.
void PackFrameInteriorRows(const ConcDepTriples& t, const FrameSideArrays& arrays, int n,
                           FrameInteriorRows* rows) {
  rows->n = n;
  // For n = 8 the rows 3..6 fill two pairs. For n = 7 there are three rows, but (7 - 3) / 2 is
  // again 2, and the spare lane stays zero.
  rows->pairs.assign(static_cast<std::size_t>(std::max(n - 3, 0) / 2), FrameInteriorPair{});
  const double a = arrays.a;
  const double* mb[3] = {arrays.mass.lower, arrays.mass.diag, arrays.mass.upper};
  const double* rb[3] = {arrays.massRate.lower, arrays.massRate.diag, arrays.massRate.upper};
  const double* fb[3] = {arrays.frame.lower, arrays.frame.diag, arrays.frame.upper};
  for (int i = 3; i <= n - 2; ++i) {
    // Rows 3 and 4 go to lanes 0 and 1 of pair 0, row 5 to lane 0 of pair 1.
    FrameInteriorPair& pair = rows->pairs[static_cast<std::size_t>((i - 3) / 2)];
    const int lane = (i - 3) % 2;
    for (int p = 0; p < kTriplePairs; ++p) {
      pair.S[p][lane] = t.S[p][i];
      pair.T[p][lane] = t.T[p][i];
    }
    for (int b = 0; b < 3; ++b) {
      const double m = mb[b][i];
      pair.mass[b][lane] = m;
      // The leading terms of N, grouped as SolveFrameSides adds them.
      pair.massTerm[b][lane] = 2 * a * m + rb[b][i];
      pair.frameTerm[b][lane] = a * fb[b][i];
    }
  }
}

namespace {

// Forms interior rows two at a time (lane 0 row k, lane 1 row k + 1) and hands them out one by one;
// the lanes of the last pair past n - 2 are formed from zeros and never handed out.
class InteriorPairs {
 public:
  // Scalars are spread over both lanes once. The rows and the arrays s, D and from are only
  // referenced, so they have to outlive the object and stay unchanged while rows are handed out.
  InteriorPairs(const FrameInteriorRows& rows, const double* s, const double* D, const double* from,
                double w2, double fRight, double wRight, double fLeft, double wLeft, double eLeft)
      : rows_(rows),
        s_(s),
        D_(D),
        from_(from),
        W2_{w2, w2},
        FR_{fRight, fRight},
        WR_{wRight, wRight},
        FL_{fLeft, fLeft},
        WL_{wLeft, wLeft},
        EL_{eLeft, eLeft} {}
  // Row i (3..n-2) of the left side into l, its right-hand side into r.
  [[gnu::always_inline]] void operator()(int i, double* l, double* r) {
    // Finds the first row of the pair: rows 5 and 6 both give k = 5. A pair is formed only when
    // the request leaves the one in hand, so rising and falling row orders both form each pair
    // once.
    const int k = i - (i - 3) % 2;
    if (formed_ != k) Form(k);
    const int lane = i - k;
    for (int b = 0; b < 3; ++b) l[b] = lv_[b][lane];
    *r = rhs_[lane];
  }

 private:
  [[gnu::always_inline]] void Form(int k) {
    formed_ = k;
    const FrameInteriorPair& pair = rows_.pairs[static_cast<std::size_t>((k - 3) / 2)];
    const double *s = s_, *D = D_, *from = from_;
    // Lane 0 belongs to row k and lane 1 to row k + 1, so the neighbour vectors are the same
    // arrays shifted by one node. The highest index read is k + 2, which is at most n because a
    // pair starts at n - 2 at the latest.
    const FrameLanes sp = {s[k - 1], s[k]}, si = {s[k], s[k + 1]}, sn = {s[k + 1], s[k + 2]};
    const FrameLanes dp = {D[k - 1], D[k]}, di = {D[k], D[k + 1]}, dn = {D[k + 1], D[k + 2]};
    const FrameLanes* S = pair.S;
    const FrameLanes* T = pair.T;
    // AssembleNodalStiffnessParts' expressions for a row with both neighbours.
    const FrameLanes sed[3] = {sp * S[0] + si * S[2], sp * S[1] + si * S[3] + sn * S[5],
                               si * S[4] + sn * S[6]};
    const FrameLanes dif[3] = {-(dp * T[0] + di * T[2]), -(dp * T[1] + di * T[3] + dn * T[5]),
                               -(di * T[4] + dn * T[6])};
    FrameLanes rv[3];
    for (int b = 0; b < 3; ++b) {
      // lead and fr are common to both sides; only the diffusion factor and the outer weights
      // differ. The order of additions matches SolveFrameSides, so regrouping the terms could
      // change the rounding between the two routes.
      const FrameLanes m = pair.mass[b], lead = pair.massTerm[b] + W2_ * sed[b], fr = pair.frameTerm[b];
      rv[b] = m + WR_ * (lead + FR_ * dif[b] - fr);
      lv_[b] = EL_ * (m + WL_ * (lead + FL_ * dif[b] - fr));
    }
    const FrameLanes cp = {from[k - 1], from[k]}, ci = {from[k], from[k + 1]},
                     cn = {from[k + 1], from[k + 2]};
    rhs_ = rv[0] * cp + rv[1] * ci + rv[2] * cn;
  }

  const FrameInteriorRows& rows_;
  const double *s_, *D_, *from_;
  FrameLanes W2_, FR_, WR_, FL_, WL_, EL_;
  FrameLanes lv_[3] = {}, rhs_ = {};
  // Pairs start at row 3 or later, so 0 matches none and the first request always forms its pair.
  int formed_ = 0;  // first row of the pair in lv_ and rhs_
};

bool BadPivotOf(double p) { return p == 0.0 || !std::isfinite(p); }

}  // namespace

// Does the work of SolveFrameSides when s and D vary from node to node: sedimentation and
// diffusion are assembled on the fly from the packed integrals, so no bands have to be built for
// the interior. right and left are read only for rows 1, 2, n - 1 and n.
int SolveFrameSidesNodal(const FrameInteriorRows& rows, const double* s, const double* D, double w2,
                         double fRight, double wRight, double fLeft, double wLeft, double eLeft,
                         ConstBandTriple right, ConstBandTriple left, const double* from, double* to,
                         double* gamma, int n) {
  // The rows must have been packed for this very grid size, since FrameSweep asks for all rows up
  // to n - 2.
  if (n < 4 || rows.n != n) return kBandFirstPivot;
  InteriorPairs interior(rows, s, D, from, w2, fRight, wRight, fLeft, wLeft, eLeft);
  return FrameSweep(interior, right, left, from, to, gamma, n);
}

// Solves the same kind of system by eliminating from both ends towards the middle, joining the
// halves in a 2 by 2 system and substituting outwards. The two chains don't depend on each other
// until they meet, so their divisions can overlap in the processor. from and to must be separate,
// and a status other than kBandSolved leaves to partly overwritten.
int SolveFrameSidesNodalFromBothEnds(const FrameInteriorRows& rows, const double* s, const double* D,
                                     double w2, double fRight, double wRight, double fLeft, double wLeft,
                                     double eLeft, ConstBandTriple right, ConstBandTriple left,
                                     const double* from, double* to, double* gamma, int n) {
  // The packed part may be shorter than the grid, unlike in SolveFrameSidesNodal, but never
  // longer.
  if (n < 4 || rows.n < 4 || rows.n > n) return kBandFirstPivot;
  // The packed rows end at rows.n - 2; the rows after them (a bottom zone's) come from the sides.
  const int lastPacked = rows.n - 2;
  // Each end keeps its own pair in hand.
  InteriorPairs top(rows, s, D, from, w2, fRight, wRight, fLeft, wLeft, eLeft);
  InteriorPairs bottom(rows, s, D, from, w2, fRight, wRight, fLeft, wLeft, eLeft);
  // Row i of the left side and of the right-hand side.
  auto row = [&](InteriorPairs & pairs, int i, double* lv, double* rhs) __attribute__((always_inline)) {
    // Rows outside the packed range use the caller's bands, so left and right must be valid for 1,
    // 2 and for everything after lastPacked.
    if (i > 2 && i <= lastPacked) {
      pairs(i, lv, rhs);
      return;
    }
    lv[0] = left.lower[i];
    lv[1] = left.diag[i];
    lv[2] = left.upper[i];
    if (i == 1)
      *rhs = right.diag[1] * from[1] + right.upper[1] * from[2];
    else if (i < n)
      *rhs = right.lower[i] * from[i - 1] + right.diag[i] * from[i] + right.upper[i] * from[i + 1];
    else
      *rhs = right.lower[n] * from[n - 1] + right.diag[n] * from[n];
  };
  // For n = 7 the upper half is 1..3 and the lower half 4..7. The lower half is never the shorter
  // one, so the loop runs n - p times and skips the upper part in its last pass when n is odd.
  const int p = n / 2;
  // Downward over 1..p: row i becomes u_i + g_i u_(i+1) = y_i (g_i = up_i / pivot_i, in gamma[i]).
  // Upward over n..p+1: row i becomes u_i + e_i u_(i-1) = z_i (e_i = lo_i / pivot_i, in gamma[i]).
  double topPivot = 0, topY = 0, topG = 0;
  double botPivot = 0, botZ = 0, botE = 0;
  for (int k = 0; k < n - p; ++k) {
    if (k < p) {
      const int i = 1 + k;
      double lv[3], rhs;
      row(top, i, lv, &rhs);
      if (i == 1) {
        topPivot = lv[1];
        if (BadPivotOf(topPivot)) return kBandFirstPivot;
        topY = rhs / topPivot;
      } else {
        // Substituting u_(i-1) = y - g u_i from the row above removes the lower band. topG and
        // topY still hold that row's values here and are replaced only afterwards.
        topPivot = lv[1] - lv[0] * topG;
        if (BadPivotOf(topPivot)) return kBandLaterPivot;
        topY = (rhs - lv[0] * topY) / topPivot;
      }
      topG = lv[2] / topPivot;
      gamma[i] = topG;
      to[i] = topY;
    }
    const int j = n - k;
    double lv[3], rhs;
    row(bottom, j, lv, &rhs);
    if (j == n) {
      // The last row opens the upward chain, but a bad pivot here is reported as a later one; only
      // row 1 yields kBandFirstPivot.
      botPivot = lv[1];
      if (BadPivotOf(botPivot)) return kBandLaterPivot;
      botZ = rhs / botPivot;
    } else {
      // The mirror image of the downward step: u_(j+1) = z - e u_j from the row below removes the
      // upper band, so lv[2] takes the part that lv[0] plays above.
      botPivot = lv[1] - lv[2] * botE;
      if (BadPivotOf(botPivot)) return kBandLaterPivot;
      botZ = (rhs - lv[2] * botZ) / botPivot;
    }
    botE = lv[0] / botPivot;
    gamma[j] = botE;
    to[j] = botZ;
  }
  // The middle pair: u_p = y_p - g_p u_(p+1) and u_(p+1) = z_(p+1) - e_(p+1) u_p.
  const double det = 1 - gamma[p] * gamma[p + 1];
  // The joining system can be singular even though all pivots were good, so its determinant gets
  // the same test.
  if (BadPivotOf(det)) return kBandLaterPivot;
  // With y = 5, g = 0.5, z = 4 and e = 0.5 the determinant is 0.75, up = (5 - 2) / 0.75 = 4 and
  // down = 4 - 0.5 * 4 = 2. Inserting them gives 5 - 0.5 * 2 = 4 again.
  double up = (to[p] - gamma[p] * to[p + 1]) / det;
  double down = to[p + 1] - gamma[p + 1] * up;
  to[p] = up;
  to[p + 1] = down;
  // Outward, both halves in one loop.
  for (int k = 1; k < n - p; ++k) {
    // The guard stops the upper half at node 1 when n is odd and the lower half has one more node.
    // Each value needs only its neighbour nearer the middle, carried in up and down.
    if (p - k >= 1) to[p - k] = up = to[p - k] - gamma[p - k] * up;
    to[p + 1 + k] = down = to[p + 1 + k] - gamma[p + 1 + k] * down;
  }
  return kBandSolved;
}
