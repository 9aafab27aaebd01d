// The Copy menu through the main window: the scan and noise tables, the data, residual and
// histogram plots and the screenshot, as another program finds them on the clipboard, with the
// questions asked, the sounds played and the panes left as they were.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/globals.h"
#include "distrib/boundary_analysis.h"
#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "platform/core/sound_cues.h"
#include "plot/analysis_plots.h"
#include "plot/clipboard_export.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/distribution_plot.h"
#include "plot/globals.h"
#include "plot/scan_colors.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "scandata/globals.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/plot/pane_scans.h"
#include "tests/plot/table_text.h"
#include "tests/testkit/main_window.h"

namespace {

using panetest::CountPictures;

using tabletext::Cells;
using tabletext::Rows;

int CountColor(const QImage& image, QColor color, QRect area = QRect()) {
  if (area.isNull()) area = image.rect();
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == color;
  return n;
}

QColor Color(platform::COLORREF c) { return platform::ColorFromRef(c); }

class CopyCommands : public panetest::PaneWindowTest {
 protected:
  void SetUp() override {
    PaneWindowTest::SetUp();
    testkit::WriteFile(program.file("sounds/ok.wav"), "RIFF");
    bSoundOn = 1;
    CountSoundFiles();
  }
  void TearDown() override {
    blocalFitRINoise = 0;
    bShowAnalysisPlot = 0;
    bDataLines = 0;
    PaneWindowTest::TearDown();
  }
  int OkSounds() const {
    int n = 0;
    for (const auto& p : program.sounds.played) n += p.path == program.file("sounds/ok.wav");
    return n;
  }
  // Two absorbance scans with a fit, radii 6.000, 6.005, ... 6.040 cm: file scan 2 is the earlier
  // one and has its fit range at points 2..4 (3 points), file scan 1 at points 3..7 (5 points).
  void LoadTwoScans() {
    panetest::PaneScans setup;
    setup.scans = 2;
    setup.r0 = 6.0f, setup.r1 = 6.04f, setup.dr = 0.005f;
    setup.meniscus = 5.9f, setup.bottom = 7.2f, setup.left = 6.0f, setup.right = 6.035f;
    Load(setup);
    pScanHeaders[2].dTime = 1;
    pnScanOrder[1] = 2, pnScanOrder[2] = 1;
    pnFitFirstPoint[2] = 2, pnFitLastPoint[2] = 4;
    pnFitFirstPoint[1] = 3, pnFitLastPoint[1] = 7;
    const float scan2[] = {0.25f, 6.78123f, 1.5e-05f};
    const float scan1[] = {-0.5f, 100.0f, 123456789.0f, 0.001f, 2.0f};
    for (int j = 0; j < 3; ++j) ppScanSignal[2][2 + j] = scan2[j];
    for (int j = 0; j < 5; ++j) ppScanSignal[1][3 + j] = scan1[j];
    for (int j = 0; j < 3; ++j) ppScanFit[2][2 + j] = static_cast<float>(1 + j);
    for (int j = 0; j < 5; ++j) ppScanFit[1][3 + j] = static_cast<float>(4 + j);
    for (int j = 0; j < 3; ++j) ppScanResidual[2][2 + j] = 0.1f * static_cast<float>(1 + j);
    for (int j = 0; j < 5; ++j) ppScanResidual[1][3 + j] = -static_cast<float>(1 + j);
  }
};

// ---- Tables -------------------------------------------------------------------------------------

TEST_F(CopyCommands, ScanAndNoiseTablesInTimeOrderOverTheFitRangesWithTheirSounds) {
  LoadTwoScans();
  blocalFitRINoise = 1;
  pRINoise[1] = 0.01f, pRINoise[2] = -0.02f;
  pScanHeaders[1].dTime = 1000;
  blocalFitTimeIndepNoise = 1;
  // The common grid: one step beyond the first radius, 6.005 .. 6.035 inside the fit limits.
  ASSERT_FLOAT_EQ(pGridRadius[1], 6.005f);
  ASSERT_EQ(nGridFitFirst, 1);
  ASSERT_EQ(nGridFitLast, 7);
  for (int j = 1; j <= nGridPoints; ++j) pTINoise[j] = 0.5f * static_cast<float>(j);
  struct Case {
    int command;
    std::string table;
    bool okSound;
  } cases[] = {
      {CM_COPY_DATA_TABLE,
       "6.005\t0.25\t6.01\t-0.5\n"
       "6.01\t6.78123\t6.015\t100\n"
       "6.015\t1.5e-05\t6.02\t1.23457e+08\n"
       "\t\t6.025\t0.001\n"
       "\t\t6.03\t2\n",
       true},
      {CM_COPY_FIT_DATA_TABLE,
       "6.005\t1\t6.01\t4\n"
       "6.01\t2\t6.015\t5\n"
       "6.015\t3\t6.02\t6\n"
       "\t\t6.025\t7\n"
       "\t\t6.03\t8\n",
       true},
      // One point less per scan.
      {CM_COPY_RESIDUALS_TABLE,
       "6.005\t0.1\t6.01\t-1\n"
       "6.01\t0.2\t6.015\t-2\n"
       "\t\t6.02\t-3\n"
       "\t\t6.025\t-4\n",
       false},
      // Elapsed time and offset of each scan in time order.
      {CM_COPY_RI_NOISE_TABLE, "1\t-0.02\n1000\t0.01\n", true},
      // The grid inside the fit limits.
      {CM_COPY_TI_NOISE_TABLE, "6.005\t0.5\n6.01\t1\n6.015\t1.5\n6.02\t2\n6.025\t2.5\n6.03\t3\n6.035\t3.5\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    program.sounds.played.clear();
    const int before = program.clipboard.changes;
    ASSERT_TRUE(w->SendCommand(c.command));
    EXPECT_EQ(program.clipboard.changes, before + 1);
    EXPECT_EQ(program.clipboard.text(), c.table);
    EXPECT_EQ(OkSounds(), c.okSound ? 1 : 0);
    EXPECT_EQ(program.sounds.played.size(), c.okSound ? 1u : 0u);
  }
  EXPECT_TRUE(program.dialogs.asked().empty());
}

TEST_F(CopyCommands, ResidualTableOfAScanWithFitPointsTenToTwentyHoldsTenToNineteen) {
  Load();
  for (int s = 1; s <= nScans; ++s) {
    pnFitFirstPoint[s] = 10, pnFitLastPoint[s] = 20;
    for (int j = 1; j <= pnScanPoints[s]; ++j) ppScanResidual[s][j] = static_cast<float>(j);
  }
  w->SendCommand(CM_COPY_RESIDUALS_TABLE);
  const std::vector<std::string> rows = Rows(program.clipboard.text());
  ASSERT_EQ(rows.size(), 10u);
  for (int k = 0; k < 10; ++k) {
    const std::vector<std::string> cells = Cells(rows[static_cast<std::size_t>(k)]);
    ASSERT_EQ(cells.size(), 6u);
    for (int pair = 0; pair < 3; ++pair)
      EXPECT_EQ(cells[static_cast<std::size_t>(2 * pair + 1)], std::to_string(10 + k));
  }
  w->SendCommand(CM_COPY_DATA_TABLE);
  EXPECT_EQ(Rows(program.clipboard.text()).size(), 11u);
}

// Interference scans share one radius column: scan 1's over its fit range, then the scans in time
// order.  A scan with fewer points than that range leaves its later cells empty instead of reading
// beyond its end.
TEST_F(CopyCommands, InterferenceTableHasOneRadiusColumnOverScanOnesFitRange) {
  panetest::PaneScans setup;
  setup.type = 'P';
  Load(setup);
  pnScanOrder[1] = 3, pnScanOrder[2] = 1, pnScanOrder[3] = 2;
  for (int s = 1; s <= 3; ++s)
    for (int j = 1; j <= pnScanPoints[s]; ++j) ppScanSignal[s][j] = static_cast<float>(1000 * s + j);
  pnFitFirstPoint[2] = pnFitFirstPoint[1] + 5;  // other scans' ranges play no part
  const int first = pnFitFirstPoint[1], last = pnFitLastPoint[1];
  pnScanPoints[2] = first + 1;  // scan 2 ends two points into the range

  w->SendCommand(CM_COPY_DATA_TABLE);
  const std::vector<std::string> rows = Rows(program.clipboard.text());
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(last - first + 1));
  for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
    const std::vector<std::string> cells = Cells(rows[static_cast<std::size_t>(k)]);
    ASSERT_EQ(cells.size(), 4u) << k;
    const int j = first + k;
    EXPECT_NEAR(std::stod(cells[0]), ppScanRadius[1][j], 5e-6);
    EXPECT_EQ(cells[1], std::to_string(3000 + j));
    EXPECT_EQ(cells[2], std::to_string(1000 + j));
    EXPECT_EQ(cells[3], k < 2 ? std::to_string(2000 + j) : "") << k;
  }
  EXPECT_EQ(OkSounds(), 1);
}

