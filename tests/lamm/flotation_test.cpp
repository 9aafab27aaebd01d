// Floating species (s < 0): the boundary starts at the bottom and moves toward the meniscus, where
// the solute piles up (a floating species keeps its pile-up; the back-diffusion shut-off serves
// sedimentation only).  The cases mirror the sedimentation accuracy cases of accuracy_test.cpp:
// -1 to -100 S with the diffusion coefficients of compact particles at 50000 rpm (20000 for
// -100 S), one with a 250 s acceleration from rest, and a large, slowly diffusing particle at
// 30000 rpm whose pile-up grows to hundreds of times the loading; the fit limits lie 0.05 cm
// inside the meniscus and 0.02 cm inside the bottom (the mirror of those of sedimentation); the
// scans come every 300 s for three hours or until the boundary has passed the left fit limit.
// Every species is given with the vbar of a protein, as a c(s) grid with negative values gives it.
// The truth:
//   - the same solver (static grid) with 8 times the points per sigma and grid limits; that it has
//     converged is checked against the solution at half its resolution;
//   - analytic limits: between the boundary and the pile-up the plateau is concentrated as
//     c0 exp(-2 s omega^2 t), and the second moment taken from the bottom puts the boundary at
//     b exp(s omega^2 t);
//   - the amount of solute;
//   - at equilibrium the closed form, which for s < 0 is the sedimentation equilibrium of |s|
//     mirrored in r^2 (c(r) for -s equals c(sqrt(m^2 + b^2 - r^2)) for s): the same solver's
//     sedimentation result must mirror it too.

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lamm/single_species.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

using lammtest::CompactParticleD;
using lammtest::FitLimits;
using lammtest::Omega2;
using lammtest::Options;
using lammtest::Solution;

constexpr double kM = lammtest::kColumnM, kB = lammtest::kColumnB;
constexpr FitLimits kFit{kM + 0.05, kB - 0.02};

struct Case {
  const char* name;
  double s, D, rpm, ramp;  // S; cm^2/s (0: a compact particle); rpm; s of acceleration from rest
  // The moving grid keeps the amount to this part: its whole-period steps average the mass entries
  // of the end elements, and the steep pile-up at the meniscus (outside the fit limits) makes that
  // cost more the faster the species floats.
  double hatAmount;
};

const Case kCases[] = {
    {"minus1", -1, 0, 50000, 0, 1e-5},        {"minus4_3", -4.3, 0, 50000, 0, 1e-3},
    {"minus7_ramp", -7, 0, 50000, 250, 2e-3}, {"minus20", -20, 0, 50000, 0, 2e-2},
    {"minus100", -100, 0, 20000, 0, 5e-2},    {"minus50_slow_diffusion", -50, 1e-7, 30000, 0, 5e-2}};

double DiffusionOf(const Case& c) { return c.D > 0 ? c.D : CompactParticleD(c.s); }

std::vector<double> ScanTimes(const Case& c) {
  // omega^2 t = omega^2 (t - 2 ta/3) after a linear ramp of ta seconds.
  const double past = std::log(kB / kFit.left) / (Omega2(c.rpm) * -c.s * 1e-13) + 2 * c.ramp / 3;
  std::vector<double> times;
  for (double t = 300; t <= 10800; t += 300) {
    times.push_back(t);
    if (t > past) break;
  }
  return times;
}

Solution Solve(const Case& c, const Options& o) {
  return lammtest::SolveSpecies(ScanTimes(c), c.rpm, c.ramp, c.s, DiffusionOf(c), kFit, o, c.name);
}

