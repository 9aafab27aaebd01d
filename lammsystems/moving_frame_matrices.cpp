// The moving-frame matrices: exact element entries from lamm's sector integrals, the bottom
// outflow, the assembly of the bands and of the end entries that follow the fixed cell ends.

#include "lammsystems/moving_frame_matrices.h"

#include <algorithm>
#include <cmath>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/sector_integrals.h"
#include "lammsystems/globals.h"
#include "lammsystems/moving_frame_solver.h"
#include "lammsystems/static_grid_integrals.h"
#include "scandata/globals.h"

namespace {

// RebuildSpeedMatrices refreshes only the sedimentation and convection arrays here; mass,
// stiffness and massRate keep what the last EndElementMatricesAt wrote.
FrameEndEntries gEndOfStep;
FrameEndEntries gStartOfStep;
FrameEndWeights gWeights;

const double* X() { return pLammFEWork; }

bool BottomOutflow() { return bBackDiffusionNegligible && !bInhomogeneousSolvent; }

// The net convection by the frame that moves with the species' own s.
bool CoMovingForm() {
  // RebuildSpeedMatrices recomputes xSedRate during a ramp but leaves xFrameRate alone, so one
  // common factor for both terms holds only once the rotor is at speed.
  return FrameMovesWithSpecies() && !LammRun().bAccelerating && !bInhomogeneousSolvent && !bApparentVbar;
}

// Entry (5, 4) is lower[5] and (5, 6) is upper[5]. Callers must keep |i - j| <= 1, since a column
// further out would silently alias one of these.
double& At(BandTriple band, int i, int j) {
  return j == i ? band.diag[i] : (j < i ? band.lower[i] : band.upper[i]);
}

// The three arrays lie one after another as lower, diagonal, upper, so Set(4) takes slots 4, 5 and
// 6.
BandTriple Set(int first) {
  return {ppMovingFrameSet[first], ppMovingFrameSet[first + 1], ppMovingFrameSet[first + 2]};
}

double Convection(int i, int j, bool coMoving) {
  // With k = omega^2 s, k F - omega^2 s S has one common factor, so F - S is formed first and
  // scaled once.
  if (coMoving) return LammFrame().xSedRate * FrameNetConvectionElement(i, j);
  return LammFrame().xFrameRate * FrameMotionElement(i, j) -
         LammFrame().xSedRate * SedimentationElement(i, j);
}

// The elements read the nodes in pLammFEWork, so the caller must have placed the end nodes for the
// wanted time beforehand.
void EntriesAt(int e, int n, bool coMoving, double* mass, double* stiffness, double* sedimentation,
               double* convection, double* massRate) {
  int i, j;
  FrameEndEntry(e, n, &i, &j);
  *massRate = MassRateElement(i, j);
  *mass = MassElement(i, j);
  *stiffness = StiffnessElement(i, j);
  *sedimentation = LammFrame().xSedRate * SedimentationElement(i, j);
  *convection = Convection(i, j, coMoving);
}

}  // namespace

// ---- Element routines ---------------------------------------------------------------------------

double MassElement(int i, int j) { return SectorMass(X(), GlobalGrid().points, i, j); }

double StiffnessElement(int i, int j) {
  const int n = GlobalGrid().points;
  if (bInhomogeneousSolvent) return DiffusionIntegralVarCoef(i, j, X(), n);
  double v = SectorStiffness(X(), n, i, j);
  if (BottomOutflow() && i == n && (j == n || j == n - 1)) {
    // With x_(n-1) = 7.1 and x_n = 7.2, q is 72; the plain last row (-71.5, 71.5) becomes (0.5,
    // -0.5).
    const double q = X()[n] / (X()[n] - X()[n - 1]);
    v += j == n ? -q : q;
  }
  return v;
}

double SedimentationElement(int i, int j) {
  const int n = GlobalGrid().points;
  if (bInhomogeneousSolvent) return SedimentationIntegralVarCoef(i, j, X(), n);
  double v = SectorSedimentation(X(), n, i, j);
  // Only the diagonal changes, because at x_n every hat function but the last is zero.
  if (BottomOutflow() && i == n && j == n) v -= X()[n] * X()[n];
  return v;
}

