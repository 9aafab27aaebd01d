// Normal equations with the systematic noise eliminated.  Truths: the plain scan-by-scan loop order on the
// same centred values (written in neq_problem.cpp), a dense least-squares fit that carries the
// noise as unknowns (Householder QR, below), and data made from known amplitudes and noise.

#include "distrib/normal_equations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "distrib/fitted_curves.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/neq_assembly.h"
#include "distrib/nnls_normal.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "numerics/cholesky.h"
#include "numerics/interpolation.h"
#include "platform/core/debug_log.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/distrib/neq_problem.h"
#include "tests/testkit/core.h"

namespace {

using distribtest::DistribTest;
using distribtest::NeqProblem;

struct NoiseCase {
  const char* name;
  int model;  // as ReferenceNormalEquations
  bool ti, ri, baseline;
};
const NoiseCase kNoiseCases[] = {
    {"none", 0, false, false, false}, {"baseline", 1, false, false, true}, {"TI", 2, true, false, false},
    {"RI", 3, false, true, false},    {"TI+RI", 4, true, true, false},
};

class NormalEquations : public DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    savedThreads = nThreads;
    savedMulti = bMultiThreading;
  }
  void TearDown() override {
    nThreads = savedThreads;
    bMultiThreading = savedMulti;
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
    xBaseline = 0;
    bMCDFirstFixed = 0;
    bExportMatrices = 0;
    bFitBufferSignal = 1;
    SetNeqProgressLine(nullptr);
    SetNeqAssemblyPath(NeqAssemblyPath::BySize);
    SetNeqAssemblyChunkScans(0);
    SetNeqAssemblyNarrowTiles(false);
    SetNeqAssemblyEightRowTiles(true);
    SetNeqAssemblySixteenColumnTiles(true);
    platform::ClearPolledKeys();
    DistribTest::TearDown();
  }
  void Options(const NoiseCase& c) {
    blocalFitTimeIndepNoise = c.ti;
    blocalFitRINoise = c.ri;
    blocalAutoVaryBaseline = c.baseline;
  }
  // max |A - ref| / max |ref| over the m x m system, and the same for b and yy.
  void ExpectMatchesReference(const distribtest::ReferenceSystem& ref, int m, double tolerance) {
    double scaleA = 0, errA = 0, scaleB = 0, errB = 0;
    for (int i = 1; i <= m; ++i) {
      scaleB = std::max(scaleB, std::fabs(ref.b[i]));
      errB = std::max(errB, std::fabs(pNeqRhs[i] - ref.b[i]));
      for (int l = 1; l <= m; ++l) {
        scaleA = std::max(scaleA, std::fabs(ref.A[i][l]));
        errA = std::max(errA, std::fabs(ppNeqMatrix[i][l] - ref.A[i][l]));
      }
    }
    EXPECT_LE(errA, tolerance * scaleA);
    EXPECT_LE(errB, tolerance * scaleB);
    EXPECT_NEAR(xSumSqData, ref.yy, tolerance * ref.yy);
  }
  std::vector<float> Snapshot() const {
    std::vector<float> v;
    for (int j = 1; j <= nScans; ++j) v.insert(v.end(), ppGridSignal[j], ppGridSignal[j] + nGridPoints + 1);
    const std::size_t floats =
        static_cast<std::size_t>(nKernelBlockRows) * nKernelBlockScans * (nKernelBlockRadii + 1);
    v.insert(v.end(), hKernelBlock, hKernelBlock + floats);
    return v;
  }
  int savedThreads = 2;
  std::uint8_t savedMulti = 1;
};

