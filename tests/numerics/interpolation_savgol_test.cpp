// Interpolation end rules, Savitzky-Golay coefficients and the LU solver beneath them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "numerics/interpolation.h"
#include "numerics/lu.h"
#include "numerics/nrutil.h"
#include "numerics/savgol.h"
#include "tests/testkit/core.h"

namespace {
// A 1-based copy of values (element 0 unused).
std::vector<float> OneBased(std::vector<float> v) {
  v.insert(v.begin(), 0.0f);
  return v;
}
std::vector<float> Range(float from, float to, float step) {
  std::vector<float> v;
  for (float x = from; x <= to + 1e-6f; x += step) v.push_back(x);
  return v;
}
}  // namespace

TEST(InterpolateCurve, LineOfTheOldCurveOneStepBeyondEitherEnd) {
  std::vector<float> X = OneBased(Range(1, 12, 1)), Y(13);
  for (int i = 1; i <= 12; ++i) Y[i] = 10 * X[i];
  std::vector<float> x = OneBased(Range(0.5f, 12.5f, 0.5f)), y(x.size(), -1);
  const int m = static_cast<int>(x.size()) - 1;
  InterpolateCurve(m, x.data(), y.data(), 12, X.data(), Y.data());
  for (int c = 1; c <= m; ++c) EXPECT_NEAR(y[c], 10 * x[c], 1e-4f) << x[c];
}

TEST(InterpolateCurve, FarBeyondTheEndsTheMeanOfTenOldValues) {
  std::vector<float> X = OneBased(Range(1, 12, 1)), Y(13);
  for (int i = 1; i <= 12; ++i) Y[i] = 10 * X[i];
  std::vector<float> x = OneBased(Range(-5, 12, 1)), y(x.size());
  InterpolateCurve(static_cast<int>(x.size()) - 1, x.data(), y.data(), 12, X.data(), Y.data());
  for (int c = 1; x[c] < 1; ++c) EXPECT_FLOAT_EQ(y[c], 55.0f);
  std::vector<float> x2 = OneBased(Range(1, 15, 1)), y2(x2.size());
  InterpolateCurve(15, x2.data(), y2.data(), 12, X.data(), Y.data());
  EXPECT_FLOAT_EQ(y2[13], 75.0f);
  EXPECT_FLOAT_EQ(y2[15], 75.0f);
  EXPECT_FLOAT_EQ(y2[12], 120.0f);
}

TEST(InterpolateCurve, TooFewPointsOrAGridBeyondTheOldOneWriteNothing) {
  std::vector<float> X = OneBased(Range(1, 12, 1)), Y = X;
  std::vector<float> x4 = OneBased({2, 3, 4, 5}), y4(5, -1);
  InterpolateCurve(4, x4.data(), y4.data(), 12, X.data(), Y.data());
  EXPECT_EQ(y4[1], -1);
  std::vector<float> late = OneBased(Range(9, 20, 1)), yl(late.size(), -1);
  InterpolateCurve(12, late.data(), yl.data(), 12, X.data(), Y.data());  // x[5] = 13 > X[8] = 8
  EXPECT_EQ(yl[1], -1);
}

TEST(Savgol, FivePointQuadraticInWrapAroundOrder) {
  std::vector<float> c(6);
  ASSERT_EQ(savgol(c.data(), 5, 2, 2, 0, 2), 0);
  EXPECT_NEAR(c[1], 17.0f / 35, 1e-6f);
  EXPECT_NEAR(c[2], 12.0f / 35, 1e-6f);
  EXPECT_NEAR(c[5], 12.0f / 35, 1e-6f);
  EXPECT_NEAR(c[3], -3.0f / 35, 1e-6f);
  EXPECT_NEAR(c[4], -3.0f / 35, 1e-6f);
}

TEST(Savgol, BadArgumentsAreReported) {
  testkit::ScriptedDialogHost host;
  std::vector<float> c(6, 7.0f);
  EXPECT_EQ(savgol(c.data(), 5, 1, 0, 0, 2), 1);  // nl + nr < m
  EXPECT_EQ(host.messageTexts().at(0), "bad args in savgol");
  EXPECT_EQ(c[1], 7.0f);
}

