// The option commands that store their setting as a default in the preferences file: 592 fit
// updating, 609 scan colours, 610 wizard messages, 294/295/642 the regularization, 648 threads,
// 824/826 the fit method, 829 baseline correlation, 894 g(2)-1, 902 the time-stamp check.  (594
// "Sound" is with the sound commands.)  Yes/No questions use the caption "SET PREFERENCE" unless
// another is named.

#include <algorithm>
#include <cmath>

#include "app/preferences.h"
#include "app/txla_window.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lamm/lamm_options.h"
#include "lamm/lamm_options_dialog.h"
#include "platform/core/debug_log.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"

namespace {

// Any answer other than Yes counts as No.
bool Ask(const char* caption, const char* question) {
  return platform::MessageBox(caption, question, platform::Icon::Question, platform::Buttons::YesNo, true) ==
         platform::IDYES;
}

bool AskSaveAsDefault() { return Ask("SET PREFERENCE", "save as default setting?"); }

// A thread count typed into a prompt: its whole part, at least 1 and at most kMaxThreadCount.
int ThreadCount(float typed) { return ThreadCountFromNumber(typed, 1); }

}  // namespace

// Each answer takes effect at once, and the settings are saved without the question whether to
// make them the default.
void TXLAWindow::CmChangeFitUpdatingPreferences() {
  PromptScope prompts(*this);
  bUpdateDataPlotDuringFit = Ask("UPDATE DURING FIT", "data and fit plot?");
  bUpdateResidualPlotDuringFit = Ask("UPDATE DURING FIT", "residuals plot?");
  bUpdateBitmapDuringFit = Ask("UPDATE DURING FIT", "residuals bitmap?");
  bUpdateDistributionPlotDuringFit = Ask("UPDATE DURING FIT", "distribution plot?");
  // The interval matters only when something is redrawn during a fit, so it is not asked after
  // four times No.
  if (bUpdateDataPlotDuringFit || bUpdateResidualPlotDuringFit || bUpdateBitmapDuringFit ||
      bUpdateDistributionPlotDuringFit)
    InputFloat(&xMaxUpdateInterval, xMaxUpdateInterval, true, "max updating interval (sec)",
               "UPDATE DURING FIT");
  PlayOkSound();
  SaveParameterPreferences(*this);
}

void TXLAWindow::CmScanColorTemperature() {
  PromptScope prompts(*this);
  // The command toggles the setting. It holds for the session either way, and only Yes to the next
  // question writes it to entry 7 of the preferences.
  bScanColorFromTime = bScanColorFromTime ? 0 : 1;
  CheckMenuItem(CM_SCAN_COLOR_TEMPERATURE, bScanColorFromTime != 0);
  if (AskSaveAsDefault()) SaveOneParameterPreference(7, bScanColorFromTime);
  PlayOkSound();
  // Recolouring the loaded scans (MakeDataPlots) joins here with the data panes.
  Invalidate();
}

void TXLAWindow::CmInfoAndWizardMessages() {
  PromptScope prompts(*this);
  bInfoWizardMessages = bInfoWizardMessages ? 0 : 1;
  CheckMenuItem(CM_INFO_AND_WIZARD_MESSAGES, bInfoWizardMessages != 0);
  if (Ask("HELP MESSAGES", "Save Setting?")) SaveOneParameterPreference(8, bInfoWizardMessages);
}

// Kind 1 is maximum entropy, 2 the second derivative (Tikhonov), 3 both shown. The comparisons
// below leave exactly one flag set, and the same number is what entry 9 stores.
void TXLAWindow::ChooseRegularization(int kind) {
  const bool already =
      (kind == 1 && bRegMaxEnt) || (kind == 2 && bRegTikhonov) || (kind == 3 && bRegShowBoth);
  // Choosing the regularization already in force changes nothing and raises no question.
  if (already) return;
  bRegMaxEnt = kind == 1;
  bRegTikhonov = kind == 2;
  bRegShowBoth = kind == 3;
  CheckMenuItem(CM_REGULARIZATION_MAX_ENT, bRegMaxEnt != 0);
  CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, bRegTikhonov != 0);
  CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, bRegShowBoth != 0);
  PromptScope prompts(*this);
  if (Ask("SET PREFERENCE", "save new regularization as default setting?"))
    SaveOneParameterPreference(9, kind);
}

void TXLAWindow::CmShowBothRegularizations() { ChooseRegularization(3); }

void TXLAWindow::CmRegularization2ndDerivative() {
  // When the help mode test reports true the click is used up there, and the regularization must
  // stay as it is.
  if (HelpModeTest()) return;
  ChooseRegularization(2);
}

void TXLAWindow::CmRegularizationMaxEnt() {
  if (HelpModeTest()) return;
  ChooseRegularization(1);
}

