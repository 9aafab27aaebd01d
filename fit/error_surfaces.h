#pragma once
// How sharply the current fit of a discrete model fixes its parameters.  Each tool holds one or two
// parameters at trial values, refits every other floating parameter with the restarted simplex
// (RefitForErrorSurface, at a tolerance the tool hands it) and records the rmsd of the refit:
//   - ConfidenceLimitsS / ConfidenceLimitsM: the values of s (fit-vector entry 5, pS[1]) or M or D
//     (entry 1, pMorD[1]) of component 1 on each side of the best fit at which the refit rmsd
//     reaches a critical rmsd (F statistics, the commands 285 and 286 compute it);
//   - ErrorSurfaceSM / ErrorSurfaceS1S2: the refit rmsd over a rectangle of two parameters, or
//     the contour of a given rmsd walked from a start point;
//   - ErrorProfileK: the refit rmsd over a range of log10 K of the self-association models.
//
// Holding a parameter clears its fit flag in the vector and that of its model value; both stay
// cleared after the tool.  The loaded scans are only read.  The confidence searches refit at
// xFitTolerance as it stands when the search starts; the file tools at a tenth of it, with
// bComputing clear and given back at the end.  xFitTolerance itself is never changed.  The file
// tools leave their held parameters at the last point applied.  A confidence search gives back the
// fit vector it found.
//
// A key press during a refit (or bStopRequest) stops the running simplex through the objective
// and sets bAbortFit; every later refit then returns -1 at once.  A file tool records -1 for the
// remaining points, still writes its file and clears bAbortFit at the end; a confidence search
// ends at once, restores the fit vector and clears bAbortFit.
//
// Thread: GUI thread, inside a command.  Progress lines and the fit information are drawn through
// the status texts (platform/core/status_text.h).

#include <functional>
#include <vector>

// ---- The refit of every point ---------------------------------------------------------------------

// Refits all floating parameters and returns the rmsd: -1 without refitting when bAbortFit is set
// on entry; 0 without refitting after CheckFitPrerequisites' own message when it refuses.  Nothing
// floating: one evaluation (pfnRunDiscreteSed) and its rmsd; a stop request seen then is turned
// into bAbortFit.  Otherwise a Nelder-Mead run (ftol 0.0005) from the current point, restarted
// around its best vertex until the rmsd and every fit-vector entry stay within `tolerance` (relative)
// between two runs (entries at or below 0.001, or changed by at most 0.001 in absolute value, pass;
// an entry kept at 0 passes when the new value is not above `tolerance`), the best point
// evaluated once more and the data set's parameter file written (SaveBestParams).  A run whose
// every vertex gives no number, or lies outside the model's domain (kOutsideDomainObjective,
// returned then), ends the restarts at the best finite point so far.  bFitInProgress is not set.
// nFitStepCount counts the simplex runs.
float RefitForErrorSurface(float tolerance);
// The refit the tools call, with the tolerance they ask for; tests install a function of the held
// values in its place.
extern std::function<float(float tolerance)> pfnRefitForErrorSurface;

// ---- Confidence limits ----------------------------------------------------------------------------

// How one side of a confidence search ended.
enum class LimitSearchEnd {
  kFound,         // a refit lay inside the band around c, or the step fell below 1e-4 h
  kNotFound,      // 500 refits without either
  kStopped,       // the user stopped a refit
  kRefused,       // the fit prerequisites refused the refit (their message was shown)
  kNoFiniteRmsd,  // the refit gave an rmsd that is not a number
  kNotSearched,   // the search had ended on the other side
};
struct ConfidenceSearch {
  LimitSearchEnd upper = LimitSearchEnd::kNotSearched;
  LimitSearchEnd lower = LimitSearchEnd::kNotSearched;
  int refits = 0;  // refits of both sides
};

