// The external plot programs as the user starts them: the data files of the temp folder field by
// field against values worked out by hand, the plot viewers of "bin" and Vimbo started through
// stand-in scripts that record their working folder and arguments, their questions, and what a
// missing or broken program gives.  The stand-ins really run (testkit::RunningLauncher waits for
// each, so nothing races), which shows that every argument arrives as one, unaltered.
//
// Fixture: three scans of five points (radii 6.00 ... 6.20 cm, signal k + r for the k-th scan in
// time, fit = signal - 0.01 j at point j), fit limits 6.04 / 6.16 cm (points 2-4), TI noise
// 0.001 g at grid point g, RI noise 0.1 s for scan s, and a c(s) result (0.5, 1.5, 0.25 at 1, 2, 3 S).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "platform/core/program_paths.h"
#include "plot/cwinplot.h"
#include "plot/external_data_files.h"
#include "plot/external_viewers.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/text.h"

namespace {

namespace fs = std::filesystem;
using Kind = testkit::Asked::Kind;
using Lines = std::vector<std::string>;

// The format of the numbers on the viewers' command lines: 6.05 becomes "6.050000e+00", so an
// expected argument can be compared as text.
std::string E(double v) {
  char t[40];
  std::snprintf(t, sizeof t, "%e", v);
  return t;
}

// The lines of two texts agree: the same words, or the same numbers to within tolerance (the
// values are single-precision sums).
void ExpectSameLines(const std::string& actual, const std::string& expected, double tolerance = 2e-6) {
  const Lines a = testkit::SplitLines(actual), e = testkit::SplitLines(expected);
  ASSERT_EQ(a.size(), e.size()) << actual;
  for (std::size_t k = 0; k < a.size(); ++k) {
    // Equal text is accepted before any number is read; this is how marker lines and lines such as
    // "0 nan" pass. For the rest just the first two numbers are compared, and a line with fewer
    // than two in either text fails.
    if (a[k] == e[k]) continue;
    const std::vector<double> n1 = testkit::NumbersIn(a[k]), n2 = testkit::NumbersIn(e[k]);
    ASSERT_TRUE(n1.size() >= 2 && n2.size() >= 2) << "line " << k + 1 << ": " << a[k] << " | " << e[k];
    EXPECT_NEAR(n1[0], n2[0], tolerance) << "line " << k + 1;
    EXPECT_NEAR(n1[1], n2[1], tolerance) << "line " << k + 1;
  }
}

// The numbers of each line of a file.
std::vector<std::vector<double>> NumberRows(const std::string& path) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : testkit::SplitLines(testkit::ReadFile(path)))
    rows.push_back(testkit::NumbersIn(line));
  return rows;
}

// Gives each test a program folder whose viewers are scripts that write what they receive to a
// file in "records", and a launcher that really runs them. A test loads scans or a distribution
// into the globals, queues its dialog answers and calls Send; then it compares the launch request,
// the recorded arguments and the files in szTempFolder.
class ExternalPlots : public panetest::PaneWindowTest {
 protected:
  void SetUp() override {
    for (int i = 1; i <= kViewerCount; ++i) {
      if (missing_.count(i)) continue;
      const std::string exe = program.file(std::string("bin/") + kViewerExeNames[i - 1]);
      testkit::WriteStandIn(exe, testkit::RecordingStandInBody(Record(kViewerExeNames[i - 1])));
      // The file stays, so its menu item does too, but without the execute permission starting it
      // fails.
      if (notExecutable_.count(i)) fs::permissions(exe, fs::perms::owner_read | fs::perms::owner_write);
    }
    if (withVimbo_)
      testkit::WriteStandIn(VimboExePath(program.folder.str()),
                            testkit::RecordingStandInBody(Record("vimbo")));
    fs::create_directories(program.file("records"));
    PaneWindowTest::SetUp();
    launcher_ = std::make_unique<testkit::RunningLauncher>();
    keep_.keep(bDLSData, bEquilibriumData, bContinuousModel, bMCDinS, bCsff0, bCsff0PlusDiscrete, b2DShowRh,
               blocalFitRINoise);
    keep_.keep(szTempFolder);
  }
  void TearDown() override {
    // Frees what MakeCsResult allocated, also when a test ended early at a failed ASSERT. One test
    // has already freed the arrays itself, so this call has to cope with that.
    FreeContiModelArrays();
    launcher_.reset();
    PaneWindowTest::TearDown();
  }
  std::string Record(const std::string& name) { return program.file("records/" + name + ".txt"); }
  testkit::RunningLauncher& launches() { return *launcher_; }

