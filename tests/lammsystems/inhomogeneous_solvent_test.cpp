// The inhomogeneous solvent of the global solvers: the local factors and mean factors against
// values computed here from the solvent's laws, the co-solute stepped through the global clock
// against its closed-form equilibrium and against the solver object's co-solute step for step, the
// coefficient tables, the tridiagonal failure, the model switch that turns all of it off, and the
// co-solute profile drawn and saved with each scan.

#include "lammsystems/inhomogeneous_solvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "lamm/cosolute_gradient.h"
#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_live_view.h"
#include "lamm/solvent_laws.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "scandata/scanfile_format.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lammsystems/test_solver.h"
#include "tests/testkit/core.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRhoW = 0.99823f;  // STANDARDDENSITY as the program holds it

// The solvent settings and the co-solute's state, put back after each test; the error boxes are
// recorded; the co-solute arrays know the grid size.
struct SolventGlobals {
  SolventGlobals() {
    keep.keep(bInhomogeneousSolvent, bApparentVbar, bSimulateCosolute, bCompressibleSolvent,
              bCosoluteNonideal, bCsClCosolute, bAddH2OCompressibility, bPlotCosoluteData, bSaveCosoluteData,
              nCosoluteGrid);
    keep.keep(xCosoluteS, xCosoluteD, xCosoluteLoadingConc, xCompressibility, xSolventDensity1atm,
              xSolventRelViscosity, xApparentVbar, VBAR, pDensityCoeffs, nDensityCoeffs, pViscosityCoeffs,
              nViscosityCoeffs, pNonidealSCoeffs, nNonidealSCoeffs, pNonidealDCoeffs, nNonidealDCoeffs);
    keep.keep(Meniscus, Bottom, LammRun().xLammTime, LammRun().xCurrentRpm, bRampOmega,
              LammRun().bAccelerating, LammRun().xAccelEndTime, LammRun().xAccelRate, LammRun().xPlateauRpm,
              bZoneCentrifugation, xZoneParam, LammRun().nLammError, nLammGrid, szSnonidFile, szDnonidFile,
              szTempFolder, nScans, pScanHeaders);
    LammArrayModel model;
    model.cosoluteGrid = [] { return nCosoluteGrid; };
    model.cosoluteNonideal = [] { return bCosoluteNonideal != 0; };
    previousModel = SetLammArrayModel(model);
    previousBox =
        platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes.push_back(text); });
    bInhomogeneousSolvent = 1;
    bApparentVbar = bSimulateCosolute = 1;
    bCompressibleSolvent = 0;
    bCosoluteNonideal = bCsClCosolute = bAddH2OCompressibility = 0;
    bPlotCosoluteData = bSaveCosoluteData = 0;
    nCosoluteGrid = 50;
    xCosoluteS = 0.2;
    xCosoluteD = 3e-6;
    xCosoluteLoadingConc = 1.5;
    Meniscus = 6.0f;
    Bottom = 7.2f;
    LammRun().xCurrentRpm = 50000;
    LammRun().xLammTime = 0;
    bRampOmega = 0;
    LammRun().bAccelerating = 0;
    bZoneCentrifugation = 0;
    LammRun().nLammError = 0;
    VBAR = 0.73f;
    pDensityCoeffs.clear(), pViscosityCoeffs.clear();
    nDensityCoeffs = nViscosityCoeffs = 0;
    szSnonidFile.clear(), szDnonidFile.clear();
  }
  ~SolventGlobals() {
    InitCosoluteGradient();  // with the model off again: forgets the co-solute
    FreeCosoluteArrays();
    platform::SetErrorBoxHandler(previousBox);
    SetLammArrayModel(previousModel);
  }
  testkit::GlobalsRestorer keep;
  LammArrayModel previousModel;
  platform::ErrorBoxHandler previousBox;
  std::vector<std::string> boxes;
};

// Steps the global co-solute to time t in steps of dt, as a solver's steps would.
void StepGlobalTo(double t, double dt) {
  while (LammRun().xLammTime < t - 1e-9) {
    CosoluteRun().xCosoluteTime = LammRun().xLammTime;
    LammRun().xLammTime = std::min(t, LammRun().xLammTime + dt);
    StepCosoluteGradient();
  }
}

std::vector<double> Profile() {
  const CosoluteGradient* g = GlobalCosoluteGradient();
  return g ? g->c : std::vector<double>();
}

