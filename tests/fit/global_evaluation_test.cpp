// The global path of the discrete evaluation around its solvers: the closed-form species (constant,
// non-diffusing step, Faxen boundary), the experimental initial distribution, the amplitudes of
// the components, the buffer component, light-scattering and equilibrium data, and the messages
// (routines not available yet, variable rotor speed, combinations not implemented, no meniscus).
// The solvers are scripted (scripted_solvers.h): the tests see what the evaluation set up for
// them and what it made of their output.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "distrib/step_boundary.h"
#include "fit/discrete_evaluation.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "scandata/globals.h"
#include "scandata/initial_data.h"
#include "tests/fit/global_path_fixture.h"

namespace fittest {
namespace {

constexpr double kOmega50k = 50000 * M_PI / 30;

class GlobalEvaluation : public GlobalPathTest {
 protected:
  // The step boundary of the size distributions, installed as the program installs it.
  void InstallStepBoundary() {
    GlobalSolverEntries e = GetGlobalSolverEntries();
    e.calculateStepBoundary = [](float c0, double t, const float* r, float* out, int n,
                                 bool absorbanceOptics) {
      xStepBoundaryRate = DiscreteEval().xSOmega2;
      CalculateStepBoundary(c0, t, r, out, n, absorbanceOptics);
    };
    SetGlobalSolverEntries(e);
  }
  // Every fit point of the scans at time-order positions first.. equals value.
  void ExpectFitEverywhere(float value, int first = 1, float tolerance = 1e-6f) {
    for (int pos = first; pos <= nScans; ++pos) {
      const int s = pnScanOrder[pos];
      for (int p = 1; p <= pnScanPoints[s]; ++p)
        ASSERT_NEAR(ppScanFit[s][p], value, tolerance) << "scan " << s << ", r = " << ppScanRadius[s][p];
    }
  }
};

// ---- Closed forms ---------------------------------------------------------------------------------

TEST_F(GlobalEvaluation, AConstantSpeciesIsItsAmplitudeInEveryScanWithoutASolver) {
  InstallEmptyScans();
  SetComponent(1, 0, 0, 1.0f);
  SetComponent(2, 0, 0, 0.25f);  // a quarter of the total
  RunDiscreteSed();
  ExpectFitEverywhere(1.0f);
  EXPECT_TRUE(solvers->calls().empty());
  EXPECT_TRUE(host.asked().empty());
  EXPECT_EQ(DiscreteEval().bConstantSpecies, 1);
  EXPECT_FLOAT_EQ(DiscreteEval().pComponentAmplitude[1], 0.75f);
  EXPECT_FLOAT_EQ(DiscreteEval().pComponentAmplitude[2], 0.25f);
}

TEST_F(GlobalEvaluation, ANonDiffusingSpeciesIsTheStepBoundaryWithoutASolver) {
  // The boundary at m exp(s omega^2 t), the radially diluted plateau c0 exp(-2 s omega^2 t) behind.
  InstallEmptyScans();
  InstallStepBoundary();
  SetComponent(1, 5, 0, 0.9f);
  RunDiscreteSed();
  EXPECT_TRUE(solvers->calls().empty());
  EXPECT_TRUE(host.asked().empty());
  const double k = 5e-13 * kOmega50k * kOmega50k;
  EXPECT_DOUBLE_EQ(DiscreteEval().xSOmega2, k);
  for (int s = 1; s <= nScans; ++s) {
    const double t = pScanHeaders[s].dTime;
    const double boundary = 6.0 * std::exp(k * t);
    for (int p = 1; p <= pnScanPoints[s]; ++p) {
      const double r = ppScanRadius[s][p];
      if (std::fabs(r - boundary) < 1e-4) continue;
      const double expected = r > boundary ? 0.9 * std::exp(-2 * k * t) : 0.0;
      ASSERT_NEAR(ppScanFit[s][p], expected, 1e-6) << "t = " << t << ", r = " << r;
    }
  }
}

TEST_F(GlobalEvaluation, AFaxenBoundaryReachesTheDilutedPlateauWithoutASolver) {
  InstallEmptyScans();
  SetComponent(1, 20, 2, 0.8f);
  bFaxenMode = 1;
  RunDiscreteSed();
  EXPECT_TRUE(solvers->calls().empty());
  const double k = 20e-13 * kOmega50k * kOmega50k;
  for (int s = 1; s <= nScans; ++s) {
    const double t = pScanHeaders[s].dTime;
    const double boundary = 6.0 * std::exp(k * t);
    for (int p = 1; p <= pnScanPoints[s]; ++p) {
      const double r = ppScanRadius[s][p];
      if (r > boundary + 0.15) {
        ASSERT_NEAR(ppScanFit[s][p], 0.8 * std::exp(-2 * k * t), 1e-5) << "r = " << r;
      }
      if (r < boundary - 0.15) {
        ASSERT_NEAR(ppScanFit[s][p], 0.0, 1e-5) << "r = " << r;
      }
    }
  }
}

// ---- The experimental initial distribution ---------------------------------------------------------

TEST_F(GlobalEvaluation, TheFirstScanIsTheInitialDistributionAndTheSolutionsStartFromIt) {
  InstallEmptyScans(5);
  // The first scan rises from -0.05 to 1.05 across the data; with the baseline 0.1 the loading is
  // zero below 6.2 cm and y - 0.1 above, each component with its fraction of it.
  const int first = pnScanOrder[1];
  auto y = [](double r) { return 0.5 + (r - 6.6); };
  for (int p = 1; p <= pnScanPoints[first]; ++p)
    ppScanSignal[first][p] = static_cast<float>(y(ppScanRadius[first][p]));
  bExperimentalInitialDistribution = 1;
  bConstantInitialDistribution = 0;
  xBaseline = 0.1f;
  SetComponent(1, 3, 6, 1.0f);
  SetComponent(2, 6, 4, 0.3f);
  RunDiscreteSed();

  EXPECT_EQ(DiscreteEval().nFirstSimulatedScan, 2);
  EXPECT_EQ(bInitialScanLoaded, 1);
  ASSERT_EQ(nInitScanPoints, pnScanPoints[first]);
  // Its fit row is its data (the baseline is added to the simulated scans only).
  for (int p = 1; p <= pnScanPoints[first]; ++p) EXPECT_EQ(ppScanFit[first][p], ppScanSignal[first][p]);
  ASSERT_EQ(solvers->calls().size(), 2u);
  const double fraction[] = {0.7, 0.3};
  for (int c = 0; c < 2; ++c) {
    const SolverCall& call = solvers->calls()[c];
    EXPECT_EQ(call.time, pScanHeaders[first].dTime);  // the solution starts at the first scan's time
    EXPECT_EQ(call.outputScan, 2);
    EXPECT_EQ(call.outputTime, pScanHeaders[pnScanOrder[2]].dTime);
    EXPECT_NEAR(call.fraction, fraction[c], 1e-6);
    for (int i = 1; i <= call.grid; ++i) {
      const double r = call.radius[i];
      if (r < 6.05 || r > 7.15) continue;  // the scan's own range
      ASSERT_NEAR(call.conc[i], std::max(y(r) - 0.1, 0.0) * fraction[c], 1e-5) << "r = " << r;
    }
  }
  // The simulated scans hold the baseline and what the solvers deposited: the loading, unmoved.
  const int second = pnScanOrder[2];
  for (int p = 1; p <= pnScanPoints[second]; ++p) {
    const double r = ppScanRadius[second][p];
    // Away from the kink of the loading and from the data's ends, where the solver's grid reaches past
    // the scan.
    if (std::fabs(r - 6.2) < 0.02 || r > 7.1) continue;
    ASSERT_NEAR(ppScanFit[second][p], 0.1 + std::max(y(r) - 0.1, 0.0), 1e-5) << "r = " << r;
  }
}

// ---- Amplitudes -----------------------------------------------------------------------------------

TEST_F(GlobalEvaluation, TheFirstComponentCarriesTheTotalLessTheOthersFractions) {
  struct Case {
    const char* what;
    float c1, c2, c3;
    std::uint8_t nnls;
    float a1, a2, a3;
  };
  const Case cases[] = {
      {"fractions of the total", 1.0f, 0.3f, 0.2f, 0, 0.5f, 0.3f, 0.2f},
      {"fractions beyond the total", 0.5f, 0.8f, 0.5f, 0, 0.0f, 0.4f, 0.25f},
      {"a zero amplitude by NNLS", 0.5f, 0.8f, 0.5f, 1, 1.0f, 0.4f, 0.25f},
      {"a zero fraction by NNLS", 0.5f, 0.0f, 0.5f, 1, 0.25f, 1.0f, 0.25f},
  };
  InstallEmptyScans(3);
  for (const Case& c : cases) {
    solvers->clear();
    bConcentrationsByNNLS = c.nnls;
    SetComponent(1, 3, 6, c.c1);
    SetComponent(2, 5, 5, c.c2);
    SetComponent(3, 7, 4, c.c3);
    RunDiscreteSed();
    ASSERT_EQ(solvers->calls().size(), 3u) << c.what;
    EXPECT_NEAR(solvers->calls()[0].amplitude, c.a1, 1e-6) << c.what;
    EXPECT_NEAR(solvers->calls()[1].amplitude, c.a2, 1e-6) << c.what;
    EXPECT_NEAR(solvers->calls()[2].amplitude, c.a3, 1e-6) << c.what;
  }
}

TEST_F(GlobalEvaluation, TheBufferComponentIsIncludedOutsideTheTotalAndSimulatedByItsOwnSolver) {
  InstallEmptyScans(3);
  bBufferSedCorrection = 1;
  SetComponent(1, 3, 6, 1.0f);
  SetComponent(2, 5, 5, 0.3f);
  pbComponentIncluded[4] = 0;
  pConc[4] = 0.5f;
  CopyParamsToFitVector();
  RunDiscreteSed();
  EXPECT_EQ(pbComponentIncluded[4], 1);
  ASSERT_EQ(solvers->count("SimulateBufferGradient"), 1);
  EXPECT_FLOAT_EQ(solvers->calls()[0].amplitude, 0.7f);  // the buffer is not part of the total
  EXPECT_FLOAT_EQ(solvers->calls().back().amplitude, 30.0f);
  EXPECT_EQ(solvers->calls().back().component, 4);
  // With amplitudes by NNLS the buffer signal starts at 1.
  solvers->clear();
  bConcentrationsByNNLS = 1;
  RunDiscreteSed();
  ASSERT_EQ(solvers->count("SimulateBufferGradient"), 1);
  EXPECT_FLOAT_EQ(solvers->calls().back().amplitude, 1.0f);
}

// The buffer's signal, the equilibrium profiles and the non-diffusing boundary are made for the
// scans the evaluation was asked for: they get its rotor option and data kind, whatever the stored ones say
// (synthetic data are made with the request's).
TEST_F(GlobalEvaluation, TheBufferAndTheClosedFormProfilesGetTheEvaluationsOutputOptions) {
  testkit::GlobalsRestorer keep;
  keep.keep(bRampOmega, bAbsorbanceData);
  std::vector<LammOutputOptions> profilesSeen;
  GlobalSolverEntries e = GetGlobalSolverEntries();
  e.calculateSedEqProfiles = [&](double, double, const LammOutputOptions& o) { profilesSeen.push_back(o); };
  std::vector<bool> boundarySeen;
  e.calculateStepBoundary = [&](float, double, const float*, float*, int, bool absorbanceOptics) {
    boundarySeen.push_back(absorbanceOptics);
  };
  SetGlobalSolverEntries(e);
  InstallEmptyScans(3);
  for (const bool ramp : {false, true}) {
    for (const bool optics : {false, true}) {
      SCOPED_TRACE(testing::Message() << "ramp " << ramp << ", absorbance " << optics);
      LammOutputOptions output;
      output.rampOmega = ramp;
      output.absorbanceOptics = optics;
      bRampOmega = !ramp;
      bAbsorbanceData = !optics;
      bEquilibriumData = 0;
      bBufferSedCorrection = 1;
      SetComponent(1, 3, 6, 1.0f);
      pConc[4] = 0.5f;
      CopyParamsToFitVector();
      solvers->clear();
      RunDiscreteSedWith(output);
      ASSERT_EQ(solvers->count("SimulateBufferGradient"), 1);
      EXPECT_EQ(solvers->calls().back().output.rampOmega, ramp);
      EXPECT_EQ(solvers->calls().back().output.absorbanceOptics, optics);

      bBufferSedCorrection = 0;
      pbComponentIncluded[4] = 0;
      bEquilibriumData = 1;
      profilesSeen.clear();
      RunDiscreteSedWith(output);
      ASSERT_EQ(profilesSeen.size(), 1u);
      EXPECT_EQ(profilesSeen[0].rampOmega, ramp);
      EXPECT_EQ(profilesSeen[0].absorbanceOptics, optics);

      // A non-diffusing species: the closed-form boundary, seen through the same optics.
      bEquilibriumData = 0;
      SetComponent(1, 3, 0, 1.0f);
      boundarySeen.clear();
      RunDiscreteSedWith(output);
      ASSERT_FALSE(boundarySeen.empty());
      for (const bool seen : boundarySeen) EXPECT_EQ(seen, optics);
      EXPECT_EQ(bRampOmega, !ramp);
      EXPECT_EQ(bAbsorbanceData, !optics);
    }
  }
}

// ---- Light-scattering and equilibrium data ---------------------------------------------------------

TEST_F(GlobalEvaluation, LightScatteringComponentsGetTheirDiffusionAndAmplitudeForTheKernel) {
  InstallEmptyScans(3);
  bDLSData = 1;
  pDLSHeaders = new DlsHeader[nScans + 1];
  for (int s = 1; s <= nScans; ++s) pDLSHeaders[s].bFieldACF = 1;
  std::vector<double> seenD, seenAmplitude;
  solvers->act("CalculateDlsKernel", [&] {
    seenD.push_back(LammRun().xCurrentD);
    seenAmplitude.push_back(DiscreteEval().xDlsAmplitude);
  });
  // Stokes radii: the entry 3 is a radius of 3 nm; Stokes-Einstein D = kT / (6 pi eta r) in water
  // at 20 C.  Light-scattering data have no cell: no meniscus needed.
  bDlsStokesRadii = 1;
  SetComponent(1, 0, 3, 0.5f);
  pFitParams[13] = pFitParams[14] = 0;
  Meniscus = Bottom = 0;
  RunDiscreteSed();
  EXPECT_TRUE(host.asked().empty());
  const double stokes = 1.380649e-23 * 293.15 / (6 * M_PI * 0.001002 * 3e-9) * 1e4;
  ASSERT_EQ(seenD.size(), 1u);
  EXPECT_NEAR(seenD[0], stokes, 2e-3 * stokes);
  EXPECT_DOUBLE_EQ(seenAmplitude[0], 0.5);
  // Amplitudes by NNLS: the kernel of unit amplitude.
  bConcentrationsByNNLS = 1;
  RunDiscreteSed();
  EXPECT_DOUBLE_EQ(seenAmplitude.back(), 1.0);
  // Cumulants: the mean D and the second and third cumulants from entries 2 and 3.
  bDlsStokesRadii = 0;
  bConcentrationsByNNLS = 0;
  bCumulantAnalysis = 1;
  pMorD[2] = 3;
  pMorD[3] = 5;
  CopyParamsToFitVector();
  RunDiscreteSed();
  EXPECT_DOUBLE_EQ(DiscreteEval().xCumulantMeanD, 3e-7);
  EXPECT_DOUBLE_EQ(DiscreteEval().xCumulantMu2, 3e-14);
  EXPECT_DOUBLE_EQ(DiscreteEval().xCumulantMu3, 5e-21);
}

TEST_F(GlobalEvaluation, IntensityAutocorrelationsOfSeveralComponentsAreSquaredSumsWithoutNnls) {
  InstallEmptyScans(3);
  bDLSData = 1;
  pDLSHeaders = new DlsHeader[nScans + 1];  // g(2) - 1 data
  solvers->act("CalculateDlsKernel", [] {
    for (int s = 1; s <= nScans; ++s)
      for (int p = 1; p <= pnScanPoints[s]; ++p)
        ppScanFit[s][p] += static_cast<float>(DiscreteEval().xDlsAmplitude);
  });
  bConcentrationsByNNLS = 1;
  SetComponent(1, 0, 3, 0.8f);
  SetComponent(2, 0, 6, 0.25f);  // amplitudes 0.6 and 0.2
  RunDiscreteSed();
  EXPECT_EQ(bConcentrationsByNNLS, 0);
  ExpectFitEverywhere(0.64f);
}

TEST_F(GlobalEvaluation, EquilibriumDataTakeTheProfilesOfTheBuoyantMolarMass) {
  InstallEmptyScans(3);
  bEquilibriumData = 1;
  std::vector<std::pair<double, double>> seen;
  GlobalSolverEntries e = GetGlobalSolverEntries();
  e.calculateSedEqProfiles = [&](double mb, double a, const LammOutputOptions&) { seen.emplace_back(mb, a); };
  SetGlobalSolverEntries(e);
  // By s and D: M_b = M (1 - vbar rho) = s R T / D (Svedberg).
  SetComponent(1, 4, 6, 0.5f);
  RunDiscreteSed();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NEAR(seen[0].first, 4e-13 * 8.31451e7 * 293.15 / 6e-7, 1e-3 * seen[0].first);
  EXPECT_DOUBLE_EQ(seen[0].second, 0.5);
  // By M and s: M_b = M (1 - vbar rho).
  bFitMAndS = 1;
  pMorD[1] = 50000;
  CopyParamsToFitVector();
  RunDiscreteSed();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[1].first, 50000 * (1 - 0.73), 1e-2);
  EXPECT_TRUE(solvers->calls().empty());
}

// By s and D with D = 0 the buoyant mass s RT / D would be infinite: the component is refused with
// a message and contributes nothing; its profile routine is not called.
TEST_F(GlobalEvaluation, EquilibriumComponentWithoutDiffusionIsRefused) {
  InstallEmptyScans(3);
  bEquilibriumData = 1;
  int calls = 0;
  GlobalSolverEntries e = GetGlobalSolverEntries();
  e.calculateSedEqProfiles = [&](double, double, const LammOutputOptions&) { ++calls; };
  SetGlobalSolverEntries(e);
  SetComponent(1, 4, 0, 0.5f);
  host.clearAsked();
  RunDiscreteSed();
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].text, "D of component 1 is 0: no equilibrium profile");
}

