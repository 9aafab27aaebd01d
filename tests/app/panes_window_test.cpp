// The panes in the main window: the residual bitmap band on the rendered client area at exact
// client sizes, the side plots that one paint shows, Data Range, the updates during a fit, the
// repaint requests, the bitmap commands and the per-scan rms file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/globals.h"
#include "fit/globals.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/legible_colors.h"
#include "plot/scan_colors.h"
#include "plot/scan_rms_file.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/app/canvas_map.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/plot/pane_scans.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/text.h"

namespace {

using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;

using panetest::CountPictures;
using Panes = panetest::PaneWindowTest;

const QColor kBlue(0, 0, 255);

// The match is exact, so a pixel blended with its neighbours by stretching counts as not blue.
// That makes the band's edges sharp to test.
bool IsBlue(const QImage& img, int x, int y) { return img.pixelColor(x, y) == kBlue; }

// The first and last dark pixel of a row between two columns: the residual frame's edges.
std::pair<int, int> DarkSpan(const QImage& img, int y, int from, int to) {
  // A row without any dark pixel returns -1 for both ends, so callers must test first before they
  // use the span.
  int first = -1, last = -1;
  for (int x = from; x < to; ++x)
    if (img.pixelColor(x, y).lightness() < 60) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

// The residual is the same at every point, so each of the three scans fills its row of the bitmap
// with one colour. Any pixel of another colour inside the band is then an error of position or
// size, not of data.
TEST_F(Panes, BitmapBandIsOnePixelRowPerScanAsWideAsTheResidualPlotAtBothSizes) {
  panetest::PaneScans setup;
  setup.residual = [](int, int) { return -0.01f; };  // too high everywhere: blue in three levels
  Load(setup);
  bBitmapGrey = 0;
  bBitmapShading = 0;
  struct Size {
    int width, height;
  } sizes[] = {{1400, 1000}, {700, 500}};
  for (const Size& size : sizes) {
    w->SetClientSize(size.width, size.height);
    const QImage img = w->RenderClient();
    ASSERT_EQ(img.size(), QSize(size.width, size.height));
    testkit::SaveImage(img,
                       "panes-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png");
    // The band's bottom is the bottom of the band that the layout reserves: 3 layout units below
    // the residual pane's top at 550, on the canvas below the report's band.
    const int bandBottom = canvasmap::PixelY(*w, 550) + canvasmap::PixelY(*w, 3) - canvasmap::PixelY(*w, 0);
    // The band runs over canvas units 104 to 1364, scaled to the client width. At 1400 pixels that
    // is columns 104 to 1363, at 700 pixels columns 52 to 681.
    const int left = static_cast<int>(std::floor(104.0 * size.width / 1400));
    const int width = static_cast<int>(std::floor(1260.0 * size.width / 1400));
    // Inside the band every pixel is checked, and the first miss ends the test instead of
    // reporting thousands of them. The rows just above and below are only sampled at every seventh
    // column.
    for (int y = bandBottom - 3; y < bandBottom; ++y)
      for (int x = left; x < left + width; ++x) ASSERT_TRUE(IsBlue(img, x, y)) << x << "," << y;
    for (int x = left; x < left + width; x += 7) {
      EXPECT_FALSE(IsBlue(img, x, bandBottom - 4)) << "3 rows only: " << x;
      EXPECT_FALSE(IsBlue(img, x, bandBottom)) << x;
    }
    // One column further out on either side must already be free of blue, which pins the width as
    // well as the position.
    EXPECT_FALSE(IsBlue(img, left - 1, bandBottom - 1));
    EXPECT_FALSE(IsBlue(img, left + width, bandBottom - 1));
    // As wide as the residual plot: its frame's left and right edges, a few rows into the plot (of
    // those rows the one that crosses no tick mark or tick label beside the frame).
    std::pair<int, int> span = DarkSpan(img, bandBottom + 5, left - 10, left + width + 10);
    // Marks beside the frame can only widen a row's dark span, so the narrowest span of these ten
    // rows is the frame alone. Rows without dark pixels are passed over, as their width of 0 would
    // otherwise win.
    for (int y = bandBottom + 3; y <= bandBottom + 12; ++y) {
      const std::pair<int, int> row = DarkSpan(img, y, left - 10, left + width + 10);
      if (row.first >= 0 && row.second - row.first < span.second - span.first) span = row;
    }
    const auto [frameLeft, frameRight] = span;
    EXPECT_NEAR(frameLeft, left, 1.5) << size.width;
    EXPECT_NEAR(frameRight, left + width - 1, 2.5) << size.width;
  }
}

// The command is a toggle: hiding the bitmap needs no answer, while showing it prompts for the
// scale first. The residual plot's top moves between 550 and 553, three units for the band of the
// three loaded scans.
TEST_F(Panes, ShowResidualsBitmapHidesItOrAsksForItsFullScale) {
  Load();
  ASSERT_TRUE(bShowResidualBitmap);
  w->SendCommand(CM_SHOW_RESIDUALS_BITMAP);
  EXPECT_FALSE(bShowResidualBitmap);
  EXPECT_FALSE(w->IsMenuItemChecked(CM_SHOW_RESIDUALS_BITMAP));
  EXPECT_EQ(pResidualPlot->nTop, 550) << "the band gives its room back";
  EXPECT_TRUE(w->IsInvalid());
  struct Case {
    std::optional<std::string> typed;
    bool fluorescence;
    float scale;
  } cases[] = {{"0.2", false, 0.2f}, {std::nullopt, false, 0.05f}, {std::nullopt, true, 5.0f}};
  for (const Case& c : cases) {
    bShowResidualBitmap = 0;
    bFluorescenceData = c.fluorescence;
    // The value 1 is none of the expected results, so a scale that the command left untouched
    // would be noticed.
    xBitmapFullScale = 1;
    program.dialogs.clear();
    program.dialogs.answerPrompt(c.typed);
    w->SendCommand(CM_SHOW_RESIDUALS_BITMAP);
    ASSERT_EQ(program.dialogs.asked().size(), 1u);
    EXPECT_EQ(program.dialogs.asked()[0].caption, "BITMAP BRIGHTNESS SCALE");
    EXPECT_EQ(program.dialogs.asked()[0].prompt.prompt, "bitmap brightness full scale (0 for autoscale)");
    EXPECT_FLOAT_EQ(xBitmapFullScale, c.scale);
    EXPECT_TRUE(bShowResidualBitmap);
    EXPECT_TRUE(w->IsMenuItemChecked(CM_SHOW_RESIDUALS_BITMAP));
    EXPECT_EQ(pResidualPlot->nTop, 553);
  }
}

// Both modes must be on at the start, since each command only flips the present state. Only
// switching grey on brings up a question; its answer sets the highlight and does not decide
// whether grey itself comes on.
TEST_F(Panes, BitmapColourCommandsToggleTheirModes) {
  ASSERT_TRUE(bBitmapGrey && bBitmapShading);
  w->SendCommand(CM_BITMAP_BLACK_AND_WHITE);
  EXPECT_FALSE(bBitmapGrey);
  EXPECT_FALSE(w->IsMenuItemChecked(CM_BITMAP_BLACK_AND_WHITE));
  for (int answer : {platform::IDNO, platform::IDYES}) {
    // The previous pass left grey on. Without this reset the second command would switch it off
    // and never ask about the highlight.
    bBitmapGrey = 0;
    program.dialogs.answerMessage(answer);
    w->SendCommand(CM_BITMAP_BLACK_AND_WHITE);
    EXPECT_TRUE(bBitmapGrey);
    EXPECT_TRUE(w->IsMenuItemChecked(CM_BITMAP_BLACK_AND_WHITE));
    EXPECT_EQ(bBitmapHighlight, answer == platform::IDYES);
    EXPECT_EQ(program.dialogs.asked().back().text, "with red/magenta highlight of extremes?");
    EXPECT_EQ(program.dialogs.asked().back().caption, "SET PREFERENCE");
  }
  w->SendCommand(CM_BITMAP_CONTINUOUS_SHADING);
  EXPECT_FALSE(bBitmapShading);
  EXPECT_FALSE(w->IsMenuItemChecked(CM_BITMAP_CONTINUOUS_SHADING));
  w->SendCommand(CM_BITMAP_CONTINUOUS_SHADING);
  EXPECT_TRUE(bBitmapShading);
}

// The copied image has one column per grid radius of the fit range, both ends included, and one
// row per scan. Its size therefore does not depend on the window's size.
TEST_F(Panes, CopyResidualsBitmapPutsTheUnstretchedBitmapOnTheClipboard) {
  Load();
  bSoundOn = 1;
  testkit::WriteFile(program.file("sounds/ok.wav"), "RIFF");
  CountSoundFiles();
  // Emptied after the set-up, so that the single sound counted below can only come from the copy
  // command.
  program.sounds.played.clear();
  w->SendCommand(CM_COPY_RESIDUALS_BITMAP);
  ASSERT_FALSE(program.clipboard.image.isNull());
  EXPECT_EQ(program.clipboard.image.size(), QSize(nGridFitLast - nGridFitFirst + 1, 3));
  ASSERT_EQ(program.sounds.played.size(), 1u);
  EXPECT_EQ(program.sounds.played[0].path, program.file("sounds/ok.wav"));
}

// Residuals spread like noise: a sum of incommensurate sines.
float Noise(int k, int j) {
  // Each sine stays within 1, so the sum stays within 3 and the value within 0.003 * 3 / 1.7,
  // about 0.0053. The scan number shifts two of the three phases, which makes the scans differ
  // while every run gives the same numbers.
  return 0.003f * (std::sin(1.3f * j + k) + std::sin(2.17f * j) + std::sin(0.61f * j + 2.0f * k)) / 1.7f;
}

// Answering No to the default display still builds the histogram, but as a side plot that replaces
// the panes for a single paint. That paint deletes the plot and sets bSidePlotShown; the following
// one finds no side plot, draws the panes and clears the flag.
TEST_F(Panes, HistogramAsSidePlotIsPaintedOnceThenTheNextPaintShowsThePanes) {
  panetest::PaneScans setup;
  setup.residual = Noise;
  Load(setup);
  // Painting once before the log is attached keeps the paint that Load asked for out of the
  // counts.
  w->RenderClient();
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
  EXPECT_EQ(program.dialogs.asked().back().text, "switch default histogram display on?");
  ASSERT_NE(pSidePlot, nullptr);
  EXPECT_STREQ(pSidePlot->szXLabel, "residual value");
  EXPECT_STREQ(pSidePlot->szYLabel, "frequency");
  EXPECT_FALSE(bShowResidualHistogram);
  const QImage shown = w->RenderClient();
  testkit::SaveImage(shown, "histogram-side-plot-1400x1000.png");
  EXPECT_EQ(CountPictures(log, "side plot"), 1);
  EXPECT_EQ(CountPictures(log, "data plot"), 0);
  EXPECT_EQ(pSidePlot, nullptr) << "freed after it was shown";
  EXPECT_TRUE(bSidePlotShown);
  log.clear();
  // Stands for any later repaint: with pSidePlot already null, it has to bring the panes back.
  w->Invalidate();
  w->RenderClient();
  EXPECT_EQ(CountPictures(log, "side plot"), 0);
  EXPECT_EQ(CountPictures(log, "data plot"), 1);
  EXPECT_EQ(CountPictures(log, "residual plot"), 1);
  EXPECT_FALSE(bSidePlotShown);
}

// Three states are walked through in order: no scans with a No, no scans with a Yes, then scans
// marked as light-scattering data. The preference switched on in the second step is still on in
// the third.
TEST_F(Panes, HistogramCommandWithoutScansOrWithLightScatteringDataShowsNothing) {
  // Without scans: the question, and nothing after a No.
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
  EXPECT_EQ(pSidePlot, nullptr);
  EXPECT_EQ(program.dialogs.asked().size(), 1u);
  // Switched on before any load: the layout has no histogram plot and nothing fails.
  program.dialogs.answerMessage(platform::IDYES);
  w->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
  EXPECT_TRUE(bShowResidualHistogram);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_SHOW_RESIDUALS_HISTOGRAM));
  // There is nothing to compare here; the step passes if a paint copes with the histogram switched
  // on while no plots exist.
  w->RenderClient();
  // Light-scattering data: not even the question.
  Load();
  bDLSData = 1;
  // Drops the questions recorded so far, so that an empty list afterwards shows that the command
  // returned without asking.
  program.dialogs.clear();
  w->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(pSidePlot, nullptr);
}