TEST_F(NormalEquations, EveryNoiseModelAndThreadCountGivesTheScanByScanSystem) {
  NeqProblem p;
  p.n = 70;  // more than one tile of the assembly, and a last block of 6 variables
  p.S = 13;  // eight scans, four and one: every width of the kernel means
  p.R = 24;
  p.f0 = 3;
  p.f1 = 21;
  p.sigma = 0.01;
  distribtest::InstallNeqProblem(p);
  xBaseline = 0.05f;
  // Bit for bit: A below the diagonal and b against the scan-by-scan order, A and b together.
  auto expectScanByScanBits = [&](const distribtest::ReferenceSystem& order) {
    for (int i = 1; i <= p.n; ++i) {
      EXPECT_EQ(std::memcmp(ppNeqMatrix[i] + 1, order.A[i].data() + 1, p.n * sizeof(double)), 0)
          << "row " << i;
      EXPECT_EQ(std::memcmp(&pNeqRhs[i], &order.b[i], sizeof(double)), 0) << "b " << i;
    }
  };
  for (const NoiseCase& c : kNoiseCases) {
    SCOPED_TRACE(c.name);
    Options(c);
    const auto ref = distribtest::ReferenceNormalEquations(c.model, xBaseline);
    bMultiThreading = 0;
    ASSERT_TRUE(BuildSelectedNormalEquations());
    ExpectMatchesReference(ref, p.n, 1e-12);
    const auto order = distribtest::ScanByScanNormalEquations(c.model, xBaseline);
    expectScanByScanBits(order);
    const std::vector<double> single(ppNeqMatrix[1], ppNeqMatrix[1] + (p.n + 1) * p.n);
    bMultiThreading = 1;
    // Any number of threads, either way of assembling (by size this system is summed scan by
    // scan on up to 13 threads and in chunks on 100), and any number of scans summed together (one
    // chunk, one scan at a time, chunks that do not divide the scans): every element in the same
    // order.
    const NeqAssemblyPath paths[] = {NeqAssemblyPath::BySize, NeqAssemblyPath::ScanByScan,
                                     NeqAssemblyPath::Chunked};
    for (NeqAssemblyPath path : paths) {
      SetNeqAssemblyPath(path);
      for (int chunk : {0, 1, 2}) {
        SetNeqAssemblyChunkScans(chunk);
        if (chunk == 1) ReleaseNeqAssemblyStorage();  // fresh storage for the next assembly
        for (int threads : {0, 1, 2, 3, 100}) {
          SCOPED_TRACE(testing::Message()
                       << threads << " threads, chunks of " << chunk << ", path " << static_cast<int>(path));
          bMultiThreading = threads > 0 ? 1 : 0;
          nThreads = std::max(1, threads);
          ASSERT_TRUE(BuildSelectedNormalEquations());
          ExpectMatchesReference(ref, p.n, 1e-12);
          EXPECT_EQ(std::memcmp(ppNeqMatrix[1], single.data(), single.size() * sizeof(double)), 0);
          expectScanByScanBits(order);
        }
      }
    }
    SetNeqAssemblyPath(NeqAssemblyPath::BySize);
    SetNeqAssemblyChunkScans(0);
    bMultiThreading = 1;
    // Two columns to a register instead of four, blocks of four rows where the processor could
    // take eight, or blocks of eight columns where it could take sixteen: the same sums in the
    // same order, the same bits.
    nThreads = 3;
    for (const int variant : {0, 1, 2}) {
      SCOPED_TRACE(variant == 0   ? "two columns to a register"
                   : variant == 1 ? "blocks of four rows"
                                  : "blocks of eight columns");
      SetNeqAssemblyNarrowTiles(variant == 0);
      SetNeqAssemblyEightRowTiles(variant == 2);
      SetNeqAssemblySixteenColumnTiles(false);
      for (NeqAssemblyPath path : {NeqAssemblyPath::ScanByScan, NeqAssemblyPath::Chunked}) {
        SetNeqAssemblyPath(path);
        const bool built = BuildSelectedNormalEquations();
        ASSERT_TRUE(built);
        EXPECT_EQ(std::memcmp(ppNeqMatrix[1], single.data(), single.size() * sizeof(double)), 0);
      }
    }
    SetNeqAssemblyPath(NeqAssemblyPath::BySize);
    SetNeqAssemblyNarrowTiles(false);
    SetNeqAssemblyEightRowTiles(true);
    SetNeqAssemblySixteenColumnTiles(true);
  }
}

