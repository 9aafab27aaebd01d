// Confidence limits of s and D on seeded synthetic data of one species (5 S, 6e-7 cm^2/s, 0.8 OD,
// noise 0.005 OD), fitted first: the interval holds the true value, and its width is the one that
// the noise predicts through the curvature of the sum of squares.
//
// The independent prediction: near the best fit the sum of squares over N points grows as
// SSR(x) = SSR_min + (x - x_best)^2 / [(J^T J)^-1]_xx with the other parameters refitted, J the
// derivatives of the signal by s, D and loading (here by finite differences of the solver object's
// solutions, not of the evaluation under test).  The search ends where N rmsd^2 reaches N c^2, so
// the half width is sqrt(N (c^2 - rmsd_min^2) [(J^T J)^-1]_xx).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/error_surfaces.h"
#include "fit/fit_driver.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/rmsd.h"
#include "numerics/random.h"
#include "scandata/globals.h"
#include "tests/fit/evaluation_fixture.h"

namespace fittest {
namespace {

class ConfidencePhysics : public EvaluationTest {
 protected:
  void SetUp() override {
    EvaluationTest::SetUp();
    MakeAndInstall(st_);
    SetComponent(1, 5.2f, 6.5f, 0.8f);  // the fit starts off the truth
    bConcentrationsByNNLS = 1;          // the loading is solved with each evaluation
    bSaveBestParamsDuringFit = 0;
    xFitTolerance = 0.001f;
    SeedGasdev(11);
    pbFitS[1] = pbFitMorD[1] = 1;
    CopyParamsToFitVector();
    ASSERT_TRUE(FitDiscreteModel());
    best_ = xRmsd;
    n_ = static_cast<long>(FitRun().xNFitPoints);
  }
  void TearDown() override {
    bSaveBestParamsDuringFit = 1;
    EvaluationTest::TearDown();
  }

  // [(J^T J)^-1] of s (k = 0) or D (k = 1) at the fitted species, J by central differences.
  double InverseCurvature(int k) const {
    const double s = pS[1], D = pMorD[1] * 1e-7, c = pConc[1];
    const double hs = 1e-3 * s, hD = 1e-3 * D;
    auto signal = [&](double ss, double dd) { return synthetic::SpeciesSignal(st_, {ss, dd, c}); };
    const auto sp = signal(s + hs, D), sm = signal(s - hs, D), dp = signal(s, D + hD), dm = signal(s, D - hD);
    const auto base = signal(s, D);
    double a[3][3] = {};
    for (size_t j = 0; j < base.size(); ++j)
      for (size_t i = 0; i < base[j].size(); ++i) {
        const double g[3] = {(sp[j][i] - sm[j][i]) / (2 * hs), (dp[j][i] - dm[j][i]) / (2 * hD),
                             base[j][i] / c};
        for (int u = 0; u < 3; ++u)
          for (int v = 0; v < 3; ++v) a[u][v] += g[u] * g[v];
      }
    // Element (k, k) of the inverse: the cofactor over the determinant.
    const int u = (k + 1) % 3, v = (k + 2) % 3;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    return (a[u][u] * a[v][v] - a[u][v] * a[v][u]) / det;
  }

  synthetic::Settings st_ = synthetic::SingleSpeciesSettings();
  float best_ = 0;
  long n_ = 0;
};

TEST_F(ConfidencePhysics, TheIntervalsHoldTheTruthWithTheWidthTheNoisePredicts) {
  ASSERT_NEAR(best_, 0.005f, 0.0003f) << "the fit leaves the noise";
  const float c = CriticalRmsd(best_, 0.683f, n_);
  ASSERT_GT(c, best_);
  struct Case {
    const char* name;
    bool s;
    float h, truth;
    int k;        // row of the curvature
    double unit;  // of the held value in the curvature's units
    float near;   // relative distance of both limits from the truth: s is the sharper of the two
  };
  const Case cases[] = {{"s", true, 0.01f, 5.0f, 0, 1.0, 0.02f}, {"D", false, 0.01f, 6.0f, 1, 1e-7, 0.05f}};
  const std::vector<float> vector(pFitParams + 1, pFitParams + nFitParams + 1);
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    std::copy(vector.begin(), vector.end(), pFitParams + 1);
    CopyFitVectorToParams();
    pbFitS[1] = pbFitMorD[1] = 1;
    pbFitParams[5] = pbFitParams[1] = 1;
    const float v = pFitParams[cs.s ? 5 : 1];
    const double predicted =
        std::sqrt(n_ * (double(c) * c - double(best_) * best_) * InverseCurvature(cs.k)) / cs.unit;
    float lower = 0, upper = 0;
    const ConfidenceSearch r =
        cs.s ? ConfidenceLimitsS(cs.h, c, &lower, &upper) : ConfidenceLimitsM(cs.h, c, &lower, &upper);
    ASSERT_EQ(r.upper, LimitSearchEnd::kFound);
    ASSERT_EQ(r.lower, LimitSearchEnd::kFound);
    EXPECT_LT(lower, cs.truth);
    EXPECT_GT(upper, cs.truth);
    EXPECT_LT(lower, v);
    EXPECT_GT(upper, v);
    EXPECT_NEAR(lower, cs.truth, cs.near * cs.truth);
    EXPECT_NEAR(upper, cs.truth, cs.near * cs.truth);
    // The refits reach the rmsd to the simplex's ftol of 0.0005 of ~0.7 % excess rmsd: about 7 % in
    // the excess sum of squares, 4 % in the width; 15 % leaves room for the curvature's
    // linearization.
    EXPECT_NEAR((upper - lower) / 2, predicted, 0.15 * predicted);
    EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + 6),
              std::vector<float>(vector.begin(), vector.begin() + 5))
        << "the fit vector is given back";
    EXPECT_EQ(pbFitParams[cs.s ? 5 : 1], 0);
    EXPECT_EQ(cs.s ? pbFitS[1] : pbFitMorD[1], 0);
  }
}

}  // namespace
}  // namespace fittest
