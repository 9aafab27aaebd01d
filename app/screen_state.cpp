#include "app/screen_state.h"

#include "app/command_window.h"
#include "app/distribution_tools.h"
#include "app/globals.h"
#include "app/mstar_screen.h"
#include "app/realtime_update.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "plot/analysis_plots.h"
#include "plot/side_plots.h"

void ReleaseScreens(CommandWindow& w, ScreenChange change) {
  // The M* screen's signal plot is the data pane while it is shown, and its tables were made from
  // the scans: it goes with them, with a model, and before any other screen.
  if (bMStarScreen || bMStarData) {
    if (change == ScreenChange::ModelChosen)
      LeaveMStarSingle(w);
    else
      LeaveMStarMulti(w);
  }
  if (change == ScreenChange::DataPanesGoing) return;
  // The peak labels name peaks of the distribution they were placed on.
  DestroyPeakButtons(&w);
  if (change == ScreenChange::ModelChosen) return;
  // The calibration screen and a side plot waiting for its one paint show results of the data
  // (and of the screen) that are going; the equilibrium test keeps the side plot of its series
  // selection while it reloads its series.
  bCalibrationScreen = 0;
  if (!bApproachToEqTest && !bEqTestSeriesSelection) FreeSidePlot();
  if (change == ScreenChange::DataReleased && bRealtimeUpdate && !RealtimeOwnLoad::Running() &&
      !bApproachToEqTest)
    CmStopRealtimeUpdate(w);
}
