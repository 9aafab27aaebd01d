/*
 * Carries the program's options between the preferences file and the global switches. Reading
 * takes the file into a list of numbers, looks the entries up by position, sets the globals and
 * their menu marks, and notes in one flag whether the file has to be written again; if so, saving
 * runs once at the end. Saving goes from the globals to a replacement file that takes effect only
 * when committed. An entry is known by its position alone, so the reader's indexes and the order
 * of the writes have to change together.
 */
#include "app/preferences.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/command_window.h"
#include "distrib/distribution_ranges.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/replacing_file.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace {

// Zero, negative numbers and NaN all give 0. Entry 17 depends on this: 50000 reads as on, -50000
// as off.
std::uint8_t Switch(double number) { return number > 0 ? 1 : 0; }

// Entry 18 holds floor((t - 1) * 100000) of the threshold t; thresholds from 1 to 2 (entries 0 to
// 100000) are meaningful.  Others (and anything that is not a finite number) fall back to the
// default.
constexpr double kMaxThresholdEntry = 100000.0;
constexpr double kDefaultTimestampThreshold = 1.001;

// A threshold of 1.5 gives 50000. The bounds keep the conversion to int defined, and NaN fails
// both comparisons, so it gives 0. Thresholds below 1 still come out negative here (0.5 gives
// -50000); only the reader rejects them.
int ThresholdEntry(double threshold) {
  const double entry = std::floor((threshold - 1.0) * 100000.0);
  return entry >= -kMaxThresholdEntry && entry <= kMaxThresholdEntry ? static_cast<int>(entry) : 0;
}

bool ThresholdEntryInRange(double entry) { return entry >= 0 && entry <= kMaxThresholdEntry; }

// A whole number from 1 to 3 (regularization and fit method), or 0 for any other number.
int Choice(double number) { return number == 1.0 ? 1 : number == 2.0 ? 2 : number == 3.0 ? 3 : 0; }

bool AskSetPreference(const char* question) {
  return platform::MessageBox("SET PREFERENCE", question, platform::Icon::Question, platform::Buttons::YesNo,
                              true) == platform::IDYES;
}

// For 1, 2 or 3 exactly one flag ends up set. A 0 would clear all three, so the caller tests the
// result of Choice first.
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

// The first flag set decides; 0 means that no method is selected.
int FitMethod() { return bSimplexFit ? 1 : bSimulatedAnnealing ? 2 : bMarquardtLevenberg ? 3 : 0; }

void MarkRegularization(CommandWindow& w) {
  w.CheckMenuItem(CM_REGULARIZATION_MAX_ENT, bRegMaxEnt != 0);
  w.CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, bRegTikhonov != 0);
  w.CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, bRegShowBoth != 0);
}

void MarkFitMethod(CommandWindow& w) {
  w.CheckMenuItem(CM_SIMPLEX_ALGORITHM, bSimplexFit != 0);
  w.CheckMenuItem(CM_SIMULATED_ANNEALING, bSimulatedAnnealing != 0);
  w.CheckMenuItem(CM_MARQUARDT_LEVENBERG, bMarquardtLevenberg != 0);
}

}  // namespace

int TimestampThresholdEntry(double threshold) { return ThresholdEntry(threshold); }

// With a threshold of 1.5 the entry is 50000 when on and -50000 when off. The limits 1 and 0 keep
// the sign right where the stored number is 0 or negative: a threshold of exactly 1 gives 1 or 0.
int TimestampCheckEntry(bool on, double threshold) {
  const int stored = ThresholdEntry(threshold);
  return on ? std::max(1, stored) : std::min(0, -stored);
}

