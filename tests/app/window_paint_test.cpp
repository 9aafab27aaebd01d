// Painting the main window on the screen and on paper: the marker lines of the data pane at two
// exact client sizes, the cursor line and rubber band that undo themselves, the order and the
// conditions of what Paint draws, the pane repaints, the Fenk build, the printed page, and the
// status texts of long computations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "app/globals.h"
#include "app/marker_lines.h"
#include "app/status_texts.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/dialog_host.h"
#include "platform/core/gui_thread.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/legible_colors.h"
#include "plot/scan_colors.h"
#include "plot/screen_button.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/canvas_map.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/plot/pane_scans.h"
#include "tests/plot/plot_test_util.h"
#include "tests/testkit/main_window.h"

namespace {

using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;
using Prims = std::vector<platform::Primitive>;

// The marker lines as drawn: each colour's ink, dark enough in its hue to show on white (the
// meniscus red, the bottom blue and the reference magenta have that contrast already; the fit
// limits' green and the bounds' grey are darkened).
QColor Ink(platform::COLORREF c) { return platform::ColorFromRef(MarkerInk(c)); }
const QColor kRed = Ink(crMeniscusMarker), kBlue = Ink(crBottomMarker), kGreen = Ink(crFitLimitMarker),
             kGrey = Ink(crBoundMarker), kMagenta = Ink(crRefMeniscusMarker);
const QColor kWhite(255, 255, 255), kBlack(0, 0, 0);

// The vertical lines of a log in one colour, by their x.
std::vector<int> LinesOf(const Prims& log, QColor colour, Origin origin = Origin::Paint) {
  std::vector<int> xs;
  for (const auto& p : log)
    if (p.kind == Kind::Line && p.color == colour && p.origin == origin && p.points[0].x() == p.points[1].x())
      xs.push_back(static_cast<int>(p.points[0].x()));
  return xs;
}

int Pictures(const Prims& log, const std::string& name) {
  int n = 0;
  for (const auto& p : log) n += p.kind == Kind::Picture && p.text == name;
  return n;
}

bool Contains(const std::vector<int>& xs, int x) { return std::find(xs.begin(), xs.end(), x) != xs.end(); }

class WindowPaint : public panetest::PaneWindowTest {
 protected:
  // Three absorbance scans with their fits, meniscus 6.0, bottom 7.2, limits 6.05 / 7.15, bounds
  // 5.95, 6.04, 7.16, 7.25.
  void Load() {
    panetest::PaneScans setup;
    setup.residual = [](int k, int j) { return 0.004f * std::sin(0.9f * j + k); };
    PaneWindowTest::Load(setup);
    MINMENISCUS = 5.95f, MAXMENISCUS = 6.04f, MINBOTTOM = 7.16f, MAXBOTTOM = 7.25f;
    bFitAvailable = 1;
  }
  int X(float v) { return MarkerPixelX(*pDataPlot, v, w->fClientWidth); }
};

// ---- Marker lines -------------------------------------------------------------------------------

TEST_F(WindowPaint, MarkerLinesAtBothClientSizes) {
  Load();
  for (QSize size : {QSize(1400, 1000), QSize(700, 500)}) {
    w->SetClientSize(size.width(), size.height());
    w->RenderClient();
    const int W = size.width();
    // The line's x from the data plot's mapping, and its rows over the data pane.
    const float v = 6.5f;
    const int x =
        static_cast<int>(std::floor(std::trunc(pDataPlot->xScale * v + pDataPlot->xOffset) * W / 1400.0));
    ASSERT_EQ(X(v), x);
    // The pane's rows on the canvas below the band.
    const int top = canvasmap::PixelY(*w, 50), bottom = canvasmap::PixelY(*w, 475);
    w->DrawMarkerLine(x, platform::RGB(255, 0, 255), 1);
    QImage img = w->RenderClient();
    for (int y = top; y < bottom; ++y) ASSERT_EQ(img.pixelColor(x, y), kMagenta) << y;
    EXPECT_NE(img.pixelColor(x, top - 1), kMagenta);
    EXPECT_NE(img.pixelColor(x, bottom + 1), kMagenta);
    EXPECT_NE(img.pixelColor(x + 1, (top + bottom) / 2), kMagenta);

    // 30 dashes leave the lowest 2L of the pane empty; one dash is solid; none draws nothing.
    const int xd = X(6.8f);
    const double L = 425.0 / 61;
    w->DrawDashedMarkerLine(xd, platform::RGB(255, 0, 255), 30, 1);
    img = w->RenderClient();
    const int lastDashEnd = canvasmap::PixelY(*w, 50 + 59 * L);
    EXPECT_EQ(img.pixelColor(xd, top), kMagenta);
    EXPECT_EQ(img.pixelColor(xd, lastDashEnd - 1), kMagenta);
    for (int y = lastDashEnd; y < bottom; ++y) EXPECT_NE(img.pixelColor(xd, y), kMagenta) << y;
    int gaps = 0;
    for (int y = top + 1; y < lastDashEnd; ++y)
      gaps += img.pixelColor(xd, y) != kMagenta && img.pixelColor(xd, y - 1) == kMagenta;
    EXPECT_EQ(gaps, 29);
    const int x1 = X(6.9f), x0 = X(7.0f);
    w->DrawDashedMarkerLine(x1, platform::RGB(255, 0, 255), 1, 1);
    w->DrawDashedMarkerLine(x0, platform::RGB(255, 0, 255), 0, 1);
    img = w->RenderClient();
    for (int y = top; y < bottom; ++y) ASSERT_EQ(img.pixelColor(x1, y), kMagenta) << y;
    for (int y = top; y < bottom; ++y) ASSERT_NE(img.pixelColor(x0, y), kMagenta) << y;
  }
}

TEST_F(WindowPaint, CursorLineAndRubberBandUndoThemselves) {
  Load();
  for (QSize size : {QSize(1400, 1000), QSize(700, 500)}) {
    w->SetClientSize(size.width(), size.height());
    nCursorLineX = 0;  // the picture of the other size is gone, and its cursor line with it
    const QImage before = w->RenderClient();
    const int x = X(6.3f);
    w->MoveCursorLine(x, true, 1);
    const QImage drawn = w->RenderClient();
    EXPECT_NE(drawn, before);
    EXPECT_EQ(nCursorLineX, x);
    w->MoveCursorLine(x, true, 1);  // the second call erases the first and draws again
    EXPECT_EQ(w->RenderClient(), drawn);
    w->MoveCursorLine(0, true, 1);  // only erases
    EXPECT_EQ(w->RenderClient(), before);
    EXPECT_EQ(nCursorLineX, 0);
    w->MoveCursorLine(x, false, 1);
    w->MoveCursorLine(x, false, 1);  // drawn twice without erasing: inverted twice
    EXPECT_EQ(w->RenderClient(), before);

    w->DrawRubberBand(100, 100, 300, 250);
    EXPECT_EQ(w->RenderClient(), before) << "no band while none is active";
    w->bBandActive = 1;
    w->DrawRubberBand(100, 100, 300, 250);
    EXPECT_NE(w->RenderClient(), before);
    w->DrawRubberBand(100, 100, 300, 250);
    EXPECT_EQ(w->RenderClient(), before);
    w->bBandActive = 0;
  }
}

// ---- Paint ------------------------------------------------------------------------------------

TEST_F(WindowPaint, APaintWithoutEraseBecomesOneErasingPaintThatDraws) {
  Load();
  w->RenderClient();
  std::vector<platform::FrameWindow::PaintCall> paints;
  Prims log;
  w->SetPaintLog(&paints);
  w->SetDrawLog(&log);
  w->Invalidate(false, QRect(0, 0, 100, 100));
  w->RenderClient();
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_FALSE(paints[0].erase);
  EXPECT_TRUE(paints[1].erase);
  EXPECT_EQ(paints[1].rect, QRect(0, 0, 1400, 1000));
  EXPECT_EQ(Pictures(log, "data plot"), 1);
}

TEST_F(WindowPaint, NothingIsDrawnWhileBusyOrPromptedOrWithoutAnyPlot) {
  Prims log;
  w->SetDrawLog(&log);
  w->Invalidate();
  w->RenderClient();
  EXPECT_TRUE(log.empty()) << "no plot";
  Load();
  std::atomic<std::uint8_t>* runFit[] = {&w->bRunActive, &w->bFitActive};
  for (auto* flag : runFit) {
    log.clear();
    flag->store(1);
    w->Invalidate();
    w->RenderClient();
    flag->store(0);
    EXPECT_TRUE(log.empty());
  }
  for (std::uint8_t* flag : {&w->bPromptOpen, &bLoadingScans}) {
    log.clear();
    *flag = 1;
    w->Invalidate();
    w->RenderClient();
    *flag = 0;
    EXPECT_TRUE(log.empty());
  }
  w->bPaintSkippedForPrompt = 0;
}

TEST_F(WindowPaint, DataPaneShowsMarkersFitsNoiseAndInitialDataInTheirColours) {
  Load();
  // Time-invariant noise and an initial-data scan over the data.
  blocalFitTimeIndepNoise = 1;
  for (int j = 1; j <= nGridPoints; ++j) pTINoise[j] = 0.3f + 0.05f * std::sin(20.0f * pGridRadius[j]);
  float initR[6] = {0, 6.1f, 6.3f, 6.5f, 6.7f, 6.9f}, initS[6] = {0, 0.7f, 0.72f, 0.74f, 0.76f, 0.78f};
  pInitScanRadius = initR;
  pInitScanSignal = initS;
  nInitScanPoints = 5;
  bExperimentalInitialDistribution = 1;
  Prims log;
  w->SetDrawLog(&log);
  const QImage img = w->RenderClient();
  testkit::SaveImage(img, "window-paint-1400x1000.png");
  pInitScanRadius = pInitScanSignal = nullptr;
  nInitScanPoints = 0;
  EXPECT_EQ(LinesOf(log, kRed), std::vector<int>{X(6.0f)});
  EXPECT_EQ(LinesOf(log, kBlue), std::vector<int>{X(7.2f)});
  EXPECT_EQ(LinesOf(log, kGreen), (std::vector<int>{X(6.05f), X(7.15f)}));
  std::vector<int> bounds = LinesOf(log, kGrey);
  for (float b : {5.95f, 6.04f, 7.16f, 7.25f})
    EXPECT_EQ(std::count(bounds.begin(), bounds.end(), X(b)), 30) << b;
  EXPECT_EQ(blocalVaryMeniscusWarned, 1) << "all four bounds are set";
  EXPECT_EQ(Pictures(log, "fitted curve"), 3);
  EXPECT_EQ(Pictures(log, "time-invariant noise"), 1);
  EXPECT_EQ(Pictures(log, "initial data"), 1);
  // Over the replayed data plot, in this order: markers, fits, noise, initial data; then the
  // residual plot.
  std::vector<std::string> order;
  for (const auto& p : log)
    if (p.kind == Kind::Picture && (order.empty() || order.back() != p.text)) order.push_back(p.text);
  EXPECT_EQ(order, (std::vector<std::string>{"data plot", "fitted curve", "time-invariant noise",
                                             "initial data", "residual plot"}));
  // The pixels: the meniscus red, the bottom blue, the limits green over the data pane; inside the
  // frame the noise black and the initial data in the curve ink of green (legible on white).
  const int mid = 300;
  EXPECT_EQ(img.pixelColor(X(6.0f), mid), kRed);
  EXPECT_EQ(img.pixelColor(X(7.2f), mid), kBlue);
  EXPECT_EQ(img.pixelColor(X(6.05f), mid), kGreen);
  int blackPixels = 0, greenPixels = 0;
  for (int y = 60; y < 470; ++y)
    for (int x = X(6.3f); x < X(6.9f); ++x) {
      blackPixels += img.pixelColor(x, y) == kBlack;
      greenPixels += img.pixelColor(x, y) == platform::ColorFromRef(CurveInk(platform::RGB(0, 255, 0)));
    }
  EXPECT_GT(blackPixels, 100);
  EXPECT_GT(greenPixels, 100);
}

TEST_F(WindowPaint, FittedCurvesAreLinesInTheirScansColours) {
  Load();
  Prims overlays;
  pDataPlot->pDrawLog = &overlays;
  w->RenderClient();
  pDataPlot->pDrawLog = nullptr;
  // Each fitted curve is one joined line in the colour of its scan in time order.
  for (int k = 1; k <= 3; ++k) {
    int segments = 0;
    for (const auto& p : overlays)
      segments += p.kind == Kind::Line && p.color == platform::ColorFromRef(ScanColor(k));
    EXPECT_GT(segments, 100) << "scan " << k;
  }
  for (const auto& p : overlays) EXPECT_NE(p.kind, Kind::Ellipse) << "lines, no markers";
}

TEST_F(WindowPaint, LightScatteringDataAndPlacementsHideTheirMarkers) {
  Load();
  bDLSData = 1;
  Prims log;
  w->SetDrawLog(&log);
  w->RenderClient();
  EXPECT_TRUE(LinesOf(log, kRed).empty());
  EXPECT_TRUE(LinesOf(log, kBlue).empty());
  EXPECT_TRUE(LinesOf(log, kGrey).empty());
  EXPECT_EQ(LinesOf(log, kGreen).size(), 2u);
  bDLSData = 0;
  struct Case {
    std::uint8_t* flag;
    QColor hidden;
    std::size_t left;
  } cases[] = {{&bPlaceMeniscusBottom, kRed, 0}, {&bPlaceFitLimit, kGreen, 1}};
  for (const Case& c : cases) {
    log.clear();
    *c.flag = 1;
    w->Invalidate();
    w->RenderClient();
    *c.flag = 0;
    EXPECT_EQ(LinesOf(log, c.hidden).size(), c.left);
  }
  // A value of 0 is not set: no line.
  log.clear();
  Bottom = 0;
  MINMENISCUS = 0;
  w->Invalidate();
  w->RenderClient();
  EXPECT_TRUE(LinesOf(log, kBlue).empty());
  EXPECT_EQ(LinesOf(log, kGrey).size(), 90u) << "three bounds left";
  EXPECT_EQ(LinesOf(log, kRed).size(), 1u);
  // A shown cursor line is drawn inverted at the cursor's value.
  log.clear();
  bCursorShown = 1;
  xCursorValue = 6.6f;
  w->Invalidate();
  w->RenderClient();
  int inverted = 0;
  for (const auto& p : log)
    inverted += p.kind == Kind::Line && p.rop == platform::R2_NOT && p.points[0].x() == X(6.6f);
  EXPECT_EQ(inverted, 1);
}

// Every marker line as the window draws it, at the two common client sizes, shows on the white
// pane with a contrast of at least 3:1 and keeps the hue of its colour (the fit limits' green and
// the bounds' grey, 1.4:1 and 1.7:1 as given, are darkened).
TEST_F(WindowPaint, EveryMarkerLineShowsOnWhiteInItsHue) {
  Load();
  const double savedDiff = xBufMeniscusDiff;
  bBufferSedCorrection = bBufMeniscusDiff = 1;
  xBufMeniscusDiff = 0.03;
  const struct {
    const char* name;
    float value;
    platform::COLORREF colour;
  } lines[] = {
      {"meniscus", 6.0f, crMeniscusMarker},
      {"reference meniscus", 5.97f, crRefMeniscusMarker},
      {"bottom", 7.2f, crBottomMarker},
      {"left fit limit", 6.05f, crFitLimitMarker},
      {"right fit limit", 7.15f, crFitLimitMarker},
      {"lower meniscus bound", 5.95f, crBoundMarker},
  };
  for (const QSize size : {QSize(1000, 720), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    w->SetClientSize(size.width(), size.height());
    w->Invalidate();
    const QImage img = w->RenderClient().convertToFormat(QImage::Format_RGB32);
    testkit::SaveImage(
        img, "marker-lines-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png");
    // The first row inside the pane: every line and the first dash of a bound are drawn there.
    const int y = MarkerPixelY(nDataPlotTop, w->fClientHeight) + 1;
    for (const auto& line : lines) {
      SCOPED_TRACE(line.name);
      const QColor c = img.pixelColor(X(line.value), y);
      EXPECT_GE(ContrastOnWhite(platform::RGB(c.red(), c.green(), c.blue())), 3.0);
      const QColor given = platform::ColorFromRef(line.colour);
      const double k = std::max({c.red(), c.green(), c.blue()}) /
                       static_cast<double>(std::max({given.red(), given.green(), given.blue()}));
      EXPECT_LE(k, 1.0);
      EXPECT_NEAR(c.red(), k * given.red(), 2.0);
      EXPECT_NEAR(c.green(), k * given.green(), 2.0);
      EXPECT_NEAR(c.blue(), k * given.blue(), 2.0);
    }
  }
  xBufMeniscusDiff = savedDiff;
  bBufferSedCorrection = bBufMeniscusDiff = 0;
  w->SetClientSize(1400, 1000);
}

TEST_F(WindowPaint, PaneRepaintsDrawTheirOwnMarkers) {
  Load();
  bBufferSedCorrection = bBufMeniscusDiff = 1;
  w->RenderClient();
  Prims log;
  w->SetDrawLog(&log);
  w->RepaintMarkerLines();
  EXPECT_EQ(LinesOf(log, kRed, Origin::Direct).size(), 1u);
  EXPECT_EQ(LinesOf(log, kBlue, Origin::Direct).size(), 1u);
  EXPECT_EQ(LinesOf(log, kGreen, Origin::Direct).size(), 2u);
  EXPECT_EQ(LinesOf(log, kGrey, Origin::Direct).size(), 120u) << "four bounds of 30 dashes";
  EXPECT_TRUE(LinesOf(log, kMagenta, Origin::Direct).empty()) << "no reference meniscus";
  log.clear();
  w->RepaintDataPane();
  EXPECT_EQ(Pictures(log, "data plot"), 1);
  EXPECT_EQ(LinesOf(log, kMagenta, Origin::Direct).size(), 1u) << "the reference meniscus";
  EXPECT_TRUE(LinesOf(log, kGrey, Origin::Direct).empty()) << "no bounds";
  EXPECT_EQ(Pictures(log, "fitted curve"), 3);
  // Both at once, as the marker edits ask for.
  log.clear();
  w->RepaintDataPaneAndMarkers();
  EXPECT_EQ(Pictures(log, "data plot"), 1);
  EXPECT_EQ(LinesOf(log, kGrey, Origin::Direct).size(), 120u);
}

TEST_F(WindowPaint, ButtonsAreShownOverThePanesButNotOverASidePlot) {
  Load();
  pConfirmButton = new CScreenButton();
  pConfirmButton->SetRect(200, 400, 230, 600);
  pConfirmButton->Render();
  Prims log;
  w->SetDrawLog(&log);
  w->RenderClient();
  EXPECT_EQ(Pictures(log, "button"), 1);
  log.clear();
  w->SendCommand(CM_SHOW_TEMPERATURE_PLOT);
  w->RenderClient();
  EXPECT_EQ(Pictures(log, "side plot"), 1);
  EXPECT_EQ(Pictures(log, "button"), 0);
}

TEST_F(WindowPaint, PriorIsDrawnDashedOverTheDistributionScaledToItsHeight) {
  Load();
  bContinuousModel = 1;
  const int n = 20;
  std::vector<float> s(n), c(n);
  for (int i = 0; i < n; ++i) s[i] = 1.0f + i, c[i] = std::exp(-0.1f * (i - 8) * (i - 8));
  auto curve = plottest::MakeCurve(s, c);
  pDistributionPlot = new CWINPlot();
  pDistributionPlot->SetPlotRect(630, 75, 950, 975);
  pDistributionPlot->AddCurve(&curve->curve);
  pDistributionPlot->MakeMetaFile();
  double* prior = new double[n + 1]();
  double* abscissa = new double[n + 1]();
  for (int i = 1; i <= n; ++i) prior[i] = 0.01 * (1 + (i == 5)), abscissa[i] = i;
  pMCDPrior = prior;
  pMCDPriorAbscissa = abscissa;
  const int savedPoints = nMCDGridPoints;
  nMCDGridPoints = n;
  bUsePriorProbabilities = 1;
  Prims log, overlay;
  w->SetDrawLog(&log);
  pDistributionPlot->pDrawLog = &overlay;
  w->RenderClient();
  EXPECT_EQ(Pictures(log, "distribution plot"), 1);
  EXPECT_EQ(Pictures(log, "prior"), 1);
  // Its largest value reaches the distribution's yMax; it is drawn in light red (its curve ink).
  double top = 1e9;
  int red = 0;
  for (const auto& p : overlay) {
    if (p.color != platform::ColorFromRef(CurveInk(platform::RGB(255, 100, 100)))) continue;
    ++red;
    for (const QPointF& q : p.points) top = std::min(top, q.y());
  }
  EXPECT_GT(red, 0);
  EXPECT_NEAR(top, pDistributionPlot->MapY(pDistributionPlot->yMax), 1.5);
  EXPECT_DOUBLE_EQ(prior[5], 0.02) << "the prior itself is not scaled";
  // All zero: not drawn.
  for (int i = 1; i <= n; ++i) prior[i] = 0;
  log.clear();
  w->Invalidate();
  w->RenderClient();
  EXPECT_EQ(Pictures(log, "distribution plot"), 1);
  EXPECT_EQ(Pictures(log, "prior"), 0);
  // The f(M) scaling law's calibration hides the distribution pane.
  bCalibrationScreen = 1;
  log.clear();
  w->Invalidate();
  w->RenderClient();
  bCalibrationScreen = 0;
  EXPECT_EQ(Pictures(log, "data plot"), 1);
  EXPECT_EQ(Pictures(log, "distribution plot"), 0);
  pDistributionPlot->pDrawLog = nullptr;
  pMCDPrior = pMCDPriorAbscissa = nullptr;
  nMCDGridPoints = savedPoints;
  delete[] prior;
  delete[] abscissa;
}

TEST_F(WindowPaint, RealtimeStatusLinesAtTheirLogicalPositions) {
  Load();
  bRealtimeUpdate = 1;
  szRealtimeStatus = "waiting for new scans";
  szRealtimeTimes = "last scan 12:00";
  Prims log;
  w->SetDrawLog(&log);
  w->RenderClient();
  const platform::Primitive* status = plottest::FindText(log, szRealtimeStatus);
  const platform::Primitive* times = plottest::FindText(log, szRealtimeTimes);
  ASSERT_TRUE(status && times);
  EXPECT_EQ(status->points[0], QPointF(500, 30));
  EXPECT_EQ(times->points[0], QPointF(500, 50));
  szRealtimeStatus.clear();
  szRealtimeTimes.clear();
}

TEST(WindowPaintFenk, OnlyTheFenkPlotsAndItsThreeTexts) {
  testkit::TestProgram program(BuildMode::Fenk);
  TXLAWindow& w = program.Start();
  w.SetClientSize(1400, 1000);
  panetest::PaneScans setup;
  panetest::InstallPaneScans(setup);
  pConfirmButton = new CScreenButton();
  pConfirmButton->Render();
  szFenkTeqConstText = "teq constant speed: 30 h";
  szFenkTeqText = "teq Fenk: 12 h";
  szFenkInitialText = "initial condition: uniform";
  Prims log;
  w.SetDrawLog(&log);
  w.Invalidate();
  w.RenderClient();
  const char* texts[] = {"teq constant speed: 30 h", "teq Fenk: 12 h", "initial condition: uniform"};
  const int rows[] = {10, 35, 60};
  // In their order, right-aligned in the top right corner inside the plot's frame: clear of every
  // tick label and axis title of the plot (drawn into the same log, in the same logical units).
  ASSERT_NE(pApproachEqPlot, nullptr);
  std::vector<QRectF> plotTexts;
  for (const auto& p : log)
    if (p.kind == Kind::Text && p.origin == platform::Primitive::Origin::Other) plotTexts.push_back(p.bounds);
  ASSERT_FALSE(plotTexts.empty());
  for (int k = 0; k < 3; ++k) {
    const platform::Primitive* t = plottest::FindText(log, texts[k]);
    ASSERT_NE(t, nullptr) << texts[k];
    EXPECT_EQ(t->points[0], QPointF(pApproachEqPlot->nRight - 10, pApproachEqPlot->nTop + rows[k]));
    EXPECT_LE(t->bounds.right(), pApproachEqPlot->nRight);
    for (const QRectF& other : plotTexts) EXPECT_FALSE(t->bounds.intersects(other)) << texts[k];
  }
  // The Fenk plots' own drawing is recorded into their pictures (origin Other); the window draws no
  // line itself, and no picture but the Fenk plots.
  int approachPlots = 0;
  for (const auto& p : log) {
    if (p.origin == platform::Primitive::Origin::Paint) {
      EXPECT_NE(p.kind, Kind::Line) << "no marker lines";
    }
    if (p.kind == Kind::Picture) {
      EXPECT_TRUE(p.text == "approach plot" || p.text == "side inset plot")
          << "no panes, no buttons: " << p.text;
      approachPlots += p.text == "approach plot";
    }
  }
  EXPECT_EQ(approachPlots, 1);
  szFenkTeqConstText.clear();
  szFenkTeqText.clear();
  szFenkInitialText.clear();
  delete pConfirmButton;
  pConfirmButton = nullptr;
  w.SetDrawLog(nullptr);
  program.Stop();
  panetest::ResetPanes();
}

// ---- Printing ---------------------------------------------------------------------------------

TEST_F(WindowPaint, PrintedPageShowsTheScansInBlackAndTheMarkersInThePagesPen) {
  Load();
  bCursorShown = 1;
  xCursorValue = 6.6f;
  const QImage screenBefore = w->RenderClient();
  testkit::PrintCapture capture;
  program.dialogs.answerPrintToPdf(program.file("page.pdf"));
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_PRINT);
  ASSERT_EQ(capture.pages().size(), 1u);
  const auto& page = capture.pages()[0];
  testkit::SaveImage(page.image, "printed-page.png");
  const testkit::Asked& question = program.dialogs.asked().back();
  EXPECT_EQ(question.caption, "Printing");
  EXPECT_EQ(question.text, "print with last best-fit information?");
  // Marker lines with the page's pen (black), none inverted: no cursor line.
  std::vector<int> black;
  for (const auto& p : page.log) {
    EXPECT_NE(p.rop, platform::R2_NOT);
    if (p.kind == Kind::Line && p.color == kBlack) black.push_back(static_cast<int>(p.points[0].x()));
  }
  for (float v : {6.0f, 7.2f, 6.05f, 7.15f}) EXPECT_TRUE(Contains(black, X(v))) << v;
  EXPECT_FALSE(Contains(black, X(6.6f))) << "the cursor line is not printed";
  // No scan colour on the page.
  std::set<QRgb> scanColours;
  for (int k = 1; k <= nScans; ++k) {
    const QColor c = platform::ColorFromRef(ScanColor(k));
    scanColours.insert(c.rgb());
  }
  int coloured = 0, dark = 0;
  for (int y = 0; y < page.image.height(); ++y)
    for (int x = 0; x < page.image.width(); ++x) {
      coloured += scanColours.count(page.image.pixel(x, y)) != 0;
      dark += page.image.pixelColor(x, y) == kBlack;
    }
  EXPECT_EQ(coloured, 0);
  EXPECT_GT(dark, 1000);
  // The screen shows the scan colours again.
  EXPECT_EQ(pDataPlot->GetCurveColor(0), ScanColor(1));
  w->Invalidate();
  const QImage screen = w->RenderClient();
  int onScreen = 0;
  for (int y = 50; y < 475; ++y)
    for (int x = 104; x < 1364; ++x) onScreen += scanColours.count(screen.pixel(x, y)) != 0;
  EXPECT_GT(onScreen, 100);
}

TEST_F(WindowPaint, TheScreenPaintedWhileThePrintQuestionIsOpenWaitsForTheAnswer) {
  Load();
  w->RenderClient();
  // A modal box lets the window paint while it is open: this host paints the screen once when the
  // question comes, then answers from the script.
  struct PaintingHost final : platform::DialogHost {
    PaintingHost(platform::DialogHost& inner, TXLAWindow& window) : inner(inner), window(window) {}
    int messageBox(const platform::MessageRequest& request) override {
      if (!painted) {
        painted = true;
        window.SetDrawLog(&screen);
        window.Invalidate();
        window.RenderClient();
        window.SetDrawLog(nullptr);
      }
      return inner.messageBox(request);
    }
    std::optional<std::string> prompt(const platform::PromptRequest& r) override { return inner.prompt(r); }
    platform::FileDialogResult fileDialog(const platform::FileDialogRequest& r) override {
      return inner.fileDialog(r);
    }
    platform::PrintDialogResult printDialog(const platform::PrintDialogRequest& r) override {
      return inner.printDialog(r);
    }
    int paramDialog(platform::ParamDialog& d) override { return inner.paramDialog(d); }
    void beep() override { inner.beep(); }
    platform::DialogHost& inner;
    TXLAWindow& window;
    bool painted = false;
    Prims screen;
  } host(program.dialogs, *w);
  testkit::PrintCapture capture;
  program.dialogs.answerPrintToPdf(program.file("page.pdf"));
  program.dialogs.answerMessage(platform::IDNO);
  platform::DialogHost* previous = platform::setDialogHost(&host);
  w->SendCommand(CM_PRINT);
  platform::setDialogHost(previous);
  ASSERT_TRUE(host.painted);
  EXPECT_TRUE(host.screen.empty()) << "nothing drawn on the screen meanwhile";
  EXPECT_EQ(program.dialogs.countContaining("print with last best-fit information?"), 1) << "asked once";
  EXPECT_EQ(capture.pages().size(), 1u);
  // After the answer the screen shows the panes again.
  Prims log;
  w->SetDrawLog(&log);
  w->RenderClient();
  EXPECT_EQ(Pictures(log, "data plot"), 1);
}

// ---- Status texts -----------------------------------------------------------------------------

TEST_F(WindowPaint, StatusTextsOfAnyLengthReplaceTheirPredecessorsWhole) {
  w->RenderClient();
  Prims log;
  w->SetDrawLog(&log);
  const std::string longText(300, 'm');
  platform::ShowStatusText(10, 30, longText);
  const platform::Primitive* whole = plottest::FindText(log, longText);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->points[0], QPointF(10, 30));
  EXPECT_EQ(whole->fill, kWhite) << "opaque white background";
  const QImage clean = w->RenderClient();
  platform::ShowStatusText(10, 70, "ab");
  const QImage shortOnly = w->RenderClient();
  platform::ShowStatusText(10, 70, "abcdef");
  platform::ShowStatusText(10, 70, "ab");
  EXPECT_EQ(w->RenderClient(), shortOnly) << "nothing of \"cdef\" is left";
  EXPECT_NE(shortOnly, clean);
  // The next full paint erases them.
  w->Invalidate();
  w->RenderClient();
  log.clear();
  platform::ShowStatusText(10, 70, "x");
  EXPECT_EQ(log.size(), 1u) << "nothing left to clear after the paint";
}

