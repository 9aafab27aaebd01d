// The moving-hat engine: linear finite elements on a grid whose interior nodes travel
// exponentially with time at the rate omega^2 s_grid, Crank-Nicolson steps, and a re-basing of the
// grid every period T (the time in which a node reaches the reference position of its neighbour).
//
// In the reference frame (r = xi E(tau), E = exp(k tau)) the weak form becomes
//     M dc/dt = A(tau) c,   A(tau) = -(D/E^2) S - C,   C = k G - omega^2 s Q,
// whose interior rows do not change with time; only the eight entries that touch the first and the
// last element change, because the fixed meniscus and bottom move in reference coordinates.  So a
// step costs the end rows, one product and one tridiagonal solve, all O(n) and allocation-free.

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lamm/band_solves.h"
#include "lamm/frame_reestablishment.h"
#include "lamm/lamm_ideal.h"
#include "lamm/sector_integrals.h"
#include "numerics/globals.h"
#include "platform/core/error_box.h"

namespace {

constexpr double kSectorVolume = 1.2 * 0.03490658503988659;  // 1.2 cm path, 2 degree sector
// The first step: this part of the time in which the depleted layer at the meniscus forms.
constexpr double kStartStepFraction = 0.005;
// During the start the steps stay this part of the time elapsed.
constexpr double kElapsedFraction = 0.25;

// The eight end entries as (row, column): (1,1), (1,2), (2,1), (2,2), (n-1,n-1), (n-1,n),
// (n,n-1), (n,n).
inline void EndEntry(int e, int n, int* i, int* j) {
  static const int rows[8] = {1, 1, 2, 2, -1, -1, 0, 0};
  static const int cols[8] = {1, 2, 1, 2, -1, 0, -1, 0};
  *i = rows[e] > 0 ? rows[e] : n + rows[e];
  *j = cols[e] > 0 ? cols[e] : n + cols[e];
}

// Address of entry (i, j) in a tridiagonal matrix stored as sub/diag/super arrays.
inline double& At(double* sub, double* diag, double* super, int i, int j) {
  return j == i ? diag[i] : (j < i ? sub[i] : super[i]);
}

// The rows from..n-1 of a step (the interior rows 2..n-1 at most): right-hand side (M + h0 (a0 S - C)) c and
// left matrix M - h1 (a1 S - C).  No array written here is read here (c may be the step's result, which is
// written later), so that the loop runs several rows at a time.
void HatStepRows(ConstBandTriple M, ConstBandTriple S, ConstBandTriple C, double h0, double a0, double h1,
                 double a1, const double* c, double* rhs, BandTriple left, int from, int n) {
  const double *ml = M.lower, *md = M.diag, *mu = M.upper;
  const double *sl = S.lower, *sd = S.diag, *su = S.upper;
  const double *cl = C.lower, *cd = C.diag, *cu = C.upper;
  double *ll = left.lower, *ld = left.diag, *lu = left.upper;
#pragma GCC ivdep
  for (int i = from; i < n; ++i) {
    const double rd = md[i] + h0 * (a0 * sd[i] - cd[i]);
    double v = rd * c[i];
    v += (ml[i] + h0 * (a0 * sl[i] - cl[i])) * c[i - 1];
    v += (mu[i] + h0 * (a0 * su[i] - cu[i])) * c[i + 1];
    rhs[i] = v;
    ll[i] = ml[i] - h1 * (a1 * sl[i] - cl[i]);
    ld[i] = md[i] - h1 * (a1 * sd[i] - cd[i]);
    lu[i] = mu[i] - h1 * (a1 * su[i] - cu[i]);
  }
}

// The sector integrals' Beta and RInt (lamm/sector_integrals.cpp), for the grid motion's interior rows
// below: the same expressions, so the same bits.
constexpr double kFactorial[] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320};
inline double BetaOf(double h, int alpha, int beta) {
  return h * kFactorial[alpha] * kFactorial[beta] / kFactorial[alpha + beta + 1];
}
inline double RIntOf(double a, double b, int alpha, int beta) {
  const double h = b - a;
  return a * BetaOf(h, alpha + 1, beta) + b * BetaOf(h, alpha, beta + 1);
}

// Element k's part of the grid motion G(i, j) where both its nodes move with the grid (velocity r).
inline double GridMotionOnElement(const double* x, int i, int j, int k) {
  const double a = x[k], b = x[k + 1], h = b - a;
  const int li = i - k;
  const double withA = RIntOf(a, b, 1 + (li == 0), li == 1);
  const double withB = RIntOf(a, b, li == 0, 1 + (li == 1));
  const double slope = j - k == 0 ? -1.0 / h : 1.0 / h;
  return -slope * (a * withA + b * withB);
}

// The grid motion's row i, 3 <= i <= n - 2 (both elements away from the fixed ends), summed over
// its elements from 0 as SectorGridMotion sums them.
inline void GridMotionRow(const double* x, int i, double* g) {
  g[0] = 0.0 + GridMotionOnElement(x, i, i - 1, i - 1);
  g[1] = 0.0 + GridMotionOnElement(x, i, i, i - 1) + GridMotionOnElement(x, i, i, i);
  g[2] = 0.0 + GridMotionOnElement(x, i, i + 1, i);
}

#if defined(__x86_64__)
bool WideRows() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}

