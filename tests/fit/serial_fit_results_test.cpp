// What the serialized fits leave beside each set: the failure texts, the per-set names, the
// integration tables and the summary of the list series, and the saturation test that keeps a
// saturated set from being fitted.

#include "fit/serial_fit_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/text.h"

namespace {

// Numbers written "%e" keep six decimals of the float: a relative 1e-6.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& expected) {
  // A fatal failure leaves only this helper, which keeps the loop from indexing past the shorter
  // vector; the calling test goes on. The tolerance scales with the expected value, 0.05 for 5e4,
  // so an expected 0 would have to match exactly.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], expected[i], 1e-6 * std::fabs(expected[i])) << i;
}

// Codes 1 to 10 have texts of their own, with 5 and 8 sharing one, while 11, 0 and -3 probe both
// sides of that range. The comparison is by content, so the spelling of each text counts as well.
TEST(SerialFitResults, EveryFailureCodeHasItsTextAndOthersTheInvalidCodeText) {
  const struct {
    int code;
    const char* text;
  } cases[] = {{1, "max #iteration exceeded in NNLS"},
               {2, "matrix not positive definite in NNLS"},
               {3, "problem in regularization, cannot reach chi-square increase"},
               {4, "Maximum number of iterations exceeded in zbrent"},
               {5, "too many iterations finding root"},
               {6, "problem with regularization, caught at P = ?"},
               {7, "could not create MC directory"},
               {8, "too many iterations finding root"},
               {9, "zero differential in mlcof"},
               {10, "Nelder-Mead not converged"},
               {11, "error occured (invalid error code)"},
               {0, "error occured (invalid error code)"},
               {-3, "error occured (invalid error code)"}};
  for (const auto& c : cases) EXPECT_STREQ(SerialFitErrorText(c.code), c.text) << c.code;
}

TEST(SerialFitResults, ErrorFileHoldsTheTextWithoutLineEndAndOnlyForAFailure) {
  testkit::TempFolder folder;
  const SerialSetFiles files = SerialSetFilesOf(folder.file("00001.RA1"));
  EXPECT_EQ(files.ext, ".RA1");
  EXPECT_EQ(files.extUnderscore, "_RA1");
  EXPECT_EQ(files.Path("x"), folder.file("x"));
  // Code 0 writes no file at all, although SerialFitErrorText has a text for it.
  WriteSerialErrorFile(files, 0);
  EXPECT_TRUE(testkit::FolderEntries(folder.str()).empty());
  WriteSerialErrorFile(files, 10);
  EXPECT_EQ(testkit::ReadFile(folder.file("error.txt")), "Nelder-Mead not converged");
  // The second failure replaces the first text rather than being appended to it.
  WriteSerialErrorFile(files, 11);
  EXPECT_EQ(testkit::ReadFile(folder.file("error.txt")), "error occured (invalid error code)");
  // A folder that does not exist: skipped without a word.
  EXPECT_FALSE(WriteSerialTextFile(folder.file("missing/error.txt"), "x"));
}

TEST(SerialFitResults, CellSeriesIntegralsHaveFiveOrThirteenColumnsInTheHeadersOrder) {
  // Each range is smin, smax, fmin, fmax; the last two appear only in the thirteen-column form.
  const std::vector<SerialRange> ranges = {{1, 5, 1.2f, 1.8f}, {5, 12, 1.0f, 3.0f}};
  SerialRangeResult a;
  // The nine values all differ, so two swapped columns would show up.
  a.c = 0.4f, a.sw = 3.1f, a.ctot = 0.9f, a.fw = 1.4f, a.Mw = 5e4f, a.Mz = 6e4f, a.MzMoment = 1e3f,
  a.R = 3.2f, a.RMoment = 0.2f;
  SerialRangeResult b = a;
  // Only c and sw change, so the second row still expects the ctot of 0.9 taken over from the
  // first.
  b.c = 0.5f, b.sw = 7.5f;

  const std::vector<std::string> cs = testkit::SplitLines(CellSeriesIntegralsText(ranges, {a, b}, false));
  ASSERT_EQ(cs.size(), 3u);
  EXPECT_EQ(cs[0], "smin, smax, c, sw, ctot");
  ExpectNear(testkit::NumbersIn(cs[1]), {1, 5, 0.4, 3.1, 0.9});
  ExpectNear(testkit::NumbersIn(cs[2]), {5, 12, 0.5, 7.5, 0.9});

  // The flag adds eight columns to the five, and fw then stands between sw and ctot.
  const std::vector<std::string> ff0 = testkit::SplitLines(CellSeriesIntegralsText(ranges, {a, b}, true));
  ASSERT_EQ(ff0.size(), 3u);
  EXPECT_EQ(ff0[0],
            "smin, smax, fmin, fmax, c, sw, fw, ctot, Mw, Mz, second central moment of Mz, R, second central "
            "moment R");
  ExpectNear(testkit::NumbersIn(ff0[1]), {1, 5, 1.2, 1.8, 0.4, 3.1, 1.4, 0.9, 5e4, 6e4, 1e3, 3.2, 0.2});
  // Each value is "%e" and a blank, the last one ends the line.
  EXPECT_EQ(std::count(ff0[1].begin(), ff0[1].end(), ' '), 12);
  // A value such as 1.000000e+00 takes 12 characters, and the thirteenth is the blank after it.
  // Thirteen values therefore have 12 blanks, and the line's last 12 characters are the last value
  // alone.
  EXPECT_EQ(ff0[1].substr(0, 13), "1.000000e+00 ");
  EXPECT_EQ(ff0[1].substr(ff0[1].size() - 12), "2.000000e-01");
}

