// Model: the continuous distributions: 235 "Continuous c(M) Distribution" (the base every
// continuous model passes through), 275 "Continuous c(s) Distribution", the c(s) models with prior
// knowledge (587, 531, 514, 548, 870, 602, 872, 603, 526, 521 and 585), the size-and-shape
// distributions 595 and 598, 511 "Analytical Zone Centrifugation c(s)", and the c(M) models with
// prior knowledge (277, 278, 279 and 887 "f(M) vs M (with scaling law)").

#include <cstdint>

#include "app/application_name.h"
#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/model_commands.h"
#include "app/power_law_calibration.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "plot/analysis_plots.h"
#include "plot/distribution_plot.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

using namespace model_commands;

namespace {

// Buffer viscosity in poise per unit of RELVISCOSITY (water at 20 C).
constexpr float kPoisePerRelativeViscosity = 0.01002f;

// A model flag set now or set by the model being chosen (the continuous base decides by both).
bool Intends(const ModelRow* intended, const std::uint8_t& flag) {
  if (flag) return true;
  if (!intended) return false;
  for (const std::uint8_t* f : intended->flags)
    if (f == &flag) return true;
  return false;
}

// The variants of the c(s) family that keep their own relation between s and M (or a discrete
// species beside the distribution): the base notes whether one was active.
bool AnyCsVariant(const ModelRow* intended) {
  for (const std::uint8_t* flag :
       {&bCsLinearRods, &bCsConformationalChange, &bCsWithMsTable, &bCsff0, &bCsff0PlusDiscrete,
        &bCsScalingLaw, &bCsWormlikeChain, &bCsFixFf0FloatVbar, &bCsBimodalFf0PlusDiscrete, &bCsBimodalFf0,
        &bLsGStarPlusDiscrete, &bCsPlusDiscrete, &bCsPlusNonidealDiscrete, &bCsPlusDiscreteD, &bCsInvariantD})
    if (Intends(intended, *flag)) return true;
  return false;
}

// Base step 5: every variant of the continuous family off, with its menu item.
void ClearContinuousVariants(CommandWindow& w) {
  bMCDGridFromFile = 0;
  bMCDLogGrid = 0;
  pbFitParams[3] = pbFitParams[4] = 0;
  pbFitMorD[3] = pbFitMorD[4] = 0;
  bInContiSimplex = 0;
  SelectModel(nullptr, MenuMarks(w), ModelReset::Distribution);
}

// A continuous model's row selected in place of the current variant (the model stays continuous).
void SelectDistribution(CommandWindow& w, const ModelRow* row, ModelReset reset = ModelReset::Distribution) {
  SelectModel(row, MenuMarks(w), reset);
}

void SwitchOffLsgsTimes(CommandWindow& w) {
  if (!bW2tTimesByLsgs) return;
  w.UseRecordedScanTimes();
  bW2tTimesByLsgs = 0;
  Note("", "switching off times from w^2t option");
}

void CmContinuousCM(CommandWindow& w) {
  SwitchOffLsgsTimes(w);
  if (w.HelpModeTest()) return;
  ContinuousBase(w);
}

// The discrete species beside a distribution: by M or by D as the components are.
void DiscreteSpeciesEntries() {
  SetEntry(10, bFitMAndS ? xDiscreteM : xDiscreteD);
  SetEntry(6, xDiscreteS);
}

// The discrete species of the bimodal and size-and-shape models with one discrete component.
void ExtraDiscreteSpeciesEntries() {
  pCompExtra[1] = xDiscreteM;
  pbFitCompExtra[1] = bFitDiscreteM;
  SetEntry(16, xDiscreteM, bFitDiscreteM);
  pCompExtra[2] = xDiscreteS;
  pbFitCompExtra[2] = bFitDiscreteS;
  SetEntry(17, xDiscreteS, bFitDiscreteS);
}

void NoFrictionalRatioFit() {
  bFitFrictionalRatio = 0;
  pbFitParams[11] = 0;
}

void MsTableEntries() {
  DiscreteSpeciesEntries();
  NoFrictionalRatioFit();
}
void NonidealDiscreteEntries() {
  DiscreteSpeciesEntries();
  SetEntry(20, xLog10Ks);
  SetEntry(21, xLog10Kd);
}
void ConformationalChangeEntries() {
  SetEntry(10, xConfChangeM);
  SetEntry(6, xConfChangeSMin);
  SetEntry(8, xConfChangeSMax);
}
void BimodalEntries() {
  SetEntry(10, xFf0Second);
  SetEntry(6, xBimodalSLow, bFitFf0Second);
  SetEntry(8, xBimodalSHigh);
}
void BimodalWithDiscreteEntries() {
  BimodalEntries();
  ExtraDiscreteSpeciesEntries();
}
void FloatingVbarEntries() {
  bFitFrictionalRatio = 0;
  SetEntry(11, VBAR, bFitFloatingVbar);
  SetEntry(3, xFrictionalRatio);
}
void ScalingLawEntries() {
  bFitFrictionalRatio = 0;
  SetEntry(11, xScalingKs, bFitScalingKs);
  SetEntry(18, xScalingBs, bFitScalingBs);
}
void WormlikeChainEntries() {
  bFitFrictionalRatio = 0;
  SetEntry(11, xWlcPersistenceLength, bFitWlcPersistence);
  SetEntry(10, xWlcCrossSection);
  SetEntry(6, xWlcMonomerMw);
  SetEntry(8, xWlcHydration);
}
void SizeAndShapeEntries() {
  SetEntry(10, ff0min);
  SetEntry(6, ff0max);
  SetEntry(8, ff0resolution);
  NoFrictionalRatioFit();
  xReg2DWeight = 1.0f;
  b2DShowM = b2DShowRh = b2DShowD = b2DShowMFf0 = 0;
}
void SizeAndShapeWithDiscreteEntries() {
  SizeAndShapeEntries();
  ExtraDiscreteSpeciesEntries();
}
void InvariantDEntries() {
  SetEntry(11, xInvariantD);
  bFitInvariantD = 0;
  pbFitParams[11] = 0;
}
void LinearRodEntries() { SetEntry(11, static_cast<float>(xRodMassPerLength)); }

const std::uint8_t& PlusDiscreteFlag() { return bFitMAndS ? bCsPlusDiscrete : bCsPlusDiscreteD; }

// The row of a c(s) variant; 531 by the mode in force now.
const ModelRow* VariantRow(int item) {
  return FindModel(item, bFitMAndS ? ModelCondition::MAndSMode : ModelCondition::DAndSMode);
}

// One c(s) model with prior knowledge: its item, help test, own flag, the neighbours it unchecks,
// whether it needs the M-and-s mode, its default s range (none: the range stays), and its entries.
struct CsVariant {
  int item;
  bool helpTest;
  const std::uint8_t& (*flag)();
  int alsoUnchecked[2];  // 0: none
  bool mAndS;
  bool hasRange;
  float low, high;
  void (*entries)();
};

template <std::uint8_t& Flag>
const std::uint8_t& FlagOf() {
  return Flag;
}

// clang-format off
const CsVariant kCsVariants[] = {
    // item, help test, own flag, also unchecked, M-and-s mode, range, its entries
    {CM_CONTINUOUS_CS_WITH_MS_TABLE, false, FlagOf<bCsWithMsTable>, {585, 531}, true, true, 2, 20,
     MsTableEntries},
    {CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT, false, PlusDiscreteFlag, {585, 587}, false, true, 0, 20,
     DiscreteSpeciesEntries},
    {CM_CONTINUOUS_CS_NONIDEAL, false, FlagOf<bCsPlusNonidealDiscrete>, {531, 587}, true, false, 0, 0,
     NonidealDiscreteEntries},
    {CM_CONTINUOUS_CS_CONFORMATIONAL_CHANGE, true, FlagOf<bCsConformationalChange>, {}, false, true, 0, 20,
     ConformationalChangeEntries},
    {CM_CONTINUOUS_CS_BIMODAL_FF0, false, FlagOf<bCsBimodalFf0>, {}, false, true, 0, 20, BimodalEntries},
    {CM_CONTINUOUS_CS_BIMODAL_FF0_WITH_DISCRETE, false, FlagOf<bCsBimodalFf0PlusDiscrete>, {}, false, true,
     0, 20, BimodalWithDiscreteEntries},
    {CM_CONTINUOUS_CS_FIX_FF0_FLOATING_VBAR, false, FlagOf<bCsFixFf0FloatVbar>, {}, false, true, 2, 20,
     FloatingVbarEntries},
    {CM_CONTINUOUS_CS_SCALING_LAW, false, FlagOf<bCsScalingLaw>, {}, false, true, 0.5f, 20,
     ScalingLawEntries},
    {CM_CONTINUOUS_CS_WORMLIKE_CHAIN, false, FlagOf<bCsWormlikeChain>, {}, false, true, 2, 20,
     WormlikeChainEntries},
    {CM_CONTINUOUS_CS_FF0, false, FlagOf<bCsff0>, {598}, true, true, 2, 20, SizeAndShapeEntries},
    {CM_CONTINUOUS_CS_FF0_WITH_DISCRETE, false, FlagOf<bCsff0PlusDiscrete>, {595}, true, true, 0.1f, 20,
     SizeAndShapeWithDiscreteEntries},
    {CM_CONTINUOUS_CS_INVARIANT_D, true, FlagOf<bCsInvariantD>, {}, false, true, 2, 20,
     InvariantDEntries},
    {CM_CONTINUOUS_CS_LINEAR_ROD, true, FlagOf<bCsLinearRods>, {}, false, true, 2, 20,
     LinearRodEntries},
};
// clang-format on

const CsVariant& VariantOf(int item) {
  for (const CsVariant& v : kCsVariants)
    if (v.item == item) return v;
  return kCsVariants[0];
}

bool IsSizeAndShape(int item) {
  return item == CM_CONTINUOUS_CS_FF0 || item == CM_CONTINUOUS_CS_FF0_WITH_DISCRETE;
}

bool VariantSelected(int item) {
  if (item == CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT) return bCsPlusDiscrete || bCsPlusDiscreteD;
  return VariantOf(item).flag() != 0;
}

// The refusals of a variant, in their order: buffer mismatch (size and shape), light-scattering
// data, systematic noise without a plain c(s) to start from (585), and a radial resolution that
// needs pre-averaging first (size and shape).
bool VariantRefused(int item) {
  if (IsSizeAndShape(item) && RefuseInBufferMismatchMode()) return true;
  if (RefuseForDlsData()) return true;
  if (item == CM_CONTINUOUS_CS_NONIDEAL && !bMCDinS && (blocalFitTimeIndepNoise || blocalFitRINoise))
    return Refuse("need to run normal c(s) first, to get estimates for baselines");
  if (IsSizeAndShape(item) && !bCsff0 && !bCsff0PlusDiscrete && xRadialResolution <= 0.001f) {
    PlayInfoSound();
    Note("ATTENTION",
         "radial pre-averaging of data points is recommended (at 0.003)!)\n(Loading Options->Set Radial "
         "Resolution)");
    return true;
  }
  return false;
}

// The invariant-D model keeps its own range: 1-10 S from molar-mass ends, 2-20 S otherwise.
void InvariantDRange() {
  const bool fromMolarMasses = nScans > 0 && MCDsmin > 1000;
  MCDsmin = fromMolarMasses ? 1.0f : 2.0f;
  MCDsmax = fromMolarMasses ? 10.0f : 20.0f;
}

void SelectCsVariant(CommandWindow& w, int item) {
  const CsVariant& v = VariantOf(item);
  if (v.helpTest && w.HelpModeTest()) return;
  if (VariantRefused(item) || VariantSelected(item)) return;
  // The base counts these two as chosen already (a c(s) variant to convert from); the others reach
  // it with the grid in s.
  const bool ownPreset = item == CM_CONTINUOUS_CS_INVARIANT_D || item == CM_CONTINUOUS_CS_LINEAR_ROD;
  if (!ownPreset) bMCDinS = 1;
  if (!ContinuousBase(w, ownPreset ? item : 0)) return;
  w.CheckMenuItem(CM_CONTINUOUS_CM, false);
  w.CheckMenuItem(CM_CONTINUOUS_CS, false);
  for (int id : v.alsoUnchecked)
    if (id) w.CheckMenuItem(id, false);
  bMCDinS = 0;
  SelectDistribution(w, VariantRow(item));
  if (v.mAndS) RequireMAndSMode(w, true);
  CreateDistributionPlot(RecalculationNote::Suppressed);
  if (item == CM_CONTINUOUS_CS_INVARIANT_D) {
    InvariantDRange();
    v.entries();
    SetEntry(1, MCDsmin);
    SetEntry(5, MCDsmax);
  } else {
    if (v.hasRange) {
      ApplySRange(v.low, v.high);
    } else {
      SetEntry(1, MCDsmin);
      SetEntry(5, MCDsmax);
    }
    v.entries();
  }
  ApplyEntries();
}

template <int Item>
void CmCsVariant(CommandWindow& w) {
  SelectCsVariant(w, Item);
}

// Plain c(s) from another continuous model: the c(M) and c(s) variants are switched off in place,
// keeping the grid and its size.  Ends that are still molar masses (a plot without an s abscissa
// kept them from c(M)) are converted as the c(s) variants convert them.
void CsInPlace(CommandWindow& w) {
  w.CheckMenuItem(CM_CONTINUOUS_CM, false);
  SelectDistribution(w, FindModel(CM_CONTINUOUS_CS));
  bMCDinS = 1;
  CreateDistributionPlot();
  if (MCDsmin > 1000) {
    ApplySRange(0, 15);
  } else {
    SetEntry(1, MCDsmin);
    SetEntry(5, MCDsmax);
  }
  ApplyEntries();
  w.Invalidate(true);
}

void CmContinuousCs(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData()) return;
  // The zone c(s) and the electrophoretic c(v) are left as the base leaves them, band loading and
  // the electrophoresis geometry included.
  const bool fromBase = !bContinuousModel || ModelHas(ModelProperty::CsFromContinuousBase);
  if (!fromBase) {
    CsInPlace(w);
    return;
  }
  bMCDinS = 1;
  if (!ContinuousBase(w)) return;
  w.CheckMenuItem(CM_CONTINUOUS_CM, false);
  SelectDistribution(w, FindModel(CM_CONTINUOUS_CS), ModelReset::DistributionAndBand);
  bMCDinS = 1;
  CreateDistributionPlot(RecalculationNote::Suppressed);
  ApplySRange(0, 15);
  ApplyEntries();
}

