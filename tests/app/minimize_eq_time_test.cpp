// Minimize Time to Equilibrium (command 874) in the analysis build, driven in the window: its notes
// and questions, the passes of the optimizer, the numbered result folder with its files, the side
// plot with its inset and the result note.  A small species (M 5000, s 1 S: D = 1.8e-6 cm^2/s,
// equilibrium within a few hours) keeps the optimizer's runs short where the figures themselves
// are not the point.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "platform/core/file_times.h"
#include "platform/core/interrupt.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "scandata/globals.h"
#include "tests/app/fenk_fixture.h"
#include "tests/testkit/scan_files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCaption = "CALCULATE MINIMUM TIME TO EQ";

class MinimizeTime : public PlanningWindow {
 protected:
  MinimizeTime() : PlanningWindow(BuildMode::Analysis) {}
  // The small species, one exponential speed law of two parameters, one repeat, no EQU prompts.
  static std::map<int, std::string> FastPlan(std::map<int, std::string> extra = {}) {
    std::map<int, std::string> entries = {{428, "5000"}, {621, "1"},       {412, "1"},
                                          {426, "0.73"}, {834, "0.99823"}, {629, "20"},
                                          {619, "2"},    {618, "1"},       {833, "0"}};
    for (const auto& [id, value] : extra) entries[id] = value;
    return entries;
  }
  // Command 874 with the note acknowledged and the dialog answered.
  void Run(std::map<int, std::string> entries) {
    program.dialogs.answerParam(std::move(entries), platform::IDOK);
    w->SendCommand(CM_MINIMIZE_EQUILIBRIUM_TIME);
  }
};

TEST_F(MinimizeTime, NotesTheLimitsSwitchesToDiscreteSpeciesAndStopsOnCancel) {
  Start();
  bDiscreteSpecies = 0;
  program.dialogs.answerParam({}, platform::IDCANCEL);
  w->SendCommand(CM_MINIMIZE_EQUILIBRIUM_TIME);
  const auto& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].caption, kCaption);
  EXPECT_EQ(asked[0].text.rfind("Please Note:  This estimate is only a guide", 0), 0u);
  EXPECT_NE(
      asked[0].text.find("(See the tool for testing attainment of equilibrium in the Loading Options menu.)"),
      std::string::npos);
  EXPECT_EQ(asked[1].caption, kCaption);
  EXPECT_EQ(asked[1].text, "switching to non-interacting species model");
  EXPECT_EQ(asked[2].text, "926");
  EXPECT_EQ(bDiscreteSpecies, 1);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_NON_INTERACTING_DISCRETE_SPECIES));
  EXPECT_FALSE(fs::exists(szTempFolder + "optimizedoverspeedsteps1"));
  EXPECT_TRUE(w->szResultNote.empty());
}

// One repeat: a pass with speeds to 1 rpm, then one to 100 rpm; the results in folder 1, the next
// run in folder 2; both approaches in the side plot and the times in the note.
TEST_F(MinimizeTime, OptimizesInTwoPassesAndSavesIntoTheNextNumberedFolder) {
  Start();
  std::vector<float> rounds;
  const OptimizerPlotDisplay installed = SetOptimizerPlotDisplay([&](const CApproachToEqSim&) {
    if (rounds.empty() || rounds.back() != xRoundRpm) rounds.push_back(xRoundRpm);
  });
  Run(FastPlan());
  SetOptimizerPlotDisplay(installed);
  const std::string folder = szTempFolder + "optimizedoverspeedsteps1/";
  EXPECT_EQ(szResultPath, folder + "optimizedoverspeedsteps1.txt");
  for (const char* name :
       {"optimizedoverspeedsteps1.txt", "optimizedoverspeedsteps1_rpmtimecourse.txt", "simparams.txt",
        "constantspeed_DeltaEQ.txt", "optimized_DeltaEQ.txt", "00001.R00", "eq.R00"})
    EXPECT_TRUE(fs::exists(folder + name)) << name;
  ASSERT_GE(rounds.size(), 2u);
  EXPECT_EQ(rounds.front(), 1);
  EXPECT_EQ(rounds.back(), 100);

  char expected[512];
  std::snprintf(expected, sizeof expected, "epsilon = %.4f: t(const) = %.0f h, t(opt) = %.0f h, saved in %s",
                static_cast<double>(xEpsilon), static_cast<double>(xTeqConst),
                static_cast<double>(xBestValue), szResultPath.c_str());
  EXPECT_EQ(w->szResultNote, expected);
  EXPECT_LT(xBestValue, xTeqConst);
  ASSERT_NE(pSidePlot, nullptr);
  ASSERT_NE(pSideInsetPlot, nullptr);
  CWINPlot probe;
  probe.SetPlotRect(nDataPlotTop + 100, nPlotLeft + 500, nResidPlotBottom - 500, nPlotRight - 50);
  EXPECT_EQ(pSideInsetPlot->nLeft, probe.nLeft);
  EXPECT_EQ(pSideInsetPlot->nRight, probe.nRight);
  EXPECT_EQ(pSidePlot->GetCurveColor(0), platform::RGB(100, 100, 100));
  EXPECT_EQ(pSidePlot->GetCurveColor(2), platform::RGB(255, 0, 255));
  EXPECT_NEAR(pSidePlot->xMax, xTeqConst, 1e-3);

  // The side plot is shown by one paint; its own drawing goes to the log as well.
  std::vector<platform::Primitive> log;
  pSidePlot->pDrawLog = &log;
  pSideInsetPlot->pDrawLog = &log;
  w->Invalidate();
  w->SetDrawLog(&log);
  const QImage img = w->RenderClient();
  w->SetDrawLog(nullptr);
  testkit::SaveImage(img, "minimize-time-1400x1000.png");
  std::vector<std::string> texts;
  for (const platform::Primitive& p : log)
    if (p.kind == platform::Primitive::Kind::Text) texts.push_back(p.text);
  EXPECT_EQ(Count(texts, "elapsed time (h)"), 1);
  EXPECT_EQ(Count(texts, "rms difference to eq from left to right fit limit"), 1);
  EXPECT_EQ(Count(texts, "radius (cm)"), 1);
  EXPECT_EQ(Count(texts, expected), 1);

  Run(FastPlan());
  EXPECT_EQ(szResultPath, szTempFolder + "optimizedoverspeedsteps2/optimizedoverspeedsteps2.txt");
}

