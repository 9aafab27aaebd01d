// Brent root finders: accuracy on functions with known roots, the handling of ends without a sign
// change, the iteration limit and the batch-fit hook.

#include "numerics/roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numerics/globals.h"
#include "tests/testkit/core.h"

namespace {

// Root functions take no context: the cases keep their evaluation record here.
std::vector<double> gEvaluated;

double SqrtTwo(double x) { return x * x - 2.0; }
double CosFixedPoint(double x) { return std::cos(x) - x; }
double WallisCubic(double x) { return x * x * x - 2.0 * x - 5.0; }
double ExpTen(double x) { return std::exp(x) - 10.0; }
double SteepTanh(double x) { return std::tanh(50.0 * (x - 0.3)); }
double FlatNearRoot(double x) { return std::pow(x - 1.0, 3.0); }  // zero slope at the root

float SqrtTwoF(float x) { return x * x - 2.0f; }
float CosFixedPointF(float x) { return std::cos(x) - x; }

struct Case {
  const char* name;
  double (*f)(double);
  float (*ff)(float);
  double a, b, root;
};

// Roots: sqrt(2); the Dottie number 0.739085133215161; Wallis's cubic 2.0945514815423265; ln 10;
// 0.3; 1.
const Case kCases[] = {
    {"x^2-2", SqrtTwo, SqrtTwoF, 0.0, 2.0, std::sqrt(2.0)},
    {"cos x - x", CosFixedPoint, CosFixedPointF, 0.0, 1.0, 0.739085133215161},
    {"x^3-2x-5", WallisCubic, nullptr, 2.0, 3.0, 2.0945514815423265},
    {"e^x-10", ExpTen, nullptr, 0.0, 5.0, std::log(10.0)},
    {"tanh(50(x-0.3))", SteepTanh, nullptr, -1.0, 4.0, 0.3},
    {"(x-1)^3", FlatNearRoot, nullptr, -3.0, 2.5, 1.0},
};

// A finished search leaves b within 2 tol1 = 1.2e-7 |b| + tol of the root.
double Bound(double root, double tol) { return tol + 1.2e-7 * std::fabs(root); }

}  // namespace

