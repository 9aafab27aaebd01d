// The test of approach to equilibrium (command 645) and the sorting of equilibrium scans to disk
// (command 579) as the user gives them: on the real equilibrium run of
// ../shared/realdata/abs-equilibrium-segb/ (cell 2, 280 nm, 10 000 -> 14 000 -> 20 000 rpm, 44
// scans; skipped when absent) and on small synthetic runs.  The rms differences of the real run
// were computed independently from the files (linear interpolation onto the latest scan's radii,
// offset removed): over the outer channel 6.90..7.12 cm the first and last earlier scans differ
// by 0.0685 and 0.00375 (10 000 rpm), 0.0505 and 0.00288 (14 000 rpm), 0.0557 and 0.00230
// (20 000 rpm).  The test's screen is saved as test-artifacts/eq-test-1400x1000.png.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/realtime_update.h"
#include "equilibrium/eq_approach_test.h"
#include "equilibrium/globals.h"
#include "equilibrium/mode_exits.h"
#include "lammsystems/globals.h"
#include "platform/core/file_times.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/eq_test_plots.h"
#include "plot/globals.h"
#include "plot/scan_colors.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "tests/app/canvas_map.h"
#include "tests/app/text_boxes.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

namespace fs = std::filesystem;
using platform::IDNO;
using platform::IDYES;

void ResetState() {
  LeaveEqTestMode();
  FreeEqTestPlots();
  FreeSidePlot();
  FreeScanSet();
  FreeFileList();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  nLoadEveryNth = 1;
  bVariableSpeed = 0;
  xRadialResolution = 0.001f;
  EqTestTables().aEqExcluded.clear();
  EqTestTables().aEqAccepted.clear();
  bEqTestKeepGoing = bEqTestAllCells = 0;
}

// The inset of the last scans' shapes on the rendered window at the two common sizes: it has tick
// labels on both axes and its two titles, none of its texts runs into another or into its frame
// and ticks, and it covers nothing the data pane draws (curves, markers, legends): the data pane
// drawn alone leaves the inset's whole reach white.
void ExpectInsetClearOfTheDataPane(TXLAWindow& w, const std::string& name) {
  using textboxes::Kind;
  ASSERT_NE(EqTestPanes().pEqTestInsetPlot, nullptr);
  ASSERT_NE(EqTestPanes().pEqTestDataPlot, nullptr);
  for (const QSize size : {QSize(1000, 720), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    w.SetClientSize(size.width(), size.height());
    w.Invalidate();
    testkit::SaveImage(w.RenderClient(), name + "-" + std::to_string(size.width()) + "x" +
                                             std::to_string(size.height()) + ".png");
    const textboxes::Prims data = textboxes::Recording(*EqTestPanes().pEqTestDataPlot);
    textboxes::Prims inset;
    EqTestPanes().pEqTestInsetPlot->pDrawLog = &inset;
    ASSERT_NE(RenderEqTestInset(), nullptr);
    EqTestPanes().pEqTestInsetPlot->pDrawLog = nullptr;
    const CWINPlot& in = *EqTestPanes().pEqTestInsetPlot;
    const textboxes::Prims texts = textboxes::Texts(inset);
    // The y title, on one line or, longer than the inset is high, on two (read in drawing order).
    const std::string yTitle = "relative signal of last scan";
    const auto titlePart = [&](const std::string& text) {
      return text.size() > 3 && yTitle.find(text) != std::string::npos;
    };
    std::string drawnTitle;
    for (const auto& t : texts)
      if (titlePart(t.text)) drawnTitle += (drawnTitle.empty() ? "" : " ") + t.text;
    ASSERT_EQ(drawnTitle, yTitle);
    ASSERT_NE(textboxes::Text(texts, "radius"), nullptr);
    int below = 0, left = 0;
    for (const auto& t : texts) {
      if (t.text == "radius" || titlePart(t.text)) continue;
      below += t.bounds.top() > in.nBottom;
      left += t.bounds.right() < in.nLeft;
    }
    EXPECT_GE(below, 2) << "x tick labels";
    EXPECT_GE(left, 2) << "y tick labels";
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t k = i + 1; k < texts.size(); ++k)
        EXPECT_FALSE(texts[i].bounds.intersects(texts[k].bounds)) << texts[i].text << " / " << texts[k].text;
      for (const auto& p : inset) {
        if (p.kind != Kind::Line && p.kind != Kind::Rectangle) continue;
        EXPECT_FALSE(textboxes::Meets(p, texts[i].bounds)) << "\"" << texts[i].text << "\" on a line";
      }
    }
    // Inside the data pane's frame, clear of everything it draws there.
    const QRectF reach = textboxes::Reach(inset);
    EXPECT_GT(reach.left(), EqTestPanes().pEqTestDataPlot->nLeft);
    EXPECT_LT(reach.right(), EqTestPanes().pEqTestDataPlot->nRight);
    EXPECT_GT(reach.top(), EqTestPanes().pEqTestDataPlot->nTop);
    EXPECT_LT(reach.bottom(), EqTestPanes().pEqTestDataPlot->nBottom);
    for (const auto& p : data) EXPECT_FALSE(textboxes::Meets(p, reach)) << "data pane: \"" << p.text << "\"";
    const QImage alone =
        EqTestPanes().pEqTestDataPlot->hMetaFile->Render(size).convertToFormat(QImage::Format_RGB32);
    const double sx = size.width() / static_cast<double>(platform::kCanvasWidth),
                 sy = size.height() / static_cast<double>(platform::kCanvasHeight);
    int ink = 0;
    for (int y = static_cast<int>(std::floor(reach.top() * sy));
         y <= static_cast<int>(std::ceil(reach.bottom() * sy)); ++y)
      for (int x = static_cast<int>(std::floor(reach.left() * sx));
           x <= static_cast<int>(std::ceil(reach.right() * sx)); ++x)
        ink += alone.valid(x, y) && alone.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(ink, 0) << "pixels of the data pane under the inset";
  }
  w.SetClientSize(1400, 1000);
}

