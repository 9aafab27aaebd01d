// Lamm kernels of a whole grid on the worker threads, and the profile stores of the global
// solvers.  Truths: the plateau of a sedimenting species is diluted radially to
// c0 e^(-2 s w^2 t) (conservation of mass in the sector), independent of D; a kernel does not
// depend on how many threads computed it; a linear profile interpolates exactly.

#include "distrib/kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/normal_equations.h"
#include "fit/detection_transforms.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "numerics/globals.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

using distribtest::DistribTest;

class Kernels : public DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    savedThreads = nLammThreads;
    platform::ClearPolledKeys();
    synthetic::Settings st;
    st.times = synthetic::EvenTimes(1200, 600, 5);
    st.radii = synthetic::EvenRadii(6.05f, 7.15f, 221);
    scans = synthetic::MakeScans(st);
    ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
  }
  void TearDown() override {
    nLammThreads = savedThreads;
    bAbsorbanceData = 0;
    bSimulateRadialResolution = 0;
    platform::DrainPosted();
    DistribTest::TearDown();
  }
  std::vector<float> Block() const {
    const std::size_t floats =
        static_cast<std::size_t>(nKernelBlockRows) * nKernelBlockScans * (nKernelBlockRadii + 1);
    return std::vector<float>(hKernelBlock, hKernelBlock + floats);
  }
  // A list of kListSpecies grid species of costs that differ (s in S, D in cm^2/s; 1-based).
  static constexpr int kListSpecies = 20;
  static std::vector<double> ListS() {
    std::vector<double> s(kListSpecies + 1);
    for (int i = 1; i <= kListSpecies; ++i) s[i] = 0.5 + 0.6 * i;
    return s;
  }
  static std::vector<double> ListD() {
    std::vector<double> D(kListSpecies + 1);
    for (int i = 1; i <= kListSpecies; ++i) D[i] = 9e-7 / std::sqrt(static_cast<double>(i));
    return D;
  }
  int savedThreads = 2;
  std::vector<synthetic::Scan> scans;
};

TEST_F(Kernels, EachPlateauIsTheRadiallyDilutedLoading) {
  nLammThreads = 2;
  ASSERT_TRUE(AllocKernelMatrix(1, nScans, nGridPoints));
  std::vector<double> s = {0, 4.0}, D = {0, 6e-7};
  ASSERT_EQ(RunSVContiSedList(1, s.data(), D.data(), nullptr), 0);
  const double w = 50000 * PI / 30;
  for (int j = 1; j <= nScans; ++j) {
    const double t = pScanHeaders[j].dTime;
    const double plateau = std::exp(-2 * 4e-13 * w * w * t);
    const double rb = 6.0 * std::exp(4e-13 * w * w * t);
    int checked = 0;
    // Well clear of the boundary (7 diffusion widths) and of the bottom's back-diffusion.
    for (int r = 1; r <= nGridPoints; ++r) {
      if (pGridRadius[r] < rb + 7 * std::sqrt(2 * 6e-7 * t) || pGridRadius[r] > 6.95) continue;
      EXPECT_NEAR(ppMCDKernel[1][j][r], plateau, 1e-3) << "scan " << j << " r = " << pGridRadius[r];
      ++checked;
    }
    EXPECT_GT(checked, 20);
  }
}

TEST_F(Kernels, KernelsAreBitIdenticalWhateverTheNumberOfThreads) {
  // More species than workers, of costs that differ, so that the workers take different species
  // on every thread count.
  const int N = kListSpecies;
  std::vector<double> s = ListS(), D = ListD();
  std::vector<float> reference;
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    nLammThreads = threads;
    ASSERT_TRUE(AllocKernelMatrix(N, nScans, nGridPoints));
    ASSERT_EQ(RunSVContiSedList(N, s.data(), D.data(), nullptr), 0);
    const std::vector<float> block = Block();
    if (reference.empty())
      reference = block;
    else
      EXPECT_EQ(std::memcmp(block.data(), reference.data(), block.size() * sizeof(float)), 0);
  }
}

TEST_F(Kernels, ASpeciesTheSolverFailsOnGetsZeroKernelRowsAfterTheMessage) {
  nLammThreads = 1;
  const int N = 3;
  ASSERT_TRUE(AllocKernelMatrix(N, nScans, nGridPoints));
  for (int j = 1; j <= nScans; ++j)
    for (int r = 0; r <= nGridPoints; ++r) ppMCDKernel[2][j][r] = 7.0f;  // what a failed solution might leave
  std::vector<double> s = {0, 3.0, std::numeric_limits<double>::quiet_NaN(), 5.0}, D = {0, 6e-7, 6e-7, 6e-7};
  EXPECT_GT(RunSVContiSedList(N, s.data(), D.data(), nullptr), 0);
  EXPECT_EQ(host.countContaining("in simulation #2"), 1);
  for (int j = 1; j <= nScans; ++j)
    for (int r = 0; r <= nGridPoints; ++r) ASSERT_EQ(ppMCDKernel[2][j][r], 0.0f);
  // The failure stops the list: the caller sees it as an interruption.
  EXPECT_EQ(bStopRequest.load(), 1);
}

