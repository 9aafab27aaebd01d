// The prior of the regularization on the grid s = 1, 2, ..., 10 S: where each source puts it
// (file, stored curve, peak table), the centroid-true split of delta peaks, the f/f0 Gaussians and
// the boundary-table import.  Truths: a linear prior is interpolated exactly by straight lines;
// a Gaussian of the table integrates to its amplitude (1.772 is sqrt(pi) to 4 digits); the tent
// of a split has its centroid at the peak's location (computed here segment by segment in closed
// form) and, for the tent height, the area of the peak.

#include "distrib/priors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/distrib/prior_state.h"

namespace {

// Centroid and area of the piecewise-linear function through (x[i], y[i]), exact per segment.
struct Tent {
  double area = 0, centroid = 0;
};
// Each segment runs straight from (a, y0) to (b, y1), so its integral of x y is (b - a) (a (2 y0 +
// y1) + b (y0 + 2 y1)) / 6. From (0, 0) to (1, 3) that gives area 1.5, moment 1 and centroid 2/3.
// x must ascend and y must be as long as x.
Tent TentOf(const std::vector<double>& x, const std::vector<double>& y) {
  double area = 0, moment = 0;
  for (std::size_t i = 0; i + 1 < x.size(); ++i) {
    const double a = x[i], b = x[i + 1];
    area += (b - a) * (y[i] + y[i + 1]) / 2;
    moment += (b - a) * (a * (2 * y[i] + y[i + 1]) + b * (y[i] + 2 * y[i + 1])) / 6;
  }
  // A function that sums to zero area has no centroid; 0 stands in for it and avoids the division.
  return {area, area != 0 ? moment / area : 0};
}

using priortest::ClearPriorState;

class Priors : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    // The prior's switches and tables are globals, so they are cleared before the grid is made as
    // well as in TearDown; a test therefore starts with the prior off and must switch on what it
    // needs.
    ClearPriorState();
    bContinuousModel = 1;
    bMCDinS = 1;
    MakeGrid(10, 1.0);
  }
  void TearDown() override {
    ClearPriorState();
    DistribTest::TearDown();
  }
  // A fresh grid s = step, 2 step, ..., n step S (M = 1000 s) with the prior at 0.01.
  void MakeGrid(int n, double step) {
    FreeContiModelArrays();
    // A failed ASSERT here returns from MakeGrid only; the calling test goes on.
    ASSERT_TRUE(AllocDistributionArrays(n));
    for (int i = 1; i <= n; ++i) {
      // The grid arrays count from 1, as do the loops over them in these tests.
      pMCDGrid[i] = static_cast<float>(step * i);
      pMCDGridAlt[i] = static_cast<float>(1000 * step * i);
    }
  }
  // Reusing a name overwrites the earlier table. The stream closes on return, so the rows are on
  // disk before a reader opens the path.
  std::string WriteTable(const std::string& name, const std::vector<std::pair<double, double>>& rows) {
    const std::string path = (folder.path() / name).string();
    std::ofstream out(path);
    for (const auto& [a, b] : rows) out << a << ' ' << b << '\n';
    return path;
  }
  // The copy counts from 0: Prior()[i - 1] is pMCDPrior[i].
  std::vector<double> Prior() const {
    return std::vector<double>(pMCDPrior + 1, pMCDPrior + nMCDGridPoints + 1);
  }
  // Only fills entry k (1 to 10); bUsePriorProbabilities still decides whether the table is used.
  // A width of 0 makes the entry a delta peak.
  void Peak(int k, double location, double width, double amplitude) {
    aPriorPeakLocation[k] = location;
    aPriorPeakWidth[k] = width;
    aPriorPeakAmplitude[k] = amplitude;
  }
};

// ---- Set-up from each source ----------------------------------------------------------------

