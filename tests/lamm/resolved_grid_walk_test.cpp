// The resolved static grid: every point follows from the one before by the spacing the scales ask
// for there, whichever grid of other scales was counted or built before it on the same thread.

#include <gtest/gtest.h>

#include <vector>

#include "lamm/radial_grids.h"

namespace {

ResolvedGridScales Scales(bool flotation, double stretch, double D) {
  ResolvedGridScales g;
  g.m = 6.0;
  g.b = 7.2;
  g.D = D;
  g.w2s = 2.7e7 * 1e-13 * 4;  // about 50000 rpm and 4 S
  g.flotation = flotation;
  g.tFirst = 216;
  g.tLast = 10800;
  g.depletedLayer = D / (g.w2s * (flotation ? g.b : g.m));
  g.stretch = stretch;
  return g;
}

// r[1..n] walks from the starting end with the spacing of the point it stands on, and the last
// element (or the last two, split evenly) closes on the other end.
void ExpectWalk(const ResolvedGridScales& g, const std::vector<double>& r, int n) {
  ASSERT_GE(n, 3);
  EXPECT_EQ(r[1], g.m);
  EXPECT_EQ(r[n], g.b);
  const int k0 = g.flotation ? n : 1, step = g.flotation ? -1 : 1;
  int k = k0, walked = 0;
  // Every point but the last one or two is the one before it plus its spacing, exactly.
  for (; walked < n - 3; k += step, ++walked)
    ASSERT_EQ(r[k + step], r[k] + step * ResolvedGridSpacing(g, r[k])) << "point " << k;
  for (int i = 1; i < n; ++i) ASSERT_LT(r[i], r[i + 1]) << "point " << i;
}

TEST(ResolvedGridWalk, EachPointFollowsFromTheOneBeforeWhateverWasBuiltBefore) {
  const ResolvedGridScales cases[] = {Scales(false, 1, 6e-7), Scales(true, 1, 6e-7), Scales(false, 1.7, 6e-7),
                                      Scales(false, 1, 2e-7), Scales(true, 0.8, 1e-6)};
  for (const ResolvedGridScales& other : cases) {
    for (const ResolvedGridScales& g : cases) {
      SCOPED_TRACE(testing::Message()
                   << "flotation " << g.flotation << ", stretch " << g.stretch << ", D " << g.D
                   << " after flotation " << other.flotation << ", stretch " << other.stretch);
      // Another grid counted, then this one counted and built; and built without counting.
      std::vector<double> scratch(20000);
      BuildResolvedGrid(other, nullptr);
      const int n = BuildResolvedGrid(g, nullptr);
      ASSERT_LT(n, 20000);
      std::vector<double> counted(n + 1), direct(n + 1);
      ASSERT_EQ(BuildResolvedGrid(g, counted.data()), n);
      ExpectWalk(g, counted, n);
      BuildResolvedGrid(other, scratch.data());
      ASSERT_EQ(BuildResolvedGrid(g, direct.data()), n);
      EXPECT_EQ(direct, counted);
    }
  }
}

}  // namespace
