/*
 * Keeps the solvent side of a Lamm solution: a co-solute profile stepped alongside the solute, and
 * per-radius viscosity and buoyancy factors measured against the standard solvent.
 * InitLocalSolventFactors sizes and fills the factor arrays, InitCosoluteGradient loads the
 * profile, and after each solute step StepCosoluteGradient must run before
 * UpdateLocalSolventFactors, which interpolates the new profile. Settings and results pass through
 * shared global state, so the order of calls matters.
 */
#include "lammsystems/inhomogeneous_solvent.h"

#include <algorithm>
#include <new>

#include "lamm/band_solves.h"
#include "lamm/cosolute_gradient.h"
#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lamm/solvent_laws.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "scandata/scan_set_view.h"

namespace {

CosoluteGradient gCosolute;
bool gCosoluteReady = false;

// Built afresh for each use, because it holds bare pointers into the global coefficient vectors,
// which ReadNonIdealTables replaces.
CosoluteLaws GlobalCosoluteLaws() {
  CosoluteLaws laws;
  laws.nonideal = bCosoluteNonideal != 0;
  laws.csCl = bCsClCosolute != 0;
  laws.csClMolarMass = xCsClMolarMass;
  laws.s = xCosoluteS;
  laws.D = xCosoluteD;
  // The comma puts pointer and count under the same condition, so an empty table leaves both at
  // their defaults.
  if (nNonidealSCoeffs > 0) laws.sCoef = pNonidealSCoeffs.data(), laws.nS = nNonidealSCoeffs;
  if (nNonidealDCoeffs > 0) laws.dCoef = pNonidealDCoeffs.data(), laws.nD = nNonidealDCoeffs;
  return laws;
}

// The shared pointers refer to storage inside gCosolute, so they are cleared before a new Setup
// can replace it.
void ForgetCosolute() {
  gCosoluteReady = false;
  CosoluteRun().pCosoluteConc = CosoluteRun().pCosoluteConcOld = CosoluteRun().pCosoluteConcPred = nullptr;
}

double StandardBuoyancy() { return 1 - static_cast<double>(VBAR) * static_cast<double>(STANDARDDENSITY); }

}  // namespace

bool InitCosoluteGradient() {
  ForgetCosolute();
  if (!bInhomogeneousSolvent) return true;
  const int points = nCosoluteGrid;
  // The order matters: with fewer than 2 points the test stops before allocating anything, and the
  // message below tells that case from a failed allocation by testing points again.
  if (points < 2 || !AllocCosoluteArrays() || gCosolute.Setup(points, Meniscus, Bottom) != 0) {
    ErrorBox(points < 2 ? "the co-solute gradient needs at least 2 grid points"
                        : "not enough memory for the co-solute gradient",
             0);
    LammRun().nLammError = 1;
    return false;
  }
  // Must come before Load, which is handed pointers to these tables through GlobalCosoluteLaws.
  if (bCosoluteNonideal) ReadNonIdealTables();
  gCosolute.Load(xCosoluteLoadingConc, bZoneCentrifugation ? xZoneParam : 0.0, GlobalCosoluteLaws());
  CosoluteRun().pCosoluteConc = gCosolute.c.data();
  CosoluteRun().pCosoluteConcOld = gCosolute.old.data();
  CosoluteRun().pCosoluteConcPred = gCosolute.pred.data();
  CosoluteRun().xCosoluteTime = 0;
  CosoluteRun().xCosoluteDt = CosoluteRun().xCosolutePrevDt = 0;
  CosoluteRun().xCosoluteLastDt = 0;
  // Set last, so that after an early return StepCosoluteGradient and UpdateLocalSolventFactors do
  // nothing.
  gCosoluteReady = true;
  return true;
}

void StepCosoluteGradient() { StepCosoluteGradient(bRampOmega != 0); }

