#pragma once
// The rotor speed profile of a loaded set whose scans were taken at changing rotor speeds: the
// speed-step file "speedsteps.txt" beside the data, read and checked against the scans at every
// load, built from the scans themselves, or read again after the Lamm options change.  The solvers
// follow a valid profile (bVariableSpeed) with the scans' recorded times.
//
// GUI thread only (it replaces pRotorSpeedProfile of the loaded set).

#include <string>

// At load, over the loaded headers (file order): without a speed change of 10 rpm or more and
// without a step file in folder, the profile is deleted and bVariableSpeed cleared.  A mixed series
// (ClassifyRotorSpeedHistory) without a step file only gets "detecting approach to equilibrium data
// without speedsteps file - please only sort, don't fit" ("LOAD ERROR"); addingScans skips that
// case.  Otherwise a new profile reads folder + "speedsteps.txt" (its own error box when missing or
// bad); scans it rejects get "oops - speedsteps.txt rotor speed profile inconsistent with data"
// ("LOAD ERROR"); bVariableSpeed becomes the profile's validity, and the scans get their recorded
// times back.  bMixedSpeedSeries and bRisingSpeedSteps receive the classification.
void CheckSpeedStepsAtLoad(const std::string& folder, bool addingScans);

// Builds the steps from the scans in time order -- (0, first speed, 280 rpm/s), then one step per
// change of speed, started so that the rotor, ramping at 280 rpm/s from the old speed, reaches the
// recorded omega^2 t of the first scan at the new speed -- and writes them to "speedsteps.txt"
// beside the parameter file (szTmpParsFile).  Without scans or a speed change bVariableSpeed is
// cleared.  Returns bVariableSpeed.
int MakeSpeedStepsFromScans();

// Rereads "speedsteps.txt" in the folder of the loaded scans into a new profile.  Scans it rejects:
// "oops - speedsteps.txt rotor speed profile inconsistent with data" ("LOAD ERROR"), the profile is
// dropped.  A valid profile sets bVariableSpeed and gives the scans their recorded times back; an
// invalid one clears bVariableSpeed.  With no scans loaded it returns false and changes nothing.
bool ReloadSpeedStepsFile();
