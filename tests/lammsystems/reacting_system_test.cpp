// The reacting system A + B <-> AB against physics and independent solutions: mass action at the
// loading, the relations that hold at every node after every step, the limits in which it is one
// or two ideal species (against the static-grid solver), a converged solution at finer settings,
// the sedimentation equilibrium of mass action, conservation of both constituents, the stepping,
// and the failures and switches of the driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "lammsystems/reacting_equilibrium.h"
#include "lammsystems/reacting_matrices.h"
#include "lammsystems/triple_elements.h"
#include "tests/lammsystems/reacting_fixture.h"

namespace {

using lammsystemstest::ReactingModel;
using lammsystemstest::ReactingRun;
using lammsystemstest::StaticGridRun;

using Rows = std::vector<std::vector<double>>;  // [scan][point], 1-based

constexpr double kM = 6.0, kB = 7.2, kRpm = 50000;
const std::vector<double> kHour = {600, 1200, 1800, 2400, 3000, 3600};

Rows Collect(StaticGridRun& run) {
  Rows rows(run.scans.scans() + 1, std::vector<double>(run.scans.points() + 1));
  for (int k = 1; k <= run.scans.scans(); ++k)
    for (int i = 1; i <= run.scans.points(); ++i) rows[k][i] = run.At(k, i);
  return rows;
}

// The total signal of a reacting solution at the scans.
Rows Reacting(const ReactingModel& model, std::vector<double> times, int grid, double dt, double rpm = kRpm,
              double m = kM, double b = kB) {
  ReactingRun run(std::move(times), grid, m, b);
  run.Model(model);
  run.Solve(dt, rpm);
  EXPECT_EQ(LammRun().nLammError, 0);
  EXPECT_EQ(LammRun().nLammError2, 0);
  return Collect(run);
}

// One ideal species of loading c0 by the static-grid solver, with small steps.
Rows Ideal(double s, double D, double c0, std::vector<double> times, int grid = 1000) {
  StaticGridRun run(std::move(times), grid, kM, kB);
  run.Species(s, D, kRpm);
  run.Load(c0);
  xDtTargetRelIncrease = 0.02;
  xDtMaxRelIncrease = 0.05;
  xDtMinRelIncrease = 0.005;
  run.Solve(0.1);
  EXPECT_EQ(LammRun().nLammError, 0);
  return Collect(run);
}

// Over the radii a fit uses (the fixture's fit limits: the bottom's pile-up left out).
double MaxDifference(const Rows& a, const Rows& b) {
  const int n = static_cast<int>(a[1].size()) - 1;
  double worst = 0;
  for (size_t k = 1; k < a.size(); ++k)
    for (int i = 1; i <= n; ++i) {
      const double r = kM + (kB - kM) * (i - 1) / (n - 1);
      if (r < kM + 0.02 - 1e-9 || r > kB - 0.05 + 1e-9) continue;
      worst = std::max(worst, std::fabs(a[k][i] - b[k][i]));
    }
  return worst;
}

Rows Sum(const Rows& a, const Rows& b) {
  Rows s = a;
  for (size_t k = 1; k < a.size(); ++k)
    for (size_t i = 1; i < a[k].size(); ++i) s[k][i] += b[k][i];
  return s;
}

TEST(ReactingMassAction, ComplexFreeSpeciesAndSignalAtTheLoading) {
  struct Case {
    double signalA, signalB, extA, extB, logK;
    double complex, freeA, freeB;  // < 0: compare with a b K (a tiny constant)
  };
  const Case cases[] = {
      {0.5, 0.5, 1, 1, 0, 0.1339746, 0.3660254, 0.3660254},
      {1.0, 0.25, 1, 1, 1.5, 0.2400131, 0.7599869, 0.0099869},
      {0.8, 0.0, 2, 1, 3, 0, 0.4, 0},
      {0.6, 0.9, 1.5, 3, -30, -1, 0.4, 0.3},
  };
  ReactingRun run({100}, 50, kM, kB);
  for (const Case& c : cases) {
    run.Model({c.signalA, c.signalB, c.extA, c.extB, 7, 7, 11, 6e-7, 6e-7, 5e-7, c.logK});
    EquilibrateReactingAB();
    const double a = c.signalA / c.extA, b = c.signalB / c.extB;
    const double K = std::pow(10.0, c.logK);
    const double complex = c.complex >= 0 ? c.complex : a * b * K;
    EXPECT_NEAR(xReactComplex0, complex, c.complex >= 0 ? 2e-7 : 1e-6 * complex) << c.logK;
    EXPECT_GE(xReactComplex0, 0.0f);
    for (int i = 1; i <= nLammGrid; ++i) {
      const double A = run.Array(kReactA)[i], B = run.Array(kReactB)[i];
      EXPECT_NEAR(A, c.complex >= 0 ? c.freeA : a - complex, 2e-7);
      EXPECT_NEAR(B, c.complex >= 0 ? c.freeB : b - complex, 2e-7);
      EXPECT_EQ(run.Array(kReactAOld)[i], A);
      EXPECT_EQ(run.Array(kReactBPrev)[i], B);
      // The initial total signal is the sum of both loading signals, for any K.
      EXPECT_NEAR(pLammConc[i], c.signalA + c.signalB, 1e-6);
    }
    EXPECT_EQ(xReactLastDt, 0.0);
  }
}

// After every step, at every node: the complex by mass action and no negative free concentration;
// the signal the weighted sum of the free species and the complex, whose amount is the amount of
// the finite-element solution (the complex K A_h B_h integrated exactly) and which away from the
// bottom's pile-up lies within O(h^2 A' B') of the nodal product; a strong association, unequal
// loadings and signal coefficients, fixed one-second steps.
TEST(ReactingSolution, MassActionAndSignalAtEveryNodeAfterEveryStep) {
  ReactingRun run({300, 600}, 500, kM, kB);
  run.Model({1.0, 0.6, 1.3, 0.7, 7, 4, 10, 6e-7, 8e-7, 5e-7, 2});
  bReactFixedStep = 1;
  int steps = 0;
  double worstComplex = 0, worstSignal = 0, worstAmount = 0, worstNodalAmount = 0, lowest = 0;
  SetReactStepObserver([&] {
    ++steps;
    const double K = xReactK, eA = xReactExtA, eB = xReactExtB;
    double amount = 0, nodal = 0;
    for (int i = 1; i <= nLammGrid; ++i) {
      nodal += ReactNodeWeight(i) *
               (eA * run.Array(kReactA)[i] + eB * run.Array(kReactB)[i] + (eA + eB) * run.Array(kReactAB)[i]);
      const double A = run.Array(kReactA)[i], B = run.Array(kReactB)[i], AB = run.Array(kReactAB)[i];
      worstComplex = std::max(worstComplex, std::fabs(AB - K * A * B));
      if (pLammFEWork[i] >= kM + 0.02 && pLammFEWork[i] <= kB - 0.05)
        worstSignal = std::max(worstSignal, std::fabs(pLammConc[i] - (eA * A + eB * B + (eA + eB) * AB)));
      amount += ReactNodeWeight(i) * pLammConc[i];
      lowest = std::min({lowest, A, B});
    }
    amount *= 1.2 * 2 * M_PI / 180;
    nodal *= 1.2 * 2 * M_PI / 180;
    worstAmount = std::max(worstAmount, std::fabs(amount - ReactSignalAmount()) / ReactSignalAmount());
    worstNodalAmount =
        std::max(worstNodalAmount, std::fabs(nodal - ReactSignalAmount()) / ReactSignalAmount());
  });
  run.Solve(1.0, kRpm);
  EXPECT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  EXPECT_EQ(steps, 600);
  EXPECT_LE(worstComplex, 1e-12);
  EXPECT_LE(worstAmount, 1e-13);
  // What the nodal product K A B alone would show: an amount visibly off (the pile-up's complex).
  EXPECT_GE(worstNodalAmount, 1e-4);
  // Inside the fit limits; against a loading signal of 1.6, at the sharpest boundary of the run
  // (minutes after the start, K 100, 500 points), below the noise of a scan.
  EXPECT_LE(worstSignal, 1e-3);
  EXPECT_GE(lowest, 0.0);
}

// Where the reaction does not change the transport, the system is ideal species.
TEST(ReactingSolution, LimitsOfOneAndTwoIdealSpecies) {
  const double sA = 7, DA = 6e-7, sB = 4, DB = 8e-7;
  // Equal s and D for A, B and AB: one species with the loading a + b, for a strong association.
  const Rows same = Reacting({0.5, 0.5, 1, 1, 7, 7, 7, DA, DA, DA, 1}, kHour, 1000, 1.0);
  EXPECT_LE(MaxDifference(same, Ideal(sA, DA, 1.0, kHour)), 1e-3 * 1.0);
  // No B: A alone, its signal coefficient not 1.
  const Rows aAlone = Reacting({0.5, 0, 1.5, 1, sA, sB, 11, DA, DB, 5e-7, 1}, kHour, 1000, 1.0);
  EXPECT_LE(MaxDifference(aAlone, Ideal(sA, DA, 0.5, kHour)), 1e-3 * 0.5);
  // A vanishing constant: two independent species.
  const Rows apart = Reacting({0.5, 0.5, 1, 1, sA, sB, 11, DA, DB, 5e-7, -10}, kHour, 1000, 1.0);
  EXPECT_LE(MaxDifference(apart, Sum(Ideal(sA, DA, 0.5, kHour), Ideal(sB, DB, 0.5, kHour))), 1e-3 * 1.0);
}

// At log K 1 the default grid and step lie within 1e-3 of the loading of a run with steps / 8 on a
// grid x 4; that run is itself converged: a further halving of its refinement changes it less.
// Five minutes (the boundaries formed off the meniscus, where the gradients are steepest), to keep
// the finest run affordable under the sanitizers.
TEST(ReactingSolution, ConvergedAtFinerGridAndSteps) {
  const ReactingModel model{0.5, 0.5, 1, 1, 7, 4, 10, 6e-7, 8e-7, 5e-7, 1};
  const std::vector<double> times = {100, 200, 300};
  const Rows base = Reacting(model, times, 1000, 1.0);
  const Rows mid = Reacting(model, times, 2000, 0.25);
  const Rows fine = Reacting(model, times, 4000, 0.125);
  const double error = MaxDifference(base, fine), change = MaxDifference(mid, fine);
  EXPECT_LE(error, 1e-3 * 1.0);
  EXPECT_LE(change, 0.5 * error);
  // The interaction is seen: the solution is no sum of the two free species.
  EXPECT_GE(MaxDifference(base, Sum(Ideal(7, 6e-7, 0.5, times), Ideal(4, 8e-7, 0.5, times))), 2e-2);
}

// Sedimentation equilibrium of mass action: A = A_m e^(sigma_A (r^2 - m^2)/2), B likewise and
// AB = K A B, with A_m and B_m such that both constituents keep their loading amounts.
TEST(ReactingSolution, SedimentationEquilibriumOfMassAction) {
  constexpr double m = 6.9, b = 7.2, rpm = 10000, rt = 8.314e7 * 293.15, buoyancy = 0.27;
  const double MA = 50000, MB = 30000, sA = 4, sB = 3, sAB = 6;
  auto diffusion = [&](double s, double M) { return s * 1e-13 * rt / (buoyancy * M); };
  const ReactingModel model{
      0.5, 0.4, 1, 1.25, sA, sB, sAB, diffusion(sA, MA), diffusion(sB, MB), diffusion(sAB, MA + MB), 0.5};
  const double w2 = std::pow(rpm * M_PI / 30, 2);
  const double sigmaA = MA * buoyancy * w2 / rt, sigmaB = MB * buoyancy * w2 / rt;
  const double K = std::pow(10.0, 0.5), a = 0.5, bTot = 0.4 / 1.25;
  // The two amounts (per unit angle and path) as functions of A_m and B_m, by Simpson's rule.
  auto amounts = [&](double Am, double Bm, double* fa, double* fb) {
    const int N = 4000;
    double sa = 0, sb = 0;
    for (int j = 0; j <= N; ++j) {
      const double r = m + (b - m) * j / N, w = (j == 0 || j == N) ? 1 : (j % 2 ? 4 : 2);
      const double A = Am * std::exp(sigmaA * (r * r - m * m) / 2),
                   B = Bm * std::exp(sigmaB * (r * r - m * m) / 2);
      sa += w * (A + K * A * B) * r;
      sb += w * (B + K * A * B) * r;
    }
    const double h = (b - m) / N / 3, target = (b * b - m * m) / 2;
    *fa = sa * h - a * target;
    *fb = sb * h - bTot * target;
  };
  double Am = 0.3, Bm = 0.2;
  for (int it = 0; it < 50; ++it) {
    double fa, fb, fa1, fb1, fa2, fb2;
    amounts(Am, Bm, &fa, &fb);
    const double d = 1e-7;
    amounts(Am + d, Bm, &fa1, &fb1);
    amounts(Am, Bm + d, &fa2, &fb2);
    const double j11 = (fa1 - fa) / d, j21 = (fb1 - fb) / d, j12 = (fa2 - fa) / d, j22 = (fb2 - fb) / d;
    const double det = j11 * j22 - j12 * j21;
    Am -= (fa * j22 - fb * j12) / det;
    Bm -= (fb * j11 - fa * j21) / det;
  }
  double fa, fb;
  amounts(Am, Bm, &fa, &fb);
  ASSERT_LE(std::fabs(fa) + std::fabs(fb), 1e-12);

  ReactingRun run({2e4, 1e5}, 300, m, b);
  run.Model(model);
  run.Solve(10, rpm);
  ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  double worst = 0;
  for (int i = 1; i <= run.scans.points(); ++i) {
    const double r = run.scans.radius()[i];
    const double A = Am * std::exp(sigmaA * (r * r - m * m) / 2),
                 B = Bm * std::exp(sigmaB * (r * r - m * m) / 2);
    const double signal = A + 1.25 * B + 2.25 * K * A * B;
    worst = std::max(worst, std::fabs(run.At(2, i) - signal));
  }
  EXPECT_LE(worst, 1e-3 * 0.9);
  // Not yet there at the first scan.
  double early = 0;
  for (int i = 1; i <= run.scans.points(); ++i)
    early = std::max(early, std::fabs(run.At(1, i) - run.At(2, i)));
  EXPECT_GE(early, 1e-2);
}

// Both constituents (free plus complex) keep their loading amounts over a run, as the flux table's
// totals show them.
TEST(ReactingSolution, TotalsOfBothConstituentsAreKept) {
  ReactingRun run(kHour, 1000, kM, kB);
  run.Model({0.5, 0.5, 1, 1, 7, 4, 10, 6e-7, 8e-7, 5e-7, 1});
  const double sector = 1.2 * 2 * M_PI / 180 * (kB * kB - kM * kM) / 2;
  double worstA = 0, worstB = 0;
  SetReactStepObserver([&] {
    const double ab = ReactComplexAmount();
    worstA = std::max(worstA, std::fabs(ReactSectorAmount(run.Array(kReactA)) + ab - 0.5 * sector));
    worstB = std::max(worstB, std::fabs(ReactSectorAmount(run.Array(kReactB)) + ab - 0.5 * sector));
  });
  run.Solve(1.0, kRpm);
  EXPECT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  EXPECT_LE(worstA, 1e-4 * 0.5 * sector);
  EXPECT_LE(worstB, 1e-4 * 0.5 * sector);
  EXPECT_NEAR(LammRun().xLammTotalAmount, sector * 1.0, 1e-4 * sector);
}

// With bReactFixedStep: steps of "max dc/c" seconds that land on every output time and return to
// the fixed step; the first step's change is its length, every later one 1.
TEST(ReactingSolution, StepsLandOnTheOutputTimes) {
  ReactingRun run({95, 200, 200}, 100, kM, kB);
  bReactFixedStep = 1;
  std::vector<double> times;
  SetReactStepObserver([&] { times.push_back(LammRun().xLammTime); });
  run.Solve(10, kRpm);
  EXPECT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  std::vector<double> expected;
  for (int t = 10; t <= 90; t += 10) expected.push_back(t);
  expected.push_back(95);
  for (int t = 105; t <= 195; t += 10) expected.push_back(t);
  expected.push_back(200);
  EXPECT_EQ(times, expected);
  // Both scans at 200 s have the same profile.
  for (int i = 1; i <= run.scans.points(); ++i) EXPECT_EQ(run.At(2, i), run.At(3, i));
  EXPECT_GT(nReactCorrectorPasses, 0);

  // A step onto the time already reached changes nothing and returns 1.
  std::vector<std::vector<double>> before;
  for (int role : {kReactA, kReactB, kReactAOld, kReactBOld, kReactAPrev, kReactBPrev, kReactAB})
    before.emplace_back(run.Array(role) + 1, run.Array(role) + nLammGrid + 1);
  const std::vector<double> signal(pLammConc + 1, pLammConc + nLammGrid + 1);
  const double t = LammRun().xLammTime, lastDt = xReactLastDt;
  const int steps = LammRun().nLammIterations;
  LammRun().xLammTargetTime = LammRun().xLammTime;
  LammRun().bLammTargetTime = 1;
  EXPECT_EQ(StepLammReactingAB(), 1.0);
  int k = 0;
  for (int role : {kReactA, kReactB, kReactAOld, kReactBOld, kReactAPrev, kReactBPrev, kReactAB})
    EXPECT_EQ(std::vector<double>(run.Array(role) + 1, run.Array(role) + nLammGrid + 1), before[k++]) << role;
  EXPECT_EQ(std::vector<double>(pLammConc + 1, pLammConc + nLammGrid + 1), signal);
  EXPECT_EQ(LammRun().xLammTime, t);
  EXPECT_EQ(xReactLastDt, lastDt);
  EXPECT_EQ(LammRun().nLammIterations, steps);
}

// Every accepted step solves the coupled Crank-Nicolson equations of both constituents (free plus
// complex), evaluated here from the assembled bands alone:
//   R_X = 2M (X - X0)/h + L_X (X + X0) + (T[B] A - T[B0] A0)/h + C[(B + B0)/2] (A + A0)/2
// (M and L_X the halved bands), whatever shortcuts its passes take (a kept Jacobian factor, a last
// pass predicted from the one before): each row's residual over its own diagonal, a concentration,
// stays below 1e-9 of the loading.  The two reaction-flux estimates then agree, far inside the
// corrector's 1e-4/h; a strong association with fixed one-second steps and with controlled steps
// (whose first steps start far from the solution).
TEST(ReactingSolution, EveryStepSolvesTheCoupledEquations) {
  for (const bool fixed : {true, false}) {
    ReactingRun run({600, 1200}, 500, kM, kB);
    run.Model({1.0, 0.25, 1, 1, 7, 4, 10, 6e-7, 8e-7, 5e-7, 2});
    bReactFixedStep = fixed;
    int steps = 0, clampedRows = 0;
    double worst = 0, worstMismatch = 0;
    const int n = 500;
    std::vector<double> mid(n + 2), mean(n + 2), rhs(n + 2), lower(n + 2), diag(n + 2), upper(n + 2);
    SetReactStepObserver([&] {
      ++steps;
      const double h = xReactLastDt;
      const double *a = run.Array(kReactA), *b = run.Array(kReactB);
      const double *a0 = run.Array(kReactAOld), *b0 = run.Array(kReactBOld);
      const BandTriple mass = ReactMassBands();
      const ConstBandTriple M{mass.lower, mass.diag, mass.upper};
      // C[(B + B0)/2] as bands (the operator taken times 0).
      for (int i = 1; i <= n; ++i) {
        mid[i] = 0.5 * (b[i] + b0[i]);
        mean[i] = 0.5 * (a[i] + a0[i]);
      }
      ReactOperatorBands(M, 0.0, mid.data(), nullptr, {lower.data(), diag.data(), upper.data()}, n);
      const ConstBandTriple C{lower.data(), diag.data(), upper.data()};
      std::vector<double> complexTerms(n + 2, 0.0);
      AddBandProduct(C, C, 0.0, mean.data(), complexTerms.data(), n);
      for (int species = 1; species <= 2; ++species) {
        const double* x = species == 1 ? a : b;
        const double* x0 = species == 1 ? a0 : b0;
        const BandTriple op = ReactOperatorBandsOf(species);
        const ConstBandTriple L{op.lower, op.diag, op.upper};
        std::vector<double> change(n + 2), sum(n + 2), massTerm(n + 2, 0.0), opTerm(n + 2, 0.0);
        for (int i = 1; i <= n; ++i) {
          change[i] = 2 * (x[i] - x0[i]) / h;
          sum[i] = x[i] + x0[i];
        }
        AddBandProduct(M, M, 0.0, change.data(), massTerm.data(), n);
        AddBandProduct(L, L, 0.0, sum.data(), opTerm.data(), n);
        for (int i = 1; i <= n; ++i) {
          const double product = (ProductMassRow(a, b, i, n) - ProductMassRow(a0, b0, i, n)) / h;
          const double r = massTerm[i] + opTerm[i] + product + complexTerms[i];
          // (Rows where a negative free concentration was set to 0 after the step hold no equation.)
          bool clamped = false;
          for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) clamped |= a[j] == 0 || b[j] == 0;
          if (clamped) {
            ++clampedRows;
            continue;
          }
          // In concentration: over the row's own diagonal (mass and transport), against the loading.
          worst = std::max(worst, std::fabs(r) / (2 * M.diag[i] / h + std::fabs(L.diag[i])) / 1.25);
        }
      }
      worstMismatch = std::max(worstMismatch, xReactFluxMismatch * h / 1e-4);
    });
    run.Solve(1.0, kRpm);
    ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0) << fixed;
    EXPECT_GT(steps, fixed ? 1000 : 20) << fixed;
    EXPECT_EQ(clampedRows, 0) << fixed;
    // The passes' own tolerance is 1e-11 of the largest free concentration; a pass that stopped on a
    // misread rate of convergence leaves 1e-7 here.
    EXPECT_LE(worst, 1e-9) << fixed;
    EXPECT_LE(worstMismatch, 1e-3) << fixed;
  }
}

