// The static-grid engine: linear finite elements on the fixed grid CLpR, Crank-Nicolson steps with
// an adaptive length that keeps the relative change per step within a window, and a window of
// active nodes: the depleted region at the meniscus is dropped from the solve and, with the
// back-diffusion shut-off, the region near the bottom that the boundary has not reached is filled
// with the radially diluted plateau.  The factorisation of the step matrix is reused while the
// step length and the matrices stay the same, so a typical step costs one product and one
// substitution over the window.

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lamm/band_solves.h"
#include "lamm/claverie_rows.h"
#include "lamm/claverie_step_passes.h"
#include "lamm/lamm_ideal.h"
#include "lamm/run_guard.h"
#include "lamm/sector_integrals.h"
#include "numerics/globals.h"
#include "platform/core/error_box.h"

namespace {
constexpr double kSectorVolume = 1.2 * 0.03490658503988659;  // 1.2 cm path, 2 degree sector
// The first step: this part of the time in which the depleted layer at the meniscus forms.
constexpr double kStartStepFraction = 0.005;
// Until this many times the time elapsed exceeds the run's duration, the step errors are allowed
// by the logarithm of the time rather than in proportion to it.
constexpr double kEarlyTimeFactor = 4;
// A step keeps its length until the error estimate allows this much more.
constexpr double kStepGrowthThreshold = 1.25;
// The "points per sigma" at which CLxStepErrorTolerance is the allowance of the time steps.
constexpr double kReferencePointsPerWidth = 6;

bool wideRows = true;

}  // namespace

#if defined(__x86_64__)
bool claverie_rows::HasAvx() {
  static const bool has = __builtin_cpu_supports("avx");
  return wideRows && has;
}
#endif

namespace {
#if defined(__x86_64__)
using claverie_rows::HasAvx;

// Rows from..n-1 of the right-hand side four at a time, without fused multiply-adds: each lane
// does a row's three products and two sums in the scalar loop's order, so each row is the same
// bits.  Returns the first row left to the scalar loop.
__attribute__((target("avx"))) int InnerRowsWide(const double* bSub, const double* bDiag,
                                                 const double* bSuper, const double* old, double* result,
                                                 int from, int n) {
  int i = from;
  for (; i + 3 < n; i += 4) {
    __m256d v = _mm256_mul_pd(_mm256_loadu_pd(bDiag + i), _mm256_loadu_pd(old + i));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(bSub + i), _mm256_loadu_pd(old + i - 1)));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(bSuper + i), _mm256_loadu_pd(old + i + 1)));
    _mm256_storeu_pd(result + i, v);
  }
  return i;
}

// InnerRowsWide eight rows at a time where the processor has AVX-512: the same operations lane by
// lane, so the same bits.
__attribute__((target("avx512f"))) int InnerRowsWide8(const double* bSub, const double* bDiag,
                                                      const double* bSuper, const double* old, double* result,
                                                      int from, int n) {
  int i = from;
  for (; i + 7 < n; i += 8) {
    __m512d v = _mm512_mul_pd(_mm512_loadu_pd(bDiag + i), _mm512_loadu_pd(old + i));
    v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_loadu_pd(bSub + i), _mm512_loadu_pd(old + i - 1)));
    v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_loadu_pd(bSuper + i), _mm512_loadu_pd(old + i + 1)));
    _mm512_storeu_pd(result + i, v);
  }
  return i;
}
#endif

}  // namespace

bool SetClaverieWideRows(bool on) {
  const bool previous = wideRows;
  wideRows = on;
  return previous;
}

// ---- matrices ---------------------------------------------------------------------------------

void CLammIdeal::StaticInteriorRow(int i, int n) {
  const double omega = 2 * PI * CLxOmegaStep / 60.0;
  const double w2s = omega * omega * CLxS * 1e-13, D = CLxD;
  const int N = CLnGrid;
  if (!CLbInhomogeneousSolvent && !CLbAdaptedGridDone) {
    const double h = (CLxBottom - CLxMeniscus) / (N - 1), r = CLpR[i];
    CLpStaticMSub[i] = h * (r - h / 2) / 6;
    CLpStaticMDiag[i] = 2 * h * r / 3;
    CLpStaticMSuper[i] = h * (r + h / 2) / 6;
    CLpStaticASub[i] = w2s * (h * h / 4 + r * r / 2 - 2 * r * h / 3) + D * (r - h / 2) / h;
    CLpStaticADiag[i] = -w2s * 2 * r * h / 3 - 2 * D * r / h;
    CLpStaticASuper[i] = -w2s * (h * h / 4 + 2 * r * h / 3 + r * r / 2) + D * (r + h / 2) / h;
    return;
  }
  if (!CLbInhomogeneousSolvent && i > 1 && i < n) {
    // The row's integrals from its two elements at once (the bits of the entry-by-entry sums).
    const SectorRowIntegrals row = SectorInteriorRow(CLpR, i);
    CLpStaticMSub[i] = row.mass[0];
    CLpStaticMDiag[i] = row.mass[1];
    CLpStaticMSuper[i] = row.mass[2];
    CLpStaticASub[i] = w2s * row.sedimentation[0] - D * row.stiffness[0];
    CLpStaticADiag[i] = w2s * row.sedimentation[1] - D * row.stiffness[1];
    CLpStaticASuper[i] = w2s * row.sedimentation[2] - D * row.stiffness[2];
    return;
  }
  double* msub = CLpStaticMSub;
  double* adiag = CLpStaticADiag;
  for (int j = i - 1; j <= i + 1; ++j) {
    const double mass = StaticMass(i, j, n);
    const double transport = CLbInhomogeneousSolvent
                                 ? w2s * VarSedimentation(i, j, CLpR, n) - D * VarStiffness(i, j, CLpR, n)
                                 : w2s * StaticSedimentation(i, j, n) - D * StaticStiffness(i, j, n);
    if (j < i) {
      msub[i] = mass;
      CLpStaticASub[i] = transport;
    } else if (j == i) {
      CLpStaticMDiag[i] = mass;
      adiag[i] = transport;
    } else {
      CLpStaticMSuper[i] = mass;
      CLpStaticASuper[i] = transport;
    }
  }
}

