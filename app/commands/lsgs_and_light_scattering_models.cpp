// Model: the apparent distributions and the model-free analyses: 288 "ls-g*(s)", 539 "ls-g*(s)
// with 1 discrete Lamm Eq. component", 510 "Analytical Zone Centrifugation ls-g*(s)", 501
// "Electrophoresis: ls-g*(v)", 513 "Electrophoresis: c(v) distribution with constant D", the
// boundary analyses 293 and 292 (Options > Size-Distribution Options), and the models of
// light-scattering data 503, 522, 502, 536 and 890 (Dynamic Light Scattering).

#include <cstdint>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/model_commands.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

using namespace model_commands;

namespace {

// The grid of the apparent distributions: P into entry 2, the number of grid points into entry 9
// and the range (S, or um/s) into entries 1 and 5.
void ApparentGrid(float confidence, float low, float high) {
  xRegConfidenceLevel = confidence;
  SetEntry(2, confidence);
  xMCDResolution = 100;
  SetEntry(9, xMCDResolution);
  MCDsmin = low;
  MCDsmax = high;
  SetEntry(1, low);
  SetEntry(5, high);
}

// ls-g*(s) takes its scan times from omega^2 t (not for light-scattering or electrophoresis data).
// Returns whether it switched them on.
bool UseW2tTimesForLsgs(CommandWindow& w) {
  if (bTimesFromW2t || bDLSData || bElectrophoresisData) return false;
  w.UseW2tScanTimes();
  Note("", "switching on times from w^2t option");
  return true;
}

// The zone and electrophoresis forms of ls-g*(s) hold no discrete species: every parameter fixed,
// entries 9 and 10 (concentrations of the discrete models) 0.  Entries 11 and 12 keep f/f0 and
// the buffer viscosity, which the distribution's mapping reads.
void FixedParametersOfApparentModel() {
  const float frictionalRatio = xFrictionalRatio;  // the flags' round trip unpacks the old entry 11
  ClearAllFitFlags();
  xFrictionalRatio = frictionalRatio;
  SetEntry(9, 0);
  SetEntry(10, 0);
  SetEntry(11, xFrictionalRatio);
  SetEntry(12, RELVISCOSITY * 0.01002f);
}

void NoEngineChoice() {
  bAutoFEAlgorithm = 0;
  bMovingHatAlgorithm = 0;
  bClaverieAlgorithm = 0;
}

void CmLsgs(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData()) return;
  SelectLsgs(w);
}

void CmLsgsWithDiscreteComponent(CommandWindow& w) {
  if (RefuseForDlsData()) return;
  if (!ContinuousBase(w, CM_LSGS_WITH_DISCRETE_COMPONENT)) return;
  if (!bRegTikhonov && !bRegShowBoth) SwitchToTikhonovPhillips(w);
  UseW2tTimesForLsgs(w);  // these times stay when the model is left
  SelectModel(FindModel(CM_LSGS_WITH_DISCRETE_COMPONENT), MenuMarks(w), ModelReset::Distribution);
  bMCDinS = 1;
  ApparentGrid(0.683f, 1, 20);
  SetEntry(10, xDiscreteM);
  SetEntry(6, xDiscreteS);
  ApplyEntries();
  w.CheckMenuItem(CM_LSGS_WITH_DISCRETE_COMPONENT, true);
  w.CheckMenuItem(CM_CONTINUOUS_CM, false);
}

// ls-g*(s) in another geometry: the model from the reset and the ls-g*(s) command, checked as its
// own item, without discrete species or automatic engine, every parameter fixed.
void SelectLsgsVariant(CommandWindow& w, int item) {
  ResetModelFlags(w);
  SelectLsgs(w);
  SelectModel(FindModel(item), MenuMarks(w), ModelReset::Distribution);
  NoEngineChoice();
}

