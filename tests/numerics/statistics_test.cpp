// F statistics against published quantiles of the F distribution and closed forms of the
// incomplete beta function; the runs test against hand-counted cases.

#include "numerics/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/nrutil.h"
#include "numerics/roots.h"
#include "tests/testkit/core.h"

TEST(Gammln, MatchesFactorialsAndGammaOfOneHalf) {
  // Gamma(n) = (n-1)!, Gamma(1/2) = sqrt(pi), Gamma(10.5) = 1133278.3889487856.
  EXPECT_NEAR(gammln(1.0), 0.0, 1e-10);
  EXPECT_NEAR(gammln(5.0), std::log(24.0), 1e-10);
  EXPECT_NEAR(gammln(21.0), std::log(2432902008176640000.0), 1e-9);
  EXPECT_NEAR(gammln(0.5), 0.5 * std::log(M_PI), 1e-10);
  EXPECT_NEAR(gammln(10.5), std::log(1133278.3889487856), 1e-9);
}

TEST(Betai, ClosedFormsOfTheIncompleteBetaFunction) {
  // I_x(1, 1) = x; I_x(a, 1) = x^a; I_x(1, b) = 1 - (1 - x)^b; I_1/2(a, a) = 1/2;
  // I_x(2, 2) = 3x^2 - 2x^3.
  for (double x : {0.0, 0.05, 0.3, 0.5, 0.77, 0.999, 1.0}) {
    EXPECT_NEAR(betai(1, 1, x), x, 1e-6) << x;
    EXPECT_NEAR(betai(3.5, 1, x), std::pow(x, 3.5), 1e-6) << x;
    EXPECT_NEAR(betai(1, 7, x), 1 - std::pow(1 - x, 7), 1e-6) << x;
    EXPECT_NEAR(betai(2, 2, x), 3 * x * x - 2 * x * x * x, 1e-6) << x;
  }
  for (double a : {0.5, 3.0, 40.0, 5000.0}) EXPECT_NEAR(betai(a, a, 0.5), 0.5, 1e-6) << a;
}

TEST(Betai, BadArgumentsAndNonConvergenceFailTheCallInsteadOfEndingTheProgram) {
  testkit::ScriptedDialogHost host;
  int status = -1;
  EXPECT_TRUE(std::isnan(betai(2, 3, 1.5, &status)));
  EXPECT_EQ(status, kStatBadArgument);
  EXPECT_TRUE(std::isnan(betai(2, 3, -0.1, &status)));
  // Near the mean of a very wide beta distribution the fraction needs ~sqrt(a) terms.
  EXPECT_TRUE(std::isnan(betacf(1e12, 1e12, 0.5, &status)));
  EXPECT_EQ(status, kStatNoConvergence);
  const std::vector<std::string> expected = {"Bad x in routine betai", "Bad x in routine betai",
                                             "a or b too big, or MAXIT too small in betacf"};
  EXPECT_EQ(host.messageTexts(), expected);
  EXPECT_FALSE(platform::QuitRequested());
}

TEST(FProbability, UpperTailOfTheFDistribution) {
  // 5 % above the tabulated 95 % points; Q(1 | n, n) = 1/2; F(1, nu2) is the square of Student's
  // t: Q(F | 1, 1) = 1 - 2 atan(sqrt F) / pi.
  EXPECT_NEAR(FProbability(5.0503, 5, 5), 0.05, 2e-5);
  EXPECT_NEAR(FProbability(4.1028, 2, 10), 0.05, 2e-5);
  EXPECT_NEAR(FProbability(1.0, 17, 17), 0.5, 1e-6);
  for (double f : {0.1, 1.0, 3.0, 161.45})
    EXPECT_NEAR(FProbability(f, 1, 1), 1 - 2 * std::atan(std::sqrt(f)) / M_PI, 1e-6);
  EXPECT_EQ(FProbability(2.0, 0, 0), 0.0);
}

