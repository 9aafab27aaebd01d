// The concentration-dependent engine of CLammIdeal against independent solutions: the object's
// static engine where the non-ideality vanishes, several species as the weighted sum of their
// ideal solutions, a total concentration that stops sedimentation, the amount of every species,
// the failures of its step control and runs on worker threads identical to sequential ones.

#include "lammsystems/conc_dep_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "platform/core/error_box.h"
#include "tests/lamm/single_species.h"

namespace {

// The ends of the solution column and the rotor speed, used for the loaded model, the expected
// amount and the fit window alike, so that these stay consistent.
constexpr double kM = 6.0, kB = 7.2, kRpm = 50000;

// Initialised by position as {c0, s, D, w}, so the order of the fields matters. The weight w turns
// a concentration into signal: a species contributes w * c0 to the loading signal.
struct Species {
  double c0, s, D, w;
};

// Installs the engine under test in CLammIdeal's static hook for the life of one test and collects
// error messages in boxes instead of showing them. The handler captures this, so the object has to
// stay in place until the destructor puts the previous handler back. Each test creates it before
// its first solve.
struct EngineInstalled {
  EngineInstalled() {
    CLammIdeal::SetConcDepEngine(SolveConcDepEngine);
    previousBox =
        platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes.push_back(text); });
  }
  ~EngineInstalled() {
    CLammIdeal::SetConcDepEngine(nullptr);
    platform::SetErrorBoxHandler(previousBox);
  }
  platform::ErrorBoxHandler previousBox;
  std::vector<std::string> boxes;
};

// What is left of a solve once its CLammIdeal is gone. The code stays -1 until Solve has returned,
// so an object that was never run cannot pass for a success.
struct ObjectRun {
  explicit ObjectRun(lammtest::Scans s) : scans(std::move(s)) {}
  lammtest::Scans scans;
  int code = -1;
  double amount = 0, amount0 = 0, maxChange = 0;
  std::vector<double> final;
};

// One object solution of the non-ideal model: one species (ks and kd per signal unit) or several.
ObjectRun SolveNonideal(const std::vector<double>& times, const lammtest::Options& options,
                        const std::vector<Species>& species, float log10Ks, float log10Kd,
                        bool ksPositive = true, const std::function<void(CLammIdeal&)>& tweak = {}) {
  ObjectRun run(lammtest::Scans(times, kRpm, 0, lammtest::kColumnRadii, kM, kB));
  CLammIdeal L;
  // Set for sequential runs too, so that the thread test compares runs with identical settings.
  L.CLbInWorkerThread = true;
  const Species& first = species[0];
  lammtest::Load(L, run.scans, first.s, first.D, kM, kB, 1.0, options);
  const int n = static_cast<int>(species.size());
  double signal0 = 0;
  // A single species is described by the model fields alone, and its weight w is ignored: the
  // loading signal is simply c0. Several species go through the multi-component arrays, where the
  // weights count.
  if (n == 1) {
    L.LoadNonIdeality({.nonIdealModel = true,
                       .associationModel = true,
                       .concDepEngine = true,
                       .log10Ks = log10Ks,
                       .log10Kd = log10Kd,
                       .ksNegative = ksPositive,
                       .kdNegative = true,
                       .scale = 1.0,
                       .sModel = first.s,
                       .dModel = first.D,
                       .c0Model = first.c0});
    signal0 = first.c0;
  } else {
    // The arrays passed on are 1-based, hence n + 1 entries and the shift to species[k - 1].
    std::vector<double> c0(n + 1), s(n + 1), D(n + 1), w(n + 1);
    for (int k = 1; k <= n; ++k) {
      c0[k] = species[k - 1].c0, s[k] = species[k - 1].s, D[k] = species[k - 1].D, w[k] = species[k - 1].w;
      signal0 += w[k] * c0[k];
    }
    L.LoadNonIdeality({.associationModel = true,
                       .concDepEngine = true,
                       .multiComponent = true,
                       .n = n,
                       .c0 = c0.data(),
                       .s = s.data(),
                       .D = D.data(),
                       .weight = w.data(),
                       .log10Ks = log10Ks,
                       .log10Kd = log10Kd,
                       .ksNegative = ksPositive,
                       .kdNegative = true,
                       .scale = 1.0,
                       .sModel = first.s,
                       .dModel = first.D,
                       .c0Model = first.c0});
  }
  L.CLbTrackTotalAmount = 1;
  // Runs last before the solve, so a test can override any setting made above.
  if (tweak) tweak(L);
  run.code = L.Solve();
  run.amount = L.CLxTotalAmount;
  // The amount of the uniform loading: the integral of r dr from kM to kB, (51.84 - 36) / 2 =
  // 7.92, times the signal and a constant factor. A signal of 1 gives about 0.3318. Comparing it
  // with run.amount shows whether the solver gained or lost material.
  run.amount0 = 1.2 * lammtest::kPi / 90 * signal0 * (kB * kB - kM * kM) / 2;
  run.maxChange = L.CLxDtMaxIncrease;
  // Copied because L ends with this function; entries 0 to CLnGrid are taken.
  run.final.assign(L.CLpC, L.CLpC + L.CLnGrid + 1);
  return run;
}

