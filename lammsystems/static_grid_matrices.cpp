// Assembly of the static-grid bands, step matrices and band products.

#include "lammsystems/static_grid_matrices.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lamm/band_solves.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "lammsystems/static_grid_integrals.h"
#include "scandata/globals.h"

namespace {

// Describes what the global band arrays currently hold: the end they were assembled for, the
// largest end reached, the ramp rate and a flag that is set whenever rows change.
StaticGridBands gBands;
// Rows below the largest assembled end that hold a boundary row's form for an end no longer
// current (an end moved inward); they are formed anew when the end passes them.
std::vector<int> gBoundaryRows;

// The closed forms in FormRow assume one step h and constant s and D; either flag breaks that and
// leads to the element integrals.
bool UniformClosedForms() { return !bNonUniformStaticGrid && !bInhomogeneousSolvent; }

// Row j of M and K for the end e (row e is the boundary row), rate a = omega^2 s.
void FormRow(int j, int e, double a) {
  const double D = LammRun().xCurrentD;
  const double* r = pLammRadius;
  double mLo = 0, mDi = 0, mUp = 0, kLo = 0, kDi = 0, kUp = 0;
  if (UniformClosedForms()) {
    // The step comes from the cell ends, so the radii must be equally spaced between Meniscus and
    // Bottom for these forms to hold.
    const double h = (static_cast<double>(Bottom) - Meniscus) / (GlobalGrid().points - 1);
    const double x = r[j];
    // Row 1 has only its right element, row e only its left one; the entries not set stay 0.
    if (j == 1) {
      mDi = (h / 3) * (x + h / 4);
      kDi = -a * (x * x / 2 + h * x / 3 + h * h / 12) - D * (x + h / 2) / h;
    } else if (j == e) {
      mLo = (h / 6) * (x - h / 2);
      mDi = (h / 3) * (x - h / 4);
      kLo = a * (x * x / 2 - 2 * h * x / 3 + h * h / 4) + D * (x - h / 2) / h;
      kDi = a * (x * x / 2 - h * x / 3 + h * h / 12) - D * (x - h / 2) / h;
    } else {
      mLo = (h / 6) * (x - h / 2);
      mDi = (2 * h / 3) * x;
      kLo = a * (x * x / 2 - 2 * h * x / 3 + h * h / 4) + D * (x - h / 2) / h;
      // Sum of the diagonals of the two one-sided forms above: the x^2/2 and h^2/12 terms cancel
      // and -2/3 a h x remains.
      kDi = -(2.0 / 3) * a * h * x - 2 * D * x / h;
    }
    if (j < e) {
      mUp = (h / 6) * (x + h / 2);
      kUp = -a * (x * x / 2 + 2 * h * x / 3 + h * h / 4) + D * (x + h / 2) / h;
    }
    if (bBackDiffusionNegligible && j == e) {
      const double q = x / h, p = x * x;
      kLo += D * q;
      kDi -= D * q + a * p;
    }
  } else {
    // Needs no end cases, since indices outside 1..e give 0.
    mLo = MassIntegral(j, j - 1, e);
    mDi = MassIntegral(j, j, e);
    mUp = MassIntegral(j, j + 1, e);
    if (bInhomogeneousSolvent) {
      kLo = a * SedimentationIntegralVarCoef(j, j - 1, r, e) - D * DiffusionIntegralVarCoef(j, j - 1, r, e);
      kDi = a * SedimentationIntegralVarCoef(j, j, r, e) - D * DiffusionIntegralVarCoef(j, j, r, e);
      kUp = a * SedimentationIntegralVarCoef(j, j + 1, r, e) - D * DiffusionIntegralVarCoef(j, j + 1, r, e);
    } else {
      kLo = a * SedimentationIntegral(j, j - 1, e) - D * DiffusionIntegral(j, j - 1, e);
      kDi = a * SedimentationIntegral(j, j, e) - D * DiffusionIntegral(j, j, e);
      kUp = a * SedimentationIntegral(j, j + 1, e) - D * DiffusionIntegral(j, j + 1, e);
    }
    // The test e > 1 keeps r[e - 1] on the grid.
    if (bBackDiffusionNegligible && j == e && e > 1) {
      double q, p;
      if (bInhomogeneousSolvent) {
        q = BottomDiffusionOutflowVarCoef(r, e);
        p = BottomSedimentationOutflowVarCoef(r, e);
      } else {
        q = r[e] / (r[e] - r[e - 1]);
        p = r[e] * r[e];
      }
      kLo += D * q;
      kDi -= D * q + a * p;
    }
  }
  // A row is written whole, so it can be formed again for another end without clearing it.
  pLammMassSub[j] = mLo;
  pLammMassDiag[j] = mDi;
  pLammMassSuper[j] = mUp;
  pLammTransportSub[j] = kLo;
  pLammTransportDiag[j] = kDi;
  pLammTransportSuper[j] = kUp;
}

double CurrentRate() { return SedimentationRate(LammRun().xCurrentRpm, LammRun().xCurrentS); }

}  // namespace

StaticGridBands& StaticGridBandState() { return gBands; }

// At 50000 rpm omega is 5236 rad/s, and s = 4 gives a rate of about 1.1e-5 per second.
double SedimentationRate(double rpm, double s) {
  const double omega = 2 * M_PI * rpm / 60;
  return omega * omega * s * 1e-13;
}

