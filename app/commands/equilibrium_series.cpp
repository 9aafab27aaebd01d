// Command 645 "Test Approach to Equilibrium", the pass that Run and Fit repeat while the test is on,
// and the confirmation of the series of command 579 "Sort Eq Data to Disk".

#include "app/commands/equilibrium_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/globals.h"
#include "app/realtime_update.h"
#include "app/screen_state.h"
#include "equilibrium/eq_approach_test.h"
#include "equilibrium/eq_scan_series.h"
#include "equilibrium/globals.h"
#include "equilibrium/mode_exits.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "plot/data_panes.h"
#include "plot/eq_test_plots.h"
#include "plot/globals.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set_view.h"

namespace {

// Groups the loaded scans into series, lets the user choose which ones enter the test and within
// which radii, then plots how each approaches equilibrium and offers to save the time courses. The
// series, their point limits and their answers live in the tables behind EqTestTables(), which use
// 1-based indexes. The command makes the first selection and hands over to
// TestEquilibriumApproach, which rebuilds the series on each pass and asks again only when their
// number has changed. A cancelled selection goes through AbandonEqTest. ConfirmEquilibriumScan
// stands apart: it only shows plots and returns the user's verdict.
constexpr const char* kCaption = "EQ TEST";

// Any result other than IDYES counts as a no.
bool Ask(const char* caption, const std::string& question) {
  return platform::MessageBox(caption, question, platform::Icon::Question, platform::Buttons::YesNo, true) ==
         platform::IDYES;
}

// Rounds down to whole thousands, so 2500 rpm reads as 2 krpm, the same as 2000 rpm.
int Krpm(int scan) { return static_cast<int>(std::floor(LoadedScans().Header(scan).fRpm / 1000.0f)); }

bool AutoAcceptRunning() { return bRealtimeUpdate && bEqTestAutoAccept; }

// The first point whose radius exceeds rMin and the last whose radius is below rMax; an index
// stays when no point qualifies.
void RangeFromRadii(int scan, float rMin, float rMax, int* first, int* last) {
  const int n = LoadedScans().Points(scan);
  // Both comparisons are strict, so a point lying exactly on a limit is left out: with radii 6.0,
  // 6.1, 6.2 and 6.3, limits of 6.0 and 6.3 give points 2 to 3.
  for (int p = 1; p <= n; ++p)
    if (LoadedScans().Radius(scan)[p] > rMin) {
      *first = p;
      break;
    }
  for (int p = n; p >= 1; --p)
    if (LoadedScans().Radius(scan)[p] < rMax) {
      *last = p;
      break;
    }
}

// Declined and Accepted both let the selection go on to the next series; Cancelled ends it for all
// of them.
enum class SeriesAnswer { Declined, Accepted, Cancelled };

// The questions for series i.
SeriesAnswer SelectOneSeries(CommandWindow& w, int i) {
  EqTestState& eq = EqTestTables();
  // Each turn redraws the side plot with the current limits, so newly typed radii are seen before
  // they can be accepted.
  for (;;) {
    // The first scan identifies the series in the accepted and excluded lists, while the latest
    // one supplies the points and radii shown.
    const int first = eq.ppEqSeriesScans[i][1];
    const int latest = eq.ppEqSeriesScans[i][eq.pnEqSeriesScans[i]];
    const int n = LoadedScans().Points(latest);
    // These are references into the tables: the clamping below and any new limits are stored at
    // once and outlast this call.
    int& a = eq.pnEqSeriesFirstPoint[i];
    int& b = eq.pnEqSeriesLastPoint[i];
    // Stored limits may not fit the latest scan. A last point of 500 becomes 450 when that scan
    // has 450 points, which keeps the radius lookups below in range.
    if (a < 1) a = 1;
    if (a > n) a = n;
    if (b < 1) b = 1;
    if (b > n) b = n;
    ShowEqScanSidePlot(latest, a, b);
    w.RequestRepaint();
    // With a single cell, or for a series accepted earlier, only the question about the radial
    // limits remains.
    if (!eq.bEqSingleCell && !IsAcceptedEqSeries(LoadedScans(), first)) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "cell %d, %.0f nm, %d krpm\nInclude this (cell/wl) series in time-course plot?",
                    LoadedScans().Header(first).nCell, LoadedScans().Header(first).fWavelength, Krpm(first));
      if (!Ask(kCaption, text)) {
        // Recorded under its first scan, the series is skipped by SelectEqTestSeries from then on
        // without a question.
        AppendEqSeriesPair(LoadedScans(), eq.aEqExcluded, first);
        eq.pbEqSeriesIncluded[i] = 0;
        return SeriesAnswer::Declined;
      }
    }
    PlayInfoSound();
    char text[200];
    std::snprintf(
        text, sizeof text,
        "accept radial limits for comparison of %d kprm series? \n(otherwise set new ones to exclude "
        "region or artifacts)",
        Krpm(first));
    if (!Ask(kCaption, text)) {
      CommandWindow::PromptScope prompts(w);
      float rMin = LoadedScans().Radius(latest)[a], rMax = LoadedScans().Radius(latest)[b];
      // Cancel on either limit stops the whole test: the user asked for no more questions.
      if (!InputFloatInWindow(&w, &rMin, rMin, true, "r-min:", kCaption) ||
          !InputFloatInWindow(&w, &rMax, rMax, true, "r-max:", kCaption))
        return SeriesAnswer::Cancelled;
      RangeFromRadii(latest, rMin, rMax, &a, &b);
      continue;
    }
    eq.pbEqSeriesIncluded[i] = 1;
    AppendEqSeriesPair(LoadedScans(), eq.aEqAccepted, first);
    return SeriesAnswer::Accepted;
  }
}

