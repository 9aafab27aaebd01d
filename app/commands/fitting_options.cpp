// Options > Fitting Options: 592 "Change Fit Updating Preferences", 611 "Lamm Equation Parameters"
// (lamm_equation_parameters.cpp), 824 "Marquardt Levenberg", 826 "Simplex Algorithm".

#include "app/commands/command_modules.h"
#include "app/preferences.h"
#include "app/txla_window.h"
#include "fit/globals.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"

namespace {

void CmChangeFitUpdatingPreferences(TXLAWindow& w) {
  TXLAWindow::PromptScope prompts(w);
  bUpdateDataPlotDuringFit = AskYes("UPDATE DURING FIT", "data and fit plot?");
  bUpdateResidualPlotDuringFit = AskYes("UPDATE DURING FIT", "residuals plot?");
  bUpdateBitmapDuringFit = AskYes("UPDATE DURING FIT", "residuals bitmap?");
  bUpdateDistributionPlotDuringFit = AskYes("UPDATE DURING FIT", "distribution plot?");
  if (bUpdateDataPlotDuringFit || bUpdateResidualPlotDuringFit || bUpdateBitmapDuringFit ||
      bUpdateDistributionPlotDuringFit)
    InputFloat(&xMaxUpdateInterval, xMaxUpdateInterval, true, "max updating interval (sec)",
               "UPDATE DURING FIT");
  PlayOkSound();
  SaveParameterPreferences(w);
}

// 1 simplex, 2 simulated annealing, 3 Marquardt-Levenberg.
void ChooseFitMethod(TXLAWindow& w, int method) {
  bSimplexFit = method == 1;
  bSimulatedAnnealing = method == 2;
  bMarquardtLevenberg = method == 3;
  w.CheckMenuItem(CM_SIMPLEX_ALGORITHM, bSimplexFit != 0);
  w.CheckMenuItem(CM_SIMULATED_ANNEALING, bSimulatedAnnealing != 0);
  w.CheckMenuItem(CM_MARQUARDT_LEVENBERG, bMarquardtLevenberg != 0);
  TXLAWindow::PromptScope prompts(w);
  if (AskSaveAsDefault()) SaveOneParameterPreference(12, method);
}

void CmSimplexAlgorithm(TXLAWindow& w) { ChooseFitMethod(w, 1); }
void CmMarquardtLevenberg(TXLAWindow& w) { ChooseFitMethod(w, 3); }

}  // namespace

void BindFittingOptions(TXLAWindow& w) {
  w.BindHandler(CM_CHANGE_FIT_UPDATING_PREFERENCES, CmChangeFitUpdatingPreferences);
  w.BindHandler(CM_LAMM_EQUATION_PARAMETERS, CmLammEquationParameters);
  w.BindHandler(CM_MARQUARDT_LEVENBERG, CmMarquardtLevenberg);
  w.BindHandler(CM_SIMPLEX_ALGORITHM, CmSimplexAlgorithm);
}
