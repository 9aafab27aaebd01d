// The Display menu's range, pane and symbol commands and Exit, through the main window at a client
// size of 1400 x 1000: the questions asked, the state they leave, the draw log and the rendered
// client area.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "numerics/nrutil.h"
#include "platform/core/program_paths.h"
#include "platform/core/services.h"
#include "platform/core/sound_cues.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/scan_colors.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/canvas_map.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/plot/pane_scans.h"
#include "tests/testkit/main_window.h"

namespace {

using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;
using panetest::CountPictures;

QColor Color(platform::COLORREF c) { return platform::ColorFromRef(c); }

// Whether a colour is within d pixels of a client point.
bool ColorNear(const QImage& img, QPoint at, QColor color, int d = 3) {
  for (int dx = -d; dx <= d; ++dx)
    for (int dy = -d; dy <= d; ++dy)
      if (img.rect().contains(at + QPoint(dx, dy)) && img.pixelColor(at + QPoint(dx, dy)) == color)
        return true;
  return false;
}

// A point of the data plot in client pixels, the canvas mapped as the window maps it.
QPoint ClientPointOf(const CommandWindow& w, float x, float y) {
  return canvasmap::DataPixel(w, *pDataPlot, x, y);
}

class DisplayCommands : public panetest::PaneWindowTest {
 protected:
  void TearDown() override {
    bDataLines = 0;
    bScanIdentification = 1;
    bZoomBand = bZoomHistoryHasY = 0;
    nMarkSize = 8;
    PaneWindowTest::TearDown();
  }
  // Set Range with four typed answers.
  void SetRange(const char* r0, const char* r1, const char* a0, const char* a1) {
    program.dialogs.answerPrompt(r0).answerPrompt(r1).answerPrompt(a0).answerPrompt(a1);
    w->SendCommand(CM_SET_RANGE);
  }
};

// ---- Set Range, Full Range, Update ----------------------------------------------------------------

TEST_F(DisplayCommands, SetRangeAsksFourEmptyFieldsAndShowsTheRangeAtOnce) {
  Load();
  w->RenderClient();
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  std::vector<platform::FrameWindow::PaintCall> paints;
  w->SetPaintLog(&paints);
  // Both pairs given the wrong way round: swapped.
  SetRange("6.5", "6.3", "1", "0");
  const char* prompts[] = {"smallest r", "highest r", "smallest absorbance", "highest absorbance"};
  ASSERT_EQ(program.dialogs.asked().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const testkit::Asked& a = program.dialogs.asked()[static_cast<std::size_t>(i)];
    EXPECT_EQ(a.caption, "SET DISPLAY RANGE");
    EXPECT_EQ(a.prompt.prompt, prompts[i]);
    EXPECT_EQ(a.text, "") << "no default shown";
  }
  EXPECT_EQ(DataZoom().nZoomLevel, 1);
  EXPECT_FLOAT_EQ(DataZoom().pZoomXMin[1], 6.3f);
  EXPECT_FLOAT_EQ(DataZoom().pZoomXMax[1], 6.5f);
  EXPECT_FLOAT_EQ(DataZoom().pZoomYMin[1], 0.0f);
  EXPECT_FLOAT_EQ(DataZoom().pZoomYMax[1], 1.0f);
  EXPECT_FLOAT_EQ(pDataPlot->xMin, 6.3f);
  EXPECT_FLOAT_EQ(pDataPlot->yMax, 1.0f);
  EXPECT_TRUE(bZoomHistoryHasY);
  // Drawn at once, without a paint, and the marker lines over it only inside the plot's frame: the
  // meniscus, bottom, limits and bounds all lie outside 6.3 - 6.5 cm and stay off the axes.
  EXPECT_EQ(CountPictures(log, "data plot", Origin::Direct), 1);
  int markerLines = 0;
  const int frameLeft = static_cast<int>(std::floor(pDataPlot->nLeft * w->fClientWidth / 1400.0));
  const int frameRight = static_cast<int>(std::floor(pDataPlot->nRight * w->fClientWidth / 1400.0));
  for (const auto& p : log)
    if (p.kind == Kind::Line && p.origin == Origin::Direct) {
      ++markerLines;
      EXPECT_GE(p.points[0].x(), frameLeft);
      EXPECT_LE(p.points[0].x(), frameRight);
    }
  EXPECT_EQ(markerLines, 0);
  // A marker inside the range is drawn at once too.
  log.clear();
  const float meniscus = Meniscus;
  Meniscus = 6.4f;
  w->RepaintMarkerLines();
  Meniscus = meniscus;
  int inside = 0;
  for (const auto& p : log) inside += p.kind == Kind::Line && p.origin == Origin::Direct;
  EXPECT_EQ(inside, 1);
  EXPECT_TRUE(paints.empty());
  // Scan 1's boundary (0.5 at 6.4 cm) is now in the middle of the frame.
  const QImage img = w->BackingImage().copy();
  testkit::SaveImage(img, "set-range-1400x1000.png");
  EXPECT_NEAR(pDataPlot->MapX(6.4f), (pDataPlot->nLeft + pDataPlot->nRight) / 2.0, 2);
  EXPECT_NEAR(pDataPlot->MapY(0.5f), (pDataPlot->nTop + pDataPlot->nBottom) / 2.0, 2);
  EXPECT_TRUE(ColorNear(img, ClientPointOf(*w, 6.4f, 0.5f), Color(ScanColor(1))));
}

TEST_F(DisplayCommands, ElevenRangesKeepLevelNineWithTheLastAndACancelEndsTheCommand) {
  Load();
  for (int k = 1; k <= 11; ++k) {
    const std::string hi = std::to_string(6.5 + 0.01 * k);
    SetRange("6.3", hi.c_str(), "0", "1");
  }
  EXPECT_EQ(DataZoom().nZoomLevel, 9);
  EXPECT_NEAR(DataZoom().pZoomXMax[9], 6.61f, 1e-6);
  EXPECT_NEAR(DataZoom().pZoomXMax[8], 6.58f, 1e-6) << "the eighth range";
  EXPECT_NEAR(pDataPlot->xMax, 6.61f, 1e-6);
  // A Cancel at any of the four prompts: nothing changes.
  for (int cancelled = 0; cancelled < 4; ++cancelled) {
    SCOPED_TRACE(cancelled);
    program.dialogs.clear();
    for (int i = 0; i < 4; ++i)
      program.dialogs.answerPrompt(i < cancelled ? std::optional<std::string>("7") : std::nullopt);
    w->SendCommand(CM_SET_RANGE);
    EXPECT_EQ(program.dialogs.asked().size(), static_cast<std::size_t>(cancelled + 1));
    program.dialogs.clear();
    EXPECT_EQ(DataZoom().nZoomLevel, 9);
    EXPECT_NEAR(pDataPlot->xMax, 6.61f, 1e-6);
  }
}

TEST_F(DisplayCommands, FullRangeGoesBackToLevelZeroAutoscaled) {
  Load();
  SetRange("6.3", "6.5", "0", "1");
  SetRange("6.35", "6.45", "0.2", "0.8");
  bZoomBand = 1;
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  w->SendCommand(CM_FULL_RANGE);
  EXPECT_EQ(DataZoom().nZoomLevel, 0);
  EXPECT_FALSE(bZoomBand);
  EXPECT_FALSE(pDataPlot->bFixedX);
  EXPECT_FALSE(pDataPlot->bFixedY);
  // Every scan fits: 5.95 .. 7.25 cm and 0 .. 1.
  EXPECT_LT(pDataPlot->xMin, 5.95f);
  EXPECT_GT(pDataPlot->xMax, 7.25f);
  EXPECT_LT(pDataPlot->yMin, 0.01f);
  EXPECT_GT(pDataPlot->yMax, 0.99f);
  EXPECT_EQ(CountPictures(log, "data plot", Origin::Direct), 1);
  const QImage img = w->BackingImage().copy();
  testkit::SaveImage(img, "full-range-1400x1000.png");
  // The boundaries of the first and last scan are both in view.
  EXPECT_TRUE(ColorNear(img, ClientPointOf(*w, 6.4f, 0.5f), Color(ScanColor(1))));
  EXPECT_TRUE(ColorNear(img, ClientPointOf(*w, 6.8f, 0.5f), Color(ScanColor(3))));
}

TEST_F(DisplayCommands, UpdateIsOneErasingRepaintOfTheWholeClientArea) {
  Load();
  w->RenderClient();
  std::vector<platform::FrameWindow::PaintCall> paints;
  w->SetPaintLog(&paints);
  w->SendCommand(CM_UPDATE);
  EXPECT_TRUE(paints.empty());
  w->RenderClient();
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_TRUE(paints[0].erase);
  EXPECT_TRUE(paints[0].rect.contains(QRect(0, 0, 1400, 1000)));
}

TEST_F(DisplayCommands, RangeCommandsWithoutADataPlotDoNothing) {
  for (int command : {CM_SET_RANGE, CM_FULL_RANGE, CM_SHOW_RESIDUALS, CM_SHOW_DATA, CM_DATA_MARK_SIZE})
    w->SendCommand(command);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(DataZoom().nZoomLevel, 0);
  EXPECT_TRUE(bShowData && bShowResiduals);
}

// ---- Show Data, Show Residuals --------------------------------------------------------------------

// One of the two panes switched off: the other plot covers both; on again: both panes, and the
// range of the current zoom level comes back.  Switching off the second pane changes no layout but
// still repaints.
TEST_F(DisplayCommands, ShowResidualsAndShowDataLayTheOtherPlotOverBothPanes) {
  struct Case {
    int command;
    std::uint8_t* own;
    std::uint8_t* other;
    CWINPlot** remaining;
    const char* name;
  } cases[] = {{CM_SHOW_RESIDUALS, &bShowResiduals, &bShowData, &pDataPlot, "data plot"},
               {CM_SHOW_DATA, &bShowData, &bShowResiduals, &pResidualPlot, "residual plot"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Load();
    SetRange("6.3", "6.5", "0", "1");
    w->RenderClient();
    std::vector<platform::Primitive> log;
    w->SetDrawLog(&log);

    w->SendCommand(c.command);
    EXPECT_FALSE(*c.own);
    EXPECT_FALSE(w->IsMenuItemChecked(c.command));
    EXPECT_EQ((*c.remaining)->nTop, 50);
    EXPECT_EQ((*c.remaining)->nBottom, 950);
    EXPECT_TRUE(w->IsInvalid());
    const QImage alone = w->RenderClient();
    testkit::SaveImage(alone, std::string("show-") + (c.command == CM_SHOW_DATA ? "residuals" : "data") +
                                  "-alone-1400x1000.png");
    EXPECT_EQ(CountPictures(log, c.command == CM_SHOW_DATA ? "data plot" : "residual plot"), 0);
    EXPECT_EQ(CountPictures(log, c.name), 1);
    // The remaining plot's frame reaches down to the bottom of the residual pane.
    int frameBottom = 0;
    for (int y = 900; y < 1000; ++y)
      if (alone.pixelColor(700, y).lightness() < 60) frameBottom = y;
    EXPECT_NEAR(frameBottom, 950, 2);

    w->SendCommand(c.command);
    EXPECT_TRUE(*c.own);
    EXPECT_TRUE(w->IsMenuItemChecked(c.command));
    EXPECT_EQ(pDataPlot->nBottom, 475);
    EXPECT_GE(pResidualPlot->nTop, 550);
    EXPECT_FLOAT_EQ(pDataPlot->xMin, 6.3f) << "the range of level 1 again";
    EXPECT_FLOAT_EQ(pDataPlot->xMax, 6.5f);
    log.clear();
    w->RenderClient();
    EXPECT_EQ(CountPictures(log, "data plot"), 1);
    EXPECT_EQ(CountPictures(log, "residual plot"), 1);

    // The other pane off first, then this one: no layout change, a repaint all the same.
    w->SendCommand(c.command == CM_SHOW_DATA ? CM_SHOW_RESIDUALS : CM_SHOW_DATA);
    w->RenderClient();
    const int dataBottom = pDataPlot->nBottom, residualTop = pResidualPlot->nTop;
    w->SendCommand(c.command);
    EXPECT_FALSE(bShowData || bShowResiduals);
    EXPECT_EQ(pDataPlot->nBottom, dataBottom);
    EXPECT_EQ(pResidualPlot->nTop, residualTop);
    EXPECT_TRUE(w->IsInvalid());
    bShowData = bShowResiduals = 1;
    w->CheckMenuItem(CM_SHOW_DATA, true);
    w->CheckMenuItem(CM_SHOW_RESIDUALS, true);
    w->SetDrawLog(nullptr);
  }
}

// ---- Data Mark Size -------------------------------------------------------------------------------

TEST_F(DisplayCommands, DataMarkSizeSwitchesBetweenLinesAndSymbolsOfAGivenSize) {
  Load();
  w->RenderClient();
  std::vector<platform::Primitive> window;
  w->SetDrawLog(&window);
  std::vector<platform::Primitive> recorded;
  pDataPlot->pDrawLog = &recorded;
  auto drawn = [&](Kind kind) {
    int n = 0;
    for (const auto& p : recorded) n += p.kind == kind && p.color == Color(ScanColor(1));
    return n;
  };

  program.dialogs.answerPrompt("-1");
  w->SendCommand(CM_DATA_MARK_SIZE);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].prompt.prompt, "enter data mark size (-1 for lines):");
  EXPECT_EQ(program.dialogs.asked()[0].caption, "enter float");
  EXPECT_EQ(program.dialogs.asked()[0].text, "2.000000") << "the current size";
  EXPECT_TRUE(bDataLines);
  for (int k = 1; k <= nScans; ++k) EXPECT_EQ(pDataPlot->GetCurveStyle(k - 1), -1);
  EXPECT_GT(drawn(Kind::Line), 200);
  EXPECT_EQ(drawn(Kind::Ellipse), 0);
  EXPECT_EQ(CountPictures(window, "data plot", Origin::Direct), 1);
  const QImage lines = w->BackingImage().copy();
  testkit::SaveImage(lines, "data-mark-size-lines-1400x1000.png");

