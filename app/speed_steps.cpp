/*
 * Frees the shared rotor speed profile; nulling the pointer lets a repeated call do nothing.
 */
#include "app/speed_steps.h"

#include "speedprofile/rotor_speed_profile.h"
#include "scandata/globals.h"

void DropSpeedProfile() {
  delete pRotorSpeedProfile;
  pRotorSpeedProfile = nullptr;
  bVariableSpeed = 0;
}