void StepCosoluteGradient(bool rampOmega) {
  if (!gCosoluteReady || !bInhomogeneousSolvent) return;
  CosoluteRun().xCosolutePrevDt = CosoluteRun().xCosoluteDt;
  // The step is whatever the solute clock has gained on the co-solute's: with xLammTime at 110 and
  // xCosoluteTime at 100 it is 10.
  CosoluteRun().xCosoluteDt = LammRun().xLammTime - CosoluteRun().xCosoluteTime;
  const double dt = CosoluteRun().xCosoluteDt;
  const bool ramp = rampOmega && LammRun().bAccelerating;
  // The speed is advanced first because Step below takes the new value; a zero-length step leaves
  // it alone.
  if (ramp && dt > 0) LammRun().xCurrentRpm = StepOmegaGlobal(CosoluteRun().xCosoluteTime, dt);
  // The third argument allows the factorisation to be kept, which a ramp rules out because the
  // speed changes from step to step.
  const int status = gCosolute.Step(dt, LammRun().xCurrentRpm, !ramp, GlobalCosoluteLaws());
  CosoluteRun().xCosoluteLastDt = gCosolute.factorDt;
  // The clock moves on even after a failed solve, so a later call would not cover the same
  // interval twice.
  CosoluteRun().xCosoluteTime = LammRun().xLammTime;
  if (status == kBandSolved) return;
  ErrorBox(status == kBandFirstPivot ? "Error 1 in tridag" : "Error 2 in tridag", 0);
  LammRun().nLammError = 1;
}

const CosoluteGradient* GlobalCosoluteGradient() { return gCosoluteReady ? &gCosolute : nullptr; }

void InitLocalSolventFactors(const double* r) {
  const int n = GlobalGrid().points;
  if (n < 1 || !r) return;
  // Arrays of the right size are reused; the extra element leaves index 0 unused for 1-based
  // access.
  if (CosoluteRun().nLocalFactorSize != n) {
    try {
      for (std::vector<double>* v :
           {&CosoluteRun().pLocalViscosityFactor, &CosoluteRun().pLocalBuoyancyFactor,
            &CosoluteRun().pLocalCosoluteConc, &CosoluteRun().pLocalCompressionDensity})
        v->assign(n + 1, 0.0);
    } catch (const std::bad_alloc&) {
      // Some arrays may already have grown when another failed, so all four are released; swapping
      // with an empty vector gives back the capacity too.
      for (std::vector<double>* v :
           {&CosoluteRun().pLocalViscosityFactor, &CosoluteRun().pLocalBuoyancyFactor,
            &CosoluteRun().pLocalCosoluteConc, &CosoluteRun().pLocalCompressionDensity})
        std::vector<double>().swap(*v);
      // Zero never matches a valid n, so updates are skipped and the next call tries the
      // allocation again.
      CosoluteRun().nLocalFactorSize = 0;
      return;
    }
    CosoluteRun().nLocalFactorSize = n;
  }
  const double below = StandardBuoyancy();
  // The compressible case is tested first and so wins when both models are set, as in
  // ScaleByMeanSolventFactors.
  if (bInhomogeneousSolvent && bCompressibleSolvent) {
    CompressedSolventDensity(CosoluteRun().pLocalCompressionDensity.data(), r, xSolventDensity1atm,
                             xCompressibility);
    for (int i = 1; i <= n; ++i) {
      CosoluteRun().pLocalViscosityFactor[i] = 1.0 / static_cast<double>(xSolventRelViscosity);
      CosoluteRun().pLocalBuoyancyFactor[i] =
          (1 - static_cast<double>(VBAR) * CosoluteRun().pLocalCompressionDensity[i]) / below;
    }
    return;
  }
  if (bInhomogeneousSolvent && bApparentVbar) {
    // The cell is still uniform at the loading concentration.
    const double c0 = xCosoluteLoadingConc;
    const double kappa = STANDARDVISCOSITY / CosoluteViscosity(c0);
    const double rhoC0 = CosoluteDensity(c0);
    // This density stays in the array and UpdateLocalSolventFactors reuses it, so only the
    // co-solute part is recalculated after a step.
    if (bAddH2OCompressibility)
      CompressedSolventDensity(CosoluteRun().pLocalCompressionDensity.data(), r, STANDARDDENSITY,
                               xCompressibility);
    for (int i = 1; i <= n; ++i) {
      CosoluteRun().pLocalCosoluteConc[i] = c0;
      double rho = rhoC0;
      // Only the compression's gain over standard water is added: a co-solute density of 1.050
      // with water compressed by 0.002 gives 1.052.
      if (bAddH2OCompressibility) rho += CosoluteRun().pLocalCompressionDensity[i] - STANDARDDENSITY;
      CosoluteRun().pLocalViscosityFactor[i] = kappa;
      CosoluteRun().pLocalBuoyancyFactor[i] = (1 - static_cast<double>(xApparentVbar) * rho) / below;
    }
    return;
  }
  std::fill(CosoluteRun().pLocalViscosityFactor.begin() + 1, CosoluteRun().pLocalViscosityFactor.end(), 1.0);
  std::fill(CosoluteRun().pLocalBuoyancyFactor.begin() + 1, CosoluteRun().pLocalBuoyancyFactor.end(), 1.0);
}

