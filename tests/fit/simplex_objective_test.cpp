// The objective of the discrete fits (SimplexSim) and the start of their simplex
// (MakeInitialSimplex).  The evaluation is replaced by a scripted one: a straight line whose
// intercept is fit-vector entry 9 and whose slope is entry 5, so that what the objective hands the
// model is visible in the rmsd.

#include "fit/simplex_objective.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "fit/engine_entries.h"
#include "fit/floating_parameters.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "tests/fit/model_state.h"
#include "tests/scandata/scan_set_builder.h"

namespace fittest {
namespace {

class SimplexObjective : public ModelStateTest {
 protected:
  void SetUp() override {
    ModelStateTest::SetUp();
    ClearAllFitFlags();
    keptEntry_ = pfnRunDiscreteSed;
    pfnRunDiscreteSed = [this] {
      ++evaluations_;
      for (int s = 1; s <= nScans; ++s)
        for (int j = 1; j <= pnScanPoints[s]; ++j)
          ppScanFit[s][j] = pFitParams[9] + pFitParams[5] * ppScanRadius[s][j];
    };
    // Data 1 + 2 r on two scans.
    InstallScanSet(
        {LinearScan("a", 100, 20, 6.1f, 0.05f, 1, 2), LinearScan("b", 200, 20, 6.1f, 0.05f, 1, 2)});
    Meniscus = 6.0f;
    Bottom = 7.2f;
    CopyParamsToFitVector();
    MINMENISCUS = 5.95f, MAXMENISCUS = 6.05f, MINBOTTOM = 7.1f, MAXBOTTOM = 7.3f;
    FitRun().xGridMemoMeniscus = FitRun().xGridMemoBottom = 0;
    FitRun().bAbortFit = 0;
    bStopRequest = 0;
  }
  void TearDown() override {
    pfnRunDiscreteSed = keptEntry_;
    FreeLammArrays();
    ResetScanDataGlobals();
    FitRun().bAbortFit = 0;
    bStopRequest = 0;
    FitRun().xGridMemoMeniscus = FitRun().xGridMemoBottom = 0;
    ModelStateTest::TearDown();
  }
  // The packed vector of the current flags and values.
  std::vector<float> Packed() {
    std::vector<float> v(PackFloatingParameters(0, nullptr) + 1);
    PackFloatingParameters(static_cast<int>(v.size()) - 1, v.data());
    return v;
  }
  std::function<void()> keptEntry_;
  int evaluations_ = 0;
};

TEST_F(SimplexObjective, EvaluatesTheModelAtTheVectorAndReturnsItsRmsd) {
  pbFitParams[5] = pbFitParams[9] = 1;
  std::vector<float> v = {0, 2.0f, 1.5f};  // slope 2 (entry 5), intercept 1.5 (entry 9): off by 0.5
  const int counted = FitRun().nFitEvalCount, simulations = FitRun().nSimCount;
  EXPECT_NEAR(SimplexSim(v.data()), 0.5f, 1e-6);
  EXPECT_EQ(evaluations_, 1);
  EXPECT_EQ(FitRun().nFitEvalCount, counted + 1);
  EXPECT_EQ(FitRun().nSimCount, simulations + 1);
  EXPECT_NEAR(xRmsd, 0.5f, 1e-6);
  EXPECT_EQ(FitRun().xNFitPoints, 40.0f);
}

TEST_F(SimplexObjective, AStoppedFitReturnsTheMarkerWithoutSimulating) {
  pbFitParams[9] = 1;
  std::vector<float> v = {0, 3.0f};
  FitRun().bAbortFit = 1;
  EXPECT_EQ(SimplexSim(v.data()), 1e10f);
  EXPECT_EQ(evaluations_, 0);
  EXPECT_NE(pFitParams[9], 3.0f) << "the model is left unchanged";
}

TEST_F(SimplexObjective, AStopRequestDuringAnEvaluationStopsTheFollowingOnes) {
  pbFitParams[9] = 1;
  std::vector<float> v = {0, 1.0f};
  pfnRunDiscreteSed = [this, inner = pfnRunDiscreteSed] {
    inner();
    if (evaluations_ == 2) bStopRequest = 1;
  };
  EXPECT_LT(SimplexSim(v.data()), 1e9f);
  EXPECT_LT(SimplexSim(v.data()), 1e9f) << "the evaluation that saw the stop still returns its rmsd";
  EXPECT_EQ(FitRun().bAbortFit, 1);
  EXPECT_EQ(bStopRequest, 0);
  EXPECT_EQ(SimplexSim(v.data()), 1e10f);
  EXPECT_EQ(evaluations_, 2);
}

TEST_F(SimplexObjective, TheMeniscusIsEvaluatedInsideItsBoundsWhileTheCoordinateKeepsItsValue) {
  pbFitParams[13] = 1;
  for (float m : {6.2f, 5.0f}) {
    std::vector<float> v = {0, m};
    SimplexSim(v.data());
    const float bound = m > 6 ? MAXMENISCUS : MINMENISCUS;
    EXPECT_FLOAT_EQ(Meniscus, bound);
    EXPECT_FLOAT_EQ(pFitParams[13], bound);
    EXPECT_FLOAT_EQ(v[1], m);
  }
}

TEST_F(SimplexObjective, ANegativeBleachRateBecomesZeroInTheCoordinate) {
  const auto keep =
      std::make_tuple(bTemporalSignalChange, bPhotophysicsExp, bFitPhotophysicsRate, xPhotophysicsRate);
  bTemporalSignalChange = bPhotophysicsExp = bFitPhotophysicsRate = 1;
  pbFitParams[9] = 1;
  std::vector<float> v = {0, -0.3f, 1.0f};
  SimplexSim(v.data());
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_EQ(xPhotophysicsRate, 0.0f);
  EXPECT_FLOAT_EQ(pFitParams[9], 1.0f);
  std::tie(bTemporalSignalChange, bPhotophysicsExp, bFitPhotophysicsRate, xPhotophysicsRate) = keep;
}

TEST_F(SimplexObjective, ClampsOfTheFitVectorEntries) {
  struct Case {
    const char* name;
    std::function<void()> model;
    int entry;
    float coordinate, expected;
  };
  const std::vector<Case> cases = {
      {"discrete M", [] {}, 1, -5, 0},
      {"discrete M, equilibrium data", [] { bEquilibriumData = 1; }, 1, -5, -5},
      {"self-association log K", [] { bDiscreteSpecies = 0, bMonomerDimer = 1; }, 3, -5, -5},
      {"self-association M2", [] { bDiscreteSpecies = 0, bMonomerDimer = 1; }, 2, -5, 0},
      {"concentration", [] {}, 10, -1, 0},
      {"non-ideal log ks", [] { bDiscreteSpecies = 0, bNonidealSingle = 1; }, 10, -1, -1},
      {"fourth value", [] {}, 17, -2, 0},
      {"fraction above 1", [] {}, 26, 1.5f, 1},
      {"fraction below 0", [] {}, 30, -0.5f, 0},
      {"species 2 s", [] {}, 28, -3, -3},
      {"zone", [] {}, 23, -0.1f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.model();
    ClearAllFitFlags();
    pbFitParams[c.entry] = 1;
    std::vector<float> v = {0, c.coordinate};
    SimplexSim(v.data());
    EXPECT_FLOAT_EQ(pFitParams[c.entry], c.expected);
    bEquilibriumData = 0;
    bMonomerDimer = 0;
    bNonidealSingle = 0;
    bDiscreteSpecies = 1;
  }
}

TEST_F(SimplexObjective, ElectrophoresisMovesTheBottomWithTheMeniscus) {
  const float keepLength = xElectrophoresisLength;
  bElectrophoresis = 1;
  xElectrophoresisLength = 0.4f;
  pbFitParams[13] = 1;
  std::vector<float> v = {0, 6.03f};
  SimplexSim(v.data());
  EXPECT_FLOAT_EQ(Meniscus, 6.03f);
  EXPECT_FLOAT_EQ(Bottom, 6.03f + 0.4f);
  // A floating bottom varies the column length; the bottom still follows the meniscus.
  pbFitParams[14] = 1;
  v = {0, 6.02f, 6.52f};
  SimplexSim(v.data());
  EXPECT_NEAR(xElectrophoresisLength, 0.5f, 1e-6);
  EXPECT_NEAR(Bottom, 6.52f, 1e-6);
  bElectrophoresis = 0;
  xElectrophoresisLength = keepLength;
}

TEST_F(SimplexObjective, OligomerMassesFollowTheMonomer) {
  for (bool tetramer : {true, false}) {
    bDiscreteSpecies = 0;
    bMonomer124 = tetramer;
    bMonomer148 = !tetramer;
    pbFitParams[1] = 1;
    std::vector<float> v = {0, 30000};
    SimplexSim(v.data());
    EXPECT_FLOAT_EQ(pFitParams[2], tetramer ? 60000 : 120000);
    EXPECT_FLOAT_EQ(pFitParams[12], tetramer ? 120000 : 240000);
  }
  bMonomer124 = bMonomer148 = 0;
  bDiscreteSpecies = 1;
}

TEST_F(SimplexObjective, TheLammGridIsRebuiltOnlyWhenMeniscusOrBottomChanged) {
  nLammGrid = 100;
  ASSERT_TRUE(AllocLammArrays());
  pbFitParams[13] = 1;
  pbFitParams[9] = 1;
  std::vector<float> v = {0, 1.0f, 6.0f};
  SimplexSim(v.data());  // the first evaluation builds the grid
  EXPECT_DOUBLE_EQ(pLammRadius[1], 6.0);
  // A mark in the grid survives evaluations at the same meniscus and bottom ...
  pLammRadius[50] = -1;
  v[1] = 1.2f;
  SimplexSim(v.data());
  EXPECT_EQ(pLammRadius[50], -1.0);
  // ... and a new meniscus builds it anew.
  v[2] = 6.01f;
  SimplexSim(v.data());
  EXPECT_NE(pLammRadius[50], -1.0);
  EXPECT_NEAR(pLammRadius[1], 6.01, 1e-6);
}

TEST_F(SimplexObjective, TheInitialSimplexSpreadsEachCoordinateByItsRule) {
  // Float a concentration, the meniscus and entries 15, 22, 24, each starting at 0 but the
  // meniscus, which sits in the middle of its bounds: spread (7.4 - 5.0) / 3 = 0.8, so the bounds
  // lie 1.5 standard deviations away.  A draw beyond a bound is mirrored back inside, so that no
  // vertex sits on a bound (where the clamped objective is flat) although 2 Q(1.5) = 13 % of the
  // draws cross one.
  for (int e : {9, 13, 15, 22, 24}) pbFitParams[e] = 1;
  pFitParams[9] = 0;
  pFitParams[13] = 6.2f;
  pFitParams[15] = pFitParams[22] = pFitParams[24] = 0;
  const int n = PackFloatingParameters(0, nullptr);
  ASSERT_EQ(n, 5);
  SeedGasdev(99);
  float** p = matrix(1, n + 1, 1, n);
  MINMENISCUS = 5.0f, MAXMENISCUS = 7.4f;
  double sum[6] = {}, sum2[6] = {};
  int atBound = 0;
  const int draws = 4000;
  for (int k = 0; k < draws; ++k) {
    PackFloatingParameters(n, p[1]);
    MakeInitialSimplex(n, p);
    for (int j = 2; j <= n + 1; ++j)
      for (int i = 1; i <= n; ++i) {
        sum[i] += p[j][i] - p[1][i];
        sum2[i] += (p[j][i] - p[1][i]) * (p[j][i] - p[1][i]);
        if (i == 2 && (p[j][2] == MINMENISCUS || p[j][2] == MAXMENISCUS)) ++atBound;
        ASSERT_GE(p[j][2], MINMENISCUS);
        ASSERT_LE(p[j][2], MAXMENISCUS);
        ASSERT_EQ(p[j][1], 0.0f) << "a zero concentration gets no spread";
      }
  }
  auto sd = [&](int i) { return std::sqrt(sum2[i] / (draws * n)); };
  // Standard errors of these estimates are about 1 % (20000 deviates).
  // A normal deviate of sd 0.8 mirrored at +-1.2 (a triangle wave of period 4.8): the integral of
  // fold(z)^2 against the normal density, by quadrature, gives sd 0.64414 (clamping would give
  // 0.70585, leaving the objective flat on the bounds).
  EXPECT_NEAR(sd(2), 0.64414, 0.015) << "meniscus";
  EXPECT_EQ(atBound, 0) << "no vertex on a bound";
  const double absolute = 0.3 * xSimplexRandomization;
  EXPECT_NEAR(sd(3), absolute, 0.05 * absolute) << "baseline";
  EXPECT_NEAR(sd(4), absolute, 0.05 * absolute) << "entry 22";
  EXPECT_NEAR(sd(5), 100, 5) << "start time";
  // Narrow bounds: every meniscus stays inside them.
  MINMENISCUS = 6.19f, MAXMENISCUS = 6.21f;
  for (int k = 0; k < 100; ++k) {
    MakeInitialSimplex(n, p);
    for (int j = 2; j <= n + 1; ++j) {
      EXPECT_GE(p[j][2], 6.19f);
      EXPECT_LE(p[j][2], 6.21f);
    }
  }
  free_matrix(p, 1, n + 1, 1, n);
}

// A restart's simplex spans at least the distance each coordinate moved in the run before: a
// wider spread replaces the relative 1 %, a narrower one leaves it.
TEST_F(SimplexObjective, ARestartSpreadWiderThanTheRelativeOneTakesItsPlace) {
  pbFitParams[5] = pbFitParams[9] = 1;
  pFitParams[5] = 4.0f;
  pFitParams[9] = 0.5f;
  const int n = PackFloatingParameters(0, nullptr);
  ASSERT_EQ(n, 2);
  SeedGasdev(5);
  float** p = matrix(1, n + 1, 1, n);
  const float spread[] = {0, 0.2f, 0.001f};  // s moved 5 %, the loading 0.2 %
  double sum2[3] = {};
  const int draws = 10000;
  for (int k = 0; k < draws; ++k) {
    PackFloatingParameters(n, p[1]);
    MakeInitialSimplex(n, p, spread);
    for (int j = 2; j <= n + 1; ++j)
      for (int i = 1; i <= n; ++i) sum2[i] += (p[j][i] - p[1][i]) * (p[j][i] - p[1][i]);
  }
  EXPECT_NEAR(std::sqrt(sum2[1] / (draws * n)), 0.2, 0.02 * 0.2) << "s: the distance moved";
  const double relative = 0.5 * xSimplexRandomization;
  EXPECT_NEAR(std::sqrt(sum2[2] / (draws * n)), relative, 0.02 * relative) << "loading: 1 % of it";
  free_matrix(p, 1, n + 1, 1, n);
}

TEST_F(SimplexObjective, TheInitialSimplexMovesNonZeroCoordinatesByTheRelativeSpread) {
  pbFitParams[5] = 1;
  pFitParams[5] = 4.0f;
  SeedGasdev(5);
  float** p = matrix(1, 2, 1, 1);
  double sum2 = 0;
  const int draws = 20000;
  for (int k = 0; k < draws; ++k) {
    p[1][1] = 4.0f;
    MakeInitialSimplex(1, p);
    sum2 += (p[2][1] - 4.0) * (p[2][1] - 4.0);
  }
  EXPECT_NEAR(std::sqrt(sum2 / draws), 4.0 * xSimplexRandomization, 0.02 * 4.0 * xSimplexRandomization);
  free_matrix(p, 1, 2, 1, 1);
}

}  // namespace
}  // namespace fittest
