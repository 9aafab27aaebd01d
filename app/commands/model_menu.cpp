// Model: the model reset that every model command begins with, the steps the model commands
// share (app/commands/model_commands.h), and the binding of every model command.  The model
// commands of the Options menu (292, 293 of the size-distribution options, 530 of the
// calculator) are bound here with their families.

#include <algorithm>
#include <iterator>

#include "app/application_name.h"
#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/model_commands.h"
#include "app/screen_state.h"
#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "equilibrium/mode_exits.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "plot/distribution_plot.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace model_commands {

ModelMenuMark MenuMarks(CommandWindow& w) {
  return [&w](int item, bool checked) { w.CheckMenuItem(item, checked); };
}

void SelectModelRow(CommandWindow& w, int command, ModelCondition condition) {
  SelectModel(FindModel(command, condition), MenuMarks(w));
}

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

void SwitchToTikhonovPhillips(CommandWindow& w) {
  Note("ls-g(s)", "Please Note: Switching now to Tikhonov-Phillips Regularization");
  bRegTikhonov = 1;
  w.CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, true);
  bRegMaxEnt = 0;
  w.CheckMenuItem(CM_REGULARIZATION_MAX_ENT, false);
}

void SwitchToMaxEntropy(CommandWindow& w) {
  Note("continuous distribution", "Please Note: Switching now to Maximum Entropy Regularization");
  bRegTikhonov = 0;
  w.CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, false);
  bRegMaxEnt = 1;
  w.CheckMenuItem(CM_REGULARIZATION_MAX_ENT, true);
}

void RequireMAndSMode(CommandWindow& w, bool on) {
  if ((bFitMAndS != 0) != on) ToggleFitMAndS(w);
}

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

namespace model_commands {

// A catalog row without a command of its own: selected as its family's plain member.  A discrete
// family's model from the reset (the discrete models' refusal of light-scattering data, the
// solver arrays made again); a continuous one through the continuous base, in place of the
// variant, on its grid preset.
void SelectCatalogRow(CommandWindow& w, int command) {
  const ModelRow* row = FindModel(command);
  if (!row || w.HelpModeTest()) return;
  const bool continuous =
      std::find(std::begin(row->flags), std::end(row->flags), &bContinuousModel) != std::end(row->flags);
  if (row->family != ModelFamily::LightScattering && RefuseForDlsData()) return;
  if (SelectedModel() == row) return;
  if (continuous) {
    if (!ContinuousBase(w, command)) return;
    w.CheckMenuItem(CM_CONTINUOUS_CM, row->alsoChecked == CM_CONTINUOUS_CM);
    SelectModel(row, MenuMarks(w), ModelReset::Distribution);
  } else {
    LeaveContinuousModel();
    ResetModelFlags(w);
    SelectModel(row, MenuMarks(w));
  }
  if (row->grid == GridPreset::Static200) nLammGrid = 200;
  ReallocateSolverArrays();
}

void BindCatalogRows(CommandWindow& w) {
  for (const ModelRow& row : ModelCatalog()) {
    if (w.HasCommand(row.command)) continue;
    const int command = row.command;
    w.BindCommand(command, [&w, command] {
      CommandWindow::PromptScope prompts(w);
      SelectCatalogRow(w, command);
    });
  }
}

}  // namespace model_commands

void BindModelMenu(CommandWindow& w) {
  model_commands::BindDiscreteModels(w);
  model_commands::BindInteractingModels(w);
  model_commands::BindContinuousModels(w);
  model_commands::BindLsgsAndLightScatteringModels(w);
  // Last: only the rows that no family file binds.
  model_commands::BindCatalogRows(w);
}