// Here the answer is Yes, so the histogram becomes a lasting pane. The residual plot gives up 280
// units of width for it, its right edge going from 1364 to 1084, and gets them back when the
// display is switched off.
TEST_F(Panes, HistogramPaneBesideTheResidualsOnceSwitchedOn) {
  panetest::PaneScans setup;
  setup.residual = Noise;
  Load(setup);
  program.dialogs.answerMessage(platform::IDYES);
  w->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
  ASSERT_TRUE(bShowResidualHistogram);
  EXPECT_EQ(pResidualPlot->nRight, 1084);
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  const QImage img = w->RenderClient();
  testkit::SaveImage(img, "panes-histogram-1400x1000.png");
  EXPECT_EQ(CountPictures(log, "histogram plot"), 1);
  program.dialogs.answerMessage(platform::IDYES);
  w->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
  EXPECT_EQ(program.dialogs.asked().back().text, "switch default histogram display off?");
  EXPECT_FALSE(bShowResidualHistogram);
  EXPECT_EQ(pResidualPlot->nRight, 1364);
}

TEST_F(Panes, TemperatureAndRotorSpeedPlotsAreShownByTheNextPaint) {
  Load();
  w->RenderClient();
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  for (int command : {CM_SHOW_TEMPERATURE_PLOT, CM_SHOW_ROTOR_SPEED_PLOT}) {
    // Cleared in each pass, so the count of one side plot belongs to the present command and not
    // to the one before.
    log.clear();
    w->SendCommand(command);
    ASSERT_NE(pSidePlot, nullptr);
    EXPECT_STREQ(pSidePlot->szYLabel, command == CM_SHOW_TEMPERATURE_PLOT ? "temperature (C)" : "rpm");
    w->RenderClient();
    EXPECT_EQ(CountPictures(log, "side plot"), 1);
    EXPECT_EQ(pSidePlot, nullptr);
  }
}