TEST_F(WindowPaint, AWorkersStatusTextIsDrawnByTheGuiThreadTheLatestWinning) {
  platform::MarkGuiThread();
  w->RenderClient();
  Prims log;
  w->SetDrawLog(&log);
  std::thread worker([] {
    for (int k = 1; k <= 50; ++k) platform::ShowStatusText(10, 50, "iteration " + std::to_string(k));
    platform::ShowStatusText(10, 70, "rmsd 0.0123");
  });
  worker.join();
  EXPECT_TRUE(log.empty()) << "workers never draw";
  platform::DrainPosted();
  std::vector<std::string> texts;
  for (const auto& p : log)
    if (p.kind == Kind::Text) texts.push_back(p.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"iteration 50", "rmsd 0.0123"}));
}

TEST_F(WindowPaint, AStatusTextWhileAnotherDcIsOpenIsDrawnAtOnce) {
  Load();
  w->RenderClient();
  Prims log;
  w->SetDrawLog(&log);
  bRealtimeUpdate = 0;
  // A paint that shows a status text (a display hook of the window during its paint).
  {
    platform::FrameWindow::ClientDC outer(*w);  // a DC open, as inside Paint
    platform::ShowStatusText(10, 30, "solving");
  }
  EXPECT_NE(plottest::FindText(log, "solving"), nullptr);
}

