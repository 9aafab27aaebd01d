#pragma once
// The last step of the simplex driver (fit_driver.h): a short Marquardt-Levenberg search
// (marquardt_levenberg.h, with SimplexSim as its objective) from the point where the restarted
// simplex ended.  A simplex stops by its value tolerance; in a long, gently sloping valley (two
// species whose s, D and loadings trade off, a floated meniscus) that can be short of the valley
// floor, where damped Gauss-Newton steps that use the curvature of the whole valley arrive in a few
// iterations.  The search only ever replaces the simplex's point by a better one inside every bound:
// its end point is taken as the objective evaluates it (a coordinate beyond a bound of
// FloatingCoordinateBounds at that bound, as SimplexSim clamps it), and only when its rmsd there is
// lower than the simplex's.  Other clamps of SimplexSim (a loading below 0 taken as 0) act on the
// model as they do for the simplex's own vertices.  Only floating parameters are coordinates, so a
// fixed parameter stays as it is.
//
// Thread: GUI thread; a key or bStopRequest ends the search (bAbortFit stays set for the caller).

#include <string>

// How a polish ended: Taken (point and value replaced), or why the simplex's point stands.
enum class PolishEnd { Taken, NotLower, NotFinite, Interrupted, NoMemory };

// The iterations the search may take: from near the floor of a valley it ends in a handful; the
// cap bounds the cost where it does not (each iteration costs n + 1 evaluations).
inline constexpr int nPolishMaxIterations = 30;

// Polishes point[1..n] (packed floating coordinates, floating_parameters.h) whose rmsd is value.
// On Taken, point and value hold the polished coordinates and their rmsd; otherwise both are
// unchanged.  In every case the model is left at the last point evaluated: the caller applies and
// evaluates its final point.  nFitStepCount is kept (it counts the simplex runs), nFitEvalCount
// counts on over the search's evaluations.  NoMemory follows the engine's message in the error box.
PolishEnd PolishSimplexEndPoint(float* point, int n, float& value);

// The fit report's line about the polish: "end point polished by Marquardt-Levenberg: rmsd
// 0.004912 -> 0.004867", or "Marquardt-Levenberg polish of the end point not taken: " and why.
std::string PolishReportLine(PolishEnd end, float before, float after);
