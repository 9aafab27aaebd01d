/*
 * Copies the global model settings into one CLammIdeal object, turning the switches into bool on
 * the way. Nothing is returned or kept, so a changed global reaches an object only when the loads
 * run again. The two shorter LoadScanStartRadius overloads add the stored output options and then
 * the loaded scans, and end in the three-argument form, which does the work.
 */
#include "fit/solver_object_setup.h"

#include <array>

#include "fit/globals.h"
#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

// Every correction is loaded whether or not its switch is on; the switch travels as an argument,
// so a correction that is off is passed on as off.
void LoadSignalCorrections(CLammIdeal& L) {
  L.LoadRadialSignalGradient(bRadialMagGradient != 0, xRadialMagFactor);
  L.LoadSignalDrift(bTemporalSignalChange != 0, bLinearDrift != 0, xLinearDriftRate, bPhotophysicsExp != 0,
                    xPhotophysicsRate, xPhotophysicsLimit);
  L.LoadExcitationShadow(bExcitationShadow != 0, xShadowConeRadius);
  L.LoadRadialResolution(bRadialConvolution != 0, xConvolutionWidth, xConvolutionStdRange);
}

void LoadModelSolvent(CLammIdeal& L) {
  // The subtraction turns kelvin into degrees Celsius: 293.15 K is loaded as 20.
  L.LoadSolvent(xTemperatureK - 273.15, VBAR, fBufferDensity, RELVISCOSITY);
  if (!bInhomogeneousSolvent) return;
  InhomogeneousSolventSettings solvent;
  solvent.inhomogeneous = true;
  solvent.switch1 = true;
  solvent.compressible = bCompressibleSolvent != 0;
  solvent.compressibility = xCompressibility;
  solvent.apparentVbar = xApparentVbar;
  // The inhomogeneous settings take the product of standard and relative viscosity, whereas
  // LoadSolvent above takes the ratio alone.
  solvent.viscosity = STANDARDVISCOSITY * RELVISCOSITY;
  solvent.density = fBufferDensity;
  solvent.vbar = VBAR;
  solvent.vbarRho = VBARRHO;
  solvent.density1Atm = xSolventDensity1atm;
  solvent.viscosity1Atm = xSolventViscosity1atm;
  solvent.relViscosity1Atm = xSolventRelViscosity;
  solvent.solventConst4 = 0.7287079f;
  solvent.densityGradientCoef = std::array<double, 4>{1, 1, 1, 1};
  L.LoadInhomogeneousSolvent(solvent);
  // A sedimenting co-solute makes the gradient as the solute sediments: the object runs it beside
  // each species with the same laws as the global solvers.
  if (bCompressibleSolvent || !bApparentVbar) return;
  // Reached only with the inhomogeneous model on, compressibility off and bApparentVbar set.
  CosoluteSedimentationSettings cosolute;
  cosolute.inhomogeneous = true;
  cosolute.dynamicGradient = true;
  cosolute.addWaterCompressibility = bAddH2OCompressibility != 0;
  cosolute.cosoluteS = xCosoluteS;
  cosolute.cosoluteD = xCosoluteD;
  cosolute.sedimentingCosolute = bSimulateCosolute != 0;
  cosolute.cosoluteGrid = nCosoluteGrid;
  cosolute.cosoluteNonideal = bCosoluteNonideal != 0;
  // Follows the same switch as cosoluteNonideal, so neither is on without the other.
  cosolute.readTable = bCosoluteNonideal != 0;
  cosolute.cosoluteC0 = xCosoluteLoadingConc;
  cosolute.compressibility = xCompressibility;
  cosolute.folder = szTempFolder;
  cosolute.cosoluteCsCl = bCsClCosolute != 0;
  cosolute.sFile = szSnonidFile;
  cosolute.dFile = szDnonidFile;
  // With no coefficients a null pointer accompanies the count; otherwise it points into the
  // global's own storage, which resizing may move.
  cosolute.viscosityCoef = nViscosityCoeffs > 0 ? pViscosityCoeffs.data() : nullptr;
  cosolute.nViscosityCoef = nViscosityCoeffs;
  cosolute.densityCoef = nDensityCoeffs > 0 ? pDensityCoeffs.data() : nullptr;
  cosolute.nDensityCoef = nDensityCoeffs;
  L.LoadCosoluteSedimentation(cosolute);
}

void LoadScanStartRadius(CLammIdeal& L) { LoadScanStartRadius(L, StoredLammOutputOptions()); }

void LoadScanStartRadius(CLammIdeal& L, const LammOutputOptions& output) {
  LoadScanStartRadius(LoadedScans(), L, output);
}

// Radii count from 1. The scan count and the radius pointer are tested before the first radius is
// read; if a condition fails, the object is left untouched.
void LoadScanStartRadius(const ScanSetView& scans, CLammIdeal& L, const LammOutputOptions& output) {
  if (output.absorbanceOptics && bSimulateTimeResolution && xScannerSpeed > 0 && scans.Count() >= 1 &&
      scans.HasRadius() && scans.Radius(1))
    L.SetScanStartRadius(scans.Radius(1)[1]);
}
