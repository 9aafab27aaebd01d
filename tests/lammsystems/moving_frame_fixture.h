#pragma once
// A global moving-frame solution set up as the discrete evaluation sets it up: the static-grid
// fixture's scans, start values and switches, the work arrays allocated with the moving-frame
// engine selected (so the frame's block exists), the frame moving with the species (bAutoSGrid),
// and the per-step output bringing the moving radii up to date before it takes a profile.

#include "lamm/solver_arrays.h"
#include "lammsystems/moving_frame_solver.h"
#include "tests/lammsystems/static_grid_fixture.h"

namespace lammsystemstest {

struct MovingFrameRun : StaticGridRun {
  MovingFrameRun(std::vector<double> times, int grid, double m, double b, int points = 601)
      : StaticGridRun(std::move(times), grid, m, b, points) {
    frameKeep.keep(bAutoSGrid, xAutoSGridValue, LammFrame().xFrameRate, LammFrame().xSedRate,
                   LammFrame().xFrameStartTime, LammFrame().xFramePeriod, LammFrame().xFrameDt,
                   LammFrame().bFrameStepMode, LammFrame().nFrameShifts);
    bAutoSGrid = 1;
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
    ResizeLammArrays(grid);
    LammGlobalOutputTargets targets;
    targets.updateMovingGridRadii = UpdateMovingGridRadii;
    SetLammGlobalOutputTargets(std::move(targets));
  }
  ~MovingFrameRun() { SetMovingFrameStepObserver(nullptr); }
  void Solve(double firstDt = 1.0) {
    LammRun().xLammDt = firstDt;
    StartGlobalSolution(0);
    SolveLammMovingHat();
  }
  testkit::GlobalsRestorer frameKeep;
};

}  // namespace lammsystemstest
