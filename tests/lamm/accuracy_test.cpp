// Accuracy of single-species solutions at the program's start values of the Lamm options and at
// the documented fine setting, for both engines.  The truth is twofold:
//   - the same solver (static grid) with 16 times the points per sigma and grid limits, which also
//     makes its steps 16 times shorter; that it has converged is checked by comparing it with the
//     solution at half its resolution (second order: the reference is then three times closer);
//   - analytic limits: the plateau diluted as c0 exp(-2 s omega^2 t), the boundary at
//     m exp(s omega^2 t) by the second moment, and the amount of solute.
// The cases span 0.5 to 100 S with the diffusion coefficients of compact particles (f/f0 1.5),
// at 50000 rpm (20000 for 60 and 100 S), one with a 250 s acceleration from rest, in a 6.0-7.2 cm
// column with the fit limits 0.02 cm inside the meniscus and 0.05 cm inside the bottom, scanned
// every 300 s for three hours or until the boundary has passed the right fit limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/lamm_options.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lamm/single_species.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

using lammtest::CompactParticleD;
using lammtest::kPi;
using lammtest::Omega2;
using lammtest::Options;
using lammtest::Refined;
using lammtest::Scans;
using lammtest::Solution;
using lammtest::StartValues;

constexpr double kM = lammtest::kColumnM, kB = lammtest::kColumnB;
constexpr double kLeft = kM + 0.02, kRight = kB - 0.05;
constexpr lammtest::FitLimits kFit{kLeft, kRight};
constexpr int kRadii = lammtest::kColumnRadii;

struct Case {
  const char* name;
  double s, rpm, ramp;  // S, rpm, s of acceleration from rest (0: at speed from the start)
};

const Case kCases[] = {{"s0_5", 0.5, 50000, 0},    {"s1", 1, 50000, 0},   {"s4_3", 4.3, 50000, 0},
                       {"s7_ramp", 7, 50000, 250}, {"s20", 20, 50000, 0}, {"s60", 60, 20000, 0},
                       {"s100", 100, 20000, 0}};

// s omega^2 t of a scan: the header's omega^2 t, which accounts for the acceleration.
double Sedimentation(const Case& c, const ScanHeader& h) { return c.s * 1e-13 * h.dW2t; }

std::vector<double> ScanTimes(const Case& c) {
  // omega^2 t = omega^2 (t - 2 ta/3) after a linear ramp of ta seconds.
  const double past = std::log(kRight / kM) / (Omega2(c.rpm) * c.s * 1e-13) + 2 * c.ramp / 3;
  std::vector<double> times;
  for (double t = 300; t <= 10800; t += 300) {
    times.push_back(t);
    if (t > past) break;
  }
  return times;
}

Options FineSetting(bool movingHat) {
  Options o = StartValues(movingHat);
  o.CLxMaxDcPerC = kFinePointsPerSigma;
  o.CLnMaxGrid = kFineGridUpperLimit;
  return o;
}

Solution Solve(const Case& c, const Options& o) {
  return lammtest::SolveSpecies(ScanTimes(c), c.rpm, c.ramp, c.s, CompactParticleD(c.s), kFit, o, c.name);
}

double MaxError(const Solution& a, const Solution& b) { return lammtest::MaxError(a, b, kFit); }

class SingleSpecies : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { bStopRequest = 0; }
  testkit::ScriptedDialogHost host;
};

// The reference against the physics: where the boundary has left a plateau between itself and the
// bottom (six diffusion widths from both), the plateau is c0 exp(-2 s omega^2 t) and the second
// moment of the boundary lies at m exp(s omega^2 t).  Both hold exactly for the Lamm equation; the
// tolerances are those of the reference (1e-5) and of the trapezoidal moment on 0.002 cm (1e-4 cm).
void CheckAnalyticLimits(const Case& c, const Solution& ref) {
  const double D = CompactParticleD(c.s);
  int plateaus = 0;
  for (int j = 1; j <= ref.scans.n; ++j) {
    const ScanHeader& h = ref.scans.headers[j];
    const double F = Sedimentation(c, h), width = std::sqrt(2 * D * h.dTime);
    const double boundary = kM * std::exp(F), plateauAt = 0.5 * (boundary + kRight);
    if (plateauAt - boundary < 6 * width || kB - plateauAt < 6 * width) continue;
    const std::vector<float>& r = ref.scans.radius;
    const std::vector<float>& row = ref.scans.rows[j];
    int p = 1;
    while (r[p] < plateauAt) ++p;
    EXPECT_NEAR(row[p], std::exp(-2 * F), 1e-5) << c.name << " scan " << j;
    double integral = 0;
    for (int i = 2; i <= p; ++i)
      integral += 0.5 * (row[i] * r[i] + row[i - 1] * r[i - 1]) * (r[i] - r[i - 1]);
    EXPECT_NEAR(std::sqrt(r[p] * r[p] - 2 * integral / row[p]), boundary, 1e-4) << c.name << " scan " << j;
    ++plateaus;
  }
  EXPECT_GT(plateaus, 0) << c.name;
}