void CLammIdeal::StaticEndRow(int n) {
  const double omega = 2 * PI * CLxOmegaStep / 60.0;
  const double w2s = omega * omega * CLxS * 1e-13, D = CLxD;
  const int N = CLnGrid;
  const double* r = CLpR;
  if (!CLbInhomogeneousSolvent && !CLbAdaptedGridDone) {
    const double h = (CLxBottom - CLxMeniscus) / (N - 1), rn = r[n];
    CLpStaticMSub[n] = h * (rn - h / 2) / 6;
    CLpStaticMDiag[n] = h * (rn - h / 4) / 3;
    CLpStaticASub[n] = w2s * (h * h / 4 + rn * rn / 2 - 2 * rn * h / 3) + D * (rn - h / 2) / h;
    CLpStaticADiag[n] = w2s * (h * h / 12 + rn * rn / 2 - rn * h / 3) - D * (rn - h / 2) / h;
  } else {
    CLpStaticMSub[n] = StaticMass(n, n - 1, n);
    CLpStaticMDiag[n] = StaticMass(n, n, n);
    if (CLbInhomogeneousSolvent) {
      CLpStaticASub[n] = w2s * VarSedimentation(n, n - 1, CLpR, n) - D * VarStiffness(n, n - 1, CLpR, n);
      CLpStaticADiag[n] = w2s * VarSedimentation(n, n, CLpR, n) - D * VarStiffness(n, n, CLpR, n);
    } else {
      CLpStaticASub[n] = w2s * StaticSedimentation(n, n - 1, n) - D * StaticStiffness(n, n - 1, n);
      CLpStaticADiag[n] = w2s * StaticSedimentation(n, n, n) - D * StaticStiffness(n, n, n);
    }
  }
  CLpStaticMSuper[n] = CLpStaticASuper[n] = 0;
  if (!CLbShutOffBackDiffusion) return;
  // Material leaving through the bottom carries its flux out instead of piling up.
  if (!CLbInhomogeneousSolvent) {
    if (CLxS > 0) {
      const double hn = r[n] - r[n - 1];
      CLpStaticASub[n] += D * r[n] / hn;
      CLpStaticADiag[n] -= w2s * r[n] * r[n] + D * r[n] / hn;
    }
  } else if (CLxS > 0) {
    const double diff = VarShutOffDiffusion(CLpR, n);
    CLpStaticASub[n] += D * diff;
    CLpStaticADiag[n] -= D * diff + w2s * VarShutOffSedimentation(CLpR, n);
  } else if (CLxS < 0) {
    ErrorBox("CLbShutOffBackDiffusion for flotation with inhomogeneous solvent not implemented", 0);
  }
}

void CLammIdeal::BuildStaticMatrices(int n) {
  const int N = CLnGrid;
  if (n > N) n = N;
  const double omega = 2 * PI * CLxOmegaStep / 60.0;
  const double w2s = omega * omega * CLxS * 1e-13, D = CLxD;
  if (CLbRampOmega || CLbSpeedSchedule) CLxPlateauRate = w2s;
  const double* r = CLpR;
  // Row 1.
  if (!CLbInhomogeneousSolvent && !CLbAdaptedGridDone) {
    const double h = (CLxBottom - CLxMeniscus) / (N - 1), r1 = r[1];
    CLpStaticMDiag[1] = h * (r1 + h / 4) / 3;
    CLpStaticMSuper[1] = h * (r1 + h / 2) / 6;
    CLpStaticADiag[1] = -w2s * (h * h / 12 + r1 * h / 3 + r1 * r1 / 2) - D * (r1 + h / 2) / h;
    CLpStaticASuper[1] = -w2s * (h * h / 4 + 2 * r1 * h / 3 + r1 * r1 / 2) + D * (r1 + h / 2) / h;
  } else {
    CLpStaticMDiag[1] = StaticMass(1, 1, n);
    CLpStaticMSuper[1] = StaticMass(1, 2, n);
    if (CLbInhomogeneousSolvent) {
      CLpStaticADiag[1] = w2s * VarSedimentation(1, 1, CLpR, n) - D * VarStiffness(1, 1, CLpR, n);
      CLpStaticASuper[1] = w2s * VarSedimentation(1, 2, CLpR, n) - D * VarStiffness(1, 2, CLpR, n);
    } else {
      CLpStaticADiag[1] = w2s * StaticSedimentation(1, 1, n) - D * StaticStiffness(1, 1, n);
      CLpStaticASuper[1] = w2s * StaticSedimentation(1, 2, n) - D * StaticStiffness(1, 2, n);
    }
  }
  CLpStaticMSub[1] = CLpStaticASub[1] = 0;
  for (int i = 2; i < n; ++i) StaticInteriorRow(i, n);
  StaticEndRow(n);
  if (CLbShutOffBackDiffusion && !CLbInhomogeneousSolvent && CLxS < 0) {
    const double h1 = r[2] - r[1];
    CLpStaticASuper[1] += D * r[1] / h1;
    CLpStaticADiag[1] += w2s * r[1] * r[1] - D * r[1] / h1;
  }
  CLnMatrixSize = CLnMatrixSizeMax = n;
  CLbMatricesRebuilt = true;
}

void CLammIdeal::RebuildStaticTransport(int n) {
  const int N = CLnGrid;
  if (n > N) n = N;
  // The element sums below hold for the window cut at n as BuildStaticMatrices cuts it; the bottom
  // shut-off's extra terms and the homogeneous solvent take the full build.
  if (!CLbInhomogeneousSolvent || CLbShutOffBackDiffusion || n < 2 || n != CLnMatrixSize ||
      CLnStaticElementGrid != N || !CLpViscosityFactor || !CLpBuoyancyFactor) {
    BuildStaticMatrices(n);
    return;
  }
  const double omega = 2 * PI * CLxOmegaStep / 60.0;
  const double w2s = omega * omega * CLxS * 1e-13, D = CLxD;
  if (CLbRampOmega || CLbSpeedSchedule) CLxPlateauRate = w2s;
  const double* kappa = CLpViscosityFactor;
  const double* sigma = CLpBuoyancyFactor;
  double* aSub = CLpStaticASub;
  double* aDiag = CLpStaticADiag;
  double* aSuper = CLpStaticASuper;
  aSub[1] = 0;
  aDiag[1] = 0;
  for (int k = 1; k < n; ++k) {
    const double* g = &CLpStaticElementGeometry[static_cast<size_t>(kStaticElementTerms) * k];
    const double ka = kappa[k], kb = kappa[k + 1], sa = sigma[k], sb = sigma[k + 1];
    // Stiffness: +e on the element's diagonal, -e off it.
    const double e = ka * g[0] + kb * g[1];
    // Sedimentation, kappa sigma = p phi_a^2 + q phi_a phi_b + u phi_b^2, against phi_a (s0) and
    // phi_b (s1); the row's slope gives -1/h (left node) or +1/h (right node).
    const double p = ka * sa, q = ka * sb + kb * sa, u = kb * sb;
    const double s0 = p * g[2] + q * g[3] + u * g[4];
    const double s1 = p * g[3] + q * g[4] + u * g[5];
    aDiag[k] += -w2s * s0 - D * e;
    aSuper[k] = -w2s * s1 + D * e;
    aSub[k + 1] = w2s * s0 + D * e;
    aDiag[k + 1] = w2s * s1 - D * e;
  }
  aSuper[n] = 0;
  CLnMatrixSizeMax = n;
  CLbMatricesRebuilt = true;
}

