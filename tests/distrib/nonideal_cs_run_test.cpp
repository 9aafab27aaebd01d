// The Run of the c(s) model with a non-ideal discrete component on data of one species that
// sediments non-ideally (4.3 S, s = s1/(1 + ks c) with ks c0 = 0.03, loading 1), solved by the
// static-grid concentration-dependent solver at fine settings (2000 points, steps of at most 0.2 %
// relative change) with a TI profile and RI offsets added: the discrete component's kernel times
// its amplitude must give back the noise-free data, with either engine, the scans must keep every
// bit, and with ks = kd = 1e-8 the model must give what c(s) with one ideal discrete species gives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "distrib/buffer_signal_routing.h"
#include "distrib/conti_grid.h"
#include "distrib/conti_run.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/kernel_relation.h"
#include "distrib/kernel_storage.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/lamm_engine_options.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/buffer_gradient.h"
#include "lammsystems/conc_dep_rules.h"
#include "lammsystems/conc_dep_static_solver.h"
#include "lammsystems/ctot_table.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/interpolation.h"
#include "numerics/physics.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/distrib/stop_key_runs.h"
#include "tests/testkit/core.h"

namespace {

constexpr double kS = 4.3, kKsC0 = 0.03;
const double kD = synthetic::DiffusionOfFrictionalRatio(kS, 1.3);

synthetic::Settings DataSettings() {
  synthetic::Settings st;
  st.rpm = 50000;
  st.meniscus = 6.0;
  st.bottom = 7.2;
  st.times = synthetic::EvenTimes(600, 300, 16);
  st.radii = synthetic::EvenRadii(6.04f, 7.17f, 227);
  st.optics = 'R';
  st.species = {{0.0, 0.0, 0.0}};
  return st;
}

// The globals a solution of the tests changes, put back afterwards.
void KeepSolverGlobals(testkit::GlobalsRestorer& keep) {
  keep.keep(nLammGrid, bMovingHatAlgorithm, bClaverieAlgorithm, bRampOmega, bNonidealSingle, xNonidealS1,
            xNonidealD1, xNonidealS2, xLog10Ks, xLog10Kd, bNonidealCoeffSign, bNonidealTables,
            xSignalPerMgMl);
  keep.keep(xDtMaxRelIncrease, xDtMinRelIncrease, xDtTargetRelIncrease, bFixedDt, xAutoAlgorithmThreshold,
            xGridOptimizeLevel, bAutoGridSize, bTruncateGrid, xFixedDt, bAutoSGrid, bOptimizeGridSpacing,
            bShutOffBackDiffusion);
  keep.keep(LammRun().xCurrentS, LammRun().xCurrentD, LammRun().xCurrentRpm, LammRun().xPlateauRpm,
            LammRun().bAccelerating);
}

// The noise-free signal rows [scan][radius] (0-based) of the non-ideal species, on the installed
// scans' radii: the static-grid concentration-dependent solver of the non-ideal single species.
std::vector<std::vector<float>> NonidealSignal() {
  testkit::GlobalsRestorer keep;
  KeepSolverGlobals(keep);
  bMovingHatAlgorithm = 0;
  bClaverieAlgorithm = 1;
  bRampOmega = 0;
  bTruncateGrid = 0;
  bFixedDt = 0;
  nLammGrid = 2000;
  FreeLammArrays();
  if (!AllocLammArrays()) return {};
  bNonidealSingle = 1;
  bNonidealTables = 0;
  bNonidealCoeffSign = 1;
  xSignalPerMgMl = 1;
  xNonidealS1 = static_cast<float>(kS);
  xNonidealD1 = static_cast<float>(kD);
  xLog10Ks = static_cast<float>(std::log10(kKsC0));
  xLog10Kd = -8;
  std::vector<std::vector<float>> rows(static_cast<std::size_t>(nScans));
  LammGlobalOutputTargets targets;
  targets.route = LammProfileRoute::kKernel;
  targets.storeKernel = [&rows](int scan, const double* r, const double* c, int n) {
    std::vector<float>& row = rows[static_cast<std::size_t>(scan - 1)];
    row.assign(static_cast<std::size_t>(pnScanPoints[scan]) + 1, 0.0f);
    InterpolateCurveFD(pnScanPoints[scan], ppScanRadius[scan], row.data(), n, r, c);
    row.erase(row.begin());
  };
  LammGlobalOutputTargets previous = SetLammGlobalOutputTargets(std::move(targets));
  for (int i = 1; i <= nLammGrid; ++i) pLammConc[i] = 1.0;
  LammRun().xCurrentS = kS;
  LammRun().xCurrentD = kD;
  LammRun().xCurrentRpm = LammRun().xPlateauRpm = 50000;
  LammRun().bAccelerating = 0;
  LammRun().xLammTime = 0;
  LammRun().xLammDt = 1;
  LammRun().nLammIterations = 0;
  LammRun().iLammOutputScan = 1;
  LammRun().xLammOutputTime = ScanOutputTime(1);
  LammRun().xLammTargetTime = LammRun().xLammOutputTime;
  LammRun().bLammTargetTime = 1;
  LammRun().bLammRunning = 1;
  bStopRequest = 0;
  xDtMaxRelIncrease = 0.002;
  xDtMinRelIncrease = 0.0002;
  xDtTargetRelIncrease = 0.001;
  SolveLammConcDepClaverie();
  SetLammGlobalOutputTargets(std::move(previous));
  const bool failed = LammRun().nLammError || LammRun().nLammError2;
  FreeLammArrays();
  if (failed) return {};
  return rows;
}

struct Data {
  std::vector<synthetic::Scan> noisy;
  std::vector<std::vector<float>> clean;
};
Data* gData = nullptr;

class NonidealCsRun : public distribtest::DistribTest {
 protected:
  static void SetUpTestSuite() {
    InitModelParameters();
    const synthetic::Settings st = DataSettings();
    std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
    ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
    gData = new Data;
    gData->clean = NonidealSignal();
    ASSERT_EQ(gData->clean.size(), scans.size());
    for (std::size_t k = 0; k < scans.size(); ++k) {
      for (std::size_t p = 0; p < scans[k].r.size(); ++p)
        scans[k].y[p] = gData->clean[k][p] + 0.02f * std::sin(17.0f * scans[k].r[p]) +
                        0.01f * std::cos(0.9f * static_cast<float>(k));
    }
    gData->noisy = std::move(scans);
    distribtest::ReleaseDistribution();
  }
  static void TearDownTestSuite() {
    delete gData;
    gData = nullptr;
  }

