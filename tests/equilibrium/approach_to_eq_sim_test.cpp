// The approach to sedimentation equilibrium: set-up, the equilibrium profile against the closed
// form recomputed here in long double, the course of a real solution against the time to
// equilibrium an independent finite-volume run gives (37.5 h for 4.31 S, 65 kDa at 15000 rpm in a
// 6.75-7.2 cm column), mass conservation, convergence under refinement, and the initial states.

#include "equilibrium/approach_to_eq_sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "equilibrium/globals.h"
#include "lamm/globals.h"
#include "numerics/ccurve.h"
#include "platform/core/interrupt.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/testkit/core.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279L;
constexpr float kS = 4.31f, kD = 5.957e-7f;
constexpr float kMeniscus = 6.75f, kBottom = 7.2f;
constexpr float kEps = 0.001f;

long double Sigma(double s, double D, double rpm) {
  const long double w = rpm * 2 * kPi / 60;
  return static_cast<long double>(s) / D * 1e-13L * w * w / 2;
}

// c0 sigma (b^2 - m^2) e^{sigma (r^2 - b^2)} / (1 - e^{sigma (m^2 - b^2)}).
long double ClosedForm(long double sigma, double r) {
  const long double m = kMeniscus, b = kBottom, x = r;
  return sigma * (b * b - m * m) * std::exp(sigma * (x * x - b * b)) /
         (1 - std::exp(sigma * (m * m - b * b)));
}

const double kLoadedAmount =
    (static_cast<double>(kBottom) * kBottom - static_cast<double>(kMeniscus) * kMeniscus) / 2;

// One species of the defaults, set up for duration hours at rpm.
std::unique_ptr<CApproachToEqSim> Defaults(float hours, float rpm = 15000, float left = 6.77f,
                                           float right = 7.15f) {
  auto sim = std::make_unique<CApproachToEqSim>();
  const float c0[2] = {0, 1}, s[2] = {0, kS}, D[2] = {0, kD};
  EXPECT_TRUE(sim->Setup(nullptr, {.durationH = hours,
                                   .bottom = kBottom,
                                   .meniscus = kMeniscus,
                                   .rightLimit = right,
                                   .leftLimit = left,
                                   .nSpecies = 1,
                                   .c0 = c0,
                                   .s = s,
                                   .D = D,
                                   .vbar = 0.73f,
                                   .temperature = 20,
                                   .rpm = rpm}));
  return sim;
}

// The rms difference of a profile to the closed form at rpm over the measuring range.
double RmsToClosedForm(const CApproachToEqSim& sim, const std::vector<float>& c, double rpm) {
  const long double sigma = Sigma(kS, kD, rpm);
  double sum = 0;
  int n = 0;
  for (int j = 1; j <= sim.nPoints; ++j) {
    if (!(sim.pRadius[j] > sim.fLeftLimit && sim.pRadius[j] < sim.fRightLimit)) continue;
    const double d = c[j] - static_cast<double>(ClosedForm(sigma, sim.pRadius[j]));
    sum += d * d;
    ++n;
  }
  return std::sqrt(sum / n);
}

// The Fenk parameters the simulation reads, kept and put back.
struct FenkScope {
  testkit::GlobalsRestorer keep;
  FenkScope() {
    keep.keep(xInitialRpm, xInitialStep, bContinueHistory, xMeniscus, xEpsilon, xSimTemperature);
  }
};

}  // namespace

