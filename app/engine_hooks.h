#pragma once
// What the engine libraries need of the layers above them, installed in one place when the main
// window is built and removed when it closes: the model access of the Lamm library's global
// solver arrays (lamm/solver_arrays.h), the live view of the Lamm solutions
// (lamm/lamm_live_view.h), the scan set's hooks (scandata/globals.h) and the loaders'
// (scandata/scan_loading.h), the model evaluations' window services (fit/evaluation_hooks.h), the
// kernels of the upper libraries that the discrete evaluation's global path calls
// (fit/global_solver_entries.h), the continuous distributions' part of the fit vector's model mapping
// (fit/model_parameters.h) and the failure hooks of the numerics (numerics/globals.h).  Every hook is
// installed here, so that none is null in the running program.
//
// GUI thread only.

class LammLiveView;
class CommandWindow;

// Installs every hook for the main window; view is its live view of the Lamm solutions.
void InstallEngineHooks(CommandWindow& window, LammLiveView* view);
// Puts back what was installed before InstallEngineHooks.
void RemoveEngineHooks();
