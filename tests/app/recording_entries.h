#pragma once
// Recording engine entries for the tests of Run, Fit and Generate: every entry of the engine
// libraries is replaced by one that records its name and the busy state it was called in (and,
// for the synthetic data, the request), then runs the test's action, if any.  The entries the
// program had are put back at the end.  Install them before the program starts: the window binds
// Run, Fit and Generate from the entries it finds.
//
// Also a scope that puts globals back at its end.

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "distrib/engine_entries.h"
#include "distrib/globals.h"
#include "equilibrium/engine_entries.h"
#include "fit/engine_entries.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "scandata/engine_entries.h"

namespace runtest {

// Puts the values of the globals given back when it ends.
class Restore {
 public:
  template <class... T>
  explicit Restore(T*... globals) {
    (Save(globals), ...);
  }
  ~Restore() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  template <class T>
  void Save(T* global) {
    const T value = *global;
    undo_.push_back([global, value] { *global = value; });
  }
  std::vector<std::function<void()>> undo_;
};

// The model as the commands leave it: the fit vector with its flags, the component arrays, the
// holders that the model mappings fill from the vector (the continuous and association models'),
// the solvent, the fit bounds.  Put back when the snapshot ends, so that the models the tests
// select leave nothing behind for the tests after them.
class ModelSnapshot {
 public:
  ModelSnapshot() {
    if (!pFitParams) InitModelParameters();  // as the program's start does, once per process
    for (int k = 1; k <= 34; ++k) vector_[k] = {pFitParams[k], pbFitParams[k]};
    for (int c = 1; c <= 4; ++c)
      components_[c] = {pConc[c],      pMorD[c],          pS[c],
                        pCompExtra[c], pbFitConc[c],      pbFitMorD[c],
                        pbFitS[c],     pbFitCompExtra[c], pbComponentIncluded[c]};
  }
  ~ModelSnapshot() {
    for (int k = 1; k <= 34; ++k) std::tie(pFitParams[k], pbFitParams[k]) = vector_[k];
    for (int c = 1; c <= 4; ++c) {
      const Component& v = components_[c];
      pConc[c] = v.conc, pMorD[c] = v.morD, pS[c] = v.s, pCompExtra[c] = v.extra;
      pbFitConc[c] = v.fitConc, pbFitMorD[c] = v.fitMorD, pbFitS[c] = v.fitS, pbFitCompExtra[c] = v.fitExtra;
      pbComponentIncluded[c] = v.included;
    }
  }
  ModelSnapshot(const ModelSnapshot&) = delete;
  ModelSnapshot& operator=(const ModelSnapshot&) = delete;

 private:
  struct Component {
    float conc, morD, s, extra;
    int fitConc, fitMorD, fitS, fitExtra, included;
  };
  std::pair<float, int> vector_[35];
  Component components_[5];
  Restore holders_{&MCDsmin,          &MCDsmax,
                   &xMCDResolution,   &xRegConfidenceLevel,
                   &bMCDLogGrid,      &bMCDGridFromFile,
                   &xFrictionalRatio, &bFitFrictionalRatio,
                   &bFitFloatingVbar, &VBAR,
                   &VBARRHO,          &fBufferDensity,
                   &RELVISCOSITY,     &HYDRATION,
                   &xM1mer,           &xM4mer,
                   &xM8mer,           &xS1mer,
                   &xS4mer,           &xS8mer,
                   &xNonidealD1,      &xNonidealD2,
                   &xNonidealS1,      &xNonidealS2,
                   &xAssocLog10K,     &xAssocLog10K1,
                   &xAssocLog10K2,    &xAssocLoadingConc,
                   &MINMENISCUS,      &MAXMENISCUS,
                   &MINBOTTOM,        &MAXBOTTOM,
                   &bFitMAndS};
};

struct EntryCall {
  std::string name;
  bool computing;  // bComputing while the entry ran
  platform::Cursor cursor;
  bool runActive = false;  // the window's busy flags (filled when busyFlags is given)
  bool fitActive = false;
};

class RecordingEntries {
 public:
  // fill: every entry records; otherwise every entry is empty.
  explicit RecordingEntries(bool fill = true)
      : runDiscrete_(pfnRunDiscreteSed),
        fitDiscrete_(pfnFitDiscreteModel),
        showFitInfo_(pfnShowFitInfo),
        generate_(pfnGenerateSyntheticData),
        runConti_(pfnRunContiSed),
        runContiModel_(pfnRunContiModel),
        contiFit_(pfnContiSimplexFit),
        lsg_(pfnRunLsgExtrapolation),
        vhw_(pfnRunVanHoldeWeischet),
        boundaryModel_(pfnMakeBoundaryModelFromGsStar),
        timeDepMoving_(pfnFitTimeDepMovingSets),
        timeDepIncreasing_(pfnFitTimeDepIncreasingSets),
        eqTest_(pfnTestEquilibriumApproach),
        runEq_(pfnRunEquilibriumAnalysis),
        fitEq_(pfnFitEquilibriumAnalysis),
        xp_(pfnWriteXpFile),
        surfaceSM_(pfnErrorSurfaceSM),
        surfaceS1S2_(pfnErrorSurfaceS1S2),
        profileK_(pfnErrorProfileK),
        align_(pfnAlignInterferenceScans),
        saveAligned_(pfnSaveAlignedInterferenceData) {
    Clear();
    if (!fill) {
      // Without engines the error surfaces are missing too (their commands stay unbound).
      pfnErrorSurfaceSM = nullptr;
      pfnErrorSurfaceS1S2 = nullptr;
      pfnErrorProfileK = nullptr;
      pfnAlignInterferenceScans = nullptr;
      pfnSaveAlignedInterferenceData = nullptr;
      return;
    }
    pfnRunDiscreteSed = Recorder("RunDiscreteSed");
    pfnFitDiscreteModel = Recorder("FitDiscreteModel");
    pfnShowFitInfo = Recorder("ShowFitInfo");
    pfnRunContiSed = Recorder("RunContiSed");
    pfnRunContiModel = Recorder("RunContiModel");
    pfnContiSimplexFit = Recorder("ContiSimplexFit");
    pfnRunLsgExtrapolation = Recorder("RunLsgExtrapolation");
    pfnRunVanHoldeWeischet = Recorder("RunVanHoldeWeischet");
    pfnTestEquilibriumApproach = Recorder("TestEquilibriumApproach");
    pfnRunEquilibriumAnalysis = Recorder("RunEquilibriumAnalysis");
    pfnFitEquilibriumAnalysis = Recorder("FitEquilibriumAnalysis");
    pfnGenerateSyntheticData = [this](const SyntheticDataRequest& request) {
      Record("GenerateSyntheticData");
      requests.push_back(request);
      return 0;
    };
    pfnMakeBoundaryModelFromGsStar = [this](float** table, int columns, int lines) {
      Record("MakeBoundaryModelFromGsStar");
      tableColumns = columns;
      tableLines = lines;
      if (table && columns >= 2 && lines >= 1) firstRow = {table[1][1], table[2][1]};
      return boundaryModelStatus;
    };
  }
  ~RecordingEntries() {
    pfnRunDiscreteSed = runDiscrete_;
    pfnFitDiscreteModel = fitDiscrete_;
    pfnShowFitInfo = showFitInfo_;
    pfnGenerateSyntheticData = generate_;
    pfnRunContiSed = runConti_;
    pfnRunContiModel = runContiModel_;
    pfnContiSimplexFit = contiFit_;
    pfnRunLsgExtrapolation = lsg_;
    pfnRunVanHoldeWeischet = vhw_;
    pfnMakeBoundaryModelFromGsStar = boundaryModel_;
    pfnFitTimeDepMovingSets = timeDepMoving_;
    pfnFitTimeDepIncreasingSets = timeDepIncreasing_;
    pfnTestEquilibriumApproach = eqTest_;
    pfnRunEquilibriumAnalysis = runEq_;
    pfnFitEquilibriumAnalysis = fitEq_;
    pfnWriteXpFile = xp_;
    pfnErrorSurfaceSM = surfaceSM_;
    pfnErrorSurfaceS1S2 = surfaceS1S2_;
    pfnErrorProfileK = profileK_;
    pfnAlignInterferenceScans = align_;
    pfnSaveAlignedInterferenceData = saveAligned_;
  }
  RecordingEntries(const RecordingEntries&) = delete;
  RecordingEntries& operator=(const RecordingEntries&) = delete;

