// The element integrals and band assembly of the global static-grid solver against their closed
// forms, the conservation and symmetry the finite-element scheme must have, and the band solves.

#include "lammsystems/static_grid_matrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "lamm/band_solves.h"
#include "lammsystems/band_entries.h"
#include "lammsystems/static_grid_integrals.h"
#include "tests/lammsystems/static_grid_fixture.h"

namespace {

using lammsystemstest::StaticGridRun;

constexpr double kM = 6.0, kB = 7.2;

struct Bands {
  std::vector<double> mLo, mDi, mUp, kLo, kDi, kUp;
};
Bands Snapshot(int e) {
  Bands b;
  for (int j = 1; j <= e; ++j) {
    b.mLo.push_back(pLammMassSub[j]), b.mDi.push_back(pLammMassDiag[j]), b.mUp.push_back(pLammMassSuper[j]);
    b.kLo.push_back(pLammTransportSub[j]), b.kDi.push_back(pLammTransportDiag[j]);
    b.kUp.push_back(pLammTransportSuper[j]);
  }
  return b;
}

void ExpectBandsNear(const Bands& a, const Bands& b, double rel, const char* what) {
  ASSERT_EQ(a.mDi.size(), b.mDi.size()) << what;
  auto near = [&](const std::vector<double>& x, const std::vector<double>& y, const char* band) {
    for (size_t j = 0; j < x.size(); ++j)
      EXPECT_NEAR(x[j], y[j], rel * (std::fabs(y[j]) + 1e-300)) << what << " " << band << " row " << j + 1;
  };
  near(a.mLo, b.mLo, "M lower"), near(a.mDi, b.mDi, "M diag"), near(a.mUp, b.mUp, "M upper");
  near(a.kLo, b.kLo, "K lower"), near(a.kDi, b.kDi, "K diag"), near(a.kUp, b.kUp, "K upper");
}

// Column i of K summed over its rows (rows 1..e).
double ColumnSum(int i, int e) {
  double sum = pLammTransportDiag[i];
  if (i > 1) sum += pLammTransportSuper[i - 1];
  if (i < e) sum += pLammTransportSub[i + 1];
  return sum;
}

// Factors with some variation along the cell, as a co-solute gradient makes them.
void VaryingFactors(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.7, 1.3);
  CosoluteRun().pLocalViscosityFactor.assign(n + 1, 1.0);
  CosoluteRun().pLocalBuoyancyFactor.assign(n + 1, 1.0);
  for (int i = 1; i <= n; ++i)
    CosoluteRun().pLocalViscosityFactor[i] = u(rng), CosoluteRun().pLocalBuoyancyFactor[i] = u(rng);
  CosoluteRun().nLocalFactorSize = n;
}

struct FactorKeeper {
  FactorKeeper() {
    keep.keep(CosoluteRun().pLocalViscosityFactor, CosoluteRun().pLocalBuoyancyFactor,
              CosoluteRun().nLocalFactorSize);
  }
  testkit::GlobalsRestorer keep;
};

TEST(StaticGridIntegrals, UniformGridGivesTheClosedForms) {
  StaticGridRun run({1000}, 101, kM, kB, 11);
  run.Species(4.3, 6e-7, 50000);
  const int n = nLammGrid;
  const double h = (static_cast<double>(Bottom) - Meniscus) / (n - 1);
  const double a = SedimentationRate(50000, 4.3), D = 6e-7;
  for (int i : {2, 50, n - 1}) {
    const double r = pLammRadius[i];
    EXPECT_NEAR(SedimentationIntegral(i, i, n), -(2.0 / 3) * h * r, 1e-12 * h * r) << i;
    EXPECT_NEAR(MassIntegral(i, i, n), (2.0 / 3) * h * r, 1e-12 * h * r) << i;
    EXPECT_NEAR(DiffusionIntegral(i, i, n), 2 * r / h, 1e-12 * r / h) << i;
  }
  AssembleClaverieMatrices(n);
  const Bands closed = Snapshot(n);
  for (int i : {2, 50, n - 1}) {
    const double want = -(2.0 / 3) * a * h * pLammRadius[i] - 2 * D * pLammRadius[i] / h;
    EXPECT_NEAR(pLammTransportDiag[i], want, 1e-12 * std::fabs(want)) << i;
  }
  // The same bands from the element integrals, as on a refined grid.
  bNonUniformStaticGrid = 1;
  AssembleClaverieMatrices(n);
  ExpectBandsNear(Snapshot(n), closed, 1e-12, "element integrals");
  // And with unit solvent factors through the variable-coefficient integrals.
  FactorKeeper factors;
  CosoluteRun().pLocalViscosityFactor.assign(n + 1, 1.0);
  CosoluteRun().pLocalBuoyancyFactor.assign(n + 1, 1.0);
  CosoluteRun().nLocalFactorSize = n;
  bInhomogeneousSolvent = 1;
  AssembleClaverieMatrices(n);
  ExpectBandsNear(Snapshot(n), closed, 1e-12, "unit factors");
  for (int e : {n, 40})
    for (int i = 1; i <= e; ++i)
      for (int j = std::max(1, i - 1); j <= std::min(e, i + 1); ++j) {
        EXPECT_NEAR(SedimentationIntegralVarCoef(i, j, pLammRadius, e), SedimentationIntegral(i, j, e),
                    1e-12);
        EXPECT_NEAR(DiffusionIntegralVarCoef(i, j, pLammRadius, e), DiffusionIntegral(i, j, e), 1e-9);
      }
}

