// Kernels kept within a continuous fit's search for a point it evaluates again.  Truth: a kernel
// stage that reuses kept kernels leaves the kernel block exactly as solving them afresh leaves it
// (the same bits), and nothing is reused that the present inputs did not make: another point,
// another species list, a block made anew, or no search at all.

#include "distrib/kernel_reuse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/kernels.h"
#include "lamm/globals.h"
#include "platform/core/gui_thread.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

using distribtest::DistribTest;

constexpr int kN = 6;

// The species of a grid at frictional ratio f: D falls as f rises.
struct Species {
  explicit Species(double f) : s(kN + 1), D(kN + 1), vbar(kN + 1, 0.73) {
    for (int i = 1; i <= kN; ++i) {
      s[i] = 1.0 + 1.5 * i;
      D[i] = 8e-7 / (f * std::sqrt(static_cast<double>(i)));
    }
  }
  std::vector<double> s, D, vbar;
};

class KernelReuse : public DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    savedThreads = nLammThreads;
    nLammThreads = 3;
    synthetic::Settings st;
    st.times = synthetic::EvenTimes(1200, 600, 5);
    st.radii = synthetic::EvenRadii(6.05f, 7.15f, 221);
    ASSERT_EQ(synthetic::InstallScans(synthetic::MakeScans(st), st), 0);
    ASSERT_TRUE(AllocKernelMatrix(kN, nScans, nGridPoints));
  }
  void TearDown() override {
    EndKernelReuse();
    nLammThreads = savedThreads;
    bStopRequest = 0;
    platform::DrainPosted();
    DistribTest::TearDown();
  }
  std::vector<float> Block() const {
    std::vector<float> all;
    for (int i = 1; i <= kN; ++i)
      for (int j = 1; j <= nScans; ++j)
        all.insert(all.end(), ppMCDKernel[i][j] + 1, ppMCDKernel[i][j] + nGridPoints + 1);
    return all;
  }
  // The kernels of a species list solved outside any search.
  std::vector<float> Fresh(Species& sp) {
    EXPECT_EQ(RunSVContiSedList(kN, sp.s.data(), sp.D.data(), sp.vbar.data()), 0);
    return Block();
  }
  // One evaluation of a search at packed point (f, meniscus): its kernel stage, then its value.
  void Evaluate(float f, Species& sp, float value) {
    const float point[3] = {0, f, Meniscus};
    NoteKernelReusePoint(point);
    ASSERT_EQ(RunSVContiSedList(kN, sp.s.data(), sp.D.data(), sp.vbar.data()), 0);
    NoteKernelReuseValue(value);
  }
  static bool Same(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
  }
  int savedThreads = 2;
};

// The search evaluates A (best so far), B (worse), A again: A's kernels come back without a
// solution and are the bits of a fresh solution; B's, solved while A's were kept, are B's
// fresh bits too.  Then C becomes the best point, and A is solved again (count unchanged).
TEST_F(KernelReuse, TheBestPointsKernelsComeBackAsTheirFreshBits) {
  Species a(1.2), b(1.4), c(1.25);
  const std::vector<float> freshA = Fresh(a), freshB = Fresh(b);
  ASSERT_FALSE(Same(freshA, freshB));

  BeginKernelReuse(2);
  Evaluate(1.2f, a, 0.010f);
  EXPECT_TRUE(Same(Block(), freshA));
  Evaluate(1.4f, b, 0.020f);
  EXPECT_TRUE(Same(Block(), freshB));
  EXPECT_EQ(KernelReuseCount(), 0);
  Evaluate(1.2f, a, 0.010f);
  EXPECT_EQ(KernelReuseCount(), 1);
  EXPECT_TRUE(Same(Block(), freshA));
  // The same point at once again: the present block already holds it.
  Evaluate(1.2f, a, 0.010f);
  EXPECT_EQ(KernelReuseCount(), 2);
  EXPECT_TRUE(Same(Block(), freshA));

  // A kernel stage with no point noted (not an evaluation of the search) solves, and keeps off
  // the kept kernels.
  EXPECT_TRUE(Same(Fresh(b), freshB));
  Evaluate(1.2f, a, 0.010f);
  EXPECT_EQ(KernelReuseCount(), 3);
  EXPECT_TRUE(Same(Block(), freshA));

  Evaluate(1.25f, c, 0.005f);  // the new best point
  Evaluate(1.4f, b, 0.020f);
  EXPECT_TRUE(Same(Block(), freshB));
  Evaluate(1.2f, a, 0.010f);  // no longer kept: solved
  EXPECT_EQ(KernelReuseCount(), 3);
  EXPECT_TRUE(Same(Block(), freshA));
  Evaluate(1.25f, c, 0.005f);  // kept
  EXPECT_EQ(KernelReuseCount(), 4);
  EXPECT_TRUE(Same(Block(), Fresh(c)));
  EndKernelReuse();
}

