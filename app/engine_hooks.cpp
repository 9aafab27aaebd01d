#include "app/engine_hooks.h"

#include <optional>

#include "distrib/continuous_model_mapping.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/lamm_live_view.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "scandata/globals.h"

namespace {

// ---- The global solvers' arrays: which model blocks the model uses -----------------------------

LammArrayModel ProgramArrayModel() {
  LammArrayModel model;
  model.reactingSystem = [] { return bABComplex != 0; };
  model.concentrationDependent = [] {
    return bMonomerDimer || bMonomerTrimer || bMonomer124 || bMonomer148 || bNonidealSingle ||
           bCsPlusNonidealDiscrete;
  };
  model.cosoluteGrid = [] { return nCosoluteGrid; };
  model.cosoluteNonideal = [] { return bCosoluteNonideal != 0; };
  return model;
}

// ---- The scan set ---------------------------------------------------------------------------------

// The nonlinear detection transform keeps no per-scan arrays yet: nothing to free or re-apply.
void FreeNonlinearDetectionArrays() {}
void ReapplyNonlinearDetection(int mode) {}
// The data panes are not made yet: nothing to destroy.
void DestroyDataPlots() {}
bool SerialFitRunning() { return bSerialFitRunning != 0; }
bool ComponentIncluded(int c) {
  return pbComponentIncluded && c >= 1 && c <= nComponents && pbComponentIncluded[c];
}
// The experimental initial data are not extrapolated yet: the scan keeps its points.
void ExtrapolateInitialDataLeft() {}
void ExtrapolateInitialDataRight() {}

// ---- The fit vector: the continuous distributions' part of its model mapping -----------------

ContinuousModelMapping ProgramContinuousModelMapping() {
  ContinuousModelMapping mapping;
  mapping.selected = ContinuousModelActive;
  mapping.map = MapContinuousModel;
  return mapping;
}

// ---- The numerics ---------------------------------------------------------------------------------

// During a batch fit a failure becomes the fit's error code instead of a box.
bool RecordBatchFailure(int code, const char* message) {
  if (!bSerialFitRunning) return false;
  nSerialFitError = code;
  return true;
}
bool WormChainModelActive() { return bCsWormlikeChain != 0; }

// What InstallEngineHooks replaced.
struct Installed {
  LammArrayModel arrayModel;
  LammLiveView* view;
  ScanVoidHook freeNonlinear, destroyPlots, extrapolateLeft, extrapolateRight;
  void (*reapplyNonlinear)(int);
  bool (*serialFit)();
  bool (*componentIncluded)(int);
  NumericsBatchFailureHook batchFailure;
  NumericsModelQuery wormChain;
  ContinuousModelMapping continuousMapping;
};
std::optional<Installed> gPrevious;

}  // namespace

void InstallEngineHooks(LammLiveView* view) {
  Installed previous;
  previous.arrayModel = SetLammArrayModel(ProgramArrayModel());
  previous.view = SetLammLiveView(view);
  previous.freeNonlinear = pfnFreeNonlinearDetectionArrays;
  previous.reapplyNonlinear = pfnReapplyNonlinearDetection;
  previous.destroyPlots = pfnDestroyDataPlots;
  previous.serialFit = pfnSerialFitRunning;
  previous.componentIncluded = pfnComponentIncluded;
  previous.extrapolateLeft = pfnExtrapolateInitialDataLeft;
  previous.extrapolateRight = pfnExtrapolateInitialDataRight;
  previous.batchFailure = pfnNumericsBatchFailure;
  previous.wormChain = pfnWormChainModelActive;
  previous.continuousMapping = SetContinuousModelMapping(ProgramContinuousModelMapping());
  if (!gPrevious) gPrevious = std::move(previous);

  pfnFreeNonlinearDetectionArrays = FreeNonlinearDetectionArrays;
  pfnReapplyNonlinearDetection = ReapplyNonlinearDetection;
  pfnDestroyDataPlots = DestroyDataPlots;
  pfnSerialFitRunning = SerialFitRunning;
  pfnComponentIncluded = ComponentIncluded;
  pfnExtrapolateInitialDataLeft = ExtrapolateInitialDataLeft;
  pfnExtrapolateInitialDataRight = ExtrapolateInitialDataRight;
  pfnNumericsBatchFailure = RecordBatchFailure;
  pfnWormChainModelActive = WormChainModelActive;
}

void RemoveEngineHooks() {
  if (!gPrevious) return;
  Installed& p = *gPrevious;
  SetLammArrayModel(std::move(p.arrayModel));
  SetLammLiveView(p.view);
  pfnFreeNonlinearDetectionArrays = p.freeNonlinear;
  pfnReapplyNonlinearDetection = p.reapplyNonlinear;
  pfnDestroyDataPlots = p.destroyPlots;
  pfnSerialFitRunning = p.serialFit;
  pfnComponentIncluded = p.componentIncluded;
  pfnExtrapolateInitialDataLeft = p.extrapolateLeft;
  pfnExtrapolateInitialDataRight = p.extrapolateRight;
  pfnNumericsBatchFailure = p.batchFailure;
  pfnWormChainModelActive = p.wormChain;
  SetContinuousModelMapping(p.continuousMapping);
  gPrevious.reset();
}
