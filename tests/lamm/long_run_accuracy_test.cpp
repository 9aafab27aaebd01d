// Accuracy of single-species solutions of small, slowly sedimenting species in long runs at the
// highest rotor speed, where the solute piles up against the bottom for hours and the tail of the
// pile-up reaches the right fit limit.  Both engines, at the program's start values of the Lamm
// options (within 1e-3 of the loading) and at the documented fine setting (within 1e-4).
// Truth: the static grid with 16 times the points per sigma and grid limits (and so 16 times
// shorter steps); that it has converged is checked against the solution at half that resolution
// (second order: within 4e-5 puts the reference within about 1.3e-5, a tenth of the finest
// tolerance).  Column 6.0-7.2 cm, fit limits 0.02 cm inside the meniscus and 0.05 cm inside the
// bottom, scans every 600 s from 1200 s to 5 h: the late first scan gives the automatic grid its
// coarsest boundary spacing, so the pile-up's own scale has to size the grid near the bottom.

#include <gtest/gtest.h>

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

using lammtest::Options;
using lammtest::Solution;

constexpr lammtest::FitLimits kFit{lammtest::kColumnM + 0.02, lammtest::kColumnB - 0.05};

struct LongRun {
  const char* name;
  double s, D;  // S, cm^2/s
  double rpm;
};

// 1 S with the D of a compact particle (about 1.06e-6 cm^2/s), and a slowly diffusing 2 S species.
const LongRun kRuns[] = {{"s1_compact", 1, lammtest::CompactParticleD(1), 60000},
                         {"s2_D8e-7", 2, 8e-7, 60000}};

std::vector<double> ScanTimes() {
  std::vector<double> times;
  for (double t = 1200; t <= 18000; t += 600) times.push_back(t);
  return times;
}

Options Fine(bool movingHat) {
  Options o = lammtest::StartValues(movingHat);
  o.CLxMaxDcPerC = kFinePointsPerSigma;
  o.CLnMaxGrid = kFineGridUpperLimit;
  return o;
}

Solution Solve(const LongRun& c, const Options& o) {
  return lammtest::SolveSpecies(ScanTimes(), c.rpm, 0, c.s, c.D, kFit, o, c.name);
}

class LongRunAccuracy : public ::testing::TestWithParam<LongRun> {
 protected:
  void SetUp() override { bStopRequest = 0; }
  testkit::ScriptedDialogHost host;
};

TEST_P(LongRunAccuracy, BothEnginesWithin1e3AtStartValuesAnd1e4AtTheFineSetting) {
  const LongRun& c = GetParam();
  auto solve = [&c](Options o) { return std::async(std::launch::async, Solve, std::cref(c), o); };
  auto reference = solve(lammtest::Refined(16)), half = solve(lammtest::Refined(8));
  auto staticStart = solve(lammtest::StartValues(false)), hatStart = solve(lammtest::StartValues(true));
  auto staticFine = solve(Fine(false)), hatFine = solve(Fine(true));

  const Solution ref = reference.get();
  EXPECT_LT(lammtest::MaxError(half.get(), ref, kFit), 4e-5) << c.name;
  // The amount of solute is kept: an independent check of the reference itself.
  EXPECT_NEAR(ref.amount, ref.initialAmount, 1e-6 * ref.initialAmount) << c.name;

  const struct {
    const char* what;
    std::future<Solution>* run;
    double tolerance;
  } checks[] = {{"static grid, start values", &staticStart, 1e-3},
                {"moving hat, start values", &hatStart, 1e-3},
                {"static grid, fine setting", &staticFine, 1e-4},
                {"moving hat, fine setting", &hatFine, 1e-4}};
  for (const auto& check : checks) {
    const Solution sol = check.run->get();
    const double err = lammtest::MaxError(sol, ref, kFit);
    std::printf("%s, %s: %d points, %.2e\n", c.name, check.what, sol.grid, err);
    EXPECT_LT(err, check.tolerance) << c.name << ", " << check.what;
    EXPECT_GE(sol.lowest, -1e-9) << c.name << ", " << check.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongRunAccuracy, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<LongRun>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