TEST(ApproachSetup, OutputsLimitsAndGrid) {
  struct Case {
    float hours, left, right;
    int outputs;
    float lastTime, wantLeft, wantRight;
  };
  const Case cases[] = {
      {10.0f, 6.77f, 7.15f, 20, 36000, 6.77f, 7.15f},  // the defaults
      {10.1f, 6.77f, 7.15f, 21, 37800, 6.77f, 7.15f},  // the last output beyond the duration
      {10.0f, 6.70f, 7.15f, 20, 36000, 6.76f, 7.15f},  // left limit inside the meniscus
      {10.0f, 6.77f, 7.30f, 20, 36000, 6.77f, 7.15f},  // right limit beyond the bottom
      {10.0f, 7.15f, 6.77f, 20, 36000, 6.77f, 7.15f},  // swapped limits
      {0.25f, 6.77f, 7.15f, 1, 1800, 6.77f, 7.15f},    // shorter than one interval
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hours << " h, limits " << c.left << " " << c.right);
    auto sim = Defaults(c.hours, 15000, c.left, c.right);
    EXPECT_EQ(sim->nOutputs, c.outputs);
    EXPECT_DOUBLE_EQ(sim->pOutputHeaders[sim->nOutputs].dTime, c.lastTime);
    EXPECT_FLOAT_EQ(sim->fLeftLimit, c.wantLeft);
    EXPECT_FLOAT_EQ(sim->fRightLimit, c.wantRight);
    // 0.45 cm in steps of 0.002 cm: 225 steps, the last point on the bottom.
    EXPECT_EQ(sim->nPoints, 226);
    EXPECT_FLOAT_EQ(sim->pRadius[1], kMeniscus);
    EXPECT_FLOAT_EQ(sim->pRadius[226], kBottom);
    EXPECT_NEAR(sim->pRadius[101], 6.95f, 1e-5);
    EXPECT_GT(sim->pRadius[sim->iLeftIndex], sim->fLeftLimit);
    EXPECT_LE(sim->pRadius[sim->iLeftIndex - 1], sim->fLeftLimit);
    EXPECT_LE(sim->pRadius[sim->iRightIndex], sim->fRightLimit);
    EXPECT_GT(sim->pRadius[sim->iRightIndex + 1], sim->fRightLimit);
  }
}

TEST(ApproachSetup, SyntheticHeaders) {
  auto sim = Defaults(10);
  const ScanHeader& h = sim->pOutputHeaders[1];
  EXPECT_EQ(h.cType, 'R');
  EXPECT_EQ(h.nCell, 1);
  EXPECT_FLOAT_EQ(h.fRpm, 15000);
  EXPECT_FLOAT_EQ(h.fTemperature, 20);
  EXPECT_DOUBLE_EQ(h.dAccelRate, 280);
  EXPECT_EQ(h.nPoints, 226);
  EXPECT_EQ(h.bHasFileTimes, 1);
  EXPECT_DOUBLE_EQ(h.dTime, 1800);
  EXPECT_DOUBLE_EQ(h.dTimeCopy, 1800);
  EXPECT_NEAR(h.dAccelTime, 53.571, 1e-3);
  EXPECT_NEAR(h.dW2t / 4.3532e9, 1, 2e-5);

  // An output inside the acceleration carries the speed reached by then.
  CApproachToEqSim early;
  early.fOutputInterval = 30;
  const float c0[2] = {0, 1}, s[2] = {0, kS}, D[2] = {0, kD};
  ASSERT_TRUE(early.Setup(nullptr, {.durationH = 0.1f,
                                    .bottom = kBottom,
                                    .meniscus = kMeniscus,
                                    .rightLimit = 7.15f,
                                    .leftLimit = 6.77f,
                                    .nSpecies = 1,
                                    .c0 = c0,
                                    .s = s,
                                    .D = D,
                                    .vbar = 0.73f,
                                    .temperature = 20,
                                    .rpm = 15000}));
  EXPECT_FLOAT_EQ(early.pOutputHeaders[1].fRpm, 8400);
  EXPECT_DOUBLE_EQ(early.pOutputHeaders[1].dAccelTime, 30);
  EXPECT_NEAR(early.pOutputHeaders[1].dW2t / 7.7378e6, 1, 2e-5);
  EXPECT_FLOAT_EQ(early.pOutputHeaders[2].fRpm, 15000);  // at 60 s past the 53.6 s ramp
}

TEST(ApproachSetup, RefusesWhatCannotRun) {
  testkit::ScriptedDialogHost host;
  const float c0[2] = {0, 1}, s[2] = {0, kS};
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float hours, D, bottom;
    int species;
  };
  const Case cases[] = {
      {"D = 0", 10, 0, kBottom, 1},
      {"D < 0", 10, -1e-7f, kBottom, 1},
      {"duration 0", 0, kD, kBottom, 1},
      {"duration < 0", -1, kD, kBottom, 1},
      {"duration NaN", nan, kD, kBottom, 1},
      {"duration inf", inf, kD, kBottom, 1},
      {"bottom at meniscus", 10, kD, kMeniscus, 1},
      {"no species", 10, kD, kBottom, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.clear();
    const float D[2] = {0, c.D};
    CApproachToEqSim sim;
    EXPECT_FALSE(sim.Setup(nullptr, {.durationH = c.hours,
                                     .bottom = c.bottom,
                                     .meniscus = kMeniscus,
                                     .rightLimit = 7.15f,
                                     .leftLimit = 6.77f,
                                     .nSpecies = c.species,
                                     .c0 = c0,
                                     .s = s,
                                     .D = D,
                                     .vbar = 0.73f,
                                     .temperature = 20,
                                     .rpm = 15000}));
    EXPECT_EQ(host.countContaining("Attention"), 1);
    EXPECT_FALSE(sim.MakeInitialDistribution(0, nullptr, 0, 0));
    EXPECT_FALSE(sim.RunSimulation());
  }
}

