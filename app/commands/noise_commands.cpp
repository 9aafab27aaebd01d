// Display: 508 "Subtract Calculated TI Noise From Raw Data", 509 "Subtract Calculated RI Noise From
// Raw Data", 519 "Subtract All Systematic Noise From Raw Data  ^N", 607 "Restore Original TI Noise
// to Data"; 576 (on no menu) the buffer mismatch; Data > Save Systematic Noise: 253 "subtract
// Noise from Eq Data".  The operations are in scandata/noise_subtraction.h; the commands give the
// notice, and the display after a subtraction is ShowDataAfterNoiseSubtraction.

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/buffer_mismatch.h"
#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/residual_histogram.h"
#include "plot/screen_button.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/noise_subtraction.h"
#include "scandata/path_parts.h"
#include "scandata/radial_grid.h"

namespace {

// The four notices are shown with an OK button only, so they inform but offer no way out: the
// subtraction follows once the box is closed.
const char* const kNoticeTI =
    "This operation subtracts the current calculated TI noise from the raw data.\nThis is for presentation "
    "purpose, "
    "the analysis is invariant to this.\nHowever, all subsquent analyses must include TI noise calculation, "
    "otherwise a bias is introduced.";
const char* const kNoticeRI =
    "This operation subtracts the current calculated RI noise from the raw data.\nThis is for presentation "
    "purpose, "
    "the analysis is invariant to this.\nHowever, all subsquent analyses must include RI noise (jitter) "
    "calculation, otherwise a bias is introduced.";
const char* const kNoticeAll =
    "This operation subtracts the current calculated systematic (TI and RI) noise from the raw data.\nThis "
    "is for "
    "presentation purpose, the analysis is invariant to this.\nHowever, all subsquent analyses must include "
    "TI and "
    "RI noise (jitter) calculation, otherwise a bias is introduced.";
const char* const kNoticeMismatch =
    "This operation subtracts the current estimate of the buffer mismatch from the raw data.\nThis is for "
    "presentation purpose and inspection after finalizing the analysis.\nIf the data are subject to further "
    "analysis a bias may be introduced from the current estimate of the buffer mismatch";

// The notice before a subtraction; none in the realtime update or with the info messages off.
void Notice(const char* text) {
  if (bRealtimeUpdate || !bInfoWizardMessages) return;
  platform::MessageBox("ATTENTION", text, platform::Icon::Information, platform::Buttons::OK, true);
}

// The frame of 508 and 509: the help test, the requirement, the notice, the subtraction.
void SubtractWithNotice(CommandWindow& w, std::uint8_t fitted, const char* notice, int (*subtract)(bool)) {
  if (w.HelpModeTest()) return;
  // The flag arrives by value, read when the command starts. Without scans, or with this noise not
  // fitted, the command ends before any notice appears.
  if (nScans <= 0 || !fitted) return;
  {
    // The inner block ends the prompt scope before the subtraction, because the window paints
    // nothing while its prompts are marked open.
    CommandWindow::PromptScope prompts(w);
    Notice(notice);
  }
  subtract(true);
  w.Invalidate(true);
}

void CmSubtractTINoiseFromRawData(CommandWindow& w) {
  SubtractWithNotice(w, blocalFitTimeIndepNoise, kNoticeTI, SubtractTINoiseFromData);
}

void CmSubtractRINoiseFromRawData(CommandWindow& w) {
  SubtractWithNotice(w, blocalFitRINoise, kNoticeRI, SubtractRINoiseFromData);
}

void CmSubtractAllSystematicNoise(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  // The work is in the function outside the unnamed namespace, which has no help test of its own,
  // so callers other than the menu can run it directly.
  SubtractAllSystematicNoise(w);
}

void CmRestoreOriginalTINoise(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (nScans <= 0 || !blocalFitTimeIndepNoise) return;
  RestoreTINoiseToData(true);
  w.Invalidate(true);
}

// The current estimate of the buffer mismatch comes off the scans; the correction is then off,
// since the data no longer hold it.
void CmSubtractBufferMismatch(CommandWindow& w) {
  if (nScans <= 0 || !bBufferSedCorrection) return;
  {
    CommandWindow::PromptScope prompts(w);
    Notice(kNoticeMismatch);
  }
  // Raised for this one run of the buffer gradient and lowered right after it; left at 1, it would
  // still be set for the next run.
  bSubtractBufferMismatch = 1;
  {
    CommandWindow::PromptScope prompts(w);
    platform::WaitCursor wait;
    RunBufferGradient(w, StoredLammOutputOptions());
  }
  bSubtractBufferMismatch = 0;
  // Cleared before the grid and its means are made again, so that those steps no longer find the
  // correction on. It also makes a repeated command stop at the test at the top, until the
  // correction is switched on again, instead of subtracting a second time.
  bBufferSedCorrection = 0;
  SwitchOffBufferSedimentation(w);
  BuildCommonRadialGrid();
  RefreshGridMeans();
  CmDataRange(w);
  w.Invalidate(true);
}

void CmSubtractNoiseFromEqData(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (!blocalFitTimeIndepNoise) return;
  // Unlike in the other commands, this scope lasts to the end of the function, covering both file
  // dialogs and the subtraction.
  CommandWindow::PromptScope prompts(w);
  platform::FileDialogRequest open;
  open.title = "select equilbrium scan";
  open.initialFolder = szDataDrive + std::string(szDataDir);
  open.filters = {{"All Files (*.*)", "*.*"}};
  open.fileMustExist = true;
  open.pathMustExist = true;
  open.bufferChars = kPathChars;
  const platform::FileDialogResult scan = platform::dialogs().fileDialog(open);
  // Cancelling ends the command silently; a message appears only when the chosen path did not fit
  // into kPathChars.
  if (!scan.ok || scan.names.empty()) {
    if (scan.bufferTooSmall)
      platform::MessageBox("WARNING", "GetOpenFileName returned Error", platform::Icon::Error,
                           platform::Buttons::OK, true);
    return;
  }
  const PathParts parts = SplitPath(scan.path());
  // The old convention keeps the scan's name and replaces its extension, so the name 00012
  // proposes 00012.RTI. Otherwise the extension is kept and the name replaced, so the extension
  // .RA1 proposes RTI.RA1.
  const std::string name = bOldFilenameConvention ? parts.name + ".RTI" : "RTI" + parts.ext;
  // This dialog uses the window's own request, while the scan was chosen with a local one. An
  // empty path means that no file was chosen, and nothing is subtracted.
  const std::string out = AskSavePath(w, "save corrected data as", name.c_str(), kPathChars, true);
  if (out.empty()) return;
  platform::WaitCursor wait;
  SubtractTINoiseFromEqScan(scan.path(), out, true);
}

}  // namespace