// Just running a file: the picked profile is simulated once and named in the note.
TEST_F(MinimizeTime, RunsAPickedRotorSpeedFileOnceAndNamesItInTheNote) {
  Start();
  const std::string steps = program.file("planned.txt");
  testkit::WriteFile(steps, "0\t30000\t280\n3600\t20000\t280");
  program.dialogs.answerParam(FastPlan({{640, "1"}, {639, "20000"}}), platform::IDOK)
      .answerFiles(program.folder.path().string(), {"planned.txt"});
  const long before = OptimizerEvaluationCount();
  w->SendCommand(CM_MINIMIZE_EQUILIBRIUM_TIME);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(OptimizerEvaluationCount(), before + 1);
  ASSERT_NE(pOptimizerSim, nullptr);
  ASSERT_EQ(pOptimizerSim->nSchedule, 2);
  EXPECT_FLOAT_EQ(pOptimizerSim->pSchedSpeed[1], 30000);
  EXPECT_EQ(w->szResultNote.rfind("[" + steps + "]epsilon = ", 0), 0u) << w->szResultNote;
}

TEST_F(MinimizeTime, AHistoryWithoutScansStartsFromRest) {
  Start();
  ASSERT_EQ(nScans, 0);
  Run(FastPlan({{924, "1"}, {421, "3600"}}));
  EXPECT_EQ(program.dialogs.countContaining("sorry, no scan files are loaded, simulating from rest at 0 rpm"),
            1);
  EXPECT_EQ(bContinueHistory, 0);
  EXPECT_EQ(xInitialRpm, 0);
}

// The real equilibrium run (10 000, 14 000 and 20 000 rpm): its history ends at 20 000 rpm.
TEST_F(MinimizeTime, AHistoryOfTheLoadedRealRunStartsAtItsLastSpeed) {
  const std::string root = testkit::RealDataDir();
  const std::string source = root.empty() ? "" : root + "/abs-equilibrium-segb";
  if (source.empty() || !fs::exists(source)) GTEST_SKIP() << "no real data";
  Start();
  testkit::TempFolder data;
  std::vector<std::string> names;
  for (int k = 1; k <= 44; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.RA2", k);
    names.push_back(name);
    fs::copy_file(source + "/" + name, data.file(name));
    // The file times follow the recorded times, as on the instrument's disk.
    const std::string text = testkit::ReadFile(data.file(name));
    char type[8] = {};
    int cell = 0;
    double temperature = 0, rpm = 0, time = 0;
    std::sscanf(text.c_str() + text.find('\n') + 1, "%7s %d %lf %lf %lf", type, &cell, &temperature, &rpm,
                &time);
    platform::FileTimes t = platform::GetFileTimes(data.file(name));
    t.modifySec = t.accessSec = testkit::kScanFileTimeBase + static_cast<long long>(time);
    t.modifyNsec = t.accessNsec = 0;
    platform::SetFileTimes(data.file(name), t);
  }
  program.dialogs.answerFiles(data.path().string(), names).answerPrompt(std::string("1"));
  w->SendCommand(CM_LOAD_NEW_FILES);
  ASSERT_EQ(nScans, 44);
  program.dialogs.clear();
  // Stop the optimizer at once: only the start of the run is looked at.
  const OptimizerPlotDisplay installed =
      SetOptimizerPlotDisplay([](const CApproachToEqSim&) { platform::NotePolledKey('X', 'x'); });
  Run(FastPlan({{924, "1"}, {421, "3600"}}));
  SetOptimizerPlotDisplay(installed);
  EXPECT_EQ(program.dialogs.countContaining("sorry, no scan files"), 0);
  EXPECT_EQ(bContinueHistory, 1);
  EXPECT_EQ(xInitialRpm, 20000);
}

// A result folder that cannot be made is reported; the run goes on and its writers report their
// own failures.
TEST_F(MinimizeTime, AResultFolderThatCannotBeMadeIsReported) {
  Start();
  testkit::WriteFile(szTempFolder + "optimizedoverspeedsteps1", "a file in the folder's place");
  const OptimizerPlotDisplay installed =
      SetOptimizerPlotDisplay([](const CApproachToEqSim&) { platform::NotePolledKey('X', 'x'); });
  Run(FastPlan());
  SetOptimizerPlotDisplay(installed);
  int reported = 0;
  for (const testkit::Asked& a : program.dialogs.asked())
    if (a.text == "could not create new config directory") {
      EXPECT_EQ(a.caption, "");
      ++reported;
    }
  EXPECT_EQ(reported, 1);
  EXPECT_GE(program.dialogs.countContaining("could not open"), 1);
}

}  // namespace
