#pragma once
// A rotor speed profile of two steps for runs that began with a low-speed phase (often the
// temperature equilibration) before the rotor went to full speed, while the scan files count their
// times and omega^2 t from the start: the simulation's error report offers it when a solution
// finds the recorded acceleration too slow.
//
// GUI thread only (it replaces the loaded set's profile).

struct ScanHeader;

// The start time (s) of the step to full speed that makes a rotor at lowRpm (accelerating at
// acceleration rpm/s, from rest and then to the scan's speed R) reach the scan's recorded time t
// and omega^2 t w2t: with x = w2t / omega^2 and omega = R 2 pi / 60,
//   R^2 (t - x) / (R^2 - L^2) + L / a - 2 R^3 / (3 a (R^2 - L^2)),
// in single precision.  header: the earliest scan's.
float TwoStepProfileTimeOffset(float lowRpm, float acceleration, const ScanHeader* header);

// Replaces pRotorSpeedProfile by the steps (0, lowRpm, acceleration) and (startTime, the scan's
// speed, acceleration), writes them to "speedsteps.txt" in the folder of the loaded scans and, as
// the profile is valid, sets bVariableSpeed and gives the scans their recorded times back
// (RestoreRecordedScanTimes).  The load list is rebuilt from the loaded scans on the way.
void MakeTwoStepSpeedProfile(float startTime, float lowRpm, const ScanHeader* header, float acceleration);
