// The solver object's local solvent factors and its co-solute inside the engines: factors against
// values computed here from the solvent's laws, the homogeneous limit of a compressible solvent
// in both engines, sedimentation equilibrium in a compressible solvent and the isopycnic band in a
// co-solute gradient against the equilibrium formula integrated here, a co-solute that cannot be
// set up failing the solution, the co-solute only with the model on, and the co-solute's speed
// during a ramp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lamm/cosolute_gradient.h"
#include "lamm/lamm_ideal.h"
#include "platform/core/error_box.h"
#include "tests/lamm/equilibrium_quadrature.h"
#include "tests/lamm/single_species.h"
#include "tests/testkit/core.h"

namespace {

using namespace lammtest;

// An object with n node radii over the column and its own factor arrays.
struct FactorRig {
  explicit FactorRig(int n) : radii(n + 1), kappa(n + 1, -1), sigma(n + 1, -1) {
    for (int i = 1; i <= n; ++i) radii[i] = kColumnM + (kColumnB - kColumnM) * (i - 1) / (n - 1);
    L.CLnGrid = n;
    L.CLxMeniscus = kColumnM;
    L.CLxBottom = kColumnB;
    L.CLpViscosityFactor = kappa.data();
    L.CLpBuoyancyFactor = sigma.data();
    L.CLbInhomogeneousSolvent = true;
    L.CLxVbar = 0.73f;
  }
  ~FactorRig() { L.CLpViscosityFactor = L.CLpBuoyancyFactor = nullptr; }
  CLammIdeal L;
  std::vector<double> radii, kappa, sigma;
};

TEST(SolventFactors, CompressibleAndCosoluteCases) {
  const double rhoW = 0.99823f, vbar = 0.73f;
  {  // compressible: kappa = 1/nu, sigma from the density under pressure
    FactorRig g(9);
    g.L.CLbCompressibleSolvent = true;
    g.L.CLxCompressibility = 0.0004591;
    g.L.CLxOmegaStep = 50000;
    g.L.CLxRelViscosity1Atm = 1.25f;
    g.L.CLxDensity1Atm = 0.99823f;
    g.L.InitSolventFactors(g.radii.data());
    const double w = 50000 * kPi / 30;
    for (int i = 1; i <= 9; ++i) {
      const double r = g.radii[i];
      const double p = 0.5 * 998.23 * w * w * (r * r - 36) * 1e-10;
      const double rho = 0.99823 / (1 - 0.0004591 * p);
      EXPECT_NEAR(g.kappa[i], 0.8, 1e-15);
      EXPECT_NEAR(g.sigma[i], (1 - vbar * rho) / (1 - vbar * rhoW), 1e-6) << r;
    }
    EXPECT_NEAR(g.sigma[9], (1 - vbar * 1.008263) / (1 - vbar * rhoW), 1e-5);
    EXPECT_NEAR(g.L.SolventCorrectedS(5), 5 / 1.25, 1e-6);
  }
  {  // co-solute without coefficient files: kappa 1, sigma from the apparent vbar
    FactorRig g(5);
    g.L.CLbCompressibleSolvent = false;
    g.L.CLbDynamicGradient = true;
    g.L.CLxApparentVbar = 0.75f;
    g.L.CLxCosoluteC0 = 1.5;
    g.L.InitSolventFactors(g.radii.data());
    for (int i = 1; i <= 5; ++i) {
      EXPECT_DOUBLE_EQ(g.kappa[i], 1.0);
      EXPECT_NEAR(g.sigma[i], (1 - 0.75 * 0.99823) / (1 - vbar * 0.99823), 1e-6);
    }
  }
  {  // co-solute with coefficients: viscosity (1, 0, 10), density (0.99823, 0, 15) at c0
    FactorRig g(5);
    g.L.CLbCompressibleSolvent = false;
    g.L.CLbDynamicGradient = true;
    g.L.CLxApparentVbar = 0.73f;
    g.L.CLxCosoluteC0 = 2;
    g.L.CLpViscosityCoef = {0, 1, 0, 10};
    g.L.CLnViscosityCoef = 3;
    g.L.CLpDensityCoef = {0, 0.99823, 0, 15};
    g.L.CLnDensityCoef = 3;
    g.L.InitSolventFactors(g.radii.data());
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(g.kappa[i], 1 / 1.2, 1e-12);
      EXPECT_NEAR(g.sigma[i], (1 - vbar * (0.99823 + 0.3)) / (1 - vbar * rhoW), 1e-6);
    }
  }
  {  // homogeneous solvent inside the model: unit factors, s unchanged
    FactorRig g(4);
    g.L.CLbCompressibleSolvent = false;
    g.L.InitSolventFactors(g.radii.data());
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(g.kappa[i] * g.sigma[i], 1.0);
    EXPECT_EQ(g.L.SolventCorrectedS(5), 5);
  }
}