  // The fixture's three scans of five points, fitted with TI and RI noise.
  void LoadFiveByThree() {
    panetest::PaneScans set;
    // Five points: 6.00, 6.05, 6.10, 6.15 and 6.20. The limits 6.04 and 6.16 lie between points,
    // so that rounding of a radius cannot move a point into or out of the window.
    set.r0 = 6.0f, set.r1 = 6.2f, set.dr = 0.05f;
    set.meniscus = 5.95f, set.bottom = 7.2f, set.left = 6.04f, set.right = 6.16f;
    set.signal = [](int k, float r) { return static_cast<float>(k) + r; };
    set.residual = [](int, int j) { return 0.01f * static_cast<float>(j); };
    Load(set);
    // Both noise arrays count from 1, like the scans. Their values grow with the index, so a
    // column shifted by one row, or a noise value given to the wrong scan, shows up as a wrong
    // number.
    for (int g = 1; g <= nGridPoints; ++g) pTINoise[g] = 0.001f * static_cast<float>(g);
    for (int s = 1; s <= nScans; ++s) pRINoise[s] = 0.1f * static_cast<float>(s);
    blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  }
  // A c(s) result: 0.5, 1.5 and 0.25 at 1, 2 and 3 S.
  static void MakeCsResult() {
    // Element 0 of the two lists below is a filler, as the arrays are used from 1. A failed ASSERT
    // returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(AllocDistributionArrays(3));
    const float grid[] = {0, 1, 2, 3}, values[] = {0, 0.5f, 1.5f, 0.25f};
    for (int i = 1; i <= 3; ++i) pMCDGrid[i] = grid[i], pMCDValues[i] = values[i];
    bContinuousModel = bMCDinS = 1;
  }
  // Twelve scans of the panes' kind (time order = load order).
  void LoadTwelve() {
    panetest::PaneScans set;
    set.scans = 12;
    Load(set);
  }
  std::vector<testkit::Asked> Send(int id) {
    // Clears the record of dialogs but leaves the queued answers, which the tests put in before
    // calling. The returned list therefore holds this command's dialogs alone.
    program.dialogs.clearAsked();
    w->SendCommand(id);
    return program.dialogs.asked();
  }

  // SetUp reads these, so a derived fixture has to fill them before it calls this class's SetUp.
  std::set<int> missing_, notExecutable_;
  bool withVimbo_ = true;
  testkit::GlobalsRestorer keep_;

 private:
  std::unique_ptr<testkit::RunningLauncher> launcher_;
};

// ---- Data files ---------------------------------------------------------------------------------------

TEST_F(ExternalPlots, ScanFilesFollowTheTimeOrderWithTheirTimesAndFits) {
  LoadFiveByThree();
  // Loaded as scans 1, 2, 3, recorded at 3000, 1000 and 2000 s: in time order 2, 3, 1.
  pnScanOrder[1] = 2, pnScanOrder[2] = 3, pnScanOrder[3] = 1;
  pScanHeaders[1].dTime = 3000, pScanHeaders[2].dTime = 1000, pScanHeaders[3].dTime = 2000;
  EXPECT_EQ(WriteScanDataFiles(), 3);
  EXPECT_EQ(WriteScanFitFiles(), 3);
  struct Case {
    const char* file;
    Lines first, last;  // first and last line
  };
  // Signal k + r of load index k; fit = signal - 0.01 j (j = 1 first, 5 last).
  const std::vector<Case> cases = {
      {"1.dat", {"6.000000e+00 8.000000e+00"}, {"6.200000e+00 8.200000e+00"}},
      {"2.dat", {"6.000000e+00 9.000000e+00"}, {"6.200000e+00 9.200000e+00"}},
      {"3.dat", {"6.000000e+00 7.000000e+00"}, {"6.200000e+00 7.200000e+00"}},
      {"1.fit", {"6.000000e+00 7.990000e+00"}, {"6.200000e+00 8.150000e+00"}},
      {"3.fit", {"6.000000e+00 6.990000e+00"}, {"6.200000e+00 7.150000e+00"}},
  };
  for (const Case& c : cases) {
    const Lines lines = testkit::SplitLines(testkit::ReadFile(szTempFolder + c.file));
    ASSERT_EQ(lines.size(), 5u) << c.file;
    EXPECT_EQ(lines.front(), c.first[0]) << c.file;
    EXPECT_EQ(lines.back(), c.last[0]) << c.file;
  }
  EXPECT_EQ(testkit::ReadFile(szTempFolder + "times.dat"), "1.000000e+03\n2.000000e+03\n3.000000e+03\n");
  EXPECT_FALSE(fs::exists(szTempFolder + "4.dat"));
}

TEST_F(ExternalPlots, DistributionFilesWithAndWithoutTheirEndLine) {
  MakeCsResult();
  struct Case {
    bool text, lightScattering;
    const char* file;
    std::string content;
  };
  const std::string body =
      "1.000000e+00 5.000000e-01\n2.000000e+00 1.500000e+00\n3.000000e+00 2.500000e-01\n";
  const std::vector<Case> cases = {
      {true, false, "dist.txt", body + "-999.999 -999.999\n"},
      {false, false, "dist.dat", body},
      // log10 of a radius in m becomes log10 in nm: the grid + 9.
      {true, true, "dist.txt",
       "1.000000e+01 5.000000e-01\n1.100000e+01 1.500000e+00\n1.200000e+01 2.500000e-01\n-999.999 "
       "-999.999\n"},
  };
  // bDLSData stays set after the last case, and the mydist.dat check below relies on it: its grid
  // starts at 1 + 9 = 10. Putting another case last would change what that check has to expect.
  for (const Case& c : cases) {
    bDLSData = c.lightScattering;
    EXPECT_TRUE(WriteDistFile(c.text)) << c.file;
    EXPECT_EQ(testkit::ReadFile(szTempFolder + c.file), c.content) << c.file << " dls " << c.lightScattering;
  }
  // A given path takes the place of the temp folder's file.
  EXPECT_TRUE(WriteDistFile(false, program.file("mydist.dat")));
  EXPECT_EQ(testkit::ReadFile(program.file("mydist.dat")),
            "1.000000e+01 5.000000e-01\n1.100000e+01 1.500000e+00\n"
            "1.200000e+01 2.500000e-01\n");
  // Without a distribution the writer returns false, creates no file and shows no message.
  FreeContiModelArrays();
  program.dialogs.clearAsked();
  EXPECT_FALSE(WriteDistFile(true, program.file("none.txt")));
  EXPECT_FALSE(fs::exists(program.file("none.txt")));
  EXPECT_TRUE(program.dialogs.asked().empty());
}

