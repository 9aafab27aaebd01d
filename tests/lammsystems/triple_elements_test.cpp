// Element integrals with three hat functions: known values on an uneven frame grid, the sum
// identities that follow from the hat functions summing to 1, and the zeros outside.

#include "lammsystems/triple_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lamm/globals.h"
#include "tests/testkit/core.h"

namespace {

// Puts eight frame nodes into pLammFEWork, read from index 1; x[0] only fills the unused slot. The
// global points into x, so the element functions may be called only while a FrameGrid is in scope.
struct FrameGrid {
  FrameGrid() {
    keep.keep(pLammFEWork, nLammGrid);
    pLammFEWork = x.data();
    nLammGrid = n;
  }
  testkit::GlobalsRestorer keep;
  std::vector<double> x{0, 6.0, 6.07, 6.15, 6.26, 6.33, 6.45, 6.5, 6.62};
  int n = 8;
};

TEST(TripleElements, KnownValuesOnAnUnevenGrid) {
  FrameGrid g;
  struct Case {
    const char* what;
    double value, expected;
  };
  const Case cases[] = {
      {"ReactNodeWeight(1)", ReactNodeWeight(1), 0.2108167},
      {"ReactMassElement(1, 1)", ReactMassElement(1, 1), 0.1404083},
      {"ReactStiffnessElement(2, 2)", ReactStiffnessElement(2, 2), 162.5892857},
      {"ReactSedimentationElement(1, 1)", ReactSedimentationElement(1, 1), -18.1404083},
      {"ReactFrameMotionElement(2, 1)", ReactFrameMotionElement(2, 1), 12.246225},
      {"TripleMassElement(1, 1, 1)", TripleMassElement(1, 1, 1), 0.105245},
      {"TripleStiffnessElement(1, 1, 1)", TripleStiffnessElement(1, 1, 1), 86.0476190},
      {"TripleSedimentationElement(1, 1, 1)", TripleSedimentationElement(1, 1, 1), -12.0701633},
      {"TripleDiffusionElement(1, 1, 1)", TripleDiffusionElement(1, 1, 1), 43.0238095},
      {"TripleFrameMotionElement(1, 1, 1)", TripleFrameMotionElement(1, 1, 1), 6.0983267},
  };
  // The tolerance is absolute below 1 and relative above it, since the table holds seven decimals:
  // about 8e-5 for 162.589, but 5e-7 for 0.14.
  for (const Case& c : cases)
    EXPECT_NEAR(c.value, c.expected, 5e-7 * std::max(1.0, std::fabs(c.expected))) << c.what;
}

TEST(TripleElements, SumIdentities) {
  FrameGrid g;
  const int n = g.n;
  for (int i = 1; i <= n; ++i) {
    double massRow = 0, stiffRow = 0;
    for (int j = i - 1; j <= i + 1; ++j) {
      massRow += ReactMassElement(i, j);
      stiffRow += ReactStiffnessElement(i, j);
      double m = 0, s = 0, k = 0, f = 0;
      // Hats j - 1 to j + 1 are the ones that overlap hat j, and there they sum to 1, so summing
      // over q removes the third hat. At j = 0 or n + 1 both sides must be zero.
      for (int q = j - 1; q <= j + 1; ++q) {
        m += TripleMassElement(i, j, q);
        s += TripleSedimentationElement(i, j, q);
        k += TripleStiffnessElement(i, j, q);
        f += TripleFrameMotionElement(i, j, q);
      }
      EXPECT_NEAR(m, ReactMassElement(i, j), 1e-12) << i << "," << j;
      EXPECT_NEAR(s, ReactSedimentationElement(i, j), 1e-10) << i << "," << j;
      EXPECT_NEAR(k, ReactStiffnessElement(i, j), 1e-9) << i << "," << j;
      EXPECT_NEAR(f, ReactFrameMotionElement(i, j), 1e-10) << i << "," << j;
    }
    // Summing over j turns hat j into 1: the mass row leaves the integral of hat i alone, and the
    // stiffness row vanishes because the slope of a constant is zero.
    EXPECT_NEAR(massRow, ReactNodeWeight(i), 1e-12) << i;
    EXPECT_NEAR(stiffRow, 0, 1e-9) << i;
    // Here k runs over the whole grid, so the slopes of the j hats must cancel under near and
    // distant weights alike.
    for (int k = 1; k <= n; ++k) {
      double d = 0;
      for (int j = i - 1; j <= i + 1; ++j) d += TripleDiffusionElement(i, j, k);
      EXPECT_NEAR(d, 0, 1e-9) << i << "," << k;
    }
  }
  // Symmetries: j and k of the product families, i and j of the diffusion family.
  EXPECT_DOUBLE_EQ(TripleMassElement(3, 2, 3), TripleMassElement(3, 3, 2));
  EXPECT_DOUBLE_EQ(TripleSedimentationElement(4, 5, 4), TripleSedimentationElement(4, 4, 5));
  EXPECT_DOUBLE_EQ(TripleDiffusionElement(4, 5, 4), TripleDiffusionElement(5, 4, 4));
}

TEST(TripleElements, ZeroOutsideTheGridAndAcrossElements) {
  FrameGrid g;
  const int n = g.n;
  for (auto f : {TripleMassElement, TripleStiffnessElement, TripleSedimentationElement,
                 TripleFrameMotionElement, TripleDiffusionElement}) {
    EXPECT_EQ(f(0, 1, 1), 0.0);
    EXPECT_EQ(f(1, 0, 1), 0.0);
    EXPECT_EQ(f(n, n, n + 1), 0.0);
    // Hats 2 and 4 both overlap hat 3, but one ends at node 3 where the other begins, so no
    // element carries all three.
    EXPECT_EQ(f(3, 2, 4), 0.0);  // two elements apart
    EXPECT_EQ(f(3, 5, 5), 0.0);
  }
  for (auto f :
       {ReactMassElement, ReactStiffnessElement, ReactSedimentationElement, ReactFrameMotionElement}) {
    EXPECT_EQ(f(0, 1), 0.0);
    EXPECT_EQ(f(n + 1, n), 0.0);
    EXPECT_EQ(f(3, 5), 0.0);
  }
  EXPECT_EQ(ReactNodeWeight(0), 0.0);
  EXPECT_EQ(ReactNodeWeight(n + 1), 0.0);
}

}  // namespace