namespace {
struct Quantile {
  double level, nu1, nu2, f, tolerance;
};
// Published critical values of the F distribution (standard statistical tables, e.g. Abramowitz
// and Stegun 26.9), rounded as tabulated; lower quantiles by F(p; a, b) = 1 / F(1 - p; b, a).
const Quantile kQuantiles[] = {
    {0.95, 10, 10, 2.9782, 2e-4},     {0.95, 20, 20, 2.1242, 2e-4},      {0.95, 60, 60, 1.5343, 2e-4},
    {0.95, 120, 120, 1.3519, 2e-4},   {0.90, 3, 20, 2.3801, 2e-4},       {0.95, 3, 20, 3.0984, 2e-4},
    {0.95, 5, 5, 5.0503, 2e-4},       {0.99, 5, 5, 10.967, 2e-3},        {0.95, 2, 10, 4.1028, 2e-4},
    {0.99, 1, 10, 10.044, 2e-3},      {0.95, 10, 2, 19.396, 2e-3},       {0.975, 4, 8, 5.0526, 2e-4},
    {0.99, 10, 10, 4.8491, 2e-4},     {0.95, 1, 1, 161.45, 0.01},        {0.999, 1, 1, 405284.0, 5.0},
    {0.05, 5, 5, 1.0 / 5.0503, 2e-5}, {0.10, 3, 20, 1.0 / 5.1845, 2e-5}, {0.5, 7, 7, 1.0, 1e-6},
};
}  // namespace

TEST(FStatFromConfidence, AgreesWithPublishedQuantilesInsideAndOutsideOneToTwo) {
  testkit::ScriptedDialogHost host;
  for (const Quantile& q : kQuantiles) {
    int status = -1;
    EXPECT_NEAR(FStatFromConfidence(q.level, q.nu1, q.nu2, &status), q.f, q.tolerance)
        << q.level << " " << q.nu1 << "/" << q.nu2;
    EXPECT_EQ(status, kStatOk);
  }
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST(FStatFromConfidence, LargeDegreesOfFreedom) {
  // Fisher's z = ln(F)/2 is nearly normal with variance (1/nu1 + 1/nu2)/2, so for nu1 = nu2 = nu
  // F(p) = exp(2 z_p / sqrt(nu)) to O(1/nu^2): z_0.683 = 0.47631, z_0.95 = 1.644854.
  const double f683 = FStatFromConfidence(0.683, 1000, 1000);
  EXPECT_GT(f683, 1.0);
  EXPECT_NEAR(f683, std::exp(2 * 0.47631 / std::sqrt(1000.0)), 2e-4);
  EXPECT_NEAR(FStatFromConfidence(0.95, 10000, 10000), 1.0334, 2e-4);
  EXPECT_NEAR(FStatFromConfidence(0.95, 10000, 10000), std::exp(2 * 1.644854 / 100.0), 5e-5);
}

TEST(FStatFromConfidence, CriticalValuesInOneToTwoComeFromTheSearchOnOneToTwo) {
  // The widened search must not move any critical value that the search on [1, 2] finds.
  testkit::ScriptedDialogHost host;
  const double cases[][3] = {{0.683, 1000, 1000}, {0.95, 60, 60}, {0.99, 200, 150}, {0.9, 30, 40}};
  for (const auto& c : cases) {
    const double f = FStatFromConfidence(c[0], c[1], c[2]);
    ASSERT_GE(f, 1.0);
    ASSERT_LE(f, 2.0);
    EXPECT_EQ(f, statzbrent(FStatResidual, 1.0, 2.0, 1e-7)) << c[0];  // the statics of the last call
  }
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST(FStatFromConfidence, NoCriticalValueOrFailedBetaIsReportedOnceAndGivesZero) {
  testkit::ScriptedDialogHost host;
  int status = -1;
  for (double level : {0.0, 1.0, 1.5, -0.2}) {
    host.clear();
    EXPECT_EQ(FStatFromConfidence(level, 10, 10, &status), 0.0) << level;
    EXPECT_EQ(status, kStatNoCriticalValue);
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Root must be bracketed in statzbrent"});
  }
  host.clear();
  EXPECT_EQ(FStatFromConfidence(0.95, -5, 5, &status), 0.0);  // negative degrees of freedom
  EXPECT_EQ(status, kStatBadArgument);
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Bad x in routine betai"});
  host.clear();
  EXPECT_EQ(FStatFromConfidence(0.95, 1e11, 1e11, &status), 0.0);
  EXPECT_EQ(status, kStatNoConvergence);
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"a or b too big, or MAXIT too small in betacf"});
  // The module recovers for the next search.
  EXPECT_NEAR(FStatFromConfidence(0.95, 5, 5, &status), 5.0503, 2e-4);
  EXPECT_EQ(status, kStatOk);
}

