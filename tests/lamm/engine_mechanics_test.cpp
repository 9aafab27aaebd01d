// The mechanics of the two engines: the moving grid's rate, period and re-basing, the step-length
// rules of the static engine, the window of active nodes, and singular tridiagonal systems.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/lamm_options.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lamm/single_species.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

using lammtest::Scans;

// 6.0 to 7.2 cm, 4 S and 6e-7 cm^2/s at 50000 rpm.
void Column(CLammIdeal& L) {
  L.CLxMeniscus = 6.0;
  L.CLxBottom = 7.2;
  L.CLxS = 4;
  L.CLxD = 6e-7;
  L.CLxOmegaStep = 50000;
}

// A moving-hat object on 200 nodes between 6.0 and 7.2 cm whose grid travels with 4 S at 50000 rpm.
struct HatObject {
  HatObject() {
    Column(L);
    L.CLbMovingHat = true;
    L.CLbClaverie = false;
    L.CLbAutoSGrid = true;
    L.CLxAutoSGridValue = 4;
    L.SetGridSize(200);
    L.CLxT = 0;
    L.BuildHatMatrices();
  }
  CLammIdeal L;
};

TEST(MovingHat, RateAndPeriodOfTheGrid) {
  HatObject h;
  const double w = 50000 * 2 * 3.14159265358979323846 / 60;
  EXPECT_NEAR(h.L.CLxHatRate, w * w * 4e-13, 1e-18);
  EXPECT_NEAR(h.L.CLxHatRate, 1.0966e-5, 1e-9);
  EXPECT_NEAR(h.L.CLxHatPeriod, std::log(1.2) / (199 * h.L.CLxHatRate), 1e-9);
  EXPECT_NEAR(h.L.CLxHatPeriod, 83.5, 0.1);
  // After one period every interior node has reached its neighbour's reference position.
  EXPECT_NEAR(h.L.CLpHatR[10] * std::exp(h.L.CLxHatRate * h.L.CLxHatPeriod), h.L.CLpHatR[11], 1e-12);
  // Without grid motion the period is practically infinite.
  h.L.CLxAutoSGridValue = 0;
  h.L.InitHatGrid();
  EXPECT_EQ(h.L.CLxHatPeriod, 1e10);
}

TEST(MovingHat, RebasingConservesTheBottomAmountAndShiftsValues) {
  HatObject h;
  CLammIdeal& L = h.L;
  const int n = L.CLnGrid;
  std::vector<double> old(n + 1);
  for (int i = 1; i <= n; ++i) old[i] = L.CLpC[i] = (i <= 5 ? 1.0 : 1.0 + 0.01 * (i - 5) * (i - 5));
  const double T = L.CLxHatPeriod;
  L.CLxT = T;
  L.SetHatEndpoints(T);
  const double E = std::exp(L.CLxHatRate * T), E2 = E * E;
  double before = 0;
  for (int i = 1; i <= n; ++i) before += L.HatNodeWeight(i) * old[i];
  before *= E2;
  const double bottom =
      E2 * (L.CLxHatWrN2 * old[n - 2] + L.HatNodeWeight(n - 1) * old[n - 1] + L.HatNodeWeight(n) * old[n]);
  L.ShiftHatGrid();
  const double* c = L.CLpC;
  EXPECT_NEAR(L.CLxHatWrN1 * c[n - 1] + L.CLxHatWN * c[n], bottom, 1e-12 * bottom);
  EXPECT_EQ(c[n - 1], old[n - 2]);
  for (int i = 3; i <= n - 2; ++i) EXPECT_EQ(c[i], old[i - 1]) << i;
  EXPECT_EQ(c[1], old[1]);
  EXPECT_EQ(L.CLpHatR[1], 6.0);
  EXPECT_EQ(L.CLpHatR[n], 7.2);
  EXPECT_EQ(L.CLxHatResetTime, T);
  // With a uniform profile at the meniscus the whole amount is kept.
  double after = 0;
  for (int i = 1; i <= n; ++i) after += L.HatNodeWeight(i) * c[i];
  EXPECT_NEAR(after, before, 1e-12 * before);
}

TEST(MovingHat, LowBottomValueTakesTheWeightedMeanOfTheEnd) {
  HatObject h;
  CLammIdeal& L = h.L;
  const int n = L.CLnGrid;
  for (int i = 1; i <= n; ++i) L.CLpC[i] = 1.0;
  L.CLpC[n] = 0.0;  // would give a new bottom value below its neighbour
  L.CLxT = L.CLxHatPeriod;
  L.ShiftHatGrid();
  EXPECT_EQ(L.CLpC[n], L.CLpC[n - 1]);
  EXPECT_LT(L.CLpC[n], 1.0);
}

TEST(StaticEngine, StepLengthRules) {
  CLammIdeal L;
  L.CLxDtMaxIncrease = 1;
  L.CLxDtWindowLow = 0.05;
  L.CLxDtWindowHigh = 0.2;
  L.CLxStepFactorA = 2;
  L.CLxStepFactorB = 1;
  L.CLxMaxDt = 1e6;
  EXPECT_NEAR(L.RetryStepLength(10, 2), 1.0, 1e-12);      // 0.2/2 of the step
  EXPECT_NEAR(L.NextStepLength(10, 0.01), 100.0, 1e-12);  // 20 steps' worth, limited to 10
  EXPECT_NEAR(L.NextStepLength(10, 0.1), 10.0, 1e-12);    // inside the window: unchanged
  EXPECT_NEAR(L.NextStepLength(10, 0), 100.0, 1e-12);
  L.CLxMaxDt = 50;
  EXPECT_NEAR(L.NextStepLength(10, 0.01), 50.0, 1e-12);
  // A retry that would hardly change the step halves it; a growth that would hardly change it
  // doubles it.
  L.CLxMaxDt = 1e6;
  L.CLxDtWindowHigh = 1.0;
  EXPECT_NEAR(L.RetryStepLength(10, 1.0), 5.0, 1e-12);
  L.CLxDtWindowHigh = 0.2;
  L.CLxDtWindowLow = 0.5;
  EXPECT_NEAR(L.NextStepLength(10, 0.2), 20.0, 1e-12);
}

