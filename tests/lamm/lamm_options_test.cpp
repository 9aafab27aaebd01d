// The Lamm numerical options: their options file "ravlenlammparams.ini", the dialog and the command
// that edits them, and the switches of the scan times.

#include "lamm/lamm_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_options_dialog.h"
#include "scandata/globals.h"
#include "tests/lamm/lamm_options_fixture.h"
#include "tests/testkit/core.h"

namespace {

// A file in the form the program writes, with distinctive values; entry 21 holds log10 of the
// truncation threshold, entries 27-30 are spare.
std::vector<double> DistinctFile(int lines) {
  std::vector<double> v = {7.5,  0,  2.5e-3, 0, 640, 6.5, 1800, 60, 1,   0,     1, 1, 0, 0, 3.25, 0.02,
                           0.75, 45, 0,      1, 0,   -5,  1,    1,  1.5, 0.012, 0, 0, 0, 0, 0};
  // Cutting from the end drops spare entries first. Even 29 entries still hold every option, since
  // the last one used is entry 26, so a test with a short file checks the count of numbers and not
  // a missing option.
  v.resize(static_cast<std::size_t>(lines));
  return v;
}

// Only gives these tests a suite name of their own. The base fixture puts the options at their
// start values before each test, which is why the tests below can compare with fixed numbers such
// as a grid size of 1000.
class LammOptionsFile : public LammOptionsTest {};

// Three options are moved off their start values and the rest stay, so the expected lines mix
// both. The line index is the entry number of the file, and a reordered table would show up here
// as values on the wrong lines.
TEST_F(LammOptionsFile, WritesThirtyOneSixDecimalLinesInTheTableOrder) {
  testkit::TempFolder dir;
  xTruncateThreshold = 1e-5;
  nGridSize = 640;
  bTimesFromW2t = 1;
  std::vector<std::string> logged;
  ASSERT_TRUE(SaveLammEqParameterPreferences(dir.file("ravlenlammparams.ini"),
                                             [&](const char* t) { logged.push_back(t); }));
  const auto lines = testkit::SplitLines(testkit::ReadFile(dir.file("ravlenlammparams.ini")));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "5.000000");    // normalised s threshold
  EXPECT_EQ(lines[1], "1.000000");    // shut off back-diffusion
  EXPECT_EQ(lines[2], "0.000100");    // its level
  EXPECT_EQ(lines[4], "640.000000");  // default grid size
  EXPECT_EQ(lines[8], "1.000000");    // times from w2t
  EXPECT_EQ(lines[12], "1.000000");   // moving frame
  EXPECT_EQ(lines[15], "0.010000");   // fit tolerance
  EXPECT_EQ(lines[21], "-5.000000");  // log10 of the truncation threshold 1e-5
  EXPECT_EQ(lines[24], "2.430000");   // scanner speed
  EXPECT_EQ(lines[25], "0.008000");   // radial convolution range
  EXPECT_EQ(lines[26], "1.000000");   // check rotor acceleration
  for (int i = 27; i <= 30; ++i) EXPECT_EQ(lines[i], "0.000000");
  EXPECT_EQ(logged, (std::vector<std::string>{"\nEnter SaveLammEqParameterPreferences", " --> done."}));
}

TEST_F(LammOptionsFile, ReadingTakesEveryEntryAsTheTableSays) {
  testkit::TempFolder dir;
  testkit::WriteNumberLines(dir.file("o.ini"), DistinctFile(31));
  // The fixture set nLammGrid to 1000 and the file says 640, so a read that also changed the
  // working size would be noticed.
  const int gridBefore = nLammGrid;
  ASSERT_TRUE(ReadLammEqParameterPreferences(dir.file("o.ini")));
  EXPECT_FLOAT_EQ(xAutoAlgorithmThreshold, 7.5f);
  EXPECT_EQ(bShutOffBackDiffusion, 0);
  EXPECT_NEAR(xBackDiffusionThreshold, 2.5e-3, 1e-9);
  EXPECT_EQ(bAutoGridSize, 0);
  EXPECT_EQ(nGridSize, 640);
  EXPECT_EQ(nLammGrid, gridBefore);  // the working size follows only when a model is chosen
  EXPECT_FLOAT_EQ(xMaxDcPerC, 6.5f);
  EXPECT_EQ(nGridUpperLimit, 1800);
  EXPECT_EQ(nGridLowerLimit, 60);
  EXPECT_EQ(bTimesFromW2t, 1);
  EXPECT_EQ(bRampOmega, 0);
  EXPECT_EQ(bAutoFEAlgorithm, 0);
  EXPECT_EQ(bFixedDt, 1);
  EXPECT_EQ(bClaverieAlgorithm, 1);
  EXPECT_EQ(bMovingHatAlgorithm, 0);
  EXPECT_EQ(bAutoSGrid, 0);
  EXPECT_DOUBLE_EQ(xAutoSGridValue, 3.25);
  EXPECT_FLOAT_EQ(xFitTolerance, 0.02f);
  EXPECT_DOUBLE_EQ(xFixedDt, 0.75);
  EXPECT_FLOAT_EQ(xGridOptimizeLevel, 45.0f);
  EXPECT_EQ(bOptimizeGridSpacing, 0);
  EXPECT_EQ(bExperimentalInitialDistribution, 1);
  EXPECT_EQ(bTruncateGrid, 0);
  EXPECT_NEAR(xTruncateThreshold, 1e-5, 1e-12);  // 10^entry 21
  EXPECT_EQ(bSimulateTimeResolution, 1);
  EXPECT_EQ(bSimulateRadialResolution, 1);
  EXPECT_FLOAT_EQ(xScannerSpeed, 1.5f);
  EXPECT_FLOAT_EQ(xRadialConvolutionRange, 0.012f);
  EXPECT_EQ(bCheckRotorAcceleration, 0);
}