// m + h (a s - c) and m - h (a s - c), four entries at once.
__attribute__((target("avx"), always_inline)) inline __m256d RightEntry(__m256d m, __m256d s, __m256d c,
                                                                        __m256d h, __m256d a) {
  return _mm256_add_pd(m, _mm256_mul_pd(h, _mm256_sub_pd(_mm256_mul_pd(a, s), c)));
}
__attribute__((target("avx"), always_inline)) inline __m256d LeftEntry(__m256d m, __m256d s, __m256d c,
                                                                       __m256d h, __m256d a) {
  return _mm256_sub_pd(m, _mm256_mul_pd(h, _mm256_sub_pd(_mm256_mul_pd(a, s), c)));
}

// HatStepRows four rows at a time from row 2 while four rows before n are left; each value the same
// products, sums and differences in the same order (no fused multiply-add), so the same bits.
// Returns the first row not written.
__attribute__((target("avx"))) int HatStepRowsWide(ConstBandTriple M, ConstBandTriple S, ConstBandTriple C,
                                                   double h0, double a0, double h1, double a1,
                                                   const double* c, double* rhs, BandTriple left, int n) {
  const __m256d H0 = _mm256_set1_pd(h0), A0 = _mm256_set1_pd(a0), H1 = _mm256_set1_pd(h1),
                A1 = _mm256_set1_pd(a1);
  int i = 2;
  for (; i + 3 < n; i += 4) {
    const __m256d ml = _mm256_loadu_pd(M.lower + i), md = _mm256_loadu_pd(M.diag + i),
                  mu = _mm256_loadu_pd(M.upper + i);
    const __m256d sl = _mm256_loadu_pd(S.lower + i), sd = _mm256_loadu_pd(S.diag + i),
                  su = _mm256_loadu_pd(S.upper + i);
    const __m256d cl = _mm256_loadu_pd(C.lower + i), cd = _mm256_loadu_pd(C.diag + i),
                  cu = _mm256_loadu_pd(C.upper + i);
    __m256d v = _mm256_mul_pd(RightEntry(md, sd, cd, H0, A0), _mm256_loadu_pd(c + i));
    v = _mm256_add_pd(v, _mm256_mul_pd(RightEntry(ml, sl, cl, H0, A0), _mm256_loadu_pd(c + i - 1)));
    v = _mm256_add_pd(v, _mm256_mul_pd(RightEntry(mu, su, cu, H0, A0), _mm256_loadu_pd(c + i + 1)));
    _mm256_storeu_pd(rhs + i, v);
    _mm256_storeu_pd(left.lower + i, LeftEntry(ml, sl, cl, H1, A1));
    _mm256_storeu_pd(left.diag + i, LeftEntry(md, sd, cd, H1, A1));
    _mm256_storeu_pd(left.upper + i, LeftEntry(mu, su, cu, H1, A1));
  }
  return i;
}
#endif

}  // namespace

// ---- grid and matrices ------------------------------------------------------------------------

void CLammIdeal::InitHatGrid() {
  const int n = CLnGrid;
  const double m = CLxMeniscus, b = CLxBottom;
  const double omega = 2 * PI * CLxOmegaStep / 60.0;
  const double sGrid = CLxAutoSGridValue;
  CLxSpeciesRate = omega * omega * CLxS * 1e-13;
  CLxHatRate = omega * omega * sGrid * 1e-13;
  CLxHatResetTime = CLxT;
  CLxHatPeriod = sGrid != 0 ? std::log(b / m) * (1.0 / std::fabs(CLxHatRate)) * (1.0 / (n - 1)) : 1e10;
  CLxHatRatio = std::pow(b / m, 1.0 / (n - 1));
  double* x = CLpHatR;
  x[1] = m;
  if (sGrid >= 0) {
    for (int i = 2; i <= n - 1; ++i) x[i] = m * std::pow(b / m, (i - 1.5) / (n - 1));
  } else if (n > 2) {
    x[2] = m * std::pow(b / m, 1.5 / (n - 1));
    for (int i = 3; i <= n - 1; ++i) x[i] = CLxHatRatio * x[i - 1];
  }
  x[n] = b;
  std::copy(x + 1, x + n + 1, CLpR + 1);
}

void CLammIdeal::HatEntries(int i, int j, double* mass, double* stiff, double* qs, double* conv,
                            bool coMoving) const {
  *mass = HatMass(i, j);
  *stiff = HatStiffness(i, j);
  *qs = CLxSpeciesRate * HatSedimentation(i, j);
  *conv = coMoving ? CLxSpeciesRate * HatCoMoving(i, j) : CLxHatRate * HatGridMotion(i, j) - *qs;
}

