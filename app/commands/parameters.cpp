// 212 "Parameters" on the menu bar: the parameter dialog of the current model (app/params_box.h)
// and what follows its OK: the engine of a continuous model, the bounds of a floated meniscus and
// bottom asked once, the linear options and the fit vector, vbar at 20 C, the noise arrays and the
// check of the continuous grid, which opens the dialog again after a problem.

#include <cmath>
#include <cstdio>
#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/dialog_transfers.h"
#include "app/params_box.h"
#include "distrib/globals.h"
#include "distrib/grid_settings_check.h"
#include "equilibrium/equilibrium_analysis.h"
#include "equilibrium/globals.h"
#include "equilibrium/mode_exits.h"
#include "fit/globals.h"
#include "fit/meniscus_bottom_bounds.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

namespace {

// Marks the modal dialog open (the window does not paint meanwhile, its picture stays) for its
// lifetime; a paint asked for meanwhile follows when it has closed.
struct DialogOpen {
  explicit DialogOpen(CommandWindow& w) : w_(w) { w_.bDialogOpen = 1; }
  ~DialogOpen() {
    w_.bDialogOpen = 0;
    if (w_.IsInvalid()) w_.Invalidate();
  }
  DialogOpen(const DialogOpen&) = delete;
  DialogOpen& operator=(const DialogOpen&) = delete;
  CommandWindow& w_;
};

// The continuous models whose vbar at 20 C follows the vbar of the experiment.
bool Vbar20FollowsVbar() {
  return bContinuousModel && !bLsGExtrapolation && !bCsFixFf0FloatVbar && !bCsScalingLaw && !bFMScalingLaw;
}

// The mean temperature of the scans (C), or 20 without scans and for light-scattering data.
double MeanScanTemperature() {
  if (nScans <= 0 || bDLSData || !LoadedScans().HasHeaders()) return 20;
  double sum = 0;
  for (int i = 1; i <= nScans; ++i) sum += LoadedScans().Header(i).fTemperature;
  return sum / nScans;
}

void SetVbar20() {
  if (!Vbar20FollowsVbar() || VBAR20 == VBAR) return;
  const double t = MeanScanTemperature();
  if (std::fabs(t - 20) < 0.5) {
    VBAR20 = VBAR;
    return;
  }
  char question[64];
  std::snprintf(question, sizeof question, "set VBAR20 equal to VBAR(%.2fC)?", t);
  if (AskYes("SETTING VBAR PARAMETERS", question)) VBAR20 = VBAR;
}

// Steps before the dialog: the fit vector unpacked, amplitudes solved by NNLS shown floated.
void PrepareModel() {
  bParamsDialogAccepted = 1;
  PlayInfoSoundByChance();
  if (bIntensityData) {
    bConstantInitialDistribution = 1;
    bExperimentalInitialDistribution = 0;
  }
  CopyFitVectorToParams();
  if (bConcentrationsByNNLS)
    for (int c = 1; c <= nComponents; ++c)
      if (pbComponentIncluded[c]) pbFitConc[c] = 1;
}

// The steps after OK; false when the dialog must open again.
bool AfterOk(CommandWindow& w, const ParamsDialogMemory& memory) {
  if (bContinuousModel) {
    bMovingHatAlgorithm = bElectrophoresisCv ? 1 : 0;
    bClaverieAlgorithm = bElectrophoresisCv ? 0 : 1;
  }
  if (!blocalVaryMeniscusWarned && (blocalVaryMeniscus || blocalVaryBottom)) {
    CmSetFitLimitsForMeniscusBottom(w);
    blocalVaryMeniscusWarned = 1;
  }
  // The equilibrium analysis fits time-invariant noise where the scans determine it; the other
  // models of equilibrium data have none.
  std::string why;
  if (bEquilibriumData && blocalFitTimeIndepNoise && bEquilibriumAnalysis &&
      !EqTimeInvariantNoiseDeterminable(&why)) {
    blocalFitTimeIndepNoise = 0;
    platform::MessageBox("", why + " - switched off", platform::Icon::Warning, platform::Buttons::OK, true);
  } else if (bEquilibriumData && blocalFitTimeIndepNoise && !bEquilibriumAnalysis) {
    blocalFitTimeIndepNoise = 0;
    platform::MessageBox("", "switching off TI noise - not implemented for sed eq data",
                         platform::Icon::Warning, platform::Buttons::OK, true);
  }
  SetLinearFitOptions();
  CopyParamsToFitVector();
  SetVbar20();
  AllocSystematicNoiseArrays();
  const bool gridUsable = bCofSff0();
  if (blocalFitTimeIndepNoise || blocalFitRINoise)
    w.CreateNoiseButtons(true);
  else
    w.DestroyNoiseButtons(true);
  return gridUsable && !memory.calibrationFailed;
}

// One opening of the dialog; true when it must open again.
bool RunParameters(CommandWindow& w) {
  if (w.HelpModeTest()) return false;
  if (bEqTestPlotsMade) {
    LeaveEqTestMode();
    w.RequestRepaint();
    return false;
  }
  PrepareModel();
  const float meniscusBefore = Meniscus, bottomBefore = Bottom;
  ParamsTransferBuffer& buffer = w.Transfers().ParamsTransfer;
  ParamsDialogMemory memory;
  memory.model = LayoutModel();
  FillParamsTransfer(buffer, memory);
  {
    DialogOpen open(w);
    const int resource = ChooseParamsResource();
    if (resource != 0) {
      PrepareParamsModel(resource, buffer, memory);
      platform::ParamDialog dialog = TParamsBox(resource, buffer);
      if (platform::dialogs().paramDialog(dialog) != platform::IDOK) {
        bParamsDialogAccepted = 0;
        return false;
      }
      ReadBackParamsModel(w, resource, buffer, memory);
    }
  }
  ReadBackParamsTransfer(w, buffer, memory);
  // Automatic fit limits and bounds follow a meniscus or bottom typed in the dialog: left where
  // they were, a limit could lie outside the new cell and a fit would clamp the new value onto a
  // stale bound.  The limits go first, since the bounds keep clear of them.
  if (Meniscus != meniscusBefore || Bottom != bottomBefore) {
    FitLimitsFollowCell();
    if (!bUserMeniscusBottomLimits) SetAutoMeniscusBottomLimits();
    w.RequestRepaint();
  }
  return !AfterOk(w, memory);
}

}  // namespace

void CmParameters(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  while (RunParameters(w)) {
  }
}

void BindParameters(CommandWindow& w) { w.BindHandler(CM_PARAMETERS, CmParameters); }
