#pragma once
// The raw-data tools that edit the loaded scans in memory: invert or rescale the signal, add
// Gaussian noise or the fitted curves, subtract a constant or a blank scan, recalibrate or mirror
// the radius axis, shift the recorded times, cut a radial region out, and, for interference data,
// remove whole-fringe jumps, jitter and fringe offsets between scans.  The commands of the
// "Loading Options and Tools" menu ask the questions, redraw and offer to save
// (app/commands/raw_data_commands.cpp); the six-channel cut (scan_derivations.h) aligns with
// AlignInterferenceScans.
//
// Every routine works on all loaded scans (1-based, file order unless said), does nothing without
// scans and, unless said otherwise, keeps the common radial grid current: a change of radii or
// point counts rebuilds it (BuildCommonRadialGrid), a change of signal values in place refreshes
// the gridded signals and cached means (RefreshGridSignals), which keeps the fitted noise.
// The routines marked "refuses DLS data" show "not implemented for DLS data" (caption "ERROR",
// after the info sound) with light-scattering data loaded, change nothing and return 1.
// Routines that change the data set bChangedSinceRun unless said otherwise.
//
// Returns: 0 done (or nothing to do), 1 refused (the reason shown), as each routine says.
// Thread: GUI thread only (the scan set and the dialogue are global).

// Every signal value times factor.  Refuses DLS data.
int ScaleScanSignals(float factor);
// Every signal value minus value.  Refuses DLS data.
int SubtractConstantFromSignals(float value);
// Every radius r becomes a r + b (cm).  Refuses DLS data.
int TransformScanRadii(float a, float b);
// Every scan's recorded elapsed time (dRecordedTime, the time the scan-file writer writes) plus
// dt (s) and its omega^2 t (dW2t) plus dw2t (rad^2/s).  The analysis times (dTime) stay.
int AddTimeOffsets(double dt, double dw2t);
// Every signal value plus factor times the fitted value of its point (ppScanFit).  Refuses DLS data.
int AddScaledFitToSignals(float factor);
// Every radius r becomes r1 + r2 - r (cm); with upsideDown every signal value is negated too; the
// points of each scan (radius, signal, third column, fit, species signal, residual) are then put in
// reverse order, so the radii ascend again.  The grid is rebuilt and bChangedSinceRun set, as for
// every other change of the radii.  Refuses DLS data.
int MirrorScans(float r1, float r2, bool upsideDown);
// Every signal value v becomes factor v plus a normal deviate of standard deviation sigma (gasdev,
// numerics/random.h; seed it with SeedGasdev for a reproducible result).  Nothing when sigma < 0.
int ScaleAndAddNoise(float sigma, float factor);
// Reads the blank scan at path and subtracts its signal, interpolated onto each scan's radii, from
// every scan.  The detection flags of the loaded data are kept.  An unreadable blank: info sound
// and "LOAD ERROR" in the error box, nothing changed, 1.  Refuses DLS data.
int SubtractBlankScanFromData(const char* path);
// Removes from every scan the points with r1 <= r <= r2 (cm).  Nothing unless r1 <= r2, r1 is not
// below scan 1's first radius and r2 not above its last.  The nonlinear-detection copies of the
// scans are released first (they would no longer match the scans).  A scan that loses points gets
// new arrays of its new length (radius, signal, third column; zeroed fit, species signal and
// residual) and its plot views show them; then the grid is rebuilt and the non-zero fit limits
// are applied again.  A scan that would lose every point keeps its points.
int ExcludeRadialRegion(float r1, float r2);
// Removes whole-fringe jumps inside each scan's fit range: from point first + 3 on, a value that
// differs from its reference by more than threshold shifts that point and every later point of the
// scan by one fringe towards the reference (the same point is tested again).  The reference is the
// previous point's signal, or with fromResiduals the mean residual of the three previous points
// (the residuals are then shifted too).  Needs both fit limits set (else nothing).  The threshold
// is taken as at least 0.5, which ends the repeated corrections at one point.  Does not set
// bChangedSinceRun.
int RemoveFringeJumps(float threshold, bool fromResiduals);
// Interference data only (else nothing): over the grid points with r1 <= r < r2 (the air-to-air
// region), every later scan in time order loses the difference of its mean from the earliest
// scan's mean, which becomes the scan's entry of pRINoise (the earliest scan's entry 0).  Needs
// scans that share one grid (every scan has the grid's points and radii) and a region with at
// least one grid point: otherwise "the scans do not share one radial grid" or "no grid point in
// the region" (caption "ELIMINATE JITTER"), nothing changed, 1.  Does not set bChangedSinceRun.
int EliminateJitter(float r1, float r2);
// Interference scans shifted by whole fringes to agree with the earliest scan (time order) at its
// first point with radius >= radius: a difference d of at most half a fringe stays, otherwise the
// nearest whole number of fringes, halves away from zero, is subtracted from the scan; then offset
// is added to every signal value of every scan.  Needs scans that share one grid and reach the
// radius: otherwise "the scans do not share one radial grid" or "radius %g cm lies beyond the
// scans" (caption "ALIGN INTERFERENCE SCANS"), nothing changed, 1.  Does not set bChangedSinceRun.
int AlignInterferenceScans(float offset, float radius);

// The whole-fringe shift of a difference d (fringes): 0 when |d| <= 0.5, else d rounded to the
// nearest integer with halves away from zero; 0 also when d is not a number or beyond an int.
int WholeFringeShift(float d);
