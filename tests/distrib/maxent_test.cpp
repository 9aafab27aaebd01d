// Maximum-entropy regularization.  Truths: an independent convex minimiser of the same objective
// (cyclic coordinate descent, below); the F statistics of the stated degrees of freedom; the
// Tikhonov solution of the same data; hand-made problems whose answer is known (a prior equal to
// the solution, a discrete component that carries no entropy).

#include "distrib/maxent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/nnls_normal.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "numerics/statistics.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/synthetic/cs_problem.h"

namespace {

using distribtest::DistribTest;

// Records the status texts of the computation.
class RecordingView {
 public:
  RecordingView()
      : previous(platform::SetStatusTextDisplay([this](int, int y, const std::string& text) {
          texts.push_back({y, text});
        })) {}
  ~RecordingView() { platform::SetStatusTextDisplay(previous); }
  struct Text {
    int y;
    std::string text;
  };
  std::vector<Text> texts;
  platform::StatusTextDisplay previous;
};

class MaxEnt : public DistribTest {
 protected:
  void TearDown() override {
    xRegConfidenceLevel = 0.95f;
    bUsePriorProbabilities = 0;
    bMaxEntSuppressBaseline = 1;
    bInContiSimplex = bMonteCarloRunning = SerialFitRun().bSerialFitRunning = bContiFitFinalRun = 0;
    SerialFitRun().nSerialFitError = 0;
    bInfoWizardMessages = 1;
    SetMaxEntIterationLimit(0);
    SetMaxEntReferenceSolves(false);
    SetMaxEntReferenceKernels(false);
    SetMaxEntTwoRowTiles(false);
    SetMaxEntEightLanes(true);
    SetMaxEntThreadsFollowLoad(true);
    SetMaxEntThreadedFactorFrom(0);
    SetMaxEntSettledCandidates(true);
    SetMaxEntSettledByRows(false);
    platform::ClearPolledKeys();
    DistribTest::TearDown();
  }
  std::vector<double> X(int n) const { return std::vector<double>(pMCDSolution, pMCDSolution + n + 1); }
  // A regularization on its own, in a batch fit or in a Monte-Carlo run, with no messages or
  // failures counted yet.
  enum Mode { kAlone, kBatch, kMonteCarlo };
  void EnterMode(Mode mode) {
    host.clear();
    SerialFitRun().bSerialFitRunning = mode == kBatch;
    bMonteCarloRunning = mode == kMonteCarlo;
    SerialFitRun().nSerialFitError = nMCRegularizationFailures = 0;
  }
};

// A random well-conditioned system of n elements: A = K'K + I, b = K'y, yy = |y|^2.
void RandomSystem(int n, unsigned seed) {
  ASSERT_TRUE(AllocNormalEquations(n, 1, 1));
  nMCDGridPoints = nMCDRegPoints = n;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const int rows = 4 * n;
  std::vector<std::vector<double>> K(rows, std::vector<double>(n + 1));
  std::vector<double> y(rows);
  for (int k = 0; k < rows; ++k) {
    for (int i = 1; i <= n; ++i) K[k][i] = unit(rng);
    y[k] = 1 + unit(rng);
  }
  xSumSqData = 0;
  for (int k = 0; k < rows; ++k) {
    xSumSqData += y[k] * y[k];
    for (int i = 1; i <= n; ++i) {
      pNeqRhs[i] += K[k][i] * y[k];
      for (int j = 1; j <= n; ++j) ppNeqMatrix[i][j] += K[k][i] * K[k][j];
    }
  }
  for (int i = 1; i <= n; ++i) ppNeqMatrix[i][i] += 1;
}

// True when text is exactly what the printf format (of up to four doubles, "%f" and "%e") makes
// of the numbers read back from it.
bool PrintedBy(const std::string& text, const std::string& format) {
  std::string scan = format;
  for (std::size_t at = 0; (at = scan.find('%', at)) != std::string::npos; at += 2) scan.insert(at + 1, "l");
  double v[4] = {0, 0, 0, 0};
  const int read = std::sscanf(text.c_str(), scan.c_str(), &v[0], &v[1], &v[2], &v[3]);
  if (read < 1) return false;
  char again[300];
  std::snprintf(again, sizeof again, format.c_str(), v[0], v[1], v[2], v[3]);
  return text == again;
}

// chi^2(x) = yy - 2 x.b + x'Ax of the current normal equations, summed here.
double Chi2Of(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size()) - 1;
  double c = xSumSqData;
  for (int i = 1; i <= n; ++i) {
    double ax = 0;
    for (int j = 1; j <= n; ++j) ax += ppNeqMatrix[i][j] * x[j];
    c += x[i] * (ax - 2 * pNeqRhs[i]);
  }
  return c;
}

// The search's goal at the confidence level P < 1: the ratio R of the F test within 0.001 (R - 1),
// or the confidence level reached within 0.005 of P.
bool MeetsConfidenceLevel(double ratio, float P, float nu) {
  const double R = FStatFromConfidence(P, nu, nu);
  return std::fabs(ratio - R) <= 0.001 * (R - 1) || std::fabs((1 - FProbability(ratio, nu, nu)) - P) < 0.005;
}

// The search at P as it is and again with switchOther(true): both meet the confidence level and
// reach the same distribution within the tolerances the search works to, the chi-square ratio
// within the root tolerance 0.001 (R - 1) and each element within 1e-5 of the peak (the relative
// change of Q at which the Newton iteration stops is 1e-6 or less).
void ExpectTheSameSearch(float P, float dof, void (*switchOther)(bool)) {
  const int n = nMCDGridPoints;
  xRegConfidenceLevel = P;
  RegularizeMaxEnt(dof);
  const std::vector<double> first(pMCDSolution, pMCDSolution + n + 1);
  const double firstRatio = xContiSSR / xChi2Unregularized;
  switchOther(true);
  RegularizeMaxEnt(dof);
  switchOther(false);
  const std::vector<double> other(pMCDSolution, pMCDSolution + n + 1);
  const double otherRatio = xContiSSR / xChi2Unregularized;
  const double R = FStatFromConfidence(P, dof, dof);
  EXPECT_TRUE(MeetsConfidenceLevel(firstRatio, P, dof)) << firstRatio;
  EXPECT_TRUE(MeetsConfidenceLevel(otherRatio, P, dof)) << otherRatio;
  EXPECT_NEAR(firstRatio, otherRatio, 0.001 * (R - 1));
  const double peak = *std::max_element(other.begin() + 1, other.end());
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(first[i], other[i], 1e-5 * peak) << i;
}

// Minimises Q(x) = chi^2(x) + alpha sum T_i(x_i) over x > 0 by cyclic coordinate descent; each
// coordinate solves 2 A_ii x + 2 c + alpha T'(x) = 0 (monotone in x) by bisection in ln x.
std::vector<double> CoordinateDescent(int n, double alpha, double M, const std::vector<double>* prior) {
  std::vector<double> x(n + 1, M / n);
  for (int sweep = 0; sweep < 4000; ++sweep) {
    double change = 0;
    for (int i = 1; i <= n; ++i) {
      double c = -pNeqRhs[i];
      for (int j = 1; j <= n; ++j)
        if (j != i) c += ppNeqMatrix[i][j] * x[j];
      auto derivative = [&](double v) {
        const double entropy = prior ? std::log(v / (*prior)[i]) : std::log(v / M) + 1;
        return 2 * ppNeqMatrix[i][i] * v + 2 * c + alpha * entropy;
      };
      double lo = std::log(1e-30), hi = std::log(1e6);
      for (int it = 0; it < 64; ++it) {
        const double mid = 0.5 * (lo + hi);
        (derivative(std::exp(mid)) > 0 ? hi : lo) = mid;
      }
      const double v = std::exp(0.5 * (lo + hi));
      change = std::max(change, std::fabs(v - x[i]));
      x[i] = v;
    }
    if (change < 1e-13) break;
  }
  return x;
}