TEST(Ludcmp, SolvesAndReportsAnAllZeroRow) {
  double** a = dmatrix(1, 3, 1, 3);
  const double values[3][3] = {{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i + 1][j + 1] = values[i][j];
  int index[4];
  double d;
  ASSERT_EQ(dludcmp(a, 3, index, &d), 0);
  double b[4] = {0, 5, -2, 9};  // solution (1, 1, 2)
  dlubksb(a, 3, index, b);
  EXPECT_NEAR(b[1], 1, 1e-12);
  EXPECT_NEAR(b[2], 1, 1e-12);
  EXPECT_NEAR(b[3], 2, 1e-12);
  free_dmatrix(a, 1, 3, 1, 3);

  testkit::ScriptedDialogHost host;
  float** s = matrix(1, 2, 1, 2);
  s[1][1] = 1, s[1][2] = 2, s[2][1] = 0, s[2][2] = 0;
  float fd;
  EXPECT_EQ(ludcmp(s, 2, index, &fd), 1);
  EXPECT_EQ(host.messageTexts().at(0), "Singular matrix in routine ludcmp");
  free_matrix(s, 1, 2, 1, 2);
}

TEST(InterpolateCurve, EveryVariantGivesTheSameLineAndAddingAdds) {
  // y = 10·x sampled at 1..12 onto 0.5..12.5: the inner points are exact in any precision, the
  // two outer ones lie on the end lines (y(0.5) = 5, y(12.5) = 125).
  std::vector<float> X = OneBased(Range(1, 12, 1)), Y(13), x = OneBased(Range(0.5f, 12.5f, 0.5f));
  for (int i = 1; i <= 12; ++i) Y[i] = 10 * X[i];
  const int m = static_cast<int>(x.size()) - 1;
  std::vector<double> Xd(X.begin(), X.end()), Yd(Y.begin(), Y.end()), xd(x.begin(), x.end());
  std::vector<float> yf(m + 1, 0), yfd(m + 1, 0), added(m + 1, 1000);
  std::vector<double> ydf(m + 1, 0), ydd(m + 1, 0);
  InterpolateCurve(m, x.data(), yf.data(), 12, X.data(), Y.data());
  InterpolateCurveFD(m, x.data(), yfd.data(), 12, Xd.data(), Yd.data());
  AddInterpolatedCurveFD(m, x.data(), added.data(), 12, Xd.data(), Yd.data());
  InterpolateCurveDF(m, xd.data(), ydf.data(), 12, X.data(), Y.data());
  InterpolateCurveDD(m, xd.data(), ydd.data(), 12, Xd.data(), Yd.data());
  EXPECT_EQ(yf[1], 5.0f);
  EXPECT_EQ(yf[m], 125.0f);
  for (int c = 1; c <= m; ++c) {
    EXPECT_EQ(yf[c], 10 * x[c]) << x[c];
    EXPECT_EQ(yfd[c], 10 * x[c]) << x[c];
    EXPECT_EQ(added[c], 1000 + 10 * x[c]) << x[c];
    EXPECT_EQ(ydf[c], 10.0 * xd[c]) << x[c];
    EXPECT_EQ(ydd[c], 10.0 * xd[c]) << x[c];
  }
}

TEST(InterpolateCurve, ShortOldCurvesFillFarEndsWithTheirEndValues) {
  // Ten old points: the means of ten need more than ten, so far-out points take Y[1] and Y[N].
  std::vector<float> X = OneBased(Range(1, 10, 1)), Y(11);
  for (int i = 1; i <= 10; ++i) Y[i] = i * i;
  std::vector<float> x = OneBased(Range(-3, 14, 1)), y(x.size(), -1);
  InterpolateCurve(static_cast<int>(x.size()) - 1, x.data(), y.data(), 10, X.data(), Y.data());
  EXPECT_EQ(y[1], 1.0f);  // x = -3
  EXPECT_EQ(y[4], 1.0f);  // x = 0
  EXPECT_EQ(y[5], 1.0f);  // x = 1: on the first old point
  EXPECT_EQ(y[6], 4.0f);
  EXPECT_EQ(y[14], 100.0f);  // x = 10
  EXPECT_EQ(y[15], 100.0f);  // x = 11
  EXPECT_EQ(y[18], 100.0f);  // x = 14
}

TEST(InterpolateCurve, ANewGridOnTheOldAbscissaeCopiesTheOldValues) {
  std::vector<float> X = OneBased(Range(1, 12, 1)), Y = OneBased({3, -1, 4, 1, -5, 9, 2, 6, 5, 3, 5, 8});
  std::vector<float> y(13, 0);
  InterpolateCurve(12, X.data(), y.data(), 12, X.data(), Y.data());
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(y[i], Y[i]) << i;
  // Four old points are too few.
  std::vector<float> untouched(13, -7);
  InterpolateCurve(12, X.data(), untouched.data(), 4, X.data(), Y.data());
  EXPECT_EQ(untouched[3], -7.0f);
}

TEST(InterpolateInsideDD, OnlyThePointsInsideTheOldRangeAreWritten) {
  std::vector<double> X(11), Y(11);
  for (int i = 1; i <= 10; ++i) X[i] = i, Y[i] = 3.0 * i;
  std::vector<double> x = {0, 0, 2, 4, 6, 8, 10, 12}, y(8, -1);
  InterpolateInsideDD(7, x.data(), y.data(), 10, X.data(), Y.data());
  EXPECT_EQ(y[1], -1.0);  // x = 0
  for (int c = 2; c <= 6; ++c) EXPECT_EQ(y[c], 3 * x[c]) << x[c];
  EXPECT_EQ(y[7], -1.0);  // x = 12

  // Two points and a grid between them need no minimum count.
  std::vector<double> X2 = {0, 1, 3}, Y2 = {0, 10, 30}, x2 = {0, 2}, y2 = {0, 0};
  InterpolateInsideDD(1, x2.data(), y2.data(), 2, X2.data(), Y2.data());
  EXPECT_EQ(y2[1], 20.0);
  std::vector<double> far = {0, 5}, yfar = {0, -1};
  InterpolateInsideDD(1, far.data(), yfar.data(), 2, X2.data(), Y2.data());
  EXPECT_EQ(yfar[1], -1.0);
}

TEST(InterpolateCurve, NotANumberAbscissaIsPassedOverWithoutHanging) {
  std::vector<float> X = OneBased(Range(1, 12, 1)), Y(13);
  for (int i = 1; i <= 12; ++i) Y[i] = 10 * X[i];
  std::vector<float> x = OneBased(Range(1.5f, 11.5f, 1)), y(x.size(), -1);
  x[4] = std::nanf("");
  InterpolateCurve(static_cast<int>(x.size()) - 1, x.data(), y.data(), 12, X.data(), Y.data());
  EXPECT_EQ(y[4], -1);
  EXPECT_FLOAT_EQ(y[5], 10 * x[5]);
}

// Old radii that are not numbers (a solver's grid gone wrong): every variant ends, a new point
// between two numbered old radii gets the line through them, and one next to a radius without a
// number gets no value that looks like one.  Before, such a radius held the walk over the old grid
// at the same place for ever.
TEST(InterpolateCurve, OldRadiiThatAreNotNumbersEndTheWalkOverThem) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::vector<int> nanAt;  // old radii made not numbers
  };
  const Case cases[] = {{"one interior radius", {5}},
                        {"every interior radius (only the ends numbers)", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                        {"the last radius", {12}}};
  for (const Case& k : cases) {
    std::vector<double> X(13), Y(13);
    for (int i = 1; i <= 12; ++i) X[i] = i, Y[i] = 10.0 * i;
    for (int i : k.nanAt) X[i] = nan;
    const auto numbered = [&](double at) {
      const int below = static_cast<int>(std::floor(at));
      return below >= 1 && below + 1 <= 12 && !std::isnan(X[below]) && !std::isnan(X[below + 1]);
    };
    std::vector<float> x = OneBased(Range(1.5f, 11.5f, 1));
    const int m = static_cast<int>(x.size()) - 1;
    std::vector<float> fd(x.size(), -1), added(x.size(), 0);
    InterpolateCurveFD(m, x.data(), fd.data(), 12, X.data(), Y.data());
    AddInterpolatedCurveFD(m, x.data(), added.data(), 12, X.data(), Y.data());
    std::vector<double> xd(x.begin(), x.end()), inside(x.size(), -1);
    InterpolateInsideDD(m, xd.data(), inside.data(), 12, X.data(), Y.data());
    for (int c = 1; c <= m; ++c) {
      if (numbered(x[c])) {
        EXPECT_FLOAT_EQ(fd[c], 10 * x[c]) << k.name << " at " << x[c];
        EXPECT_FLOAT_EQ(added[c], 10 * x[c]) << k.name << " at " << x[c];
        EXPECT_DOUBLE_EQ(inside[c], 10 * xd[c]) << k.name << " at " << x[c];
      } else {
        // Untouched, or not a number: never a finite value other than the untouched one.
        EXPECT_TRUE(fd[c] == -1 || std::isnan(fd[c])) << k.name << " at " << x[c] << ": " << fd[c];
        EXPECT_TRUE(inside[c] == -1 || std::isnan(inside[c]))
            << k.name << " at " << x[c] << ": " << inside[c];
      }
    }
  }
}