// Searches the upper side first, then the lower one, starting from the current value v of the held
// parameter with the test interval h (> 0, in the parameter's units) for the value at which the
// refit rmsd reaches the critical rmsd c.  A side ends when a refit rmsd lies strictly inside
// (c - 1e-6, c + 1e-6), or when the bracketing step has fallen below 1e-4 h: its limit is then
// the last value refitted (v itself when the refit at v already lies in the band).  *lower and
// *upper are written only for a side found.  A side that takes 500 refits is not found; a stop or
// a refusal ends the whole search at once.  At the end the fit vector is as it was at the start and
// bAbortFit is clear; the model values, fitted curves and xRmsd are those of the last refit.
ConfidenceSearch ConfidenceLimitsS(float h, float c, float* lower, float* upper);
ConfidenceSearch ConfidenceLimitsM(float h, float c, float* lower, float* upper);

// The critical rmsd of a confidence level for N fitted points: rmsd sqrt(F N / (N - 1)) with
// F = FStatFromConfidence(level, N - 1, N).  0 when N <= 1 or no F exists (reported by the F
// search).
float CriticalRmsd(float rmsd, float level, long nPoints);

// ---- Surfaces and profile ---------------------------------------------------------------------------

// Points of an axis from min to max by inc: floor((max - min) / inc + 0.00001) + 1, the small
// addition lifting a quotient that single precision leaves just below a whole number.  0 for an
// increment of 0 or one that does not lead from min to max.
int ErrorAxisPoints(float min, float max, float inc);

// Status of the file tools.
enum ErrorSurfaceStatus : int {
  kErrorSurfaceOk = 0,
  kErrorSurfaceBadAxis = 1,     // an increment of 0, or against its range: refused with a message
  kErrorSurfaceNoContour = 2,   // the contour level crosses no evaluated pair: empty file, message
  kErrorSurfaceNotWritten = 3,  // the file could not be written (the writer's message)
};

// The rectangle pMin..pMax by pInc, qMin..qMax by qInc (a negative increment walks a falling range
// as the same rectangle).  level 0: every point, rows (p, q, rmsd) written "\t%f" per value, one
// line per point, starting at (pStart, qStart) and snaking over q; rows that no point filled are
// lines of zeros.  Any other level: the contour of that rmsd walked from the start point and
// written as "%e %e" lines of the interpolated (p, q), the first point repeated at the end.
// ErrorSurfaceSM holds s (entry 5, pS[1]) and M or D (entry 1, pMorD[1]) of component 1;
// ErrorSurfaceS1S2 holds s of species 1 (entry 5, xNonidealS1) and of species 2 (entry 6,
// xNonidealS2).
int ErrorSurfaceSM(const char* path, float pMin, float pMax, float pInc, float qMin, float qMax, float qInc,
                   float level, float pStart, float qStart);
int ErrorSurfaceS1S2(const char* path, float pMin, float pMax, float pInc, float qMin, float qMax, float qInc,
                     float level, float pStart, float qStart);
// log10 K (entry 3, xAssocLog10K) from kMin to kMax by kInc; rows (log10 K, rmsd) "\t%f" per value.
int ErrorProfileK(const char* path, float kMin, float kMax, float kInc);

// The contour line of a level through the rows 1..rows of a (p, q, rmsd) grid: between each pair
// of neighbouring rows whose rmsds enclose the level (the second row with p and q not 0) the
// linearly interpolated point; it stops at two rows that are both entirely 0.  A pair whose rmsds
// both equal the level adds no point (its interpolation has no denominator).  The first point is
// repeated at the end; no point at all gives empty lists.
void ContourLineOfGrid(float** grid, int rows, float level, std::vector<float>& p, std::vector<float>& q);

// Frees the grid a profile kept (nErrorGridPoints back to 0).
void FreeErrorGrid();

// One progress line "%d: (%.2f , %.2f) %f" (index, x, y, rmsd) at x = 350, y = 20 row + 10 of the
// main window, row = nErrorProgressRow + 1, back to 1 after 15.
void ShowErrorSurfaceProgress(float x, float y, float rmsd, int index);
