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

// Writes the parameters to path (41 lines "%f\n"; the diffusion coefficients times 1e7).  With
// bContinueHistory also xHistoryDuration to the "_iniduration" side file and, when there is one,
// pHistoryProfile to the "_speedsteps" side file (which renames the profile to it); without it no
// side file is written.  Returns whether the parameter file (and with history the duration file)
// was written; a failed write is reported by the writer.
bool SaveSimAppEqParams(const std::string& path);

// The meniscus (cm) of a loading volume (ul) in a 12 mm double-sector centrepiece with bottom
// (cm): 0.1 sqrt((10 bottom)^2 - volume / 0.24985548).  Not a number when the volume is more than
// the sector holds below the rotor axis (see VolumeFitsCell).
double MeniscusFromVolume(double volume, double bottom);
// Whether a loading volume leaves a meniscus beyond the rotor axis: volume / 0.24985548 < (10
// bottom)^2.
bool VolumeFitsCell(double volume, double bottom);

// Sets szFenkResultPath to the first temp-folder path
// "backupoptimizedoverspeedsteps<N>/optimizedoverspeedsteps<N>.txt" (N = 1, 2, ...) that names
// no existing file, and makes its folder (a failure is not reported): the results of the next
// Fenk run go there and earlier ones remain.  The minimize command's NumberedResultPath
// (approach_to_eq_sim.h) with the Fenk mode's folder stem.
void BackupOptimizedSpeedSteps();

// The name of a side file: the parameter file's name with tag inserted before its extension.
std::string FenkSideFileName(const std::string& path, const std::string& tag);