TEST_F(ExternalPlots, EquilibriumFileHoldsItsBlocksInOrder) {
  LoadFiveByThree();
  // The common grid: 6.05 ... 6.25 cm, the fit window its points 1-3.
  ASSERT_EQ(nGridPoints, 5);
  ASSERT_EQ(nGridFitFirst, 1);
  ASSERT_EQ(nGridFitLast, 3);
  // Per scan: the fit window (points 2-4) with the signal, then with the fit.
  std::string scans;
  // The signal and fit are put together from integers. Scan k = 1 has at point 2 the radius 6.05,
  // the signal 7.05 and the fit 7.03 (5 * 1 - 2 = 3 hundredths); at point 4 the fit is 7.11. The
  // whole part is k + 6 because the radii stay below 7.
  for (int k = 1; k <= 3; ++k) {
    char line[64];
    for (int j = 2; j <= 4; ++j) {
      std::snprintf(line, sizeof line, "%.2f0000\t%d.%02d0000\n", 6.0 + 0.05 * (j - 1), k + 6,
                    5 * (j - 1));  // signal k + r
      scans += line;
    }
    // The marker lines split the file: -666.666 ends a scan's data, -777.777 its fit, and -999.999
    // the scan.
    scans += "-666.666 -666.666\n";
    for (int j = 2; j <= 4; ++j) {
      std::snprintf(line, sizeof line, "%.2f0000\t%d.%02d0000\n", 6.0 + 0.05 * (j - 1), k + 6,
                    5 * (j - 1) - j);  // fit = signal - 0.01 j
      scans += line;
    }
    scans += "-777.777 -777.777\n-999.999 -999.999\n";
  }
  struct Case {
    bool ti, ri;
    std::string noise;  // from "-1001 -1001" on
  };
  // TI noise over the fit window (g = 1..3: no grid point before it).
  const std::string ti = "6.050000\t0.001000\n6.100000\t0.002000\n6.150000\t0.003000\n";
  const std::string ri = "0\t0.100000\n0\t0.200000\n0\t0.300000\n";
  // A noise that was not fitted still has its block, with the single line "0 nan", so a reader
  // finds the same markers in each case.
  const std::vector<Case> cases = {
      {true, true, "-1001 -1001\n" + ti + "-1010 -1010\n-1100 -1100\n" + ri + "-1110 -1110\n"},
      {false, true, "-1001 -1001\n0 nan\n-1010 -1010\n-1100 -1100\n" + ri + "-1110 -1110\n"},
      {false, false, "-1001 -1001\n0 nan\n-1010 -1010\n-1100 -1100\n0 nan\n-1110 -1110\n"},
  };
  for (const Case& c : cases) {
    blocalFitTimeIndepNoise = c.ti;
    blocalFitRINoise = c.ri;
    EXPECT_EQ(WriteSEDataFile(), 3);
    ExpectSameLines(testkit::ReadFile(szTempFolder + "SEdata.dat"), scans + c.noise);
  }
}

TEST_F(ExternalPlots, DataFitResidualMatrixFieldByField) {
  LoadFiveByThree();
  pnScanOrder[1] = 2, pnScanOrder[2] = 3, pnScanOrder[3] = 1;  // a 3-cycle: time order 2, 3, 1
  EXPECT_EQ(WriteSvdfrDataFile(), 3);
  const auto rows = NumberRows(szTempFolder + "svdfrdata.dat");
  // Rows: the noise window g = 1..4 (the grid's fit window 1..3 widened at its right end; the
  // grid is 6.05 ... 6.25 cm) is the longest.
  ASSERT_EQ(nGridFitFirst, 1);
  ASSERT_EQ(nGridFitLast, 3);
  ASSERT_EQ(rows.size(), 4u);
  for (int row = 1; row <= 4; ++row) {
    const std::vector<double>& v = rows[row - 1];
    // Three noise columns (grid radius, TI, RI) and three per scan (radius, signal, fit) make 3 +
    // 3 * 3 = 12. The k-th scan in time starts at column 3k.
    ASSERT_EQ(v.size(), 12u) << row;
    EXPECT_NEAR(v[0], 6.0 + 0.05 * row, 1e-6) << row;  // grid radius
    EXPECT_NEAR(v[1], 0.001 * row, 1e-9) << row;       // TI noise
    // RI noise of the row-th scan in time, beside that scan's columns.
    const double riExpected = row <= 3 ? 0.1 * pnScanOrder[row] : 0;
    EXPECT_NEAR(v[2], riExpected, 1e-7) << row;
    for (int k = 1; k <= 3; ++k) {
      const int s = pnScanOrder[k];
      // A row holds the scan's point row + 1, hence 0.01 * (row + 1) in the fit. Row 1 of the
      // first scan in time (s = 2) has radius 6.05, signal 8.05 and fit 8.03.
      const double r = row <= 3 ? 6.0 + 0.05 * row : 0;  // points 2..4 of the fit window
      const double signal = row <= 3 ? s + r : 0, fit = row <= 3 ? s + r - 0.01 * (row + 1) : 0;
      EXPECT_NEAR(v[3 * k], r, 1e-6) << row << " scan " << k;
      EXPECT_NEAR(v[3 * k + 1], signal, 1e-5) << row << " scan " << k;
      EXPECT_NEAR(v[3 * k + 2], fit, 1e-5) << row << " scan " << k;
    }
  }
  // A line is "%e %e %e " per triple.
  const Lines text = testkit::SplitLines(testkit::ReadFile(szTempFolder + "svdfrdata.dat"));
  // Each number with its space takes 13 characters, so 52 characters are the first four numbers
  // and 39 the last three. The space at the end of the line is part of the format.
  EXPECT_EQ(text[0].substr(0, 52), "6.050000e+00 1.000000e-03 2.000000e-01 6.050000e+00 ");
  EXPECT_EQ(text[3].substr(text[3].size() - 39), "0.000000e+00 0.000000e+00 0.000000e+00 ");
}