class EquilibriumSeries : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    w = &program.Start();
    w->SetClientSize(1400, 1000);
  }
  void TearDown() override {
    if (bRealtimeUpdate) CmStopRealtimeUpdate(*w);
    program.Stop();
    ResetState();
  }
  std::string Folder() const { return data.path().string(); }
  void Load(const std::vector<std::string>& names) {
    program.dialogs.answerFiles(Folder(), names).answerPrompt(std::string("1"));
    w->SendCommand(CM_LOAD_NEW_FILES);
  }
  // The real run copied into the data folder, file times following the recorded times.
  bool LoadRealRun() {
    const std::string root = testkit::RealDataDir();
    const std::string source = root.empty() ? "" : root + "/abs-equilibrium-segb";
    if (source.empty() || !fs::exists(source)) return false;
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
    Load(names);
    return nScans == 44;
  }
  // The share of the points (x[1..n], y[1..n]) of a plot that the image shows in the colour of the
  // one curve at the top speed (ColorFromFraction(1, 1) = that of the last of the data pane's
  // three curves), within 2 pixels of where the plot maps them (the canvas of 1399 units is
  // 1400 pixels wide).
  double DrawnShare(const QImage& img, const CWINPlot& p, const std::vector<float>& x,
                    const std::vector<float>& y) const {
    const COLORREF c = ColorFromFraction(1, 1);
    const QRgb colour = qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
    int hit = 0, n = 0;
    for (std::size_t k = 1; k < x.size(); ++k, ++n) {
      const QPoint at = canvasmap::DataPixel(*w, p, x[k], y[k]);
      const int px = at.x(), py = at.y();
      bool found = false;
      for (int dx = -2; dx <= 2 && !found; ++dx)
        for (int dy = -2; dy <= 2 && !found; ++dy)
          found = img.valid(px + dx, py + dy) && (img.pixel(px + dx, py + dy) | 0xff000000u) == colour;
      hit += found;
    }
    return n ? static_cast<double>(hit) / n : 0;
  }
  int Asked(const std::string& fragment) const { return program.dialogs.countContaining(fragment); }
  int Styles(const CWINPlot* p, int style) const {
    int n = 0;
    for (int c = 0; p && c < p->nCurves; ++c) n += p->GetCurveStyle(c) == style;
    return n;
  }

  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;
};