TEST(StaticGridIntegrals, VariableCoefficientFirstRowClosedForm) {
  StaticGridRun run({1000}, 21, kM, kB, 11);
  FactorKeeper factors;
  VaryingFactors(nLammGrid, 7);
  const double a = pLammRadius[1], b = pLammRadius[2];
  const double e1 = CosoluteRun().pLocalViscosityFactor[1], e2 = CosoluteRun().pLocalViscosityFactor[2];
  const double b1 = CosoluteRun().pLocalBuoyancyFactor[1], b2 = CosoluteRun().pLocalBuoyancyFactor[2];
  const double want = -(b1 * (e1 * (10 * a * a + 4 * a * b + b * b) + e2 * (2 * a * a + 2 * a * b + b * b)) +
                        b2 * (e1 * (2 * a * a + 2 * a * b + b * b) + e2 * (a * a + 2 * a * b + 2 * b * b))) /
                      60;
  EXPECT_NEAR(SedimentationIntegralVarCoef(1, 1, pLammRadius, nLammGrid), want, 1e-13 * std::fabs(want));
  // The diffusion diagonal of an element: (2 eta_a a + eta_a b + eta_b a + 2 eta_b b)/(6h).
  const double h = b - a;
  EXPECT_NEAR(DiffusionIntegralVarCoef(1, 1, pLammRadius, nLammGrid),
              (2 * e1 * a + e1 * b + e2 * a + 2 * e2 * b) / (6 * h), 1e-10);
  EXPECT_NEAR(DiffusionIntegralVarCoef(1, 2, pLammRadius, nLammGrid),
              -(2 * e1 * a + e1 * b + e2 * a + 2 * e2 * b) / (6 * h), 1e-10);
}

