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

// dM_ij/dt on a frame with a bottom zone: node 1 and the zone's nodes (from q on) stay in the lab,
// so in the frame they move as dx/dt = -a x, and every element they bound changes; the derivatives
// of h(3A + B)/12, (B^2 - A^2)/12 and h(A + 3B)/12 with respect to the ends A and B.
double MassRateWithZone(int i, int j, int q) {
  const int n = GlobalGrid().points;
  if (i < 1 || j < 1 || i > n || j > n || std::abs(i - j) > 1) return 0.0;
  const double* x = pLammFEWork;
  const double a = LammFrame().xFrameRate;
  auto stays = [q](int l) { return l == 1 || l >= q; };
  double rate = 0;
  for (int k = std::max({i, j}) - 1; k <= std::min(i, j); ++k) {
    if (k < 1 || k + 1 > n) continue;
    const double A = x[k], B = x[k + 1];
    const int li = i - k, lj = j - k;
    double dA, dB;
    if (li == 0 && lj == 0) {
      dA = (2 * B - 6 * A) / 12;
      dB = (2 * A + 2 * B) / 12;
    } else if (li != lj) {
      dA = -2 * A / 12;
      dB = 2 * B / 12;
    } else {
      dA = -(2 * A + 2 * B) / 12;
      dB = (6 * B - 2 * A) / 12;
    }
    if (stays(k)) rate += -a * A * dA;
    if (stays(k + 1)) rate += -a * B * dB;
  }
  return rate;
}

// Mass M, frame motion F (without a), mass rate dM/dt (only the end entries are non-zero), and the
// three-index integrals of the frame; interior rows fixed, the end rows follow the fixed cell ends
// (rows 1 and 2, and the rows from n - 1 on, or from q - 1 on with a bottom zone from node q).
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
    const int n = GlobalGrid().points, q = FrameFirstStaticNode();
    for (int b = 0; b < 3; ++b) {
      const int j = i + b - 1;
      m[b][i] = MassElement(i, j);
      f[b][i] = FrameMotionElement(i, j);
      rate[b][i] = q == n ? MassRateElement(i, j) : MassRateWithZone(i, j, q);
    }
    triples.FillRow(pLammFEWork, i);
  }
  // The rows that touch the first element or the last one, which follow the cell's ends; with a
  // bottom zone from node q, the last travelling element's rows q - 1 and q (the rows inside the
  // zone keep the integrals of the frame's start, see FormZoneRows).
  void SetEndRows(int n) {
    const int q = FrameFirstStaticNode();
    endRows_ = {1, 2, q - 1, q};
  }
  const std::vector<int>& EndRowList() const { return endRows_; }

  // The end rows' integrals at frame time tau (ends at m/E and b/E, a bottom zone at its radii/E).
  // They depend on tau alone within a solution, and the steps meet few times: the predictor and
  // the corrector the same two, and every whole-period step the frame's start and end; so the rows
  // of the last few times are kept and copied back, the same values their integrals gave.
  void FillEndRowsAt(double tau) {
    for (const EndRows& kept : kept_)
      if (kept.tau == tau) {
        Put(kept);
        return;
      }
    SetFrameEnds(tau);
    for (int i : endRows_) FillRow(i);
    RestoreFrameEnds();
    EndRows& slot = kept_.size() < kKept ? kept_.emplace_back() : kept_[next_++ % kKept];
    slot.tau = tau;
    Take(&slot);
  }
  void ForgetEndRows() {
    kept_.clear();
    next_ = 0;
  }

 private:
  // Per end row: M, F and dM/dt (3 each), then the triples (S and T, kTriplePairs each).
  static constexpr std::size_t kPerRow = 9 + 2 * kTriplePairs;
  struct EndRows {
    double tau = 0;
    std::vector<double> values;
  };
  static constexpr std::size_t kKept = 4;
  void Take(EndRows* e) const {
    e->values.resize(kPerRow * endRows_.size());
    double* v = e->values.data();
    for (int i : endRows_) {
      for (int b = 0; b < 3; ++b) {
        *v++ = m[b][i];
        *v++ = f[b][i];
        *v++ = rate[b][i];
      }
      for (int p = 0; p < kTriplePairs; ++p) {
        *v++ = triples.S[p][i];
        *v++ = triples.T[p][i];
      }
    }
  }
  void Put(const EndRows& e) {
    const double* v = e.values.data();
    for (int i : endRows_) {
      for (int b = 0; b < 3; ++b) {
        m[b][i] = *v++;
        f[b][i] = *v++;
        rate[b][i] = *v++;
      }
      for (int p = 0; p < kTriplePairs; ++p) {
        triples.S[p][i] = *v++;
        triples.T[p][i] = *v++;
      }
    }
  }
  std::vector<EndRows> kept_;
  std::size_t next_ = 0;
  std::vector<int> endRows_;
};

