// The passes over the rows after each static-grid step: the one sweep (eight rows per register with
// AVX-512, two halves of four with AVX) against the passes one by one (four-wide and row by row),
// on whole solutions and on the sweep's parts.

#include "lamm/claverie_step_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "tests/lamm/lamm_fixture.h"

// A named namespace: the suite is compiled as one source with the others.
namespace step_sweep_test {

bool ProcessorHasSweep() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

// body at every width of the sweep this processor can take: two halves of four (AVX) and, with
// AVX-512, eight rows per register.
void AtEverySweepWidth(const std::function<void()>& body) {
  std::vector<bool> widths{false};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl"))
    widths.push_back(true);
#endif
  for (const bool eight : widths) {
    SCOPED_TRACE(eight ? "eight rows per register" : "halves of four");
    const bool previous = SetClaverieStepSweepAvx512(eight);
    body();
    SetClaverieStepSweepAvx512(previous);
  }
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// How the passes are made: in one sweep, one by one four rows at a time, or row by row.
enum class Passes { kSweep, kWide, kRowByRow };

struct Outcome {
  int code = 0, steps = 0, factorisations = 0, rejected = 0;
  double t = 0, errorStep = 0, lastErrorStep = 0;
  std::vector<double> c;
  std::vector<std::vector<float>> scans;
};

struct Case {
  const char* name;
  double s, D, ramp;
  std::vector<double> times;
  bool startValues;  // the benchmark's settings (grid chosen by the engine), else a fixed grid
  bool band;
  double largestChange;   // the relative change that rejects a step (0: the default)
  double errorTolerance;  // the allowance of the step errors (0: the default)
};

Outcome Solution(const Case& k, Passes passes) {
  const bool previousSweep = SetClaverieStepSweep(passes == Passes::kSweep);
  const bool previousWide = SetClaverieWideRows(passes != Passes::kRowByRow);
  lammtest::Scans scans(k.times, 50000, k.ramp, 300, 6.0, 7.2);
  lammtest::Options o;
  if (k.startValues) {
    o.CLbAutoAlgorithm = false;
    o.CLbMovingHat = false;
    o.CLbClaverie = true;
  } else {
    o = lammtest::FixedGrid(false, 400);
    o.CLbTruncateGrid = true;
  }
  o.CLbRampOmega = k.ramp > 0;
  if (k.largestChange > 0) o.CLxFixedDt = k.largestChange;  // "max dc/c"
  if (k.errorTolerance > 0) o.CLxStepErrorTolerance = k.errorTolerance;
  CLammIdeal L;
  lammtest::Load(L, scans, k.s, k.D, 6.0, 7.2, 1.0, o);
  if (k.startValues) L.LoadSpeciesAndGeometry(k.s, k.D, 6.0, 7.2, 1.0, 6.02f, 7.15f);
  if (k.band) L.LoadBandLoading(true, 0.02f, false);
  Outcome out;
  out.code = L.Solve();
  SetClaverieStepSweep(previousSweep);
  SetClaverieWideRows(previousWide);
  out.steps = L.CLnSteps;
  out.factorisations = L.CLnFactorisations;
  out.rejected = L.CLnRejectedSteps;
  out.t = L.CLxT;
  out.errorStep = L.CLxErrorStepDt;
  out.lastErrorStep = L.CLxLastErrorStepDt;
  out.c.assign(L.CLpC + 1, L.CLpC + L.CLnGrid + 1);
  out.scans = scans.rows;
  return out;
}

void ExpectSameBits(const Outcome& a, const Outcome& b) {
  EXPECT_EQ(a.code, b.code);
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_EQ(a.factorisations, b.factorisations);
  EXPECT_EQ(a.rejected, b.rejected);
  EXPECT_TRUE(SameBits(a.t, b.t)) << a.t << " " << b.t;
  EXPECT_TRUE(SameBits(a.errorStep, b.errorStep)) << a.errorStep << " " << b.errorStep;
  EXPECT_TRUE(SameBits(a.lastErrorStep, b.lastErrorStep)) << a.lastErrorStep << " " << b.lastErrorStep;
  ASSERT_EQ(a.c.size(), b.c.size());
  EXPECT_EQ(std::memcmp(a.c.data(), b.c.data(), a.c.size() * sizeof(double)), 0);
  ASSERT_EQ(a.scans.size(), b.scans.size());
  for (size_t j = 1; j < a.scans.size(); ++j)
    ASSERT_EQ(std::memcmp(a.scans[j].data(), b.scans[j].data(), a.scans[j].size() * sizeof(float)), 0)
        << "scan " << j;
}

std::vector<double> Times(double first, double every, int n) {
  std::vector<double> t;
  for (int j = 0; j < n; ++j) t.push_back(first + every * j);
  return t;
}

// Whole solutions with the sweep, with the passes one by one four rows at a time and row by row
// are the same bits: every scan value, the final profile, the steps, rejected steps,
// factorisations and the error estimates.  The cases: the benchmark's two species at the start
// values, a floating species, a band that sediments into empty rows (rows below the reference
// that rise, and the values moved by hand early in the run), steps rejected for their change
// (the sweep made again for each retry), and a run through an acceleration.
TEST(StaticStepSweep, WholeSolutionsGiveTheBitsOfThePassesOneByOne) {
  if (!ProcessorHasSweep()) GTEST_SKIP() << "the processor has no AVX";
  const Case cases[] = {
      {"benchmark species 0", 4, 6e-7, 0, Times(216, 216, 50), true, false, 0, 0},
      {"benchmark species 1", 4.3, 5.1e-7, 0, Times(300, 300, 36), true, false, 0, 0},
      {"floating", -3, 6e-7, 0, Times(600, 600, 6), false, false, 0, 0},
      {"band", 5, 4e-7, 0, Times(600, 600, 6), false, true, 0, 0},
      // An error allowance so loose that the steps grow until their change rejects them.
      {"rejected steps", 6, 5e-7, 0, Times(300, 300, 10), false, false, 0.05, 10},
      {"acceleration", 14, 3e-7, 240, Times(300, 300, 8), false, false, 0, 0},
  };
  AtEverySweepWidth([&] {
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      const Outcome sweep = Solution(k, Passes::kSweep);
      const Outcome wide = Solution(k, Passes::kWide);
      const Outcome rows = Solution(k, Passes::kRowByRow);
      ASSERT_EQ(sweep.code, 0);
      ExpectSameBits(sweep, wide);
      ExpectSameBits(sweep, rows);
      // The solutions are solutions: the cell holds what it was loaded with, spread or moved.
      EXPECT_GT(sweep.steps, 20);
      float top = 0;
      for (size_t j = 1; j < sweep.scans.size(); ++j)
        top = std::max(top, *std::max_element(sweep.scans[j].begin(), sweep.scans[j].end()));
      EXPECT_GT(top, k.band ? 0.01f : 0.5f);
      if (k.largestChange > 0) {
        EXPECT_GT(sweep.rejected, 0) << "no step was rejected";
      }
    }
  });
}

#if defined(__x86_64__)

// The row-by-row loop of the relative change (rows from hi down to lo), the definition the
// marked rows must give.
double ChangeRowByRow(const std::vector<double>& c, const std::vector<double>& old, double ref, int lo,
                      int hi) {
  double change = (c[hi] > ref && old[hi] >= ref) ? std::fabs((c[hi] - old[hi]) / old[hi]) : 0.0;
  for (int i = hi - 1; i >= lo; --i) claverie_passes::ChangeOfRow(c.data(), old.data(), ref, i, change);
  return change;
}

// The rows a sweep marks give the largest relative change of the row-by-row loop when the
// reference level lies anywhere within the sweep's range (at its ends too) and the sweep's
// threshold is a lower guess: on random boundaries, on rows whose parts are equal to the last bit
// or one unit apart (where the rule must decline), on many rows near the largest (groups taken
// lane by lane) and single ones (taken row by row), and with rows from below the reference that
// rise (alone, and four together whose neighbours on either side are above it).  A declined maximum leaves
// the loop to LargestChangeWide, which is checked too.
void MarkedRowsGiveTheRowByRowChangeAtWidth() {
  std::mt19937 rng(71);
  std::uniform_real_distribution<double> u(0, 1);
  const int n = 203;
  std::vector<double> c(n + 2), old(n + 2), cm(n + 2, 0.0);
  std::vector<unsigned char> marks(n / 8 + 2);
  int used = 0, laned = 0, single = 0;
  for (int trial = 0; trial < 600; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const int kind = trial % 7;
    const int lo = 1 + trial % 19, hi = n - trial % 11;
    const double centre = 40 + 120 * u(rng), width = 2 + 20 * u(rng);
    for (int i = 1; i <= n + 1; ++i) {
      old[i] = 0.5 * (1 + std::tanh((i - centre) / width));
      // kind 3: a wide band of rows whose parts lie close to the largest.
      const double part = kind == 3 ? 1e-2 * (1 - 1e-6 * u(rng)) : 1e-3 * (1 + 9 * u(rng));
      c[i] = old[i] * (1 - part) + (kind == 4 && u(rng) < 0.05 ? 1e-3 * u(rng) : 0.0);
    }
    std::uniform_int_distribution<int> pick(lo, hi - 1);
    const int a = pick(rng), b = pick(rng);
    if (kind == 1) {
      old[a] = old[b] = 0.75;
      c[a] = c[b] = 0.75 * (1 - 0.02);
    } else if (kind == 2) {
      old[a] = old[b] = 0.75;
      c[a] = 0.75 * (1 - 0.02);
      c[b] = std::nextafter(c[a], 0.0);
    } else if (kind == 5) {
      old[a] = 1e-7;
      c[a] = 0.2 * u(rng);
    } else if (kind == 6 && hi - lo >= 8) {
      // Four rows from below the reference that rise, between two rows above it: the first takes
      // the row before it, the last the row after it, the two between neither.
      const int first = std::clamp(a, lo + 1, hi - 5);
      old[first - 1] = old[first + 4] = 0.6;
      c[first - 1] = c[first + 4] = 0.6 * (1 - 1e-3);
      for (int k = 0; k < 4; ++k) {
        old[first + k] = 1e-7;
        c[first + k] = 0.2 * u(rng);
      }
    }
    double cmax = 0;
    for (int i = lo; i <= hi; ++i) cmax = std::max(cmax, c[i]);
    const double ref = 1e-4 * std::max(cmax, 1.0);
    const double expected = ChangeRowByRow(c, old, ref, lo, hi);
    const double change = (c[hi] > ref && old[hi] >= ref) ? std::fabs((c[hi] - old[hi]) / old[hi]) : 0.0;
    // The sweep's range of levels and its guess: the level inside, at the bottom or at the top.
    const double spread = std::ldexp(1.0, -(1 + trial % 7));
    const int where = trial % 3;
    claverie_passes::SweepRows r{};
    r.c = c.data();
    r.old = old.data();
    r.cm1 = r.cm2 = cm.data();
    r.lo = lo;
    r.hi = hi;
    r.change = true;
    r.refLow = where == 1 ? ref : ref * (1 - spread);
    r.refHigh = where == 2 ? ref : ref * (1 + spread);
    r.threshold = (trial % 4 == 0 ? 0.0 : change) * (1 - 0x1p-48);
    r.near = marks.data();
    const claverie_passes::SweepResult s = claverie_passes::SweepStepRows(r);
    EXPECT_TRUE(s.within);
    EXPECT_TRUE(SameBits(s.largest, cmax));
    const int row0 = trial % 5 == 0 ? 0 : pick(rng);
    int rowMarks = row0, rowAll = row0;
    double byMarks = -7, byAll = -7;
    const int found = claverie_passes::LargestChangeFromMarks(c.data(), old.data(), ref, change, lo, hi,
                                                              &rowMarks, &byMarks, r);
    const bool all =
        claverie_passes::LargestChangeAsMaximum(c.data(), old.data(), ref, change, lo, hi, &rowAll, &byAll);
    ASSERT_GE(found, 0) << "the marks did not serve";
    ++used;
    for (int j = 0; j < claverie_passes::NearBytes(lo, hi); ++j) {
      laned += __builtin_popcount(marks[j]) > 2;
      single += marks[j] != 0 && __builtin_popcount(marks[j]) <= 2;
    }
    EXPECT_EQ(found == 1, all);
    if (found == 1) {
      EXPECT_TRUE(SameBits(byMarks, expected)) << byMarks << " " << expected;
      EXPECT_TRUE(SameBits(byMarks, byAll));
      EXPECT_EQ(rowMarks, rowAll);
    } else {
      const double wide = claverie_passes::LargestChangeWide(c.data(), old.data(), ref, change, lo, hi);
      EXPECT_TRUE(SameBits(wide, expected)) << wide << " " << expected;
    }
  }
  // Both ways of taking the marked rows were met.
  EXPECT_EQ(used, 600);
  EXPECT_GT(laned, 100);
  EXPECT_GT(single, 100);
}

TEST(StaticStepSweep, MarkedRowsGiveTheRowByRowChange) {
  if (!ProcessorHasSweep()) GTEST_SKIP() << "the processor has no AVX";
  AtEverySweepWidth(MarkedRowsGiveTheRowByRowChangeAtWidth);
}

// The sweep's bound, largest value and third difference over windows that start and end anywhere
// in a group of eight, against the definitions row by row: values beyond the bound or not numbers
// inside the window fail it and outside it do not; the largest passes over nothing inside the
// window (a value that is not a number fails the bound); the third difference is taken over its
// own rows only (a huge value just outside them must not count).
void SweepPartsFollowTheirDefinitionsAtTheWindowsEdgesAtWidth() {
  std::mt19937 rng(73);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 90;
  const double a = 0.7, b = 1.3, d = 0.9, e = 1.1, f = 0.8, g = 1.2;
  for (int lo = 1; lo <= 17; ++lo)
    for (int hi : {lo, lo + 1, lo + 6, lo + 7, lo + 8, lo + 9, lo + 23, 80})
      for (int spoil = 0; spoil < 4; ++spoil) {
        SCOPED_TRACE(testing::Message() << "lo " << lo << " hi " << hi << " spoil " << spoil);
        std::vector<double> c(n + 10), c0(n + 10), cm1(n + 10), cm2(n + 10);
        for (int i = 0; i < n + 10; ++i) {
          c[i] = 1 + 0.5 * u(rng);
          c0[i] = c[i] + 0.01 * u(rng);
          cm1[i] = c0[i] + 0.01 * u(rng);
          cm2[i] = cm1[i] + 0.01 * u(rng);
        }
        const int thirdLo = lo + (hi - lo) / 3, thirdHi = hi - (hi - lo) / 4;
        // Huge differences just outside the third difference's rows and the window.
        if (thirdLo - 1 >= 0) cm2[thirdLo - 1] = 1e30;
        cm2[thirdHi + 1] = 1e30;
        c[hi + 1] = 1e200;
        if (lo > 1) c[lo - 1] = std::numeric_limits<double>::quiet_NaN();
        if (spoil == 1) c[hi] = 2e100;
        if (spoil == 2) c[lo + (hi - lo) / 2] = std::numeric_limits<double>::quiet_NaN();
        if (spoil == 3) c[lo] = -std::numeric_limits<double>::infinity();
        claverie_passes::SweepRows r{};
        r.c = c.data();
        r.old = c0.data();
        r.cm1 = cm1.data();
        r.cm2 = cm2.data();
        r.lo = lo;
        r.hi = hi;
        r.third = true;
        r.thirdLo = thirdLo;
        r.thirdHi = thirdHi;
        r.a = a;
        r.b = b;
        r.d = d;
        r.e = e;
        r.f = f;
        r.g = g;
        const claverie_passes::SweepResult s = claverie_passes::SweepStepRows(r);
        bool within = true;
        double largest = 0, worst = 0;
        for (int i = lo; i <= hi; ++i) {
          within = within && std::fabs(c[i]) <= 1e100;
          largest = std::max(largest, c[i]);
        }
        for (int i = thirdLo; i <= thirdHi; ++i) {
          const double f01 = (c[i] - c0[i]) * a, f12 = (c0[i] - cm1[i]) * b, f23 = (cm1[i] - cm2[i]) * d;
          worst = std::max(worst, std::fabs(((f01 - f12) * e - (f12 - f23) * f) * g));
        }
        EXPECT_EQ(s.within, within);
        EXPECT_EQ(s.within, spoil == 0);
        if (within) {
          EXPECT_TRUE(SameBits(s.largest, largest)) << s.largest << " " << largest;
        }
        EXPECT_TRUE(SameBits(s.worst, worst)) << s.worst << " " << worst;
        if (spoil == 0) {
          EXPECT_LT(worst, 1e3);
        }
      }
}

TEST(StaticStepSweep, SweepPartsFollowTheirDefinitionsAtTheWindowsEdges) {
  if (!ProcessorHasSweep()) GTEST_SKIP() << "the processor has no AVX";
  AtEverySweepWidth(SweepPartsFollowTheirDefinitionsAtTheWindowsEdgesAtWidth);
}

#endif

}  // namespace step_sweep_test