TEST_F(MaxEnt, ChiSquareOfAnEvaluationSumsEveryRowInColumnOrderWhateverTheSize) {
  // Without entropy (alpha = 0) the objective is chi^2 with each row of A x summed column by column,
  // products then additions: the same bits as the plain loops, for sizes that fill the grouped rows
  // and sizes that leave rows over, with A symmetric (its columns may stand for its rows) and with
  // one element changed on one side of the diagonal (they may not).
  for (int n : {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 40, 71})
    for (bool symmetric : {true, false}) {
      if (!symmetric && n < 9) continue;
      SCOPED_TRACE(testing::Message() << n << (symmetric ? " symmetric" : " not symmetric"));
      distribtest::ReleaseDistribution();
      RandomSystem(n, 40 + static_cast<unsigned>(n));
      BuildRegularizedMatrix(0);
      ASSERT_EQ(NNLS(), kNeqNnlsOk);
      if (!symmetric) ppNeqMatrix[9][2] *= 1.25;
      MaxEntMinimizeAtAlpha(1.0, 1e-6);  // sets up the reference the entropy needs
      std::vector<double> x(static_cast<std::size_t>(n) + 1);
      for (int i = 1; i <= n; ++i) x[static_cast<std::size_t>(i)] = 0.05 + 0.013 * i;
      EXPECT_EQ(MaxEntObjective(0.0, x.data(), nullptr), Chi2Of(x));
    }
}

TEST_F(MaxEnt, AtAFixedAlphaTheDampedNewtonIterationReachesTheMinimum) {
  struct Case {
    double alpha;
    bool prior;
  } cases[] = {{0.1, false}, {3.0, false}, {40.0, false}, {0.5, true}, {10.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    distribtest::ReleaseDistribution();
    RandomSystem(10, 17);
    bMaxEntSuppressBaseline = 0;
    std::vector<double> prior(11, 0.0);
    for (int i = 1; i <= 10; ++i) prior[i] = 0.05 + 0.02 * i;
    if (c.prior) {
      bUsePriorProbabilities = 1;
      pMCDPrior = prior.data();
    }
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    double M = 0;
    for (int i = 1; i <= 10; ++i) M += pMCDSolution[i];
    MaxEntMinimizeAtAlpha(c.alpha, 1e-6);
    const auto x = X(10);
    const auto truth = CoordinateDescent(10, c.alpha, M, c.prior ? &prior : nullptr);
    const double q = MaxEntObjective(c.alpha, x.data(), nullptr),
                 qTruth = MaxEntObjective(c.alpha, truth.data(), nullptr);
    EXPECT_NEAR(q, qTruth, 1e-6 * std::fabs(qTruth));
    for (int i = 1; i <= 10; ++i) {
      EXPECT_GT(x[i], 0.0);
      EXPECT_NEAR(x[i], truth[i], 1e-3) << i;
    }
    pMCDPrior = nullptr;
    bUsePriorProbabilities = 0;
  }
}

class MaxEntOnData : public MaxEnt {
 protected:
  void SetUp() override {
    MaxEnt::SetUp();
    // The two species, 4 and 8 S, on 30 scans of 200 radii; a grid of 60 points over 1-12 S.
    ASSERT_TRUE(synthetic::BuildCsNormalEquations(synthetic::TwoSpeciesSettings(7, 30, 200), 60, 1, 12));
    nu = ContiDegreesOfFreedom();
    bInfoWizardMessages = 0;
  }
  // The grid index of the largest value in [from, to].
  int Peak(const std::vector<double>& x, float from, float to) const {
    int best = 0;
    for (int i = 1; i <= nMCDGridPoints; ++i)
      if (pMCDGrid[i] >= from && pMCDGrid[i] <= to && (best == 0 || x[i] > x[best])) best = i;
    return best;
  }
  float nu = 0;
};

TEST_F(MaxEntOnData, TheRatioMeetsTheFTestAtTheConfidenceLevel) {
  BuildRegularizedMatrix(0);
  ASSERT_EQ(NNLS(), kNeqNnlsOk);
  const double chi2x0 = Chi2Of(X(nMCDGridPoints));
  // The first text names alpha in fixed notation, the later ones in exponent notation, without
  // the ratio below P = 1.
  const std::string first = "Regularization:  entropy = %f, alpha=%f, P = %f (please wait...)";
  const std::string later = "Regularization:  entropy = %f, alpha=%e, P = %f (please wait...)";
  for (float P : {0.95f, 0.68f}) {
    SCOPED_TRACE(P);
    RecordingView view;
    xRegConfidenceLevel = P;
    RegularizeMaxEnt(nu);
    const double ratio = xContiSSR / xChi2Unregularized;
    EXPECT_TRUE(MeetsConfidenceLevel(ratio, P, nu)) << ratio << " " << FStatFromConfidence(P, nu, nu);
    EXPECT_NEAR(xContiSSR, Chi2Of(X(nMCDGridPoints)), 1e-9 * xContiSSR);
    EXPECT_NEAR(xChi2Unregularized, chi2x0, 1e-9 * chi2x0);
    EXPECT_GT(nMaxEntAlphaTrials, 1);
    EXPECT_GT(nMaxEntNewtonSteps, nMaxEntAlphaTrials);
    ASSERT_GT(view.texts.size(), 1u);
    EXPECT_TRUE(PrintedBy(view.texts.front().text, first)) << view.texts.front().text;
    for (std::size_t k = 1; k < view.texts.size(); ++k)
      EXPECT_TRUE(PrintedBy(view.texts[k].text, later)) << view.texts[k].text;
    for (const auto& t : view.texts) EXPECT_EQ(t.y, 70);
  }
}

TEST_F(MaxEntOnData, TheSolutionIsStationaryWhereverItIsNotAtZero) {
  // At the minimum of Q every element above the positivity floor has b_i - (Ax)_i = h q_i with
  // q_i = ln(x_i/M) + 1 (flat reference; element 1 referred to M/1000 with the baseline option) or
  // ln(x_i/m_i) (prior), and one h = alpha/2 > 0 for all of them.  h comes from the peaks; the
  // iteration stops on a relative change of Q, so the far tails hold it less tightly.
  struct Case {
    float P;
    bool prior;
  } cases[] = {{0.95f, false}, {0.68f, false}, {0.95f, true}};
  const int n = nMCDGridPoints;
  std::vector<double> prior(n + 1);
  for (int i = 1; i <= n; ++i) prior[i] = 0.01 * (1 + 0.5 * std::sin(0.2 * i));
  ASSERT_NE(pMCDPrior, nullptr);  // the grid's prior array
  std::copy(prior.begin() + 1, prior.end(), pMCDPrior + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.P << (c.prior ? " prior" : ""));
    bUsePriorProbabilities = c.prior;
    xRegConfidenceLevel = c.P;
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    double M = 0;
    for (int i = 1; i <= n; ++i) M += pMCDSolution[i];
    RegularizeMaxEnt(nu);
    const auto x = X(n);
    const double xmax = *std::max_element(x.begin() + 1, x.end());
    std::vector<double> r(n + 1), q(n + 1);
    double rq = 0, qq = 0, rmax = 0;
    int peaks = 0;
    for (int i = 1; i <= n; ++i) {
      ASSERT_GT(x[i], 0.0) << i;
      double ax = 0;
      for (int j = 1; j <= n; ++j) ax += ppNeqMatrix[i][j] * x[j];
      r[i] = pNeqRhs[i] - ax;
      q[i] = c.prior ? std::log(x[i] / prior[i]) : std::log(x[i] / M) + 1;
      if (i == 1) q[i] += std::log(1000.0);
      rmax = std::max(rmax, std::fabs(r[i]));
      if (x[i] < 1e-3 * xmax) continue;
      rq += r[i] * q[i];
      qq += q[i] * q[i];
      ++peaks;
    }
    ASSERT_GE(peaks, 4);
    const double h = rq / qq;
    EXPECT_GT(h, 0.0);
    int tails = 0;
    for (int i = 1; i <= n; ++i) {
      if (x[i] >= 1e-6 * xmax) {
        EXPECT_NEAR(r[i], h * q[i], 1e-6 * rmax) << i;
      } else if (x[i] >= 1e-12 * xmax) {
        EXPECT_NEAR(r[i], h * q[i], 1e-3 * rmax) << i;
        ++tails;
      }
    }
    EXPECT_GT(tails, 0);
  }
}