FrameBands gFrame;
FrameInteriorRows gInterior;  // the frame's interior rows, packed once per solution
std::vector<double> gWork;
double gSolutionStart = 0;  // xLammTime at the start of the solution
double gStepSetting = 1;    // xDtMaxRelIncrease as the solution found it ("max dc/c")
// A step at most this part of the time since the start of the solution (times "max dc/c").
constexpr double kEarlyGrowth = 0.25;
double gW2 = 0;

double W2(double rpm) {
  const double omega = rpm * M_PI / 30;
  return omega * omega * 1e-13;
}

void SetEnds(double tau) { SetFrameEnds(tau); }
void RestoreEnds() { RestoreFrameEnds(); }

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
  arrays.a = LammFrame().xFrameRate;
  arrays.w2 = gW2;
  return arrays;
}

// Rows 1, 2, n - 1 and n (those of the moving end elements) of the explicit side M0 + weight N0 at
// tau (weight (1 - theta) dt, scale 1), or of the implicit side e (M1 - theta dt N1) at tau + dt
// (weight -theta dt, scale e), into the band; the interior rows do not depend on the ends.
// The listed rows of one side: scale (M + weight N) with the diffusion factor f.
void FormRows(const std::vector<int>& rows, double f, double weight, double scale, BandTriple out) {
  const double a = LammFrame().xFrameRate, w2 = gW2;
  double* o[3] = {out.lower, out.diag, out.upper};
  for (int b = 0; b < 3; ++b) {
    const double *m = gFrame.m[b].data(), *rate = gFrame.rate[b].data(), *fr = gFrame.f[b].data();
    const double *sed = gSed[b].data(), *dif = gDif[b].data();
    double* ob = o[b];
    for (int i : rows) {
      const double N = 2 * a * m[i] + rate[i] + w2 * sed[i] + f * dif[i] - a * fr[i];
      ob[i] = scale * (m[i] + weight * N);
    }
  }
}

// Rows q + 1 .. n of a bottom zone.  Their nodes stay in the lab, at radius/E in the frame, so the
// integrals of the frame's start (kept in the bands) scale: M and the sedimentation part go as
// E^-2, the diffusion part does not, dM/dt = -2 a M, and the frame's motion does not reach them.
// N = E^-2 (w2 sed + dif) then, and a row is scale E^-2 (M + weight (w2 sed + dif)) at the start's
// integrals: the static grid's rows, in the frame's units.
void FormZoneRows(double tau, double weight, double scale, BandTriple out, int q, int n) {
  const double E = std::exp(LammFrame().xFrameRate * tau), e2 = scale / (E * E), w2 = gW2;
  AssembleNodalStiffnessParts(gFrame.triples, ConcDep().pNodeS, ConcDep().pNodeD, SedParts(), DifParts(), n,
                              q + 1, n);
  double* o[3] = {out.lower, out.diag, out.upper};
  for (int b = 0; b < 3; ++b) {
    const double *m = gFrame.m[b].data(), *sed = gSed[b].data(), *dif = gDif[b].data();
    double* ob = o[b];
    for (int i = q + 1; i <= n; ++i) ob[i] = e2 * (m[i] + weight * (w2 * sed[i] + dif[i]));
  }
}

void FormEndRows(double tau, double weight, double scale, BandTriple out) {
  const int n = GlobalGrid().points, q = FrameFirstStaticNode();
  const double E = std::exp(LammFrame().xFrameRate * tau), f = 1 / (E * E);
  gFrame.FillEndRowsAt(tau);
  const std::vector<int>& rows = gFrame.EndRowList();
  AssembleNodalStiffnessParts(gFrame.triples, ConcDep().pNodeS, ConcDep().pNodeD, SedParts(), DifParts(), n,
                              1, 2);
  AssembleNodalStiffnessParts(gFrame.triples, ConcDep().pNodeS, ConcDep().pNodeD, SedParts(), DifParts(), n,
                              q - 1, q);
  FormRows(rows, f, weight, scale, out);
  if (q < n) FormZoneRows(tau, weight, scale, out, q, n);
  out.lower[1] = out.upper[n] = 0;
}

// The diffusion factor 1/E^2 of the frame at tau.
double DiffusionFactor(double tau) {
  const double E = std::exp(LammFrame().xFrameRate * tau);
  return 1 / (E * E);
}