// Limits never set become the meniscus and the bottom and are applied to the scans before the copy:
// both by the data table, only the left one by the others.
TEST_F(CopyCommands, UnsetFitLimitsBecomeMeniscusAndBottomBeforeTheCopy) {
  struct Case {
    int command;
    bool rightApplied;
  } cases[] = {{CM_COPY_DATA_TABLE, true},
               {CM_COPY_FIT_DATA_TABLE, false},
               {CM_COPY_RESIDUALS_TABLE, false},
               {CM_COPY_TI_NOISE_TABLE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    panetest::PaneScans setup;
    setup.left = setup.right = 0;
    Load(setup);
    blocalFitTimeIndepNoise = 1;
    const int points = pnScanPoints[1];
    ASSERT_EQ(pnFitFirstPoint[1], 1);
    ASSERT_EQ(pnFitLastPoint[1], points);
    w->SendCommand(c.command);
    // The left limit: the meniscus, kept 0.01 cm clear of it.
    EXPECT_NEAR(FitLeftLim, 6.01f, 1e-5);
    const int first = pnFitFirstPoint[1];
    EXPECT_GE(ppScanRadius[1][first], FitLeftLim);
    EXPECT_LT(ppScanRadius[1][first - 1], FitLeftLim);
    const std::vector<std::string> rows = Rows(program.clipboard.text());
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(std::stod(Cells(rows.front())[0]),
                c.command == CM_COPY_TI_NOISE_TABLE ? pGridRadius[nGridFitFirst] : ppScanRadius[1][first],
                5e-6);
    if (c.command == CM_COPY_TI_NOISE_TABLE) continue;
    if (c.rightApplied) {
      EXPECT_NEAR(FitRightLim, 7.19f, 1e-5);
      const int last = pnFitLastPoint[1];
      EXPECT_LE(ppScanRadius[1][last], FitRightLim);
      EXPECT_GT(ppScanRadius[1][last + 1], FitRightLim);
      EXPECT_NEAR(std::stod(Cells(rows.back())[0]), ppScanRadius[1][last], 5e-6);
    } else {
      EXPECT_FLOAT_EQ(FitRightLim, Bottom);
      EXPECT_EQ(pnFitLastPoint[1], points);
    }
  }
}

TEST_F(CopyCommands, TablesWithoutTheirDataDoNothing) {
  // Without scans.
  for (int command : {CM_COPY_DATA_TABLE, CM_COPY_FIT_DATA_TABLE, CM_COPY_RESIDUALS_TABLE,
                      CM_COPY_RI_NOISE_TABLE, CM_COPY_TI_NOISE_TABLE})
    w->SendCommand(command);
  EXPECT_EQ(FitLeftLim, 0);
  // With scans but without the noise fitted: not even the fit limits change.
  panetest::PaneScans setup;
  setup.left = setup.right = 0;
  Load(setup);
  w->SendCommand(CM_COPY_RI_NOISE_TABLE);
  w->SendCommand(CM_COPY_TI_NOISE_TABLE);
  EXPECT_EQ(FitLeftLim, 0);
  EXPECT_EQ(program.clipboard.changes, 0);
  EXPECT_TRUE(program.sounds.played.empty());
  EXPECT_TRUE(program.dialogs.asked().empty());
}

// The extrapolation plot of the boundary analysis in place of the panes: the data and fit tables
// copy its table, 1/sqrt(t) with the fitted lines and the plotted values of each fraction.
TEST_F(CopyCommands, DataAndFitTablesCopyTheExtrapolationWhileItsPlotIsShown) {
  Load();
  CWINPlot plot;
  pAnalysisPlot = &plot;
  bShowAnalysisPlot = 1;
  float x[4] = {0, 0.02f, 0.01f, 0};
  float line1[4] = {0, 3.0f, 3.5f, 4.0f}, line2[4] = {0, 5.0f, 5.25f, 5.5f};
  float values1[3] = {0, 3.1f, 3.4f}, values2[3] = {0, 4.9f, 5.3f};
  float* lines[3] = {nullptr, line1, line2};
  float* values[3] = {nullptr, values1, values2};
  const int savedFractions = nBoundaryFractions;
  nBoundaryFractions = 2, nExtrapTimes = 2;
  pExtrapX = x, ppExtrapLines = lines, ppExtrapValues = values;
  for (int command : {CM_COPY_DATA_TABLE, CM_COPY_FIT_DATA_TABLE}) {
    w->SendCommand(command);
    EXPECT_EQ(program.clipboard.text(),
              "0.02\t3\t5\t3.1\t4.9\n"
              "0.01\t3.5\t5.25\t3.4\t5.3\n"
              "0\t4\t5.5\t0\t0\n");
  }
  EXPECT_EQ(OkSounds(), 2);
  // The residual table stays the scans'.
  w->SendCommand(CM_COPY_RESIDUALS_TABLE);
  EXPECT_EQ(Cells(Rows(program.clipboard.text())[0]).size(), 6u);
  pExtrapX = nullptr, ppExtrapLines = nullptr, ppExtrapValues = nullptr;
  nBoundaryFractions = savedFractions, nExtrapTimes = 0;
  pAnalysisPlot = nullptr;
}

// ---- Screenshot -----------------------------------------------------------------------------------

TEST_F(CopyCommands, ScreenshotIsTheClientAreaAsShownAlsoInHelpModeAndByCtrlC) {
  Load();
  w->RenderClient();
  w->bHelpMode = 1;
  w->SendCommand(CM_COPY_SCREENSHOT);
  EXPECT_EQ(w->bHelpMode, 1) << "no help test";
  EXPECT_TRUE(program.dialogs.asked().empty());
  ASSERT_EQ(program.clipboard.changes, 1);
  const QImage shot = program.clipboard.image;
  EXPECT_EQ(shot.size(), QSize(1400, 1000));
  EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32),
            w->BackingImage().convertToFormat(QImage::Format_RGB32));
  EXPECT_GT(CountColor(shot, Color(ScanColor(1))), 100) << "the panes are in it";
  testkit::SaveImage(shot, "copy-screenshot-1400x1000.png");
  w->bHelpMode = 0;
  EXPECT_TRUE(w->TranslateAccelerator('C', platform::kAccelControl));
  EXPECT_EQ(program.clipboard.changes, 2);
}