  recorded.clear();
  program.dialogs.answerPrompt("5");
  w->SendCommand(CM_DATA_MARK_SIZE);
  EXPECT_FALSE(bDataLines);
  EXPECT_EQ(pDataPlot->nMarkerSize, 5);
  EXPECT_EQ(nMarkSize, 7);
  for (int k = 1; k <= nScans; ++k) EXPECT_EQ(pDataPlot->GetCurveStyle(k - 1), 6);
  EXPECT_EQ(drawn(Kind::Line), 0);
  ASSERT_GT(drawn(Kind::Ellipse), 200);
  for (const auto& p : recorded)
    if (p.kind == Kind::Ellipse) {
      EXPECT_NEAR(p.points[1].x() - p.points[0].x(), 10, 1) << "half-size 5";
      break;
    }
  const QImage symbols = w->BackingImage().copy();
  testkit::SaveImage(symbols, "data-mark-size-5-1400x1000.png");
  EXPECT_NE(lines, symbols);

  // Other negative sizes change nothing, but the pane is drawn again.
  recorded.clear();
  const int directBefore = CountPictures(window, "data plot", Origin::Direct);
  program.dialogs.answerPrompt("-2");
  w->SendCommand(CM_DATA_MARK_SIZE);
  EXPECT_EQ(pDataPlot->nMarkerSize, 5);
  EXPECT_EQ(nMarkSize, 7);
  EXPECT_FALSE(bDataLines);
  EXPECT_EQ(pDataPlot->GetCurveStyle(0), 6);
  EXPECT_EQ(CountPictures(window, "data plot", Origin::Direct), directBefore + 1);
  pDataPlot->pDrawLog = nullptr;
}

