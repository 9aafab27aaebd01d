// The point editor as the user opens and uses it: three scan files are loaded with command 200 at
// a client of exactly 1400 x 1000, a press on a data point opens the editor beside it, and its
// buttons are pressed where they stand.  Checked: where the columns stand, the circle on the point
// and the pixels after closing, deleting a scan (its file untouched), deleting a point (the
// original or a "_mod" copy rewritten, read back), the text editor started on the scan's file in
// a folder whose name holds a blank and a ';', and the refusals.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/txla_window.h"
#include "fit/globals.h"
#include "platform/core/text_editor.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/scan_colors.h"
#include "plot/screen_button.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"
#include "tests/testkit/text.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The data lines of a scan file: every line after the comment and the header.
int DataLines(const std::string& path) {
  int n = -2;
  for (const std::string& line : testkit::SplitLines(Bytes(path)))
    if (!line.empty() && line != "\r") ++n;
  return n;
}

class PointEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeScanSet();
    FreeFileList();
    keep_.keep(xRadialResolution, Meniscus, Bottom, FitLeftLim, FitRightLim, bDLSData,
               PointerReadout().nPointHitTolerance);
    xRadialResolution = 0.001f;
    editor_ = platform::TextEditor();
    platform::SetTextEditor({"texteditor", {"--new-window"}});
    w = &program.Start();
    w->SetClientSize(1400, 1000);
  }
  void TearDown() override {
    w->ClosePointEditor();
    platform::SetTextEditor(editor_);
    program.Stop();
    FreeScanSet();
    FreeFileList();
    Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  }
  // Three absorbance scans of 200 points from 6.0 cm, 0.005 cm apart, in the folder, 600 s apart,
  // each 0.3 above the one before (no two points share a pixel).
  void LoadScans(const std::string& sub = "") {
    folder = sub.empty() ? data.path() : data.path() / sub;
    std::filesystem::create_directories(folder);
    names.clear();
    for (int k = 1; k <= 3; ++k) {
      auto scan =
          testkit::MakeScan('R', 200, 6.0, 0.005, [k](double r) { return 0.3 * k + 0.5 * (r - 6.0); });
      scan.time = 600.0 * k;
      names.push_back("0000" + std::to_string(k) + ".RA1");
      testkit::WriteTestScan((folder / names.back()).string(), scan);
    }
    program.dialogs.answerFiles(folder.string(), names).answerPrompt("1");
    w->SendCommand(CM_LOAD_NEW_FILES);
    ASSERT_EQ(nScans, 3);
    ASSERT_NE(pDataPlot, nullptr);
    before = w->RenderClient();
    loadQuestions = Asked().size();
  }
  // The editor's questions and messages since the scans were loaded (those of the reload and of
  // the model's run after it left out: a rewritten scan carries a time tag the others lack).
  std::vector<testkit::Asked> Asked() const {
    const auto& all = program.dialogs.asked();
    std::vector<testkit::Asked> editor;
    for (auto it = all.begin() + static_cast<long>(loadQuestions); it != all.end(); ++it)
      if (it->caption.empty() || it->caption == "ERROR") editor.push_back(*it);
    return editor;
  }
  std::string Path(int k) const { return (folder / names[static_cast<std::size_t>(k - 1)]).string(); }
  // The pixel of point i of the scan at time-order position k.
  // (Logical positions of the 1400 x 1000 client, as pixels of the window's mapping: the same
  // unless a report's band stands above the panes.)
  static QPoint PointAt(int k, int i) {
    const int s = pnScanOrder[k];
    return QPoint(ClientPixelX(pDataPlot->MapX(ppScanRadius[s][i]), nClientWidth),
                  ClientPixelY(pDataPlot->MapY(ppScanSignal[s][i]), nClientHeight));
  }
  static QPoint Centre(const CScreenButton* b) {
    return QPoint(ClientPixelX((b->nLeft + b->nRight) / 2, nClientWidth),
                  ClientPixelY((b->nTop + b->nBottom) / 2, nClientHeight));
  }
  void Click(QPoint at) {
    testkit::FakeClock clock(10);
    testkit::Click(*w, at);
  }
  // A press on point i of scan k opens the editor there.
  void Open(int k, int i) {
    Click(PointAt(k, i));
    ASSERT_EQ(PointEditing().nPointEditScan, k);
    ASSERT_EQ(PointEditing().nPointEditPoint, i);
    ASSERT_NE(pEditScanButton, nullptr);
  }

  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
  testkit::TempFolder data;
  std::filesystem::path folder;
  std::vector<std::string> names;
  QImage before;
  std::size_t loadQuestions = 0;

 private:
  testkit::GlobalsRestorer keep_;
  platform::TextEditorSetting editor_;
};