TEST(ApproachEquilibriumProfile, ClosedFormAndLoading) {
  struct Case {
    float rpm, s;
  };
  for (const Case& c : {Case{15000, kS}, Case{20000, kS}, Case{3000, kS}, Case{15000, 0}, Case{15000, -2}}) {
    SCOPED_TRACE(testing::Message() << c.rpm << " rpm, s " << c.s);
    CApproachToEqSim sim;
    const float c0[2] = {0, 1}, s[2] = {0, c.s}, D[2] = {0, kD};
    ASSERT_TRUE(sim.Setup(nullptr, {.durationH = 10,
                                    .bottom = kBottom,
                                    .meniscus = kMeniscus,
                                    .rightLimit = 7.15f,
                                    .leftLimit = 6.77f,
                                    .nSpecies = 1,
                                    .c0 = c0,
                                    .s = s,
                                    .D = D,
                                    .vbar = 0.73f,
                                    .temperature = 20,
                                    .rpm = c.rpm}));
    const long double sigma = Sigma(c.s, kD, c.rpm);
    for (int j = 1; j <= sim.nPoints; ++j) {
      // s = 0: the uniform loading, the limit sigma -> 0 of the closed form.
      const double want = c.s == 0 ? 1.0 : static_cast<double>(ClosedForm(sigma, sim.pRadius[j]));
      ASSERT_NEAR(sim.pEqProfile[j] / want, 1, 1e-6) << "point " << j;
    }
    // The integral of the linear elements differs from the exact amount by the trapezoid rule's
    // error, at most (b - m) h^2 / 12 max |(r c)''| with (r c)'' = c (6 sigma r + 4 sigma^2 r^3)
    // for c ~ exp(sigma r^2): 1.8e-4 (6e-5 of the amount) at the defaults.
    const double h = 0.002, sg = static_cast<double>(sigma);
    double curvature = 0;  // at the steeper end
    for (double r : {static_cast<double>(kMeniscus), static_cast<double>(kBottom)})
      if (c.s != 0)
        curvature = std::max(curvature, static_cast<double>(ClosedForm(sigma, r)) *
                                            std::fabs(6 * sg * r + 4 * sg * sg * r * r * r));
    const double bound = (kBottom - kMeniscus) * h * h / 12 * curvature;
    EXPECT_NEAR(sim.LoadingIntegral(sim.pEqProfile), kLoadedAmount, std::max(bound, 1e-6));
    if (c.rpm == 15000 && c.s == kS) {
      EXPECT_NEAR(sim.LoadingIntegral(sim.pEqProfile) / kLoadedAmount, 1, 1e-4);
    }
  }
  // Two species add by their loading fractions.
  CApproachToEqSim two;
  const float c0[3] = {0, 0.4f, 0.6f}, s[3] = {0, kS, 6.5f}, D[3] = {0, kD, 4.5e-7f};
  ASSERT_TRUE(two.Setup(nullptr, {.durationH = 10,
                                  .bottom = kBottom,
                                  .meniscus = kMeniscus,
                                  .rightLimit = 7.15f,
                                  .leftLimit = 6.77f,
                                  .nSpecies = 2,
                                  .c0 = c0,
                                  .s = s,
                                  .D = D,
                                  .vbar = 0.73f,
                                  .temperature = 20,
                                  .rpm = 15000}));
  const long double s1 = Sigma(kS, kD, 15000), s2 = Sigma(6.5, 4.5e-7, 15000);
  for (int j = 1; j <= two.nPoints; j += 15) {
    const long double want = 0.4L * ClosedForm(s1, two.pRadius[j]) + 0.6L * ClosedForm(s2, two.pRadius[j]);
    EXPECT_NEAR(two.pEqProfile[j] / static_cast<double>(want), 1, 1e-6);
  }
  EXPECT_NEAR(two.LoadingIntegral(two.pEqProfile) / kLoadedAmount, 1, 2e-4);
  EXPECT_EQ(two.LoadingIntegral(nullptr), 0);
}

