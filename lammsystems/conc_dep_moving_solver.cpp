// The global concentration-dependent moving-frame solver: frame set-up, the predictor-corrector
// step on the frame's conservative form, the frame re-establishment and the solution loop.

#include "lammsystems/conc_dep_moving_solver.h"

#include <algorithm>
#include <cmath>

#include "lamm/frame_reestablishment.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/radial_grids.h"
#include "lammsystems/band_entries.h"
#include "lammsystems/conc_dep_matrices.h"
#include "lammsystems/conc_dep_rules.h"
#include "lammsystems/conc_dep_static_solver.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "lammsystems/moving_frame_matrices.h"
#include "lammsystems/moving_frame_solver.h"
#include "scandata/globals.h"

namespace {

// Mass M, frame motion F (without a), mass rate dM/dt (only the end entries are non-zero), and the
// three-index integrals of the frame; interior rows fixed, the end rows follow the fixed cell ends.
struct FrameBands {
  std::vector<double> m[3], f[3], rate[3];  // lower, diag, upper
  ConcDepTriples triples;
  void Resize(int n) {
    for (int b = 0; b < 3; ++b) {
      m[b].assign(n + 2, 0.0);
      f[b].assign(n + 2, 0.0);
      rate[b].assign(n + 2, 0.0);
    }
    triples.Resize(n);
  }
  void FillRow(int i) {
    for (int b = 0; b < 3; ++b) {
      const int j = i + b - 1;
      m[b][i] = MassElement(i, j);
      f[b][i] = FrameMotionElement(i, j);
      rate[b][i] = MassRateElement(i, j);
    }
    triples.FillRow(pLammFEWork, i);
  }
  // The rows that touch the first or the last element.
  void FillEndRows(int n) {
    for (int i : {1, 2, n - 1, n}) FillRow(i);
  }

  // The end rows' integrals at frame time tau (ends at m/E and b/E).  They depend on tau alone
  // within a solution, and the steps meet few times: the predictor and the corrector the same two,
  // and every whole-period step the frame's start and end; so the rows of the last few times are
  // kept and copied back, the same values their integrals gave.
  void FillEndRowsAt(double tau, int n) {
    const int rows[4] = {1, 2, n - 1, n};
    for (const EndRows& kept : kept_)
      if (kept.tau == tau) {
        for (int r = 0; r < 4; ++r) Put(kept, r, rows[r]);
        return;
      }
    SetFrameEnds(tau);
    FillEndRows(n);
    pLammFEWork[1] = Meniscus;
    pLammFEWork[n] = Bottom;
    EndRows& slot = kept_.size() < kKept ? kept_.emplace_back() : kept_[next_++ % kKept];
    slot.tau = tau;
    for (int r = 0; r < 4; ++r) Take(&slot, r, rows[r]);
  }
  void ForgetEndRows() {
    kept_.clear();
    next_ = 0;
  }