// Radii of n points over the column.
std::vector<double> Radii(int n) {
  std::vector<double> r(n + 1);
  for (int i = 1; i <= n; ++i) r[i] = 6.0 + 1.2 * (i - 1) / (n - 1);
  return r;
}

}  // namespace

// Local factors of both cases and of the homogeneous solvent, with the mean factors beside the
// solver object's corrected s for the same solvent.
TEST(GlobalSolventFactors, CasesAgainstTheLaws) {
  SolventGlobals sg;
  const int n = 9;
  lammsystemstest::ScanSet set({600}, 11, 6.0, 7.2, n);
  pScanHeaders[1].fRpm = 50000;
  const std::vector<double> r = Radii(n);
  const double vbar = 0.73f;
  struct Case {
    const char* name;
    bool compressible, cosolute, addWater;
    double c0;
    std::vector<double> visc, dens;
  };
  const Case cases[] = {
      {"compressible", true, false, false, 0, {}, {}},
      {"co-solute without files", false, true, false, 1.5, {}, {}},
      {"co-solute with coefficients", false, true, false, 2, {0, 1, 0, 10}, {0, 0.99823, 0, 15}},
      {"co-solute and compressed water", false, true, true, 1.5, {}, {}},
      {"neither", false, false, false, 0, {}, {}},
  };
  for (const Case& k : cases) {
    bCompressibleSolvent = k.compressible;
    bApparentVbar = bSimulateCosolute = k.cosolute;
    bAddH2OCompressibility = k.addWater;
    xCosoluteLoadingConc = k.c0;
    xCompressibility = 0.0004591;
    xSolventDensity1atm = k.compressible ? 0.99823f : 1.1f;
    xSolventRelViscosity = 1.25f;
    xApparentVbar = 0.75f;
    pViscosityCoeffs = k.visc, nViscosityCoeffs = static_cast<int>(k.visc.size()) - (k.visc.empty() ? 0 : 1);
    pDensityCoeffs = k.dens, nDensityCoeffs = static_cast<int>(k.dens.size()) - (k.dens.empty() ? 0 : 1);
    InitLocalSolventFactors(r.data());
    ASSERT_EQ(CosoluteRun().nLocalFactorSize, n);
    const double w = 50000 * kPi / 30;
    for (int i = 1; i <= n; ++i) {
      // Pressure (MPa) of the water column at r; the compressed density.
      const double p = 0.5 * 998.23 * w * w * (r[i] * r[i] - 36) * 1e-10;
      double kappa = 1, sigma = 1;
      if (k.compressible) {
        kappa = 0.8;
        sigma = (1 - vbar * 0.99823 / (1 - 0.0004591 * p)) / (1 - vbar * kRhoW);
      } else if (k.cosolute) {
        const double c = k.c0;
        kappa = k.visc.empty() ? 1 : 1 / (1 + 0.1 * c);
        double rho = k.dens.empty() ? 0.99823 : 0.99823 + 0.15 * c;
        if (k.addWater) rho += 0.99823 / (1 - 0.0004591 * p) - 0.99823;
        sigma = (1 - 0.75 * rho) / (1 - vbar * kRhoW);
      }
      EXPECT_NEAR(CosoluteRun().pLocalViscosityFactor[i], kappa, 1e-12) << k.name << " " << i;
      EXPECT_NEAR(CosoluteRun().pLocalBuoyancyFactor[i], sigma, 2e-6) << k.name << " " << i;
    }
    if (k.compressible) {  // 1.008263 g/ml at the bottom (21.67 MPa)
      EXPECT_NEAR(CosoluteRun().pLocalBuoyancyFactor[n], (1 - vbar * 1.008263) / (1 - vbar * kRhoW), 2e-6);
    }
    // Mean factors: the global scaling and the solver object's corrected s of the same solvent.
    CLammIdeal L;
    L.CLbCompressibleSolvent = k.compressible;
    L.CLbDynamicGradient = k.cosolute;
    L.CLxVbar = 0.73f;
    L.CLxApparentVbar = 0.75f;
    L.CLxDensity1Atm = xSolventDensity1atm;
    L.CLxRelViscosity1Atm = 1.25f;
    const double rho = xSolventDensity1atm;
    const double expected = k.compressible ? 5 * (1 - vbar * rho) / (1 - vbar * kRhoW) / 1.25
                            : k.cosolute   ? 5 * (1 - 0.75 * rho) / (1 - vbar * kRhoW) / 1.25
                                           : 5;
    EXPECT_NEAR(ScaleByMeanSolventFactors(5), expected, 1e-6) << k.name;
    EXPECT_NEAR(L.SolventCorrectedS(5), expected, 1e-6) << k.name;
  }
  // kappa = 0: the density of the solvent at 1 atm everywhere.
  std::vector<double> rho(n + 1);
  CompressedSolventDensity(rho.data(), r.data(), 0.99823, 0);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(rho[i], 0.99823);
  CompressedSolventDensity(rho.data(), r.data(), 0.99823, 0.05);
  EXPECT_EQ(rho[1], 0.99823);  // the meniscus, for any kappa
}