// The real solution at 15000 and at 20000 rpm: the time to equilibrium, a monotone approach,
// conservation of mass, and the profile three times later within a third of the target.
TEST(ApproachPhysics, ApproachToTheClosedForm) {
  testkit::ScriptedDialogHost host;
  FenkScope fenk;
  struct Case {
    float rpm;
    double teqLow, teqHigh;
  };
  // 15000 rpm: 37.5 h by an independent finite-volume run; 20000 rpm: 37.5 h / (16/9) = 21.1 h
  // scaled by the sedimentation rate, within one output interval of that.
  for (const Case& c : {Case{15000, 36.5, 38.5}, Case{20000, 20.5, 22.5}}) {
    SCOPED_TRACE(testing::Message() << c.rpm << " rpm");
    auto sim = Defaults(60, c.rpm);
    ASSERT_TRUE(sim->RunSimulation());
    EXPECT_EQ(sim->nSolverError, 0);
    sim->EvaluateApproach(kEps, kEps);
    const double teqH = sim->fTeqRms / 3600;
    EXPECT_GE(teqH, c.teqLow);
    EXPECT_LE(teqH, c.teqHigh);
    EXPECT_LT(sim->pRmsDiff[sim->iEqRms], kEps);
    EXPECT_GE(sim->pRmsDiff[sim->iEqRms - 1], kEps);
    for (int i = 2; i <= sim->iEqRms; ++i)
      EXPECT_LT(sim->pRmsDiff[i], sim->pRmsDiff[i - 1]) << "output " << i;
    for (int i = 1; i <= sim->nOutputs; ++i)
      EXPECT_NEAR(sim->LoadingIntegral(sim->pScans[i]), kLoadedAmount, 1e-3) << "output " << i;
    // The maximum difference is never below the rms one, so it gets there no sooner.
    EXPECT_GE(sim->fTeqMax, sim->fTeqRms);

    auto longer = Defaults(3 * sim->fTeqRms / 3600, c.rpm);
    ASSERT_TRUE(longer->RunSimulation());
    longer->EvaluateApproach(kEps, kEps);
    EXPECT_LT(RmsToClosedForm(*longer, longer->pScans[longer->nOutputs], c.rpm), kEps / 3);
    EXPECT_LT(longer->pRmsDiff[longer->nOutputs], kEps / 3);
  }
  EXPECT_EQ(host.asked().size(), 0u);
}

// Two species solved on their own workers add by their loading fractions and approach the
// mixture's equilibrium.
TEST(ApproachPhysics, TwoSpeciesReachTheMixture) {
  testkit::ScriptedDialogHost host;
  FenkScope fenk;
  CApproachToEqSim sim;
  const float c0[3] = {0, 0.5f, 0.5f}, s[3] = {0, kS, 6.5f}, D[3] = {0, kD, 4.5e-7f};
  ASSERT_TRUE(sim.Setup(nullptr, {.durationH = 150,
                                  .bottom = kBottom,
                                  .meniscus = kMeniscus,
                                  .rightLimit = 7.15f,
                                  .leftLimit = 6.77f,
                                  .nSpecies = 2,
                                  .c0 = c0,
                                  .s = s,
                                  .D = D,
                                  .vbar = 0.73f,
                                  .temperature = 20,
                                  .rpm = 15000}));
  ASSERT_TRUE(sim.RunSimulation());
  sim.EvaluateApproach(kEps, kEps);
  for (int i : {1, 10, sim.nOutputs})
    for (int j : {1, 100, sim.nPoints})
      EXPECT_NEAR(sim.pScans[i][j], 0.5 * sim.pSpeciesScans[1][i][j] + 0.5 * sim.pSpeciesScans[2][i][j],
                  1e-6);
  // The two species differ: the heavier one is further from uniform at the first output.
  EXPECT_GT(sim.pSpeciesScans[2][1][sim.nPoints], sim.pSpeciesScans[1][1][sim.nPoints]);
  const long double s1 = Sigma(kS, kD, 15000), s2 = Sigma(6.5, 4.5e-7, 15000);
  double sum = 0;
  int n = 0;
  for (int j = sim.iLeftIndex; j <= sim.iRightIndex; ++j) {
    if (!(sim.pRadius[j] < sim.fRightLimit)) continue;
    const double want =
        static_cast<double>(0.5L * ClosedForm(s1, sim.pRadius[j]) + 0.5L * ClosedForm(s2, sim.pRadius[j]));
    const double d = sim.pScans[sim.nOutputs][j] - want;
    sum += d * d;
    ++n;
  }
  EXPECT_LT(std::sqrt(sum / n), kEps / 3);
  EXPECT_LT(sim.iEqRms, sim.nOutputs);
  EXPECT_EQ(host.asked().size(), 0u);
}