// A compressible solvent with no compressibility and the viscosity of water is the homogeneous
// solvent: both engines give the homogeneous solution.
TEST(SolventFactors, UnitCompressibleSolventIsHomogeneous) {
  for (bool movingHat : {false, true}) {
    const Options o = FixedGrid(movingHat, 200);
    Scans plain({600, 1800}, 40000, 0, 121, kColumnM, kColumnB),
        inhom({600, 1800}, 40000, 0, 121, kColumnM, kColumnB);
    for (Scans* sc : {&plain, &inhom}) {
      CLammIdeal L;
      L.CLbInWorkerThread = true;
      Load(L, *sc, 5, CompactParticleD(5), kColumnM, kColumnB, 1.0, o);
      L.LoadOutput(Targets(*sc));
      if (sc == &inhom) {
        L.CLbInhomogeneousSolvent = true;
        L.CLbCompressibleSolvent = true;
        L.CLxCompressibility = 0;
        L.CLxRelViscosity1Atm = 1.0f;
        L.CLxDensity1Atm = 0.99823f;
      }
      ASSERT_EQ(L.Solve(), 0) << movingHat;
    }
    for (int j = 1; j <= plain.n; ++j)
      for (int i = 1; i <= plain.points; ++i)
        EXPECT_NEAR(inhom.rows[j][i], plain.rows[j][i], 1e-12) << movingHat << " " << j << " " << i;
  }
}

// A co-solute of fewer than two grid points (the count is 0 until set) fails the solution with a
// message instead of running without it.
TEST(SolventFactors, CosoluteThatCannotBeSetUpFailsTheSolution) {
  std::vector<std::string> boxes;
  auto previous = platform::SetErrorBoxHandler([&](const std::string& text, bool) { boxes.push_back(text); });
  for (bool movingHat : {false, true})
    for (int grid : {0, 1}) {
      boxes.clear();
      Scans sc({600}, 40000, 0, 61, kColumnM, kColumnB);
      CLammIdeal L;
      Load(L, sc, 5, CompactParticleD(5), kColumnM, kColumnB, 1.0, FixedGrid(movingHat, 100));
      L.LoadOutput(Targets(sc));
      L.CLbInhomogeneousSolvent = true;
      L.CLbCompressibleSolvent = false;
      L.CLbSedimentingCosolute = true;
      L.CLnCosoluteGrid = grid;
      EXPECT_NE(L.Solve(), 0) << movingHat << grid;
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.back(), "the co-solute gradient needs at least 2 grid points");
    }
  platform::SetErrorBoxHandler(previous);
}

