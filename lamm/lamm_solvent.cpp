// The points at which the engines meet the inhomogeneous-solvent model: the local viscosity and
// buoyancy factors at the nodes, the species' s in the solvent at one atmosphere, and the steps of
// a sedimenting co-solute (lamm/cosolute_gradient.h, the laws in lamm/solvent_laws.h).

#include <algorithm>
#include <cmath>
#include <vector>

#include "lamm/band_solves.h"
#include "lamm/cosolute_gradient.h"
#include "lamm/lamm_ideal.h"
#include "lamm/solvent_laws.h"
#include "numerics/globals.h"
#include "platform/core/error_box.h"

namespace {

// Longest step (s) of the co-solute's run ahead that sizes the species' grid.
constexpr double kGradientGridStep = 60;

}  // namespace

CosoluteLaws CLammIdeal::CosoluteLawsOf() const {
  CosoluteLaws laws;
  laws.nonideal = CLbCosoluteNonideal;
  laws.csCl = CLbCosoluteCsCl;
  laws.s = CLxCosoluteS;
  laws.D = CLxCosoluteD;
  if (CLnCosoluteSCoef > 0) laws.sCoef = CLpCosoluteSCoef.data(), laws.nS = CLnCosoluteSCoef;
  if (CLnCosoluteDCoef > 0) laws.dCoef = CLpCosoluteDCoef.data(), laws.nD = CLnCosoluteDCoef;
  return laws;
}

bool CLammIdeal::InitCosolute() {
  if (!AllocGradientArrays()) return false;
  CLpCosolute->Load(CLxCosoluteC0, CLbBandLoading ? CLxBandWidth : 0.0, CosoluteLawsOf());
  CLxCosoluteTime = 0;
  CLxCosoluteDt = CLxCosolutePrevDt = 0;
  CLxCosoluteFactorDt = 0;
  CLbCosoluteRefactor = 1;
  return true;
}

bool CLammIdeal::StartCosolute() {
  if (InitCosolute()) return true;
  ErrorBox(CLnCosoluteGrid < 2 ? "the co-solute gradient needs at least 2 grid points"
                               : "not enough memory for the co-solute gradient",
           0);
  CLnGridError = 1;
  return false;
}

void CLammIdeal::StepCosolute() {
  if (!CLpCosolute) return;
  CLxCosolutePrevDt = CLxCosoluteDt;
  CLxCosoluteDt = CLxT - CLxCosoluteTime;
  const double dt = CLxCosoluteDt;
  // During a ramp the co-solute takes the speed of its own step; the engine's speed of the step
  // stays as the engine set it.
  const bool ramp =
      (CLbRampOmega && CLbAccelerating) || (CLbSpeedSchedule && !CLbScheduleEnded && CLbAccelerating);
  double rpm = CLxOmegaStep;
  if (ramp && dt > 0) {
    const double engineRpm = CLxOmegaStep;
    const bool accelerating = CLbAccelerating;
    rpm = StepOmega(CLxCosoluteTime, dt);
    CLxOmegaStep = engineRpm;
    CLbAccelerating = accelerating;
  }
  const int status = CLpCosolute->Step(dt, rpm, !ramp, CosoluteLawsOf());
  CLxCosoluteStepDt = dt;
  CLxCosoluteFactorDt = CLpCosolute->factorDt;
  CLbCosoluteRefactor = CLpCosolute->refactor ? 1 : 0;
  if (status == kBandFirstPivot) ErrorBox("Error 1 in tridag", 0);
  if (status == kBandLaterPivot) ErrorBox("Error 2 in tridag", 0);
  if (status != kBandSolved) CLnSingular = 1;
}

