// The light-scattering distributions on synthetic data of two species (Rh 3 and 30 nm, half of
// g(1) each, water at 20 deg C, 90 deg, 632.8 nm, noise 1e-4 on g(2)-1), loaded from ".dlsdat" files.
//
// BM_DlsIRh: the Run of I(Rh) over 1-1000 nm: its kernels (one decay per grid point and set), the
// normal equations and the regularization.  Arguments: grid points, data sets of 200 lags each,
// maximum entropy (1) or Tikhonov (0).
// BM_DlsTimeCourse: the I(Rh,t) time course over 20 sets every 30 s in intervals of one minute
// (ten regularized distributions), without waits.  Argument: grid points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "distrib/conti_run.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/dls_loading.h"
#include "distrib/dls_time_course.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "scandata/dlsdat_format.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double Rate(double rh) {
  const double D = 1.380649e-23 * 293.15 / (6 * kPi * 1.002e-3 * rh);
  const double q = 4 * kPi * 1.333 * std::sin(kPi / 4) / 632.8e-9;
  return D * q * q;
}

// Writes sets many files of two species into a fresh folder and loads them.
bool LoadSets(int sets, double every) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ravlen-bench-dls";
  std::filesystem::create_directories(folder);
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 1e-4);
  FileSelection selection{folder.string()};
  for (int s = 1; s <= sets; ++s) {
    DlsHeader h;
    h.xTemperature = 20;
    h.xTime = every * s;
    h.xRefractiveIndex = 1.333f;
    h.xViscosity = 0.01002f;
    h.xAngle = 90;
    h.xWavelength = 632.8e-9f;
    std::vector<float> lags(201), values(201);
    for (int k = 1; k <= 200; ++k) {
      lags[k] = static_cast<float>(std::pow(10.0, -7 + 7.0 * (k - 1) / 199));
      const double g1 = 0.5 * std::exp(-Rate(3e-9) * lags[k]) + 0.5 * std::exp(-Rate(30e-9) * lags[k]);
      values[k] = static_cast<float>(g1 * g1 + noise(random));
    }
    const std::string name = "set" + std::to_string(s) + ".dlsdat";
    bDlsLagsInSeconds = 1;
    WriteDlsdatArrays((folder / name).string().c_str(), 200, lags.data(), values.data(), "bench", h);
    bDlsLagsInSeconds = 0;
    selection.push_back(name);
  }
  if (sets == 1) selection = {(folder / "set1.dlsdat").string()};
  LoadDlsData(selection);
  return nScans == sets;
}

void SelectModel(std::uint8_t& flag, int n) {
  InitModelParameters();
  SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
  bContinuousModel = 1;
  bMCDinS = bDLSIRh = bDLSIRhTimeCourse = 0;
  flag = 1;
  pFitParams[1] = 1;
  pFitParams[5] = 1000;
  pFitParams[9] = static_cast<float>(n);
  pFitParams[2] = 0.68f;
  pFitParams[11] = 1;  // minutes
  pFitParams[15] = 0;
  bInfoWizardMessages = 0;
  bRegShowBoth = 0;
}

void BM_DlsIRh(benchmark::State& state) {
  InitModelParameters();
  if (!LoadSets(static_cast<int>(state.range(1)), 10)) {
    state.SkipWithError("no data sets");
    return;
  }
  SelectModel(bDLSIRh, static_cast<int>(state.range(0)));
  bRegMaxEnt = state.range(2) != 0;
  for (auto _ : state) {
    bStopRequest = 0;
    CopyFitVectorToParams();
    RunContiSed();
  }
  if (!bFitAvailable) state.SkipWithError("the Run did not finish");
  FreeScanSet();
}

void BM_DlsTimeCourse(benchmark::State& state) {
  InitModelParameters();
  if (!LoadSets(20, 30)) {
    state.SkipWithError("no data sets");
    return;
  }
  SelectModel(bDLSIRhTimeCourse, static_cast<int>(state.range(0)));
  bRegMaxEnt = 0;
  // The run starts in step mode: "r" at its first wait lets it run on.
  platform::SetEventPump([] {
    if (bDLSAwaitingKey) platform::NotePolledKey('r', 'r');
  });
  for (auto _ : state) {
    bStopRequest = 0;
    RunContiModel();
  }
  platform::SetEventPump(nullptr);
  if (!bFitAvailable || nDLSIntervals != 10) state.SkipWithError("the course did not finish");
  FreeScanSet();
}

}  // namespace

BENCHMARK(BM_DlsIRh)
    ->Args({100, 1, 1})
    ->Args({100, 1, 0})
    ->Args({200, 8, 1})
    ->ArgNames({"n", "sets", "maxent"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_DlsTimeCourse)->Arg(80)->ArgName("n")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