// Shorthand for the tests that need no option other than a fixed number of grid points.
ObjectRun SolveNonideal(const std::vector<double>& times, int grid, const std::vector<Species>& species,
                        float log10Ks, float log10Kd, bool ksPositive = true,
                        const std::function<void(CLammIdeal&)>& tweak = {}) {
  return SolveNonideal(times, lammtest::FixedGrid(false, grid), species, log10Ks, log10Kd, ksPositive, tweak);
}

// Largest absolute difference between the scans in a and the reference b(scan, point), both
// indices counted from 1. Only radii from left to right count, with 1e-6 of slack so that rounding
// does not drop a point on the limit. A window without points yields 0, which would pass any upper
// bound, so the limits must lie within the column.
double MaxDifference(const lammtest::Scans& a, const std::function<double(int, int)>& b, double left,
                     double right) {
  double worst = 0;
  for (int j = 1; j <= a.n; ++j)
    for (int i = 1; i <= a.points; ++i) {
      if (a.radius[i] < left - 1e-6 || a.radius[i] > right + 1e-6) continue;
      worst = std::max(worst, std::fabs(a.rows[j][i] - b(j, i)));
    }
  return worst;
}

const std::vector<double> kTimes = {600, 1200, 1800};
// The window is 6.02 to 7.15, which leaves out the ends of the column in the comparisons with
// ideal solutions.
const lammtest::FitLimits kFit = {kM + 0.02, kB - 0.05};

TEST(ConcDepEngine, WithoutNonidealityItIsTheStaticEngine) {
  EngineInstalled engine;
  const double s = 4.3, D = 6e-7;
  // Exponents of -8 mean ks = kd = 1e-8; at a concentration near 1 the corrections are of that
  // order, far below the tolerance of 1e-3.
  const ObjectRun run = SolveNonideal(kTimes, 1000, {{1.0, s, D, 1}}, -8, -8);
  ASSERT_EQ(run.code, 0);
  const lammtest::Solution ideal =
      lammtest::SolveSpecies(kTimes, kRpm, 0, s, D, kFit, lammtest::FixedGrid(false, 1000), "static engine");
  EXPECT_LT(MaxDifference(
                run.scans, [&](int j, int i) { return ideal.scans.rows[j][i]; }, kFit.left, kFit.right),
            1e-3);
  EXPECT_NEAR(run.amount / run.amount0, 1.0, 1e-10);
  // The model's loading concentration is the one the species starts from.
  const ObjectRun twice = SolveNonideal(kTimes, 1000, {{2.0, s, D, 1}}, -8, -8);
  // Twice the signal gets twice the tolerance, so the relative demand is the same as for the first
  // run.
  EXPECT_LT(MaxDifference(
                twice.scans, [&](int j, int i) { return 2 * ideal.scans.rows[j][i]; }, kFit.left, kFit.right),
            2e-3);
  EXPECT_TRUE(engine.boxes.empty());
}

TEST(ConcDepEngine, SeveralSpeciesAreTheWeightedSumOfTheirIdealSolutions) {
  EngineInstalled engine;
  // The weights differ from each other and from the concentrations, so a swapped or forgotten
  // weight changes the sum. The loading signal is 0.5 + 0.6 + 0.1 = 1.2.
  const std::vector<Species> species = {{0.5, 3, 7e-7, 1}, {0.3, 5, 5.5e-7, 2}, {0.2, 8, 4e-7, 0.5}};
  const ObjectRun run = SolveNonideal(kTimes, 1000, species, -8, -8);
  ASSERT_EQ(run.code, 0);
  std::vector<lammtest::Solution> ideal;
  for (const Species& k : species)
    ideal.push_back(
        lammtest::SolveSpecies(kTimes, kRpm, 0, k.s, k.D, kFit, lammtest::FixedGrid(false, 1000), "k"));
  // The ideal solutions are for unit loading, so each is scaled by its species' weight and
  // concentration before adding.
  auto sum = [&](int j, int i) {
    double v = 0;
    for (size_t k = 0; k < species.size(); ++k) v += species[k].w * species[k].c0 * ideal[k].scans.rows[j][i];
    return v;
  };
  EXPECT_LT(MaxDifference(run.scans, sum, kFit.left, kFit.right), 1e-3);
  EXPECT_NEAR(run.amount / run.amount0, 1.0, 1e-10);
}

