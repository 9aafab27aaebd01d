#pragma once
// The case the benchmarks of the global Lamm solvers share: a 6.0-7.2 cm column at 50000 rpm,
// 1000 points, 36 scans every 300 s of 601 radii each, the scan set of the global output and the
// solver arrays, and the evaluation's start of a solution.  Benchmark support, not part of the
// program.

#include <numeric>
#include <utility>
#include <vector>

#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/global_output.h"
#include "lammsystems/globals.h"
#include "lammsystems/moving_frame_solver.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"

namespace benchcase {

constexpr double kM = 6.0, kB = 7.2, kRpm = 50000;
constexpr int kScans = 36, kPoints = 601, kGrid = 1000;

inline std::vector<double> Times() {
  std::vector<double> t;
  for (int k = 1; k <= kScans; ++k) t.push_back(300.0 * k);
  return t;
}

// The scan set of the global output and the solver arrays.
struct GlobalScans {
  explicit GlobalScans(bool movingFrame = false) {
    headers.resize(kScans + 1);
    for (int k = 1; k <= kScans; ++k) headers[k].dTime = headers[k].dRecordedTime = 300.0 * k;
    order.resize(kScans + 1);
    std::iota(order.begin(), order.end(), 0);
    radius.resize(kPoints + 1);
    for (int i = 1; i <= kPoints; ++i)
      radius[i] = static_cast<float>(kM + (kB - kM) * (i - 1) / (kPoints - 1));
    counts.assign(kScans + 1, kPoints);
    rows.assign(2 * (kScans + 1), std::vector<float>(kPoints + 1));
    radiusPtr.assign(kScans + 1, radius.data());
    for (int k = 0; k <= kScans; ++k)
      fit.push_back(rows[k].data()), species.push_back(rows[kScans + 1 + k].data());
    nScans = kScans;
    pnScanOrder = order.data();
    ppScanRadius = radiusPtr.data();
    ppScanFit = fit.data();
    ppScanSpeciesSignal = species.data();
    pnScanPoints = counts.data();
    pScanHeaders = headers.data();
    nGridPoints = kPoints;
    pGridRadius = radius.data();
    Meniscus = static_cast<float>(kM);
    Bottom = static_cast<float>(kB);
    FitLeftLim = static_cast<float>(kM + 0.02);
    FitRightLim = static_cast<float>(kB - 0.05);
    bRampOmega = 0;
    bMovingHatAlgorithm = movingFrame;
    bClaverieAlgorithm = !movingFrame;
    nLammGrid = kGrid;
    AllocLammArrays();
    LammGlobalOutputTargets targets;
    targets.updateMovingGridRadii = UpdateMovingGridRadii;
    SetLammGlobalOutputTargets(std::move(targets));
  }
  ~GlobalScans() {
    FreeLammArrays();
    nScans = 0;
  }
  std::vector<ScanHeader> headers;
  std::vector<int> order, counts;
  std::vector<float> radius;
  std::vector<std::vector<float>> rows;
  std::vector<float*> radiusPtr, fit, species;
};

// The evaluation's start of a solution.
inline void StartSolution(double s, double D) {
  for (int i = 1; i <= nLammGrid; ++i) pLammConc[i] = 1.0;
  LammRun().xCurrentS = s;
  LammRun().xCurrentD = D;
  LammRun().xCurrentRpm = LammRun().xPlateauRpm = kRpm;
  LammRun().xLammTime = 0;
  LammRun().xLammDt = 1;
  LammRun().nLammIterations = 0;
  LammRun().iLammOutputScan = 1;
  LammRun().xLammOutputTime = ScanOutputTime(1);
  LammRun().xLammTargetTime = LammRun().xLammOutputTime;
  LammRun().bLammTargetTime = 1;
  LammRun().bLammRunning = 1;
  bStopRequest = 0;
}

}  // namespace benchcase
