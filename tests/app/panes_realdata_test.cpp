// The panes on a real run: the 44 absorbance scans of a sedimentation-equilibrium run at three
// rotor speeds (../shared/realdata/abs-equilibrium-segb/), loaded with Load New Files and painted
// at 1400 x 1000.  Skips when the data are absent.  The rendering is saved as
// test-artifacts/abs-equilibrium-1400x1000.png under the build folder for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/core/file_times.h"
#include "platform/core/preference_files.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/residual_bitmap.h"
#include "plot/scan_colors.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/app/canvas_map.h"
#include "tests/plot/pane_scans.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

namespace fs = std::filesystem;

// The recorded elapsed time of a scan file (second line: type, cell, temperature, rpm, time, ...).
double RecordedTime(const fs::path& file) {
  std::ifstream in(file);
  std::string comment, type;
  double cell = 0, temperature = 0, rpm = 0, time = 0;
  std::getline(in, comment);
  in >> type >> cell >> temperature >> rpm >> time;
  return time;
}

// Loads the run with Load New Files (command 200) from a copy of its folder (the loader writes its
// list of the selection beside the scans), every file.  The copies get file times that follow
// their recorded times, as on the instrument's disk, and the copy holds the run's speed steps.
bool LoadRun(testkit::TestProgram& program, TXLAWindow& w, const std::string& folder,
             const testkit::TempFolder& copy) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".RA2") {
      names.push_back(entry.path().filename().string());
      const fs::path target = copy.path() / entry.path().filename();
      fs::copy_file(entry.path(), target);
      platform::FileTimes t = platform::GetFileTimes(target.string());
      t.modifySec = t.accessSec = testkit::kScanFileTimeBase + static_cast<long long>(RecordedTime(target));
      t.modifyNsec = t.accessNsec = 0;
      platform::SetFileTimes(target.string(), t);
    }
  // 10000 rpm, then 14000 rpm between the scans at 84667 and 88119 s, 20000 rpm between 131226 and
  // 134833 s.
  testkit::WriteFile((copy.path() / "speedsteps.txt").string(),
                     "0.000000\t10000.000000\t280.000000\n86000.000000\t14000.000000\t280.000000\n"
                     "133000.000000\t20000.000000\t280.000000\n");
  std::sort(names.begin(), names.end());
  program.dialogs.answerFiles(copy.path().string(), names).answerPrompt(std::string("1"));
  w.SendCommand(CM_LOAD_NEW_FILES);
  return program.dialogs.allAnswersUsed();
}

TEST(PanesRealData, EquilibriumRunAtThreeSpeedsIsDrawnInsideTheDataFrame) {
  const std::string root = testkit::RealDataDir();
  const std::string folder = root.empty() ? "" : root + "/abs-equilibrium-segb";
  if (folder.empty() || !fs::exists(folder)) GTEST_SKIP() << "real data absent";
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  w.SetClientSize(1400, 1000);
  const std::uint8_t savedColors = bScanColorFromTime;
  bScanColorFromTime = 1;
  testkit::TempFolder copy;
  ASSERT_TRUE(LoadRun(program, w, folder, copy));
  ASSERT_EQ(nScans, 44);
  EXPECT_TRUE(program.dialogs.messageTexts().empty()) << program.dialogs.messageTexts().front();
  EXPECT_EQ(bVariableSpeed, 1);  // the run's speed steps hold for its scans
  const QImage img = w.RenderClient();
  testkit::SaveArtifact(img, "abs-equilibrium-1400x1000.png");

  // Every point of every scan maps inside the data frame.
  const CWINPlot& p = *pDataPlot;
  for (int k = 1; k <= nScans; ++k) {
    const int s = pnScanOrder[k];
    for (int j = 1; j <= pnScanPoints[s]; ++j) {
      const int x = p.MapX(ppScanRadius[s][j]), y = p.MapY(ppScanSignal[s][j]);
      ASSERT_TRUE(x >= p.nLeft && x <= p.nRight && y >= p.nTop && y <= p.nBottom)
          << "scan " << k << " point " << j << " at " << x << "," << y;
    }
  }

  // The frame on the client: the canvas of 1399 x 1000 units stretched onto the client area below
  // the report's band, each edge on the row or column nearest to it.
  const QRectF canvas = w.ClientRectF();
  const double sx = canvas.width() / platform::kCanvasWidth, sy = canvas.height() / platform::kCanvasHeight;
  const QRect frame(QPoint(qRound(canvas.left() + p.nLeft * sx), qRound(canvas.top() + p.nTop * sy)),
                    QPoint(qRound(canvas.left() + p.nRight * sx), qRound(canvas.top() + p.nBottom * sy)));
  // The residual pane begins here: its bitmap of one row per scan, or the plot below it.
  const int paneBottom =
      std::min(canvasmap::PixelY(w, 550), ResidualBitmapRect(img.width(), img.height()).top());
  std::map<QRgb, int> scanOf;
  for (int k = 1; k <= nScans; ++k) {
    const COLORREF c = ScanColor(k);
    scanOf[qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c))] = k;
  }
  std::map<int, int> inside;
  int outside = 0;
  for (int y = 0; y < paneBottom; ++y)
    for (int x = 0; x < img.width(); ++x) {
      const auto it = scanOf.find(img.pixel(x, y) | 0xff000000u);
      if (it == scanOf.end()) continue;
      if (frame.contains(x, y))
        ++inside[it->second];
      else
        ++outside;
    }
  // The last scan at each rotor speed: 20 (10 000 rpm), 33 (14 000 rpm), 44 (20 000 rpm).
  for (int k : {20, 33, 44}) EXPECT_GT(inside[k], 20) << "scan " << k;
  EXPECT_EQ(outside, 0);
  bScanColorFromTime = savedColors;
  delete pRotorSpeedProfile;
  pRotorSpeedProfile = nullptr;
  bVariableSpeed = 0;
  program.Stop();
  panetest::ResetPanes();
}

}  // namespace