TEST_F(Kernels, AKeyPressStopsTheListAndLeavesTheStopRequestForTheCaller) {
  nLammThreads = 2;
  const int N = 40;
  std::vector<double> s(N + 1, 5.0), D(N + 1, 5e-7);
  ASSERT_TRUE(AllocKernelMatrix(N, nScans, nGridPoints));
  platform::NotePolledKey('A', 'a');
  RunSVContiSedList(N, s.data(), D.data(), nullptr);
  EXPECT_EQ(bStopRequest.load(), 1);
}

TEST_F(Kernels, RefusesAListTheBlockCannotHold) {
  ASSERT_TRUE(AllocKernelMatrix(2, nScans, nGridPoints));
  std::vector<double> s(4, 5.0), D(4, 5e-7);
  EXPECT_EQ(RunSVContiSedList(3, s.data(), D.data(), nullptr), -1);
}

class ProfileStores : public Kernels {
 protected:
  void SetUp() override {
    Kernels::SetUp();
    ASSERT_TRUE(AllocKernelMatrix(3, nScans, nGridPoints));
    for (int k = 1; k <= m; ++k) {
      r[k] = 5.95 + 1.3 * (k - 1) / (m - 1);
      c[k] = r[k] < 6.6 ? 0.0 : 0.5;  // a step: changed by the averaging
      line[k] = 2.0 - 0.25 * r[k];    // a line: interpolated exactly
    }
    nCurrentKernel = 2;
  }
  static constexpr int m = 300;
  std::vector<double> r = std::vector<double>(m + 1), c = std::vector<double>(m + 1),
                      line = std::vector<double>(m + 1);
};

TEST_F(ProfileStores, StoreReplacesAndAddAddsOnTheKernelRadii) {
  for (int r1 = 1; r1 <= nGridPoints; ++r1) ppMCDKernel[2][3][r1] = 9.0f;
  StoreKernelFromProfile(3, r.data(), line.data(), m);
  for (int k = 1; k <= nGridPoints; ++k) ASSERT_NEAR(ppMCDKernel[2][3][k], 2.0 - 0.25 * pGridRadius[k], 1e-6);
  AddProfileToKernel(3, r.data(), line.data(), m);
  for (int k = 1; k <= nGridPoints; ++k)
    ASSERT_NEAR(ppMCDKernel[2][3][k], 2 * (2.0 - 0.25 * pGridRadius[k]), 2e-6);
  // Nothing else was touched.
  for (int k = 1; k <= nGridPoints; ++k) {
    ASSERT_EQ(ppMCDKernel[1][3][k], 0.0f);
    ASSERT_EQ(ppMCDKernel[2][2][k], 0.0f);
  }
}

TEST_F(ProfileStores, RadialResolutionAveragesOnlyTheStoredKernel) {
  bAbsorbanceData = 1;
  bSimulateRadialResolution = 1;
  xRadialConvolutionRange = 0.05f;
  StoreKernelFromProfile(1, r.data(), c.data(), m);
  nCurrentKernel = 3;
  AddProfileToKernel(1, r.data(), c.data(), m);
  std::vector<float> averaged(ppMCDKernel[3][1], ppMCDKernel[3][1] + nGridPoints + 1);
  AverageOverRadialResolution(nGridPoints, 0.05f, pGridRadius, averaged.data());
  bool differs = false;
  for (int k = 1; k <= nGridPoints; ++k) {
    ASSERT_EQ(ppMCDKernel[2][1][k], averaged[k]) << k;
    differs = differs || ppMCDKernel[3][1][k] != averaged[k];
  }
  EXPECT_TRUE(differs);  // the added profile is the plain interpolation
}

}  // namespace