TEST_F(ExternalPlots, DataFitResidualMatrixWithoutAFitCarriesTheSignalPlusAThousandth) {
  LoadFiveByThree();
  // A fit of zeros throughout is how the writer is told that there is none. Row 4 is left out of
  // the check below, since it is padding in the scan columns.
  for (int s = 1; s <= nScans; ++s)
    for (int j = 1; j <= pnScanPoints[s]; ++j) ppScanFit[s][j] = 0;
  ASSERT_EQ(WriteSvdfrDataFile(program.file("given.dat")), 3);
  const auto rows = NumberRows(program.file("given.dat"));
  for (int row = 1; row <= 3; ++row)
    for (int k = 1; k <= 3; ++k)
      EXPECT_NEAR(rows[row - 1][3 * k + 2], rows[row - 1][3 * k + 1] + 0.001, 1e-5);
}

TEST_F(ExternalPlots, FluorescenceNoiseColumnsStartInRowTwoOrMoveRowOneIn) {
  LoadFiveByThree();
  bFluorescenceData = 1;
  struct Case {
    int gridFirst, gridLast;
    std::vector<double> radius;  // the noise radii of the rows
  };
  // The noise window is the fit window widened by one grid point on each side, but not below 1.
  // For 1..1 that is 1..2, two values for three rows, so they go to rows 2 and 3. For 2..4 it is
  // 1..5, which fills five rows, so row 1 moves to 6.05 - 0.001 = 6.049.
  const std::vector<Case> cases = {
      // A noise window of two grid points (1..2) shorter than the three rows: row 1 repeats row 2.
      {1, 1, {6.05, 6.05, 6.1}},
      // The noise window (1..5) fills every row: row 1 moved in by 0.001 cm.
      {2, 4, {6.049, 6.1, 6.15, 6.2, 6.25}},
  };
  for (const Case& c : cases) {
    nGridFitFirst = c.gridFirst, nGridFitLast = c.gridLast;
    ASSERT_EQ(WriteSvdfrDataFile(), 3);
    const auto rows = NumberRows(szTempFolder + "svdfrdata.dat");
    ASSERT_EQ(rows.size(), c.radius.size()) << c.gridFirst;
    for (std::size_t row = 0; row < rows.size(); ++row) EXPECT_NEAR(rows[row][0], c.radius[row], 1e-6) << row;
    if (c.gridFirst == 1) {
      EXPECT_EQ(rows[0][1], rows[1][1]);
      EXPECT_NEAR(rows[2][1], 0.002, 1e-9);
    }
  }
}

TEST_F(ExternalPlots, AnUnwritableTempFolderIsReportedAndGivesNothing) {
  LoadFiveByThree();
  MakeCsResult();
  szTempFolder = program.file("no/such/folder") + "/";
  struct Case {
    const char* file;
    std::function<int()> write;
  };
  const std::vector<Case> cases = {
      {"1.dat", [] { return WriteScanDataFiles(); }},
      {"1.fit", [] { return WriteScanFitFiles(); }},
      {"dist.txt", [] { return static_cast<int>(WriteDistFile(true)); }},
      {"SEdata.dat", [] { return WriteSEDataFile(); }},
      {"svdfrdata.dat", [] { return WriteSvdfrDataFile(); }},
  };
  for (const Case& c : cases) {
    // Each writer gives up at its first file: one message names 1.dat though three scans are
    // loaded, and the count returned is 0.
    program.dialogs.clearAsked();
    EXPECT_EQ(c.write(), 0) << c.file;
    const auto asked = program.dialogs.asked();
    ASSERT_EQ(asked.size(), 1u) << c.file;
    EXPECT_EQ(asked[0].text, "\n\aAttention: could not open " + szTempFolder + c.file);
  }
}

// ---- Viewers -----------------------------------------------------------------------------------------