// With a report shown, the status texts stand in the band above the panes.  There a text replaces
// the one of its row whole, also when it is shorter, and a row that grows past its column moves
// the columns to its right: after a long row, a short one in its place, and the report written
// again, the band holds ink only inside the boxes of the texts it shows, none over another.
TEST_F(WindowPaint, TheReportsBandHoldsOnlyItsCurrentTexts) {
  Load();
  w->SetClientSize(1000, 720);
  w->SendCommand(CM_SHOW_LAST_FIT_INFO);
  w->RenderClient();
  ASSERT_GT(w->ReportBandHeight(), 0);
  ASSERT_EQ(w->ClientRectF().top(), w->ReportBandHeight());
  const std::string longRow(80, 'm');
  platform::ShowStatusText(10, 30, longRow);
  const QRectF longBox = w->StatusTextBox(10, 30);
  platform::ShowStatusText(10, 30, "ab");
  w->SendCommand(CM_SHOW_LAST_FIT_INFO);
  platform::ShowStatusText(10, 290, "fit ended");
  const QImage img = w->RenderClient().convertToFormat(QImage::Format_RGB32);
  testkit::SaveImage(img, "report-band-rewritten.png");
  EXPECT_LT(w->StatusTextBox(10, 30).width(), longBox.width() / 4);
  std::vector<QRectF> boxes;
  for (int y = 10; y <= 290; y += 20)
    if (const QRectF box = w->StatusTextBox(10, y); !box.isEmpty()) boxes.push_back(box);
  ASSERT_GE(boxes.size(), 10u);
  for (std::size_t k = 0; k < boxes.size(); ++k)
    for (std::size_t j = 0; j < k; ++j) EXPECT_FALSE(boxes[k].intersects(boxes[j]));
  int stray = 0;
  for (int y = 0; y < w->ReportBandHeight(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) == qRgb(255, 255, 255)) continue;
      bool inside = false;
      for (const QRectF& box : boxes) inside = inside || box.adjusted(-2, -1, 2, 1).contains(QPointF(x, y));
      stray += !inside;
    }
  EXPECT_EQ(stray, 0) << "ink of an earlier text is left in the band";
}