// Sedimentation equilibrium in a compressible solvent (kappa raised to 0.05 /MPa so that the
// density gradient shows): each engine follows the local buoyancy of the compressed solvent.
TEST(SolventFactors, CompressibleEquilibriumFollowsTheLocalBuoyancy) {
  const double m = 6.9, b = 7.2, rpm = 10000, s = 5, D = 1e-6, kappa = 0.05, rho0 = 0.99823f, vbar = 0.73f;
  const auto buoyancy = [&](double r) {
    const double p = 0.5 * 1000 * rho0 * Omega2(rpm) * (r * r - m * m) * 1e-10;
    return (1 - vbar * rho0 / (1 - kappa * p)) / (1 - vbar * 0.99823f);
  };
  for (bool movingHat : {false, true}) {
    Scans sc({150000}, rpm, 0, 151, m, b);
    CLammIdeal L;
    L.CLbInWorkerThread = true;
    Load(L, sc, s, D, m, b, 1.0, FixedGrid(movingHat, 300));
    L.CLbInhomogeneousSolvent = true;
    L.CLbCompressibleSolvent = true;
    L.CLxCompressibility = kappa;
    L.CLxDensity1Atm = 0.99823f;
    L.CLxRelViscosity1Atm = 1.0f;
    ASSERT_EQ(L.Solve(), 0) << movingHat;
    const std::vector<double> want = EquilibriumByQuadrature(sc.radius, m, b, s, D, rpm, buoyancy);
    // Without compression the bottom would hold visibly more.
    const std::vector<double> rigid =
        EquilibriumByQuadrature(sc.radius, m, b, s, D, rpm, [](double) { return 1.0; });
    EXPECT_GT(rigid[sc.points] - want[sc.points], 0.01);
    for (int i = 1; i <= sc.points; ++i)
      EXPECT_NEAR(sc.rows[1][i], want[i], 1e-3) << movingHat << " r " << sc.radius[i];
  }
}

// A macromolecule of vbar' 0.73 in the ideal co-solute (0.2 S, 3e-6 cm^2/s, 1.5 M, 50 000 rpm)
// whose density rises 0.15 g/ml per M: once both have come to rest it bands where
// 1 - vbar' rho(r) = 0, as the equilibrium formula with the co-solute's closed-form equilibrium
// says.
TEST(SolventFactors, IsopycnicBandInACosoluteGradient) {
  const double m = kColumnM, b = kColumnB, rpm = 50000, s = 5, D = 5e-7;
  Scans sc({2.0e6}, rpm, 0, kColumnRadii, m, b);
  CLammIdeal L;
  L.CLbInWorkerThread = true;
  Load(L, sc, s, D, m, b, 1.0, FixedGrid(false, 600));
  LoadIdealCosolute(L, 50, m, b);
  L.CLpDensityCoef = {0, 0.99823, 0, 15};
  L.CLnDensityCoef = 3;
  ASSERT_EQ(L.Solve(), 0);
  // The co-solute's equilibrium c = A exp(a r^2), a = s w^2 / (2 D), keeping 1.5 (b^2 - m^2) / 2.
  const double a = 0.2e-13 * Omega2(rpm) / (2 * 3e-6);
  const double A = 1.5 * a * (b * b - m * m) / (std::exp(a * b * b) - std::exp(a * m * m));
  const double vbar = 0.73f;
  const auto buoyancy = [&](double r) {
    const double rho = 0.99823 + 0.15 * A * std::exp(a * r * r);
    return (1 - vbar * rho) / (1 - vbar * 0.99823f);
  };
  const std::vector<double> want = EquilibriumByQuadrature(sc.radius, m, b, s, D, rpm, buoyancy);
  int peak = 1;
  for (int i = 1; i <= sc.points; ++i)
    if (want[i] > want[peak]) peak = i;
  // The band lies where the buoyancy vanishes, inside the column.
  const double r0 = std::sqrt(std::log((1 / vbar - 0.99823) / 0.15 / A) / a);
  EXPECT_NEAR(sc.radius[peak], r0, 0.003);
  EXPECT_GT(r0, m + 0.5);
  EXPECT_LT(r0, b - 0.05);
  for (int i = 1; i <= sc.points; ++i) EXPECT_NEAR(sc.rows[1][i], want[i], 0.01 * want[peak]) << sc.radius[i];
}