// The way to the next check time is cut into equal steps no longer than the control's length, so
// that a run keeps one step length (and its factorisation) up to the check time, and from scan to
// scan when the scans are evenly spaced.  Truth: the arithmetic of the cases.
TEST(StaticEngine, StepsToACheckTimeAreEqual) {
  struct Case {
    const char* what;
    double t, check, dt, kept, want;
  } cases[] = {
      {"four equal steps instead of three and a short one", 0, 216, 68.97, 0, 54},
      {"one step that ends on the check time", 0, 216, 216, 0, 216},
      {"a longer step is cut to the check time", 100, 216, 300, 0, 116},
      {"a quotient above a whole number by round-off takes that many steps", 288, 432, 72, 0, 144.0 / 2},
      {"a kept length that ends on the check time to round-off serves", 54 + 1e-12, 216, 60, 54, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLammIdeal L;
    L.CLbOutputDue = true;
    L.CLxT = c.t;
    L.CLxNextCheckTime = c.check;
    L.CLStaticFactors[1].dt = c.kept;
    const double got = L.EqualStepsToCheckTime(c.dt);
    if (c.kept > 0)
      EXPECT_EQ(got, c.kept);
    else
      EXPECT_NEAR(got, c.want, 1e-12 * c.want);
  }
  // No output due, a fixed step or an accelerating rotor: the length stays.
  CLammIdeal L;
  L.CLxT = 0;
  L.CLxNextCheckTime = 216;
  EXPECT_EQ(L.EqualStepsToCheckTime(68.97), 68.97);
  L.CLbOutputDue = true;
  L.CLbFixedDt = true;
  EXPECT_EQ(L.EqualStepsToCheckTime(68.97), 68.97);
  L.CLbFixedDt = false;
  L.CLbAccelerating = true;
  EXPECT_EQ(L.EqualStepsToCheckTime(68.97), 68.97);
}

// 4 S at 50000 rpm scanned every 216 s for three hours.  At the start values, once the steps have
// grown, the scans' interval is cut into equal steps of one length, so a factorisation serves
// many steps (before, each scan time took a short step of its own length and a factorisation for
// it: 66 factorisations in 380 steps).  At the fine setting the lower edge of the window, moving
// up from the depleted meniscus after 1.5 h, held the run at steps of a fraction of a second for
// half an hour (the rows it drops and reshapes read as roughness in time to the error estimate):
// 427 factorisations in 1606 steps; the run now keeps its steps as the boundary needs them.
// Every scan is filled.
TEST(StaticEngine, StepsKeepTheirLengthAndReuseTheFactorisations) {
  bStopRequest = 0;
  testkit::ScriptedDialogHost host;
  std::vector<double> times;
  for (int j = 1; j <= 50; ++j) times.push_back(216.0 * j);
  lammtest::Options fine = lammtest::StartValues(false);
  fine.CLxMaxDcPerC = kFinePointsPerSigma;
  fine.CLnMaxGrid = kFineGridUpperLimit;
  const struct {
    const char* what;
    lammtest::Options o;
    int stepsPerFactorisation;
  } cases[] = {{"start values", lammtest::StartValues(false), 8}, {"fine setting", fine, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scans scans(times, 50000, 0, 300, 6.0, 7.2);
    CLammIdeal L;
    lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0, c.o);
    L.LoadSpeciesAndGeometry(4, 6e-7, 6.0, 7.2, 1.0, 6.02f, 7.15f);
    ASSERT_EQ(L.Solve(), 0);
    EXPECT_GT(L.CLnFactorisations, 0);
    EXPECT_LT(L.CLnFactorisations * c.stepsPerFactorisation, L.CLnSteps)
        << L.CLnFactorisations << " of " << L.CLnSteps;
    EXPECT_GT(scans.rows[50][150], 0.0f);
  }
}

TEST(StaticEngine, LargestStep) {
  CLammIdeal L;
  L.CLxOmegaStep = 50000;
  L.CLxD = 6e-7;
  L.CLxS = 4;
  EXPECT_NEAR(L.ClaverieMaxDt(), 187.5, 1e-9);
  L.CLxS = 0;
  EXPECT_EQ(L.ClaverieMaxDt(), 1000);
  L.CLxS = 4000;
  EXPECT_EQ(L.ClaverieMaxDt(), 10);
  L.CLxS = 0.01;
  EXPECT_EQ(L.ClaverieMaxDt(), 1000);
  L.LoadInitialTimeStep(100);
  EXPECT_EQ(L.ClaverieMaxDt(), 100);
}

TEST(StaticEngine, WindowOfActiveNodes) {
  CLammIdeal L;
  L.CLxMeniscus = 6.0;
  L.CLxBottom = 7.2;
  L.CLxS = 4;
  L.CLxD = 6e-7;
  L.CLxOmegaStep = 50000;
  L.CLbClaverie = true;
  ASSERT_TRUE(L.SetGridSize(1000));
  const int N = 1000;
  L.BuildStaticMatrices(N);
  L.CLnHighActiveStep = 100;
  L.CLnHighActive = 100;
  L.ResizeStaticMatrices(100);
  L.CLxTruncateLevel = 1e-6;
  L.CLxC1Start = 1.0;
  L.CLxPlateauRate = 1e-5;
  L.CLbRampOmega = false;
  L.CLbNoBottomTruncation = L.CLbNoMeniscusTruncation = false;
  for (int i = 1; i <= N; ++i) L.CLpC[i] = 1.0;
  // The top of the window is still the plateau: no growth.
  EXPECT_EQ(L.UpdateUpperActiveIndex(0), 100);
  // The boundary arrives: the window grows by a tenth of the grid.
  for (int i = 95; i <= 100; ++i) L.CLpC[i] = 0.9;
  EXPECT_EQ(L.UpdateUpperActiveIndex(0), 200);
  EXPECT_EQ(L.CLnMatrixSize, 200);
  // Growing beyond N - 10 takes the whole grid.
  L.CLnHighActive = 900;
  for (int i = 895; i <= 900; ++i) L.CLpC[i] = 0.9;
  EXPECT_EQ(L.UpdateUpperActiveIndex(0), 1000);
  // The lower index follows the depleted region but never beyond 0.95 N.
  L.CLnLowActiveMax = 950;
  L.CLnLowActive = 1;
  L.CLbLowerIndexFixed = false;
  for (int i = 1; i <= N; ++i) L.CLpC[i] = 0.0;
  EXPECT_EQ(L.UpdateLowerActiveIndex(), 950);
}

// A static-grid object of n nodes on the column.
bool StaticColumn(CLammIdeal& L, int n) {
  Column(L);
  L.CLbClaverie = true;
  return L.SetGridSize(n);
}

TEST(StaticEngine, WindowedMatricesMatchAFullBuild) {
  // Resizing recomputes only the rows at the window's edge; the result must equal a full build.
  CLammIdeal a, b;
  for (CLammIdeal* L : {&a, &b}) {
    ASSERT_TRUE(StaticColumn(*L, 300));
    L->CLbShutOffBackDiffusion = true;
  }
  a.BuildStaticMatrices(300);
  a.ResizeStaticMatrices(30);
  a.ResizeStaticMatrices(60);
  b.BuildStaticMatrices(60);
  for (int i = 1; i <= 60; ++i) {
    EXPECT_NEAR(a.CLpStaticADiag[i], b.CLpStaticADiag[i], 1e-12 * std::fabs(b.CLpStaticADiag[i])) << i;
    EXPECT_NEAR(a.CLpStaticASub[i], b.CLpStaticASub[i], 1e-12 * std::fabs(b.CLpStaticASub[i])) << i;
    EXPECT_NEAR(a.CLpStaticMDiag[i], b.CLpStaticMDiag[i], 1e-15) << i;
  }
  // The uniform closed forms are the element integrals.
  CLammIdeal& L = b;
  L.CLbShutOffBackDiffusion = false;
  L.BuildStaticMatrices(300);
  const double w = 50000 * 2 * 3.14159265358979323846 / 60, w2s = w * w * 4e-13;
  for (int i : {1, 2, 150, 299, 300})
    for (int j = std::max(1, i - 1); j <= std::min(300, i + 1); ++j) {
      const double a2 = w2s * L.StaticSedimentation(i, j, 300) - 6e-7 * L.StaticStiffness(i, j, 300);
      const double closed =
          j < i ? L.CLpStaticASub[i] : (j == i ? L.CLpStaticADiag[i] : L.CLpStaticASuper[i]);
      EXPECT_NEAR(closed, a2, 1e-9 * std::fabs(a2) + 1e-15) << i << "," << j;
    }
}

// In a co-solute gradient the transport matrix follows the local solvent factors after every
// step; its rebuild from the stored element geometry equals the entry-by-entry element integrals
// of a full build, on an uneven grid, over the whole grid and over a window.
TEST(StaticEngine, TransportRebuildForNewSolventFactorsMatchesAFullBuild) {
  const int N = 120;
  CLammIdeal a, b;
  for (CLammIdeal* L : {&a, &b}) {
    ASSERT_TRUE(StaticColumn(*L, N));
    // Denser toward the bottom, as an adapted grid.
    for (int i = 1; i <= N; ++i) {
      const double u = (i - 1.0) / (N - 1);
      L->CLpR[i] = 6.0 + 1.2 * (2 * u - u * u);
    }
    L->CLbAdaptedGridDone = true;
    L->CLbInhomogeneousSolvent = true;
    for (int i = 1; i <= N; ++i) L->CLpViscosityFactor[i] = L->CLpBuoyancyFactor[i] = 1.0;
  }
  a.BuildStaticElementGeometry();
  for (int n : {N, 70}) {
    a.BuildStaticMatrices(N);
    a.ResizeStaticMatrices(n);
    const std::vector<double> stale(a.CLpStaticADiag, a.CLpStaticADiag + n + 1);
    // New factors, smooth as a co-solute makes them, and different at every node.
    for (CLammIdeal* L : {&a, &b})
      for (int i = 1; i <= N; ++i) {
        L->CLpViscosityFactor[i] = 1 / (1 + 0.3 * std::sin(0.05 * i + n));
        L->CLpBuoyancyFactor[i] = 0.9 - 0.004 * i + 0.01 * std::cos(0.1 * i);
      }
    a.RebuildStaticTransport(n);
    b.BuildStaticMatrices(n);
    EXPECT_EQ(a.CLnMatrixSize, n);
    for (int i = 1; i <= n; ++i) {
      const double scale = std::fabs(b.CLpStaticADiag[i]);
      EXPECT_NEAR(a.CLpStaticASub[i], b.CLpStaticASub[i], 1e-13 * scale) << n << " " << i;
      EXPECT_NEAR(a.CLpStaticADiag[i], b.CLpStaticADiag[i], 1e-13 * scale) << n << " " << i;
      EXPECT_NEAR(a.CLpStaticASuper[i], b.CLpStaticASuper[i], 1e-13 * scale) << n << " " << i;
      EXPECT_EQ(a.CLpStaticMDiag[i], b.CLpStaticMDiag[i]) << n << " " << i;
    }
    // The new factors matter: the matrix of the old ones is far from it.
    double moved = 0;
    for (int i = 1; i <= n; ++i)
      moved = std::max(moved, std::fabs(stale[i] - b.CLpStaticADiag[i]) / std::fabs(b.CLpStaticADiag[i]));
    EXPECT_GT(moved, 0.05) << n;
  }
}

// Every pivot of the elimination is tested: a zero or non-finite one is reported and marks the
// system singular, wherever it occurs.
TEST(Tridiagonal, EveryPivotIsTested) {
  testkit::ScriptedDialogHost host;
  const int n = 6;
  struct Case {
    int row;
    bool nan;
    const char* message;
  };
  for (Case c : {Case{1, false, "Error 1 in tridag"}, Case{2, false, "Error 2 in tridag"},
                 Case{4, false, "Error 2 in tridag"}, Case{6, false, "Error 2 in tridag"},
                 Case{3, true, "Error 2 in tridag"}, Case{1, true, "Error 1 in tridag"}}) {
    for (bool movingHat : {false, true}) {
      CLammIdeal L;
      L.CLxMeniscus = 6;
      L.CLxBottom = 7;
      L.CLbClaverie = !movingHat;
      L.CLbMovingHat = movingHat;
      ASSERT_TRUE(L.SetGridSize(n));
      std::vector<double> sub(n + 1, 1.0), diag(n + 1, 3.0), super(n + 1, 1.0), rhs(n + 1, 1.0),
          x(n + 1, 0.0);
      // Make pivot c.row vanish (or not a number).
      double bet = diag[1];
      for (int i = 2; i < c.row; ++i) bet = diag[i] - sub[i] * super[i - 1] / bet;
      if (c.nan)
        diag[c.row] = std::numeric_limits<double>::quiet_NaN();
      else
        diag[c.row] = c.row == 1 ? 0.0 : sub[c.row] * super[c.row - 1] / bet;
      host.clear();
      if (movingHat)
        L.tridagMovingHat(sub.data(), diag.data(), super.data(), rhs.data(), x.data(), n);
      else
        L.tridagClaverie(sub.data(), diag.data(), super.data(), rhs.data(), x.data(), n);
      EXPECT_EQ(L.CLnSingular, 1) << c.row;
      EXPECT_EQ(host.countContaining(c.message), 1) << c.row << (movingHat ? " hat" : " static");
    }
  }
}

// A reused factorisation forms the right-hand side inside its forward substitution: for every
// window (rows below it dropped or not, down to windows of one to three rows, which take the two
// calls) the result is the bits of the right-hand side and the substitution made one after the
// other, on random diagonally dominant systems.
TEST(Tridiagonal, RightHandSideInsideTheSubstitutionGivesTheBitsOfTwoPasses) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int n : {1, 2, 3, 4, 5, 8, 13, 64}) {
    CLammIdeal L;
    L.CLxMeniscus = 6;
    L.CLxBottom = 7;
    L.CLbClaverie = true;
    ASSERT_TRUE(L.SetGridSize(n));
    std::vector<double> sub(n + 1), diag(n + 1), super(n + 1), rhs(n + 1), x(n + 1);
    for (int i = 1; i <= n; ++i) {
      sub[i] = u(rng);
      super[i] = u(rng);
      diag[i] = 2.5 + u(rng);
      rhs[i] = u(rng);
    }
    L.CLnLowActive = 1;
    L.tridagClaverie(sub.data(), diag.data(), super.data(), rhs.data(), x.data(), n);
    ASSERT_EQ(L.CLnSingular, 0);
    for (int lo : {1, 2, 3, 4, 5, 9}) {
      if (lo > n) continue;
      SCOPED_TRACE(testing::Message() << "n " << n << ", lower window index " << lo);
      L.CLnLowActive = lo;
      std::vector<double> bSub(n + 1), bDiag(n + 1), bSuper(n + 1), old(n + 1), two(n + 1, 7.0),
          one(n + 1, -7.0), r(n + 1, 0.0);
      for (int i = 1; i <= n; ++i) {
        bSub[i] = u(rng);
        bDiag[i] = u(rng);
        bSuper[i] = u(rng);
        old[i] = u(rng);
      }
      L.ClaverieRightHandSide(bSub.data(), bDiag.data(), bSuper.data(), old.data(), r.data(), n);
      L.SolveFactoredClaverie(r.data(), two.data(), n);
      L.SolveFactoredClaverieFrom(bSub.data(), bDiag.data(), bSuper.data(), old.data(), one.data(), n);
      ASSERT_EQ(std::memcmp(one.data() + 1, two.data() + 1, n * sizeof(double)), 0);
    }
  }
}