// A fit range of several hundred radii is summed in panels of radii, each continuing the sums of
// the last: still every element of A radius by radius from zero, scan after scan, to the bit, on
// any path, number of threads and width of the block kernels; and the same system as the plain
// definitions to rounding.
TEST_F(NormalEquations, ALongFitRangeGivesTheScanByScanSystem) {
  NeqProblem p;
  p.n = 45;  // a tile and a part of one
  p.S = 5;
  p.R = 420;
  p.f0 = 7;
  p.f1 = 406;  // 400 radii: three whole panels of 128 and a part of one
  p.sigma = 0.01;
  distribtest::InstallNeqProblem(p);
  const NoiseCase& tiri = kNoiseCases[4];
  Options(tiri);
  bMultiThreading = 0;
  ASSERT_TRUE(BuildSelectedNormalEquations());
  ExpectMatchesReference(distribtest::ReferenceNormalEquations(tiri.model, 0), p.n, 1e-12);
  const auto order = distribtest::ScanByScanNormalEquations(tiri.model, 0);
  auto expectOrderBits = [&] {
    for (int i = 1; i <= p.n; ++i)
      ASSERT_EQ(std::memcmp(ppNeqMatrix[i] + 1, order.A[i].data() + 1, p.n * sizeof(double)), 0)
          << "row " << i;
  };
  expectOrderBits();
  bMultiThreading = 1;
  for (NeqAssemblyPath path : {NeqAssemblyPath::ScanByScan, NeqAssemblyPath::Chunked})
    for (int threads : {1, 3})
      for (bool narrow : {false, true}) {
        SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << ", " << threads << " threads"
                                        << (narrow ? ", two columns to a register" : ""));
        SetNeqAssemblyPath(path);
        SetNeqAssemblyNarrowTiles(narrow);
        nThreads = threads;
        ASSERT_TRUE(BuildSelectedNormalEquations());
        expectOrderBits();
      }
}

// Least squares of |y - Z c| by Householder QR; Z is rows x cols, column-major in z[col][row].
std::vector<double> QrLeastSquares(std::vector<std::vector<double>> z, std::vector<double> y) {
  const int cols = static_cast<int>(z.size()), rows = static_cast<int>(y.size());
  for (int k = 0; k < cols; ++k) {
    double norm = 0;
    for (int i = k; i < rows; ++i) norm += z[k][i] * z[k][i];
    norm = std::sqrt(norm);
    const double alpha = z[k][k] > 0 ? -norm : norm;
    std::vector<double> v(rows, 0.0);
    for (int i = k; i < rows; ++i) v[i] = z[k][i];
    v[k] -= alpha;
    double vv = 0;
    for (int i = k; i < rows; ++i) vv += v[i] * v[i];
    auto reflect = [&](std::vector<double>& a) {
      double d = 0;
      for (int i = k; i < rows; ++i) d += v[i] * a[i];
      for (int i = k; i < rows; ++i) a[i] -= 2 * d / vv * v[i];
    };
    for (int c = k; c < cols; ++c) reflect(z[c]);
    reflect(y);
  }
  std::vector<double> c(cols);
  for (int k = cols - 1; k >= 0; --k) {
    double s = y[k];
    for (int l = k + 1; l < cols; ++l) s -= z[l][k] * c[l];
    c[k] = s / z[k][k];
  }
  return c;
}

