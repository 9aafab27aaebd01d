// Run (213) and Fit (215): the hand-over to the one engine of the selected model, with the checks
// before it, the busy flags of the interruption protocol and the Help Wizard after it.
//
// Neither command knows a model: each takes the engines of the model catalog's selected row and
// calls exactly one engine entry (fit/, distrib/, equilibrium/ engine_entries.h).  Run and Fit are bound once
// one of the entries they reach is filled; a model whose entry is still empty is refused with a box that
// names the missing computation, before any busy flag is set.  A stop request (a key or click
// while the flags are set) ends the engine early; Run and Fit still end through all their steps.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/model_commands.h"
#include "app/globals.h"
#include "distrib/engine_entries.h"
#include "distrib/globals.h"
#include "distrib/integrate_distribution.h"
#include "equilibrium/engine_entries.h"
#include "equilibrium/globals.h"
#include "fit/engine_entries.h"
#include "fit/global_path.h"
#include "fit/globals.h"
#include "fit/meniscus_bottom_bounds.h"
#include "fit/rmsd.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "plot/analysis_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

namespace {

// The engine a command hands over to: the computation's name (for the box when it is missing)
// and its entry.
struct Engine {
  const char* name;
  const std::function<void()>* entry;
  bool available() const { return static_cast<bool>(*entry); }
};

// The selected model's engines (the catalog's row that Run and Fit dispatch on).  The test of
// approach to equilibrium is a mode over any model.
Engine OfModel(ModelEngine engine) {
  const ModelEngineEntry e = EngineEntry(engine);
  return {e.name, e.entry};
}

Engine RunEngine() {
  if (bApproachToEqTest) return {"TestEquilibriumApproach", &pfnTestEquilibriumApproach};
  return OfModel(DispatchedModel()->run);
}

Engine FitEngine() {
  const ModelRow* row = DispatchedModel();
  if (row->family == ModelFamily::BoundaryAnalysis) return RunEngine();
  if (bApproachToEqTest) return {"TestEquilibriumApproach", &pfnTestEquilibriumApproach};
  return OfModel(row->fit);
}

// False, after telling the user, when the engine of the selected model is not built yet.
bool EngineAvailable(CommandWindow& w, const Engine& engine) {
  if (engine.available()) return true;
  CommandWindow::PromptScope prompts(w);
  PlayInfoSound();
  platform::MessageBox(
      "ERROR",
      std::string("the computation for this model (") + engine.name + ") is not available in this version",
      platform::Icon::None, platform::Buttons::OK, true);
  return false;
}

// Moves a bound marker line of the data pane: erased in white at its old value, drawn dashed in
// the bound colour at the new one.
void MoveBoundLine(CommandWindow& w, float& bound, float value) {
  w.DrawMarkerLine(w.DataPixelX(bound), platform::RGB(255, 255, 255), 1);
  bound = value;
  w.DrawDashedMarkerLine(w.DataPixelX(bound), crBoundMarker, kBoundDashes, 1);
}

// Before a fit with a floating meniscus or bottom: a bound that reaches into the fit limits is
// offered to be moved 0.001 cm outside them.  False when the user declines (the fit does not
// start).
// A floated meniscus or bottom that starts outside its fit bounds would be evaluated on the
// bound and the fit would start from a point the user did not give.  Automatic bounds follow the
// start value; bounds the user entered stay, after the question whether to fit anyway.
bool StartValuesInsideBounds(CommandWindow& w) {
  auto outside = [](float v, float low, float high) { return v < low || v > high; };
  const bool meniscus = blocalVaryMeniscus && outside(Meniscus, MINMENISCUS, MAXMENISCUS);
  const bool bottom = blocalVaryBottom && !bElectrophoresis && outside(Bottom, MINBOTTOM, MAXBOTTOM);
  if (!meniscus && !bottom) return true;
  if (!bUserMeniscusBottomLimits) {
    SetAutoMeniscusBottomLimits();
    w.RequestRepaint();
    return true;
  }
  CommandWindow::PromptScope prompts(w);
  char text[400];
  std::snprintf(text, sizeof text,
                "The %s start value %.4f cm lies outside its fit bounds %.4f to %.4f cm.\n"
                "The fit would start from the nearest bound.\nFit anyway?",
                meniscus ? "meniscus" : "bottom", static_cast<double>(meniscus ? Meniscus : Bottom),
                static_cast<double>(meniscus ? MINMENISCUS : MINBOTTOM),
                static_cast<double>(meniscus ? MAXMENISCUS : MAXBOTTOM));
  return platform::MessageBox("PROBLEM WITH FITTING", text, platform::Icon::Question,
                              platform::Buttons::YesNo, true) == platform::IDYES;
}

bool FitLimitsInsideBounds(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (blocalVaryMeniscus && MaxMeniscusBeyondLeftLimit()) {
    if (platform::MessageBox(
            "PROBLEM WITH FITTING",
            "Left fitting limit is at smaller radius than maximum potential meniscus value.\n"
            "This could cause problems during the fit.\n"
            "Fix by repositioning maximum meniscus?",
            platform::Icon::Question, platform::Buttons::YesNo, true) != platform::IDYES)
      return false;
    MoveBoundLine(w, MAXMENISCUS, MaxMeniscusBelowLeftLimit());
  }
  if (blocalVaryBottom && MinBottomInsideRightLimit()) {
    if (platform::MessageBox("PROBLEM WITH FITTING",
                             "Right fitting limit is at higher radius than minimum potential bottom value.\n"
                             "This could cause problems during the fit.\n"
                             "Fix by repositioning minimum bottom?",
                             platform::Icon::Question, platform::Buttons::YesNo, true) != platform::IDYES)
      return false;
    MoveBoundLine(w, MINBOTTOM, MinBottomBeyondRightLimit());
  }
  return true;
}

// ---- Help Wizard --------------------------------------------------------------------------------

// The window of the advice being given, until its first box has opened.
CommandWindow* gWizardWindow = nullptr;

// The result the advice talks about is painted before its first box opens: the window paints
// nothing while the boxes are open, so a paint still pending then would leave it blank behind them.
void PaintTheResultBeforeTheFirstBox() {
  if (!gWizardWindow) return;
  CommandWindow& w = *gWizardWindow;
  gWizardWindow = nullptr;
  const std::uint8_t open = w.bPromptOpen;
  w.bPromptOpen = 0;
  w.BackingImage();
  w.bPromptOpen = open;
}

void WizardBox(const char* text) {
  PaintTheResultBeforeTheFirstBox();
  PlayErrorSound();
  platform::MessageBox("Help Wizard", text + szWizardHint, platform::Icon::None, platform::Buttons::OK, true);
}

// The rms of fit - data over the first (meniscus) or last (bottom) tenth of every scan's fit range.
float EdgeRms(bool meniscusSide) {
  if (!ppScanFit || !LoadedScans().HasSignal() || !LoadedScans().HasFitRange() ||
      !LoadedScans().HasFitRange())
    return 0;
  double sum = 0;
  long count = 0;
  for (int i = 1; i <= nScans; ++i) {
    const float* fit = ppScanFit[i];
    const float* data = LoadedScans().Signal(i);
    if (!fit || !data) continue;
    const int first = LoadedScans().FitFirst(i), last = LoadedScans().FitLast(i);
    if (last < first) continue;
    const int tenth = (last - first) / 10;
    const int from = meniscusSide ? first : last - tenth;
    const int to = meniscusSide ? first + tenth : last;
    for (int j = std::max(from, 1); j <= to && j <= LoadedScans().Points(i); ++j) {
      const double d = fit[j] - data[j];
      sum += d * d;
      ++count;
    }
  }
  return count > 0 ? static_cast<float>(std::sqrt(sum / count)) : 0.0f;
}

// The c(s)-type distributions whose ends the wizard judges: grid in s, no discrete part, no
// ls-g*(s).
bool CsTypeDistribution() {
  if (!bContinuousModel || bBoundaryAnalysis) return false;
  if (ModelHas(ModelProperty::WizardLeavesEnds)) return false;
  return ModelHas(ModelProperty::WizardJudgesEnds) || bBufferSedCorrection;
}

float PartialArea(float lo, float hi, float* total = nullptr) {
  float area = 0, mean = 0, all = 0;
  IntegrateDistribution(lo, hi, &area, &mean, &all);
  if (total) *total = all;
  return area;
}

void JudgeDistributionEnds() {
  const int n = nMCDGridPoints;
  if (!CsTypeDistribution() || n <= 2 || !pMCDGrid || !pMCDValues) return;
  const float* x = pMCDGrid;
  const float* c = pMCDValues;
  float total = 0;
  if (c[2] < c[1] && PartialArea(x[1], x[2], &total) > 0.01f * total)
    WizardBox(
        "Distribution value at min value is going up.  Assuming default distribution settings, this "
        "indicates "
        "that there's something smaller sedimenting that has not been captured in this range of the "
        "distribution.\n To fix this, set smin to a lower value (mabye 0).");
  if (c[n] > c[n - 1] && PartialArea(x[n - 1], x[n]) > 0.01f * PartialArea(x[2], x[n]))
    WizardBox(
        "Distribution value at max value is going up.  This indicates that the distribution range is too "
        "small.\n(When setting the max value higher, you may sometimes want to consider increasing the "
        "resolution, as well, or changing the type of grid [linear/log])");
}

// The checks of Run and Fit before any busy flag: the calibration screen gives the window back,
// then the engine must exist and the data pass the gradient check.
bool ReadyToHandOver(CommandWindow& w, const Engine& engine) {
  bCalibrationScreen = 0;
  if (!EngineAvailable(w, engine)) return false;
  if (InteractingModelOnDlsData()) {
    // Chosen before the light-scattering set was loaded: refused as its command refuses it now.
    CommandWindow::PromptScope prompts(w);
    model_commands::RefuseForDlsData();
    return false;
  }
  return !bGradientCheck || CheckMaxGradient(w);
}

// Runs an engine; a stop of the user inside it (bUserInterrupted) also marks the series, which then
// asks whether to go on (bSeriesInterrupted, read by the serialized fits).
void RunEntryNotingStop(const std::function<void()>& entry) {
  bUserInterrupted = 0;
  entry();
  if (bUserInterrupted) SerialFitRun().bSeriesInterrupted = 1;
}

}  // namespace