// The substitutions four rows ahead against row by row, with the same factorisation: on random
// diagonally dominant systems and on the static engine's Crank-Nicolson matrices (4 S, 6e-7
// cm^2/s at 50000 rpm on 1000 nodes, steps of 0.01 to 1000 s), for windows with and without the
// rows below them dropped.  Both orders compute the same sums of products of factors below 1 in
// magnitude in other groupings, so they agree to round-off: within 1e-12 of the largest value.
TEST(Tridiagonal, FourRowsAheadAgreesWithRowByRowToRoundOff) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  auto compare = [&](CLammIdeal& L, int n) {
    for (int lo : {1, 2, 4, 5, 6, 7, 9, 50}) {
      if (lo > n) continue;
      SCOPED_TRACE(testing::Message() << "n " << n << ", lower window index " << lo);
      L.CLnLowActive = lo;
      std::vector<double> rhs(n + 1), ahead(n + 1), rows(n + 1);
      for (int i = 1; i <= n; ++i) rhs[i] = u(rng);
      const bool previous = SetClaverieFourRowsAhead(true);
      L.SolveFactoredClaverie(rhs.data(), ahead.data(), n);
      SetClaverieFourRowsAhead(false);
      L.SolveFactoredClaverie(rhs.data(), rows.data(), n);
      SetClaverieFourRowsAhead(previous);
      double largest = 0, worst = 0;
      for (int i = 1; i <= n; ++i) {
        largest = std::max(largest, std::fabs(rows[i]));
        worst = std::max(worst, std::fabs(ahead[i] - rows[i]));
      }
      EXPECT_GT(largest, 0);
      EXPECT_LE(worst, 1e-12 * largest);
    }
  };
  for (int n : {4, 5, 6, 7, 8, 9, 13, 64, 1000}) {
    CLammIdeal L;
    L.CLxMeniscus = 6;
    L.CLxBottom = 7;
    L.CLbClaverie = true;
    ASSERT_TRUE(L.SetGridSize(n));
    std::vector<double> sub(n + 1), diag(n + 1), super(n + 1), rhs(n + 1), x(n + 1);
    for (int i = 1; i <= n; ++i) {
      sub[i] = u(rng);
      super[i] = u(rng);
      diag[i] = 2.5 + u(rng);
      rhs[i] = u(rng);
    }
    L.CLnLowActive = 1;
    L.tridagClaverie(sub.data(), diag.data(), super.data(), rhs.data(), x.data(), n);
    ASSERT_EQ(L.CLnSingular, 0);
    compare(L, n);
  }
  for (const double dt : {0.01, 1.0, 30.0, 1000.0}) {
    SCOPED_TRACE(testing::Message() << "step " << dt << " s");
    const int n = 1000;
    CLammIdeal L;
    Column(L);
    L.CLbClaverie = true;
    ASSERT_TRUE(L.SetGridSize(n));
    L.BuildStaticMatrices(n);
    L.FormClaverieSystem(dt, n);
    std::vector<double> rhs(n + 1, 1.0), x(n + 1);
    L.CLnLowActive = 1;
    L.tridagClaverie(L.CLpLeftSub, L.CLpLeftDiag, L.CLpLeftSuper, rhs.data(), x.data(), n);
    ASSERT_EQ(L.CLnSingular, 0);
    compare(L, n);
  }
}