void CLammIdeal::InitSolventFactors(const double* radii) {
  const int n = CLnGrid;
  if (!CLpViscosityFactor || !CLpBuoyancyFactor || n < 1) return;
  if (CLnSolventFactorSize != n) {
    CLpCosoluteOnGrid.assign(n + 1, 0.0);
    CLpCompressedDensity.assign(n + 1, 0.0);
    CLnSolventFactorSize = n;
  }
  const double vbar = CLxVbar, vbarLocal = CLxApparentVbar;
  const double rhoW20 = STANDARDDENSITY;
  if (CLbCompressibleSolvent) {
    const double rho0 = CLxDensity1Atm;
    for (int i = 1; i <= n; ++i) {
      const double rho =
          CompressedSolventDensity(rho0, CLxCompressibility, CLxOmegaStep, CLxMeniscus, radii[i]);
      CLpCompressedDensity[i] = rho;
      CLpViscosityFactor[i] = 1.0 / static_cast<double>(CLxRelViscosity1Atm);
      CLpBuoyancyFactor[i] = BuoyancyFactor(vbar, rho, vbar);
    }
    return;
  }
  if (!CLbDynamicGradient) {
    std::fill(CLpViscosityFactor + 1, CLpViscosityFactor + n + 1, 1.0);
    std::fill(CLpBuoyancyFactor + 1, CLpBuoyancyFactor + n + 1, 1.0);
    return;
  }
  // The cell is still uniform at the loading concentration.
  const double c0 = CLxCosoluteC0;
  const double kappa = STANDARDVISCOSITY / CosoluteViscosity(CLpViscosityCoef.data(), CLnViscosityCoef, c0);
  const double rhoC0 = CosoluteDensity(CLpDensityCoef.data(), CLnDensityCoef, c0);
  for (int i = 1; i <= n; ++i) {
    CLpCosoluteOnGrid[i] = c0;
    double rho = rhoC0;
    if (CLbAddWaterCompressibility) {
      CLpCompressedDensity[i] =
          CompressedSolventDensity(rhoW20, CLxCompressibility, CLxOmegaStep, CLxMeniscus, radii[i]);
      rho += CLpCompressedDensity[i] - rhoW20;
    }
    CLpViscosityFactor[i] = kappa;
    CLpBuoyancyFactor[i] = BuoyancyFactor(vbarLocal, rho, vbar);
  }
}

bool CLammIdeal::UpdateSolventFactors(const double* radii, double ahead) {
  const int n = CLnGrid;
  if (!CLbDynamicGradient || !CosoluteActive() || !CLpCosolute || !CLpViscosityFactor || !CLpBuoyancyFactor ||
      CLnSolventFactorSize != n)
    return false;
  bool changed = false;
  const double vbar = CLxVbar, vbarLocal = CLxApparentVbar;
  const double rhoW20 = STANDARDDENSITY;
  const double* densityCoef = CLpDensityCoef.data();
  const double* viscosityCoef = CLpViscosityCoef.data();
  const int densityCount = CLnDensityCoef, viscosityCount = CLnViscosityCoef;
  // Linear interpolation works from 2 co-solute points on and writes every node.
  // A step that takes its coefficients from the start of the step is first order in time however
  // short the steps; taken at the step's middle (carried on from the last co-solute step) it is
  // second order, as the rest of the step.
  const double carry = ahead > 0 && CLxCosoluteDt > 0 ? ahead / CLxCosoluteDt : 0.0;
  CLpCosolute->Sample(radii, n, CLpCosoluteOnGrid.data(), carry);
  for (int i = 1; i <= n; ++i) {
    const double c = CLpCosoluteOnGrid[i];
    double rho, eta;
    CosoluteDensityAndViscosity(densityCoef, densityCount, viscosityCoef, viscosityCount, c, &rho, &eta);
    if (CLbAddWaterCompressibility) rho += CLpCompressedDensity[i] - rhoW20;
    const double kappa = STANDARDVISCOSITY / eta;
    const double sigma = BuoyancyFactor(vbarLocal, rho, vbar);
    changed = changed || kappa != CLpViscosityFactor[i] || sigma != CLpBuoyancyFactor[i];
    CLpViscosityFactor[i] = kappa;
    CLpBuoyancyFactor[i] = sigma;
  }
  return changed;
}