// The monotone cubic: on a smooth curve (a boundary-like erf on an uneven grid) its error falls
// with the third power of the spacing, far below the straight line's second; on a step it stays
// between the neighbouring old values (monotone, no undershoot below 0); outside the old range it
// keeps the straight-line end rules.
TEST(InterpolateMonotoneCubic, ThirdOrderOnSmoothCurvesMonotoneOnSteps) {
  auto errors = [](int N) {
    std::vector<double> X(N + 1), Y(N + 1);
    for (int i = 1; i <= N; ++i) {
      const double u = (i - 1.0) / (N - 1);
      X[i] = 6.0 + 1.2 * (u + 0.1 * std::sin(3 * u));  // uneven spacing
      Y[i] = 0.5 * std::erfc((6.5 - X[i]) / 0.05);
    }
    const int m = 997;
    std::vector<float> x(m + 1), cubic(m + 1), line(m + 1);
    for (int c = 1; c <= m; ++c) x[c] = static_cast<float>(6.0 + 1.2 * (c - 0.5) / m);
    InterpolateMonotoneCubicFD(m, x.data(), cubic.data(), N, X.data(), Y.data());
    InterpolateCurveFD(m, x.data(), line.data(), N, X.data(), Y.data());
    double eCubic = 0, eLine = 0;
    for (int c = 1; c <= m; ++c) {
      const double exact = 0.5 * std::erfc((6.5 - x[c]) / 0.05);
      eCubic = std::max(eCubic, std::fabs(cubic[c] - exact));
      eLine = std::max(eLine, std::fabs(line[c] - exact));
    }
    return std::pair(eCubic, eLine);
  };
  const auto [cubic200, line200] = errors(200);
  const auto [cubic400, line400] = errors(400);
  EXPECT_LT(cubic200, 0.2 * line200);
  EXPECT_LT(cubic400, cubic200 / 6);  // third order: 8 times smaller (float results limit it)
  EXPECT_GT(line400, line200 / 5);    // the line only gains fourfold

  // A step: inside the old range the values stay within [0, 1] and never decrease.
  std::vector<double> X(21), Y(21);
  for (int i = 1; i <= 20; ++i) {
    X[i] = i;
    Y[i] = i < 10 ? 0.0 : 1.0;
  }
  std::vector<float> x = OneBased(Range(-2, 23, 0.125f)), y(x.size(), -1);
  const int m = static_cast<int>(x.size()) - 1;
  InterpolateMonotoneCubicFD(m, x.data(), y.data(), 20, X.data(), Y.data());
  for (int c = 2; c <= m; ++c) {
    if (x[c - 1] < 1 || x[c] > 20) continue;
    EXPECT_GE(y[c], 0.0f) << x[c];
    EXPECT_LE(y[c], 1.0f) << x[c];
    EXPECT_GE(y[c], y[c - 1]) << x[c];
  }
  // Beyond the ends: the end rules of the straight line (far out, the mean of ten old values).
  std::vector<float> line(x.size(), -1);
  InterpolateCurveFD(m, x.data(), line.data(), 20, X.data(), Y.data());
  for (int c = 1; c <= m; ++c) {
    if (x[c] >= 1 && x[c] <= 20) continue;
    EXPECT_EQ(y[c], line[c]) << x[c];
  }
}

