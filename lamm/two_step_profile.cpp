/*
 * Finds when the step to full speed must start so that the run's integral of squared speed matches
 * the recorded one, and installs a two-step profile built from a start time.
 */
#include "lamm/two_step_profile.h"

#include <string>

#include "lamm/lamm_options.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_header.h"
#include "scandata/scan_set.h"
#include "speedprofile/rotor_speed_profile.h"

float TwoStepProfileTimeOffset(float lowRpm, float acceleration, const ScanHeader* header) {
  const float R = header->fRpm;
  const float t = static_cast<float>(header->dRecordedTime);
  const float omega = R * 0.10471975511965977f;
  const float x = static_cast<float>(header->dW2t) / (omega * omega);
  const float L = lowRpm, a = acceleration;
  const float span = R * R - L * L;
  // Solved from R * R * x = R^3 / (3a) for both ramps + L * L over the low plateau + R * R over
  // the time at full speed; neither span nor a may be 0.
  return R * R * (t - x) / span + L / a - 2 * R * R * R / (3 * a * span);
}

void MakeTwoStepSpeedProfile(float startTime, float lowRpm, const ScanHeader* header, float acceleration) {
  delete pRotorSpeedProfile;
  pRotorSpeedProfile = new CRotorSpeedProfile;
  // Has to come before ppTmpFileName is read; with an empty list the file name gets no folder.
  BuildFileListFromScans(0);
  std::string folder;
  if (nTmpFileNames >= 1 && ppTmpFileName && ppTmpFileName[1]) {
    const PathParts parts = SplitPath(ppTmpFileName[1]);
    folder = parts.drive + parts.dir;
  }
  pRotorSpeedProfile->SetFileName(folder + "speedsteps.txt");

  // Entry 0 is filler: the two steps sit at 1 and 2.
  const float start[3] = {0, 0, startTime};
  const float speed[3] = {0, lowRpm, header->fRpm};
  const float accel[3] = {0, acceleration, acceleration};
  pRotorSpeedProfile->SetSteps(2, start, speed, accel);
  pRotorSpeedProfile->WriteFile(pRotorSpeedProfile->szFileName);
  if (pRotorSpeedProfile->bValid) {
    bVariableSpeed = 1;
    RestoreRecordedScanTimes();
  }
}
