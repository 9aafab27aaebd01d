#pragma once
// The analytical ultracentrifuge's equilibrium method (EQU) file, and conversions between it and
// the speed-step file.
//
// An EQU file is a text of exactly 100 rows of six lines each: speed (rpm, "%d"), acceleration
// (rpm/s, "%d"), duration ("%d:%02d" hours and minutes, or "hold" for a last phase that holds its
// speed until the run is stopped), temperature (C, "%d"), number of scans ("%d") and "NO"; every
// line ends with "\n" but the last "NO".  Rows after the last phase are fillers ("0", "400",
// "0:00", the temperature, "0", "NO").
//
// CRotorSpeedProfile::WriteEquMethod(path, scanCycle, temperature, nFinalScans, nMaxScans,
// bConvertBack) writes the profile's steps as two rows each: an acceleration row whose duration is
// the ramp |w_j - w_(j-1)| * 1.5 / |a_j| (rounded down to whole minutes) and whose scans are those
// that fit into the rest of the step, ceil(scanCycle / 60) * 1.3 minutes each, at most nMaxScans;
// then a hold row with the rest of the step (rounded down to whole minutes) and no scans.  The last
// step gets nFinalScans and a hold row "hold"; a profile of a single step is its own last step.
// Steps that keep the speed of the step before or do not start after it add to that step's hold
// (so trailing steps of one speed end the method at the first of them).  A ramp longer than its
// step gives a hold of "0:00" and no scans.  Beside the EQU file "MethodRows.txt" lists the
// written rows tab-separated (filler rows left out).  Refused, with nothing written: an empty
// profile (false, no message), 50 or more steps ("too many speed steps", caption "CALCULATE
// MINIMUM TIME TO EQ"), a file that cannot be written ("\n\aAttention: could not open %s").  With
// bConvertBack the EQU file is then converted back into "speedsteps.txt" in its folder.
//
// CRotorSpeedProfile::ReadEquMethod(path) reads an EQU file (LF or CR LF) into the profile: rows
// up to the first "hold" row, the text's end or row 100; step 1 starts at 0 s and every row that
// changes the speed starts a step at the summed durations before it.  When row 2 changes the speed
// after row 1's scans, the scans' time is asked for ("scan cycle time (sec)", caption "CREATE
// SPEEDSTEPS from EQU") and counted in; Cancel returns false.  False (the profile empty) for a file
// that cannot be read, an empty one, or rows that give no usable step (SetSteps).  The profile's
// file name is left as it was.
//
// Thread: GUI thread (the reader may ask its question).

#include "speedprofile/rotor_speed_profile.h"

// The speeds both conversions take, rpm: a rotor at rest up to the highest speed an analytical
// ultracentrifuge runs at.  A step outside them (a typing error such as 10^7 rpm, or a negative
// speed) is refused with "\n\aAttention: speed step <i> of <file> runs at <w> rpm, outside 0 to
// 60000 rpm - nothing converted" in the error box, and nothing is written.
inline constexpr float kMaxMethodRpm = 60000.0f;

// Reads the EQU file into a profile and writes its steps as the speed-step file stepsPath.  True
// when both succeeded; when the EQU file could not be read (or the question was cancelled), or a
// speed is out of range, nothing is written and an existing stepsPath stays as it was.
bool ConvertEquToSpeedSteps(const char* equPath, const char* stepsPath);

// Reads the speed-step file (CRotorSpeedProfile::ReadFile: its messages, its repair) and writes its
// steps as the EQU file with "MethodRows.txt" beside it, without conversion back.  A profile of one
// step is written too.  True when both succeeded; when the step file could not be read, or a speed is
// out of range, nothing is written.
bool WriteEquFromSpeedSteps(const char* stepsPath, const char* equPath, float scanCycle, int temperature,
                            int nFinalScans, int nMaxScans);