// The pivots as ratios of leading minors against the continued fraction of the Thomas algorithm,
// with the same right-hand sides: on random diagonally dominant systems and on the static
// engine's Crank-Nicolson matrices (4 S, 6e-7 cm^2/s at 50000 rpm on 1000 nodes, steps of 0.01 to
// 1000 s, whose minors pass the range of the doubles many times over and are rescaled), for
// windows with and without the rows below them dropped.  Both forms make each pivot from the same
// entries with a few roundings, and an error in one pivot reaches the next damped by the same
// factor in either, so the pivots and the solutions agree to round-off.
// The substitutions sixteen rows at a time (four groups of four side by side, one after the
// other) give the bits of the groups taken one after the other, and those 32 rows at a time (eight
// groups side by side, their chain as a scan) the bits of the plain form of the scan: for cells of
// a few rows to 1000 and windows starting anywhere in a block, with the right-hand side given and
// formed inside the substitution.
TEST(Tridiagonal, SixteenRowsAtATimeGiveTheBitsOfTheGroups) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int n : {5, 16, 17, 18, 33, 34, 47, 48, 49, 64, 65, 66, 81, 96, 97, 98, 100, 1000}) {
    CLammIdeal L;
    L.CLxMeniscus = 6;
    L.CLxBottom = 7;
    L.CLbClaverie = true;
    ASSERT_TRUE(L.SetGridSize(n));
    std::vector<double> sub(n + 1), diag(n + 1), super(n + 1), rhs(n + 1), x(n + 1);
    for (int i = 1; i <= n; ++i) {
      sub[i] = u(rng);
      super[i] = u(rng);
      diag[i] = 2.5 + u(rng);
      rhs[i] = u(rng);
    }
    L.CLnLowActive = 1;
    L.tridagClaverie(sub.data(), diag.data(), super.data(), rhs.data(), x.data(), n);
    ASSERT_EQ(L.CLnSingular, 0);
    for (int lo : {1, 2, 4, 5, 6, 15, 16, 17, 18, 19, 31, 32, 33, 34, 50, 700}) {
      if (lo > n) continue;
      SCOPED_TRACE(testing::Message() << "n " << n << ", lower window index " << lo);
      L.CLnLowActive = lo;
      std::vector<double> bSub(n + 2), bDiag(n + 2), bSuper(n + 2), old(n + 2);
      for (int i = 1; i <= n; ++i) {
        bSub[i] = u(rng);
        bDiag[i] = u(rng);
        bSuper[i] = u(rng);
        old[i] = u(rng);
      }
      std::vector<double> given[2], formed[2];
      for (int wide = 0; wide < 2; ++wide) {
        given[wide].assign(n + 1, 7.0);
        formed[wide].assign(n + 1, -7.0);
        const bool previous = SetClaverieWideRows(wide != 0);
        L.SolveFactoredClaverie(rhs.data(), given[wide].data(), n);
        L.SolveFactoredClaverieFrom(bSub.data(), bDiag.data(), bSuper.data(), old.data(), formed[wide].data(),
                                    n);
        SetClaverieWideRows(previous);
      }
      ASSERT_EQ(std::memcmp(given[0].data() + 1, given[1].data() + 1, n * sizeof(double)), 0);
      ASSERT_EQ(std::memcmp(formed[0].data() + 1, formed[1].data() + 1, n * sizeof(double)), 0);
    }
  }
}