// Two counts are set here, one for general work and one for the Lamm equations. Cancelling the
// first prompt turns multithreading off but keeps nThreads, and the second prompt still follows;
// cancelling that one sets its count to 1.
void TXLAWindow::CmMultipleThreads() {
  PromptScope prompts(*this);
  if (Ask("SET PREFERENCE", "Use Multiple Threads?")) {
    bMultiThreading = 1;
    float typed = static_cast<float>(nThreads);
    if (InputFloat(&typed, static_cast<float>(nThreads), true, "number of threads", nullptr))
      nThreads = ThreadCount(typed);
    else
      bMultiThreading = 0;
    // typed still holds the first answer, so it is loaded afresh before it serves the second
    // prompt.
    typed = static_cast<float>(nLammThreads);
    nLammThreads = InputFloat(&typed, static_cast<float>(nLammThreads), true,
                              "number of threads for Lamm equations", nullptr)
                       ? ThreadCount(typed)
                       : 1;
  } else {
    bMultiThreading = 0;
    nThreads = 1;
    nLammThreads = 1;
  }
  CheckMenuItem(CM_MULTIPLE_THREADS, bMultiThreading != 0);
  if (AskSaveAsDefault()) {
    // Entry 11 carries switch and count in one number: 4 means on with 4 threads, 0 means off. The
    // Lamm count has entry 14 to itself and is stored even when multithreading is off.
    SaveOneParameterPreference(11, bMultiThreading ? nThreads : 0);
    SaveOneParameterPreference(14, nLammThreads);
  }
  PlayOkSound();
}

// Method 1 is simplex, 2 simulated annealing, 3 Marquardt-Levenberg; one flag ends up set, and
// entry 12 stores the number. Unlike ChooseRegularization, this asks about the default even when
// the method was already in force.
void TXLAWindow::ChooseFitMethod(int method) {
  bSimplexFit = method == 1;
  bSimulatedAnnealing = method == 2;
  bMarquardtLevenberg = method == 3;
  CheckMenuItem(CM_SIMPLEX_ALGORITHM, bSimplexFit != 0);
  CheckMenuItem(CM_SIMULATED_ANNEALING, bSimulatedAnnealing != 0);
  CheckMenuItem(CM_MARQUARDT_LEVENBERG, bMarquardtLevenberg != 0);
  PromptScope prompts(*this);
  if (AskSaveAsDefault()) SaveOneParameterPreference(12, method);
}

void TXLAWindow::CmSimplexAlgorithm() { ChooseFitMethod(1); }
void TXLAWindow::CmMarquardtLevenberg() { ChooseFitMethod(3); }

void TXLAWindow::CmSuppressBaselineCorrelation() {
  PromptScope prompts(*this);
  // The answer itself becomes the setting, so asking again with the same answer changes nothing,
  // unlike the toggling commands.
  bSuppressBaselineCorrelation = Ask("SET PREFERENCE", "Suppress Baseline Correlation in Max Ent?");
  CheckMenuItem(CM_SUPPRESS_BASELINE_CORRELATION, bSuppressBaselineCorrelation != 0);
  if (AskSaveAsDefault()) SaveOneParameterPreference(13, bSuppressBaselineCorrelation);
  PlayOkSound();
}

void TXLAWindow::CmAlwaysLoadG2() {
  PromptScope prompts(*this);
  // The menu mark follows the answer at once, while entry 16 is written only when the user wants
  // it as the default.
  bAlwaysLoadG2 =
      Ask("SET PREFERENCE", "calculate with DLS data as g(2)-1 intensity autocorrelation function?");
  CheckMenuItem(CM_ALWAYS_LOAD_G2, bAlwaysLoadG2 != 0);
  if (AskSaveAsDefault()) SaveOneParameterPreference(16, bAlwaysLoadG2);
  PlayOkSound();
}

void TXLAWindow::CmCheckTimestamps() {
  PromptScope prompts(*this);
  // With more than one scan loaded, the check of the loaded scans (CheckTimeStamps, and a reload
  // when it corrects a time) runs here first, once the scan time stamps are built.
  if (Ask("SET PREFERENCE", "Always Check Timestamps Automatically?")) {
    // The question speaks of always checking, so the answer goes to entry 17 directly, with no
    // further question about a default.
    bCheckElapsedTime = 1;
    CheckMenuItem(CM_CHECK_TIMESTAMPS, true);
    SaveOneParameterPreference(17, 1);
    float typed = static_cast<float>(xTimestampThreshold);
    if (InputFloat(&typed, typed, true, "threshold for correction factor", nullptr)) {
      // The typed value is tested before it is taken over, so a refused one never reaches
      // xTimestampThreshold or entry 18. Both limits are accepted: 1 and 2 pass, 2.5 brings the
      // message. The check stays on in either case.
      if (typed >= kMinTimestampThreshold && typed <= kMaxTimestampThreshold) {
        xTimestampThreshold = typed;
        SaveOneParameterPreference(18, TimestampThresholdEntry(xTimestampThreshold));
      } else {
        // The file keeps thresholds from 1 to 2 only; the threshold in force stays.
        platform::MessageBox("SET PREFERENCE", "threshold for correction factor must lie between 1 and 2",
                             platform::Icon::Information, platform::Buttons::OK, true);
      }
    }
  } else {
    // Switching the check off leaves the threshold alone, so it is offered again when the check is
    // switched back on.
    bCheckElapsedTime = 0;
    CheckMenuItem(CM_CHECK_TIMESTAMPS, false);
    SaveOneParameterPreference(17, 0);
  }
}

void TXLAWindow::CmLammEquationParameters() {
  PromptScope prompts(*this);
  // The lambda captures nothing and forwards to the global WriteDebugLog; the leading :: keeps a
  // member of the same name from being picked.
  RunLammOptionsCommand(LammPTransfer, szLammPrefsFile, [](const char* text) { ::WriteDebugLog(text); });
}

void TXLAWindow::UseRecordedScanTimes() { RestoreRecordedScanTimes(); }
void TXLAWindow::DropRotorRamp() { ClearRotorRampOption(); }
void TXLAWindow::UseW2tScanTimes() { SetScanTimesFromW2t(); }
