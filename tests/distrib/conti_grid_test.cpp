// The grid of a continuous distribution: counts, linear, logarithmic, molar-mass, f/f0 and file
// grids, the refusals that keep a grid from dividing by zero, the ls-g*(s) range question, and
// when a two-dimensional model must compute its kernels again.

#include "distrib/conti_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "distrib/kernel_relation.h"
#include "distrib/kernel_storage.h"
#include "distrib/kernels.h"
#include "distrib/nnls_normal.h"
#include "distrib/normal_equations.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/hydrodynamics.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/testkit/core.h"

namespace {

using distribtest::DistribTest;

// Every test starts from the small scan set and a grid-file path of its own. The fixture leaves
// the limits and the resolution alone, so a test that doesn't set them runs on the inherited
// defaults.
class ContiGrid : public DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    InstallSmallScanSet();
    // SetupContiGrid writes the file named by this global or, with bMCDGridFromFile set, reads it.
    // The path must therefore stand before the first set-up, and tests that supply a grid write to
    // the same path.
    const std::string path = folder.file("sdist.ra0");
    std::snprintf(szSdistFile, sizeof szSdistFile, "%s", path.c_str());
  }
  std::string SdistText() const { return testkit::ReadFile(szSdistFile); }
};

TEST_F(ContiGrid, ResolutionIsFloorOfTheRequestAndTheLinearGridSpansTheLimitsAndIsSavedToSdist) {
  // The fraction tells floor from rounding: 100.7 must give 100 points, where rounding would give
  // 101.
  xMCDResolution = 100.7f;
  ASSERT_TRUE(SetupContiGrid());
  ASSERT_EQ(nMCDGridPoints, 100);
  // Grid arrays count from 1, so the limits 0 and 15 stand at indices 1 and 100.
  EXPECT_EQ(pMCDGrid[1], 0.0f);
  EXPECT_FLOAT_EQ(pMCDGrid[100], 15.0f);
  // 100 points have 99 intervals, so the step is 15/99 = 0.1515. Neighbouring floats between 8 and
  // 16 lie about 1e-6 apart, which is why the difference of two grid values gets a tolerance of
  // 2e-6.
  for (int j = 2; j <= 100; ++j) EXPECT_NEAR(pMCDGrid[j] - pMCDGrid[j - 1], 15.0 / 99, 2e-6) << j;
  // The blocks are made for the grid and the loaded scans.
  EXPECT_EQ(nKernelBlockRows, 100);
  EXPECT_EQ(nKernelBlockScans, nScans);
  EXPECT_EQ(nKernelBlockRadii, nGridPoints);
  EXPECT_EQ(nNeqBlockRows, 100);
  // Every prior value is the flat 0.01 over the s grid.
  for (int j = 1; j <= 100; ++j) {
    // Compared exactly with a double: a prior stored as float would not equal 0.01.
    EXPECT_EQ(pMCDPrior[j], 0.01);
    EXPECT_EQ(pMCDPriorAbscissa[j], pMCDGrid[j]);
  }
  // "sdist" holds the grid, one "%f" value per line.
  const std::string text = SdistText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
  EXPECT_EQ(text.substr(0, 9), "0.000000\n");
  EXPECT_NE(text.find("15.000000\n"), std::string::npos);
}

TEST_F(ContiGrid, LogGridFromZeroStartsAtOneHundredthAndIsEquidistantInLnS) {
  bMCDLogGrid = 1;
  // Zero has no logarithm, so the set-up must put 0.01 in its place as the lower end.
  MCDsmin = 0;
  MCDsmax = 10;
  xMCDResolution = 50;
  ASSERT_TRUE(SetupContiGrid());
  EXPECT_NEAR(pMCDGrid[1], 0.01, 1e-8);
  EXPECT_NEAR(pMCDGrid[50], 10, 1e-5);
  // ln(1000)/49 = 0.141, so each point is about 1.151 times the one before it.
  const double step = std::log(10 / 0.01) / 49;
  for (int j = 2; j <= 50; ++j) EXPECT_NEAR(std::log(pMCDGrid[j] / pMCDGrid[j - 1]), step, 1e-6) << j;
  // Replacing a zero minimum keeps the logarithmic option on, unlike the negative minimum in the
  // next test.
  EXPECT_EQ(bMCDLogGrid, 1);
}