void CmZoneCentrifugationCs(CommandWindow& w) {
  if (RefuseForDlsData() || w.HelpModeTest()) return;
  if (bZoneCs && bContinuousModel && bMCDinS) return;
  ResetModelFlags(w);
  bMCDinS = 1;
  if (!ContinuousBase(w)) return;
  bMCDinS = 1;
  w.CheckMenuItem(CM_CONTINUOUS_CM, false);
  w.CheckMenuItem(CM_CONTINUOUS_CS, false);
  SelectDistribution(w, FindModel(CM_ZONE_CENTRIFUGATION_CS));
  ApplySRange(2, 20);
  bConstantInitialDistribution = 1;
  bExperimentalInitialDistribution = 0;
  if (!bRegTikhonov && !bRegShowBoth) SwitchToTikhonovPhillips(w);
  xRegConfidenceLevel = 0.99f;
  SetEntry(2, xRegConfidenceLevel);
  FloatLamellaOnMovingFrame();
}

void CmCMInvariantD(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData() || !ContinuousBase(w)) return;
  SelectDistribution(w, FindModel(CM_CM_INVARIANT_D));
  Note(kApplicationName, "distribution will be c(Mbuoyant)");
}

// The coefficients of a c(M) relation, asked in turn with empty captions (every prompt is shown,
// also after a Cancel).  False, with the relation switched off again, when one is missing.
struct Coefficient {
  double value;
  const char* prompt;
};
template <int N>
bool AskCoefficients(CommandWindow& w, Coefficient (&c)[N], const char* missing) {
  bool all = true;
  for (Coefficient& k : c) {
    float typed = static_cast<float>(k.value);
    if (InputFloat(&typed, typed, true, k.prompt, ""))
      k.value = typed;
    else
      all = false;
  }
  if (all) return true;
  Note(kApplicationName, missing);
  SelectDistribution(w, FindModel(CM_CONTINUOUS_CM));  // the relation off again: plain c(M)
  return false;
}