void CLammIdeal::ResizeStaticMatrices(int n) {
  if (n > CLnGrid) n = CLnGrid;
  if (n == CLnMatrixSize) return;
  CLbMatricesRebuilt = true;
  if (n > CLnMatrixSizeMax) {
    BuildStaticMatrices(n);
    return;
  }
  const int old = CLnMatrixSize;
  for (int i = std::max(2, old - 1); i <= old && i < n; ++i) StaticInteriorRow(i, n);
  if (n - 1 >= 2) StaticInteriorRow(n - 1, n);
  StaticEndRow(n);
  CLnMatrixSize = n;
}

void CLammIdeal::FormClaverieSystem(double dt, int n) {
  PrepareStaticFactorSlots();
  const StaticFactorSlot& slot = CLStaticFactors[CLnStaticFactorSlot];
  const ConstBandTriple mass{CLpStaticMSub, CLpStaticMDiag, CLpStaticMSuper};
  const ConstBandTriple transport{CLpStaticASub, CLpStaticADiag, CLpStaticASuper};
  const BandTriple left{CLpLeftSub, CLpLeftDiag, CLpLeftSuper}, right{slot.bSub, slot.bDiag, slot.bSuper};
  CrankNicolsonBands(mass, transport, dt, left, right, std::min(n, CLnGrid));
}

void CLammIdeal::PrepareStaticFactorSlots() {
  const int N = CLnGrid;
  if (N == CLnStaticFactorGrid && !CLpStaticFactorBlock.empty()) return;
  constexpr int kSlotArrays = 12;
  // Each array readable 32 rows past the grid: the layout of a half block reads there.
  const std::size_t stride = static_cast<std::size_t>(std::max(N, 0)) + 1 + 32;
  const std::size_t blocks32 = static_cast<std::size_t>(std::max(N, 0)) / 32 + 1;
  const std::size_t perSlot =
      stride * kSlotArrays + blocks32 * (claverie_rows::kWide32ForwardBlock + claverie_rows::kWide32BackBlock);
  CLpStaticFactorBlock.assign(perSlot * 2, 0.0);
  double* p = CLpStaticFactorBlock.data();
  for (StaticFactorSlot& slot : CLStaticFactors) {
    double** arrays[kSlotArrays] = {&slot.bSub,   &slot.bDiag, &slot.bSuper, &slot.inv,
                                    &slot.subInv, &slot.gam,   &slot.fwd2,   &slot.fwd3,
                                    &slot.fwd4,   &slot.back2, &slot.back3,  &slot.back4};
    for (double** a : arrays) {
      *a = p;
      p += stride;
    }
    slot.wide32Fwd = p;
    p += blocks32 * claverie_rows::kWide32ForwardBlock;
    slot.wide32Back = p;
    p += blocks32 * claverie_rows::kWide32BackBlock;
    slot.wide32Halves = 0;
    slot.dt = 0;
  }
  CLnStaticFactorSlot = 0;
  CLnStaticFactorGrid = N;
}

void CLammIdeal::ClaverieRightHandSide(const double* bSub, const double* bDiag, const double* bSuper,
                                       const double* old, double* result, int n) {
  const int lo = CLnLowActive;
  int first = 1;
  if (lo >= 4) {
    std::fill(result + 1, result + lo - 1, 0.0);
    first = lo - 1;
  }
  if (n == 1) {
    result[1] = bDiag[1] * old[1];
    return;
  }
  // The end rows apart, so that the inner rows run without tests (and in vector registers); every
  // row sums its terms in the same order as before.
  int from = first;
  if (from == 1) {
    result[1] = bDiag[1] * old[1] + bSuper[1] * old[2];
    from = 2;
  }
#if defined(__x86_64__)
  if (claverie_rows::HasFactorAvx512()) from = InnerRowsWide8(bSub, bDiag, bSuper, old, result, from, n);
  if (HasAvx()) from = InnerRowsWide(bSub, bDiag, bSuper, old, result, from, n);
#endif
  for (int i = from; i < n; ++i) {
    double v = bDiag[i] * old[i];
    v += bSub[i] * old[i - 1];
    v += bSuper[i] * old[i + 1];
    result[i] = v;
  }
  if (n >= from) result[n] = bDiag[n] * old[n] + bSub[n] * old[n - 1];
}

// ---- one step ---------------------------------------------------------------------------------

void CLammIdeal::AdvanceClaverie(double dt) {
  const int n = CLnHighActive, lo = CLnLowActive, N = CLnGrid;
  double* c = CLpC;
  if ((CLbRampOmega || CLbSpeedSchedule) && CLbAccelerating) {
    CLxOmegaStep = StepOmega(CLxT, dt);
    BuildStaticMatrices(n);
  }
  if (n != CLnMatrixSize) ResizeStaticMatrices(n);
  PrepareStaticFactorSlots();
  // A factorisation serves while the matrices stay as they were; either of the two kept serves a
  // step of its length.
  StaticFactorSlot* slots = CLStaticFactors;
  if (CLbMatricesChanged || CLbAccelerating || CLbMatricesRebuilt) slots[0].dt = slots[1].dt = 0;
  bool refactor = false;
  if (dt != slots[CLnStaticFactorSlot].dt) {
    CLnStaticFactorSlot = 1 - CLnStaticFactorSlot;
    if (dt != slots[CLnStaticFactorSlot].dt) {
      // The new factorisation replaces the one used longer ago.
      refactor = true;
      ++CLnFactorisations;
      slots[CLnStaticFactorSlot].dt = dt;
      CLbMatricesChanged = false;
      FormClaverieSystem(dt, n);
    }
  }
  CLxFactorDt = dt;
  const StaticFactorSlot& slot = slots[CLnStaticFactorSlot];
  // A damped step is two fully implicit half steps, (M - dt/2 A) c' = M c: the same left matrix as
  // the Crank-Nicolson step of length dt, so the factorisation serves both.
  const bool damped = CLnDampedSteps > 0;
  const double* bSub = damped ? CLpStaticMSub : slot.bSub;
  const double* bDiag = damped ? CLpStaticMDiag : slot.bDiag;
  const double* bSuper = damped ? CLpStaticMSuper : slot.bSuper;
  if (refactor) {
    ClaverieRightHandSide(bSub, bDiag, bSuper, CLpCOld, CLpRhs, n);
    tridagClaverie(CLpLeftSub, CLpLeftDiag, CLpLeftSuper, CLpRhs, c, n);
    CLbMatricesRebuilt = false;
  } else {
    SolveFactoredClaverieFrom(bSub, bDiag, bSuper, CLpCOld, c, n);
  }
  if (damped && !CLnSingular) {
    ClaverieRightHandSide(CLpStaticMSub, CLpStaticMDiag, CLpStaticMSuper, c, CLpRhs, n);
    SolveFactoredClaverie(CLpRhs, c, n);
  }
  if (!CLnSingular && lo > 3 && lo + 3 <= n) {
    const double mean5 = 0.2 * (c[lo - 1] + c[lo] + c[lo + 1] + c[lo + 2] + c[lo + 3]);
    if (static_cast<float>(mean5) >= static_cast<float>(10 * CLxTruncateLevel)) {
      CLnSingular = 1;
    } else if ((c[lo] - mean5) * (c[lo - 1] - mean5) < 0 && (c[lo + 1] - mean5) * (c[lo] - mean5) != 0) {
      // A wiggle at the lower edge of the window is smoothed, keeping the sum of the five values.
      static const double kShape[5] = {5.0 / 27, 10.0 / 27, 20.0 / 27, 40.0 / 27, 60.0 / 27};
      for (int k = 0; k < 5; ++k) c[lo - 1 + k] = kShape[k] * mean5;
    }
  }
  if (!CLnSingular) {
    if (n < N) {
      const double plateau = std::exp(-2 * CLxPlateauRate * dt) * CLxPlateauC;
      std::fill(c + n + 1, c + N + 1, plateau);
    }
  } else {
    std::copy(CLpCOld + 1, CLpCOld + N + 1, c + 1);
  }
}

