// Neville interpolation and the paired sort.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "numerics/polint.h"
#include "numerics/sort2.h"
#include "tests/testkit/core.h"

TEST(Polint, QuadraticThroughThreePoints) {
  const float xa[] = {0, 1, 2, 3}, ya[] = {0, 1, 4, 9};
  float y = 0, dy = 0;
  ASSERT_EQ(polint(xa, ya, 3, 2.5f, &y, &dy), 0);
  EXPECT_FLOAT_EQ(y, 6.25f);
}

TEST(Polint, ReproducesACubicAndEstimatesTheErrorOfALowerDegree) {
  // p(x) = x³ - 2x + 1 through four points is exact; through three points the last correction is
  // of the size of the error.
  auto p = [](float x) { return x * x * x - 2 * x + 1; };
  const float xa[] = {0, -1, 0.5f, 2, 3};
  float ya[5];
  for (int i = 1; i <= 4; ++i) ya[i] = p(xa[i]);
  float y, dy;
  ASSERT_EQ(polint(xa, ya, 4, 1.25f, &y, &dy), 0);
  EXPECT_NEAR(y, p(1.25f), 1e-5f);
  ASSERT_EQ(polint(xa, ya, 3, 1.25f, &y, &dy), 0);
  EXPECT_GT(std::fabs(y - p(1.25f)), 0.1f);
  EXPECT_NEAR(std::fabs(dy), std::fabs(y - p(1.25f)), 2.0f);
  // One point: the constant.
  ASSERT_EQ(polint(xa, ya, 1, 7.0f, &y, &dy), 0);
  EXPECT_EQ(y, ya[1]);
}

TEST(Polint, EqualAbscissaeAreReportedAndLeaveTheResult) {
  testkit::ScriptedDialogHost host;
  const float xa[] = {0, 1, 2, 2}, ya[] = {0, 1, 4, 5};
  float y = -3, dy = -3;
  EXPECT_EQ(polint(xa, ya, 3, 1.5f, &y, &dy), 1);
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Error in routine polint"});
  EXPECT_EQ(y, -3.0f);
  EXPECT_EQ(dy, -3.0f);
}

TEST(Sort2, AMillionKeysSortedWithTheirPartners) {
  // b starts as each key's original position, so after the sort a[i] must be the original key at
  // position b[i]: the pairs travelled together.
  const unsigned long n = 1000000;
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(-1e3f, 1e3f);
  std::vector<float> a(n + 1), b(n + 1), original(n + 1);
  for (unsigned long i = 1; i <= n; ++i) {
    a[i] = original[i] = u(rng);
    b[i] = static_cast<float>(i);
  }
  ASSERT_EQ(sort2(n, a.data(), b.data()), 0);
  EXPECT_TRUE(std::is_sorted(a.begin() + 1, a.end()));
  std::vector<bool> seen(n + 1, false);
  for (unsigned long i = 1; i <= n; ++i) {
    const auto from = static_cast<unsigned long>(b[i]);
    ASSERT_EQ(a[i], original[from]) << i;
    ASSERT_FALSE(seen[from]);
    seen[from] = true;
  }
}

TEST(Sort2, OrderedReversedConstantAndTinyInputs) {
  for (unsigned long n : {0ul, 1ul, 2ul, 7ul, 8ul, 9ul, 1000ul, 100001ul}) {
    for (int kind = 0; kind < 4; ++kind) {
      std::vector<double> a(n + 1), b(n + 1);
      for (unsigned long i = 1; i <= n; ++i) {
        const double v = kind == 0   ? i
                         : kind == 1 ? -static_cast<double>(i)
                         : kind == 2 ? 5.0
                                     : (i * 7919) % 13;
        a[i] = v;
        b[i] = 2 * v;  // partner derived from the key
      }
      ASSERT_EQ(sort2(n, a.data(), b.data()), 0);
      for (unsigned long i = 2; i <= n; ++i) ASSERT_LE(a[i - 1], a[i]) << n << " kind " << kind;
      for (unsigned long i = 1; i <= n; ++i) ASSERT_EQ(b[i], 2 * a[i]);
    }
  }
}
