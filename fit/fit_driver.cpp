#include "fit/fit_driver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fit/evaluation_hooks.h"
#include "fit/fit_info.h"
#include "fit/fit_scope.h"
#include "fit/floating_parameters.h"
#include "fit/globals.h"
#include "fit/ml_optimize.h"
#include "fit/model_slot_meanings.h"
#include "fit/nelder_mead.h"
#include "fit/simplex_objective.h"
#include "fit/simplex_polish.h"
#include "fit/simplex_run.h"
#include "fit/simulated_annealing.h"
#include "lamm/globals.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/computation_state.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/sound_cues.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

std::function<bool()> pfnSimulatedAnnealingFit = SimulatedAnnealingFit;
std::function<bool()> pfnMLOptimize = MLOptimize;

namespace {

constexpr float kSimplexTolerance = 0.0005f;
// The share of xFitTolerance that the rmsd may still change by between two restarts: 1 % of the
// rmsd is 2 % of chi-square, hundreds of standard deviations of it on a few thousand points, and a
// restart that still gains a tenth of that is still on its way down a valley; the restarts go on
// until one gains less than 0.02 % of the rmsd.
constexpr float kRmsdShare = 0.02f;

// The simplex found no trial point inside the model's domain (TrialOutsideDomain).
constexpr const char* kEveryTrialRefused =
    "fit stopped: every trial point has a floating molar mass at or below 0 - enter positive molar masses";

void ErrorMessage(const char* text) {
  PlayErrorSound();
  platform::MessageBox("ERROR", text, platform::Icon::None, platform::Buttons::OK, true);
}

// The restart test: the rmsd and every compared value within xFitTolerance of the previous run.
// A value with a scale of its own (a bounded meniscus or bottom: its bound width) is compared on
// that scale, since relative to itself a meniscus near 6 cm would count as settled while it still
// moved across its whole window.  Otherwise the divisor is the kept value itself, so a negative
// kept value never blocks convergence.
bool Converged(float tol, float previous, float current, const std::vector<float>& kept,
               const std::vector<float>& now, const std::vector<float>& scales) {
  if (!(previous == 0 && current == 0) && !(std::fabs(current - previous) / previous <= kRmsdShare * tol))
    return false;
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k < scales.size() && scales[k] > 0) {
      if (!(std::fabs(kept[k] - now[k]) / scales[k] <= tol)) return false;
    } else if (kept[k] == 0) {
      if (now[k] > tol) return false;
    } else if (!(std::fabs(kept[k] - now[k]) / kept[k] <= tol)) {
      return false;
    }
  }
  return true;
}

bool RunSimplexDriver(const DiscreteFitSettings& settings) {
  FitRun().nFitStepCount = 0;
  FitRun().bFitInProgress = 1;
  FitRun().bSimErrorReported = 0;
  FitScope scope;
  if (!StartDiscreteFit()) return false;
  // The refinement after an annealing goes on with the annealing's random sequence.
  if (!settings.refinesAnnealing) BeginFitRandomSequence(settings.seed);
  int counter = 0;
  FitRun().xStartRmsd = xRmsd;
  FitRun().xBestRmsd = FitRun().xStartRmsd;
  const int n = PackFloatingParameters(0, nullptr);
  if (n == 0) return true;
  FitRun().xGridMemoMeniscus = 0;
  FitRun().xGridMemoBottom = 0;

  SimplexRun run(n);
  float previous = run.FirstRun(kSimplexTolerance, counter);
  std::vector<float> kept = run.Snapshot();
  const std::vector<float> scales = run.SnapshotScales();
  std::vector<float> lastFinite(run.best(), run.best() + n + 1);
  // A stuck run (every vertex without a number, or outside the model's domain) ends the restarts,
  // which would go on for ever around it; previous then holds its value, which names the message.
  bool stuck = SimplexRun::Stuck(previous);
  FlatRestarts flat;
  while (!stuck && !FitRun().bAbortFit) {
    const float current = run.Restart(kSimplexTolerance, counter);
    if (SimplexRun::Stuck(current)) {
      stuck = true;
      previous = current;
      break;
    }
    lastFinite.assign(run.best(), run.best() + n + 1);
    std::vector<float> now = run.Snapshot();
    const bool done = Converged(settings.tolerance, previous, current, kept, now, scales) ||
                      flat.StandStill(previous, current);
    previous = current;
    kept = std::move(now);
    if (done) break;
  }
  // A simplex that ended by its restart test is polished where it stands (simplex_polish.h).
  std::vector<float> end(run.best(), run.best() + n + 1);
  if (!stuck && !FitRun().bAbortFit) {
    float value = previous;
    const PolishEnd polish = PolishSimplexEndPoint(end.data(), n, value);
    szFitPolishReport = PolishReportLine(polish, previous, value);
  }
  FitRun().bFitInProgress = 0;
  if (FitRun().bAbortFit) {
    bUserInterrupted = 1;
    SerialFitRun().bFitInterrupted = 1;
    FitRun().bAbortFit = 0;
  }
  if (stuck) {
    // Every vertex gave a value that is not a number, or lay outside the model's domain: the last
    // finite best point (at first the starting point) stands.
    ApplyFloatingVertex(lastFinite.data(), n);
    if (SerialFitRun().bSerialFitRunning)
      SerialFitRun().nSerialFitError = 10;
    else
      ErrorBox(std::isnan(previous) ? "fit stopped: the model gave no finite rmsd" : kEveryTrialRefused, 0);
  }
  if (!stuck) ApplyFloatingVertex(end.data(), n);
  SimplexSim(stuck ? lastFinite.data() : end.data());
  scope.End();
  if (bSaveBestParamsDuringFit && FitRun().bSaveFitParamsAllowed) SaveBestParams(false);
  RequestEvaluationRepaint();
  RedrawFitOverlay();
  ShowFloatedParametersOnBounds();
  return true;
}

}  // namespace

