// Tikhonov regularization at a confidence level.  Truths: the second-difference penalty D'D
// written out by hand; F-statistics ratios of the stated degrees of freedom; an unregularized
// solution in the penalty's null space (a straight line) that no alpha can change.

#include "distrib/tikhonov.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "distrib/conti_run.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/nnls_normal.h"
#include "fit/globals.h"
#include "numerics/statistics.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "platform/core/worker_pool.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

using distribtest::DistribTest;

class Tikhonov : public DistribTest {
 protected:
  void TearDown() override {
    xRegConfidenceLevel = 0.95f;
    bUsePriorProbabilities = 0;
    bUseFf0Prior = 0;
    xReg2DWeight = 0;
    bInContiSimplex = bMonteCarloRunning = SerialFitRun().bSerialFitRunning = bContiFitFinalRun = 0;
    bInfoWizardMessages = 1;
    nScans = 0;
    DistribTest::TearDown();
  }
  void Block(int n) {
    ASSERT_TRUE(AllocNormalEquations(n, 1, 1));
    nMCDGridPoints = nMCDRegPoints = n;
  }
  double P(int i, int j) const { return ppNeqRegMatrix[i][j] - ppNeqMatrix[i][j]; }
};

TEST_F(Tikhonov, ThePenaltyIsTheSecondDifferenceOperatorSquared) {
  const int n = 8;
  Block(n);
  for (int i = 1; i <= n; ++i) ppNeqMatrix[i][i] = 3;  // B = A + alpha P
  BuildRegularizedMatrix(2.0);
  const double rows[3][5] = {{0, 0, 1, -2, 1}, {0, -2, 5, -4, 1}, {1, -4, 6, -4, 1}};
  for (int i = 1; i <= n; ++i) {
    const int kind = std::min(std::min(i, n + 1 - i), 3) - 1;  // first, second, interior (mirrored)
    for (int off = -2; off <= 2; ++off) {
      const int j = i + off;
      if (j < 1 || j > n) continue;
      const double c = i <= n / 2 ? rows[kind][off + 2] : rows[kind][2 - off];
      EXPECT_EQ(P(i, j), 2.0 * c) << i << " " << j;
    }
  }
  double trace = 0;
  for (int i = 1; i <= n; ++i) trace += P(i, i);
  EXPECT_EQ(trace, 2.0 * (6 * n - 12));
}