TEST_F(MaxEntOnData, RepeatedCallsGiveBitIdenticalSolutions) {
  xRegConfidenceLevel = 0.95f;
  RegularizeMaxEnt(nu);
  const auto first = X(nMCDGridPoints);
  RegularizeMaxEnt(nu);
  EXPECT_EQ(X(nMCDGridPoints), first);
  // Another problem in between leaves nothing behind that changes the answer.
  const std::vector<double> A(ppNeqMatrix[1], ppNeqMatrix[1] + (nMCDGridPoints + 1) * nMCDGridPoints);
  const std::vector<double> b(pNeqRhs, pNeqRhs + nMCDGridPoints + 1);
  const double yy = xSumSqData;
  for (int i = 1; i <= nMCDGridPoints; ++i) pNeqRhs[i] *= 0.3 + 0.01 * i;
  xRegConfidenceLevel = 0.68f;
  RegularizeMaxEnt(nu);
  std::copy(A.begin(), A.end(), ppNeqMatrix[1]);
  std::copy(b.begin(), b.end(), pNeqRhs);
  xSumSqData = yy;
  xRegConfidenceLevel = 0.95f;
  RegularizeMaxEnt(nu);
  EXPECT_EQ(X(nMCDGridPoints), first);
}

TEST_F(MaxEntOnData, AStepTakesOutTheElementsThatWouldRunIntoZero) {
  // From half the unregularized solution with its zeros at the floor 1e-14 (some of them pulled
  // down, some up), one step at a small alpha, where the elements at the floor are coupled: the
  // elements taken out (delta = 0) are all at the floor, the others solve D_KK delta_K = beta_K
  // (D the damped curvature, beta the half gradient, reference M = sum of x, summed here), and
  // none left in runs into zero from the floor.  Updating the step's one factorization gives the
  // step of solving every reduced system afresh.
  const int n = nMCDGridPoints;
  BuildRegularizedMatrix(0);
  ASSERT_EQ(NNLS(), kNeqNnlsOk);
  double M = 0;
  for (int i = 1; i <= n; ++i) {
    pMCDSolution[i] = pMCDSolution[i] == 0 ? 1e-14 : 0.5 * pMCDSolution[i];
    M += pMCDSolution[i];
  }
  const auto x = X(n);
  bMaxEntSuppressBaseline = 0;
  float trace = 0;
  for (int i = 1; i <= n; ++i) trace += static_cast<float>(ppNeqMatrix[i][i]);
  for (double alphaScale : {1e-16, 1e-14, 1e-12, 1e-10, 1e-8}) {
    SCOPED_TRACE(alphaScale);
    const double alpha = alphaScale * trace / (6.0 * n - 12), h = alpha / 2, lambda = 0.001;
    std::vector<double> fast(n + 1), literal(n + 1);
    MaxEntStepDirection(alpha, lambda, false, fast.data());
    MaxEntStepDirection(alpha, lambda, true, literal.data());
    EXPECT_EQ(X(n), x);
    std::vector<int> kept;
    int out = 0;
    for (int i = 1; i <= n; ++i) {
      if (fast[i] == 0 && x[i] <= 1e-14)
        ++out;
      else
        kept.push_back(i);
      if (x[i] <= 1e-14 && fast[i] != 0) {
        EXPECT_GT(fast[i], 0.0) << i;
      }
    }
    EXPECT_GT(out, 3);
    double scale = 0;
    for (int i = 1; i <= n; ++i) scale = std::max(scale, std::fabs(literal[i]));
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(fast[i], literal[i], 1e-9 * scale) << i;
    for (int i : kept) {
      double ax = 0, dd = 0;
      for (int j = 1; j <= n; ++j) {
        ax += ppNeqMatrix[i][j] * x[j];
        dd += (j == i ? (ppNeqMatrix[i][i] + h / x[i]) * (1 + lambda) : ppNeqMatrix[i][j]) * fast[j];
      }
      const double beta = pNeqRhs[i] - ax - h * (std::log(x[i] / M) + 1);
      EXPECT_NEAR(dd, beta, 1e-9 * std::fabs(beta) + 1e-12) << i;
    }
  }
}

TEST_F(MaxEntOnData, AStepUnderTheHoldFlagTakesOutWhatTheLiteralProcedureTakesOut) {
  // A step after one that ran elements almost into zero: the positivity control holds them, so
  // they are candidates although none sits at the floor.  Holding every element (most are taken
  // out), holding only elements whose step is positive (none is taken out: the step is the plain
  // solution of the same factor), and an element whose row is empty (left out of the factor: its
  // step is 0), updating the step's one factorization gives the literal procedure's step.
  const int n = nMCDGridPoints;
  BuildRegularizedMatrix(0);
  ASSERT_EQ(NNLS(), kNeqNnlsOk);
  double mean = 0;
  for (int i = 1; i <= n; ++i) mean += pMCDSolution[i] / n;
  for (int i = 1; i <= n; ++i) pMCDSolution[i] = 0.5 * pMCDSolution[i] + 1e-3 * mean;
  float trace = 0;
  for (int i = 1; i <= n; ++i) trace += static_cast<float>(ppNeqMatrix[i][i]);
  const double lambda = 0.001;
  const auto compare = [&](const std::vector<double>& fast, const std::vector<double>& literal) {
    double scale = 0;
    for (int i = 1; i <= n; ++i) scale = std::max(scale, std::fabs(literal[i]));
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(fast[i], literal[i], 1e-9 * scale) << i;
  };
  for (double alphaScale : {1e-12, 1e-9, 1e-6}) {
    SCOPED_TRACE(alphaScale);
    const double alpha = alphaScale * trace / (6.0 * n - 12);
    std::vector<double> free(n + 1), fast(n + 1), literal(n + 1);
    MaxEntStepDirection(alpha, lambda, false, free.data());
    std::vector<char> all(n + 1, 1);
    MaxEntStepDirection(alpha, lambda, false, fast.data(), all.data());
    MaxEntStepDirection(alpha, lambda, true, literal.data(), all.data());
    compare(fast, literal);
    int out = 0;
    for (int i = 1; i <= n; ++i) out += fast[i] == 0;
    EXPECT_GT(out, 3);
    EXPECT_LT(out, n);
    std::vector<char> rising(n + 1, 0);
    for (int i = 1; i <= n; ++i) rising[i] = free[i] > 0;
    MaxEntStepDirection(alpha, lambda, false, fast.data(), rising.data());
    MaxEntStepDirection(alpha, lambda, true, literal.data(), rising.data());
    EXPECT_EQ(fast, literal);
    for (int i = 1; i <= n; ++i) EXPECT_NE(fast[i], 0.0) << i;
  }
  // Element 5's row and column emptied; with alpha = 0 its curvature is its empty diagonal.
  const int empty = 5;
  for (int j = 1; j <= n; ++j) ppNeqMatrix[empty][j] = ppNeqMatrix[j][empty] = 0;
  std::vector<char> all(n + 1, 1);
  std::vector<double> fast(n + 1), literal(n + 1);
  MaxEntStepDirection(0, lambda, false, fast.data(), all.data());
  MaxEntStepDirection(0, lambda, true, literal.data(), all.data());
  compare(fast, literal);
  EXPECT_EQ(fast[empty], 0.0);
  EXPECT_EQ(literal[empty], 0.0);
}

TEST_F(MaxEntOnData, UpdatingTheStepsFactorAgreesWithSolvingEachReducedSystemAfresh) {
  // Blocked elements are taken out of a step by updating its one factorization; the literal
  // procedure solves every reduced system anew.  Both reach the same distribution.
  xRegConfidenceLevel = 0.95f;
  RegularizeMaxEnt(nu);
  const auto fast = X(nMCDGridPoints);
  const double fastSSR = xContiSSR;
  SetMaxEntReferenceSolves(true);
  RegularizeMaxEnt(nu);
  SetMaxEntReferenceSolves(false);
  const auto literal = X(nMCDGridPoints);
  double scale = 0;
  for (double v : literal) scale = std::max(scale, v);
  for (int i = 1; i <= nMCDGridPoints; ++i) EXPECT_NEAR(fast[i], literal[i], 1e-5 * scale) << i;
  EXPECT_NEAR(fastSSR, xContiSSR, 1e-6 * xContiSSR);
}