double FrameMotionElement(int i, int j) {
  return SectorGridMotion(X(), GlobalGrid().points, FrameFirstStaticNode(), i, j);
}

double FrameNetConvectionElement(int i, int j) {
  const int n = GlobalGrid().points;
  double v = SectorGridMotion(X(), n, n, i, j) - SectorSedimentation(X(), n, i, j);
  // The sign is opposite to that in SedimentationElement because S enters here with a minus.
  if (BottomOutflow() && i == n && j == n) v += X()[n] * X()[n];
  return v;
}

// The weights of the end nodes follow their current position, so amounts within a step need
// SetFrameEnds first, as in MovingHatTotalAmount.
double NodeWeight(int i) { return SectorNodeWeight(X(), GlobalGrid().points, i); }

// ---- Bands --------------------------------------------------------------------------------------

BandTriple MovingFrameStiffness() { return Set(1); }
BandTriple MovingFrameSedimentation() { return Set(4); }
BandTriple MovingFrameConvection() { return Set(7); }
BandTriple MovingFrameMass() { return {pLammMassSub, pLammMassDiag, pLammMassSuper}; }
BandTriple MovingFramePeriodImplicit() { return Set(14); }
double* MovingFramePeriodGamma() { return ppMovingFrameSet[17]; }
double* MovingFramePeriodPivot() { return ppMovingFrameSet[18]; }

void FrameEndEntry(int e, int n, int* row, int* column) {
  // Positive table values count from the first node, the others back from n: e = 5 with n = 100
  // gives (99, 100).
  static const int rows[8] = {1, 1, 2, 2, -1, -1, 0, 0};
  static const int columns[8] = {1, 2, 1, 2, -1, 0, -1, 0};
  *row = rows[e] > 0 ? rows[e] : n + rows[e];
  *column = columns[e] > 0 ? columns[e] : n + columns[e];
}

FrameEndEntries& FrameEndOfStepEntries() { return gEndOfStep; }
FrameEndEntries& FrameStartOfStepEntries() { return gStartOfStep; }

// The mass entries of the first element [a, b] change with a = x_1, those of the last with b = x_n;
// the derivatives of h(3a + b)/12, (b^2 - a^2)/12 and h(a + 3b)/12 times dx/dt = -k x.
double MassRateElement(int i, int j) {
  const int n = GlobalGrid().points;
  if (i < 1 || j < 1 || i > n || j > n || std::abs(i - j) > 1) return 0.0;
  const double* x = X();
  const double k = LammFrame().xFrameRate;
  double rate = 0;
  if (i <= 2 && j <= 2) {
    const double a = x[1], b = x[2];
    const double d = i == 1 && j == 1 ? (2 * b - 6 * a) / 12 : i != j ? -2 * a / 12 : -(2 * a + 2 * b) / 12;
    // Chain rule with da/dt = -k a. For a = 6 and b = 6.1, d of (1,1) is -1.983 and the rate +11.9
    // k: with k > 0 the first element widens and gains mass.
    rate += -k * a * d;
  }
  if (i >= n - 1 && j >= n - 1) {
    const double a = x[n - 1], b = x[n];
    const double d = i == n && j == n ? (6 * b - 2 * a) / 12 : i != j ? 2 * b / 12 : (2 * a + 2 * b) / 12;
    // With k > 0 the last element narrows instead: a = 7.1 and b = 7.2 give d = 2.417 for (n,n)
    // and a rate of -17.4 k.
    rate += -k * b * d;
  }
  return rate;
}

const FrameEndWeights& MovingFrameEndWeights() { return gWeights; }

// ---- Assembly -----------------------------------------------------------------------------------