void CmZoneCentrifugationLsgs(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData() || bZoneLsGStar) return;
  LeaveContinuousModel();
  SelectLsgsVariant(w, CM_ZONE_CENTRIFUGATION_LSGS);
  xFrictionalRatio = 1.0f;
  FixedParametersOfApparentModel();
  ApparentGrid(0.95f, 1, 20);
  bFitZoneParam = 1;
  SetEntry(23, xZoneParam, 1);
  ApplyEntries();
  ReallocateSolverArrays();
}

void CmElectrophoresisLsgv(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData()) return;
  LeaveContinuousModel();
  if (bElectrophoresisLsG) return;
  SelectLsgsVariant(w, CM_ELECTROPHORESIS_LSGV);
  FixedParametersOfApparentModel();
  ApparentGrid(0.683f, 1, 20);
  ApplyEntries();
  ReallocateSolverArrays();
}

// The electrophoretic c(v) with one D for every velocity, on the static grid of 200 points (the
// solver arrays follow at the next run).
void CmElectrophoresisCv(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseWithoutElectrophoresisData()) return;
  LeaveContinuousModel();
  if (bElectrophoresisCv || !ContinuousBase(w)) return;
  SelectModel(FindModel(CM_ELECTROPHORESIS_CV), MenuMarks(w), ModelReset::Distribution);
  bClaverieAlgorithm = 1;
  bAutoFEAlgorithm = 0;
  bMovingHatAlgorithm = 0;
  w.CheckMenuItem(CM_CONTINUOUS_CM, false);
  w.CheckMenuItem(CM_CONTINUOUS_CS, false);
  SetEntry(9, 0);
  SetEntry(10, 0);
  ApparentGrid(0.683f, 1, 20);
  SetEntry(3, xCvConstantD, bFitCvConstantD);
  ApplyEntries();
  nLammGrid = 200;
}

// "show plot ...?" of both boundary analyses.
void AskForAnalysisPlot() {
  bWantAnalysisPlot = 0;
  if (platform::MessageBox(
          "",
          "show plot with extrapolation of s(app) vs 1/srqt(time)? \n(switch off by pressing "
          "the ESCAPE key)",
          platform::Icon::Question, platform::Buttons::YesNo, true) == platform::IDYES)
    bWantAnalysisPlot = 1;
}

void CmLsgsExtrapolation(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData() || bLsGExtrapolation) return;
  platform::MessageBox(
      "ATTENTION",
      "Please Note: This model has not been fully examined for the properties and stability. "
      "In my hands it appeared somewhat sensitive to starting conditions and seemed sometimes "
      "unstable.  Best results were obtained by manual jitter alignment and switching off RI "
      "noise, using data with both solvent and solution plateau.  Please see the helpfile for "
      "details. In general, I found the c(s) method to give generally better results. \nP.S.",
      platform::Icon::Error, platform::Buttons::OK, true);
  ResetModelFlags(w);
  SelectModelRow(w, CM_LSGS_EXTRAPOLATION);
  SetEntry(1, 1.0f);
  SetEntry(5, 10.0f);
  SetEntry(9, 50.0f);
  SetEntry(11, static_cast<float>(nBoundaryFractions));
  SetEntry(2, 0.68f);
  SetEntry(3, static_cast<float>(nScansPerSet));
  ApplyEntries();
  xRegConfidenceLevel = 0.9f;
  bRegShowBoth = 0;
  AskForAnalysisPlot();
}

// Sedimentation or flotation, and the number of boundary fractions; false when the prompt was
// cancelled.
bool AskVanHoldeWeischetSettings() {
  SetModelOption(bVhwFlotation, false);
  if (platform::MessageBox("Van Holde Weischet Analysis",
                           "van Holde-Weischet for sedimentation? ('no' for flotation)",
                           platform::Icon::Question, platform::Buttons::YesNo, true) == platform::IDNO)
    SetModelOption(bVhwFlotation, true);
  return InputFloat(&xMCDResolution, xMCDResolution, true, "enter resolution", "Van Holde Weischet Analysis");
}

