// The automatic grid of the global concentration-dependent solvers: the range of the model's
// coefficients, the scales of the resolved grid from it, and the loading carried over.

#include "lammsystems/model_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/radial_grids.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/conc_dep_rules.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "lammsystems/moving_frame_solver.h"
#include "lammsystems/reacting_solver.h"
#include "scandata/globals.h"

namespace {

// The pile-up at the bottom reaches many times the loading; the coefficients are looked at up to
// this multiple of it.
constexpr double kPileUpRange = 20;
constexpr int kSamples = 60;
// The static grid's step targets (relative change per step) with the automatic grid: where s and
// D follow the concentration the time error, not the spacing, limits the accuracy at the
// evaluation's targets, and half of them keeps the profile within 1e-3 of the loading.
constexpr double kStaticStepTargets = 0.5;
// How close to the bottom (cm) the reacting system's grid resolves its pile-up's tail.
constexpr double kReactingBottomReach = 0.01;
// The reacting system's signal holds the complex K A B, the product of both free profiles, which
// carries the interpolation error of each: its grid has twice the points per width of one species.
// Once the grid is that fine, the time error at the moving boundary dominates in the fit range, and
// half the step tolerance ("max dc/c") brings it below the grid's own.
constexpr double kReactingFineness = 2;
constexpr double kReactingStepTargets = 0.5;

// The moving frame with a bottom zone has the points per width of the static grid times this: its
// spacing, even in log r, cannot follow the first scan's boundary at the meniscus as closely as the
// static grid's, and its whole-period steps make the finer grid cheap.
constexpr double kFrameFineness = 2.5;

// The model's s (S) and D (cm^2/s) at total concentration c.
bool CoefficientsAt(double c, double* s, double* D) {
  bool undefined = false;
  if (bMonomerDimer) {
    *s = DimerWeightAverageS(c);
    *D = DimerGradientAverageD(c);
  } else if (bMonomerTrimer) {
    *s = TrimerWeightAverageS(c);
    *D = TrimerGradientAverageD(c);
  } else if (NonidealSpeciesModel() || CsNonidealDiscreteModel()) {
    NonidealCoefficients(c, s, D, &undefined);
  } else if (AssociationSchemeModel()) {
    LookupAssociationTable(c, s, D);
  } else {
    *s = ConcDepS1();
    *D = ConcDepD1();
  }
  return !undefined && std::isfinite(*s) && std::isfinite(*D);
}

// The automatic grid in use, and the step targets it tightened.
bool gInUse = false;
double gTargets[3] = {0, 0, 0};

double PlateauRpm(const LammOutputOptions& output) {
  return output.rampOmega && LammRun().xAccelEndTime >= 10 && LammRun().xPlateauRpm > 0
             ? LammRun().xPlateauRpm
             : LammRun().xCurrentRpm;
}

// The resolved grid's scales for the largest s (S, sign of sedimentation) and the smallest D/|s|
// of a model, at the evaluation's scans and fit limits; p gets the settings they came from.
ResolvedGridScales ScalesOf(double s, double dOverS, const LammOutputOptions& output,
                            SpeciesGridSettings* out) {
  const double m = Meniscus, b = Bottom;
  const double omega = PlateauRpm(output) * M_PI / 30;
  SpeciesGridSettings& p = *out;
  p.m = m;
  p.b = b;
  p.s = s;
  p.D = dOverS * std::fabs(s);
  p.w2s = omega * omega * s * 1e-13;
  p.tShift = output.rampOmega && LammRun().xAccelEndTime >= 10 ? 2.0 / 3.0 * LammRun().xAccelEndTime : 0.0;
  p.tFirst = std::max(1.0, ScanOutputTime(1, output) - LammRun().xLammTime);
  p.tLast = std::max(p.tFirst, ScanOutputTime(nScans, output) - LammRun().xLammTime);
  p.pointsPerWidth = xMaxDcPerC > 0 ? xMaxDcPerC : 6;
  // Back-diffusion of an interacting solute is never shut off: the bottom is always resolved.
  p.pileUp = true;
  p.leftFit = FitLeftLim > m && FitLeftLim < b ? FitLeftLim : m;
  p.rightFit = FitRightLim > m && FitRightLim < b ? FitRightLim : b;
  return ResolvedGridScalesOf(p);
}

}  // namespace