double CLammIdeal::RelativeChangeClaverie() { return RelativeChangeClaverie(-1); }

double CLammIdeal::RelativeChangeClaverie(double largest, const claverie_passes::StepSweep* swept) {
  using claverie_passes::ChangeOfRow;
  const int lo = CLnLowActive, hi = CLnHighActive;
  const double* c = CLpC;
  const double* old = CLpCOld;
  double cmax = largest < 0 ? claverie_passes::LargestValue(c, lo, hi) : largest;
  if (CLbInhomogeneousSolvent && cmax < CLxDepletionLevel) return 0;
  cmax = std::max(cmax, CLxC1Start);
  const double ref = 1e-4 * cmax;
  CLxChangeRef = ref;
  double change = (c[hi] > ref && old[hi] >= ref) ? std::fabs((c[hi] - old[hi]) / old[hi]) : 0.0;
  const bool negativeStops = NegativeValuesStopSteps();
#if defined(__x86_64__)
  if (HasAvx()) {
    // The loop below stops at the first row from the top that is below the negative limit: with
    // any such row the result is that, whichever it is; with none it is the change of every row.
    if (negativeStops && claverie_passes::AnyBelow(c, -CLxTruncateLevel, lo, hi - 1)) {
      ++CLnStepRetries;
      return 2 * CLxDtMaxIncrease;
    }
    double largest = 0;
    if (swept && swept->used) {
      const int found = claverie_passes::LargestChangeFromMarks(c, old, ref, change, lo, hi, &CLnChangeRow,
                                                                &largest, swept->rows);
      if (found > 0) return largest;
      if (found == 0) return claverie_passes::LargestChangeWide(c, old, ref, change, lo, hi);
    }
    if (claverie_passes::LargestChangeAsMaximum(c, old, ref, change, lo, hi, &CLnChangeRow, &largest))
      return largest;
    return claverie_passes::LargestChangeWide(c, old, ref, change, lo, hi);
  }
#endif
  for (int i = hi - 1; i >= lo; --i) {
    if (negativeStops && c[i] < -CLxTruncateLevel) {
      ++CLnStepRetries;
      return 2 * CLxDtMaxIncrease;
    }
    ChangeOfRow(c, old, ref, i, change);
  }
  return change;
}

bool CLammIdeal::SweepStepClaverie(double dt, int boundFrom, int boundTo, claverie_passes::StepSweep& sweep,
                                   bool change) {
  using namespace claverie_passes;
  const int lo = CLnLowActive, hi = CLnHighActive;
  const double* c = CLpC;
  const double* old = CLpCOld;
  SweepRows& r = sweep.rows;
  // Every field set one by one (a copy of a cleared value would be a string operation per step).
  r.c = c;
  r.old = old;
  r.cm1 = CLpCHist1;
  r.cm2 = CLpCHist2;
  r.lo = lo;
  r.hi = hi;
  r.change = r.third = false;
  r.refLow = r.refHigh = r.threshold = 0;
  r.near = nullptr;
  r.thirdLo = 1;
  r.thirdHi = 0;
  r.a = r.b = r.d = r.e = r.f = r.g = 0;
  // The rows that may set the relative change, for a reference level near the last step's (the
  // largest value changes by about the relative change in a step; RelativeChangeClaverie looks
  // at all rows when the level falls outside) and never below the loading's.
  if (change && !NegativeValuesStopSteps() && CLxChangeRef > 0 && hi > lo) {
    r.change = true;
    r.refLow = std::max(1e-4 * CLxC1Start, (1 - 0x1p-5) * CLxChangeRef);
    r.refHigh = std::max(r.refLow, (1 + 0x1p-5) * CLxChangeRef);
    // A guess of the change no larger than LargestChangeAsMaximum's for any level up to refHigh:
    // row hi's part and the last change's row, where they count for every such level.
    double guess = 0;
    if (c[hi] > r.refHigh && old[hi] >= r.refHigh) {
      const double q = std::fabs((c[hi] - old[hi]) / old[hi]);
      if (q <= 0x1p+1000) guess = q;
    }
    const int g = CLnChangeRow;
    if (g >= lo && g <= hi - 1 && old[g] > r.refHigh) {
      const double q = std::fabs((c[g] - old[g]) / old[g]);
      if (q <= 0x1p+1000) guess = std::max(guess, q);
    }
    r.threshold = guess * (1 - 0x1p-48);
    const std::size_t bytes = static_cast<std::size_t>(NearBytes(lo, hi));
    if (CLvChangeMarks.size() < bytes) CLvChangeMarks.resize(bytes);
    r.near = CLvChangeMarks.data();
  }
  // The third difference of the step once accepted: rows inside the window in the sweep, the few
  // below it (a window that starts within the first rows) one by one.
  sweep.t1 = SnappedTime(CLxT + dt);
  sweep.dt = dt;
  sweep.from = ErrorRowsFrom();
  sweep.to = hi;
  sweep.historyTime = CLxHistT1;
  ThirdDifferenceRows t{};
  int thirdLo = 0, thirdHi = -1;
  sweep.third = ThirdDifferenceSetup(sweep.t1, dt, sweep.from, sweep.to, t, thirdLo, thirdHi);
  double outside = 0;
  if (sweep.third) {
    r.third = true;
    r.thirdLo = std::max(thirdLo, lo);
    r.thirdHi = std::min(thirdHi, hi);
    r.a = t.a;
    r.b = t.b;
    r.d = t.d;
    r.e = t.e;
    r.f = t.f;
    r.g = t.g;
    if (thirdLo < lo) outside = LargestThirdDifference(t, thirdLo, std::min(thirdHi, lo - 1));
    if (thirdHi > hi)
      outside = std::max(outside, LargestThirdDifference(t, std::max(thirdLo, hi + 1), thirdHi));
  }
  sweep.result = SweepStepRows(r);
  sweep.result.worst = std::max(sweep.result.worst, outside);
  sweep.used = true;
  return sweep.result.within && RowsWithinBound(c, boundFrom, std::min(boundTo, lo - 1)) &&
         RowsWithinBound(c, std::max(boundFrom, hi + 1), boundTo);
}

