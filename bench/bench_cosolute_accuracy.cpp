// A species of 5 S in the gradient of a fast ideal co-solute (2 S, 3e-6 cm^2/s, 1.5 M; density
// 0.15 g/ml and relative viscosity 0.1 per M) at 50 000 rpm, 6.0-7.2 cm, scans at 1200 .. 4800 s:
// the co-solute piles up at the bottom until the species' buoyancy changes sign there and the
// species is stopped in a band.  CPU time per solution of the static engine beside its error
// against a converged reference, at the program's start values of the Lamm options and at the fine
// setting (4 times the points per sigma and grid limits, "max dc/c" / 4, 1600 co-solute points).
//
// Error: max |c - c_ref| over every scan inside m + 0.02 .. b - 0.05, in units of the loading.
// Reference: 16 times the points per sigma and grid limits, "max dc/c" / 16, 3200 co-solute
// points, computed once; the tests check that it has converged.  Target: error below 1e-3 at the
// start values and 1e-4 at the fine setting.
//
// Argument: setting (0 start values, 1 fine).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lamm/single_species.h"

namespace {

constexpr double kM = 6.0, kB = 7.2, kRpm = 50000, kS = 5;
constexpr int kRadii = 601;

using lammtest::CompactParticleD;  // a compact particle with f/f0 1.5 in water at 20 C

const std::vector<double> kTimes = {1200, 2400, 3600, 4800};

lammtest::Options Setting(int finer) {
  lammtest::Options o;
  o.CLbAutoAlgorithm = false;
  o.CLbMovingHat = false;
  o.CLbClaverie = true;
  o.CLxMaxDcPerC *= finer;
  o.CLnMinGrid *= finer;
  o.CLnMaxGrid *= finer;
  o.CLxFixedDt /= finer;
  return o;
}

struct Result {
  std::vector<std::vector<float>> rows;
  int grid = 0, steps = 0;
};

Result Solve(int finer, int cosoluteGrid) {
  lammtest::Scans sc(kTimes, kRpm, 0, kRadii, kM, kB);
  CLammIdeal L;
  L.CLbInWorkerThread = true;
  lammtest::Load(L, sc, kS, CompactParticleD(kS), kM, kB, 1.0, Setting(finer));
  L.LoadSpeciesAndGeometry(kS, CompactParticleD(kS), kM, kB, 1.0, static_cast<float>(kM + 0.02),
                           static_cast<float>(kB - 0.05));
  lammtest::LoadIdealCosolute(L, cosoluteGrid, kM, kB);
  L.CLxCosoluteS = 2;
  L.CLpDensityCoef = {0, 0.99823, 0, 15};
  L.CLnDensityCoef = 3;
  L.CLpViscosityCoef = {0, 1, 0, 10};
  L.CLnViscosityCoef = 3;
  Result r;
  if (L.Solve() != 0) return r;
  r.rows = sc.rows;
  r.grid = L.CLnGrid;
  r.steps = L.CLnSteps;
  return r;
}

const Result& Reference() {
  static const Result ref = Solve(16, 3200);
  return ref;
}

void BM_CosoluteGradientAccuracy(benchmark::State& state) {
  const bool fine = state.range(0) != 0;
  const Result& ref = Reference();
  Result last;
  for (auto _ : state) {
    last = fine ? Solve(4, 1600) : Solve(1, 50);
    benchmark::DoNotOptimize(last.rows.data());
  }
  if (last.rows.empty() || ref.rows.empty()) {
    state.SkipWithError("solution failed");
    return;
  }
  lammtest::Scans sc(kTimes, kRpm, 0, kRadii, kM, kB);
  double worst = 0;
  for (int j = 1; j <= sc.n; ++j)
    for (int i = 1; i <= sc.points; ++i)
      if (sc.radius[i] >= kM + 0.02 && sc.radius[i] <= kB - 0.05)
        worst = std::max(worst, std::fabs(static_cast<double>(last.rows[j][i]) - ref.rows[j][i]));
  state.counters["error"] = worst;
  state.counters["grid"] = last.grid;
  state.counters["steps"] = last.steps;
}
BENCHMARK(BM_CosoluteGradientAccuracy)->Arg(0)->Arg(1)->ArgName("fine")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
