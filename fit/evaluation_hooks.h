#pragma once
// What the model evaluations need of the main window, which lies above this library: a repaint
// request, a redraw of the panes that show data and fit, and the Lamm options command that the
// simulation's error report offers.  The window installs them at start-up
// (app/engine_hooks.cpp); an empty member does nothing (tests, batch tools).
//
// Thread: GUI thread.

#include <functional>

struct EvaluationHooks {
  std::function<void()> requestRepaint;  // invalidates the whole client area
  std::function<void()> redrawPanes;     // renders the data plot, residual plot and histogram anew
  std::function<void()> lammOptions;     // runs command 611, "Lamm Equation Parameters"
};

// Installs the hooks and returns the previous ones.
EvaluationHooks SetEvaluationHooks(EvaluationHooks hooks);
const EvaluationHooks& GetEvaluationHooks();

// Run the installed hook, if any.
void RequestEvaluationRepaint();
void RedrawEvaluationPanes();
void OpenLammOptions();