void CLammIdeal::NarrowGridScalesForTheGradient(ResolvedGridScales& g) const {
  g.bandWidth = 0;
  if (!CLbDynamicGradient || !CosoluteActive() || CLbCompressibleSolvent || CLxS == 0 || !(CLxD > 0) ||
      !(g.w2s > 0) || !(g.tLast > 0))
    return;
  // The co-solute alone, run ahead over the whole run at the plateau speed (which piles it up a
  // little sooner than the acceleration does).
  const double w2 = g.w2s / (std::fabs(CLxS) * 1e-13), rpm = std::sqrt(w2) * 30 / PI;
  const int points = CosoluteGridPoints(rpm);
  CosoluteGradient gradient;
  if (points < 2 || gradient.Setup(points, CLxMeniscus, CLxBottom) != 0) return;
  const CosoluteLaws laws = CosoluteLawsOf();
  gradient.Load(CLxCosoluteC0, CLbBandLoading ? CLxBandWidth : 0.0, laws);
  const int steps = static_cast<int>(std::clamp(std::ceil(g.tLast / kGradientGridStep), 40.0, 2000.0));
  // The species' local equilibrium profile has the slope d ln c/dr = w^2 r s sigma(r) / D (the
  // viscosity factor cancels).  Where the co-solute makes the buoyancy sigma change sign the
  // species is stopped in a band of width 1/sqrt(|d slope/dr|) there, far narrower than its
  // pile-up in water and holding several times the loading; the band forms where the co-solute
  // first gets dense enough and moves with it.
  std::vector<double> slope(points + 1), sigma(points + 1);
  double narrowest = 0, from = CLxBottom, to = CLxMeniscus;
  for (int k = 0; k < steps; ++k) {
    if (gradient.Step(g.tLast / steps, rpm, true, laws) != 0) return;
    for (int i = 1; i <= points; ++i) {
      double rho, eta;
      CosoluteDensityAndViscosity(CLpDensityCoef.data(), CLnDensityCoef, CLpViscosityCoef.data(),
                                  CLnViscosityCoef, gradient.c[i], &rho, &eta);
      if (CLbAddWaterCompressibility)
        rho +=
            CompressedSolventDensity(STANDARDDENSITY, CLxCompressibility, rpm, CLxMeniscus, gradient.r[i]) -
            STANDARDDENSITY;
      sigma[i] = BuoyancyFactor(CLxApparentVbar, rho, CLxVbar);
      slope[i] = w2 * gradient.r[i] * CLxS * 1e-13 * sigma[i] / CLxD;
    }
    for (int i = 1; i < points; ++i) {
      if ((sigma[i] > 0) == (sigma[i + 1] > 0)) continue;
      const double bend = std::fabs((slope[i + 1] - slope[i]) / (gradient.r[i + 1] - gradient.r[i]));
      narrowest = std::max(narrowest, bend);
      from = std::min(from, gradient.r[i]);
      to = std::max(to, gradient.r[i + 1]);
    }
  }
  if (!(narrowest > 0) || !std::isfinite(narrowest)) return;
  g.bandWidth = 1 / std::sqrt(narrowest);
  g.bandFrom = from;
  g.bandTo = to;
}

double CLammIdeal::SolventCorrectedS(double s) {
  const double rhoW20 = STANDARDDENSITY;
  const double rho = CLxDensity1Atm, eta = CLxRelViscosity1Atm;
  if (CLbCompressibleSolvent) return s * (1 - CLxVbar * rho) / (1 - CLxVbar * rhoW20) / eta;
  if (CLbDynamicGradient) return s * (1 - CLxApparentVbar * rho) / (1 - CLxVbar * rhoW20) / eta;
  return s;
}

void CLammIdeal::LoadCosoluteTable() {
  if (CLbCosoluteCsCl) return;
  // Coefficient files are read in double.
  auto read = [](const std::string& path, LammDoubles& coef, int& count) {
    if (!coef.empty() || path.empty()) return;
    count = ReadCoefficientFile(path.c_str(), &coef);
  };
  read(CLpCosoluteDFile, CLpCosoluteDCoef, CLnCosoluteDCoef);
  read(CLpCosoluteSFile, CLpCosoluteSCoef, CLnCosoluteSCoef);
}