// ks c_tot > 1: the factor 1 - ks c_tot is clamped at 0, so nothing sediments (and nothing floats).
TEST(ConcDepEngine, AFactorBelowZeroStopsSedimentation) {
  EngineInstalled engine;
  const std::vector<Species> species = {{0.5, 3, 7e-7, 1}, {0.3, 5, 5.5e-7, 2}, {0.2, 8, 4e-7, 0.5}};
  // An exponent of 1 gives ks = 10. With a total near 1 the factor would be about -9, well into
  // the clamped range.
  const ObjectRun run = SolveNonideal(kTimes, 300, species, 1, -8);
  ASSERT_EQ(run.code, 0);
  const double signal = 0.5 + 0.6 + 0.1;
  // A uniform concentration has no gradient to diffuse, so without sedimentation each scan stays
  // at the loading signal. The whole column can be checked here, as nothing piles up at its ends.
  EXPECT_LT(MaxDifference(
                run.scans, [&](int, int) { return signal; }, kM, kB),
            1e-6);
}

TEST(ConcDepEngine, EverySpeciesKeepsItsAmount) {
  EngineInstalled engine;
  for (int k = 0; k < 3; ++k) {
    std::vector<Species> species = {{0.5, 3, 7e-7, 0}, {0.3, 5, 5.5e-7, 0}, {0.2, 8, 4e-7, 0}};
    // With weight 1 on one species and 0 on the others, the tracked amount is that of species k
    // alone. A loss in one species cannot be hidden by a gain in another, as it could be in a
    // weighted total.
    species[k].w = 1;
    const ObjectRun run = SolveNonideal(kTimes, 400, species, std::log10(0.3f), std::log10(0.1f));
    ASSERT_EQ(run.code, 0) << k;
    EXPECT_NEAR(run.amount / run.amount0, 1.0, 1e-10) << k;
  }
}

TEST(ConcDepEngine, WorkerThreadsGiveTheSequentialResultBitForBit) {
  EngineInstalled engine;
  const std::vector<Species> species = {{0.5, 3, 7e-7, 1}, {0.3, 5, 5.5e-7, 2}, {0.2, 8, 4e-7, 0.5}};
  const ObjectRun sequential = SolveNonideal(kTimes, 400, species, std::log10(0.3f), std::log10(0.1f));
  // ObjectRun has no default constructor, so a and b start as minimal placeholders that the
  // threads replace. Each thread assigns only its own object, and both are joined before the
  // results are read.
  ObjectRun a(lammtest::Scans({1}, kRpm, 0, 2, kM, kB)), b(lammtest::Scans({1}, kRpm, 0, 2, kM, kB));
  std::thread ta([&] { a = SolveNonideal(kTimes, 400, species, std::log10(0.3f), std::log10(0.1f)); });
  std::thread tb([&] { b = SolveNonideal(kTimes, 400, species, std::log10(0.3f), std::log10(0.1f)); });
  ta.join();
  tb.join();
  ASSERT_EQ(sequential.code, 0);
  for (const ObjectRun* r : {&a, &b}) {
    ASSERT_EQ(r->code, 0);
    // Exact equality is intended: state shared between concurrent solves could show up as a
    // difference in the last bits, which a tolerance would hide.
    EXPECT_EQ(r->scans.rows, sequential.scans.rows);
    EXPECT_EQ(r->final, sequential.final);
  }
}

TEST(ConcDepEngine, FailuresOfTheStepControl) {
  EngineInstalled engine;
  // Values beyond 1e100: the step error, once more on the retry, then code 2.
  EXPECT_EQ(SolveNonideal(kTimes, 200, {{1e101, 4.3, 6e-7, 1}}, -8, -8).code, 2);
  // A grid far too coarse for a sharp boundary: negative predictions halve the thresholds until the
  // solution gives up.
  const ObjectRun coarse =
      SolveNonideal({2000}, 40, {{1.0, 10, 1e-9, 1}}, -8, -8, true, [](CLammIdeal& L) { L.CLnMinGrid = 40; });
  EXPECT_EQ(coarse.code, 2);
  // The code alone does not tell why the run failed; a threshold below 1 shows that it was reduced
  // before the solution gave up.
  EXPECT_LT(coarse.maxChange, 1.0);
}

}  // namespace