void CLammIdeal::BuildHatMatrices() {
  InitHatGrid();
  for (HatEndSlot& slot : CLHatEndCache) slot.used = false;
  const int n = CLnGrid;
  const bool coMoving = CLbAutoSGrid && !CLbInhomogeneousSolvent;
  // The interior rows of a uniform solvent from the row integrals, as HatEntries has them there (no
  // end corrections, both elements moving with the grid): the same bits at a fraction of the cost.
  const bool rows = !CLbInhomogeneousSolvent && n >= 6;
  for (int i = 1; i <= n; ++i) {
    if (rows && i >= 3 && i <= n - 2) {
      const SectorRowIntegrals row = SectorInteriorRow(CLpHatR, i);
      double g[3];
      GridMotionRow(CLpHatR, i, g);
      double* m[3] = {CLpHatMSub, CLpHatMDiag, CLpHatMSuper};
      double* st[3] = {CLpHatSSub, CLpHatSDiag, CLpHatSSuper};
      double* q[3] = {CLpHatQsSub, CLpHatQsDiag, CLpHatQsSuper};
      double* cv[3] = {CLpHatCSub, CLpHatCDiag, CLpHatCSuper};
      for (int d = 0; d < 3; ++d) {
        const double qs = CLxSpeciesRate * row.sedimentation[d];
        m[d][i] = row.mass[d];
        st[d][i] = row.stiffness[d];
        q[d][i] = qs;
        cv[d][i] = coMoving ? CLxSpeciesRate * (g[d] - row.sedimentation[d]) : CLxHatRate * g[d] - qs;
      }
      continue;
    }
    for (int j = i - 1; j <= i + 1; ++j) {
      if (j < 1 || j > n) continue;
      double mass, stiff, qs, conv;
      HatEntries(i, j, &mass, &stiff, &qs, &conv, coMoving);
      At(CLpHatMSub, CLpHatMDiag, CLpHatMSuper, i, j) = mass;
      At(CLpHatSSub, CLpHatSDiag, CLpHatSSuper, i, j) = stiff;
      At(CLpHatQsSub, CLpHatQsDiag, CLpHatQsSuper, i, j) = qs;
      At(CLpHatCSub, CLpHatCDiag, CLpHatCSuper, i, j) = conv;
    }
  }
  CLpHatMSub[1] = CLpHatSSub[1] = CLpHatQsSub[1] = CLpHatCSub[1] = 0;
  CLpHatMSuper[n] = CLpHatSSuper[n] = CLpHatQsSuper[n] = CLpHatCSuper[n] = 0;
  // Weights of the re-based grid (meniscus and bottom at their reference positions).
  const FrameEndWeights W = FrameEndWeightsOf(CLpHatR, n);
  CLxHatW1 = W.W1;
  CLxHatW2 = W.W2;
  CLxHatWl2 = W.W2a;
  CLxHatWl3 = W.W3a;
  CLxHatWrN2 = W.Wn2;
  CLxHatWrN1 = W.Wn1b;
  CLxHatWN1 = W.Wn1;
  CLxHatWN = W.Wn;
}

void CLammIdeal::UpdateHatSpeed() {
  const double omega = 2 * PI * CLxOmegaStep / 60.0;
  CLxSpeciesRate = omega * omega * CLxS * 1e-13;
  const int n = CLnGrid;
  for (int i = 1; i <= n; ++i) {
    for (int j = i - 1; j <= i + 1; ++j) {
      if (j < 1 || j > n) continue;
      const double qs = CLxSpeciesRate * HatSedimentation(i, j);
      At(CLpHatQsSub, CLpHatQsDiag, CLpHatQsSuper, i, j) = qs;
      At(CLpHatCSub, CLpHatCDiag, CLpHatCSuper, i, j) = CLxHatRate * HatGridMotion(i, j) - qs;
      if (CLbDynamicGradient) At(CLpHatSSub, CLpHatSDiag, CLpHatSSuper, i, j) = HatStiffness(i, j);
    }
  }
}

void CLammIdeal::SetHatEndpoints(double tau) {
  const double E = std::exp(CLxHatRate * tau);
  CLpHatR[1] = CLxMeniscus / E;
  CLpHatR[CLnGrid] = CLxBottom / E;
}

void CLammIdeal::HatEndEntries(bool coMoving, double* m, double* s, double* qs, double* c) {
  const int n = CLnGrid;
  auto compute = [&] {
    for (int e = 0; e < 8; ++e) {
      int i, j;
      EndEntry(e, n, &i, &j);
      HatEntries(i, j, &m[e], &s[e], &qs[e], &c[e], coMoving);
    }
  };
  // A changing solvent or speed changes the entries without moving a node.
  if (CLbInhomogeneousSolvent || CLbDynamicGradient || CLbAccelerating || n < 6) {
    compute();
    return;
  }
  const double* x = CLpHatR;
  const double kind = (coMoving ? 1.0 : 0.0) + (CLbShutOffBackDiffusion ? 2.0 : 0.0);
  const double key[10] = {x[1], x[2], x[3], x[n - 2], x[n - 1], x[n], CLxSpeciesRate, CLxHatRate, CLxS, kind};
  for (HatEndSlot& slot : CLHatEndCache)
    if (slot.used && std::memcmp(slot.key, key, sizeof key) == 0) {
      std::copy(slot.m, slot.m + 8, m);
      std::copy(slot.s, slot.s + 8, s);
      std::copy(slot.qs, slot.qs + 8, qs);
      std::copy(slot.c, slot.c + 8, c);
      return;
    }
  compute();
  HatEndSlot& slot = CLHatEndCache[CLnHatEndCacheNext];
  CLnHatEndCacheNext = (CLnHatEndCacheNext + 1) % 4;
  std::copy(key, key + 10, slot.key);
  std::copy(m, m + 8, slot.m);
  std::copy(s, s + 8, slot.s);
  std::copy(qs, qs + 8, slot.qs);
  std::copy(c, c + 8, slot.c);
  slot.used = true;
}

void CLammIdeal::HatEndRows() {
  const int n = CLnGrid;
  const bool coMoving = CLbAutoSGrid && !CLbAccelerating && !CLbInhomogeneousSolvent && !CLbDynamicGradient;
  HatEndEntries(coMoving, CLpEndM, CLpEndS, CLpEndQs, CLpEndC);
  for (int e = 0; e < 8; ++e) {
    int i, j;
    EndEntry(e, n, &i, &j);
    At(CLpHatMSub, CLpHatMDiag, CLpHatMSuper, i, j) = CLpEndM[e];
    At(CLpHatSSub, CLpHatSDiag, CLpHatSSuper, i, j) = CLpEndS[e];
    At(CLpHatQsSub, CLpHatQsDiag, CLpHatQsSuper, i, j) = CLpEndQs[e];
    At(CLpHatCSub, CLpHatCDiag, CLpHatCSuper, i, j) = CLpEndC[e];
  }
}