TEST_F(MaxEntOnData, StepsWhoseCandidatesAreAllAtTheFloorAgreeWithFactoringThemWhole) {
  // A step whose candidates all sit at the floor, with their signs settled by their Schur
  // diagonals, takes out exactly the elements that the general way takes out and solves the
  // system of the rest to round-off; where the signs are in doubt (a tiny alpha couples the
  // candidates, or one of them sits above the floor under the hold flag) it takes the general
  // way.  Starts: the unregularized solution with its zeros at 1e-14 and at 1e-20, and the same
  // with every small element pushed to the floor; both kernel orders, one and eight threads, on
  // 60 grid points and on 130 (the threaded path's blocks and groups).
  const int savedThreads = nThreads;
  const std::uint8_t savedMulti = bMultiThreading;
  bMultiThreading = 1;
  SetMaxEntThreadsFollowLoad(false);
  int settled = 0, general = 0;
  for (int points : {60, 130}) {
    if (points != nMCDGridPoints) {
      distribtest::ReleaseDistribution();
      ASSERT_TRUE(
          synthetic::BuildCsNormalEquations(synthetic::TwoSpeciesSettings(7, 30, 200), points, 0.5f, 15));
    }
    const int n = nMCDGridPoints;
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    const auto x0 = X(n);
    const double peak = *std::max_element(x0.begin() + 1, x0.end());
    float trace = 0;
    for (int i = 1; i <= n; ++i) trace += static_cast<float>(ppNeqMatrix[i][i]);
    const double s = trace / (6.0 * n - 12);
    for (bool reference : {false, true})
      for (int threads : {1, 8})
        for (double floor : {1e-14, 1e-20})
          for (double small : {0.0, 0.01})
            for (double alphaScale : {1e-16, 1e-10, 1e-6, 1e-4}) {
              SCOPED_TRACE(testing::Message()
                           << points << " points, " << (reference ? "reference" : "wide") << " " << threads
                           << " threads, floor " << floor << " small " << small << " alpha " << alphaScale);
              SetMaxEntReferenceKernels(reference);
              nThreads = threads;
              std::vector<double> start(n + 1);
              for (int i = 1; i <= n; ++i) start[i] = x0[i] <= small * peak ? floor : x0[i];
              std::vector<double> fast(n + 1), whole(n + 1);
              std::copy(start.begin(), start.end(), pMCDSolution);
              MaxEntStepDirection(alphaScale * s, 0.001, false, fast.data());
              const bool wasSettled = MaxEntSettledSteps() == 1;
              SetMaxEntSettledCandidates(false);
              MaxEntStepDirection(alphaScale * s, 0.001, false, whole.data());
              EXPECT_EQ(MaxEntSettledSteps(), 0);
              SetMaxEntSettledCandidates(true);
              EXPECT_EQ(X(n), start);
              double scale = 0;
              for (int i = 1; i <= n; ++i) scale = std::max(scale, std::fabs(whole[i]));
              ASSERT_GT(scale, 0.0);
              for (int i = 1; i <= n; ++i) {
                EXPECT_EQ(fast[i] == 0, whole[i] == 0) << i;  // the same elements taken out
                EXPECT_NEAR(fast[i], whole[i], 1e-9 * scale) << i;
              }
              (wasSettled ? settled : general) += 1;
            }
  }
  nThreads = savedThreads;
  bMultiThreading = savedMulti;
  SetMaxEntReferenceKernels(false);
  SetMaxEntThreadsFollowLoad(true);
  EXPECT_GT(settled, 8);
  EXPECT_GT(general, 8);
}

TEST_F(MaxEntOnData, SettlingTheCandidatesAtTheFloorGivesTheSearchsResultWithinItsTolerances) {
  // The whole search with and without settling the candidates at the floor by their Schur
  // diagonals: the steps agree to round-off, so the searches reach the same distribution within
  // the tolerances they work to (as the two kernel orders do), with or without a prior.
  for (bool prior : {false, true})
    for (float P : {0.95f, 0.68f}) {
      SCOPED_TRACE(testing::Message() << P << (prior ? " prior" : ""));
      for (int i = 1; i <= nMCDGridPoints; ++i) pMCDPrior[i] = 0.01 * (1 + 0.5 * std::sin(0.2 * i));
      bUsePriorProbabilities = prior;
      xRegConfidenceLevel = P;
      RegularizeMaxEnt(nu);
      EXPECT_GT(MaxEntSettledSteps(), nMaxEntNewtonSteps / 4);
      ExpectTheSameSearch(P, nu, [](bool whole) { SetMaxEntSettledCandidates(!whole); });
    }
}

TEST_F(MaxEntOnData, SettlingByBoundsDecidesAsTheCandidatesRowsDoAndGivesTheSameBits) {
  // A step whose candidates sit at the floor decides their signs from bounds that need none of
  // their factor rows over the other elements, or from those rows.  The bounds are never
  // narrower than the rows' own, so they settle no step the rows leave in doubt; where both
  // settle they take out the same candidates and solve the same system with the same kernels:
  // the same bits.  The table of starts and alphas of the general test, one and eight threads, on
  // 60 grid points and on 130 (the threaded path's blocks and groups).
  const int savedThreads = nThreads;
  const std::uint8_t savedMulti = bMultiThreading;
  bMultiThreading = 1;
  SetMaxEntThreadsFollowLoad(false);
  int both = 0, rowsOnly = 0;
  for (int points : {60, 130}) {
    if (points != nMCDGridPoints) {
      distribtest::ReleaseDistribution();
      ASSERT_TRUE(
          synthetic::BuildCsNormalEquations(synthetic::TwoSpeciesSettings(7, 30, 200), points, 0.5f, 15));
    }
    const int n = nMCDGridPoints;
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    const auto x0 = X(n);
    const double peak = *std::max_element(x0.begin() + 1, x0.end());
    float trace = 0;
    for (int i = 1; i <= n; ++i) trace += static_cast<float>(ppNeqMatrix[i][i]);
    const double s = trace / (6.0 * n - 12);
    for (int threads : {1, 8})
      for (double floor : {1e-14, 1e-20})
        for (double small : {0.0, 0.01})
          for (double alphaScale : {1e-16, 1e-10, 1e-6, 1e-4}) {
            SCOPED_TRACE(testing::Message() << points << " points, " << threads << " threads, floor " << floor
                                            << " small " << small << " alpha " << alphaScale);
            nThreads = threads;
            std::vector<double> start(n + 1);
            for (int i = 1; i <= n; ++i) start[i] = x0[i] <= small * peak ? floor : x0[i];
            std::vector<double> byBounds(n + 1), byRows(n + 1);
            std::copy(start.begin(), start.end(), pMCDSolution);
            MaxEntStepDirection(alphaScale * s, 0.001, false, byBounds.data());
            const bool boundsSettled = MaxEntSettledSteps() == 1;
            SetMaxEntSettledByRows(true);
            MaxEntStepDirection(alphaScale * s, 0.001, false, byRows.data());
            const bool rowsSettled = MaxEntSettledSteps() == 1;
            SetMaxEntSettledByRows(false);
            EXPECT_EQ(X(n), start);
            EXPECT_TRUE(rowsSettled || !boundsSettled);
            if (boundsSettled && rowsSettled) {
              EXPECT_EQ(byBounds, byRows);
              ++both;
            } else if (rowsSettled) {
              ++rowsOnly;
            }
          }
  }
  nThreads = savedThreads;
  bMultiThreading = savedMulti;
  SetMaxEntThreadsFollowLoad(true);
  EXPECT_GT(both, 8);
  EXPECT_LE(rowsOnly, both / 4);
}