// ---- Plots ----------------------------------------------------------------------------------------

struct Look {
  int style;
  platform::COLORREF color;
  bool operator==(const Look& o) const { return style == o.style && color == o.color; }
};
std::vector<Look> Looks(const CWINPlot* plot) {
  std::vector<Look> looks;
  for (int i = 0; i < plot->nCurves; ++i) looks.push_back({plot->GetCurveStyle(i), plot->GetCurveColor(i)});
  return looks;
}

// The size of a plot's picture: its own rectangle of the canvas, as large as the bound allows.
QSize ExpectedPictureSize(const CWINPlot* plot) {
  return PlotPictureRect(plot).size().toSize().scaled(kPlotPictureSize, Qt::KeepAspectRatio);
}

// The data plot's frame in its picture (the frame in canvas units, moved to the plot's own
// rectangle and scaled alike in x and y), a few pixels inside.
QRect DataFrameInPicture() {
  const QRectF own = PlotPictureRect(pDataPlot);
  const double s = ExpectedPictureSize(pDataPlot).height() / own.height();
  return QRect(QPoint(static_cast<int>((pDataPlot->nLeft - own.left()) * s) + 3,
                      static_cast<int>((pDataPlot->nTop - own.top()) * s) + 3),
               QPoint(static_cast<int>((pDataPlot->nRight - own.left()) * s) - 3,
                      static_cast<int>((pDataPlot->nBottom - own.top()) * s) - 3));
}