// The temperatures differ by 1.5 degrees, more than the limit of 1.0 passed in. The check then
// returns false, and its message quotes the limit with one decimal.
TEST_F(Panes, TemperatureWarningPlaysTheErrorSound) {
  panetest::PaneScans setup;
  setup.temperatures = {20.0f, 21.5f, 20.0f};
  Load(setup);
  bSoundOn = 1;
  testkit::WriteFile(program.file("sounds/error.wav"), "RIFF");
  CountSoundFiles();
  program.sounds.played.clear();
  EXPECT_FALSE(CheckTemperatureFluctuations(1.0f));
  ASSERT_EQ(program.sounds.played.size(), 1u);
  EXPECT_EQ(program.sounds.played[0].path, program.file("sounds/error.wav"));
  EXPECT_EQ(program.dialogs.asked().back().text, "temperature fluctuations exceed 1.0 degrees");
  EXPECT_TRUE(program.dialogs.asked().back().message.ownedByWindow);
}

// The zoom levels end at 9. Nine commands fill them, and a tenth overwrites the last level instead
// of adding one or being ignored.
TEST_F(Panes, DataRangeTenTimesHoldsTheLatestRangeAtLevelNine) {
  Load();
  w->RenderClient();
  std::vector<platform::FrameWindow::PaintCall> paints;
  w->SetPaintLog(&paints);
  for (int k = 1; k <= 9; ++k) w->SendCommand(CM_DATA_RANGE);
  EXPECT_EQ(DataZoom().nZoomLevel, 9);
  // Moving the meniscus tells the tenth range from the ninth. The left edge lies 0.01 before the
  // meniscus, so level 9 becomes 5.97 while level 8 keeps 5.99 from the meniscus at 6.0.
  Meniscus = 5.98f;
  w->SendCommand(CM_DATA_RANGE);
  EXPECT_EQ(DataZoom().nZoomLevel, 9);
  EXPECT_FLOAT_EQ(DataZoom().pZoomXMin[9], 5.97f);
  EXPECT_NEAR(DataZoom().pZoomXMax[9], pGridRadius[nGridFitLast] + 0.01f, 1e-6);
  EXPECT_NEAR(DataZoom().pZoomYMin[9], -0.1f, 1e-3);
  EXPECT_NEAR(DataZoom().pZoomYMax[9], 1.1f, 1e-3);
  EXPECT_FLOAT_EQ(DataZoom().pZoomXMin[8], 5.99f);
  // The data plot shows the range.
  EXPECT_FLOAT_EQ(pDataPlot->xMin, 5.97f);
  EXPECT_TRUE(pDataPlot->bFixedX && pDataPlot->bFixedY);
  EXPECT_TRUE(paints.empty()) << "nothing is painted during the commands";
  w->RenderClient();
  // The ten commands only marked the window for repainting, so they end in one single paint, with
  // the background erased.
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_TRUE(paints[0].erase);
}

