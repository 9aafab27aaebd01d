#pragma once
// The rotor speed profile of the loaded data as the window's commands handle it.
//
// GUI thread only.

// Rereads "speedsteps.txt" beside the loaded data and returns whether a valid profile is then in
// force (bVariableSpeed).  With no scans loaded it returns false and changes nothing.  Reading the
// speed-step file into a profile and checking the scans against it are not built yet: until they
// are, the speed steps of the loaded data stay as they are.
bool ReloadSpeedStepsFile();

// Deletes the profile of the loaded data (pRotorSpeedProfile), nulls its pointer and clears
// bVariableSpeed.
void DropSpeedProfile();
