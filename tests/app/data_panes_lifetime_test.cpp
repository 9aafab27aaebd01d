// The data panes belong to the window that drew them: they hold the curves of the scans loaded
// while that window ran, and only that window's hooks release them with those scans.  A scan set
// freed after the window has gone must not leave panes behind whose curves point into freed
// memory, for the next window paints (and rescales) whatever panes it finds.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>
#include <vector>

#include "plot/data_panes.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

// Three absorbance scans of a straight line, loaded through Load New Files.
void LoadThreeScans(testkit::TestProgram& program, TXLAWindow& w, const testkit::TempFolder& data,
                    double slope) {
  std::vector<std::string> names;
  for (int j = 1; j <= 3; ++j) {
    testkit::ScanFileSpec s =
        testkit::MakeScan('R', 121, 6.0, 0.01, [j, slope](double r) { return 0.5 + slope * j * (r - 6.0); });
    s.time = 600.0 * j;
    names.push_back("s" + std::to_string(j) + ".RA1");
    testkit::WriteTestScan(data.file(names.back()), s);
  }
  program.dialogs.answerFiles(data.path().string(), names).answerPrompt("1");
  w.SendCommand(CM_LOAD_NEW_FILES);
  program.dialogs.clear();
}

void ForgetScans() {
  FreeScanSet();
  FreeFileList();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
}

TEST(DataPanesLifetime, ScansFreedAfterTheWindowLeaveNoPanesForTheNextWindow) {
  // The picture of a window that never had data: the reference for the next window's first paint.
  QImage empty;
  {
    testkit::TestProgram program;
    TXLAWindow& w = program.Start();
    w.SetClientSize(700, 500);
    empty = w.RenderClient();
  }

  testkit::TempFolder data;
  {
    testkit::TestProgram first;
    TXLAWindow& w = first.Start();
    w.SetClientSize(700, 500);
    LoadThreeScans(first, w, data, 1.0);
    ASSERT_EQ(nScans, 3);
    ASSERT_NE(GetResidualPlotMetaFile(), nullptr) << "the loaded scans were not drawn";
    first.Stop();
    // Freed after the window and its hooks are gone, as a later set-up does.
    ForgetScans();
  }

  testkit::TestProgram second;
  TXLAWindow& w = second.Start();
  w.SetClientSize(700, 500);
  EXPECT_EQ(GetDataPlotMetaFile(), nullptr);
  EXPECT_EQ(GetResidualPlotMetaFile(), nullptr);
  // The paint recomputes and rescales the residual pane from its curves: with panes left over
  // from the freed scans this reads freed memory (AddressSanitizer reports it) and draws them.
  const QImage fresh = w.RenderClient();
  ASSERT_EQ(fresh.size(), empty.size());
  EXPECT_TRUE(fresh == empty) << "the new window shows panes of scans that were freed: "
                              << testkit::SaveImage(fresh, "data_panes_lifetime_after_free.png") << " "
                              << testkit::SaveImage(empty, "data_panes_lifetime_never_loaded.png");

  // A new set drawn in the new window: its panes hold its own curves.
  LoadThreeScans(second, w, data, 2.0);
  ASSERT_EQ(nScans, 3);
  UpdateResidualPlot(true);
  const QImage loaded = w.RenderClient();
  testkit::SaveImage(loaded, "data_panes_lifetime_second_window.png");
  EXPECT_NE(GetResidualPlotMetaFile(), nullptr);
  second.Stop();
  ForgetScans();
}

}  // namespace