// The rms course agrees with the same run on a 4x finer grid with 4x shorter steps, and that run
// agrees with a further refinement: the course is the physics', not the discretization's.
TEST(ApproachPhysics, ConvergedUnderRefinement) {
  FenkScope fenk;
  std::vector<std::unique_ptr<CApproachToEqSim>> runs;
  int grid = 0;
  for (int level = 0; level < 3; ++level) {
    auto sim = Defaults(50);
    if (level > 0) {
      sim->nGridBase = grid * (level == 1 ? 4 : 16);
      sim->fMaxDcPerC = level == 1 ? 1.25f : 0.3125f;
    }
    ASSERT_TRUE(sim->RunSimulation());
    sim->EvaluateApproach(kEps, kEps);
    if (level == 0) grid = sim->nGridUsed;
    EXPECT_EQ(sim->nGridUsed, level == 0 ? grid : grid * (level == 1 ? 4 : 16));
    runs.push_back(std::move(sim));
  }
  double coarse = 0, fine = 0;
  for (int i = 1; i <= runs[0]->nOutputs; ++i) {
    coarse = std::max(coarse, std::fabs(static_cast<double>(runs[0]->pRmsDiff[i]) - runs[1]->pRmsDiff[i]));
    fine = std::max(fine, std::fabs(static_cast<double>(runs[1]->pRmsDiff[i]) - runs[2]->pRmsDiff[i]));
  }
  EXPECT_LT(coarse, kEps / 3);
  EXPECT_LT(fine, kEps / 12);
  EXPECT_LE(std::fabs(runs[0]->fTeqRms - runs[1]->fTeqRms), runs[0]->fOutputInterval);
  EXPECT_LE(std::fabs(runs[1]->fTeqRms - runs[2]->fTeqRms), runs[0]->fOutputInterval);
}

// The grid grows only where the linear elements' equilibrium would not stay well below the target.
TEST(ApproachPhysics, GridSizeRule) {
  auto slow = Defaults(10, 3000);
  EXPECT_EQ(slow->GridSizeFor(kEps), 80);
  auto fast = Defaults(10, 20000);
  const int n = fast->GridSizeFor(kEps);
  EXPECT_GT(n, 160);
  EXPECT_GT(fast->GridSizeFor(kEps / 4), n);
  EXPECT_EQ(fast->GridSizeFor(1), 80);
}

TEST(ApproachEvaluate, NeverBelowTargetAndStepLoading) {
  FenkScope fenk;
  xInitialStep = 0;
  // 10 h are far from the 37.5 h the approach takes.
  auto sim = Defaults(10);
  ASSERT_TRUE(sim->RunSimulation());
  sim->EvaluateApproach(kEps, kEps);
  EXPECT_EQ(sim->iEqRms, sim->nOutputs);
  EXPECT_EQ(sim->iEqMax, sim->nOutputs);
  EXPECT_FLOAT_EQ(sim->fTeqRms, 36000);
  EXPECT_FLOAT_EQ(sim->pTimeH[20], 10);
  // The last output is never tested, even when it meets the target.
  sim->EvaluateApproach(10, 10);
  EXPECT_EQ(sim->iEqRms, 1);
  sim->EvaluateApproach(sim->pRmsDiff[20] * 1.0001f, kEps);
  EXPECT_EQ(sim->iEqRms, 20);

  // Scans holding a multiple of the equilibrium profile: a step loading rescales each to the
  // equilibrium's amount, a uniform one measures them as they are.
  auto scaled = Defaults(2);
  const float factors[] = {0, 0.5f, 2.0f};
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= scaled->nPoints; ++j) scaled->pScans[i][j] = factors[i] * scaled->pEqProfile[j];
  xInitialStep = 6.9f;
  xMeniscus = kMeniscus;
  scaled->EvaluateApproach(kEps, kEps);
  EXPECT_LT(scaled->pRmsDiff[1], 1e-6);
  EXPECT_LT(scaled->pRmsDiff[2], 1e-6);
  xInitialStep = 0;
  scaled->EvaluateApproach(kEps, kEps);
  EXPECT_GT(scaled->pRmsDiff[1], 0.4);
  EXPECT_GT(scaled->pMaxDiff[2], 1);
}

