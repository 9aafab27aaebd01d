#pragma once
// Rows 70, 90 and 110 of the fit information for the continuous models and boundary analyses
// (fit/fit_info.h asks for them through SetContinuousFitInfoRows; app/engine_hooks.cpp installs
// this composer).  False when no continuous model or boundary analysis is selected.
//
// GUI thread.

#include <string>

struct ModelRow;

bool ComposeContinuousFitInfoRows(std::string& r70, std::string& r90, std::string& r110);

// Row 90 of a continuous model: its frictional ratio, or what the model's fit slots hold in its
// place (the one D in slot 11, the second f/f0 in slot 10, the size-and-shape grid, the worm-like
// chain's persistence length, the scaling law, the floating vbar, the non-ideal discrete species'
// log10 ks in slot 20).  The model is the selected one (SelectedModel()); without one, the model
// flags decide.
std::string ContinuousFitInfoRow(const ModelRow* model);
