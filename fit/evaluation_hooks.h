#pragma once
// What the model evaluations and fits need of the main window, which lies above this library: a
// repaint request, a redraw of the panes that show data and fit, the Lamm options command that the
// simulation's error report offers, and the writer of the data set's parameter file.  The window
// installs them at start-up (app/engine_hooks.cpp); an empty member does nothing (tests, batch
// tools).
//
// Thread: GUI thread.

#include <functional>

struct EvaluationHooks {
  std::function<void()> requestRepaint;  // invalidates the whole client area
  std::function<void()> redrawPanes;     // renders the data plot, residual plot and histogram anew
  std::function<void()> lammOptions;     // runs command 611, "Lamm Equation Parameters"
  // Writes the per-data-set parameter file (app/parameter_file.h); intermediate: the best point
  // of a running fit.  The fits call it while bSaveFitParamsAllowed is set.
  std::function<void(bool intermediate)> saveBestParams;
  // The fits' display: whether the data plot exists (a fit needs it), the panes chosen for updating
  // during fits (TXLAWindow::UpdateDisplaysDuringFit, limited by its interval), the fitted curves
  // over the data and the residual panes at the end of a fit (RedrawFitOverlay), and the residual
  // histogram's deviation H in % (ComputeResidualHistogram) for the fit information.
  std::function<bool()> dataPlotExists;
  std::function<void()> updateDisplaysDuringFit;
  std::function<void()> redrawFitOverlay;
  std::function<float()> residualHistogramDeviation;
};

// Installs the hooks and returns the previous ones.
EvaluationHooks SetEvaluationHooks(EvaluationHooks hooks);
const EvaluationHooks& GetEvaluationHooks();

// Run the installed hook, if any.
void RequestEvaluationRepaint();
void RedrawEvaluationPanes();
void OpenLammOptions();
void SaveBestParams(bool intermediate);
bool DataPlotExists();  // true without a hook (engines without a window)
void UpdateDisplaysDuringFit();
void DrawFitOverlay();
float ResidualHistogramDeviation();  // 0 without a hook