TEST_F(MaxEntOnData, SettlingByBoundsGivesTheSearchsResultAndOnTheRunsProblemItsBits) {
  // The whole search with the signs settled by bounds or by the candidates' rows: within the
  // search's tolerances always (a step the bounds leave in doubt goes the general way, which
  // agrees to round-off), and on the Run's problem (two species, 60 scans of 400 radii, 200 grid
  // points over 0.5-15 S, P = 0.68), where every step is decided alike, with the same bits.
  for (float P : {0.95f, 0.68f}) {
    SCOPED_TRACE(P);
    ExpectTheSameSearch(P, nu, [](bool rows) { SetMaxEntSettledByRows(rows); });
  }
  distribtest::ReleaseDistribution();
  ASSERT_TRUE(synthetic::BuildCsNormalEquations(synthetic::TwoSpeciesSettings(7, 60, 400), 200, 0.5f, 15));
  const int n = nMCDGridPoints;
  const float dof = ContiDegreesOfFreedom();
  xRegConfidenceLevel = 0.68f;
  RegularizeMaxEnt(dof);
  const auto byBounds = X(n);
  const double ratio = xContiSSR / xChi2Unregularized;
  const int steps = nMaxEntNewtonSteps, settled = MaxEntSettledSteps();
  SetMaxEntSettledByRows(true);
  RegularizeMaxEnt(dof);
  SetMaxEntSettledByRows(false);
  EXPECT_GT(settled, steps / 2);
  EXPECT_EQ(nMaxEntNewtonSteps, steps);
  EXPECT_EQ(MaxEntSettledSteps(), settled);
  EXPECT_EQ(X(n), byBounds);
  EXPECT_EQ(xContiSSR / xChi2Unregularized, ratio);
  EXPECT_TRUE(MeetsConfidenceLevel(ratio, 0.68f, dof));
}

TEST_F(MaxEntOnData, FourLaneSumsGiveTheReferenceSearchsResultWithinItsTolerances) {
  // The factorizations and solves sum four lanes at a time with fused multiply-adds where the
  // processor has them (the factorizations eight lanes and by group panels where it has 512-bit
  // registers), otherwise in the reference order.  Only round-off differs, so a single step
  // agrees to round-off and a whole search reaches the same distribution within the tolerances it
  // works to: the chi-square ratio within the root tolerance 0.001 (R - 1), each element within
  // 1e-5 of the peak (the relative change of Q at which the Newton iteration stops is 1e-6 or less).
  // The grid sizes 60 and 59 give an even and an odd number of rows to the factorization.
  struct Case {
    float P;
    int n;
    bool prior;
  } cases[] = {{0.95f, 60, false}, {0.68f, 60, false}, {0.68f, 59, false}, {0.95f, 60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.P << " n " << c.n << (c.prior ? " prior" : ""));
    distribtest::ReleaseDistribution();
    ASSERT_TRUE(synthetic::BuildCsNormalEquations(synthetic::TwoSpeciesSettings(7, 30, 200), c.n, 1, 12));
    const int n = nMCDGridPoints;
    for (int i = 1; i <= n; ++i) pMCDPrior[i] = 0.01 * (1 + 0.5 * std::sin(0.2 * i));
    bUsePriorProbabilities = c.prior;
    xRegConfidenceLevel = c.P;
    const float dof = ContiDegreesOfFreedom();
    // Single steps: from the unregularized solution at a small alpha, where the positivity control
    // takes most elements out, and from a flat distribution at the first trial's alpha, where the
    // curvature is not dominated by its diagonal and every element stays in.
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    double M = 0;
    for (int i = 1; i <= n; ++i) M += pMCDSolution[i];
    float trace = 0;
    for (int i = 1; i <= n; ++i) trace += static_cast<float>(ppNeqMatrix[i][i]);
    const double s = trace / (6.0 * n - 12);
    std::vector<double> atFloor(n + 1), flat(n + 1, M / n);
    for (int i = 1; i <= n; ++i) atFloor[i] = pMCDSolution[i] == 0 ? 1e-14 : pMCDSolution[i];
    for (auto [start, alpha] : {std::pair{&atFloor, 1e-10 * s}, std::pair{&flat, 1e-4 * s}}) {
      std::vector<double> wide(n + 1), reference(n + 1);
      std::copy(start->begin(), start->end(), pMCDSolution);
      MaxEntStepDirection(alpha, 0.001, false, wide.data());
      EXPECT_EQ(MaxEntDenseSolves(), 0);  // the factorization held, so it is what is compared
      SetMaxEntReferenceKernels(true);
      MaxEntStepDirection(alpha, 0.001, false, reference.data());
      EXPECT_EQ(MaxEntDenseSolves(), 0);
      SetMaxEntReferenceKernels(false);
      double scale = 0;
      for (int i = 1; i <= n; ++i) scale = std::max(scale, std::fabs(reference[i]));
      ASSERT_GT(scale, 0.0);
      for (int i = 1; i <= n; ++i) EXPECT_NEAR(wide[i], reference[i], 1e-9 * scale) << i;
    }
    // The whole search, with the tiles in eight lanes where the processor has them and in four.
    ExpectTheSameSearch(c.P, dof, SetMaxEntReferenceKernels);
    SetMaxEntEightLanes(false);
    ExpectTheSameSearch(c.P, dof, SetMaxEntReferenceKernels);
    SetMaxEntEightLanes(true);
  }
}

TEST_F(MaxEntOnData, EveryThreadCountAndTileShapeGivesTheSameBits) {
  // The dense kernels of a step share their loops over the program's thread count, and every
  // element is summed in one order whichever thread computes it and whatever the shape of the
  // tiles (four rows where the processor has the registers for them, two elsewhere), however the
  // panels take D's elements and whatever registers the dot products run in, so 1, 3 and 8
  // threads, both shapes and both ways of loading give the same bits, and so do the small
  // factorizations on the calling thread alone or shared over the threads: for one step from the
  // unregularized solution at a small alpha (the elements at the floor are coupled and most of them are taken
  // out, more than the batches of removals hold) and for the whole search.  130 grid points take several
  // blocks of the factorization, 320 more; both share each evaluation's elements among the threads.
  const int savedThreads = nThreads;
  const std::uint8_t savedMulti = bMultiThreading;
  bMultiThreading = 1;
  SetMaxEntThreadsFollowLoad(false);  // every thread count, however busy the machine
  for (int points : {130, 320}) {
    SCOPED_TRACE(testing::Message() << points << " grid points");
    distribtest::ReleaseDistribution();
    ASSERT_TRUE(
        synthetic::BuildCsNormalEquations(synthetic::TwoSpeciesSettings(7, 30, 200), points, 0.5f, 15));
    const int n = nMCDGridPoints;
    const float dof = ContiDegreesOfFreedom();
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    std::vector<double> atFloor(n + 1);
    for (int i = 1; i <= n; ++i) atFloor[i] = pMCDSolution[i] == 0 ? 1e-14 : pMCDSolution[i];
    float trace = 0;
    for (int i = 1; i <= n; ++i) trace += static_cast<float>(ppNeqMatrix[i][i]);
    const double alpha = 1e-10 * trace / (6.0 * n - 12);
    xRegConfidenceLevel = 0.95f;
    std::vector<std::vector<double>> steps, results;
    for (bool eightLanes : {true, false})
      for (int threads : {1, 3, 8})
        for (bool twoRows : {false, true}) {
          // The runs of elements loaded side by side and the dot products in the widest registers,
          // or gathered one by one and in 256-bit registers.
          const bool plain = twoRows && threads == 3;
          // Every factorization over the threads, also those small enough to run on one.
          const bool allShared = !twoRows && threads == 8;
          SCOPED_TRACE(testing::Message()
                       << threads << " threads, tiles of " << (twoRows ? 2 : 4) << " rows, "
                       << (eightLanes ? 8 : 4) << " lanes" << (plain ? ", plain loads" : "")
                       << (allShared ? ", every factorization shared" : ""));
          nThreads = threads;
          SetMaxEntTwoRowTiles(twoRows);
          SetMaxEntEightLanes(eightLanes);
          SetMaxEntPlainLoads(plain);
          SetMaxEntThreadedFactorFrom(allShared ? 1 : 0);
          std::copy(atFloor.begin(), atFloor.end(), pMCDSolution);
          std::vector<double> delta(n + 1);
          MaxEntStepDirection(alpha, 0.001, false, delta.data());
          EXPECT_EQ(MaxEntDenseSolves(), 0);  // the step's factorization and its updates did the work
          steps.push_back(delta);
          RegularizeMaxEnt(dof);
          EXPECT_TRUE(MeetsConfidenceLevel(xContiSSR / xChi2Unregularized, 0.95f, dof));
          results.push_back(X(n));
        }
    SetMaxEntTwoRowTiles(false);
    SetMaxEntEightLanes(true);
    SetMaxEntPlainLoads(false);
    SetMaxEntThreadedFactorFrom(0);
    int out = 0;
    for (int i = 1; i <= n; ++i) out += steps[0][i] == 0 && atFloor[i] <= 1e-14;
    EXPECT_GT(out, 40);
    // The same bits within each lane count (where the processor has only four, both runs take
    // four); between the two, the step agrees to round-off.
    const std::size_t perLanes = steps.size() / 2;
    double scale = 0;
    for (int i = 1; i <= n; ++i) scale = std::max(scale, std::fabs(steps[0][i]));
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const std::size_t first = k / perLanes * perLanes;
      EXPECT_EQ(steps[k], steps[first]) << k;
      EXPECT_EQ(results[k], results[first]) << k;
      for (int i = 1; i <= n; ++i) EXPECT_NEAR(steps[k][i], steps[0][i], 1e-9 * scale) << k << " " << i;
    }
  }
  nThreads = savedThreads;
  bMultiThreading = savedMulti;
  SetMaxEntThreadsFollowLoad(true);
}