TEST_F(EquilibriumSeries, TheTestNeedsScans) {
  w->SendCommand(CM_TEST_EQUILIBRIUM_APPROACH);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "EQ TEST");
  EXPECT_EQ(program.dialogs.asked()[0].text, "please load data first");
  EXPECT_EQ(bApproachToEqTest, 0);
}

TEST_F(EquilibriumSeries, RealRunPassesTheApproachOverTheOuterChannel) {
  if (!LoadRealRun()) GTEST_SKIP() << "real data absent";
  program.dialogs.clear();
  // Each series: new limits over the outer channel, then accepted; then save, no realtime update.
  for (int s = 0; s < 3; ++s)
    program.dialogs.answerMessage(IDNO)
        .answerPrompt(std::string("6.90"))
        .answerPrompt(std::string("7.12"))
        .answerMessage(IDYES);
  program.dialogs.answerMessage(IDYES).answerFiles(Folder(), {"approach_to_eq_test.txt"}).answerMessage(IDNO);
  w->SendCommand(CM_TEST_EQUILIBRIUM_APPROACH);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(Asked("Include this (cell/wl) series"), 0) << "one cell: no inclusion question";
  EXPECT_EQ(Asked("accept radial limits for comparison of"), 6);
  ASSERT_EQ(bApproachToEqTest, 1);
  ASSERT_EQ(EqTestTables().nEqSeries, 3);
  const int earlier[] = {19, 12, 10};
  const float rpm[] = {10000, 14000, 20000};
  // Independent values (see the head of the file), to 3 %: the loader's float radii and the
  // interpolation's end rules are the only differences.
  const double first[] = {0.06853, 0.05045, 0.05571}, last[] = {0.00375, 0.00288, 0.00230};
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(EqTestTables().pnEqSeriesScans[i], earlier[i - 1] + 1) << i;
    EXPECT_EQ(pScanHeaders[EqTestTables().ppEqSeriesScans[i][1]].fRpm, rpm[i - 1]);
    EXPECT_EQ(EqTestTables().pbEqSeriesCurrentSpeed[i], i == 3 ? 1 : 0);
    const EqSeriesResult& r = EqTestTables().aEqTestResults[i];
    ASSERT_EQ(static_cast<int>(r.rmsd.size()) - 1, earlier[i - 1]);
    EXPECT_NEAR(r.rmsd[1], first[i - 1], 0.03 * first[i - 1]) << i;
    EXPECT_NEAR(r.rmsd.back(), last[i - 1], 0.03 * last[i - 1]) << i;
    EXPECT_GE(r.rmsd[1], 10 * r.rmsd.back()) << "approach to equilibrium at " << rpm[i - 1];
    EXPECT_LT(r.rmsd.back(), 0.005f);
  }
  // The screen: three time courses, markers only at the current speed; the last pair and the shape
  // of the 20 000-rpm series alone in the residual pane and the inset.
  ASSERT_NE(EqTestPanes().pEqTestDataPlot, nullptr);
  EXPECT_EQ(EqTestPanes().pEqTestDataPlot->nCurves, 3);
  EXPECT_EQ(Styles(EqTestPanes().pEqTestDataPlot, 6), 1);
  EXPECT_EQ(EqTestPanes().pEqTestDataPlot->GetCurveStyle(2), 6);
  EXPECT_EQ(EqTestPanes().pEqTestResidualPlot->nCurves, 1);
  EXPECT_EQ(EqTestPanes().pEqTestInsetPlot->nCurves, 1);
  EXPECT_EQ(Styles(EqTestPanes().pEqTestResidualPlot, 12), 1);
  const QImage img = w->RenderClient();
  testkit::SaveArtifact(img, "eq-test-1400x1000.png");
  // On the rendered window: the points of the 20 000-rpm curves where their plots map them, in the
  // curves' colour (the inset's shape and the data pane's markers).
  EXPECT_GT(DrawnShare(img, *EqTestPanes().pEqTestInsetPlot, EqTestTables().aEqTestResults[3].shapeX,
                       EqTestTables().aEqTestResults[3].shapeY),
            0.9);
  EXPECT_GT(DrawnShare(img, *EqTestPanes().pEqTestDataPlot, EqTestTables().aEqTestResults[3].dtHours,
                       EqTestTables().aEqTestResults[3].rmsd),
            0.9);
  EXPECT_GT(DrawnShare(img, *EqTestPanes().pEqTestResidualPlot, EqTestTables().aEqTestResults[3].pairRadius,
                       EqTestTables().aEqTestResults[3].pairDiff),
            0.9);
  ExpectInsetClearOfTheDataPane(*w, "eq-test-inset-real");
  // The time courses: one file per series, "%f %f %f" per earlier scan.
  for (int i = 1; i <= 3; ++i) {
    const std::string text =
        testkit::ReadFile(data.file("approach_to_eq_test_" + std::to_string(i) + ".txt"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), earlier[i - 1]) << i;
    double hours = 0, dt = 0, rmsd = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%lf %lf %lf", &hours, &dt, &rmsd), 3);
    EXPECT_NEAR(hours, pScanHeaders[EqTestTables().ppEqSeriesScans[i][1]].dTime / 3600.0, 1e-5);
    EXPECT_NEAR(rmsd, first[i - 1], 0.03 * first[i - 1]);
  }

  // Run repeats the pass without questions about the series; Cancel in the save dialog writes
  // nothing.
  for (int i = 1; i <= 3; ++i) fs::remove(data.file("approach_to_eq_test_" + std::to_string(i) + ".txt"));
  program.dialogs.clear();
  program.dialogs.answerMessage(IDYES).answerFileCancel();
  w->SendCommand(CM_RUN);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(Asked("save approach to equilibrium data?"), 1);
  EXPECT_EQ(Asked("accept radial limits"), 0);
  EXPECT_FALSE(fs::exists(data.file("approach_to_eq_test_1.txt")));
  EXPECT_FALSE(fs::exists(data.file("approach_to_eq_test.txt")));

  // The parameter command leaves the test and the panes of the scans come back.
  w->SendCommand(CM_PARAMETERS);
  EXPECT_EQ(bApproachToEqTest, 0);
  EXPECT_EQ(bEqTestPlotsMade, 0);
  EXPECT_EQ(EqTestPanes().pEqTestDataPlot, nullptr);
  EXPECT_EQ(EqTestPanes().pEqTestInsetPlot, nullptr);
  ASSERT_NE(pDataPlot, nullptr);
  EXPECT_EQ(pDataPlot->nCurves, 44);
}