  void SetUp() override {
    DistribTest::SetUp();
    ASSERT_NE(gData, nullptr);
    ASSERT_FALSE(gData->clean.empty());
    KeepSolverGlobals(keep);
    keep.keep(bCtotFromData, blocalFitTimeIndepNoise, blocalFitRINoise, blocalAutoVaryBaseline, szTempFolder,
              nLammThreads, nThreads, bMultiThreading, bRegMaxEnt, bRegShowBoth, bInfoWizardMessages,
              FitRun().bAbortFit, bCompressibleSolvent);
    SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
    DistributionDisplay display;
    display.progress = [](double) {};
    SetDistributionDisplay(std::move(display));
    szTempFolder = temp.str();
    nLammThreads = nThreads = 2;
    bMultiThreading = 1;
    bRegMaxEnt = bRegShowBoth = 0;
    bInfoWizardMessages = 0;
    FitRun().bAbortFit = 0;
    bRampOmega = 0;
    bAutoGridSize = 1;
    bOptimizeGridSpacing = 1;
    xFixedDt = 1.0;
    nLammGrid = nContiLammGrid;
    xSignalPerMgMl = 1;
    bNonidealTables = 0;
    bNonidealCoeffSign = 1;
    const synthetic::Settings st = DataSettings();
    ASSERT_EQ(synthetic::InstallScans(gData->noisy, st), 0);
    FitLeftLim = 6.05f;
    FitRightLim = 7.05f;
    ApplyFitLimits();
    blocalFitTimeIndepNoise = blocalFitRINoise = 1;
    blocalAutoVaryBaseline = 0;
    bCtotFromData = 1;
    SelectModel(true, -8);
  }
  void TearDown() override {
    FreeIsoConcentrationTable();
    SetCtotTableAllocationLimit(0);
    SetDistributionDisplay({});
    SetContinuousModelMapping({});
    FreeLammArrays();
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
    DistribTest::TearDown();
  }
  static void ApplyFitLimits();
  // The non-ideal model (or c(s) with one ideal discrete species) through the fit vector: the
  // discrete species of 4.3 S with the molar mass of the data's D, a c(s) grid of 6 .. 15 S in 10
  // points (point 1 is the discrete species), P = 0.68, f/f0 1.3, log10 ks.
  void SelectModel(bool nonideal, double log10Ks) {
    bMCDinS = 0;
    bCsPlusNonidealDiscrete = nonideal;
    bCsPlusDiscrete = !nonideal;
    pFitParams[1] = 6;
    pFitParams[5] = 15;
    pFitParams[9] = 10;
    pFitParams[2] = 0.68f;
    pFitParams[11] = 1.3f;
    pFitParams[3] = 0.73f;
    pFitParams[4] = 0;
    pFitParams[7] = 1.0f;
    pFitParams[12] = 0.01002f;
    pbFitParams[3] = pbFitParams[4] = 0;
    pFitParams[6] = static_cast<float>(kS);
    pFitParams[10] = MFromSD(static_cast<float>(kS), static_cast<float>(kD), 20.0f);
    pFitParams[20] = static_cast<float>(log10Ks);
    pFitParams[21] = -8;
    pFitParams[13] = Meniscus;
    pFitParams[14] = Bottom;
    pFitParams[15] = 0;
    CopyFitVectorToParams();
  }
  // Scans as loaded (radii and signal) and the fitted noise.
  static std::vector<float> Loaded() {
    std::vector<float> all;
    for (int k = 1; k <= nScans; ++k) {
      all.insert(all.end(), ppScanRadius[k] + 1, ppScanRadius[k] + pnScanPoints[k] + 1);
      all.insert(all.end(), ppScanSignal[k] + 1, ppScanSignal[k] + pnScanPoints[k] + 1);
    }
    return all;
  }
  static std::vector<float> Noise() {
    std::vector<float> all(pTINoise + 1, pTINoise + nGridPoints + 1);
    all.insert(all.end(), pRINoise + 1, pRINoise + nScans + 1);
    return all;
  }
  static bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
  }
  // The grid and a silent evaluation that keeps the kernels; false when no system was solved.
  static bool Evaluate() {
    if (!SetupContiGrid()) return false;
    return ReRunContiSed();
  }
  // The largest difference between amplitude times the discrete component's kernel (on the common
  // grid of 0.001 cm, taken to each scan's radii) and the noise-free data inside the fit limits.
  static double DiscreteKernelMisfit() {
    double worst = 0;
    const double a = pMCDSolution[1];
    for (int k = 1; k <= nScans; ++k) {
      const int n = pnScanPoints[k];
      std::vector<float> kernel(static_cast<std::size_t>(n) + 1, 0.0f);
      InterpolateCurve(n, ppScanRadius[k], kernel.data(), nGridPoints, pGridRadius, ppMCDKernel[1][k]);
      for (int p = 1; p <= n; ++p) {
        const float r = ppScanRadius[k][p];
        if (r < FitLeftLim || r > FitRightLim) continue;
        const double d = std::fabs(a * kernel[static_cast<std::size_t>(p)] - gData->clean[k - 1][p - 1]);
        worst = std::max(worst, d);
      }
    }
    return worst;
  }

