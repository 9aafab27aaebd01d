#pragma once
// Rows 70, 90 and 110 of the fit information for the continuous models and boundary analyses
// (fit/fit_info.h asks for them through SetContinuousFitInfoRows; app/engine_hooks.cpp installs
// this composer).  False when no continuous model or boundary analysis is selected.
//
// GUI thread.

#include <string>

bool ComposeContinuousFitInfoRows(std::string& r70, std::string& r90, std::string& r110);
