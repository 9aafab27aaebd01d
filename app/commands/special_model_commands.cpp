// The Model menu's commands for the start of sedimentation: 256 "Sedimentation Time Offset" and
// 255 "Fit t0 of sedimentation" (the start time of the simulations, fit-vector entry 24, and its
// fit flag), and 266 "Fit Time Dependent s,M", bound with the time-dependent fits.

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "distrib/engine_entries.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "plot/analysis_plots.h"
#include "plot/clipboard_export.h"
#include "plot/cwinplot.h"
#include "plot/time_dep_plot.h"
#include "resources/command_ids.h"

namespace {

// The start-time fit: the switch, the flag of entry 24 (kept by the vector's holder too, so that
// the next packing keeps it) and check mark 255.
void SetStartTimeFit(CommandWindow& w, bool on) {
  bFitT0 = on ? 1 : 0;
  pbFitParams[24] = bFitT0;
  w.CheckMenuItem(CM_FIT_T0, on);
}

void ToggleSedimentationTimeOffset(CommandWindow& w) {
  bSedTimeOffset = bSedTimeOffset ? 0 : 1;
  w.CheckMenuItem(CM_SEDIMENTATION_TIME_OFFSET, bSedTimeOffset != 0);
  if (!bSedTimeOffset) SetStartTimeFit(w, false);
  CommandWindow::PromptScope prompts(w);
  InputFloat(&xSimStartTime, xSimStartTime, true, "offset by (sec)", "SET SIMULATION START TIME");
  pFitParams[24] = xSimStartTime;
}

void CmSedimentationTimeOffset(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  ToggleSedimentationTimeOffset(w);
}

// Fitting the start time needs the offset: it is switched on (and asked for) first.
void CmFitT0(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (bFitT0) {
    SetStartTimeFit(w, false);
    return;
  }
  if (!bSedTimeOffset) ToggleSedimentationTimeOffset(w);
  SetStartTimeFit(w, true);
}

enum class TimeDepSets { None, Moving, Increasing };

// The questions of the time-dependent fits: the scans per set and the kind of sets.
TimeDepSets AskTimeDepSets(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (!bExperimentalInitialDistribution) {
    platform::MessageBox("time dependence analysis",
                         "please switch to experimental initial  condition (in parameter box) and load "
                         "initial scan",
                         platform::Icon::None, platform::Buttons::OK, true);
    return TimeDepSets::None;
  }
  const char* caption = "FIT TIME DEPENDENT s,M";
  float scans = static_cast<float>(nScansPerTimeSet);
  if (InputFloat(&scans, scans, true, "enter number of scans per set", caption))
    nScansPerTimeSet = WholePart(scans);
  if (AskYes(caption, "moving average (scans 1-4, 2-5, 3-6,...)")) return TimeDepSets::Moving;
  if (AskYes(caption, "increasing set (scans 1-4, 1-5, 1-6,...)")) return TimeDepSets::Increasing;
  return TimeDepSets::None;
}

// s and M over sets of scans from the experimental initial distribution: moving or increasing sets,
// their plot to the clipboard, then the model runs again on the whole set.
void CmFitTimeDependentSM(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  switch (AskTimeDepSets(w)) {
    case TimeDepSets::None:
      return;
    case TimeDepSets::Moving:
      pfnFitTimeDepMovingSets();
      break;
    case TimeDepSets::Increasing:
      pfnFitTimeDepIncreasingSets();
      break;
  }
  if (GetTimeDepPlotMetafile()) CopyPlotToClipboard(pTimeDepPlot);
  FreeTimeDepPlot();
  w.SendCommand(CM_RUN);
}

}  // namespace

void BindSpecialModelCommands(CommandWindow& w) {
  w.BindHandler(CM_SEDIMENTATION_TIME_OFFSET, CmSedimentationTimeOffset);
  w.BindHandler(CM_FIT_T0, CmFitT0);
  if (pfnFitTimeDepMovingSets && pfnFitTimeDepIncreasingSets)
    w.BindHandler(CM_FIT_TIME_DEPENDENT_SM, CmFitTimeDependentSM);
}
