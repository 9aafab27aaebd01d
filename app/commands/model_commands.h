#pragma once
// What the model commands share (model_menu.cpp): the steps of their common sequence, the
// refusals with their messages, the switches of the regularization kind and of the fit
// vector's M-and-s mode, and the continuous base that every continuous model passes through.
// The handlers themselves live in discrete_models.cpp, interacting_models.cpp,
// continuous_models.cpp and lsgs_and_light_scattering_models.cpp; BindModelMenu enters them.
//
// A model command computes nothing: it puts the model flags, the engine switches, the working grid
// size and the preset entries of the fit vector into the configuration of its model and marks its
// menu item.  Entries it writes go into the vector and are unpacked at once
// (CopyFitVectorToParams), so that the model's holders follow them.
//
// GUI thread only.

#include "app/command_window.h"
#include "app/fit_entries.h"
#include "models/model_catalog.h"

namespace model_commands {

// A model command's handler with the window's prompts marked open for its length (the window
// paints nothing while its boxes are up).
template <void (*Handler)(CommandWindow&)>
void WithPromptsOpen(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  Handler(w);
}

// ---- Refusals: each shows its box (the info sound first and the caption "ERROR", unless said)
// and returns true when the command must end without any change. -------------------------------
bool Refuse(const char* text);      // always refuses with this text
bool RefuseForDlsData();            // "this model is not implemented for DLS data"
bool RefuseForEquilibriumData();    // "this model is not implemented for equilibrium data"
bool RefuseInBufferMismatchMode();  // "this model does not work in buffer mismatch mode"
bool RefuseWithoutDlsData();        // "need DLS data for this analysis"
// "need electrophoresis data for this model": no sound, the application's name as caption.
bool RefuseWithoutElectrophoresisData();

// The window's check marks for the catalog's selection.
ModelMenuMark MenuMarks(CommandWindow& w);
// The catalog's row of the command (of the condition, for a command with two rows) selected: every
// model flag and item reset, then the row's flags set and its item checked.
void SelectModelRow(CommandWindow& w, int command, ModelCondition condition = ModelCondition::Always);

// A plain box owned by the window (OK button).
void Note(const char* caption, const char* text);

// Leaving a continuous model or boundary analysis: its distribution arrays and plot are released.
void LeaveContinuousModel();
// Step 8 of the common sequence: with the global solver arrays allocated, they are freed and made
// again for the new grid size and model; without them nothing is allocated.
void ReallocateSolverArrays();

// The regularization kind of the continuous models, with its note and check marks (294, 295).
void SwitchToTikhonovPhillips(CommandWindow& w);
void SwitchToMaxEntropy(CommandWindow& w);
// Puts the components into the M-and-s (on) or the D-and-s mode (ToggleFitMAndS when it differs).
void RequireMAndSMode(CommandWindow& w, bool on);

// SetEntry and ApplyEntries: app/fit_entries.h.

// The zone models: the lamella width (entry 23) floated, the entries applied, and the moving-frame
// engine with the solver arrays resized to the working grid.
void FloatLamellaOnMovingFrame();

// The continuous base (command 235 without its help test): the w^2t scan times of ls-g*(s) are
// switched back, light-scattering data refused unless a light-scattering model was preset, the
// regularization switched to maximum entropy for the s-type models, every variant cleared, and
// either the current continuous model converted in place to c(M) or, from any other model, the
// c(M) model set up from the reset (grid ends as molar masses, entries 1-5, 7, 9, 11, 12, the
// working grid of 500 points).  Callers name the grid they choose (GridIn::S: a c(s) model, which
// counts as the grid in s of the stored bMCDinS would), or the model they choose (intendedCommand:
// its flags count as set for the refusal, the regularization and the in-place conversion), to
// choose the path.
// False when it refused.
enum class GridIn { Stored, S };
bool ContinuousBase(CommandWindow& w, int intendedCommand = 0, GridIn grid = GridIn::Stored);

// The grid range of the c(s) commands: with scans loaded and the lower end above 1000 (the ends
// are still molar masses), both ends are converted to s at the temperature of the last scan;
// otherwise the default range low..high (S).  The ends go into entries 1 and 5.
void ApplySRange(float low, float high);

// Discrete-model handlers that other model commands run: 288 (ls-g*(s)) and 291 (electrophoresis
// Lamm model) without their help tests.
void SelectLsgs(CommandWindow& w);
void SelectElectrophoresisDiscreteSpecies(CommandWindow& w);

// A catalog row selected as its family's plain member (the handler of a row without a command of
// its own), and the binding of every such row (BindModelMenu, after the family files).
void SelectCatalogRow(CommandWindow& w, int command);
void BindCatalogRows(CommandWindow& w);

// Handlers of each family file, entered by BindModelMenu.
void BindDiscreteModels(CommandWindow& w);
void BindInteractingModels(CommandWindow& w);
void BindContinuousModels(CommandWindow& w);
void BindLsgsAndLightScatteringModels(CommandWindow& w);

}  // namespace model_commands