TEST_F(LammOptionsFile, SaveThenReadRestoresTheSettings) {
  testkit::TempFolder dir;
  nGridSize = 750;
  bClaverieAlgorithm = 1;
  bMovingHatAlgorithm = 0;
  // With six decimals 1e-7 itself would be written as 0.000000. It survives the file because entry
  // 21 holds its log10, -7.000000.
  xTruncateThreshold = 1e-7;
  xFitTolerance = 0.005f;
  bCheckRotorAcceleration = 0;
  ASSERT_TRUE(SaveLammEqParameterPreferences(dir.file("o.ini")));
  // All six options go back to their start values, so the saved values can return only through the
  // read.
  nGridSize = 1000;
  bClaverieAlgorithm = 0;
  bMovingHatAlgorithm = 1;
  xTruncateThreshold = 1e-6;
  xFitTolerance = 0.01f;
  bCheckRotorAcceleration = 1;
  ASSERT_TRUE(ReadLammEqParameterPreferences(dir.file("o.ini")));
  EXPECT_EQ(nGridSize, 750);
  EXPECT_EQ(bClaverieAlgorithm, 1);
  EXPECT_EQ(bMovingHatAlgorithm, 0);
  EXPECT_NEAR(xTruncateThreshold, 1e-7, 1e-12);
  EXPECT_FLOAT_EQ(xFitTolerance, 0.005f);
  EXPECT_EQ(bCheckRotorAcceleration, 0);
}

TEST_F(LammOptionsFile, WrittenFilesAreByteForByteTheStoredOnes) {
  testkit::TempFolder dir;
  ASSERT_TRUE(SaveLammEqParameterPreferences(dir.file("start.ini")));
  EXPECT_EQ(testkit::ReadFile(dir.file("start.ini")), StoredOptionsFile("start_values.ini"));
  // The second file has every option away from its start value, so an entry written from the wrong
  // option, or always with its start value, changes the bytes.
  SetLammOptions(DistinctLammOptions());
  ASSERT_TRUE(SaveLammEqParameterPreferences(dir.file("distinct.ini")));
  EXPECT_EQ(testkit::ReadFile(dir.file("distinct.ini")), StoredOptionsFile("distinct_values.ini"));
}

TEST_F(LammOptionsFile, ReadThenWriteGivesTheSameBytes) {
  testkit::TempFolder dir;
  // start_values_points_per_sigma_5.ini: a file saved with the start values before "points per
  // sigma" started at 6; it keeps its 5.
  for (const char* name :
       {"start_values.ini", "distinct_values.ini", "start_values_points_per_sigma_5.ini"}) {
    // The options are not reset between the files. Each read has to replace everything the file
    // before it set, or the leftovers appear in the bytes written next.
    ASSERT_TRUE(ReadLammEqParameterPreferences(testkit::TestDataDir() + "/lamm/" + name)) << name;
    ASSERT_TRUE(SaveLammEqParameterPreferences(dir.file(name)));
    EXPECT_EQ(testkit::ReadFile(dir.file(name)), StoredOptionsFile(name)) << name;
  }
}

TEST_F(LammOptionsFile, TwentyNineNumbersAreIgnoredThirtyAreRead) {
  testkit::TempFolder dir;
  testkit::WriteNumberLines(dir.file("short.ini"), DistinctFile(29));
  EXPECT_FALSE(ReadLammEqParameterPreferences(dir.file("short.ini")));
  // The 29 numbers include a grid size of 640, a rotor check of 0 and a threshold of 7.5. Finding
  // the start values here shows that a refused file changes none of these, not even from the
  // entries that were read before it ended.
  EXPECT_EQ(nGridSize, 1000);
  EXPECT_EQ(bCheckRotorAcceleration, 1);
  EXPECT_FLOAT_EQ(xAutoAlgorithmThreshold, 5.0f);

  testkit::WriteNumberLines(dir.file("thirty.ini"), DistinctFile(30));
  EXPECT_TRUE(ReadLammEqParameterPreferences(dir.file("thirty.ini")));
  EXPECT_EQ(nGridSize, 640);
  EXPECT_EQ(bCheckRotorAcceleration, 0);  // entry 26 is among the thirty
}