void CLammIdeal::HatEndRowsAt(double tau) {
  const int n = CLnGrid;
  const double x1 = CLpHatR[1], xn = CLpHatR[n];
  SetHatEndpoints(tau);
  const bool coMoving = CLbAutoSGrid && !CLbAccelerating && !CLbInhomogeneousSolvent && !CLbDynamicGradient;
  HatEndEntries(coMoving, CLpEndMAt, CLpEndSAt, CLpEndQsAt, CLpEndCAt);
  CLpHatR[1] = x1;
  CLpHatR[n] = xn;
}

// ---- step operators ---------------------------------------------------------------------------

void CLammIdeal::TridiagProduct(const double* sub, const double* diag, const double* super, const double* c,
                                double* result, int n) {
  ::TridiagProduct(sub, diag, super, c, result, n);
}

void CLammIdeal::TridiagCombineProduct(const double* mSub, const double* mDiag, const double* mSuper,
                                       double a, const double* aSub, const double* aDiag,
                                       const double* aSuper, double b, const double* c, double* result,
                                       int n) {
  auto entry = [&](const double* mm, const double* aa, int i) { return a * mm[i] + b * aa[i]; };
  if (n == 1) {
    result[1] = entry(mDiag, aDiag, 1) * c[1];
    return;
  }
  result[1] = entry(mDiag, aDiag, 1) * c[1] + entry(mSuper, aSuper, 1) * c[2];
  for (int i = 2; i < n; ++i)
    result[i] =
        entry(mSub, aSub, i) * c[i - 1] + entry(mDiag, aDiag, i) * c[i] + entry(mSuper, aSuper, i) * c[i + 1];
  result[n] = entry(mSub, aSub, n) * c[n - 1] + entry(mDiag, aDiag, n) * c[n];
}

void CLammIdeal::tridagMovingHat(const double* sub, const double* diag, const double* super,
                                 const double* rhs, double* result, int n) {
  // Every pivot is tested: a zero or non-finite pivot would spread NaN through the profile.
  double bet = diag[1];
  if (bet == 0.0 || !std::isfinite(bet)) {
    ErrorBox("Error 1 in tridag", 0);
    CLnSingular = 1;
    return;
  }
  double* gam = CLpGam;
  double inv = 1 / bet;
  double u = rhs[1] * inv;
  result[1] = u;
  for (int i = 2; i <= n; ++i) {
    gam[i] = super[i - 1] * inv;
    bet = diag[i] - sub[i] * gam[i];
    if (bet == 0.0 || !std::isfinite(bet)) {
      ErrorBox("Error 2 in tridag", 0);
      CLnSingular = 1;
      return;
    }
    inv = 1 / bet;
    result[i] = u = (rhs[i] - sub[i] * u) * inv;
  }
  for (int i = n - 1; i >= 1; --i) result[i] = u = result[i] - gam[i + 1] * u;
}

void CLammIdeal::PrepareHatPeriodStep() {
  const int n = CLnGrid;
  const double T = CLxHatPeriod, D = CLxD;
  const double ET = std::exp(CLxHatRate * T);
  SetHatEndpoints(0);
  HatEndRows();
  HatEndRowsAt(T);
  for (int e = 0; e < 8; ++e) {
    int i, j;
    EndEntry(e, n, &i, &j);
    At(CLpHatMSub, CLpHatMDiag, CLpHatMSuper, i, j) = 0.5 * (CLpEndM[e] + CLpEndMAt[e]);
  }
  const double h = 0.5 * T, aEnd = -D / (ET * ET);
  for (int i = 1; i <= n; ++i) {
    CLpRightSub[i] = CLpHatMSub[i] + h * (-D * CLpHatSSub[i] - CLpHatCSub[i]);
    CLpRightDiag[i] = CLpHatMDiag[i] + h * (-D * CLpHatSDiag[i] - CLpHatCDiag[i]);
    CLpRightSuper[i] = CLpHatMSuper[i] + h * (-D * CLpHatSSuper[i] - CLpHatCSuper[i]);
    CLpLeftSub[i] = CLpHatMSub[i] - h * (aEnd * CLpHatSSub[i] - CLpHatCSub[i]);
    CLpLeftDiag[i] = CLpHatMDiag[i] - h * (aEnd * CLpHatSDiag[i] - CLpHatCDiag[i]);
    CLpLeftSuper[i] = CLpHatMSuper[i] - h * (aEnd * CLpHatSSuper[i] - CLpHatCSuper[i]);
  }
  for (int e = 0; e < 8; ++e) {
    int i, j;
    EndEntry(e, n, &i, &j);
    const double mass = At(CLpHatMSub, CLpHatMDiag, CLpHatMSuper, i, j);
    At(CLpLeftSub, CLpLeftDiag, CLpLeftSuper, i, j) = mass - h * (aEnd * CLpEndSAt[e] - CLpEndCAt[e]);
  }
  // The factors of L_T and the operator of the whole-period step are made once per run.
  std::copy(CLpLeftSub + 1, CLpLeftSub + n + 1, CLpPeriodSub + 1);
  const int status = CLHatPeriodStep.Prepare({CLpRightSub, CLpRightDiag, CLpRightSuper},
                                             {CLpLeftSub, CLpLeftDiag, CLpLeftSuper}, n);
  if (status != kBandSolved) {
    ErrorBox(status == kBandFirstPivot ? "Error 1 in tridag" : "Error 2 in tridag", 0);
    CLnSingular = 1;
    return;
  }
  // The pivots are kept as reciprocals, so that a substitution multiplies instead of dividing.
  std::copy(CLHatPeriodStep.ReciprocalPivots() + 1, CLHatPeriodStep.ReciprocalPivots() + n + 1,
            CLpPeriodPivot + 1);
  std::copy(CLHatPeriodStep.Multipliers() + 1, CLHatPeriodStep.Multipliers() + n + 1, CLpPeriodMult + 1);
}