double CLammIdeal::ClaverieMaxDt() const {
  if (CLbFixedInitialDt) return CLxFixedInitialDt;
  if (CLxS == 0) return 1000;
  // A floating species gets the limit of the one that sediments as fast (s itself would make it
  // negative, that is always the lowest limit).
  double dt = 0.5 * CLxOmegaStep * CLxOmegaStep * CLxD / std::fabs(CLxS);
  if (dt > 1000) dt = 1000;
  if (dt < 10) dt = 10;
  return dt;
}

double RetriedStepLength(const CLammIdeal& o, double dt, double change, double maxDt, double& prevDt,
                         int& retries) {
  const double target = change != 0 ? (o.CLxDtWindowHigh / change) * dt : 0.0;
  const double base = dt / o.CLxStepFactorA;
  prevDt = dt;
  dt = (target - base) * o.CLxStepFactorB + base;
  if (dt >= 0.8 * prevDt && dt <= 1.2 * prevDt) dt *= 0.5;
  if (dt > 10 * prevDt) dt = 10 * prevDt;
  if (dt > maxDt) dt = maxDt;
  if (dt < 1e-15) {
    dt = 1e-15;
    ++retries;
  }
  if (dt < 0.1 * prevDt) dt = 0.1 * prevDt;
  return dt;
}

double GrownStepLength(const CLammIdeal& o, double dt, double change, double maxDt, double& prevDt) {
  if (change == 0) return 10 * dt;
  if (change >= o.CLxDtWindowLow) return dt;
  const double target = (o.CLxDtWindowHigh / change) * dt;
  const double base = dt * o.CLxStepFactorA;
  prevDt = dt;
  dt = (target - base) * o.CLxStepFactorB + base;
  if (dt >= 0.9 * prevDt && dt <= 1.1 * prevDt) dt *= 2;
  if (dt > 10 * prevDt) dt = 10 * prevDt;
  if (dt > maxDt) dt = maxDt;
  if (dt < 1e-15) dt = 1e-15;
  if (dt < 0.1 * prevDt) dt = 0.1 * prevDt;
  return dt;
}

double CLammIdeal::RetryStepLength(double dt, double change) {
  return RetriedStepLength(*this, dt, change, CLxMaxDt, CLxPrevDt, CLnStepRetries);
}

double CLammIdeal::NextStepLength(double dt, double change) {
  return GrownStepLength(*this, dt, change, CLxMaxDt, CLxPrevDt);
}

void CLammIdeal::MarkDiscontinuity() {
  CLnDampedSteps = kDampedSteps;
  ResetStepHistory();
}

void CLammIdeal::ResetStepHistory() {
  CLnStepHistory = 0;
  CLxErrorStepDt = CLxLastErrorStepDt = 0;
}

bool CLammIdeal::ThirdDifferenceSetup(double t1, double dt, int from, int to,
                                      claverie_passes::ThirdDifferenceRows& rows, int& lo, int& hi) const {
  const double t0 = t1 - dt;
  if (CLnStepHistory < 2 || !(t1 > t0)) return false;
  // Third divided difference of c over t_{n-2} .. t_{n+1}: c'''/6.  Crank-Nicolson's local error
  // of a step h is h^3 c'''/12, that is h^3 f3/2.
  const double tm1 = CLxHistT1, tm2 = CLxHistT2;
  rows.c = CLpC;
  rows.c0 = CLpCOld;
  rows.cm1 = CLpCHist1;
  rows.cm2 = CLpCHist2;
  rows.a = 1 / (t1 - t0);
  rows.b = 1 / (t0 - tm1);
  rows.d = 1 / (tm1 - tm2);
  rows.e = 1 / (t1 - tm1);
  rows.f = 1 / (t0 - tm2);
  rows.g = 1 / (t1 - tm2);
  // The two rows below the window's lowest solved row do not follow in time from the ones before
  // when the edge moves: one is dropped to 0, the other then meets a zero neighbour.  Their values
  // lie near the truncation level, and a jump there, divided by the cube of the step, would
  // shrink the steps, which makes it look larger still: the moving edge would hold the run at
  // short steps for as long as it moves.  They take no part in the estimate.
  const int edge = CLnLowActive >= 4 ? CLnLowActive : 1;
  lo = std::max({from, edge, CLnHistFrom1, CLnHistFrom2});
  hi = std::min({to, CLnHistTo1, CLnHistTo2});
  return true;
}

void CLammIdeal::UpdateStepErrorEstimate(int from, int to, const claverie_passes::StepSweep* swept) {
  const double t1 = CLxT, t0 = t1 - CLxDt;
  // A sweep of the step's rows took the difference with the same times, rows and history (the
  // maximum is the same in any order); values moved after it were marked by clearing used.
  const bool sweptSame = swept && swept->used && swept->t1 == t1 && swept->dt == CLxDt &&
                         swept->from == from && swept->to == to && swept->historyTime == CLxHistT1 &&
                         swept->rows.c == CLpC && swept->rows.old == CLpCOld;
  claverie_passes::ThirdDifferenceRows rows{};
  int lo = 0, hi = -1;
  if (sweptSame ? swept->third : ThirdDifferenceSetup(t1, CLxDt, from, to, rows, lo, hi)) {
    const double worst =
        sweptSame ? swept->result.worst : claverie_passes::LargestThirdDifference(rows, lo, hi);
    // The error of the run is the sum of the local errors: each step may add its share of the
    // whole run's allowance, in proportion to its length (h^3 f3/2 <= rate h).
    // Early in a run, while the fronts at the cell ends form, the allowance goes by the logarithm
    // of the time: errors made in thin layers soon diffuse away, and the steps grow with t.
    const double elapsed = std::max(t1 - CLxStartTime, 1e-6);
    const double rate = CLxErrorAllowance / std::min(CLxErrorDuration, kEarlyTimeFactor * elapsed);
    const double estimate = worst > 0 ? std::sqrt(2 * rate / worst) : 0;
    // The estimate wavers with the lengths of the steps it is made from; the geometric mean of the
    // last two keeps the control from swinging.
    CLxErrorStepDt =
        CLxLastErrorStepDt > 0 && estimate > 0 ? std::sqrt(estimate * CLxLastErrorStepDt) : estimate;
    CLxLastErrorStepDt = estimate;
  } else {
    CLxErrorStepDt = 0;
  }
  // The step's start becomes the newest history and the oldest history's array the next step's
  // result (every step exchanges CLpC and CLpCOld before it writes CLpC whole): four arrays in
  // turn, no copy.
  double* spare = CLpCHist2;
  CLpCHist2 = CLpCHist1;
  CLpCHist1 = CLpCOld;
  CLpCOld = spare;
  CLnHistFrom2 = CLnHistFrom1;
  CLnHistTo2 = CLnHistTo1;
  CLnHistFrom1 = from;
  CLnHistTo1 = to;
  CLxHistT2 = CLxHistT1;
  CLxHistT1 = t0;
  if (CLnStepHistory < 2) ++CLnStepHistory;
}