// ---- Messages -------------------------------------------------------------------------------------

TEST_F(GlobalEvaluation, RoutinesNotAvailableYetAreNamedOncePerEvaluationAndContributeNothing) {
  // The program's own table: the global solvers below other than the static-grid solver of one
  // ideal species are not there yet.
  solvers.reset();
  struct Case {
    const char* what;
    std::uint8_t* flag;
    bool oneSystem;  // a model of one system instead of the discrete components
    std::vector<std::string> named;
  };
  const std::vector<Case> cases = {
      {"light-scattering data", &bDLSData, false, {"CalculateDlsKernel"}},
      {"equilibrium data", &bEquilibriumData, false, {"CalculateSedEqProfiles"}},
      {"non-ideal species of several", &bNonidealMultiSpecies, true, {"CLammIdeal::SolveConcDep"}},
  };
  InstallEmptyScans(3);
  // The static grid by hand, so that every solution goes to the static-grid solvers.
  bAutoFEAlgorithm = 0;
  bMovingHatAlgorithm = 0;
  bClaverieAlgorithm = 1;
  for (const Case& c : cases) {
    bLinearLammEquation = 0;
    *c.flag = 1;
    bCompressibleSolvent = c.flag == &bInhomogeneousSolvent ? 0 : 1;
    bDiscreteSpecies = c.oneSystem ? 0 : 1;
    SetComponent(1, 3, 6, 0.6f);
    if (!c.oneSystem) SetComponent(2, 8, 4, 0.3f);
    for (int evaluation = 1; evaluation <= 2; ++evaluation) {
      host.clear();
      RunDiscreteSed();
      EXPECT_EQ(host.countContaining("is not available yet"), static_cast<int>(c.named.size())) << c.what;
      for (const std::string& name : c.named) EXPECT_EQ(host.countContaining(name + " is not"), 1) << c.what;
      for (const auto& asked : host.asked()) EXPECT_EQ(asked.caption, "ERROR in simulation") << c.what;
      ExpectFitEverywhere(0.0f, bExperimentalInitialDistribution ? 2 : 1);
    }
    *c.flag = 0;
    FreeInitialData();
    bInitialScanLoaded = 0;
    bDiscreteSpecies = 1;
    bCompressibleSolvent = 1;
    pbComponentIncluded[2] = pbComponentIncluded[4] = 0;
  }
}