// A window whose paint fills its client area and then shows a status text, as the fit information
// of a paint does.
class StatusPaintWindow : public platform::FrameWindow {
 public:
  StatusPaintWindow() : FrameWindow("status") { SetClientSize(400, 120); }
  std::string text;

 protected:
  void Paint(platform::DC& dc, bool, const QRect&) override {
    dc.FillRect(QRectF(QPointF(0, 0), QSizeF(ClientSize())), QColor(200, 220, 255));
    if (!text.empty()) platform::ShowStatusText(10, 30, text);
  }

 private:
  WindowStatusTexts texts_{*this};
};

TEST(WindowStatusTexts, ATextShownInsideAPaintIsDrawnOverWhatThePaintDrewBefore) {
  platform::MarkGuiThread();
  StatusPaintWindow w;
  w.text = "iteration 12 of 40";
  Prims log;
  w.SetDrawLog(&log);
  w.Invalidate();
  const QImage img = w.RenderClient();
  w.SetDrawLog(nullptr);
  testkit::SaveImage(img, "status-text-in-paint.png");
  ASSERT_NE(plottest::FindText(log, w.text), nullptr);
  // The text's box is opaque white with dark glyphs over the paint's fill; elsewhere the fill.
  int white = 0, ink = 0;
  for (int y = 30; y < 42; ++y)
    for (int x = 10; x < 60; ++x) {
      const QColor c = img.pixelColor(x, y);
      white += c == kWhite;
      ink += c.lightness() < 100;
    }
  EXPECT_GT(white, 100);
  EXPECT_GT(ink, 20);
  EXPECT_EQ(img.pixelColor(300, 100), QColor(200, 220, 255));
  EXPECT_EQ(img.pixelColor(5, 5), QColor(200, 220, 255));
}

}  // namespace