TEST_F(ContiGrid, LogGridWithANegativeMinimumBecomesLinearAndSwitchesTheOptionOff) {
  bMCDLogGrid = 1;
  MCDsmin = -2;
  MCDsmax = 10;
  // From -2 to 10 is a span of 12, and 13 points divide it into steps of exactly 1.
  xMCDResolution = 13;
  ASSERT_TRUE(SetupContiGrid());
  EXPECT_EQ(bMCDLogGrid, 0);
  for (int j = 1; j <= 13; ++j) EXPECT_NEAR(pMCDGrid[j], -2 + (j - 1), 1e-6) << j;
}

TEST_F(ContiGrid, MolarMassGridIsEquidistantInMToTheTwoThirdsWithExactEnds) {
  // With this flag off the limits are read as molar masses, and the grid is made in pMCDGridAlt
  // instead of pMCDGrid.
  bMCDinS = 0;  // plain c(M)
  MCDsmin = 10000;
  MCDsmax = 500000;
  xMCDResolution = 3;
  ASSERT_TRUE(SetupContiGrid());
  // The ends are compared exactly. Taking a limit to the power 2/3 and back could miss it by a
  // rounding error, so the grid must hold the limits themselves.
  EXPECT_EQ(pMCDGridAlt[1], 10000.0f);
  EXPECT_EQ(pMCDGridAlt[3], 500000.0f);
  // ((10000^(2/3) + 500000^(2/3)) / 2)^1.5 = 196 671 Da.
  const double middle = std::pow((std::pow(10000.0, 2.0 / 3) + std::pow(500000.0, 2.0 / 3)) / 2, 1.5);
  // Checks the literal before the grid is held against it: the powers are 464.16 and 6299.61,
  // their mean is 3381.88, and that to the power 1.5 is about 196 670. Equal steps in M would give
  // 255 000 instead.
  EXPECT_NEAR(middle, 196670, 2);
  EXPECT_NEAR(pMCDGridAlt[2], 196670, 2);
  // The s grid follows from the relations during the run.
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(pMCDGrid[j], 0.0f);
}

TEST_F(ContiGrid, TwoDimensionalPointsCombineEverySWithEveryFrictionalRatio) {
  // The two-dimensional model needs both flags: bMCDinS off and bCsff0 on.
  bMCDinS = 0;
  bCsff0 = 1;
  MCDsmin = 1;
  MCDsmax = 10;
  xMCDResolution = 4;
  ff0min = 1.0f;
  ff0max = 2.0f;
  ff0resolution = 3;
  ASSERT_TRUE(SetupContiGrid());
  // 4 s values times 3 ratios give 12 points, and the kernel block needs one row for each pair.
  ASSERT_EQ(nMCDsResolution2D, 12);
  EXPECT_EQ(nKernelBlockRows, 12);
  const float ratios[3] = {1.0f, 1.5f, 2.0f};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_FLOAT_EQ(pMCDff0Grid[j], ratios[j - 1]);
    for (int k = 1; k <= 4; ++k) {
      // s runs fastest and the ratio slowest. For j = 2 and k = 3 the index is 3 + 1 * 4 = 7, the
      // third s value with the ratio 1.5.
      const int i = k + (j - 1) * 4;
      EXPECT_EQ(pMCD2DS[i], pMCDGrid[k]) << i;
      EXPECT_FLOAT_EQ(pMCD2DFf0[i], ratios[j - 1]) << i;
      EXPECT_FLOAT_EQ(pMCD2DM[i], CalculateMff02(pMCDGrid[k], ratios[j - 1])) << i;
    }
  }
}

