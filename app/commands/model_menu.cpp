// Model: the model reset that every model command begins with, the steps the model commands
// share (app/commands/model_commands.h), and the binding of every model command.  The model
// commands of the Options menu (292, 293 of the size-distribution options, 530 of the
// calculator) are bound here with their families.

#include <cstdint>

#include "app/commands/command_modules.h"
#include "app/commands/model_commands.h"
#include "app/mstar_screen.h"
#include "app/txla_app.h"
#include "app/txla_window.h"
#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "equilibrium/mode_exits.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "plot/distribution_plot.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

// Every model family and variant flag that a model command replaces (bMCDinS stays: the c(M)
// commands clear it themselves; the non-ideal options and signs stay with their dialogs).
std::uint8_t* const kModelFlags[] = {
    &bDiscreteSpecies,
    &bNonidealComponent1,
    &bLinearLammEquation,
    &bExternalLoadingCell,
    &bSpecialGeometry282,
    &bZoneCentrifugation,
    &bZoneComplement,
    &bElectrophoresis,
    &bDlsStokesRadii,
    &bCumulantAnalysis,
    &bMonomerDimer,
    &bAssocNonideal,
    &bMonomerTrimer,
    &bMonomer148,
    &bMonomer124,
    &bNonidealSingle,
    &bNonidealMultiSpecies,
    &bABComplex,
    &bContinuousModel,
    &bCsPlusNonidealDiscrete,
    &bCsWithMsTable,
    &bCsPlusDiscrete,
    &bCsPlusDiscreteD,
    &bElectrophoresisCv,
    &bCsConformationalChange,
    &bCsBimodalFf0,
    &bCsBimodalFf0PlusDiscrete,
    &bCsFixFf0FloatVbar,
    &bCsScalingLaw,
    &bFMScalingLaw,
    &bCsWormlikeChain,
    &bCsff0,
    &bCsff0PlusDiscrete,
    &bCsInvariantD,
    &bCsLinearRods,
    &bCMInvariantD,
    &bCMWithVbarPrior,
    &bCMPowerLaw,
    &bDLSIRh,
    &bDLSID,
    &bDLSIRhTimeCourse,
    &bLsGStar,
    &bLsGStarPlusDiscrete,
    &bZoneCs,
    &bZoneLsGStar,
    &bElectrophoresisLsG,
    &bBoundaryAnalysis,
    &bVanHoldeWeischet,
    &bLsGExtrapolation,
    &bVhwFlotation,
    &bShowAnalysisPlot,
    &bEquilibriumAnalysis,
    &bEquilibriumABAnalysis,
};

// The menu items of the models, each checked while its model is selected.
const int kModelItems[] = {198, 280, 281, 282, 291, 501, 536, 197, 229, 520, 228, 227, 893, 235, 526, 275,
                           267, 277, 278, 279, 288, 539, 503, 522, 502, 292, 293, 284, 523, 246, 511, 510,
                           513, 514, 531, 521, 585, 587, 595, 598, 602, 603, 872, 887, 548, 870, 890};

}  // namespace

void ResetModelFlags(TXLAWindow& w) {
  if (bW2tTimesByLsgs) {
    w.UseRecordedScanTimes();
    bW2tTimesByLsgs = 0;
    model_commands::Note("", "switching off times from w^2t option");
  }
  bChangedSinceRun = 1;
  bAutoFEAlgorithm = 1;
  if (bContiGridActive) {
    nLammGrid = nGridSize;
    bContiGridActive = 0;
  }
  if (bApproachToEqTest) LeaveEqTestMode();
  for (std::uint8_t* flag : kModelFlags) *flag = 0;
  if (bMStarScreen) LeaveMStarSingle(w);
  bMStarScreen = 0;
  for (int id : kModelItems) w.CheckMenuItem(id, false);
}

namespace model_commands {

void Note(const char* caption, const char* text) {
  platform::MessageBox(caption, text, platform::Icon::None, platform::Buttons::OK, true);
}

bool Refuse(const char* text) {
  PlayInfoSound();
  Note("ERROR", text);
  return true;
}

bool RefuseForDlsData() { return bDLSData && Refuse("this model is not implemented for DLS data"); }

bool RefuseForEquilibriumData() {
  return bEquilibriumData && Refuse("this model is not implemented for equilibrium data");
}

bool RefuseInBufferMismatchMode() {
  return bBufferSedCorrection && Refuse("this model does not work in buffer mismatch mode");
}

bool RefuseWithoutDlsData() { return !bDLSData && Refuse("need DLS data for this analysis"); }

bool RefuseWithoutElectrophoresisData() {
  if (bElectrophoresisData) return false;
  Note(kApplicationName, "need electrophoresis data for this model");
  return true;
}

void LeaveContinuousModel() {
  if (!bContinuousModel && !bBoundaryAnalysis) return;
  FreeContiModelArrays();  // the distribution plot with them
}

void ReallocateSolverArrays() {
  if (!nLammArraysAllocated) return;
  FreeLammArrays();
  AllocLammArrays();
}

void SwitchToTikhonovPhillips(TXLAWindow& w) {
  Note("ls-g(s)", "Please Note: Switching now to Tikhonov-Phillips Regularization");
  bRegTikhonov = 1;
  w.CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, true);
  bRegMaxEnt = 0;
  w.CheckMenuItem(CM_REGULARIZATION_MAX_ENT, false);
}

void SwitchToMaxEntropy(TXLAWindow& w) {
  Note("continuous distribution", "Please Note: Switching now to Maximum Entropy Regularization");
  bRegTikhonov = 0;
  w.CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, false);
  bRegMaxEnt = 1;
  w.CheckMenuItem(CM_REGULARIZATION_MAX_ENT, true);
}

void RequireMAndSMode(TXLAWindow& w, bool on) {
  if ((bFitMAndS != 0) != on) ToggleFitMAndS(w);
}

void SetEntry(int k, float value) { pFitParams[k] = value; }

void SetEntry(int k, float value, int flag) {
  pFitParams[k] = value;
  pbFitParams[k] = flag;
}

void ApplyEntries() { CopyFitVectorToParams(); }

void FloatLamellaOnMovingFrame() {
  bFitZoneParam = 1;
  SetEntry(23, xZoneParam, 1);
  ApplyEntries();
  bAutoFEAlgorithm = 0;
  bClaverieAlgorithm = 0;
  bMovingHatAlgorithm = 1;
  ResizeLammArrays(nLammGrid);
}

}  // namespace model_commands

void BindModelMenu(TXLAWindow& w) {
  model_commands::BindDiscreteModels(w);
  model_commands::BindInteractingModels(w);
  model_commands::BindContinuousModels(w);
  model_commands::BindLsgsAndLightScatteringModels(w);
}