// ---- The window behind modal boxes --------------------------------------------------------------

namespace {

// Passes every box on to the scripted host, and first looks at the window as a paint of it during
// the box would find it (the system paints the window behind a box from what it holds): once as it
// is, and once more after a paint was asked for while the box is up.
class LookingHost final : public platform::DialogHost {
 public:
  LookingHost(platform::FrameWindow& w, platform::DialogHost& inner) : w_(w), inner_(inner) {
    previous_ = platform::setDialogHost(this);
  }
  ~LookingHost() override { platform::setDialogHost(previous_); }
  int messageBox(const platform::MessageRequest& r) override {
    Look();
    return inner_.messageBox(r);
  }
  std::optional<std::string> prompt(const platform::PromptRequest& r) override {
    Look();
    return inner_.prompt(r);
  }
  platform::FileDialogResult fileDialog(const platform::FileDialogRequest& r) override {
    return inner_.fileDialog(r);
  }
  platform::PrintDialogResult printDialog(const platform::PrintDialogRequest& r) override {
    return inner_.printDialog(r);
  }
  int paramDialog(platform::ParamDialog& d) override {
    Look();
    return inner_.paramDialog(d);
  }
  void beep() override { inner_.beep(); }

  std::vector<QImage> seen, seenAfterPaintRequest;

