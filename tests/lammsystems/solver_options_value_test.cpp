// The global solvers take their options as a value: a solution handed a value gives, to the last
// bit, the solution that the same options give when they are stored, whatever the stored options
// then hold, and it leaves the stored options and model as they were.  Each field of the table is
// also shown to matter: with the stored options set the other way and no value handed, the
// solution differs.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "lamm/globals.h"
#include "lammsystems/conc_dep_moving_solver.h"
#include "lammsystems/conc_dep_rules.h"
#include "lammsystems/conc_dep_static_solver.h"
#include "lammsystems/global_solver_options.h"
#include "lammsystems/moving_frame_solver.h"
#include "lammsystems/static_grid_solver.h"
#include "scandata/globals.h"
#include "tests/lammsystems/conc_dep_fixture.h"
#include "tests/lammsystems/moving_frame_fixture.h"

namespace {

using lammsystemstest::ConcDepModel;
using lammsystemstest::kD1;
using lammsystemstest::kS1;
using lammsystemstest::MovingFrameRun;
using lammsystemstest::StaticGridRun;

constexpr double kCellM = 6.0, kCellB = 7.2, kSpeed = 50000;

// The stored options and model that a solver handed a value neither reads nor changes.
struct Stored {
  std::uint8_t movingHat, claverie, fixedDt, autoS, truncate, twoZone, shutOff, repair, single, ramp,
      absorbance;
  double sGrid;
  float s1, D1;
  static Stored Now() {
    return {bMovingHatAlgorithm,
            bClaverieAlgorithm,
            bFixedDt,
            bAutoSGrid,
            bTruncateGrid,
            bTwoZoneStaticGrid,
            bShutOffBackDiffusion,
            LammRun().bRepairMeniscusConc,
            bNonidealSingle,
            bRampOmega,
            bAbsorbanceData,
            xAutoSGridValue,
            xNonidealS1,
            xNonidealD1};
  }
};
bool operator==(const Stored& a, const Stored& b) {
  return a.movingHat == b.movingHat && a.claverie == b.claverie && a.fixedDt == b.fixedDt &&
         a.autoS == b.autoS && a.truncate == b.truncate && a.twoZone == b.twoZone && a.shutOff == b.shutOff &&
         a.repair == b.repair && a.single == b.single && a.ramp == b.ramp && a.absorbance == b.absorbance &&
         a.sGrid == b.sGrid && a.s1 == b.s1 && a.D1 == b.D1;
}

enum class Kind { kStaticGrid, kMovingFrame, kConcDepStatic, kConcDepMoving };

struct Outcome {
  std::vector<std::vector<float>> rows;  // [scan][radius]
  int error = 0, error2 = 0;
  Stored before{}, after{};
  double frameS = 0;    // xAutoSGridValue after the solution
  bool framed = false;  // a moving frame that moved with its species, which it reports
};

bool SameSolution(const Outcome& a, const Outcome& b) {
  return a.rows == b.rows && a.error == b.error && a.error2 == b.error2;
}

// One solution of the kind, loaded at 1: the stored options set by `stored` after the fixtures'
// start values; with `ask` the solver is handed the stored options changed by it, else it runs on
// the stored ones.
Outcome Solution(Kind kind, const std::function<void()>& stored,
                 const std::function<void(GlobalSolverOptions&)>& ask = nullptr) {
  ConcDepModel model;
  testkit::GlobalsRestorer keep;
  keep.keep(bMovingHatAlgorithm, bClaverieAlgorithm, bAutoSGrid, xAutoSGridValue, bTwoZoneStaticGrid,
            bShutOffBackDiffusion);
  Outcome out;
  const bool moving = kind == Kind::kMovingFrame || kind == Kind::kConcDepMoving;
  auto solve = [&](StaticGridRun& run) {
    if (kind == Kind::kConcDepStatic || kind == Kind::kConcDepMoving) {
      model.Nonideal(0.5, 0.25);
    }
    run.Species(kS1, kD1, kSpeed);
    run.Load(1.0);
    xDtTargetRelIncrease = 0.1;
    xDtMaxRelIncrease = 0.2;
    xDtMinRelIncrease = 0.02;
    stored();
    LammRun().xLammDt = 1.0;
    lammsystemstest::StartGlobalSolution(0);
    out.before = Stored::Now();
    GlobalSolverOptions options = StoredGlobalSolverOptions();
    if (ask) ask(options);
    out.framed = moving && options.autoSGrid;
    switch (kind) {
      case Kind::kStaticGrid:
        ask ? SolveLammClaverie(options) : SolveLammClaverie();
        break;
      case Kind::kMovingFrame:
        ask ? SolveLammMovingHat(options) : SolveLammMovingHat();
        break;
      case Kind::kConcDepStatic:
        ask ? SolveLammConcDepClaverie(options) : SolveLammConcDepClaverie();
        break;
      case Kind::kConcDepMoving:
        ask ? SolveLammConcDepMovingHat(options) : SolveLammConcDepMovingHat();
        break;
    }
    out.after = Stored::Now();
    out.frameS = xAutoSGridValue;
    out.error = LammRun().nLammError;
    out.error2 = LammRun().nLammError2;
    out.rows.assign(run.scans.scans() + 1, {});
    for (int k = 1; k <= run.scans.scans(); ++k) out.rows[k] = run.scans.species(k);
  };
  const std::vector<double> times = {600, 1200, 1800};
  // The engine the arrays are made for.
  bMovingHatAlgorithm = moving ? 1 : 0;
  bClaverieAlgorithm = moving ? 0 : 1;
  if (moving) {
    MovingFrameRun run(times, 200, kCellM, kCellB);
    solve(run);
  } else {
    StaticGridRun run(times, 300, kCellM, kCellB);
    solve(run);
  }
  return out;
}

// The rotor accelerating from rest at 200 rpm/s to the run's speed (250 s), as an evaluation sets
// it up from the first scan, with the stored rotor option `ramp`.
void Accelerating(std::uint8_t ramp) {
  bRampOmega = ramp;
  LammRun().bAccelerating = 1;
  LammRun().xAccelRate = 200;
  LammRun().xAccelEndTime = kSpeed / 200;
  LammRun().xAccelDt = 10;
  LammRun().xPlateauRpm = kSpeed;
}

// Absorbance data or not, with the scanner's time and radial resolution asked for.
void Optics(std::uint8_t absorbance) {
  bAbsorbanceData = absorbance;
  bIntensityData = 0;
  bSimulateTimeResolution = 1;
  xScannerSpeed = 2.43f;  // cm/min: the cell takes half a minute
  bSimulateRadialResolution = 1;
  xRadialConvolutionRange = 0.02f;
}

struct Field {
  const char* name;
  Kind kind;
  std::function<void()> asked;                    // the stored options holding the asked value
  std::function<void()> other;                    // ... holding the other value
  std::function<void(GlobalSolverOptions&)> ask;  // the value handed to the solver
};

TEST(SolverOptionsValue, EachSolverFollowsItsValueAndLeavesTheStoredOptions) {
  testkit::GlobalsRestorer keep;
  keep.keep(bRampOmega, LammRun().bAccelerating, LammRun().xAccelRate, LammRun().xAccelEndTime,
            LammRun().xAccelDt, LammRun().xPlateauRpm, bAbsorbanceData, bIntensityData,
            bSimulateTimeResolution, xScannerSpeed, bSimulateRadialResolution, xRadialConvolutionRange);
  const Field fields[] = {
      {"static grid: the rotor's ramp", Kind::kStaticGrid, [] { Accelerating(1); }, [] { Accelerating(0); },
       [](GlobalSolverOptions& o) { o.output.rampOmega = true; }},
      {"static grid: full speed from the start", Kind::kStaticGrid, [] { Accelerating(0); },
       [] { Accelerating(1); }, [](GlobalSolverOptions& o) { o.output.rampOmega = false; }},
      {"static grid: absorbance optics", Kind::kStaticGrid, [] { Optics(1); }, [] { Optics(0); },
       [](GlobalSolverOptions& o) { o.output.absorbanceOptics = true; }},
      {"static grid: other optics", Kind::kStaticGrid, [] { Optics(0); }, [] { Optics(1); },
       [](GlobalSolverOptions& o) { o.output.absorbanceOptics = false; }},
      {"moving frame: the rotor's ramp", Kind::kMovingFrame, [] { Accelerating(1); }, [] { Accelerating(0); },
       [](GlobalSolverOptions& o) { o.output.rampOmega = true; }},
      {"moving frame: absorbance optics", Kind::kMovingFrame, [] { Optics(1); }, [] { Optics(0); },
       [](GlobalSolverOptions& o) { o.output.absorbanceOptics = true; }},
      {"concentration-dependent static grid: the rotor's ramp", Kind::kConcDepStatic, [] { Accelerating(1); },
       [] { Accelerating(0); }, [](GlobalSolverOptions& o) { o.output.rampOmega = true; }},
      {"concentration-dependent moving frame: the rotor's ramp", Kind::kConcDepMoving,
       [] { Accelerating(1); }, [] { Accelerating(0); },
       [](GlobalSolverOptions& o) { o.output.rampOmega = true; }},
      {"static grid: fixed steps", Kind::kStaticGrid, [] { bFixedDt = 1; }, [] { bFixedDt = 0; },
       [](GlobalSolverOptions& o) { o.fixedDt = true; }},
      {"static grid: adaptive steps", Kind::kStaticGrid, [] { bFixedDt = 0; }, [] { bFixedDt = 1; },
       [](GlobalSolverOptions& o) { o.fixedDt = false; }},
      {"static grid: truncated", Kind::kStaticGrid,
       [] {
         bTruncateGrid = 1;
         xTruncateThreshold = 1e-2;
         bBackDiffusionNegligible = 1;
       },
       [] {
         bTruncateGrid = 0;
         xTruncateThreshold = 1e-2;
         bBackDiffusionNegligible = 1;
       },
       [](GlobalSolverOptions& o) { o.truncateGrid = true; }},
      {"static grid: whole grid", Kind::kStaticGrid,
       [] {
         bTruncateGrid = 0;
         xTruncateThreshold = 1e-2;
         bBackDiffusionNegligible = 1;
       },
       [] {
         bTruncateGrid = 1;
         xTruncateThreshold = 1e-2;
         bBackDiffusionNegligible = 1;
       },
       [](GlobalSolverOptions& o) { o.truncateGrid = false; }},
      {"moving frame: s of the frame", Kind::kMovingFrame,
       [] {
         bAutoSGrid = 0;
         xAutoSGridValue = 3.0;
       },
       [] {
         bAutoSGrid = 0;
         xAutoSGridValue = 5.5;
       },
       [](GlobalSolverOptions& o) { o.sGridValue = 3.0; }},
      {"moving frame: with the species", Kind::kMovingFrame, [] { bAutoSGrid = 1; },
       [] {
         bAutoSGrid = 0;
         xAutoSGridValue = 2.0;
       },
       [](GlobalSolverOptions& o) { o.autoSGrid = true; }},
      {"concentration-dependent static grid: fixed steps", Kind::kConcDepStatic, [] { bFixedDt = 1; },
       [] { bFixedDt = 0; }, [](GlobalSolverOptions& o) { o.fixedDt = true; }},
      {"concentration-dependent static grid: the species", Kind::kConcDepStatic,
       [] {
         xNonidealS1 = static_cast<float>(kS1);
         xNonidealD1 = static_cast<float>(kD1);
       },
       [] {
         xNonidealS1 = 2.5f;
         xNonidealD1 = 9e-7f;
       },
       [](GlobalSolverOptions& o) {
         o.species.s1 = static_cast<float>(kS1);
         o.species.D1 = static_cast<float>(kD1);
       }},
      {"concentration-dependent static grid: the non-ideal model", Kind::kConcDepStatic,
       [] { bNonidealSingle = 1; }, [] { bNonidealSingle = 0; },
       [](GlobalSolverOptions& o) { o.species.single = true; }},
      {"concentration-dependent moving frame: the species", Kind::kConcDepMoving,
       [] {
         xNonidealS1 = static_cast<float>(kS1);
         xNonidealD1 = static_cast<float>(kD1);
       },
       [] {
         xNonidealS1 = 2.5f;
         xNonidealD1 = 9e-7f;
       },
       [](GlobalSolverOptions& o) {
         o.species.s1 = static_cast<float>(kS1);
         o.species.D1 = static_cast<float>(kD1);
       }},
      {"concentration-dependent moving frame: s of the frame", Kind::kConcDepMoving,
       [] {
         bAutoSGrid = 0;
         xAutoSGridValue = 3.0;
       },
       [] {
         bAutoSGrid = 0;
         xAutoSGridValue = 5.5;
       },
       [](GlobalSolverOptions& o) {
         o.autoSGrid = false;
         o.sGridValue = 3.0;
       }},
      {"concentration-dependent moving frame: with the species", Kind::kConcDepMoving, [] { bAutoSGrid = 1; },
       [] {
         bAutoSGrid = 0;
         xAutoSGridValue = 2.0;
       },
       [](GlobalSolverOptions& o) { o.autoSGrid = true; }},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    const Outcome stored = Solution(f.kind, f.asked);
    const Outcome handed = Solution(f.kind, f.other, f.ask);
    const Outcome otherWay = Solution(f.kind, f.other);
    ASSERT_EQ(stored.error, 0);
    ASSERT_EQ(stored.error2, 0);
    EXPECT_TRUE(SameSolution(handed, stored));
    EXPECT_FALSE(SameSolution(otherWay, stored)) << "the field plays no part in this solution";
    // The stored options as the test left them, but for the frame that a solution moving with its
    // species reports: the one the solution on the stored options reports.
    Stored expected = handed.before;
    if (handed.framed) expected.sGrid = stored.frameS;
    EXPECT_TRUE(handed.after == expected);
  }
}

// Between solutions the routines of a solver read the stored options; a value handed to a
// solution is the solver's only for that solution.
TEST(SolverOptionsValue, TheValueIsTheSolutionsOnly) {
  ConcDepModel model;
  model.Nonideal(0.5, 0.25);
  EXPECT_TRUE(ConcDepSingleSpecies());
  EXPECT_EQ(ConcDepS1(), static_cast<float>(kS1));
  Solution(
      Kind::kConcDepStatic, [] {},
      [](GlobalSolverOptions& o) {
        o.species.s1 = 2.5f;
        o.fixedDt = !o.fixedDt;
      });
  EXPECT_TRUE(ConcDepSingleSpecies());
  EXPECT_EQ(ConcDepS1(), static_cast<float>(kS1));
  EXPECT_EQ(ConcDepFixedSteps(), bFixedDt != 0);
  EXPECT_FALSE(ConcDepFrameRunning());
}

}  // namespace