void BeginFitRandomSequence() { BeginFitRandomSequence(nFitSeedRequested); }

void BeginFitRandomSequence(std::uint32_t seed) {
  nLastFitSeed = seed != 0 ? seed : DrawGasdevSeed();
  SeedGasdev(nLastFitSeed);
}

std::string FloatedParametersOnBounds() {
  std::string text;
  auto check = [&](bool floated, const char* name, float value, float low, float high) {
    if (!floated || !(high > low)) return;
    // A fit that stops against a bound lands on it, or within rounding of it.
    const float near = 1e-3f * (high - low);
    const char* side = value <= low + near ? "lower" : (value >= high - near ? "upper" : nullptr);
    if (!side) return;
    char line[96];
    std::snprintf(line, sizeof line, "%s%s on its %s bound %.4f cm", text.empty() ? "" : "; ", name, side,
                  static_cast<double>(side[0] == 'l' ? low : high));
    text += line;
  };
  if (!pbFitParams || bDLSData) return text;
  check(pbFitParams[13] != 0, "meniscus", Meniscus, MINMENISCUS, MAXMENISCUS);
  // Entry 14 is a bound of the fit where the model has it as the bottom; where the model gives it
  // another meaning (in electrophoresis the start plus the column's length) it is none, and where
  // it gives it none the bottom counts but in electrophoresis.
  const char* bottom = ModelSlotMeaning(14);
  if (bottom ? std::strcmp(bottom, "bottom") == 0 : !bElectrophoresis)
    check(pbFitParams[14] != 0, "bottom", Bottom, MINBOTTOM, MAXBOTTOM);
  return text;
}

void ShowFloatedParametersOnBounds() {
  const std::string text = FloatedParametersOnBounds();
  if (!text.empty()) platform::ShowStatusText(10, 290, "fit ended with the " + text + "   ");
}

bool CheckFitPrerequisites() {
  const ScanSetView scans = LoadedScans();
  if (nScans == 0 || !DataPlotExists() || !scans.HasFitRange()) {
    ErrorMessage("load data first");
    return false;
  }
  if (bDLSData) return true;
  if (Meniscus == 0 || Bottom == 0) {
    ErrorMessage("set meniscus and bottom first");
    return false;
  }
  if (FitLeftLim == 0 || FitLeftLim < Meniscus) {
    FitLeftLim = Meniscus;
    platform::MessageBox("", "setting left fit limit to meniscus", platform::Icon::None,
                         platform::Buttons::OK, true);
    ApplyLeftFitLimit();
  }
  if (FitRightLim > Bottom || FitRightLim == 0) {
    FitRightLim = Bottom;
    platform::MessageBox("", "setting right fit limit to bottom", platform::Icon::None, platform::Buttons::OK,
                         true);
    ApplyRightFitLimit();
  }
  return true;
}

bool StartDiscreteFit() {
  if (!CheckFitPrerequisites()) return false;
  RequestEvaluationRepaint();
  FitRun().bAbortFit = 0;
  FitRun().nFitEvalCount = 0;
  FitRun().nSimCount = 0;
  szFitPolishReport.clear();
  ShowFitInfo();
  return true;
}

DiscreteFitSettings DiscreteFitSettingsFromGlobals() {
  DiscreteFitSettings settings;
  const bool refining = bSimulatedAnnealing && FitRun().xSATemperature == 0;
  if (bSimulatedAnnealing && FitRun().xSATemperature > 0)
    settings.method = DiscreteFitMethod::SimulatedAnnealing;
  else if (bMarquardtLevenberg || (refining && bSAFinalML))
    settings.method = DiscreteFitMethod::MarquardtLevenberg;
  settings.refinesAnnealing = refining;
  settings.tolerance = xFitTolerance;
  settings.seed = nFitSeedRequested;
  return settings;
}

bool FitDiscreteModel() { return FitDiscreteModel(DiscreteFitSettingsFromGlobals()); }

bool FitDiscreteModel(const DiscreteFitSettings& settings) {
  if (settings.method == DiscreteFitMethod::SimulatedAnnealing && pfnSimulatedAnnealingFit)
    return pfnSimulatedAnnealingFit();
  if (settings.method == DiscreteFitMethod::MarquardtLevenberg && pfnMLOptimize) return pfnMLOptimize();
  return RunSimplexDriver(settings);
}
