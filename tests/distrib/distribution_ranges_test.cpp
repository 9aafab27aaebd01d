// Integration ranges listed in a file and the file of a 2-D distribution: the pointer file and
// the range file as a user or another program leaves them, the report of the ranges over the
// distribution y = x (whose integrals are (b^2 - a^2)/2 and (b^3 - a^3)/3), and the six columns of
// the 2-D file read back.

#include "distrib/distribution_ranges.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/distribution_files.h"
#include "distrib/globals.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/testkit/core.h"

namespace {

class Ranges : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    saved_.keep(szIntegrationRangeFile, bIntegrationRangesFromFile);
    szIntegrationRangeFile = folder.file("integratrangefile.txt");
    rangeFile = folder.file("ranges.dat");
    bIntegrationRangesFromFile = 1;
  }
  void TearDown() override {
    FreeIntegrationRanges();
    bIntegrationRangesLoaded = 0;
    szIntegrationRangeDataFile[0] = '\0';
    DistribTest::TearDown();
  }
  // c(s) = s over 0, 1, ..., 10 S.
  void Ramp() {
    ASSERT_TRUE(AllocDistributionArrays(11));
    for (int i = 1; i <= 11; ++i) pMCDGrid[i] = pMCDValues[i] = static_cast<float>(i - 1);
  }

  std::string rangeFile;

 private:
  testkit::GlobalsRestorer saved_;
};

TEST_F(Ranges, PointerFileWithOrWithoutItsLineEndLoadsTheRanges) {
  testkit::WriteFile(rangeFile, "2 5\n5 8\n");
  for (const char* end : {"", "\n", "\r\n"}) {
    SCOPED_TRACE(testing::Message() << "line end of " << std::string(end).size() << " characters");
    testkit::WriteFile(szIntegrationRangeFile, rangeFile + end);
    ASSERT_TRUE(LoadIntegrationRanges());
    EXPECT_TRUE(bIntegrationRangesLoaded);
    EXPECT_EQ(std::string(szIntegrationRangeDataFile), rangeFile);
    ASSERT_EQ(nIntegrationRanges, 2);
    EXPECT_EQ(ppIntegrationRanges[1][1], 2);
    EXPECT_EQ(ppIntegrationRanges[1][2], 5);
    EXPECT_EQ(ppIntegrationRanges[2][1], 5);
    EXPECT_EQ(ppIntegrationRanges[2][2], 8);
  }
  EXPECT_TRUE(host.asked().empty());
}

TEST_F(Ranges, RangeFilesThatGiveNoRangesFailWithTheirMessages) {
  // No pointer file: false, silently.
  EXPECT_FALSE(LoadIntegrationRanges());
  EXPECT_TRUE(host.asked().empty());
  // A missing range file: the reader's message, then the one of the ranges.
  testkit::WriteFile(szIntegrationRangeFile, rangeFile);
  EXPECT_FALSE(LoadIntegrationRanges());
  EXPECT_FALSE(bIntegrationRangesLoaded);
  ASSERT_EQ(host.asked().size(), 2u);
  EXPECT_EQ(host.asked()[0].text, "\n\aAttention: could not open " + rangeFile);
  EXPECT_EQ(host.asked()[1].caption, "SET INTEGRATION RANGE");
  EXPECT_EQ(host.asked()[1].text, "could not load distribution ranges from file " + rangeFile);
  // An empty last line is a line without a range: the file does not load (the matrix reader's rule).
  host.clear();
  testkit::WriteFile(rangeFile, "2 5\n5 8\n\n");
  EXPECT_FALSE(LoadIntegrationRanges());
  EXPECT_EQ(host.countContaining("could not load distribution ranges from file"), 1);
  EXPECT_EQ(nIntegrationRanges, 0);
}

TEST_F(Ranges, ChosenFileGoesIntoThePointerFile) {
  testkit::WriteFile(rangeFile, "2 5\n5 8\n");
  host.answerFiles(folder.path().string(), {"ranges.dat"});
  ASSERT_TRUE(ChooseIntegrationRangeFile());
  ASSERT_EQ(host.asked().size(), 1u);
  const platform::FileDialogRequest& r = host.asked()[0].file;
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.title, "Select 2 col file with s-min/s-max pairs");
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].text, "dat files (*.dat*)");
  EXPECT_EQ(r.filters[0].pattern, "*.dat*");
  EXPECT_EQ(r.filters[1].pattern, "*.*");
  EXPECT_TRUE(r.fileMustExist && r.pathMustExist);
  EXPECT_FALSE(r.multiSelect);
  EXPECT_EQ(testkit::ReadFile(szIntegrationRangeFile), rangeFile);
  EXPECT_EQ(nIntegrationRanges, 2);
  // Cancel: false, the pointer file as it was.
  host.answerFileCancel();
  EXPECT_FALSE(ChooseIntegrationRangeFile());
  EXPECT_EQ(testkit::ReadFile(szIntegrationRangeFile), rangeFile);
}