void CLammIdeal::SolveHatPeriodStep(const double* rhs, double* result) {
  const int n = CLnGrid;
  const double* inv = CLpPeriodPivot;
  const double* mult = CLpPeriodMult;
  const double* sub = CLpPeriodSub;
  double u = rhs[1] * inv[1];
  result[1] = u;
  for (int i = 2; i <= n; ++i) result[i] = u = (rhs[i] - sub[i] * u) * inv[i];
  for (int i = n - 1; i >= 1; --i) result[i] = u = result[i] - mult[i + 1] * u;
}

void CLammIdeal::AdvanceMovingHat(double dt) {
  const int n = CLnGrid;
  const double t = CLxT, tau = t - CLxHatResetTime, T = CLxHatPeriod;
  // Coefficients taken at the step's start would make every step first order in time however
  // short: a changing solvent gives the step those of its middle, the co-solute carried on along
  // its last step.
  const bool changingSolvent = CLbDynamicGradient && CLbInhomogeneousSolvent;
  if (changingSolvent) UpdateSolventFactors(CLpHatR, 0.5 * dt);
  if ((CLbRampOmega || CLbSpeedSchedule) && CLbAccelerating) {
    CLxOmegaStep = StepOmega(t, dt);
    UpdateHatSpeed();
  } else if (changingSolvent) {
    UpdateHatSpeed();
  }
  const bool wholePeriod = (CLbHatPeriodMode && CLbHatFullPeriod) || (dt == T && t == CLxHatResetTime);
  const bool prepared = wholePeriod && !CLbAccelerating && !CLbDynamicGradient && CLnDampedSteps == 0 &&
                        CLHatPeriodStep.Ready();
  if (prepared) {
    if (!(CLbHatPeriodMode && CLbHatFullPeriod)) SetHatEndpoints(0);
    if (!CLHatPeriodStep.Apply(CLpCOld, CLpC)) CLnSingular = 1;
  } else if (CLnDampedSteps > 0) {
    // Two fully implicit half steps damp what Crank-Nicolson would leave oscillating at the
    // sharp front of a fresh start.
    HatStep(tau, 0.5 * dt, 1.0, CLpCOld, CLpC);
    if (!CLnSingular) HatStep(tau + 0.5 * dt, 0.5 * dt, 1.0, CLpC, CLpC);
  } else {
    HatStep(tau, dt, 0.5, CLpCOld, CLpC);
  }
  if (CLnSingular) std::copy(CLpCOld + 1, CLpCOld + n + 1, CLpC + 1);
  LimitPileUp();
}

void CLammIdeal::HatStep(double tau, double dt, double theta, const double* from, double* to) {
  const int n = CLnGrid;
  const double k = CLxHatRate, D = CLxD;
  const double e0 = std::exp(2 * k * tau), e1 = std::exp(2 * k * (tau + dt));
  SetHatEndpoints(tau);
  HatEndRows();
  HatEndRowsAt(tau + dt);
  for (int e = 0; e < 8; ++e) {
    int i, j;
    EndEntry(e, n, &i, &j);
    At(CLpHatMSub, CLpHatMDiag, CLpHatMSuper, i, j) = 0.5 * (CLpEndM[e] + CLpEndMAt[e]);
  }
  // theta = 1/2: Crank-Nicolson; theta = 1: fully implicit.
  const double h0 = (1 - theta) * dt, h1 = theta * dt, a0 = -D / e0, a1 = -D / e1;
  const double* c = from;
  double* rhs = CLpRhs;
  // Right-hand side (M + h0 A0) c and left matrix M - h1 A1, row by row; the end rows apart, so
  // that the rows between have no branch.
  auto row = [&](int i) {
    const double rd = CLpHatMDiag[i] + h0 * (a0 * CLpHatSDiag[i] - CLpHatCDiag[i]);
    double v = rd * c[i];
    if (i > 1) v += (CLpHatMSub[i] + h0 * (a0 * CLpHatSSub[i] - CLpHatCSub[i])) * c[i - 1];
    if (i < n) v += (CLpHatMSuper[i] + h0 * (a0 * CLpHatSSuper[i] - CLpHatCSuper[i])) * c[i + 1];
    rhs[i] = v;
    CLpLeftSub[i] = CLpHatMSub[i] - h1 * (a1 * CLpHatSSub[i] - CLpHatCSub[i]);
    CLpLeftDiag[i] = CLpHatMDiag[i] - h1 * (a1 * CLpHatSDiag[i] - CLpHatCDiag[i]);
    CLpLeftSuper[i] = CLpHatMSuper[i] - h1 * (a1 * CLpHatSSuper[i] - CLpHatCSuper[i]);
  };
  row(1);
  const ConstBandTriple M{CLpHatMSub, CLpHatMDiag, CLpHatMSuper}, S{CLpHatSSub, CLpHatSDiag, CLpHatSSuper},
      C{CLpHatCSub, CLpHatCDiag, CLpHatCSuper};
  const BandTriple leftRows{CLpLeftSub, CLpLeftDiag, CLpLeftSuper};
  int scalarFrom = 2;
#if defined(__x86_64__)
  if (WideRows()) scalarFrom = HatStepRowsWide(M, S, C, h0, a0, h1, a1, c, rhs, leftRows, n);
#endif
  HatStepRows(M, S, C, h0, a0, h1, a1, c, rhs, leftRows, scalarFrom, n);
  if (n > 1) row(n);
  for (int e = 0; e < 8; ++e) {
    int i, j;
    EndEntry(e, n, &i, &j);
    const double mass = At(CLpHatMSub, CLpHatMDiag, CLpHatMSuper, i, j);
    At(CLpLeftSub, CLpLeftDiag, CLpLeftSuper, i, j) = mass - h1 * (a1 * CLpEndSAt[e] - CLpEndCAt[e]);
  }
  // Lanes side by side where the system allows; otherwise the Thomas algorithm, which reports a
  // bad pivot.  Either way a value that is not finite fails the step.
  const ConstBandTriple left{CLpLeftSub, CLpLeftDiag, CLpLeftSuper};
  int solved = CLHatWideLanes.Solve(left, rhs, to, n);
  if (solved == TridiagonalLanes::kDeclined) solved = CLHatLanes.Solve(left, rhs, to, n);
  if (solved == TridiagonalLanes::kNotFinite) CLnSingular = 1;
  if (solved != TridiagonalLanes::kDeclined) return;
  tridagMovingHat(CLpLeftSub, CLpLeftDiag, CLpLeftSuper, rhs, to, n);
  if (!CLnSingular)
    for (int i = 1; i <= n; ++i)
      if (!std::isfinite(to[i])) {
        CLnSingular = 1;
        break;
      }
}

