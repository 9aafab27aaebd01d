// Options > Fluorescence Tools: the terms of the fluorescence signal model, switched and set by
// questions and number prompts: 908 "Nonlinear Detection" (also 906), 907 "Signal
// Magnification Radial Gradient" (also 905), 910 "Signal Magnification Drift With Time" (also
// 909), 912 "Signal Radial Convolution" (also 911), 914 "Excitation Shadow at Bottom" (also 913);
// the Johnston-Ogston depletion 925 and "FloTools" 915 (the dialog of all settings, on the menu
// only while fluorescence data are loaded), which no menu of the resources offers.  Each term's
// two ids are one command: the handler marks both.
//
// The settings live in fit/globals.h; the dialog's layout, bindings and the taking over of its
// values in fit/flotools_transfer.h.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/dialog_transfers.h"
#include "fit/flotools_transfer.h"
#include "fit/fluorescence_sort.h"
#include "fit/globals.h"
#include "fit/nonlinear_detection.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// Asked through Proceed only while bFluorescenceData is 0. In the commands that switch a single
// term, a No here counts as a No to the term itself and turns it off; CmFloTools just returns and
// leaves the settings as they are.
constexpr const char* kProceedQuestion = "this is intended for fluorescence data - proceed anyway?";

// Both ids get the same state, so it makes no difference which of the two is passed first.
void CheckPair(CommandWindow& w, int id1, int id2, bool checked) {
  w.CheckMenuItem(id1, checked);
  w.CheckMenuItem(id2, checked);
}

// Fluorescence data, or the user wants the term for other data.
bool Proceed(const char* caption) { return bFluorescenceData || AskYes(caption, kProceedQuestion); }

// ---- 911/912, 913/914, 905/907: one term, its values and its fit ------------------------------------

// A question answered into a flag, or a number prompt into a value.
struct TermStep {
  // The step's prompt text. Two initializers make a question, since value then stays null; a
  // number prompt passes nullptr for flag and the address of its value third.
  const char* text;
  // Tested first: when set, the step is a yes/no question and value is ignored. When null, value
  // must point to a float, because RunTermCommand dereferences it without a test.
  std::uint8_t* flag = nullptr;
  float* value = nullptr;
};

// A term that the main question switches on (then its steps in order) or off (its flags cleared),
// with the marks of both its ids.
struct Term {
  // Title of each prompt the term raises, the main question and the steps alike.
  const char* caption;
  const char* question;
  int hidden, shown;
  // The on and fit pointers must both be set: a refusal writes 0 through them without a test. The
  // fit flag normally appears again among the steps, which is where it can become 1.
  std::uint8_t* on;
  std::uint8_t* fit;
  // Run in list order, so a value can be asked for before the question whether to fit it.
  std::vector<TermStep> steps;
};

// Runs one term from its description. The pointers in it lead to the global settings, so each
// answer takes effect at once and there is no rollback if a later prompt is abandoned.
void RunTermCommand(CommandWindow& w, const Term& t) {
  CommandWindow::PromptScope prompts(w);
  // The short circuit matters: someone who declines the term for other data is not asked the main
  // question as well. Both refusals end in the same cleared state.
  if (!Proceed(t.caption) || !AskYes(t.caption, t.question)) {
    *t.on = *t.fit = 0;
    CheckPair(w, t.hidden, t.shown, false);
    return;
  }
  *t.on = 1;
  CheckPair(w, t.hidden, t.shown, true);
  // The fit flag is not reset on the way in; it keeps its former value until its own step
  // overwrites it.
  for (const TermStep& step : t.steps) {
    if (step.flag)
      *step.flag = AskYes(t.caption, step.text);
    else
      InputFloat(step.value, *step.value, true, step.text, t.caption);
  }
}

// The distance factor comes last and has no fit question; of the two numbers only the width can be
// fitted.
void CmSignalRadialConvolution(CommandWindow& w) {
  RunTermCommand(w, {"Signal Radial Convolution",
                     "use radial convolution?",
                     CM_SIGNAL_RADIAL_CONVOLUTION_HIDDEN,
                     CM_SIGNAL_RADIAL_CONVOLUTION,
                     &bRadialConvolution,
                     &bFitConvolutionWidth,
                     {{"characteristic width (cm)", nullptr, &xConvolutionWidth},
                      {"fit characteristic convolution width?", &bFitConvolutionWidth},
                      {"consider dist factor", nullptr, &xConvolutionStdRange}}});
}