 private:
  struct EndRows {
    double tau = 0;
    double m[3][4], f[3][4], rate[3][4], S[kTriplePairs][4], T[kTriplePairs][4];
  };
  static constexpr std::size_t kKept = 4;
  void Take(EndRows* e, int r, int i) const {
    for (int b = 0; b < 3; ++b) {
      e->m[b][r] = m[b][i];
      e->f[b][r] = f[b][i];
      e->rate[b][r] = rate[b][i];
    }
    for (int p = 0; p < kTriplePairs; ++p) {
      e->S[p][r] = triples.S[p][i];
      e->T[p][r] = triples.T[p][i];
    }
  }
  void Put(const EndRows& e, int r, int i) {
    for (int b = 0; b < 3; ++b) {
      m[b][i] = e.m[b][r];
      f[b][i] = e.f[b][r];
      rate[b][i] = e.rate[b][r];
    }
    for (int p = 0; p < kTriplePairs; ++p) {
      triples.S[p][i] = e.S[p][r];
      triples.T[p][i] = e.T[p][r];
    }
  }
  std::vector<EndRows> kept_;
  std::size_t next_ = 0;
};

FrameBands gFrame;
FrameInteriorRows gInterior;  // the frame's interior rows, packed once per solution
std::vector<double> gWork;
bool gFrameRunning = false;
double gW2 = 0;

double W2(double rpm) {
  const double omega = rpm * M_PI / 30;
  return omega * omega * 1e-13;
}

void SetEnds(double tau) { SetFrameEnds(tau); }
void RestoreEnds() {
  pLammFEWork[1] = Meniscus;
  pLammFEWork[GlobalGrid().points] = Bottom;
}

// The two parts of the nodal stiffness (sedimentation without w2, diffusion) of the end rows, which
// follow the ends; the sweep forms those of the interior rows itself.
std::vector<double> gSed[3], gDif[3];
BandTriple SedParts() { return {gSed[0].data(), gSed[1].data(), gSed[2].data()}; }
BandTriple DifParts() { return {gDif[0].data(), gDif[1].data(), gDif[2].data()}; }

FrameSideArrays FrameArrays() {
  FrameSideArrays arrays;
  arrays.mass = {gFrame.m[0].data(), gFrame.m[1].data(), gFrame.m[2].data()};
  arrays.massRate = {gFrame.rate[0].data(), gFrame.rate[1].data(), gFrame.rate[2].data()};
  arrays.sed = {gSed[0].data(), gSed[1].data(), gSed[2].data()};
  arrays.diff = {gDif[0].data(), gDif[1].data(), gDif[2].data()};
  arrays.frame = {gFrame.f[0].data(), gFrame.f[1].data(), gFrame.f[2].data()};
  arrays.a = xFrameRate;
  arrays.w2 = gW2;
  return arrays;
}

// Rows 1, 2, n - 1 and n (those of the moving end elements) of the explicit side M0 + weight N0 at
// tau (weight (1 - theta) dt, scale 1), or of the implicit side e (M1 - theta dt N1) at tau + dt
// (weight -theta dt, scale e), into the band; the interior rows do not depend on the ends.
void FormEndRows(double tau, double weight, double scale, BandTriple out) {
  const int n = GlobalGrid().points;
  const double a = xFrameRate, E = std::exp(a * tau), f = 1 / (E * E), w2 = gW2;
  gFrame.FillEndRowsAt(tau, n);
  AssembleNodalStiffnessParts(gFrame.triples, pNodeS, pNodeD, SedParts(), DifParts(), n, 1, 2);
  AssembleNodalStiffnessParts(gFrame.triples, pNodeS, pNodeD, SedParts(), DifParts(), n, n - 1, n);
  double* o[3] = {out.lower, out.diag, out.upper};
  for (int b = 0; b < 3; ++b) {
    const double *m = gFrame.m[b].data(), *rate = gFrame.rate[b].data(), *fr = gFrame.f[b].data();
    const double *sed = gSed[b].data(), *dif = gDif[b].data();
    double* ob = o[b];
    for (int i : {1, 2, n - 1, n}) {
      const double N = 2 * a * m[i] + rate[i] + w2 * sed[i] + f * dif[i] - a * fr[i];
      ob[i] = scale * (m[i] + weight * N);
    }
  }
  out.lower[1] = out.upper[n] = 0;
}

// The diffusion factor 1/E^2 of the frame at tau.
double DiffusionFactor(double tau) {
  const double E = std::exp(xFrameRate * tau);
  return 1 / (E * E);
}

// One theta step from `from` into `to` over [tau, tau + dt] with the current node coefficients:
// the end rows of both sides here, the interior rows' stiffness, both sides, the product and the
// elimination in one sweep from both ends (SolveFrameSidesNodalFromBothEnds).
void FrameStep(double tau, double dt, double theta, const double* from, double* to) {
  const int n = GlobalGrid().points;
  const double e = std::exp(2 * xFrameRate * dt);
  const BandTriple right{pLammRightSub, pLammRightDiag, pLammRightSuper};
  const BandTriple left{pLammLeftSub, pLammLeftDiag, pLammLeftSuper};
  const double wRight = (1 - theta) * dt, wLeft = -theta * dt;
  FormEndRows(tau, wRight, 1.0, right);
  FormEndRows(tau + dt, wLeft, e, left);
  double* gamma = BandSolveWork(n);
  if (!gamma) return;
  ReportBandSolve(SolveFrameSidesNodalFromBothEnds(
      gInterior, pNodeS, pNodeD, gW2, DiffusionFactor(tau), wRight, DiffusionFactor(tau + dt), wLeft, e,
      {right.lower, right.diag, right.upper}, {left.lower, left.diag, left.upper}, from, to, gamma, n));
}

// The step of length dt from pLammConcOld into out with the node coefficients in place: two fully
// implicit half steps on the first step of the solution, else Crank-Nicolson.
void SolveFrameStep(double dt, double* out) {
  const int n = GlobalGrid().points;
  const double tau = xLammTime - xFrameStartTime;
  if (nLammIterations == 0) {
    FrameStep(tau, 0.5 * dt, 1.0, pLammConcOld, gWork.data());
    if (!nLammError) FrameStep(tau + 0.5 * dt, 0.5 * dt, 1.0, gWork.data(), out);
  } else {
    FrameStep(tau, dt, 0.5, pLammConcOld, out);
  }
  if (nLammError) std::copy(pLammConcOld + 1, pLammConcOld + n + 1, out + 1);
}

void PredictConcDepStep(double dt) {
  xPredictorDt = dt;
  ConcDepCoefficientsPredict();
  if (bRampOmega && bAccelerating) {
    xCurrentRpm = StepOmegaGlobal(xLammTime, dt);
    gW2 = W2(xCurrentRpm);
  }
  SolveFrameStep(dt, pLammConcPred);
}

void CorrectConcDepStep() {
  ConcDepCoefficientsCorrect();
  SolveFrameStep(xPredictorDt, pLammConc);
}

void AdvanceConcDepStep() {
  ++nLammIterations;
  xLammTime += xLammDt;
  if (xLammTime >= xAccelEndTime && bAccelerating) {
    xCurrentRpm = StepOmegaGlobal(xLammTime, xLammDt);
    gW2 = W2(xCurrentRpm);
    bAccelerating = 0;
  }
  if (bTrackTotalAmount) xLammTotalAmount = MovingHatTotalAmount();
}

bool Overflows(const double* c) {
  for (int i = 1; i <= GlobalGrid().points; ++i)
    if (!(std::fabs(c[i]) <= 1e100)) return true;
  return false;
}

// The frame's s: the mean of monomer and oligomer, or the non-ideal species at the loading.
double FrameS() {
  if (!bAutoSGrid) return xAutoSGridValue;
  if (NonidealSpeciesModel() && !bMonomerDimer && !bMonomerTrimer) {
    double s, D;
    bool undefined = false;
    NonidealCoefficients(pLammConc[1], &s, &D, &undefined);
    return undefined ? xNonidealS1 : s;
  }
  return 0.5 * (static_cast<double>(xNonidealS1) + xNonidealS2);
}

}  // namespace

