/*
 * Holds one shared set of callbacks and forwards each request to its member when that is filled.
 * Installing swaps the whole set and hands back the old one, so a caller can restore it
 * afterwards.
 */
#include "fit/evaluation_hooks.h"

#include <utility>

namespace {
EvaluationHooks& Installed() {
  static EvaluationHooks hooks;
  return hooks;
}
}  // namespace

EvaluationHooks SetEvaluationHooks(EvaluationHooks hooks) {
  return std::exchange(Installed(), std::move(hooks));
}

// The reference is to the live set, so it shows any later installation.
const EvaluationHooks& GetEvaluationHooks() { return Installed(); }

void RequestEvaluationRepaint() {
  if (Installed().requestRepaint) Installed().requestRepaint();
}

void RedrawEvaluationPanes() {
  if (Installed().redrawPanes) Installed().redrawPanes();
}

void OpenLammOptions() {
  if (Installed().lammOptions) Installed().lammOptions();
}

void SaveBestParams(bool intermediate) {
  if (Installed().saveBestParams) Installed().saveBestParams(intermediate);
}

// A missing hook counts as an existing plot.
bool DataPlotExists() { return !Installed().dataPlotExists || Installed().dataPlotExists(); }

void UpdateDisplaysDuringFit() {
  if (Installed().updateDisplaysDuringFit) Installed().updateDisplaysDuringFit();
}

void DrawFitOverlay() {
  if (Installed().redrawFitOverlay) Installed().redrawFitOverlay();
}

float ResidualHistogramDeviation() {
  return Installed().residualHistogramDeviation ? Installed().residualHistogramDeviation() : 0.0f;
}