TEST_F(MaxEnt, ACurvatureThatIsNotPositiveDefiniteFallsBackToTheDenseSolverOnEveryThreadCount) {
  // A coupling larger than its two diagonals allow makes D indefinite: the factorization fails at
  // the later element of the pair, in the first of its blocks or in the last.  The threaded
  // factorization must give up there as the unthreaded one does (not wait for rows that will never
  // come, nor keep a factor that is wrong), so the step comes from the dense solver, the same bits
  // on every thread count and as the literal procedure's.
  const int n = 150;
  const int savedThreads = nThreads;
  const std::uint8_t savedMulti = bMultiThreading;
  bMultiThreading = 1;
  SetMaxEntThreadsFollowLoad(false);  // every thread count, however busy the machine
  for (auto [p, q] : {std::pair{3, 5}, std::pair{70, 71}, std::pair{140, 147}}) {
    SCOPED_TRACE(q);
    distribtest::ReleaseDistribution();
    RandomSystem(n, 90);
    const double coupling = 2 * std::sqrt(ppNeqMatrix[p][p] * ppNeqMatrix[q][q]);
    ppNeqMatrix[p][q] = ppNeqMatrix[q][p] = coupling;
    std::vector<std::vector<double>> steps;
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(threads);
      nThreads = threads;
      for (int i = 1; i <= n; ++i) pMCDSolution[i] = 1;
      std::vector<double> delta(n + 1, -1);
      MaxEntStepDirection(1e-6, 0.001, false, delta.data());
      EXPECT_GE(MaxEntDenseSolves(), 1);
      steps.push_back(delta);
    }
    nThreads = 8;
    for (int i = 1; i <= n; ++i) pMCDSolution[i] = 1;
    std::vector<double> literal(n + 1, -1);
    MaxEntStepDirection(1e-6, 0.001, true, literal.data());
    for (std::size_t k = 1; k < steps.size(); ++k) EXPECT_EQ(steps[k], steps[0]) << k;
    EXPECT_EQ(literal, steps[0]);
    EXPECT_TRUE(std::all_of(steps[0].begin() + 1, steps[0].end(), [](double d) { return std::isfinite(d); }));
  }
  nThreads = savedThreads;
  bMultiThreading = savedMulti;
  SetMaxEntThreadsFollowLoad(true);
}

TEST_F(MaxEnt, CandidatesCoupledEnoughToTurnASignAreTakenOutAsTheLiteralProcedureDoes) {
  // Four free elements and two at the floor, 5 and 6, coupled by -0.9 with the curvature h / x of
  // each candidate about equal to its A_ii.  Alone, element 5 would move up (beta_5 > 0), but with
  // element 6 moving down it moves down too, so the literal procedure takes out 5 and then 6.
  // Settling the signs by the Schur diagonals alone would keep 5: the coupling must send such a
  // step the general way.  With the coupling at -0.001 the signs are settled, and agree.
  const int n = 6;
  for (double coupling : {-0.9, -0.001}) {
    SCOPED_TRACE(coupling);
    distribtest::ReleaseDistribution();
    ASSERT_TRUE(AllocNormalEquations(n, 1, 1));
    nMCDGridPoints = nMCDRegPoints = n;
    bMaxEntSuppressBaseline = 0;
    const double x[] = {0, 1, 1, 1, 1, 1e-14, 1e-14};
    const double beta[] = {0, 0.3, -0.2, 0.1, 0.4, 0.1, -1};
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j)
        ppNeqMatrix[i][j] = i == j ? (i <= 4 ? 2 : 1) : (i <= 4 && j <= 4 ? 0.1 : 0);
      pMCDSolution[i] = x[i];
    }
    ppNeqMatrix[5][6] = ppNeqMatrix[6][5] = coupling;
    // b = beta + A x (the entropy's part of the gradient is below 1e-11 at this alpha).
    for (int i = 1; i <= n; ++i) {
      pNeqRhs[i] = beta[i];
      for (int j = 1; j <= n; ++j) pNeqRhs[i] += ppNeqMatrix[i][j] * x[j];
    }
    xSumSqData = 100;
    const double alpha = 2e-14;  // h / x = 1 at the floor
    std::vector<double> fast(n + 1), literal(n + 1);
    MaxEntStepDirection(alpha, 0.001, false, fast.data());
    const int settled = MaxEntSettledSteps();
    MaxEntStepDirection(alpha, 0.001, true, literal.data());
    EXPECT_EQ(settled, coupling == -0.001 ? 1 : 0);
    if (coupling == -0.001)
      EXPECT_GT(literal[5], 0.0);
    else
      EXPECT_EQ(literal[5], 0.0);
    EXPECT_EQ(literal[6], 0.0);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(fast[i], literal[i], 1e-12) << i;
  }
}

TEST_F(MaxEntOnData, MaximumEntropyAndTikhonovFindTheSamePeaks) {
  xRegConfidenceLevel = 0.95f;
  RegularizeMaxEnt(nu);
  const auto maxent = X(nMCDGridPoints);
  RegularizeTikhonov(nu);
  const auto tikhonov = X(nMCDGridPoints);
  for (auto [from, to] : {std::pair<float, float>{2.5f, 5.5f}, {6.5f, 9.5f}}) {
    const int a = Peak(maxent, from, to), b = Peak(tikhonov, from, to);
    EXPECT_LE(std::abs(a - b), 1) << pMCDGrid[a] << " " << pMCDGrid[b];
  }
}

TEST_F(MaxEntOnData, AFirstTrialWithinTheToleranceReturnsAtOnce) {
  // The first trial (alpha = 1e-4 s) raises chi^2 by d; with yy lowered so that chi^2(x0) = 100 d
  // its ratio is 1.01, which is then asked for as P > 1.
  BuildRegularizedMatrix(0);
  ASSERT_EQ(NNLS(), kNeqNnlsOk);
  const std::vector<double> x0 = X(nMCDGridPoints);
  const double chi2 = NormalEquationsChi2();
  float trace = 0;
  for (int i = 1; i <= nMCDGridPoints; ++i) trace += static_cast<float>(ppNeqMatrix[i][i]);
  const double alpha = 1e-4 * (trace / (6.0 * nMCDGridPoints - 12));
  MaxEntMinimizeAtAlpha(alpha, 1e-6);
  const double d = NormalEquationsChi2() - chi2;
  ASSERT_GT(d, 0.0);
  xSumSqData += 100 * d - chi2;
  std::copy(x0.begin(), x0.end(), pMCDSolution);
  MaxEntMinimizeAtAlpha(alpha, 1e-6);
  xRegConfidenceLevel = static_cast<float>(NormalEquationsChi2() / (100 * d));
  ASSERT_NEAR(xRegConfidenceLevel, 1.01, 1e-4);
  SerialFitRun().bSerialFitRunning = 1;  // no P > 1 box
  RegularizeMaxEnt(nu);
  EXPECT_EQ(nMaxEntAlphaTrials, 1);
}