TEST_F(Tikhonov, PenaltyVariants) {
  struct Case {
    const char* name;
    int n;
    std::uint8_t* flag;
    bool prior;
  } cases[] = {{"discrete first element", 7, &bCsPlusDiscrete, false},
               {"flat prior 0.25", 7, nullptr, true},
               {"discrete first element, run of three", 4, &bLsGStarPlusDiscrete, false},
               {"discrete first element, run of two", 3, &bCsWithMsTable, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    distribtest::ReleaseDistribution();
    Block(c.n);
    if (c.flag) *c.flag = 1;
    std::vector<double> prior(c.n + 1, 0.25);
    if (c.prior) {
      bUsePriorProbabilities = 1;
      pMCDPrior = prior.data();
    }
    BuildRegularizedMatrix(1.0);
    // The plain penalty over the run, written out: D'D of the second differences.
    const int first = c.flag ? 2 : 1, L = c.n - first + 1;
    std::vector<std::vector<double>> expect(c.n + 1, std::vector<double>(c.n + 1, 0.0));
    for (int row = 0; row + 2 < L; ++row)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
          expect[first + row + a][first + row + b] += (a == 1 ? -2 : 1) * (b == 1 ? -2 : 1);
    for (int i = 1; i <= c.n; ++i)
      for (int j = 1; j <= c.n; ++j) {
        EXPECT_EQ(P(i, j), expect[i][j] / (c.prior ? 0.0625 : 1.0)) << i << " " << j;
        EXPECT_EQ(ppNeqRegMatrix[i][j], ppNeqRegMatrix[j][i]);
      }
    if (c.flag) *c.flag = 0;
    bUsePriorProbabilities = 0;
    pMCDPrior = nullptr;
  }
}

TEST_F(Tikhonov, TwoDimensionalPenaltyAddsTheFrictionalRatioTermWithItsEnds) {
  bMCDinS = 0;
  bCsff0 = 1;
  const int ns = 6, F = 5;
  nFf0Grid = F;
  nMCDsResolution2D = ns * F;
  nMCDRegPoints = ns;
  ASSERT_TRUE(AllocNormalEquations(ns * F, 1, 1));
  auto v = [ns](int k, int a) { return (a - 1) * ns + k; };
  for (double w : {0.0, 1.0, 2.5}) {
    SCOPED_TRACE(w);
    xReg2DWeight = static_cast<float>(w);
    BuildRegularizedMatrix(1.0);
    // Along s, within block 2 at an interior s: 6 on the diagonal, -4 and 1 beside it.
    EXPECT_EQ(P(v(3, 2), v(4, 2)), -4.0);
    // Along f/f0 at s value 4: 11w, -12w, w on the first row, -12w, 15w, -4w, w on the second.
    const int k = 4;
    EXPECT_EQ(P(v(k, 1), v(k, 2)), -12 * w);
    EXPECT_EQ(P(v(k, 1), v(k, 3)), w);
    EXPECT_EQ(P(v(k, 2), v(k, 3)), -4 * w);
    EXPECT_EQ(P(v(k, 2), v(k, 4)), w);
    EXPECT_EQ(P(v(k, 5), v(k, 4)), -12 * w);
    EXPECT_EQ(P(v(k, 1), v(k, 1)), 6 + 11 * w);  // s term 6 at an interior s
    EXPECT_EQ(P(v(k, 2), v(k, 2)), 6 + 15 * w);
    EXPECT_EQ(P(v(k, 3), v(k, 3)), 6 + 6 * w);
    EXPECT_EQ(P(v(1, 1), v(1, 2)), -12 * w);  // at every s value
  }
}

// A problem with the given size whose unregularized solution is noisy: smooth bumps as kernels,
// a smooth distribution plus noise as data.
void MakeProblem(int n, int rows, unsigned seed) {
  ASSERT_TRUE(AllocNormalEquations(n, 1, 1));
  nMCDGridPoints = nMCDRegPoints = n;
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss;
  std::vector<std::vector<double>> K(rows, std::vector<double>(n + 1));
  std::vector<double> y(rows);
  for (int k = 0; k < rows; ++k) {
    const double t = static_cast<double>(k) / rows;
    double signal = 0;
    for (int i = 1; i <= n; ++i) {
      const double c = static_cast<double>(i) / n;
      K[k][i] = std::exp(-(t - c) * (t - c) / 0.01);
      signal += K[k][i] *
                (std::exp(-(c - 0.3) * (c - 0.3) / 0.005) + 0.6 * std::exp(-(c - 0.7) * (c - 0.7) / 0.004));
    }
    y[k] = signal + 0.05 * gauss(rng);
  }
  xSumSqData = 0;
  for (int k = 0; k < rows; ++k) {
    xSumSqData += y[k] * y[k];
    for (int i = 1; i <= n; ++i) {
      pNeqRhs[i] += K[k][i] * y[k];
      for (int j = 1; j <= i; ++j) ppNeqMatrix[i][j] += K[k][i] * K[k][j];
    }
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j < i; ++j) ppNeqMatrix[j][i] = ppNeqMatrix[i][j];
}

TEST_F(Tikhonov, ChiSquareIsTheQuadraticFormWithEveryRowInColumnOrderWhateverTheSize) {
  // chi^2(x) = yy - 2 x.b + x'Ax on systems that are not symmetric, with zeros and negative values
  // in x, for sizes around the eight and 32 rows summed side by side: the same bits as the rows
  // summed one after the other, and within round-off of the form summed in long double.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> value(-1, 1);
  for (int n : {1, 7, 8, 9, 31, 32, 33, 47, 70, 203}) {
    SCOPED_TRACE(n);
    distribtest::ReleaseDistribution();
    Block(n);
    xSumSqData = 50.0 * n;
    for (int i = 1; i <= n; ++i) {
      pNeqRhs[i] = value(rng);
      pMCDSolution[i] = i % 5 == 0 ? 0.0 : value(rng);
      for (int j = 1; j <= n; ++j) ppNeqMatrix[i][j] = value(rng);
    }
    long double exact = xSumSqData, scale = xSumSqData;
    for (int i = 1; i <= n; ++i) {
      long double row = 0;
      for (int j = 1; j <= n; ++j) {
        row += static_cast<long double>(ppNeqMatrix[i][j]) * pMCDSolution[j];
        scale += std::fabs(ppNeqMatrix[i][j] * pMCDSolution[j] * pMCDSolution[i]);
      }
      exact += pMCDSolution[i] * (row - 2 * static_cast<long double>(pNeqRhs[i]));
    }
    const double lanes = NormalEquationsChi2();
    SetPlainNormalEquationsChi2(true);
    const double plain = NormalEquationsChi2();
    SetPlainNormalEquationsChi2(false);
    EXPECT_EQ(std::memcmp(&lanes, &plain, sizeof lanes), 0) << lanes << " " << plain;
    EXPECT_NEAR(lanes, static_cast<double>(exact), 1e-14 * static_cast<double>(scale));
  }
}

TEST_F(Tikhonov, TheRatioMeetsTheFTestAtTheConfidenceLevel) {
  // 100 scans of 500 radii and 200 grid points: nu = 49 800.
  MakeProblem(200, 2000, 5);
  nScans = 100;
  nGridFitFirst = 1;
  nGridFitLast = 500;
  const float nu = ContiDegreesOfFreedom();
  ASSERT_EQ(nu, 49800.0f);
  struct Case {
    float P;
    double R;
  } cases[] = {{0.95f, 1.014851}, {0.68f, 1.004200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.P);
    EXPECT_NEAR(FStatFromConfidence(c.P, nu, nu), c.R, 1e-6);
    xRegConfidenceLevel = c.P;
    RegularizeTikhonov(nu);
    EXPECT_NEAR(xContiSSR / xChi2Unregularized, c.R, 0.001 * (c.R - 1));
    EXPECT_NEAR(xContiSSR, NormalEquationsChi2(), 1e-9 * xContiSSR);
    for (int i = 1; i <= 200; ++i) EXPECT_GE(pMCDSolution[i], 0.0);
  }
  for (std::uint8_t batch : {0, 1}) {
    host.clear();
    SerialFitRun().bSerialFitRunning = batch;
    xRegConfidenceLevel = 1.05f;
    RegularizeTikhonov(nu);
    EXPECT_NEAR(xContiSSR / xChi2Unregularized, 1.05, 5e-5);
    EXPECT_EQ(host.countContaining("P > 1 => interpreting P value as chi-square ratio"), batch ? 0 : 1);
  }
}

TEST_F(Tikhonov, NoRegularizationOutsideItsRangeAndTheMessageOnlyWhereItBelongs) {
  struct Case {
    const char* name;
    float P;
    int n;
    std::uint8_t *mode, info;
    bool message;
  } cases[] = {
      {"P = 0.5", 0.5f, 40, nullptr, 1, true},
      {"P = 1", 1.0f, 40, nullptr, 1, true},
      {"n = 3", 0.95f, 3, nullptr, 1, true},
      {"info messages off", 0.5f, 40, nullptr, 0, false},
      {"inside a fit", 0.5f, 40, &bInContiSimplex, 1, false},
      {"batch fit", 0.5f, 40, &SerialFitRun().bSerialFitRunning, 1, false},
      {"Monte-Carlo", 0.5f, 40, &bMonteCarloRunning, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    distribtest::ReleaseDistribution();
    host.clear();
    MakeProblem(c.n, 300, 2);
    xRegConfidenceLevel = c.P;
    bInfoWizardMessages = c.info;
    if (c.mode) *c.mode = 1;
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    const std::vector<double> x0(pMCDSolution, pMCDSolution + c.n + 1);
    const double chi2 = NormalEquationsChi2();
    RegularizeTikhonov(1000);
    EXPECT_EQ(std::vector<double>(pMCDSolution, pMCDSolution + c.n + 1), x0);
    EXPECT_EQ(xContiSSR, chi2);
    EXPECT_EQ(host.countContaining("no regularization:  either P < 0.5, P = 1, or to low resolution"),
              c.message);
    if (c.mode) *c.mode = 0;
  }
  // Just above 0.5 the distribution is regularized.
  distribtest::ReleaseDistribution();
  MakeProblem(40, 300, 2);
  xRegConfidenceLevel = 0.51f;
  RegularizeTikhonov(260);
  EXPECT_GT(xContiSSR, xChi2Unregularized);
}

TEST_F(Tikhonov, ATrialWhoseNnlsFailsScoresFarFromTheTargetWithAZeroSolution) {
  // The objective keeps the reference of the last regularization; a trial whose NNLS fails (here
  // its iteration limit, the smooth x_alpha needing many outer iterations) is worth 1e10, which
  // steers the search away, and leaves no half-solved distribution behind.
  MakeProblem(40, 300, 2);
  xRegConfidenceLevel = 0.95f;
  RegularizeTikhonov(260);
  ASSERT_GT(xContiSSR, xChi2Unregularized);
  const float u = std::log(1e-3f);
  ASSERT_LT(RegularizationObjective(u), 1.0f);
  SetNnlsIterationLimit(1);
  host.clear();
  EXPECT_EQ(RegularizationObjective(u), 1e10f);
  SetNnlsIterationLimit(0);
  EXPECT_EQ(host.countContaining("max #iteration exceeded in NNLS"), 1);
  for (int i = 1; i <= 40; ++i) EXPECT_EQ(pMCDSolution[i], 0.0) << i;
}

TEST_F(Tikhonov, FailuresKeepOrClearTheSolutionAsTheySay) {
  // Too few data values for the distribution: nothing to test the ratio with, nor to take a given
  // ratio of (P > 1).
  for (float P : {0.95f, 1.05f}) {
    SCOPED_TRACE(P);
    distribtest::ReleaseDistribution();
    host.clear();
    MakeProblem(40, 300, 3);
    xRegConfidenceLevel = P;
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    const std::vector<double> x0(pMCDSolution, pMCDSolution + 41);
    RegularizeTikhonov(-5);
    EXPECT_EQ(std::vector<double>(pMCDSolution, pMCDSolution + 41), x0);
    EXPECT_EQ(host.countContaining("fewer data values than distribution points"), 1);
    EXPECT_EQ(host.asked().size(), 1u);
  }

  // An unregularized solution on a straight line lies in the penalty's null space: every alpha
  // gives the same ratio, the search gives up after ten equal values and keeps x0.
  distribtest::ReleaseDistribution();
  const int n = 12;
  Block(n);
  std::vector<double> line(n + 1);
  for (int i = 1; i <= n; ++i) line[i] = 1.0 + 0.2 * i;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) ppNeqMatrix[i][j] = (i == j ? 4.0 : 0.0) + 1.0 / (1 + std::abs(i - j));
  double xAx = 0;
  for (int i = 1; i <= n; ++i) {
    pNeqRhs[i] = 0;
    for (int j = 1; j <= n; ++j) pNeqRhs[i] += ppNeqMatrix[i][j] * line[j];
    xAx += line[i] * pNeqRhs[i];
  }
  xSumSqData = xAx + 1;  // a residual of 1 that no distribution explains
  BuildRegularizedMatrix(0);
  ASSERT_EQ(NNLS(), kNeqNnlsOk);
  const std::vector<double> flat0(pMCDSolution, pMCDSolution + n + 1);
  const double chi2 = NormalEquationsChi2();
  RegularizeTikhonov(500);
  EXPECT_EQ(std::vector<double>(pMCDSolution, pMCDSolution + n + 1), flat0);
  EXPECT_EQ(xContiSSR, chi2);

  // NNLS fails on x0 (an indefinite system): the solution is zero and its chi^2 is yy.
  host.clear();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) ppNeqMatrix[i][j] = i == j ? 1.0 : -2.0;
  RegularizeTikhonov(500);
  EXPECT_EQ(host.countContaining("matrix not positive definite in NNLS"), 1);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(pMCDSolution[i], 0.0);
  EXPECT_EQ(xContiSSR, xSumSqData);
}

