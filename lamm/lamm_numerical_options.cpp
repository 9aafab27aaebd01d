/*
 * Copies the program's current Lamm settings and loaded-scan state into the two structs a solver
 * object is set up with. The numerical options go through one field-by-field mapping that serves
 * the live globals and a snapshot alike. The output targets are read straight from globals, so a
 * later change to a flag or count does not reach a struct already filled.
 */
#include "lamm/lamm_numerical_options.h"

#include "lamm/globals.h"
#include "lamm/lamm_live_view.h"
#include "platform/core/computation_state.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

LammNumericalOptions LammNumericalOptionsFromGlobals() {
  return LammNumericalOptionsFrom(CurrentLammOptions(), nLammArraysSize);
}

LammNumericalOptions LammNumericalOptionsFrom(const LammOptionValues& v, int globalArraysSize) {
  // CLxStepErrorTolerance and CLxEquilibriumDistance are not assigned below, so they keep the
  // struct's defaults whatever the option values say.
  LammNumericalOptions o;
  o.CLnRequestedGrid = v.nGridSize;
  o.CLbAutoGridSize = v.bAutoGridSize != 0;
  o.CLxMaxDcPerC = v.xMaxDcPerC;
  o.CLnMinGrid = v.nGridLowerLimit;
  o.CLnMaxGrid = v.nGridUpperLimit;
  o.CLbOptimizeGridSpacing = v.bOptimizeGridSpacing != 0;
  o.CLnGlobalArraysSize = globalArraysSize;

  o.CLbShutOffOption = v.bShutOffBackDiffusion != 0;
  o.CLxBackDiffusionLevel = v.xBackDiffusionThreshold;
  o.CLbBackDiffusionNegligible = false;

  o.CLbAutoAlgorithm = v.bAutoFEAlgorithm != 0;
  o.CLbMovingHat = v.bMovingHatAlgorithm != 0;
  o.CLbClaverie = v.bClaverieAlgorithm != 0;
  o.CLxAlgorithmThreshold = v.xAutoAlgorithmThreshold;
  o.CLxOptimizedThreshold = v.xGridOptimizeLevel;
  o.CLbAutoSGrid = v.bAutoSGrid != 0;
  o.CLxAutoSGridValue = v.xAutoSGridValue;

  o.CLbFixedDt = v.bFixedDt != 0;
  o.CLxFixedDt = v.xFixedDt;
  o.CLxDtMaxIncrease = v.xDtMaxRelIncrease;
  // The minimum increase becomes the lower edge of the step window and the target increase its
  // upper edge; swapping them would invert the window.
  o.CLxDtWindowLow = v.xDtMinRelIncrease;
  o.CLxDtWindowHigh = v.xDtTargetRelIncrease;
  o.CLxStepFactorA = v.xStepFactorA;
  o.CLxStepFactorB = v.xStepFactorB;

  o.CLbRampOmega = v.bRampOmega != 0;

  o.CLbTrackTotalAmount = v.bTrackTotalAmount;
  o.CLxStopThreshold = v.xLammStopThreshold;
  o.CLbRunToEquilibrium = false;
  o.CLxDepletionFraction = v.xDepletionFraction;
  o.CLbTruncateGrid = v.bTruncateGrid != 0;
  o.CLxTruncateThreshold = v.xTruncateThreshold;

  o.CLxFrictionalRatio = 1.0f;
  return o;
}

LammOutputTargets LammOutputTargetsFromGlobals() {
  LammOutputTargets t;
  t.CLpWindow = GetLammLiveView();
  // Without an installed view there is no plot to ask for, so both pointers stay null.
  t.CLpLivePlot = t.CLpWindow ? t.CLpWindow->LivePlot() : nullptr;
  t.CLbLiveOutput = bComputing != 0;
  // Both fit flags default to true in the struct, which would suppress the display even while
  // bComputing is set.
  t.CLbInFit = false;
  t.CLbInDistributionSimplex = false;
  t.CLpScanHeaders = EditLoadedScans().Headers();
  t.CLnScans = nScans;
  t.CLpScanOrder = EditLoadedScans().Order();
  t.CLbSimTimeResolution = bSimulateTimeResolution != 0;
  t.CLxScannerSpeed = xScannerSpeed;
  t.CLbSimRadialResolution = bSimulateRadialResolution != 0;
  t.CLxRadialResolution = xRadialConvolutionRange;
  t.CLbAbsorbanceOptics = bAbsorbanceData != 0;
  return t;
}