TEST_F(EquilibriumSeries, DefaultLimitsSpanTheGapsAndStayNoisy) {
  if (!LoadRealRun()) GTEST_SKIP() << "real data absent";
  program.dialogs.clear();
  for (int s = 0; s < 3; ++s) program.dialogs.answerMessage(IDYES);
  program.dialogs.answerMessage(IDNO).answerMessage(IDNO);
  w->SendCommand(CM_TEST_EQUILIBRIUM_APPROACH);
  ASSERT_EQ(EqTestTables().nEqSeries, 3);
  // Over all three channels and the gaps between them the last earlier scans still differ by
  // more than the outer channel's 0.005 at some speed: the test cannot pass on these limits.
  int passed = 0;
  for (int i = 1; i <= 3; ++i) {
    const EqSeriesResult& r = EqTestTables().aEqTestResults[i];
    passed += r.rmsd[1] >= 10 * r.rmsd.back() && r.rmsd.back() < 0.005f;
  }
  EXPECT_LT(passed, 3);
  // The side plot of the sorting's first question, for a person to look at: the 10 000-rpm
  // series' rmsd against elapsed time.
  std::vector<float> times(1, 0.0f);
  for (int j = 1; j < EqTestTables().pnEqSeriesScans[1]; ++j)
    times.push_back(static_cast<float>(pScanHeaders[EqTestTables().ppEqSeriesScans[1][j]].dTime));
  ShowEqRmsdSidePlot(times, EqTestTables().aEqTestResults[1].rmsd, EqTestTables().pnEqSeriesScans[1] - 1);
  w->RequestRepaint();
  testkit::SaveArtifact(w->RenderClient(), "eq-sort-side-plot-1400x1000.png");
  EXPECT_EQ(pSidePlot, nullptr) << "a side plot lasts one paint";
}

