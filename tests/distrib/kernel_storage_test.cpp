// The kernel and normal-equation blocks: zero-filled layout, one block after reallocation,
// release twice, and a refused allocation that leaves nothing behind.

#include "distrib/kernel_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "distrib/globals.h"
#include "lamm/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

using distribtest::DistribTest;

class KernelStorage : public DistribTest {
 protected:
  void TearDown() override {
    SetDistribBlockAllocator(nullptr);
    DistribTest::TearDown();
  }
};

void* RefuseNeq(int block, std::size_t bytes) {
  if (block == kNeqBlock) return nullptr;
  void* p = std::aligned_alloc(64, bytes);
  if (p) std::memset(p, 0, bytes);
  return p;
}

TEST_F(KernelStorage, EveryKernelValueOfAFreshBlockReadsZeroAndProfilesDoNotOverlap) {
  const int n = 7, S = 5, R = 13;
  ASSERT_TRUE(AllocKernelMatrix(n, S, R));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= S; ++j)
      for (int r = 1; r <= R; ++r) ASSERT_EQ(ppMCDKernel[i][j][r], 0.0f) << i << " " << j << " " << r;
  // Writing every element through the tables with a unique value and reading it back shows that no
  // two (i, j, r) share memory and that element 0 of each profile is a separate slot.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= S; ++j)
      for (int r = 0; r <= R; ++r) ppMCDKernel[i][j][r] = static_cast<float>((i * 100 + j) * 100 + r);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= S; ++j)
      for (int r = 0; r <= R; ++r)
        ASSERT_EQ(ppMCDKernel[i][j][r], static_cast<float>((i * 100 + j) * 100 + r));
  // Profiles lie grid point after grid point, scans in order, R + 1 floats each.
  EXPECT_EQ(ppMCDKernel[1][1], hKernelBlock);
  EXPECT_EQ(ppMCDKernel[2][1] - ppMCDKernel[1][1], S * (R + 1));
  EXPECT_EQ(ppMCDKernel[1][2] - ppMCDKernel[1][1], R + 1);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(hKernelBlock) % 64, 0u);
}

TEST_F(KernelStorage, AKernelBlockMadeAfterARunOfTheSameSizeReadsZeroAgain) {
  // The kernels of one Run must never show through in the next: the same size (memory that may be
  // reused) and a different one, each after every value was written.
  // The large sizes (about 10 MB, not a whole number of pages per thread) are cleared by several
  // threads, with 6 and 5 of them: every share, the last one too, must read zero.
  struct Size {
    int n, S, R, threads;
  } sizes[] = {{6, 4, 11, 2},     {6, 4, 11, 2},     {5, 4, 11, 2},     {5, 4, 11, 2},
               {61, 40, 1003, 6}, {61, 40, 1003, 6}, {59, 41, 1001, 5}, {59, 41, 1001, 1}};
  const int keptThreads = nLammThreads;
  for (const Size& z : sizes) {
    SCOPED_TRACE(testing::Message() << z.n << " x " << z.S << " x " << z.R << " on " << z.threads);
    nLammThreads = z.threads;
    ASSERT_TRUE(AllocKernelMatrix(z.n, z.S, z.R));
    for (int i = 1; i <= z.n; ++i)
      for (int j = 1; j <= z.S; ++j)
        for (int r = 0; r <= z.R; ++r) {
          ASSERT_EQ(ppMCDKernel[i][j][r], 0.0f) << i << " " << j << " " << r;
          ppMCDKernel[i][j][r] = 1.5f;
        }
    FreeKernelMatrix(z.n);
    EXPECT_EQ(ppMCDKernel, nullptr);
    EXPECT_EQ(hKernelBlock, nullptr);
  }
  nLammThreads = keptThreads;
}