  // Every entry empty.
  static void Clear() {
    pfnRunDiscreteSed = nullptr;
    pfnFitDiscreteModel = nullptr;
    pfnShowFitInfo = nullptr;
    pfnGenerateSyntheticData = nullptr;
    pfnRunContiSed = nullptr;
    pfnRunContiModel = nullptr;
    pfnContiSimplexFit = nullptr;
    pfnRunLsgExtrapolation = nullptr;
    pfnRunVanHoldeWeischet = nullptr;
    pfnMakeBoundaryModelFromGsStar = nullptr;
    pfnFitTimeDepMovingSets = nullptr;
    pfnFitTimeDepIncreasingSets = nullptr;
    pfnTestEquilibriumApproach = nullptr;
    pfnRunEquilibriumAnalysis = nullptr;
    pfnFitEquilibriumAnalysis = nullptr;
    pfnWriteXpFile = nullptr;
  }

  std::function<void()> Recorder(const std::string& name) {
    return [this, name] { Record(name); };
  }
  // The names of the entries called, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const EntryCall& c : calls) n.push_back(c.name);
    return n;
  }

  std::vector<EntryCall> calls;
  std::vector<SyntheticDataRequest> requests;
  int tableColumns = 0, tableLines = 0;
  int boundaryModelStatus = 0;  // what the recorded boundary model returns (nonzero: refused)
  std::vector<float> firstRow;
  // Reads the window's busy flags at each call.
  std::function<std::pair<bool, bool>()> busyFlags;
  // Runs inside every entry, after the call was recorded.
  std::function<void(const std::string& name)> action;

 private:
  void Record(const std::string& name) {
    EntryCall call{name, bComputing != 0, platform::CurrentCursor()};
    if (busyFlags) std::tie(call.runActive, call.fitActive) = busyFlags();
    calls.push_back(call);
    if (action) action(name);
  }
  std::function<void()> runDiscrete_, fitDiscrete_, showFitInfo_;
  std::function<int(const SyntheticDataRequest&)> generate_;
  std::function<void()> runConti_, runContiModel_, contiFit_, lsg_, vhw_;
  std::function<int(float**, int, int)> boundaryModel_;
  std::function<bool()> timeDepMoving_, timeDepIncreasing_;
  std::function<void()> eqTest_, runEq_, fitEq_;
  std::function<bool(const std::string&)> xp_;
  std::function<void(const ErrorSurfaceRequest&)> surfaceSM_, surfaceS1S2_;
  std::function<void(const ErrorProfileRequest&)> profileK_;
  std::function<void(float, float)> align_;
  std::function<void(const std::string&)> saveAligned_;
};

}  // namespace runtest