// Refusing clears the two flags but leaves xShadowConeRadius, so the last radius is offered again
// when the term is switched on later.
void CmExcitationShadow(CommandWindow& w) {
  RunTermCommand(
      w, {"Signal Excitation Shadow",
          "account for excitation shadow at bottom of cell??",
          CM_EXCITATION_SHADOW_HIDDEN,
          CM_EXCITATION_SHADOW,
          &bExcitationShadow,
          &bFitShadowCone,
          {{"cone radius (cm)", nullptr, &xShadowConeRadius}, {"fit cone radius?", &bFitShadowCone}}});
}

// The factor is shown and stored as typed, without the percent scaling that the drift with time
// uses.
void CmSignalMagnificationRadialGradient(CommandWindow& w) {
  RunTermCommand(w, {"Signal Amplitude Change With Radius",
                     "use radial magnification gradient?",
                     CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT_HIDDEN,
                     CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT,
                     &bRadialMagGradient,
                     &bFitRadialMagGradient,
                     {{"1+da/dr", nullptr, &xRadialMagFactor},
                      {"fit radial magnification gradient?", &bFitRadialMagGradient}}});
}

// ---- 925 ----------------------------------------------------------------------------------------

void CmJohnstonOgstonDepletion(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const char* caption = "Johnston Ogston Signal Depletion";
  if (!Proceed(caption) ||
      !AskYes(caption, "account for Johnston Ogston anomaly of moving signal depletion?")) {
    bJODepletion = bFitJOs = bFitJOD = bFitJOAmplitude = 0;
    w.CheckMenuItem(CM_JOHNSTON_OGSTON_DEPLETION, false);
    return;
  }
  // Set before the prompts, so the depletion is on with its present values while they are being
  // answered.
  bJODepletion = 1;
  w.CheckMenuItem(CM_JOHNSTON_OGSTON_DEPLETION, true);
  InputFloat(&xJOs, xJOs, true, "s-value of depletion (S)", caption);
  bFitJOs = AskYes(caption, "fit s-value?");
  // D is entered in units of 1e-7 cm^2/s.
  float D = xJOD * 1e7f;
  // Written back only when the prompt is accepted, so a cancel does not push the stored value
  // through the two scalings. Example: 6e-7 is shown as 6, and an entry of 5 is stored as 5e-7.
  if (InputFloat(&D, D, true, "D-value of depletion (F)", caption)) xJOD = D * 1e-7f;
  bFitJOD = AskYes(caption, "fit D-value?");
  InputFloat(&xJOAmplitude, xJOAmplitude, true, "amplitude of depletion (S)", caption);
  bFitJOAmplitude = AskYes(caption, "fit amplitude?");
  // ks is entered as itself and kept as its decimal logarithm.
  float ks = static_cast<float>(std::pow(10.0, static_cast<double>(xJOLogKs)));
  // The logarithm is undefined at zero and below, so entries up to 1e-8 are stored as -8. Example:
  // an entry of 0.01 gives -2, which the next call shows as 0.01 again; an entry of 0 gives -8 and
  // comes back as 1e-8.
  if (InputFloat(&ks, ks, true, "ks-value", caption)) xJOLogKs = ks > 1e-8f ? std::log10(ks) : -8.0f;
  bFitJOks = AskYes(caption, "fit ks-value?");
}

// ---- 909, 910: two terms, each asked for -------------------------------------------------------

void CmSignalMagnificationDrift(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const char* caption = "Signal Amplitude Change With Time";
  const int hidden = CM_SIGNAL_MAGNIFICATION_DRIFT_HIDDEN, shown = CM_SIGNAL_MAGNIFICATION_DRIFT;
  // Everything is switched off first and then rebuilt from the answers, so each way out, including
  // the early return below, leaves flags and marks in agreement. The rates and the limit are not
  // touched and serve as the next defaults.
  bTemporalSignalChange = bLinearDrift = bFitLinearDrift = 0;
  bPhotophysicsExp = bFitPhotophysicsRate = bFitPhotophysicsLimit = 0;
  CheckPair(w, hidden, shown, false);
  if (!Proceed(caption)) return;
  if (AskYes(caption, "use linear temporal magnification drift?")) {
    // bTemporalSignalChange is the common flag of both terms. They are independent: either
    // question may be answered Yes, or both, and the flag is then set twice without harm.
    bTemporalSignalChange = bLinearDrift = 1;
    float percent = 100 * xLinearDriftRate;
    // The prompt works in percent per hour, the setting in fractions: 0.02 is shown as 2, and an
    // entry of 5 is stored as 0.05. A cancel leaves the rate alone.
    if (InputFloat(&percent, percent, true, "(df/dt) [%%/h]", caption)) xLinearDriftRate = percent * 0.01f;
    bFitLinearDrift = AskYes(caption, "fit temporal magnification drift?");
  }
  if (AskYes(caption, "use exponential photophysics model?")) {
    bTemporalSignalChange = bPhotophysicsExp = 1;
    InputFloat(&xPhotophysicsRate, xPhotophysicsRate, true, "rate [per h]", caption);
    float percent = 100 * xPhotophysicsLimit;
    // Percent again: a limit of 0.8 is shown as 80. The rate above is taken as typed.
    if (InputFloat(&percent, percent, true, "limiting signal level [%%]", caption))
      xPhotophysicsLimit = percent * 0.01f;
    bFitPhotophysicsLimit = AskYes(caption, "fit limiting signal level?");
    // The same words as the drift's question; here they decide the fit of the rate.
    bFitPhotophysicsRate = AskYes(caption, "fit temporal magnification drift?");
  }
  // One mark stands for both terms, so it is set once, after both questions, if at least one was
  // accepted.
  if (bTemporalSignalChange) CheckPair(w, hidden, shown, true);
}

