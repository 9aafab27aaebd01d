/*
 * Moves the planning parameters between the globals and a flat file of floats in which position
 * alone identifies a value, so TakeOver and Entries must change together. With bContinueHistory
 * set, a start duration and a speed profile travel in two side files named after the main one.
 * Reading replaces the main globals before it looks at the side files, so a failure there returns
 * false with the new main values already in force. The last functions derive a meniscus from a
 * fill volume and set the result path.
 */
#include "equilibrium/fenk_params.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/globals.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "speedprofile/rotor_speed_profile.h"

namespace {

std::uint8_t Flag(float v) { return v > 0 ? 1 : 0; }
// The whole part of a stored count, or its default when the number lies outside the count's range
// (or is not a finite number).
int Whole(float v, int lowest, int highest, int fallback) {
  // The test is written as a negated range so that NaN, which fails both comparisons, also yields
  // the fallback. The upper bound is highest + 1, exclusive, because fractions are cut off: with
  // the range 1 to 2, 2.7 gives 2, while 3.0 and 0.9 give the fallback.
  if (!(v >= static_cast<float>(lowest) && v < static_cast<float>(highest) + 1.0f)) return fallback;
  return static_cast<int>(std::floor(v));
}

// Reads e[0] to e[40] unchecked; the caller must have verified the length.
void TakeOver(const float* e) {
  xFinalRpm = e[0];
  xInitialRpm = e[1];
  xAccelUp = e[2];
  xAccelDown = e[3];
  xStepInterval = e[4];
  xOverspeedTime = e[5];
  xBottom = e[6];
  xMeniscus = e[7];
  xRightLimit = e[8];
  xLeftLimit = e[9];
  nSimSpecies = Whole(e[10], 1, 2, 1);
  xVbar1 = e[11];
  xSimTemperature = e[12];
  xEpsilon = e[13];
  const int speedParams = Whole(e[14], 1, kMaxSpeedParams, 5);
  // Must run before nSpeedParams is overwritten, since free_vector needs the bounds of the
  // existing array.
  if (speedParams != nSpeedParams && pSpeedParams) {
    // The speed-law parameters are made again, with the new length, when next needed.
    free_vector(pSpeedParams, 1, nSpeedParams);
    pSpeedParams = nullptr;
  }
  nSpeedParams = speedParams;
  xMaxOverConc = e[15];
  bDistributionModel = Flag(e[16]);
  bUseLoadedScans = Flag(e[17]);
  nRepeats = Whole(e[18], 1, kMaxRepeats, 1);
  bSaveScans = Flag(e[19]);
  bSaveEqu = Flag(e[20]);
  xDensity = e[21];
  xViscosity = e[22];
  xS1 = e[23];
  xM1 = e[24];
  xFf01 = e[25];
  bUseFf01 = Flag(e[26]);
  bSecondSpecies = Flag(e[27]);
  xFraction2 = e[28];
  xS2 = e[29];
  xM2 = e[30];
  xVbar2 = e[31];
  xFf02 = e[32];
  bUseFf02 = Flag(e[33]);
  // The file holds diffusion coefficients in units of 1e-7, so a stored 6 becomes 6e-7 here;
  // Entries multiplies by 1e7 again.
  xD1 = e[34] * 1e-7f;
  xD2 = e[35] * 1e-7f;
  xBestValue = e[36];
  xRoundRpm = e[37];
  bExponentialLaw = Flag(e[38]);
  bContinueHistory = Flag(e[39]);
  xInitialStep = e[40];
}

// The 41 entries in the order of the file.
std::vector<float> Entries() {
  auto flag = [](std::uint8_t b) { return b ? 1.0f : 0.0f; };
  // Each position must equal the index TakeOver reads, for example nRepeats at 18.
  return {xFinalRpm,
          xInitialRpm,
          xAccelUp,
          xAccelDown,
          xStepInterval,
          xOverspeedTime,
          xBottom,
          xMeniscus,
          xRightLimit,
          xLeftLimit,
          static_cast<float>(nSimSpecies),
          xVbar1,
          xSimTemperature,
          xEpsilon,
          static_cast<float>(nSpeedParams),
          xMaxOverConc,
          flag(bDistributionModel),
          flag(bUseLoadedScans),
          static_cast<float>(nRepeats),
          flag(bSaveScans),
          flag(bSaveEqu),
          xDensity,
          xViscosity,
          xS1,
          xM1,
          xFf01,
          flag(bUseFf01),
          flag(bSecondSpecies),
          xFraction2,
          xS2,
          xM2,
          xVbar2,
          xFf02,
          flag(bUseFf02),
          xD1 * 1e7f,
          xD2 * 1e7f,
          xBestValue,
          xRoundRpm,
          flag(bExponentialLaw),
          flag(bContinueHistory),
          xInitialStep};
}

bool WriteNumbers(const std::string& path, const std::vector<float>& values) {
  CVector v;
  for (float x : values) v.Append(x);
  return v.WriteToFile(path.c_str()) == 1;
}

void ReportSideFile(const char* format, const std::string& path) {
  char text[1200];
  std::snprintf(text, sizeof text, format, path.c_str());
  ErrorBox(text, 0);
}

}  // namespace