// ---- re-basing --------------------------------------------------------------------------------

void CLammIdeal::ShiftHatGrid() {
  const int n = CLnGrid;
  const double tau = CLxT - CLxHatResetTime;
  SetHatEndpoints(tau);
  const FrameEndWeights W{CLxHatW1, CLxHatW2,  CLxHatWl2,  CLxHatWl3,
                          CLxHatWN, CLxHatWN1, CLxHatWrN1, CLxHatWrN2};
  ReestablishFrameProfile(CLpC, CLpHatR, n, std::exp(CLxHatRate * tau), CLxMeniscus, CLxBottom,
                          CLxHatRate >= 0, CLxS, CLxD, W);
  // CLpCOld needs no copy: the next step takes its start from CLpC before anything reads it.
  CLpHatR[1] = CLxMeniscus;
  CLpHatR[n] = CLxBottom;
  CLxHatResetTime = CLxT;
}

void CLammIdeal::UpdateGridRadii() {
  if (!CLbArraysAllocated || !CLpHatR) return;
  const double E = std::exp(CLxHatRate * (CLxT - CLxHatResetTime));
  for (int i = 2; i <= CLnGrid - 1; ++i) CLpR[i] = CLpHatR[i] * E;
}

double CLammIdeal::TotalAmountMovingHat() {
  const double tau = CLxT - CLxHatResetTime;
  SetHatEndpoints(tau);
  const double E = std::exp(CLxHatRate * tau);
  double sum = 0;
  for (int i = 1; i <= CLnGrid; ++i) sum += HatNodeWeight(i) * CLpC[i];
  return kSectorVolume * E * E * sum;
}

void CLammIdeal::LimitPileUp() {
  if (CLxD > 2e-8) return;
  const int n = CLnGrid;
  double* c = CLpC;
  if (CLxS > 0) {
    if (std::fabs(c[n]) >= 1e30)
      for (int i = n; i >= std::max(1, n - 20); --i)
        if (std::fabs(c[i]) > 1e35) c[i] *= 0.1;
  } else if (CLxS < 0) {
    if (std::fabs(c[1]) >= 1e15)
      for (int i = 1; i <= std::min(20, n); ++i)
        if (std::fabs(c[i]) > 1e15) c[i] *= 0.1;
  }
}

// ---- stop rules and step clamps shared with the static engine ---------------------------------

void CLammIdeal::InitDepletionStop() {
  const int n = CLnGrid;
  if (CLxS > 0) {
    CLnDepletionIndex = n;
    for (int i = 1; i <= n; ++i)
      if (CLpR[i] > CLxRightFitLimit) {
        CLnDepletionIndex = i;
        break;
      }
  } else if (CLxS < 0) {
    for (int i = 1; i <= n && CLpR[i] <= CLxLeftFitLimit; ++i) CLnDepletionIndex = i;
  }
  if (CLnDepletionIndex < 1 || CLnDepletionIndex > n) CLnDepletionIndex = 1;
  CLxDepletionLevel = static_cast<float>(CLxDepletionFraction * CLpC[CLnDepletionIndex]);
  CLbStoppedEarly = false;
}

bool CLammIdeal::EquilibriumReached(double prev, double change) {
  // The stop that every Lamm solution shares (lamm/equilibrium_stop.h): a scan after the stop, which
  // gets the final profile, is within CLxEquilibriumDistance of where the run would have gone.
  const bool reached = EquilibriumStopReached(CLQuietSteps, prev, CLxT, change / prev, CLxStopThreshold,
                                              CLxEquilibriumDistance);
  if (reached) {
    CLbStoppedEarly = true;
    CLbStoppedAtEquilibrium = true;
  }
  return reached;
}