TEST_F(ContiGrid, AGridFileOverridesResolutionAndLimitsAndGoesIntoTheFitVector) {
  // The spacing is uneven on purpose, so a grid calculated from limits and a count could not pass
  // for the one in the file.
  testkit::WriteFile(szSdistFile, "0.5\n1.5\n2.5\n4.0\n7.0\n");
  bMCDGridFromFile = 1;
  // The logarithmic option, fit flag 4 and a resolution of 100 all contradict the file; the checks
  // below show that each one gives way.
  bMCDLogGrid = 1;
  pbFitParams[4] = 1;
  xMCDResolution = 100;
  ASSERT_TRUE(SetupContiGrid());
  ASSERT_EQ(nMCDGridPoints, 5);
  EXPECT_EQ(pMCDGrid[1], 0.5f);
  EXPECT_EQ(pMCDGrid[5], 7.0f);
  EXPECT_EQ(xMCDResolution, 5.0f);
  EXPECT_EQ(MCDsmin, 0.5f);
  EXPECT_EQ(MCDsmax, 7.0f);
  // Slots 9, 1 and 5 carry the point count and the two limits. If only the globals were updated,
  // the vector would still hold the old grid.
  EXPECT_EQ(pFitParams[9], 5.0f);
  EXPECT_EQ(pFitParams[1], 0.5f);
  EXPECT_EQ(pFitParams[5], 7.0f);
  EXPECT_EQ(bMCDLogGrid, 0);
  EXPECT_EQ(pbFitParams[4], 0);
  EXPECT_EQ(nKernelBlockRows, 5);
  // The file is read, not rewritten.
  EXPECT_EQ(SdistText(), "0.5\n1.5\n2.5\n4.0\n7.0\n");
}

TEST_F(ContiGrid, AMissingGridFileFailsAfterTheReadersMessageWithNothingHalfMade) {
  // Nothing has been written to the path in this test, so the reader finds no file to open.
  bMCDGridFromFile = 1;
  EXPECT_FALSE(SetupContiGrid());
  EXPECT_EQ(host.countContaining("could not open"), 1);
  EXPECT_EQ(pMCDGrid, nullptr);
  EXPECT_EQ(pMCDPrior, nullptr);
  EXPECT_EQ(ppMCDKernel, nullptr);
  EXPECT_EQ(hNeqBlock, nullptr);
}

TEST_F(ContiGrid, GridFilesThatAreNotStrictlyIncreasingAreRefused) {
  // A repeated value, a falling sequence and a single value. The last has no pair out of order,
  // but one point makes no grid, and it is refused with the same message.
  for (const char* content : {"1\n2\n2\n3\n", "3\n2\n1\n", "4.5\n"}) {
    SCOPED_TRACE(content);
    // Drops the messages of the previous content, so that the count of 1 below belongs to this
    // one.
    host.clear();
    testkit::WriteFile(szSdistFile, content);
    bMCDGridFromFile = 1;
    EXPECT_FALSE(SetupContiGrid());
    EXPECT_EQ(host.countContaining("strictly increasing"), 1);
    EXPECT_EQ(pMCDGrid, nullptr);
    EXPECT_EQ(ppMCDKernel, nullptr);
  }
}

