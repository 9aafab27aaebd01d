#pragma once
// A solution of the reacting system A + B <-> AB set up as the discrete evaluation sets it up: the
// static-grid fixture's scans and start values, the work arrays allocated with the reacting
// system selected (its block and the frame grid exist), the model's parameters with D in cm^2/s
// (as the evaluation converts them), and "max dc/c" (the step's error tolerance, or with
// bReactFixedStep set its length in seconds).  Everything, the model's
// globals and the flux table's state included, is put back when the fixture ends.

#include "lamm/solver_arrays.h"
#include "lammsystems/moving_frame_solver.h"
#include "lammsystems/reacting_flux_table.h"
#include "lammsystems/reacting_solver.h"
#include "tests/lammsystems/static_grid_fixture.h"

namespace lammsystemstest {

// One reacting model: loading signals, signal coefficients, s (S), D (cm^2/s) of A, B and AB, log K.
struct ReactingModel {
  double signalA = 0.5, signalB = 0.5, extA = 1, extB = 1;
  double sA = 7, sB = 7, sAB = 11;
  double DA = 6e-7, DB = 6e-7, DAB = 5e-7;
  double logK = 0;
};

struct ReactingRun : StaticGridRun {
  ReactingRun(std::vector<double> times, int grid, double m, double b, int points = 601)
      : StaticGridRun(std::move(times), grid, m, b, points) {
    reactKeep.keep(bABComplex, xReactSignalA, xReactSignalB, xReactExtA, xReactExtB, xReactMA, xReactMB,
                   xReactMAB, xReactSA, xReactSB, xReactSAB, xReactLogK, xReactK, xReactExtAB,
                   xReactComplex0);
    reactKeep.keep(bAutoSGrid, xAutoSGridValue, LammFrame().xFrameRate, LammFrame().xSedRate,
                   LammFrame().xFrameStartTime, LammFrame().xFramePeriod, LammFrame().xFrameDt,
                   LammFrame().nFrameShifts, bFluxTablePaused, xReactLastDt, xReactW2e13, xReactFluxMismatch,
                   nReactCorrectorPasses, bMovingHatAlgorithm, bClaverieAlgorithm, bReactFixedStep,
                   nReactRejectedSteps);
    LammArrayModel model = GetLammArrayModel();
    model.reactingSystem = [] { return true; };
    previousModel = SetLammArrayModel(model);
    bABComplex = 1;
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
    ResizeLammArrays(grid);
    LammGlobalOutputTargets targets;
    targets.updateMovingGridRadii = UpdateMovingGridRadii;
    SetLammGlobalOutputTargets(std::move(targets));
    Model(ReactingModel{});
  }
  ~ReactingRun() {
    SetReactStepObserver(nullptr);
    SetLammArrayModel(previousModel);
  }
  void Model(const ReactingModel& m) {
    xReactSignalA = static_cast<float>(m.signalA);
    xReactSignalB = static_cast<float>(m.signalB);
    xReactExtA = static_cast<float>(m.extA);
    xReactExtB = static_cast<float>(m.extB);
    xReactSA = static_cast<float>(m.sA);
    xReactSB = static_cast<float>(m.sB);
    xReactSAB = static_cast<float>(m.sAB);
    xReactMA = static_cast<float>(m.DA);
    xReactMB = static_cast<float>(m.DB);
    xReactMAB = static_cast<float>(m.DAB);
    xReactLogK = static_cast<float>(m.logK);
  }
  // Starts the solution as the evaluation does, with steps of dt seconds at rpm, and runs it.
  void Solve(double dt, double rpm) {
    LammRun().xCurrentRpm = LammRun().xPlateauRpm = rpm;
    xDtMaxRelIncrease = dt;
    StartGlobalSolution(0);
    SolveLammReactingAB();
  }
  double* Array(int role) { return ppReactingSystemSet[role]; }

  testkit::GlobalsRestorer reactKeep;
  LammArrayModel previousModel;
};

}  // namespace lammsystemstest
