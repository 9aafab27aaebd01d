#pragma once
// The loads of a CLammIdeal solver object that every evaluation takes from the model state in the
// same way (the discrete species, the kernels of the distributions): the fluorescence signal
// corrections of the output scans and the solvent.  The caller keeps the calling order of the
// solver object (lamm/lamm_ideal.h): the corrections before LoadOutput, the solvent after the
// rotor-speed schedule and band loading, the scan start radius last before Solve.
//
// Thread: GUI thread (it reads the model globals).

#include "lamm/lamm_engine_options.h"

class CLammIdeal;
class ScanSetView;

// Radial magnification gradient, signal drift and decay, excitation shadow and radial convolution
// from the fluorescence signal model (fit/globals.h), each with its switch.
void LoadSignalCorrections(CLammIdeal& L);
// The solvent at the experiment's temperature (xTemperatureK - 273.15 deg C, VBAR, buffer density,
// relative viscosity) and, with the inhomogeneous-solvent model, its compressible solvent or its
// sedimenting co-solute (the dynamic gradient, with its density and viscosity laws).
void LoadModelSolvent(CLammIdeal& L);
// For absorbance data (the data kind of the output options; without them the stored one) with the
// scanner's time resolution simulated (a positive scanner speed): the first radius of scan 1,
// where each scan starts.  scans: the evaluation's; without them, the set loaded now (for the
// continuous models' kernels).
void LoadScanStartRadius(const ScanSetView& scans, CLammIdeal& L, const LammOutputOptions& output);
void LoadScanStartRadius(CLammIdeal& L, const LammOutputOptions& output);
void LoadScanStartRadius(CLammIdeal& L);