bool ReadParameterPreferences(CommandWindow& w) {
  std::vector<double> e;
  // This comes before any option is touched, so a missing or empty file changes nothing and asks
  // nothing. Entry 0 only has to exist; its value is not looked at.
  if (!ReadPreferenceNumbers(szParamPrefsFile, e) || e.empty()) return false;
  // Lets a shorter file supply what it has: with 17 numbers, entries 0 to 16 are used and only 17
  // and 18 count as missing.
  const auto has = [&](std::size_t k) { return e.size() > k; };
  bool rewrite = false;

  // An entry that is not a number of its range counts as missing: its default is taken and the
  // file rewritten.
  if (has(1) && e[1] > 0 && std::isfinite(static_cast<float>(e[1])))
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
  // From here on a missing switch is not asked for: the global keeps its present value, and the
  // rewrite at the end stores that value.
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
  // The mark is set after both branches, so the menu also agrees with a value that was kept
  // because the entry was missing.
  w.CheckMenuItem(CM_INFO_AND_WIZARD_MESSAGES, bInfoWizardMessages != 0);

  if (has(9)) {
    // Any number other than 1, 2 or 3 leaves the three flags as they were.
    if (const int kind = Choice(e[9])) SetRegularization(kind);
  } else {
    rewrite = true;
  }
  MarkRegularization(w);

  if (has(10))
    bIntegrationRangesFromFile = Switch(e[10]);
  else
    rewrite = true;
  w.CheckMenuItem(CM_USE_INTEGRATION_RANGES_FILE, bIntegrationRangesFromFile != 0);
  if (bIntegrationRangesFromFile) LoadIntegrationRanges();

  // NaN has to be excluded first: it would fail the test for a positive number and switch
  // multithreading off instead of counting as missing.
  if (has(11) && !std::isnan(e[11])) {
    if (e[11] > 0) {
      bMultiThreading = 1;
      nThreads = ThreadCountFromNumber(e[11], nThreads);
    } else {
      bMultiThreading = 0;
      nThreads = 1;
    }
  } else {
    rewrite = true;
  }
  w.CheckMenuItem(CM_MULTIPLE_THREADS, bMultiThreading != 0);

  if (has(12)) {
    const int method = Choice(e[12]);
    if (method != 0 && FitMethod() != method) {
      SetFitMethod(method);
      rewrite = true;
    }
  } else {
    rewrite = true;
  }
  MarkFitMethod(w);

  if (has(13))
    bMaxEntSuppressBaseline = Switch(e[13]);
  else
    rewrite = true;
  w.CheckMenuItem(CM_SUPPRESS_BASELINE_CORRELATION, bMaxEntSuppressBaseline != 0);

  if (has(14) && !std::isnan(e[14]))
    nLammThreads = e[14] > 0 ? ThreadCountFromNumber(e[14], nLammThreads) : 1;
  else
    rewrite = true;

  // Zero, negative and infinite intervals become 1 second, while NaN counts as missing and keeps
  // the present interval.
  if (has(15) && !std::isnan(e[15]))
    xMaxUpdateInterval =
        e[15] > 0 && std::isfinite(static_cast<float>(e[15])) ? static_cast<float>(e[15]) : 1.0f;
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

  // The reverse of ThresholdEntry: 50000 gives 1.0 + 0.5 = 1.5.
  if (has(18) && ThresholdEntryInRange(e[18])) {
    xTimeDilationThreshold = 1.0 + e[18] * 0.00001;
  } else {
    // A number out of range sets the default, but a missing entry leaves the threshold as it is.
    if (has(18)) xTimeDilationThreshold = kDefaultTimestampThreshold;
    rewrite = true;
  }

  // Done only after the last entry, so that one write covers every gap. A failed save shows its
  // own message and does not make the reading fail.
  if (rewrite) {
    PlayOkSound();
    SaveParameterPreferences(w);
  }
  return true;
}

bool SaveParameterPreferences(CommandWindow&) {
  const auto report = [] {
    PlayInfoSound();
    platform::MessageBox("ERROR",
                         "could not write to disk into directory " + szParamPrefsFile +
                             " \nPlease generate directory or make write-accessible",
                         platform::Icon::Error, platform::Buttons::OK, true);
    return false;
  };
  platform::ReplacingFile out(szParamPrefsFile);
  if (!out) return report();
  std::FILE* f = out.get();
  const auto flag = [f](std::uint8_t on) { std::fputs(on ? "1\n" : "0\n", f); };
  std::fputs("1\n", f);
  // Four decimals are kept, so 0.00304 comes back as 0.0030.
  std::fprintf(f, "%.4f\n", static_cast<double>(xRadialResolution));
  flag(bUpdateBitmapDuringFit);
  flag(bUpdateResidualPlotDuringFit);
  flag(bUpdateDataPlotDuringFit);
  flag(bUpdateDistributionPlotDuringFit);
  flag(bSoundOn);
  flag(bScanColorFromTime);
  flag(bInfoWizardMessages);
  // The second derivative is tested first, then both; maximum entropy is also what is written when
  // no flag is set.
  std::fputs(bRegTikhonov ? "2\n" : bRegShowBoth ? "3\n" : "1\n", f);
  flag(bIntegrationRangesFromFile);
  // The 0 stands for the switch being off and replaces the thread count, so a count of 4 with
  // multithreading off comes back as 1.
  std::fprintf(f, "%d\n", bMultiThreading ? nThreads : 0);
  if (const int method = FitMethod()) std::fprintf(f, "%d\n", method);
  flag(bMaxEntSuppressBaseline);
  std::fprintf(f, "%d\n", nLammThreads);
  std::fprintf(f, "%.1f\n", static_cast<double>(xMaxUpdateInterval));
  flag(bAlwaysLoadG2);
  // This entry and the next come from the same threshold; at 1.5 with the check off they are
  // -50000 and 50000.
  std::fprintf(f, "%d\n", TimestampCheckEntry(bCheckElapsedTime != 0, xTimeDilationThreshold));
  std::fprintf(f, "%d\n", ThresholdEntry(xTimeDilationThreshold));
  // A full disk is reported as a file that cannot be made; the previous file stays as it was.
  if (!out.Commit()) return report();
  return true;
}