TEST_F(NormalEquations, TheUnconstrainedSolutionIsTheFitWithTheNoiseAsUnknowns) {
  NeqProblem p;
  p.sigma = 0.02;
  p.seed = 9;
  distribtest::InstallNeqProblem(p);
  const int S = p.S, M = p.f1 - p.f0 + 1;
  for (const NoiseCase& c : kNoiseCases) {
    SCOPED_TRACE(c.name);
    Options(c);
    bMultiThreading = 0;
    xBaseline = 0.03f;
    ASSERT_TRUE(BuildSelectedNormalEquations());
    std::vector<double> x(p.n + 1), work(p.n + 1);
    dCholSolve(ppNeqMatrix, pNeqRhs, p.n, x.data(), work.data());
    // The dense design: the kernels, then one column per noise unknown.  With TI and RI one offset is
    // left out (a constant can go into either).
    std::vector<std::vector<double>> z;
    std::vector<double> y;
    for (int i = 1; i <= p.n; ++i) {
      z.emplace_back();
      for (int j = 1; j <= S; ++j)
        for (int r = p.f0; r <= p.f1; ++r) z.back().push_back(ppMCDKernel[i][j][r]);
    }
    auto indicator = [&](auto on) {
      z.emplace_back();
      for (int j = 1; j <= S; ++j)
        for (int r = p.f0; r <= p.f1; ++r) z.back().push_back(on(j, r) ? 1.0 : 0.0);
    };
    if (c.ti)
      for (int r0 = p.f0; r0 <= p.f1; ++r0) indicator([r0](int, int r) { return r == r0; });
    if (c.ri)
      for (int j0 = c.ti ? 2 : 1; j0 <= S; ++j0) indicator([j0](int j, int) { return j == j0; });
    if (c.baseline) indicator([](int, int) { return true; });
    for (int j = 1; j <= S; ++j)
      for (int r = p.f0; r <= p.f1; ++r) y.push_back(ppGridSignal[j][r] - (c.model == 0 ? 0.03 : 0.0));
    const auto dense = QrLeastSquares(z, y);
    for (int i = 1; i <= p.n; ++i) EXPECT_NEAR(x[i], dense[i - 1], 1e-8 * std::fabs(dense[i - 1])) << i;
    double rss = 0;
    for (int k = 0; k < S * M; ++k) {
      double model = 0;
      for (std::size_t col = 0; col < z.size(); ++col) model += z[col][k] * dense[col];
      rss += (y[k] - model) * (y[k] - model);
    }
    std::copy(x.begin(), x.end(), pMCDSolution);
    EXPECT_NEAR(NormalEquationsChi2(), rss, 1e-8 * rss);
  }
}

TEST_F(NormalEquations, FittedCurvesReproduceDataMadeOfKernelsAndNoise) {
  for (const NoiseCase& c : kNoiseCases) {
    SCOPED_TRACE(c.name);
    NeqProblem p;
    p.seed = 4;
    if (c.ti)
      for (int r = 0; r <= p.R; ++r) p.ti.push_back(0.1 * std::sin(0.7 * r));
    if (c.ri)
      for (int j = 0; j <= p.S; ++j) p.ri.push_back(0.2 * std::cos(1.3 * j));
    if (c.baseline) p.baseline = 0.3;
    if (c.model == 0) p.baseline = 0.05;  // the fixed baseline of the model without noise options
    distribtest::InstallNeqProblem(p);
    Options(c);
    xBaseline = c.model == 0 ? 0.05f : 0.0f;
    bMultiThreading = 1;
    nThreads = 2;
    ASSERT_TRUE(BuildSelectedNormalEquations());
    nMCDRegPoints = p.n;
    BuildRegularizedMatrix(0);
    ASSERT_EQ(NNLS(), kNeqNnlsOk);
    for (int i = 1; i <= p.n; ++i) EXPECT_NEAR(pMCDSolution[i], p.x[i], 2e-5) << i;
    EXPECT_EQ(CalculateppAFit(), 0);
    // Every point of every scan, also outside the fit range.
    for (int j = 1; j <= nScans; ++j)
      for (int r = 1; r <= pnScanPoints[j]; ++r)
        ASSERT_NEAR(ppScanFit[j][r], ppScanSignal[j][r], 1e-5) << j << " " << r;
    if (c.baseline) {
      EXPECT_NEAR(xBaseline, 0.3, 1e-5);
    }
    if (c.model == 0) {
      EXPECT_EQ(xBaseline, 0.05f);
    }
    if (c.ti || c.ri) {
      EXPECT_EQ(pFitParams[15], 0.0f);
    }
    if (c.ti && !c.ri) {  // TI alone carries the whole profile, on every radius
      for (int r = 1; r <= p.R; ++r) EXPECT_NEAR(pTINoise[r], p.ti[r], 1e-5) << r;
    }
    if (c.ri && !c.ti) {
      for (int j = 1; j <= p.S; ++j) EXPECT_NEAR(pRINoise[j], p.ri[j], 1e-5) << j;
    }
    distribtest::ReleaseDistribution();
  }
}