// With the model off, a co-solute that is asked for neither runs nor is saved, and the solution is
// the homogeneous one; with the model on it runs and each scan's co-solute profile is saved.
TEST(SolventFactors, CosoluteOnlyWithTheModelOn) {
  std::vector<std::vector<float>> results;
  for (int variant = 0; variant < 3; ++variant) {  // 0 homogeneous, 1 co-solute with the model off, 2 on
    testkit::TempFolder folder;
    Scans sc({600, 1200}, 40000, 0, 61, kColumnM, kColumnB);
    CLammIdeal L;
    L.CLbInWorkerThread = true;
    Load(L, sc, 5, CompactParticleD(5), kColumnM, kColumnB, 1.0, FixedGrid(false, 200));
    if (variant > 0) {
      LoadIdealCosolute(L, 50, kColumnM, kColumnB);
      L.CLpDensityCoef = {0, 0.99823, 0, 15};
      L.CLnDensityCoef = 3;
      L.CLbInhomogeneousSolvent = variant == 2;
      L.CLbInFit = L.CLbInDistributionSimplex = false;
      L.CLbSaveCosoluteScans = true;
      L.CLpCosoluteFolder = folder.str();
    }
    ASSERT_EQ(L.Solve(), 0) << variant;
    results.push_back(sc.rows[2]);
    const bool saved = std::filesystem::exists(folder.file("comp2_1.r00"));
    EXPECT_EQ(saved, variant == 2) << variant;
    EXPECT_EQ(L.CLpCosolute != nullptr, variant == 2) << variant;
  }
  EXPECT_EQ(results[1], results[0]);
  EXPECT_NE(results[2], results[0]);
}

// During a ramp the co-solute's step takes the speed of its own interval, and the engine's speed
// of the step and its ramp state stay as the engine set them, also past the ramp's end.
TEST(SolventFactors, CosoluteTakesTheSpeedOfItsOwnRampStep) {
  struct Case {
    double from, to;
  };
  for (const Case& k : {Case{100, 110}, Case{195, 215}}) {
    CLammIdeal L;
    LoadIdealCosolute(L, 100, kColumnM, kColumnB);
    LoadTestRamp(L);
    L.CLxOmegaStep = 777;  // the engine's speed of its step
    ASSERT_TRUE(L.InitCosolute());
    L.CLxCosoluteTime = k.from;
    L.CLxT = k.to;
    L.StepCosolute();
    EXPECT_EQ(L.CLxOmegaStep, 777);
    EXPECT_TRUE(L.CLbAccelerating);
    const double v0 = 250 * k.from, v1 = 250 * k.to;
    const double rpm = std::min(50000.0, std::sqrt(0.5 * (v0 * v0 + v1 * v1)));
    CosoluteGradient g;
    ASSERT_EQ(g.Setup(100, kColumnM, kColumnB), 0);
    CosoluteLaws laws;
    laws.s = 0.2, laws.D = 3e-6;
    g.Load(1.5, 0, laws);
    ASSERT_EQ(g.Step(k.to - k.from, rpm, false, laws), 0);
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(L.CLpCosolute->c[i], g.c[i]) << k.from << " " << i;
  }
}

