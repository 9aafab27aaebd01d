// Time and error of the ideal Lamm solver on one solute, against the accuracy that
// lamm/lamm_options.h states for it.  Every case of kCases is solved with the static-grid or the
// moving-hat engine (second argument 0 or 1), at the start values of the options or with
// kFinePointsPerSigma and kFineGridUpperLimit (third argument 0 or 1), and compared with the same
// case solved once on a static grid 16 times finer.  Counters: "error", the largest |c - c_ref|
// over all scans from the meniscus + 0.02 cm to the bottom - 0.05 cm at a loading of 1 (-1 when
// the solver failed); "error_bound", the limit lamm_options.h gives for that choice (1e-3 or
// 1e-4); "points", the grid size the engine chose.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/lamm_options.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lamm/single_species.h"

namespace {

struct Case {
  const char* name;
  double s, D;        // S, cm^2/s (0: CompactParticleD(s))
  double rpm, m, b;   // rpm, cm
  double first, end;  // first scan and last possible scan, s; scans every 300 s in between
};

const Case kCases[] = {
    {"s2 D8e-7 15krpm m6.9 b7.2 to5h", 2, 8e-7, 15000, 6.9, 7.2, 300, 18000},
    {"s0.5 60krpm to5h", 0.5, 0, 60000, 6.0, 7.2, 1200, 18000},
    {"s1 60krpm to5h", 1, 0, 60000, 6.0, 7.2, 1200, 18000},
    {"s1 50krpm to3h", 1, 0, 50000, 6.0, 7.2, 300, 10800},
    {"s2 D8e-7 60krpm to5h", 2, 8e-7, 60000, 6.0, 7.2, 1200, 18000},
    {"s4.3 60krpm to5h", 4.3, 0, 60000, 6.0, 7.2, 300, 18000},
    {"s20 60krpm", 20, 0, 60000, 6.0, 7.2, 300, 18000},
    {"s100 20krpm", 100, 0, 20000, 6.0, 7.2, 300, 18000},
    {"s100 60krpm", 100, 0, 60000, 6.0, 7.2, 300, 18000},
};

using lammtest::CompactParticleD;

std::vector<double> ScanTimes(const Case& c) {
  // No scans after the one in which the boundary has moved past the last compared radius.
  const double past = std::log((c.b - 0.05) / c.m) / (std::pow(c.rpm * lammtest::kPi / 30, 2) * c.s * 1e-13);
  std::vector<double> times;
  for (double t = c.first; t <= c.end; t += 300) {
    times.push_back(t);
    if (t > past) break;
  }
  return times;
}

lammtest::Options Setting(int engine, int setting, int refined = 1) {
  lammtest::Options o;
  o.CLbAutoAlgorithm = false;
  o.CLbMovingHat = engine == 1;
  o.CLbClaverie = engine != 1;
  if (setting == 1) {
    o.CLxMaxDcPerC = kFinePointsPerSigma;
    o.CLnMaxGrid = kFineGridUpperLimit;
  }
  o.CLxMaxDcPerC *= refined;
  o.CLnMinGrid *= refined;
  o.CLnMaxGrid *= refined;
  return o;
}

struct Result {
  lammtest::Scans scans;
  int grid = 0;
  int status = 0;
};

Result Solve(const Case& c, const lammtest::Options& o) {
  const double D = c.D > 0 ? c.D : CompactParticleD(c.s);
  Result r{lammtest::Scans(ScanTimes(c), c.rpm, 0, 301, c.m, c.b)};
  CLammIdeal L;
  L.CLbInWorkerThread = true;
  lammtest::Load(L, r.scans, c.s, D, c.m, c.b, 1.0, o);
  L.LoadSpeciesAndGeometry(c.s, D, c.m, c.b, 1.0, static_cast<float>(c.m + 0.02),
                           static_cast<float>(c.b - 0.05));
  r.status = L.Solve();
  r.grid = L.CLnGrid;
  return r;
}

double MaxError(const Case& c, const Result& a, const Result& ref) {
  double worst = 0;
  for (int j = 1; j <= a.scans.n; ++j)
    for (int i = 1; i <= a.scans.points; ++i) {
      const double r = a.scans.radius[i];
      if (r < c.m + 0.02 - 1e-6 || r > c.b - 0.05 + 1e-6) continue;
      worst = std::max(worst, std::fabs(static_cast<double>(a.scans.rows[j][i]) - ref.scans.rows[j][i]));
    }
  return worst;
}

const Result& Reference(int index) {
  static std::map<int, Result> references;
  auto found = references.find(index);
  if (found == references.end())
    found = references.emplace(index, Solve(kCases[index], Setting(0, 0, 16))).first;
  return found->second;
}

void BM_SingleSoluteAccuracy(benchmark::State& state) {
  bStopRequest = 0;
  const int index = static_cast<int>(state.range(0));
  const int engine = static_cast<int>(state.range(1)), setting = static_cast<int>(state.range(2));
  const Case& c = kCases[index];
  const lammtest::Options o = Setting(engine, setting);
  const Result& ref = Reference(index);
  Result last{lammtest::Scans({1}, 1, 0, 2, 6, 7)};
  for (auto _ : state) {
    last = Solve(c, o);
    benchmark::DoNotOptimize(last.scans.rows.data());
  }
  state.SetLabel(std::string(c.name) + (engine ? ", moving hat" : ", static grid") +
                 (setting ? ", fine setting" : ", start values"));
  state.counters["error"] = last.status == 0 ? MaxError(c, last, ref) : -1;
  state.counters["error_bound"] = setting ? 1e-4 : 1e-3;
  state.counters["points"] = last.grid;
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i)
    for (int engine = 0; engine < 2; ++engine)
      for (int setting = 0; setting < 2; ++setting) b->Args({i, engine, setting});
}

BENCHMARK(BM_SingleSoluteAccuracy)->Apply(Cases)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