TEST(RegularizationBracket, EndsOnEveryShapeOfTheObjective) {
  // The walk starts at u = ln(1e-7) (-16.118) in steps of 1.  Shapes whose g never crosses zero
  // used to keep it walking for ever (an extremum on one side of zero turns it back and forth
  // around the extremum; a g that creeps toward zero without reaching it takes it ever further).
  const float start = std::log(1e-7f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<float(float)> g;
    int status;
    float nearest;  // of a search without crossing; NaN: no trial at or below zero
  } cases[] = {
      {"a maximum below zero", [](float u) { return -0.2f - 0.01f * (u + 10) * (u + 10); },
       kBracketNoCrossing, start + 6},
      {"a minimum above zero", [](float u) { return 0.2f + 0.01f * (u + 10) * (u + 10); }, kBracketNoCrossing,
       nan},
      // Every trial below zero and rising: the nearest is the last of the allowed trials.
      {"creeping toward zero from below", [](float u) { return -1.0f / (u + 20); }, kBracketNoCrossing,
       start + kMaxBracketTrials - 1},
      {"falling at the start, its maximum to the left",
       [](float u) { return -0.2f - 0.01f * (u + 18) * (u + 18); }, kBracketNoCrossing, start - 2},
      {"flat", [](float) { return -0.5f; }, kBracketFlat, nan},
      {"a root at u = 3", [](float u) { return 0.1f * (u - 3); }, kBracketFound, nan},
      {"a root to the left of a falling start",
       [](float u) { return u < -17.5f ? 1.0f : -0.1f * (u + 17.5f) - 0.5f; }, kBracketFound, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    auto counted = [&](float u) {
      ++calls;
      return c.g(u);
    };
    float u1 = 0, u2 = 0, nearest = 0;
    const int status = BracketRegularizationRoot(counted, &u1, &u2, &nearest);
    EXPECT_EQ(status, c.status);
    EXPECT_LE(calls, kMaxBracketTrials);
    if (status == kBracketFound) {
      EXPECT_LE(c.g(u1) * c.g(u2), 0.0f);
      EXPECT_NEAR(std::fabs(u2 - u1), 1.0f, 1e-5f);
    }
    if (status == kBracketNoCrossing) {
      if (std::isnan(c.nearest))
        EXPECT_TRUE(std::isnan(nearest));
      else
        EXPECT_NEAR(nearest, c.nearest, 1e-3f);
    }
  }
}

}  // namespace

