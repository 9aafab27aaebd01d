/*
 * Copies the settings of the active continuous distribution model from the fit vector (values in
 * pFitParams, flags in pbFitParams) into global holders. The direction argument governs only
 * entries 20 and 21 and the early load of xFrictionalRatio; the other holders are read from the
 * vector even when packing. MapContinuousModel takes the grid first, then friction and vbar, then
 * the solvent, then the holders of the variant, because later steps use globals set by earlier
 * ones. Where a value is refused or limited, the corrected value also goes back into the vector,
 * so that entry and holder agree.
 */
#include "distrib/continuous_model_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/model_properties.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"

namespace {

// The buffer viscosity is entered in poise and kept relative to water at 20 C (0.01002 P).
constexpr double kPoiseToRelative = 99.8003992016;
constexpr double kRelativeToPoise = 0.01002;

// Returns a reference, so the same helper serves for reading an entry and for correcting it in
// place.
float& Entry(int k) { return pFitParams[k]; }
int Flag(int k) { return pbFitParams[k]; }

// The whole part of an entry as a count; an entry beyond the int range saturates instead of
// overflowing the conversion.
int WholeCount(float value) {
  // Computed in double because the largest int has no exact float value. The result is rounded
  // down, not towards zero: 12.9 gives 12 and -0.5 gives -1.
  const double whole = std::floor(static_cast<double>(value));
  // NaN would pass through std::clamp unchanged, and converting it to int is undefined.
  if (std::isnan(whole)) return 0;
  return static_cast<int>(std::clamp(whole, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

void NonidealDiscreteConstants(bool unpacking) {
  if (unpacking) {
    xLog10Ks = Entry(20);
    bFitLog10Ks = Flag(20);
    xLog10Kd = Entry(21);
    bFitLog10Kd = Flag(21);
  } else {
    Entry(20) = xLog10Ks;
    pbFitParams[20] = bFitLog10Ks;
    Entry(21) = xLog10Kd;
    pbFitParams[21] = bFitLog10Kd;
  }
}

// The ls-g*(s) extrapolation: its grid, P, and the numbers of area fractions (at most one per
// grid point) and of scans per set.
void ExtrapolationHolders() {
  xMCDResolution = std::floor(Entry(9));
  xRegConfidenceLevel = Entry(2);
  MCDsmin = Entry(1);
  MCDsmax = Entry(5);
  nBoundaryFractions = WholeCount(Entry(11));
  const int resolution = WholeCount(xMCDResolution);
  // The cap goes back into entry 11 as well as the holder: with 10 grid points and 15 fractions
  // entered, both become 10.
  if (resolution < nBoundaryFractions) {
    nBoundaryFractions = resolution;
    Entry(11) = static_cast<float>(resolution);
  }
  nScansPerSet = WholeCount(Entry(3));
}

void ScalingLawHolders() {
  bFitFrictionalRatio = 0;
  bFitScalingKs = Flag(11);
  xScalingKs = Entry(11);
  xScalingBs = Entry(18);
  // Entry 18 is a constant of this model, so its fit flag is cleared in the vector itself and the
  // fit cannot float it.
  pbFitParams[18] = 0;
  if (bFMScalingLaw) bFMNoDiffusion = Flag(10);
}

// f/f0 and vbar: the first variant that holds them elsewhere wins.
void FrictionAndVbar() {
  // Entries 3 and 11 trade roles here. The fit flag at 11 then belongs to VBAR, while f/f0 moves
  // to entry 3, whose flag is already taken by bMCDGridFromFile.
  if (bCsFixFf0FloatVbar) {
    bFitFrictionalRatio = 0;
    bFitFloatingVbar = Flag(11);
    xFrictionalRatio = Entry(3);
    VBAR = Entry(11);
  } else if (bCsScalingLaw || bFMScalingLaw) {
    ScalingLawHolders();
  } else if (bCsWormlikeChain) {
    bFitFrictionalRatio = 0;
    bFitWlcPersistence = Flag(11);
    xWlcPersistenceLength = Entry(11);
    VBAR = Entry(3);
  } else {
    bFitFrictionalRatio = Flag(11);
    VBAR = Entry(3);
    xFrictionalRatio = Entry(11);
  }
}

// The buffer of an inhomogeneous solvent is part of the gradient's set-up and cannot change here.
void Solvent() {
  const double viscosity = kPoiseToRelative * Entry(12);
  if (!bSolventGradientActive) {
    fBufferDensity = Entry(7);
    // Needs the VBAR that FrictionAndVbar has just set, so Solvent must run after it.
    VBARRHO = VBAR * fBufferDensity;
    RELVISCOSITY = static_cast<float>(viscosity);
    return;
  }
  // The density is stored and restored without conversion, so it is compared exactly. The
  // viscosity passes through two conversion factors and single precision, so a round trip need not
  // be bit-exact and a small tolerance is allowed.
  if (fBufferDensity != Entry(7) || std::fabs(RELVISCOSITY - viscosity) > 1e-7) {
    platform::MessageBox("Parameter Error",
                         "standard conditions cannot be changed - switch off solvent gradient",
                         platform::Icon::None, platform::Buttons::OK, false);
    Entry(7) = fBufferDensity;
    VBARRHO = VBAR * fBufferDensity;
    Entry(12) = static_cast<float>(RELVISCOSITY * kRelativeToPoise);
  }
}

void DiscreteSpeciesInEntries16And17() {
  xDiscreteM = Entry(16);
  bFitDiscreteM = Flag(16);
  xDiscreteS = Entry(17);
  bFitDiscreteS = Flag(17);
}

// The caller chooses the holder for entry 10, a molar mass or a diffusion coefficient; its fit
// flag goes to bFitDiscreteM in both cases.
void DiscreteSpeciesInEntries10And6(float& mOrD) {
  mOrD = Entry(10);
  bFitDiscreteM = Flag(10);
  xDiscreteS = Entry(6);
  bFitDiscreteS = Flag(6);
}

// The variants reuse entries 3, 6, 8, 10 and 11 with different meanings, so an entry may only be
// read under the flag of the variant that owns it.
void VariantHolders() {
  if (bElectrophoresisCv) {
    xCvConstantD = Entry(3);
    bFitCvConstantD = Flag(3);
  }
  if (bCsConformationalChange) {
    xConfChangeM = Entry(10);
    xConfChangeSMin = Entry(6);
    xConfChangeSMax = Entry(8);
  }
  if (bCsff0 || bCsff0PlusDiscrete) {
    ff0min = Entry(10);
    ff0max = Entry(6);
    ff0resolution = std::floor(Entry(8));
    nFf0Grid = WholeCount(ff0resolution);
    // Uses the xMCDResolution set earlier in MapContinuousModel: 20 f/f0 values on 100 s points
    // give 2000 grid points in the 2-D model.
    xCsff0GridTotal = ff0resolution * xMCDResolution;
    nMCDsResolution2D = WholeCount(xCsff0GridTotal);
    // Entries 10 and 6 already hold the f/f0 limits, so the discrete species sits in 16 and 17.
    if (bCsff0PlusDiscrete) DiscreteSpeciesInEntries16And17();
  }
  if (bCsBimodalFf0 || bCsBimodalFf0PlusDiscrete) {
    xFf0Second = Entry(10);
    xBimodalSLow = Entry(6);
    xBimodalSHigh = Entry(8);
    bFitFf0Second = Flag(6);
    if (bCsBimodalFf0PlusDiscrete) DiscreteSpeciesInEntries16And17();
  }
  if (bCsWormlikeChain) {
    xWlcCrossSection = Entry(10);
    xWlcMonomerMw = Entry(6);
    xWlcHydration = Entry(8);
  }
  // Repeats the same reads when FrictionAndVbar took its scaling-law branch. When
  // bCsFixFf0FloatVbar came first there, this is the only call.
  if (bCsScalingLaw || bFMScalingLaw) ScalingLawHolders();
  if (bCsPlusDiscreteD)
    DiscreteSpeciesInEntries10And6(xDiscreteD);
  else if (SelectedModelHas(ModelProperty::DiscreteComponent))
    DiscreteSpeciesInEntries10And6(xDiscreteM);
  if (bCsInvariantD) {
    xInvariantD = Entry(11);
    bFitInvariantD = Flag(11);
    if (xInvariantD == 0) {
      platform::MessageBox("Warning",
                           "diffusion coefficient must be positive, current entry could cause crash\n"
                           "has been changed to 1e-10!",
                           platform::Icon::None, platform::Buttons::OK, false);
      // The holder counts in units of 1e-7, as PeakMolarMass scales it, so 0.001 is the 1e-10
      // named in the message.
      xInvariantD = 0.001f;
      Entry(11) = 0.001f;
    }
  }
  if (bCsLinearRods) xRodMassPerLength = Entry(11);
  if (bDLSIRhTimeCourse) xDLSTimeInterval = Entry(11);
}

}  // namespace

bool ContinuousModelActive() { return bContinuousModel != 0; }

void MapContinuousModel(bool unpacking) {
  if (!pFitParams || !pbFitParams) return;
  // Stands before the bContinuousModel test, so these two constants are exchanged even when no
  // continuous model is active.
  if (bCsPlusNonidealDiscrete) NonidealDiscreteConstants(unpacking);
  if (!bContinuousModel) return;
  // Must return before the common steps: here entry 3 is the number of scans and entry 11 the
  // number of fractions, which FrictionAndVbar would take for vbar and f/f0.
  if (bLsGExtrapolation) {
    ExtrapolationHolders();
    return;
  }
  xMCDResolution = std::floor(Entry(9));
  xRegConfidenceLevel = Entry(2);
  MCDsmin = Entry(1);
  MCDsmax = Entry(5);
  // Must precede FrictionAndVbar, which replaces the value with entry 3 when f/f0 is held there.
  if (unpacking) xFrictionalRatio = Entry(11);
  FrictionAndVbar();
  Solvent();
  HYDRATION = Entry(4);
  bMCDGridFromFile = Flag(3) != 0;
  bMCDLogGrid = Flag(4) != 0;
  VariantHolders();
}
