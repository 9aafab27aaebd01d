// Species solved side by side (lamm_lanes.h), checked against converged solutions of each species
// alone.  The cases are batches of four neighbouring grid species of the c(s) Run of the
// distribution tests: 60 scans every 300 s from 1200 s at 50000 rpm after a 200 s ramp, on 400
// radii over the fit range 6.05-7.15 cm of a 6.0-7.2 cm column, compact particles (f/f0 1.5), with
// s spaced as a 200-point grid over 0.5-15 S spaces them.  They span a slow species whose boundary
// never clears the meniscus, one whose depleted region opens the meniscus window, and fast ones
// that shut off back-diffusion, get the bottom window and end early at depletion.
//
// The truth: the static engine alone at 8 times the points per sigma and grid limits (so steps 8
// times shorter too), whose own error is far below the tolerance (the accuracy tests show the
// convergence at such settings).  Tolerance: 1e-3 of the loading, the accuracy the kernels must
// meet; and the batch may be no less accurate than the species' own solution at the start values
// (its grid and steps are at least as fine, so it is as accurate up to a margin of 1e-4 of
// the loading, the size of the interpolation onto the scans).

#include "lamm/lamm_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/lamm_lanes_kernels.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lamm/single_species.h"

namespace lanes_test {

using lammtest::CompactParticleD;
using lammtest::Options;
using lammtest::Scans;

constexpr double kM = 6.0, kB = 7.2, kLeft = 6.05, kRight = 7.15;
constexpr double kRpm = 50000, kRamp = 200;
constexpr int kRadii = 400;
constexpr double kGridStep = 14.5 / 199;  // S between neighbouring species

std::vector<double> ScanTimes() {
  std::vector<double> t;
  for (int j = 0; j < 60; ++j) t.push_back(1200 + 300.0 * j);
  return t;
}

Scans MakeScans() {
  Scans sc(ScanTimes(), kRpm, kRamp, kRadii, kLeft, kRight);
  return sc;
}

// The template as the kernel stage loads it: the program's start values.
void LoadTemplate(CLammIdeal& L, Scans& scans, const Options& o) {
  lammtest::Load(L, scans, 1.0, CompactParticleD(1.0), kM, kB, 1.0, o);
  L.LoadSpeciesAndGeometry(1.0, CompactParticleD(1.0), kM, kB, 1.0, static_cast<float>(kLeft),
                           static_cast<float>(kRight));
  L.CLbInWorkerThread = true;
}

// Species s alone with the options o: its scans.
Scans SolveAlone(double s, const Options& o) {
  Scans scans = MakeScans();
  CLammIdeal L;
  LoadTemplate(L, scans, o);
  L.LoadSpeciesAndGeometry(s, CompactParticleD(s), kM, kB, 1.0, static_cast<float>(kLeft),
                           static_cast<float>(kRight));
  EXPECT_EQ(L.Solve(), 0) << s;
  return scans;
}

double MaxDifference(const Scans& a, const Scans& b) {
  double worst = 0;
  for (int j = 1; j <= a.n; ++j)
    for (int i = 1; i <= a.points; ++i)
      worst = std::max(worst, std::fabs(static_cast<double>(a.rows[j][i]) - b.rows[j][i]));
  return worst;
}

struct Batch {
  const char* name;
  double s0;  // S of the first species; the others follow at the grid's spacing
};

class LaneBatches : public ::testing::TestWithParam<Batch> {};

// The batch's species (s[1..4]) solved side by side at the start values: their scans and codes.
struct SolvedBatch {
  std::vector<std::unique_ptr<Scans>> out;
  std::vector<double> s;
  int codes[kLammLanes] = {};
  bool interrupted = true;
};

SolvedBatch SolveBatch(const Batch& batch) {
  SolvedBatch b;
  b.out.resize(kLammLanes + 1);
  b.s.resize(kLammLanes + 1);
  std::vector<double> D(kLammLanes + 1);
  std::vector<float**> rows(kLammLanes + 1);
  int ids[kLammLanes];
  for (int q = 1; q <= kLammLanes; ++q) {
    b.s[q] = batch.s0 + (q - 1) * kGridStep;
    D[q] = CompactParticleD(b.s[q]);
    b.out[q] = std::make_unique<Scans>(ScanTimes(), kRpm, kRamp, kRadii, kLeft, kRight);
    rows[q] = b.out[q]->rowPtr.data();
    ids[q - 1] = q;
  }
  Scans tmplScans = MakeScans();
  CLammIdeal tmpl;
  LoadTemplate(tmpl, tmplScans, Options());
  EXPECT_TRUE(LammLanesServe(tmpl));
  SolveLammLaneBatch(tmpl, ids, kLammLanes, b.s.data(), D.data(), nullptr, rows.data(),
                     tmplScans.radius.data(), kRadii, b.codes, &b.interrupted);
  return b;
}

TEST_P(LaneBatches, EverySpeciesMeetsItsConvergedSolutionAsWellAsAlone) {
  bStopRequest = 0;
  const Batch& batch = GetParam();
  const SolvedBatch solved = SolveBatch(batch);
  const std::vector<std::unique_ptr<Scans>>& out = solved.out;
  const std::vector<double>& s = solved.s;
  const int* codes = solved.codes;
  EXPECT_FALSE(solved.interrupted);
  const Options start;
  Options fine = lammtest::Refined(8);
  for (int q = 1; q <= kLammLanes; ++q) {
    EXPECT_EQ(codes[q - 1], 0);
    const Scans truth = SolveAlone(s[q], fine);
    const Scans alone = SolveAlone(s[q], start);
    const double batchError = MaxDifference(*out[q], truth), aloneError = MaxDifference(alone, truth);
    EXPECT_LE(batchError, 1e-3) << batch.name << " s = " << s[q];
    EXPECT_LE(batchError, aloneError + 1e-4) << batch.name << " s = " << s[q] << " alone " << aloneError;
    std::printf("%s s=%.3f batch %.2e alone %.2e\n", batch.name, s[q], batchError, aloneError);
  }
}

// The plateau beyond a bottom window is written only when something reads it (an output, the
// window taking rows in, a depletion test beyond it): every scan has the bits of the batch that
// writes it after every step.
TEST_P(LaneBatches, ThePlateauWrittenWhenReadGivesTheBitsOfEveryStepsPlateau) {
  bStopRequest = 0;
  const bool before = SetLammLanesPlateauDeferred(false);
  const SolvedBatch everyStep = SolveBatch(GetParam());
  SetLammLanesPlateauDeferred(true);
  const SolvedBatch whenRead = SolveBatch(GetParam());
  SetLammLanesPlateauDeferred(before);
  for (int q = 1; q <= kLammLanes; ++q) {
    EXPECT_EQ(whenRead.codes[q - 1], everyStep.codes[q - 1]);
    const Scans &a = *whenRead.out[q], &b = *everyStep.out[q];
    int differing = 0;
    for (int j = 1; j <= a.n; ++j)
      differing += std::memcmp(a.rows[j].data(), b.rows[j].data(), a.rows[j].size() * sizeof(float)) != 0;
    EXPECT_EQ(differing, 0) << GetParam().name << " s = " << whenRead.s[q];
  }
}

// A stop request raised before the batch ends it at its first step: it reports the interruption
// and leaves every scan of its species at 0 (no scan reached), and the species are not solved
// again one at a time.
TEST(LaneBatchStop, AStopRequestEndsTheBatchAndLeavesItsScansEmpty) {
  std::vector<std::unique_ptr<Scans>> out(kLammLanes + 1);
  std::vector<double> s(kLammLanes + 1), D(kLammLanes + 1);
  std::vector<float**> rows(kLammLanes + 1);
  int ids[kLammLanes], codes[kLammLanes];
  for (int q = 1; q <= kLammLanes; ++q) {
    s[q] = 4 + 0.1 * q;
    D[q] = CompactParticleD(s[q]);
    out[q] = std::make_unique<Scans>(ScanTimes(), kRpm, kRamp, kRadii, kLeft, kRight);
    for (auto& row : out[q]->rows) std::fill(row.begin(), row.end(), 7.0f);
    rows[q] = out[q]->rowPtr.data();
    ids[q - 1] = q;
  }
  Scans tmplScans = MakeScans();
  CLammIdeal tmpl;
  const Options start;
  LoadTemplate(tmpl, tmplScans, start);
  bStopRequest = 1;
  bool interrupted = false;
  SolveLammLaneBatch(tmpl, ids, kLammLanes, s.data(), D.data(), nullptr, rows.data(), tmplScans.radius.data(),
                     kRadii, codes, &interrupted);
  bStopRequest = 0;
  EXPECT_TRUE(interrupted);
  for (int q = 1; q <= kLammLanes; ++q) {
    EXPECT_EQ(codes[q - 1], 0);
    for (int j = 1; j <= out[q]->n; ++j)
      for (int i = 1; i <= kRadii; ++i) ASSERT_EQ(out[q]->rows[j][i], 0.0f) << q << " " << j << " " << i;
  }
}

const Batch kBatches[] = {{"slow", 0.5}, {"meniscusWindow", 3.4}, {"depleting", 8.4}, {"fastest", 14.78}};
INSTANTIATE_TEST_SUITE_P(Kernels, LaneBatches, ::testing::ValuesIn(kBatches),
                         [](const auto& info) { return std::string(info.param.name); });

// The two forms of the inner loops (AVX2 where the processor has it, and the baseline) give the
// same bits: neither fuses a product into a sum.
TEST(LaneKernels, BothInstructionSetsGiveTheSameBits) {
  const int n = 37;
  std::vector<double> mSub(n + 2), mDiag(n + 2), mSup(n + 2);
  std::vector<double> aSub((n + 2) * kLammLanes), aDiag((n + 2) * kLammLanes), aSup((n + 2) * kLammLanes),
      old((n + 2) * kLammLanes);
  for (int i = 1; i <= n; ++i) {
    mSub[i] = 0.01 * (1 + 0.1 * i);
    mDiag[i] = 0.04 * (1 + 0.1 * i);
    mSup[i] = 0.011 * (1 + 0.1 * i);
    for (int k = 0; k < kLammLanes; ++k) {
      aSub[i * kLammLanes + k] = 0.3 + 0.01 * k + 0.001 * i;
      aDiag[i * kLammLanes + k] = -0.7 - 0.02 * k;
      aSup[i * kLammLanes + k] = 0.35 - 0.01 * k;
      old[i * kLammLanes + k] = std::sin(0.3 * i + k);
    }
  }
  auto solve = [&](const LaneKernelTable& t) {
    std::vector<double> bS((n + 2) * kLammLanes), bD((n + 2) * kLammLanes), bU((n + 2) * kLammLanes),
        inv((n + 2) * kLammLanes), si((n + 2) * kLammLanes), gam((n + 2) * kLammLanes),
        out((n + 2) * kLammLanes);
    EXPECT_EQ(t.form(0.7, 1, n, mSub.data(), mDiag.data(), mSup.data(), 0.02, 0.03, aSub.data(), aDiag.data(),
                     aSup.data(), bS.data(), bD.data(), bU.data(), inv.data(), si.data(), gam.data()),
              0);
    t.solveStep(3, n, bS.data(), bD.data(), bU.data(), old.data(), inv.data(), si.data(), gam.data(),
                out.data(), nullptr, 0);
    return out;
  };
  EXPECT_EQ(solve(LaneKernels()), solve(LaneKernelsBaseline()));
}

// The substitutions solve the tridiagonal system: L x = B old, checked by multiplying back.
TEST(LaneKernels, TheStepSolvesItsSystem) {
  const int n = 23, first = 1;
  std::vector<double> mSub(n + 2, 0.1), mDiag(n + 2, 0.5), mSup(n + 2, 0.12);
  std::vector<double> aSub((n + 2) * kLammLanes), aDiag((n + 2) * kLammLanes), aSup((n + 2) * kLammLanes),
      old((n + 2) * kLammLanes);
  for (int i = 1; i <= n; ++i)
    for (int k = 0; k < kLammLanes; ++k) {
      aSub[i * kLammLanes + k] = 0.2 + 0.05 * k;
      aDiag[i * kLammLanes + k] = -0.6 + 0.01 * i;
      aSup[i * kLammLanes + k] = 0.25;
      old[i * kLammLanes + k] = 1 + std::cos(0.5 * i * (k + 1));
    }
  const double dt = 0.9, endSub = 0.07, endDiag = 0.3;
  const LaneKernelTable& t = LaneKernelsBaseline();
  std::vector<double> bS((n + 2) * kLammLanes), bD((n + 2) * kLammLanes), bU((n + 2) * kLammLanes),
      inv((n + 2) * kLammLanes), si((n + 2) * kLammLanes), gam((n + 2) * kLammLanes), x((n + 2) * kLammLanes);
  ASSERT_EQ(
      t.form(dt, 1, n, mSub.data(), mDiag.data(), mSup.data(), endSub, endDiag, aSub.data(), aDiag.data(),
             aSup.data(), bS.data(), bD.data(), bU.data(), inv.data(), si.data(), gam.data()),
      0);
  // From row 3 as well as from row 1: rows below first are taken as 0.
  t.solveStep(first, n, bS.data(), bD.data(), bU.data(), old.data(), inv.data(), si.data(), gam.data(),
              x.data(), nullptr, 0);
  for (int k = 0; k < kLammLanes; ++k)
    for (int i = 1; i <= n; ++i) {
      auto v = [&](const std::vector<double>& a, int row) {
        return row < 1 || row > n ? 0.0 : a[row * kLammLanes + k];
      };
      const double ms = i == 1 ? 0 : (i == n ? endSub : mSub[i]), md = i == n ? endDiag : mDiag[i];
      const double mu = i == n ? 0 : mSup[i];
      const double h = dt / 2;
      const double ls = ms - h * v(aSub, i), ld = md - h * v(aDiag, i), lu = mu - h * v(aSup, i);
      const double rs = ms + h * v(aSub, i), rd = md + h * v(aDiag, i), ru = mu + h * v(aSup, i);
      const double lhs = ls * v(x, i - 1) + ld * v(x, i) + (i < n ? lu * v(x, i + 1) : 0);
      const double rhs = rs * v(old, i - 1) + rd * v(old, i) + (i < n ? ru * v(old, i + 1) : 0);
      EXPECT_NEAR(lhs, rhs, 1e-12) << "lane " << k << " row " << i;
    }
}

}  // namespace lanes_test