TEST_F(Priors, EachSourceGivesItsPriorOnTheModelsAbscissa) {
  // The file and the stored curve hold the straight line 2 u + 1 (u = s, or M / 1000 for the
  // abscissa of molar masses), which the interpolation must reproduce exactly.
  struct Case {
    const char* name;
    // Null sets no flag: with bMCDinS at 0 that leaves the molar-mass abscissa.
    std::uint8_t* model;
    bool onGrid;  // abscissa pMCDGrid (else pMCDGridAlt)
  };
  const Case cases[] = {{"c(s)", &bMCDinS, true},
                        {"c(M)", nullptr, false},
                        {"I(Rh)", &bDLSIRh, true},
                        {"I(D)", &bDLSID, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bMCDinS = 0;
    if (c.model) *c.model = 1;
    // Scales the table to the abscissa in use: grid point 3 is at 3 or at 3000, and the line from
    // (0, 1) to (6 unit, 13) gives 7 = 2 * 3 + 1 there in both cases.
    const double unit = c.onGrid ? 1.0 : 1000.0;
    const std::string file =
        WriteTable("prior.dat",
                   {{0, 1}, {6 * unit, 13}, {7 * unit, 15}, {8 * unit, 17}, {9 * unit, 19}, {12 * unit, 25}});
    for (int source = 0; source < 2; ++source) {
      // A fresh grid puts the prior back to 0.01, so the stored curve cannot pass on values left
      // by the file.
      MakeGrid(10, 1.0);
      bUsePriorProbabilities = 1;
      if (source == 0) {
        ChoosePriorFile(file);
      } else {
        // A chosen file would win over the stored curve, so it has to be put aside first.
        PutPriorFileAside();
        bPriorFromDiscreteSpecies = 1;
        // The curve needs its 13 points before they are filled; they run from u = 0, y = 1 to u =
        // 12, y = 25 and so reach past both ends of the grid.
        ReplacePriorCurve(13);
        for (int i = 1; i <= 13; ++i) {
          pPriorCurveX[i] = (i - 1) * unit;
          pPriorCurveY[i] = 2 * (i - 1) + 1;
        }
      }
      EXPECT_TRUE(ReadMaxEntPriorFile());
      for (int i = 1; i <= 10; ++i) {
        EXPECT_DOUBLE_EQ(pMCDPriorAbscissa[i], c.onGrid ? pMCDGrid[i] : pMCDGridAlt[i]) << i;
        EXPECT_NEAR(pMCDPrior[i], 2 * i + 1, 1e-9) << "source " << source << ", s = " << i;
      }
      bPriorFromDiscreteSpecies = 0;
    }
    if (c.model) *c.model = 0;
  }
}

TEST_F(Priors, WithThePriorOffOrAnUnusableFileThePriorKeepsItsValues) {
  // This peak would raise the prior at 5 S if the switch were ignored. It stays in the table for
  // the file cases below, which thus also show that an unusable file does not fall back on the
  // peaks.
  Peak(1, 5, 1, 1);
  EXPECT_TRUE(ReadMaxEntPriorFile());
  for (double p : Prior()) EXPECT_EQ(p, 0.01) << "prior off: the fresh grid's flat 0.01";

  bUsePriorProbabilities = 1;
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> rows;
  } cases[] = {{"four lines", {{0, 1}, {6, 2}, {8, 3}, {12, 4}}},
               {"off the grid", {{20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChoosePriorFile(WriteTable("short.dat", c.rows));
    EXPECT_TRUE(ReadMaxEntPriorFile());
    EXPECT_EQ(bUsePriorProbabilities, 1);
    for (double p : Prior()) EXPECT_EQ(p, 0.01);
  }
}

TEST_F(Priors, AMissingFileIsReportedAndSwitchesThePriorOff) {
  bUsePriorProbabilities = 1;
  ChoosePriorFile((folder.path() / "gone.dat").string());
  // The return value is true even though the file cannot be opened; the failure shows only in the
  // messages and in the cleared switch.
  EXPECT_TRUE(ReadMaxEntPriorFile());
  EXPECT_EQ(bUsePriorProbabilities, 0);
  EXPECT_EQ(host.countContaining("could not open"), 1) << "the reader's message";
  EXPECT_EQ(host.countContaining("Could Not Open MaxEnt Prior File"), 1);
  for (double p : Prior()) EXPECT_EQ(p, 0.01) << "kept";
}

TEST_F(Priors, TheFileComesBeforeTheStoredCurveAndTheCurveBeforeThePeaks) {
  bUsePriorProbabilities = 1;
  Peak(1, 5, 2, 1);  // a Gaussian: 0.001 + exp(-(5 - s)^2 / 4) / 3.544
  ReplacePriorCurve(12);
  for (int i = 1; i <= 12; ++i) pPriorCurveX[i] = i - 1, pPriorCurveY[i] = 7;
  const std::string file = WriteTable("p.dat", {{0, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {12, 3}});
  struct Case {
    bool file, curve;
    double atFive;
  } cases[] = {{true, true, 3}, {false, true, 7}, {false, false, 0.001 + 1 / 3.544}};
  // All three sources are ready beforehand and each has its own value at 5 S: 3, 7 and 0.001 + 1 /
  // 3.544 = 0.2832. The grid is not remade, so each read must replace the values of the one
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "file " << c.file << ", curve " << c.curve);
    if (c.file)
      ChoosePriorFile(file);
    else
      PutPriorFileAside();
    bPriorFromDiscreteSpecies = c.curve;
    ReadMaxEntPriorFile();
    EXPECT_NEAR(pMCDPrior[5], c.atFive, 1e-12);
  }
}

TEST_F(Priors, AGaussianOfThePeakTableAddsItsAmplitudeAboveTheFloor) {
  bUsePriorProbabilities = 1;
  Peak(1, 4, 0.5, 2);
  Peak(2, 7.5, 1.2, 0.5);
  MakeGrid(4000, 0.005);  // 0.005 .. 20 S: fine enough, and wide enough, for the area to 1e-6
  ReadMaxEntPriorFile();
  double area = 0;
  // The floor is taken off first: over 20 S it would add about 0.02, far more than the tolerance.
  for (int i = 1; i < nMCDGridPoints; ++i)
    area += 0.005 * ((pMCDPrior[i] - 0.001) + (pMCDPrior[i + 1] - 0.001)) / 2;
  // sqrt(pi) / 1.772 = 1.000 26: the tables' amplitudes to that factor.
  EXPECT_NEAR(area, 2.5 * std::sqrt(M_PI) / 1.772, 1e-5);
  // Index 800 is 800 * 0.005 = 4 S. The first Gaussian gives 2 / 0.886 = 2.2573 there and the tail
  // of the second about 0.00005.
  EXPECT_NEAR(pMCDPrior[800], 0.001 + 2 / (1.772 * 0.5) + 0.5 * std::exp(-3.5 * 3.5 / 1.44) / (1.772 * 1.2),
              1e-12)
      << "at 4 S: the first peak's top";
  // Index 2000 is 10 S, where the first Gaussian has died out (exp(-144)) and the second still
  // adds about 0.0031.
  EXPECT_NEAR(pMCDPrior[2000],
              0.001 + 2 * std::exp(-36 / 0.25) / 0.886 + 0.5 * std::exp(-6.25 / 1.44) / (1.772 * 1.2), 1e-12);
}

// ---- Delta peaks ----------------------------------------------------------------------------

TEST_F(Priors, ADeltaEntrySplitsItsAreaSoThatTheTentsCentroidIsItsLocation) {
  bUsePriorProbabilities = 1;
  struct Case {
    double L;
    // The tent stands on points k - 1 and k + 2. For 1.5 S that would need point 0 and for 9 S
    // point 11, neither of which is on the grid, so nothing is added.
    int k;  // the interval, 0: nothing added
  } cases[] = {{4, 4}, {4.3, 4}, {7.999, 7}, {1.5, 0}, {9, 0}, {12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.L);
    Peak(1, c.L, 0, 1.5);
    ReadMaxEntPriorFile();
    const std::vector<double> p = Prior();
    double added = 0;
    for (int i = 1; i <= 10; ++i) {
      if (i != c.k && i != c.k + 1) {
        EXPECT_NEAR(p[i - 1], 0.001, 1e-15) << i;
      }
      added += p[i - 1] - 0.001;
    }
    if (c.k == 0) continue;
    const double h = 1.5;  // A / (x(k+1) - x(k))
    // On a unit grid the centroid is k + atK1 / (atK + atK1), so r moves it while the sum stays 2h
    // = 3. For 4.3 S, r = 0.6: 2.1 goes to point 4 and 0.9 to point 5.
    EXPECT_NEAR(added, 2 * h, 1e-12) << "h + r and h - r";
    // With the location on a grid point, r equals h and the upper neighbour gets nothing.
    if (c.L == c.k) {
      EXPECT_NEAR(p[c.k - 1] - 0.001, 2 * h, 1e-12);
      EXPECT_NEAR(p[c.k] - 0.001, 0, 1e-15);
    }
    const Tent t =
        TentOf({c.k - 1.0, c.k + 0.0, c.k + 1.0, c.k + 2.0}, {0, p[c.k - 1] - 0.001, p[c.k] - 0.001, 0});
    EXPECT_NEAR(t.centroid, c.L, 1e-4);
  }
}

TEST_F(Priors, TheSplitIsCentroidTrueOnAnUnevenGrid) {
  // s = 1, 2, 4, 5, 7, 8, 10, 11, 13: the centroid holds whatever the spacing, in both precisions.
  const std::vector<double> x = {0, 1, 2, 4, 5, 7, 8, 10, 11, 13};
  for (double L : {2.7, 4.5, 6.2, 10.5}) {
    SCOPED_TRACE(L);
    // With unequal spacing, plain linear weights miss the centroid. For 2.7 S the tent stands on
    // 1, 2, 4, 5; its two hats have equal areas and centroids 7/3 and 11/3, so the upper point
    // takes 0.275 of the total, not (2.7 - 2) / 2 = 0.35. x[0] only pads the array to count from
    // 1.
    const DeltaSplit d = SplitDeltaPeak(x.data(), 9, L, 3.0, 1, DeltaHeight::Tent);
    // Must stop the test on failure, since k - 1 indexes x below.
    ASSERT_GT(d.k, 1);
    const Tent t = TentOf({x[d.k - 1], x[d.k], x[d.k + 1], x[d.k + 2]}, {0, d.atK, d.atK1, 0});
    EXPECT_NEAR(t.centroid, L, 1e-4);
    const std::vector<float> xf(x.begin(), x.end());
    const DeltaSplit f =
        SplitDeltaPeakSingle(xf.data(), 9, static_cast<float>(L), 3.0f, 1, DeltaHeight::Tent);
    EXPECT_EQ(f.k, d.k);
    EXPECT_NEAR(f.atK, d.atK, 1e-5) << "single precision";
    EXPECT_NEAR(f.atK1, d.atK1, 1e-5);
  }
}

// ---- f/f0 prior -----------------------------------------------------------------------------

TEST_F(Priors, TheFf0GaussiansWeightTheFf0Axis) {
  bCsff0 = 1;
  ASSERT_TRUE(AllocTwoDimensionalArrays(10 * 11, 11));
  nFf0Grid = 11;
  for (int j = 1; j <= 11; ++j) pMCDff0Grid[j] = 1.0f + 0.1f * (j - 1);
  // 7 is far above any value the Gaussian gives (at most 0.2832), so a write to the axis weights
  // shows.
  for (int j = 1; j <= 11; ++j) pMCDff0Aux[j] = 7;
  aFf0PriorLocation[1] = 1.5, aFf0PriorHalfWidth[1] = 0.1, aFf0PriorEnhancement[1] = 0.05;
  // A zero half-width is not a delta peak here, unlike in the peak table: the entry is left out,
  // which the expected values confirm at 1.8 (j = 9).
  aFf0PriorLocation[2] = 1.8, aFf0PriorHalfWidth[2] = 0, aFf0PriorEnhancement[2] = 1;  // not usable
  ReadMaxEntPriorFile();
  for (int j = 1; j <= 11; ++j) EXPECT_EQ(pMCDff0Aux[j], 7) << "without bUseFf0Prior nothing changes";
  // bUsePriorProbabilities stays 0 throughout this test: the f/f0 prior has its own switch.
  bUseFf0Prior = 1;
  ReadMaxEntPriorFile();
  for (int j = 1; j <= 11; ++j) {
    const double f = 1.0 + 0.1 * (j - 1);
    // 0.01 is the squared half-width and 0.1772 is 1.772 * 0.1. One half-width from the top, at
    // 1.6, this gives 0.001 + 0.2822 / e = 0.1048.
    EXPECT_NEAR(pMCDff0Aux[j], 0.001 + 0.05 * std::exp(-(1.5 - f) * (1.5 - f) / 0.01) / 0.1772, 1e-6) << f;
  }
  EXPECT_NEAR(pMCDff0Aux[6], 0.001 + 0.05 / 0.1772, 1e-6) << "the top at 1.5";
  // ClearPriorState does not reset this count.
  nFf0Grid = 0;
}

// ---- Boundary-table import ------------------------------------------------------------------

TEST_F(Priors, TheBoundaryTableGivesTheSpeciesAndTheBoundary) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> rows;  // the file: the curve by decreasing s, S1 A1, S2 A2
    std::vector<double> expected;                 // pMCDPrior, s = 1..10; NAN: the split pair below
    double splitAt;                               // where the boundary was collapsed (0: not)
  };
  const Case cases[] = {
      {"curve over grid points 5 and 6",
       {{6.5, 0.2}, {6.0, 0.4}, {5.5, 0.6}, {5.0, 0.4}, {4.5, 0.2}, {3.0, 1.0}, {5.5, 2.0}},
       {0, 0, 1.0, 0, 0.4, 0.4, 0, 0, 0, 0},  // S1 on grid point 3: 2h, h = 2 A1 / 4
       0},
      {"curve inside one interval: collapsed at S2",
       {{6.8, 0.1}, {6.6, 0.3}, {6.4, 0.1}, {3.0, 1.0}, {6.6, 2.0}},
       {0, 0, 1.0, 0, 0, NAN, NAN, 0, 0, 0},
       6.6},
      {"curve listed by increasing s: the same as one interval",
       {{5.2, 0.1}, {5.6, 0.3}, {5.8, 0.1}, {3.0, 1.0}, {5.3, 2.0}},
       {0, 0, 1.0, 0, NAN, NAN, 0, 0, 0, 0},
       5.3},
  };
  // The import writes the whole prior: points that neither the curve nor a species reaches become
  // 0, neither the fresh 0.01 nor the peak table's 0.001 floor.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeGrid(10, 1.0);
    ReadMaxEntPriorFile();
    ChoosePriorFile(WriteTable("boundary.dat", c.rows));
    ASSERT_TRUE(ImportBoundaryPrior());
    for (int i = 1; i <= 10; ++i)
      if (!std::isnan(c.expected[i - 1])) {
        EXPECT_NEAR(pMCDPrior[i], c.expected[i - 1], 1e-6) << i;
      }
    if (c.splitAt > 0) {
      // Grid point i is at i S, so truncation gives the lower point of the interval: 6 for 6.6 S,
      // where the pair is 0.8 and 1.2.
      const int k = static_cast<int>(c.splitAt);
      EXPECT_NEAR(pMCDPrior[k] + pMCDPrior[k + 1], 2.0, 1e-5) << "2h, h = 2 A2 / 4";
      const Tent t = TentOf({k - 1.0, k + 0.0, k + 1.0, k + 2.0}, {0, pMCDPrior[k], pMCDPrior[k + 1], 0});
      EXPECT_NEAR(t.centroid, c.splitAt, 1e-4);
      EXPECT_NEAR(t.area, 2.0, 1e-5);
    }
    ASSERT_EQ(nPriorCurvePoints, 10);
    for (int i = 1; i <= 10; ++i) {
      EXPECT_EQ(pPriorCurveX[i], i);
      // The stored curve carries a floor that the prior itself lacks, 1 % of A2 from the last row:
      // with A2 = 2 it is 0.02, so a prior of 0.4 is stored as 0.42.
      EXPECT_NEAR(pPriorCurveY[i], pMCDPrior[i] + 0.01 * c.rows.back().second, 1e-12);
    }
  }
}

