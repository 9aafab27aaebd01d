// Interpolation end rules, Savitzky-Golay coefficients and the LU solver beneath them.

#include <gtest/gtest.h>

#include <vector>

#include "numerics/interpolation.h"
#include "numerics/lu.h"
#include "numerics/nrutil.h"
#include "numerics/savgol.h"
#include "tests/testkit/testkit.h"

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
