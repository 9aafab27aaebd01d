#pragma once
// Random numbers.
//
// gasdev gives the normally distributed deviates of added noise, synthetic data, the Monte-Carlo
// statistics and the random perturbations of the fit searches; it draws from one combined 32-bit
// generator that seeds itself from the clock on first use, so every run draws other numbers.
// ran1 gives the uniform deviates of the simulated-annealing fits and of the equilibrium
// planning searches: the minimal-standard generator with a shuffle table, whose seed the caller
// keeps, so that a search restarted from the same seed draws the same sequence.
//
// Threads: gasdev's generator and cached deviate and ran1's table are program-wide state without
// a lock.  Call them from the main thread only.  A CombinedGenerator object of one's own may be
// used on any thread.

#include <cstdint>

// The combined generator (linear congruential + xorshift + two multiply-with-carry), 32 bits of
// output per step, all arithmetic modulo 2^32.
class CombinedGenerator {
 public:
  // Seeds with j: fixed start words, u = j XOR v, one step, v = u, one more step.  The first
  // output after seeding is therefore that of the third step.
  explicit CombinedGenerator(std::uint32_t j = 0) { Seed(j); }
  void Seed(std::uint32_t j);
  // One step; returns its 32-bit output.
  std::uint32_t Next();
  // A uniform deviate in [0, 1): the next output times 2^-32.
  double Uniform() { return 2.32830643653869629e-10 * Next(); }

  std::uint32_t u = 0, v = 0, w1 = 0, w2 = 0;
};

// The current calendar time in whole seconds, the clock seed of gasdev.
std::uint32_t GetTimeSeed();

// A normal deviate with mean 0 and standard deviation sigma (polar Box-Muller).  Each draw makes
// two deviates; the second is kept, unscaled, and returned (times the sigma of that call) by the
// next call.
float gasdev(float sigma);

// Seeds gasdev's generator with seed and forgets a kept deviate, so that the following deviates
// are reproducible (tests, reproducible synthetic data).  Without it gasdev seeds itself with
// GetTimeSeed on its first call.
void SeedGasdev(std::uint32_t seed);

// A fresh non-zero seed word drawn from gasdev's generator (seeded from the clock when it was not
// seeded yet): a search that seeds gasdev with it and records it can be repeated exactly, and a
// test that seeded gasdev still draws a known seed.
std::uint32_t DrawGasdevSeed();

// A uniform deviate in (0, 1 - 1.2e-7] (float).  *seed is the caller's state word: a value <= 0
// restarts the sequence from |*seed| (0 counts as 1) and refills the shuffle table, as does the
// first call of the program whatever *seed holds (a positive seed then starts as 1).  Between
// calls *seed holds the state of the underlying minimal-standard sequence
// s <- 16807·s mod (2^31 - 1).
float ran1(int* seed);