// One theta step from `from` into `to` over [tau, tau + dt] with the current node coefficients:
// the end rows of both sides here, the interior rows' stiffness, both sides, the product and the
// elimination in one sweep from both ends (SolveFrameSidesNodalFromBothEnds).
void FrameStep(double tau, double dt, double theta, const double* from, double* to) {
  const int n = GlobalGrid().points;
  const double e = std::exp(2 * LammFrame().xFrameRate * dt);
  const BandTriple right{pLammRightSub, pLammRightDiag, pLammRightSuper};
  const BandTriple left{pLammLeftSub, pLammLeftDiag, pLammLeftSuper};
  const double wRight = (1 - theta) * dt, wLeft = -theta * dt;
  FormEndRows(tau, wRight, 1.0, right);
  FormEndRows(tau + dt, wLeft, e, left);
  double* gamma = BandSolveWork(n);
  if (!gamma) return;
  ReportBandSolve(SolveFrameSidesNodalFromBothEnds(gInterior, ConcDep().pNodeS, ConcDep().pNodeD, gW2,
                                                   DiffusionFactor(tau), wRight, DiffusionFactor(tau + dt),
                                                   wLeft, e, {right.lower, right.diag, right.upper},
                                                   {left.lower, left.diag, left.upper}, from, to, gamma, n));
}

// The step of length dt from pLammConcOld into out with the node coefficients in place: two fully
// implicit half steps on the first step of the solution, else Crank-Nicolson.
void SolveFrameStep(double dt, double* out) {
  const int n = GlobalGrid().points;
  const double tau = LammRun().xLammTime - LammFrame().xFrameStartTime;
  if (LammRun().nLammIterations == 0) {
    FrameStep(tau, 0.5 * dt, 1.0, pLammConcOld, gWork.data());
    if (!LammRun().nLammError) FrameStep(tau + 0.5 * dt, 0.5 * dt, 1.0, gWork.data(), out);
  } else {
    FrameStep(tau, dt, 0.5, pLammConcOld, out);
  }
  if (LammRun().nLammError) std::copy(pLammConcOld + 1, pLammConcOld + n + 1, out + 1);
}

void PredictConcDepStep(double dt) {
  ConcDep().xPredictorDt = dt;
  ConcDepCoefficientsPredict();
  if (ConcDepRampOmega() && LammRun().bAccelerating) {
    LammRun().xCurrentRpm = StepOmegaGlobal(LammRun().xLammTime, dt);
    gW2 = W2(LammRun().xCurrentRpm);
  }
  SolveFrameStep(dt, ConcDep().pLammConcPred);
}

void CorrectConcDepStep() {
  ConcDepCoefficientsCorrect();
  SolveFrameStep(ConcDep().xPredictorDt, pLammConc);
}

void AdvanceConcDepStep() {
  ++LammRun().nLammIterations;
  LammRun().xLammTime += LammRun().xLammDt;
  if (LammRun().xLammTime >= LammRun().xAccelEndTime && LammRun().bAccelerating) {
    LammRun().xCurrentRpm = StepOmegaGlobal(LammRun().xLammTime, LammRun().xLammDt);
    gW2 = W2(LammRun().xCurrentRpm);
    LammRun().bAccelerating = 0;
  }
  if (bTrackTotalAmount) LammRun().xLammTotalAmount = MovingHatTotalAmount();
}

bool Overflows(const double* c) {
  for (int i = 1; i <= GlobalGrid().points; ++i)
    if (!(std::fabs(c[i]) <= 1e100)) return true;
  return false;
}

// The frame's s: the mean of monomer and oligomer, or the non-ideal species at the loading.
double FrameS(const GlobalSolverOptions& options) {
  if (!options.autoSGrid) return options.sGridValue;
  if (NonidealSpeciesModel() && !bMonomerDimer && !bMonomerTrimer) {
    double s, D;
    bool undefined = false;
    NonidealCoefficients(pLammConc[1], &s, &D, &undefined);
    return undefined ? options.species.s1 : s;
  }
  return 0.5 * (static_cast<double>(options.species.s1) + xNonidealS2);
}

// The mark of the frame's own step loop, for the length of the loop.
class FrameRunningMark {
 public:
  FrameRunningMark() { ConcDep().frameRunning = true; }
  ~FrameRunningMark() { ConcDep().frameRunning = false; }
  FrameRunningMark(const FrameRunningMark&) = delete;
  FrameRunningMark& operator=(const FrameRunningMark&) = delete;
};

}  // namespace

bool ConcDepFrameRunning() { return ConcDep().frameRunning; }