// Error-controlled steps: the first one a tenth of a second ("max dc/c" 1), then longer as the
// error allows, each output time reached exactly by a step of its own, never a sliver before it
// (a step that would end just short of an output is split into two even ones), and coinciding
// output times given the same profile.  On a grid too coarse for the bottom's pile-up (200 points)
// the steps are never much shorter than the fixed one-second steps of old, so the solution never
// crawls.
TEST(ReactingSolution, ControlledStepsGrowAndLandOnTheOutputTimes) {
  for (int grid : {1000, 200}) {
    // (The 200 points hold the pile-up only for minutes: after half an hour at this speed the
    // bottom's last element runs away in any stepping, and the solution ends with its error.)
    const double last = grid == 1000 ? 1500 : 400;
    ReactingRun run({95, 200, 200, last}, grid, kM, kB);
    std::vector<double> times;
    SetReactStepObserver([&] { times.push_back(LammRun().xLammTime); });
    run.Solve(1.0, kRpm);
    ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0) << grid;
    ASSERT_GE(times.size(), 4u) << grid;
    EXPECT_DOUBLE_EQ(times[0], kReactFirstStep) << grid;
    for (double t : {95.0, 200.0, last}) EXPECT_EQ(std::count(times.begin(), times.end(), t), 1) << t;
    double longest = 0;
    for (std::size_t k = 1; k < times.size(); ++k) {
      const double step = times[k] - times[k - 1];
      EXPECT_GT(step, 0.0);
      // Only a landing step may be shorter than a fifth of the one before (the most the error
      // control cuts a step) or than the fixed step once that was reached.
      const bool landing = times[k] == 95 || times[k] == 200 || times[k] == last;
      if (!landing) {
        EXPECT_GE(step, 0.2 * (times[k - 1] - (k > 1 ? times[k - 2] : 0))) << times[k];
        if (times[k - 1] > 10) {
          // (A step split in two before an output is at least half of one.)
          EXPECT_GE(step, 0.5 - 1e-9) << times[k];
        }
      }
      longest = std::max(longest, step);
    }
    if (grid == 1000) {
      // Steps of tens of seconds once the boundaries have formed: a fraction of the 1500 steps
      // of one second.
      EXPECT_GE(longest, 10.0);
      EXPECT_LT(times.size(), 500u);
    } else {
      EXPECT_LE(times.size(), 400u + 20u);
    }
    for (int i = 1; i <= run.scans.points(); ++i) EXPECT_EQ(run.At(2, i), run.At(3, i));
  }
}

