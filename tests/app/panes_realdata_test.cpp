// The panes on a real run: the 44 absorbance scans of a sedimentation-equilibrium run at three
// rotor speeds (../shared/realdata/abs-equilibrium-segb/), loaded as the loaders do (the scan
// reader, meniscus and bottom from the first scan, the fit limits inside them, the common grid)
// and painted at 1400 x 1000.  Skips when the data are absent.  The rendering is saved as
// test-artifacts/abs-equilibrium-1400x1000.png under the build folder for a person to look at.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "numerics/nrutil.h"
#include "platform/core/preference_files.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "plot/residual_histogram.h"
#include "plot/scan_colors.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scanfile_format.h"
#include "tests/plot/pane_scans.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/main_window.h"

namespace {

namespace fs = std::filesystem;

// Reads the run's scans as the loaders do: no radial averaging (xRadialResolution 0.001), each
// scan's header kept.
bool LoadRun(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".RA2") paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  std::vector<TestScan> scans;
  std::vector<ScanHeader> headers;
  for (const std::string& path : paths) {
    ScanHeader h;
    int n = 0;
    float *r = nullptr, *y = nullptr, *third = nullptr;
    if (!ReadScanFile(path.c_str(), &h, &n, &r, &y, &third, nullptr, 0)) return false;
    TestScan s;
    s.name = fs::path(path).filename().string();
    s.time = h.dTime;
    s.r.assign(r + 1, r + 1 + n);
    s.y.assign(y + 1, y + 1 + n);
    free_vector(r, 1, n);
    free_vector(y, 1, n);
    if (third) free_vector(third, 1, n);
    scans.push_back(std::move(s));
    headers.push_back(h);
  }
  InstallScanSet(scans);
  for (int i = 1; i <= nScans; ++i) pScanHeaders[i] = headers[static_cast<std::size_t>(i - 1)];
  bAbsorbanceData = 1;
  Meniscus = ppScanRadius[1][1];
  Bottom = ppScanRadius[1][pnScanPoints[1]];
  FitLeftLim = Meniscus + 0.005f;
  FitRightLim = Bottom - 0.15f;
  BuildCommonRadialGrid();
  MakeResidualHistogramCurves();
  MakeDataPlots();
  RedrawDataPlot(true);
  return true;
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
  ASSERT_TRUE(LoadRun(folder));
  ASSERT_EQ(nScans, 44);
  w.Invalidate();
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

  // The frame on the client: the canvas of 1399 x 1000 units stretched onto 1400 x 1000 pixels.
  const double sx = 1400.0 / 1399.0;
  const QRect frame(QPoint(static_cast<int>(p.nLeft * sx), p.nTop),
                    QPoint(static_cast<int>(p.nRight * sx), p.nBottom));
  const int paneBottom = 550;  // the residual pane begins here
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
  program.Stop();
  panetest::ResetPanes();
}

}  // namespace