TEST_P(SingleSpecies, StartValuesWithin1e3AndFineSettingWithin1e4OfTheConvergedSolution) {
  const Case& c = GetParam();
  // The solutions of one case are independent objects: they run side by side.
  auto solve = [&c](Options o) { return std::async(std::launch::async, Solve, std::cref(c), o); };
  auto reference = solve(Refined(16)), half = solve(Refined(8));
  auto standardStatic = solve(StartValues(false)), fineStatic = solve(FineSetting(false));
  auto standardHat = solve(StartValues(true)), fineHat = solve(FineSetting(true));

  const Solution ref = reference.get();
  // Converged: the solution at half the resolution is within 4e-5, so the reference is within
  // about 1.3e-5, a tenth of the finest tolerance below.
  EXPECT_LT(MaxError(half.get(), ref), 4e-5) << c.name;
  CheckAnalyticLimits(c, ref);

  const struct {
    const char* what;
    std::future<Solution>* run;
    double tolerance;
  } checks[] = {{"static grid, start values", &standardStatic, 1e-3},
                {"moving hat, start values", &standardHat, 1e-3},
                {"static grid, fine setting", &fineStatic, 1e-4},
                {"moving hat, fine setting", &fineHat, 1e-4}};
  for (const auto& check : checks) {
    const Solution sol = check.run->get();
    EXPECT_LT(MaxError(sol, ref), check.tolerance) << c.name << ", " << check.what;
    EXPECT_GE(sol.lowest, -1e-9) << c.name << ", " << check.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleSpecies, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// The grid follows the features the scans see, not the fit limits: a left limit at m + 0.05
// instead of m + 0.02 gives the same solution.
TEST_F(SingleSpecies, LeftFitLimitLeavesTheSolutionAlone) {
  for (const Case& c : {kCases[1], kCases[2]})
    for (const bool movingHat : {false, true}) {
      Solution a = Solve(c, StartValues(movingHat));
      Solution b{Scans(ScanTimes(c), c.rpm, c.ramp, kRadii, kM, kB)};
      CLammIdeal L;
      lammtest::Load(L, b.scans, c.s, CompactParticleD(c.s), kM, kB, 1.0, StartValues(movingHat));
      L.LoadSpeciesAndGeometry(c.s, CompactParticleD(c.s), kM, kB, 1.0, static_cast<float>(kM + 0.05),
                               static_cast<float>(kRight));
      ASSERT_EQ(L.Solve(), 0);
      EXPECT_EQ(L.CLnGrid, a.grid) << c.name;
      for (int j = 1; j <= a.scans.n; ++j)
        EXPECT_EQ(a.scans.rows[j], b.scans.rows[j]) << c.name << " scan " << j;
    }
}

// Sedimentation equilibrium in a short column: 2 S, 8e-7 cm^2/s at 15000 rpm between 6.9 and
// 7.2 cm, sigma (b^2 - m^2) = 1.3, relaxation time about three hours.  Scans at 1, 10 and 100
// hours: the last one is at equilibrium, c = c0 sigma (b^2 - m^2) exp(sigma r^2) /
// (exp(sigma b^2) - exp(sigma m^2)) with sigma = s omega^2/(2D).  A run that stops early must have
// come within 1e-5 (relative) of it; the scan after the stop gets the final profile.
TEST_F(SingleSpecies, LastScanOfALongRunIsAtEquilibrium) {
  const double s = 2, D = 8e-7, rpm = 15000, m = 6.9, b = 7.2;
  const double sigma = Omega2(rpm) * s * 1e-13 / (2 * D);
  for (const bool movingHat : {false, true}) {
    Scans scans({3600, 36000, 360000}, rpm, 0, 301, m, b);
    CLammIdeal L;
    lammtest::Load(L, scans, s, D, m, b, 1.0, StartValues(movingHat));
    L.LoadSpeciesAndGeometry(s, D, m, b, 1.0, static_cast<float>(m + 0.02), static_cast<float>(b - 0.05));
    ASSERT_EQ(L.Solve(), 0);
    if (!movingHat) {
      EXPECT_TRUE(L.CLbStoppedAtEquilibrium);  // long before the last scan, to save steps
      EXPECT_LT(L.CLxT, 360000);
    }
    for (int i = 1; i <= scans.points; ++i) {
      const double r = scans.radius[i];
      if (r < m + 0.02 - 1e-6 || r > b - 0.05 + 1e-6) continue;
      const double eq = sigma * (b * b - m * m) * std::exp(sigma * r * r) /
                        (std::exp(sigma * b * b) - std::exp(sigma * m * m));
      EXPECT_NEAR(scans.rows[3][i], eq, 1e-4) << (movingHat ? "moving hat" : "static grid") << " at " << r;
    }
  }
}

// A run that stops because the boundary has passed the right fit limit: the scans it did not reach
// get the final profile, in which nothing is left in the fit range, not a copy of the last scan it
// reached, in which the boundary may still have been there.
TEST_F(SingleSpecies, ScansAfterDepletionHoldTheDepletedProfile) {
  const Case& c = kCases[4];  // 20 S at 50000 rpm passes 7.15 cm after about 3200 s
  std::vector<double> times;
  for (double t = 300; t <= 10800; t += 300) times.push_back(t);
  Solution sol{Scans(times, c.rpm, c.ramp, kRadii, kM, kB)};
  CLammIdeal L;
  lammtest::Load(L, sol.scans, c.s, CompactParticleD(c.s), kM, kB, 1.0, StartValues(false));
  L.LoadSpeciesAndGeometry(c.s, CompactParticleD(c.s), kM, kB, 1.0, static_cast<float>(kLeft),
                           static_cast<float>(kRight));
  ASSERT_EQ(L.Solve(), 0);
  ASSERT_TRUE(L.CLbStoppedEarly);
  ASSERT_FALSE(L.CLbStoppedAtEquilibrium);
  int after = 0;
  for (int j = 1; j <= sol.scans.n; ++j) {
    if (sol.scans.headers[j].dTime <= L.CLxT) continue;
    ++after;
    for (int i = 1; i <= sol.scans.points; ++i) {
      if (sol.scans.radius[i] < kLeft || sol.scans.radius[i] > kRight) continue;
      ASSERT_LT(sol.scans.rows[j][i], 2e-4) << "scan " << j << " at " << sol.scans.radius[i];
    }
  }
  EXPECT_GT(after, 20);
}

// The start of a run, where the meniscus depletes at once: Crank-Nicolson steps alone leave the
// sharp front oscillating from node to node.  4.3 S with 6.1e-7 cm^2/s at 50000 rpm on fixed
// uniform grids of 500 to 2000 points, the scans on the nodes: every profile rises from the
// meniscus to the plateau and on into the pile-up without a dip (the Lamm equation keeps a
// uniform loading's profile monotone), nothing is negative, and near the meniscus the error
// against the converged solution shrinks as the grid is refined at the same step control.
TEST_F(SingleSpecies, StartOfARunIsDampedAndConvergesWithTheGrid) {
  const Case c{"s4_3", 4.3, 50000, 0};
  const double D = 6.1e-7;
  const std::vector<double> times = {300, 600, 1200, 2400};
  auto solve = [&](int grid, const Options& o) {
    Scans scans(times, c.rpm, 0, grid, kM, kB);
    CLammIdeal L;
    lammtest::Load(L, scans, c.s, D, kM, kB, 1.0, o);
    EXPECT_EQ(L.Solve(), 0);
    return scans;
  };
  Options refined = Refined(16);
  refined.CLbRampOmega = false;
  // The reference on radii every 0.0002 cm, linearly interpolated to those of a grid (to 2e-5).
  constexpr int kFine = 6001;
  const Scans reference = solve(kFine, refined);
  auto referenceAt = [&](int j, double r) {
    const int k = std::clamp(static_cast<int>((r - kM) / 0.0002), 0, kFine - 2) + 1;
    const double f = (r - reference.radius[k]) / (reference.radius[k + 1] - reference.radius[k]);
    return (1 - f) * reference.rows[j][k] + f * reference.rows[j][k + 1];
  };
  // A fixed step of 10 s: each step far beyond the time scale of the front; only the damping keeps
  // the start from ringing.
  for (const int grid : {500, 2000}) {
    Options o = lammtest::FixedGrid(false, grid);
    o.CLbRampOmega = false;
    o.CLbFixedDt = true;
    o.CLxFixedDt = 10;
    const Scans scans = solve(grid, o);
    for (int j = 1; j <= scans.n; ++j)
      for (int i = 2; i <= scans.points; ++i) {
        ASSERT_GE(scans.rows[j][i], scans.rows[j][i - 1] - 1e-6) << "fixed step, " << grid << " scan " << j;
        ASSERT_GE(scans.rows[j][i], -1e-9) << "fixed step, " << grid << " scan " << j;
      }
  }
  for (const bool movingHat : {false, true}) {
    double previous = 1;
    for (const int grid : {500, 1000, 2000}) {
      Options o = lammtest::FixedGrid(movingHat, grid);
      o.CLbRampOmega = false;
      const Scans scans = solve(grid, o);
      double error = 0;
      for (int j = 1; j <= scans.n; ++j) {
        for (int i = 2; i <= scans.points; ++i) {
          ASSERT_GE(scans.rows[j][i], scans.rows[j][i - 1] - 1e-6)
              << (movingHat ? "moving hat " : "static grid ") << grid << " scan " << j << " at "
              << scans.radius[i];
          ASSERT_GE(scans.rows[j][i], -1e-9);
        }
        for (int i = 1; i <= scans.points && scans.radius[i] <= kM + 0.1; ++i)
          error = std::max(error, std::fabs(scans.rows[j][i] - referenceAt(j, scans.radius[i])));
      }
      EXPECT_LT(error, previous) << (movingHat ? "moving hat " : "static grid ") << grid;
      previous = error;
    }
  }
}

// A band of 0.02 cm at the meniscus starts as a step on both sides: the step control must not be
// driven to nothing by the sharp start (nor by the correction of the first ten seconds, which moves
// tiny values to their neighbours), so the run ends on its own grid and keeps its amount, about
// pi/90 * 1.2 cm * ((m + 0.02)^2 - m^2)/2 (to the 2 % that the grid gives the band's edge).
TEST_F(SingleSpecies, BandLoadedRunKeepsItsGridAndAmount) {
  std::vector<double> times;
  for (int j = 1; j <= 20; ++j) times.push_back(300.0 * j);
  for (const bool movingHat : {false, true}) {
    Scans scans(times, 50000, 0, kRadii, kM, kB);
    CLammIdeal L;
    lammtest::Load(L, scans, 5, 5e-7, kM, kB, 1.0, StartValues(movingHat));
    L.LoadSpeciesAndGeometry(5, 5e-7, kM, kB, 1.0, static_cast<float>(kLeft), static_cast<float>(kRight));
    L.LoadBandLoading(true, 0.02f, false);
    L.CLbTrackTotalAmount = 1;
    ASSERT_EQ(L.Solve(), 0);
    EXPECT_EQ(L.CLnGrid, 1000) << (movingHat ? "moving hat" : "static grid");  // the requested size
    const double band = 1.2 * kPi / 90 * ((kM + 0.02) * (kM + 0.02) - kM * kM) / 2;
    EXPECT_NEAR(L.CLxTotalAmount, band, 0.02 * band) << (movingHat ? "moving hat" : "static grid");
  }
}

}  // namespace

namespace {

// A slowly sedimenting species on the moving hat (2 S, D 8e-7 cm^2/s, 15 000 rpm, 6.9-7.2 cm): its
// grid period is many minutes long and its start phase lasts until the steps have grown to it, so
// a scan may fall inside a long start step.  Each scan must still show the profile at its own time.
// Truth: the static grid at four times the start-up fineness (converged to about 1e-5 here).  A
// profile taken 150 s late is off by about 5e-3 of the loading; the tolerances are those of the
// start values (1e-3) and of the fine setting (1e-4).
lammtest::Solution SolveShortColumn(const std::vector<double>& times, const lammtest::Options& o,
                                    double ramp = 0) {
  constexpr double m = 6.9, b = 7.2;
  lammtest::Solution sol{lammtest::Scans(times, 15000, ramp, 151, m, b)};
  CLammIdeal L;
  L.CLbInWorkerThread = true;
  lammtest::Load(L, sol.scans, 2.0, 8e-7, m, b, 1.0, o);
  L.LoadSpeciesAndGeometry(2.0, 8e-7, m, b, 1.0, static_cast<float>(m + 0.02), static_cast<float>(b - 0.05));
  EXPECT_EQ(L.Solve(), 0);
  return sol;
}

std::vector<double> EverySoOften(double first, double interval, double last) {
  std::vector<double> times;
  for (double t = first; t <= last; t += interval) times.push_back(t);
  return times;
}

TEST(MovingHatScans, EachScanShowsTheProfileAtItsOwnTime) {
  const lammtest::Options start = lammtest::StartValues(true);
  lammtest::Options fine = start;
  fine.CLxMaxDcPerC = kFinePointsPerSigma;
  fine.CLnMaxGrid = kFineGridUpperLimit;
  const struct {
    const char* what;
    std::vector<double> times;
    const lammtest::Options* options;
    double tolerance;
    double ramp = 0;  // s of acceleration from rest
  } cases[] = {
      {"four scans to 1.5 h", {900, 1800, 3600, 5400}, &start, 1e-3},
      {"one scan at 3600 s, fine setting", {3600}, &fine, 1e-4},
      {"every 553 s from 844 s", EverySoOften(844, 553, 18000), &start, 1e-3},
      {"every 313 s from 342 s", EverySoOften(342, 313, 18000), &start, 1e-3},
      // A scan early in the start phase: the steps after it go on growing from the start step
      // (one jump to the period's end left the young meniscus region 1.6e-3 off at the next scan).
      {"every 300 s from 104 s after a 60 s ramp", EverySoOften(104, 300, 3600), &start, 1e-3, 60},
  };
  for (const auto& c : cases) {
    const lammtest::Solution sol = SolveShortColumn(c.times, *c.options, c.ramp);
    const lammtest::Solution ref = SolveShortColumn(c.times, lammtest::Refined(4), c.ramp);
    const double err = lammtest::MaxError(sol, ref, {6.92, 7.15});
    std::printf("moving hat, slow species, %s: %.2e\n", c.what, err);
    EXPECT_LT(err, c.tolerance) << c.what;
  }
}

}  // namespace

namespace {

// A large species at the highest speed on the moving hat (100 S, D of a compact particle, about
// 1.1e-7 cm^2/s, 60 000 rpm): the depleted layer at the meniscus is a few 1e-5 cm thin, so the
// first steps leave a negative value there and are shortened.  A shortened step must advance the
// time by the length its profile was computed with; a profile half a period ahead, period after
// period, puts the boundary at the first scan (300 s) about 4e-3 of the loading off.  Truth: the static
// grid at twice the start-up fineness, within 2e-4 of the converged solution here (four and eight
// times agree to 1e-5 but cost seconds): enough to tell 7e-3 from the 1e-3 of the start values.
TEST(MovingHatScans, ShortenedStepsKeepTheProfileAtItsOwnTime) {
  testkit::ScriptedDialogHost host;
  bStopRequest = 0;
  const double s = 100, D = CompactParticleD(s);
  const std::vector<double> times = {300};
  const Solution hat = lammtest::SolveSpecies(times, 60000, 0, s, D, kFit, StartValues(true), "moving hat");
  const Solution ref = lammtest::SolveSpecies(times, 60000, 0, s, D, kFit, Refined(2), "reference");
  const double err = MaxError(hat, ref);
  std::printf("moving hat, 100 S at 60 000 rpm: %d points, %.2e\n", hat.grid, err);
  EXPECT_LT(err, 1e-3);
  EXPECT_GE(hat.lowest, -1e-9);
}

}  // namespace
