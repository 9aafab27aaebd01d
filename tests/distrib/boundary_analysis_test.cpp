// The helpers the two boundary analyses share: the tabulated integral and its inverse, the
// straight-line fit, the layout of the scan sets and the analysis arrays.  Each is checked against
// closed forms worked out by hand.

#include "distrib/boundary_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "distrib/continuous_model_mapping.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "numerics/random.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

// y(x) on x = 1, 2, 3, 4, 5: rising, constant, falling, rising again (1-based).
const float kX[] = {0, 1, 2, 3, 4, 5};
const float kY[] = {0, 0, 2, 2, 1, 3};

// The exact integral of that piecewise-linear y from 1 to u, u in [1, 5].
double ExactFromOne(double u) {
  auto piece = [](double a, double b, double ya, double yb, double u) {
    if (u <= a) return 0.0;
    const double v = std::min(u, b);
    const double yv = ya + (yb - ya) * (v - a) / (b - a);
    return 0.5 * (v - a) * (ya + yv);
  };
  return piece(1, 2, 0, 2, u) + piece(2, 3, 2, 2, u) + piece(3, 4, 2, 1, u) + piece(4, 5, 1, 3, u);
}

TEST(IntegrateTabulated, LimitsAndOrder) {
  struct Case {
    float a, b;
    double expected;
    const char* what;
  };
  const Case cases[] = {
      {1, 5, ExactFromOne(5), "whole table"},
      {1.5f, 3.5f, ExactFromOne(3.5) - ExactFromOne(1.5), "interpolated at both limits"},
      {3.5f, 1.5f, -(ExactFromOne(3.5) - ExactFromOne(1.5)), "a > b is negative"},
      {2.5f, 2.5f, 0, "a = b"},
      {5, 7, 0, "a at the table's end"},
      {6, 7, 0, "a beyond the table"},
      {-3, 1, 0, "b at the table's start"},
      {-3, 0.5f, 0, "b before the table"},
      {-3, 2.5f, ExactFromOne(2.5), "a clipped to x[1]"},
      {4.5f, 9, ExactFromOne(5) - ExactFromOne(4.5), "b clipped to x[n]"},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(IntegrateTabulated(kX, kY, c.a, c.b, 5), c.expected, 1e-6) << c.what;
}

TEST(InverseCumulativeIntegral, InvertsThePiecewiseLinearIntegral) {
  // Targets across every kind of segment (rising from zero, constant, falling, rising), from the
  // table's start and from inside it.
  for (float a : {1.0f, 2.5f}) {
    const double total = ExactFromOne(5) - ExactFromOne(a);
    for (int k = 1; k <= 19; ++k) {
      const double target = total * k / 20.0;
      const float u = InverseCumulativeIntegral(static_cast<float>(target), kX, kY, a, 5);
      EXPECT_NEAR(ExactFromOne(u) - ExactFromOne(a), target, 1e-6 * std::max(1.0, total))
          << "a " << a << " target " << target;
    }
  }
  // On the constant segment the inverse is linear in the target: 1 + 1 + t/2.
  EXPECT_NEAR(InverseCumulativeIntegral(1.5f, kX, kY, 1, 5), 2.25, 1e-6);
  // A target the integral never exceeds gives the last abscissa.
  EXPECT_EQ(InverseCumulativeIntegral(100, kX, kY, 1, 5), 5.0f);
  EXPECT_EQ(InverseCumulativeIntegral(static_cast<float>(ExactFromOne(5)), kX, kY, 1, 5), 5.0f);
}

TEST(FitExtrapolationLine, ExactLineAndLeastSquares) {
  // An exact line comes back.
  const float x[] = {0, 0.02f, 0.015f, 0.011f, 0.009f};
  float y[5];
  for (int i = 1; i <= 4; ++i) y[i] = 4.1f - 7.5f * x[i];
  float intercept = 0, slope = 0;
  ASSERT_TRUE(FitExtrapolationLine(x, y, 4, &intercept, &slope));
  EXPECT_NEAR(intercept, 4.1, 1e-5);
  EXPECT_NEAR(slope, -7.5, 1e-3);

  // Scattered points: the centred closed form of least squares, slope = Sxy/Sxx and intercept =
  // mean y - slope mean x, in long double.
  SeedGasdev(3);
  std::vector<float> xs(13), ys(13);
  for (int i = 1; i <= 12; ++i) {
    xs[i] = 0.01f + 0.002f * i;
    ys[i] = 3.0f + 20.0f * xs[i] + gasdev(0.05f);
  }
  long double mx = 0, my = 0;
  for (int i = 1; i <= 12; ++i) mx += xs[i], my += ys[i];
  mx /= 12, my /= 12;
  long double sxy = 0, sxx = 0;
  for (int i = 1; i <= 12; ++i) sxy += (xs[i] - mx) * (ys[i] - my), sxx += (xs[i] - mx) * (xs[i] - mx);
  ASSERT_TRUE(FitExtrapolationLine(xs.data(), ys.data(), 12, &intercept, &slope));
  EXPECT_NEAR(slope, static_cast<double>(sxy / sxx), 1e-3);
  EXPECT_NEAR(intercept, static_cast<double>(my - sxy / sxx * mx), 1e-5);

  // Fewer than two points, or one abscissa, determine no line: nothing is written.
  intercept = slope = 99;
  EXPECT_FALSE(FitExtrapolationLine(x, y, 1, &intercept, &slope));
  const float same[] = {0, 0.01f, 0.01f, 0.01f};
  EXPECT_FALSE(FitExtrapolationLine(same, y, 3, &intercept, &slope));
  EXPECT_EQ(intercept, 99);
  EXPECT_EQ(slope, 99);
}

TEST(ScanSets, SeparateAndSliding) {
  struct Case {
    int scans, perSet;
    bool separate;
    std::vector<int> firsts;
    int m;
  };
  const Case cases[] = {
      {7, 3, true, {1, 4}, 3},           // scan 7 unused
      {7, 3, false, {1, 2, 3, 4, 5}, 3},  // 1-3 ... 5-7
      {7, 1, true, {1, 3, 5}, 2},        // m raised to 2
      {5, 0, false, {1, 2, 3, 4}, 2},
      {5, 3, true, {1}, 3},              // one set only
      {2, 3, false, {}, 3},              // none
  };
  for (const Case& c : cases) {
    const ScanSets sets = LayOutScanSets(c.scans, c.perSet, c.separate);
    EXPECT_EQ(sets.perSet, c.m);
    ASSERT_EQ(sets.count(), static_cast<int>(c.firsts.size())) << c.scans << "/" << c.perSet;
    for (int i = 1; i <= sets.count(); ++i) EXPECT_EQ(sets.first[i], c.firsts[i - 1]);
  }
}

TEST(ScanSets, FractionsAreLimitedToTheGridResolution) {
  InitModelParameters();
  const std::uint8_t continuous = bContinuousModel, extrapolation = bLsGExtrapolation;
  bContinuousModel = bLsGExtrapolation = 1;
  pFitParams[9] = 50;
  pFitParams[11] = 80;
  pFitParams[3] = 1;
  MapContinuousModel(true);
  EXPECT_EQ(nBoundaryFractions, 50);
  EXPECT_EQ(pFitParams[11], 50.0f);
  EXPECT_EQ(LayOutScanSets(7, nScansPerSet, true).perSet, 2);
  bContinuousModel = continuous;
  bLsGExtrapolation = extrapolation;
  nBoundaryFractions = 20;
  nScansPerSet = 3;
}

void* Refuse(std::size_t, std::size_t) { return nullptr; }

TEST(BoundaryAnalysisArrays, LayoutAndRefusal) {
  ASSERT_TRUE(AllocBoundaryAnalysisArrays(4, 6));
  EXPECT_EQ(nAnalysisScans, 4);
  EXPECT_EQ(nAnalysisFractions, 6);
  // Every element is zero and writable without touching its neighbours.
  for (float** m : {ppFractionRadius, ppModelFractionRadius, ppFractionWork})
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 6; ++j) {
        EXPECT_EQ(m[i][j], 0.0f);
        m[i][j] = static_cast<float>(100 * i + j);
      }
  for (int i = 1; i <= 4; ++i) pScanPlateau[i] = -static_cast<float>(i);
  for (int j = 1; j <= 6; ++j) pFractionIntercept[j] = 1000.0f + j, pFractionSlope[j] = 2000.0f + j;
  for (float** m : {ppFractionRadius, ppModelFractionRadius, ppFractionWork})
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 6; ++j) EXPECT_EQ(m[i][j], static_cast<float>(100 * i + j));
  EXPECT_EQ(pScanPlateau[4], -4.0f);
  EXPECT_EQ(pFractionIntercept[6], 1006.0f);
  FreeBoundaryAnalysisArrays();
  EXPECT_EQ(ppFractionRadius, nullptr);
  EXPECT_EQ(pFractionSlope, nullptr);
  FreeBoundaryAnalysisArrays();  // twice is harmless

  // A refused allocation: the box, nothing left, false.
  testkit::ScriptedDialogHost host;
  const BoundaryArraysAllocator previous = SetBoundaryArraysAllocator(Refuse);
  EXPECT_FALSE(AllocBoundaryAnalysisArrays(4, 6));
  SetBoundaryArraysAllocator(previous);
  EXPECT_EQ(host.countContaining("could not allocate arrays, increase memory or take fewer scans"), 1);
  EXPECT_EQ(ppFractionRadius, nullptr);
  EXPECT_EQ(nAnalysisFractions, 0);
}