// The fitted curves are each scan's own sums: on any number of threads the same bits, and those of
// the model summed kernel after kernel (ascending, the zero amplitudes left out) in double, rounded
// to the grid's floats and interpolated onto the scan's radii on top of the noise.
TEST_F(NormalEquations, FittedCurvesAreTheSameOnAnyNumberOfThreads) {
  NeqProblem p;
  p.n = 150;  // enough products (n x scans x radii, over 3 million) for the curves to take 8 threads
  p.S = 50;
  p.R = 500;
  p.f0 = 20;
  p.f1 = 480;
  p.sigma = 0.01;
  distribtest::InstallNeqProblem(p);
  const NoiseCase& tiri = kNoiseCases[4];
  Options(tiri);
  bMultiThreading = 0;
  ASSERT_TRUE(BuildSelectedNormalEquations());
  for (int i = 1; i <= p.n; ++i) pMCDSolution[i] = i % 7 == 0 ? 0.0 : 0.01 * i;
  ASSERT_EQ(CalculateppAFit(), 0);
  std::vector<std::vector<float>> single;
  for (int j = 1; j <= nScans; ++j) single.emplace_back(ppScanFit[j] + 1, ppScanFit[j] + pnScanPoints[j] + 1);
  // The term-by-term model on top of the noise the same call computed.
  for (int j = 1; j <= nScans; ++j) {
    std::vector<double> sum(static_cast<std::size_t>(nGridPoints) + 1, 0.0);
    for (int i = 1; i <= p.n; ++i)
      if (pMCDSolution[i] != 0)
        for (int r = 1; r <= nGridPoints; ++r) sum[r] += pMCDSolution[i] * ppMCDKernel[i][j][r];
    std::vector<float> grid(sum.size(), 0.0f), model(static_cast<std::size_t>(pnScanPoints[j]) + 1, 0.0f),
        noise(model.size(), 0.0f);
    for (int r = 1; r <= nGridPoints; ++r) grid[r] = static_cast<float>(sum[r]);
    InterpolateCurve(pnScanPoints[j], ppScanRadius[j], model.data(), nGridPoints, pGridRadius, grid.data());
    InterpolateCurve(pnScanPoints[j], ppScanRadius[j], noise.data(), nGridPoints, pGridRadius, pTINoise);
    for (int q = 1; q <= pnScanPoints[j]; ++q) {
      const float expected = (noise[q] + pRINoise[j]) + model[q];
      ASSERT_EQ(std::memcmp(&single[j - 1][q - 1], &expected, sizeof(float)), 0) << j << " " << q;
    }
  }
  bMultiThreading = 1;
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    nThreads = threads;
    for (int j = 1; j <= nScans; ++j) std::fill(ppScanFit[j] + 1, ppScanFit[j] + pnScanPoints[j] + 1, -1.0f);
    ASSERT_EQ(CalculateppAFit(), 0);
    for (int j = 1; j <= nScans; ++j)
      EXPECT_EQ(std::memcmp(ppScanFit[j] + 1, single[j - 1].data(), single[j - 1].size() * sizeof(float)), 0)
          << j;
  }
  distribtest::ReleaseDistribution();
}