bool CheckMaxGradient(CommandWindow& w) {
  if (bFluorescenceData) return true;
  if (Meniscus == 0 || Bottom == 0 || FitLeftLim == 0 || FitRightLim == 0) return true;
  if (!(Meniscus < FitLeftLim && FitLeftLim < FitRightLim && FitRightLim < Bottom)) return true;
  if (!LoadedScans().HasFitRange() || !LoadedScans().HasPoints() || !LoadedScans().HasRadius() ||
      !LoadedScans().HasSignal())
    return true;
  for (int i = 1; i <= nScans; ++i) {
    const float* r = LoadedScans().Radius(i);
    const float* y = LoadedScans().Signal(i);
    if (!r || !y) continue;
    // Four slopes from point j reach point j + 4, the last point but one at most.
    const int last = std::min(LoadedScans().FitLast(i), LoadedScans().Points(i) - 5);
    for (int j = std::max(LoadedScans().FitFirst(i), 1); j <= last; ++j) {
      bool allSteep = true;
      float steepest = 0;
      for (int k = 0; k < 4; ++k) {
        const float g = (y[j + k + 1] - y[j + k]) / (r[j + k + 1] - r[j + k]);
        if (!(g > xMaxGradient)) allSteep = false;
        steepest = k == 0 ? g : std::max(steepest, g);
      }
      if (!allSteep) continue;
      char text[160];
      std::snprintf(text, sizeof text, "max gradient exceeded:  grad = %.1f/cm at r ~ %.4fcm in scan ",
                    static_cast<double>(steepest), static_cast<double>(r[j]));
      CommandWindow::PromptScope prompts(w);
      platform::MessageBox("ERROR", text + std::string(ppScanFileName ? ppScanFileName[i] : ""),
                           platform::Icon::None, platform::Buttons::OK, true);
      return false;
    }
  }
  return true;
}

