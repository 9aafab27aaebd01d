/*
 * Refits the current model to a sequence of scan ranges and records how two fitted parameters move
 * with time. Each public fit function runs Prepare, then one FitSet per range, then Complete. The
 * sets are coupled only through the global fit state, so the saved vector is put back before each
 * one. The results collect in the three global series, which Complete writes out and hands to the
 * plot hook.
 */
#include "distrib/time_dependent_sm.h"

#include <string>

#include "distrib/globals.h"
#include "fit/engine_entries.h"
#include "fit/evaluation_steps.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/initial_data.h"
#include "scandata/scan_set_view.h"

std::vector<float> pTimeDepTime, pTimeDepM, pTimeDepS;
std::uint8_t bIncreasingSets = 0;
std::function<void()> pfnPlotTimeDependentSM;

namespace {

double TimeAt(int position) { return LoadedScans().Time(LoadedScans().ByTime(position)); }

// The state one analysis works with: the saved fit vector every set starts from.
class Analysis {
 public:
  bool Prepare() {
    // Every refusal comes before the first assignment, so the previous series and settings survive
    // it. The test also keeps nScans - 1 positive for the unsigned cast below.
    if (nScans < 2 || !pFitParams || !LoadedScans().HasHeaders() || !LoadedScans().HasOrder()) {
      EvaluationMessage("time dependence analysis", "the time dependence analysis needs at least two scans");
      return false;
    }
    const std::size_t n = static_cast<std::size_t>(nScans - 1);
    pTimeDepTime.assign(n, 0.0f);
    pTimeDepM.assign(n, 0.0f);
    pTimeDepS.assign(n, 0.0f);
    xFitTolerance = 0.001f;
    saved_.assign(pFitParams, pFitParams + nFitParams + 1);
    bSaveBestParamsDuringFit = 0;
    FitRun().bScanSubsetFit = 1;
    return true;
  }
  // Positions first..last from the saved vector, fitted twice; stored at series index (1-based).
  void FitSet(int first, int last, double time, int index) {
    RestoreVector();
    FitRun().nSubsetFirstScan = first;
    FitRun().nSubsetLastScan = last;
    if (pfnFitDiscreteModel) {
      pfnFitDiscreteModel();
      pfnFitDiscreteModel();
    }
    pTimeDepTime[static_cast<std::size_t>(index - 1)] = static_cast<float>(time);
    pTimeDepM[static_cast<std::size_t>(index - 1)] = pFitParams[1];
    pTimeDepS[static_cast<std::size_t>(index - 1)] = pFitParams[5];
  }
  void Complete() {
    RestoreVector();
    CopyFitVectorToParams();
    const int count = static_cast<int>(pTimeDepTime.size());
    WriteTimeDependentSM(pTimeDepTime.data(), pTimeDepM.data(), pTimeDepS.data(), count);
    if (pfnPlotTimeDependentSM) pfnPlotTimeDependentSM();
    FitRun().bScanSubsetFit = 0;
    LoadFirstScanAsInitial();
    bSaveBestParamsDuringFit = 1;
    PlayFitDoneSound();
  }

 private:
  void RestoreVector() {
    // Entries count from 1, hence the extra element in saved_. The second bound prevents reading
    // past the copy should nFitParams have grown since.
    for (int i = 1; i <= nFitParams && i < static_cast<int>(saved_.size()); ++i) pFitParams[i] = saved_[i];
  }
  std::vector<float> saved_;
};

int WriteSeries(const std::string& name, const float* x, const float* y, int count) {
  CVector vx, vy;
  for (int i = 0; i < count; ++i) {
    vx.Append(x[i]);
    vy.Append(y[i]);
  }
  CCurve curve(&vx, &vy);
  return curve.WriteToFile((std::string(szDataDir) + name).c_str());
}

}  // namespace

bool FitTimeDepIncreasingSets() {
  Analysis a;
  if (!a.Prepare()) return false;
  // Set only after Prepare succeeds, so a refused run leaves the flag matching the series still
  // stored.
  bIncreasingSets = 1;
  for (int i = 2; i <= nScans; ++i) a.FitSet(1, i, TimeAt(i), i - 1);
  a.Complete();
  return true;
}

bool FitTimeDepMovingSets() {
  // A set size of 0 would give index 0 below, one before the series. With under two scans, Prepare
  // reports instead.
  if (nScansPerTimeSet < 1 && nScans >= 2) {
    EvaluationMessage("time dependence analysis", "the number of scans per set must be at least 1");
    return false;
  }
  Analysis a;
  if (!a.Prepare()) return false;
  bIncreasingSets = 0;
  const int n = nScans, m = nScansPerTimeSet;
  LoadFirstScanAsInitial();
  for (int i = 2; i <= (m < n ? m : n); ++i) a.FitSet(1, i, (TimeAt(1) + TimeAt(i)) / 2, i - 1);
  // Continues the index where the first loop stopped: 10 scans and m = 3 fill 1..2 above and 3..9
  // here. Each window spans m + 1 scans.
  for (int i = 1; i <= n - m; ++i) {
    LoadSetInitialScan(i);
    a.FitSet(i, i + m, (TimeAt(i) + TimeAt(i + m)) / 2, i + m - 1);
  }
  a.Complete();
  return true;
}

int WriteTimeDependentSM(const float* times, const float* M, const float* s, int count) {
  const bool increasing = bIncreasingSets != 0;
  const int mw = WriteSeries(increasing ? "MW(t).dat" : "MWdcdt.dat", times, M, count);
  const int sw = WriteSeries(increasing ? "S(t).dat" : "Sdcdt.dat", times, s, count);
  return mw == 1 && sw == 1 ? 1 : 0;
}

void FreeTimeDepSeries() {
  pTimeDepTime.clear();
  pTimeDepM.clear();
  pTimeDepS.clear();
  // clear() alone keeps the capacity.
  pTimeDepTime.shrink_to_fit();
  pTimeDepM.shrink_to_fit();
  pTimeDepS.shrink_to_fit();
}