bool ConcDepCoefficientRange(double c0, double* sMax, double* dOverS) {
  if (!PrepareConcDepConstants(AssociationSchemeModel())) return false;
  if (!(c0 > 0)) c0 = 1;
  double best = 0, ratio = 0;
  for (int k = 0; k <= kSamples; ++k) {
    // Zero, then geometric from 1e-4 c0 to kPileUpRange c0.
    const double c = k == 0 ? 0.0 : c0 * 1e-4 * std::pow(kPileUpRange / 1e-4, (k - 1.0) / (kSamples - 1));
    double s = 0, D = 0;
    if (!CoefficientsAt(c, &s, &D)) break;  // beyond what the rule allows: the solver reports it
    if (std::fabs(s) > std::fabs(best)) best = s;
    if (s != 0 && D > 0) {
      const double r = D / std::fabs(s);
      if (ratio == 0 || r < ratio) ratio = r;
    }
  }
  if (AssociationSchemeModel()) FreeAssociationTable();
  *sMax = best;
  *dOverS = ratio;
  return true;
}

// The profile in pLammConc, kept across a change of the grid.
class KeptProfile {
 public:
  KeptProfile() : n_(nLammArraysAllocated && pLammRadius && pLammConc ? GlobalGrid().points : 0) {
    if (n_ < 2) return;
    r_.assign(pLammRadius, pLammRadius + n_ + 1);
    c_.assign(pLammConc, pLammConc + n_ + 1);
  }
  // Linear between the kept points onto the present grid, the end values beyond them.
  void Restore() const {
    if (n_ < 2 || !pLammConc || !pLammRadius) return;
    for (int i = 1; i <= GlobalGrid().points; ++i) {
      const double x = pLammRadius[i];
      const int j = static_cast<int>(std::lower_bound(r_.begin() + 1, r_.end(), x) - r_.begin());
      if (j <= 1) {
        pLammConc[i] = c_[1];
      } else if (j > n_) {
        pLammConc[i] = c_[n_];
      } else {
        const double w = (x - r_[j - 1]) / (r_[j] - r_[j - 1]);
        pLammConc[i] = c_[j - 1] + w * (c_[j] - c_[j - 1]);
      }
    }
  }

 private:
  int n_;
  std::vector<double> r_, c_;
};

// The moving frame's spacing at r is r ln(b/m)/(n - 1) wherever the boundary is, and it cannot be
// refined toward the bottom.  Its count makes that spacing nowhere coarser, between the fit limits,
// than the resolved static grid's: the boundary's width everywhere and, near the right fit limit
// (unless the scales leave the pile-up out), the pile-up's tail that reaches it.  The pile-up inside
// the right fit limit and the depleted layer at the meniscus are left to the frame's own spacing:
// resolving them would square the cost (the frame period, and so the step, shrinks with the
// spacing), and they do not reach the fit range.
int MovingFrameCount(const ResolvedGridScales& g, double leftFit, double rightFit) {
  constexpr int kProbes = 400;
  double perLogR = 0;
  for (int k = 0; k <= kProbes; ++k) {
    const double r = leftFit + (rightFit - leftFit) * k / kProbes;
    perLogR = std::max(perLogR, r / ResolvedGridSpacing(g, r));
  }
  const double n = 1 + std::ceil(std::log(g.b / g.m) * perLogR);
  return n < 1e7 ? static_cast<int>(n) : 10000000;
}

