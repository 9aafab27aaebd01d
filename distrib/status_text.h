#pragma once
// Status texts of the distribution computations in the main window ("calculating normal
// equations ...", "Regularization: ..."), drawn through the live view the window installed for the
// Lamm solutions (lamm/lamm_live_view.h); nothing without one.  GUI thread only: workers never call
// it.
#include <string>

void ShowDistribStatus(int x, int y, const std::string& text);