bool ConcDepFrameRunning() { return gFrameRunning; }

void ShiftConcDepFrame() {
  const int n = GlobalGrid().points;
  const double tau = xLammTime - xFrameStartTime, E = std::exp(xFrameRate * tau);
  SetEnds(tau);
  RestoreEnds();
  const FrameEndWeights W = FrameEndWeightsOf(pLammFEWork, n);
  SetEnds(tau);
  ReestablishFrameProfile(pLammConc, pLammFEWork, n, E, Meniscus, Bottom, true, xNonidealS1, xNonidealD1, W);
  RestoreEnds();
  std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcOld + 1);
  xFrameStartTime = xLammTime;
  ++nFrameShifts;
}

double StepLammConcDepMovingHat() {
  const int n = GlobalGrid().points;
  double dt = nLammIterations == 0 ? 1.0 : xFrameDt;
  if (std::fabs(xLammTime - xFrameStartTime - xFramePeriod) < 1e-10) ShiftConcDepFrame();
  const double frameEnd = xFrameStartTime + xFramePeriod;
  if (xLammTime + dt > frameEnd) dt = frameEnd - xLammTime;
  std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcOld + 1);
  if (bRampOmega && bAccelerating) {
    dt = std::min(dt, xAccelDt);
    if (xAccelEndTime > xLammTime && xLammTime + dt > xAccelEndTime) dt = xAccelEndTime - xLammTime;
  }
  bool landsOnTarget = false;
  if (bLammTargetTime && xLammTime + dt > xLammTargetTime) {
    bLammTargetTime = 0;
    dt = xLammTargetTime - xLammTime;
    landsOnTarget = true;
  }
  if (dt == 0) {
    xLammDt = 1;
    return 1;
  }
  const bool first = nLammIterations == 0;
  xLammDt = dt;
  PredictConcDepStep(dt);
  if (Overflows(pLammConcPred)) {
    nLammError2 = 1;
    return 1;
  }
  CorrectConcDepStep();
  if (Overflows(pLammConc)) {
    std::copy(pLammConcOld + 1, pLammConcOld + n + 1, pLammConc + 1);
    nLammError2 = 1;
    return 1;
  }
  AdvanceConcDepStep();
  if (landsOnTarget && std::fabs(xLammTime - xLammTargetTime) <= 1e-12 * std::max(1.0, xLammTargetTime))
    xLammTime = xLammTargetTime;
  // A frame end reached to round-off is the frame end.
  if (std::fabs(xLammTime - frameEnd) <= 1e-12 * std::max(1.0, frameEnd)) xLammTime = frameEnd;
  return first ? dt : 1.0;
}