TEST_F(ExternalPlots, DataViewerStartsOnceWithEachNumberAsAnArgument) {
  LoadTwelve();
  // Yes to the fit limits gives the range 6.05 to 7.15. No to the second question makes the axis
  // use the same range, which is why the pair appears twice in the arguments. 20 scans are more
  // than the 12 loaded, so 12 is passed.
  program.dialogs.answerMessage(platform::IDYES);  // show data within fitting limits?
  program.dialogs.answerMessage(platform::IDNO);   // radial axis range from meniscus to bottom?
  program.dialogs.answerMessage(platform::IDYES);  // use current y-axis limits?
  program.dialogs.answerPrompt("20");              // #of scans to plot
  const auto asked = Send(CM_PLOT_DATA_3D);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[3].caption, "PLOT 3D");
  EXPECT_EQ(asked[3].prompt.prompt, "#of scans to plot");
  EXPECT_EQ(asked[3].prompt.initial, "12.000000");

  ASSERT_EQ(launches().launches.size(), 1u);
  const platform::LaunchRequest& r = launches().launches[0];
  EXPECT_FALSE(r.wait);
  EXPECT_EQ(r.program, program.file("bin/ravlen-view3d"));
  // After the leading code and the temp folder come the number of scans, the data kind, the radius
  // range, the y range, the axis range and the scans to plot, each as an argument of its own.
  const Lines expected = {"2718",
                          szTempFolder,
                          "12",
                          "1",
                          "6.050000e+00",
                          "7.150000e+00",
                          E(pDataPlot->yMin),
                          E(pDataPlot->yMax),
                          "6.050000e+00",
                          "7.150000e+00",
                          "1.200000e+01"};
  EXPECT_EQ(r.args, expected);
  // The stand-in got them so.
  Lines recorded = testkit::RecordLines(Record("ravlen-view3d"));
  ASSERT_FALSE(recorded.empty());
  // The record starts with the working folder, which is not one of the arguments.
  recorded.erase(recorded.begin());
  EXPECT_EQ(recorded, expected);
  EXPECT_TRUE(fs::exists(szTempFolder + "12.dat"));
  EXPECT_TRUE(fs::exists(szTempFolder + "times.dat"));
}

TEST_F(ExternalPlots, NoToBothRangeQuestionsUsesTheDisplayLimits) {
  LoadTwelve();
  // Two No answers leave the x limits of the display, which a message announces. No to the y-axis
  // question leads to two prompts, so 0.5 and 1.5 replace the plot's own limits; Cancel at the
  // last prompt keeps 12 scans.
  program.dialogs.answerMessage(platform::IDNO).answerMessage(platform::IDNO);
  program.dialogs.answerMessage(platform::IDNO);  // use current y-axis limits? No: asked
  program.dialogs.answerPrompt("0.5").answerPrompt("1.5");
  program.dialogs.answerPrompt(std::nullopt);  // the number of scans keeps its default
  const auto asked = Send(CM_PLOT_DATA_3D);
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[2].kind, Kind::Message);
  EXPECT_EQ(asked[2].text, "using current display limits in the RAVLEN data plot");
  ASSERT_EQ(launches().launches.size(), 1u);
  const Lines expected = {"2718",
                          szTempFolder,
                          "12",
                          "1",
                          E(pDataPlot->xMin),
                          E(pDataPlot->xMax),
                          "5.000000e-01",
                          "1.500000e+00",
                          E(pDataPlot->xMin),
                          E(pDataPlot->xMax),
                          "1.200000e+01"};
  EXPECT_EQ(launches().launches[0].args, expected);
}

TEST_F(ExternalPlots, DataFitResidualsViewerWithAutoLimitsAndTheDistributionViewer) {
  LoadTwelve();
  MakeCsResult();
  struct Case {
    int command;
    const char* exe;
    Lines tail;  // arguments after the data kind
  };
  // The second Yes sets the axis from meniscus to bottom, 6.0 to 7.2, apart from the fit range
  // 6.05 to 7.15. Automatic y limits are passed as two zeros. The distribution viewer gets the
  // same arguments followed by its s range.
  const std::vector<Case> cases = {
      {CM_EXT_PLOT_DATA_FIT_RES,
       "ravlen-datafitres",
       {"6.050000e+00", "7.150000e+00", "0.000000e+00", "0.000000e+00", "6.000000e+00", "7.200000e+00",
        "5.000000e+00"}},
      {CM_EXT_PLOT_DATA_FIT_RES_DIST,
       "ravlen-datafitresdist",
       {"6.050000e+00", "7.150000e+00", "0.000000e+00", "0.000000e+00", "6.000000e+00", "7.200000e+00",
        "5.000000e+00", "1.500000e+00", "2.500000e+00"}},
  };
  for (const Case& c : cases) {
    program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDYES);  // fit limits, cell
    program.dialogs.answerMessage(platform::IDYES);                                 // auto y-axis limits?
    program.dialogs.answerPrompt("5");
    // The s-axis questions come with the distribution viewer alone; answers queued for the other
    // viewer would be left over and could be taken by the next command.
    if (c.command == CM_EXT_PLOT_DATA_FIT_RES_DIST) program.dialogs.answerPrompt("1.5").answerPrompt("2.5");
    launches().launches.clear();
    const auto asked = Send(c.command);
    EXPECT_EQ(asked[2].caption, "PLOT FIT");
    EXPECT_EQ(asked[2].text, "auto y-axis limits?");
    EXPECT_EQ(asked[3].prompt.prompt, "#of scans to plot (constant time interval)");
    if (c.command == CM_EXT_PLOT_DATA_FIT_RES_DIST) {
      ASSERT_EQ(asked.size(), 6u);
      EXPECT_EQ(asked[4].prompt.prompt, "minimum value for s-axis in distribution plot");
      EXPECT_EQ(asked[4].prompt.initial, "1.000000");
      EXPECT_EQ(asked[5].prompt.initial, "3.000000");
    }
    ASSERT_EQ(launches().launches.size(), 1u) << c.exe;
    Lines expected = {"2718", szTempFolder, "12", "1"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(launches().launches[0].program, program.file(std::string("bin/") + c.exe));
    EXPECT_EQ(launches().launches[0].args, expected) << c.exe;
    EXPECT_TRUE(fs::exists(szTempFolder + "12.fit"));
  }
  EXPECT_EQ(testkit::ReadFile(szTempFolder + "dist.dat"),
            "1.000000e+00 5.000000e-01\n2.000000e+00 1.500000e+00\n3.000000e+00 2.500000e-01\n");
}