TEST_F(KernelStorage, NormalEquationMembersFollowTheLayoutAndStartAtZero) {
  const int n = 6, S = 4, R = 9;
  ASSERT_TRUE(AllocNormalEquations(n, S, R));
  const double* b = hNeqBlock;
  EXPECT_EQ(ppRIKernelMean[1], b);
  EXPECT_EQ(ppRIKernelMean[2] - ppRIKernelMean[1], S + 1);
  EXPECT_EQ(ppTIKernelMean[1], b + n * (S + 1));
  EXPECT_EQ(pRIDataMean, b + n * (S + 1) + n * (R + 1));
  EXPECT_EQ(pTIDataMean, pRIDataMean + S + 1);
  const double* slot0 = b + (n + 1) * (S + 1) + (n + 1) * (R + 1);
  auto slot = [&](int k) { return slot0 + k * (n + 1); };
  EXPECT_EQ(pNeqRhs, slot(0));
  EXPECT_EQ(ppNeqMatrix[1], slot(1));
  EXPECT_EQ(ppNeqMatrix[n], slot(n));
  EXPECT_EQ(ppNeqRegMatrix[1], slot(n + 1));
  EXPECT_EQ(pMCDSolution, slot(2 * n + 1));
  EXPECT_EQ(pNeqGradient, slot(2 * n + 2));
  EXPECT_EQ(ppNeqWorkMatrix[1], slot(2 * n + 3));
  EXPECT_EQ(pNeqWorkRhs, slot(3 * n + 3));
  EXPECT_EQ(pNeqWorkDiag, slot(3 * n + 4));
  EXPECT_EQ(pNeqWorkZ, slot(3 * n + 5));
  EXPECT_EQ(pNeqTrial, slot(3 * n + 6));
  EXPECT_EQ(pBaselineKernelMean, slot(3 * n + 7));
  EXPECT_EQ(pNeqMaxEntWork, slot(3 * n + 8));
  EXPECT_EQ(pMCDSolution2, slot(3 * n + 9));
  ASSERT_NE(pNeqPassive, nullptr);
  const std::size_t total =
      static_cast<std::size_t>((n + 1) * (S + 1) + (n + 1) * (R + 1) + (n + 1) * (3 * n + 10));
  for (std::size_t k = 0; k < total; ++k) ASSERT_EQ(b[k], 0.0) << k;
  for (int i = 1; i <= n; ++i) EXPECT_EQ(pNeqPassive[i], 0);
}

TEST_F(KernelStorage, ReallocationLeavesOneBlockOfTheNewSizeAndFreeingTwiceDoesNothing) {
  ASSERT_TRUE(AllocKernelMatrix(4, 3, 10));
  ASSERT_TRUE(AllocNormalEquations(4, 3, 10));
  ppMCDKernel[4][3][10] = 5;
  ASSERT_TRUE(AllocKernelMatrix(9, 2, 20));
  ASSERT_TRUE(AllocNormalEquations(9, 2, 20));
  EXPECT_EQ(nKernelBlockRows, 9);
  EXPECT_EQ(nNeqBlockRows, 9);
  EXPECT_EQ(ppMCDKernel[9][2][20], 0.0f);
  EXPECT_EQ(ppNeqMatrix[9][9], 0.0);
  FreeKernelMatrix(9);
  FreeNormalEquations(9);
  EXPECT_EQ(ppMCDKernel, nullptr);
  EXPECT_EQ(hKernelBlock, nullptr);
  EXPECT_EQ(hNeqBlock, nullptr);
  EXPECT_EQ(ppNeqMatrix, nullptr);
  EXPECT_EQ(pNeqPassive, nullptr);
  FreeKernelMatrix(9);
  FreeNormalEquations(9);
  EXPECT_EQ(ppMCDKernel, nullptr);
  EXPECT_EQ(hNeqBlock, nullptr);
}

TEST_F(KernelStorage, ARefusedNormalEquationBlockIsReportedAndLeavesNoBlock) {
  ASSERT_TRUE(AllocNormalEquations(3, 3, 3));
  SetDistribBlockAllocator(RefuseNeq);
  EXPECT_FALSE(AllocNormalEquations(50, 10, 100));
  EXPECT_EQ(host.countContaining("could not allocate arrays, increase memory or take fewer scans"), 1);
  EXPECT_EQ(hNeqBlock, nullptr);
  EXPECT_EQ(ppNeqMatrix, nullptr);
  EXPECT_EQ(pMCDSolution, nullptr);
  EXPECT_EQ(pNeqPassive, nullptr);
  EXPECT_EQ(nNeqBlockRows, 0);
  // The kernel block is allocated by the same allocator and is not refused.
  EXPECT_TRUE(AllocKernelMatrix(50, 10, 100));
}

TEST_F(KernelStorage, ImpossibleSizesAreRefusedWithoutAllocating) {
  EXPECT_FALSE(AllocKernelMatrix(0, 3, 3));
  EXPECT_FALSE(AllocKernelMatrix(1 << 30, 1 << 30, 1 << 30));
  EXPECT_EQ(ppMCDKernel, nullptr);
  EXPECT_FALSE(AllocNormalEquations(1 << 30, 1 << 30, 1 << 30));
  EXPECT_EQ(hNeqBlock, nullptr);
}

}  // namespace
