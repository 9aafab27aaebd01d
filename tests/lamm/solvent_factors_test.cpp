// The solver object's local solvent factors and its co-solute inside the engines: factors against
// values computed here from the solvent's laws, the homogeneous limit of a compressible solvent
// in both engines, and a co-solute that cannot be set up failing the solution.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "platform/core/error_box.h"
#include "tests/lamm/single_species.h"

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

}  // namespace