// The point-by-point form of the monotone cubic, as each new point was computed before points
// of one interval were taken together: the reference of the test below.
void MonotoneCubicPointByPoint(int m, const float* x, float* y, int N, const double* X, const double* Y) {
  if (m < 5 || N < 5) return;
  InterpolateCurveFD(m, x, y, N, X, Y);
  if (x[m] < X[1] || X[N] < x[1] || x[5] > X[N - 4]) return;
  auto slope = [&](int k) {
    if (k <= 1) return (Y[2] - Y[1]) / (X[2] - X[1]);
    if (k >= N) return (Y[N] - Y[N - 1]) / (X[N] - X[N - 1]);
    const double h0 = X[k] - X[k - 1], h1 = X[k + 1] - X[k];
    const double d0 = (Y[k] - Y[k - 1]) / h0, d1 = (Y[k + 1] - Y[k]) / h1;
    if (d0 * d1 <= 0) return 0.0;
    const double w0 = 2 * h1 + h0, w1 = h1 + 2 * h0;
    return (w0 + w1) / (w0 / d0 + w1 / d1);
  };
  int k = 1;
  for (int c = 1; c <= m; ++c) {
    const double at = x[c];
    if (!(at >= X[1] && at <= X[N])) continue;
    while (k < N - 1 && X[k + 1] < at) ++k;
    while (k > 1 && X[k] > at) --k;
    const double h = X[k + 1] - X[k];
    if (!(h > 0)) continue;
    const double t = (at - X[k]) / h;
    const double s0 = slope(k) * h, s1 = slope(k + 1) * h;
    const double t2 = t * t, t3 = t2 * t;
    const double value = (2 * t3 - 3 * t2 + 1) * Y[k] + (t3 - 2 * t2 + t) * s0 +
                         (-2 * t3 + 3 * t2) * Y[k + 1] + (t3 - t2) * s1;
    y[c] = static_cast<float>(value);
  }
}