// Both regularizations of "Show both": the Tikhonov search on a worker beside the maximum entropy
// leaves the bits, results and boxes of the two run one after the other.
TEST_F(Tikhonov, BothRegularizationsGiveTheSameResultWhetherTheSearchRunsBesideTheMaximumEntropyOrBefore) {
  const std::uint8_t savedMulti = bMultiThreading;
  const int savedThreads = nThreads;
  struct Outcome {
    std::vector<double> maxEnt, tikhonov;
    double ssr, chi2, scale;
    int boxes, noCrossing;
  };
  auto run = [&](bool beside, float P) {
    distribtest::ReleaseDistribution();
    MakeProblem(60, 600, 4);
    xRegConfidenceLevel = P;
    bMultiThreading = beside ? 1 : 0;
    nThreads = beside ? 4 : 1;
    host.clear();
    RegularizeBoth(540);
    return Outcome{std::vector<double>(pMCDSolution + 1, pMCDSolution + 61),
                   std::vector<double>(pMCDSolution2 + 1, pMCDSolution2 + 61),
                   xContiSSR,
                   xChi2Unregularized,
                   xRegAlphaScale,
                   static_cast<int>(host.asked().size()),
                   host.countContaining("no alpha reaches")};
  };
  // A ratio that the confidence level sets, and one (P > 1) that no alpha reaches.
  for (const float P : {0.9f, 1e5f}) {
    SCOPED_TRACE(P);
    const Outcome before = run(false, P), beside = run(true, P);
    EXPECT_EQ(std::memcmp(before.maxEnt.data(), beside.maxEnt.data(), 60 * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(before.tikhonov.data(), beside.tikhonov.data(), 60 * sizeof(double)), 0);
    EXPECT_EQ(before.ssr, beside.ssr);
    EXPECT_EQ(before.chi2, beside.chi2);
    EXPECT_EQ(before.scale, beside.scale);
    EXPECT_EQ(before.boxes, beside.boxes);
    EXPECT_EQ(beside.noCrossing, P > 1 ? 1 : 0);
    EXPECT_EQ(before.noCrossing, beside.noCrossing);
    // The Tikhonov solution is the one RegularizeTikhonov leaves, and it differs from the other.
    RegularizeTikhonov(540);
    EXPECT_EQ(std::memcmp(pMCDSolution + 1, beside.tikhonov.data(), 60 * sizeof(double)), 0);
    EXPECT_NE(before.maxEnt, before.tikhonov);
  }
  bMultiThreading = savedMulti;
  nThreads = savedThreads;
}

// The trials of the bracket walk solved side by side ahead of it: the same trials in the same
// order (their progress texts), the same boxes and the same bits of x and of its chi^2 as one
// trial after the other, for a ratio the confidence level sets (the root search follows the walk)
// and for one that no alpha reaches (the walk turns back and the nearest trial stands).
TEST_F(Tikhonov, TrialsSolvedAheadOfTheBracketWalkLeaveTheSearchOfOneTrialAfterTheOther) {
  const std::uint8_t savedMulti = bMultiThreading;
  const int savedThreads = nThreads;
  struct Outcome {
    std::vector<double> x;
    double ssr;
    std::vector<std::string> texts;
    int boxes;
  };
  auto run = [&](int threads, float P) {
    distribtest::ReleaseDistribution();
    MakeProblem(80, 800, 9);
    xRegConfidenceLevel = P;
    bMultiThreading = threads > 1 ? 1 : 0;
    nThreads = threads;
    host.clear();
    Outcome o;
    const platform::StatusTextDisplay kept =
        platform::SetStatusTextDisplay([&o](int, int y, const std::string& text) {
          if (y == 70) o.texts.push_back(text);
        });
    RegularizeTikhonov(720);
    platform::SetStatusTextDisplay(kept);
    o.x.assign(pMCDSolution + 1, pMCDSolution + 81);
    o.ssr = xContiSSR;
    o.boxes = static_cast<int>(host.asked().size());
    return o;
  };
  SetTikhonovTrialsFollowLoad(false);  // whatever else the machine runs
  for (const float P : {0.9f, 0.68f, 1e5f}) {
    SCOPED_TRACE(P);
    const Outcome serial = run(1, P);
    ASSERT_EQ(TikhonovTrialsServedAhead(), 0);
    for (const int threads : {3, 8}) {
      SCOPED_TRACE(threads);
      const Outcome ahead = run(threads, P);
      if (platform::UsableProcessors() >= 2) {
        EXPECT_GT(TikhonovTrialsServedAhead(), 2);  // the walk's first steps at least
      }
      EXPECT_EQ(std::memcmp(serial.x.data(), ahead.x.data(), 80 * sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(&serial.ssr, &ahead.ssr, sizeof(double)), 0);
      EXPECT_EQ(serial.texts, ahead.texts);
      EXPECT_EQ(serial.boxes, ahead.boxes);
    }
    if (P < 1) {
      EXPECT_NEAR(serial.ssr / xChi2Unregularized, FStatFromConfidence(P, 720, 720), 0.002);
    }
  }
  SetTikhonovTrialsFollowLoad(true);
  bMultiThreading = savedMulti;
  nThreads = savedThreads;
}
