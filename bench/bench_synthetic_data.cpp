// Synthetic data of the Generate commands (GenerateSyntheticData), simulation, noise, files and all.
//
// BM_GenerateDiscrete: one species of 4 S, D 6e-7 cm^2/s, 0.5 OD at 50 000 rpm, meniscus 6.0 and
// bottom 7.2 cm, 50 scans every 300 s on dr = 0.001 cm (1201 points), noise 0.01 OD.
// BM_GenerateFromDistribution: a c(s) of two Gaussians at 3 and 7 S (141 points every 0.05 S) from
// "distrib.dat", 40 scans on dr = 0.005 cm: the kernels on the scans' radii and their sum, no
// normal equations.  The built-in dialog host answers the two boxes (not normalized).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "distrib/continuous_model_mapping.h"
#include "distrib/globals.h"
#include "distrib/synthetic_data.h"
#include "fit/engine_entries.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "numerics/random.h"
#include "platform/core/computation_state.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temp folder, removed at the end.
struct Folder {
  Folder() {
    path = fs::temp_directory_path() / ("ravlen_bench_synthetic_" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string str() const { return path.string() + "/"; }
  fs::path path;
};

void OneSpecies() {
  InitModelParameters();
  SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
  bContinuousModel = bMCDinS = 0;
  bDiscreteSpecies = 1;
  bFitMAndS = 0;
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
  pS[1] = 4;
  pMorD[1] = 6;
  pConc[1] = 0.5f;
  Meniscus = 6.0f;
  Bottom = 7.2f;
  CopyParamsToFitVector();
  bInfoWizardMessages = 0;
  bMultiThreading = 1;
  nThreads = nLammThreads = 4;
}

SyntheticDataRequest Request(const Folder& out, float dr, int scans, float noise) {
  SyntheticDataRequest q;
  q.dr = dr;
  q.rpm = 50000;
  q.acceleration = -1;
  q.noise = noise;
  q.interval = 300;
  q.nScans = scans;
  q.path = out.str() + "x.ra0";
  return q;
}

void BM_GenerateDiscrete(benchmark::State& state) {
  Folder out;
  OneSpecies();
  SeedGasdev(1);
  for (auto _ : state) {
    if (GenerateSyntheticData(Request(out, 0.001f, 50, 0.01f)) != kSyntheticDone) {
      state.SkipWithError("not generated");
      return;
    }
    bComputing = 0;
  }
  state.counters["points"] = static_cast<double>(nScans) * pnScanPoints[1];
}

void BM_GenerateFromDistribution(benchmark::State& state) {
  Folder out, temp;
  OneSpecies();
  szTempFolder = temp.str();
  {
    std::ofstream file(temp.str() + "distrib.dat");
    for (int k = 0; k <= 140; ++k) {
      const double s = 1.5 + 0.05 * k;
      auto g = [s](double mu, double area) {
        return area / (0.3 * std::sqrt(2 * M_PI)) * std::exp(-0.5 * std::pow((s - mu) / 0.3, 2));
      };
      file << s << ' ' << 0.05 * (g(3, 0.3) + g(7, 0.6)) << '\n';
    }
  }
  bContinuousModel = bMCDinS = 1;
  pFitParams[1] = 0, pFitParams[5] = 10, pFitParams[9] = 100, pFitParams[2] = 0.68f;
  pFitParams[11] = 1.2f, pFitParams[3] = 0.73f, pFitParams[4] = 0, pFitParams[7] = 1.0f;
  pFitParams[12] = 0.01002f;
  CopyFitVectorToParams();
  SeedGasdev(1);
  for (auto _ : state) {
    if (GenerateSyntheticData(Request(out, 0.005f, 40, 0.003f)) != kSyntheticDone) {
      state.SkipWithError("not generated");
      return;
    }
    bComputing = 0;
  }
  state.counters["kernels"] = nMCDGridPoints;
}

BENCHMARK(BM_GenerateDiscrete)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_GenerateFromDistribution)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
