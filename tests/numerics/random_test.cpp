// Random numbers: the minimal-standard sequence against its published check value, the range and
// repeatability of ran1, the combined generator, and the moments of gasdev.

#include "numerics/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Ran1, TheStateFollowsTheMinimalStandardSequence) {
  // Park and Miller (1988): from s0 = 1, s10000 of s <- 16807·s mod (2^31 - 1) is 1043618065.
  // A restart from -1 makes s = 1 and 40 steps to fill the table; each call makes one more.
  int seed = -1;
  for (int i = 0; i < 10000 - 40; ++i) ran1(&seed);
  EXPECT_EQ(seed, 1043618065);
}

TEST(Ran1, OneSeedRepeatsItsSequenceInsideTheOpenUnitInterval) {
  int seed = -7;
  std::vector<float> first(100000);
  double sum = 0;
  for (float& v : first) {
    v = ran1(&seed);
    ASSERT_GT(v, 0.0f);
    ASSERT_LE(v, 0.99999988f);
    sum += v;
  }
  // Mean 1/2 within 3 standard errors (σ = 1/√12).
  EXPECT_NEAR(sum / first.size(), 0.5, 3 * std::sqrt(1.0 / 12 / first.size()));
  seed = -7;
  for (float v : first) ASSERT_EQ(ran1(&seed), v);
  // The state word 0 restarts as 1, the same as -1.
  int zero = 0, minusOne = -1;
  const float a = ran1(&zero);
  EXPECT_EQ(ran1(&minusOne), a);
  int lowest = -2147483647 - 1;  // its magnitude does not fit an int
  const float v = ran1(&lowest);
  EXPECT_GT(v, 0.0f);
  EXPECT_GT(lowest, 0);
}

TEST(CombinedGenerator, SeedingIsRepeatableAndUniformInTheUnitInterval) {
  CombinedGenerator a(12345), b(12345), c(12346);
  bool differs = false;
  double sum = 0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t x = a.Next();
    ASSERT_EQ(x, b.Next());
    differs = differs || x != c.Next();
    const double u = a.Uniform();
    b.Next();
    c.Next();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    sum += u;
  }
  EXPECT_TRUE(differs);
  EXPECT_NEAR(sum / n, 0.5, 3 * std::sqrt(1.0 / 12 / n));
  // Outputs computed independently (a separate implementation of the published recurrences, in
  // arbitrary-precision integers masked to 32 bits) for the seeds 99 and 0.
  CombinedGenerator g99(99), g0(0);
  EXPECT_EQ(g99.Next(), 378258062u);
  EXPECT_EQ(g99.Next(), 395809452u);
  EXPECT_EQ(g99.Next(), 4275290515u);
  EXPECT_EQ(g0.Next(), 1389342611u);
  EXPECT_DOUBLE_EQ(g0.Uniform(), 3299180787u * 2.32830643653869629e-10);
}

TEST(Gasdev, DeviatesComeInPairsAndTheKeptOneIsUnscaled) {
  SeedGasdev(2024);
  const float first = gasdev(2.0f), second = gasdev(1.0f);
  SeedGasdev(2024);
  EXPECT_FLOAT_EQ(gasdev(1.0f), first / 2);
  EXPECT_FLOAT_EQ(gasdev(5.0f), 5 * second);
}

TEST(Gasdev, MeanAndVarianceOfAMillionDeviates) {
  // Mean 0 within 3 standard errors σ/√N; variance σ² within 3 standard errors σ²·√(2/(N-1)).
  const int n = 1000000;
  const double sigma = 2.5;
  SeedGasdev(7);
  double sum = 0, squares = 0;
  for (int i = 0; i < n; ++i) {
    const double g = gasdev(static_cast<float>(sigma));
    sum += g;
    squares += g * g;
  }
  const double mean = sum / n, variance = (squares - n * mean * mean) / (n - 1);
  EXPECT_NEAR(mean, 0.0, 3 * sigma / std::sqrt(n));
  EXPECT_NEAR(variance, sigma * sigma, 3 * sigma * sigma * std::sqrt(2.0 / (n - 1)));
}

TEST(Gasdev, SeedsItselfFromTheClock) {
  // Not reproducible by design; only its sanity is checked here.
  EXPECT_GT(GetTimeSeed(), 1600000000u);
  const float g = gasdev(1.0f);
  EXPECT_TRUE(std::isfinite(g));
}