bool CLammIdeal::DepletionReached() {
  if (CLbInhomogeneousSolvent || CLbBandLoading || CLbInitialProfile) return false;
  if (CLpC[CLnDepletionIndex] < CLxDepletionLevel || CLnLowActive > CLnDepletionIndex) {
    CLbStoppedEarly = true;
    return true;
  }
  return false;
}

double CLammIdeal::LimitStepToEvents(double dt) {
  const double t = CLxT;
  if (CLbRampOmega && CLbAccelerating && !CLbSpeedSchedule) {
    dt = std::min(dt, CLxMaxDtAccel);
    if (t + dt > CLxAccelDuration && t < CLxAccelDuration) {
      dt = CLxAccelDuration - t;
      CLbEventMark = true;
    }
  }
  if (CLbSpeedSchedule && !CLbScheduleEnded) {
    if (CLbAccelerating) {
      dt = std::min(dt, CLxMaxDtAccel);
      const double end = CLpScheduleRampEnd[CLnSpeedStep];
      if (!CLbEventMark && t + dt > end && t < end) {
        dt = end - t;
        CLbEventMark = true;
      }
    } else if (!CLbEventMark && CLnSpeedStep < CLnScheduleSteps) {
      const double next = CLpScheduleStart[CLnSpeedStep + 1];
      if (t + dt > next && t < next) {
        dt = next - t;
        CLbEventMark = true;
      }
    }
  }
  return dt;
}

// ---- the time loop ----------------------------------------------------------------------------

void CLammIdeal::AcceptStepMovingHat() {
  ++CLnSteps;
  CLxT += CLxDt;
  SnapToCheckTime();
  if (CLnDampedSteps > 0) --CLnDampedSteps;
  if (CLxT >= CLxAccelDuration && CLbAccelerating) {
    CLxOmegaStep = StepOmega(CLxT, CLxDt);
    UpdateHatSpeed();
    CLbAccelerating = false;
    MarkDiscontinuity();
  }
  if (CLbSpeedSchedule && !CLbScheduleEnded) {
    const int speedStep = CLnSpeedStep;
    const bool wasAccelerating = CLbAccelerating;
    if (CLbAccelerating) {
      CLxOmegaStep = StepOmega(CLxT, CLxDt);
      UpdateHatSpeed();
    }
    UpdateSpeedStep(CLxT);
    if (CLnSpeedStep != speedStep || wasAccelerating != CLbAccelerating) MarkDiscontinuity();
  }
  if (CLbTrackTotalAmount) CLxTotalAmount = TotalAmountMovingHat();
}

double CLammIdeal::StepMovingHat() {
  CLbEventMark = false;
  const double T = CLxHatPeriod;
  double dt;
  if (!CLbHatPeriodMode) {
    dt = std::min(CLxHatDt, StartStepMovingHat());
    if (std::fabs(CLxT - CLxHatResetTime - T) < 1e-10) ShiftHatGrid();
    if (CLxT + dt > CLxHatResetTime + T) dt = CLxHatResetTime + T - CLxT;
    dt = LimitStepToEvents(dt);
    if (CLbOutputDue && CLxT + dt > CLxNextCheckTime) {
      CLbOutputDue = false;
      dt = CLxNextCheckTime - CLxT;
    }
    if (!std::isfinite(dt)) {  // a rate that is not a number: no time can be stepped
      CLnGridError = 1;
      return 0;
    }
    if (dt <= 0) {
      CLxDt = 1;
      return 1;
    }
    const bool first = CLnSteps == 0;
    KeepStepStartMovingHat();
    AdvanceMovingHat(dt);
    CLxDt = dt;
    AcceptStepMovingHat();
    return first ? dt : 1;
  }

  const double t = CLxT, periodEnd = CLxHatResetTime + T;
  auto toCheck = [this, t](double d) {
    return CLbOutputDue && t + d > CLxNextCheckTime ? CLxNextCheckTime - t : d;
  };
  if (CLbOutputDue && t + CLxDt > CLxNextCheckTime && CLxNextCheckTime <= periodEnd) {
    dt = CLnSteps <= 1 ? 1.0 : CLxNextCheckTime - t;
    dt = LimitStepToEvents(dt);
    if (CLbOutputDue && t + dt > CLxNextCheckTime) {
      CLbOutputDue = false;
      dt = CLxNextCheckTime - t;
    }
    if (CLxNextCheckTime - t == dt) {
      CLbOutputDue = false;
    }
    // A scan during the start does not end it: the steps after it keep growing from the start
    // step, as the young profile near the meniscus needs, instead of one jump to the period's end.
    CLbHatToBoundary = !CLbHatStart;
    CLbHatFirst = CLbHatFullPeriod = false;
  } else if (CLbHatStart) {
    // The start: steps from the start step, doubling, until the next would reach past half the
    // rest of the period; then to the period's end.
    CLbHatFullPeriod = false;
    CLbHatFirst = false;
    dt = StartStepMovingHat();
    if (dt >= T) {
      CLbHatStart = false;
      CLbHatToBoundary = true;
    }
    dt = std::min(dt, periodEnd - t);
    dt = LimitStepToEvents(dt);
    // The start steps double: one may reach past a scan that the last step length did not.  It
    // lands on the scan, so that the scan shows the profile at its own time.
    if (CLbOutputDue && t + dt > CLxNextCheckTime) {
      CLbOutputDue = false;
      dt = CLxNextCheckTime - t;
    }
  } else if (CLbHatToBoundary || CLbHatAtBoundary) {
    const bool toBoundary = CLbHatToBoundary;
    CLbHatToBoundary = false;
    CLbHatAtBoundary = toBoundary;
    CLbHatFullPeriod = !toBoundary;
    const double wanted = toBoundary ? periodEnd - t : T;
    dt = LimitStepToEvents(toCheck(wanted));
    if (dt != wanted) {
      CLbHatToBoundary = true;
      CLbHatAtBoundary = CLbHatFullPeriod = false;
    }
  } else {
    dt = CLxDt;
  }

  if (!std::isfinite(dt)) {
    CLnGridError = 1;
    return 0;
  }
  if (dt <= 0) {
    CLxDt = 1;
    return 1;
  }
  const double tauStart = t - CLxHatResetTime;
  KeepStepStartMovingHat();
  AdvanceMovingHat(dt);
  // A negative value at the end the material leaves is halved away, or moved to its neighbour.
  const int n = CLnGrid;
  const int watched = CLxS < 0 ? n : 1;
  const int neighbour = CLxS < 0 ? n - 1 : 2;
  while (!CLnSingular && CLpC[watched] < -0.001) {
    CLbHatFullPeriod = false;
    CLbHatToBoundary = true;
    if (0.5 * dt <= 0.1) {
      // The profile is that of the step just made: the step keeps its length, so that the time
      // stays the profile's own.
      SetHatEndpoints(tauStart);
      const double ww = HatNodeWeight(watched), wn = HatNodeWeight(neighbour);
      CLpC[neighbour] += ww * CLpC[watched] / wn;
      CLpCOld[neighbour] = CLpC[neighbour];
      CLpC[watched] = CLpCOld[watched] = 0;
      break;
    }
    dt *= 0.5;
    AdvanceMovingHat(dt);
  }
  CLxDt = dt;
  AcceptStepMovingHat();
  if (CLbHatFullPeriod || std::fabs(CLxT - CLxHatResetTime - T) < 1e-10) ShiftHatGrid();
  return 1;
}