// The ideal co-solute of a 50-point grid through the global clock: the amount kept each step,
// the sedimentation equilibrium c ~ exp(0.0914 r^2) reached, a zone-loaded lamella empty, a
// zero-length step and a co-solute that neither sediments nor diffuses changing nothing.
TEST(GlobalCosolute, IdealStepsKeepAmountAndReachEquilibrium) {
  SolventGlobals sg;
  ASSERT_TRUE(InitCosoluteGradient());
  const CosoluteGradient* g = GlobalCosoluteGradient();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->m, 50);
  EXPECT_EQ(CosoluteRun().pCosoluteConc, g->c.data());
  const double m = Meniscus, b = Bottom;
  EXPECT_EQ(pCosoluteRadius[50], b);
  const double amount0 = g->Amount();
  EXPECT_NEAR(amount0, 1.5 * (b * b - m * m) / 2, 1e-12);
  for (int step = 1; step <= 1000; ++step) {
    const double before = g->Amount();
    StepGlobalTo(step * 500.0, 500);
    EXPECT_NEAR(g->Amount(), before, 1e-12 * amount0) << step;
  }
  EXPECT_EQ(CosoluteRun().xCosoluteTime, 5e5);
  EXPECT_EQ(CosoluteRun().xCosoluteDt, 500);
  EXPECT_EQ(CosoluteRun().xCosoluteLastDt, 500);
  const double a = 0.2e-13 * std::pow(50000 * kPi / 30, 2) / (2 * 3e-6);
  EXPECT_NEAR(a, 0.0914, 5e-5);
  const double A = 1.5 * a * (b * b - m * m) / (std::exp(a * b * b) - std::exp(a * m * m));
  for (int i = 1; i <= 50; ++i)
    EXPECT_NEAR(g->c[i], A * std::exp(a * g->r[i] * g->r[i]), 1e-3 * 1.5) << g->r[i];

  // A zero-length step changes nothing.
  const std::vector<double> kept = Profile();
  CosoluteRun().xCosoluteTime = LammRun().xLammTime;
  StepCosoluteGradient();
  EXPECT_EQ(Profile(), kept);
  EXPECT_EQ(CosoluteRun().xCosoluteDt, 0);
  EXPECT_EQ(CosoluteRun().xCosolutePrevDt, 500);

  // Zone loading: no co-solute within xZoneParam of the meniscus.
  bZoneCentrifugation = 1;
  xZoneParam = 0.1f;
  LammRun().xLammTime = 0;
  ASSERT_TRUE(InitCosoluteGradient());
  for (int i = 1; i <= 50; ++i)
    EXPECT_EQ(CosoluteRun().pCosoluteConc[i], pCosoluteRadius[i] < 6.0 + 0.1f ? 0.0 : 1.5) << i;
  // s = D = 0: the profile stays as loaded.
  xCosoluteS = xCosoluteD = 0;
  ASSERT_TRUE(InitCosoluteGradient());
  const std::vector<double> loaded = Profile();
  StepGlobalTo(3000, 300);
  EXPECT_EQ(Profile(), loaded);
}

// A new set-up forgets the kept factorisation: the first step of a co-solute with another s but
// the same step length and speed follows the new s.
TEST(GlobalCosolute, FirstStepAfterSetUpFactorsAnew) {
  SolventGlobals sg;
  nCosoluteGrid = 2;  // two points are a grid too
  ASSERT_TRUE(InitCosoluteGradient());
  StepGlobalTo(1000, 100);
  xCosoluteS = 0.6;
  LammRun().xLammTime = 0;
  ASSERT_TRUE(InitCosoluteGradient());
  StepGlobalTo(100, 100);
  CosoluteGradient fresh;
  ASSERT_EQ(fresh.Setup(2, Meniscus, Bottom), 0);
  CosoluteLaws laws;
  laws.s = 0.6, laws.D = 3e-6;
  fresh.Load(1.5, 0, laws);
  ASSERT_EQ(fresh.Step(100, 50000, true, laws), 0);
  EXPECT_EQ(Profile(), fresh.c);
  EXPECT_GT(fresh.c[2], 1.5);
}