double CLammIdeal::SnappedTime(double t) const {
  return std::fabs(t - CLxNextCheckTime) <= 1e-12 * std::max(1.0, std::fabs(CLxNextCheckTime))
             ? CLxNextCheckTime
             : t;
}

void CLammIdeal::SnapToCheckTime() { CLxT = SnappedTime(CLxT); }

void CLammIdeal::AcceptStepClaverie(const claverie_passes::StepSweep* swept) {
  ++CLnSteps;
  CLxT += CLxDt;
  SnapToCheckTime();
  if (CLnDampedSteps > 0) --CLnDampedSteps;
  UpdateStepErrorEstimate(ErrorRowsFrom(), CLnHighActive, swept);
  const int speedStep = CLnSpeedStep;
  if (CLxT >= CLxAccelDuration && CLbAccelerating) {
    CLxOmegaStep = StepOmega(CLxT, CLxDt);
    BuildStaticMatrices(CLbDynamicGradient ? CLnHighActive : CLnGrid);
    ResizeStaticMatrices(CLnHighActive);
    CLbAccelerating = false;
    MarkDiscontinuity();
  }
  if (CLbSpeedSchedule && !CLbScheduleEnded) {
    const bool wasAccelerating = CLbAccelerating;
    if (CLbAccelerating) {
      CLxOmegaStep = StepOmega(CLxT, CLxDt);
      BuildStaticMatrices(CLbDynamicGradient ? CLnHighActive : CLnGrid);
      ResizeStaticMatrices(CLnHighActive);
    }
    UpdateSpeedStep(CLxT);
    if (CLnSpeedStep != speedStep || wasAccelerating != CLbAccelerating) MarkDiscontinuity();
  }
  if (-CLxTruncateLevel < CLpC[1] && CLpC[1] < 0) FixMeniscusValue();
  if (CLbTrackTotalAmount) CLxTotalAmount = TotalAmountStatic();
}

void CLammIdeal::FixMeniscusValue() {
  if (!CLbRetryMode) return;
  double* c = CLpC;
  if (!(-CLxTruncateLevel < c[1] && c[1] < 0)) return;
  double w1, w2;
  if (!CLbAdaptedGridDone) {
    const double h = (CLxBottom - CLxMeniscus) / (CLnGrid - 1);
    w1 = h * (3 * CLpR[1] + h) / 6;
    w2 = h * CLpR[2];
  } else {
    w1 = NodeVolumeWeight(1, CLnGrid);
    w2 = NodeVolumeWeight(2, CLnGrid);
  }
  const double a = std::fabs(c[1]);
  c[1] = a;
  c[2] -= 2 * a * w1 / w2;
}

double CLammIdeal::TotalAmountStatic() {
  const int N = CLnGrid;
  const double* r = CLpR;
  const double* c = CLpC;
  double sum = 0;
  if (!CLbAdaptedGridDone) {
    const double h = (CLxBottom - CLxMeniscus) / (N - 1);
    sum = h * (3 * r[1] + h) / 6 * c[1] + h * (3 * r[N] - h) / 6 * c[N];
    for (int i = 2; i < N; ++i) sum += h * r[i] * c[i];
  } else {
    for (int i = 1; i <= N; ++i) sum += NodeVolumeWeight(i, N) * c[i];
  }
  return kSectorVolume * sum;
}

double CLammIdeal::ErrorLimitedStep(double dt, double previous) const {
  if (CLbFixedDt) return dt;
  // With an error estimate it chooses the step (the relative-change rule only rejects steps that
  // change too much); without one (start, after a discontinuity) the step at most doubles.
  if (CLxErrorStepDt > 0) {
    // A step keeps its length, and so the factorisation of its matrix, until the estimate allows
    // a quarter more.
    double next = std::min({CLxErrorStepDt, 2 * previous, CLxMaxDt});
    if (next >= previous && next < kStepGrowthThreshold * previous) next = previous;
    // The estimate shortens a step at most fourfold per step, and never below the floor: a
    // profile that is not smooth in time would otherwise drive it to nothing.
    return std::max({next, 0.25 * previous, StepFloor()});
  }
  return std::min(dt, 2 * previous);
}

double CLammIdeal::CheckTimeSlack() const {
  // A tenth of the tolerance within which an accepted step's time is snapped to the check time.
  return 1e-13 * std::max(1.0, std::fabs(CLxNextCheckTime));
}

double CLammIdeal::EqualStepsToCheckTime(double dt) const {
  // The way to the next check time is cut into equal steps no longer than dt, instead of steps of
  // dt and a short remainder: the steps keep one length, and so one factorisation, up to the check
  // time and, with evenly spaced scans, from one scan to the next.
  if (CLbFixedDt || !CLbOutputDue || CLbAccelerating || CLbEventMark) return dt;
  const double remaining = CLxNextCheckTime - CLxT;
  if (!(remaining > 0) || !(dt > 0)) return dt;
  // The same inputs give the same length (every one is compared, none is a number that fails).
  EqualStepsMemo& memo = CLEqualSteps;
  if (memo.valid && memo.t == CLxT && memo.dt == dt && memo.check == CLxNextCheckTime &&
      memo.slot0 == CLStaticFactors[0].dt && memo.slot1 == CLStaticFactors[1].dt)
    return memo.result;
  const double result = EqualStepsFromScratch(dt, remaining);
  memo = {CLxT, dt, CLxNextCheckTime, CLStaticFactors[0].dt, CLStaticFactors[1].dt, result, true};
  return result;
}

double CLammIdeal::EqualStepsFromScratch(double dt, double remaining) const {
  // A quotient that exceeds a whole number by round-off of the time only needs that many steps.
  const double steps = std::max(1.0, std::ceil(remaining / dt - 1e-9));
  if (steps > 1e9) return dt;
  const double slack = CheckTimeSlack();
  // A kept factorisation's length that reaches the check time in as many steps, to within the
  // slack, serves instead of a length that differs from it by round-off.
  for (const StaticFactorSlot& slot : CLStaticFactors)
    if (slot.dt > 0 && slot.dt <= dt && std::fabs(steps * slot.dt - remaining) <= slack) return slot.dt;
  return remaining / steps;
}

bool CLammIdeal::HeldAtStepFloor(double dt) const {
  return !CLbFixedDt && CLxErrorStepDt > 0 && CLxErrorStepDt < StepFloor() && dt <= StepFloor();
}