TEST_F(DisplayCommands, DataMarkSizeCancelKeepsTheSizeAndSizesBeyondTheCanvasChangeNothing) {
  Load();
  pDataPlot->nMarkerSize = 4;
  program.dialogs.answerPrompt(std::nullopt);
  w->SendCommand(CM_DATA_MARK_SIZE);
  EXPECT_EQ(pDataPlot->nMarkerSize, 4);
  EXPECT_EQ(nMarkSize, 6);
  program.dialogs.answerPrompt("3.9");
  w->SendCommand(CM_DATA_MARK_SIZE);
  EXPECT_EQ(pDataPlot->nMarkerSize, 3) << "the whole part";
  EXPECT_EQ(nMarkSize, 4);
  program.dialogs.answerPrompt("99999999999999");
  w->SendCommand(CM_DATA_MARK_SIZE);
  EXPECT_EQ(pDataPlot->nMarkerSize, 3);
  EXPECT_EQ(nMarkSize, 4);
}

// ---- Scan identification, help mode -------------------------------------------------------------

TEST_F(DisplayCommands, ScanIdentificationTogglesAndRepaints) {
  Load();
  w->RenderClient();
  ASSERT_TRUE(bScanIdentification);
  w->SendCommand(CM_TOGGLE_SCAN_IDENTIFICATION);
  EXPECT_FALSE(bScanIdentification);
  EXPECT_TRUE(w->IsInvalid());
  w->RenderClient();
  w->SendCommand(CM_TOGGLE_SCAN_IDENTIFICATION);
  EXPECT_TRUE(bScanIdentification);
}