TEST_F(NormalEquations, TheLoadedDataAndTheKernelsAreNeverChanged) {
  NeqProblem p;
  p.n = 66;
  distribtest::InstallNeqProblem(p);
  ASSERT_EQ(ppGridSignal[1], ppScanSignal[1]);  // the grid is the loaded scans themselves
  const std::vector<float> before = Snapshot();
  for (const NoiseCase& c : kNoiseCases) {
    SCOPED_TRACE(c.name);
    Options(c);
    for (std::uint8_t multi : {0, 1}) {
      bMultiThreading = multi;
      nThreads = 3;
      ASSERT_TRUE(BuildSelectedNormalEquations());
      EXPECT_EQ(Snapshot(), before);
    }
  }
  BuildNormalEquationsTIRIFixedConc(0.5);
  EXPECT_EQ(Snapshot(), before);
  // A key pressed while the workers run stops them; nothing was changed either.
  Options(kNoiseCases[4]);
  platform::NotePolledKey('A', 'a');
  SetNeqProgressLine([](double) {});
  bMultiThreading = 1;
  BuildSelectedNormalEquations();
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(NormalEquations, AStopBeforeTheStartLeavesTheSystemZero) {
  NeqProblem p;
  distribtest::InstallNeqProblem(p);
  Options(kNoiseCases[4]);
  ASSERT_TRUE(BuildSelectedNormalEquations());
  for (std::uint8_t multi : {0, 1}) {
    bMultiThreading = multi;
    bStopRequest = 1;
    BuildSelectedNormalEquations();
    for (int i = 1; i <= p.n; ++i)
      for (int l = 1; l <= p.n; ++l) ASSERT_EQ(ppNeqMatrix[i][l], 0.0);
    EXPECT_EQ(bStopRequest.load(), 1);
    bStopRequest = 0;
  }
}

// A stop while the workers run, raised from the progress line whenever the GUI thread first shows
// progress (under load perhaps never): the assembly reports exactly whether it was stopped, the
// loaded data and the kernels are untouched, and the next assembly is whole again, bit for bit.
TEST_F(NormalEquations, AStopWhileTheWorkersRunEndsTheAssembly) {
  NeqProblem p;
  p.n = 360;  // long enough (on two workers) for the progress line to be shown before the end
  p.S = 40;
  p.R = 300;
  p.f0 = 10;
  p.f1 = 290;
  distribtest::InstallNeqProblem(p);
  NeqAssemblyRequest request;
  request.model = NoiseModel::TIRI;
  request.threads = 0;
  ASSERT_TRUE(AssembleNormalEquations(request));
  const std::vector<double> whole(ppNeqMatrix[1], ppNeqMatrix[1] + (p.n + 1) * p.n);
  const std::vector<float> before = Snapshot();
  // By size this system is assembled in chunks; scan by scan when forced.
  for (NeqAssemblyPath path : {NeqAssemblyPath::BySize, NeqAssemblyPath::ScanByScan}) {
    SCOPED_TRACE(static_cast<int>(path));
    SetNeqAssemblyPath(path);
    SetNeqProgressLine([](double f) {
      if (f < 1) bStopRequest = 1;
    });
    request.threads = 2;
    const bool complete = AssembleNormalEquations(request);
    EXPECT_EQ(complete, bStopRequest.load() == 0);
    EXPECT_EQ(Snapshot(), before);
    SetNeqProgressLine(nullptr);
    bStopRequest = 0;
    const bool again = AssembleNormalEquations(request);
    SetNeqAssemblyPath(NeqAssemblyPath::BySize);
    ASSERT_TRUE(again);
    EXPECT_EQ(std::memcmp(ppNeqMatrix[1], whole.data(), whole.size() * sizeof(double)), 0);
  }
}

TEST_F(NormalEquations, TheFixedFirstComponentIsFittedWithWeightOne) {
  NeqProblem p;
  p.seed = 12;
  for (int r = 0; r <= p.R; ++r) p.ti.push_back(0.05 * r / p.R);
  for (int j = 0; j <= p.S; ++j) p.ri.push_back(0.02 * j);
  p.x.assign(p.n + 1, 0.0);
  p.x[1] = 1.0;  // the fixed component: its kernel carries its whole signal
  for (int i = 2; i <= p.n; ++i) p.x[i] = 0.3 + 0.1 * i;
  distribtest::InstallNeqProblem(p);
  bBufferSedCorrection = 1;
  bFitBufferSignal = 0;
  xBufSignal = 0.7;
  blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  ASSERT_TRUE(BuildSelectedNormalEquations());
  EXPECT_EQ(bMCDFirstFixed, 1);
  EXPECT_EQ(xMCDFirstFixedValue, 0.7);
  for (int i = 1; i <= p.n; ++i) {
    EXPECT_EQ(ppNeqMatrix[p.n][i], 0.0);
    EXPECT_EQ(ppNeqMatrix[i][p.n], 0.0);
  }
  EXPECT_EQ(pNeqRhs[p.n], 0.0);
  const auto ref = distribtest::ReferenceNormalEquations(5, 0);
  ExpectMatchesReference(ref, p.n - 1, 1e-12);
  // Solve the n - 1 variables, shift them to grid points 2..n as the run does, and rebuild the data.
  nMCDRegPoints = p.n - 1;
  BuildRegularizedMatrix(0);
  ASSERT_EQ(NNLS(), kNeqNnlsOk);
  for (int i = p.n - 1; i >= 1; --i) pMCDSolution[i + 1] = pMCDSolution[i];
  pMCDSolution[1] = xMCDFirstFixedValue;
  for (int i = 2; i <= p.n; ++i) EXPECT_NEAR(pMCDSolution[i], p.x[i], 2e-5) << i;
  CalculateppAFit();
  for (int j = 1; j <= nScans; ++j)
    for (int r = 1; r <= pnScanPoints[j]; ++r) ASSERT_NEAR(ppScanFit[j][r], ppScanSignal[j][r], 1e-5);
  bBufferSedCorrection = 0;
}

TEST_F(NormalEquations, AFixedBufferSignalNeedsTiAndRiNoise) {
  NeqProblem p;
  distribtest::InstallNeqProblem(p);
  bBufferSedCorrection = 1;
  bFitBufferSignal = 0;
  blocalFitTimeIndepNoise = 1;
  EXPECT_FALSE(BuildSelectedNormalEquations());
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].caption, "ERROR");
  EXPECT_EQ(
      host.asked()[0].text,
      "buffer mismatch with fixed concentration not implemented in c(s) for this noise model\n(need RI+TI "
      "noise)");
  for (int i = 1; i <= p.n; ++i) EXPECT_EQ(ppNeqMatrix[i][i], 0.0);
  bBufferSedCorrection = 0;
}