// Every column of K sums to 0 (the amount is conserved) and diffusion is symmetric; the shut-off of
// back-diffusion adds its outflow terms to the end row only.
TEST(StaticGridIntegrals, ConservationSymmetryAndBottomOutflow) {
  struct Case {
    const char* what;
    bool refined, inhomogeneous;
  };
  for (const Case c :
       {Case{"uniform", false, false}, Case{"refined", true, false}, Case{"solvent", true, true}}) {
    StaticGridRun run({1000}, 60, kM, kB, 11);
    FactorKeeper factors;
    if (c.refined)  // steps shrinking toward the bottom
      for (int i = 1; i <= nLammGrid; ++i) {
        const double u = (i - 1.0) / (nLammGrid - 1);
        pLammRadius[i] = kM + (kB - kM) * (1.6 * u - 0.6 * u * u);
      }
    bNonUniformStaticGrid = c.refined;
    bInhomogeneousSolvent = c.inhomogeneous;
    VaryingFactors(nLammGrid, 11);
    run.Species(4.3, 6e-7, 50000);
    for (int e : {nLammGrid, 33}) {
      AssembleClaverieMatrices(e);
      const Bands open = Snapshot(e);
      for (int i = 1; i <= e; ++i)
        EXPECT_NEAR(ColumnSum(i, e), 0.0, 1e-12 * std::fabs(pLammTransportDiag[i])) << c.what << i;
      // Diffusion alone (s = 0) is symmetric.
      LammRun().xCurrentS = 0;
      AssembleClaverieMatrices(e);
      for (int j = 1; j < e; ++j)
        EXPECT_NEAR(pLammTransportSuper[j], pLammTransportSub[j + 1],
                    1e-13 * std::fabs(pLammTransportSuper[j]))
            << c.what << j;
      LammRun().xCurrentS = 4.3;
      bBackDiffusionNegligible = 1;
      AssembleClaverieMatrices(e);
      const Bands shut = Snapshot(e);
      bBackDiffusionNegligible = 0;
      const double* r = pLammRadius;
      const double h =
          c.refined ? r[e] - r[e - 1] : (static_cast<double>(Bottom) - Meniscus) / (nLammGrid - 1);
      const double eta = c.inhomogeneous ? CosoluteRun().pLocalViscosityFactor[e] : 1.0;
      const double buoy = c.inhomogeneous ? CosoluteRun().pLocalBuoyancyFactor[e] : 1.0;
      const double q = r[e] * eta / h, p = eta * buoy * r[e] * r[e];
      const double a = SedimentationRate(50000, 4.3), D = 6e-7;
      EXPECT_NEAR(shut.kDi[e - 1] - open.kDi[e - 1], -(D * q + a * p), 1e-9 * a * p) << c.what;
      EXPECT_NEAR(shut.kLo[e - 1] - open.kLo[e - 1], D * q, 1e-9 * D * q) << c.what;
      for (int j = 0; j < e - 1; ++j) EXPECT_EQ(shut.kDi[j], open.kDi[j]) << c.what << " row " << j + 1;
    }
  }
}

// The solver assembles to n, then truncates to its first active end and moves it outward.
TEST(StaticGridBands, MovingTheEndMatchesAFullAssembly) {
  for (bool shutOff : {false, true}) {
    StaticGridRun run({1000}, 400, kM, kB, 11);
    run.Species(4.3, 6e-7, 50000);
    bBackDiffusionNegligible = shutOff;
    const std::vector<int> ends = {100, 200, 150, 300, nLammGrid};
    std::vector<Bands> full;
    for (int e : ends) {
      AssembleClaverieMatrices(e);
      full.push_back(Snapshot(e));
    }
    AssembleClaverieMatrices(nLammGrid);
    for (size_t k = 0; k < ends.size(); ++k) {
      ReassembleClaverieEnd(ends[k]);
      EXPECT_EQ(StaticGridBandState().assembledEnd, ends[k]);
      ExpectBandsNear(Snapshot(ends[k]), full[k], 0.0, shutOff ? "moved end, shut off" : "moved end");
    }
  }
}

TEST(StaticGridBands, TruncatedSolveAndReuse) {
  StaticGridRun run({1000}, 50, kM, kB, 11);
  run.Species(4.3, 6e-7, 50000);
  AssembleClaverieMatrices(nLammGrid);
  BuildStepMatrices(20, nLammGrid);
  const int n = nLammGrid, first = 8;
  std::vector<double> rhs(n + 1), x(n + 1, 99.0), fresh(n + 1), reused(n + 1);
  for (int i = 1; i <= n; ++i) rhs[i] = 1.0 + 0.01 * i;
  tridagVarCoef(pLammLeftSub, pLammLeftDiag, pLammLeftSuper, rhs.data(), x.data(), n, first);
  for (int i = 1; i <= first - 2; ++i) EXPECT_EQ(x[i], 0.0) << i;
  // Rows first - 1.. are those of the whole system whose right-hand side is 0 below them.
  std::vector<double> zeroed = rhs, whole(n + 1), gamma(n + 1);
  for (int i = 1; i <= first - 2; ++i) zeroed[i] = 0;
  ASSERT_EQ(
      TridiagSolve(pLammLeftSub, pLammLeftDiag, pLammLeftSuper, zeroed.data(), whole.data(), gamma.data(), n),
      0);
  for (int j = first - 1; j <= n; ++j) EXPECT_NEAR(x[j], whole[j], 1e-12 * std::fabs(whole[j])) << j;
  for (int i = 1; i <= n; ++i) rhs[i] = std::cos(0.3 * i);
  tridagReuse(pLammLeftSub, rhs.data(), reused.data(), n, first);
  tridagVarCoef(pLammLeftSub, pLammLeftDiag, pLammLeftSuper, rhs.data(), fresh.data(), n, first);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(reused[i], fresh[i]) << i;
  // The band product skips the same rows.
  std::vector<double> out(n + 1, 5.0);
  TridiagMultiply(pLammRightSub, pLammRightDiag, pLammRightSuper, rhs.data(), out.data(), n, first);
  for (int i = 1; i <= first - 2; ++i) EXPECT_EQ(out[i], 0.0);
  EXPECT_DOUBLE_EQ(out[n], pLammRightSub[n] * rhs[n - 1] + pLammRightDiag[n] * rhs[n]);
}