// Where the boundary has left a plateau between itself and the pile-up (six diffusion widths from
// the boundary, and from the meniscus six widths or, once the pile-up is steeper than that, thirty
// of its equilibrium lengths),
// the plateau is c0 exp(-2 s omega^2 t) and the second moment from the bottom lies at
// b exp(s omega^2 t).  Both hold exactly for the Lamm equation; the tolerances are those of the
// reference (1e-5, relative) and of the trapezoidal moment on 0.002 cm (1e-4 cm).
void CheckAnalyticLimits(const Case& c, const Solution& ref) {
  const double D = DiffusionOf(c), pileUp = D / (Omega2(c.rpm) * -c.s * 1e-13 * kM);
  int plateaus = 0;
  for (int j = 1; j <= ref.scans.n; ++j) {
    const ScanHeader& h = ref.scans.headers[j];
    const double F = c.s * 1e-13 * h.dW2t, width = std::sqrt(2 * D * h.dTime);
    const double boundary = kB * std::exp(F), plateauAt = 0.5 * (kFit.left + boundary);
    const double pileUpReach = std::max(6 * width, pileUp < width ? 30 * pileUp : 0.0);
    if (boundary - plateauAt < 6 * width || plateauAt - kM < pileUpReach) continue;
    const std::vector<float>& r = ref.scans.radius;
    const std::vector<float>& row = ref.scans.rows[j];
    int p = 1;
    while (r[p] < plateauAt) ++p;
    EXPECT_NEAR(row[p], std::exp(-2 * F), 1e-5 * std::exp(-2 * F)) << c.name << " scan " << j;
    double integral = 0;
    for (int i = p + 1; i <= ref.scans.points; ++i)
      integral += 0.5 * (row[i] * r[i] + row[i - 1] * r[i - 1]) * (r[i] - r[i - 1]);
    EXPECT_NEAR(std::sqrt(r[p] * r[p] + 2 * integral / row[p]), boundary, 1e-4) << c.name << " scan " << j;
    ++plateaus;
  }
  EXPECT_GT(plateaus, 0) << c.name;
}

class Flotation : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { bStopRequest = 0; }
  testkit::ScriptedDialogHost host;
};