TEST_F(CopyCommands, DataPlotInBlackLinesLeavesThePaneInItsColoursAndSymbols) {
  Load();
  const std::vector<Look> before = Looks(pDataPlot);
  const std::vector<Look> residualsBefore = Looks(pResidualPlot);
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDYES);
  std::vector<platform::Primitive> recorded;
  pDataPlot->pDrawLog = &recorded;
  w->SendCommand(CM_COPY_DATA_PLOT);
  pDataPlot->pDrawLog = nullptr;
  ASSERT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "Copy Data Plot to Clipboard");
  EXPECT_EQ(program.dialogs.asked()[0].text, "connect data points with lines?");
  EXPECT_EQ(program.dialogs.asked()[1].caption, "Copy Data Plot to Clipboard");
  EXPECT_EQ(program.dialogs.asked()[1].text, "Paint Black and White?");
  EXPECT_EQ(program.dialogs.asked()[1].message.buttons, platform::Buttons::YesNo);

  const QImage picture = program.clipboard.image;
  ASSERT_EQ(picture.size(), ExpectedPictureSize(pDataPlot));
  testkit::SaveImage(picture, "copy-data-plot-black-lines.png");
  const QRect frame = DataFrameInPicture();
  for (int k = 1; k <= nScans; ++k) EXPECT_EQ(CountColor(picture, Color(ScanColor(k)), frame), 0) << k;
  EXPECT_GT(CountColor(picture, Qt::black, frame), 500);
  // The picture's recording drew lines and no symbols; the pane's recording afterwards symbols in
  // the scan colours.
  auto count = [&](platform::Primitive::Kind kind, QColor color, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from; i < to; ++i) n += recorded[i].kind == kind && recorded[i].color == color;
    return n;
  };
  std::size_t split = 0;  // the second recording starts with its first ellipse's recording
  for (std::size_t i = 0; i < recorded.size() && !split; ++i)
    if (recorded[i].kind == platform::Primitive::Kind::Ellipse) split = i;
  ASSERT_GT(split, 0u);
  EXPECT_GT(count(platform::Primitive::Kind::Line, Qt::black, 0, split), 100);
  EXPECT_GT(count(platform::Primitive::Kind::Ellipse, Color(ScanColor(1)), split, recorded.size()), 100);

  EXPECT_TRUE(Looks(pDataPlot) == before);
  EXPECT_TRUE(Looks(pResidualPlot) == residualsBefore);
  const QImage pane = w->RenderClient();
  testkit::SaveImage(pane, "copy-data-plot-pane-afterwards.png");
  EXPECT_GT(CountColor(pane, Color(ScanColor(1)), QRect(0, 0, 1400, 475)), 100);
}

TEST_F(CopyCommands, DataPlotCopyGivesEveryCurveTheStyleItHadBefore) {
  // Lines chosen by the user, fluorescence data, and more than 50 interference scans are drawn as
  // lines; the copy leaves them so whatever it is asked.
  struct Case {
    const char* what;
    char type;
    int scans;
    bool userLines;
  } cases[] = {{"symbols", 'R', 3, false},
               {"user's lines", 'R', 3, true},
               {"fluorescence", 'F', 3, false},
               {"51 interference scans", 'P', 51, false}};
  for (const Case& c : cases) {
    for (int lines : {platform::IDYES, platform::IDNO}) {
      SCOPED_TRACE(std::string(c.what) + (lines == platform::IDYES ? ", lines" : ", no lines"));
      panetest::PaneScans setup;
      setup.type = c.type;
      setup.scans = c.scans;
      Load(setup);
      if (c.userLines) {
        program.dialogs.answerPrompt("-1");
        w->SendCommand(CM_DATA_MARK_SIZE);
        ASSERT_EQ(pDataPlot->GetCurveStyle(0), -1);
      }
      const std::vector<Look> before = Looks(pDataPlot);
      program.dialogs.answerMessage(lines).answerMessage(platform::IDNO);
      w->SendCommand(CM_COPY_DATA_PLOT);
      EXPECT_TRUE(Looks(pDataPlot) == before);
      EXPECT_TRUE(program.dialogs.allAnswersUsed());
      bDataLines = 0;
    }
  }
}