TEST_F(EquilibriumSeries, SortingTheRealRunWritesTheThreeEquilibriumScans) {
  if (!LoadRealRun()) GTEST_SKIP() << "real data absent";
  program.dialogs.clear();
  program.dialogs.answerFiles(Folder(), {"eq.ra1"}).answerMessage(IDYES);
  for (int k = 0; k < 5; ++k) program.dialogs.answerPromptDefault();
  for (int s = 0; s < 3; ++s) program.dialogs.answerMessage(IDYES).answerMessage(IDYES);
  w->SendCommand(CM_SORT_EQ_DATA_TO_DISK);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(Asked("was equilibrium attained at 280 nm and 10000 rpm?"), 1);
  EXPECT_EQ(Asked(" nm and 20000 rpm to be included? "), 1);
  const char* written[] = {"eq10k_280.RA2", "eq14k_280.RA2", "eq20k_280.RA2"};
  const char* source[] = {"00020.RA2", "00033.RA2", "00044.RA2"};
  for (int k = 0; k < 3; ++k) {
    const std::string text = testkit::ReadFile(data.file(written[k]));
    ASSERT_FALSE(text.empty()) << written[k];
    EXPECT_NE(text.substr(0, text.find('\n')).find(source[k]), std::string::npos) << written[k];
    // The data lines are those of the source scan (radius and absorbance).
    const std::string original = testkit::ReadFile(data.file(source[k]));
    const std::size_t a = original.find('\n', original.find('\n') + 1) + 1;
    const std::size_t b = text.find('\n', text.find('\n') + 1) + 1;
    double r0 = 0, y0 = 0, r1 = 0, y1 = 0;
    std::sscanf(original.c_str() + a, "%lf %lf", &r0, &y0);
    std::sscanf(text.c_str() + b, "%lf %lf", &r1, &y1);
    EXPECT_NEAR(r1, r0, 1e-4);
    EXPECT_NEAR(y1, y0, 1e-5);
  }
  const std::string xp = testkit::ReadFile(data.file("cell2_280.xp"));
  EXPECT_EQ(xp.substr(0, 31), "4 (ExperimentType: MULTISEDEQ)\n");
  EXPECT_NE(xp.find("\n3 (NFILES)\n"), std::string::npos);
  const std::string listLine = "\"" + data.str() + "\" \" eq10k_280.RA2 eq14k_280.RA2 eq20k_280.RA2\"\n";
  EXPECT_NE(xp.find("\n" + listLine), std::string::npos) << xp.substr(0, 200);
}

// Two cells at one wavelength, two speeds each (cell 2 declined), as numbered scan files.
class EquilibriumSeriesSynthetic : public EquilibriumSeries {
 protected:
  std::vector<std::string> Write(int cell, double rpm, int first, int count, double t0) {
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) {
      testkit::ScanFileSpec s = testkit::MakeScan(
          'R', 120, 6.0, 0.01, [k](double r) { return 0.3 * std::exp(2 * (r - 6.0)) + 0.01 * k; });
      s.cell = cell;
      s.rpm = rpm;
      s.time = t0 + 600 * k;
      char name[16];
      std::snprintf(name, sizeof name, "%05d.RA%d", first + k, cell);
      testkit::WriteTestScan(data.file(name), s);
      names.push_back(name);
    }
    return names;
  }
};