TEST_P(Flotation, BothEnginesWithin1e3OfTheConvergedSolutionNeverNegativeAndKeepTheAmount) {
  const Case& c = GetParam();
  // The solutions of one case are independent objects: they run side by side.
  auto solve = [&c](Options o) { return std::async(std::launch::async, Solve, std::cref(c), o); };
  auto reference = solve(lammtest::Refined(8)), half = solve(lammtest::Refined(4));
  auto staticGrid = solve(lammtest::StartValues(false)), movingHat = solve(lammtest::StartValues(true));

  const Solution ref = reference.get();
  // Converged: the solution at half the resolution is within 5e-5, so the reference is within
  // about 2e-5, a fiftieth of the tolerance below.
  EXPECT_LT(lammtest::MaxError(half.get(), ref, kFit), 5e-5) << c.name;
  CheckAnalyticLimits(c, ref);
  EXPECT_NEAR(ref.amount, ref.initialAmount, 1e-9 * ref.initialAmount) << c.name << ", reference";

  const struct {
    const char* what;
    std::future<Solution>* run;
    double amount;
  } checks[] = {{"static grid", &staticGrid, 1e-9}, {"moving hat", &movingHat, c.hatAmount}};
  for (const auto& check : checks) {
    const Solution sol = check.run->get();
    EXPECT_LT(lammtest::MaxError(sol, ref, kFit), 1e-3) << c.name << ", " << check.what;
    EXPECT_GE(sol.lowest, -1e-9) << c.name << ", " << check.what;
    EXPECT_NEAR(sol.amount, sol.initialAmount, check.amount * sol.initialAmount)
        << c.name << ", " << check.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Flotation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// A floating species given with the vbar of a protein (buoyancy and s of opposite signs) is sized
// as the particle that sediments with |s|: its f/f0 is that particle's, not 0, which would leave
// it on the requested grid instead of the automatic one.  With a vbar that floats it (buoyancy
// of the sign of s) the ratio is that of the particle itself.
TEST_F(Flotation, FrictionalRatioIsThatOfTheParticleMovingWithTheSameSpeed) {
  for (const double s : {4.3, 50.0}) {
    const double D = CompactParticleD(s);
    lammtest::Scans scans({600, 1200}, 50000, 0, 101, kM, kB);
    CLammIdeal sinking, floating, buoyant;
    lammtest::Load(sinking, scans, s, D, kM, kB, 1.0);
    lammtest::Load(floating, scans, -s, D, kM, kB, 1.0);
    Options lipid;
    lipid.vbar = 1.2;
    lammtest::Load(buoyant, scans, -s, D, kM, kB, 1.0, lipid);
    EXPECT_GT(sinking.CLxFrictionalRatio, 1) << s;
    EXPECT_EQ(floating.CLxFrictionalRatio, sinking.CLxFrictionalRatio) << s;
    EXPECT_GT(buoyant.CLxFrictionalRatio, 0.5) << s;
  }
}

// Flotation equilibrium in a short column: -2 S, 8e-7 cm^2/s at 15000 rpm between 6.9 and 7.2 cm
// (sigma (b^2 - m^2) = -1.3, relaxation time about three hours), scanned at 1, 10 and 100 hours:
// the last scan is at equilibrium, c = c0 sigma (b^2 - m^2) exp(sigma r^2) /
// (exp(sigma b^2) - exp(sigma m^2)) with sigma = s omega^2/(2D) < 0, and it mirrors the last scan
// of the same species sedimenting (+2 S) in r^2.
TEST_F(Flotation, LastScanOfALongRunIsAtEquilibriumAndMirrorsSedimentation) {
  const double s = -2, D = 8e-7, rpm = 15000, m = 6.9, b = 7.2;
  const double sigma = Omega2(rpm) * s * 1e-13 / (2 * D);
  for (const bool movingHat : {false, true}) {
    const char* engine = movingHat ? "moving hat" : "static grid";
    auto solve = [&](double sign, double left, double right, bool* atEquilibrium) {
      lammtest::Scans scans({3600, 36000, 360000}, rpm, 0, 301, m, b);
      CLammIdeal L;
      lammtest::Load(L, scans, sign * s, D, m, b, 1.0, lammtest::StartValues(movingHat));
      L.LoadSpeciesAndGeometry(sign * s, D, m, b, 1.0, static_cast<float>(left), static_cast<float>(right));
      EXPECT_EQ(L.Solve(), 0) << engine;
      *atEquilibrium = L.CLbStoppedAtEquilibrium;
      return scans;
    };
    bool floatingStopped = false, sinkingStopped = false;
    const lammtest::Scans floating = solve(1, m + 0.05, b - 0.02, &floatingStopped);
    const lammtest::Scans sinking = solve(-1, m + 0.02, b - 0.05, &sinkingStopped);
    if (!movingHat) {
      EXPECT_TRUE(floatingStopped);  // long before the last scan, to save steps
    }
    const double step = (b - m) / (sinking.points - 1);
    for (int i = 1; i <= floating.points; ++i) {
      const double r = floating.radius[i];
      if (r < m + 0.05 - 1e-6 || r > b - 0.02 + 1e-6) continue;
      const double eq = sigma * (b * b - m * m) * std::exp(sigma * r * r) /
                        (std::exp(sigma * b * b) - std::exp(sigma * m * m));
      EXPECT_NEAR(floating.rows[3][i], eq, 1e-4) << engine << " at " << r;
      // The sedimentation scan at the mirrored radius, linearly between its radii (to 1e-5 here).
      const double mirrored = std::sqrt(m * m + b * b - r * r);
      const int k = std::min(static_cast<int>((mirrored - m) / step) + 1, sinking.points - 1);
      const double f = (mirrored - sinking.radius[k]) / (sinking.radius[k + 1] - sinking.radius[k]);
      const double sedimented = (1 - f) * sinking.rows[3][k] + f * sinking.rows[3][k + 1];
      EXPECT_NEAR(floating.rows[3][i], sedimented, 1e-4) << engine << " at " << r;
    }
  }
}

}  // namespace