// The interval is given in seconds and the clock in milliseconds. The first call draws at 0; the
// calls at 1000 and 2000 do not, because the time passed must exceed 2 s and not merely reach it;
// the call at 2001 draws again.
TEST_F(Panes, UpdatesDuringAFitDrawAtMostOncePerInterval) {
  Load();
  w->RenderClient();
  testkit::FakeClock clock(0, 0);
  // The timing state belongs to the process, so it is reset here; otherwise an earlier start could
  // hold back the first drawing.
  PaneUpdates().bUpdateTimingStarted = 0;
  xMaxUpdateInterval = 2;
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  // No pane chosen: nothing, and the timing does not start.
  w->UpdateDisplaysDuringFit();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(PaneUpdates().bUpdateTimingStarted);
  bUpdateDataPlotDuringFit = 1;
  std::vector<int> drawnAt;
  for (double at : {0.0, 1000.0, 2000.0, 2001.0}) {
    // Advance takes a step and not a time, hence the difference from the present reading.
    clock.Advance(at - clock.now());
    // Updates during a fit draw straight to the window rather than through a paint, so the count
    // must name the origin Direct; the default, Paint, would find nothing.
    const int before = CountPictures(log, "data plot", Origin::Direct);
    w->UpdateDisplaysDuringFit();
    if (CountPictures(log, "data plot", Origin::Direct) > before) drawnAt.push_back(static_cast<int>(at));
  }
  EXPECT_EQ(drawnAt, (std::vector<int>{0, 2001}));
  EXPECT_EQ(CountPictures(log, "residual plot", Origin::Direct), 0);
  // The residual pane and the bitmap when chosen, in that order.
  log.clear();
  bUpdateResidualPlotDuringFit = bUpdateBitmapDuringFit = 1;
  // Well beyond the 2 s since the last drawing at 2001, so the interval cannot hold this update
  // back.
  clock.Advance(5000);
  w->UpdateDisplaysDuringFit();
  std::vector<std::string> order;
  for (const auto& p : log)
    if (p.kind == Kind::Picture)
      order.push_back(p.text);
    else if (p.kind == Kind::Image)
      order.push_back("bitmap");
  EXPECT_EQ(order, (std::vector<std::string>{"data plot", "residual plot", "bitmap"}));
}