void CLammIdeal::KeepStepStartMovingHat() {
  // The step writes every value of the new profile: the arrays trade places instead of copying.
  std::swap(CLpC, CLpCOld);
}

double CLammIdeal::StartStepMovingHat() {
  // Steps grow from the start step, at most doubling, and stay a part of the time elapsed: the
  // early profile changes on the time scale of its own age.
  const double elapsed = CLxT - CLxStartTime;
  const double dt = std::min(CLxHatStartDt, std::max(CLxHatFirstDt, kElapsedFraction * elapsed));
  CLxHatStartDt = 2 * dt;
  return dt;
}

void CLammIdeal::SolveMovingHat() {
  CLbFixedDt = true;
  if (!CLbArraysAllocated) return;
  if (CLbAutoSGrid) CLxAutoSGridValue = CLbInhomogeneousSolvent ? SolventCorrectedS(CLxS) : CLxS;
  if (std::fabs(CLxAutoSGridValue) < 1 && CLxDtMaxIncrease >= 1) CLxDtMaxIncrease = 0.1;
  CLnSingular = CLnGridError = 0;
  CLnLowActive = 1;
  if (CLbInhomogeneousSolvent) {
    InitHatGrid();
    InitSolventFactors(CLpHatR);
  }
  BuildHatMatrices();
  CLxDt = 1;
  if (CLbSedimentingCosolute && CLbInhomogeneousSolvent && !StartCosolute()) return;
  const double T = CLxHatPeriod;
  CLxHatDt = CLxAutoSGridValue == 0 ? CLxDtMaxIncrease : CLxDtMaxIncrease * T;
  CLHatPeriodStep.Clear();
  CLHatLanes.Reserve(CLnGrid);
  CLHatWideLanes.Reserve(CLnGrid);
  if (CLxHatDt >= T) {
    CLxHatDt = T;
    PrepareHatPeriodStep();
    CLbHatPeriodMode = CLbHatStart = true;
  } else {
    CLbHatPeriodMode = CLbHatFullPeriod = false;
  }
  CLbHatFirst = true;
  CLbHatToBoundary = CLbHatAtBoundary = false;
  // The first step is a small part of the time in which the depleted layer at the meniscus (the
  // bottom for flotation) forms, D/(omega^2 s r)^2, and made fully implicit, as is the next.
  {
    const double v = std::fabs(CLxSpeciesRate) * (CLxS < 0 ? CLxBottom : CLxMeniscus);
    CLxHatStartDt = std::min(1.0, T);
    if (v > 0) CLxHatStartDt = std::min(CLxHatStartDt, std::max(1e-3, kStartStepFraction * CLxD / (v * v)));
    CLxHatFirstDt = CLxHatStartDt;
  }
  MarkDiscontinuity();
  InitDepletionStop();
  CLQuietSteps.Reset();
  while (CLbRunning && !CLnSingular && !CLnGridError) {
    const double prev = CLxDt;
    if (CosoluteActive()) CLxCosoluteTime = CLxT;
    CLxStepChange = static_cast<float>(StepMovingHat());
    const double change = CLxStepChange;
    // A failed step ends the run; its time and profile are not output.
    if (CLnSingular || CLnGridError) break;
    // The solvent factors follow in the next step, at its middle.
    if (CosoluteActive()) StepCosolute();
    CLEachIterationOutput(change);
    if (DepletionReached()) CLbRunning = false;
    if (EquilibriumReached(prev, change)) CLbRunning = false;
  }
}