TEST_F(CopyCommands, DataPlotInColourWithSymbolsWhenBothAnswersAreNo) {
  Load();
  program.dialogs.answerMessage(platform::IDNO).answerMessage(platform::IDNO);
  w->SendCommand(CM_COPY_DATA_PLOT);
  const QRect frame = DataFrameInPicture();
  for (int k = 1; k <= nScans; ++k)
    EXPECT_GT(CountColor(program.clipboard.image, Color(ScanColor(k)), frame), 50) << k;
}

TEST_F(CopyCommands, ResidualsPlotInBlackThenThePaneInColourAgain) {
  panetest::PaneScans setup;
  setup.residual = [](int k, int j) { return 0.002f * static_cast<float>(k) * ((j % 7) - 3); };
  Load(setup);
  UpdateResidualPlot(true);
  program.dialogs.answerMessage(platform::IDYES);
  w->SendCommand(CM_COPY_RESIDUALS_PLOT);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "Copy Residuals Plot to Clipboard");
  EXPECT_EQ(program.dialogs.asked()[0].text, "Paint Black and White?");
  const QImage picture = program.clipboard.image;
  testkit::SaveImage(picture, "copy-residuals-plot-black.png");
  for (int k = 1; k <= nScans; ++k) EXPECT_EQ(CountColor(picture, Color(ScanColor(k))), 0) << k;
  EXPECT_GT(CountColor(picture, Qt::black), 1000);
  for (int k = 1; k <= nScans; ++k) EXPECT_EQ(pResidualPlot->GetCurveColor(k - 1), ScanColor(k));
  // The pane's own picture is in colour again.
  const QImage pane = testkit::RenderMetafile(*pResidualPlot->hMetaFile);
  EXPECT_GT(CountColor(pane, Color(ScanColor(2))), 100);
}

TEST_F(CopyCommands, HistogramIsCopiedOnlyWhileItsPaneIsShown) {
  panetest::PaneScans setup;
  setup.residual = [](int k, int j) { return 0.002f * static_cast<float>(k) * ((j % 7) - 3); };
  Load(setup);
  w->bHelpMode = 1;  // no help test
  w->SendCommand(CM_COPY_RESIDUALS_HISTOGRAM);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "Copy Residuals Histogram to Clipboard");
  EXPECT_EQ(program.dialogs.asked()[0].text, "sorry, needs to be switched on in Display menu first");
  EXPECT_EQ(program.dialogs.asked()[0].message.buttons, platform::Buttons::OK);
  EXPECT_EQ(program.clipboard.changes, 0);
  EXPECT_EQ(w->bHelpMode, 1);

  program.dialogs.answerMessage(platform::IDYES);
  w->bHelpMode = 0;
  w->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
  ASSERT_TRUE(bShowResidualHistogram);
  std::vector<platform::Primitive> recorded;
  pResidualHistPlot->pDrawLog = &recorded;
  w->SendCommand(CM_COPY_RESIDUALS_HISTOGRAM);
  pResidualHistPlot->pDrawLog = nullptr;
  EXPECT_EQ(program.clipboard.changes, 1);
  EXPECT_FALSE(recorded.empty()) << "rendered for the copy";
  EXPECT_FALSE(program.clipboard.svg.isEmpty());
  testkit::SaveImage(program.clipboard.image, "copy-residuals-histogram.png");
}

// ---- Distribution ---------------------------------------------------------------------------------

// A distribution as a Run leaves it, over five grid points: s 1..5 S with the molar mass of each
// point, the distribution and the second regularization, in its pane and rendered.
class CopyDistribution : public CopyCommands {
 protected:
  void SetUp() override {
    CopyCommands::SetUp();
    savedBoth_ = bRegShowBoth;
    savedFractions_ = nBoundaryFractions;
    savedMarkSize_ = nMarkSize;
  }
  void TearDown() override {
    Clear();
    bRegShowBoth = savedBoth_;
    nBoundaryFractions = savedFractions_;
    nMarkSize = savedMarkSize_;  // the 2-D display sets the symbol size
    CopyCommands::TearDown();
  }
  // No distribution, no model, nothing on the clipboard, no sound, no question.
  void Clear() {
    FreeContiModelArrays();
    for (std::uint8_t* flag : {&bMCDinS, &bCsff0, &bCsWithMsTable, &bDistPlotShowsM, &bLsGExtrapolation,
                               &bBoundaryAnalysis, &bDLSID, &bContinuousModel})
      *flag = 0;
    pSetGrid = nullptr, ppSetDistribution = nullptr, nSetsDone = 0;
    program.sounds.played.clear();
    program.dialogs.clear();
  }
  void MakeDistribution(std::uint8_t* model) {
    Load();
    bContinuousModel = 1;
    if (model) *model = 1;
    ASSERT_TRUE(AllocDistributionArrays(5));
    const float values[] = {0.5f, 1.25f, 2, 0.75f, 0.25f};
    for (int i = 1; i <= 5; ++i) {
      pMCDGrid[i] = static_cast<float>(i);
      pMCDGridAlt[i] = 10000.0f * static_cast<float>(i * i);
      pMCDValues[i] = values[i - 1];
      pMCDValues2[i] = 10 * values[i - 1];
    }
    MakeDistributionPlot();
    RedrawDistributionPlot();
  }