double CLammIdeal::StepClaverie() {
  CLbEventMark = false;
  CLbHeldAtFloor = false;
  CLxPrevDt = 1;
  double dt = CLbFixedDt ? CLxDtMaxIncrease : CLxDt;
  // A step shortened to end on an output time is followed by the length the control had chosen;
  // after a step that ended on a check time, that is the error estimate's length, also when it is
  // shorter than the step made.
  if (!CLbFixedDt && CLxNaturalDt > 0) dt = CLxNaturalDt;
  CLxNaturalDt = 0;
  const int N = CLnGrid;
  dt = LimitStepToEvents(dt);
  bool toCheck = false;
  const double natural = dt;
  dt = EqualStepsToCheckTime(dt);
  if (CLbOutputDue && CLxT + dt > CLxNextCheckTime - CheckTimeSlack()) {
    CLbOutputDue = false;
    // A kept length that ends on the check time to within the snap of the time serves as it is.
    if (std::fabs(CLxT + dt - CLxNextCheckTime) > CheckTimeSlack()) dt = CLxNextCheckTime - CLxT;
    toCheck = true;
  }
  if (!std::isfinite(dt)) {  // a rate that is not a number: no time can be stepped
    CLnGridError = 1;
    return 0;
  }
  if (dt <= 0) {
    CLxDt = 1;
    return 1;
  }
  // The step's start becomes CLpCOld by exchanging the two arrays instead of copying it: the step
  // writes every row of the new CLpC (zeros below the window, the plateau above it).
  std::swap(CLpC, CLpCOld);
  const bool startsLoaded = CLpCOld[1] > 0;
  AdvanceClaverie(dt);
  double largest = 0;
  // A step that was solved wrote zeros below the window's first solved row and the plateau above
  // it (AdvanceClaverie): those rows are within the bound when the plateau is, and only the rows
  // solved are looked at one by one.
  int boundFrom = 1, boundTo = N;
  if (!CLnSingular) {
    boundFrom = CLnLowActive >= 4 ? CLnLowActive - 1 : 1;
    if (CLnHighActive < N) boundTo = std::fabs(CLpC[N]) <= 1e100 ? CLnHighActive : N;
  }
  // Where the processor has AVX, one sweep over the rows does the bound check and what the
  // relative change and the accepted step's estimate need of them.
  claverie_passes::StepSweep sweep;
  bool sweeping = false;
#if defined(__x86_64__)
  sweeping = claverie_passes::HasStepSweep();
#endif
  // A step that ends on a check time, the first step of a loaded profile and a fixed step are
  // accepted without their relative change (a mark left out would only cost the whole pass).
  const bool changeLooked = !(toCheck && CLnSteps != 0) &&
                            !(CLnSteps == 0 && (startsLoaded || CLbBandLoading || CLbInitialProfile)) &&
                            !CLbFixedDt;
  const bool within = sweeping ? SweepStepClaverie(dt, boundFrom, boundTo, sweep, changeLooked)
                               : claverie_passes::WithinBound(CLpC, boundFrom, boundTo, CLnLowActive,
                                                              CLnHighActive, &largest);
  if (sweeping) largest = sweep.result.largest;
  if (!within) {
    CLnGridError = 1;
    CLxDt = dt;
    return 0;
  }
  const bool loadedShape = CLbBandLoading || CLbInitialProfile;
  if (loadedShape && CLxT < 10) {
    double* c = CLpC;
    const double* r = CLpR;
    bool moved = false;
    for (int i = 2; i <= N - 1; ++i)
      if (c[i] < 1e-10) {
        moved = moved || c[i] != 0;
        c[i - 1] += 0.5 * c[i] * r[i] / r[i - 1];
        c[i + 1] += 0.5 * c[i] * r[i] / r[i + 1];
        c[i] = 0;
      }
    largest = -1;
    // The sweep saw the values before they were moved.
    sweep.used = false;
    // Values moved by hand do not follow in time from the ones before: no error estimate spans them.
    if (moved) ResetStepHistory();
  }
  if (toCheck && CLnSteps != 0) {
    CLxDt = dt;
    AcceptStepClaverie(&sweep);
    CLxNaturalDt = ErrorLimitedStep(natural, natural);
    return 1;
  }
  if (CLnSteps == 0 && (startsLoaded || loadedShape)) {
    CLxDt = dt;
    AcceptStepClaverie(&sweep);
    return dt;
  }
  if (CLbFixedDt) {
    CLxDt = dt;
    AcceptStepClaverie(&sweep);
    return 1;
  }
  double change = RelativeChangeClaverie(largest, &sweep);
  while (change > CLxDtMaxIncrease) {
    if (CLnStepRetries > 10) {
      CLnGridError = 1;
      break;
    }
    if (CLnSingular) break;
    dt = LimitStepToEvents(RetryStepLength(dt, change));
    ++CLnRejectedSteps;
    AdvanceClaverie(dt);
    // A retried step's values are not checked against the bound: its sweep's test is not looked at.
    if (sweeping) {
      SweepStepClaverie(dt, 1, 0, sweep);
      change = RelativeChangeClaverie(sweep.result.largest, &sweep);
    } else {
      change = RelativeChangeClaverie();
    }
  }
  CLnStepRetries = 1;
  CLxDt = dt;
  AcceptStepClaverie(&sweep);
  dt = ErrorLimitedStep(NextStepLength(dt, change), dt);
  CLbHeldAtFloor = HeldAtStepFloor(dt);
  const double equal = EqualStepsToCheckTime(dt);
  if (equal < dt) {
    CLxNaturalDt = dt;
    dt = equal;
  }
  CLxDt = LimitStepToEvents(dt);
  return change;
}

// ---- the window of active nodes ---------------------------------------------------------------

int CLammIdeal::UpdateLowerActiveIndex() {
  if (CLbLowerIndexFixed || CLbNoMeniscusTruncation) {
    CLnLowActive = 1;
    return 1;
  }
  const double* c = CLpC;
  for (int i = CLnLowActive; i <= CLnHighActive - 10 && (c[i] + c[i + 1] + c[i + 2]) / 3 <= CLxTruncateLevel;
       ++i)
    CLnLowActive = i;
  if (CLnLowActive > CLnLowActiveMax) CLnLowActive = CLnLowActiveMax;
  // What falls below the window is dropped at once, not only at the next step.
  if (CLnLowActive >= 4) std::fill(CLpC + 1, CLpC + CLnLowActive - 1, 0.0);
  return CLnLowActive;
}

int CLammIdeal::UpdateUpperActiveIndex(double t) {
  const int N = CLnGrid;
  if (CLbNoBottomTruncation || CLbNoMeniscusTruncation) {
    CLnHighActive = N;
    return N;
  }
  if (CLnHighActive < N) {
    if (!CLbRampOmega && !CLbSpeedSchedule)
      CLxPlateauC = std::exp(-2 * CLxPlateauRate * t) * CLxC1Start;
    else
      CLxPlateauC *= std::exp(-2 * CLxPlateauRate * (t - CLxPlateauTime));
    CLxPlateauTime = t;
    const double p = (1 - CLxTruncateLevel) * CLxPlateauC;
    const double* c = CLpC;
    for (int i = CLnHighActive; i >= CLnHighActive - CLnHighActiveStep && i >= 3; --i) {
      if ((c[i] + c[i - 1] + c[i - 2]) / 3 < p) {
        int grown = CLnHighActive + CLnHighActiveStep;
        if (grown > N - 10) grown = N;
        CLnHighActive = grown;
        ResizeStaticMatrices(grown);
        break;
      }
    }
  }
  return CLnHighActive;
}