// The program's table has the concentration-dependent solvers: self-association and non-ideal
// sedimentation are simulated without a message, and the solute leaves the meniscus.
TEST_F(GlobalEvaluation, SelfAssociationAndNonidealityAreSolved) {
  solvers.reset();
  const GlobalSolverEntries lower = LowerLibraryGlobalSolverEntries();
  EXPECT_TRUE(lower.solveLammConcDepClaverie && lower.solveLammConcDepMovingHat);
  InstallEmptyScans(3);
  bDiscreteSpecies = 0;
  for (bool moving : {false, true}) {
    bAutoFEAlgorithm = 0;
    bMovingHatAlgorithm = moving ? 1 : 0;
    bClaverieAlgorithm = moving ? 0 : 1;
    for (std::uint8_t* flag : {&bMonomerDimer, &bNonidealSingle}) {
      *flag = 1;
      // D1 (1e-7 cm^2/s) and s1 of entries 1 and 5; monomer-dimer: s2 (6), log10 K (3) and the
      // loading (11); non-ideal: the loading (9), log10 ks (10) and log10 kd (11).
      SetComponent(1, 3, 6, flag == &bMonomerDimer ? 0.0f : 0.6f);
      SetComponent(2, 5, 0, -8);
      SetComponent(3, 0, 0, flag == &bMonomerDimer ? 0.6f : -8.0f);
      host.clear();
      RunDiscreteSed();
      EXPECT_EQ(host.countContaining("is not available yet"), 0);
      EXPECT_TRUE(host.asked().empty()) << (host.asked().empty() ? "" : host.asked()[0].text);
      const int last = pnScanOrder[nScans];
      float top = 0;
      for (int p = 1; p <= pnScanPoints[last]; ++p) top = std::max(top, ppScanFit[last][p]);
      const char* what = flag == &bMonomerDimer ? "monomer-dimer" : "non-ideal species";
      EXPECT_GT(top, 0.3f) << what << moving;
      EXPECT_LT(ppScanFit[last][1], 0.7f * top) << what << moving;
      *flag = 0;
    }
  }
  bDiscreteSpecies = 1;
  pbComponentIncluded[2] = pbComponentIncluded[3] = 0;
}