  testkit::GlobalsRestorer keep;
  testkit::TempFolder temp;
};

void NonidealCsRun::ApplyFitLimits() {
  ApplyLeftFitLimit();
  ApplyRightFitLimit();
}

TEST_F(NonidealCsRun, DiscreteKernelGivesBackTheDataWithEitherEngineAndTheScansKeepTheirBits) {
  SelectModel(true, std::log10(kKsC0));
  const std::vector<float> loaded = Loaded();
  // A Run as the user gives it: the data and the noise it fitted are left as they are when the
  // table is built again at its end.
  RunContiSed();
  ASSERT_EQ(bContiSystemSolved, 1);
  EXPECT_TRUE(SameBits(Loaded(), loaded));
  const std::vector<float> noise = Noise();
  float largest = 0;
  for (float v : noise) largest = std::max(largest, std::fabs(v));
  EXPECT_GT(largest, 0.005f);  // the TI and RI noise were found and are still there
  ASSERT_EQ(IsoConcTable().bCtotTableAllocated, 1);

  struct Case {
    const char* what;
    float threshold;  // of the automatic engine choice: every |s| below it takes the static grid
    bool backDiffusion;
    bool negligible;  // back-diffusion shut off for the solution
  } cases[] = {       // The static solver solves the bottom too: its grid is refined toward it either way.
               {"static grid, back-diffusion may be shut off", 1e9f, false, false},
               {"moving frame", 0, false, true},
               {"static grid refined toward the bottom", 1e9f, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xAutoAlgorithmThreshold = xGridOptimizeLevel = c.threshold;
    bShutOffBackDiffusion = c.backDiffusion ? 0 : 1;
    ASSERT_TRUE(Evaluate());
    EXPECT_EQ(bBackDiffusionNegligible, c.negligible ? 1 : 0);
    EXPECT_EQ(bShutOffBackDiffusion, c.backDiffusion ? 0 : 1);  // the user's option is left as it was
    EXPECT_NEAR(pMCDSolution[1], 1.0, 0.01);
    EXPECT_LT(DiscreteKernelMisfit(), 5e-3);
    EXPECT_TRUE(SameBits(Loaded(), loaded));
  }
}

TEST_F(NonidealCsRun, IdealLimitGivesTheDistributionOfCsWithOneDiscreteSpecies) {
  std::vector<std::vector<double>> solutions;
  for (bool nonideal : {false, true}) {
    SelectModel(nonideal, -8);
    ASSERT_TRUE(Evaluate());
    solutions.emplace_back(pMCDSolution + 1, pMCDSolution + nMCDGridPoints + 1);
    FreeKernelMatrix(nKernelBlockRows);
    FreeNormalEquations(nNeqBlockRows);
  }
  ASSERT_EQ(solutions[0].size(), 10u);
  EXPECT_NEAR(solutions[1][0], 1.0, 0.05);  // the discrete amplitude carries the loading
  for (std::size_t i = 0; i < solutions[0].size(); ++i)
    EXPECT_NEAR(solutions[1][i], solutions[0][i], 1e-3) << "grid point " << i + 1;
}

TEST_F(NonidealCsRun, RefusalsShowTheirMessageAndComputeNoKernel) {
  struct Case {
    const char* what;
    void (*arrange)();
    const char* message;
    bool abortsFit;
  } cases[] = {
      {"a co-solute", [] { bInhomogeneousSolvent = 1, bCompressibleSolvent = 0; },
       "nonideal c(s) model not implemented yet for inhomogeneous solvent", true},
      {"no memory for the table", [] { SetCtotTableAllocationLimit(10); },
       "the total concentration table of the non-ideal discrete component could not be made", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.clear();
    FitRun().bAbortFit = 0;
    FreeIsoConcentrationTable();
    c.arrange();
    RunContiSed();
    EXPECT_EQ(host.countContaining(c.message), 1);
    EXPECT_EQ(bContiSystemSolved, 0);
    EXPECT_EQ(ppMCDKernel, nullptr);
    EXPECT_EQ(FitRun().bAbortFit, c.abortsFit ? 1 : 0);
    bInhomogeneousSolvent = 0;
    bCompressibleSolvent = 1;
    SetCtotTableAllocationLimit(0);
  }
}

// A key pressed while a fit's evaluation solves the non-ideal kernels ends the search: the key the
// Lamm solution took stays a stop request for the evaluation, which then aborts the fit.  A Run
// stopped alike clears it.  (A clock that moves 50 ms per reading: the solution polls the keys
// within a few steps.)
TEST_F(NonidealCsRun, AKeyDuringTheKernelsOfAFitEvaluationEndsTheFit) {
  SelectModel(true, std::log10(kKsC0));
  ASSERT_TRUE(SetupContiGrid());
  double now = 0;
  platform::SetClock([&now] { return now += 50; });
  for (bool fitEvaluation : {true, false}) {
    SCOPED_TRACE(fitEvaluation ? "fit evaluation" : "Run");
    const int species = distribtest::RunWithAKeyAtStatusLine(fitEvaluation, "solving Lamm equation for s =", 3);
    EXPECT_GE(species, 3);
    EXPECT_LT(species, 8) << "the kernels went on after the stop";
  }
  platform::SetClock({});
  platform::ClearPolledKeys();
}

TEST_F(NonidealCsRun, WithTheBufferMismatchTheFirstKernelIsTheBuffersSignal) {
  // The first point becomes the mismatched buffer (s 0.21 S, D 8.6e-6 cm^2/s, its signal fitted):
  // its kernel is the buffer's profile of unit signal as the buffer solver gives it on the common
  // grid; the other points keep the kernels they have without the correction.
  SelectModel(true, std::log10(kKsC0));
  ASSERT_TRUE(Evaluate());
  const int N = nMCDGridPoints;
  std::vector<std::vector<float>> without(static_cast<std::size_t>(N) + 1);
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j <= nScans; ++j)
      without[i].insert(without[i].end(), ppMCDKernel[i][j] + 1, ppMCDKernel[i][j] + nGridPoints + 1);
  FreeKernelMatrix(nKernelBlockRows);
  FreeNormalEquations(nNeqBlockRows);

  keep.keep(bBufferSedCorrection, bFitBufferSignal, bBufMeniscusDiff, bBufRefDiffers, bFitMAndS, xBufSignal,
            xBufSignalSign, xBufS, xBufD, RT);
  bBufferSedCorrection = bFitBufferSignal = 1;
  bBufMeniscusDiff = bBufRefDiffers = bFitMAndS = 0;
  xBufSignal = 30, xBufSignalSign = 1, xBufS = 0.21, xBufD = 86;
  RT = 2.436002e10f;
  GlobalSolverEntries entries = GetGlobalSolverEntries();
  entries.simulateBufferGradient = [](const LammOutputOptions& output) { SimulateBufferSignal(output); };
  const GlobalSolverEntries previous = SetGlobalSolverEntries(entries);
  const bool evaluated = Evaluate();
  SetGlobalSolverEntries(previous);
  ASSERT_TRUE(evaluated);
  ASSERT_EQ(nMCDGridPoints, N);

  // The buffer's own solution at unit signal, taken to the common grid the same way.
  xBufSignal = 1;
  std::map<int, std::vector<float>> buffer;
  SimulateBufferGradient(
      false,
      [&](int scan, const double* r, const double* c, int n, bool) {
        std::vector<float> row(static_cast<std::size_t>(nGridPoints) + 1, 0.0f);
        InterpolateCurveFD(nGridPoints, pGridRadius, row.data(), n, r, c);
        buffer[scan] = row;
      },
      StoredLammOutputOptions());
  ASSERT_EQ(buffer.size(), static_cast<std::size_t>(nScans));
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= nGridPoints; ++p) {
      ASSERT_NEAR(ppMCDKernel[1][j][p], buffer[j][p], 1e-6) << "scan " << j << " radius " << p;
      // A unit loading that only redistributes stays near 1.
      ASSERT_NEAR(ppMCDKernel[1][j][p], 1.0, 0.1);
    }
  // The level table of the second evaluation reads the data less the noise the first one fitted,
  // so the other kernels may differ by what that does to ks c_tot (0.03 at most): far below 1e-4.
  for (int i = 2; i <= N; ++i) {
    double worst = 0;
    for (int j = 1; j <= nScans; ++j)
      for (int p = 1; p <= nGridPoints; ++p)
        worst =
            std::max(worst, std::fabs(static_cast<double>(ppMCDKernel[i][j][p]) -
                                      without[i][static_cast<std::size_t>((j - 1) * nGridPoints + p - 1)]));
    EXPECT_LT(worst, 1e-4) << "grid point " << i;
  }
}