// Cancel on the r-min or the r-max prompt ends the test there: no save question, no realtime
// question, the mode stays off, and the next use asks about the series again.
TEST_F(EquilibriumSeriesSynthetic, CancelOnALimitPromptStopsTheTest) {
  Load(Write(1, 10000, 1, 3, 1000));
  ASSERT_EQ(nScans, 3);
  for (int cancelAt : {1, 2}) {
    SCOPED_TRACE(cancelAt == 1 ? "r-min" : "r-max");
    program.dialogs.clear();
    program.dialogs.answerMessage(IDNO);
    if (cancelAt == 2) program.dialogs.answerPrompt(std::string("6.1"));
    program.dialogs.answerPrompt(std::nullopt);
    w->SendCommand(CM_TEST_EQUILIBRIUM_APPROACH);
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
    EXPECT_EQ(Asked("save approach to equilibrium data?"), 0);
    EXPECT_EQ(Asked("realtime update?"), 0);
    EXPECT_EQ(bApproachToEqTest, 0);
    EXPECT_EQ(bEqTestSeriesSelection, 0);
    EXPECT_EQ(EqTestTables().nEqSeries, 0);
  }
  // Asked again, and accepted this time, the test runs as usual.
  program.dialogs.clear();
  program.dialogs.answerMessage(IDYES).answerMessage(IDNO).answerMessage(IDNO);
  w->SendCommand(CM_TEST_EQUILIBRIUM_APPROACH);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(Asked("accept radial limits for comparison of"), 1);
  EXPECT_EQ(bApproachToEqTest, 1);
  EXPECT_EQ(EqTestTables().nEqSeries, 1);
}

TEST_F(EquilibriumSeriesSynthetic, DeclinedPairsStayOutAndLoadsLeaveTheTest) {
  std::vector<std::string> names = Write(1, 10000, 1, 3, 1000);
  for (const std::string& n : Write(2, 10000, 1, 3, 1100)) names.push_back(n);
  Load(names);
  ASSERT_EQ(nScans, 6);
  program.dialogs.clear();
  // Cell 1: include, accept limits; cell 2: decline.  No save, no realtime update.
  program.dialogs.answerMessage(IDYES).answerMessage(IDYES).answerMessage(IDNO);
  program.dialogs.answerMessage(IDNO).answerMessage(IDNO);
  w->SendCommand(CM_TEST_EQUILIBRIUM_APPROACH);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(Asked("cell 2, 280 nm, 10 krpm\nInclude this (cell/wl) series in time-course plot?"), 1);
  ASSERT_EQ(EqTestTables().nEqSeries, 2);
  EXPECT_EQ(EqTestPanes().pEqTestDataPlot->nCurves, 1);
  // Later passes keep cell 2 out.
  program.dialogs.clear();
  program.dialogs.answerMessage(IDNO);
  w->SendCommand(CM_RUN);
  EXPECT_EQ(EqTestPanes().pEqTestDataPlot->nCurves, 1);
  EXPECT_EQ(EqTestTables().aEqExcluded.size(), 1u);
  // Command 645 again empties both lists: the questions come again after the mode was left.
  Load(names);
  EXPECT_EQ(bApproachToEqTest, 0) << "a load leaves the test";
  EXPECT_EQ(EqTestPanes().pEqTestDataPlot, nullptr);
  program.dialogs.clear();
  program.dialogs.answerMessage(IDYES).answerMessage(IDYES).answerMessage(IDYES).answerMessage(IDYES);
  program.dialogs.answerMessage(IDNO).answerMessage(IDNO);
  w->SendCommand(CM_TEST_EQUILIBRIUM_APPROACH);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(EqTestPanes().pEqTestDataPlot->nCurves, 2);
  EXPECT_TRUE(EqTestTables().aEqExcluded.empty());
  EXPECT_EQ(EqTestTables().aEqAccepted.size(), 2u);
  // A model command leaves it too.
  w->SendCommand(CM_CONTINUOUS_CS);
  EXPECT_EQ(bApproachToEqTest, 0);
  EXPECT_EQ(EqTestPanes().pEqTestDataPlot, nullptr);
}

