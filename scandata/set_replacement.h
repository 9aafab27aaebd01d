#pragma once
// A new selection of scan files that replaces a loaded set (LoadAllData, outside the realtime
// update of files and outside a batch fit): what was found for the old set is not shown on the
// new one.  The loader
// forgets the meniscus, bottom and fit limits that lie outside the new scans' radii by more than
// kMarkerTolerance (they take the new set's defaults), and runs the forgetter that the program
// installs for the results of the layers above (the distribution, the fitted curves, the analysis
// plots), before the new set's panes are made.  The model and its parameters stay.
//
// GUI thread only.

#include <functional>

// cm: a meniscus a little before the first point of a velocity run's export still belongs to it.
inline constexpr double kMarkerTolerance = 0.05;

// Installs the forgetter of the results above the scan set and returns the previous one (empty:
// nothing to forget, as in the engines' tests).
std::function<void()> SetPreviousResultsForgetter(std::function<void()> forget);
// Runs the installed forgetter, if any.
void ForgetPreviousResults();
// The meniscus, bottom and fit limits outside the loaded scans' radii (widened by
// kMarkerTolerance) become 0 (unset); a fit limit also when the meniscus or bottom it belongs to
// went.
void ForgetMarkersOutsideTheScans();