void AssembleClaverieMatrices(int e) { AssembleClaverieMatrices(e, bRampOmega != 0); }

void AssembleClaverieMatrices(int e, bool rampOmega) {
  e = std::min(e, GlobalGrid().points);
  const double a = CurrentRate();
  // Without a ramp the stored rate keeps its earlier value.
  if (rampOmega) gBands.omega2s = a;
  for (int j = 1; j <= e; ++j) FormRow(j, e, a);
  gBands.assembledEnd = gBands.largestAssembledEnd = e;
  gBands.changed = true;
  gBoundaryRows.clear();
}

void ReassembleClaverieEnd(int e) { ReassembleClaverieEnd(e, bRampOmega != 0); }

// Relies on rows below the end not depending on it, so only boundary rows change. Going from 100
// to 90 forms row 90 and remembers 100; going on to 95 makes row 90 an inner row again, forms 95
// and still remembers 100. Rows left alone keep the rate they were assembled with, so a changed
// rate, D or grid needs a full assembly.
void ReassembleClaverieEnd(int e, bool rampOmega) {
  e = std::min(e, GlobalGrid().points);
  if (e == gBands.assembledEnd) return;
  gBands.changed = true;
  // Rows beyond the largest end have not been formed for this assembly, so everything is built
  // anew.
  if (e > gBands.largestAssembledEnd) {
    AssembleClaverieMatrices(e, rampOmega);
    return;
  }
  const double a = CurrentRate();
  gBoundaryRows.push_back(gBands.assembledEnd);
  std::vector<int> keep;
  // A remembered row equal to e is dropped, because it is formed as the boundary row right after
  // the loop.
  for (int row : gBoundaryRows) {
    if (row < e)
      FormRow(row, e, a);
    else if (row > e)
      keep.push_back(row);
  }
  gBoundaryRows.swap(keep);
  FormRow(e, e, a);
  gBands.assembledEnd = e;
}

int AssembleSpecialGeometryMatrices() { return AssembleSpecialGeometryMatrices(bRampOmega != 0); }

int AssembleSpecialGeometryMatrices(bool rampOmega) {
  const int n = GlobalGrid().points;
  const double v = bElectrophoresis ? LammRun().xCurrentS * 1e-4 : CurrentRate();
  const double D = LammRun().xCurrentD;
  // Must come before the first integral, which uses the selected weight and, for the loading cell,
  // the interface.
  SelectGeometryWeight();
  for (int j = 1; j <= n; ++j) {
    // The column comes first here: j - 1 is the trial function and j the row.
    pLammMassSub[j] = j > 1 ? SpecialMassIntegral(j - 1, j) : 0.0;
    pLammMassDiag[j] = SpecialMassIntegral(j, j);
    pLammMassSuper[j] = j < n ? SpecialMassIntegral(j + 1, j) : 0.0;
    pLammTransportSub[j] =
        j > 1 ? v * SpecialSedimentationIntegral(j - 1, j) - D * SpecialDiffusionIntegral(j - 1, j) : 0.0;
    pLammTransportDiag[j] = v * SpecialSedimentationIntegral(j, j) - D * SpecialDiffusionIntegral(j, j);
    pLammTransportSuper[j] =
        j < n ? v * SpecialSedimentationIntegral(j + 1, j) - D * SpecialDiffusionIntegral(j + 1, j) : 0.0;
  }
  if (rampOmega) gBands.omega2s = v;
  gBands.assembledEnd = gBands.largestAssembledEnd = n;
  gBands.changed = true;
  gBoundaryRows.clear();
  return n;
}

// Reads the mass and transport bands as they stand, so it has to follow every assembly and every
// change of dt or e.
void BuildStepMatrices(double dt, int e) {
  e = std::min(e, GlobalGrid().points);
  CrankNicolsonBands({pLammMassSub, pLammMassDiag, pLammMassSuper},
                     {pLammTransportSub, pLammTransportDiag, pLammTransportSuper}, dt,
                     {pLammLeftSub, pLammLeftDiag, pLammLeftSuper},
                     {pLammRightSub, pLammRightDiag, pLammRightSuper}, e);
  // These entries would couple to nodes 0 and e + 1, outside the system.
  pLammLeftSub[1] = pLammRightSub[1] = 0;
  pLammLeftSuper[e] = pLammRightSuper[e] = 0;
}

void TridiagMultiply(const double* lower, const double* diag, const double* upper, const double* x,
                     double* out, int e, int first) {
  // With first above 3, x must be 0 below first: for first = 10 outputs 1 to 8 are set to 0 and
  // the product starts at row 9, which already sees x[10]. out must not be x, since row j + 1
  // still reads x[j].
  int start = 1;
  if (first > 3) {
    for (int j = 1; j <= first - 2; ++j) out[j] = 0;
    start = first - 1;
  }
  // A single node has no neighbour, and the last row below would read x[0].
  if (e == 1) {
    out[1] = diag[1] * x[1];
    return;
  }
  for (int j = start; j < e; ++j)
    out[j] = (j > 1 ? lower[j] * x[j - 1] : 0.0) + diag[j] * x[j] + upper[j] * x[j + 1];
  out[e] = lower[e] * x[e - 1] + diag[e] * x[e];
}