// The CsCl laws give the nodes their s and D and the non-ideal co-solute keeps its amount; with
// them on the s(c), D(c) tables are not read even when their files exist, without them they are.
TEST(GlobalCosolute, NonidealTablesAndCsCl) {
  SolventGlobals sg;
  testkit::TempFolder folder;
  szSnonidFile = folder.file("snonid.dat");
  szDnonidFile = folder.file("dnonid.dat");
  testkit::WriteFile(szSnonidFile, "0.25\n-0.01\n");
  testkit::WriteFile(szDnonidFile, "1.0000000001e-5\n");
  bCosoluteNonideal = 1;
  bCsClCosolute = 1;
  ASSERT_TRUE(InitCosoluteGradient());
  EXPECT_EQ(nNonidealSCoeffs, 0);
  EXPECT_EQ(nNonidealDCoeffs, 0);
  EXPECT_TRUE(pNonidealSCoeffs.empty());
  const CosoluteGradient* g = GlobalCosoluteGradient();
  for (int i = 1; i <= 50; ++i) {
    EXPECT_NEAR(g->nodeS[i], 0.596 - 0.000322 * 168.4 * 1.5 - 0.0633 * std::exp(-0.00399 * 168.4 * 1.5),
                1e-12);
    EXPECT_NEAR(g->nodeD[i], CsClDiffusionCoefficient(1.5), 1e-18);
  }
  const double amount0 = g->Amount();
  for (int step = 1; step <= 200; ++step) {
    StepGlobalTo(step * 300.0, 300);
    EXPECT_NEAR(g->Amount(), amount0, 1e-10 * amount0) << step;
  }
  EXPECT_GT(CosoluteRun().pCosoluteConc[50], CosoluteRun().pCosoluteConc[1] + 0.01);
  // Without the CsCl laws the tables are read, in double.
  bCsClCosolute = 0;
  ReadNonIdealTables();
  ASSERT_EQ(nNonidealSCoeffs, 2);
  ASSERT_EQ(nNonidealDCoeffs, 1);
  EXPECT_EQ(pNonidealDCoeffs[1], 1.0000000001e-5);
  EXPECT_EQ(pNonidealSCoeffs[2], -0.01);
  // ... and switching the laws on again empties them.
  bCsClCosolute = 1;
  ReadNonIdealTables();
  EXPECT_EQ(nNonidealSCoeffs + nNonidealDCoeffs, 0);
  EXPECT_TRUE(sg.boxes.empty());
}

// A zero first pivot: the message, the error code, the profile of the step's start; the solver
// object says the same.
TEST(GlobalCosolute, ZeroPivotShowsTheMessageAndKeepsTheProfile) {
  SolventGlobals sg;
  nCosoluteGrid = 3;
  xCosoluteS = 0;
  xCosoluteD = -1e-3;  // D < 0: M - dt/2 K loses its first pivot at the dt below
  LammRun().xCurrentRpm = 0;
  bZoneCentrifugation = 1;
  xZoneParam = 0.5f;
  const double D = -1e-3;
  CosoluteGradient probe;  // the same matrices, for the step length that zeroes the pivot
  ASSERT_EQ(probe.Setup(3, Meniscus, Bottom), 0);
  CosoluteLaws laws;
  laws.D = D;
  probe.Load(1.5, 0.5, laws);
  probe.AssembleTransport(0);
  const double dt = 2 * probe.massDiag[1] / probe.transDiag[1];
  ASSERT_TRUE(InitCosoluteGradient());
  const std::vector<double> before = Profile();
  StepGlobalTo(dt, dt);
  EXPECT_EQ(LammRun().nLammError, 1);
  EXPECT_EQ(Profile(), before);
  ASSERT_EQ(sg.boxes.size(), 1u);
  EXPECT_EQ(sg.boxes[0], "Error 1 in tridag");

  CLammIdeal L;
  lammtest::LoadIdealCosolute(L, 3, Meniscus, Bottom);
  L.CLxCosoluteS = 0;
  L.CLxCosoluteD = D;
  L.CLbBandLoading = true;
  L.CLxBandWidth = 0.5f;
  L.CLxOmegaStep = 0;
  ASSERT_TRUE(L.InitCosolute());
  L.CLxT = dt;
  L.StepCosolute();
  EXPECT_EQ(L.CLnSingular, 1);
  EXPECT_EQ(L.CLpCosolute->c, before);
  ASSERT_EQ(sg.boxes.size(), 2u);
  EXPECT_EQ(sg.boxes[1], "Error 1 in tridag");
}