// While a serialized fit runs, RequestRepaint is dropped, but a new client size must still be
// painted with its background erased, since the old picture no longer fits.
TEST_F(Panes, SizeChangesRepaintEvenDuringASerializedFitOtherRequestsDoNot) {
  Load();
  w->RenderClient();
  SerialFitRun().bSerialFitRunning = 1;
  w->RequestRepaint();
  EXPECT_FALSE(w->IsInvalid());
  std::vector<platform::FrameWindow::PaintCall> paints;
  w->SetPaintLog(&paints);
  w->SetClientSize(700, 500);
  EXPECT_TRUE(w->IsInvalid());
  // This paint also uses up the request made by the resizing, so the window found invalid at the
  // end owes that to RequestRepaint alone.
  w->RenderClient();
  ASSERT_FALSE(paints.empty());
  EXPECT_TRUE(paints.back().erase);
  SerialFitRun().bSerialFitRunning = 0;
  w->RequestRepaint();
  EXPECT_TRUE(w->IsInvalid());
}

// ---- ScanRms.dat -------------------------------------------------------------------------------

class ScanRmsFile : public Panes {
 protected:
  void SetUp() override {
    Panes::SetUp();
    panetest::PaneScans setup;
    // Scan k misfits by k mV everywhere: rms k mV.  File scan 2 is made the earliest below.
    setup.residual = [](int k, int) { return 0.001f * static_cast<float>(k); };
    panetest::InstallPaneScans(setup);
    // The time and the order table are changed together, as the table must list the scans by time.
    // Both are indexed from 1: position 1 holds file scan 2, position 2 file scan 1, position 3
    // file scan 3.
    pScanHeaders[2].dTime = 1;
    pnScanOrder[1] = 2, pnScanOrder[2] = 1, pnScanOrder[3] = 3;
    SetDataFolder(data.str());
  }
  // The drive part is emptied so that the whole path stands in the directory part. An empty
  // argument leaves both empty, which means no data folder.
  static void SetDataFolder(const std::string& folder) {
    szDataDrive[0] = 0;
    std::snprintf(szDataDir, sizeof szDataDir, "%s", folder.c_str());
  }
  // Constructed with the fixture object, so the folder exists before SetUp passes its path on and
  // lasts until after TearDown.
  testkit::TempFolder data;
};

