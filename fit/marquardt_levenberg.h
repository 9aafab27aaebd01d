#pragma once
// The Marquardt-Levenberg least-squares engine of the fits: damped Gauss-Newton steps from
// numeric derivatives of the fitted curves, unit weights on every point inside the fit limits.
// The discrete fit (MLOptimize, ml_optimize.h) and the continuous fit (distrib/conti_fit.h) run
// it with their own objectives; the objective applies a float parameter vector [1..n] to the
// model, simulates, leaves the fitted curves in ppScanFit and returns the rmsd.
//
// The engine works on scaled parameters: a start value p != 0 becomes 1 with scale p, a start
// value 0 keeps scale 0 and is fitted in physical units (ApplyParameterScale before every call).
// Its work arrays exist from AllocMLArrays to FreeMLArrays within one driver call; the engine's
// state is global (one fit at a time).
//
// Thread: GUI thread; the objective may run and join worker threads inside one call.

#include <cstddef>
#include <functional>
#include <string>

#include "fit/nelder_mead.h"
#include "scandata/scan_set_view.h"

// Fixed numbers of the engine.
inline constexpr int nMLMaxIterations = 100;
inline constexpr double xMLMinRelStep = 1e-4;
inline constexpr double xMLMaxGrowth = 10;
inline constexpr double xMLRelChiTol = 1e-7;
inline constexpr double xMLChiFloor = 1e-10;
inline constexpr double xMLDefaultDerivFactor = 1.0005;
inline constexpr double xMLDefaultDerivDelta = 0.001;

// The largest work set (bytes) AllocMLArrays may take; beyond it the allocation fails as when
// memory runs out.  Unlimited by default; tests lower it to reach the failure.
extern std::size_t nMLArrayByteLimit;

// Frees a set left from an earlier call, then allocates the work arrays for n parameters and the
// scans' fit points.  false after "could not allocate arrays in Marquard Levenberg routine,
// increase memory" in the error box (nothing allocated then).  pMLDerivFactor/pMLDerivDelta and
// pMLScale point into the set while it exists.
bool AllocMLArrays(const ScanSetView& scans, int n);
void FreeMLArrays();
bool MLArraysAllocated();

// The scale of each packed parameter [1..n] while the set exists.
extern float* pMLScale;

// p[i] *= scale[i] wherever that scale is not 0.
void ApplyParameterScale(float* p, int n);

// One engine copy: the objective, the log lines of its copy (empty: silent) and the scans whose fit
// points the objective fills (ppScanFit) and the search compares with their signal.
struct MLEngine {
  SimplexObjective objective;
  bool continuous = false;  // the continuous copy writes its diagnostic lines
  ScanSetView scans;
  int fitted = 0;  // m of the last start call
  double previousChi2 = 0;
};

// Curvature alpha[1..n][1..n], gradient beta[1..n] and chi2 at the scaled parameters a[1..n]:
// 1 + n objective calls (a reference and one per parameter).  Returns after the call that sees
// bAbortFit.  A parameter whose derivative step is 0 gets "zero differential in mlcof" (batch
// fitting: nSerialFitError = 9) and derivatives 0.  Sets xMLPointCount and xMLTestRmsd.
void MLCurvature(MLEngine& e, double* a, int n, double** alpha, double* beta, double& chi2);

// One step (lambda < 0: start; lambda = 0: the covariance into the set's covariance matrix).
// a and chi2 take the trial when it lowers chi2 (lambda / 10), else lambda * 10.  A step whose
// every relative change is at most xMLMinRelStep is not tried (bMLStepTooSmall).
void MLStep(MLEngine& e, double* a, int n, double& chi2, double& lambda);

// The covariance matrix [1..n][1..n] of the last final call (physical units), null without a set.
double** MLCovariance();

// How a search ended.
enum class MLEnd { Converged, Interrupted, NoMemory };

// The driver loop shared by the discrete and the continuous fit: start values p[1..n] (physical),
// allocation, derivative steps (fillSteps), scaling, the start call, up to maxIterations steps
// (counted in nFitStepCount from 0)
// until the second converging event (progress after the start call and after each converging
// step: the caller's display and save), then on a normal end
// the covariance call.  On return p holds the last accepted physical parameters and, when the end
// is Converged, MLCovariance() the covariance.  The caller frees the set (FreeMLArrays).
// A search that ends by maxIterations ends as Converged, with the last accepted parameters (the
// least chi^2 it found).
MLEnd RunMLSearch(MLEngine& e, float* p, int n, const std::function<void(int n)>& fillSteps,
                  const std::function<void()>& progress, int maxIterations = nMLMaxIterations);

// The parameter table: a header line starting with "#" that says how the errors are scaled, then
// one line per parameter "%d: %e\t(%e)\t - " (index, value, 1-sigma error) and "%e\t" per
// covariance element of its row, then "\n".  The covariance of the engine, (J^T J)^-1, is scaled
// by the residual variance chi^2 / (points - n) (variance), so that the errors are the usual 1-sigma
// errors of the parameters; with no degree of freedom left (points <= n) it is shown unscaled and
// the header says so.
std::string FormatParameterTable(const float* p, double** covariance, int n, double chiSquare, double points);
// Writes the table of the last search (chi^2 xMLChiSquare over xMLPointCount points) as
// "mlcovariance.txt" into the program folder, or the temp folder while the program folder is not
// set, replacing an older one only once the new one is complete (platform::ReplacingFile).  False
// when it could not be written; the caller reports it.
bool WriteParameterTable(const float* p, double** covariance, int n);
// WriteParameterTable as the fits call it at their normal end: a table that cannot be written is
// reported in the error box ("could not write the parameter table" and its path), except during a
// batch fit; the fit's result stands either way.  False when it was not written.
bool WriteParameterTableOrReport(const float* p, double** covariance, int n);
std::string ParameterTablePath();