TEST_F(NormalEquations, ExportWritesTheSystemIntoTheTempFolder) {
  testkit::TempFolder program(true);
  std::filesystem::create_directories(program.path() / "temp");
  const std::string saved = szTempFolder;
  szTempFolder = program.str() + "temp/";
  NeqProblem p;
  p.n = 3;
  distribtest::InstallNeqProblem(p);
  pMCDGrid = nullptr;
  bExportMatrices = 1;
  // The grid values of the export come from the distribution's grid.
  std::vector<float> grid = {0, 1.5f, 2.5f, 3.5f};
  pMCDGrid = grid.data();
  ASSERT_TRUE(BuildSelectedNormalEquations());
  pMCDGrid = nullptr;
  const std::string t = szTempFolder;
  EXPECT_EQ(testkit::ReadFile(t + "grid.txt"), "1.500000e+00\n2.500000e+00\n3.500000e+00\n");
  EXPECT_EQ(testkit::ReadFile(t + "dim.txt"), "1 \n");
  EXPECT_EQ(testkit::ReadFile(t + "ngrid.txt"), "3 \n");
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%e \n", xSumSqData);
  EXPECT_EQ(testkit::ReadFile(t + "sumsquaredata.txt"), buffer);
  std::snprintf(buffer, sizeof buffer, "%f \n", xNGridValues);
  EXPECT_EQ(testkit::ReadFile(t + "npoints.txt"), buffer);
  const std::string vector = testkit::ReadFile(t + "vector.txt");
  EXPECT_EQ(std::count(vector.begin(), vector.end(), '\n'), 3);
  const std::string matrix = testkit::ReadFile(t + "matrix.txt");
  EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '\n'), 3);
  std::snprintf(buffer, sizeof buffer, "%e ", ppNeqMatrix[2][3]);
  EXPECT_NE(matrix.find(buffer), std::string::npos);
  szTempFolder = saved;
}

}  // namespace

