/*
 * Drives the real RunGlobalSolution with a profile known in closed form, so tests can compare its
 * output with exact numbers. ScanSet saves the scan and solver globals, points them at its own
 * vectors and allocates the solver arrays; TestSolver::Run needs those arrays, since it fills
 * pLammConc at the radii in pLammRadius. Run resets the clock through StartGlobalSolution, sets
 * the starting profile and hands over a step function that advances xLammTime and refreshes
 * pLammConc on each call.
 */
#include "tests/lammsystems/test_solver.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"

namespace lammsystemstest {

ScanSet::ScanSet(std::vector<double> times, int points, double meniscus, double bottom, int grid)
    : n_(static_cast<int>(times.size())), points_(points) {
  // Saving comes before the first assignment below, or the fixture's own values would be put back.
  // Some globals, such as xLammStopThreshold, are saved but not set here, so a test may change
  // them freely.
  keep_.keep(nScans, pnScanOrder, ppScanRadius, ppScanFit, pnScanPoints, pScanHeaders, ppScanSpeciesSignal);
  keep_.keep(Meniscus, Bottom, nGridPoints, pGridRadius, nLammGrid, bMovingHatAlgorithm, bClaverieAlgorithm);
  for (int c = 1; c <= 4; ++c) keep_.keep(ppComponentGridSignal[c]);
  keep_.keep(bRampOmega, bDLSData, bAbsorbanceData, bIntensityData, bSimulateTimeResolution,
             bSimulateRadialResolution, xScannerSpeed, xRadialConvolutionRange, bKeepFinalProfile);
  keep_.keep(LammRun().nCurrentComponent, bABComplex, LammRun().bFluxTableOwnsKeys,
             LammRun().pLammOwnerWindow, xLammStopThreshold, bTrackTotalAmount);
  headers_.resize(n_ + 1);
  for (int k = 1; k <= n_; ++k) headers_[k].dTime = headers_[k].dRecordedTime = times[k - 1];
  order_.resize(n_ + 1);
  std::iota(order_.begin() + 1, order_.end(), 1);
  // Sorts 1-based file indices by time: times {30, 10, 20} give order_[1..3] = 2, 3, 1.
  std::sort(order_.begin() + 1, order_.end(), [&](int a, int b) { return times[a - 1] < times[b - 1]; });
  radius_.resize(points + 1);
  // Needs at least two points, because the spacing divides by points - 1.
  for (int i = 1; i <= points; ++i)
    radius_[i] = static_cast<float>(meniscus + (bottom - meniscus) * (i - 1) / (points - 1));
  pointCount_.assign(n_ + 1, points);
  fit_.assign(n_ + 1, std::vector<float>(points + 1, 0.0f));
  species_ = fit_;
  grid_.assign(5, fit_);
  radiusPtr_.assign(n_ + 1, radius_.data());
  fitPtr_.resize(n_ + 1);
  speciesPtr_.resize(n_ + 1);
  gridPtr_.assign(5, std::vector<float*>(n_ + 1));
  // Row pointers are taken once the vectors have their final size; resizing a row later would
  // leave the globals dangling.
  for (int k = 1; k <= n_; ++k) {
    fitPtr_[k] = fit_[k].data();
    speciesPtr_[k] = species_[k].data();
    for (int c = 1; c <= 4; ++c) gridPtr_[c][k] = grid_[c][k].data();
  }
  nScans = n_;
  pnScanOrder = order_.data();
  ppScanRadius = radiusPtr_.data();
  ppScanFit = fitPtr_.data();
  ppScanSpeciesSignal = speciesPtr_.data();
  pnScanPoints = pointCount_.data();
  pScanHeaders = headers_.data();
  for (int c = 1; c <= 4; ++c) ppComponentGridSignal[c] = gridPtr_[c].data();
  nGridPoints = points;
  pGridRadius = radius_.data();
  Meniscus = static_cast<float>(meniscus);
  Bottom = static_cast<float>(bottom);
  bRampOmega = 0;
  bDLSData = 0;
  bAbsorbanceData = 0;
  bIntensityData = 0;
  bSimulateTimeResolution = 0;
  bSimulateRadialResolution = 0;
  bKeepFinalProfile = 0;
  LammRun().nCurrentComponent = 1;
  LammRun().pLammOwnerWindow = nullptr;
  bMovingHatAlgorithm = 0;
  bClaverieAlgorithm = 1;
  FreeLammArrays();
  nLammGrid = grid;
  AllocLammArrays();
}

ScanSet::~ScanSet() {
  // Runs before keep_ is destroyed, so the arrays are freed while the globals still describe this
  // fixture.
  FreeLammArrays();
  SetLammGlobalOutputTargets(LammGlobalOutputTargets());
}

void StartGlobalSolution(double t0) {
  LammRun().xLammTime = t0;
  LammRun().nLammIterations = 0;
  LammRun().iLammOutputScan = 1;
  LammRun().xLammOutputTime = ScanOutputTime(1);
  LammRun().xLammTargetTime = LammRun().xLammOutputTime;
  LammRun().bLammTargetTime = 1;
  LammRun().bLammRunning = 1;
  bStopRequest = 0;
}

void TestSolver::Run(double t0) {
  StartGlobalSolution(t0);
  for (int i = 1; i <= nLammGrid; ++i) pLammConc[i] = profile(pLammRadius[i], t0);
  RunGlobalSolution([this](double* dt0) {
    ++steps;
    double h = stepLength ? stepLength(steps) : dt;
    // Landing assigns the target instead of adding h, so the time is exact: at 95 with h = 10 and
    // target 100, h becomes 5. Clearing the flag lets later steps run at full length until a new
    // target is set.
    if (LammRun().bLammTargetTime && LammRun().xLammTargetTime > LammRun().xLammTime &&
        LammRun().xLammTime + h >= LammRun().xLammTargetTime) {
      h = LammRun().xLammTargetTime - LammRun().xLammTime;
      LammRun().xLammTime = LammRun().xLammTargetTime;
      LammRun().bLammTargetTime = 0;
    } else {
      LammRun().xLammTime += h;
    }
    *dt0 = h;
    LammRun().xLammDt = h;
    ++LammRun().nLammIterations;
    double change = 0;
    for (int i = 1; i <= nLammGrid; ++i) {
      const double c = profile(pLammRadius[i], LammRun().xLammTime);
      change = std::max(change, std::fabs(c - pLammConc[i]));
      pLammConc[i] = c;
    }
    times.push_back(LammRun().xLammTime);
    if (afterStep) afterStep(steps);
    return change;
  });
}

}  // namespace lammsystemstest