// The switches the driver changes are as before after every exit: a whole solution, one ended by
// an error, and no arrays at all (then nothing else changes either).
TEST(ReactingSolution, SwitchesAreRestoredOnEveryExit) {
  enum Exit { kSolved, kStepTooLong, kOutputTooLate, kNoArrays, kNoReactingBlock };
  for (Exit exit : {kSolved, kStepTooLong, kOutputTooLate, kNoArrays, kNoReactingBlock}) {
    ReactingRun run({100, exit == kOutputTooLate ? 2e10 : 200}, 60, kM, kB);
    if (exit == kNoArrays) FreeLammArrays();
    if (exit == kNoReactingBlock) {
      LammArrayModel model = GetLammArrayModel();
      model.reactingSystem = [] { return false; };
      SetLammArrayModel(model);
      ResizeLammArrays(60);
    }
    bFixedDt = 0;
    bAutoSGrid = 1;
    xAutoSGridValue = 3.5;
    bTrackTotalAmount = 0;
    LammRun().bFluxTableOwnsKeys = 0;
    LammRun().nLammError2 = 7;
    LammRun().xLammTime = 12;
    LammRun().xCurrentRpm = kRpm;
    xDtMaxRelIncrease = exit == kStepTooLong ? 1e10 : 10;
    if (exit == kNoArrays || exit == kNoReactingBlock) {
      LammRun().nLammIterations = 3;
      LammRun().bLammRunning = 1;
      SolveLammReactingAB();
      EXPECT_EQ(LammRun().nLammError2, 7) << exit;
      EXPECT_EQ(LammRun().xLammTime, 12) << exit;
      EXPECT_EQ(LammRun().nLammIterations, 3) << exit;
    } else {
      lammsystemstest::StartGlobalSolution(0);
      SolveLammReactingAB();
      EXPECT_EQ(LammRun().nLammError2, exit == kSolved ? 0 : 1) << exit;
      if (exit == kOutputTooLate) {
        // The first scan was reached; the solution ended at the unreachable one.
        EXPECT_EQ(LammRun().xLammTime, 100) << exit;
        EXPECT_NE(run.At(1, 1), 0.0);
      }
    }
    EXPECT_EQ(bFixedDt, 0) << exit;
    EXPECT_EQ(bAutoSGrid, 1) << exit;
    EXPECT_EQ(xAutoSGridValue, 3.5) << exit;
    EXPECT_EQ(bTrackTotalAmount, 0) << exit;
    EXPECT_EQ(LammRun().bFluxTableOwnsKeys, 0) << exit;
  }
}

