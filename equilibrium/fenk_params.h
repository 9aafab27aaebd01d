#pragma once
// The Fenk parameter file "ravlensimappeqparams.ini": 41 numbers, one per line, in the order of
// the Fenk parameters of equilibrium/globals.h.  Flags and integers are stored as numbers (flags
// are on above 0, integers are floored); the two diffusion coefficients are stored times 1e7.
//
// GUI thread only.

#include <string>

constexpr int kFenkParamsEntries = 41;

// Reads the parameters from path.  Returns false, changing nothing and saying nothing, when the
// file cannot be opened or holds fewer than 41 numbers.  With bContinueHistory the recorded
// history follows from the side files beside the parameter file ("_iniduration" and
// "_speedsteps" inserted before the extension); their failures are reported in the error box and
// return false after the main parameters were taken over.
bool ReadSimAppEqParams(const std::string& path);

// The name of a side file: the parameter file's name with tag inserted before its extension.
std::string FenkSideFileName(const std::string& path, const std::string& tag);
