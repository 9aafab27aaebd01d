#pragma once
// Removing the fitted systematic noise from the loaded scans and putting the time-invariant part
// back: the "remove TI and RI" and "restore TI noise" buttons of the data pane and the Display
// commands call these.
//
// The removal itself joins here with the raw-data tools; until then each call is recorded (by
// name, in order) and the scans stay as they are.
//
// GUI thread only.

#include <string>
#include <vector>

// Removes the fitted RI and then TI noise from every scan; nothing with light-scattering data or
// without scans.
void SubtractAllNoiseFromData();
// Adds the TI noise removed before back to every scan; nothing with light-scattering data or
// without scans.
void RestoreTINoiseToData();

// The calls so far ("SubtractAllNoiseFromData", "RestoreTINoiseToData"; tests empty it).
extern std::vector<std::string> asNoiseSubtractionCalls;