// The factors that follow from the pivots, formed in passes over the rows four at a time, are the
// bits of the row-by-row loop: every stored factor the substitutions read (reciprocal pivots,
// multipliers, the products four rows ahead), and the solution, on random diagonally dominant
// systems of sizes around the groups of four and sixteen and on systems of small pivots (the minors
// rescaled on the way).
TEST(Tridiagonal, FactorsInPassesGiveTheRowByRowBits) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> u(-1, 1);
  for (double scale : {1.0, 1e-40}) {
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 21, 33, 64, 318, 1001}) {
      SCOPED_TRACE(testing::Message() << "n " << n << ", scale " << scale);
      std::vector<double> sub(n + 1), diag(n + 1), super(n + 1), rhs(n + 1);
      for (int i = 1; i <= n; ++i) {
        sub[i] = scale * u(rng);
        super[i] = scale * u(rng);
        diag[i] = scale * (2.5 + u(rng));
        rhs[i] = u(rng);
      }
      std::vector<double> factors[2][10], x[2];
      for (int wide = 0; wide < 2; ++wide) {
        CLammIdeal L;
        L.CLxMeniscus = 6;
        L.CLxBottom = 7;
        L.CLbClaverie = true;
        ASSERT_TRUE(L.SetGridSize(n));
        L.CLnLowActive = 1;
        x[wide].assign(n + 1, 0.0);
        const bool previous = SetClaverieWideRows(wide != 0);
        L.tridagClaverie(sub.data(), diag.data(), super.data(), rhs.data(), x[wide].data(), n);
        SetClaverieWideRows(previous);
        ASSERT_EQ(L.CLnSingular, 0);
        const CLammIdeal::StaticFactorSlot& f = L.CLStaticFactors[L.CLnStaticFactorSlot];
        // Each array over the rows the factorisation defines it for.
        const struct {
          const double* a;
          int from, to;
        } arrays[10] = {{f.inv, 1, n},       {f.subInv, 2, n},      {f.gam, 2, n},       {f.fwd2, 3, n},
                        {f.fwd3, 4, n},      {f.fwd4, 5, n},        {f.back2, 1, n - 2}, {f.back3, 1, n - 3},
                        {f.back4, 1, n - 4}, {x[wide].data(), 1, n}};
        for (int k = 0; k < 10; ++k)
          if (arrays[k].to >= arrays[k].from)
            factors[wide][k].assign(arrays[k].a + arrays[k].from, arrays[k].a + arrays[k].to + 1);
      }
      for (int k = 0; k < 10; ++k) {
        ASSERT_EQ(factors[0][k].size(), factors[1][k].size()) << "array " << k;
        if (factors[0][k].empty()) continue;  // a small system defines no such factor
        ASSERT_EQ(
            std::memcmp(factors[0][k].data(), factors[1][k].data(), factors[0][k].size() * sizeof(double)), 0)
            << "array " << k;
      }
      // The solution solves the system: an independent check of the factors themselves.
      for (int i = 1; i <= n; ++i) {
        double v = diag[i] * x[1][i];
        if (i > 1) v += sub[i] * x[1][i - 1];
        if (i < n) v += super[i] * x[1][i + 1];
        ASSERT_NEAR(v, rhs[i], 1e-12) << "row " << i;
      }
    }
  }
}

// The largest relative change of a step, rows tested four and eight at a time, is the bits of the
// row-by-row loop: on profiles whose rows change by nearly the same part (a plateau, where the
// running maximum is overtaken by round-off from row to row), by growing parts (a boundary), with
// rows below the reference that rise, and with values that are not numbers; the change itself is
// checked against its definition on the plateau.
TEST(StaticEngineRows, LargestChangeInGroupsGivesTheRowByRowBits) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> u(0, 1);
  const int n = 203;
  for (int shape = 0; shape < 4; ++shape) {
    for (int lo : {1, 2, 5, 17}) {
      SCOPED_TRACE(testing::Message() << "shape " << shape << ", lo " << lo);
      CLammIdeal L;
      ASSERT_TRUE(StaticColumn(L, n));
      L.CLxT = 100;
      L.CLxC1Start = 1;
      L.CLnLowActive = lo;
      L.CLnHighActive = n;
      for (int i = 1; i <= n; ++i) {
        const double old = shape == 1 ? 0.5 * (1 + std::tanh((i - 100) / 10.0)) : 1.0 - 1e-3 * i / n;
        L.CLpCOld[i] = shape == 2 && i % 7 == 0 ? 1e-7 : old;
        const double part = shape == 1 ? 1e-3 * (1 + i % 13) : 1e-3 * (1 + 1e-14 * u(rng));
        L.CLpC[i] = L.CLpCOld[i] * (1 - part) + (shape == 2 && i % 7 == 0 ? 2e-3 * u(rng) : 0.0);
        if (shape == 3 && i % 29 == 0) L.CLpC[i] = std::numeric_limits<double>::quiet_NaN();
      }
      double change[2];
      for (int wide = 0; wide < 2; ++wide) {
        const bool previous = SetClaverieWideRows(wide != 0);
        change[wide] = L.RelativeChangeClaverie(1.0);
        SetClaverieWideRows(previous);
      }
      EXPECT_EQ(std::memcmp(&change[0], &change[1], sizeof(double)), 0) << change[0] << " " << change[1];
      if (shape == 0) {
        EXPECT_NEAR(change[1], 1e-3, 1e-15);
      }
    }
  }
}

