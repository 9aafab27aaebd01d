#include "app/preferences.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/txla_window.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

std::uint8_t Switch(double number) { return number > 0 ? 1 : 0; }

int ThresholdEntry(double threshold) { return static_cast<int>(std::floor((threshold - 1.0) * 100000.0)); }

bool AskSetPreference(const char* question) {
  return platform::MessageBox("SET PREFERENCE", question, platform::Icon::Question, platform::Buttons::YesNo,
                              true) == platform::IDYES;
}

void SetRegularization(int kind) {
  bRegMaxEnt = kind == 1;
  bRegTikhonov = kind == 2;
  bRegShowBoth = kind == 3;
}

void SetFitMethod(int method) {
  bSimplexFit = method == 1;
  bSimulatedAnnealing = method == 2;
  bMarquardtLevenberg = method == 3;
}

int FitMethod() { return bSimplexFit ? 1 : bSimulatedAnnealing ? 2 : bMarquardtLevenberg ? 3 : 0; }

void MarkRegularization(TXLAWindow& w) {
  w.CheckMenuItem(CM_REGULARIZATION_MAX_ENT, bRegMaxEnt != 0);
  w.CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, bRegTikhonov != 0);
  w.CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, bRegShowBoth != 0);
}

void MarkFitMethod(TXLAWindow& w) {
  w.CheckMenuItem(CM_SIMPLEX_ALGORITHM, bSimplexFit != 0);
  w.CheckMenuItem(CM_SIMULATED_ANNEALING, bSimulatedAnnealing != 0);
  w.CheckMenuItem(CM_MARQUARDT_LEVENBERG, bMarquardtLevenberg != 0);
}

}  // namespace

int TimestampCheckEntry(bool on, double threshold) {
  const int stored = ThresholdEntry(threshold);
  return on ? std::max(1, stored) : std::min(0, -stored);
}

bool ReadParameterPreferences(TXLAWindow& w) {
  std::vector<double> e;
  if (!ReadPreferenceNumbers(szParamPrefsFile, e) || e.empty()) return false;
  const auto has = [&](std::size_t k) { return e.size() > k; };
  bool rewrite = false;

  if (has(1))
    xRadialResolution = static_cast<float>(e[1]);
  else
    rewrite = true;

  if (has(2))
    bUpdateBitmapDuringFit = Switch(e[2]);
  else {
    bUpdateBitmapDuringFit = AskSetPreference("update residuals bitmap during fit?");
    rewrite = true;
  }
  if (has(3))
    bUpdateResidualPlotDuringFit = Switch(e[3]);
  else {
    bUpdateResidualPlotDuringFit = AskSetPreference("update residuals plot during fit?");
    rewrite = true;
  }
  if (has(4))
    bUpdateDataPlotDuringFit = Switch(e[4]);
  else
    rewrite = true;
  if (has(5))
    bUpdateDistributionPlotDuringFit = Switch(e[5]);
  else
    rewrite = true;
  if (has(6))
    bSoundOn = Switch(e[6]);
  else
    rewrite = true;
  if (has(7))
    bScanColorFromTime = Switch(e[7]);
  else
    rewrite = true;

  if (has(8))
    bInfoWizardMessages = Switch(e[8]);
  else
    rewrite = true;
  w.CheckMenuItem(CM_INFO_AND_WIZARD_MESSAGES, bInfoWizardMessages != 0);

  if (has(9)) {
    const int kind = static_cast<int>(e[9]);
    if (e[9] == kind && kind >= 1 && kind <= 3) SetRegularization(kind);
  } else {
    rewrite = true;
  }
  MarkRegularization(w);

  if (has(10))
    bIntegrationRangesFromFile = Switch(e[10]);
  else
    rewrite = true;
  w.CheckMenuItem(CM_USE_INTEGRATION_RANGES_FILE, bIntegrationRangesFromFile != 0);
  // With the switch on, the distribution tools read their range file here (LoadIntegrationRanges)
  // once they exist.

  if (has(11)) {
    if (e[11] > 0) {
      bMultiThreading = 1;
      nThreads = static_cast<int>(std::floor(e[11]));
    } else {
      bMultiThreading = 0;
      nThreads = 1;
    }
  } else {
    rewrite = true;
  }
  w.CheckMenuItem(CM_MULTIPLE_THREADS, bMultiThreading != 0);

  if (has(12)) {
    const int method = static_cast<int>(e[12]);
    if (e[12] == method && method >= 1 && method <= 3 && FitMethod() != method) {
      SetFitMethod(method);
      rewrite = true;
    }
  } else {
    rewrite = true;
  }
  MarkFitMethod(w);

  if (has(13))
    bSuppressBaselineCorrelation = Switch(e[13]);
  else
    rewrite = true;
  w.CheckMenuItem(CM_SUPPRESS_BASELINE_CORRELATION, bSuppressBaselineCorrelation != 0);

  if (has(14))
    nLammThreads = e[14] > 0 ? static_cast<int>(std::floor(e[14])) : 1;
  else
    rewrite = true;

  if (has(15))
    xMaxUpdateInterval = e[15] > 0 ? static_cast<float>(e[15]) : 1.0f;
  else
    rewrite = true;

  if (has(16))
    bAlwaysLoadG2 = Switch(e[16]);
  else
    rewrite = true;
  w.CheckMenuItem(CM_ALWAYS_LOAD_G2, bAlwaysLoadG2 != 0);

  if (has(17))
    bCheckElapsedTime = Switch(e[17]);
  else
    rewrite = true;
  w.CheckMenuItem(CM_CHECK_TIMESTAMPS, bCheckElapsedTime != 0);

  if (has(18))
    xTimestampThreshold = 1.0 + e[18] * 0.00001;
  else
    rewrite = true;

  if (rewrite) {
    PlayOkSound();
    SaveParameterPreferences(w);
  }
  return true;
}

bool SaveParameterPreferences(TXLAWindow&) {
  std::FILE* f = std::fopen(szParamPrefsFile.c_str(), "w");
  if (!f) {
    PlayInfoSound();
    platform::MessageBox("ERROR",
                         "could not write to disk into directory " + szParamPrefsFile +
                             " \nPlease generate directory or make write-accessible",
                         platform::Icon::Error, platform::Buttons::OK, true);
    return false;
  }
  const auto flag = [f](std::uint8_t on) { std::fputs(on ? "1\n" : "0\n", f); };
  std::fputs("1\n", f);
  std::fprintf(f, "%.4f\n", static_cast<double>(xRadialResolution));
  flag(bUpdateBitmapDuringFit);
  flag(bUpdateResidualPlotDuringFit);
  flag(bUpdateDataPlotDuringFit);
  flag(bUpdateDistributionPlotDuringFit);
  flag(bSoundOn);
  flag(bScanColorFromTime);
  flag(bInfoWizardMessages);
  std::fputs(bRegTikhonov ? "2\n" : bRegShowBoth ? "3\n" : "1\n", f);
  flag(bIntegrationRangesFromFile);
  std::fprintf(f, "%d\n", bMultiThreading ? nThreads : 0);
  if (const int method = FitMethod()) std::fprintf(f, "%d\n", method);
  flag(bSuppressBaselineCorrelation);
  std::fprintf(f, "%d\n", nLammThreads);
  std::fprintf(f, "%.1f\n", static_cast<double>(xMaxUpdateInterval));
  flag(bAlwaysLoadG2);
  std::fprintf(f, "%d\n", TimestampCheckEntry(bCheckElapsedTime != 0, xTimestampThreshold));
  std::fprintf(f, "%d\n", ThresholdEntry(xTimestampThreshold));
  std::fclose(f);
  return true;
}