TEST_F(LammOptionsFile, ReadingStopsAtTheFirstLineWithoutANumber) {
  testkit::TempFolder dir;
  std::string text;
  const auto values = DistinctFile(31);
  // Entry 20 is the bad line, so twenty numbers come before it, fewer than the thirty needed.
  // Skipping the line instead of stopping would leave 30 numbers, enough for the file to be
  // accepted.
  for (int i = 0; i < 31; ++i)
    text += (i == 20 ? std::string("oops\n") : std::to_string(values[i]) + " note\n");
  testkit::WriteFile(dir.file("o.ini"), text);
  EXPECT_FALSE(ReadLammEqParameterPreferences(dir.file("o.ini")));
  // The grid size is entry 4, well before the bad line, and still must not be taken over.
  EXPECT_EQ(nGridSize, 1000);
}

TEST_F(LammOptionsFile, FlagsCountOnlyWhenStoredAsOneExceptBackDiffusion) {
  testkit::TempFolder dir;
  auto v = DistinctFile(31);
  // DistinctFile has 0 here, so a flag of 1 after reading can come only from the 0.5.
  v[1] = 0.5;  // back-diffusion shut-off: any positive number sets it
  v[3] = 0.5;  // automatic grid size: only exactly 1 sets it
  // The moving frame starts at 1, so the 0 expected below shows that the read cleared the flag and
  // did not merely leave it alone.
  v[12] = 2;   // moving frame
  testkit::WriteNumberLines(dir.file("o.ini"), v);
  ASSERT_TRUE(ReadLammEqParameterPreferences(dir.file("o.ini")));
  EXPECT_EQ(bShutOffBackDiffusion, 1);
  EXPECT_EQ(bAutoGridSize, 0);
  EXPECT_EQ(bMovingHatAlgorithm, 0);
}

TEST_F(LammOptionsFile, MissingFileLeavesTheStartValuesWithoutAMessage) {
  testkit::TempFolder dir;
  testkit::ScriptedDialogHost host;
  std::vector<std::string> logged;
  EXPECT_FALSE(
      ReadLammEqParameterPreferences(dir.file("none.ini"), [&](const char* t) { logged.push_back(t); }));
  EXPECT_TRUE(host.asked().empty());
  // The log stops after the entry line, with no closing text, and the dialog host was asked
  // nothing: a missing options file is an ordinary case and not an error.
  EXPECT_EQ(logged, (std::vector<std::string>{"\nEnter ReadLammEqParameterPreferences"}));
  EXPECT_EQ(nGridSize, 1000);
}

TEST_F(LammOptionsFile, AFileThatCannotBeMadeIsReported) {
  testkit::TempFolder dir;
  testkit::ScriptedDialogHost host;
  // The parent folders do not exist, so the failure comes at opening the file, and its message
  // differs from that of a failed write.
  EXPECT_FALSE(SaveLammEqParameterPreferences(dir.file("no/such/folder/o.ini")));
  EXPECT_EQ(host.countContaining("Attention: could not open"), 1);
}

// A full disk: the write is reported and returns false, and the options saved before stay.
TEST_F(LammOptionsFile, AFailedWriteIsReportedAndKeepsThePreviousFile) {
  testkit::ScriptedDialogHost host;
  // On Linux /dev/full can be opened but every write to it fails for lack of space, which reaches
  // the write error and not the open error.
  EXPECT_FALSE(SaveLammEqParameterPreferences("/dev/full"));
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Attention: could not write /dev/full"});

  testkit::TempFolder dir;
  ASSERT_TRUE(SaveLammEqParameterPreferences(dir.file("o.ini")));
  const std::string saved = testkit::ReadFile(dir.file("o.ini"));
  // Makes the next save differ from the one on disk. With unchanged options an overwritten file
  // could hold the same bytes and the comparison below would prove nothing.
  nGridSize = 333;
  {
    // The file has 31 lines of at least 9 bytes with the line end, 279 bytes or more, so a limit
    // of 64 stops the write partway.
    testkit::FileSizeLimit full(64);
    EXPECT_FALSE(SaveLammEqParameterPreferences(dir.file("o.ini")));
  }
  EXPECT_EQ(testkit::ReadFile(dir.file("o.ini")), saved);
  // No partly written or temporary file may remain beside the old one.
  EXPECT_EQ(testkit::FolderEntries(dir.str()), std::vector<std::string>{"o.ini"});
  // The host lives through the whole test, so the count is the /dev/full message plus this one.
  EXPECT_EQ(host.countContaining("Attention: could not write"), 2);
}

}  // namespace