TEST_F(EquilibriumSeriesSynthetic, RealtimeWithAutoAcceptTakesNewSeriesSilently) {
  Load(Write(1, 10000, 1, 3, 1000));
  program.dialogs.clear();
  // One cell: limits accepted; no save; realtime update yes, keep going automatically, one cell.
  program.dialogs.answerMessage(IDYES).answerMessage(IDNO).answerMessage(IDYES);
  program.dialogs.answerMessage(IDYES).answerMessage(IDNO);
  // The realtime start loads the series again and runs the pass once: no save.
  program.dialogs.answerMessage(IDNO);
  w->SendCommand(CM_TEST_EQUILIBRIUM_APPROACH);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  ASSERT_EQ(bRealtimeUpdate, 1);
  EXPECT_EQ(bEqTestAutoAccept, 1);
  ASSERT_EQ(EqTestTables().nEqSeries, 1);
  // A new speed arrives as the next numbered files; the tick loads them and takes the new series
  // without a question about it.
  Write(1, 20000, 4, 2, 5000);
  program.dialogs.clear();
  program.dialogs.answerMessage(IDNO);
  w->FireTimer(kRealtimeTimerId);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(Asked("accept radial limits"), 0);
  EXPECT_EQ(nScans, 5);
  EXPECT_EQ(EqTestTables().nEqSeries, 2);
  EXPECT_EQ(EqTestPanes().pEqTestDataPlot->nCurves, 2);
}

// Three speeds of one cell on their way to equilibrium: each scan differs from its speed's final
// profile by a tilt that decays with the time, so that the rmsd curves fall from the upper left of
// their series towards the last scan, the slowest series over the whole time axis.  The inset
// finds room beside them.
TEST_F(EquilibriumSeriesSynthetic, TheInsetStandsWhereNoCurveIsWithItsLabels) {
  std::vector<std::string> names;
  const double rpm[] = {10000, 14000, 20000};
  const int counts[] = {20, 12, 10};
  double t = 1000;
  int number = 1;
  for (int series = 0; series < 3; ++series) {
    const double start = t;
    for (int k = 0; k < counts[series]; ++k, ++number, t += 4000) {
      const double tilt = 0.08 * std::exp(-(t - start) / 20000.0);
      testkit::ScanFileSpec s = testkit::MakeScan('R', 120, 6.0, 0.01, [&](double r) {
        return 0.3 * std::exp((1 + series) * (r - 6.0)) + tilt * (r - 6.6) / 0.6;
      });
      s.rpm = rpm[series];
      s.time = t;
      char name[16];
      std::snprintf(name, sizeof name, "%05d.RA1", number);
      testkit::WriteTestScan(data.file(name), s);
      names.push_back(name);
    }
  }
  Load(names);
  ASSERT_EQ(nScans, 42);
  program.dialogs.clear();
  for (int s = 0; s < 3; ++s) program.dialogs.answerMessage(IDYES);
  program.dialogs.answerMessage(IDNO).answerMessage(IDNO);
  w->SendCommand(CM_TEST_EQUILIBRIUM_APPROACH);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  ASSERT_EQ(EqTestTables().nEqSeries, 3);
  ASSERT_EQ(EqTestPanes().pEqTestDataPlot->nCurves, 3);
  ExpectInsetClearOfTheDataPane(*w, "eq-test-inset-synthetic");
}

}  // namespace