// The amounts (per radian and unit length) of a linear element [a, b] carried by its left and by its
// right node: integral r phi dr.
double LeftPart(double a, double b) { return (b - a) * (2 * a + b) / 6; }
double RightPart(double a, double b) { return (b - a) * (a + 2 * b) / 6; }

void ShiftConcDepFrame() {
  const int n = GlobalGrid().points, q = FrameFirstStaticNode();
  const double tau = LammRun().xLammTime - LammFrame().xFrameStartTime,
               E = std::exp(LammFrame().xFrameRate * tau);
  SetEnds(tau);
  RestoreEnds();
  const FrameEndWeights W = FrameEndWeightsOf(pLammFEWork, q);
  SetEnds(tau);
  if (q == n) {
    ReestablishFrameProfile(pLammConc, pLammFEWork, n, E, Meniscus, Bottom, true, ConcDepS1(), ConcDepD1(),
                            W);
  } else {
    // The travelling nodes end at the zone's first node q as they end at the bottom without a zone;
    // the node that reached it (q - 1) leaves, and node q takes the value that keeps the amount
    // between the new node q - 1 and node q + 1, which stay where they were in the lab.
    double* c = pLammConc;
    const double rA = pLammFEWork[q - 2] * E, rB = pLammFEWork[q - 1] * E;
    const double rq = FrameBottomZone()[0], rq1 = FrameBottomZone()[1];
    const double cA = c[q - 2], cB = c[q - 1], cQ = c[q];
    const double amount = cA * LeftPart(rA, rB) + cB * (RightPart(rA, rB) + LeftPart(rB, rq)) +
                          cQ * (RightPart(rB, rq) + LeftPart(rq, rq1));
    ReestablishFrameProfile(c, pLammFEWork, q, E, Meniscus, rq, true, ConcDepS1(), ConcDepD1(), W);
    c[q - 1] = cA;
    c[q] = (amount - cA * LeftPart(rA, rq)) / (RightPart(rA, rq) + LeftPart(rq, rq1));
  }
  RestoreEnds();
  std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcOld + 1);
  LammFrame().xFrameStartTime = LammRun().xLammTime;
  ++LammFrame().nFrameShifts;
}

double StepLammConcDepMovingHat() {
  const int n = GlobalGrid().points;
  double dt = LammRun().nLammIterations == 0 ? 1.0 : LammFrame().xFrameDt;
  // The solution starts with a step at the meniscus (the boundary and the depleted layer sqrt(D t)
  // thin) that Crank-Nicolson follows only with steps short against the time elapsed: they grow
  // geometrically until they reach the frame's own.
  if (LammRun().nLammIterations > 0)
    dt = std::min(dt, kEarlyGrowth * gStepSetting * std::max(LammRun().xLammTime - gSolutionStart, 1.0));
  if (std::fabs(LammRun().xLammTime - LammFrame().xFrameStartTime - LammFrame().xFramePeriod) < 1e-10)
    ShiftConcDepFrame();
  const double frameEnd = LammFrame().xFrameStartTime + LammFrame().xFramePeriod;
  if (LammRun().xLammTime + dt > frameEnd) dt = frameEnd - LammRun().xLammTime;
  std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcOld + 1);
  if (ConcDepRampOmega() && LammRun().bAccelerating) {
    dt = std::min(dt, LammRun().xAccelDt);
    if (LammRun().xAccelEndTime > LammRun().xLammTime && LammRun().xLammTime + dt > LammRun().xAccelEndTime)
      dt = LammRun().xAccelEndTime - LammRun().xLammTime;
  }
  bool landsOnTarget = false;
  if (LammRun().bLammTargetTime && LammRun().xLammTime + dt > LammRun().xLammTargetTime) {
    LammRun().bLammTargetTime = 0;
    dt = LammRun().xLammTargetTime - LammRun().xLammTime;
    landsOnTarget = true;
  }
  if (dt == 0) {
    LammRun().xLammDt = 1;
    return 1;
  }
  const bool first = LammRun().nLammIterations == 0;
  LammRun().xLammDt = dt;
  PredictConcDepStep(dt);
  if (Overflows(ConcDep().pLammConcPred)) {
    LammRun().nLammError2 = 1;
    return 1;
  }
  CorrectConcDepStep();
  if (Overflows(pLammConc)) {
    std::copy(pLammConcOld + 1, pLammConcOld + n + 1, pLammConc + 1);
    LammRun().nLammError2 = 1;
    return 1;
  }
  AdvanceConcDepStep();
  if (landsOnTarget && std::fabs(LammRun().xLammTime - LammRun().xLammTargetTime) <=
                           1e-12 * std::max(1.0, LammRun().xLammTargetTime))
    LammRun().xLammTime = LammRun().xLammTargetTime;
  // A frame end reached to round-off is the frame end.
  if (std::fabs(LammRun().xLammTime - frameEnd) <= 1e-12 * std::max(1.0, frameEnd))
    LammRun().xLammTime = frameEnd;
  return first ? dt : 1.0;
}