namespace lanes_test {

// The step's checks in one pass give what the change test and the third difference give apart:
// the same bits of the error estimate and the same verdicts, on profiles with a boundary, a
// depleted region below each lane's window, lanes at rest and rows the third difference does not
// share with the change.
TEST(LaneKernels, TheOnePassCheckAgreesWithTheChangeAndTheThirdDifference) {
  const int n = 61;
  const std::size_t size = static_cast<std::size_t>(n + 2) * kLammLanes;
  std::vector<double> c(size), old(size), h1(size), h2(size);
  for (int i = 1; i <= n; ++i)
    for (int k = 0; k < kLammLanes; ++k) {
      const double x = 0.25 * (i - 20 - 2 * k);
      auto profile = [&](double shift) { return 0.5 * (1 + std::tanh(x - shift)) * (1 + 0.002 * i); };
      c[i * kLammLanes + k] = profile(0) + (i == 30 ? 1e-3 * k : 0);
      old[i * kLammLanes + k] = profile(0.3);
      h1[i * kLammLanes + k] = profile(0.55);
      h2[i * kLammLanes + k] = profile(0.75);
      if (i < 8 + k) c[i * kLammLanes + k] = old[i * kLammLanes + k] = 0;
    }
  // A value below the negative level in the last lane (counted only while it is not at rest).
  double& dip = c[40 * kLammLanes + kLammLanes - 1];
  const double undisturbed = dip;
  struct Case {
    int lo0, hi, thirdLo, thirdHi;
    double limit1, limit2, negativeLevel;
    bool lastLaneAtRest;
  };
  const Case cases[] = {
      {1, n, 1, n, 1.0, 1e300, 0, false},        // the whole grid, no quiet test
      {6, n - 3, 2, n - 6, 0.2, 0.05, 0, true},  // third rows below the change's and short of its top
      {9, n, 9, n, 1e-3, 1e-4, 0, false},        // limits every row exceeds
      {4, 40, 5, 3, 1.0, 0.5, 0, false},         // no third difference
      {1, n, 1, n, 1.0, 1e300, 1e-6, false},     // the test for negative values, none there
      {1, n, 1, n, 1.0, 1e300, 1e-6, true},      // one negative value, in a lane at rest
      {2, n, 1, n, 1.0, 1e300, 1e-6, false},     // one negative value, in a window: a shorter step
  };
  const double coef[6] = {1 / 0.5, 1 / 0.8, 1 / 1.1, 1 / 1.3, 1 / 1.9, 1 / 2.4};
  for (const LaneKernelTable* t : {&LaneKernels(), &LaneKernelsBaseline()}) {
    for (const Case& cs : cases) {
      dip = &cs - cases >= 5 ? -1e-3 : undisturbed;
      int lo[kLammLanes];
      double active[kLammLanes];
      for (int k = 0; k < kLammLanes; ++k) {
        lo[k] = cs.lo0 + k;
        active[k] = cs.lastLaneAtRest && k == kLammLanes - 1 ? 0.0 : 1.0;
      }
      bool negative = true, negativeApart = true;
      double third = -1;
      double cmax[kLammLanes], cmin[kLammLanes];
      EXPECT_EQ(t->rowStats(1, cs.hi, lo, c.data(), active, cmax, cmin),
                t->withinBound(1, cs.hi, c.data(), active));
      const int fused = t->checkStep(lo, cs.hi, c.data(), old.data(), h1.data(), h2.data(), cmax, cmin, 1.0,
                                     cs.negativeLevel, active, cs.limit1, cs.limit2, cs.thirdLo, cs.thirdHi,
                                     coef, &third, &negative);
      int apart = t->changeAbove(lo, cs.hi, c.data(), old.data(), 1.0, cs.negativeLevel, active, cs.limit1,
                                 cs.limit2, &negativeApart);
      if (cs.limit2 >= 1e300) apart &= 1;
      const double thirdApart =
          cs.thirdLo <= cs.thirdHi
              ? t->thirdDifference(cs.thirdLo, cs.thirdHi, c.data(), old.data(), h1.data(), h2.data(),
                                   coef[0], coef[1], coef[2], coef[3], coef[4], coef[5], active)
              : 0.0;
      EXPECT_EQ(fused, apart) << cs.lo0 << " " << cs.hi;
      EXPECT_EQ(negative, negativeApart);
      EXPECT_EQ(negative, &cs - cases == 6);
      if (negative) continue;  // the step is retried: its error estimate is never read
      EXPECT_EQ(third, thirdApart) << cs.lo0 << " " << cs.hi;
      if (cs.thirdLo <= cs.thirdHi) {
        EXPECT_GT(third, 0);
      }
    }
  }
}

// The statistics of a step (largest and smallest value of each lane's window, values beyond the
// bound) taken by the substitution over the rows it leaves final, with the rows below it added
// after, are those of the whole solved profile: for lower edges anywhere in the grid, with a value
// that is not a number in one lane.
TEST(LaneKernels, TheSolveTakesTheStatisticsOfTheRowsItLeavesFinal) {
  const int n = 45, first = 2;
  const std::size_t size = static_cast<std::size_t>(n + 2) * kLammLanes;
  std::vector<double> mSub(n + 2, 0.1), mDiag(n + 2, 0.5), mSup(n + 2, 0.12);
  std::vector<double> aSub(size), aDiag(size), aSup(size), old(size);
  for (int i = 1; i <= n; ++i)
    for (int k = 0; k < kLammLanes; ++k) {
      aSub[i * kLammLanes + k] = 0.2 + 0.05 * k;
      aDiag[i * kLammLanes + k] = -0.6 + 0.01 * i;
      aSup[i * kLammLanes + k] = 0.25;
      old[i * kLammLanes + k] = std::sin(0.4 * i + k) * (1 + 0.1 * i);
    }
  for (const LaneKernelTable* t : {&LaneKernels(), &LaneKernelsBaseline()}) {
    std::vector<double> bS(size), bD(size), bU(size), inv(size), si(size), gam(size), out(size);
    ASSERT_EQ(t->form(0.8, 1, n, mSub.data(), mDiag.data(), mSup.data(), 0.07, 0.3, aSub.data(), aDiag.data(),
                      aSup.data(), bS.data(), bD.data(), bU.data(), inv.data(), si.data(), gam.data()),
              0);
    for (int edge : {1, 3, 9, 20, n - 5, n, n + 3})
      for (bool notANumber : {false, true}) {
        int lo[kLammLanes];
        for (int k = 0; k < kLammLanes; ++k) lo[k] = std::max(1, edge - 2 * k);
        const int statFrom = *std::max_element(lo, lo + kLammLanes) + 4;
        std::vector<double> in = old;
        if (notANumber) in[30 * kLammLanes + 1] = std::nan("");
        LaneRowStats stats;
        t->solveStep(first, n, bS.data(), bD.data(), bU.data(), in.data(), inv.data(), si.data(), gam.data(),
                     out.data(), &stats, statFrom);
        EXPECT_GE(stats.from, std::min(statFrom, n + 1));
        t->rowStatsInto(first, stats.from - 1, n, lo, out.data(), &stats);
        double cmax[kLammLanes], cmin[kLammLanes], active[kLammLanes];
        std::fill(active, active + kLammLanes, 1.0);
        const bool within = t->rowStats(first, n, lo, out.data(), active, cmax, cmin);
        bool anyBeyond = false;
        for (int k = 0; k < kLammLanes; ++k) {
          EXPECT_EQ(stats.max[k], cmax[k]) << edge << " lane " << k;
          EXPECT_EQ(stats.min[k], cmin[k]) << edge << " lane " << k;
          anyBeyond = anyBeyond || stats.beyond[k] != 0;
        }
        EXPECT_EQ(anyBeyond, !within);
        EXPECT_EQ(within, !notANumber);
      }
  }
}

}  // namespace lanes_test
