#include "fit/solver_object_setup.h"

#include "fit/globals.h"
#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"

void LoadSignalCorrections(CLammIdeal& L) {
  L.LoadRadialSignalGradient(bRadialMagGradient != 0, xRadialMagFactor);
  L.LoadSignalDrift(bTemporalSignalChange != 0, bLinearDrift != 0, xLinearDriftRate, bPhotophysicsExp != 0,
                    xPhotophysicsRate, xPhotophysicsLimit);
  L.LoadExcitationShadow(bExcitationShadow != 0, xShadowConeRadius);
  L.LoadRadialResolution(bRadialConvolution != 0, xConvolutionWidth, xConvolutionStdRange);
}

void LoadModelSolvent(CLammIdeal& L) {
  L.LoadSolvent(xTemperatureK - 273.15, VBAR, fBufferDensity, RELVISCOSITY);
  if (!bInhomogeneousSolvent) return;
  const double gradient[4] = {1, 1, 1, 1};
  L.LoadInhomogeneousSolvent(true, true, bCompressibleSolvent != 0, false, xCompressibility, xApparentVbar,
                             STANDARDVISCOSITY * RELVISCOSITY, fBufferDensity, VBAR, VBARRHO,
                             xSolventDensity1atm, xSolventViscosity1atm, xSolventRelViscosity, 0.7287079f,
                             gradient);
  // A sedimenting co-solute makes the gradient as the solute sediments: the object runs it beside
  // each species with the same laws as the global solvers.
  if (bCompressibleSolvent || !bApparentVbar) return;
  L.LoadCosoluteSedimentation(
      true, true, bAddH2OCompressibility != 0, xCosoluteS, xCosoluteD, bSimulateCosolute != 0, nCosoluteGrid,
      bCosoluteNonideal != 0, bCosoluteNonideal != 0, xCosoluteLoadingConc, false, false, xCompressibility,
      szTempFolder.c_str(), bCsClCosolute != 0, szSnonidFile.c_str(), szDnonidFile.c_str(),
      nViscosityCoeffs > 0 ? pViscosityCoeffs.data() : nullptr, nViscosityCoeffs,
      nDensityCoeffs > 0 ? pDensityCoeffs.data() : nullptr, nDensityCoeffs);
}

void LoadScanStartRadius(CLammIdeal& L) {
  if (bAbsorbanceData && bSimulateTimeResolution && xScannerSpeed > 0 && nScans >= 1 && ppScanRadius &&
      ppScanRadius[1])
    L.SetScanStartRadius(ppScanRadius[1][1]);
}