// The solver object's co-solute and the global one, on the same grid and steps (uneven, through a
// rotor ramp), ideal and with the CsCl laws, agree at every step.
TEST(GlobalCosolute, EqualsTheSolverObjectsStepForStep) {
  for (bool csCl : {false, true}) {
    SolventGlobals sg;
    bCosoluteNonideal = bCsClCosolute = csCl;
    bRampOmega = 1;
    LammRun().bAccelerating = 1;
    LammRun().xAccelEndTime = 200;
    LammRun().xAccelRate = 250;
    LammRun().xPlateauRpm = 50000;
    LammRun().xCurrentRpm = 0;
    // More points than the solver object gives this co-solute of its own (77 at 50 000 rpm), so that
    // both step the same grid.
    nCosoluteGrid = 100;
    ASSERT_TRUE(InitCosoluteGradient());

    CLammIdeal L;
    lammtest::LoadIdealCosolute(L, 100, Meniscus, Bottom);
    lammtest::LoadTestRamp(L);
    L.CLbCosoluteNonideal = csCl;
    L.CLbCosoluteCsCl = csCl;
    L.CLxOmegaStep = 0;
    ASSERT_TRUE(L.InitCosolute());

    double t = 0;
    for (int step = 1; step <= 120; ++step) {
      const double dt = step % 7 == 0 ? 13.5 : 7 + 0.25 * (step % 5);
      const double start = t;
      t += dt;
      CosoluteRun().xCosoluteTime = start;
      LammRun().xLammTime = t;
      StepCosoluteGradient();
      L.CLxCosoluteTime = start;  // as the engine sets it before its step
      L.CLxT = t;
      L.StepCosolute();
      // The engine leaves the ramp at its end and runs at the plateau speed.
      if (t >= 200) L.CLbAccelerating = false, L.CLxOmegaStep = 50000;
      const std::vector<double>& object = L.CLpCosolute->c;
      const std::vector<double> global = Profile();
      ASSERT_EQ(object.size(), global.size());
      for (int i = 1; i <= 100; ++i)
        ASSERT_NEAR(object[i], global[i], 1e-12) << csCl << " " << step << " " << i;
    }
    EXPECT_EQ(LammRun().nLammError, 0);
    EXPECT_GT(Profile()[100], 1.5);
  }
}

// A co-solute of fewer than 2 points fails its solution with a message; a model that is off sets
// up nothing, steps nothing, changes no factor and scales nothing.
TEST(GlobalCosolute, CannotBeSetUpAndModelOff) {
  SolventGlobals sg;
  for (int grid : {0, 1}) {
    nCosoluteGrid = grid;
    LammRun().nLammError = 0;
    EXPECT_FALSE(InitCosoluteGradient());
    EXPECT_EQ(LammRun().nLammError, 1);
    EXPECT_EQ(GlobalCosoluteGradient(), nullptr);
    EXPECT_EQ(CosoluteRun().pCosoluteConc, nullptr);
    ASSERT_FALSE(sg.boxes.empty());
    EXPECT_EQ(sg.boxes.back(), "the co-solute gradient needs at least 2 grid points");
  }
  nCosoluteGrid = 50;
  LammRun().nLammError = 0;
  ASSERT_TRUE(InitCosoluteGradient());
  const int n = 5;
  nLammGrid = n;
  const std::vector<double> r = Radii(n);
  InitLocalSolventFactors(r.data());
  StepGlobalTo(20000, 1000);
  UpdateLocalSolventFactors(r.data());
  EXPECT_LT(CosoluteRun().pLocalCosoluteConc[1], 1.5);  // the co-solute has left the meniscus

  bInhomogeneousSolvent = 0;
  CosoluteRun().pLocalCosoluteConc.assign(n + 1, -1.0);
  UpdateLocalSolventFactors(r.data());
  for (int i = 1; i <= n; ++i) EXPECT_EQ(CosoluteRun().pLocalCosoluteConc[i], -1.0);
  xSolventRelViscosity = 2;
  EXPECT_EQ(ScaleByMeanSolventFactors(5), 5);
  EXPECT_TRUE(InitCosoluteGradient());
  EXPECT_EQ(GlobalCosoluteGradient(), nullptr);
  StepGlobalTo(30000, 1000);  // nothing to step, nothing fails
  EXPECT_EQ(LammRun().nLammError, 0);
  InitLocalSolventFactors(r.data());
  for (int i = 1; i <= n; ++i)
    EXPECT_EQ(CosoluteRun().pLocalViscosityFactor[i] * CosoluteRun().pLocalBuoyancyFactor[i], 1.0);
}

