#pragma once
// The numerical options of one solution of the global-state Lamm solvers (and of the grid and
// arrays made for it), as a value.  The Lamm options dialog writes the stored options
// (lamm/lamm_options_table.h); the command or evaluation that starts a solution takes this value
// from them once (StoredLammEngineOptions), changes what that solution needs otherwise (a retry
// on the other engine, no truncation for a retry, no back-diffusion shut-off for a grid that must
// reach the bottom) in its own copy, and hands it down.  The solvers and the grid routines read
// these fields, never the stored options, and leave the stored options as they found them.
//
// Thread: any; a plain value.

// How a solution's profiles are taken as scans: the rotor option and the data kind.  The command
// takes them from the stored state (StoredLammOutputOptions); the synthetic-data generator says
// them itself, for the scans it makes.
struct LammOutputOptions {
  // The rotor's acceleration from rest, as the scan headers record it, is simulated and the scans
  // are output at their recorded times (bRampOmega); else full speed from the start and the
  // analysis times.
  bool rampOmega = true;
  // The data are absorbance data (bAbsorbanceData): the optics' scanning time and radial
  // resolution apply to the profiles where their options ask for them.
  bool absorbanceOptics = false;
};

// The stored rotor option and data kind as a value.
LammOutputOptions StoredLammOutputOptions();

struct LammEngineOptions {
  // The engine: the moving frame (bMovingHatAlgorithm), else the static grid
  // (bClaverieAlgorithm); with neither, the grid of the arrays is cell-centred.
  bool movingFrame = true;
  bool staticGrid = false;
  // Steps of xDtMaxRelIncrease seconds instead of the step-length control (bFixedDt).
  bool fixedDt = false;
  // The moving frame follows the species' own s (bAutoSGrid), else it moves with sGridValue (S;
  // negative: the frame of a floating species, xAutoSGridValue).
  bool autoSGrid = false;
  double sGridValue = 0;
  // The static grid drops the depleted and the plateau rows (bTruncateGrid).
  bool truncateGrid = true;
  // The static grid is built in two zones, uniform up to xUniformZoneEnd with xUniformZoneStep and
  // growing beyond (bTwoZoneStaticGrid).
  bool twoZoneGrid = false;
  // Back-diffusion from the bottom may be left out where it cannot reach the fitted data
  // (bShutOffBackDiffusion).
  bool shutOffBackDiffusion = true;
  // The rotor option and the data kind of the profiles this solution outputs.
  LammOutputOptions output;
};

// The stored options (lamm/globals.h, lamm/lamm_options_table.h) as a value.
LammEngineOptions StoredLammEngineOptions();