 private:
  std::uint8_t savedBoth_ = 0;
  int savedFractions_ = 20;
  int savedMarkSize_ = 8;
};

const char* const kOverS = "1\t0.5\n2\t1.25\n3\t2\n4\t0.75\n5\t0.25\n";
const char* const kOverM = "10000\t0.5\n40000\t1.25\n90000\t2\n160000\t0.75\n250000\t0.25\n";

// The table of the distribution by model and answers: the abscissa the values are a density of,
// the regularization chosen, and nothing at all for No to both.
TEST_F(CopyDistribution, TableByModelAndAnswers) {
  struct Case {
    const char* name;
    std::uint8_t* model;  // null: c(M), which has no flag of its own
    bool both;
    std::vector<int> answers;
    std::string table;  // empty: nothing copied
  } cases[] = {
      {"c(s)", &bMCDinS, false, {}, kOverS},
      {"c(M)", nullptr, false, {}, kOverM},
      {"D distribution", &bDLSID, false, {}, kOverM},
      {"boundary analysis", &bBoundaryAnalysis, false, {}, kOverS},
      {"c(s) with M(s) table shown over s", &bCsWithMsTable, false, {}, kOverS},
      {"both, Max Ent", &bMCDinS, true, {platform::IDYES}, kOverS},
      {"both, Tikhonov",
       &bMCDinS,
       true,
       {platform::IDNO, platform::IDYES},
       "1\t5\n2\t12.5\n3\t20\n4\t7.5\n5\t2.5\n"},
      {"both, neither", &bMCDinS, true, {platform::IDNO, platform::IDNO}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDistribution(c.model);
    bRegShowBoth = c.both;
    program.clipboard.setText("before");
    const int before = program.clipboard.changes;
    for (int a : c.answers) program.dialogs.answerMessage(a);
    ASSERT_TRUE(w->SendCommand(CM_COPY_DISTRIBUTION));
    ASSERT_EQ(program.dialogs.asked().size(), c.answers.size());
    for (std::size_t k = 0; k < c.answers.size(); ++k) {
      EXPECT_EQ(program.dialogs.asked()[k].caption, "");
      EXPECT_EQ(program.dialogs.asked()[k].text, k == 0 ? "Max Ent distribution?" : "Tikhonov distribution?");
    }
    if (c.table.empty()) {
      EXPECT_EQ(program.clipboard.changes, before);
      EXPECT_EQ(program.clipboard.text(), "before");
      EXPECT_TRUE(program.sounds.played.empty());
    } else {
      EXPECT_EQ(program.clipboard.text(), c.table);
      EXPECT_EQ(OkSounds(), 1);
    }
    Clear();
  }
}

// A c(s) shown as c(M) (command 589, or the M(s)-table model's result over M) holds densities per
// Da: they are listed against the molar mass of each point, never against s.
TEST_F(CopyDistribution, DistributionShownOverMolarMassIsListedAgainstIt) {
  MakeDistribution(&bMCDinS);
  PlotCsAsCM();
  ASSERT_TRUE(bDistPlotShowsM);
  std::vector<double> perDa(6);
  for (int i = 1; i <= 5; ++i) perDa[static_cast<std::size_t>(i)] = pMCDValues[i];
  w->SendCommand(CM_COPY_DISTRIBUTION);
  const std::vector<std::string> rows = Rows(program.clipboard.text());
  ASSERT_EQ(rows.size(), 5u);
  for (int i = 1; i <= 5; ++i) {
    const std::vector<std::string> cells = Cells(rows[static_cast<std::size_t>(i - 1)]);
    EXPECT_DOUBLE_EQ(std::stod(cells[0]), 10000.0 * i * i);
    EXPECT_NEAR(std::stod(cells[1]), perDa[static_cast<std::size_t>(i)],
                1e-5 * perDa[static_cast<std::size_t>(i)]);
  }
  Clear();
  MakeDistribution(&bCsWithMsTable);
  bDistPlotShowsM = 1;
  w->SendCommand(CM_COPY_DISTRIBUTION);
  EXPECT_EQ(program.clipboard.text(), kOverM);
}

// c(s, f/f0): Yes gives the six columns of its file (s, M, f/f0, D, Stokes radius, c) for every
// 2-D point, No the marginal c(s).
TEST_F(CopyDistribution, TwoDimensionalDistributionAsSixColumnsOrAsItsMarginal) {
  MakeDistribution(&bCsff0);
  nMCDsResolution2D = 4;
  ASSERT_TRUE(AllocTwoDimensionalArrays(4, 2));
  for (int j = 1; j <= 4; ++j) {
    pMCD2DS[j] = static_cast<float>(j);
    pMCD2DM[j] = 1000.0f * static_cast<float>(j);
    pMCD2DFf0[j] = j <= 2 ? 1.2f : 1.5f;
    pMCD2DD[j] = 1e-7f * static_cast<float>(j);
    pMCD2DRh[j] = 2.5f * static_cast<float>(j);
    pMCD2DValues[j] = 0.125f * static_cast<float>(j);
  }
  program.dialogs.answerMessage(platform::IDYES);
  w->SendCommand(CM_COPY_DISTRIBUTION);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "");
  EXPECT_EQ(program.dialogs.asked()[0].text, "2d distributions?");
  EXPECT_EQ(program.clipboard.text(),
            "1\t1000\t1.2\t1e-07\t2.5\t0.125\n"
            "2\t2000\t1.2\t2e-07\t5\t0.25\n"
            "3\t3000\t1.5\t3e-07\t7.5\t0.375\n"
            "4\t4000\t1.5\t4e-07\t10\t0.5\n");
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_COPY_DISTRIBUTION);
  EXPECT_EQ(program.clipboard.text(), kOverS);
  EXPECT_EQ(OkSounds(), 2);
  nMCDsResolution2D = 0;
}

