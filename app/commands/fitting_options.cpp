// Options > Fitting Options: 217 "Fit M and s", 240 "Set fit limits for meniscus & bottom", 592
// "Change Fit Updating Preferences", 611 "Lamm Equation Parameters" (lamm_equation_parameters.cpp),
// the fit methods 826 "Simplex Algorithm", 825 "Simulated Annealing" (also in the Fenk mode's
// Options) and 824 "Marquardt Levenberg".

#include <cmath>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/preferences.h"
#include "fit/globals.h"
#include "fit/meniscus_bottom_bounds.h"
#include "fit/model_mapping.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "numerics/globals.h"
#include "platform/core/build_mode.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

void CmChangeFitUpdatingPreferences(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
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

// The fit methods as the preferences number them.
enum FitMethod { kSimplex = 1, kSimulatedAnnealing = 2, kMarquardtLevenberg = 3 };

// Exactly one method flag set, and its check mark alone.
void SetFitMethod(CommandWindow& w, int method) {
  bSimplexFit = method == kSimplex;
  bSimulatedAnnealing = method == kSimulatedAnnealing;
  bMarquardtLevenberg = method == kMarquardtLevenberg;
  w.CheckMenuItem(CM_SIMPLEX_ALGORITHM, bSimplexFit != 0);
  w.CheckMenuItem(CM_SIMULATED_ANNEALING, bSimulatedAnnealing != 0);
  w.CheckMenuItem(CM_MARQUARDT_LEVENBERG, bMarquardtLevenberg != 0);
}

void ChooseFitMethod(CommandWindow& w, int method) {
  SetFitMethod(w, method);
  CommandWindow::PromptScope prompts(w);
  if (AskSaveAsDefault()) SaveOneParameterPreference(12, method);
}

void CmSimplexAlgorithm(CommandWindow& w) { ChooseFitMethod(w, kSimplex); }
void CmMarquardtLevenberg(CommandWindow& w) { ChooseFitMethod(w, kMarquardtLevenberg); }

// Annealing with its schedule (a cancelled prompt keeps its setting); outside the Fenk mode also the
// refinement that follows it, and the method as the default.
void CmSimulatedAnnealing(CommandWindow& w) {
  SetFitMethod(w, kSimulatedAnnealing);
  CommandWindow::PromptScope prompts(w);
  const char* caption = "Fit With Simulated Annealing";
  if (InputFloatInWindow(&w, &xSAStartTemp, xSAStartTemp, true,
                         "starting 'temperature' (rel increase glob.chisq)", caption))
    FitRun().xSATemperature = xSAStartTemp;
  float steps = static_cast<float>(nSANumberOfTemps);
  if (InputFloatInWindow(&w, &steps, steps, true, "# of temperature steps", caption))
    nSANumberOfTemps = WholePart(steps);
  float iterations = static_cast<float>(nSAItMax);
  if (InputFloatInWindow(&w, &iterations, iterations, true, "# of iterations per temperature", caption))
    nSAItMax = WholePart(iterations);
  if (bFenkMode) return;
  float final = bSAFinalML ? 1.0f : bSARefine ? 2.0f : 0.0f;
  InputFloatInWindow(&w, &final, final, true, "final ML (1), Simplex (2), or none (0)", caption);
  bSAFinalML = final == 1;
  bSARefine = final == 2;
  if (AskSaveAsDefault()) SaveOneParameterPreference(12, kSimulatedAnnealing);
}

}  // namespace

// The components switch between M (g/mol) and D (1e-7 cm^2/s) through the Svedberg relation
// s = M D (1 - vbar rho) / RT; the same formula turns D back into M.  With vbar rho = 1 neither
// can be had from the other: the mode stays and the user is told why.
void ToggleFitMAndS(CommandWindow& w) {
  if (1 - VBARRHO == 0) {
    PlayInfoSound();
    platform::MessageBox("ERROR",
                         "vbar * rho = 1: molar masses and diffusion coefficients cannot be converted "
                         "into each other\n(check vbar and buffer density)",
                         platform::Icon::None, platform::Buttons::OK, true);
    return;
  }
  if (nScans == 0) {
    RT = RT_ASSUMED_20C;
    platform::MessageBox("", "assuming t = 20 'C", platform::Icon::None, platform::Buttons::OK, true);
  }
  bFitMAndS = bFitMAndS ? 0 : 1;
  w.CheckMenuItem(CM_FIT_M_AND_S, bFitMAndS != 0);
  CopyFitVectorToParams();
  // A continuous model keeps its grid, confidence level, vbar, hydration, density and viscosity in
  // the components' places: none of them is a molar mass or a diffusion coefficient to convert
  // (its discrete component keeps both in holders of its own).
  if (!ContinuousModelSelected()) {
    for (int c = 1; c <= nComponents; ++c) {
      const float x = pMorD[c];
      pMorD[c] = x > 0 ? std::fabs(pS[c]) * 1e-6f * RT / ((1 - VBARRHO) * x) : 0.0f;
    }
  }
  CopyParamsToFitVector();
}

void CmFitMAndS(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  ToggleFitMAndS(w);
}

void CmSetFitLimitsForMeniscusBottom(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  const char* const upper = "enter upper limit (0 for auto default)";
  const char* const lower = "enter lower limit (0 for auto default)";
  const char* const meniscus = "SET RANGE FOR MENISCUS VARIATION";
  const char* const bottom = "SET RANGE FOR BOTTOM VARIATION";
  struct Bound {
    float* value;
    const char* text;
    const char* title;
    float firstDefault;  // proposed while the user has not been asked before
  };
  const Bound bounds[] = {
      {&MAXMENISCUS, upper, meniscus, Meniscus + 0.02f},
      {&MINMENISCUS, lower, meniscus, Meniscus - 0.02f},
      {&MAXBOTTOM, upper, bottom, Bottom + 0.05f},
      {&MINBOTTOM, lower, bottom, Bottom - 0.05f},
  };
  // In electrophoresis the bottom follows the meniscus.
  const int asked = bElectrophoresis ? 2 : 4;
  bool automatic = false;
  for (int k = 0; k < asked && !automatic; ++k) {
    const Bound& b = bounds[k];
    InputPositiveFloat(b.value, blocalVaryMeniscusWarned ? *b.value : b.firstDefault, true, b.text, b.title);
    automatic = *b.value <= 0;
  }
  if (automatic) {
    bUserMeniscusBottomLimits = 0;
    SetAutoMeniscusBottomLimits();
  } else {
    bUserMeniscusBottomLimits = 1;
  }
  w.RequestRepaint();
}

void BindFittingOptions(CommandWindow& w) {
  w.BindHandler(CM_FIT_M_AND_S, CmFitMAndS);
  w.BindHandler(CM_SET_FIT_LIMITS_FOR_MENISCUS_BOTTOM, CmSetFitLimitsForMeniscusBottom);
  w.BindHandler(CM_CHANGE_FIT_UPDATING_PREFERENCES, CmChangeFitUpdatingPreferences);
  w.BindHandler(CM_LAMM_EQUATION_PARAMETERS, CmLammEquationParameters);
  w.BindHandler(CM_MARQUARDT_LEVENBERG, CmMarquardtLevenberg);
  w.BindHandler(CM_SIMPLEX_ALGORITHM, CmSimplexAlgorithm);
  w.BindHandler(CM_SIMULATED_ANNEALING, CmSimulatedAnnealing);
}
