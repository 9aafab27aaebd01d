// Options > Loading Options and Tools: the tools that edit the loaded scans in memory -- 535
// "Invert Raw Data", 549 "Correct erroneous IF radial calibration", 550 "Add Constant Time and w^2t
// to data", 459 "Add or Subtract Simulated Sedimentation Data", 886 "Mirror Image of Raw Data", 551
// "Add Noise to Data or Multiply Signals", 283 "Subtract Blank Scan" (also Equilibrium Tools), 634
// "Subtract Constant Value from Scan", 581 "Exclude Region from Raw Data", 264 "Eliminate Jitter",
// 287 "Remove Integral Fringe Jumps (within one scan)" -- and 947 (on no menu), the speed steps
// built again from the scans.  The operations are in scandata/raw_data_tools.h; each command asks
// its questions, redraws and offers to save the edited set with Save Raw Data Set (263).

#include <cmath>
#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "lamm/speed_steps_at_load.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/raw_data_tools.h"
#include "scandata/scan_set_view.h"

namespace {

// The default is taken by value, so callers pass the same variable as target and default. False
// means the prompt was not answered; the tools below then return before they touch a scan.
bool Ask(CommandWindow& w, float* value, float defaultValue, const char* prompt, const char* caption) {
  return InputFloatInWindow(&w, value, defaultValue, true, prompt, caption);
}

// With a non-null answer the caller also learns which button closed the box; this matters only for
// boxes with more than OK, as in the mirror tool.
void Tell(const char* caption, const char* text, platform::Buttons buttons = platform::Buttons::OK,
          int* answer = nullptr) {
  const int a = platform::MessageBox(caption, text, platform::Icon::Information, buttons, true);
  if (answer) *answer = a;
}

// The end of every tool: "save new data?" or "save data?" (empty caption); Yes saves the set.
void OfferSave(CommandWindow& w, const char* question) {
  // Saving goes through the command id rather than a direct call, so it runs whatever handler is
  // bound to Save Raw Data Set. After No the edit stays in memory only.
  if (AskYes("", question)) w.SendCommand(CM_SAVE_RAW_DATA_SET);
}

void RedrawAndOfferSave(CommandWindow& w) {
  RedrawDataPlot(true);
  w.RequestRepaint();
  OfferSave(w, "save data?");
}

// The radius range the data pane shows; false without a pane.
bool DisplayedRadii(float* r1, float* r2) {
  // Both outputs are left untouched here, so a caller must test the result before it uses the
  // radii.
  if (!pDataPlot) return false;
  *r1 = pDataPlot->xMin;
  *r2 = pDataPlot->xMax;
  return true;
}

void CmInvertRawData(CommandWindow& w) {
  // The scope lives to the end of the function, so the save question at the end is still asked
  // inside it.
  CommandWindow::PromptScope prompts(w);
  // A factor of -1 is its own inverse: choosing the command a second time brings the first signals
  // back.
  ScaleScanSignals(-1);
  RedrawDataPlot(false);
  w.RequestRepaint();
  PlayOkSound();
  OfferSave(w, "save new data?");
}

void CmCorrectIFRadialCalibration(CommandWindow& w) {
  if (nScans <= 0) return;
  CommandWindow::PromptScope prompts(w);
  Tell(
      "RECALIBRATE RADIUS",
      "correct radial calibration in interference requires location of the \n transition from fringes to "
      "grey in "
      "the counterbalance image.\nIf the transition grey-black has been used erroneously, please \nenter the "
      "estimated radial positions of these points: \n(accept defaults if not known)");
  // These defaults are not the identity. Only 5.85 and 7.15 give factor 1 and offset 0, so
  // accepting 5.9 and 7.1 still moves the radii.
  float left = 5.9f, right = 7.1f;
  if (!Ask(w, &left, left, "left transition grey-black was at", "RECALIBRATE RADIUS")) return;
  if (!Ask(w, &right, right, "right transition grey-black was at", "RECALIBRATE RADIUS")) return;
  // Factor and offset describe the line that takes 5.85 to the left entry and 7.15 to the right
  // one. With the defaults a = 1.2 / 1.3 = 0.923 and the offset is 5.9 - 5.4 = 0.5, and indeed
  // 7.15 * 0.923 + 0.5 = 7.1.
  const float a = (right - left) / (7.15f - 5.85f);
  TransformScanRadii(a, left - 5.85f * a);
  w.RequestRepaint();
  PlayOkSound();
  OfferSave(w, "save new data?");
}

void CmAddConstantTimeAndW2t(CommandWindow& w) {
  if (nScans <= 0) return;
  CommandWindow::PromptScope prompts(w);
  Tell("TIME OFFSET", "correct time and w^2t entry of file (e.g. after power failure)");
  float dt = 0;
  if (!Ask(w, &dt, 0, "elapsed time offset (sec)", "TIME OFFSET")) return;
  // Scans count from 1, and the check of nScans above makes this header available. The speed of
  // the first scan stands for the whole offset: at 50000 rpm omega is about 5236 rad/s, so 60 s
  // give a w^2t of about 1.645e9 rad^2/s.
  const double omega = 2 * PI / 60 * LoadedScans().Header(1).fRpm;
  float dw2t = static_cast<float>(omega * omega * dt);
  // The computed value is only a proposal that the user may overwrite. Nothing is changed until
  // both offsets are confirmed, so time and w^2t are shifted together or not at all.
  if (!Ask(w, &dw2t, dw2t, "elapsed w^2t offset (rad^2/sec)", "TIME OFFSET")) return;
  AddTimeOffsets(dt, dw2t);
  w.RequestRepaint();
  PlayOkSound();
  OfferSave(w, "save new data?");
}

void CmAddOrSubtractSimulatedData(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  // Zero stands for "neither": the second question comes only after No to the first, and two
  // refusals end the command with the data unchanged. The exact comparison below works because
  // only 0, 1 and -1 are ever assigned.
  float factor = 0;
  if (AskYes("ADD OR SUBTRACT SCANS", "add simulated data to existing data?"))
    factor = 1;
  else if (AskYes("ADD OR SUBTRACT SCANS", "subtract simulated data from existing data?"))
    factor = -1;
  if (factor == 0) return;
  AddScaledFitToSignals(factor);
  RedrawAndOfferSave(w);
}

void CmMirrorImageOfRawData(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  int answer = 0;
  Tell(
      "MIRROR DATA",
      "This function makes a mirror image of the data, assuming that there are two reference points whose "
      "radial "
      "values are correct but exchanged.\nFor example, the true value of r1 is r2 and the true vaue of r2 is "
      "r1.\nThis may occur if the fringe pattern is experiencing an extra reflection, \ncausing the inside "
      "reference radius to appear on the right and the outside reference radius to be on the left.",
      platform::Buttons::OKCancel, &answer);
  if (answer != platform::IDOK) return;
  // The linear map that exchanges two radii is r -> r1 + r2 - r; with these defaults 6.0 cm and
  // 7.0 cm change places.
  float r1 = 5.85f, r2 = 7.15f;
  if (!Ask(w, &r1, r1, "first reference radius (cm)", "MIRROR DATA")) return;
  if (!Ask(w, &r2, r2, "second reference radius (cm)", "MIRROR DATA")) return;
  // No is an answer here, not a way out: the mirroring follows either way. The last point to
  // cancel is the prompt for the second radius.
  const bool upsideDown = AskYes("MIRROR DATA", "with upside-down reflection?");
  MirrorScans(r1, r2, upsideDown);
  RedrawAndOfferSave(w);
}

void CmAddNoiseOrScaleSignals(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  float factor = 1, sigma = 0.005f;
  if (!Ask(w, &factor, factor, "scale factor for scan signals", "SCALE SIGNAL")) return;
  if (!Ask(w, &sigma, sigma, "enter magnitude of noise", "ADD NOISE TO DATA")) return;
  // The magnitude of the noise goes first, although the factor is asked first. Both are floats, so
  // swapped arguments would still compile.
  ScaleAndAddNoise(sigma, factor);
  RedrawAndOfferSave(w);
}

void CmSubtractBlankScan(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  platform::FileDialogRequest request;
  request.title = "select blank scan to be subtracted";
  request.initialFolder = szDataDrive + std::string(szDataDir);
  request.initialName = "blank";
  request.filters = {{"All Files (*.*)", "*.*"}};
  request.fileMustExist = true;
  request.pathMustExist = true;
  const platform::FileDialogResult chosen = platform::dialogs().fileDialog(request);
  if (chosen.ok && !chosen.names.empty()) SubtractBlankScanFromData(chosen.path().c_str());
  RedrawAndOfferSave(w);
}

void CmSubtractConstantValue(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  float c = 0;
  // The sign is that of a subtraction: 0.05 is meant to lower the signals, and a negative entry to
  // raise them.
  if (!Ask(w, &c, c, "subtract constant (e.g. known baseline)", "SUBTRACT CONSTANT")) return;
  SubtractConstantFromSignals(c);
  RedrawAndOfferSave(w);
}

void CmExcludeRegionFromRawData(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  float r1 = 0, r2 = 0;
  // The region is never typed in: it is the range on display, so the user must zoom to it before
  // choosing the command. Without a pane the command ends silently.
  if (!DisplayedRadii(&r1, &r2)) return;
  if (!AskYes("exclude data from scans", "is the displayed radial range the region to exclude?")) return;
  ExcludeRadialRegion(r1, r2);
  // The range on display was the region just excluded, so the data range command runs here in
  // place of the plain redraw used by other tools.
  CmDataRange(w);
  w.RequestRepaint();
  OfferSave(w, "save new data?");
}

void CmEliminateJitter(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  float r1 = 0, r2 = 0;
  if (!DisplayedRadii(&r1, &r2)) return;
  if (!AskYes("eliminate jitter", "is the displayed data range the air-to-air region chosen for alignment?"))
    return;
  // Only a result of 0 goes on to the redraw and the sound.
  if (EliminateJitter(r1, r2) != 0) return;
  RedrawDataPlot(true);
  w.RequestRepaint();
  PlayOkSound();
}

void CmRemoveIntegralFringeJumps(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (nScans <= 0) return;
  CommandWindow::PromptScope prompts(w);
  const char* caption = "REMOVE INTEGRAL FRINGE JUMP WITHIN SCAN";
  float threshold = 0.8f;
  if (!Ask(w, &threshold, threshold, "enter threshold value", caption)) return;
  // Jumps are whole fringes, and a step below 0.5 is nearer to no jump than to a jump of one. A
  // smaller entry does not end the command: 0.3 is reported and then used as 0.5.
  if (threshold < 0.5f) {
    Tell(caption, "threshold cannot be smaller than 0.5");
    threshold = 0.5f;
  }
  const bool fromResiduals = AskYes(caption, "judge from residuals?");
  RemoveFringeJumps(threshold, fromResiduals);
  RedrawAndOfferSave(w);
}

void CmReloadSpeedSteps(CommandWindow& w) {
  if (nScans <= 0) return;
  // The speed plot is tried only when the steps could be built, and the repaint is requested only
  // when both succeed.
  if (MakeSpeedStepsFromScans() && ShowRotorSpeedPlot()) w.RequestRepaint();
  // Tested separately and after the rebuild, so the recorded scan times are taken up even if no
  // plot was shown.
  if (bVariableSpeed) w.UseRecordedScanTimes();
}

}  // namespace