// The program's table has the static-grid solver of one ideal species: the special geometries are
// simulated without a message, and what sediments leaves the meniscus.
TEST_F(GlobalEvaluation, SpecialGeometriesAreSolvedOnTheStaticGrid) {
  solvers.reset();
  InstallEmptyScans(3);
  bAutoFEAlgorithm = 0;
  bMovingHatAlgorithm = 0;
  bClaverieAlgorithm = 1;
  for (std::uint8_t* flag : {&bLinearLammEquation, &bExternalLoadingCell, &bSpecialGeometry282}) {
    *flag = 1;
    SetComponent(1, 3, 6, 0.6f);
    host.clear();
    RunDiscreteSed();
    EXPECT_EQ(host.countContaining("is not available yet"), 0);
    const int last = pnScanOrder[nScans];
    float top = 0;
    for (int p = 1; p <= pnScanPoints[last]; ++p) top = std::max(top, ppScanFit[last][p]);
    EXPECT_GT(top, 0.3f);
    EXPECT_LT(ppScanFit[last][1], top);
    *flag = 0;
  }
}

// The program's table has the moving-frame solver too: a species solved on the moving frame
// sediments (the meniscus empties toward the last scan) without a message, and the radii of the
// frame are brought to the final time.
TEST_F(GlobalEvaluation, IdealSpeciesIsSolvedOnTheMovingFrame) {
  solvers.reset();
  InstallEmptyScans(3);
  bAutoFEAlgorithm = 0;
  bMovingHatAlgorithm = 1;
  bClaverieAlgorithm = 0;
  SetComponent(1, 3, 6, 0.6f);
  host.clear();
  RunDiscreteSed();
  EXPECT_EQ(host.countContaining("is not available yet"), 0);
  EXPECT_EQ(host.asked().size(), 0u);
  const int last = pnScanOrder[nScans];
  float top = 0;
  for (int p = 1; p <= pnScanPoints[last]; ++p) top = std::max(top, ppScanFit[last][p]);
  EXPECT_GT(top, 0.3f);
  EXPECT_LT(ppScanFit[last][1], top);
  EXPECT_EQ(pLammRadius[1], Meniscus);
  EXPECT_GT(pLammRadius[2], pLammFEWork[2]);
}