TEST_F(PointEditor, TheColumnsStandBesideThePointAndTheCircleIsCentredOnIt) {
  LoadScans();
  struct Case {
    const char* name;
    int point;
  };
  // Point 20 lies left of logical x 1200, point 195 right of it.
  for (const Case c : {Case{"left part", 20}, Case{"right part", 195}}) {
    SCOPED_TRACE(c.name);
    const QPoint p = PointAt(2, c.point);
    Open(2, c.point);
    const bool left = p.x() >= 1200;
    const std::string name = ppScanFileName[pnScanOrder[2]];
    // Wide enough for the longest label in the platform's text metrics, at least the width the
    // name's length gives.
    const QFontMetrics metrics(QGuiApplication::font());
    const int widest = std::max({metrics.horizontalAdvance(QString::fromStdString("edit " + name + "?")),
                                 metrics.horizontalAdvance(QString::fromStdString("delete " + name + "?")),
                                 metrics.horizontalAdvance("cancel")});
    const int w0 =
        std::max(static_cast<int>((name.size() * 7 + 40) + 10), widest + 2 * metrics.averageCharWidth() + 6);
    for (const CScreenButton* b : {pEditScanButton, pDeleteScanButton, pPointCancelButton}) {
      if (left) {
        EXPECT_NEAR(b->nRight, p.x() - 10, 1);
        EXPECT_NEAR(b->nLeft, p.x() - 10 - w0, 1);
      } else {
        EXPECT_NEAR(b->nLeft, p.x() + 10, 1);
        EXPECT_NEAR(b->nRight, p.x() + 10 + w0, 1);
      }
    }
    // Above and below the point's row (the buttons' rectangles are in the window's logical units).
    const double row = static_cast<double>(p.y() - nCanvasTop) * 1000.0 / (nClientHeight - nCanvasTop);
    EXPECT_LT(pEditScanButton->nBottom, row);
    EXPECT_GT(pPointCancelButton->nTop, row);
    // The circle: a red ring of radius 4 with a white inside round the point.
    const QImage shown = w->BackingImage().copy();
    testkit::SaveImage(shown, std::string("point-editor-") + (left ? "left" : "right") + ".png");
    EXPECT_EQ(shown.pixelColor(p), QColor(Qt::white));
    int red = 0, redFar = 0;
    for (int dy = -8; dy <= 8; ++dy)
      for (int dx = -8; dx <= 8; ++dx) {
        const bool isRed = shown.pixelColor(p.x() + dx, p.y() + dy) == QColor(255, 0, 0);
        (dx * dx + dy * dy <= 25 ? red : redFar) += isRed;
      }
    EXPECT_GT(red, 12);
    EXPECT_EQ(redFar, 0);

    // "edit": the second column on the same side, "delete point?" above "-> notepad?".
    Click(Centre(pEditScanButton));
    ASSERT_NE(pDeletePointButton, nullptr);
    ASSERT_NE(pNotepadButton, nullptr);
    if (left)
      EXPECT_LT(pDeletePointButton->nRight, pEditScanButton->nLeft);
    else
      EXPECT_GT(pDeletePointButton->nLeft, pEditScanButton->nRight);
    EXPECT_EQ(pDeletePointButton->nRight - pDeletePointButton->nLeft, 98 + 10);
    EXPECT_LT(pDeletePointButton->nTop, pNotepadButton->nTop);

    // "cancel": the window as before but for a dot of the scan's colour where the circle was (the
    // white inside of the ring took the point's own symbol within 4 pixels).
    Click(Centre(pPointCancelButton));
    EXPECT_EQ(pEditScanButton, nullptr);
    EXPECT_EQ(pDeletePointButton, nullptr);
    EXPECT_EQ(PointEditing().nPointEditScan, 0);
    const QImage closed = w->BackingImage();
    EXPECT_EQ(closed.pixelColor(p),
              QColor(ScanColor(2) & 0xFF, (ScanColor(2) >> 8) & 0xFF, (ScanColor(2) >> 16) & 0xFF));
    int differ = 0;
    for (int y = 0; y < closed.height(); ++y)
      for (int x = 0; x < closed.width(); ++x)
        // The read-out of the picked point stays at (10, 50) and (10, 70).
        differ += closed.pixel(x, y) != before.pixel(x, y) &&
                  (std::abs(x - p.x()) > 4 || std::abs(y - p.y()) > 4) && !(x < 250 && y < 100);
    EXPECT_EQ(differ, 0);
    before = closed;
  }
}

TEST_F(PointEditor, APressOnAnotherPointMovesTheOpenEditorThere) {
  LoadScans();
  Open(1, 50);
  const int left1 = pEditScanButton->nLeft;
  Open(3, 120);
  EXPECT_NE(pEditScanButton->nLeft, left1);
  EXPECT_NEAR(pEditScanButton->nLeft, PointAt(3, 120).x() + 10, 1);
}

TEST_F(PointEditor, DeletingAScanLeavesItsFileAsItWas) {
  LoadScans();
  const std::string file = Path(2), bytes = Bytes(file);
  Open(2, 60);
  // The model runs again after the reload; without a model Run says so.
  program.dialogs.answerMessage(platform::IDOK);
  Click(Centre(pDeleteScanButton));
  ASSERT_EQ(nScans, 2);
  EXPECT_STREQ(ppScanFileName[1], names[0].c_str());
  EXPECT_STREQ(ppScanFileName[2], names[2].c_str());
  EXPECT_EQ(Bytes(file), bytes);
  EXPECT_EQ(PointEditing().nPointEditScan, 0);
  EXPECT_EQ(pDeleteScanButton, nullptr);
  EXPECT_EQ(bChangedSinceRun, 1);
}