void CmCMPowerLaw(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData() || !ContinuousBase(w)) return;
  SelectDistribution(w, FindModel(CM_CM_POWER_LAW));
  Coefficient c[] = {{xSofMCoeffA, "Using power-law s(M) = a*M^b. Enter a:"},
                     {xSofMCoeffB, "Using power-law s(M) = a*M^b. Enter b:"}};
  if (!AskCoefficients(w, c, "information missing, switching off s(M)")) return;
  Note(kApplicationName, "using power law s(M) \n(disregard f/f0 and viscosity entry)");
  xSofMCoeffA = c[0].value;
  xSofMCoeffB = c[1].value;
}

void CmCMPriorVbar(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData() || !ContinuousBase(w)) return;
  SelectDistribution(w, FindModel(CM_CM_PRIOR_VBAR));
  Note(kApplicationName, "using vbar(M)= v0 + a*[(M/10^s)]^1/3");
  Coefficient c[] = {{xVbarMOffset, "Enter zero offset v0 (M=0):"},
                     {xVbarMIncrement, "Enter increment a:"},
                     {static_cast<double>(nVbarMScale), "Enter M-scale s:"}};
  if (!AskCoefficients(w, c, "information missing, switching off vbar(M)")) return;
  Note(kApplicationName, "using vbar(M) relationship \n(disregard vbar entry)");
  xVbarMOffset = c[0].value;
  xVbarMIncrement = c[1].value;
  nVbarMScale = static_cast<int>(c[2].value);
}