TEST(SerialFitResults, ListSeriesTextsShowOnePercentSignAndTheRelativeRmsd) {
  EXPECT_EQ(ListSeriesHeader(),
            "smin, smax, c(in range), c(tot), sw(in range), Mwavg(in range), rmsd, rmsd/ctot(%)\n");
  const std::vector<SerialRange> ranges = {{1, 5}};
  SerialRangeResult r;
  // The two concentrations differ so that the divisor of the relative rmsd shows: 0.005 / 0.5
  // gives 1.00 percent, whereas dividing by c would give 2.00.
  r.c = 0.25f, r.ctot = 0.5f, r.sw = 4.0f;
  const std::vector<std::string> lines =
      testkit::SplitLines(ListSeriesIntegralsText(ranges, {r}, {66000}, 0.005f));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "1.000 5.000  0.250000 0.500000 4.000 66000 0.005000 1.00");

  // The summary begins with the header, so the set's entry is searched for in it; ids starts empty
  // and can be compared whole.
  std::string summary = ListSeriesHeader(), ids;
  AppendSeriesSet(summary, ids, 3, "/d/list.RA1", ranges, {r}, {66000}, 0.005f);
  EXPECT_NE(summary.find("#3 - /d/list.RA1:           1.000 - 5.000: c=0.250000 (ctot = 0.500000) sw=4.000 , "
                         "Mapp=66000 , rmsd = 0.005000 (rmsd/ctot = 1.00%)"),
            std::string::npos);
  EXPECT_EQ(ids, "/d/list.RA1  0.250000  4.000000 66000.000000\n");

  // Without ranges the summary says so and the second text has only the name.
  std::string s2, i2;
  // Without ranges the second text ends in a blank and has no line end, unlike the entry of a set
  // with ranges.
  AppendSeriesSet(s2, i2, 1, "/d/list.RA2", {}, {}, {}, 0.01f);
  EXPECT_EQ(s2, "#1 - /d/list.RA2: no integrations\n");
  EXPECT_EQ(i2, "/d/list.RA2 ");
}

// A long series: the texts grow past 260 000 characters and keep every set.
TEST(SerialFitResults, SummaryOfALongSeriesKeepsEverySet) {
  std::string summary = ListSeriesHeader(), ids;
  const std::vector<SerialRange> ranges(10, SerialRange{1, 5});
  const std::vector<SerialRangeResult> results(10);
  const std::vector<double> masses(10, 1e5);
  // The path has 215 characters and each set has ten ranges; to pass 260 000 characters, the 300
  // sets must average more than 866 each.
  const std::string path = "/data/" + std::string(200, 'd') + "/list.RA1";
  for (int k = 1; k <= 300; ++k) AppendSeriesSet(summary, ids, k, path, ranges, results, masses, 0.01f);
  EXPECT_GT(summary.size(), 260000u);
  // Finding the last set's name and path shows that the end of the text was not cut off.
  EXPECT_NE(summary.find("#300 - " + path + ":"), std::string::npos);
  // The ten ranges of a set share one line, so there are as many line ends as sets.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), '\n'), 300);
}

TEST(SerialFitResults, SaturatedSetGetsTwoSummaryLinesAndZerosPerRange) {
  std::string summary, ids;
  // Two ranges give six zeros, three for each, in the places where a fitted set has c, sw and the
  // mass.
  AppendSaturatedSet(summary, ids, "/d/list.RA3", 2);
  EXPECT_EQ(summary, "/d/list.RA3\nsignal maxed out\n");
  EXPECT_EQ(ids, "/d/list.RA3 0 0 0 0 0 0\n");
}

