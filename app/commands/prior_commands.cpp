// Options > Size-Distribution Options: 529 "Use Prior Probabilities" (the prior dialog, and for
// c(s,f/f0) the questions of the prior and of the f/f0 Gaussians) and 633 "Prior Knowledge of
// Discrete Species" (the sharp peaks of the current distribution become the prior of one Run,
// whose report goes to "DiscInts.dat" in the data folder and opens in the text editor).  The
// prior's state and arithmetic are the distributions' (distrib/priors.h,
// distrib/discrete_species_prior.h); here the dialogue and the Run.

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/dialog_transfers.h"
#include "distrib/discrete_species_prior.h"
#include "distrib/globals.h"
#include "distrib/prior_params_transfer.h"
#include "distrib/priors.h"
#include "fit/globals.h"
#include "platform/core/cursors.h"
#include "platform/core/error_box.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/replacing_file.h"
#include "platform/core/text_editor.h"
#include "plot/analysis_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

constexpr const char* kCaption = "REGULARIZATION";

bool IsTwoDimensionalSff0() { return bCsff0 || bCsff0PlusDiscrete; }

// The f/f0 Gaussians, entry by entry: location, width (stored as its half), enhancement (entered
// per 1000).  A cancelled prompt or a zero ends the list and clears that entry and every later one.
void AskFf0Gaussians() {
  int i = 1;
  for (; i <= 10; ++i) {
    float typed = 0;
    if (!InputFloat(&typed, static_cast<float>(aFf0PriorLocation[i]), true, "at (f/f0)-value", kCaption))
      break;
    aFf0PriorLocation[i] = typed;
    if (aFf0PriorLocation[i] == 0) break;
    if (!InputFloat(&typed, static_cast<float>(2 * aFf0PriorHalfWidth[i]), true, "width ", kCaption)) break;
    aFf0PriorHalfWidth[i] = 0.5 * typed;
    if (aFf0PriorHalfWidth[i] == 0) break;
    if (!InputFloat(&typed, static_cast<float>(1000 * aFf0PriorEnhancement[i]), true,
                    "enhancement (default 10-100) ", kCaption))
      break;
    aFf0PriorEnhancement[i] = 0.001 * typed;
    if (aFf0PriorEnhancement[i] == 0) break;
  }
  for (; i <= 10; ++i) ClearFf0Prior(i);
  if (!Ff0PriorUsable(1)) bUseFf0Prior = 0;
}

void AskFf0Prior() {
  bUseFf0Prior = 0;
  if (!AskYes(kCaption, "assemble prior p(f/f0) from Gaussians?")) return;
  bUseFf0Prior = 1;
  AskFf0Gaussians();
}

bool DistributionAllowsSpecies() {
  return pDistributionPlot && DistPlotCurves().pDistCurve && bContinuousModel && !bBoundaryAnalysis &&
         !bLsGStar && !bLsGStarPlusDiscrete && !bElectrophoresisLsG && !bZoneLsGStar;
}

// Writes the report to "DiscInts.dat" in the data folder and opens it in the text editor.
void WriteDiscreteSpeciesReport(CommandWindow& w, const std::string& text) {
  const std::string path = std::string(szDataDir) + "DiscInts.dat";
  platform::ReplacingFile file(path, "w");
  bool written = false;
  if (file) {
    std::fprintf(file.get(), "%s", text.c_str());
    written = file.Commit();
  }
  if (!written) {
    CommandWindow::PromptScope prompts(w);
    ErrorBox("Could Not Open DiscInts.dat File", 0);
    return;
  }
  platform::OpenInTextEditor(path);
}

// The discrete species of the current distribution as the prior.  forDialog: only the peak table
// is filled, nothing runs.
void PriorFromDiscreteSpecies(CommandWindow& w, bool forDialog) {
  if (!DistributionAllowsSpecies()) return;
  if (forDialog) ClearPriorPeak(1);
  std::vector<DiscreteSpecies> species;
  if (!MakeDiscreteSpeciesPrior(*DistPlotCurves().pDistCurve, forDialog, &species)) return;
  if (IsTwoDimensionalSff0()) {
    CommandWindow::PromptScope prompts(w);
    AskFf0Prior();
  }
  bPriorDefined = 1;
  w.CheckMenuItem(CM_USE_PRIOR_PROBABILITIES, true);
  // The prior of the species is measured by the entropy: maximum entropy is the regularization.
  bRegMaxEnt = 1;
  bRegTikhonov = 0;
  bRegShowBoth = 0;
  w.CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, false);
  w.CheckMenuItem(CM_REGULARIZATION_MAX_ENT, true);
  w.CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, false);
  if (forDialog) return;
  w.SendCommand(CM_RUN);
  bUsePriorProbabilities = 0;
  bDiscretePriorOneShot = 1;
  WriteDiscreteSpeciesReport(w, DiscreteSpeciesReport(species));
}