// In the first 10 s a step whose window holds a value below the negative limit (minus the
// truncation level) is retried: the change is returned as twice the largest allowed, and the
// retry counted, wherever the row lies in rows lo..hi - 1, with rows tested four at a time as row
// by row; a value below it only at row hi or below the window, one just above the limit, or one
// that is not a number stops nothing, and the change is then the row-by-row loop's bits.
TEST(StaticEngineRows, EarlyStepsStopAtAValueBelowTheNegativeLimitAsRowByRow) {
  const int n = 203, lo = 6;
  const double level = 1e-6;
  // Where the row goes (0: none) and its value.
  struct Case {
    int row;
    double value;
    bool stops;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {{0, 0, false},      {lo, -2e-6, true},      {lo + 1, -2e-6, true},
                        {100, -2e-6, true}, {n - 1, -2e-6, true},   {n - 4, -1.5e-6, true},
                        {n, -2e-6, false},  {lo - 1, -2e-6, false}, {100, -0.5e-6, false},
                        {100, nan, false},  {100, -1e300, true}};
  for (const Case& k : cases) {
    for (double t : {5.0, 100.0}) {
      SCOPED_TRACE(testing::Message() << "row " << k.row << " value " << k.value << " at " << t << " s");
      CLammIdeal L;
      ASSERT_TRUE(StaticColumn(L, n));
      L.CLxT = t;
      L.CLxC1Start = 1;
      L.CLxTruncateLevel = level;
      L.CLxDtMaxIncrease = 0.3;
      L.CLnLowActive = lo;
      L.CLnHighActive = n;
      for (int i = 1; i <= n; ++i) {
        L.CLpCOld[i] = 0.5 * (1 + std::tanh((i - 60) / 8.0));
        L.CLpC[i] = L.CLpCOld[i] * (1 - 1e-3 * (1 + i % 11));
      }
      if (k.row > 0) L.CLpC[k.row] = k.value;
      double change[2];
      int retries[2];
      for (int wide = 0; wide < 2; ++wide) {
        L.CLnStepRetries = 1;
        const bool previous = SetClaverieWideRows(wide != 0);
        change[wide] = L.RelativeChangeClaverie(1.0);
        SetClaverieWideRows(previous);
        retries[wide] = L.CLnStepRetries;
      }
      EXPECT_EQ(std::memcmp(&change[0], &change[1], sizeof(double)), 0) << change[0] << " " << change[1];
      EXPECT_EQ(retries[0], retries[1]);
      const bool stopped = t < 10 && k.stops;
      EXPECT_EQ(retries[1], stopped ? 2 : 1);
      if (stopped) {
        EXPECT_EQ(change[1], 0.6);
      } else if (k.row == 0) {
        EXPECT_NEAR(change[1], 1.1e-2, 1e-12);  // the largest part, 1e-3 (1 + 10)
      }
    }
  }
}

// The largest relative change taken as the maximum of the rows' parts (with the last step's row
// as the first guess) is the bits of the row-by-row loop: on random boundaries whose parts differ,
// on parts equal to the last bit or one unit of round-off apart (where the loop's order decides
// and the maximum must not be taken, as in a pair where the loop keeps the smaller), with rows below the
// reference that rise, whatever row the guess names (inside the window, outside, below the reference).
TEST(StaticEngineRows, LargestChangeAsMaximumGivesTheRowByRowBits) {
  std::mt19937 rng(43);
  std::uniform_real_distribution<double> u(0, 1);
  std::uniform_int_distribution<int> pick(1, 203);
  const int n = 203;
  CLammIdeal L;
  ASSERT_TRUE(StaticColumn(L, n));
  L.CLxT = 100;
  L.CLxC1Start = 1;
  L.CLnHighActive = n;
  for (int trial = 0; trial < 500; ++trial) {
    const int kind = trial % 5;
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    L.CLnLowActive = 1 + trial % 23;
    const double centre = 40 + 120 * u(rng), width = 2 + 20 * u(rng);
    for (int i = 1; i <= n; ++i) {
      const double old = 0.5 * (1 + std::tanh((i - centre) / width));
      L.CLpCOld[i] = old;
      L.CLpC[i] = old * (1 - 1e-3 * (1 + u(rng))) + (kind != 4 && u(rng) < 0.03 ? 1e-3 * u(rng) : 0.0);
    }
    const int a = pick(rng), b = pick(rng);
    if (kind == 1) {
      // Two rows of the same part to the last bit: the largest wherever they fall.
      L.CLpCOld[a] = L.CLpCOld[b] = 0.75;
      L.CLpC[a] = L.CLpC[b] = 0.75 * (1 - 0.01);
    } else if (kind == 2) {
      // Two rows of parts one unit of round-off apart.
      L.CLpCOld[a] = 0.75;
      L.CLpC[a] = 0.75 * (1 - 0.01);
      L.CLpCOld[b] = 0.75;
      L.CLpC[b] = std::nextafter(L.CLpC[a], 0.0);
    } else if (kind == 3) {
      // A row from below the reference that rises far.
      L.CLpCOld[a] = 1e-7;
      L.CLpC[a] = 0.2 * u(rng);
    } else if (kind == 4) {
      // The loop meets a part q first and then one of the next larger quotient whose |d| equals
      // fl(q old) (0.00999999999999171 and one unit more): it keeps q, the maximum would not.
      const int top = std::max(a, b) == std::min(a, b) ? std::min(a + 1, n - 1) : std::max(a, b);
      const int below = std::min(a, b) == top ? top - 1 : std::min(a, b);
      L.CLpCOld[top] = 0x1.a906922bb7c60p-1;
      L.CLpC[top] = 0x1.a4c681595c59dp-1;
      L.CLpCOld[below] = 0x1.bd628881ba4f4p-1;
      L.CLpC[below] = 0x1.b8ee590fca61ep-1;
    }
    double change[2];
    for (int wide = 0; wide < 2; ++wide) {
      L.CLnChangeRow = trial % 5 == 0 ? 0 : pick(rng);
      const bool previous = SetClaverieWideRows(wide != 0);
      change[wide] = L.RelativeChangeClaverie(-1);
      SetClaverieWideRows(previous);
    }
    ASSERT_EQ(std::memcmp(&change[0], &change[1], sizeof(double)), 0) << change[0] << " " << change[1];
  }
}

TEST(Tridiagonal, PivotsFromMinorsAgreeWithTheContinuedFractionToRoundOff) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  auto compare = [&](CLammIdeal& L, const double* sub, const double* diag, const double* super, int n) {
    std::vector<double> rhs(n + 1);
    for (int i = 1; i <= n; ++i) rhs[i] = u(rng);
    for (int lo : {1, 2, 4, 5, 9, 50}) {
      if (lo > n) continue;
      SCOPED_TRACE(testing::Message() << "n " << n << ", lower window index " << lo);
      L.CLnLowActive = lo;
      std::vector<double> minors(n + 1), fraction(n + 1), pivots(n + 1);
      const bool previous = SetClaverieDeterminantPivots(false);
      L.tridagClaverie(sub, diag, super, rhs.data(), fraction.data(), n);
      const double* inv = L.CLStaticFactors[L.CLnStaticFactorSlot].inv;
      std::copy(inv, inv + n + 1, pivots.begin());
      SetClaverieDeterminantPivots(true);
      L.tridagClaverie(sub, diag, super, rhs.data(), minors.data(), n);
      SetClaverieDeterminantPivots(previous);
      ASSERT_EQ(L.CLnSingular, 0);
      double largest = 0, worst = 0, worstPivot = 0;
      for (int i = 1; i <= n; ++i) {
        largest = std::max(largest, std::fabs(fraction[i]));
        worst = std::max(worst, std::fabs(minors[i] - fraction[i]));
        worstPivot = std::max(worstPivot, std::fabs(inv[i] - pivots[i]) / std::fabs(pivots[i]));
      }
      EXPECT_GT(largest, 0);
      EXPECT_LE(worst, 1e-12 * largest);
      EXPECT_LE(worstPivot, 1e-13);
    }
  };
  for (int n : {2, 3, 5, 8, 13, 64, 1000}) {
    CLammIdeal L;
    L.CLxMeniscus = 6;
    L.CLxBottom = 7;
    L.CLbClaverie = true;
    ASSERT_TRUE(L.SetGridSize(n));
    std::vector<double> sub(n + 1), diag(n + 1), super(n + 1);
    for (int i = 1; i <= n; ++i) {
      sub[i] = u(rng);
      super[i] = u(rng);
      diag[i] = 2.5 + u(rng);
    }
    compare(L, sub.data(), diag.data(), super.data(), n);
  }
  for (const double dt : {0.01, 1.0, 30.0, 1000.0}) {
    SCOPED_TRACE(testing::Message() << "step " << dt << " s");
    const int n = 1000;
    CLammIdeal L;
    Column(L);
    L.CLbClaverie = true;
    ASSERT_TRUE(L.SetGridSize(n));
    L.BuildStaticMatrices(n);
    L.FormClaverieSystem(dt, n);
    compare(L, L.CLpLeftSub, L.CLpLeftDiag, L.CLpLeftSuper, n);
  }
}