TEST_F(ExternalPlots, MovieViewerProposesItsFileAndTakesTheChosenOne) {
  LoadTwelve();
  // The proposed folder comes from the path in szTmpParsFile, so the test points it into its own
  // folder. The variable is not registered with keep_, hence this copy, which is put back at the
  // end.
  const std::string savedParsFile = szTmpParsFile;
  std::snprintf(szTmpParsFile, sizeof szTmpParsFile, "%s", program.file("data/~tmppars").c_str());
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDNO).answerMessage(platform::IDYES);
  program.dialogs.answerFiles(program.file("movies"), {"run 1.avi"});
  const auto asked = Send(CM_MAKE_SEDIMENTATION_MOVIE);
  ASSERT_EQ(asked.size(), 4u);  // no number of scans
  const platform::FileDialogRequest& f = asked[3].file;
  EXPECT_TRUE(f.save);
  EXPECT_EQ(f.title, "select filename for movie file");
  EXPECT_EQ(f.initialName, "sedmovie.avi");
  EXPECT_EQ(f.defaultExt, "avi");
  EXPECT_EQ(f.initialFolder, program.file("data") + "/");
  ASSERT_EQ(launches().launches.size(), 1u);
  const Lines expected = {"2718",
                          szTempFolder,
                          program.file("movies/run 1.avi"),
                          "12",
                          "1",
                          "6.050000e+00",
                          "7.150000e+00",
                          E(pDataPlot->yMin),
                          E(pDataPlot->yMax),
                          "6.050000e+00",
                          "7.150000e+00",
                          "1.200000e+01"};
  EXPECT_EQ(launches().launches[0].args, expected);

  // Cancel: the data files are written, nothing starts.
  fs::remove(szTempFolder + "1.dat");
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDNO).answerMessage(platform::IDYES);
  program.dialogs.answerFileCancel();
  Send(CM_MAKE_SEDIMENTATION_MOVIE);
  EXPECT_EQ(launches().launches.size(), 1u);
  EXPECT_TRUE(fs::exists(szTempFolder + "1.dat"));
  std::snprintf(szTmpParsFile, sizeof szTmpParsFile, "%s", savedParsFile.c_str());
}

TEST_F(ExternalPlots, SizeAndShapeViewerAsksTheAxesOfItsKind) {
  MakeCsResult();
  ASSERT_TRUE(AllocTwoDimensionalArrays(3, 2));
  nMCDsResolution2D = 3;
  nFf0Grid = 2;
  pMCDff0Grid[1] = 1.2f, pMCDff0Grid[2] = 1.8f;
  // The smallest Rh is in the middle (3, 2, 4), so the default range 2 to 4 has to be searched
  // for; taking the two ends would give 3 to 4.
  const float rh[] = {0, 3.0f, 2.0f, 4.0f};
  for (int j = 1; j <= 3; ++j) pMCD2DRh[j] = rh[j];
  bCsff0 = 1;
  struct Case {
    bool rhAxis;
    Lines prompts;  // the prompts' texts
    Lines args;     // after code and temp folder
  };
  // The command line has a fixed pair of places for each kind of axis: after the temp folder, ff0
  // has the fifth and sixth place, Rh the ninth and tenth. Pairs not in use are 0.
  const std::vector<Case> cases = {
      {false,
       {"minimum value for s-axis in distribution plot", "maximum value for s-axis in distribution plot",
        "minimum value for ff0-axis in distribution plot", "maximum value for ff0-axis in distribution plot"},
       {"1", "0", "1.000000e+00", "3.000000e+00", "1.200000e+00", "1.800000e+00", "0.000000e+00",
        "0.000000e+00", "0.000000e+00", "0.000000e+00", "0.000000e+00", "0.000000e+00"}},
      {true,
       {"minimum value for s-axis in distribution plot", "maximum value for s-axis in distribution plot",
        "minimum value for Rh-axis (nm) in distribution plot",
        "maximum value for Rh-axis (nm) in distribution plot"},
       {"3", "0", "1.000000e+00", "3.000000e+00", "0.000000e+00", "0.000000e+00", "0.000000e+00",
        "0.000000e+00", "2.000000e+00", "4.000000e+00", "0.000000e+00", "0.000000e+00"}},
  };
  for (const Case& c : cases) {
    b2DShowRh = c.rhAxis;
    for (int k = 0; k < 4; ++k) program.dialogs.answerPrompt(std::nullopt);  // every default kept
    launches().launches.clear();
    const auto asked = Send(CM_EXT_PLOT_SIZE_SHAPE_DIST);
    ASSERT_EQ(asked.size(), c.prompts.size());
    for (std::size_t k = 0; k < asked.size(); ++k) {
      EXPECT_EQ(asked[k].prompt.prompt, c.prompts[k]);
      EXPECT_EQ(asked[k].caption, "PLOT FIT");
    }
    ASSERT_EQ(launches().launches.size(), 1u);
    Lines expected = {"2718", szTempFolder};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(launches().launches[0].args, expected);
  }
  EXPECT_TRUE(fs::exists(szTempFolder + "sasdist.dat"));
}

