// The global static-grid solver in an inhomogeneous solvent, at sedimentation equilibrium: in a
// compressible solvent and as an isopycnic band in a sedimenting co-solute's density gradient,
// against the equilibrium formula integrated here and against the solver object's engines in the
// same solvent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lamm/cosolute_gradient.h"
#include "lamm/lamm_ideal.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/inhomogeneous_solvent.h"
#include "lammsystems/static_grid_solver.h"
#include "numerics/globals.h"
#include "scandata/globals.h"
#include "tests/lamm/equilibrium_quadrature.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lammsystems/static_grid_fixture.h"
#include "tests/testkit/core.h"

namespace {

using lammsystemstest::StaticGridRun;

// The solvent globals a test changes beyond those the run's fixture keeps.
void KeepSolvent(testkit::GlobalsRestorer& keep) {
  keep.keep(bApparentVbar, bSimulateCosolute, bCosoluteNonideal, bAddH2OCompressibility, nCosoluteGrid,
            xCosoluteS, xCosoluteD, xCosoluteLoadingConc, xApparentVbar, VBAR);
  keep.keep(pDensityCoeffs, nDensityCoeffs, pViscosityCoeffs, nViscosityCoeffs,
            CosoluteRun().nLocalFactorSize, CosoluteRun().pLocalViscosityFactor,
            CosoluteRun().pLocalBuoyancyFactor, CosoluteRun().pLocalCosoluteConc,
            CosoluteRun().pLocalCompressionDensity);
}

// The solver object's solution of the same species in the same column on `grid` points, scanned on
// `points` radii at time t; `solvent` sets its solvent.
template <class Solvent>
std::vector<float> ObjectSolution(bool movingHat, double t, double rpm, double s, double D, double m,
                                  double b, int grid, int points, Solvent solvent) {
  lammtest::Scans sc({t}, rpm, 0, points, m, b);
  CLammIdeal L;
  L.CLbInWorkerThread = true;
  lammtest::Load(L, sc, s, D, m, b, 1.0, lammtest::FixedGrid(movingHat, grid));
  solvent(L);
  EXPECT_EQ(L.Solve(), 0) << movingHat;
  return sc.rows[1];
}

double MaxDifference(const std::vector<float>& a, const std::vector<double>& b) {
  double worst = 0;
  for (size_t i = 1; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

// Sedimentation equilibrium in a compressible solvent (kappa raised to 0.05 /MPa so that the
// density gradient shows): the species follows the local buoyancy of the compressed solvent,
// rho(r) = rho0 / (1 - kappa p(r)), p the pressure of the liquid column.
TEST(StaticGridSolvent, CompressibleEquilibriumFollowsTheLocalBuoyancy) {
  const double m = 6.9, b = 7.2, rpm = 10000, s = 5, D = 1e-6, kappa = 0.05, t = 150000;
  const double rho0 = 0.99823f, vbar = 0.73f;
  const int grid = 300, points = 151;
  testkit::GlobalsRestorer keep;
  KeepSolvent(keep);
  std::vector<float> global;
  {
    StaticGridRun run({t}, grid, m, b, points);
    run.Species(s, D, rpm);
    run.Load(1.0);
    bInhomogeneousSolvent = 1;
    bCompressibleSolvent = 1;
    bApparentVbar = bSimulateCosolute = 0;
    xCompressibility = kappa;
    xSolventRelViscosity = 1.0f;
    xSolventDensity1atm = 0.99823f;
    VBAR = 0.73f;
    pScanHeaders[1].fRpm = static_cast<float>(rpm);  // the pressure of the column
    run.Solve();
    ASSERT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
    EXPECT_TRUE(run.boxes.empty());
    global = run.scans.species(1);
    const std::vector<float> radius = run.scans.radius();
    const auto buoyancy = [&](double r) {
      const double p = 0.5 * 1000 * rho0 * lammtest::Omega2(rpm) * (r * r - m * m) * 1e-10;
      return (1 - vbar * rho0 / (1 - kappa * p)) / (1 - vbar * 0.99823f);
    };
    const std::vector<double> want = lammtest::EquilibriumByQuadrature(radius, m, b, s, D, rpm, buoyancy);
    const std::vector<double> rigid =
        lammtest::EquilibriumByQuadrature(radius, m, b, s, D, rpm, [](double) { return 1.0; });
    EXPECT_GT(rigid[points] - want[points], 0.01);  // without compression the bottom would hold more
    EXPECT_LT(MaxDifference(global, want), 1e-3);
  }
  for (bool movingHat : {false, true}) {
    const std::vector<float> object =
        ObjectSolution(movingHat, t, rpm, s, D, m, b, grid, points, [&](CLammIdeal& L) {
          L.CLbInhomogeneousSolvent = true;
          L.CLbCompressibleSolvent = true;
          L.CLxCompressibility = kappa;
          L.CLxDensity1Atm = 0.99823f;
          L.CLxRelViscosity1Atm = 1.0f;
        });
    EXPECT_LT(MaxDifference(global, std::vector<double>(object.begin(), object.end())), 1e-3) << movingHat;
  }
}

// A macromolecule of vbar' 0.73 in the ideal co-solute (0.2 S, 3e-6 cm^2/s, 1.5 M, 50 000 rpm) whose
// density rises 0.15 g/ml per M: once both have come to rest it bands where 1 - vbar' rho(r) = 0,
// as the equilibrium formula with the co-solute's closed-form equilibrium c = A exp(a r^2) says.
TEST(StaticGridSolvent, IsopycnicBandInACosoluteGradient) {
  const double m = 6.0, b = 7.2, rpm = 50000, s = 5, D = 5e-7, t = 2.0e6;
  const int grid = 600, points = 601;
  testkit::GlobalsRestorer keep;
  KeepSolvent(keep);
  LammArrayModel model;
  model.cosoluteGrid = [] { return nCosoluteGrid; };
  const LammArrayModel previousModel = SetLammArrayModel(model);
  std::vector<float> global, radius;
  {
    StaticGridRun run({t}, grid, m, b, points);
    run.Species(s, D, rpm);
    run.Load(1.0);
    bInhomogeneousSolvent = bApparentVbar = bSimulateCosolute = 1;
    bCompressibleSolvent = bCosoluteNonideal = bAddH2OCompressibility = 0;
    // More points than the solver object gives this co-solute of its own (77 at 50 000 rpm), so that
    // both solve it on the same grid.
    nCosoluteGrid = 100;
    xCosoluteS = 0.2;
    xCosoluteD = 3e-6;
    xCosoluteLoadingConc = 1.5;
    xApparentVbar = 0.73f;
    VBAR = 0.73f;
    pDensityCoeffs = {0, 0.99823, 0, 15};  // rho = 0.99823 + 0.15 c
    nDensityCoeffs = 3;
    pViscosityCoeffs.clear();
    nViscosityCoeffs = 0;
    pScanHeaders[1].fRpm = static_cast<float>(rpm);
    run.Solve();
    EXPECT_EQ(LammRun().nLammError + LammRun().nLammError2, 0);
    EXPECT_TRUE(run.boxes.empty());
    global = run.scans.species(1);
    radius = run.scans.radius();
    bInhomogeneousSolvent = 0;
    InitCosoluteGradient();  // forgets the co-solute
    FreeCosoluteArrays();
  }
  SetLammArrayModel(previousModel);
  const double a = 0.2e-13 * lammtest::Omega2(rpm) / (2 * 3e-6);
  const double A = 1.5 * a * (b * b - m * m) / (std::exp(a * b * b) - std::exp(a * m * m));
  const double vbar = 0.73f;
  const auto buoyancy = [&](double r) {
    const double rho = 0.99823 + 0.15 * A * std::exp(a * r * r);
    return (1 - vbar * rho) / (1 - vbar * 0.99823f);
  };
  const std::vector<double> want = lammtest::EquilibriumByQuadrature(radius, m, b, s, D, rpm, buoyancy);
  int peak = 1, found = 1;
  for (int i = 1; i <= points; ++i) {
    if (want[i] > want[peak]) peak = i;
    if (global[i] > global[found]) found = i;
  }
  // The band lies where the buoyancy vanishes, inside the column.
  const double r0 = std::sqrt(std::log((1 / vbar - 0.99823) / 0.15 / A) / a);
  EXPECT_GT(r0, m + 0.5);
  EXPECT_LT(r0, b - 0.05);
  EXPECT_NEAR(radius[peak], r0, 0.003);
  EXPECT_NEAR(radius[found], r0, 0.003);
  EXPECT_LT(MaxDifference(global, want), 0.01 * want[peak]);
  // The solver object's static engine on the same grid.  (Its moving-hat engine is first order in
  // its grid for a band at rest: 0.1, 0.04, 0.02 from the formula on 600, 1200, 2400 points.)
  const std::vector<float> object =
      ObjectSolution(false, t, rpm, s, D, m, b, grid, points, [&](CLammIdeal& L) {
        lammtest::LoadIdealCosolute(L, 100, m, b);
        L.CLpDensityCoef = {0, 0.99823, 0, 15};
        L.CLnDensityCoef = 3;
      });
  EXPECT_LT(MaxDifference(global, std::vector<double>(object.begin(), object.end())), 1e-3);
}

}  // namespace