TEST(ApproachInitialState, Table) {
  testkit::ScriptedDialogHost host;
  FenkScope fenk;
  const long double sigma10k = Sigma(kS, kD, 10000), sigma15k = Sigma(kS, kD, 15000);
  auto A = [](long double sigma, double x) {
    const long double b = kBottom, u = sigma * (b * b - x * x);
    return u / (1 - std::exp(-u));
  };

  // Equilibrium at the initial speed.
  {
    auto sim = Defaults(10);
    ASSERT_TRUE(sim->MakeInitialDistribution(10000, nullptr, 0, 0));
    EXPECT_FLOAT_EQ(sim->fHistoryDuration, 100000);
    ASSERT_EQ(sim->pInitial.size(), 2u);
    for (int j = 1; j <= sim->nPoints; ++j)
      ASSERT_NEAR(sim->pInitial[1][j] / static_cast<double>(ClosedForm(sigma10k, sim->pRadius[j])), 1, 1e-6);
    ASSERT_TRUE(sim->pInitialHeader);
    EXPECT_FLOAT_EQ(sim->pInitialHeader->fRpm, 10000);
    EXPECT_DOUBLE_EQ(sim->pInitialHeader->dTimeCopy, 100000);
    EXPECT_STREQ(sim->pInitialHeader->szComment, "simulated");
  }
  // A step at 6.901 cm: grid point 77 (6.902 cm) is the first beyond it.
  {
    auto sim = Defaults(10);
    ASSERT_TRUE(sim->MakeInitialDistribution(15000, nullptr, 0, 6.901f));
    EXPECT_FLOAT_EQ(sim->fHistoryDuration, 1);
    const int k = 77;
    ASSERT_NEAR(sim->pRadius[k], 6.902, 1e-5);
    const double h = static_cast<double>(A(sigma15k, kMeniscus) / A(sigma15k, sim->pRadius[k]));
    EXPECT_GT(h, 1);  // the column from the step holds the material of the whole cell
    const std::vector<float>& c = sim->pInitial[1];
    for (int j = 1; j < k - 1; ++j) ASSERT_EQ(c[j], 0) << j;
    EXPECT_NEAR(c[k - 1], 0.2 * h, 1e-6);
    EXPECT_NEAR(c[k], 0.5 * h, 1e-6);
    EXPECT_NEAR(c[k + 1], 0.8 * h, 1e-6);
    for (int j = k + 2; j <= sim->nPoints; ++j) ASSERT_NEAR(c[j], h, 1e-6) << j;
  }
  // A step beyond the bottom: the whole column at plateau height 1.
  {
    auto sim = Defaults(10);
    ASSERT_TRUE(sim->MakeInitialDistribution(15000, nullptr, 0, 7.5f));
    const std::vector<float>& c = sim->pInitial[1];
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0.8f);
    for (int j = 3; j <= sim->nPoints; ++j) ASSERT_FLOAT_EQ(c[j], 1) << j;
  }
  // Starting at equilibrium at the final speed: every output stays there.
  {
    xInitialRpm = 15000;
    auto sim = Defaults(10);
    ASSERT_TRUE(sim->MakeInitialDistribution(15000, nullptr, 0, 0));
    ASSERT_TRUE(sim->RunSimulation());
    sim->EvaluateApproach(kEps, kEps);
    for (int i = 1; i <= sim->nOutputs; ++i) EXPECT_LT(sim->pRmsDiff[i], kEps / 3) << "output " << i;
    EXPECT_EQ(sim->iEqRms, 1);
    // The same under a schedule that holds the final speed: its ramp starts at the start speed.
    auto scheduled = Defaults(10);
    ASSERT_TRUE(scheduled->MakeInitialDistribution(15000, nullptr, 0, 0));
    const float t[3] = {0, 0, 7200}, w[3] = {0, 15000, 15000}, a[3] = {0, 280, 280};
    scheduled->SetSpeedSchedule(2, t, w, a, 2);
    ASSERT_TRUE(scheduled->RunSimulation());
    scheduled->EvaluateApproach(kEps, kEps);
    for (int i = 1; i <= scheduled->nOutputs; ++i)
      EXPECT_LT(scheduled->pRmsDiff[i], kEps / 3) << "output " << i;
    xInitialRpm = 0;
  }
  // A history: 20000 rpm for an hour, then 15000 rpm.  Long enough, it ends at the 15000-rpm
  // equilibrium; the header takes the history's final speed when no scans are loaded.
  {
    CRotorSpeedProfile history;
    const float t[3] = {0, 0, 3600}, w[3] = {0, 20000, 15000}, a[3] = {0, 280, 280};
    ASSERT_TRUE(history.SetSteps(2, t, w, a));
    auto sim = Defaults(10);
    ASSERT_TRUE(sim->MakeInitialDistribution(0, &history, 150 * 3600.0f, 0));
    EXPECT_FLOAT_EQ(sim->fHistoryDuration, 150 * 3600.0f);
    EXPECT_FLOAT_EQ(sim->pInitialHeader->fRpm, 15000);
    ASSERT_TRUE(sim->pHistory);
    EXPECT_EQ(sim->pHistory->nSteps, 2);
    EXPECT_NE(sim->pHistory.get(), &history);
    EXPECT_LT(RmsToClosedForm(*sim, sim->pInitial[1], 15000), kEps / 3);

    // Two hours along it: the state a run with that schedule reaches at 2 h.
    auto early = Defaults(10);
    ASSERT_TRUE(early->MakeInitialDistribution(0, &history, 7200, 0));
    auto along = Defaults(2);
    along->SetSpeedSchedule(2, t, w, a, 2);
    ASSERT_TRUE(along->RunSimulation());
    double worst = 0;
    for (int j = 1; j <= along->nPoints; ++j)
      worst = std::max(worst,
                       std::fabs(static_cast<double>(early->pInitial[1][j]) - along->pSpeciesScans[1][4][j]));
    EXPECT_LT(worst, 1e-4);
    // Not yet at either equilibrium.
    EXPECT_GT(RmsToClosedForm(*early, early->pInitial[1], 15000), 0.05);
  }
  EXPECT_EQ(host.asked().size(), 0u);
}

