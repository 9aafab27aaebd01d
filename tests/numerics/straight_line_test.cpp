// The least-squares straight line: exact lines, a hand-computed regression, and the cases without
// a line.

#include "numerics/straight_line.h"

#include <gtest/gtest.h>

namespace {

// Two points define the line exactly; the residual sum vanishes up to rounding of the float
// inputs (1e-12 covers it).
TEST(StraightLine, ThroughTwoPointsIsExact) {
  const float x[] = {0, 4.5f, 5.5f};
  const float y[] = {0, 0.3f, 0.9f};
  float a = 0, b = 0;
  const float ssr = FitStraightLine(&a, &b, x, y, 2);
  EXPECT_NEAR(ssr, 0.0f, 1e-12f);
  EXPECT_NEAR(b, 0.6f, 1e-6f);
  EXPECT_NEAR(a, 0.3f - 0.6f * 4.5f, 1e-5f);
}

// (0, 1), (1, 3), (2, 2) by hand: n = 3, Sx = 3, Sy = 6, Sxx = 5, Sxy = 7, D = 6, a = 1.5,
// b = 0.5; residuals -0.5, 1, -0.5, so SSR = 1.5.
TEST(StraightLine, RegressionOfScatteredPoints) {
  const float x[] = {0, 0, 1, 2};
  const float y[] = {0, 1, 3, 2};
  float a = 0, b = 0;
  EXPECT_NEAR(FitStraightLine(&a, &b, x, y, 3), 1.5f, 1e-6f);
  EXPECT_NEAR(a, 1.5f, 1e-6f);
  EXPECT_NEAR(b, 0.5f, 1e-6f);
}

TEST(StraightLine, NoLineWithoutTwoDifferentAbscissae) {
  const float x[] = {0, 4.7f, 4.7f, 4.7f};
  const float y[] = {0, 0.5f, 0.6f, 0.7f};
  float a = 7, b = 8;
  EXPECT_EQ(FitStraightLine(&a, &b, x, y, 3), -1.0f);  // all abscissae equal: D = 0
  EXPECT_EQ(FitStraightLine(&a, &b, x, y, 1), -1.0f);  // one point
  EXPECT_EQ(a, 7.0f);
  EXPECT_EQ(b, 8.0f);
}

}  // namespace