// Whole static-grid solutions with the pivots from minors and from the continued fraction: the
// start options for 4 S and 4.3 S at 50000 rpm give the same output values (single precision).
// 12 S at 60000 rpm after a ramp, without the window, takes some 3400 steps whose lengths react to
// round-off (another grouping of the substitutions' rows changes its step count by a hundred and
// its values by up to 6e-5): there the two agree within 1e-4 of the loading, a tenth of the
// accuracy the solutions claim at these settings.
TEST(StaticEngine, PivotsFromMinorsGiveTheContinuedFractionsSolutions) {
  bStopRequest = 0;
  struct Case {
    double s, D, rpm, ramp;
    bool truncate;
    double tolerance;
  };
  for (const Case& k : {Case{4, 6e-7, 50000, 0, true, 0}, Case{4.3, 5.1e-7, 50000, 0, true, 0},
                        Case{12, 4e-7, 60000, 240, false, 1e-4}}) {
    SCOPED_TRACE(testing::Message() << k.s << " S");
    std::vector<std::vector<float>> rows[2];
    for (int minors = 0; minors < 2; ++minors) {
      const bool previous = SetClaverieDeterminantPivots(minors != 0);
      Scans scans({600, 1800, 3600, 7200}, k.rpm, k.ramp, 300, 6.0, 7.2);
      lammtest::Options o;
      o.CLbAutoAlgorithm = false;
      o.CLbMovingHat = false;
      o.CLbClaverie = true;
      o.CLbTruncateGrid = k.truncate;
      CLammIdeal L;
      lammtest::Load(L, scans, k.s, k.D, 6.0, 7.2, 1.0, o);
      const int code = L.Solve();
      SetClaverieDeterminantPivots(previous);
      ASSERT_EQ(code, 0);
      rows[minors] = scans.rows;
    }
    double worst = 0;
    for (std::size_t j = 1; j < rows[0].size(); ++j)
      for (std::size_t i = 1; i < rows[0][j].size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(rows[0][j][i]) - rows[1][j][i]));
    EXPECT_LE(worst, k.tolerance);
    EXPECT_GT(*std::max_element(rows[1][1].begin(), rows[1][1].end()), 0.5f);
  }
}

TEST(Tridiagonal, DegenerateCellEndsAsSingularWithoutNaN) {
  testkit::ScriptedDialogHost host;
  bStopRequest = 0;
  // Meniscus and bottom coincide: every element has zero length.
  Scans scans({600, 1200}, 50000, 0, 50, 6.5, 6.5);
  CLammIdeal L;
  lammtest::Load(L, scans, 4, 6e-7, 6.5, 6.5, 1.0, lammtest::FixedGrid(false, 100));
  L.CLbRampOmega = false;
  EXPECT_EQ(L.Solve(), 3);
  EXPECT_GE(host.countContaining("in tridag"), 1);
  for (int j = 1; j <= scans.n; ++j)
    for (int i = 1; i <= scans.points; ++i) EXPECT_FALSE(std::isnan(scans.rows[j][i]));
}

TEST(StaticEngine, NothingToSedimentStillFillsTheScans) {
  bStopRequest = 0;
  Scans scans({95, 200}, 50000, 0, 50, 6.0, 7.2);
  for (auto& row : scans.rows) std::fill(row.begin(), row.end(), 5.0f);
  CLammIdeal L;
  lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0, lammtest::FixedGrid(false, 100));
  L.CLbRampOmega = false;
  std::vector<float> r(11), v(11, 0.0f);
  for (int i = 1; i <= 10; ++i) r[i] = 5.9f + 0.15f * (i - 1);
  ASSERT_TRUE(L.LoadInitialProfile(10, r.data(), v.data()));
  ASSERT_EQ(L.Solve(), 0);
  EXPECT_EQ(L.CLnSteps, 0);
  EXPECT_DOUBLE_EQ(L.CLxT, 200);  // 10 s at a time
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= scans.points; ++i) EXPECT_EQ(scans.rows[j][i], 0.0f);
}

}  // namespace

namespace {

// The static-grid engine's right-hand sides and step-error estimates four rows at a time give the
// bits of row by row: species that sediment slowly and fast, with the window of active rows
// truncated at the meniscus and at the plateau or not, at constant speed and after a ramp, and a
// band that sediments into empty rows.
TEST(StaticEngineRows, FourRowsAtATimeGiveTheRowByRowBits) {
  struct Case {
    double s, D, ramp;
    bool truncate, band;
  };
  for (const Case& k :
       {Case{0.7, 9e-7, 0, true, false}, Case{6.0, 5e-7, 0, true, false}, Case{14.0, 3e-7, 240, true, false},
        Case{4.0, 6e-7, 0, false, false}, Case{5.0, 4e-7, 0, true, true}}) {
    SCOPED_TRACE(testing::Message() << "s " << k.s << ", ramp " << k.ramp << ", truncated " << k.truncate);
    std::vector<std::vector<float>> rows[2];
    int steps[2] = {0, 0};
    double lastEstimate[2] = {0, 0};
    for (int wide = 0; wide < 2; ++wide) {
      const bool previous = SetClaverieWideRows(wide != 0);
      Scans scans({600, 1500, 2400, 3600}, 50000, k.ramp, 300, 6.0, 7.2);
      lammtest::Options o = lammtest::FixedGrid(false, 400);
      o.CLbTruncateGrid = k.truncate;
      o.CLbRampOmega = k.ramp > 0;
      CLammIdeal L;
      lammtest::Load(L, scans, k.s, k.D, 6.0, 7.2, 1.0, o);
      // A band moves into rows that held nothing: rows below the reference that rise.
      if (k.band) L.LoadBandLoading(true, 0.02f, false);
      const int code = L.Solve();
      SetClaverieWideRows(previous);
      ASSERT_EQ(code, 0);
      rows[wide] = scans.rows;
      steps[wide] = L.CLnSteps;
      lastEstimate[wide] = L.CLxLastErrorStepDt;
    }
    // The steps and their error estimates are the same bits, not only the scans' floats.
    EXPECT_EQ(steps[0], steps[1]);
    EXPECT_EQ(std::memcmp(&lastEstimate[0], &lastEstimate[1], sizeof(double)), 0)
        << lastEstimate[0] << " " << lastEstimate[1];
    for (int j = 1; j < static_cast<int>(rows[0].size()); ++j)
      ASSERT_EQ(std::memcmp(rows[0][j].data(), rows[1][j].data(), rows[0][j].size() * sizeof(float)), 0)
          << "scan " << j;
    EXPECT_GT(*std::max_element(rows[1][1].begin(), rows[1][1].end()), k.band ? 0.01f : 0.5f);
  }
}

}  // namespace