TEST(ApproachSchedule, RpmCourseAndDeepCopy) {
  auto sim = Defaults(10);
  const float t[3] = {0, 0, 3600}, w[3] = {0, 15000, 20000}, a[3] = {0, 280, 280};
  sim->SetSpeedSchedule(2, t, w, a, 2);
  std::vector<float> th, rpm;
  std::unique_ptr<CCurve> curve;
  ASSERT_EQ(sim->RpmCourseArrays(&th, &rpm, &curve), 5);
  const double want[6][2] = {
      {0, 0}, {0, 0}, {53.5714 / 3600, 15000}, {1, 15000}, {3617.857 / 3600, 20000}, {10, 20000}};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NEAR(th[i], want[i][0], 1e-6) << i;
    EXPECT_FLOAT_EQ(rpm[i], want[i][1]) << i;
  }
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->Count(), 5u);

  // A deep copy outlives its source.
  auto copy = std::make_unique<CApproachToEqSim>();
  {
    auto source = Defaults(3);
    source->SetSpeedSchedule(2, t, w, a, 2);
    CRotorSpeedProfile history;
    ASSERT_TRUE(history.SetSteps(2, t, w, a));
    ASSERT_TRUE(source->MakeInitialDistribution(10000, nullptr, 0, 0));
    source->pHistory = std::make_unique<CRotorSpeedProfile>();
    source->pHistory->CopyFrom(history);
    source->pScans[2][100] = 0.25f;
    source->fTeqRms = 123;
    copy->CopyFrom(*source);
    EXPECT_NE(copy->pHistory.get(), source->pHistory.get());
    EXPECT_NE(copy->pInitialHeader.get(), source->pInitialHeader.get());
    source->pScans[2][100] = 0.5f;
  }
  EXPECT_FLOAT_EQ(copy->pScans[2][100], 0.25f);
  EXPECT_FLOAT_EQ(copy->fTeqRms, 123);
  EXPECT_EQ(copy->nSchedule, 2);
  EXPECT_FLOAT_EQ(copy->pSchedSpeed[2], 20000);
  EXPECT_EQ(copy->pHistory->nSteps, 2);
  EXPECT_FLOAT_EQ(copy->pHistory->pSpeed[2], 20000);
  EXPECT_FLOAT_EQ(copy->pInitialHeader->fRpm, 10000);
  EXPECT_EQ(copy->nPoints, 226);
}