// New points of one interval computed together (eight or four at a time where the processor
// allows, each path forced in turn) give the bits of the point-by-point form: a Lamm profile on
// its uneven grid sampled at a kernel's fine radii (many points to an interval), a uniform grid's
// profile at about one point to an interval (the slopes of all intervals then come first, several at
// a time), old values with flat runs of every length up to seven (groups of slopes wholly or partly
// flat), new points sparse where the old ones are dense (groups of new points spanning many old
// intervals), few old points, and a hostile mix of points that are not a number, outside the old
// range, going back, repeated, and old points of no spacing and out of order.  A MonotoneCubicPlan,
// made for each case's abscissae and then used for a second curve on them, gives the same bits (and
// calls the routine for the hostile mix).
class MonotoneCubicPaths : public testing::TestWithParam<int> {};

TEST_P(MonotoneCubicPaths, PointsOfAnIntervalTogetherGiveThePointByPointBits) {
  const int lanes = GetParam();
#if defined(__x86_64__)
  if (lanes == 8 && !(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")))
    GTEST_SKIP() << "the processor has no AVX-512";
#else
  if (lanes > 1) GTEST_SKIP() << "no vector paths on this processor";
#endif
  struct Case {
    std::vector<double> X, Y;
    std::vector<float> x;
  };
  std::vector<Case> cases;
  {
    Case kernel;
    const int N = 211;
    kernel.X.assign(N + 1, 0);
    kernel.Y.assign(N + 1, 0);
    for (int i = 1; i <= N; ++i) {
      const double u = (i - 1.0) / (N - 1);
      kernel.X[i] = 6.0 * std::pow(7.2 / 6.0, u);
      kernel.Y[i] = 0.93 * 0.5 * std::erfc((6.45 - kernel.X[i]) / 0.03) + 1e-3 * std::sin(40 * u);
    }
    kernel.x.assign(1093, 0.0f);
    for (int c = 1; c <= 1092; ++c) kernel.x[c] = static_cast<float>(6.05 + 0.001 * (c - 1));
    cases.push_back(kernel);
  }
  for (int first : {1, 2, 5}) {
    // A static-grid solution on a scan's radii, about one new point to an old interval: depleted
    // (zero) at the meniscus, a boundary, a flat plateau; new points from the old range's first
    // point, or inside it, to its last point, and one new point on an old point (to float
    // precision).
    Case scan;
    const int N = 318;
    scan.X.assign(N + 1, 0);
    scan.Y.assign(N + 1, 0);
    for (int i = 1; i <= N; ++i) {
      scan.X[i] = 6.0 + 1.2 * (i - 1) / (N - 1);
      scan.Y[i] = i < 40 ? 0.0 : i > 250 ? 0.97 : 0.97 * 0.5 * std::erfc((6.5 - scan.X[i]) / 0.05);
    }
    const int m = 301 - first;
    scan.x.assign(m + 1, 0.0f);
    for (int c = 1; c <= m; ++c) scan.x[c] = static_cast<float>(6.0 + 0.004 * (c + first - 2));
    scan.x[m] = static_cast<float>(scan.X[N]);
    int nearest = 1;
    for (int c = 1; c <= m; ++c)
      if (std::fabs(scan.x[c] - scan.X[N / 2]) < std::fabs(scan.x[nearest] - scan.X[N / 2])) nearest = c;
    scan.x[nearest] = static_cast<float>(scan.X[N / 2]);
    cases.push_back(scan);
  }
  {
    // Flat runs of one to seven old points between rises and falls, so that the groups of four
    // slopes are wholly flat, partly flat or not at all, and a secant changes sign inside a group
    // and across two; about one new point to an old interval.
    Case runs;
    const int N = 157;
    runs.X.assign(N + 1, 0);
    runs.Y.assign(N + 1, 0);
    double level = 0.2;
    for (int i = 1, run = 0; i <= N; ++i) {
      runs.X[i] = 6.0 + 0.007 * (i - 1) + 0.0005 * std::sin(0.9 * i);
      if (run > 0) {
        --run;
      } else {
        level += (i % 3 == 0 ? -0.04 : 0.07) * (1 + 0.1 * std::cos(1.3 * i));
        run = i % 8;
      }
      runs.Y[i] = level;
    }
    runs.x.assign(151, 0.0f);
    for (int c = 1; c <= 150; ++c) runs.x[c] = static_cast<float>(6.003 + 0.0072 * (c - 1));
    cases.push_back(runs);
  }
  {
    // New points sparse where the old ones are dense and dense where they are sparse: groups of
    // eight new points whose intervals span more than sixteen old points, next to groups inside
    // one interval; the last groups within sixteen old points of the range's end.
    Case uneven;
    const int N = 120;
    uneven.X.assign(N + 1, 0);
    uneven.Y.assign(N + 1, 0);
    for (int i = 1; i <= N; ++i) {
      const double u = (i - 1.0) / (N - 1);
      uneven.X[i] = 6.0 + 1.2 * u * u * u;
      uneven.Y[i] = 0.5 * std::erfc((6.2 - uneven.X[i]) / 0.04) + 0.02 * std::sin(9 * u);
    }
    uneven.x = {0.0f};
    for (float r = 6.0f; r <= 7.2f; r += 0.0127f) uneven.x.push_back(r);
    cases.push_back(uneven);
  }
  {
    // Few old points: every group of eight lies within sixteen of the range's end; new points on
    // the first and last old points.
    Case short_;
    const int N = 9;
    short_.X.assign(N + 1, 0);
    short_.Y.assign(N + 1, 0);
    for (int i = 1; i <= N; ++i) {
      short_.X[i] = 1.0 + 0.25 * i + 0.01 * i * i;
      short_.Y[i] = std::exp(-0.3 * i) * (i == 5 ? 1.2 : 1.0);
    }
    short_.x = {0.0f};
    for (int c = 0; c <= 40; ++c)
      short_.x.push_back(static_cast<float>(short_.X[1] + (short_.X[N] - short_.X[1]) * c / 40.0));
    short_.x.back() = static_cast<float>(short_.X[N]);
    if (short_.x.back() > short_.X[N]) short_.x.back() = std::nextafter(short_.x.back(), 0.0f);
    cases.push_back(short_);
  }
  {
    Case mix;
    const int N = 30;
    mix.X.assign(N + 1, 0);
    mix.Y.assign(N + 1, 0);
    for (int i = 1; i <= N; ++i) {
      mix.X[i] = 1.0 + 0.1 * i;
      mix.Y[i] = std::cos(0.4 * i) + (i > 12 && i < 16 ? 0.5 : 0.0);
    }
    mix.X[8] = mix.X[7];              // an interval of no width
    std::swap(mix.X[20], mix.X[21]);  // old points out of order
    mix.x = {0.0f};
    for (int c = 0; c < 40; ++c) mix.x.push_back(static_cast<float>(1.05 + 0.013 * c));
    mix.x.push_back(std::nanf(""));
    for (int c = 0; c < 9; ++c) mix.x.push_back(static_cast<float>(2.4 - 0.011 * c));  // back
    mix.x.push_back(0.5f);                                                             // outside
    for (int c = 0; c < 6; ++c) mix.x.push_back(2.01f);                                // repeated
    for (int c = 0; c < 30; ++c) mix.x.push_back(static_cast<float>(1.95 + 0.0093 * c));
    mix.x.push_back(9.0f);
    for (int c = 0; c < 25; ++c) mix.x.push_back(static_cast<float>(3.0 + 0.0041 * c));
    cases.push_back(mix);
  }
  auto expectSameBits = [](int m, const std::vector<float>& x, const std::vector<float>& y,
                           const std::vector<float>& reference) {
    for (int c = 1; c <= m; ++c) {
      std::uint32_t a, b;
      std::memcpy(&a, &y[c], 4);
      std::memcpy(&b, &reference[c], 4);
      ASSERT_EQ(a, b) << "point " << c << " at " << x[c] << ": " << y[c] << " against " << reference[c];
    }
  };
  MonotoneCubicPlan plan;  // one plan for all cases: each case's abscissae make it anew
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    const int m = static_cast<int>(k.x.size()) - 1, N = static_cast<int>(k.X.size()) - 1;
    std::vector<float> reference(k.x.size(), -7.0f);
    MonotoneCubicPointByPoint(m, k.x.data(), reference.data(), N, k.X.data(), k.Y.data());
    {
      SCOPED_TRACE(testing::Message() << "case " << i);
      const bool previous = SetWideMonotoneCubic(lanes > 1);
      const bool previous512 = SetMonotoneCubicAvx512(lanes == 8);
      std::vector<float> y(k.x.size(), -7.0f);
      InterpolateMonotoneCubicFD(m, k.x.data(), y.data(), N, k.X.data(), k.Y.data());
      std::vector<float> planned(k.x.size(), -7.0f);
      plan.Interpolate(m, k.x.data(), planned.data(), N, k.X.data(), k.Y.data());
      // A second curve on the same abscissae: the plan is kept.
      std::vector<double> Y2(k.Y.size());
      for (std::size_t j = 1; j < Y2.size(); ++j) Y2[j] = 0.5 * k.Y[j] + 0.1 * std::sin(0.3 * j);
      std::vector<float> reference2(k.x.size(), -7.0f), planned2(k.x.size(), -7.0f);
      MonotoneCubicPointByPoint(m, k.x.data(), reference2.data(), N, k.X.data(), Y2.data());
      plan.Interpolate(m, k.x.data(), planned2.data(), N, k.X.data(), Y2.data());
      EXPECT_TRUE(plan.MadeFor(m, k.x.data(), N, k.X.data()));
      SetMonotoneCubicAvx512(previous512);
      SetWideMonotoneCubic(previous);
      expectSameBits(m, k.x, y, reference);
      expectSameBits(m, k.x, planned, reference);
      expectSameBits(m, k.x, planned2, reference2);
    }
  }
}

// Eight points at a time (AVX-512), four (AVX), point by point.
INSTANTIATE_TEST_SUITE_P(InterpolateMonotoneCubic, MonotoneCubicPaths, testing::Values(8, 4, 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("PointByPoint")
                                                  : std::to_string(info.param) + "PointsAtATime";
                         });

// Every new point gets the Hermite cubic of its own interval with the Fritsch-Carlson slopes
// (Brodlie's weights) of that interval's two old points, whatever the order of the new points: many
// to one interval, intervals skipped, a run that goes back, and old values with a peak and a flat
// stretch (zero slopes).  The reference is the formula written out here, point by point.
TEST(InterpolateMonotoneCubic, EachPointUsesTheSlopesOfItsOwnInterval) {
  const int N = 40;
  std::vector<double> X(N + 1), Y(N + 1);
  for (int i = 1; i <= N; ++i) {
    X[i] = 6.0 + 0.03 * (i - 1) + 0.004 * std::sin(1.7 * i);  // uneven spacing
    Y[i] = i >= 20 && i <= 23 ? 0.8 : std::exp(-0.5 * std::pow((X[i] - 6.4) / 0.15, 2)) + 0.01 * i;
  }
  auto slope = [&](int k) {
    if (k <= 1) return (Y[2] - Y[1]) / (X[2] - X[1]);
    if (k >= N) return (Y[N] - Y[N - 1]) / (X[N] - X[N - 1]);
    const double h0 = X[k] - X[k - 1], h1 = X[k + 1] - X[k];
    const double d0 = (Y[k] - Y[k - 1]) / h0, d1 = (Y[k + 1] - Y[k]) / h1;
    if (d0 * d1 <= 0) return 0.0;
    return (3 * h0 + 3 * h1) / ((2 * h1 + h0) / d0 + (h1 + 2 * h0) / d1);
  };
  auto reference = [&](double at) {
    int k = 1;
    while (k < N - 1 && X[k + 1] < at) ++k;
    const double h = X[k + 1] - X[k], t = (at - X[k]) / h;
    return (2 * t * t * t - 3 * t * t + 1) * Y[k] + (t * t * t - 2 * t * t + t) * slope(k) * h +
           (-2 * t * t * t + 3 * t * t) * Y[k + 1] + (t * t * t - t * t) * slope(k + 1) * h;
  };
  std::vector<float> x = {0.0f};
  for (int c = 0; c < 60; ++c) x.push_back(static_cast<float>(6.006 + 0.0021 * c));  // dense
  for (int c = 0; c < 12; ++c) x.push_back(static_cast<float>(6.13 + 0.071 * c));    // skips
  for (int c = 0; c < 15; ++c) x.push_back(static_cast<float>(6.95 - 0.0137 * c));   // back
  for (int c = 0; c < 10; ++c) x.push_back(static_cast<float>(6.5 + 0.031 * c));     // forward
  const int m = static_cast<int>(x.size()) - 1;
  std::vector<float> y(x.size(), -1);
  InterpolateMonotoneCubicFD(m, x.data(), y.data(), N, X.data(), Y.data());
  for (int c = 1; c <= m; ++c) EXPECT_NEAR(y[c], reference(x[c]), 2e-6) << c << " at " << x[c];
}