// A solution in a co-solute gradient that changes the solvent along the cell and in time, at the
// start values of the options, is within 2e-3 of the same solution with 16 times the resolution in
// space and time, in a fraction of a second (the coefficients change every step).
TEST(SolventFactors, CosoluteGradientSolutionConverges) {
  const std::vector<double> times = {1200, 2400, 3600, 4800};
  const FitLimits fit{kColumnM + 0.02, kColumnB - 0.05};
  std::vector<std::vector<std::vector<float>>> rows;
  for (const Options& o : {StartValues(false), Refined(16)}) {
    Scans sc(times, 50000, 0, kColumnRadii, kColumnM, kColumnB);
    CLammIdeal L;
    L.CLbInWorkerThread = true;
    Load(L, sc, 5, CompactParticleD(5), kColumnM, kColumnB, 1.0, o);
    L.LoadSpeciesAndGeometry(5, CompactParticleD(5), kColumnM, kColumnB, 1.0, static_cast<float>(fit.left),
                             static_cast<float>(fit.right));
    LoadIdealCosolute(L, 50, kColumnM, kColumnB);
    L.CLxCosoluteS = 2;  // a co-solute fast enough to reshape the solvent during the run
    L.CLpDensityCoef = {0, 0.99823, 0, 15};
    L.CLnDensityCoef = 3;
    L.CLpViscosityCoef = {0, 1, 0, 10};
    L.CLnViscosityCoef = 3;
    ASSERT_EQ(L.Solve(), 0);
    rows.push_back(sc.rows);
  }
  Scans sc(times, 50000, 0, kColumnRadii, kColumnM, kColumnB);
  double worst = 0;
  for (int j = 1; j <= sc.n; ++j)
    for (int i = 1; i <= sc.points; ++i)
      if (sc.radius[i] >= fit.left && sc.radius[i] <= fit.right)
        worst = std::max(worst, std::fabs(static_cast<double>(rows[0][j][i]) - rows[1][j][i]));
  // The grid and steps are chosen for the species in water: a solvent whose viscosity narrows the
  // boundary as the co-solute builds up gets somewhat less than the homogeneous 1e-3.
  EXPECT_LT(worst, 2e-3);
  // The gradient matters: the boundary has moved less than it would in water.
  EXPECT_GT(rows[1][4][300], 0.05);
}

}  // namespace

