// One solution of the reacting system A + B <-> AB at its defaults (signals 0.5 and 0.5, s 7, 7 and
// 11 S, M 100000, 100000 and 200000 g/mol taken as D 6e-7, 6e-7 and 5e-7 cm^2/s, log K 0), 1-s
// steps, in the shared 6.0-7.2 cm column at 50000 rpm with 36 scans every 300 s (3 h), on 500
// points; the flux table is drawn into a view that keeps nothing and runs on after the "r" fed at
// its first table, and without a view.  Beside it one ideal moving-frame solve of the same grid and
// scans (7 S).
// Counters: steps, corrector passes per step.  The aim: at most 1 s on one core.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/global_solver_case.h"
#include "lamm/lamm_live_view.h"
#include "lammsystems/reacting_flux_table.h"
#include "lammsystems/reacting_solver.h"

namespace {

using namespace benchcase;

constexpr int kReactGrid = 500;

struct SilentView : LammLiveView {
  void DrawStatusText(int, int, const std::string&) override {}
  void PlayLiveCurve(CWINPlot*, const std::vector<float>&, const std::vector<float>&, int, int, int) override {}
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
    bAutoSGrid = 1;
    passes = 0;
    steps = 0;
    if (reacting) {
      bool fed = false;
      platform::SetEventPump([&fed] {
        if (!fed) platform::NotePolledKey('R', 'r');
        fed = true;
      });
      pLammOwnerWindow = state.range(0) == 1 ? &view : nullptr;
      SolveLammReactingAB();
      pLammOwnerWindow = nullptr;
      platform::SetEventPump(nullptr);
      platform::ClearPolledKeys();
    } else {
      SolveLammMovingHat();
    }
    if (nLammError || nLammError2) state.SkipWithError("solution failed");
    benchmark::DoNotOptimize(scans.rows[kScans][300]);
  }
  SetReactStepObserver(nullptr);
  bABComplex = 0;
  state.counters["steps"] = reacting ? steps : nLammIterations;
  if (reacting && steps > 0) state.counters["passes_per_step"] = passes / steps;
}
BENCHMARK(BM_ReactingSystem)->Arg(0)->Arg(1)->Arg(2)->ArgName("reacting")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