// Every solution starts with no reaction flux of a previous step (theta = 0) and, with error
// control, with the first step again: a second solution in the same process, after one that ended
// with fluxes and a step length of its own, repeats the first bit for bit, from its first step on.
TEST(ReactingSolution, ASecondSolutionStartsWithoutThePreviousFluxes) {
  ReactingRun run({60, 120}, 200, kM, kB);
  run.Model({1.0, 0.6, 1.3, 0.7, 7, 4, 10, 6e-7, 8e-7, 5e-7, 2});
  {
    std::vector<std::vector<double>> steps[2];
    for (auto& record : steps) {
      SetReactStepObserver([&] {
        record.emplace_back(run.Array(kReactA) + 1, run.Array(kReactA) + nLammGrid + 1);
        record.back().insert(record.back().end(), run.Array(kReactB) + 1, run.Array(kReactB) + nLammGrid + 1);
        record.back().push_back(LammRun().xLammTime);
      });
      run.Solve(1.0, kRpm);
      ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
    }
    ASSERT_GT(steps[0].size(), 3u);
    ASSERT_EQ(steps[1].size(), steps[0].size());
    for (std::size_t k = 0; k < steps[0].size(); ++k) ASSERT_EQ(steps[1][k], steps[0][k]) << "step " << k + 1;
  }
  bReactFixedStep = 1;
  std::vector<std::vector<double>> steps[2];
  for (auto& record : steps) {
    SetReactStepObserver([&] {
      record.emplace_back(run.Array(kReactA) + 1, run.Array(kReactA) + nLammGrid + 1);
      record.back().insert(record.back().end(), run.Array(kReactB) + 1, run.Array(kReactB) + nLammGrid + 1);
    });
    run.Solve(3.0, kRpm);
    ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
    // What the next solution finds: the last step's length and fluxes.
    EXPECT_EQ(xReactLastDt, 3.0);
  }
  ASSERT_EQ(steps[0].size(), 40u);
  ASSERT_EQ(steps[1].size(), steps[0].size());
  for (std::size_t k = 0; k < steps[0].size(); ++k) ASSERT_EQ(steps[1][k], steps[0][k]) << "step " << k + 1;
}

}  // namespace