TEST_F(PointEditor, DeletingAPointOfPreAveragedScansAsksFirstThenWritesACopyOrTheOriginal) {
  xRadialResolution = 0.002f;
  LoadScans();
  const std::string original = Path(2), bytes = Bytes(original);
  const int points = pnScanPoints[pnScanOrder[2]];

  // Yes to go on, No to overwriting: a "_mod" copy without the point, read in its place.
  Open(2, 60);
  const float removed = ppScanRadius[pnScanOrder[2]][60];
  Click(Centre(pEditScanButton));
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDNO);
  Click(Centre(pDeletePointButton));
  ASSERT_GE(Asked().size(), 2u);
  EXPECT_EQ(Asked()[0].text, "data are pre-averaged - continue anyway?");
  EXPECT_EQ(Asked()[1].text, "overwrite original scan?");
  const std::filesystem::path copy = folder / (std::filesystem::path(names[1]).stem().string() + "_mod.RA1");
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(DataLines(copy.string()), points - 1);
  EXPECT_EQ(Bytes(original), bytes);
  ASSERT_EQ(nScans, 3);
  EXPECT_EQ(std::string(ppScanFileName[pnScanOrder[2]]), copy.filename().string());
  EXPECT_EQ(pnScanPoints[pnScanOrder[2]], points - 1);
  for (int j = 1; j <= pnScanPoints[pnScanOrder[2]]; ++j) EXPECT_NE(ppScanRadius[pnScanOrder[2]][j], removed);

  // No to going on: nothing is written.
  Open(1, 30);
  Click(Centre(pEditScanButton));
  program.dialogs.answerMessage(platform::IDNO);
  const std::string first = Bytes(Path(1));
  Click(Centre(pDeletePointButton));
  EXPECT_EQ(Bytes(Path(1)), first);
  EXPECT_EQ(pnScanPoints[pnScanOrder[1]], points);

  // Yes to overwriting: the original itself loses the point.
  Open(3, 10);
  Click(Centre(pEditScanButton));
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDYES);
  Click(Centre(pDeletePointButton));
  EXPECT_EQ(DataLines(Path(3)), points - 1);
  EXPECT_EQ(pnScanPoints[pnScanOrder[3]], points - 1);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

TEST_F(PointEditor, UnaveragedScansAreAskedOnlyWhetherToOverwrite) {
  LoadScans();
  Open(1, 30);
  Click(Centre(pEditScanButton));
  program.dialogs.answerMessage(platform::IDYES);
  Click(Centre(pDeletePointButton));
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].text, "overwrite original scan?");
  EXPECT_EQ(DataLines(Path(1)), 199);
}

TEST_F(PointEditor, TheTextEditorOpensTheScansFileAsOneArgumentThenOffersAReload) {
  LoadScans("run 7; b");
  Open(2, 40);
  Click(Centre(pEditScanButton));
  program.dialogs.answerMessage(platform::IDNO);
  Click(Centre(pNotepadButton));
  ASSERT_EQ(program.launcher.launches.size(), 1u);
  const platform::LaunchRequest& launch = program.launcher.launches[0];
  EXPECT_EQ(launch.program, "texteditor");
  EXPECT_EQ(launch.args, (std::vector<std::string>{"--new-window", Path(2)}));
  EXPECT_FALSE(launch.wait);
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].text, "reload scans for changes to take effect?");
  EXPECT_EQ(PointEditing().nPointEditScan, 0);
  EXPECT_EQ(w->bPromptOpen, 0);

  // An edited file is read again on Yes.
  Open(2, 40);
  Click(Centre(pEditScanButton));
  auto scan = testkit::MakeScan('R', 150, 6.0, 0.005, [](double) { return 0.3; });
  scan.time = 1200;
  testkit::WriteTestScan(Path(2), scan);
  program.dialogs.answerMessage(platform::IDYES);
  Click(Centre(pNotepadButton));
  EXPECT_EQ(program.launcher.launches.size(), 2u);
  EXPECT_EQ(pnScanPoints[pnScanOrder[2]], 150);
}

TEST_F(PointEditor, AnEditorThatDoesNotStartIsReportedAndNoReloadIsOffered) {
  LoadScans();
  program.launcher.programsExist = false;
  Open(1, 40);
  Click(Centre(pEditScanButton));
  program.dialogs.answerMessage(platform::IDOK);
  Click(Centre(pNotepadButton));
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].caption, "ERROR");
  EXPECT_EQ(Asked()[0].text.rfind("could not open " + Path(1) + " in a text editor", 0), 0u);
}

TEST_F(PointEditor, LightScatteringDataOpenNoEditor) {
  LoadScans();
  bDLSData = 1;
  Click(PointAt(2, 40));
  EXPECT_EQ(PointEditing().nPointEditScan, 0);
  EXPECT_EQ(pEditScanButton, nullptr);
  EXPECT_TRUE(program.launcher.launches.empty());
  bDLSData = 0;
}

}  // namespace