void HelpWizard(CommandWindow& w) {
  if (bApproachToEqTest || bRealtimeUpdate || bDLSData || bMonteCarloRunning ||
      SerialFitRun().bSerialFitRunning)
    return;
  gWizardWindow = &w;
  CommandWindow::PromptScope prompts(w);
  const float rmsd = CalculateRmsd();
  if (rmsd > 0.02f)
    WizardBox(
        "Residuals seem larger than typically expected for the interference and absorbance optical system\n"
        "(However, if the total loading signal >> 1, the residuals may be fine, but should not exceed 0.1% "
        "of the "
        "total loading signal).");
  if (1.5f * rmsd < EdgeRms(true))
    WizardBox(
        "Residuals close to meniscus are significantly larger than elsewhere.\n"
        "This could indicate (a) problems with the model, (b) initial convection.\n\n"
        "*(a) Model problems that frequently show up in this region include wrong position of the meniscus,\n"
        "     too tight left fitting limits (too close to optical artifacts at meniscus),\n"
        "     unaccounted for concentration-dependent non-ideality (usually at concentrations > 1 mg/ml),\n"
        "     or unaccounted for small species.\n\n"
        "*(b) Initial convection may be caused by misalingment of the cell, or non-uniform temperature at "
        "the \n"
        "     start of the run.  The latter may sometimes be diagnosed also from the temperature plot "
        "showing large "
        "(> 0.5C) initial variation.");
  if (1.5f * rmsd < EdgeRms(false))
    WizardBox(
        "Residuals close to bottom are significantly larger than elsewhere.\n"
        "Frequently this arises from improperly modeled backdiffusion, either from \n\n"
        "**the data containing back-diffusion that is not modeled\n"
        "(for example, from the bottom position in the model being at too high radii or from lack of smaller "
        "species in \nthe model)\n\n"
        "** or from back-diffusion in the model but not in the real data (in which case the bottom position "
        "in "
        "the model\nmay be too far to the left [too close to the fitting limit])");
  if (pbFitParams && pbFitParams[13] && (Meniscus == MAXMENISCUS || Meniscus == MINMENISCUS))
    WizardBox(
        "Meniscus estimate has reached max/min value. \n"
        "This may indicate that a better fit would be achieved when relaxing the max/min constraint.\n"
        " If the max/min settings are adjusted purposely as extreme values of the physically possible range\n"
        " (from graphical inspection of clearly discernable air and solvent range), \n"
        "this suggests that there may have been convection.");
  if (pbFitParams && pbFitParams[14] && (Bottom == MAXBOTTOM || Bottom == MINBOTTOM))
    WizardBox(
        "Bottom estimate has reached max/min value. \n"
        "This may indicate that a better fit would be achieved when relaxing the max/min constraint.\n"
        " If the min settings are adjusted purposely as extreme values of the physically possible range\n"
        " (the minimum from graphical inspection of clearly identifiable solvent range [the maximum is "
        "usually "
        "not possible to visually discern]), \n"
        "this suggests that there may be a problem with the model.");
  JudgeDistributionEnds();
  gWizardWindow = nullptr;
}