std::string FenkSideFileName(const std::string& path, const std::string& tag) {
  const std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  // A dot inside a directory name is no extension: "runs.v2/a" gets the tag at its end, while
  // "runs/a.par" becomes "runs/a_tag.par" for the tag "_tag".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + tag + path.substr(dot);
}

bool ReadSimAppEqParams(const std::string& path) {
  if (!FileExists(path.c_str())) return false;
  CVector values;
  values.ReadFromFile(path.c_str());
  // A short file is rejected before any global changes; surplus entries are ignored.
  if (values.count < static_cast<std::uint32_t>(kFenkParamsEntries)) return false;
  TakeOver(values.data);
  // This flag has just been set from the file by TakeOver.
  if (!bContinueHistory) return true;

  const std::string durationFile = FenkSideFileName(path, "_iniduration");
  if (!FileExists(durationFile.c_str())) {
    ReportSideFile(
        "error - auxillary duration parameter file %s is missing - please enter new in parameter box ",
        durationFile);
    return false;
  }
  CVector duration;
  duration.ReadFromFile(durationFile.c_str());
  if (duration.count < 1) {
    ReportSideFile(
        "error - auxillary duration parameter file %s is corrupt - please enter new in parameter box ",
        durationFile);
    return false;
  }
  // Stays set even if the speed steps then fail to load.
  xHistoryDuration = duration.data[0];
  if (!pHistoryProfile) pHistoryProfile = new CRotorSpeedProfile;
  const std::string stepsFile = FenkSideFileName(path, "_speedsteps");
  if (!pHistoryProfile->ReadFile(stepsFile.c_str())) {
    ReportSideFile(
        "error - auxillary speedsteps parameter file %s is corrupt - please enter new in parameter box ",
        stepsFile);
    return false;
  }
  return true;
}

bool SaveSimAppEqParams(const std::string& path) {
  if (!WriteNumbers(path, Entries())) return false;
  // Without a continued history, side files from an earlier save are left untouched.
  if (!bContinueHistory) return true;
  const bool written = WriteNumbers(FenkSideFileName(path, "_iniduration"), {xHistoryDuration});
  if (pHistoryProfile) pHistoryProfile->WriteFile(FenkSideFileName(path, "_speedsteps").c_str());
  return written;
}

bool VolumeFitsCell(double volume, double bottom) {
  return volume / 0.24985548 < (10 * bottom) * (10 * bottom);
}

// Needs VolumeFitsCell to hold first, otherwise the root's argument is zero or negative, and a
// negative one gives NaN. For bottom 7.2 and volume 300: 72 squared is 5184, less 1200.69 leaves
// 3983.31, whose root 63.11 scales back to 6.311. A zero volume returns the bottom itself.
double MeniscusFromVolume(double volume, double bottom) {
  return 0.1 * std::sqrt((10 * bottom) * (10 * bottom) - volume / 0.24985548);
}

void BackupOptimizedSpeedSteps() {
  szFenkResultPath = NumberedResultPath("backupoptimizedoverspeedsteps", "optimizedoverspeedsteps");
}
