#pragma once
// A global static-grid solution set up as the discrete evaluation sets it up: scans at given times
// with their rows, the work arrays on a uniform grid, one species loaded at c0, the start values
// of the step controls, every switch of the solver and the solvent off; everything put back when
// the fixture ends.  Error boxes are recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lamm/globals.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "lammsystems/static_grid_solver.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "tests/lammsystems/test_solver.h"

namespace lammsystemstest {

struct StaticGridRun {
  StaticGridRun(std::vector<double> times, int grid, double m, double b, int points = 601)
      : scans((keepSettings(), std::move(times)), points, m, b, grid) {
    previousBox =
        platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes.push_back(text); });
    bNonUniformStaticGrid = 0;
    bInhomogeneousSolvent = bApparentVbar = bSimulateCosolute = 0;
    bLinearLammEquation = bExternalLoadingCell = bElectrophoresis = bSpecialGeometry282 = 0;
    bZoneCentrifugation = 0;
    bTruncateGrid = 0;
    xTruncateThreshold = 1e-6;
    bBackDiffusionNegligible = 0;
    LammRun().bSuppressTruncation = LammRun().bRepairMeniscusConc = 0;
    bTrackTotalAmount = 1;
    bFixedDt = 0;
    xDtMaxRelIncrease = 1.0;
    xDtMinRelIncrease = 0.1;
    xDtTargetRelIncrease = 0.5;
    xStepFactorA = 2.0;
    xStepFactorB = 1.0;
    xLammStopThreshold = 1e-6;
    xDepletionFraction = 1e-4f;
    bVariableSpeed = 0;
    LammRun().bAccelerating = 0;
    LammRun().xAccelEndTime = 0;
    LammRun().xAccelRate = 0;
    LammRun().xAccelDt = 10;
    FitLeftLim = static_cast<float>(m + 0.02);
    FitRightLim = static_cast<float>(b - 0.05);
    for (int i = 1; i <= nLammGrid; ++i) pLammConc[i] = 0;
  }
  ~StaticGridRun() {
    SetStaticGridStepObserver(nullptr);
    platform::SetErrorBoxHandler(previousBox);
  }
  int keepSettings() {
    keep.keep(bNonUniformStaticGrid, bInhomogeneousSolvent, bApparentVbar, bSimulateCosolute,
              bLinearLammEquation, bExternalLoadingCell, bElectrophoresis, bSpecialGeometry282,
              bZoneCentrifugation, xZoneParam);
    keep.keep(bTruncateGrid, xTruncateThreshold, bBackDiffusionNegligible, LammRun().bSuppressTruncation,
              LammRun().bRepairMeniscusConc, bTrackTotalAmount, bFixedDt, xDtMaxRelIncrease,
              xDtMinRelIncrease, xDtTargetRelIncrease, xStepFactorA, xStepFactorB, xDepletionFraction,
              bVariableSpeed);
    keep.keep(LammRun().xCurrentS, LammRun().xCurrentD, LammRun().xCurrentRpm, LammRun().xPlateauRpm,
              LammRun().bAccelerating, LammRun().xAccelEndTime, LammRun().xAccelRate, LammRun().xAccelDt,
              FitLeftLim, FitRightLim, LammRun().xLammDt, LammRun().xLammTime, LammRun().xMaxLammDt,
              LammRun().nLammError, LammRun().nLammError2, LammRun().xLammTotalAmount, xOilVolume,
              bCompressibleSolvent, xCompressibility, xSolventRelViscosity, xSolventDensity1atm);
    keep.keep(LammRun().bLammRunning, LammRun().nLammIterations, LammRun().iLammOutputScan,
              LammRun().xLammOutputTime, LammRun().xLammTargetTime, LammRun().bLammTargetTime, bRampOmega);
    return 0;
  }
  // Species s (S), D (cm^2/s) at rpm; the loading profile stays as the test put it.
  void Species(double s, double D, double rpm) {
    LammRun().xCurrentS = s;
    LammRun().xCurrentD = D;
    LammRun().xCurrentRpm = LammRun().xPlateauRpm = rpm;
  }
  void Load(double c0) {
    for (int i = 1; i <= nLammGrid; ++i) pLammConc[i] = c0;
  }
  // Starts the solution as the evaluation does and runs the solver.
  void Solve(double firstDt = 1.0) {
    LammRun().xLammDt = firstDt;
    StartGlobalSolution(0);
    SolveLammClaverie();
  }
  // The profile of data scan k (file index) at scan radius i.
  double At(int k, int i) { return scans.species(k)[i]; }

  testkit::GlobalsRestorer keep;
  ScanSet scans;
  platform::ErrorBoxHandler previousBox;
  std::vector<std::string> boxes;
};

}  // namespace lammsystemstest