TEST_F(Priors, TheBoundaryImportRefusesAndLeavesThePriorAsItWas) {
  const std::vector<std::pair<double, double>> good = {
      {6.5, 0.2}, {6.0, 0.4}, {5.5, 0.6}, {3.0, 1.0}, {6.0, 2.0}};
  struct Case {
    const char* name;
    std::uint8_t* model;
    std::vector<std::pair<double, double>> rows;  // empty: no file
    const char* message;
  };
  const Case cases[] = {
      {"c(s,f/f0)", &bCsff0, good, "requires the c(s) model"},
      {"ls-g*(s)", &bLsGStar, good, "requires the c(s) model"},
      {"no file", nullptr, {}, "Could Not Open MaxEnt Prior File"},
      {"two lines", nullptr, {{3.0, 1.0}, {6.0, 2.0}}, "Could Not Open MaxEnt Prior File"},
      {"curve above x(n-2)", nullptr, {{8.5, 0.2}, {7.5, 0.2}, {3.0, 1.0}, {8.0, 1.0}}, "outside"},
      {"curve below x(3)", nullptr, {{4.5, 0.2}, {2.5, 0.2}, {5.0, 1.0}, {4.0, 1.0}}, "outside"},
      {"species below x(2)", nullptr, {{6.5, 0.2}, {5.5, 0.2}, {1.5, 1.0}, {6.0, 1.0}}, "outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages gathered by the previous case would otherwise count towards this one.
    host.clearAsked();
    if (c.model) *c.model = 1;
    ChoosePriorFile(c.rows.empty() ? (folder.path() / "none.dat").string() : WriteTable("b.dat", c.rows));
    EXPECT_FALSE(ImportBoundaryPrior());
    EXPECT_EQ(host.countContaining(c.message), 1);
    // The grid is shared by all cases, so even a partial write before a refusal would show here.
    for (double p : Prior()) EXPECT_EQ(p, 0.01);
    EXPECT_EQ(nPriorCurvePoints, 0);
    if (c.model) *c.model = 0;
  }
}

TEST_F(Priors, TheBoundaryImportNeedsTheGridOfARun) {
  FreeContiModelArrays();
  // A table that fits the usual grid, so that the missing arrays are the only ground for refusal.
  ChoosePriorFile(WriteTable("b.dat", {{6.5, 0.2}, {6.0, 0.4}, {5.5, 0.6}, {3.0, 1.0}, {6.0, 2.0}}));
  EXPECT_FALSE(ImportBoundaryPrior());
  EXPECT_EQ(host.countContaining("run c(s) first"), 1);
}

}  // namespace