// The questions for every series; false when the user cancelled them.
bool SelectEqTestSeries(CommandWindow& w) {
  EqTestState& eq = EqTestTables();
  // Set while the questions are open; both ways out of the loop must clear it.
  bEqTestSeriesSelection = 1;
  for (int i = 1; i <= eq.nEqSeries; ++i) {
    const int first = eq.ppEqSeriesScans[i][1];
    if (IsExcludedEqSeries(LoadedScans(), first)) {
      eq.pbEqSeriesIncluded[i] = 0;
      continue;
    }
    // Points count from 1, so 0 means a limit was never set. Limits the user chose before are
    // kept.
    if (eq.pnEqSeriesFirstPoint[i] == 0 || eq.pnEqSeriesLastPoint[i] == 0)
      EqScanFitRange(LoadedScans(), eq.ppEqSeriesScans[i][eq.pnEqSeriesScans[i]], &eq.pnEqSeriesFirstPoint[i],
                     &eq.pnEqSeriesLastPoint[i]);
    // This comes after the limits are filled in, because an automatically accepted series needs
    // them too. Its included flag is not touched here.
    if (AutoAcceptRunning()) continue;
    if (SelectOneSeries(w, i) == SeriesAnswer::Cancelled) {
      bEqTestSeriesSelection = 0;
      FreeSidePlot();
      return false;
    }
  }
  bEqTestSeriesSelection = 0;
  // Under automatic acceptance no side plot was drawn here, so the existing one is left alone.
  if (!AutoAcceptRunning()) FreeSidePlot();
  return true;
}

// After a cancelled selection: the test ends, and its next use asks about every series again.
void AbandonEqTest(CommandWindow& w) {
  EqTestState& eq = EqTestTables();
  if (bApproachToEqTest || bEqTestPlotsMade) {
    LeaveEqTestMode();
  } else {
    // The test had not started yet, so only the series are dropped. With the count at 0, the next
    // build that finds a series differs from it and brings the questions back.
    for (auto& list : eq.ppEqSeriesScans) list.clear();
    std::fill(eq.pnEqSeriesScans.begin(), eq.pnEqSeriesScans.end(), 0);
    eq.nEqSeries = 0;
  }
  w.RequestRepaint();
}

void PlotEqTestResults() {
  // The old plots view the old results: they go first.
  MakeEqTestPlots();
  // The results are sized to the current number of series; TestEquilibriumApproach refuses to
  // compute when the two counts differ.
  AllocEqTestResults(EqTestTables().nEqSeries);
  bEqTestPlotsMade = 1;
}

// Rebuilds the series; the questions and new plots when their number changed.  False when the
// user cancelled the questions.
bool RebuildSeries(CommandWindow& w) {
  // Read before the rebuild overwrites it. Only the count matters: going from 3 series to 4 asks
  // about the series and replaces the plots, while ending at 3 again does neither.
  const int before = EqTestTables().nEqSeries;
  BuildEqTestSeries(LoadedScans());
  if (EqTestTables().nEqSeries != before) {
    if (!SelectEqTestSeries(w)) return false;
    PlotEqTestResults();
  }
  return true;
}

