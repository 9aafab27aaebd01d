// The moving hat's automatic grid size against converged solutions.  The moving grid's step is one
// grid period, so a run costs about the square of its points; the size rule (moving_hat_grid.h)
// gives each species the points its boundary at the first scan, its pile-up at the fit limit, the
// amount of solute in that pile-up and its depleted layer ask for, and no more.  Each case must
// stay within 8e-4 of the loading of the converged solution (a fifth below the 1e-3 of the start
// values), never go negative, and keep the amount of solute to 2e-3.
// Truth: the static grid with 8 times the points per sigma and grid limits (and so 8 times
// shorter steps); that it has converged is checked against the solution at half that resolution
// (within 5e-5, so the reference is within about 2e-5 of the converged solution, a fortieth of the
// tolerance).
// The cases: 0.5 to 100 S and -1 to -100 S with the diffusion coefficients of compact particles,
// slowly and fast diffusing species, at 15000 to 60000 rpm, at speed from the start or after a
// ramp, scanned for up to five hours in the 6.0-7.2 cm column or in a 0.3 cm column, with the fit
// limits 0.02 cm inside the meniscus and 0.05 cm inside the bottom (the mirror for flotation).

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lamm/single_species.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

using lammtest::CompactParticleD;
using lammtest::Omega2;
using lammtest::Options;
using lammtest::Scans;

struct HatCase {
  const char* name;
  double s, D;                // S, cm^2/s (0: a compact particle)
  double rpm, ramp;           // rpm, s of acceleration from rest (0: at speed from the start)
  double m, b;                // cm
  double first, every, last;  // scan times, s: the first, the interval and the latest
};

const HatCase kCases[] = {
    // The species of the benchmark: 50 scans every 216 s, and 36 every 300 s.
    {"s4_every216", 4, 6e-7, 50000, 0, 6.0, 7.2, 216, 216, 10800},
    {"s4_3", 4.3, 5.1e-7, 50000, 0, 6.0, 7.2, 300, 300, 10800},
    {"s0_5", 0.5, 0, 50000, 0, 6.0, 7.2, 300, 300, 10800},
    {"s1", 1, 0, 50000, 0, 6.0, 7.2, 300, 300, 10800},
    {"s7_ramp", 7, 0, 50000, 250, 6.0, 7.2, 300, 300, 10800},
    {"s20", 20, 0, 50000, 0, 6.0, 7.2, 300, 300, 10800},
    {"s100", 100, 0, 20000, 0, 6.0, 7.2, 300, 300, 10800},
    {"s5_60k", 5, 0, 60000, 0, 6.0, 7.2, 300, 300, 10800},
    // Steep pile-ups whose tail reaches the fit limit: a fast diffusing 3 S species, a ramp, and
    // five hours of a slowly diffusing 2 S species.
    {"s3_fast_diffusion", 3, 1.5e-6, 60000, 0, 6.0, 7.2, 300, 300, 10800},
    {"s2_ramp", 2, 0, 60000, 300, 6.0, 7.2, 300, 300, 10800},
    {"s2_five_hours", 2, 8e-7, 60000, 0, 6.0, 7.2, 1200, 600, 18000},
    {"s10_slow_diffusion", 10, 1.5e-7, 50000, 0, 6.0, 7.2, 300, 300, 10800},
    // Flotation: the pile-up at the meniscus.
    {"minus1", -1, 0, 50000, 0, 6.0, 7.2, 300, 300, 10800},
    {"minus4_3", -4.3, 0, 50000, 0, 6.0, 7.2, 300, 300, 10800},
    {"minus7_ramp", -7, 0, 50000, 250, 6.0, 7.2, 300, 300, 10800},
    {"minus100", -100, 0, 20000, 0, 6.0, 7.2, 300, 300, 10800},
    // Short columns.
    {"short_s2", 2, 8e-7, 15000, 0, 6.9, 7.2, 300, 300, 14400},
    {"short_s10", 10, 0, 50000, 0, 6.9, 7.2, 120, 120, 3600},
};

double DiffusionOf(const HatCase& c) { return c.D > 0 ? c.D : CompactParticleD(c.s); }

lammtest::FitLimits FitOf(const HatCase& c) {
  return c.s > 0 ? lammtest::FitLimits{c.m + 0.02, c.b - 0.05} : lammtest::FitLimits{c.m + 0.05, c.b - 0.02};
}