// The commands of the Display and Copy menus and Exit; the screenshot, the histogram copy and Data
// Mark Size have no help test.
TEST_F(DisplayCommands, InHelpModeTheCommandsShowTheHelpPromptInstead) {
  Load();
  for (int command :
       {CM_SET_RANGE, CM_FULL_RANGE, CM_UPDATE, CM_SHOW_RESIDUALS, CM_SHOW_DATA,
        CM_TOGGLE_SCAN_IDENTIFICATION, CM_EXIT, CM_COPY_DATA_TABLE, CM_COPY_FIT_DATA_TABLE,
        CM_COPY_RESIDUALS_TABLE, CM_COPY_RI_NOISE_TABLE, CM_COPY_TI_NOISE_TABLE, CM_COPY_DATA_PLOT,
        CM_COPY_RESIDUALS_PLOT, CM_COPY_DISTRIBUTION_PLOT, CM_COPY_DISTRIBUTION}) {
    SCOPED_TRACE(command);
    w->RenderClient();
    program.dialogs.clear();
    w->bHelpMode = 1;
    w->SendCommand(command);
    ASSERT_EQ(program.dialogs.asked().size(), 1u);
    EXPECT_EQ(program.dialogs.asked()[0].caption, "HELP");
    EXPECT_EQ(w->bHelpMode, 0);
  }
  EXPECT_TRUE(bShowData && bShowResiduals && bScanIdentification);
  EXPECT_EQ(DataZoom().nZoomLevel, 0);
  EXPECT_GT(nScans, 0);
  EXPECT_FALSE(platform::QuitRequested());
  EXPECT_EQ(program.clipboard.changes, 0);
  // Data Mark Size has no help test: it asks for the size and leaves help mode on.
  w->bHelpMode = 1;
  program.dialogs.clear();
  program.dialogs.answerPrompt("3");
  w->SendCommand(CM_DATA_MARK_SIZE);
  EXPECT_EQ(program.dialogs.asked()[0].prompt.prompt, "enter data mark size (-1 for lines):");
  EXPECT_EQ(pDataPlot->nMarkerSize, 3);
  EXPECT_EQ(w->bHelpMode, 1);
}