TEST(SerialFitResults, FluorescenceLineNamesTheFittedTerms) {
  // The terms are chosen by process-wide globals, so those this test sets are registered here
  // before it changes them.
  testkit::GlobalsRestorer keep;
  keep.keep(bRadialConvolution, bFitConvolutionWidth, xConvolutionWidth, bTemporalSignalChange,
            bPhotophysicsExp, bFitPhotophysicsRate, xPhotophysicsRate, bFitPhotophysicsLimit, bLinearDrift,
            bFitLinearDrift);
  keep.keep(bFitShadowCone, bExcitationShadow, bFitRadialMagGradient, bRadialMagGradient, xPhotophysicsLimit);
  // With every term switched off the line must be empty, which also gives the second half a known
  // starting point.
  bRadialConvolution = bFitConvolutionWidth = bFitShadowCone = bExcitationShadow = 0;
  bTemporalSignalChange = bPhotophysicsExp = bFitPhotophysicsRate = bFitPhotophysicsLimit = 0;
  bFitRadialMagGradient = bRadialMagGradient = bLinearDrift = bFitLinearDrift = 0;
  EXPECT_EQ(FluorescenceSummaryLine(), "");
  bRadialConvolution = bFitConvolutionWidth = 1;
  xConvolutionWidth = 0.0125f;
  // bFitPhotophysicsRate stays 0, so the expected line shows the limit but no rate.
  bTemporalSignalChange = bPhotophysicsExp = bFitPhotophysicsLimit = 1;
  xPhotophysicsLimit = 0.95f;
  // The width is printed with three decimals, and 0.0125f lies slightly above 0.0125, so it rounds
  // up to 0.013. The limit is a fraction shown as a percentage, 0.95 as 95.0000.
  EXPECT_EQ(FluorescenceSummaryLine(), "\t\t\tconvol = 0.013 | - Alim = 95.0000 % (floating)\t\t\t\n");
}

// Saturation: the first point strictly between 6.9 and 7.0 cm of each scan.
TEST(SerialFitResults, SaturationLooksAtTheFirstPointBetween69And70cm) {
  testkit::GlobalsRestorer keep;
  keep.keep(bAbsorbanceData, bFluorescenceData, bInterferenceData, bIntensityData);
  struct Case {
    const char* what;
    float signalAt695;
    float signalLater;  // at 6.98 cm
    char kind;          // A absorbance, F fluorescence, I interference
    bool saturated;
  };
  // Both limits are exclusive, 1.8 for absorbance and 3900 for fluorescence. The third case has
  // its high value at the second point in the window, which must not count.
  const Case cases[] = {{"absorbance 1.9 at 6.95 cm", 1.9f, 0.5f, 'A', true},
                        {"absorbance exactly 1.8", 1.8f, 0.5f, 'A', false},
                        {"only a later point high", 0.5f, 2.5f, 'A', false},
                        {"fluorescence keeps 3900", 1.9f, 0.5f, 'F', false},
                        {"fluorescence above 3900", 3900.5f, 0.5f, 'F', true},
                        {"interference never", 5000, 5000, 'I', false}};
  for (const Case& c : cases) {
    // A fluorescence case sets the absorbance flag too, so its signal of 1.9 also checks that the
    // fluorescence limit takes precedence over 1.8.
    bAbsorbanceData = c.kind != 'I';
    bFluorescenceData = c.kind == 'F';
    bInterferenceData = c.kind == 'I';
    bIntensityData = 0;
    // A scan without a point in the window, then one whose points are 6.95, 6.98, 7.01 ... cm.
    const TestScan low = LinearScan("00001.RA1", 100, 5, 6.0f, 0.01f, 0.2f, 0);
    // The flat 0.2 is below both limits, so only the two values overwritten next can decide. The
    // vector y counts from 0: y[0] lies at 6.95 cm and y[1] at 6.98 cm.
    TestScan high = LinearScan("00002.RA1", 200, 5, 6.95f, 0.03f, 0.2f, 0);
    high.y[0] = c.signalAt695;
    high.y[1] = c.signalLater;
    InstallScanSet({low, high});
    EXPECT_EQ(SignalMaxedOut(LoadedScans()), c.saturated) << c.what;
  }
  // The set is released before the last check, so that it runs with no scans loaded and must
  // answer false.
  FreeScanSet();
  ResetScanDataGlobals();
  EXPECT_FALSE(SignalMaxedOut(LoadedScans()));  // no scans
}

}  // namespace