// Scans until the boundary has passed the fit limit at its far side (omega^2 t = omega^2 (t - 2 ta/3)
// after a linear ramp of ta seconds).
std::vector<double> ScanTimes(const HatCase& c) {
  const lammtest::FitLimits fit = FitOf(c);
  const double span = c.s > 0 ? std::log(fit.right / c.m) : std::log(c.b / fit.left);
  const double past = span / (Omega2(c.rpm) * std::fabs(c.s) * 1e-13) + 2 * c.ramp / 3;
  std::vector<double> times;
  for (double t = c.first; t <= c.last; t += c.every) {
    times.push_back(t);
    if (t > past) break;
  }
  return times;
}

struct HatSolution {
  Scans scans;
  int grid = 0;
  double lowest = 0;
  double amount = 0, initialAmount = 0;
};

HatSolution Solve(const HatCase& c, const Options& o) {
  const lammtest::FitLimits fit = FitOf(c);
  HatSolution sol{
      Scans(ScanTimes(c), c.rpm, c.ramp, 1 + static_cast<int>(std::lround((c.b - c.m) / 0.002)), c.m, c.b)};
  CLammIdeal L;
  L.CLbInWorkerThread = true;  // the solutions of a case run side by side; none polls the keyboard
  lammtest::Load(L, sol.scans, c.s, DiffusionOf(c), c.m, c.b, 1.0, o);
  L.LoadSpeciesAndGeometry(c.s, DiffusionOf(c), c.m, c.b, 1.0, static_cast<float>(fit.left),
                           static_cast<float>(fit.right));
  L.CLbTrackTotalAmount = 1;
  EXPECT_EQ(L.Solve(), 0) << c.name;
  sol.grid = L.CLnGrid;
  sol.amount = L.CLxTotalAmount;
  sol.initialAmount = 1.2 * lammtest::kPi / 90 * (c.b * c.b - c.m * c.m) / 2;
  for (int j = 1; j <= sol.scans.n; ++j)
    for (int i = 1; i <= sol.scans.points; ++i)
      sol.lowest = std::min(sol.lowest, static_cast<double>(sol.scans.rows[j][i]));
  return sol;
}

double MaxError(const HatCase& c, const HatSolution& a, const HatSolution& b) {
  const lammtest::FitLimits fit = FitOf(c);
  double worst = 0;
  for (int j = 1; j <= a.scans.n; ++j)
    for (int i = 1; i <= a.scans.points; ++i) {
      const double r = a.scans.radius[i];
      if (r < fit.left - 1e-6 || r > fit.right + 1e-6) continue;
      worst = std::max(worst, std::fabs(static_cast<double>(a.scans.rows[j][i]) - b.scans.rows[j][i]));
    }
  return worst;
}

class MovingHatGrid : public ::testing::TestWithParam<HatCase> {
 protected:
  void SetUp() override { bStopRequest = 0; }
  testkit::ScriptedDialogHost host;
};

TEST_P(MovingHatGrid, AutomaticSizeWithin8e4OfTheConvergedSolution) {
  const HatCase& c = GetParam();
  auto solve = [&c](Options o) { return std::async(std::launch::async, Solve, std::cref(c), o); };
  auto reference = solve(lammtest::Refined(8)), half = solve(lammtest::Refined(4));
  auto hat = solve(lammtest::StartValues(true));
  const HatSolution ref = reference.get();
  EXPECT_LT(MaxError(c, half.get(), ref), 5e-5) << c.name << ", reference";

  const HatSolution sol = hat.get();
  const double err = MaxError(c, sol, ref);
  std::printf("moving hat, %s: %d points, %.2e\n", c.name, sol.grid, err);
  EXPECT_LT(err, 8e-4) << c.name;
  EXPECT_GE(sol.lowest, -1e-9) << c.name;
  // The amount, where the run goes on to its last scan (a depleted run stops early) and the grid's
  // upper limit leaves room for the spacing the amount asks for (the fastest floating species
  // reach it; flotation_test.cpp holds them to their own bounds).
  const bool atLimit = sol.grid >= lammtest::StartValues(true).CLnMaxGrid;
  if (!atLimit && std::fabs(ref.amount - ref.initialAmount) < 1e-6 * ref.initialAmount) {
    EXPECT_NEAR(sol.amount, sol.initialAmount, 2e-3 * sol.initialAmount) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MovingHatGrid, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HatCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