// The frame with a bottom zone: its travelling nodes resolve the boundary (the count of
// MovingFrameCount without the pile-up), and where the resolved static grid, refined toward the
// bottom for the pile-up and its tail at the right fit limit, is finer than the frame, its nodes
// stay in place: the pile-up forms at rest in the lab, where a geometric frame cannot be refined.
// Returns the count (the zone's radii in *zone, the bottom last), or 0 when the static grid is
// nowhere finer than the frame near the bottom or the count leaves [lower, upper].
int FrameWithBottomZone(const ResolvedGridScales& scales, double leftFit, double rightFit, int lower,
                        int upper, std::vector<double>* zone) {
  ResolvedGridScales travelling = scales;
  travelling.pileUpLength = 0;
  const int frame = MovingFrameCount(travelling, leftFit, rightFit);
  if (frame < 4) return 0;
  const double m = scales.m, b = scales.b, logRatio = std::log(b / m) / (frame - 1);
  const int count = BuildResolvedGrid(scales, nullptr);
  std::vector<double> r(count + 1, 0.0);
  BuildResolvedGrid(scales, r.data());
  int first = count;
  while (first > 2 && r[first] - r[first - 1] < r[first - 1] * logRatio) --first;
  constexpr int kLeast = 3;  // zone nodes, the bottom included
  if (count - first + 1 < kLeast) return 0;
  const int q = 1 + static_cast<int>(std::ceil(std::log(r[first] / m) / logRatio));
  const int n = q + count - first;
  if (q < 4 || n < lower || n > upper) return 0;
  zone->assign(r.begin() + first, r.end());
  zone->back() = b;
  return n;
}

int SizeModelGrid(double s, double dOverS) { return SizeModelGrid(s, dOverS, StoredLammEngineOptions()); }

int SizeModelGrid(double s, double dOverS, const LammEngineOptions& options) {
  const double m = Meniscus, b = Bottom;
  const double omega = PlateauRpm(options.output) * M_PI / 30;
  // A floating solute runs on the static grid even with the moving frame chosen (the frame moves
  // outward only): that keeps the set size.
  const bool automatic = bAutoGridSize && s != 0 && dOverS > 0 && omega > 0 && b > m && nScans > 0 &&
                         !(options.movingFrame && s < 0);
  SetFrameBottomZone({});
  if (!automatic) {
    ClearResolvedLammGrid();
    return nLammArraysAllocated ? GlobalGrid().points : 0;
  }
  const KeptProfile loading;
  SpeciesGridSettings p;
  const ResolvedGridScales scales = ScalesOf(s, dOverS, options.output, &p);
  int n;
  if (options.movingFrame) {
    ClearResolvedLammGrid();
    const int lower = std::max(3, nGridLowerLimit), upper = std::max(3, nGridUpperLimit);
    std::vector<double> zone;
    SpeciesGridSettings frameSettings = p;
    frameSettings.pointsPerWidth *= kFrameFineness;
    n = FrameWithBottomZone(ResolvedGridScalesOf(frameSettings), p.leftFit, p.rightFit, lower, upper, &zone);
    if (!n) n = std::clamp(MovingFrameCount(scales, p.leftFit, p.rightFit), lower, upper);
    if (!ResizeLammArrays(n, options)) {
      n = 0;
    } else if (!zone.empty() && pLammRadius) {
      // The loading is carried over onto the radii the frame will have.
      const int q = n - static_cast<int>(zone.size()) + 1;
      BuildMovingFrameGrid(m, zone[0], q, false, pLammRadius);
      std::copy(zone.begin(), zone.end(), pLammRadius + q);
      SetFrameBottomZone(std::move(zone));
    }
  } else {
    n = ResolveLammGrid(scales, std::max(3, nGridLowerLimit), std::max(3, nGridUpperLimit), options);
  }
  if (!n || !pLammConc || !pLammRadius) return 0;
  gInUse = true;
  gTargets[0] = xDtMaxRelIncrease;
  gTargets[1] = xDtMinRelIncrease;
  gTargets[2] = xDtTargetRelIncrease;
  // The moving frame steps by fractions of its period, which shrinks with the spacing.
  if (!options.fixedDt && !options.movingFrame) {
    xDtMaxRelIncrease *= kStaticStepTargets;
    xDtMinRelIncrease *= kStaticStepTargets;
    xDtTargetRelIncrease *= kStaticStepTargets;
  }
  loading.Restore();
  return n;
}

int SizeConcDepGrid() { return SizeConcDepGrid(StoredGlobalSolverOptions()); }