// ---- the time loop ----------------------------------------------------------------------------

void CLammIdeal::SolveClaverie() {
  if (!CLbArraysAllocated) return;
  CLnSingular = CLnGridError = 0;
  CLnStepRetries = 0;
  CLnRejectedSteps = 0;
  CLxFactorDt = 0;
  CLnFactorisations = 0;
  PrepareStaticFactorSlots();
  CLStaticFactors[0].dt = CLStaticFactors[1].dt = 0;
  const int N = CLnGrid;
  double* c = CLpC;
  bool anyPositive = false;
  for (int i = 1; i <= N && !anyPositive; ++i) anyPositive = c[i] > 0;
  if (!anyPositive) {
    // Nothing to sediment: the outputs still come at their times.
    CLxDt = 10;
    while (CLbRunning) {
      CLxT += 10;
      CLEachIterationOutput(1);
    }
    CLbNoMeniscusTruncation = false;
    return;
  }
  CLxC1Start = c[1];
  if (CLbInhomogeneousSolvent) InitSolventFactors(CLpR);
  if (CLbSedimentingCosolute && CLbInhomogeneousSolvent && !StartCosolute()) {
    CLbNoMeniscusTruncation = false;
    return;
  }
  BuildStaticMatrices(N);
  if (CLbDynamicGradient && CLbInhomogeneousSolvent) BuildStaticElementGeometry();
  CLnLowActiveMax = static_cast<int>(std::floor(0.95 * N));
  const double omega = 2 * PI * CLxOmegaStep / 60.0;
  if (CLbTruncateGrid && CLxS > 0 && !CLbBandLoading && !CLbInitialProfile) {
    CLbTruncating = true;
    CLbLowerIndexFixed = false;
    CLxTruncateLevel = CLxTruncateThreshold * c[1];
    CLnLowActive = 1;
    CLxPlateauRate = omega * omega * CLxS * 1e-13;
    CLxPlateauC = c[1];
    CLxPlateauTime = 0;
    CLnHighActiveStep = static_cast<int>(std::floor(0.1 * N));
    if (CLbShutOffBackDiffusion && !CLbInhomogeneousSolvent) {
      CLbNoBottomTruncation = false;
      CLnHighActive = CLnHighActiveStep;
      ResizeStaticMatrices(CLnHighActiveStep);
    } else {
      CLbNoBottomTruncation = true;
      CLnHighActive = N;
    }
  } else {
    if (c[1] > 0) {
      CLxTruncateLevel = CLxTruncateThreshold * c[1];
    } else {
      float sum = 0;
      for (int i = 1; i <= N; ++i) sum += static_cast<float>(c[i]);
      CLxTruncateLevel = CLxTruncateThreshold * (sum / N);
    }
    CLbTruncating = false;
    CLbLowerIndexFixed = true;
    CLbNoBottomTruncation = true;
    CLnLowActive = 1;
    CLnHighActive = N;
  }
  CLxMaxDt = ClaverieMaxDt();
  InitDepletionStop();
  if (CLbBandLoading || CLbInitialProfile) CLxDt = 0.1;
  CLxLoadingScale = 0;
  for (int i = 1; i <= N; ++i) CLxLoadingScale = std::max(CLxLoadingScale, std::fabs(c[i]));
  {
    const double duration = std::max(1.0, ScanOutputTime(CLnScans) - CLxStartTime);
    // "max dc/c" scales the steps, as it does the moving grid's; finer grids ("points per sigma")
    // ask for proportionally shorter steps, so that time and space errors shrink together.
    const double steps = CLxDtMaxIncrease * kReferencePointsPerWidth / CLxMaxDcPerC;
    CLxErrorAllowance = CLxStepErrorTolerance * steps * steps * CLxLoadingScale;
    CLxErrorDuration = duration;
  }
  MarkDiscontinuity();
  CLxNaturalDt = 0;
  {
    // The depleted layer at the meniscus (the bottom for flotation) forms within
    // D/(omega^2 s r)^2: the first steps are a small part of that time.
    const double v = omega * omega * std::fabs(CLxS) * 1e-13 * (CLxS < 0 ? CLxBottom : CLxMeniscus);
    if (v > 0 && !CLbFixedDt) CLxDt = std::min(CLxDt, std::max(1e-3, kStartStepFraction * CLxD / (v * v)));
  }
  int tiny = 0;
  CLnFloorSteps = 0;
  // A species beyond any grid of the cell is left to the run guard, which refuses it naming D or
  // s: another grid would not serve it better.
  const bool anotherGridMayServe =
      LammBeyondTheGrid(CLxS, CLxD, CLxMeniscus, CLxBottom, ScanOutputTime(1) - CLxStartTime,
                        CLxPlateauRpm) == LammGridLimit::kNone;
  CLQuietSteps.Reset();
  while (CLbRunning && !CLnSingular && !CLnGridError) {
    const double prev = CLxDt != 0 ? CLxDt : 1.0;
    if (CosoluteActive()) CLxCosoluteTime = CLxT;
    CLxStepChange = static_cast<float>(StepClaverie());
    const double change = CLxStepChange;
    // A failed step ends the run; its time and profile are not output.
    if (CLnSingular || CLnGridError) break;
    if (CLbTruncating) {
      UpdateLowerActiveIndex();
      UpdateUpperActiveIndex(CLxT);
    }
    if (CosoluteActive()) StepCosolute();
    if (CLbDynamicGradient && CLbInhomogeneousSolvent) {
      // The coefficients follow the co-solute a step behind; the local error estimate from the
      // last solutions assumes fixed coefficients and would read that lag as roughness in time,
      // shrinking the steps without end.  While they change, the relative change rules the step.
      // The next step's coefficients are those of its middle.
      double next = CLbFixedDt ? CLxDtMaxIncrease : std::max(CLxDt, CLxNaturalDt);
      if (CLbOutputDue && CLxT + next > CLxNextCheckTime) next = CLxNextCheckTime - CLxT;
      if (UpdateSolventFactors(CLpR, 0.5 * std::max(0.0, next))) ResetStepHistory();
      RebuildStaticTransport(CLnHighActive);
      CLbMatricesChanged = true;
    }
    if (CLxDt < 1e-12) {
      if (++tiny > 100) CLnGridError = 1;
    } else {
      tiny = 0;
    }
    // A solution whose error estimate keeps asking for less than the floor is not smooth in time
    // on this grid (a front too sharp for its spacing rings and never settles): at the floor it
    // would step through the rest of the run a billionth at a time.  It fails as too coarse a
    // grid, so that the solution is retried on another.
    if (CLbHeldAtFloor && anotherGridMayServe) {
      if (++CLnFloorSteps > kMaxStepsAtFloor) CLnGridError = 1;
    } else {
      CLnFloorSteps = 0;
    }
    CLEachIterationOutput(change);
    if (DepletionReached()) CLbRunning = false;
    if (EquilibriumReached(prev, change)) CLbRunning = false;
  }
  CLbNoMeniscusTruncation = false;
}