namespace {

class BlueCurves final : public LammLiveView {
 public:
  void DrawStatusText(int, int, const std::string&) override {}
  void PlayLiveCurve(CWINPlot*, const std::vector<float>& x, const std::vector<float>& y, int red, int green,
                     int blue) override {
    if (red == 0 && green == 0 && blue == 255) curves.push_back({x, y});
  }
  CWINPlot* LivePlot() const override { return reinterpret_cast<CWINPlot*>(1); }
  struct Curve {
    std::vector<float> x, y;
  };
  std::vector<Curve> curves;
};

}  // namespace

// With plotting and saving asked for and no fit running, each scan's time gives a blue curve of
// the co-solute profile and a scan file of it in the temp folder under the data scan's name, with
// the comment "component 2"; a fit, or the model off, gives neither.
TEST(GlobalCosolute, ProfileDrawnAndSavedWithEachScan) {
  for (int variant = 0; variant < 3; ++variant) {
    SolventGlobals sg;
    testkit::TempFolder folder;
    lammsystemstest::ScanSet set({600, 1200}, 31, 6.0, 7.2, 61);
    testkit::GlobalsRestorer keepNames;
    keepNames.keep(ppScanFileName);
    std::vector<std::string> names = {"", "00001.ra1", "00002.ra1"};
    std::vector<char*> namePtr = {nullptr, names[1].data(), names[2].data()};
    ppScanFileName = namePtr.data();
    for (int k = 1; k <= 2; ++k) pScanHeaders[k].cType = 'R', pScanHeaders[k].fRpm = 50000;
    szTempFolder = folder.str();
    bPlotCosoluteData = bSaveCosoluteData = 1;
    if (variant == 2) bInhomogeneousSolvent = 0;
    BlueCurves view;
    LammGlobalOutputTargets targets;
    targets.cosoluteProfile = variant != 1;  // variant 1: a fit is running
    SetLammGlobalOutputTargets(targets);
    LammRun().pLammOwnerWindow = &view;
    ASSERT_TRUE(InitCosoluteGradient());
    std::vector<std::vector<double>> atScan;
    // A solute that keeps changing (no early stop).
    lammsystemstest::TestSolver solver{[](double r, double t) { return 1 + (r - 6) * t / 1000; }, 50};
    solver.afterStep = [&](int) { StepCosoluteGradient(); };
    solver.Run();
    if (variant != 0) {
      EXPECT_TRUE(view.curves.empty());
      EXPECT_FALSE(std::filesystem::exists(folder.file("00001.ra1")));
      continue;
    }
    ASSERT_EQ(view.curves.size(), 2u);
    // The last curve is the final profile; the first one differs from it.
    const std::vector<double> last = Profile();
    for (int i = 1; i <= 50; ++i) {
      EXPECT_FLOAT_EQ(view.curves[1].y[i - 1], static_cast<float>(last[i]));
      EXPECT_FLOAT_EQ(view.curves[1].x[i - 1], static_cast<float>(pCosoluteRadius[i]));
    }
    EXPECT_NE(view.curves[0].y, view.curves[1].y);
    for (int k = 1; k <= 2; ++k) {
      const std::string path = folder.file(names[k]);
      ScanHeader header;
      int count = 0;
      float *radius = nullptr, *signal = nullptr;
      ASSERT_EQ(ReadScanFile(path.c_str(), &header, &count, &radius, &signal, nullptr, nullptr, 0), 1)
          << path;
      ASSERT_EQ(count, 50);
      EXPECT_NE(std::string(header.szComment).find("component 2"), std::string::npos);
      for (int i = 1; i <= 50; ++i) EXPECT_NEAR(signal[i], view.curves[k - 1].y[i - 1], 1e-4);
      free_vector(radius, 1, count);
      free_vector(signal, 1, count);
    }
  }
}