TEST_F(MaxEntOnData, ATooLongSearchIsReportedAndKeepsItsLastDistribution) {
  xRegConfidenceLevel = 0.95f;
  SetMaxEntIterationLimit(1);
  for (Mode mode : {kAlone, kBatch, kMonteCarlo}) {
    SCOPED_TRACE(mode);
    EnterMode(mode);
    RegularizeMaxEnt(nu);
    EXPECT_EQ(host.countContaining("too many iterations finding root"), mode == kAlone ? 1 : 0);
    EXPECT_EQ(host.asked().size(), mode == kAlone ? 1u : 0u);
    EXPECT_EQ(SerialFitRun().nSerialFitError, mode == kBatch ? 8 : 0);
    EXPECT_EQ(nMCRegularizationFailures, mode == kMonteCarlo ? 1 : 0);
    EXPECT_EQ(xContiSSR, NormalEquationsChi2());
    EXPECT_EQ(nMaxEntAlphaTrials, 2);  // the first and one step of the search
  }
}

TEST_F(MaxEnt, AKeyPressEndsTheSearchAtItsNextWorseStepAndNeverReachesTheCaller) {
  // Aiming at the ratio 2 the search overshoots the root on its way (a worse step) and recovers:
  // without a key it ends normally; a key pressed before ends it at that worse step.
  bInfoWizardMessages = 0;
  xRegConfidenceLevel = 2.0f;
  SerialFitRun().bSerialFitRunning = 1;  // no P > 1 box
  RandomSystem(12, 5);
  RegularizeMaxEnt(1000);
  EXPECT_EQ(SerialFitRun().nSerialFitError, 0);
  EXPECT_NEAR(xContiSSR / xChi2Unregularized, 2.0, 0.001);
  const int fullTrials = nMaxEntAlphaTrials;
  for (std::uint8_t batch : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(batch));
    host.clear();
    SerialFitRun().bSerialFitRunning = batch;
    SerialFitRun().nSerialFitError = 0;
    platform::NotePolledKey('A', 'a');
    RegularizeMaxEnt(1000);
    EXPECT_EQ(bStopRequest.load(), 0);
    EXPECT_LT(nMaxEntAlphaTrials, fullTrials);
    if (batch) {
      EXPECT_TRUE(host.asked().empty());
      EXPECT_EQ(SerialFitRun().nSerialFitError, 6);
    } else {
      ASSERT_EQ(host.countContaining("caught in local minimum or user interrupt at P = "), 1);
      EXPECT_EQ(host.asked().back().caption, "ATTENTION");
    }
    EXPECT_EQ(xContiSSR, NormalEquationsChi2());  // the best distribution is in x
  }
  SerialFitRun().bSerialFitRunning = 0;
}

TEST_F(MaxEnt, AFirstValueThatStopsShortOfItsMinimumDoesNotEndTheSearch) {
  // 4 S and 8 S on 40 scans of 443 radii, 9.93 units each, noise 0.0035, seeded; a c(s) of 144
  // points over 0-13.3 S with f/f0 1.59, TI and RI noise; P = 0.51, just above where the F test
  // allows any regularization.  The damped Newton iteration of the first alpha, started at the
  // unregularized solution, ends at rejected steps almost where it started: the ratio looks like
  // that of no regularization (P 0.50), though at that alpha it is well above the target.  The
  // search climbs from there; every step away from that first value, however short, is worse
  // than it.  That is no local minimum: the first point evaluated afresh from its own
  // distribution gives the value of its alpha, and the search goes on from it to the ratio of
  // the F test at P (truth: the F statistics of the stated degrees of freedom; tolerance 0.005
  // in P, the search's own stopping rule).  No box, no batch error.
  const double scale = 19.8642;
  synthetic::Settings settings = synthetic::TwoSpeciesFf0Settings(40, 200, 443, 624);
  settings.sigma *= scale * 0.0349926;
  for (synthetic::Species& species : settings.species) species.loading *= scale;
  ASSERT_TRUE(synthetic::BuildCsNormalEquations(settings, 144, 0.0f, 13.3081f, 1.58945f));
  const float nu = ContiDegreesOfFreedom();
  bInfoWizardMessages = 0;
  xRegConfidenceLevel = 0.51f;
  for (Mode mode : {kAlone, kBatch}) {
    SCOPED_TRACE(mode);
    EnterMode(mode);
    RegularizeMaxEnt(nu);
    EXPECT_TRUE(host.asked().empty()) << host.asked().front().text;
    EXPECT_EQ(SerialFitRun().nSerialFitError, 0);
    EXPECT_EQ(xContiSSR, NormalEquationsChi2());
    const double ratio = xContiSSR / xChi2Unregularized;
    EXPECT_NEAR(1 - FProbability(ratio, nu, nu), 0.51, 0.005) << ratio;
  }
}

TEST_F(MaxEntOnData, AStopDuringMonteCarloRunsStaysForTheirLoopAndNothingIsDrawn) {
  RecordingView view;
  xRegConfidenceLevel = 0.95f;
  bMonteCarloRunning = 1;
  bStopRequest = 1;
  RegularizeMaxEnt(nu);
  EXPECT_EQ(bStopRequest.load(), 1);
  EXPECT_TRUE(view.texts.empty());
  bStopRequest = 0;
}

TEST_F(MaxEnt, NoRegularizationOutsideItsRangeAndTheMessageOnlyWhereItBelongs) {
  struct Case {
    const char* name;
    float P;
    int n;
    std::uint8_t* mode;
    std::uint8_t info;
    bool message;
  } cases[] = {
      {"P = 0.3", 0.3f, 12, nullptr, 1, true},
      {"P = 1", 1.0f, 12, nullptr, 1, true},
      {"n = 3", 0.95f, 3, nullptr, 1, true},
      {"info messages off", 0.3f, 12, nullptr, 0, false},
      {"inside a fit", 0.3f, 12, &bInContiSimplex, 1, false},
      {"batch fit", 0.3f, 12, &SerialFitRun().bSerialFitRunning, 1, false},
      {"Monte-Carlo", 0.3f, 12, &bMonteCarloRunning, 1, false},
      {"a fit's search evaluation", 0.95f, 12, &bInContiSimplex, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    distribtest::ReleaseDistribution();
    host.clear();
    RandomSystem(c.n, 3);
    xRegConfidenceLevel = c.P;
    bInfoWizardMessages = c.info;
    if (c.mode) *c.mode = 1;
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    const auto x0 = X(c.n);
    const double chi2 = NormalEquationsChi2();
    RegularizeMaxEnt(1000);
    EXPECT_EQ(X(c.n), x0);
    EXPECT_EQ(xContiSSR, chi2);
    EXPECT_EQ(host.countContaining("no regularization:  either P < 0.5, P = 1, or to low resolution"),
              c.message);
    if (c.mode) *c.mode = 0;
  }
}

TEST_F(MaxEnt, TheFinalEvaluationOfAContinuousFitAndMonteCarloReplicatesAreRegularized) {
  bInfoWizardMessages = 0;
  xRegConfidenceLevel = 0.95f;
  struct Case {
    const char* name;
    std::uint8_t* also;
  } cases[] = {{"final evaluation", &bContiFitFinalRun}, {"Monte-Carlo replicate", &bMonteCarloRunning}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    distribtest::ReleaseDistribution();
    host.clear();
    RandomSystem(12, 5);
    bInContiSimplex = *c.also = 1;
    RegularizeMaxEnt(1000);
    bInContiSimplex = *c.also = 0;
    EXPECT_GT(xContiSSR, 1.05 * xChi2Unregularized);
    EXPECT_TRUE(MeetsConfidenceLevel(xContiSSR / xChi2Unregularized, 0.95f, 1000));
    EXPECT_TRUE(host.asked().empty());
  }
}

TEST_F(MaxEnt, ARatioAboveOneIsTakenAsTheTarget) {
  for (std::uint8_t batch : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(batch));
    distribtest::ReleaseDistribution();
    host.clear();
    RecordingView view;
    RandomSystem(12, 5);
    xRegConfidenceLevel = 1.05f;
    SerialFitRun().bSerialFitRunning = batch;
    RegularizeMaxEnt(1000);
    SerialFitRun().bSerialFitRunning = 0;
    EXPECT_NEAR(xContiSSR / xChi2Unregularized, 1.05, 0.001 * 0.05);
    EXPECT_EQ(host.countContaining("P > 1 => interpreting P value as chi-square ratio"), batch ? 0 : 1);
    EXPECT_EQ(host.asked().size(), batch ? 0u : 1u);
    // After the first text, the form with the chi^2 ratio reached.
    const std::string ratio = "Regularization:  entropy = %f, alpha=%e, P = %f, F = %f (please wait...)";
    ASSERT_GT(view.texts.size(), 1u);
    for (std::size_t k = 1; k < view.texts.size(); ++k)
      EXPECT_TRUE(PrintedBy(view.texts[k].text, ratio)) << view.texts[k].text;
  }
}

