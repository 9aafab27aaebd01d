// One solution of the reacting system A + B <-> AB at its defaults (signals 0.5 and 0.5, s 7, 7 and
// 11 S, M 100000, 100000 and 200000 g/mol taken as D 6e-7, 6e-7 and 5e-7 cm^2/s, log K 0), fixed
// 1-s steps (bReactFixedStep: the table's pace), in the shared 6.0-7.2 cm column at 50000 rpm with 36 scans
// every 300 s (3 h), on 500 points; the flux table is drawn into a view that keeps nothing and runs on after
// the "r" fed at its first table, and without a view.  Beside it one ideal moving-frame solve of the same
// grid and scans (7 S). Counters: steps, corrector passes per step.  The aim: at most 1 s on one core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/global_solver_case.h"
#include "lamm/global_solver_grid.h"
#include "lamm/lamm_live_view.h"
#include "lammsystems/model_grid.h"
#include "lammsystems/reacting_flux_table.h"
#include "lammsystems/reacting_solver.h"

namespace {

using namespace benchcase;

constexpr int kReactGrid = 500;

struct SilentView : LammLiveView {
  void DrawStatusText(int, int, const std::string&) override {}
  void PlayLiveCurve(CWINPlot*, const std::vector<float>&, const std::vector<float>&, int, int,
                     int) override {}
};

struct ReactingModelArrays {
  ReactingModelArrays() {
    LammArrayModel model = GetLammArrayModel();
    model.reactingSystem = [] { return true; };
    previous = SetLammArrayModel(model);
  }
  ~ReactingModelArrays() { SetLammArrayModel(previous); }
  LammArrayModel previous;
};

// Arg 0: the ideal moving-frame solver; 1: the reacting system with its table; 2: without a view (no
// table drawn).
void BM_ReactingSystem(benchmark::State& state) {
  ReactingModelArrays model;
  GlobalScans scans(true);
  ResizeLammArrays(kReactGrid);
  const bool reacting = state.range(0) != 0;
  bABComplex = reacting;
  xReactSignalA = xReactSignalB = 0.5f;
  xReactExtA = xReactExtB = 1;
  xReactSA = xReactSB = 7;
  xReactSAB = 11;
  xReactLogK = 0;
  SilentView view;
  double passes = 0;
  int steps = 0;
  SetReactStepObserver([&] {
    passes += nReactCorrectorPasses;
    ++steps;
  });
  for (auto _ : state) {
    StartSolution(7, 6e-7);
    xReactMA = xReactMB = 6e-7f;
    xReactMAB = 5e-7f;
    xDtMaxRelIncrease = 1;
    bReactFixedStep = 1;
    bAutoSGrid = 1;
    passes = 0;
    steps = 0;
    if (reacting) {
      bool fed = false;
      platform::SetEventPump([&fed] {
        if (!fed) platform::NotePolledKey('R', 'r');
        fed = true;
      });
      LammRun().pLammOwnerWindow = state.range(0) == 1 ? &view : nullptr;
      SolveLammReactingAB();
      LammRun().pLammOwnerWindow = nullptr;
      platform::SetEventPump(nullptr);
      platform::ClearPolledKeys();
    } else {
      SolveLammMovingHat();
    }
    if (LammRun().nLammError || LammRun().nLammError2) state.SkipWithError("solution failed");
    benchmark::DoNotOptimize(scans.rows[kScans][300]);
  }
  SetReactStepObserver(nullptr);
  bABComplex = 0;
  bReactFixedStep = 0;
  state.counters["steps"] = reacting ? steps : LammRun().nLammIterations;
  if (reacting && steps > 0) state.counters["passes_per_step"] = passes / steps;
}
BENCHMARK(BM_ReactingSystem)->Arg(0)->Arg(1)->Arg(2)->ArgName("reacting")->Unit(benchmark::kMillisecond);

// The cases at the defaults in the same column, 36 scans to 3 h: the error against the
// converged solution (the automatic grid at 16 times the default points per width, "max dc/c" 1/16)
// beside the time, inside the fit range ("error", to bottom - 0.05 cm) and to bottom - 0.01 cm
// ("bottom_error").  Model 0: the model's defaults (signals 0.5 and 0.5,
// s 7, 7, 11 S, D 6e-7, 6e-7, 5e-7 cm^2/s, log K 0); 1: most of B in the complex (signals 1.0 and
// 0.25, s 7, 4, 10 S, D 6e-7, 8e-7, 5e-7, log K 1.5).  Mode 0: error-controlled steps on the set
// grid of 1000 points; 1: the fixed one-second steps of old (bReactFixedStep) on it; 2: the
// default, the evaluation's automatic grid ("points per sigma" 6) with error-controlled steps.  No view.
// Goal: at most 100 ms and within 1e-3 of the loading.  Counters: steps, steps tried again shorter
// (rejected), corrector passes per accepted step, error (part of the loading).
struct ReactCase {
  float signalA, signalB, sA, sB, sAB, DA, DB, DAB, logK;
};
constexpr ReactCase kReactCases[] = {{0.5f, 0.5f, 7, 7, 11, 6e-7f, 6e-7f, 5e-7f, 0},
                                     {1.0f, 0.25f, 7, 4, 10, 6e-7f, 8e-7f, 5e-7f, 1.5f}};

int gReactGrid = 0;  // the grid of the last solution

// The output adds each solution into the scans' fit rows: they start from 0.
// fineness > 0: the evaluation's automatic grid at that many times the default points per width,
// "max dc/c" 1/fineness (grid only sets the size it gives back).
void SolveReactCase(GlobalScans& scans, const ReactCase& c, int grid, double maxDcc, bool fixed,
                    int fineness = 0) {
  for (auto& row : scans.rows) std::fill(row.begin(), row.end(), 0.0f);
  ResizeLammArrays(grid);
  bABComplex = 1;
  xReactSignalA = c.signalA;
  xReactSignalB = c.signalB;
  xReactExtA = xReactExtB = 1;
  xReactSA = c.sA;
  xReactSB = c.sB;
  xReactSAB = c.sAB;
  xReactLogK = c.logK;
  StartSolution(7, 6e-7);
  xReactMA = c.DA;
  xReactMB = c.DB;
  xReactMAB = c.DAB;
  xDtMaxRelIncrease = fineness > 0 ? 1.0 / fineness : maxDcc;
  bReactFixedStep = fixed;
  LammRun().pLammOwnerWindow = nullptr;
  bAutoGridSize = fineness > 0;
  if (fineness > 0) {
    xMaxDcPerC = 6.0f * fineness;
    nGridLowerLimit = 75;
    nGridUpperLimit = 2000 * fineness;
    SizeReactingGrid();
  }
  gReactGrid = GlobalGrid().points;
  SolveLammReactingAB();
  if (fineness > 0) ReleaseModelGrid(grid);
  bReactFixedStep = 0;
  bAutoGridSize = 0;
}

std::vector<std::vector<float>> FitRows(const GlobalScans& scans) {
  return {scans.rows.begin(), scans.rows.begin() + kScans + 1};
}

void BM_ReactingAccuracy(benchmark::State& state) {
  ReactingModelArrays model;
  GlobalScans scans(true);
  const ReactCase& c = kReactCases[state.range(0)];
  const bool fixed = state.range(1) == 1, automatic = state.range(1) == 2;
  static std::vector<std::vector<float>> reference[2];
  if (reference[state.range(0)].empty()) {
    SolveReactCase(scans, c, 1000, 1.0, false, 16);
    reference[state.range(0)] = FitRows(scans);
  }
  int steps = 0;
  double passes = 0;
  SetReactStepObserver([&] {
    ++steps;
    passes += nReactCorrectorPasses;
  });
  for (auto _ : state) {
    steps = 0;
    passes = 0;
    SolveReactCase(scans, c, 1000, 1.0, fixed, automatic ? 1 : 0);
    if (LammRun().nLammError || LammRun().nLammError2) state.SkipWithError("solution failed");
    benchmark::DoNotOptimize(scans.rows[kScans][300]);
  }
  SetReactStepObserver(nullptr);
  double worst = 0, bottom = 0;
  for (int k = 1; k <= kScans; ++k)
    for (int i = 1; i <= kPoints; ++i) {
      const double r = scans.radius[i];
      if (r < kM + 0.02 - 1e-6 || r > kB - 0.01 + 1e-6) continue;
      const double d = std::fabs(double(scans.rows[k][i]) - reference[state.range(0)][k][i]);
      bottom = std::max(bottom, d);
      if (r <= kB - 0.05 + 1e-6) worst = std::max(worst, d);
    }
  bABComplex = 0;
  state.counters["steps"] = steps;
  state.counters["rejected"] = nReactRejectedSteps;
  if (steps > 0) state.counters["passes_per_step"] = passes / steps;
  state.counters["error"] = worst / (c.signalA + c.signalB);
  state.counters["bottom_error"] = bottom / (c.signalA + c.signalB);
  state.counters["grid"] = gReactGrid;
}
BENCHMARK(BM_ReactingAccuracy)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"model", "fixed"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
