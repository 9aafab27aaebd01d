// Where the mismatched buffer's signal goes at each scan time: subtracted from the scans, added
// to the fitted curves, written into a component's grid rows, or made the first kernel of a c(s)
// distribution, which then runs with the correction on.  The profile each destination must
// receive is the buffer's own solution (recorded from the solver) interpolated linearly.

#include "distrib/buffer_signal_routing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/kernels.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "lamm/lamm_engine_options.h"
#include "lammsystems/buffer_gradient.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

using distribtest::DistribTest;

class BufferSignalRouting : public DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    keep.keep(bBufferSedCorrection, bSubtractBufferMismatch, bBufMeniscusDiff, xBufMeniscusDiff,
              xBufConcRatio, xBufSignal, xBufSignalSign, bContinuousModel, bConcentrationsByNNLS,
              LammRun().nCurrentComponent, nLammThreads);
    keep.keep(bFitMAndS, xBufD, xBufS, bBufRefDiffers, RT);
    for (std::uint8_t& f : pbBufFit) keep.keep(f);
    platform::ClearPolledKeys();
    synthetic::Settings st;
    st.times = synthetic::EvenTimes(1200, 600, 3);
    st.radii = synthetic::EvenRadii(6.05f, 7.15f, 111);
    scans = synthetic::MakeScans(st);
    ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
    bBufferSedCorrection = 1, bSubtractBufferMismatch = 0, bBufMeniscusDiff = 0, bBufRefDiffers = 0;
    xBufSignal = 30, xBufSignalSign = 1, xBufD = 86, xBufS = 0.21, bFitMAndS = 0;
    bContinuousModel = 0, bConcentrationsByNNLS = 0, LammRun().nCurrentComponent = 4;
    RT = 2.436002e10f;
  }
  void TearDown() override {
    platform::DrainPosted();
    DistribTest::TearDown();
  }
  // The sample side's profile at each scan, as the solver hands it out, on the given radii.
  std::map<int, std::vector<float>> Expected(const float* radii, int m) {
    std::map<int, std::vector<float>> out;
    SimulateBufferGradient(
        false,
        [&](int scan, const double* r, const double* c, int n, bool ref) {
          EXPECT_FALSE(ref);
          std::vector<float> row(m + 1, 0.0f);
          for (int p = 1; p <= m; ++p) {
            int k = 1;
            while (k < n - 1 && r[k + 1] < radii[p]) ++k;
            row[p] = static_cast<float>(c[k] + (radii[p] - r[k]) / (r[k + 1] - r[k]) * (c[k + 1] - c[k]));
          }
          out[scan] = row;
        },
        StoredLammOutputOptions());
    return out;
  }
  testkit::GlobalsRestorer keep;
  std::vector<synthetic::Scan> scans;
};

// Subtract and fit modes change each scan by exactly the profile; the grid rows hold it.
TEST_F(BufferSignalRouting, EachDestinationReceivesTheProfile) {
  const auto expected = Expected(ppScanRadius[1], pnScanPoints[1]);
  ASSERT_EQ(expected.size(), 3u);
  std::vector<std::vector<float>> before(nScans + 1);
  for (int j = 1; j <= nScans; ++j) before[j].assign(ppScanSignal[j], ppScanSignal[j] + pnScanPoints[j] + 1);

  bSubtractBufferMismatch = 1;
  ASSERT_EQ(SimulateBufferSignal(StoredLammOutputOptions()), 0);
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p)
      EXPECT_NEAR(ppScanSignal[j][p], before[j][p] - expected.at(j)[p], 1e-4) << j << " " << p;

  bSubtractBufferMismatch = 0;
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p) ppScanFit[j][p] = 1;
  ASSERT_EQ(SimulateBufferSignal(StoredLammOutputOptions()), 0);
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p) EXPECT_NEAR(ppScanFit[j][p], 1 + expected.at(j)[p], 1e-4);

  // Amplitudes solved linearly: component 4's rows on the common grid hold the profile, the fit
  // rows are left alone.
  float** const savedRows = ppComponentGridSignal[4];
  std::vector<std::vector<float>> rows(nScans + 1, std::vector<float>(nGridPoints + 1, 7.0f));
  std::vector<float*> rowPtr(nScans + 1);
  for (int j = 1; j <= nScans; ++j) rowPtr[j] = rows[j].data();
  ppComponentGridSignal[4] = rowPtr.data();
  bConcentrationsByNNLS = 1;
  ASSERT_EQ(SimulateBufferSignal(StoredLammOutputOptions()), 0);
  const auto onGrid = Expected(pGridRadius, nGridPoints);
  for (int j = 1; j <= nScans; ++j) {
    for (int p = 1; p <= nGridPoints; ++p) EXPECT_NEAR(rows[j][p], onGrid.at(j)[p], 1e-4);
    for (int p = 1; p <= pnScanPoints[j]; ++p) EXPECT_NEAR(ppScanFit[j][p], 1 + expected.at(j)[p], 1e-4);
  }
  // Back before the fixture frees the set's own rows.
  ppComponentGridSignal[4] = savedRows;
}