namespace {

// One solution of 5 S in a gradient of a fast co-solute at the given options and co-solute grid;
// the scans at `times`.
std::vector<std::vector<float>> CosoluteCase(const lammtest::Options& o, int cosoluteGrid,
                                             const std::vector<double>& times, bool nonideal = false) {
  using namespace lammtest;
  Scans sc(times, 50000, 0, kColumnRadii, kColumnM, kColumnB);
  CLammIdeal L;
  L.CLbInWorkerThread = true;
  Load(L, sc, 5, CompactParticleD(5), kColumnM, kColumnB, 1.0, o);
  L.LoadSpeciesAndGeometry(5, CompactParticleD(5), kColumnM, kColumnB, 1.0,
                           static_cast<float>(kColumnM + 0.02), static_cast<float>(kColumnB - 0.05));
  LoadIdealCosolute(L, cosoluteGrid, kColumnM, kColumnB);
  L.CLxCosoluteS = 2;
  if (nonideal) {  // the same co-solute given by laws s(c) and D(c) that do not change with c
    L.CLbCosoluteNonideal = true;
    L.CLpCosoluteSCoef = {0, 2};
    L.CLnCosoluteSCoef = 1;
    L.CLpCosoluteDCoef = {0, 3e-6};
    L.CLnCosoluteDCoef = 1;
  }
  L.CLpDensityCoef = {0, 0.99823, 0, 15};
  L.CLnDensityCoef = 3;
  L.CLpViscosityCoef = {0, 1, 0, 10};
  L.CLnViscosityCoef = 3;
  EXPECT_EQ(L.Solve(), 0);
  return sc.rows;
}

double WorstInFitRange(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b,
                       const std::vector<double>& times) {
  using namespace lammtest;
  Scans sc(times, 50000, 0, kColumnRadii, kColumnM, kColumnB);
  double worst = 0;
  for (int j = 1; j <= sc.n; ++j)
    for (int i = 1; i <= sc.points; ++i)
      if (sc.radius[i] >= kColumnM + 0.02 && sc.radius[i] <= kColumnB - 0.05)
        worst = std::max(worst, std::fabs(static_cast<double>(a[j][i]) - b[j][i]));
  return worst;
}

// The same case against a converged solution: 16 times the points per sigma and grid limits,
// 1/16 of "max dc/c" and 3200 co-solute points, checked by the solution at half those settings.
// The solvent factors of a step are those of its middle (taken at its start they made every
// setting first order in time: the half-setting solution was 1e-3 from the reference), and the
// co-solute gets enough points for its own bottom layer (its 50 requested points made the start
// values 5e-2 off).  The co-solute piles up at the bottom until the species' buoyancy changes sign
// there (at 2.48 M) and stops it in a band of several times the loading a few hundredths of a cm
// wide: on a grid sized for the species in water that band alone was 1.8e-3 off.
TEST(SolventFactors, CosoluteGradientAgainstAConvergedSolution) {
  using namespace lammtest;
  const std::vector<double> times = {1200, 2400, 3600, 4800};
  auto Finer = [](int f) {
    Options o = Refined(f);
    o.CLxFixedDt /= f;
    return o;
  };
  const auto ref = CosoluteCase(Finer(16), 3200, times);
  const double half = WorstInFitRange(CosoluteCase(Finer(8), 1600, times), ref, times);
  const double start = WorstInFitRange(CosoluteCase(StartValues(false), 50, times), ref, times);
  // The fine setting: 4 times the points per sigma and grid limits, "max dc/c" / 4 and
  // 1600 co-solute points.
  const double fine = WorstInFitRange(CosoluteCase(Finer(4), 1600, times), ref, times);
  // A non-ideal co-solute whose laws do not change with c is the ideal one, and its grid is sized
  // from its laws as the ideal one's (with the 50 requested points it was 5e-2 off).
  const double nonideal = WorstInFitRange(CosoluteCase(StartValues(false), 50, times, true), ref, times);
  std::printf("co-solute gradient: half %.3g, start values %.3g, fine %.3g, non-ideal laws %.3g\n", half,
              start, fine, nonideal);
  EXPECT_LT(half, 5e-5);
  EXPECT_LT(start, 1e-3);
  EXPECT_LT(fine, 1e-4);
  EXPECT_LT(nonideal, 1e-3);
  // The band is there: at the last scan the species peaks at several times its loading inside the
  // fit range, near the bottom.
  Scans sc(times, 50000, 0, kColumnRadii, kColumnM, kColumnB);
  int peak = 1;
  for (int i = 1; i <= sc.points; ++i)
    if (sc.radius[i] <= kColumnB - 0.05 && ref[4][i] > ref[4][peak]) peak = i;
  EXPECT_GT(ref[4][peak], 3.0);
  EXPECT_GT(sc.radius[peak], kColumnB - 0.15);
}

// The moving hat in the same gradient on one fixed grid: against the same grid with steps 16 times
// shorter its error falls with the step as the square of it.  (With the solvent factors of a step
// taken at its start, as they once were, the error fell only in proportion to the step.)
TEST(SolventFactors, MovingHatInACosoluteGradientConvergesInTime) {
  using namespace lammtest;
  const std::vector<double> times = {1200, 2400, 3600, 4800};
  auto Steps = [](double maxDcPerC) {
    Options o = FixedGrid(true, 500);
    o.CLxFixedDt = maxDcPerC;
    return o;
  };
  const auto ref = CosoluteCase(Steps(1.0 / 64), 400, times);
  std::vector<double> errors;
  for (double f : {1.0 / 2, 1.0 / 4, 1.0 / 8})
    errors.push_back(WorstInFitRange(CosoluteCase(Steps(f), 400, times), ref, times));
  std::printf("moving hat in the co-solute gradient: %.3g %.3g %.3g\n", errors[0], errors[1], errors[2]);
  EXPECT_GT(errors[0] / errors[1], 3.0);
  EXPECT_GT(errors[1] / errors[2], 3.0);
}

}  // namespace