void CmVanHoldeWeischet(CommandWindow& w) {
  if (w.HelpModeTest() || RefuseForDlsData()) return;
  if (bBoundaryAnalysis && !bLsGExtrapolation) {
    // Selected again: the questions again.  (Releasing a shown extrapolation plot joins with the
    // analysis plot.)
    AskVanHoldeWeischetSettings();
    return;
  }
  ResetModelFlags(w);
  SelectModelRow(w, CM_VAN_HOLDE_WEISCHET);
  blocalFitTimeIndepNoise = 0;
  blocalFitRINoise = 0;
  if (!AskVanHoldeWeischetSettings()) {
    w.CheckMenuItem(CM_VAN_HOLDE_WEISCHET, false);  // a cancelled question leaves the analysis unchecked
    return;
  }
  if (bInterferenceData)
    Note("Van Holde Weischet Analysis",
         "this function is only for absorbance data, \nrecommending extrapolation of s(app) vs 1/srqt(time) "
         "for "
         "interference data");
  AskForAnalysisPlot();
}

// The models of light-scattering data exclude each other: only the chosen one is checked.
void MarkLightScatteringModel(CommandWindow& w, int item) {
  for (int id : {890, 198, 536, 522, 503, 502}) w.CheckMenuItem(id, false);
  w.CheckMenuItem(item, true);
}

// The light-scattering distributions of the hydrodynamic radius (nm), of its time course and of D
// (1e-7 cm^2/s).
void SelectLightScatteringDistribution(CommandWindow& w, int item, float low, float high) {
  if (w.HelpModeTest() || RefuseWithoutDlsData()) return;
  if (!ContinuousBase(w, item)) return;
  w.CheckMenuItem(CM_CONTINUOUS_CM, false);
  SelectModel(FindModel(item), MenuMarks(w), ModelReset::Distribution);
  if (item == CM_DLS_I_RH_TIME_COURSE) SetEntry(11, xDLSTimeInterval);
  MCDsmin = low;
  MCDsmax = high;
  SetEntry(1, low);
  SetEntry(5, high);
  xRegConfidenceLevel = 0.55f;
  SetEntry(2, 0.55f);
  ApplyEntries();
  MarkLightScatteringModel(w, item);
}

void CmDlsIRhDistribution(CommandWindow& w) {
  SelectLightScatteringDistribution(w, CM_DLS_I_RH_DISTRIBUTION, 1, 50);
}
void CmDlsIRhTimeCourse(CommandWindow& w) {
  SelectLightScatteringDistribution(w, CM_DLS_I_RH_TIME_COURSE, 1, 50);
}
void CmDlsIDDistribution(CommandWindow& w) {
  SelectLightScatteringDistribution(w, CM_DLS_ID_DISTRIBUTION, 0.1f, 10);
}

// The discrete models of light-scattering data: their species described by D and s, every
// parameter fixed but the baseline.
void StartLightScatteringSpecies(CommandWindow& w, int item) {
  LeaveContinuousModel();
  ResetModelFlags(w);
  SelectModelRow(w, item);
  RequireMAndSMode(w, false);
  ClearAllFitFlags();
  bFitBaseline = 1;
  pbFitParams[15] = 1;
}