TEST(ApproachBadInput, SolverErrorFailsTheRun) {
  testkit::ScriptedDialogHost host;
  FenkScope fenk;
  auto sim = Defaults(2);
  sim->pD[1] = -1;  // what Setup refuses, handed to the solver all the same
  EXPECT_FALSE(sim->RunSimulation());
  EXPECT_GT(sim->nSolverError, 0);
  EXPECT_GE(host.countContaining("error #"), 1);
  // The next simulation in the session solves every species again: the same failure is found and
  // reported, and a sound one succeeds with the scans of a fresh object.
  EXPECT_FALSE(sim->RunSimulation());
  EXPECT_GT(sim->nSolverError, 0);
  EXPECT_GE(host.countContaining("error #"), 2);
  auto sound = Defaults(2);
  ASSERT_TRUE(sound->RunSimulation());
  auto fresh = Defaults(2);
  ASSERT_TRUE(fresh->RunSimulation());
  EXPECT_GT(sound->pScans[sound->nOutputs][sound->nPoints], 0.0f);
  for (int i = 1; i <= sound->nOutputs; ++i) EXPECT_EQ(sound->pScans[i], fresh->pScans[i]) << i;
}

// The optimizer solves many simulations at once, each on a thread of its own (BeginRun, SolveRun,
// EndRun): the scans are those of RunSimulation on the list solver's workers, bit for bit, for two
// species from an initial equilibrium (each species with its own profile).
TEST(ApproachSplitRun, ASimulationSolvedOnAThreadOfItsOwnEqualsTheListSolversRun) {
  testkit::ScriptedDialogHost host;
  FenkScope fenk;
  testkit::GlobalsRestorer keepThreads;
  keepThreads.keep(nLammThreads);
  bStopRequest = 0;  // a stop request left by an earlier failure would make the list solver skip all
  xInitialRpm = 8000;
  xInitialStep = 0;
  bContinueHistory = 0;
  const float c0[3] = {0, 0.6f, 0.4f}, s[3] = {0, kS, 6.5f}, D[3] = {0, kD, 4.5e-7f};
  auto make = [&] {
    auto sim = std::make_unique<CApproachToEqSim>();
    EXPECT_TRUE(sim->Setup(nullptr, {.durationH = 12,
                                     .bottom = kBottom,
                                     .meniscus = kMeniscus,
                                     .rightLimit = 7.15f,
                                     .leftLimit = 6.77f,
                                     .nSpecies = 2,
                                     .c0 = c0,
                                     .s = s,
                                     .D = D,
                                     .vbar = 0.73f,
                                     .temperature = 20,
                                     .rpm = 15000}));
    EXPECT_TRUE(sim->MakeInitialDistribution(8000, nullptr, 0, 0));
    const float t[3] = {0, 0, 3600}, w[3] = {0, 20000, 15000}, a[3] = {0, 280, 280};
    sim->SetSpeedSchedule(2, t, w, a, 2);
    return sim;
  };
  nLammThreads = 2;
  auto listRun = make();
  ASSERT_TRUE(listRun->RunSimulation());
  auto split = make();
  ASSERT_TRUE(split->BeginRun());
  std::thread worker([&] { split->SolveRun(); });
  worker.join();
  ASSERT_TRUE(split->EndRun());
  EXPECT_EQ(split->nSolverError, 0);
  EXPECT_EQ(split->pSpeciesScans, listRun->pSpeciesScans);
  EXPECT_EQ(split->pScans, listRun->pScans);
  // The start from equilibrium at 8000 rpm is not uniform: species 2 is steeper than species 1.
  EXPECT_GT(split->pSpeciesScans[2][1][split->nPoints], split->pSpeciesScans[1][1][split->nPoints]);
  EXPECT_TRUE(host.messageTexts().empty());

  // A failing species: the list solver's box, the simulation-error report, and no stop request left
  // behind for the next simulation.
  auto failing = make();
  failing->pD[2] = -1;
  ASSERT_TRUE(failing->BeginRun());
  std::thread([&] { failing->SolveRun(); }).join();
  EXPECT_FALSE(failing->EndRun());
  EXPECT_GT(failing->nSolverError, 0);
  EXPECT_EQ(host.countContaining("error #"), 1);
  EXPECT_EQ(host.countContaining("in simulation #2"), 1);
  EXPECT_EQ(bStopRequest.load(), 0);
}
