#pragma once
// The rotor speed profile of the loaded data as the window's commands handle it.
//
// GUI thread only.

// The reading, building and checking of the profile are the Lamm library's
// (lamm/speed_steps_at_load.h).
#include "lamm/speed_steps_at_load.h"

// Deletes the profile of the loaded data (pRotorSpeedProfile), nulls its pointer and clears
// bVariableSpeed.
void DropSpeedProfile();