void SolveLammConcDepMovingHat() {
  if (!nLammArraysAllocated || !pLammConc || !pLammFEWork || !pLammRadius || GlobalGrid().points < 4 ||
      GlobalGrid().points > nLammArraysSize)
    return;
  const int n = GlobalGrid().points;
  const std::uint8_t fixedDt = bFixedDt;
  nLammError = nLammError2 = 0;
  EnsureConcDepNodeArrays(n);
  if (!PrepareConcDepConstants(false)) return;
  double sGrid = FrameS();
  if (bAutoSGrid) xAutoSGridValue = sGrid;
  if (sGrid < 0) {
    // Flotation: the static-grid solver on this grid, the frame at rest.
    xFrameRate = 0;
    std::copy(pLammRadius + 1, pLammRadius + n + 1, pLammFEWork + 1);
    xFrameStartTime = xLammTime;
    xFramePeriod = 1e10;
    SolveLammConcDepClaverie();
    return;
  }
  if (sGrid < 1 && xDtMaxRelIncrease >= 1) xDtMaxRelIncrease = 0.1;
  gW2 = W2(xCurrentRpm);
  nFrameShifts = 0;
  xFrameRate = gW2 * sGrid;
  xSedRate = gW2 * xNonidealS1;
  xFrameStartTime = xLammTime;
  const double m = Meniscus, b = Bottom;
  xFramePeriod = sGrid != 0 ? std::log(b / m) / ((n - 1) * xFrameRate) : 1e10;
  BuildMovingFrameGrid(m, b, n, false, pLammFEWork);
  std::copy(pLammFEWork + 1, pLammFEWork + n + 1, pLammRadius + 1);
  gFrame.Resize(n);
  gFrame.ForgetEndRows();
  for (int i = 1; i <= n; ++i) gFrame.FillRow(i);
  gWork.assign(n + 2, 0.0);
  for (int b = 0; b < 3; ++b) {
    gSed[b].assign(n + 2, 0.0);
    gDif[b].assign(n + 2, 0.0);
  }
  PackFrameInteriorRows(gFrame.triples, FrameArrays(), n, &gInterior);
  bFixedDt = 1;
  xFrameDt = sGrid != 0 ? xDtMaxRelIncrease * xFramePeriod : xDtMaxRelIncrease;
  xFrameDt = std::min(xFrameDt, xFramePeriod);
  std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcOld + 1);
  xLammDt = xDtMaxRelIncrease;
  xMaxLammDt = 1000;
  gFrameRunning = true;
  RunGlobalSolution([](double* dt0) {
    *dt0 = xLammDt == 0 ? 1.0 : xLammDt;
    const double start = xLammTime;
    const double change = StepLammConcDepMovingHat();
    ObserveConcDepStep(xLammTime, xLammTime - start, change);
    return change;
  });
  gFrameRunning = false;
  bFixedDt = fixedDt;
}