// The ls-g*(s) extrapolation: Yes gives the distribution of every scan set over the grid, No the
// extrapolated distribution over its fractions.
TEST_F(CopyDistribution, ExtrapolationCopiesTheSetDistributionsOrTheExtrapolatedOne) {
  MakeDistribution(&bBoundaryAnalysis);
  bLsGExtrapolation = 1;
  ASSERT_TRUE(AllocSetDistributions(2, 5));
  for (int k = 1; k <= 5; ++k) {
    pSetGrid[k] = static_cast<float>(k);
    ppSetDistribution[1][k] = 0.1f * static_cast<float>(k);
    ppSetDistribution[2][k] = static_cast<float>(k);
  }
  nSetsDone = 2;
  nBoundaryFractions = 3;
  program.dialogs.answerMessage(platform::IDYES);
  w->SendCommand(CM_COPY_DISTRIBUTION);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "");
  EXPECT_EQ(program.dialogs.asked()[0].text, "ls-g*(s) distributions?");
  const std::string sets = "1\t0.1\t1\n2\t0.2\t2\n3\t0.3\t3\n4\t0.4\t4\n5\t0.5\t5\n";
  EXPECT_EQ(program.clipboard.text(), sets);
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_COPY_DISTRIBUTION);
  EXPECT_EQ(program.clipboard.text(), "1\t0.5\n2\t1.25\n3\t2\n");
  EXPECT_EQ(OkSounds(), 2);
  // The set distributions keep the size of the run that made them when the grid changes after it
  // (another model or data set): the copy reads no further.
  const int points = nMCDGridPoints;
  nMCDGridPoints = 50;
  program.dialogs.answerMessage(platform::IDYES);
  w->SendCommand(CM_COPY_DISTRIBUTION);
  nMCDGridPoints = points;
  EXPECT_EQ(program.clipboard.text(), sets);
  FreeSetDistributions();
}

// Without scans, or without a distribution model, nothing happens; unset fit limits become the
// meniscus and bottom, both applied, before the copy.
TEST_F(CopyDistribution, NeedsScansAndADistributionModelAndSetsUnsetFitLimits) {
  MakeDistribution(&bMCDinS);
  bContinuousModel = bMCDinS = 0;
  w->SendCommand(CM_COPY_DISTRIBUTION);
  w->SendCommand(CM_COPY_DISTRIBUTION_PLOT);
  EXPECT_EQ(program.clipboard.changes, 0);
  EXPECT_TRUE(program.sounds.played.empty());
  bContinuousModel = bMCDinS = 1;
  const int scans = nScans;
  nScans = 0;
  w->SendCommand(CM_COPY_DISTRIBUTION);
  nScans = scans;
  EXPECT_EQ(program.clipboard.changes, 0);

  panetest::PaneScans setup;
  setup.left = setup.right = 0;
  Load(setup);
  w->SendCommand(CM_COPY_DISTRIBUTION);
  EXPECT_EQ(program.clipboard.text(), kOverS);
  EXPECT_NEAR(FitLeftLim, 6.01f, 1e-5);
  EXPECT_NEAR(FitRightLim, 7.19f, 1e-5);
  EXPECT_LE(ppScanRadius[1][pnFitLastPoint[1]], FitRightLim);
  EXPECT_GT(ppScanRadius[1][pnFitLastPoint[1] + 1], FitRightLim);
}