void SubtractAllSystematicNoise(CommandWindow& w) {
  if (nScans <= 0 || !blocalFitRINoise) return;
  // Two toggles with a short wait between them show the button as pressed and leave its state as
  // it was. The pointer is global and is tested again after the wait, in case the button has gone
  // meanwhile.
  if (pRemoveNoiseButton) {
    pRemoveNoiseButton->Toggle();
    pRemoveNoiseButton->Show(w);
    WaitSeconds(0.1f);
    if (pRemoveNoiseButton) {
      pRemoveNoiseButton->Toggle();
      pRemoveNoiseButton->Show(w);
    }
  }
  {
    CommandWindow::PromptScope prompts(w);
    Notice(kNoticeAll);
  }
  SubtractAllNoiseFromData(true);
  w.Invalidate(true);
}

void ShowDataAfterNoiseSubtraction() {
  if (nGridPoints < 1 || !pGridRadius || !ppGridSignal) return;
  // Grid points count from 1, so the fit range is clamped to the existing ones: limits 0 and 620
  // on a grid of 500 points become 1 and 500.
  const int first = std::max(1, nGridFitFirst), last = std::min(nGridPoints, nGridFitLast);
  float ymin = 0, ymax = 0;
  bool any = false;
  for (int s = 1; s <= nScans; ++s)
    for (int k = first; k <= last; ++k) {
      const float v = ppGridSignal[s][k];
      // The first value seeds both limits. Starting from the initial 0 instead, signals between
      // 0.4 and 0.9 would give a minimum of 0.
      ymin = any ? std::min(ymin, v) : v;
      ymax = any ? std::max(ymax, v) : v;
      any = true;
    }
  const float xmin = first <= last ? pGridRadius[first] - 0.01f : 0,
              xmax = first <= last ? pGridRadius[last] + 0.01f : 0;
  ymin -= 0.1f;
  ymax += 0.1f;
  PushZoomRange(xmin, xmax, ymin, ymax);
  // An empty fit range leaves both x limits at 0 and no scans leave any false; either way the plot
  // is redrawn without a new range being set on it.
  if (any && xmax > xmin && ymax > ymin && pDataPlot) {
    pDataPlot->SetRange(xmin, xmax, ymin, ymax);
    pDataPlot->MakeMetaFile();
  } else {
    RedrawDataPlot(true);
  }
  UpdateResidualPlot(true);
  UpdateResidualHistogram(true);
}

void BindNoiseCommands(CommandWindow& w) {
  // The handlers have internal linkage, so these bindings are what makes them reachable; one
  // without a binding here could not be run from another file.
  w.BindHandler(CM_SUBTRACT_TI_NOISE_FROM_RAW_DATA, CmSubtractTINoiseFromRawData);
  w.BindHandler(CM_SUBTRACT_RI_NOISE_FROM_RAW_DATA, CmSubtractRINoiseFromRawData);
  w.BindHandler(CM_SUBTRACT_ALL_SYSTEMATIC_NOISE, CmSubtractAllSystematicNoise);
  w.BindHandler(CM_RESTORE_ORIGINAL_TI_NOISE, CmRestoreOriginalTINoise);
  w.BindHandler(CM_SUBTRACT_BUFFER_MISMATCH, CmSubtractBufferMismatch);
  w.BindHandler(CM_SUBTRACT_NOISE_FROM_EQ_DATA, CmSubtractNoiseFromEqData);
}