void UpdateLocalSolventFactors(const double* r) {
  const int n = GlobalGrid().points;
  // The size test catches a grid that changed since InitLocalSolventFactors, where the loop would
  // index past the arrays or leave part of them stale.
  if (!bInhomogeneousSolvent || !bApparentVbar || !bSimulateCosolute || !gCosoluteReady || !r ||
      CosoluteRun().nLocalFactorSize != n || n < 1)
    return;
  const double below = StandardBuoyancy();
  for (int i = 1; i <= n; ++i) {
    const double c = gCosolute.At(r[i]);
    CosoluteRun().pLocalCosoluteConc[i] = c;
    double rho = CosoluteDensity(c);
    if (bAddH2OCompressibility) rho += CosoluteRun().pLocalCompressionDensity[i] - STANDARDDENSITY;
    CosoluteRun().pLocalViscosityFactor[i] = STANDARDVISCOSITY / CosoluteViscosity(c);
    CosoluteRun().pLocalBuoyancyFactor[i] = (1 - static_cast<double>(xApparentVbar) * rho) / below;
  }
}

double ScaleByMeanSolventFactors(double x) {
  if (!bInhomogeneousSolvent) return x;
  const double rho = xSolventDensity1atm, eta = xSolventRelViscosity;
  if (bCompressibleSolvent)
    return x * (1.0 / eta) * (1 - static_cast<double>(VBAR) * rho) / StandardBuoyancy();
  if (bApparentVbar)
    return x * (1.0 / eta) * (1 - static_cast<double>(xApparentVbar) * rho) / StandardBuoyancy();
  return x;
}

double CosoluteViscosity(double c) {
  return CosoluteViscosity(nViscosityCoeffs > 0 ? pViscosityCoeffs.data() : nullptr, nViscosityCoeffs, c);
}

double CosoluteDensity(double c) {
  return CosoluteDensity(nDensityCoeffs > 0 ? pDensityCoeffs.data() : nullptr, nDensityCoeffs, c);
}

void CompressedSolventDensity(double* out, const double* r, double rho0, double kappa) {
  const ScanSetView scans = LoadedScans();
  // The speed comes from the first scan's header, not xCurrentRpm, so the compression does not
  // follow a rotor ramp; zero is used without scans.
  const double rpm = nScans >= 1 && scans.HasHeaders() ? scans.Header(1).fRpm : 0.0;
  for (int i = 1; i <= GlobalGrid().points; ++i)
    out[i] = CompressedSolventDensity(rho0, kappa, rpm, Meniscus, r[i]);
}

void ReadNonIdealTables() { ReadNonIdealTables(bCsClCosolute != 0); }

void ReadNonIdealTables(bool csclLaws) {
  std::vector<double>().swap(pNonidealDCoeffs);
  std::vector<double>().swap(pNonidealSCoeffs);
  nNonidealDCoeffs = nNonidealSCoeffs = 0;
  // Returning after the tables are emptied makes sure coefficients from an earlier model cannot
  // remain in use with the CsCl laws.
  if (csclLaws) return;
  if (!szDnonidFile.empty()) nNonidealDCoeffs = ReadCoefficientFile(szDnonidFile.c_str(), &pNonidealDCoeffs);
  if (!szSnonidFile.empty()) nNonidealSCoeffs = ReadCoefficientFile(szSnonidFile.c_str(), &pNonidealSCoeffs);
}