TEST_F(ExternalPlots, PathsWithShellCharactersArriveAsOneUnalteredArgument) {
  LoadTwelve();
  // A space, both kinds of quotes and characters a shell would act on: put unquoted into a command
  // line, this path would be split or expanded before it reached the viewer.
  const std::string tricky = program.file("temp dir \"q' ;$HOME*") + "/";
  fs::create_directories(tricky);
  szTempFolder = tricky;
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDNO).answerMessage(platform::IDYES);
  program.dialogs.answerPrompt("3");
  Send(CM_PLOT_DATA_3D);
  Lines recorded = testkit::RecordLines(Record("ravlen-view3d"));
  ASSERT_GE(recorded.size(), 3u);
  EXPECT_EQ(recorded[2], tricky);
  // 12.dat is written though 3 scans are asked for: the number is passed on to the viewer and does
  // not limit the files.
  EXPECT_TRUE(fs::exists(tricky + "12.dat"));

  // The structure file of the structure viewer.
  const std::string structure = program.file("my prot;$(rm) 'x'*.pdb");
  testkit::WriteFile(structure, "ATOM\n");
  program.dialogs.answerFiles(program.folder.path().string(), {"my prot;$(rm) 'x'*.pdb"});
  Send(CM_EXT_PLOT_BEST_STRUCTURE);
  recorded = testkit::RecordLines(Record("ravlen-structure"));
  // The working folder is compared with itself and so left unchecked; what counts is that exactly
  // two arguments follow. The conditional avoids reading from an empty record.
  EXPECT_EQ(recorded, (Lines{recorded.empty() ? "" : recorded[0], "2718", structure}));
  EXPECT_TRUE(fs::exists(structure));
}

// Viewer 1 has no file, viewer 2 has a file that cannot be executed, and Vimbo is absent. The
// three lead to different results: no menu item, an error at the start, and a message naming the
// path.
class ExternalPlotsMissingViewer : public ExternalPlots {
 protected:
  void SetUp() override {
    missing_ = {1};
    notExecutable_ = {2};
    withVimbo_ = false;
    ExternalPlots::SetUp();
  }
};

TEST_F(ExternalPlotsMissingViewer, ItsItemIsAbsentAndItsCommandDoesNothing) {
  LoadTwelve();
  EXPECT_FALSE(w->HasMenuItem(CM_PLOT_DATA_3D));
  EXPECT_TRUE(w->HasMenuItem(CM_MAKE_SEDIMENTATION_MOVIE));
  EXPECT_TRUE(w->HasMenuItem(CM_EXT_PLOT_BEST_STRUCTURE));
  EXPECT_TRUE(Send(CM_PLOT_DATA_3D).empty());
  EXPECT_TRUE(launches().launches.empty());
}

TEST_F(ExternalPlotsMissingViewer, AViewerThatCannotStartIsReported) {
  LoadTwelve();
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDNO).answerMessage(platform::IDYES);
  program.dialogs.answerFiles(program.file("movies"), {"a.avi"});
  const auto asked = Send(CM_MAKE_SEDIMENTATION_MOVIE);
  // Three questions, the file dialog and then the error. rfind at position 0 checks just the
  // beginning of the text, since the reason after the colon is not fixed by this test.
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[4].caption, "ERROR");
  EXPECT_EQ(asked[4].text.rfind("could not start " + program.file("bin/ravlen-sedmovie") + ": ", 0), 0u)
      << asked[4].text;
}

// ---- Vimbo -------------------------------------------------------------------------------------------

TEST_F(ExternalPlotsMissingViewer, MissingVimboIsNamedWithItsPath) {
  LoadFiveByThree();
  MakeCsResult();
  struct Case {
    int command;
    const char* word;
  };
  for (const Case& c : {Case{CM_VIMBO_DATA_PLOT, "script"}, Case{CM_VIMBO_CS_PLOT, "executable"}}) {
    const auto asked = Send(c.command);
    ASSERT_EQ(asked.size(), 1u) << c.command;
    EXPECT_EQ(asked[0].caption, "Vimbo");
    EXPECT_EQ(asked[0].text, std::string("Can't seem to find Vimbo ") + c.word + " at " +
                                 program.file("Vimbo/Vimbo.exe") + " - Sorry!");
  }
  EXPECT_TRUE(launches().launches.empty());
}