void CmFMvsMScalingLaw(CommandWindow& w) {
  if (RefuseForDlsData() || bFMScalingLaw) return;
  bCalibrationScreen = 1;
  if (!ContinuousBase(w)) return;
  w.CheckMenuItem(CM_CONTINUOUS_CM, false);
  w.CheckMenuItem(CM_CONTINUOUS_CS, false);
  bMCDinS = 0;
  SelectDistribution(w, FindModel(CM_F_MVS_M_SCALING_LAW));
  CreateDistributionPlot(RecalculationNote::Suppressed);
  SetEntry(1, MCDsmin);
  SetEntry(5, MCDsmax);
  bFitFrictionalRatio = 0;
  SetEntry(11, xScalingKs, bFitScalingKs);
  SetEntry(18, xScalingBs, bFitScalingBs);
  pbFitParams[10] = bFMNoDiffusion;
  // The exponent starts fixed.
  bFitScalingBs = 0;
  pbFitParams[18] = 0;
  ApplyEntries();
  if (AskYes("C(M) POWERLAW", "enter new s(M) power-law calibration?") && !CalibrateCMPowerLaw(w))
    Note("C(M) POWERLAW", "sorry, s(M) power-law calibration failed!");
  if (!bRegTikhonov && !bRegShowBoth) SwitchToTikhonovPhillips(w);
}

}  // namespace

