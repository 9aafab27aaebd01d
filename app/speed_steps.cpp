#include "app/speed_steps.h"

#include "speedprofile/rotor_speed_profile.h"
#include "scandata/globals.h"

bool ReloadSpeedStepsFile() {
  if (nScans <= 0) return false;
  return bVariableSpeed != 0;
}

void DropSpeedProfile() {
  delete pRotorSpeedProfile;
  pRotorSpeedProfile = nullptr;
  bVariableSpeed = 0;
}