// What must not be reused: the same point and species with no search begun; the same point with
// species that differ in the last bit of one D; the same inputs after the block was made anew;
// a stage whose list was stopped; and anything after the search has ended.
TEST_F(KernelReuse, NothingIsReusedThatThePresentInputsDidNotMake) {
  Species a(1.2);
  BeginKernelReuse(2);
  EndKernelReuse();
  Evaluate(1.2f, a, 0.01f);
  Evaluate(1.2f, a, 0.01f);
  EXPECT_EQ(KernelReuseCount(), 0) << "outside a search";

  BeginKernelReuse(2);
  Evaluate(1.2f, a, 0.01f);
  Species nudged(1.2);
  nudged.D[kN] = std::nextafter(nudged.D[kN], 1.0);
  Evaluate(1.2f, nudged, 0.02f);
  EXPECT_EQ(KernelReuseCount(), 0) << "another species list";

  // The grid set up again (the block made anew) after a's kernels were kept and then restored.
  Evaluate(1.2f, a, 0.01f);
  ASSERT_EQ(KernelReuseCount(), 1);
  ASSERT_TRUE(AllocKernelMatrix(kN, nScans, nGridPoints));
  Evaluate(1.2f, a, 0.01f);
  EXPECT_EQ(KernelReuseCount(), 1) << "a block made anew";
  EXPECT_TRUE(Same(Block(), Fresh(a)));

  // A stopped list leaves kernels that are not all there: they are not known afterwards.
  Species b(1.4);
  platform::ClearPolledKeys();
  bStopRequest = 1;
  const float pointB[3] = {0, 1.4f, Meniscus};
  NoteKernelReusePoint(pointB);
  RunSVContiSedList(kN, b.s.data(), b.D.data(), b.vbar.data());
  NoteKernelReuseValue(0.001f);
  bStopRequest = 0;
  Evaluate(1.4f, b, 0.001f);
  EXPECT_EQ(KernelReuseCount(), 1) << "after a stopped list";
  EXPECT_TRUE(Same(Block(), Fresh(b)));

  EndKernelReuse();
  Evaluate(1.4f, b, 0.001f);
  EXPECT_EQ(KernelReuseCount(), 1) << "after the search";
}

// Above the size limit of kept blocks no second block is made: the best point is solved again
// after another point, and only a point repeated at once is reused.
TEST_F(KernelReuse, ABlockAboveTheLimitIsNotKept) {
  Species a(1.2), b(1.4);
  const std::size_t previous = SetKernelReuseByteLimit(1000);
  BeginKernelReuse(2);
  Evaluate(1.2f, a, 0.01f);
  Evaluate(1.4f, b, 0.02f);
  Evaluate(1.2f, a, 0.01f);
  EXPECT_EQ(KernelReuseCount(), 0);
  Evaluate(1.2f, a, 0.01f);
  EXPECT_EQ(KernelReuseCount(), 1);
  EndKernelReuse();
  SetKernelReuseByteLimit(previous);
  EXPECT_TRUE(Same(Block(), Fresh(a)));
}

// Every kernel value of every scan is written by each solution, whatever the block held before:
// a block that held other kernels (as the kept block does when the blocks are exchanged) gives
// the same bits as a fresh one.
TEST_F(KernelReuse, EverySolutionWritesEveryValueOfItsKernels) {
  Species a(1.2);
  const std::vector<float> fresh = Fresh(a);
  for (int i = 1; i <= kN; ++i)
    for (int j = 1; j <= nScans; ++j)
      for (int r = 1; r <= nGridPoints; ++r) ppMCDKernel[i][j][r] = std::nanf("");
  EXPECT_TRUE(Same(Fresh(a), fresh));
}

}  // namespace