void BuildMovingFrameMatrices() {
  // Must come first: it sets the nodes and both rates that the elements read, and clears the
  // bottom zone, so FrameFirstStaticNode() returns n below.
  BuildMovingFrameGrid();
  const int n = GlobalGrid().points;
  const BandTriple K = MovingFrameStiffness(), B = MovingFrameSedimentation(), C = MovingFrameConvection(),
                   M = MovingFrameMass();
  const bool coMoving = FrameMovesWithSpecies() && !bInhomogeneousSolvent;
  for (int i = 1; i <= n; ++i) {
    // The loop over j skips (1, 0) and (n, n+1), so these corners get their zeros here.
    K.lower[i] = K.upper[i] = B.lower[i] = B.upper[i] = C.lower[i] = C.upper[i] = 0;
    M.lower[i] = M.upper[i] = 0;
    for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
      At(K, i, j) = StiffnessElement(i, j);
      At(B, i, j) = LammFrame().xSedRate * SedimentationElement(i, j);
      At(C, i, j) = coMoving ? LammFrame().xSedRate * FrameNetConvectionElement(i, j)
                             : LammFrame().xFrameRate * FrameMotionElement(i, j) - At(B, i, j);
      At(M, i, j) = MassElement(i, j);
    }
  }
  // Taken while the end nodes still are the meniscus and the bottom, the geometry to which
  // ReestablishMovingFrame returns the profile.
  gWeights = FrameEndWeightsOf(X(), n);
}

void RebuildSpeedMatrices() {
  const double omega = LammRun().xCurrentRpm * M_PI / 30;
  // At 50000 rpm omega is 5236 rad/s, and xCurrentS = 4 gives about 1.1e-5 per second. xFrameRate
  // stays as it was, so the frame keeps its motion while the species' rate changes.
  LammFrame().xSedRate = omega * omega * LammRun().xCurrentS * 1e-13;
  const int n = GlobalGrid().points;
  const BandTriple K = MovingFrameStiffness(), B = MovingFrameSedimentation(), C = MovingFrameConvection();
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
      // K does not depend on the rotor speed; it needs renewing only where the local factors may
      // have changed.
      if (bApparentVbar) At(K, i, j) = StiffnessElement(i, j);
      At(B, i, j) = LammFrame().xSedRate * SedimentationElement(i, j);
      At(C, i, j) = LammFrame().xFrameRate * FrameMotionElement(i, j) - At(B, i, j);
    }
  for (int e = 0; e < 8; ++e) {
    int i, j;
    FrameEndEntry(e, n, &i, &j);
    gEndOfStep.sedimentation[e] = LammFrame().xSedRate * SedimentationElement(i, j);
    gEndOfStep.convection[e] =
        LammFrame().xFrameRate * FrameMotionElement(i, j) - gEndOfStep.sedimentation[e];
  }
}

void EndElementMatricesNow() {
  const int n = GlobalGrid().points;
  // Decided anew at each call, because bAccelerating is cleared in the middle of a solution when
  // the ramp ends.
  const bool coMoving = CoMovingForm();
  const BandTriple K = MovingFrameStiffness(), B = MovingFrameSedimentation(), C = MovingFrameConvection(),
                   M = MovingFrameMass();
  for (int e = 0; e < 8; ++e) {
    int i, j;
    FrameEndEntry(e, n, &i, &j);
    // At returns references, so the entries go straight into the bands; the copies below keep the
    // start-of-step values together with their mass rates.
    EntriesAt(e, n, coMoving, &At(M, i, j), &At(K, i, j), &At(B, i, j), &At(C, i, j),
              &gStartOfStep.massRate[e]);
    gStartOfStep.mass[e] = At(M, i, j);
    gStartOfStep.stiffness[e] = At(K, i, j);
    gStartOfStep.sedimentation[e] = At(B, i, j);
    gStartOfStep.convection[e] = At(C, i, j);
  }
}

void EndElementMatricesAt(double tau) {
  const int n = GlobalGrid().points;
  double* x = pLammFEWork;
  // FormStepBands has already moved the ends to the start of the step, so their present values are
  // saved rather than assumed to be Meniscus and Bottom.
  const double x1 = x[1], xn = x[n];
  SetFrameEnds(tau);
  // The results go to gEndOfStep and not into the bands, which must keep the start geometry for
  // the explicit side of the step.
  const bool coMoving = CoMovingForm();
  for (int e = 0; e < 8; ++e)
    EntriesAt(e, n, coMoving, &gEndOfStep.mass[e], &gEndOfStep.stiffness[e], &gEndOfStep.sedimentation[e],
              &gEndOfStep.convection[e], &gEndOfStep.massRate[e]);
  x[1] = x1;
  x[n] = xn;
}