// Discrete species of light-scattering data described by their Stokes radii (nm) in place of D.
// The solvent's viscosity is asked at every selection.
void CmDlsDiscreteStokesRadii(CommandWindow& w) {
  if (RefuseWithoutDlsData()) return;
  float poise = 10 * RELVISCOSITY * STANDARDVISCOSITY;
  if (!InputFloat(&poise, poise, true, "absolute viscosity of solvent (Poise)", "DISCRETE STOKES RADII"))
    return;
  RELVISCOSITY = 0.1f * poise / STANDARDVISCOSITY;
  if (bDlsStokesRadii) return;
  StartLightScatteringSpecies(w, CM_DLS_DISCRETE_STOKES_RADII);
  const float celsius = xTemperatureK - 273.15f;
  for (int c = 1; c <= nComponents; ++c) {
    if (pMorD[c] <= 0) {
      pbComponentIncluded[c] = 0;
      continue;
    }
    // Stokes-Einstein is its own inverse: given D (cm^2/s) for the radius it yields the radius (m).
    pMorD[c] = StokesEinsteinD(pMorD[c] * 1e-7f, celsius) * 1e9f;
    SetEntry(c, pMorD[c]);
  }
  ApplyEntries();
  MarkLightScatteringModel(w, CM_DLS_DISCRETE_STOKES_RADII);
}

void CmDlsCumulantAnalysis(CommandWindow& w) {
  if (RefuseWithoutDlsData() || bCumulantAnalysis) return;
  StartLightScatteringSpecies(w, CM_DLS_CUMULANT_ANALYSIS);
  pbComponentIncluded[1] = 1;
  pbFitConc[1] = 1;
  pbFitParams[9] = 1;
  for (int c = 2; c <= nComponents; ++c) {
    pbComponentIncluded[c] = 0;
    pbFitConc[c] = 0;
    pbFitParams[8 + c] = 0;
    pMorD[c] = 0;
    SetEntry(c, 0);
  }
  ApplyEntries();
  MarkLightScatteringModel(w, CM_DLS_CUMULANT_ANALYSIS);
}

}  // namespace

namespace model_commands {

void SelectLsgs(CommandWindow& w) {
  if (!ContinuousBase(w, CM_LSGS)) return;
  if (bRegMaxEnt) SwitchToTikhonovPhillips(w);
  if (UseW2tTimesForLsgs(w)) bW2tTimesByLsgs = 1;
  SelectModel(FindModel(CM_LSGS), MenuMarks(w), ModelReset::Distribution);
  bMCDinS = 1;
  ApparentGrid(0.683f, 1, 20);
  ApplyEntries();
  w.CheckMenuItem(CM_LSGS, true);
  w.CheckMenuItem(CM_CONTINUOUS_CM, false);
}

void BindLsgsAndLightScatteringModels(CommandWindow& w) {
  w.BindHandler(CM_LSGS, WithPromptsOpen<CmLsgs>);
  w.BindHandler(CM_LSGS_WITH_DISCRETE_COMPONENT, WithPromptsOpen<CmLsgsWithDiscreteComponent>);
  w.BindHandler(CM_ZONE_CENTRIFUGATION_LSGS, WithPromptsOpen<CmZoneCentrifugationLsgs>);
  w.BindHandler(CM_ELECTROPHORESIS_LSGV, WithPromptsOpen<CmElectrophoresisLsgv>);
  w.BindHandler(CM_ELECTROPHORESIS_CV, WithPromptsOpen<CmElectrophoresisCv>);
  w.BindHandler(CM_LSGS_EXTRAPOLATION, WithPromptsOpen<CmLsgsExtrapolation>);
  w.BindHandler(CM_VAN_HOLDE_WEISCHET, WithPromptsOpen<CmVanHoldeWeischet>);
  w.BindHandler(CM_DLS_I_RH_DISTRIBUTION, WithPromptsOpen<CmDlsIRhDistribution>);
  w.BindHandler(CM_DLS_I_RH_TIME_COURSE, WithPromptsOpen<CmDlsIRhTimeCourse>);
  w.BindHandler(CM_DLS_ID_DISTRIBUTION, WithPromptsOpen<CmDlsIDDistribution>);
  w.BindHandler(CM_DLS_DISCRETE_STOKES_RADII, WithPromptsOpen<CmDlsDiscreteStokesRadii>);
  w.BindHandler(CM_DLS_CUMULANT_ANALYSIS, WithPromptsOpen<CmDlsCumulantAnalysis>);
}

}  // namespace model_commands