// The file dialog of "Load New Prior File": the chosen file becomes the prior in use, or with
// "Boundary Table" the boundary-table import (the imported curve, not the file, is then the prior).
void LoadNewPriorFile(bool boundaryTable) {
  platform::FileDialogRequest request;
  request.title = "Select Prior Probability Data File";
  request.filters = {{"dat files (*.dat*)", "*.dat*"}, {"All Files (*.*)", "*.*"}};
  request.defaultExt = "*";
  request.fileMustExist = request.pathMustExist = true;
  request.initialFolder = szDataDir;
  const platform::FileDialogResult picked = platform::dialogs().fileDialog(request);
  if (!picked.ok || picked.names.empty()) {
    ErrorBox("Could Not Open MaxEnt Prior File", 0);
    PutPriorFileAside();
    bUsePriorProbabilities = 0;
    return;
  }
  platform::WaitCursor wait;
  ChoosePriorFile(picked.path());
  if (!boundaryTable) return;
  bBoundaryPriorImported = ImportBoundaryPrior() ? 1 : 0;
  if (!bBoundaryPriorImported) bUsePriorProbabilities = 0;
  PutPriorFileAside();
}

}  // namespace

void RunPriorParamsDialog(CommandWindow& w) {
  PriorParamsTransferBuffer& b = w.Transfers().PriorParamsTransfer;
  FillPriorParamsTransfer(b);
  const bool wasOn = bUsePriorProbabilities != 0;
  {
    CommandWindow::PromptScope prompts(w);
    platform::ParamDialog dialog = TMCDPriorParamsBox(b);
    if (platform::dialogs().paramDialog(dialog) != platform::IDOK) return;
  }
  ApplyPriorRows(b);
  bool usePrior = b.stUsePrior != 0;
  if (!wasOn && (b.stFromFile || b.stFromPeaks || b.stPeaksFromDistribution)) usePrior = true;
  if (!usePrior) {
    bUsePriorProbabilities = 0;
    PutPriorFileAside();
    return;
  }
  bUsePriorProbabilities = 1;
  bool fromPeaks = b.stFromPeaks != 0;
  if (b.stPeaksFromDistribution) {
    bPriorFromDiscreteSpecies = bPriorPeaksToDialog = 1;
    PriorFromDiscreteSpecies(w, true);
    bPriorFromDiscreteSpecies = bPriorPeaksToDialog = 0;
    bUsePriorProbabilities = 1;
    fromPeaks = true;
  }
  CommandWindow::PromptScope prompts(w);
  if (fromPeaks) {
    PutPriorFileAside();
    if (!PriorPeakUsable(1)) {
      ClearPriorPeak(1);
      bUsePriorProbabilities = 0;
    }
  } else if (b.stLoadNewFile) {
    LoadNewPriorFile(b.stBoundaryTableFile != 0);
  } else if (szPriorFileName.empty()) {
    if (!bPriorFileChosen) {
      // No file to take: say so now rather than at the next Run.
      ErrorBox("Could Not Open MaxEnt Prior File", 0);
      bUsePriorProbabilities = 0;
      return;
    }
    TakeRememberedPriorFileIntoUse();
  }
}

namespace {

void CmUsePriorProbabilities(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  bBoundaryPriorImported = 0;
  RunPriorParamsDialog(w);
  if (IsTwoDimensionalSff0()) {
    CommandWindow::PromptScope prompts(w);
    bUsePriorProbabilities = AskYes(kCaption, "use prior probability?") ? 1 : 0;
    AskFf0Prior();
  }
  const bool on = bUsePriorProbabilities || bUseFf0Prior;
  w.CheckMenuItem(CM_USE_PRIOR_PROBABILITIES, on);
  if (bUsePriorProbabilities) bPriorFromDiscreteSpecies = 0;
  if (on) bPriorDefined = 1;
}

void CmPriorKnowledgeDiscreteSpecies(CommandWindow& w) { PriorFromDiscreteSpecies(w, false); }

}  // namespace

void BindPriorCommands(CommandWindow& w) {
  w.BindHandler(CM_USE_PRIOR_PROBABILITIES, CmUsePriorProbabilities);
  w.BindHandler(CM_PRIOR_KNOWLEDGE_DISCRETE_SPECIES, CmPriorKnowledgeDiscreteSpecies);
}