TEST(Zbrent, FindsKnownRootsToItsTolerance) {
  testkit::ScriptedDialogHost host;
  for (const Case& c : kCases) {
    for (double tol : {1e-3, 1e-8, 1e-12}) {
      int status = -1;
      const double x = zbrent(c.f, c.a, c.b, tol, &status);
      EXPECT_EQ(status, kRootOk) << c.name;
      EXPECT_NEAR(x, c.root, Bound(c.root, tol)) << c.name << " tol " << tol;
      // The same search from the other end.
      EXPECT_NEAR(zbrent(c.f, c.b, c.a, tol), c.root, Bound(c.root, tol)) << c.name;
      EXPECT_NEAR(statzbrent(c.f, c.a, c.b, tol), c.root, Bound(c.root, tol)) << c.name;
    }
  }
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST(Zbrent, SinglePrecisionTwinFindsRootsToFloatAccuracy) {
  testkit::ScriptedDialogHost host;
  for (const Case& c : kCases) {
    if (!c.ff) continue;
    const float x = zbrentf(c.ff, static_cast<float>(c.a), static_cast<float>(c.b), 1e-5f);
    // A float search cannot resolve more than a few units of the last place of the root.
    EXPECT_NEAR(x, c.root, 1e-5 + 4.0 * std::numeric_limits<float>::epsilon() * c.root) << c.name;
  }
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST(Zbrent, ARootAtAnEndCountsAsBracketed) {
  testkit::ScriptedDialogHost host;
  EXPECT_EQ(zbrent(FlatNearRoot, 1.0, 5.0, 1e-10), 1.0);
  EXPECT_NEAR(zbrent(FlatNearRoot, 0.0, 1.0, 1e-10), 1.0, 1e-9);
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST(Zbrent, SameSignEndsAreReportedAndTheSearchGoesOn) {
  testkit::ScriptedDialogHost host;
  int status = -1;
  zbrent(SqrtTwo, 2.0, 3.0, 1e-8, &status);  // f > 0 at both ends
  EXPECT_EQ(status, kRootNotBracketed);
  ASSERT_EQ(host.messageTexts().size(), 1u);
  EXPECT_EQ(host.messageTexts()[0], "too many iterations finding root");

  host.clear();
  statzbrent(SqrtTwo, 2.0, 3.0, 1e-8, &status);
  EXPECT_EQ(status, kRootNotBracketed);
  ASSERT_FALSE(host.messageTexts().empty());
  EXPECT_EQ(host.messageTexts()[0], "Root must be bracketed in statzbrent");
}

namespace {
float gShift = 0;
float ShiftedLine(float x) {
  gEvaluated.push_back(x);
  return x - gShift;
}
}  // namespace

TEST(Zbrentf, WidensTheUpperEndByDoublingUpToTenTimes) {
  testkit::ScriptedDialogHost host;
  gShift = 100.0f;  // reached after six doublings of 2
  gEvaluated.clear();
  int status = -1;
  EXPECT_NEAR(zbrentf(ShiftedLine, 1.0f, 2.0f, 1e-4f, &status), 100.0f, 1e-3f);
  EXPECT_EQ(status, kRootOk);
  ASSERT_GE(gEvaluated.size(), 8u);
  EXPECT_EQ(gEvaluated[7], 128.0f);
  EXPECT_TRUE(host.messageTexts().empty());

  gShift = 1e6f;  // out of reach: 2 * 2^10 = 2048
  gEvaluated.clear();
  zbrentf(ShiftedLine, 1.0f, 2.0f, 1e-4f, &status);
  EXPECT_EQ(status, kRootNotBracketed);
  ASSERT_GE(gEvaluated.size(), 12u);
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(gEvaluated[i], std::ldexp(1.0f, i)) << i;
  ASSERT_EQ(host.messageTexts().size(), 1u);
  EXPECT_EQ(host.messageTexts()[0],
            "problem in regularization, cannot reach chi-square increase; try using fewer scans");
}

namespace {
bool WormChainOn() { return true; }
}  // namespace

TEST(Zbrentf, WormChainModelStaysSilentOnceThenReports) {
  testkit::ScriptedDialogHost host;
  pfnWormChainModelActive = WormChainOn;
  gShift = 1e6f;
  bWlcBracketWarning = 0;
  zbrentf(ShiftedLine, 1.0f, 2.0f, 1e-4f);
  EXPECT_TRUE(host.messageTexts().empty());
  EXPECT_EQ(bWlcBracketWarning, 1);
  zbrentf(ShiftedLine, 1.0f, 2.0f, 1e-4f);
  ASSERT_EQ(host.messageTexts().size(), 1u);
  EXPECT_EQ(host.messageTexts()[0], "problem in finding M(s) for low Mw in worm-like chain model");
  pfnWormChainModelActive = nullptr;
  bWlcBracketWarning = 0;
}

namespace {
// A sign change at the ends and no value in between, searched with tolerance 0: the search
// bisects towards the root 0, where the relative tolerance never closes, and more slowly than
// the iteration limit allows (from 1 to the smallest double takes 1074 halvings; from 2^100 to
// the smallest float 249).
int gCalls = 0;
double NoValueInside(double x) {
  ++gCalls;
  if (x == 0.0) return 1.0;
  if (x == 1.0) return -1.0;
  return std::numeric_limits<double>::quiet_NaN();
}
const float kFarEnd = std::ldexp(1.0f, 100);
float NoValueInsideF(float x) {
  if (x == 0.0f) return 1.0f;
  if (x == kFarEnd) return -1.0f;
  return std::numeric_limits<float>::quiet_NaN();
}

std::vector<int> gBatchCodes;
bool RecordBatchCode(int code, const char*) {
  gBatchCodes.push_back(code);
  return true;
}
}  // namespace

TEST(Zbrent, IterationLimitReportsAndReturnsZero) {
  testkit::ScriptedDialogHost host;
  int status = -1;
  gCalls = 0;
  EXPECT_EQ(zbrent(NoValueInside, 0.0, 1.0, 0.0, &status), 0.0);
  EXPECT_EQ(status, kRootIterationLimit);
  EXPECT_EQ(gCalls, 2 + 200);
  gCalls = 0;
  EXPECT_EQ(statzbrent(NoValueInside, 0.0, 1.0, 0.0, &status), 0.0);
  EXPECT_EQ(gCalls, 2 + 100);
  EXPECT_EQ(zbrentf(NoValueInsideF, 0.0f, kFarEnd, 0.0f, &status), 0.0f);
  EXPECT_EQ(status, kRootIterationLimit);
  const std::vector<std::string> expected = {"Maximum number of iterations exceeded in zbrent",
                                             "Maximum number of iterations exceeded in statzbrent",
                                             "Maximum number of iterations exceeded in zbrent"};
  EXPECT_EQ(host.messageTexts(), expected);
}

TEST(Zbrent, BatchHookTakesTheCodesInsteadOfBoxesExceptForStatzbrent) {
  testkit::ScriptedDialogHost host;
  pfnNumericsBatchFailure = RecordBatchCode;
  gBatchCodes.clear();
  gShift = 1e6f;
  zbrentf(ShiftedLine, 1.0f, 2.0f, 1e-4f);       // 3
  zbrent(NoValueInside, 0.0, 1.0, 0.0);          // 4
  zbrent(SqrtTwo, 2.0, 3.0, 1e-8);               // 5
  zbrentf(NoValueInsideF, 0.0f, kFarEnd, 0.0f);  // 4
  EXPECT_EQ(gBatchCodes, (std::vector<int>{3, 4, 5, 4}));
  EXPECT_TRUE(host.messageTexts().empty());
  statzbrent(SqrtTwo, 2.0, 3.0, 1e-8);
  EXPECT_EQ(host.countContaining("Root must be bracketed in statzbrent"), 1);
  pfnNumericsBatchFailure = nullptr;
}