TEST(ExtrapolationTables, HoldTheRowsAndLines) {
  const float times[] = {0, 400, 900, 1600};
  std::vector<std::vector<float>> rows(4, std::vector<float>(3));
  std::vector<float*> s(4);
  for (int i = 1; i <= 3; ++i) {
    rows[i] = {0, 4.0f + i, 5.0f + i};
    s[i] = rows[i].data();
  }
  const float intercepts[] = {0, 4, 5}, slopes[] = {0, 10, -20};
  ASSERT_TRUE(MakeExtrapolationTables(times, s.data(), 3, 2, intercepts, slopes));
  EXPECT_EQ(nExtrapTimes, 3);
  EXPECT_EQ(nBoundaryFractions, 2);
  const float x[] = {0, 0.05f, 1.0f / 30, 0.025f, 0};
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(pExtrapX[i], x[i], 1e-7);
  for (int j = 1; j <= 2; ++j) {
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(ppExtrapLines[j][i], intercepts[j] + slopes[j] * x[i], 1e-6);
    EXPECT_EQ(ppExtrapLines[j][4], intercepts[j]);  // the intercept last
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ppExtrapValues[j][i], s[i][j]);
  }
  FreeExtrapolationTables();
  EXPECT_EQ(pExtrapX, nullptr);
  EXPECT_EQ(nExtrapTimes, 0);
  nBoundaryFractions = 20;
  const float bad[] = {0, 0, 900, 1600};
  EXPECT_FALSE(MakeExtrapolationTables(bad, s.data(), 3, 2, intercepts, slopes));
  EXPECT_EQ(pExtrapX, nullptr);
}

}  // namespace
