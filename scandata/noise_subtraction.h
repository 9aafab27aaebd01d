#pragma once
// Taking the fitted systematic noise out of the loaded scans, for presentation: the time-invariant
// (TI) noise pTINoise, the radially invariant (RI) noise pRINoise and the algebraic baseline, and
// putting the TI noise back.  The Display commands, the "remove TI and RI" and "restore TI noise"
// buttons of the data pane and the iso-concentration table call these; command 253 writes a
// TI-corrected copy of an equilibrium scan file.
//
// Invariant: the signal as loaded equals the current signal plus pTINoiseSubtracted interpolated
// onto the scan's radii (plus the RI offsets and baseline taken out, which are not recorded: they
// cannot be restored).  A subtraction changes every scan's signal and fit values; the gridded
// signals follow too when the grid holds copies of its own (bGridInterpolated; a shared grid is the
// scans' own arrays).  Afterwards the grid means are recomputed and pfnShowNoiseSubtraction shows
// the result.
//
// The callers pass whether the noise in question was fitted (the fit flags live with the models);
// each routine does nothing, and returns 0, with light-scattering data, without scans or grid, or
// when its noise was not fitted.
//
// GUI thread only.

#include <string>

// Takes pTINoise out of every scan and adds it to pTINoiseSubtracted; pTINoise becomes 0.
int SubtractTINoiseFromData(bool tiNoiseFitted);
// Puts pTINoiseSubtracted back into every scan and adds it to pTINoise; pTINoiseSubtracted becomes 0.
int RestoreTINoiseToData(bool tiNoiseFitted);
// Takes each scan's pRINoise offset out (time order) and sets it to 0.
int SubtractRINoiseFromData(bool riNoiseFitted);
// The RI part, then the TI part (whether or not TI noise was fitted: pTINoise is 0 then), one
// refresh.  Needs fitted RI noise.
int SubtractAllNoiseFromData(bool riNoiseFitted);
// Takes xBaseline out of every scan and sets it to 0 (baselineSolved: the baseline was solved in
// the linear step).  The baseline is passed in and set by reference, as it lives with the models.
int SubtractBaselineFromData(bool baselineSolved, float* baseline);

// Writes to outPath a copy of the equilibrium scan at scanPath with the total TI noise
// (pTINoise + pTINoiseSubtracted, interpolated onto its radii) taken out, keeping only its points
// inside the grid's fit range (the first with radius >= the grid radius at nGridFitFirst to the
// last with radius <= that at nGridFitLast); intensity scans are converted to absorbance
// log10(reference / sample) first.  Comment "time-independent noise corrected file ", time-tagged,
// the scan's own header.  The loaded set's detection flags are kept.  Light-scattering data: "not
// implemented for DLS data" ("ERROR"), 1.  An unreadable scan: its path in a "LOAD ERROR" box, 1.
// Nothing without fitted TI noise or a grid.  Returns 0 written (or nothing to do), 1 otherwise.
int SubtractTINoiseFromEqScan(const std::string& scanPath, const std::string& outPath, bool tiNoiseFitted);
