#pragma once
// The time-to-equilibrium dialog TimeToEQPBox ("Parameters For Optimizing Time To Equilibrium")
// and its run: it edits the Fenk parameters (globals.h) of a planned equilibrium experiment and
// derives the dependent quantities (f/f0 or s, and D of each species).
//
// GUI thread only (the dialog runs on the installed dialog host).

#include "equilibrium/sim_app_eq_transfer.h"
#include "platform/core/param_dialog.h"

// The dialog over the buffer: layout 942 in the Fenk build, else 926.  Refused entries (a field
// that is not a number >= 0, or an s that is not a number; SimAppEqEntryFault) give a beep and the
// box "Invalid Entry" (caption "Input Error"), and the dialog stays open.
platform::ParamDialog TimeToEQPBox(SimAppEqTransferBuffer& buffer);

// Runs the dialog on the main window's buffer.  It shows a density of 0 as fBufferDensity, a
// viscosity of 0 as RELVISCOSITY * STANDARDVISCOSITY, a vbar of 0 as VBAR, and for species 2 the
// vbar of species 1; the stored values stay as they are until OK.  Cancel returns false and
// changes nothing.  OK clears bUseLoadedScans without loaded scans, takes the values
// (TakeSimAppEqTransfer), sets xLeftLimit to the meniscus +
// 0.02, and unless bDistributionModel derives for each species, from the s of the compact sphere
// of its M and vbar in the solvent, f/f0 (use s) or s (use f/f0), and D from s by the Svedberg
// relation with the species' own buoyancy (1 - vbar density); then it makes the next result folder
// (BackupOptimizedSpeedSteps), saves the parameters to the default file and returns true.
bool RunSimAppEqParamsDialog(SimAppEqTransferBuffer& buffer);