// ---- special geometries -------------------------------------------------------------------------

TEST(SpecialGeometryIntegrals, ConstantCrossSection) {
  StaticGridRun run({1000}, 31, kM, kB, 11);
  const int n = nLammGrid;
  const double* r = pLammRadius;
  EXPECT_DOUBLE_EQ(LinearMassIntegral(1, 1), (r[2] - kM) / 3);
  EXPECT_DOUBLE_EQ(LinearMassIntegral(2, 1), (r[2] - r[1]) / 6);
  EXPECT_DOUBLE_EQ(LinearMassWeight(1), 0.5);
  EXPECT_DOUBLE_EQ(LinearMassWeight(5), 1.0);
  // Drift: -1/2 at (1, 1), +1/2 at (n, n), 0 inside, +1/2 from the lower, -1/2 from the upper neighbour.
  struct Drift {
    int column, row;
    double value;
  };
  for (const Drift d : {Drift{1, 1, -0.5}, Drift{n, n, 0.5}, Drift{7, 7, 0}, Drift{6, 7, 0.5},
                        Drift{8, 7, -0.5}, Drift{9, 7, 0}})
    EXPECT_EQ(ElectrophoresisDriftIntegral(d.column, d.row), d.value) << d.column << "," << d.row;
  // Columns of the linear sedimentation and diffusion sum to 0; diffusion is symmetric.
  for (int i = 1; i <= n; ++i) {
    double sed = 0, dif = 0, drift = 0;
    for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
      sed += LinearSedimentationIntegral(i, j);
      dif += LinearDiffusionIntegral(i, j);
      drift += ElectrophoresisDriftIntegral(i, j);
      EXPECT_DOUBLE_EQ(LinearDiffusionIntegral(i, j), LinearDiffusionIntegral(j, i));
    }
    EXPECT_NEAR(sed, 0, 1e-12) << i;
    EXPECT_NEAR(dif, 0, 1e-9) << i;
    EXPECT_NEAR(drift, 0, 1e-15) << i;
  }
  // The linear sedimentation (column i, row j) = integral r phi_i phi_j': the interior diagonal.
  EXPECT_NEAR(LinearSedimentationIntegral(7, 7), (r[6] - r[8]) / 6, 1e-14);
}

TEST(SpecialGeometryIntegrals, LoadingCellInterface) {
  StaticGridRun run({1000}, 41, kM, kB, 11);
  const int n = nLammGrid;
  bExternalLoadingCell = 1;
  xOilVolume = 0;
  SelectGeometryWeight();
  EXPECT_NEAR(xLoadingInterfaceRadius, pLammRadius[n] - 0.0373, 1e-12);
  EXPECT_DOUBLE_EQ(LoadingCellWeight(xLoadingInterfaceRadius), 1.0);
  EXPECT_NEAR(LoadingCellWeight(xLoadingInterfaceRadius + 0.0373), 1 - 0.311, 1e-12);
  xOilVolume = 0.01f;
  SelectGeometryWeight();
  EXPECT_NEAR(xOilHeight, 0.031712, 1e-6);
  // The oil height fills the quadratic volume law of the taper.
  const double x = xOilHeight, L = 0.0373, f = 0.311;
  EXPECT_NEAR((f / (2 * L)) * x * x + (1 - f) * x, 0.01f / (0.32 * 1.2), 1e-12);
  // Full taper: closed forms everywhere, and the interface moves on continuously to the bottom.
  for (float V : {0.02f, 0.0121f}) {
    xOilVolume = V;
    SelectGeometryWeight();
    EXPECT_GE(xLoadingInterfaceRadius, pLammRadius[n] - 1e-12) << V;
    for (int j = 1; j <= n; ++j)
      for (int i = std::max(1, j - 1); i <= std::min(n, j + 1); ++i) {
        EXPECT_EQ(LoadingCellMassIntegral(i, j), LinearMassIntegral(i, j)) << V;
        EXPECT_EQ(LoadingCellDiffusionIntegral(i, j), LinearDiffusionIntegral(i, j)) << V;
        EXPECT_EQ(LoadingCellSedimentationIntegral(i, j), LinearSedimentationIntegral(i, j)) << V;
      }
  }
  // Just below V_t the taper is all but full: the interface lies at the bottom (to the 1e-5 cm by
  // which the taper's quadratic volume law and its stated volume differ).
  xOilVolume = 0.0121f * (1 - 1e-6f);
  SelectGeometryWeight();
  EXPECT_NEAR(xLoadingInterfaceRadius, pLammRadius[n], 2e-5);
  EXPECT_NEAR(LoadingCellWeight(pLammRadius[n]), 1.0, 1e-3);
  // Below the interface the narrowing shows in the numerical integrals of the last element.
  xOilVolume = 0;
  SelectGeometryWeight();
  EXPECT_LT(LoadingCellMassIntegral(n, n), LinearMassIntegral(n, n));
  EXPECT_EQ(LoadingCellMassIntegral(2, 2), LinearMassIntegral(2, 2));
}

