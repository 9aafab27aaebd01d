/*
 * Draws normal and uniform deviates from two separate program-wide states, so reseeding one leaves
 * the other's sequence alone. The normal side runs a combined generator through a rejection loop
 * and hands out its results in pairs; the uniform side steps a state word held by the caller and
 * shuffles the results through a shared table.
 */
#include "numerics/random.h"

#include <cmath>
#include <ctime>

void CombinedGenerator::Seed(std::uint32_t j) {
  v = 2244614371u;
  w1 = 521288629u;
  w2 = 362436069u;
  u = j ^ v;
  Next();
  v = u;
  Next();
}

std::uint32_t CombinedGenerator::Next() {
  u = u * 2891336453u + 1640531513u;
  v ^= v >> 13;
  v ^= v << 17;
  v ^= v >> 5;
  // The low half of each word is the value and the high half the carry; the multipliers are small
  // enough that product plus carry stays below 2^32.
  w1 = 33378u * (w1 & 0xffffu) + (w1 >> 16);
  w2 = 57225u * (w2 & 0xffffu) + (w2 >> 16);
  std::uint32_t x = u ^ (u << 9);
  x ^= x >> 17;
  x ^= x << 6;
  std::uint32_t y = w1 ^ (w1 << 17);
  y ^= y >> 15;
  y ^= y << 5;
  return (x + v) ^ (y + w2);
}

std::uint32_t GetTimeSeed() { return static_cast<std::uint32_t>(std::time(nullptr)); }

namespace {

// gasdev's program-wide state (main thread only).
struct GaussianState {
  CombinedGenerator generator;
  bool seeded = false;
  float kept = 0.0f;
  bool haveKept = false;
};
GaussianState gGauss;

// ran1's program-wide shuffle table and carried value (main thread only).
constexpr int kTableSize = 32;
std::int32_t gShuffle[kTableSize];
std::int32_t gCarried = 0;

// One step of the minimal-standard sequence in Schrage's form (no 32-bit overflow).
std::int64_t MinimalStandardStep(std::int64_t s) {
  // Uses 2147483647 = 16807 * 127773 + 2836. For s = 127773, k is 1 and the difference -2836;
  // adding the modulus gives 2147480811.
  const std::int64_t k = s / 127773;
  s = 16807 * (s - k * 127773) - 2836 * k;
  if (s < 0) s += 2147483647;
  return s;
}

}  // namespace

void SeedGasdev(std::uint32_t seed) {
  gGauss.generator.Seed(seed);
  gGauss.seeded = true;
  gGauss.haveKept = false;
}

std::uint32_t DrawGasdevSeed() {
  if (!gGauss.seeded) SeedGasdev(GetTimeSeed());
  const std::uint32_t word = gGauss.generator.Next();
  return word == 0 ? 1u : word;
}

float gasdev(float sigma) {
  if (gGauss.haveKept) {
    gGauss.haveKept = false;
    return sigma * gGauss.kept;
  }
  if (!gGauss.seeded) SeedGasdev(GetTimeSeed());
  double g, h, r;
  // Only points strictly inside the unit circle pass; r == 0 is rejected too, since the logarithm
  // and the division below need r > 0.
  do {
    g = 2.0 * gGauss.generator.Uniform() - 1.0;
    h = 2.0 * gGauss.generator.Uniform() - 1.0;
    r = g * g + h * h;
  } while (r >= 1.0 || r == 0.0);
  const double f = std::sqrt(-2.0 * std::log(r) / r);
  gGauss.kept = static_cast<float>(g * f);
  gGauss.haveKept = true;
  return static_cast<float>(sigma * h * f);
}

float ran1(int* seed) {
  constexpr float kScale = 4.656613e-10f;  // 1/(2^31 - 1)
  constexpr float kLargest = 0.99999988f;  // 1 - 1.2e-7
  // 64-bit, so that the most negative seed can be negated.
  std::int64_t s = *seed;
  // gCarried starts at zero, which marks the table as not yet filled.
  if (s <= 0 || gCarried == 0) {
    s = -s < 1 ? 1 : -s;
    // The first eight steps (j = 39 to 32) are discarded as warm-up.
    for (int j = kTableSize + 7; j >= 0; --j) {
      s = MinimalStandardStep(s);
      if (j < kTableSize) gShuffle[j] = static_cast<std::int32_t>(s);
    }
    gCarried = gShuffle[0];
  }
  s = MinimalStandardStep(s);
  *seed = static_cast<int>(s);
  // Dividing by 2^26 leaves the top five bits, an index from 0 to 31.
  const int j = gCarried / 67108864;
  gCarried = gShuffle[j];
  gShuffle[j] = static_cast<std::int32_t>(s);
  const float value = kScale * static_cast<float>(gCarried);
  return value > kLargest ? kLargest : value;
}