// The handlers are local to this file, so these bindings are the only way to reach them; a new
// tool needs its line here.
void BindRawDataTools(CommandWindow& w) {
  w.BindHandler(CM_INVERT_RAW_DATA, CmInvertRawData);
  w.BindHandler(CM_CORRECT_IF_RADIAL_CALIBRATION, CmCorrectIFRadialCalibration);
  w.BindHandler(CM_ADD_CONSTANT_TIME_AND_W2T, CmAddConstantTimeAndW2t);
  w.BindHandler(CM_ADD_OR_SUBTRACT_SIMULATED_DATA, CmAddOrSubtractSimulatedData);
  w.BindHandler(CM_MIRROR_IMAGE_OF_RAW_DATA, CmMirrorImageOfRawData);
  w.BindHandler(CM_ADD_NOISE_OR_SCALE_SIGNALS, CmAddNoiseOrScaleSignals);
  w.BindHandler(CM_SUBTRACT_BLANK_SCAN, CmSubtractBlankScan);
  w.BindHandler(CM_SUBTRACT_CONSTANT_VALUE, CmSubtractConstantValue);
  w.BindHandler(CM_EXCLUDE_REGION_FROM_RAW_DATA, CmExcludeRegionFromRawData);
  w.BindHandler(CM_ELIMINATE_JITTER, CmEliminateJitter);
  w.BindHandler(CM_REMOVE_INTEGRAL_FRINGE_JUMPS, CmRemoveIntegralFringeJumps);
  w.BindHandler(CM_RELOAD_SPEED_STEPS, CmReloadSpeedSteps);
}