void SolveLammConcDepMovingHat() { SolveLammConcDepMovingHat(StoredGlobalSolverOptions()); }

void SolveLammConcDepMovingHat(const GlobalSolverOptions& options) {
  if (!nLammArraysAllocated || !pLammConc || !pLammFEWork || !pLammRadius || GlobalGrid().points < 4 ||
      GlobalGrid().points > nLammArraysSize)
    return;
  const int n = GlobalGrid().points;
  const SolverOptionsHold hold(ConcDep().options, options);
  LammRun().nLammError = LammRun().nLammError2 = 0;
  EnsureConcDepNodeArrays(n);
  if (!PrepareConcDepConstants(false)) return;
  const double sGrid = FrameS(options);
  if (options.autoSGrid) xAutoSGridValue = sGrid;  // the frame the solution used
  if (sGrid < 0) {
    // Flotation: the static-grid solver on this grid, the frame at rest.
    LammFrame().xFrameRate = 0;
    std::copy(pLammRadius + 1, pLammRadius + n + 1, pLammFEWork + 1);
    LammFrame().xFrameStartTime = LammRun().xLammTime;
    LammFrame().xFramePeriod = 1e10;
    SolveLammConcDepClaverie(options);
    return;
  }
  gStepSetting = xDtMaxRelIncrease;
  if (sGrid < 1 && xDtMaxRelIncrease >= 1) xDtMaxRelIncrease = 0.1;
  gW2 = W2(LammRun().xCurrentRpm);
  LammFrame().nFrameShifts = 0;
  LammFrame().xFrameRate = gW2 * sGrid;
  LammFrame().xSedRate = gW2 * options.species.s1;
  LammFrame().xFrameStartTime = LammRun().xLammTime;
  // The travelling nodes run from the meniscus to the bottom, or to the first node of a bottom zone
  // (q), whose nodes stay at their radii.
  const int q = FrameFirstStaticNode();
  const double m = Meniscus, b = q < n ? FrameBottomZone()[0] : static_cast<double>(Bottom);
  LammFrame().xFramePeriod = sGrid != 0 ? std::log(b / m) / ((q - 1) * LammFrame().xFrameRate) : 1e10;
  BuildMovingFrameGrid(m, b, q, false, pLammFEWork);
  for (int j = q; j < n && q < n; ++j) pLammFEWork[j] = FrameBottomZone()[j - q];
  if (q < n) pLammFEWork[n] = FrameBottomZone().back();
  std::copy(pLammFEWork + 1, pLammFEWork + n + 1, pLammRadius + 1);
  gFrame.Resize(n);
  gFrame.ForgetEndRows();
  gFrame.SetEndRows(n);
  for (int i = 1; i <= n; ++i) gFrame.FillRow(i);
  gWork.assign(n + 2, 0.0);
  for (int b = 0; b < 3; ++b) {
    gSed[b].assign(n + 2, 0.0);
    gDif[b].assign(n + 2, 0.0);
  }
  // The rows that never see the ends (3..q - 2) are packed; with a bottom zone the rows from q - 1
  // on follow the ends.
  PackFrameInteriorRows(gFrame.triples, FrameArrays(), q, &gInterior);
  // The frame's steps are fixed (xFrameDt below): the step option plays no part.
  LammFrame().xFrameDt = sGrid != 0 ? xDtMaxRelIncrease * LammFrame().xFramePeriod : xDtMaxRelIncrease;
  LammFrame().xFrameDt = std::min(LammFrame().xFrameDt, LammFrame().xFramePeriod);
  std::copy(pLammConc + 1, pLammConc + n + 1, pLammConcOld + 1);
  LammRun().xLammDt = xDtMaxRelIncrease;
  LammRun().xMaxLammDt = 1000;
  gSolutionStart = LammRun().xLammTime;
  const FrameRunningMark running;
  RunGlobalSolution(
      [](double* dt0) {
        *dt0 = LammRun().xLammDt == 0 ? 1.0 : LammRun().xLammDt;
        const double start = LammRun().xLammTime;
        const double change = StepLammConcDepMovingHat();
        ObserveConcDepStep(LammRun().xLammTime, LammRun().xLammTime - start, change);
        return change;
      },
      options);
}