// ---- The dialog of the options and the scan-time switches -----------------------------------------
// (The command that runs the dialog belongs to the window: tests/app/lamm_options_command_test.cpp.)

namespace {

class LammOptionsDialog : public LammOptionsTest {};

TEST_F(LammOptionsDialog, InitialBufferIsEmptyAndTheDialogShowsTheOptions) {
  LammPTransferBuffer buffer;
  InitLammPTransfer(buffer);
  // Checked before the fill, so the texts that follow are known to come from FillLammPTransfer.
  EXPECT_STREQ(buffer.szGridSize, "");
  EXPECT_EQ(buffer.stAutoAlgorithm, 0u);
  FillLammPTransfer(buffer);
  EXPECT_STREQ(buffer.szAutoThreshold, "5.000000");
  EXPECT_STREQ(buffer.szBackDiffusionLevel, "1.00e-04");
  EXPECT_STREQ(buffer.szGridSize, "1000");
  EXPECT_STREQ(buffer.szPointsPerSigma, "6.0");
  EXPECT_STREQ(buffer.szSGridValue, "0.00");
  // The option is a fraction and the dialog shows percent: 0.01 appears as 1.000.
  EXPECT_STREQ(buffer.szTolerancePercent, "1.000");
  EXPECT_STREQ(buffer.szMaxDc, "1.00");
  EXPECT_STREQ(buffer.szTruncateLog10, "-6.00");
  EXPECT_STREQ(buffer.szConvolutionRange, "0.0080");
  EXPECT_STREQ(buffer.szScannerSpeed, "2.43");
  EXPECT_EQ(buffer.stAutoAlgorithm, 1u);
  EXPECT_EQ(buffer.stMovingHat, 0u);  // "automatic" is the one algorithm shown
  EXPECT_EQ(buffer.stRampRotor, 1u);
  EXPECT_EQ(buffer.stTimesFromW2t, 0u);

  platform::ParamDialog d = LammPBox(buffer);
  EXPECT_EQ(d.title, "Numerical Control of Lamm Equation Solution");
  // Each comparison adds 0 or 1, so this counts the controls that are not static text. Adding or
  // removing an input changes the number expected below, while extra labels do not.
  int bound = 0;
  for (const auto& c : d.controls) bound += c.kind != platform::ParamControl::Kind::Static;
  EXPECT_EQ(bound, 29);
  EXPECT_EQ(d.find(IDC_LP_GRID_SIZE)->label, "default FE grid size");
  EXPECT_EQ(d.find(IDC_LP_GRID_SIZE)->maxChars, 14);
}

class LammScanTimes : public LammOptionsTest {
 protected:
  // Built after the base fixture has reset the options and destroyed before it restores them. Each
  // test gets fresh headers and may overwrite them.
  TwoRecordedScans scans_;
};

TEST_F(LammScanTimes, ScanTimeSwitches) {
  // The time is omega^2 t divided by omega^2 at the given speed: 3000 rpm is 314.16 rad/s, its
  // square is 98696, and 1.0e7 / 98696 = 101.32 s.
  EXPECT_NEAR(AnalysisTimeFromW2t(1.0e7, 3000.0f), 101.32, 0.01);
  // Without a speed there is nothing to divide by, and a negative time tells the caller that no
  // time could be derived.
  EXPECT_LT(AnalysisTimeFromW2t(1.0e7, 0.0f), 0.0);
  pScanHeaders[2].fRpm = 0.0f;  // a header without speed keeps its time
  SetScanTimesFromW2t();
  EXPECT_EQ(bTimesFromW2t, 1);
  EXPECT_EQ(bRampOmega, 0);
  EXPECT_NEAR(pScanHeaders[1].dTime, 101.32, 0.01);
  // At its original 50000 rpm this scan would have moved to about 729.5 s, so 800 shows that it
  // was passed over.
  EXPECT_DOUBLE_EQ(pScanHeaders[2].dTime, 800.0);
  RestoreRecordedScanTimes();
  EXPECT_EQ(bTimesFromW2t, 0);
  EXPECT_DOUBLE_EQ(pScanHeaders[1].dTime, 150.0);

  bDLSData = 1;  // light-scattering data keep their times
  SetScanTimesFromW2t();
  // The restore above put the time back to 150, so a conversion here would show as 101.32 again.
  EXPECT_DOUBLE_EQ(pScanHeaders[1].dTime, 150.0);
  // The test clears this flag itself so that later tests do not run with it set. A failed EXPECT
  // does not leave the test, so this line is still reached.
  bDLSData = 0;
}

}  // namespace