TEST_F(Ranges, ReportOfTheRangesOverTheDistribution) {
  Ramp();
  testkit::WriteFile(szIntegrationRangeFile, rangeFile);
  testkit::WriteFile(rangeFile, "2 5\n5 8\n");
  std::string report;
  std::vector<RangeIntegral> rows;
  ASSERT_TRUE(IntegrateRanges(&report, &rows));
  // c = (b^2 - a^2)/2, sw = (b^3 - a^3)/3 / c: 10.5 and 3.714 over 2..5, 19.5 and 6.615 over 5..8.
  EXPECT_EQ(report, "automatic integration limits are switched on, using file " + rangeFile +
                        ":\n"
                        "1: from 2.00S to 5.00S\n"
                        "\t c = 10.5000 (this is considered total for following % amounts), sw = 3.714\n"
                        "2: from 5.00S to 8.00S\n"
                        "\t c = 19.5000 (185.71% of c in range #1), sw = 6.615\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].lower, 5);
  EXPECT_EQ(rows[1].upper, 8);
  EXPECT_NEAR(rows[1].c, 19.5, 1e-5);
  EXPECT_NEAR(rows[1].percent, 100 * 19.5 / 10.5, 1e-4);
  EXPECT_NEAR(rows[1].sw, 129 / 19.5, 1e-5);
  EXPECT_EQ(rows[0].percent, 100);
  // A first range without area drops the percentages.
  testkit::WriteFile(rangeFile, "-3 -1\n5 8\n");
  ASSERT_TRUE(IntegrateRanges(&report, &rows));
  EXPECT_NE(report.find("1: from -3.00S to -1.00S\n\t c = 0.0000 (this is considered"), std::string::npos);
  EXPECT_NE(report.find("2: from 5.00S to 8.00S\n\t c = 19.5000, sw = 6.615\n"), std::string::npos) << report;
  EXPECT_EQ(rows[1].percent, 0);
  // Switched off: nothing.
  bIntegrationRangesFromFile = 0;
  EXPECT_FALSE(IntegrateRanges(&report, &rows));
  EXPECT_TRUE(report.empty());
  EXPECT_TRUE(rows.empty());
}

TEST_F(Ranges, TwoDimensionalFileHasSixColumnsPerPoint) {
  nMCDsResolution2D = 3;
  ASSERT_TRUE(AllocTwoDimensionalArrays(3, 1));
  for (int j = 1; j <= 3; ++j) {
    pMCD2DS[j] = static_cast<float>(j);
    pMCD2DM[j] = 1000.0f * static_cast<float>(j);
    pMCD2DFf0[j] = 1.25f;
    pMCD2DD[j] = 1e-7f * static_cast<float>(j);
    pMCD2DRh[j] = 2.5f * static_cast<float>(j);
    pMCD2DValues[j] = 0.5f * static_cast<float>(j);
  }
  const std::string path = folder.file("c2d.dat");
  ASSERT_TRUE(Write2DDistributionFile(path));
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  for (int j = 1; j <= 3; ++j) {
    double v[6];
    ASSERT_EQ(std::fscanf(f, "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 6);
    EXPECT_DOUBLE_EQ(v[0], j);
    EXPECT_DOUBLE_EQ(v[1], 1000.0 * j);
    EXPECT_DOUBLE_EQ(v[2], 1.25);
    EXPECT_NEAR(v[3], 1e-7 * j, 1e-13);
    EXPECT_DOUBLE_EQ(v[4], 2.5 * j);
    EXPECT_DOUBLE_EQ(v[5], 0.5 * j);
  }
  double extra;
  EXPECT_EQ(std::fscanf(f, "%lf", &extra), EOF);
  std::fclose(f);
  EXPECT_EQ(testkit::ReadFile(path).substr(0, 14), "1.000000e+00 1");
  // A folder that does not exist: the message, no file.
  const std::string nowhere = folder.file("missing/c2d.dat");
  EXPECT_FALSE(Write2DDistributionFile(nowhere));
  EXPECT_EQ(host.countContaining("\n\aAttention: could not open " + nowhere), 1);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  nMCDsResolution2D = 0;
}

}  // namespace
