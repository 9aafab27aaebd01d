// The scan-file reader: small fixtures of every letter and rule, the derived rotor acceleration,
// and hostile input (these tests run under AddressSanitizer as well).

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/scanfile_format.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/scan_files.h"
#include "tests/testkit/core.h"

namespace {

// One read with every output, released at the end of the test.
struct ReadResult {
  int ok = 0;
  ScanHeader header;
  int n = 0;
  float* r = nullptr;
  float* y = nullptr;
  float* z = nullptr;
  std::uint8_t tag = 7;

  ReadResult(const std::string& path, float width, bool wantThird = true) {
    ok = ReadScanFile(path.c_str(), &header, &n, &r, &y, wantThird ? &z : nullptr, &tag, width);
  }
  ~ReadResult() {
    free_vector(r, 1, n);
    free_vector(y, 1, n);
    free_vector(z, 1, n);
  }
};

std::string Fixture(const std::string& name) { return testkit::TestDataDir() + "/scans/" + name; }

class ScanReader : public ::testing::Test {
 protected:
  void SetUp() override { ResetScanDataGlobals(); }
  void TearDown() override { ResetScanDataGlobals(); }
  testkit::TempFolder folder_;
  testkit::ScriptedDialogHost dialogs_;
};

// Rows of the small fixtures, with the width they are read with and the points they must give.
struct FixtureCase {
  const char* file;
  float width;
  std::vector<float> r, y;
};

TEST_F(ScanReader, FixturesGiveTheirRows) {
  const std::vector<FixtureCase> cases = {
      // The last data line has no line end: it is a row of the file all the same.
      {"no_final_eol.RA2", 0, {6.00f, 6.01f, 6.02f, 6.03f}, {0.50f, 0.51f, 0.52f, 0.53f}},
      // Rows closer than 0.001 cm to the start of their run are averaged; the last averaged
      // point (6.0060 and 6.0065) is kept.
      {"averaging.RA2",
       0.001f,
       {6.00025f, 6.0012f, 6.0030f, 6.0045f, 6.00625f},
       {0.15f, 0.3f, 0.4f, 0.5f, 0.65f}},
      {"averaging.RA2",
       0,
       {6.0f, 6.0005f, 6.0012f, 6.0030f, 6.0045f, 6.0060f, 6.0065f},
       {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}},
      // The 1.5 row is a spike (level 0.4): the row after it takes its place.
      {"spike.RA2", 0, {6.00f, 6.01f, 6.02f, 6.04f, 6.05f}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
      // Interference rows are never despiked.
      {"spike.IP2", 0, {6.00f, 6.01f, 6.02f, 6.03f, 6.04f, 6.05f}, {0.5f, 0.5f, 0.5f, 1.5f, 0.5f, 0.5f}},
      // A step in the last row is data, not a spike (no row of zeros is read behind it).
      {"last_row_step.RA2",
       0,
       {6.00f, 6.01f, 6.02f, 6.03f, 6.04f, 6.05f},
       {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.5f}},
      // A line that begins with 0 ends the data; the line before it is the last row.
      {"zero_line_end.RA2", 0, {6.00f, 6.01f, 6.02f}, {0.50f, 0.51f, 0.52f}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " width " + std::to_string(c.width));
    ReadResult read(Fixture(c.file), c.width);
    ASSERT_EQ(read.ok, 1);
    ASSERT_EQ(read.n, static_cast<int>(c.r.size()));
    EXPECT_EQ(read.header.nPoints, read.n);
    for (int p = 0; p < read.n; ++p) {
      EXPECT_NEAR(read.r[p + 1], c.r[static_cast<std::size_t>(p)], 2e-6) << "point " << p + 1;
      EXPECT_NEAR(read.y[p + 1], c.y[static_cast<std::size_t>(p)], 2e-6) << "point " << p + 1;
    }
  }
}

TEST_F(ScanReader, CommentKeepsTheTextBeforeTheFirstForeignCharacter) {
  ReadResult read(Fixture("comment_paren.RA2"), 0);
  ASSERT_EQ(read.ok, 1);
  EXPECT_STREQ(read.header.szComment, "Run 5 cell 2 ");
  // The tag stood after the "(": it is not part of the kept comment.
  EXPECT_EQ(read.header.bTimeCorrected, 0);
  EXPECT_EQ(read.tag, 0);

  testkit::ScanFileSpec scan = testkit::MakeScan('R', 6, 6.0, 0.01, [](double) { return 0.5; });
  scan.comment = std::string(150, 'a') + " [T OK]";
  testkit::WriteTestScan(folder_.file("long.RA1"), scan);
  ReadResult longComment(folder_.file("long.RA1"), 0);
  ASSERT_EQ(longComment.ok, 1);
  EXPECT_EQ(std::string(longComment.header.szComment), std::string(99, 'a'));

  scan.comment = "run 7 [T OK] speed 40k";
  testkit::WriteTestScan(folder_.file("tagged.RA1"), scan);
  ReadResult tagged(folder_.file("tagged.RA1"), 0);
  EXPECT_EQ(tagged.header.bTimeCorrected, 1);
  EXPECT_EQ(tagged.tag, 1);
}

TEST_F(ScanReader, HeaderFieldsAndTheStoredMeniscus) {
  ReadResult read(Fixture("meniscus.RA1"), 0, false);
  ASSERT_EQ(read.ok, 1);
  const ScanHeader& h = read.header;
  EXPECT_EQ(h.cType, 'R');
  EXPECT_EQ(h.nCell, 1);
  EXPECT_FLOAT_EQ(h.fTemperature, 20.0f);
  EXPECT_FLOAT_EQ(h.fRpm, 50000.0f);
  EXPECT_DOUBLE_EQ(h.dTime, 3600.0);
  EXPECT_DOUBLE_EQ(h.dRecordedTime, 3600.0);
  EXPECT_DOUBLE_EQ(h.dTimeCopy, 3600.0);
  EXPECT_DOUBLE_EQ(h.dW2t, 7.5e10);
  EXPECT_FLOAT_EQ(h.fWavelength, 280.0f);
  EXPECT_EQ(h.nCount, 1);
  EXPECT_FLOAT_EQ(h.fMeniscus, 6.123f);
  // Two-column layout (count 1): no third column is handed out.
  EXPECT_EQ(read.z, nullptr);
  EXPECT_EQ(bAbsorbanceData, 1);
  EXPECT_EQ(h.bHasFileTimes, 1);
}

// A linear ramp to 50000 rpm that gives w2t = 7.5e10 at t = 3600 s lasts
// 1.5 (t - w2t (60/2pi)^2 / rpm^2) = 1.5 (3600 - 30 x 91.189065278104) s = 1296.49 s,
// an acceleration of 50000 / 1296.49 = 38.566 rpm/s.
TEST_F(ScanReader, AccelerationFromTimeAndW2t) {
  ReadResult read(Fixture("meniscus.RA1"), 0);
  ASSERT_EQ(read.ok, 1);
  EXPECT_NEAR(read.header.dAccelTime, 1.5 * (3600.0 - 30.0 * 91.189065278104), 1e-9);
  EXPECT_NEAR(read.header.dAccelTime, 1296.49, 0.01);
  EXPECT_NEAR(read.header.dAccelRate, 38.566, 0.001);

  // w2t beyond what the time allows at full speed: no ramp can be derived.
  testkit::ScanFileSpec scan = testkit::MakeScan('R', 6, 6.0, 0.01, [](double) { return 0.5; });
  scan.w2t = 1e12;
  testkit::WriteTestScan(folder_.file("noramp.RA1"), scan);
  ReadResult noRamp(folder_.file("noramp.RA1"), 0);
  ASSERT_EQ(noRamp.ok, 1);
  EXPECT_LT(noRamp.header.dAccelTime, 0);
  EXPECT_EQ(noRamp.header.dAccelRate, 1e6);
}

TEST_F(ScanReader, FluorescenceSetsBothFlagsAndReadsItsSettings) {
  ReadResult read(Fixture("fluorescence.FI1"), 0);
  ASSERT_EQ(read.ok, 1);
  EXPECT_EQ(bFluorescenceData, 1);
  EXPECT_EQ(bAbsorbanceData, 1);
  EXPECT_EQ(bIntensityData, 0);
  EXPECT_EQ(bInterferenceData, 0);
  // The comment has no time tag: the argument says so, the header counts F scans as checked.
  EXPECT_EQ(read.tag, 0);
  EXPECT_EQ(read.header.bTimeCorrected, 1);
  EXPECT_EQ(read.header.bFluorescence, 1);
  EXPECT_FLOAT_EQ(read.header.fVoltage, 650.5f);
  EXPECT_EQ(read.header.nGain, 2);
  EXPECT_EQ(read.header.nRange, 4);
  EXPECT_FLOAT_EQ(xSpikeLevel, 100.0f);
  ASSERT_NE(read.z, nullptr);
  EXPECT_FLOAT_EQ(read.z[3], 1.0f);
  EXPECT_FLOAT_EQ(read.y[3], 1220.0f);
}

TEST_F(ScanReader, IntensityIsReadWithThreeColumnsAtCountOne) {
  ReadResult read(Fixture("intensity.RI3"), 0);
  ASSERT_EQ(read.ok, 1);
  EXPECT_EQ(read.header.nCount, 1);
  EXPECT_EQ(bIntensityData, 1);
  EXPECT_EQ(bAbsorbanceData, 0);
  ASSERT_EQ(read.n, 3);
  ASSERT_NE(read.z, nullptr);
  EXPECT_FLOAT_EQ(read.y[2], 810.0f);
  EXPECT_FLOAT_EQ(read.z[2], 405.0f);
}

TEST_F(ScanReader, ElectrophoresisHeaderAndAbsorbanceSignal) {
  bElectrophoresisData = 1;
  ReadResult read(Fixture("electrophoresis.RA1"), 0);
  ASSERT_EQ(read.ok, 1);
  // The data lines begin with 0: electrophoresis data do not end there.
  ASSERT_EQ(read.n, 2);
  EXPECT_FLOAT_EQ(read.y[1], 2.0f);  // log10(1000 / 10)
  EXPECT_FLOAT_EQ(read.y[2], 0.0f);
  EXPECT_FLOAT_EQ(read.r[1], 0.5f);
  const ScanHeader& h = read.header;
  EXPECT_EQ(h.cType, 'R');
  EXPECT_EQ(h.nCell, 0);
  EXPECT_FLOAT_EQ(h.fTemperature, 20.0f);
  EXPECT_FLOAT_EQ(h.fRpm, 1.0f);
  EXPECT_DOUBLE_EQ(h.dTime, 1800.0);
  EXPECT_DOUBLE_EQ(h.dW2t, 1800.0);
  EXPECT_DOUBLE_EQ(h.dRecordedTime, 1800.0);
  EXPECT_FLOAT_EQ(h.fWavelength, 280.0f);
  EXPECT_EQ(h.dAccelRate, 1e6);
  EXPECT_EQ(h.dAccelTime, 0);
  EXPECT_EQ(bAbsorbanceData, 1);

  // Outside the electrophoresis mode the same file ends at its first data line.
  bElectrophoresisData = 0;
  ReadResult ordinary(Fixture("electrophoresis.RA1"), 0);
  EXPECT_EQ(ordinary.ok, 0);
}

TEST_F(ScanReader, EveryLetterReadsAndSetsItsFlag) {
  struct Case {
    char letter;
    std::uint8_t* flag;
    bool third;
  };
  const std::vector<Case> cases = {{'R', &bAbsorbanceData, false},   {'W', &bAbsorbanceData, false},
                                   {'I', &bIntensityData, true},     {'V', &bIntensityData, true},
                                   {'P', &bInterferenceData, false}, {'F', &bFluorescenceData, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter));
    const double x0 = (c.letter == 'W' || c.letter == 'V') ? 250.0 : 6.0;
    const double dx = (c.letter == 'W' || c.letter == 'V') ? 2.0 : 0.01;
    testkit::ScanFileSpec scan = testkit::MakeScan(c.letter, 8, x0, dx, [](double x) { return 0.001 * x; });
    const std::string path = folder_.file(std::string("scan.") + c.letter);
    testkit::WriteTestScan(path, scan);
    ReadResult read(path, 0);
    ASSERT_EQ(read.ok, 1);
    EXPECT_EQ(read.header.cType, c.letter);
    EXPECT_EQ(*c.flag, 1);
    EXPECT_EQ(read.n, 8);
    EXPECT_EQ(read.z != nullptr, c.third);
    EXPECT_NEAR(read.r[8], x0 + 7 * dx, 1e-4);
    EXPECT_NEAR(read.y[8], 0.001 * (x0 + 7 * dx), 1e-6 * (x0 + 7 * dx));
  }
}

TEST_F(ScanReader, AveragedScansKeepTheirStandardDeviations) {
  // Count above 1: the third column holds standard deviations and is handed out.
  testkit::ScanFileSpec scan = testkit::MakeScan('R', 5, 6.0, 0.01, [](double) { return 0.3; });
  scan.count = 32;
  scan.third = {0.01, 0.02, 0.03, 0.04, 0.05};
  testkit::WriteTestScan(folder_.file("avg.RA1"), scan);
  ReadResult withThird(folder_.file("avg.RA1"), 0);
  ASSERT_EQ(withThird.ok, 1);
  ASSERT_NE(withThird.z, nullptr);
  EXPECT_FLOAT_EQ(withThird.z[4], 0.04f);
  ReadResult withoutThird(folder_.file("avg.RA1"), 0, false);
  ASSERT_EQ(withoutThird.ok, 1);
  EXPECT_EQ(withoutThird.n, 5);
  EXPECT_FLOAT_EQ(withoutThird.y[5], 0.3f);
}

TEST_F(ScanReader, NColumnFormatUsesTheFirstTwoValues) {
  bNColumnFormat = 1;
  nDataFileColumns = 4;
  testkit::WriteFile(
      folder_.file("four.RA1"),
      "four columns\nR 1 20.0 40000 1200 1.2E10 280 1\n6.00 0.10 9 9\n6.01 0.11 9 9\n6.02 0.12 9 9\n");
  ReadResult read(folder_.file("four.RA1"), 0);
  ASSERT_EQ(read.ok, 1);
  ASSERT_EQ(read.n, 3);
  EXPECT_EQ(read.z, nullptr);
  EXPECT_FLOAT_EQ(read.r[3], 6.02f);
  EXPECT_FLOAT_EQ(read.y[3], 0.12f);
}

TEST_F(ScanReader, SpikeRemovalCanBeSwitchedOff) {
  bRemoveSpikes = 0;
  ReadResult read(Fixture("spike.RA2"), 0);
  ASSERT_EQ(read.ok, 1);
  EXPECT_EQ(read.n, 6);
  EXPECT_FLOAT_EQ(read.y[4], 1.5f);
}

// Hostile and broken files: each read either fails cleanly or gives finite rows; none reads
// outside its buffers (checked by the sanitizer build).
TEST_F(ScanReader, BrokenFilesFailCleanly) {
  const std::string header = "comment\r\nR 1 20.0 40000 1200 1.2E10 280 1";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"comment only", "comment\r\n"},
      {"header without line end", header},
      {"header only", header + "\r\n"},
      {"header after blanks", "comment\r\n R 1 20.0 40000 1200 1.2E10 280 1\r\n 6.0 0.1 0\r\n 6.1 0.1 0\r\n"},
      {"unknown letter", "comment\r\nX 1 20.0 40000 1200 1.2E10 280 1\r\n 6.0 0.1 0\r\n"},
      {"no comment line", "R 1 20.0 40000 1200 1.2E10 280 1\r\n 6.0 0.1 0\r\n"},
      {"blank data lines", header + "\r\n\r\n\r\n\r\n"},
      {"only CR line ends", "comment\rR 1 20.0 40000 1200 1.2E10 280 1\r 6.0 0.1 0\r 6.1 0.1 0\r"},
  };
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    testkit::WriteFile(folder_.file("broken.RA1"), content);
    ReadResult read(folder_.file("broken.RA1"), 0);
    EXPECT_EQ(read.ok, 0);
    EXPECT_EQ(read.r, nullptr);
    EXPECT_EQ(read.y, nullptr);
    EXPECT_EQ(read.n, 0);
  }
  ReadResult missing(folder_.file("does-not-exist.RA1"), 0);
  EXPECT_EQ(missing.ok, 0);

  ScanHeader h;
  int n = 0;
  float *r = nullptr, *y = nullptr;
  const std::string good = Fixture("spike.RA2");
  EXPECT_EQ(ReadScanFile(nullptr, &h, &n, &r, &y, nullptr, nullptr, 0), 0);
  EXPECT_EQ(ReadScanFile(good.c_str(), nullptr, &n, &r, &y, nullptr, nullptr, 0), 0);
  EXPECT_EQ(ReadScanFile(good.c_str(), &h, nullptr, &r, &y, nullptr, nullptr, 0), 0);
  EXPECT_EQ(ReadScanFile(good.c_str(), &h, &n, nullptr, &y, nullptr, nullptr, 0), 0);
  EXPECT_EQ(ReadScanFile(good.c_str(), &h, &n, &r, nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(ScanReader, OddWordsReadAsZeroOrTheirLeadingNumber) {
  const std::string longWord(1 << 20, '7');  // a million digits: its first 99 overflow a float
  const std::string text = "odd words\nR 1 20.0 40000 1200 1.2E10 280 1\n" + std::string(" 6.00 nan 0\n") +
                           " 6.01 inf 0\n 6.02 1e999 0\n 6.03 0x10 0\n 6.04 +0.25 0\n 6.05 .5abc 0\n 6.06 " +
                           longWord + " 0\n 6.07 -1.5e-3 0\n";
  testkit::WriteFile(folder_.file("odd.RA1"), text);
  bRemoveSpikes = 0;
  ReadResult read(folder_.file("odd.RA1"), 0);
  ASSERT_EQ(read.ok, 1);
  ASSERT_EQ(read.n, 8);
  EXPECT_EQ(read.y[1], 0.0f);
  EXPECT_EQ(read.y[2], 0.0f);
  EXPECT_EQ(read.y[3], 0.0f);
  EXPECT_EQ(read.y[4], 0.0f);
  EXPECT_FLOAT_EQ(read.y[5], 0.25f);
  EXPECT_FLOAT_EQ(read.y[6], 0.5f);
  EXPECT_EQ(read.y[7], 0.0f);  // beyond the float range
  EXPECT_FLOAT_EQ(read.y[8], -1.5e-3f);
  for (int p = 1; p <= read.n; ++p) EXPECT_TRUE(std::isfinite(read.y[p]));
}

TEST_F(ScanReader, BinaryJunkNeverOverruns) {
  std::mt19937 random(12345);
  for (int trial = 0; trial < 200; ++trial) {
    std::string junk(static_cast<std::size_t>(random() % 3000), '\0');
    for (char& c : junk) c = static_cast<char>(random() % 256);
    // Half of the files get a plausible start so that the row loop sees junk too.
    if (trial % 2 == 0) junk = "junk\nR 1 20 40000 1200 1e10 280 3\n" + junk;
    testkit::WriteFile(folder_.file("junk.RA1"), junk);
    ReadResult read(folder_.file("junk.RA1"), trial % 4 == 0 ? 0.01f : 0.0f);
    if (read.ok) {
      ASSERT_GE(read.n, 1);
      for (int p = 1; p <= read.n; ++p) ASSERT_TRUE(std::isfinite(read.r[p]) && std::isfinite(read.y[p]));
    }
  }
}

}  // namespace