void SaveTimeCourses(CommandWindow& w) {
  if (!Ask(kCaption, "save approach to equilibrium data?")) return;
  const PathParts data = SplitPath(szTmpParsFile);
  platform::FileDialogRequest request;
  request.save = true;
  request.title = "save approach to equilibrium data";
  request.filters = {{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};
  request.initialFolder = data.drive + data.dir;
  // Drops the trailing slash but keeps a bare "/", which is the root folder.
  if (request.initialFolder.size() > 1 && request.initialFolder.back() == '/')
    request.initialFolder.pop_back();
  request.initialName = "approach_to_eq_test.txt";
  request.defaultExt = "txt";
  request.overwritePrompt = true;
  const platform::FileDialogResult chosen = platform::dialogs().fileDialog(request);
  // Cancel writes nothing: the proposed name would replace the results of an earlier test.
  if (!chosen.ok || chosen.names.empty()) return;
  SaveEqTestTimeCourses(chosen.path());
  (void)w;
}

void CmTestEquilibriumApproach(CommandWindow& w) {
  EqTestState& eq = EqTestTables();
  if (nScans <= 0) {
    platform::MessageBox(kCaption, "please load data first", platform::Icon::None, platform::Buttons::OK,
                         true);
    return;
  }
  ReleaseScreens(w, ScreenChange::ScreenStarts);
  ResetEqTestSelection();
  const int before = eq.nEqSeries;
  BuildEqTestSeries(LoadedScans());
  // Computes the limits afresh for every series, whereas SelectEqTestSeries fills in only those
  // still at 0.
  for (int i = 1; i <= eq.nEqSeries; ++i)
    EqScanFitRange(LoadedScans(), eq.ppEqSeriesScans[i][eq.pnEqSeriesScans[i]], &eq.pnEqSeriesFirstPoint[i],
                   &eq.pnEqSeriesLastPoint[i]);
  if (eq.nEqSeries != before) {
    if (!SelectEqTestSeries(w)) {
      AbandonEqTest(w);
      return;
    }
    PlotEqTestResults();
  }
  // Set only once the selection has gone through, so that a cancel before it does not by itself
  // make AbandonEqTest leave a mode that was never entered.
  bApproachToEqTest = 1;
  DataZoom().nZoomLevel = 0;
  if (!TestEquilibriumApproach(w)) return;
  w.RequestRepaint();
  if (Ask(kCaption, "realtime update?")) CmRealtimeUpdateOfFiles(w);
}

}  // namespace

bool TestEquilibriumApproach(CommandWindow& w) {
  // During a realtime update the plots are remade on every pass. This uses the old series count;
  // RebuildSeries makes them again if the count changes.
  if (!bEqTestPlotsMade || bRealtimeUpdate) PlotEqTestResults();
  if (!RebuildSeries(w)) {
    AbandonEqTest(w);
    return false;
  }
  // The counts are compared first, so the computation never runs on tables of the wrong size.
  // Unlike a cancel, a failure here does not abandon the test.
  if (EqTestTables().nEqSeries != EqTestTables().nEqTestResults || ComputeEqTestResults(LoadedScans()) != 0) {
    ErrorBox("error in equilibrium test function", 0);
    return false;
  }
  ShowEqTestCurves();
  RenderEqTestInset();
  w.RequestRepaint();
  SaveTimeCourses(w);
  return true;
}

bool ConfirmEquilibriumScan(CommandWindow& w, const std::vector<int>& members, int latest) {
  // Element 0 is unused, so the number of scans is one less than the size.
  const int count = static_cast<int>(members.size()) - 1;
  int a = 1, b = 0;
  EqScanFitRange(LoadedScans(), latest, &a, &b);
  char text[200];
  const float nm = LoadedScans().Header(latest).fWavelength, rpm = LoadedScans().Header(latest).fRpm;
  // A single scan has nothing to be compared with, so one question on the scan itself decides.
  if (count <= 1) {
    ShowEqScanSidePlot(latest, a, b);
    w.RequestRepaint();
    PlayInfoSound();
    std::snprintf(text, sizeof text,
                  "accept EQ scan at %.0f nm and %.0f rpm to be included? (no time-course available)", nm,
                  rpm);
    return Ask("EQ Test", text);
  }
  std::vector<float> times(1, 0.0f), rmsd(1, 0.0f);
  // Stops before the latest scan, which is the reference. With three scans, the first two give one
  // point each and count - 1 = 2 is passed on; element 0 of both vectors is padding.
  for (int j = 1; j < count; ++j) {
    times.push_back(static_cast<float>(LoadedScans().Time(members[j])));
    rmsd.push_back(RmsdBetweenScans(LoadedScans(), members[j], latest));
  }
  ShowEqRmsdSidePlot(times, rmsd, count - 1);
  w.RequestRepaint();
  PlayInfoSound();
  std::snprintf(text, sizeof text, "was equilibrium attained at %.0f nm and %.0f rpm?", nm, rpm);
  // A no here ends the matter; otherwise the scan itself is shown and must be accepted as well.
  if (!Ask("EQ Test", text)) return false;
  ShowEqScanSidePlot(latest, a, b);
  w.RequestRepaint();
  std::snprintf(text, sizeof text, "accept EQ scan at %.0f nm and %.0f rpm to be included? ", nm, rpm);
  return Ask("EQ Test", text);
}

void ShowPanesAfterEqTest(CommandWindow& w) {
  // The test's plots are released before the data panes are built and laid out in their place.
  FreeEqTestPlots();
  MakeDataPlots();
  LayoutAndRenderMainPlots();
  w.RequestRepaint();
}

void BindEquilibriumSeriesCommands(CommandWindow& w) {
  w.BindHandler(CM_TEST_EQUILIBRIUM_APPROACH, CmTestEquilibriumApproach);
}