namespace model_commands {

bool ContinuousBase(CommandWindow& w, int intendedCommand) {
  const ModelRow* intended = intendedCommand ? FindModel(intendedCommand) : nullptr;
  const auto intends = [intended](const std::uint8_t& flag) { return Intends(intended, flag); };
  SwitchOffLsgsTimes(w);
  if (!intends(bDLSIRh) && !intends(bDLSID) && !intends(bDLSIRhTimeCourse) && RefuseForDlsData())
    return false;
  if ((intends(bLsGStar) || intends(bLsGStarPlusDiscrete) || bMCDinS || intends(bDLSIRh) ||
       intends(bDLSIRhTimeCourse)) &&
      bRegTikhonov)
    SwitchToMaxEntropy(w);
  const bool variant = AnyCsVariant(intended);
  ClearContinuousVariants(w);
  // A boundary analysis is left through the reset: it has no c(M) form to convert to.
  if (bContinuousModel && !bBoundaryAnalysis) {
    if (!bMCDinS && !variant) return true;  // already of the c(M) type
    bMCDinS = 0;
    CreateDistributionPlot();
    SetEntry(1, MCDsmin);
    SetEntry(5, MCDsmax);
    ApplyEntries();
    w.CheckMenuItem(CM_CONTINUOUS_CM, true);
    w.CheckMenuItem(CM_CONTINUOUS_CS, false);
    w.Invalidate(true);
    ReallocateSolverArrays();
    return true;
  }
  ResetModelFlags(w);
  SelectModelRow(w, CM_CONTINUOUS_CM);
  bMCDinS = 0;
  bConstantInitialDistribution = 1;
  bExperimentalInitialDistribution = 0;
  // Ends below 100 are s-values of an s-type model: the c(M) grid starts from their molar masses.
  if (MCDsmin < 100 && !bDLSData && !bElectrophoresisData) {
    MCDsmin = static_cast<float>(CalculateM(MCDsmin));
    MCDsmax = static_cast<float>(CalculateM(MCDsmax));
  }
  SetEntry(1, MCDsmin);
  SetEntry(5, MCDsmax);
  SetEntry(9, xMCDResolution);
  SetEntry(11, xFrictionalRatio, bFitFrictionalRatio);
  SetEntry(3, VBAR);
  SetEntry(7, fBufferDensity);
  SetEntry(12, RELVISCOSITY * kPoisePerRelativeViscosity);
  SetEntry(4, HYDRATION);
  SetEntry(2, xRegConfidenceLevel);
  ApplyEntries();
  bContiGridActive = 1;
  nLammGrid = nContiLammGrid;
  bClaverieAlgorithm = 0;
  bMovingHatAlgorithm = 1;
  bAutoSGrid = 1;
  bAutoFEAlgorithm = 1;
  ReallocateSolverArrays();
  return true;
}

void ApplySRange(float low, float high) {
  if (nScans > 0 && MCDsmin > 1000) {
    const float celsius = bDLSData ? xTemperatureK - 273.15f : pScanHeaders[nScans].fTemperature;
    MCDsmin = SFromMD(MCDsmin, DFromM(MCDsmin, celsius), celsius);
    MCDsmax = SFromMD(MCDsmax, DFromM(MCDsmax, celsius), celsius);
  } else {
    MCDsmin = low;
    MCDsmax = high;
  }
  SetEntry(1, MCDsmin);
  SetEntry(5, MCDsmax);
}

void BindContinuousModels(CommandWindow& w) {
  w.BindHandler(CM_CONTINUOUS_CM, WithPromptsOpen<CmContinuousCM>);
  w.BindHandler(CM_CONTINUOUS_CS, WithPromptsOpen<CmContinuousCs>);
  w.BindHandler(CM_CONTINUOUS_CS_WITH_MS_TABLE, WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_WITH_MS_TABLE>>);
  w.BindHandler(CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT,
                WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT>>);
  w.BindHandler(CM_CONTINUOUS_CS_NONIDEAL, WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_NONIDEAL>>);
  w.BindHandler(CM_CONTINUOUS_CS_CONFORMATIONAL_CHANGE,
                WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_CONFORMATIONAL_CHANGE>>);
  w.BindHandler(CM_CONTINUOUS_CS_BIMODAL_FF0, WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_BIMODAL_FF0>>);
  w.BindHandler(CM_CONTINUOUS_CS_BIMODAL_FF0_WITH_DISCRETE,
                WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_BIMODAL_FF0_WITH_DISCRETE>>);
  w.BindHandler(CM_CONTINUOUS_CS_FIX_FF0_FLOATING_VBAR,
                WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_FIX_FF0_FLOATING_VBAR>>);
  w.BindHandler(CM_CONTINUOUS_CS_SCALING_LAW, WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_SCALING_LAW>>);
  w.BindHandler(CM_CONTINUOUS_CS_WORMLIKE_CHAIN,
                WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_WORMLIKE_CHAIN>>);
  w.BindHandler(CM_CONTINUOUS_CS_FF0, WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_FF0>>);
  w.BindHandler(CM_CONTINUOUS_CS_FF0_WITH_DISCRETE,
                WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_FF0_WITH_DISCRETE>>);
  w.BindHandler(CM_CONTINUOUS_CS_INVARIANT_D, WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_INVARIANT_D>>);
  w.BindHandler(CM_CONTINUOUS_CS_LINEAR_ROD, WithPromptsOpen<CmCsVariant<CM_CONTINUOUS_CS_LINEAR_ROD>>);
  w.BindHandler(CM_ZONE_CENTRIFUGATION_CS, WithPromptsOpen<CmZoneCentrifugationCs>);
  w.BindHandler(CM_CM_INVARIANT_D, WithPromptsOpen<CmCMInvariantD>);
  w.BindHandler(CM_CM_POWER_LAW, WithPromptsOpen<CmCMPowerLaw>);
  w.BindHandler(CM_CM_PRIOR_VBAR, WithPromptsOpen<CmCMPriorVbar>);
  w.BindHandler(CM_F_MVS_M_SCALING_LAW, WithPromptsOpen<CmFMvsMScalingLaw>);
}

}  // namespace model_commands