TEST_F(GlobalEvaluation, VariableRotorSpeedCannotBeSimulatedAndTheSpeciesContributeNothing) {
  InstallEmptyScans(3);
  SetComponent(1, 3, 6, 0.6f);
  SetComponent(2, 8, 4, 0.3f);
  bVariableSpeed = 1;
  RunDiscreteSed();
  EXPECT_TRUE(solvers->calls().empty());
  EXPECT_EQ(host.countContaining("Cannot account for variable rotor speed in this model!"), 2);
  for (const auto& asked : host.asked()) EXPECT_EQ(asked.caption, "ERROR in simulation");
  ExpectFitEverywhere(0.0f);
  EXPECT_EQ(bFitAvailable, 1);
}

TEST_F(GlobalEvaluation, CombinationsNotImplementedAreWarnedAndSimulatedAnyway) {
  InstallEmptyScans(3);
  InstallStepBoundary();
  // A non-diffusing species in a solvent with a sedimenting co-solute.
  bInhomogeneousSolvent = 1;
  bCompressibleSolvent = 0;
  SetComponent(1, 5, 0, 0.9f);
  RunDiscreteSed();
  EXPECT_EQ(host.countContaining("D = 0 or s = 0 models are not implemented yet for inhomogeneous solvent"),
            1);
  const int last = pnScanOrder[nScans];
  EXPECT_GT(ppScanFit[last][pnScanPoints[last]], 0.5f);  // the plateau of the step boundary
  // Self-association with the inhomogeneous solvent and with equilibrium data.
  host.clear();
  bDiscreteSpecies = 0;
  bMonomerDimer = 1;
  bEquilibriumData = 1;
  pFitParams[5] = 4;
  pFitParams[11] = 0.5f;
  RunDiscreteSed();
  EXPECT_EQ(host.countContaining("this model is not implemented yet for inhomogeneous solvent"), 1);
  EXPECT_EQ(host.countContaining("not implemented yet for sed eq data"), 1);
  EXPECT_EQ(solvers->count("SolveLammConcDepMovingHat") + solvers->count("SolveLammConcDepClaverie"), 1);
  for (const auto& asked : host.asked()) EXPECT_EQ(asked.caption, "");
  // A + B <-> AB with equilibrium data: said once, nothing solved, the fit rows as they were.
  host.clear();
  bMonomerDimer = 0;
  bABComplex = 1;
  bInhomogeneousSolvent = 0;
  bCompressibleSolvent = 1;
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanFit[s][p] = 0.25f + 0.01f * p;
  const auto before = FitRows();
  RunDiscreteSed();
  EXPECT_EQ(host.countContaining("not implemented yet for sed eq data"), 1);
  EXPECT_EQ(solvers->count("SolveLammReactingAB"), 0);
  EXPECT_EQ(solvers->count("EquilibrateReactingAB"), 0);
  EXPECT_EQ(FitRows(), before);
}

TEST_F(GlobalEvaluation, WithoutMeniscusOrBottomNothingIsSimulatedAndTheFitStays) {
  InstallEmptyScans(3);
  SetComponent(1, 3, 6, 0.6f);
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p) ppScanFit[s][p] = 0.01f * p;
  const auto before = FitRows();
  for (float* edge : {&Meniscus, &Bottom}) {
    host.clear();
    const float kept = *edge;
    *edge = 0;
    RunDiscreteSed();
    *edge = kept;
    EXPECT_EQ(host.countContaining("set Meniscus and Bottom first"), 1);
    EXPECT_EQ(host.asked().size(), 1u);
    EXPECT_EQ(FitRows(), before);
    EXPECT_TRUE(solvers->calls().empty());
  }
}

}  // namespace
}  // namespace fittest
