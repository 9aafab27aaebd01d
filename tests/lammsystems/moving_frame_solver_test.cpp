// The global moving-frame solver against physics and independent solutions: the frame's geometry
// and period, the step sequence of whole-period mode, conservation of the amount, the sector
// dilution plateau, a converged static-grid solution at eight times the resolution, the
// sedimentation equilibrium, the re-establishment of a non-diffusing boundary, the moving radii,
// the inhomogeneous solvent, the user's step option left alone, and a singular step system.

#include "lammsystems/moving_frame_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lamm/lamm_options.h"
#include "lamm/solvent_laws.h"
#include "lammsystems/inhomogeneous_solvent.h"
#include "lammsystems/moving_frame_matrices.h"
#include "lammsystems/static_grid_matrices.h"
#include "numerics/globals.h"
#include "tests/lammsystems/moving_frame_fixture.h"
#include "tests/testkit/core.h"

namespace {

using lammsystemstest::MovingFrameRun;
using lammsystemstest::StaticGridRun;

constexpr double kM = 6.0, kB = 7.2;
constexpr double kSA = 4.3, kDA = 6e-7, kRpmA = 50000;

std::vector<double> CaseATimes() {
  std::vector<double> t;
  for (int k = 1; k <= 36; ++k) t.push_back(300.0 * k);
  return t;
}

struct Result {
  std::vector<std::vector<double>> rows;  // [scan][radius], 1-based
  std::vector<float> radius;
  double amount0 = 0, amount = 0, lowest = 0, lowestInside = 0;
  double frameS = 0, period = 0;  // the frame's s value and period (moving frame)
  int error = 0, error2 = 0;
  std::vector<std::string> boxes;
  struct Step {
    double t, dt;
    int shifts;
  };
  std::vector<Step> steps;
};

template <class Run>
Result Collect(Run& run, double left, double right) {
  Result res;
  res.radius = run.scans.radius();
  res.rows.assign(run.scans.scans() + 1, std::vector<double>(run.scans.points() + 1));
  for (int k = 1; k <= run.scans.scans(); ++k)
    for (int i = 1; i <= run.scans.points(); ++i) {
      const double v = res.rows[k][i] = run.At(k, i);
      res.lowest = std::min(res.lowest, v);
      if (res.radius[i] >= left && res.radius[i] <= right) res.lowestInside = std::min(res.lowestInside, v);
    }
  res.amount = LammRun().xLammTotalAmount;
  res.error = LammRun().nLammError;
  res.error2 = LammRun().nLammError2;
  res.boxes = run.boxes;
  return res;
}

// One moving-frame solution of a species loaded at 1; `setup` changes settings after the start values.
template <class Setup>
Result SolveMoving(std::vector<double> times, int grid, double m, double b, double s, double D, double rpm,
                   Setup setup) {
  MovingFrameRun run(std::move(times), grid, m, b);
  run.Species(s, D, rpm);
  run.Load(1.0);
  setup();
  Result res;
  SetMovingFrameStepObserver([&res](double t, double dt, int shifts) {
    res.steps.push_back({t, dt, shifts});
  });
  run.Solve();
  Result out = Collect(run, FitLeftLim, FitRightLim);
  out.steps = std::move(res.steps);
  out.frameS = xAutoSGridValue;
  out.period = LammFrame().xFramePeriod;
  out.amount0 = 0.034906585 * 1.2 *
                (static_cast<double>(Bottom) * Bottom - static_cast<double>(Meniscus) * Meniscus) / 2;
  return out;
}

// The static-grid solver with `refine` times the grid and steps aimed at a change of 0.1/refine.
Result SolveStatic(std::vector<double> times, int grid, double m, double b, double s, double D, double rpm,
                   int refine) {
  StaticGridRun run(std::move(times), grid * refine, m, b);
  run.Species(s, D, rpm);
  run.Load(1.0);
  xDtTargetRelIncrease = 0.1 / refine;
  xDtMaxRelIncrease = 0.2 / refine;
  xDtMinRelIncrease = 0.02 / refine;
  run.Solve(1.0 / refine);
  return Collect(run, FitLeftLim, FitRightLim);
}

double MaxDifference(const Result& a, const Result& b, double left, double right) {
  double worst = 0;
  for (size_t k = 1; k < a.rows.size(); ++k)
    for (size_t i = 1; i < a.radius.size(); ++i) {
      if (a.radius[i] < left - 1e-6 || a.radius[i] > right + 1e-6) continue;
      worst = std::max(worst, std::fabs(a.rows[k][i] - b.rows[k][i]));
    }
  return worst;
}

int RadiusIndex(const Result& r, double x) {
  return static_cast<int>(std::lround((x - r.radius[1]) / (r.radius[2] - r.radius[1]))) + 1;
}

// Case A at the start values (max dc/c 1: whole periods of 15.5 s): the amount (no back-diffusion
// shut-off) is kept to round-off, the plateau is the sector dilution exp(-2 s omega^2 t), nothing
// falls below 0 inside the fit limits, and every scan is within 1e-3 of the converged solution (the
// static-grid solver on 8000 points, steps aimed at 1/80 change).  The static-grid solver on the
// same 1000 points agrees within 1e-3 up to 0.1 cm from the bottom; nearer the bottom the pile-up
// of its own 1000-point grid differs from the converged one by 1.3e-3.  Fixed steps of half a
// period (max dc/c 0.5) agree as well.
TEST(MovingFrameSolver, CaseAConservesAndMatchesConvergedAndStaticGrid) {
  const Result a = SolveMoving(CaseATimes(), 1000, kM, kB, kSA, kDA, kRpmA, [] {});
  ASSERT_EQ(a.error + a.error2, 0);
  EXPECT_TRUE(a.boxes.empty());
  EXPECT_NEAR(a.amount / a.amount0, 1.0, 1e-10);
  const double plateau = std::exp(-2 * SedimentationRate(kRpmA, kSA) * 3600);
  EXPECT_NEAR(plateau, 0.918624, 1e-6);
  EXPECT_NEAR(a.rows[12][RadiusIndex(a, 6.8)], plateau, 1e-4);
  EXPECT_GE(a.lowestInside, -1e-9);
  const double left = kM + 0.02, right = kB - 0.05;
  const Result converged = SolveStatic(CaseATimes(), 1000, kM, kB, kSA, kDA, kRpmA, 8);
  const Result sameGrid = SolveStatic(CaseATimes(), 1000, kM, kB, kSA, kDA, kRpmA, 1);
  EXPECT_LT(MaxDifference(a, converged, left, right), 1e-3);
  EXPECT_LT(MaxDifference(a, sameGrid, left, right - 0.05), 1e-3);
  const Result half =
      SolveMoving(CaseATimes(), 1000, kM, kB, kSA, kDA, kRpmA, [] { xDtMaxRelIncrease = 0.5; });
  EXPECT_NEAR(half.amount / half.amount0, 1.0, 1e-10);
  EXPECT_LT(MaxDifference(half, converged, left, right - 0.05), 1e-3);
  EXPECT_LT(MaxDifference(half, sameGrid, left, right - 0.05), 1e-3);
}

// Flotation (s = -4.3 S): the frame moves inward with the species; the amount is kept, and the
// converged static-grid solution and the static-grid solver on the same grid agree beyond the
// pile-up at the meniscus (within 0.05 cm of it, where values reach 26, the same-grid static
// solution itself differs from the converged one by 8e-3).
TEST(MovingFrameSolver, FlotationKeepsAmountAndMatchesStaticGrid) {
  const std::vector<double> times = {300, 900, 1800, 3600};
  const Result a = SolveMoving(times, 1000, kM, kB, -kSA, kDA, kRpmA, [] {});
  ASSERT_EQ(a.error + a.error2, 0);
  EXPECT_EQ(a.frameS, -kSA);
  EXPECT_NEAR(a.amount / a.amount0, 1.0, 1e-10);
  EXPECT_GE(a.lowestInside, -1e-9);
  const Result converged = SolveStatic(times, 1000, kM, kB, -kSA, kDA, kRpmA, 8);
  const Result sameGrid = SolveStatic(times, 1000, kM, kB, -kSA, kDA, kRpmA, 1);
  EXPECT_LT(MaxDifference(a, converged, kM + 0.05, kB - 0.02), 1e-3);
  EXPECT_LT(MaxDifference(a, sameGrid, kM + 0.05, kB - 0.02), 1e-3);
}

// Case B: after 1e5 s the profile is the sedimentation equilibrium
// c(r) = c0 A exp(sigma (r^2 - m^2)/2)/(exp(A) - 1), A = sigma (b^2 - m^2)/2, sigma = s omega^2/D.
TEST(MovingFrameSolver, CaseBReachesSedimentationEquilibrium) {
  const double m = 6.9, b = 7.2, s = 5, D = 1e-6, rpm = 10000;
  const Result res = SolveMoving({1e5}, 300, m, b, s, D, rpm, [] {});
  ASSERT_EQ(res.error + res.error2, 0);
  const double sigma = s * 1e-13 * std::pow(rpm * M_PI / 30, 2) / D;
  const double A = sigma * (b * b - m * m) / 2;
  auto c = [&](double r) { return A * std::exp(sigma * (r * r - m * m) / 2) / (std::exp(A) - 1); };
  EXPECT_NEAR(c(b) / c(m), 3.189, 1e-3);
  double worst = 0;
  for (size_t i = 1; i < res.radius.size(); ++i)
    worst = std::max(worst, std::fabs(res.rows[1][i] - c(res.radius[i])));
  EXPECT_LT(worst, 1e-3);
}

// The frame: its ends, its geometric interior shifted half a step toward the meniscus (toward the
// bottom for s_grid < 0), its period; a frame at rest steps 0.1 s (the slow-frame rule).
TEST(MovingFrameSolver, FrameGeometryAndPeriod) {
  MovingFrameRun run({300}, 200, kM, kB);
  run.Species(4, kDA, kRpmA);
  for (double sGrid : {4.0, -4.0}) {
    xAutoSGridValue = sGrid;
    LammRun().xLammTime = 0;
    BuildMovingFrameMatrices();
    const int n = nLammGrid;
    const double* x = pLammFEWork;
    EXPECT_EQ(x[1], kM);
    EXPECT_EQ(x[n], static_cast<double>(static_cast<float>(kB)));
    const double b = static_cast<float>(kB);
    for (int i = 2; i < n; ++i) {
      const double exponent = sGrid >= 0 ? (i - 1.5) / (n - 1) : (i - 0.5) / (n - 1);
      EXPECT_NEAR(x[i], kM * std::pow(b / kM, exponent), 1e-12) << i;
      EXPECT_EQ(pLammRadius[i], x[i]);
    }
    EXPECT_NEAR(LammFrame().xFramePeriod, 83.5, 0.05);
    EXPECT_NEAR(LammFrame().xFramePeriod, std::log(b / kM) / (199 * SedimentationRate(kRpmA, 4)), 1e-9);
  }
  const Result rest = SolveMoving({3}, 200, kM, kB, 0, kDA, kRpmA, [] {});
  ASSERT_EQ(rest.error + rest.error2, 0);
  EXPECT_EQ(rest.period, 1e10);
  ASSERT_EQ(rest.steps.size(), 30u);
  for (const auto& st : rest.steps) EXPECT_NEAR(st.dt, 0.1, 1e-12);
  EXPECT_EQ(rest.steps.back().shifts, 0);
}

// Whole-period mode: 1 s, 0.1 P, the rest of the first period, then whole periods; an output inside
// a period splits it there and at its end; a second scan at the same time is output without a step.
TEST(MovingFrameSolver, WholePeriodStepsAndOutputSplits) {
  MovingFrameRun run({500, 500, 1000}, 200, kM, kB);
  run.Species(4, kDA, kRpmA);
  run.Load(1.0);
  std::vector<double> ts, dts;
  SetMovingFrameStepObserver([&](double t, double dt, int) { ts.push_back(t), dts.push_back(dt); });
  run.Solve();
  ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  ASSERT_TRUE(LammFrame().bFrameStepMode);
  const double P = LammFrame().xFramePeriod;
  ASSERT_GE(dts.size(), 8u);
  EXPECT_DOUBLE_EQ(dts[0], 1.0);
  EXPECT_NEAR(dts[1], 0.1 * P, 1e-9);
  EXPECT_NEAR(ts[2], P, 1e-9);
  size_t k = 3;
  for (; ts[k] < 500 - 1e-9; ++k) {
    if (ts[k] + 1e-9 < std::floor(500 / P) * P) {
      EXPECT_NEAR(dts[k], P, 1e-9) << ts[k];
    }
  }
  EXPECT_EQ(ts[k], 500.0);                                // landed on the output time
  EXPECT_NEAR(ts[k + 1], std::ceil(500 / P) * P, 1e-6);   // then on the period's end
  EXPECT_NEAR(dts[k + 2], P, 1e-9);                       // then whole periods again
  EXPECT_EQ(std::count(ts.begin(), ts.end(), 500.0), 1);  // the second scan took no step
  for (double dt : dts) EXPECT_GT(dt, 0);
  for (int i = 1; i <= run.scans.points(); ++i) EXPECT_EQ(run.At(1, i), run.At(2, i)) << i;
  EXPECT_EQ(ts.back(), 1000.0);
}

// The start steps of whole-period mode land on an output time that falls within them: a scan at
// 0.5 s (inside the first step of 1 s) and one at 4 s (inside the second step of 0.1 P = 8.4 s).
TEST(MovingFrameSolver, StartStepsLandOnOutputTimes) {
  MovingFrameRun run({0.5, 4, 300}, 200, kM, kB);
  run.Species(4, kDA, kRpmA);
  run.Load(1.0);
  std::vector<double> ts;
  SetMovingFrameStepObserver([&](double t, double, int) { ts.push_back(t); });
  run.Solve();
  ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  ASSERT_GE(ts.size(), 3u);
  EXPECT_EQ(ts[0], 0.5);
  EXPECT_EQ(std::count(ts.begin(), ts.end(), 4.0), 1);
  EXPECT_EQ(ts.back(), 300.0);
  for (size_t k = 1; k < ts.size(); ++k) EXPECT_GT(ts[k], ts[k - 1]);
}

// With rotor speed steps loaded, or without the moving-frame block of the work arrays, the solver
// returns at once and changes nothing.
TEST(MovingFrameSolver, ReturnsAtOnceWithSpeedStepsOrWithoutItsArrays) {
  MovingFrameRun run({300}, 200, kM, kB);
  run.Species(kSA, kDA, kRpmA);
  run.Load(1.0);
  bFixedDt = 0;
  bVariableSpeed = 1;
  run.Solve();
  EXPECT_EQ(LammRun().nLammIterations, 0);
  EXPECT_EQ(LammRun().xLammTime, 0);
  EXPECT_EQ(bFixedDt, 0);
  for (int i = 1; i <= nLammGrid; ++i) EXPECT_EQ(pLammConc[i], 1.0);
  bVariableSpeed = 0;
  bMovingHatAlgorithm = 0;
  ResizeLammArrays(200);  // the static grid's arrays: no frame block
  ASSERT_EQ(pLammFEWork, nullptr);
  run.Load(1.0);
  run.Solve();
  EXPECT_EQ(LammRun().nLammIterations, 0);
  for (int i = 1; i <= nLammGrid; ++i) EXPECT_EQ(pLammConc[i], 1.0);
}

// Without diffusion the re-establishment keeps the amount of the end elements and leaves the node
// the material has left empty: the meniscus (s > 0) or the bottom (s < 0).
TEST(MovingFrameSolver, ReestablishmentWithoutDiffusionKeepsTheAmount) {
  for (double s : {kSA, -kSA}) {
    MovingFrameRun run({300}, 100, kM, kB);
    run.Species(s, 0, kRpmA);
    xAutoSGridValue = s;
    LammRun().xLammTime = 0;
    BuildMovingFrameMatrices();
    const int n = nLammGrid;
    // A profile that rises toward where the material goes (no monotonicity correction applies).
    for (int i = 1; i <= n; ++i) pLammConc[i] = s > 0 ? 1 + double(i) / n : 2 - double(i) / n;
    LammRun().xLammTime = LammFrame().xFramePeriod;
    const double before = MovingHatTotalAmount();
    ReestablishMovingFrame();
    EXPECT_EQ(LammFrame().nFrameShifts, 1);
    EXPECT_EQ(LammFrame().xFrameStartTime, LammRun().xLammTime);
    EXPECT_NEAR(MovingHatTotalAmount() / before, 1.0, 1e-12) << s;
    EXPECT_EQ(pLammConc[s > 0 ? 1 : n], 0.0) << s;
    EXPECT_EQ(pLammFEWork[1], kM);
    // The interior moved by one node.
    EXPECT_DOUBLE_EQ(pLammConc[n / 2], s > 0 ? 1 + double(n / 2 - 1) / n : 2 - double(n / 2 + 1) / n);
  }
}

// After the solution the radii follow the frame to the final time; the ends stay.
TEST(MovingFrameSolver, MovingRadiiAfterTheSolution) {
  MovingFrameRun run({250}, 200, kM, kB);
  run.Species(kSA, kDA, kRpmA);
  run.Load(1.0);
  run.Solve();
  ASSERT_EQ(LammRun().nLammError, 0);
  for (int i = 1; i <= nLammGrid; ++i) pLammRadius[i] = -1;
  UpdateMovingGridRadii();
  const double E =
      std::exp(SedimentationRate(kRpmA, kSA) * (LammRun().xLammTime - LammFrame().xFrameStartTime));
  EXPECT_GT(E, 1.0);
  EXPECT_EQ(pLammRadius[1], -1);
  EXPECT_EQ(pLammRadius[nLammGrid], -1);
  for (int i = 2; i < nLammGrid; ++i) EXPECT_NEAR(pLammRadius[i], pLammFEWork[i] * E, 1e-12) << i;
}

// A compressible solvent of no compressibility and the viscosity of water is the homogeneous solvent.
TEST(MovingFrameSolver, UnitCompressibleSolventIsHomogeneous) {
  const std::vector<double> times = {600, 1800};
  const Result plain = SolveMoving(times, 400, kM, kB, kSA, kDA, kRpmA, [] {});
  const Result unit = SolveMoving(times, 400, kM, kB, kSA, kDA, kRpmA, [] {
    bInhomogeneousSolvent = 1;
    bCompressibleSolvent = 1;
    xCompressibility = 0;
    xSolventRelViscosity = 1;
    xSolventDensity1atm = 0.99823f;
  });
  ASSERT_EQ(unit.error + unit.error2, 0);
  EXPECT_LT(MaxDifference(unit, plain, kM, kB), 1e-12);
}

// A compressible solvent: at equilibrium the flux s(r) omega^2 r c - D(r) dc/dr vanishes, with s and
// D both scaled by the viscosity factor and s by the buoyancy factor b(r) = (1 - vbar rho(r))/
// (1 - vbar rho_20,w) of the compressed solvent, so c ~ exp((s omega^2/D) integral_m^r b r' dr')
// (integrated here on 20000 trapezoids; the amount fixes the constant).  The compressibility is
// exaggerated so that the profile differs from the incompressible one by far more than the tolerance.
TEST(MovingFrameSolver, CompressibleSolventReachesItsEquilibrium) {
  const double m = 6.9, b = 7.2, s = 5, D = 1e-6, rpm = 10000;
  testkit::GlobalsRestorer keep;
  keep.keep(bInhomogeneousSolvent, bCompressibleSolvent, xCompressibility, xSolventRelViscosity,
            xSolventDensity1atm, VBAR, CosoluteRun().nLocalFactorSize, CosoluteRun().pLocalViscosityFactor,
            CosoluteRun().pLocalBuoyancyFactor, CosoluteRun().pLocalCosoluteConc,
            CosoluteRun().pLocalCompressionDensity);
  MovingFrameRun run({1e5}, 300, m, b);
  run.Species(s, D, rpm);
  run.Load(1.0);
  bInhomogeneousSolvent = 1;
  bCompressibleSolvent = 1;
  xCompressibility = 0.1;
  xSolventRelViscosity = 1.3f;
  xSolventDensity1atm = 0.99823f;
  VBAR = 0.73f;
  pScanHeaders[1].fRpm = static_cast<float>(rpm);  // the pressure of the column
  run.Solve();
  ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  const int K = 20000;
  std::vector<double> r(K + 2), rho(K + 2), lnc(K + 2, 0.0);
  for (int i = 1; i <= K + 1; ++i) r[i] = m + (b - m) * (i - 1) / K;
  for (int i = 1; i <= K + 1; ++i) rho[i] = CompressedSolventDensity(0.99823, 0.1, rpm, m, r[i]);
  EXPECT_GT(rho[K + 1] - rho[1], 0.02);
  const double sigma = s * 1e-13 * std::pow(rpm * M_PI / 30, 2) / D;
  const double below = 1 - 0.73 * static_cast<double>(STANDARDDENSITY);
  auto f = [&](int i) { return sigma * (1 - 0.73 * rho[i]) / below * r[i]; };
  for (int i = 2; i <= K + 1; ++i) lnc[i] = lnc[i - 1] + 0.5 * (f(i - 1) + f(i)) * (r[i] - r[i - 1]);
  double amount = 0;
  for (int i = 2; i <= K + 1; ++i)
    amount += 0.5 * (std::exp(lnc[i - 1]) * r[i - 1] + std::exp(lnc[i]) * r[i]) * (r[i] - r[i - 1]);
  const double scale = (b * b - m * m) / 2 / amount;
  auto closed = [&](double x) {
    const double u = (x - m) / (b - m) * K;
    const int i = std::clamp(static_cast<int>(u), 0, K - 1) + 1;
    const double w = u - (i - 1);
    return scale * std::exp(lnc[i] + w * (lnc[i + 1] - lnc[i]));
  };
  const std::vector<float>& row = run.scans.species(1);
  const std::vector<float>& radius = run.scans.radius();
  double worst = 0, apart = 0;
  const double sigma1 = sigma * (1 - 0.73 * 0.99823) / below, A = sigma1 * (b * b - m * m) / 2;
  for (size_t i = 1; i < radius.size(); ++i) {
    worst = std::max(worst, std::fabs(row[i] - closed(radius[i])));
    const double x = radius[i];
    const double incompressible = A * std::exp(sigma1 * (x * x - m * m) / 2) / (std::exp(A) - 1);
    apart = std::max(apart, std::fabs(closed(x) - incompressible));
  }
  EXPECT_LT(worst, 1e-3);
  EXPECT_GT(apart, 0.02);
}

// A sedimenting co-solute (0.2 S, 3e-6 cm^2/s, 1.5 M) that makes the solvent denser and more viscous
// where it gathers: the species' s and D follow the co-solute after every step.  The static-grid
// solver in the same solvent (the same co-solute sub-solver, its own solute grid and steps) agrees.
TEST(MovingFrameSolver, SedimentingCosoluteMatchesStaticGrid) {
  testkit::GlobalsRestorer keep;
  keep.keep(bInhomogeneousSolvent, bApparentVbar, bSimulateCosolute, bCompressibleSolvent, bCosoluteNonideal,
            bAddH2OCompressibility, nCosoluteGrid, xCosoluteS, xCosoluteD, xCosoluteLoadingConc,
            xApparentVbar, VBAR);
  keep.keep(pDensityCoeffs, nDensityCoeffs, pViscosityCoeffs, nViscosityCoeffs,
            CosoluteRun().nLocalFactorSize, CosoluteRun().pLocalViscosityFactor,
            CosoluteRun().pLocalBuoyancyFactor, CosoluteRun().pLocalCosoluteConc,
            CosoluteRun().pLocalCompressionDensity);
  LammArrayModel model;
  model.cosoluteGrid = [] { return nCosoluteGrid; };
  const LammArrayModel previousModel = SetLammArrayModel(model);
  auto solvent = [] {
    bInhomogeneousSolvent = bApparentVbar = bSimulateCosolute = 1;
    bCompressibleSolvent = bCosoluteNonideal = bAddH2OCompressibility = 0;
    nCosoluteGrid = 50;
    xCosoluteS = 0.2;
    xCosoluteD = 3e-6;
    xCosoluteLoadingConc = 1.5;
    xApparentVbar = 0.73f;
    VBAR = 0.73f;
    pDensityCoeffs = {0, 0.99823, 0, 12.0};  // rho = 0.99823 + 0.12 c
    nDensityCoeffs = 3;
    pViscosityCoeffs = {0, 1.0, 0, 5.0};  // eta = eta_w (1 + 0.05 c)
    nViscosityCoeffs = 3;
  };
  const std::vector<double> times = {1200, 2400, 3600};
  const Result a = SolveMoving(times, 600, kM, kB, kSA, kDA, kRpmA, solvent);
  ASSERT_EQ(a.error + a.error2, 0);
  EXPECT_TRUE(a.boxes.empty());
  Result staticGrid;
  {
    StaticGridRun run(times, 600, kM, kB);
    run.Species(kSA, kDA, kRpmA);
    run.Load(1.0);
    solvent();
    xDtTargetRelIncrease = 0.1;
    xDtMaxRelIncrease = 0.2;
    xDtMinRelIncrease = 0.02;
    run.Solve();
    staticGrid = Collect(run, FitLeftLim, FitRightLim);
  }
  ASSERT_EQ(staticGrid.error + staticGrid.error2, 0);
  // The co-solute slows the species: at 3600 s its boundary lags the one in water.
  const Result water = SolveMoving(times, 600, kM, kB, kSA, kDA, kRpmA, [] {});
  EXPECT_GT(MaxDifference(a, water, kM + 0.02, kB - 0.1), 0.1);
  EXPECT_LT(MaxDifference(a, staticGrid, kM + 0.02, kB - 0.1), 1e-3);
  bInhomogeneousSolvent = 0;
  InitCosoluteGradient();  // forgets the co-solute
  FreeCosoluteArrays();
  SetLammArrayModel(previousModel);
}

// A rotor that accelerates from rest for 250 s: steps of at most xAccelDt, one landing on the end of
// the ramp, the rotor at speed afterwards, the amount kept, and the static-grid solver under the same
// ramp agreeing.
TEST(MovingFrameSolver, RotorRampLandsOnItsEndAndMatchesStaticGrid) {
  auto ramp = [] {
    bRampOmega = 1;
    LammRun().bAccelerating = 1;
    LammRun().xAccelRate = 200;
    LammRun().xAccelEndTime = 250;
    LammRun().xAccelDt = 10;
  };
  const std::vector<double> times = {600, 1200};
  const Result a = SolveMoving(times, 1000, kM, kB, kSA, kDA, kRpmA, ramp);
  ASSERT_EQ(a.error + a.error2, 0);
  EXPECT_NEAR(a.amount / a.amount0, 1.0, 1e-10);
  int landings = 0;
  for (const auto& st : a.steps) {
    if (st.t <= 250 + 1e-9) {
      EXPECT_LE(st.dt, 10 + 1e-9) << st.t;
    }
    landings += st.t == 250;
  }
  EXPECT_EQ(landings, 1);
  StaticGridRun run(times, 1000, kM, kB);
  run.Species(kSA, kDA, kRpmA);
  run.Load(1.0);
  ramp();
  xDtTargetRelIncrease = 0.1;
  xDtMaxRelIncrease = 0.2;
  xDtMinRelIncrease = 0.02;
  run.Solve();
  const Result staticGrid = Collect(run, FitLeftLim, FitRightLim);
  EXPECT_LT(MaxDifference(a, staticGrid, kM + 0.02, kB - 0.1), 1e-3);
}

// Sedimentation without diffusion, the material leaving through the bottom (back-diffusion shut
// off, so no pile-up builds there): a sharp boundary at m exp(s omega^2 t) with the plateau
// exp(-2 s omega^2 t) beyond it, an empty meniscus, and the amount the plateau holds between the
// boundary and the bottom.  The negative values Crank-Nicolson leaves at the meniscus in whole
// periods are handed to its neighbour.
TEST(MovingFrameSolver, SedimentationWithoutDiffusion) {
  const std::vector<double> times = {300, 1200};
  const Result a = SolveMoving(times, 400, kM, kB, kSA, 0, kRpmA, [] { bBackDiffusionNegligible = 1; });
  ASSERT_EQ(a.error + a.error2, 0);
  const double rate = SedimentationRate(kRpmA, kSA), b = static_cast<float>(kB);
  const double step = kM * (std::pow(b / kM, 1.0 / 399) - 1);  // the frame's spacing at the meniscus
  for (int k = 1; k <= 2; ++k) {
    const double t = times[k - 1];
    const double boundary = kM * std::exp(rate * t), plateau = std::exp(-2 * rate * t);
    // The boundary's midpoint: where the profile first reaches half the plateau.
    size_t i = 1;
    while (i < a.radius.size() && a.rows[k][i] < 0.5 * plateau) ++i;
    ASSERT_LT(i, a.radius.size());
    EXPECT_NEAR(a.radius[i], boundary, 2 * step) << t;
    EXPECT_LT(std::fabs(a.rows[k][1]), 1e-3) << t;
    for (size_t j = 1; j < a.radius.size(); ++j)
      if (a.radius[j] > boundary + 0.03) {
        EXPECT_NEAR(a.rows[k][j], plateau, 1e-4) << t << " " << a.radius[j];
      }
    if (k == 2) {
      EXPECT_NEAR(a.amount / (0.034906585 * 1.2 * plateau * (b * b - boundary * boundary) / 2), 1.0, 1e-3);
    }
  }
}

// A moving-frame solution leaves nothing behind for a static-grid solution: its result is the same
// to the bit as a fresh one, the user's step option is as it was and so is the options file.
TEST(MovingFrameSolver, StaticSolutionAfterwardsIsUnchanged) {
  const std::vector<double> times = {600, 1200};
  std::vector<std::vector<float>> fresh;
  {
    StaticGridRun run(times, 300, kM, kB);
    run.Species(kSA, kDA, kRpmA);
    run.Load(1.0);
    run.Solve();
    ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
    for (int k = 1; k <= 2; ++k) fresh.push_back(run.scans.species(k));
  }
  testkit::TempFolder dir;
  MovingFrameRun run(times, 300, kM, kB);
  run.Species(kSA, kDA, kRpmA);
  run.Load(1.0);
  bAutoSGrid = 0;
  xAutoSGridValue = kSA;
  bFixedDt = 0;
  auto options = [&] {
    const std::string path = dir.file("ravlenlammparams.ini");
    EXPECT_TRUE(SaveLammEqParameterPreferences(path));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string before = options();
  run.Solve();
  ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  EXPECT_EQ(bFixedDt, 0);
  EXPECT_EQ(options(), before);
  // The evaluation switches to the static grid and starts afresh.
  bMovingHatAlgorithm = 0;
  bClaverieAlgorithm = 1;
  ResizeLammArrays(300);
  for (int k = 1; k <= 2; ++k) {
    std::fill(run.scans.species(k).begin(), run.scans.species(k).end(), 0.0f);
    std::fill(run.scans.fit(k).begin(), run.scans.fit(k).end(), 0.0f);
  }
  run.Load(1.0);
  run.StaticGridRun::Solve();
  ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(run.scans.species(k), fresh[k - 1]) << k;
}

// A zero pivot in row 5 of a step's system: "Error 2 in tridag", nLammError, the profile of the
// step's start kept, and no step after it.
TEST(MovingFrameSolver, ZeroPivotFailsTheSolutionWithTheMessage) {
  MovingFrameRun run({600}, 200, kM, kB);
  run.Species(kSA, kDA, kRpmA);
  run.Load(1.0);
  xDtMaxRelIncrease = 0.5;  // fixed steps: every step solves its own system
  int systems = 0, steps = 0;
  std::vector<double> atStart;
  double startTime = 0;
  SetMovingFrameSystemHook([&](BandTriple A) {
    if (++systems != 6) return;
    atStart.assign(pLammConcOld, pLammConcOld + nLammGrid + 1);
    startTime = LammRun().xLammTime;
    double pivot = A.diag[1];
    for (int i = 2; i <= 4; ++i) pivot = A.diag[i] - A.lower[i] * A.upper[i - 1] / pivot;
    A.diag[5] = A.lower[5] * A.upper[4] / pivot;
  });
  SetMovingFrameStepObserver([&](double, double, int) { ++steps; });
  run.Solve();
  SetMovingFrameSystemHook(nullptr);
  EXPECT_EQ(LammRun().nLammError, 1);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0], "Error 2 in tridag");
  EXPECT_EQ(systems, 6);
  EXPECT_EQ(LammRun().xLammTime, startTime);
  for (int i = 1; i <= nLammGrid; ++i) EXPECT_EQ(pLammConc[i], atStart[i]) << i;
  EXPECT_EQ(steps, 3);  // two damped start steps of two systems each, then one plain step
}

}  // namespace