 private:
  void Look() {
    seen.push_back(w_.RenderClient().convertToFormat(QImage::Format_RGB32));
    w_.Invalidate();
    seenAfterPaintRequest.push_back(w_.RenderClient().convertToFormat(QImage::Format_RGB32));
  }
  platform::FrameWindow& w_;
  platform::DialogHost& inner_;
  platform::DialogHost* previous_;
};

// The share of pixels of a client rectangle that are not white.
double InkShare(const QImage& image, const QRect& rect) {
  long ink = 0, all = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x, ++all) ink += image.pixel(x, y) != qRgb(255, 255, 255);
  return all ? static_cast<double>(ink) / all : 0;
}

}  // namespace

// A command's prompt and a parameter dialog, each opened with a paint still pending: behind the box
// the window keeps the data as painted (the paint that would draw nothing while the box is up no
// longer erases the client area to white), and a paint asked for while the box is up leaves that
// picture as it is.
TEST_F(WindowPaint, TheWindowStaysDrawnBehindEveryBox) {
  Load();
  struct Case {
    const char* what;
    int command;
    std::function<void(testkit::ScriptedDialogHost&)> answer;
  };
  const Case cases[] = {
      {"Set Range, cancelled at its first field", CM_SET_RANGE,
       [](testkit::ScriptedDialogHost& d) { d.answerPrompt(std::nullopt); }},
      {"the parameter dialog, cancelled", CM_PARAMETERS,
       [](testkit::ScriptedDialogHost& d) { d.answerParam({}, platform::IDCANCEL); }},
  };
  for (const QSize size : {QSize(1000, 720), QSize(1600, 1000)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(size.width());
      SCOPED_TRACE(c.what);
      w->SetClientSize(size.width(), size.height());
      const QImage expected = w->RenderClient().convertToFormat(QImage::Format_RGB32);
      // A paint asked for and not yet done when the command begins.
      w->Invalidate();
      program.dialogs.clear();
      c.answer(program.dialogs);
      std::vector<QImage> seen, seenAfterPaintRequest;
      {
        LookingHost host(*w, program.dialogs);
        w->SendCommand(c.command);
        seen = host.seen;
        seenAfterPaintRequest = host.seenAfterPaintRequest;
      }
      ASSERT_FALSE(seen.empty());
      testkit::SaveImage(seen[0], std::string("behind-box-") +
                                      (c.command == CM_SET_RANGE ? "prompt-" : "dialog-") +
                                      std::to_string(size.width()) + ".png");
      const QRect dataPane(
          ClientPixelX(pDataPlot->nLeft, w->fClientWidth), ClientPixelY(pDataPlot->nTop, w->fClientHeight),
          ClientPixelX(pDataPlot->nRight, w->fClientWidth) - ClientPixelX(pDataPlot->nLeft, w->fClientWidth),
          ClientPixelY(pDataPlot->nBottom, w->fClientHeight) -
              ClientPixelY(pDataPlot->nTop, w->fClientHeight));
      EXPECT_GT(InkShare(seen[0], dataPane), 0.01) << "the data pane is drawn behind the box";
      EXPECT_TRUE(seen[0] == expected) << "behind the box the window shows the data as painted";
      for (std::size_t k = 0; k < seen.size(); ++k)
        EXPECT_TRUE(seenAfterPaintRequest[k] == seen[k]) << "a paint during the box erased box " << k;
    }
  }
}