int SizeConcDepGrid(const GlobalSolverOptions& options) {
  // The rules see the species model the solver will be handed.
  const SolverOptionsHold hold(ConcDep().options, options);
  double c0 = 0;
  for (int i = 1; pLammConc && i <= GlobalGrid().points; ++i) c0 = std::max(c0, std::fabs(pLammConc[i]));
  double s = 0, dOverS = 0;
  if (!ConcDepCoefficientRange(c0, &s, &dOverS)) s = 0;
  return SizeModelGrid(s, dOverS, options);
}

int SizeReactingGrid() { return SizeReactingGrid(StoredLammOutputOptions()); }

int SizeReactingGrid(const LammOutputOptions& output) {
  const double m = Meniscus, b = Bottom;
  const double omega = PlateauRpm(output) * M_PI / 30;
  // The grid serves the species that sediments fastest and piles up most steeply: the largest |s|
  // and the smallest D/|s| of A, B and the complex (D in cm^2/s, as the solution holds them).
  const double sv[3] = {xReactSA, xReactSB, xReactSAB}, dv[3] = {xReactMA, xReactMB, xReactMAB};
  double s = 0, dOverS = 0;
  bool sameSign = true;
  for (int k = 0; k < 3; ++k) {
    if (sv[k] * sv[0] < 0) sameSign = false;
    if (std::fabs(sv[k]) > std::fabs(s)) s = sv[k];
    if (sv[k] != 0 && dv[k] > 0 && (dOverS == 0 || dv[k] / std::fabs(sv[k]) < dOverS))
      dOverS = dv[k] / std::fabs(sv[k]);
  }
  SetReactGrid({});
  const bool automatic = bAutoGridSize && sameSign && s != 0 && std::isfinite(s) && dOverS > 0 &&
                         std::isfinite(dOverS) && omega > 0 && b > m && nScans > 0 && nLammArraysAllocated;
  if (!automatic) return nLammArraysAllocated ? GlobalGrid().points : 0;
  SpeciesGridSettings p;
  ScalesOf(s, dOverS, output, &p);
  // The complex piles up at the bottom faster than either constituent would alone, and a user
  // reads the profile up to the bottom's last hundredth of a centimetre, beyond the fit limit.
  p.rightFit = std::max(p.rightFit, b - kReactingBottomReach);
  p.pointsPerWidth *= kReactingFineness;
  ResolvedGridScales scales = ResolvedGridScalesOf(p);
  const int lower = std::max(3, nGridLowerLimit), upper = std::max(lower, nGridUpperLimit);
  int n = BuildResolvedGrid(scales, nullptr);
  // Within the limits by stretching (or shrinking) every spacing alike.
  for (int pass = 0; pass < 8 && (n > upper || n < lower); ++pass) {
    scales.stretch *= static_cast<double>(n) / (n > upper ? upper : lower);
    n = BuildResolvedGrid(scales, nullptr);
  }
  ClearResolvedLammGrid();
  if (!ResizeLammArrays(n) || !pLammConc || !pLammRadius) return 0;
  std::vector<double> radii(n + 1, 0.0);
  BuildResolvedGrid(scales, radii.data());
  std::copy(radii.begin() + 1, radii.end(), pLammRadius + 1);
  SetReactGrid(std::move(radii));
  gInUse = true;
  gTargets[0] = xDtMaxRelIncrease;
  gTargets[1] = xDtMinRelIncrease;
  gTargets[2] = xDtTargetRelIncrease;
  xDtMaxRelIncrease *= kReactingStepTargets;
  return n;
}

void ReleaseModelGrid(int size) {
  SetReactGrid({});
  SetFrameBottomZone({});
  if (!gInUse) return;
  gInUse = false;
  xDtMaxRelIncrease = gTargets[0];
  xDtMinRelIncrease = gTargets[1];
  xDtTargetRelIncrease = gTargets[2];
  const KeptProfile last;
  ClearResolvedLammGrid();
  if (nLammArraysAllocated) ResizeLammArrays(size);
  last.Restore();
}
