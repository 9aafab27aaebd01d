// Options > Fitting Options: 217 "Fit M and s", 592 "Change Fit Updating Preferences", 611 "Lamm
// Equation Parameters" (lamm_equation_parameters.cpp), 824 "Marquardt Levenberg", 826 "Simplex
// Algorithm".

#include <cmath>

#include "app/commands/command_modules.h"
#include "app/preferences.h"
#include "app/txla_window.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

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

// The components switch between M (g/mol) and D (1e-7 cm^2/s) through the Svedberg relation
// s = M D (1 - vbar rho) / RT; the same formula turns D back into M.  With vbar rho = 1 neither
// can be had from the other: the mode stays and the user is told why.
void ToggleFitMAndS(TXLAWindow& w) {
  if (1 - VBARRHO == 0) {
    PlayInfoSound();
    platform::MessageBox("ERROR",
                         "vbar * rho = 1: molar masses and diffusion coefficients cannot be converted "
                         "into each other\n(check vbar and buffer density)",
                         platform::Icon::None, platform::Buttons::OK, true);
    return;
  }
  if (nScans == 0) {
    RT = 2.4360020e10f;
    platform::MessageBox("", "assuming t = 20 'C", platform::Icon::None, platform::Buttons::OK, true);
  }
  bFitMAndS = bFitMAndS ? 0 : 1;
  w.CheckMenuItem(CM_FIT_M_AND_S, bFitMAndS != 0);
  CopyFitVectorToParams();
  for (int c = 1; c <= nComponents; ++c) {
    const float x = pMorD[c];
    pMorD[c] = x > 0 ? std::fabs(pS[c]) * 1e-6f * RT / ((1 - VBARRHO) * x) : 0.0f;
  }
  CopyParamsToFitVector();
}

void CmFitMAndS(TXLAWindow& w) {
  if (w.HelpModeTest()) return;
  ToggleFitMAndS(w);
}

void BindFittingOptions(TXLAWindow& w) {
  w.BindHandler(CM_FIT_M_AND_S, CmFitMAndS);
  w.BindHandler(CM_CHANGE_FIT_UPDATING_PREFERENCES, CmChangeFitUpdatingPreferences);
  w.BindHandler(CM_LAMM_EQUATION_PARAMETERS, CmLammEquationParameters);
  w.BindHandler(CM_MARQUARDT_LEVENBERG, CmMarquardtLevenberg);
  w.BindHandler(CM_SIMPLEX_ALGORITHM, CmSimplexAlgorithm);
}