// A constant misfit has an rms equal to its size, so file scan k gives k mV. In time order the
// lines therefore read 0.002, 0.001, 0.003, which also shows that each value stays with its own
// file name.
TEST_F(ScanRmsFile, OneLinePerScanInTimeOrderInTheDataFolder) {
  UpdateResidualPlot(true);
  const std::string path = data.file("ScanRms.dat");
  const std::vector<std::string> lines = testkit::SplitLines(testkit::ReadFile(path));
  ASSERT_EQ(lines.size(), 3u);
  const char* names[] = {"scan2.RA1", "scan1.RA1", "scan3.RA1"};
  const double rms[] = {0.002, 0.001, 0.003};
  for (int k = 0; k < 3; ++k) {
    const std::string prefix = std::string(names[k]) + " \t";
    ASSERT_EQ(lines[static_cast<std::size_t>(k)].rfind(prefix, 0), 0u) << lines[static_cast<std::size_t>(k)];
    const std::string number = lines[static_cast<std::size_t>(k)].substr(prefix.size());
    EXPECT_NE(number.find('e'), std::string::npos) << "written %e: " << number;
    EXPECT_NEAR(std::stod(number), rms[k], 1e-6);
  }
  EXPECT_EQ(nWorstScan, 3);
  // The tests' working folder must stay free of the file, as a path built without the data folder
  // would end up there.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "ScanRms.dat"));
}

// The returned path tells where the file really went. Falling back to the temp folder is silent:
// no message appears as long as one of the two folders takes the file.
TEST_F(ScanRmsFile, GoesToTheTempFolderWhenTheDataFolderCannotTakeIt) {
  SetDataFolder(data.file("no-such-folder/"));
  EXPECT_EQ(WriteScanRmsFile(), szTempFolder + "ScanRms.dat");
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(szTempFolder + "ScanRms.dat")).size(), 3u);
  EXPECT_TRUE(program.dialogs.asked().empty());
  // No data folder at all: the temp folder too, never the working folder.
  SetDataFolder("");
  EXPECT_EQ(WriteScanRmsFile(), szTempFolder + "ScanRms.dat");
}