TEST_F(ContiGrid, LimitsOrCountsThatAdmitNoGridAreRefusedBeforeAnythingIsReleased) {
  // A working set-up comes first, so that there is a distribution the refusals could wrongly
  // release.
  ASSERT_TRUE(SetupContiGrid());
  float* previous = pMCDGrid;
  // Equal limits, reversed limits, and counts below 2. A resolution of 1.9 passes for nearly 2 but
  // is floored to 1 point, which leaves no interval to divide the range by.
  struct Case {
    float smin, smax, resolution, ff0res;
    bool twoD;
    const char* fragment;
  } cases[] = {
      {5, 5, 100, 10, false, "must exceed the minimum"}, {10, 2, 100, 10, false, "must exceed the minimum"},
      {0, 15, 1.9f, 10, false, "at least 2 points"},     {0, 15, 0, 10, false, "at least 2 points"},
      {1, 15, 10, 1, true, "at least 2 values of f/f0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    host.clear();
    MCDsmin = c.smin;
    MCDsmax = c.smax;
    xMCDResolution = c.resolution;
    ff0resolution = c.ff0res;
    // The two flags are switched in opposite directions, so the f/f0 count is tested under the
    // two-dimensional model and the other refusals under c(s).
    bCsff0 = c.twoD;
    bMCDinS = !c.twoD;
    EXPECT_FALSE(SetupContiGrid());
    EXPECT_EQ(host.countContaining(c.fragment), 1);
    EXPECT_EQ(pMCDGrid, previous);  // the previous distribution is still there
  }
}

// An allocator that refuses one request: every request of kind `refusedKind`, or the request
// number `refusedTable` (1-based) among the pointer tables.
int refusedKind = 0;
// Zero refuses no table: the counter is raised before the comparison, so the first request already
// has the number 1.
int refusedTable = 0;
int tablesMade = 0;
void* RefuseOne(int block, std::size_t bytes) {
  if (block == refusedKind) return nullptr;
  // Only pointer tables raise the counter, because the kind is tested first. Equality refuses a
  // single request and lets the later ones through.
  if (block == kPointerTable && ++tablesMade == refusedTable) return nullptr;
  void* p = std::aligned_alloc(64, bytes);
  if (p) std::memset(p, 0, bytes);
  return p;
}

TEST_F(ContiGrid, AnyAllocationRefusedFailsTheSetUpWithTheMessageAndNeitherBlock) {
  // 100 grid points: the kernel block takes 101 pointer tables, the normal equations 5 more.
  struct Case {
    // One top table and one for each of the 100 grid points make 101. Table 50 thus falls in the
    // middle of the kernels, 102 is the first of the normal equations and 106 = 101 + 5 the last.
    // The numbers hold only while the kernels are allocated first and the grid has 100 points.
    const char* what;
    int kind, table;
  } cases[] = {
      {"kernel block", kKernelBlock, 0},
      {"normal-equation block", kNeqBlock, 0},
      {"first table of the kernels", 0, 1},
      {"a grid point's table of the kernels", 0, 50},
      {"first table of the normal equations", 0, 102},
      {"last table of the normal equations", 0, 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.clear();
    refusedKind = c.kind;
    refusedTable = c.table;
    // The count runs through a whole set-up, so it must start again for each case or the table
    // numbers would shift.
    tablesMade = 0;
    SetDistribBlockAllocator(RefuseOne);
    EXPECT_FALSE(SetupContiGrid());
    // The standard allocator is put back before the checks, so the refusal cannot reach the set-up
    // after the loop.
    SetDistribBlockAllocator(nullptr);
    EXPECT_EQ(host.countContaining("could not allocate arrays, increase memory or take fewer scans"), 1);
    // In the cases with tables 102 and 106 the kernel block was already complete when the refusal
    // came, so it must be released again.
    EXPECT_EQ(ppMCDKernel, nullptr);
    EXPECT_EQ(hKernelBlock, nullptr);
    EXPECT_EQ(hNeqBlock, nullptr);
    EXPECT_EQ(ppNeqMatrix, nullptr);
    EXPECT_EQ(pNeqPassive, nullptr);
  }
  // Nothing is left over that would keep the next set-up from working.
  EXPECT_TRUE(SetupContiGrid());
  EXPECT_NE(ppMCDKernel, nullptr);
  EXPECT_NE(hNeqBlock, nullptr);
}

// The buffer mismatch has its solver: its grid is set up like any other (point 1 the buffer).
TEST_F(ContiGrid, BufferMismatchGetsItsGrid) {
  host.clear();
  bBufferSedCorrection = 1;
  EXPECT_TRUE(SetupContiGrid());
  bBufferSedCorrection = 0;
  EXPECT_EQ(host.countContaining("buffer mismatch"), 0);
  EXPECT_NE(ppMCDKernel, nullptr);
}

// Scans and limits for which no grid point is observable, so the set-up has to ask before it goes
// on.
class LsGStarRange : public ContiGrid {
 protected:
  void SetUp() override {
    ContiGrid::SetUp();
    bMCDinS = 1;
    bLsGStar = 1;
    FitLeftLim = 6.1f;
    FitRightLim = 7.1f;
    // The first scan at 1200 s, 50000 rpm: s above ln(7.1/6)/(w^2 1e-13 1200) = 51 S has passed
    // the right limit.
    MCDsmin = 60;
    MCDsmax = 100;
    xMCDResolution = 10;
  }
};

TEST_F(LsGStarRange, NoDeclinesTheSetUpWithoutBlocks) {
  // The answer is queued beforehand, because the question is put and answered inside
  // SetupContiGrid.
  host.answerMessage(platform::IDNO);
  EXPECT_FALSE(SetupContiGrid());
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].caption, "ERROR");
  EXPECT_EQ(host.asked()[0].text.substr(0, 15), "smin 60.00 too ");
  EXPECT_NE(host.asked()[0].text.find("continue anyway (may cause crash)?"), std::string::npos);
  EXPECT_EQ(bSRangeWarningAccepted, 0);
  // The question comes after the grid is made and before the blocks, so declining leaves the grid
  // but no kernels.
  EXPECT_NE(pMCDGrid, nullptr);
  EXPECT_EQ(ppMCDKernel, nullptr);
  EXPECT_EQ(hNeqBlock, nullptr);
}