// ---- Exit -----------------------------------------------------------------------------------------

TEST_F(DisplayCommands, ExitFreesTheDataAsksToQuitAndSaysGoodbyeToTheEnd) {
  Load();
  testkit::WriteFile(program.file("sounds/bye.wav"), "RIFF");
  bSoundOn = 1;
  CountSoundFiles();
  program.sounds.played.clear();
  ASSERT_TRUE(AllocLammArrays());
  ASSERT_NE(nLammArraysAllocated, 0);
  nInitScanPoints = 5;
  pInitScanRadius = vector(1, 5);
  pInitScanSignal = vector(1, 5);
  pInitScanStdDev = vector(1, 5);
  std::size_t soundsAtQuit = 99;
  int quitCode = -1;
  platform::SetQuitHandler([&](int code) {
    quitCode = code;
    soundsAtQuit = program.sounds.played.size();
  });
  auto folderContents = [&] {
    std::vector<std::string> contents;
    for (const std::string& name : testkit::FolderEntries(program.folder.str())) {
      const std::string path = program.file(name);
      contents.push_back(name + ":" +
                         (std::filesystem::is_regular_file(path) ? testkit::ReadFile(path) : ""));
    }
    return contents;
  };
  const std::vector<std::string> files = folderContents();

  w->SendCommand(CM_EXIT);
  platform::SetQuitHandler({});
  EXPECT_EQ(nLammArraysAllocated, 0);
  EXPECT_EQ(pLammRadius, nullptr);
  EXPECT_EQ(nInitScanPoints, 0);
  EXPECT_EQ(pInitScanRadius, nullptr);
  EXPECT_EQ(pInitScanSignal, nullptr);
  EXPECT_EQ(pInitScanStdDev, nullptr);
  EXPECT_EQ(nScans, 0);
  EXPECT_EQ(pDataPlot, nullptr);
  int code = -1;
  EXPECT_TRUE(platform::QuitRequested(&code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(quitCode, 0);
  // The quit is asked for first; the farewell plays to its end before the message loop ends.
  EXPECT_EQ(soundsAtQuit, 0u);
  ASSERT_EQ(program.sounds.played.size(), 1u);
  EXPECT_EQ(program.sounds.played[0].path, program.file("sounds/bye.wav"));
  EXPECT_TRUE(program.sounds.played[0].synchronous);
  EXPECT_EQ(folderContents(), files) << "nothing is saved";
  EXPECT_TRUE(program.dialogs.asked().empty());
  w->RenderClient();  // the window paints nothing without data and does not fail
}

}  // namespace