TEST_F(ExternalPlots, VimboStartsWithTheOptionOfItsFile) {
  LoadFiveByThree();
  MakeCsResult();
  // MakeCsResult has set this to 1. The c(s) command starts without it, unlike the combined
  // command, which asks about c(s) when it is set.
  bContinuousModel = 0;
  pDLSHeaders = new DlsHeader[nScans + 1];
  struct Case {
    const char* name;
    int command;
    bool lightScattering, fieldAcf, equilibrium;
    Lines args;
  };
  // The option names the kind of file. With bDLSData set, bFieldACF of the first header chooses
  // between --dls and --idls; otherwise bEquilibriumData chooses between --sedfr and --svdfr.
  const std::vector<Case> cases = {
      {"c(s)", CM_VIMBO_CS_PLOT, false, false, false, {"--cofs", szTempFolder + "dist.txt"}},
      {"velocity data", CM_VIMBO_DATA_PLOT, false, false, false, {"--svdfr", szTempFolder + "svdfrdata.dat"}},
      {"equilibrium data", CM_VIMBO_DATA_PLOT, false, false, true, {"--sedfr", szTempFolder + "SEdata.dat"}},
      {"field autocorrelation",
       CM_VIMBO_DATA_PLOT,
       true,
       true,
       false,
       {"--dls", szTempFolder + "dlsdata.dat"}},
      {"intensity autocorrelation",
       CM_VIMBO_DATA_PLOT,
       true,
       false,
       false,
       {"--idls", szTempFolder + "dlsdata.dat"}},
  };
  for (const Case& c : cases) {
    bDLSData = c.lightScattering;
    bEquilibriumData = c.equilibrium;
    pDLSHeaders[1].bFieldACF = c.fieldAcf;
    // A record left from the case before would pass for this one's if the start failed.
    fs::remove(Record("vimbo"));
    launches().launches.clear();
    Send(c.command);
    ASSERT_EQ(launches().launches.size(), 1u) << c.name;
    EXPECT_FALSE(launches().launches[0].wait);
    EXPECT_EQ(launches().launches[0].args, c.args) << c.name;
    const Lines recorded = testkit::RecordLines(Record("vimbo"));
    ASSERT_EQ(recorded.size(), 3u) << c.name;
    EXPECT_EQ(Lines(recorded.begin() + 1, recorded.end()), c.args) << c.name;
    EXPECT_TRUE(fs::exists(c.args[1])) << c.name;
  }
  // This is still the line of the first case after four data plots: the c(s) command writes the
  // file, the data command leaves it as it was.
  EXPECT_EQ(testkit::ReadFile(szTempFolder + "lastcommand.txt"),
            program.file("Vimbo/Vimbo.exe") + " --cofs " + szTempFolder + "dist.txt");
}

TEST_F(ExternalPlots, VimboCommandLineRecordQuotesOnlyWhatNeedsIt) {
  LoadFiveByThree();
  MakeCsResult();
  const std::string tricky = program.file("it's $here;") + "/";
  fs::create_directories(tricky);
  szTempFolder = tricky;
  Send(CM_VIMBO_CS_PLOT);
  ASSERT_EQ(launches().launches.size(), 1u);
  EXPECT_EQ(launches().launches[0].args[1], tricky + "dist.txt");
  // The recorded line is quoted as for a shell, while the argument checked above stays raw. The
  // path goes into single quotes and its apostrophe becomes '\'' (close, escaped quote, reopen);
  // the program path and the option are left bare.
  EXPECT_EQ(testkit::ReadFile(tricky + "lastcommand.txt"),
            program.file("Vimbo/Vimbo.exe") + " --cofs '" + program.file("it'\\''s $here;") + "/dist.txt'");
}

TEST_F(ExternalPlots, CtrlGAsksForDataThenForTheDistribution) {
  LoadFiveByThree();
  MakeCsResult();
  struct Case {
    bool continuous;
    std::vector<int> answers;
    Lines options;
  };
  // Each Yes gives a launch, in the order of the questions, and No to the data still leads to the
  // c(s) question. Without a continuous model the second question is left out.
  const std::vector<Case> cases = {
      {true, {platform::IDYES, platform::IDYES}, {"--svdfr", "--cofs"}},
      {true, {platform::IDNO, platform::IDYES}, {"--cofs"}},
      {false, {platform::IDYES}, {"--svdfr"}},
  };
  for (const Case& c : cases) {
    bContinuousModel = c.continuous;
    for (int a : c.answers) program.dialogs.answerMessage(a);
    launches().launches.clear();
    const auto asked = Send(CM_VIMBO_PLOTS);
    ASSERT_EQ(asked.size(), c.answers.size());
    EXPECT_EQ(asked[0].caption, "Vimbo");
    EXPECT_EQ(asked[0].text, "Vimbo for data, fit, and residuals?");
    if (c.continuous) {
      EXPECT_EQ(asked[1].text, "Vimbo for c(s)?");
    }
    Lines options;
    for (const auto& l : launches().launches) options.push_back(l.args[0]);
    EXPECT_EQ(options, c.options);
  }
}

TEST_F(ExternalPlots, WithoutScansNothingStarts) {
  MakeCsResult();
  // A c(s) result is present, so it is the lack of scans that stops these commands, and it does so
  // before their first question.
  for (int id : {CM_PLOT_DATA_3D, CM_MAKE_SEDIMENTATION_MOVIE, CM_EXT_PLOT_DATA_FIT_RES,
                 CM_EXT_PLOT_DATA_FIT_RES_DIST, CM_VIMBO_CS_PLOT, CM_VIMBO_DATA_PLOT})
    EXPECT_TRUE(Send(id).empty()) << id;
  EXPECT_TRUE(launches().launches.empty());
}

}  // namespace