// The prior of the regularization goes to the clipboard against its abscissa, rows over the grid,
// only while a prior is defined and in use with a distribution model; it answers no help mode.
TEST_F(CopyDistribution, PriorTableWhileAPriorIsDefinedAndInUse) {
  const std::uint8_t defined = bPriorDefined, used = bUsePriorProbabilities;
  MakeDistribution(&bMCDinS);
  const double prior[] = {0.01, 0.25, 1.5, 0.75, 0.01};
  for (int i = 1; i <= 5; ++i) {
    pMCDPriorAbscissa[i] = 0.5 * i;  // not the grid: the prior's own abscissa is listed
    pMCDPrior[i] = prior[i - 1];
  }
  struct Case {
    const char* name;
    std::uint8_t defined, used, continuous;
    const char* table;  // null: nothing copied
  } cases[] = {
      {"defined and used", 1, 1, 1, "0.5\t0.01\n1\t0.25\n1.5\t1.5\n2\t0.75\n2.5\t0.01\n"},
      {"not defined", 0, 1, 1, nullptr},
      {"not used", 1, 0, 1, nullptr},
      {"no distribution model", 1, 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bPriorDefined = c.defined, bUsePriorProbabilities = c.used, bContinuousModel = c.continuous;
    program.clipboard.setText("before");
    program.sounds.played.clear();
    w->bHelpMode = 1;
    ASSERT_TRUE(w->SendCommand(CM_COPY_PRIOR_TABLE));
    EXPECT_EQ(w->bHelpMode, 1) << "no help test";
    w->bHelpMode = 0;
    EXPECT_TRUE(program.dialogs.asked().empty());
    EXPECT_EQ(program.clipboard.text(), c.table ? c.table : "before");
    EXPECT_EQ(OkSounds(), c.table ? 1 : 0);
  }
  bPriorDefined = defined, bUsePriorProbabilities = used;
  EXPECT_TRUE(w->IsMenuItemEnabled(CM_COPY_PRIOR_TABLE));
}

// The plot picture is the pane's current picture, not rendered again, with the ok sound.
// The smallest rectangle that holds every pixel that is not white.
QRect InkRect(const QImage& image) {
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) ink = ink.united(QRect(x, y, 1, 1));
  return ink;
}

// The distribution pane is a band at the bottom of the window; its copy is that plot at its own
// extent (frame, ticks and titles fill the picture), in the pane's mapping, whatever the window's
// size, and the pane is not rendered again for it.
TEST_F(CopyDistribution, PlotIsCopiedAtItsOwnExtent) {
  for (const QSize client : {QSize(1000, 720), QSize(1600, 1000)}) {
    SCOPED_TRACE(client.width());
    w->SetClientSize(client.width(), client.height());
    program.clipboard.changes = 0;
    program.sounds.played.clear();
    MakeDistribution(&bMCDinS);
    std::vector<platform::Primitive> recorded;
    pDistributionPlot->pDrawLog = &recorded;
    w->SendCommand(CM_COPY_DISTRIBUTION_PLOT);
    pDistributionPlot->pDrawLog = nullptr;
    EXPECT_TRUE(recorded.empty()) << "not rendered again";
    ASSERT_EQ(program.clipboard.changes, 1);
    EXPECT_FALSE(program.clipboard.svg.isEmpty());
    EXPECT_EQ(OkSounds(), 1);
    const QImage picture = program.clipboard.image.convertToFormat(QImage::Format_RGB32);
    testkit::SaveImage(picture, "copy-distribution-plot-" + std::to_string(client.width()) + ".png");
    EXPECT_LE(picture.width(), 1300);
    EXPECT_LE(picture.height(), 900);
    EXPECT_TRUE(picture.width() == 1300 || picture.height() == 900) << "as large as the bound allows";
    const QRect ink = InkRect(picture);
    // Every text whole: the x title below the tick labels is the lowest thing drawn, and a margin of
    // white stays on every side, so nothing is cut by the picture's edges.
    EXPECT_TRUE(QRect(1, 1, picture.width() - 2, picture.height() - 2).contains(ink))
        << "ink " << ink.left() << "," << ink.top() << " - " << ink.right() << "," << ink.bottom() << " in "
        << picture.width() << " x " << picture.height();
    EXPECT_GT(ink.bottom(),
              static_cast<int>((pDistributionPlot->nBottom - PlotPictureRect(pDistributionPlot).top()) *
                               picture.width() / PlotPictureRect(pDistributionPlot).width()) +
                  30)
        << "the x title lies well below the frame";
    EXPECT_GE(static_cast<double>(ink.width()) * ink.height(), 0.8 * picture.width() * picture.height())
        << "drawn " << ink.width() << " x " << ink.height() << " of " << picture.width() << " x "
        << picture.height();
    // The frame spans the picture in the plot's own mapping, scaled alike in x and y: the peak at
    // 3 S, 2 sits where the frame's corners put it.
    const QRectF own = PlotPictureRect(pDistributionPlot);
    const double scale = picture.width() / own.width();
    EXPECT_NEAR(picture.height() / own.height(), scale, 0.01);
    const int x = static_cast<int>((pDistributionPlot->MapX(3) - own.left()) * scale);
    const int y = static_cast<int>((pDistributionPlot->MapY(2) - own.top()) * scale);
    int dark = 0;
    for (int py = y - 3; py <= y + 3; ++py)
      for (int px = x - 3; px <= x + 3; ++px) dark += qGray(picture.pixel(px, py)) < 100;
    EXPECT_GT(dark, 0);
    Clear();
  }
}

}  // namespace