void CmRun(CommandWindow& w) {
  const Engine engine = RunEngine();
  if (!ReadyToHandOver(w, engine)) return;
  // A fit limit the user left outside a changed cell is said once, before any solution starts,
  // rather than by every solution that meets it.
  if (const std::string moved = MoveFitLimitsIntoCell(); !moved.empty()) {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox("", moved, platform::Icon::None, platform::Buttons::OK, true);
    w.RequestRepaint();
  }
  w.ReserveReportBand(true);
  w.bRunActive = 1;
  if (bDiscretePriorOneShot) {
    bPriorFromDiscreteSpecies = 0;
    bDiscretePriorOneShot = 0;
  }
  bInContiSimplex = 0;
  bComputing = 1;
  platform::SetCursor(platform::Cursor::Wait);
  RunEntryNotingStop(*engine.entry);
  // The rmsd shown belongs to the curves this Run left, not to the computation before it (the
  // equilibrium tools and the boundary analyses keep their own measure).
  if (nScans > 0 && bFitAvailable && !bApproachToEqTest && !bEquilibriumAnalysis && !bBoundaryAnalysis)
    CalculateRmsd();
  platform::SetCursor(platform::Cursor::Arrow);
  bComputing = 0;
  bChangedSinceRun = 0;
  w.bRunActive = 0;
  w.PaintHeldWork();
  bShowFitInfoOnPaint = 1;
  w.RequestRepaint();
  if (bInfoWizardMessages && !bApproachToEqTest) HelpWizard(w);
}

void CmFit(CommandWindow& w) {
  const Engine engine = FitEngine();
  if (!ReadyToHandOver(w, engine)) return;
  w.ReserveReportBand(true);
  w.bFitActive = 1;
  if (bBoundaryAnalysis) {
    CmRun(w);
    w.bFitActive = 0;
    w.PaintHeldWork();
    return;
  }
  if (!StartValuesInsideBounds(w) || !FitLimitsInsideBounds(w)) {
    w.bFitActive = 0;
    w.PaintHeldWork();
    return;
  }
  platform::SetCursor(platform::Cursor::Wait);
  RunEntryNotingStop(*engine.entry);
  platform::SetCursor(platform::Cursor::Arrow);
  PlayFitDoneSound();
  w.bFitActive = 0;
  w.PaintHeldWork();
  bChangedSinceRun = 0;
  bShowFitInfoOnPaint = 1;
  // The new distribution and curves of the continuous fit and of the equilibrium analysis are
  // shown by a paint, which the window does not do while the Fit is busy: asked for again now.
  // (The discrete fits draw their panes.)
  if (bContinuousModel || bEquilibriumAnalysis || bEquilibriumABAnalysis) w.RequestRepaint();
  if (pfnShowFitInfo) pfnShowFitInfo();
  if (bInfoWizardMessages) HelpWizard(w);
}

void BindRunAndFit(CommandWindow& w) {
  const bool runs = pfnTestEquilibriumApproach || pfnRunContiModel || pfnRunContiSed ||
                    pfnRunEquilibriumAnalysis || pfnRunLsgExtrapolation || pfnRunVanHoldeWeischet ||
                    pfnRunDiscreteSed;
  const bool fits = pfnTestEquilibriumApproach || pfnContiSimplexFit || pfnFitEquilibriumAnalysis ||
                    pfnFitDiscreteModel || pfnRunLsgExtrapolation || pfnRunVanHoldeWeischet;
  if (runs) w.BindHandler(CM_RUN, CmRun);
  if (fits) w.BindHandler(CM_FIT, CmFit);
}
