#pragma once
// The Fenk parameter file "ravlensimappeqparams.ini": 41 numbers, one per line, in the order of
// the Fenk parameters of equilibrium/globals.h.  Flags and integers are stored as numbers (flags
// are on above 0, integers are floored); the two diffusion coefficients are stored times 1e7.
// The three counts take their defaults when the file holds a number outside their range (or not a
// finite number): species 1 to 2 (default 1), speed-law parameters 1 to kMaxSpeedParams (5),
// optimization repeats 1 to kMaxRepeats (1).
//
// GUI thread only.

#include <string>

constexpr int kFenkParamsEntries = 41;
constexpr int kMaxSpeedParams = 100;
constexpr int kMaxRepeats = 1000;

// Reads the parameters from path.  Returns false, changing nothing and saying nothing, when the
// file cannot be opened or holds fewer than 41 numbers.  With bContinueHistory the recorded
// history follows from the side files beside the parameter file ("_iniduration" and
// "_speedsteps" inserted before the extension); their failures are reported in the error box and
// return false after the main parameters were taken over.
bool ReadSimAppEqParams(const std::string& path);

// The name of a side file: the parameter file's name with tag inserted before its extension.
std::string FenkSideFileName(const std::string& path, const std::string& tag);