TEST(SpecialGeometryIntegrals, RombergMatchesTheClosedForms) {
  StaticGridRun run({1000}, 25, kM, kB, 11);
  const int n = nLammGrid;
  bSpecialGeometry282 = 1;
  SelectGeometryWeight();
  for (int j = 1; j <= n; ++j) {
    for (int i = std::max(1, j - 1); i <= std::min(n, j + 1); ++i) {
      EXPECT_NEAR(NumericMassIntegral(i, j), LinearMassIntegral(i, j),
                  3e-6 * std::fabs(LinearMassIntegral(i, j)));
      EXPECT_NEAR(NumericDiffusionIntegral(i, j), LinearDiffusionIntegral(i, j),
                  3e-6 * std::fabs(LinearDiffusionIntegral(i, j)));
      const double sed = LinearSedimentationIntegral(i, j);
      EXPECT_NEAR(NumericSedimentationIntegral(i, j), sed, 3e-6 * std::fabs(sed)) << i << "," << j;
    }
    EXPECT_NEAR(NumericMassWeight(j), LinearMassWeight(j) * (pLammRadius[2] - pLammRadius[1]), 1e-9) << j;
  }
  EXPECT_EQ(NumericMassIntegral(3, 7), 0.0);
}

int gCalls = 0;
double CountedZero(double) {
  ++gCalls;
  return 0.0;
}
double CountedCubic(double r) {
  ++gCalls;
  return r * r * r;
}

TEST(Romberg, VanishingIntegrandStopsEarlyAndPolynomialsAreExact) {
  gCalls = 0;
  EXPECT_EQ(qromb(CountedZero, 6.0, 6.1), 0.0);
  EXPECT_LE(gCalls, 17);  // five trapezoid levels: 2 + 1 + 2 + 4 + 8
  gCalls = 0;
  EXPECT_NEAR(qromb(CountedCubic, 1.0, 2.0), (16.0 - 1.0) / 4, 1e-12);
  EXPECT_LE(gCalls, 17);
}

TEST(Romberg, EqualAbscissaeFailTheComputationWithTheMessage) {
  StaticGridRun run({1000}, 11, kM, kB, 11);
  LammRun().nLammError = 0;
  const double xa[] = {0, 1.0, 2.0, 2.0, 3.0}, ya[] = {0, 1, 4, 4, 9};
  double y = -7, dy = -7;
  EXPECT_EQ(dpolint(xa, ya, 4, 1.5, &y, &dy), 1);
  EXPECT_EQ(y, -7);
  EXPECT_EQ(LammRun().nLammError, 1);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0], "Error in routine polint");
  // Distinct abscissae: the parabola through them, exactly.
  const double xb[] = {0, 1.0, 2.0, 4.0}, yb[] = {0, 1, 4, 16};
  EXPECT_EQ(dpolint(xb, yb, 3, 3.0, &y, &dy), 0);
  EXPECT_NEAR(y, 9.0, 1e-13);
}

}  // namespace