// ---- 906, 908 -----------------------------------------------------------------------------------

void NonlinearDetectionOff(CommandWindow& w) {
  // Clears only the switch and the fit flag. Power and baseline stay as defaults for the next
  // time, and the scans themselves are not changed here.
  bNonlinearDetection = bFitNonlinearPower = 0;
  CheckPair(w, CM_NONLINEAR_DETECTION_HIDDEN, CM_NONLINEAR_DETECTION, false);
}

void CmNonlinearDetection(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  const char* caption = "Nonlinear Detection";
  if (!Proceed(caption)) {
    NonlinearDetectionOff(w);
    return;
  }
  if (!AskYes(caption, "account for nonlinear detection")) {
    // Must run before NonlinearDetectionOff, which clears the flag tested here. Scans that show
    // transformed values have to be set back to the originals while the term still counts as on.
    if (bNonlinearDetection && NonlinDetection().bShowingTransformed) {
      bShowTransformed = 0;
      // Uses the power and baseline recorded as applied, not xNonlinearPower and
      // xNonlinearBaseline: those are the current settings and need not match what the displayed
      // data were transformed with.
      SetNonlinearDetection(LoadedScans(), NonlinDetection().xAppliedNonlinPower,
                            NonlinDetection().xAppliedNonlinBaseline, false);
    }
    NonlinearDetectionOff(w);
    return;
  }
  bNonlinearDetection = 1;
  CheckPair(w, CM_NONLINEAR_DETECTION_HIDDEN, CM_NONLINEAR_DETECTION, true);
  InputFloat(&xNonlinearPower, xNonlinearPower, true, "power coeff d(log(a))/dc", caption);
  bFitNonlinearPower = AskYes(caption, "fit power coefficient?");
  InputFloat(&xNonlinearBaseline, xNonlinearBaseline, true, "baseline for power law", caption);
  bShowTransformed = AskYes(caption, "want to show transformed data (YES) or original (NO)?");
  // Called once after all prompts, so the scans are processed with the new power and baseline
  // together and not with a half-updated pair.
  SetNonlinearDetection(LoadedScans(), xNonlinearPower, xNonlinearBaseline, bShowTransformed != 0);
  w.Invalidate();
}

// ---- 915 ----------------------------------------------------------------------------------------

// The marks of every term after the dialog.
void CheckFluorescenceTerms(CommandWindow& w) {
  // Marks are derived from the flags alone, so this can be called at any time. A new term needs a
  // line here, or its mark goes stale after the dialog.
  w.CheckMenuItem(CM_JOHNSTON_OGSTON_DEPLETION, bJODepletion != 0);
  CheckPair(w, CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT_HIDDEN, CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT,
            bRadialMagGradient != 0);
  // Follows the common flag, so the mark is on for the linear drift, the exponential model or
  // both.
  CheckPair(w, CM_SIGNAL_MAGNIFICATION_DRIFT_HIDDEN, CM_SIGNAL_MAGNIFICATION_DRIFT,
            bTemporalSignalChange != 0);
  CheckPair(w, CM_EXCITATION_SHADOW_HIDDEN, CM_EXCITATION_SHADOW, bExcitationShadow != 0);
  CheckPair(w, CM_SIGNAL_RADIAL_CONVOLUTION_HIDDEN, CM_SIGNAL_RADIAL_CONVOLUTION, bRadialConvolution != 0);
  CheckPair(w, CM_NONLINEAR_DETECTION_HIDDEN, CM_NONLINEAR_DETECTION, bNonlinearDetection != 0);
}