TEST_F(LsGStarRange, YesGoesOnAndIsNotAskedAgainForTheScanSet) {
  host.answerMessage(platform::IDYES);
  ASSERT_TRUE(SetupContiGrid());
  EXPECT_EQ(bSRangeWarningAccepted, 1);
  EXPECT_NE(ppMCDKernel, nullptr);
  // No second answer is queued; the stored acceptance has to keep the question from being asked
  // again.
  EXPECT_TRUE(SetupContiGrid());
  EXPECT_EQ(host.asked().size(), 1u);
}

TEST_F(LsGStarRange, AfterYesTheKernelsAndTheLinearProblemOfTheGridAreSolvedWithoutFailing) {
  // Every boundary of the 60-100 S grid has passed the last radius in the first scan already: the
  // kernels hold no signal in the fit range and the normal equations are all zero.  The run's
  // steps after the question still end with a distribution (zero) and its chi^2 (the data's).
  host.answerMessage(platform::IDYES);
  ASSERT_TRUE(SetupContiGrid());
  const int n = nMCDGridPoints;
  // One element more than the grid, because species are counted from 1 and element 0 stays unused.
  std::vector<double> s(n + 1), D(n + 1), vbar(n + 1);
  const float T = ContiRelationTemperature();
  for (int i = 1; i <= n; ++i) {
    DeriveKernelSpecies(i, T, &s[i], &D[i], &vbar[i]);
    // This model describes species that do not diffuse, so D must be exactly zero.
    ASSERT_EQ(D[i], 0.0) << i;
  }
  // The thread settings are globals that other tests share; they are put back at the end.
  const int savedLamm = nLammThreads, savedThreads = nThreads;
  const std::uint8_t savedMulti = bMultiThreading;
  nLammThreads = 2;
  EXPECT_EQ(RunSVContiSedList(n, s.data(), D.data(), vbar.data()), 0);
  EXPECT_EQ(bStopRequest.load(), 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= nScans; ++j)
      for (int r = nGridFitFirst; r <= nGridFitLast; ++r) ASSERT_EQ(ppMCDKernel[i][j][r], 0.0f) << i;
  // No noise model: the flat signal stays in the data (yy = S M).
  blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
  xBaseline = 0;
  bMultiThreading = 1;
  nThreads = 2;
  EXPECT_TRUE(BuildSelectedNormalEquations());
  nMCDRegPoints = n;
  BuildRegularizedMatrix(0);
  EXPECT_EQ(NNLS(), kNeqNnlsOk);
  xRegConfidenceLevel = 0.95f;
  RegularizeTikhonov(ContiDegreesOfFreedom());
  for (int i = 1; i <= n; ++i) EXPECT_EQ(pMCDSolution[i], 0.0) << i;
  // The flat signal is 1 at every fitted radius, so the sum of squares equals the number of data
  // points: scans times radii, with both ends of the fit range counted.
  EXPECT_EQ(xSumSqData, static_cast<double>(nScans) * (nGridFitLast - nGridFitFirst + 1));
  // A zero distribution explains nothing, so the residual must equal the whole sum of squares of
  // the data.
  EXPECT_EQ(xContiSSR, xSumSqData);
  EXPECT_EQ(host.asked().size(), 1u) << "only the question";
  nLammThreads = savedLamm;
  nThreads = savedThreads;
  bMultiThreading = savedMulti;
}

