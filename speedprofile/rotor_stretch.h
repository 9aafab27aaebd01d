#pragma once
// Undoing rotor stretch in saved copies of the loaded scans.  At speed w (rpm) the rotor stretches
// and the scans' radii appear shifted by -module (w / 1000)^2 cm; module is 8.62e-6 for a
// four-hole rotor and 9.59e-6 for an eight-hole rotor (cm per (1000 rpm)^2).
//
// GUI thread only (reads the loaded scan set; moves the data folder).

#include <string>

// The stretch module of rotor 4 or 8 (the whole part of rotor counts); 0 for any other rotor.
double RotorStretchModule(float rotor);

// Writes every scan, shifted by -module (fRpm / 1000)^2 cm, into the folder of destination, which
// becomes the data folder (MoveDataFolder, scandata/scan_saves.h); each file is named by the whole
// seconds of the scan's recorded time with the scan's extension ("3600.ip1"), its comment gets
// ", shift %1.3f" when it is shorter than 80 characters.  With maintainField the rotor speed
// written is floor(fRpm sqrt(m / (m + shift))), m the middle of scan 1's radii, which keeps the
// field at m, and a loaded speed profile (pRotorSpeedProfile) is written as "speedsteps.txt" into
// the folder with its speeds corrected likewise (CRotorSpeedProfile::CorrectRotorStretch, on a
// copy).  The loaded scans and profile stay as they are.  Light-scattering data: "not implemented
// for DLS data" ("ERROR").  Returns 0 written, 1 refused or nothing loaded.
int SaveUnstretchedScans(double module, const std::string& destination, bool maintainField);