void CmFloTools(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (!Proceed("FloTools")) return;
  // The buffer belongs to the window and outlives this call. It is therefore refilled before each
  // opening, so that entries from an earlier, cancelled dialog are not what the user sees.
  FloToolsTransferBuffer& buffer = w.Transfers().FloToolsTransfer;
  FillFloToolsTransfer(buffer);
  platform::ParamDialog dialog = FloToolBox(buffer);
  // Any result but OK returns before the buffer is applied, leaving settings, scans and marks as
  // they were.
  if (platform::dialogs().paramDialog(dialog) != platform::IDOK) return;
  ApplyFloToolsTransfer(LoadedScans(), buffer);
  CheckFluorescenceTerms(w);
}

// ---- 903: copies of the scans sorted by detector settings ----------------------------------------

void CmSortFluorescenceData(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  constexpr const char* kCaption = "SORT FLUORESCENCE AUC DATA";
  // Loaded fluorescence scans are required for both branches, also for the sorting of the whole
  // folder.
  if (!bFluorescenceData || nScans < 1) {
    platform::MessageBox("Sort Fluorescence AUC data", "please load data");
    return;
  }
  // No means sorting just the scans already loaded, which needs no settings; Yes leads on to the
  // folder sort and its options.
  if (!AskYes(kCaption, "sort all data in this folder?")) {
    SortLoadedFluorescenceData(LoadedScans());
    PlayOkSound();
    return;
  }
  FluorescenceSortSettings s;
  // Both integers pass through floats because the number prompt edits a float. They start from the
  // defaults in the settings, which therefore survive when no lists are wanted.
  float target = static_cast<float>(s.target), cell = static_cast<float>(s.excludedCell);
  if (AskYes(kCaption, "make list files?")) {
    s.makeLists = true;
    InputFloat(&s.tMin, s.tMin, true, "t min [sec]", kCaption);
    InputFloat(&s.tMax, s.tMax, true, "t max [sec]", kCaption);
    InputFloat(&target, target, true, "target # of scans", kCaption);
    InputFloat(&cell, cell, true, "exclude fluorescence reference in cell#", kCaption);
  }
  // Independent of the list files: either option, both or neither can be chosen, and the fields of
  // a declined one keep their defaults.
  if (AskYes(kCaption, "exclude files with signal below thresold in [rmin rmax] interval?")) {
    s.thresholdTest = true;
    InputFloat(&s.rMin, s.rMin, true, "r min [cm]", kCaption);
    InputFloat(&s.rMax, s.rMax, true, "r max [cm]", kCaption);
    InputFloat(&s.minSignal, s.minSignal, true, "minimal signal", kCaption);
    InputFloat(&s.maxNoise, s.maxNoise, true, "maximal noise", kCaption);
  }
  // Converting a float outside the int range is undefined, so the value is clamped first; 2e9 lies
  // just below the largest 32-bit int, 2147483647. Fractions round down: 19.7 becomes 19, and 1e12
  // becomes 2000000000.
  s.target = static_cast<int>(std::floor(std::clamp(target, -2e9f, 2e9f)));
  s.excludedCell = static_cast<int>(std::floor(std::clamp(cell, -2e9f, 2e9f)));
  SortFluorescenceFolder(s);
  PlayOkSound();
}

}  // namespace

// The one function here visible outside the file, since the handlers sit in the unnamed namespace.
void BindFluorescenceTools(CommandWindow& w) {
  w.BindHandler(CM_SORT_FLUORESCENCE_DATA, CmSortFluorescenceData);
  // Each term with two ids needs both bound to the same handler; with one left out, that id would
  // not reach the command although its mark is still kept up.
  w.BindHandler(CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT_HIDDEN, CmSignalMagnificationRadialGradient);
  w.BindHandler(CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT, CmSignalMagnificationRadialGradient);
  w.BindHandler(CM_NONLINEAR_DETECTION_HIDDEN, CmNonlinearDetection);
  w.BindHandler(CM_NONLINEAR_DETECTION, CmNonlinearDetection);
  w.BindHandler(CM_SIGNAL_MAGNIFICATION_DRIFT_HIDDEN, CmSignalMagnificationDrift);
  w.BindHandler(CM_SIGNAL_MAGNIFICATION_DRIFT, CmSignalMagnificationDrift);
  w.BindHandler(CM_SIGNAL_RADIAL_CONVOLUTION_HIDDEN, CmSignalRadialConvolution);
  w.BindHandler(CM_SIGNAL_RADIAL_CONVOLUTION, CmSignalRadialConvolution);
  w.BindHandler(CM_EXCITATION_SHADOW_HIDDEN, CmExcitationShadow);
  w.BindHandler(CM_EXCITATION_SHADOW, CmExcitationShadow);
  w.BindHandler(CM_FLO_TOOLS, CmFloTools);
  w.BindHandler(CM_JOHNSTON_OGSTON_DEPLETION, CmJohnstonOgstonDepletion);
}
