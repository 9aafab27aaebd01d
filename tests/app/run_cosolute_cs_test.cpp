// Run (213) of c(s) in a solvent with a sedimenting co-solute, in the started program: scans of one
// species of 10 S made by the program's own discrete simulation in that solvent (Run of the
// discrete model on empty scans, its fit written as scan files and loaded like a user's data),
// then c(s) on them.  The truth is the species' s: the distribution's peak must sit on it.  In
// this solvent (1.5 M of a 0.2 S co-solute, density 0.99823 + 0.12 c g/ml, viscosity 1 + 0.05 c
// times water's) the buoyancy of a vbar 0.73 species falls to about half of water's, so a c(s)
// that ignored the co-solute would find the species near 5 S, not at 10 S.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "plot/analysis_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

constexpr double kS = 10.0, kFf0 = 1.3;
constexpr int kScans = 19;

// Weight-average s of the distribution between lo and hi (trapezoids over the grid points inside).
double PeakS(double lo, double hi) {
  double area = 0, moment = 0;
  for (int i = 1; i < nMCDGridPoints; ++i) {
    if (pMCDGrid[i] < lo || pMCDGrid[i + 1] > hi) continue;
    const double w = 0.5 * (pMCDGrid[i + 1] - pMCDGrid[i]);
    area += w * (pMCDValues[i] + pMCDValues[i + 1]);
    moment += w * (pMCDGrid[i] * pMCDValues[i] + pMCDGrid[i + 1] * pMCDValues[i + 1]);
  }
  return area > 0 ? moment / area : 0;
}

void SetCosoluteSolvent() {
  bInhomogeneousSolvent = bApparentVbar = bSimulateCosolute = 1;
  bCompressibleSolvent = bCosoluteNonideal = bAddH2OCompressibility = 0;
  nCosoluteGrid = 50;
  xCosoluteS = 0.2;
  xCosoluteD = 3e-6;
  xCosoluteLoadingConc = 1.5;
  xApparentVbar = 0.73f;
  VBAR = 0.73f;
  pDensityCoeffs = {0, 0.99823, 0, 12.0};  // rho = 0.99823 + 0.12 c (c in M)
  nDensityCoeffs = 3;
  pViscosityCoeffs = {0, 1.0, 0, 5.0};  // eta = eta_w (1 + 0.05 c)
  nViscosityCoeffs = 3;
}

class RunCosoluteCs : public ::testing::Test {
 protected:
  void TearDown() override {
    FreeContiModelArrays();
    program.Stop();
    FreeScanSet();
    FreeFileList();
    FreeLammArrays();
    Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
    bContinuousModel = bMCDinS = 0;
  }
  void Load(const testkit::TempFolder& folder, const std::vector<std::string>& names) {
    program.dialogs.answerFiles(folder.path().string(), names).answerPrompt("1");  // every scan
    w->SendCommand(CM_LOAD_NEW_FILES);
    ASSERT_EQ(nScans, kScans);
    Meniscus = 6.0f;
    Bottom = 7.2f;
    FitLeftLim = 6.05f;
    ApplyLeftFitLimit();
    FitRightLim = 7.15f;
    ApplyRightFitLimit();
  }

  runtest::ModelSnapshot model;
  runtest::Restore saved{&bDiscreteSpecies,
                         &bFitMAndS,
                         &bConcentrationsByNNLS,
                         &blocalAutoVaryBaseline,
                         &blocalFitTimeIndepNoise,
                         &blocalFitRINoise,
                         &bInfoWizardMessages,
                         &bRegShowBoth,
                         &bRegMaxEnt,
                         &bRegTikhonov,
                         &bInhomogeneousSolvent,
                         &bApparentVbar,
                         &bSimulateCosolute,
                         &bCompressibleSolvent,
                         &bCosoluteNonideal,
                         &bAddH2OCompressibility,
                         &nCosoluteGrid,
                         &xCosoluteS,
                         &xCosoluteD,
                         &xCosoluteLoadingConc,
                         &xApparentVbar,
                         &VBAR,
                         &pDensityCoeffs,
                         &nDensityCoeffs,
                         &pViscosityCoeffs,
                         &nViscosityCoeffs};
  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
};