TEST_F(LsGStarRange, SmaxThatCannotReachTheLeftLimitAsksTheSecondQuestion) {
  // From the meniscus at 6.0 cm, reaching 6.1 cm by 1200 s takes ln(6.1/6)/(w^2 1e-13 1200) = 5.0
  // S. At 0.02 S it would take about 250 times as long.
  MCDsmin = 0.01f;
  MCDsmax = 0.02f;
  host.answerMessage(platform::IDNO);
  EXPECT_FALSE(SetupContiGrid());
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].text.substr(0, 15), "smax 0.02 too l");
  EXPECT_NE(host.asked()[0].text.find("(maybe looking at flotation?)"), std::string::npos);
}

class KernelRecalculation : public ContiGrid {
 protected:
  void SetUp() override {
    ContiGrid::SetUp();
    bMCDinS = 0;
    bCsff0 = 1;
    MCDsmin = 1;
    MCDsmax = 10;
    xMCDResolution = 5;
    ff0resolution = 3;
    ASSERT_TRUE(SetupContiGrid());
    // Clearing the flag after the set-up imitates the state after a finished run, where the
    // kernels still match the settings.
    bChangedSinceRun = 0;
  }
};

TEST_F(KernelRecalculation, TwoDimensionalModelsKeepTheirKernelsUntilSomethingChanges) {
  EXPECT_FALSE(NeedKernelRecalculation());
  EXPECT_EQ(bMCDKernelRecalc, 0);
  struct Change {
    const char* name;
    void (*apply)();
  } changes[] = {
      {"resolution", [] { xMCDResolution = 6; }},
      {"smin", [] { MCDsmin = 2; }},
      {"smax", [] { MCDsmax = 12; }},
      {"ff0min", [] { ff0min = 1.1f; }},
      {"ff0max", [] { ff0max = 2.5f; }},
      {"ff0resolution", [] { ff0resolution = 4; }},
      {"changed since run", [] { bChangedSinceRun = 1; }},
      {"kernel block missing", [] { FreeKernelMatrix(nKernelBlockRows); }},
      {"normal equations missing", [] { FreeNormalEquations(nNeqBlockRows); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Changes are not undone, so this set-up takes the previous one as its new starting point and
    // rebuilds a block that was freed. The resolution, for example, stays 6 from the second row
    // on.
    ASSERT_TRUE(SetupContiGrid());
    bChangedSinceRun = 0;
    // Without this check a leftover from an earlier row could cause the recalculation, and the row
    // would prove nothing about its own change.
    ASSERT_FALSE(NeedKernelRecalculation());
    c.apply();
    EXPECT_TRUE(NeedKernelRecalculation());
    EXPECT_EQ(bMCDKernelRecalc, 1);
  }
}

TEST_F(KernelRecalculation, OneDimensionalModelsAndFitEvaluationsAlwaysRecalculate) {
  bCsff0 = 0;
  bMCDinS = 1;
  EXPECT_TRUE(NeedKernelRecalculation());
  EXPECT_EQ(bMCDKernelRecalc, 1);
  bCsff0 = 1;
  bMCDinS = 0;
  // Cleared so that the last check can tell a flag left alone from one set again: during the
  // simplex the answer is yes, but the flag is not touched.
  bMCDKernelRecalc = 0;
  bInContiSimplex = 1;
  EXPECT_TRUE(NeedKernelRecalculation());
  EXPECT_EQ(bMCDKernelRecalc, 0);  // left as it was
}

}  // namespace