namespace step_sweep_test {

// The length of equal steps to the check time, asked again after any one of its inputs changed
// (the time, the length asked for, the check time, either kept factorisation's length), is what
// an engine that was never asked before answers: a remembered answer serves only the same
// question.  The answers themselves: four equal steps of 25 s to a check time 100 s ahead, a kept
// length that reaches it to within round-off, and the length asked for where it already fits.
TEST(StaticStepSweep, EqualStepsToTheCheckTimeAnswerEveryChangedQuestionAfresh) {
  struct State {
    double t, dt, check, slot0, slot1;
  };
  auto set = [](CLammIdeal& L, const State& s) {
    L.CLbFixedDt = false;
    L.CLbOutputDue = true;
    L.CLbAccelerating = false;
    L.CLbEventMark = false;
    L.CLxT = s.t;
    L.CLxNextCheckTime = s.check;
    L.CLStaticFactors[0].dt = s.slot0;
    L.CLStaticFactors[1].dt = s.slot1;
  };
  auto fresh = [&](const State& s) {
    CLammIdeal L;
    set(L, s);
    return L.EqualStepsToCheckTime(s.dt);
  };
  const State base{1000, 30, 1100, 0, 0};
  EXPECT_DOUBLE_EQ(fresh(base), 25);
  EXPECT_DOUBLE_EQ(fresh({1000, 30, 1100, 25 * (1 + 1e-16), 0}), 25 * (1 + 1e-16));
  EXPECT_DOUBLE_EQ(fresh({1000, 25, 1100, 0, 0}), 25);
  const State changed[] = {
      {1000.5, 30, 1100, 0, 0},              // the time
      {1000, 40, 1100, 0, 0},                // the length asked for
      {1000, 30, 1160, 0, 0},                // the check time
      {1000, 30, 1100, 25.000000000001, 0},  // a kept length that reaches the check time
      {1000, 30, 1100, 0, 25.000000000002},  // the other kept length reaches it
      {1000, 30, 1100, 0, 0},                // the first question again
  };
  CLammIdeal L;
  set(L, base);
  const double first = L.EqualStepsToCheckTime(base.dt);
  EXPECT_DOUBLE_EQ(first, 25);
  for (const State& s : changed) {
    SCOPED_TRACE(testing::Message() << s.t << " " << s.dt << " " << s.check << " " << s.slot0 << " "
                                    << s.slot1);
    set(L, s);
    const double again = L.EqualStepsToCheckTime(s.dt);
    EXPECT_TRUE(SameBits(again, fresh(s))) << again << " " << fresh(s);
    // Asked twice, the same.
    EXPECT_TRUE(SameBits(L.EqualStepsToCheckTime(s.dt), again));
  }
}

}  // namespace step_sweep_test