TEST_F(RunCosoluteCs, PeakSitsOnTheSpeciesOfTheDiscreteSimulationInTheSameSolvent) {
  // Empty absorbance scans every 300 s from 600 s at 50000 rpm, radii 6.04 .. 7.16 cm.
  testkit::TempFolder empty, simulated;
  testkit::ScanFileSpec first = testkit::MakeScan('R', 225, 6.04, 0.005, [](double) { return 0.0; });
  first.time = 600;
  const std::vector<std::string> names = testkit::WriteScanSeries(empty.path().string(), first, kScans, 300);
  w = &program.Start();
  w->SetClientSize(1400, 1000);
  Load(empty, names);
  bInfoWizardMessages = 0;
  SetCosoluteSolvent();

  // The program's own simulation of the species in the co-solute's gradient.
  bDiscreteSpecies = 1;
  bFitMAndS = 0;
  bConcentrationsByNNLS = blocalAutoVaryBaseline = blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
  pS[1] = static_cast<float>(kS);
  pMorD[1] = static_cast<float>(1e7 * synthetic::DiffusionOfFrictionalRatio(kS, kFf0));  // 1e-7 cm^2/s
  pConc[1] = 0.8f;
  xBaseline = 0;
  CopyParamsToFitVector();
  program.dialogs.clear();
  w->SendCommand(CM_RUN);
  ASSERT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked()[0].text;
  ASSERT_EQ(bFitAvailable, 1);
  // The simulated scans become the data.
  const int last = pnScanOrder[kScans];
  ASSERT_GT(ppScanFit[last][pnScanPoints[last] - 20], 0.5f) << "the plateau";
  ASSERT_LT(ppScanFit[last][1], 0.05f) << "the boundary has left the meniscus";
  for (int k = 1; k <= nScans; ++k) {
    testkit::ScanFileSpec scan;
    scan.time = pScanHeaders[k].dTime;
    scan.rpm = pScanHeaders[k].fRpm;
    for (int p = 1; p <= pnScanPoints[k]; ++p) {
      scan.x.push_back(ppScanRadius[k][p]);
      scan.signal.push_back(ppScanFit[k][p]);
    }
    testkit::WriteTestScan(simulated.file(ppScanFileName[k]), scan);
  }
  FreeScanSet();
  FreeFileList();
  Load(simulated, names);

  // c(s) from 2 to 20 S in 91 points, P 0.68, with the f/f0 and solvent of the species' D.
  w->SendCommand(CM_CONTINUOUS_CS);
  ASSERT_EQ(bMCDinS, 1);
  // Tikhonov: on noise-free data the maximum entropy's search for P hangs on the least change of
  // the kernels (it ends with "too many iterations finding root"), which is not what this compares.
  bRegMaxEnt = 0;
  bRegTikhonov = 1;
  bRegShowBoth = 0;
  pFitParams[13] = Meniscus;
  pFitParams[14] = Bottom;
  pFitParams[15] = 0;
  pFitParams[1] = 2;
  pFitParams[5] = 20;
  pFitParams[9] = 91;
  pFitParams[2] = 0.68f;
  pFitParams[11] = static_cast<float>(kFf0);
  pFitParams[3] = 0.73f;
  pFitParams[4] = 0;
  pFitParams[7] = 1.0f;
  pFitParams[12] = 0.01002f;
  pbFitParams[3] = pbFitParams[4] = 0;
  CopyFitVectorToParams();
  program.dialogs.clear();
  w->SendCommand(CM_RUN);
  ASSERT_TRUE(program.dialogs.asked().empty()) << program.dialogs.asked()[0].text;
  ASSERT_EQ(bFitAvailable, 1);
  ASSERT_EQ(nMCDGridPoints, 91);
  // Within 1 %: the two solvers of the co-solute's gradient (the global solver of the simulation,
  // the solver object of the kernels) differ in their grids and steps, and the grid spacing is 0.2 S.
  EXPECT_NEAR(PeakS(7, 13), kS, 0.01 * kS);
  testkit::SaveImage(w->RenderClient(), "run_cosolute_cs_distribution.png");

  // Without the co-solute the same data put the species far lower: the kernels carry it.
  bInhomogeneousSolvent = 0;
  w->SendCommand(CM_RUN);
  EXPECT_LT(PeakS(2, 20), 0.8 * kS);
}

}  // namespace