TEST_F(NonidealCsRun, RampedRunKernelsAgreeWithAConvergedSolution) {
  // Scans at 48000 rpm after a 200 s ramp, a c(s) grid of 6..15 S with every point put on the
  // static grid (the optimized threshold above every s).  The fast points pile up at the bottom
  // for most of the run; on the coarse grid made for a solution that shuts off back-diffusion
  // they swung below zero there and ended in "discretization error", leaving wrong kernels.  In
  // the ideal limit (log ks = log kd = -8) every kernel must be the ideal species of unit loading
  // as the independent ideal solver gives it at much finer settings (synthetic::SpeciesSignal:
  // fine grid, small steps), to 3e-3 of the loading: the automatic grids of the kernels keep the
  // boundary within about 1.2e-3 of it, while a failed or swinging solution is off by tens of
  // percent.  Every third point (7, 10, 13 and 15 S) is checked.
  bRampOmega = 1;  // the data and the reference solutions take the ramp from the scan headers
  const synthetic::Settings st = synthetic::TwoSpeciesRunSettings(true);
  ASSERT_TRUE(st.options && st.options->CLbRampOmega);
  const std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
  ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
  FitLeftLim = 6.08f;
  FitRightLim = 7.20f;
  ApplyFitLimits();
  SelectModel(true, -8);
  bShutOffBackDiffusion = 1;
  xAutoAlgorithmThreshold = xGridOptimizeLevel = 1e9f;
  host.clear();
  ASSERT_TRUE(Evaluate());
  EXPECT_EQ(host.countContaining("discretization error"), 0);
  EXPECT_EQ(host.countContaining("singular tridiagonal matrix!"), 0);
  const float T = ContiRelationTemperature();
  for (int i : {2, 5, 8, 10}) {
    double s = 0, D = 0, vbar = 0;
    DeriveKernelSpecies(i, T, &s, &D, &vbar);
    SCOPED_TRACE(s);
    const std::vector<std::vector<float>> truth = synthetic::SpeciesSignal(st, {s, D, 1.0});
    ASSERT_EQ(truth.size(), static_cast<std::size_t>(nScans));
    double worst = 0;
    for (int k = 1; k <= nScans; ++k) {
      const int n = pnScanPoints[k];
      std::vector<float> kernel(static_cast<std::size_t>(n) + 1, 0.0f);
      InterpolateCurve(n, ppScanRadius[k], kernel.data(), nGridPoints, pGridRadius, ppMCDKernel[i][k]);
      for (int p = 1; p <= n; ++p) {
        if (ppScanRadius[k][p] < FitLeftLim || ppScanRadius[k][p] > FitRightLim) continue;
        worst = std::max(
            worst, std::fabs(static_cast<double>(kernel[static_cast<std::size_t>(p)]) - truth[k - 1][p - 1]));
      }
    }
    EXPECT_LT(worst, 3e-3);
  }
}

}  // namespace