TEST_F(MaxEnt, TheDiscreteComponentCarriesNoEntropyAndTheBaselineOptionReachesOnlyElementOne) {
  RandomSystem(10, 8);
  BuildRegularizedMatrix(0);
  ASSERT_EQ(NNLS(), kNeqNnlsOk);
  const auto x0 = X(10);
  std::vector<double> x(11);
  for (int i = 1; i <= 10; ++i) x[i] = 0.1 + 0.01 * i;
  double M = 0;
  for (int i = 1; i <= 10; ++i) M += x0[i];
  const double alpha = 2.0;
  // Without a discrete component and with the baseline option, element 1 is measured against a
  // thousandth of the reference M.
  bMaxEntSuppressBaseline = 1;
  std::copy(x0.begin(), x0.end(), pMCDSolution);
  MaxEntMinimizeAtAlpha(alpha, 1e-6);
  double expected = Chi2Of(x) + alpha * x[1] * std::log(x[1] / (0.001 * M));
  for (int i = 2; i <= 10; ++i) expected += alpha * x[i] * std::log(x[i] / M);
  EXPECT_NEAR(MaxEntObjective(alpha, x.data(), nullptr), expected, 1e-10 * std::fabs(expected));
  // With a prior, against a thousandth of m_1: x ln(x/(0.001 m)) + 0.001 m - x.
  std::vector<double> prior(11, 0.2);
  bUsePriorProbabilities = 1;
  pMCDPrior = prior.data();
  std::copy(x0.begin(), x0.end(), pMCDSolution);
  MaxEntMinimizeAtAlpha(alpha, 1e-6);
  expected = Chi2Of(x) + alpha * (x[1] * std::log(x[1] / 0.0002) + 0.0002 - x[1]);
  for (int i = 2; i <= 10; ++i) expected += alpha * (x[i] * std::log(x[i] / 0.2) + 0.2 - x[i]);
  EXPECT_NEAR(MaxEntObjective(alpha, x.data(), nullptr), expected, 1e-10 * std::fabs(expected));
  // The prior switched on without a prior array: the flat reference.
  pMCDPrior = nullptr;
  bMaxEntSuppressBaseline = 0;
  std::copy(x0.begin(), x0.end(), pMCDSolution);
  MaxEntMinimizeAtAlpha(alpha, 1e-6);
  expected = Chi2Of(x);
  for (int i = 1; i <= 10; ++i) expected += alpha * x[i] * std::log(x[i] / M);
  EXPECT_NEAR(MaxEntObjective(alpha, x.data(), nullptr), expected, 1e-10 * std::fabs(expected));
  bUsePriorProbabilities = 0;
  // In the discrete-component models element 1 has no entropy, and the option changes nothing.
  struct Model {
    const char* name;
    std::uint8_t* flag;
  } models[] = {{"ls-g*(s) + discrete", &bLsGStarPlusDiscrete},
                {"c(s) + discrete", &bCsPlusDiscrete},
                {"c(s) + discrete with D", &bCsPlusDiscreteD},
                {"c(s) + non-ideal discrete", &bCsPlusNonidealDiscrete},
                {"c(s) with M(s) table", &bCsWithMsTable}};
  for (const Model& model : models) {
    SCOPED_TRACE(model.name);
    *model.flag = 1;
    std::vector<double> solutions[2];
    for (std::uint8_t suppress : {0, 1}) {
      bMaxEntSuppressBaseline = suppress;
      std::copy(x0.begin(), x0.end(), pMCDSolution);
      MaxEntMinimizeAtAlpha(alpha, 1e-6);
      expected = Chi2Of(x);
      for (int i = 2; i <= 10; ++i) expected += alpha * x[i] * std::log(x[i] / (M - x0[1]));
      EXPECT_NEAR(MaxEntObjective(alpha, x.data(), nullptr), expected, 1e-10 * std::fabs(expected));
      solutions[suppress] = X(10);
      // Without entropy the amplitude of the discrete component is where chi^2 alone is stationary.
      double r1 = pNeqRhs[1];
      for (int j = 1; j <= 10; ++j) r1 -= ppNeqMatrix[1][j] * pMCDSolution[j];
      EXPECT_NEAR(r1, 0.0, 1e-6 * std::fabs(pNeqRhs[1]));
    }
    EXPECT_EQ(solutions[0], solutions[1]);
    *model.flag = 0;
  }
}

TEST_F(MaxEnt, AnObjectiveThatStaysFlatIsReportedWithTheBestDistribution) {
  // The prior equals the unregularized solution: no alpha moves it, the ratio stays 1.
  const int n = 8;
  ASSERT_TRUE(AllocNormalEquations(n, 1, 1));
  nMCDGridPoints = nMCDRegPoints = n;
  std::vector<double> prior(n + 1);
  xSumSqData = 1;
  for (int i = 1; i <= n; ++i) {
    prior[i] = 0.25 * i;
    ppNeqMatrix[i][i] = 4;
    pNeqRhs[i] = 4 * prior[i];
    xSumSqData += 4 * prior[i] * prior[i];
  }
  bUsePriorProbabilities = 1;
  pMCDPrior = prior.data();
  bMaxEntSuppressBaseline = 0;
  xRegConfidenceLevel = 0.95f;
  for (Mode mode : {kAlone, kBatch, kMonteCarlo}) {
    SCOPED_TRACE(mode);
    EnterMode(mode);
    RegularizeMaxEnt(1000);
    EXPECT_EQ(host.countContaining("problem with regularization, caught at P = "), mode == kAlone ? 1 : 0);
    EXPECT_EQ(SerialFitRun().nSerialFitError, mode == kBatch ? 6 : 0);
    EXPECT_EQ(nMCRegularizationFailures, mode == kMonteCarlo ? 1 : 0);
    EXPECT_EQ(nMaxEntAlphaTrials, 1 + 1 + 102);  // the first, the first step, 102 while flat
    for (int i = 1; i <= n; ++i) EXPECT_EQ(pMCDSolution[i], prior[i]);
  }
  pMCDPrior = nullptr;
}

TEST_F(MaxEnt, FailuresBeforeTheSearch) {
  // All-zero unregularized solution: nothing to regularize, no message.
  RandomSystem(10, 2);
  for (int i = 1; i <= 10; ++i) pNeqRhs[i] = -1;
  xRegConfidenceLevel = 0.95f;
  RegularizeMaxEnt(1000);
  EXPECT_TRUE(host.asked().empty());
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(pMCDSolution[i], 0.0);
  // Fewer data values than elements, whether P asks for an F test or gives the ratio itself.
  for (float P : {0.95f, 1.05f}) {
    SCOPED_TRACE(P);
    distribtest::ReleaseDistribution();
    host.clear();
    RandomSystem(10, 2);
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    const auto x0 = X(10);
    const double chi2 = Chi2Of(x0);
    xRegConfidenceLevel = P;
    RegularizeMaxEnt(-4);
    EXPECT_EQ(X(10), x0);
    EXPECT_NEAR(xContiSSR, chi2, 1e-12 * chi2);
    EXPECT_EQ(host.countContaining("fewer data values than distribution points"), 1);
    EXPECT_EQ(host.asked().size(), 1u);
  }
  // NNLS fails on x0: the solution is zero, and so is its share of chi^2.
  host.clear();
  xRegConfidenceLevel = 0.95f;
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 10; ++j) ppNeqMatrix[i][j] = i == j ? 1.0 : -2.0;
  for (int i = 1; i <= 10; ++i) pNeqRhs[i] = 1;
  xContiSSR = -1;
  RegularizeMaxEnt(1000);
  EXPECT_EQ(host.countContaining("matrix not positive definite in NNLS"), 1);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(pMCDSolution[i], 0.0);
  EXPECT_EQ(xContiSSR, xSumSqData);
}

}  // namespace