namespace {

// The first run of a static-grid solution, set up as Solve sets it up, with the substitutions of
// the stored factorisations row by row or four rows ahead (two roundings of the same steps).
void FirstRun(CLammIdeal& L, bool fourRowsAhead) {
  L.SetupAcceleration();
  L.ChooseEngine();
  L.LimitAccelStep();
  L.SetupGrid();
  ASSERT_TRUE(L.CLbArraysAllocated);
  L.SetInitialCondition();
  const bool previous = SetClaverieFourRowsAhead(fourRowsAhead);
  L.RunEngine();
  SetClaverieFourRowsAhead(previous);
}

// A static-grid run whose error estimate keeps asking for steps shorter than their floor (1e-9
// of the run) is not smooth in time on its grid: it ends as a grid error after
// kMaxStepsAtFloor + 1 such steps instead of stepping on at the floor, and Solve retries it as
// for any grid error.  The cases get there with either rounding: 15 and 20 S with the D of compact
// particles at 50000 rpm, eight times the start values' points per sigma and the window of active
// nodes (its lower edge at the depleted meniscus roughens the profile in time); without the count
// they went on some 400 steps at the floor until the lower edge was taken as singular.  The truth
// for what Solve then gives is the other engine at the fine setting: both within 1e-4 of the
// loading of the converged solution (the accuracy tests), so within 2e-4 of each other.
TEST(StaticEngine, AStepHeldAtItsFloorEndsTheRunAsAGridErrorAndSolveRetries) {
  bStopRequest = 0;
  testkit::ScriptedDialogHost host;
  std::vector<double> times;
  for (double t = 300; t <= 10800; t += 300) times.push_back(t);
  auto load = [](CLammIdeal& L, Scans& scans, double s, const lammtest::Options& o) {
    const double D = lammtest::CompactParticleD(s);
    L.CLbInWorkerThread = true;
    lammtest::Load(L, scans, s, D, 6.0, 7.2, 1.0, o);
    L.LoadSpeciesAndGeometry(s, D, 6.0, 7.2, 1.0, 6.02f, 7.15f);
  };
  for (const bool ahead : {false, true})
    for (const double s : {15.0, 20.0}) {
      SCOPED_TRACE(testing::Message() << s << " S, four rows ahead " << ahead);
      Scans scans(times, 50000, 0, 601, 6.0, 7.2);
      CLammIdeal L;
      load(L, scans, s, lammtest::Refined(8));
      FirstRun(L, ahead);
      EXPECT_EQ(L.CLnGridError, 1);
      EXPECT_EQ(L.CLnSingular, 0);
      EXPECT_EQ(L.CLnFloorSteps, CLammIdeal::kMaxStepsAtFloor + 1);
      EXPECT_LT(L.CLxT, times.back());
    }
  Scans retried(times, 50000, 0, 601, 6.0, 7.2), hat(times, 50000, 0, 601, 6.0, 7.2);
  CLammIdeal A, B;
  load(A, retried, 20, lammtest::Refined(8));
  lammtest::Options fine = lammtest::StartValues(true);
  fine.CLxMaxDcPerC = kFinePointsPerSigma;
  fine.CLnMaxGrid = kFineGridUpperLimit;
  load(B, hat, 20, fine);
  ASSERT_EQ(A.Solve(), 0);
  ASSERT_EQ(B.Solve(), 0);
  double worst = 0;
  for (int j = 1; j <= retried.n; ++j)
    for (int i = 1; i <= retried.points; ++i) {
      const double r = retried.radius[i];
      if (r < 6.02 || r > 7.15) continue;
      worst = std::max(worst, std::fabs(static_cast<double>(retried.rows[j][i]) - hat.rows[j][i]));
    }
  EXPECT_LT(worst, 2e-4);
}

// Species of 26 to 34 S (D 6.6e-7 to 7.4e-7 cm^2/s) at 50000 rpm on a fixed grid of 200 points
// (0.006 cm, the boundary is 0.004 cm wide at 10 s) ring at the start and their steps fall to the
// floor within about 50 steps.  Whether a negative value before 10 s then exhausts the retries of
// a step, or the step stays at the floor, depends on the rounding: either way the first run ends
// as a grid error within a bounded count of steps, and Solve solves the species on its retry grid
// (before, a run that stayed at the floor went on until the run guard refused the species).
TEST(StaticEngine, RingingAtTheStartEndsAsAGridErrorWhateverTheRounding) {
  bStopRequest = 0;
  testkit::ScriptedDialogHost host;
  for (const bool ahead : {false, true})
    for (const double s : {26.0, 28.0, 32.0, 34.0}) {
      SCOPED_TRACE(testing::Message() << s << " S, four rows ahead " << ahead);
      lammtest::Options o = lammtest::FixedGrid(false, 200);
      o.CLbRampOmega = false;
      Scans first({600, 1800, 3600}, 50000, 0, 60, 6.0, 7.2),
          solved({600, 1800, 3600}, 50000, 0, 60, 6.0, 7.2);
      CLammIdeal L, M;
      L.CLbInWorkerThread = M.CLbInWorkerThread = true;
      lammtest::Load(L, first, s, 4e-7 + 1e-8 * s, 6.0, 7.2, 1.0, o);
      FirstRun(L, ahead);
      EXPECT_EQ(L.CLnGridError, 1);
      EXPECT_LE(L.CLnFloorSteps, CLammIdeal::kMaxStepsAtFloor + 1);
      EXPECT_LT(L.CLnSteps, 300);
      lammtest::Load(M, solved, s, 4e-7 + 1e-8 * s, 6.0, 7.2, 1.0, o);
      const bool previous = SetClaverieFourRowsAhead(ahead);
      const int code = M.Solve();
      SetClaverieFourRowsAhead(previous);
      EXPECT_EQ(code, 0);
      EXPECT_NE(M.CLnGrid, 200);
      // Every scan was reached: by 3600 s the boundary (6 exp(s omega^2 t) cm) has passed the
      // bottom, where the species piles up.
      EXPECT_GT(solved.rows[3][60], 1.0f);
    }
}

}  // namespace
