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
};

// Installs the hooks and returns the previous ones.
EvaluationHooks SetEvaluationHooks(EvaluationHooks hooks);
const EvaluationHooks& GetEvaluationHooks();

// Run the installed hook, if any.
void RequestEvaluationRepaint();
void RedrawEvaluationPanes();
void OpenLammOptions();
void SaveBestParams(bool intermediate);