namespace {

// The system of a set of scans, from the definitions: kernels and data centred by their means
// over the set's scans (per radius, TI) and over the fit range (per scan, RI), the grand mean added
// back, then A = sum K~_i K~_l and b = sum K~_i y~ over the set's scans and the fit range.
distribtest::ReferenceSystem SetReference(const std::vector<int>& scans, int n) {
  const int f0 = nGridFitFirst, f1 = nGridFitLast;
  const double S = static_cast<double>(scans.size()), M = f1 - f0 + 1;
  auto centred = [&](auto value) {
    std::vector<std::vector<double>> c(scans.size(), std::vector<double>(static_cast<std::size_t>(f1) + 1));
    std::vector<double> t(static_cast<std::size_t>(f1) + 1, 0.0), u(scans.size(), 0.0);
    double g = 0;
    for (std::size_t q = 0; q < scans.size(); ++q)
      for (int r = f0; r <= f1; ++r) {
        const double v = value(scans[q], r);
        t[r] += v / S;
        u[q] += v / M;
        g += v / (S * M);
      }
    for (std::size_t q = 0; q < scans.size(); ++q)
      for (int r = f0; r <= f1; ++r) c[q][r] = value(scans[q], r) - t[r] - u[q] + g;
    return c;
  };
  std::vector<std::vector<std::vector<double>>> K(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) K[i] = centred([i](int j, int r) { return ppMCDKernel[i][j][r]; });
  const auto y = centred([](int j, int r) { return ppGridSignal[j][r]; });
  distribtest::ReferenceSystem ref;
  ref.A.assign(static_cast<std::size_t>(n) + 1, std::vector<double>(static_cast<std::size_t>(n) + 1, 0.0));
  ref.b.assign(static_cast<std::size_t>(n) + 1, 0.0);
  for (std::size_t q = 0; q < scans.size(); ++q)
    for (int r = f0; r <= f1; ++r) {
      ref.yy += y[q][r] * y[q][r];
      for (int i = 1; i <= n; ++i) {
        ref.b[i] += K[i][q][r] * y[q][r];
        for (int l = 1; l <= n; ++l) ref.A[i][l] += K[i][q][r] * K[l][q][r];
      }
    }
  return ref;
}

TEST_F(NormalEquations, ASetOfScansIsCentredAndSummedOverItsScansOnly) {
  NeqProblem p;
  p.n = 40;
  p.S = 7;
  p.R = 24;
  p.f0 = 3;
  p.f1 = 21;
  p.sigma = 0.01;
  distribtest::InstallNeqProblem(p);
  const std::vector<int> set = {2, 5, 6};
  const auto ref = SetReference(set, p.n);
  for (int threads : {0, 3}) {
    NeqAssemblyRequest request;
    request.model = NoiseModel::TIRI;
    request.threads = threads;
    request.scans = set;
    ASSERT_TRUE(AssembleNormalEquations(request));
    ExpectMatchesReference(ref, p.n, 1e-12);
  }
  // The scans left out do not enter: changing them changes nothing.
  for (int r = 1; r <= nGridPoints; ++r) ppGridSignal[1][r] += 5, ppMCDKernel[3][7][r] *= 2;
  NeqAssemblyRequest request;
  request.model = NoiseModel::TIRI;
  request.scans = set;
  ASSERT_TRUE(AssembleNormalEquations(request));
  ExpectMatchesReference(ref, p.n, 1e-12);
  // A scan outside the set of loaded scans is refused.
  request.scans = {2, 8};
  EXPECT_FALSE(AssembleNormalEquations(request));
}

}  // namespace