namespace {
// One or more scans of residuals as data with a zero fit, 1-based, visited in the given order.
struct Scans {
  explicit Scans(const std::vector<std::vector<float>>& residuals) {
    const int n = static_cast<int>(residuals.size());
    data.assign(n + 1, nullptr);
    fit.assign(n + 1, nullptr);
    first.assign(n + 1, 1);
    last.assign(n + 1, 0);
    order.assign(n + 1, 0);
    for (int j = 1; j <= n; ++j) {
      store.push_back(residuals[j - 1]);
      store.back().insert(store.back().begin(), 0.0f);  // index 0 unused
      zeros.push_back(std::vector<float>(store.back().size(), 0.0f));
      last[j] = static_cast<int>(residuals[j - 1].size());
      order[j] = j;
    }
    for (int j = 1; j <= n; ++j) {
      data[j] = store[j - 1].data();
      fit[j] = zeros[j - 1].data();
    }
  }
  float Z() {
    return RunsTestZ(data.data(), fit.data(), 1, static_cast<int>(order.size()) - 1, order.data(),
                     first.data(), last.data());
  }
  std::vector<std::vector<float>> store, zeros;
  std::vector<float*> data, fit;
  std::vector<int> first, last, order;
};

// z of the runs test from its definition, for hand-counted n+, n- and R.
double Z(double np, double nm, double r) {
  const double n = np + nm, mu = 2 * np * nm / n + 1;
  return std::fabs(r - mu + 0.5) / std::sqrt(2 * np * nm * (2 * np * nm - n) / (n * n * (n - 1)));
}
}  // namespace

TEST(RunsTestZ, HandCountedCases) {
  // + + - - +: n+ 3, n- 2, 3 runs: mu 3.4, sigma^2 0.84, z = 0.1/0.9165 = 0.10911.
  EXPECT_NEAR(Scans({{1, 2, -1, -3, 0.5f}}).Z(), 0.10911, 1e-4);
  // A zero inside a positive run counts as non-positive but does not start a run:
  // + 0 + - : n+ 2, n- 2, runs 2.
  EXPECT_NEAR(Scans({{1, 0, 1, -1}}).Z(), Z(2, 2, 2), 1e-5);
  // Every scan starts a run: + + | + - : n+ 3, n- 1, runs 3.
  EXPECT_NEAR(Scans({{1, 1}, {1, -1}}).Z(), Z(3, 1, 3), 1e-5);
}

TEST(RunsTestZ, AlternatingSignsAreFarFromRandomAndOneSignedScansGiveZero) {
  std::vector<float> alternating, positive;
  for (int i = 0; i < 100; ++i) {
    alternating.push_back(i % 2 ? -0.01f : 0.01f);
    positive.push_back(0.01f + 0.001f * i);
  }
  // 50 + and 50 -, 100 runs against the expected 51 +- 4.97: z = 9.95.
  EXPECT_NEAR(Scans({alternating}).Z(), 9.95, 0.01);
  EXPECT_EQ(Scans({positive}).Z(), 0.0f);                               // sigma = 0
  EXPECT_EQ(Scans(std::vector<std::vector<float>>{{0.5f}}).Z(), 0.0f);  // a single residual
  EXPECT_EQ(Scans(std::vector<std::vector<float>>{}).Z(), 0.0f);        // no scans
}
