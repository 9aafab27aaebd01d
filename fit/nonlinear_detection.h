#pragma once
// Nonlinear detection: fluorescence detectors that respond to concentration by a power law above a
// baseline.  With the option on (bNonlinearDetection) every scan's data and model are kept twice,
// as measured and transformed by T(x) = (x - b)^p + b for x > b, T(x) = x for x <= b (in double
// precision).  Models are computed and fitted in transformed units, and the scan arrays
// ppScanSignal and ppScanFit show the version the user chose.  The copies and the state are in
// fit/globals.h ("Nonlinear detection").
//
// The evaluations switch to transformed units before they simulate (RefreshNonlinearDetection with
// show = true), carry the new model into both versions (TransformModelNonlinearDetection) and
// switch back to the chosen display (RefreshNonlinearDetection with bShowTransformed).
//
// The measured data are written only when the copies are made.  The copies follow the scan set:
// they are made anew whenever the scan count or a scan's point count differs from theirs, and
// FreeNonlinearDetectionArrays first puts the measured versions back into scans that show the
// transformed ones (from the copies, or, when an edit changed a scan's points since, by the
// inverse transform of what the scan holds).
//
// The routines take the view of the loaded scans from their caller (scandata/scan_set_view.h) and
// show the transform in those same scans: a view of any other set is refused (false, nothing
// changed).  They change the scans' values in place and never replace the set, so the caller's view
// stays valid across them.
//
// Every routine returns false and changes nothing when no scans are loaded or the option is off;
// none shows a message.  Thread: GUI thread only.

class ScanSetView;

// Applies power p and baseline b (the transformed versions are recomputed only when they differ
// from the applied ones) and shows the transformed (show) or measured versions in the scan
// arrays; then the rmsd of both versions, the common grid (unless bNonlinKeepGrid), the panes and
// the fit's rmsd (CalculateRmsd) follow.
bool SetNonlinearDetection(const ScanSetView& scans, double p, double b, bool show);
// SetNonlinearDetection with bNonlinRefreshing set, so that rebuilding the grid does not apply it
// once more: the evaluations' form.  Without a view: the set loaded now (the continuous run's form).
bool RefreshNonlinearDetection(const ScanSetView& scans, double p, double b, bool show);
bool RefreshNonlinearDetection(double p, double b, bool show);
// After a simulation into the fit rows: both model versions from the fit rows (transformed units
// when bShowingTransformed, else measured units; the inverse transform uses the power 1/p, or 0
// for a power that is not positive) and both rmsd values.  False also when the copies no longer
// fit the scans.  Without a view: the set loaded now (the continuous run's form).
bool TransformModelNonlinearDetection(const ScanSetView& scans);
bool TransformModelNonlinearDetection();
float GetUntransformedRmsd();
// The rmsd of two per-scan arrays over the fit range points (pnFitFirstPoint..pnFitLastPoint) of
// the scans the fit's rmsd uses (FittedScanPositions, fit/rmsd.h: the chosen scan range, else all,
// or all but the first in time order when it is the initial distribution); 0 when no point is
// counted.  a, b and the copies' point counts are indexed by the scans of the view.
float RmsdOfScanArrays(const ScanSetView& scans, float** a, float** b);
// Makes the four copies from the scans as they are (measured and transformed data: ppScanSignal,
// both models: ppScanFit); applied power 1, baseline 0, measured versions shown.
bool AllocNonlinearDetectionArrays(const ScanSetView& scans);
// Puts measured data and model back into scans that show transformed ones, then frees the copies.
// Runs before the scan set's points change (the scan-set release and the loaders call it, through
// the form without a view, which acts on the set loaded now; the globals' release too).
void FreeNonlinearDetectionArrays(const ScanSetView& scans);
void FreeNonlinearDetectionArrays();
// After a load or a grid change: the applied power and baseline once more, with the display the
// user chose (rebuild: the common grid follows).  False while an evaluation applies the transform.
bool ReapplyNonlinearDetection(const ScanSetView& scans, bool rebuild);
