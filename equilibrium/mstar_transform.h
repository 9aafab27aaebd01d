#pragma once
// The M* transformation of sedimentation-equilibrium scans: for every loaded scan (a "set") between
// the meniscus m and the bottom b of the cell,
//   - the signal at the meniscus a_i above the baseline, extrapolated from the data (A0, or Ja for
//     interference data);
//   - M*(r) = [c(r) - c(m)] / (k 2 Int_m^r (c - c_b) r dr) in kDa and its value extrapolated to the
//     bottom, the weight-average molar mass of the cell contents (Mwavg);
//   - ln(c - c_b) against r^2, its smoothed form and its least-squares line (one molar mass);
//   - the apparent weight-average molar mass Mw,app(r) = (1/k) d ln c / d r^2, or the same as
//     (1/k)(1/2)(1/(c r)) dc/dr.
// k = (1 - vbar rho) omega^2 / (2 RT) is the buoyant factor of the set (mol/g per cm^2, omega from
// the scan's rotor speed) and c_b the baseline: the set's radially invariant noise pRINoise[i]
// while RI noise is fitted (blocalFitRINoise), else xBaseline.  With c(M) smoothing on
// (bCMSmoothing) the scans' fitted curves of a c(M) fit stand beside the data and give the
// meniscus signal.
//
// The results live in the M* tables, MStar() (equilibrium/mstar_tables.h); the window's M*
// screen (app/mstar_screen.h) makes them (InitMStarSets), runs RecomputeMStarSet for every set
// after each change and frees them (FreeMStarSets).  Units: radii cm, masses kDa, signals in the
// scans' units.  Arrays are 1-based.  Errors go through ErrorBox and the computation goes on with
// the quantity unchanged; no routine ends the program.
//
// GUI thread only (the globals are shared with the window).

#include <functional>

#include "equilibrium/mstar_tables.h"

// Why a set is skipped (nMSSetProblem): its formulas would divide by zero.
inline constexpr int kMSSetOk = 0;
inline constexpr int kMSZeroSpeed = 1;      // recorded at rotor speed 0 (k = 0)
inline constexpr int kMSRepeatedRadii = 2;  // two neighbouring radii are equal (or descending)

// Makes the per-set tables for the nScans loaded scans (emptied first), sets both extrapolation
// ranges to their entry values from the fit limits (meniscus: [FitLeftLim, FitLeftLim + 0.2 w];
// bottom: [FitRightLim - 0.005 - 0.2 w, FitRightLim - 0.005], w = FitRightLim - FitLeftLim) and
// the baseline curves' radii to 100 points from Meniscus to Bottom.
void InitMStarSets();
// Empties every table (nMSSets = 0).
void FreeMStarSets();

// Copies and extends every set: the scan's signal and radius; with c(M) smoothing its fitted value
// where m <= r <= b; points 0.001 cm apart with signal 0 before the first radius down to the
// meniscus and after the last one up to the bottom; the working signal (the signal inside (m, b));
// the fit limits shifted by the points added before.  Returns false when c(M) smoothing had to be
// refused because points were added (message "MISSING DATA"; bCMSmoothing is switched off through
// pfnMStarRefuseCMSmoothing); true otherwise.  Sets nMSSetProblem and reports each problem set
// once per entry.
bool PrepareMStarData();
// Called when c(M) smoothing is refused (the window rebuilds the screen without it); null: only
// bCMSmoothing is cleared.
extern std::function<void()> pfnMStarRefuseCMSmoothing;

// The screen's clamps before a recomputation: a left fit limit below m becomes m + 0.01, a right
// one beyond b becomes b - 0.01 (the scans' fit ranges are then applied again); each extrapolation
// range is put in order and pulled inside (m + 0.01, b - 0.01) and then inside the fit limits.
void ClampMStarLimitsAndRanges();

// The baseline c_b of set i.
float MStarBaseline(int i);

// One recomputation of set i, in this order: baseline curve, fit and cell indices, the meniscus
// extrapolation, the meniscus marker, M*, ln c, the line of ln c, Mw,app, the bottom extrapolation
// and the Mwavg marker.  A skipped set (nMSSetProblem) gets zeros.
void RecomputeMStarSet(int i);

// The steps of the recomputation (set i, 1-based).
void ExtrapolateMeniscusSignal(int i);
void ComputeMStar(int i);
void ComputeLnC(int i);
void FitLnCLine(int i);
void ComputeMwapp(int i);
void ExtrapolateMStarToBottom(int i);

// Least-squares polynomial of the given order through (x[1..n], y[1..n]), evaluated at
// xo[1..m] into yo[1..m]; the sums are taken in double precision about x[1].  A negative order
// gives yo = 0.  A singular normal matrix reports "error in polyfit" and leaves yo untouched.
// Returns 0, or 1 after that error.
int polyfit(int order, const double* x, const double* y, int n, const float* xo, float* yo, int m);

// Whether the Savitzky-Golay smoothing of the M* screen can carry half window n (points on each
// side) and order: the 1000-point grid holds the window and each shortened window at the ends
// still has more points than the order.
bool MStarSmoothingFits(int halfWidth, int order);