// The kernel means that the assembly of a Run needs are taken by the kernel stage as each kernel is
// made, and the data's means beside it: after the list the kernel means are in place, and the
// assembly that follows gives the bits of one that computes them all itself; an assembly of another
// noise model computes its own.
TEST_F(Kernels, TheAssemblysKernelMeansTakenWhileTheKernelsAreMadeAreItsOwnBits) {
  const int N = kListSpecies;
  std::vector<double> s = ListS(), D = ListD();
  // The options this test sets, restored on every way out.
  struct Restore {
    int threads = nThreads, gridPoints = nMCDGridPoints, first = nGridFitFirst, last = nGridFitLast;
    std::uint8_t multi = bMultiThreading, ti = blocalFitTimeIndepNoise, ri = blocalFitRINoise;
    ~Restore() {
      nThreads = threads;
      nMCDGridPoints = gridPoints;
      nGridFitFirst = first;
      nGridFitLast = last;
      bMultiThreading = multi;
      blocalFitTimeIndepNoise = ti;
      blocalFitRINoise = ri;
    }
  } restore;
  nLammThreads = 3;
  nThreads = 3;
  bMultiThreading = 1;
  nMCDGridPoints = N;
  ASSERT_TRUE(AllocKernelMatrix(N, nScans, nGridPoints));
  ASSERT_TRUE(AllocNormalEquations(N, nScans, nGridPoints));
  const int R = nGridPoints;
  nGridFitFirst = 12;  // a fit range inside the grid: the RI means run over it alone
  nGridFitLast = R - 20;
  // Data with a profile, a drift from scan to scan and some roughness: every mean and b differ
  // from zero.
  for (int j = 1; j <= nScans; ++j)
    for (int r = 1; r <= R; ++r)
      ppGridSignal[j][r] =
          static_cast<float>(0.5 + 0.3 * std::sin(0.05 * r + j) + 0.02 * j + 0.001 * ((r * 7 + j) % 5));
  auto means = [&] {
    std::vector<double> all;
    for (int i = 1; i <= N; ++i) {
      all.insert(all.end(), ppTIKernelMean[i] + 1, ppTIKernelMean[i] + R + 1);
      all.insert(all.end(), ppRIKernelMean[i] + 1, ppRIKernelMean[i] + nScans + 1);
      all.push_back(pBaselineKernelMean[i]);
    }
    return all;
  };
  auto system = [&] {
    std::vector<double> all;
    for (int i = 1; i <= N; ++i) all.insert(all.end(), ppNeqMatrix[i] + 1, ppNeqMatrix[i] + N + 1);
    all.insert(all.end(), pNeqRhs + 1, pNeqRhs + N + 1);
    // and what the data's means leave
    all.insert(all.end(), {xSumSqData, xSumData, xDataMean, xNDataValues});
    if (blocalFitTimeIndepNoise) all.insert(all.end(), pTIDataMean + 1, pTIDataMean + R + 1);
    if (blocalFitRINoise) all.insert(all.end(), pRIDataMean + 1, pRIDataMean + nScans + 1);
    return all;
  };
  auto clearMeans = [&] {
    for (int i = 1; i <= N; ++i) {
      std::fill(ppTIKernelMean[i] + 1, ppTIKernelMean[i] + R + 1, std::nan(""));
      std::fill(ppRIKernelMean[i] + 1, ppRIKernelMean[i] + nScans + 1, std::nan(""));
      pBaselineKernelMean[i] = std::nan("");
    }
    xSumSqData = xSumData = xDataMean = xNDataValues = std::nan("");
    std::fill(pTIDataMean + 1, pTIDataMean + R + 1, std::nan(""));
    std::fill(pRIDataMean + 1, pRIDataMean + nScans + 1, std::nan(""));
  };
  auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
  };
  struct Noise {
    const char* name;
    std::uint8_t ti, ri;
  };
  for (const Noise& noise : {Noise{"TI and RI", 1, 1}, Noise{"TI", 1, 0}, Noise{"RI", 0, 1}}) {
    SCOPED_TRACE(noise.name);
    blocalFitTimeIndepNoise = noise.ti;
    blocalFitRINoise = noise.ri;
    clearMeans();
    ASSERT_EQ(RunSVContiSedList(N, s.data(), D.data(), nullptr, true), 0);
    const std::vector<double> ahead = means();
    ASSERT_TRUE(BuildSelectedNormalEquations());
    const std::vector<double> taken = system(), used = means();
    // Every mean the model needs was in place before the assembly, and the assembly kept them.
    EXPECT_TRUE(same(ahead, used));
    for (int i = 1; i <= N; ++i) {
      EXPECT_FALSE(std::isnan(pBaselineKernelMean[i]));
      EXPECT_EQ(std::isnan(ppTIKernelMean[i][1]), !noise.ti) << i;
      EXPECT_EQ(std::isnan(ppRIKernelMean[i][1]), !noise.ri) << i;
    }
    // An assembly of the same kernels that takes every mean itself: the same bits.
    clearMeans();
    ASSERT_TRUE(BuildSelectedNormalEquations());
    EXPECT_TRUE(same(system(), taken));
    EXPECT_TRUE(same(means(), used));
  }
  // Means taken for TI and RI do not serve an assembly of TI alone: it takes its own, and its
  // system is that of TI noise.
  blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  ASSERT_EQ(RunSVContiSedList(N, s.data(), D.data(), nullptr, true), 0);
  blocalFitRINoise = 0;
  ASSERT_TRUE(BuildSelectedNormalEquations());
  const std::vector<double> tiAfterTiri = system();
  ASSERT_TRUE(BuildSelectedNormalEquations());
  EXPECT_TRUE(same(system(), tiAfterTiri));
}