// A meniscus mismatch of 0 with equal concentrations: the two sides cancel in every mode.
TEST_F(BufferSignalRouting, NoMismatchCancelsInEveryMode) {
  bBufMeniscusDiff = 1, xBufMeniscusDiff = 0, xBufConcRatio = 1;
  std::vector<std::vector<float>> before(nScans + 1);
  for (int j = 1; j <= nScans; ++j) before[j].assign(ppScanSignal[j], ppScanSignal[j] + pnScanPoints[j] + 1);
  bSubtractBufferMismatch = 1;
  SimulateBufferSignal(StoredLammOutputOptions());
  bSubtractBufferMismatch = 0;
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p) {
      EXPECT_NEAR(ppScanSignal[j][p], before[j][p], 1e-5);
      ppScanFit[j][p] = 0;
    }
  SimulateBufferSignal(StoredLammOutputOptions());
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p) EXPECT_NEAR(ppScanFit[j][p], 0, 1e-5);
}

// c(s) with the correction: the list's first kernel becomes the buffer's profile of unit loading
// when its signal floats; the other grid points keep their own kernels.
TEST_F(BufferSignalRouting, FirstKernelOfADistributionIsTheBuffer) {
  bContinuousModel = 1;
  pbBufFit[2] = 1;
  nLammThreads = 2;
  GlobalSolverEntries entries = GetGlobalSolverEntries();
  entries.simulateBufferGradient = [](const LammOutputOptions& output) { SimulateBufferSignal(output); };
  const GlobalSolverEntries previous = SetGlobalSolverEntries(entries);
  ASSERT_TRUE(AllocKernelMatrix(2, nScans, nGridPoints));
  std::vector<double> s = {0, 4.0, 4.0}, D = {0, 6e-7, 6e-7};
  ASSERT_EQ(RunSVContiSedList(2, s.data(), D.data(), nullptr), 0);
  SetGlobalSolverEntries(previous);
  EXPECT_EQ(xBufSignal, 1.0);
  const auto expected = Expected(pGridRadius, nGridPoints);
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= nGridPoints; ++p) {
      EXPECT_NEAR(ppMCDKernel[1][j][p], expected.at(j)[p], 1e-5);
      // A unit loading that only redistributes: never far from 1.
      EXPECT_NEAR(ppMCDKernel[1][j][p], 1.0, 0.1);
    }
  // Kernel 2 stays the protein's: its plateau at 6.6 cm is the radially diluted loading.
  const double w = 50000 * PI / 30, t = pScanHeaders[nScans].dTime;
  int mid = 1;
  while (pGridRadius[mid] < 6.6f) ++mid;
  EXPECT_NEAR(ppMCDKernel[2][nScans][mid], std::exp(-2 * 4e-13 * w * w * t), 2e-3);
}

// An interacting model (monomer-dimer, A + B <-> AB) runs the buffer with its single component 1
// current, whose grid rows already hold the solute's signal: the buffer joins it there, from both
// sides, rather than taking its place (the linear step has no other row to scale).
TEST_F(BufferSignalRouting, AnInteractingModelsRowsKeepTheSoluteAndGainTheBuffer) {
  const auto sampleOnGrid = Expected(pGridRadius, nGridPoints);
  // The set's own rows go back before the fixture frees them, also after a failed assertion.
  testkit::GlobalsRestorer lent;
  lent.keep(ppComponentGridSignal[1]);
  std::vector<std::vector<float>> rows(nScans + 1, std::vector<float>(nGridPoints + 1));
  std::vector<float*> rowPtr(nScans + 1);
  // The solute: a boundary-like ramp over the cell, different in each scan.
  auto solute = [](int j, int p) { return 0.1f * j + 0.001f * p; };
  auto fill = [&] {
    for (int j = 1; j <= nScans; ++j)
      for (int p = 1; p <= nGridPoints; ++p) rows[j][p] = solute(j, p);
  };
  for (int j = 1; j <= nScans; ++j) rowPtr[j] = rows[j].data();
  ppComponentGridSignal[1] = rowPtr.data();
  bConcentrationsByNNLS = 1;
  LammRun().nCurrentComponent = 1;

  // The sample side alone.
  fill();
  ASSERT_EQ(SimulateBufferSignal(StoredLammOutputOptions()), 0);
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= nGridPoints; ++p)
      ASSERT_NEAR(rows[j][p], solute(j, p) + sampleOnGrid.at(j)[p], 1e-4) << j << " " << p;

  // Equal sides at one meniscus cancel: the solute's signal is what remains.
  bBufMeniscusDiff = 1, xBufMeniscusDiff = 0, xBufConcRatio = 1;
  fill();
  ASSERT_EQ(SimulateBufferSignal(StoredLammOutputOptions()), 0);
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= nGridPoints; ++p) ASSERT_NEAR(rows[j][p], solute(j, p), 1e-5) << j << " " << p;
}

}  // namespace