TEST_F(ScanRmsFile, NeitherFolderWritableIsReportedOnceAndNeverTriedAgain) {
  SetDataFolder(data.file("no-such-folder/"));
  const std::string temp = szTempFolder;
  szTempFolder = data.file("no-temp-either/");
  UpdateResidualPlot(true);
  // The second update would fail in the same way and ask again, were bWriteScanRms not cleared by
  // the first failure.
  UpdateResidualPlot(true);
  // Put back before the first assertion, because a failing ASSERT leaves the test at once and
  // later tests need the real folder.
  szTempFolder = temp;
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "ERROR");
  EXPECT_EQ(program.dialogs.asked()[0].text, "could not open ScanRms file");
  EXPECT_FALSE(bWriteScanRms);
}

// The scan without points ends the file, so the third scan in time order is left out although it
// has points. The lines written before it stay, and the info sound is played.
TEST_F(ScanRmsFile, StopsAtTheFirstScanWithoutFitPoints) {
  bSoundOn = 1;
  testkit::WriteFile(program.file("sounds/info.wav"), "RIFF");
  CountSoundFiles();
  program.sounds.played.clear();
  // The second scan in time order (file scan 1) has no point inside its fit range.
  pnFitFirstPoint[1] = 10;
  pnFitLastPoint[1] = 9;
  WriteScanRmsFile();
  const std::vector<std::string> lines = testkit::SplitLines(testkit::ReadFile(data.file("ScanRms.dat")));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("scan2.RA1 \t", 0), 0u);
  EXPECT_EQ(nWorstScan, 2);
  ASSERT_EQ(program.sounds.played.size(), 1u);
  EXPECT_EQ(program.sounds.played[0].path, program.file("sounds/info.wav"));
}

}  // namespace

namespace {

// The pointers must be null and not merely deleted, since painting and the fixture's clean-up
// still look at the panes afterwards.
TEST_F(Panes, ReleasingTheScanSetDeletesThePanes) {
  Load();
  ASSERT_TRUE(pDataPlot && pResidualPlot && pResidualHistPlot);
  FreeScanSet();
  EXPECT_EQ(pDataPlot, nullptr);
  EXPECT_EQ(pResidualPlot, nullptr);
  EXPECT_EQ(pResidualHistPlot, nullptr);
  w->Invalidate();
  w->RenderClient();  // nothing to paint, nothing fails
}

// Curves count from 0, so curve 0 is scan 1 and curve 2 is scan 3. The command recolours the
// existing curves of both panes without loading the data again, and the data plot has its picture
// before any paint.
TEST_F(Panes, ScanColorTemperatureRecoloursTheLoadedScans) {
  Load();
  ASSERT_EQ(pDataPlot->GetCurveColor(0), CurveInk(ColorFromFraction(1, 3)));
  program.dialogs.answerMessage(platform::IDNO);  // not as default
  w->SendCommand(CM_SCAN_COLOR_TEMPERATURE);
  EXPECT_EQ(bScanColorFromTime, 0);
  EXPECT_EQ(pDataPlot->GetCurveColor(0), RGB(255, 0, 0));
  EXPECT_EQ(pResidualPlot->GetCurveColor(2), RGB(0, 0, 255));
  EXPECT_NE(pDataPlot->hMetaFile, nullptr);
}

TEST_F(Panes, NothingIsPaintedWhileAPromptIsOpenAndThePanesFollowItsEnd) {
  Load();
  // Both images are converted to the same format, so that the comparison is about the pixels and
  // not about how they are stored.
  const QImage before = w->RenderClient().convertToFormat(QImage::Format_RGB32);
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  {
    // The scope object stands for an open prompt. Its end at the closing brace asks for the paint
    // that was held back.
    TXLAWindow::PromptScope prompts(*w);
    w->Invalidate();
    // The paint waits; the window keeps its picture behind the prompt rather than going blank.
    EXPECT_TRUE(w->RenderClient().convertToFormat(QImage::Format_RGB32) == before);
    EXPECT_EQ(CountPictures(log, "data plot"), 0);
  }
  EXPECT_TRUE(w->IsInvalid()) << "the paint missed during the prompt follows";
  w->RenderClient();
  EXPECT_EQ(CountPictures(log, "data plot"), 1);
}

}  // namespace
