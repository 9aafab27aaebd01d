#pragma once
// The radial grids of the finite-element Lamm solvers, built in one place for the solver object
// (CLammIdeal, lamm_grid.cpp) and for the arrays of the global solvers (solver_arrays.cpp), so
// that both see the same radii for the same settings.
//
// Every grid runs from the meniscus m to the bottom b (cm, m < b) and is written to r[1..n]
// (1-based, index 0 untouched).  Where the spacing is computed in single precision the comment
// says so: the solver object's grids have always been built that way, and its results depend on
// the radii to the last bit.
//
// Pure functions of their arguments (the refinement's root search reports through the error box
// only when its own checks have passed); any thread.

// The moving-frame grid: points geometric with ratio q = (b/m)^(1/(n-1)), the interior shifted
// half a step toward the meniscus (toward the bottom for flotation), r_1 = m, r_n = b.  n >= 2.
void BuildMovingFrameGrid(double m, double b, int n, bool flotation, double* r);

// The cell-centred uniform grid r_i = m + (i - 1/2)(b - m)/n, spacing and products in single
// precision.  n >= 1.
void BuildCellCentredGrid(double m, double b, int n, double* r);

// The uniform grid r_i = m + (i - 1)(b - m)/(n - 1), r_n = b exactly.  n >= 2.
void BuildUniformGrid(double m, double b, int n, double* r);

// The two-zone static grid: r_i = m + (i - 1) h (single precision) up to and including the first
// point beyond x, then steps h sqrt((x/r)(r - m)/(x - m)), which grow slowly beyond x; the point
// that would reach b, or point nMax (0: no limit), is b.  Returns the index of that last point;
// with r null only counts.  Counting and building with the same nMax give the same index, so the
// bottom falls on the last index of arrays sized by the count.  m < x < b, h > 0.
int BuildTwoZoneGrid(double m, double b, double x, double h, int nMax, double* r);

// The refinement of a two-zone grid toward the bottom, for a species whose equilibrium profile is
// c(r) ~ exp(x r^2) (x in cm^-2):
//   start radius: b sqrt(1 - 10/(x b^2)) when x > 10 (where the profile has fallen to e^-10 of its
//   bottom value), at least m + 0.1 (b - m); the grid is stretched away from the meniscus,
//   r_i <- m + 1.1 (r_i - m), up to the first point k beyond the start radius; the n - k steps
//   left grow by the factor g found by Brent's method on [0, 10] (tolerance 1e-6) so that they end
//   at b; r_n = b exactly.
// Returns true with r[1..n] refined and *refinement filled; false, with r unchanged, when the
// stretched part leaves no room before the bottom, no factor in [0, 10] reaches it, or the result
// would not increase strictly.
struct GridRefinement {
  int index = 0;         // k: the first point beyond the start radius
  double start = 0;      // r_k after stretching, cm
  double firstStep = 0;  // r_k - r_(k-1), cm
  double growth = 0;     // g
};
bool RefineGridTowardBottom(double m, double b, int n, double x, double* r, GridRefinement* refinement);

// The residual b - r_n(g) of the refinement: from start, n - k = steps steps of lengths
// firstStep g, firstStep g^2, ...  Beyond b + 10 (b - m) the sum is not continued (only its sign
// matters there, and the full sum would overflow for large g).
double GridGrowthResidualOf(double m, double b, double start, double firstStep, int steps, double g);

// The resolved static grid of a sedimenting or floating species.  Its spacing at each radius is a
// fixed part of the narrowest feature of the solution that passes there while the scans are taken.
// The boundary starts at one end of the column (the meniscus; the bottom for flotation, which
// mirrors everything below) and leaves a depleted layer there; the solute piles up at the other.
//   - the boundary reaches r at t_s(r) = ln(r/m)/(omega^2 s) (flotation: ln(b/r)/(omega^2 |s|)),
//     plus the time the acceleration costs, with the width sqrt(D t_s);
//   - the diffusion front from the starting end, at r when (r - start)^2 = D t;
//   - no feature is narrower than at the first scan or wider than at the last: t is kept within
//     [first scan, last scan];
//   - the depleted layer at the starting end, D/(omega^2 |s| start) thick, with at most two cell
//     Peclet numbers' worth of spacing there at five points per width, growing linearly away from
//     it;
//   - the pile-up at the other end when back-diffusion matters: sqrt(D t) thick at the first scan,
//     at most the equilibrium length D/(omega^2 |s| end), with a tail of that length, finer still
//     (pileUpFineness) as far as the fit limit on that side lies in its reach.
// So the grid does not depend on the fit limit on the starting side, resolves what the scans see,
// and needs few points where the profile is smooth.
struct ResolvedGridScales {
  double m = 0, b = 0;           // cm
  double D = 0;                  // cm^2/s
  double w2s = 0;                // omega^2 |s| at the plateau speed, 1/s
  bool flotation = false;        // the boundary starts at the bottom and moves toward the meniscus
  double tShift = 0;             // s of sedimentation lost to the acceleration
  double tFirst = 1, tLast = 1;  // s from the start to the first and to the last scan
  double pointsPerWidth = 6;     // grid points per diffusion width sqrt(D t)
  double pileUpLength = 0;       // cm, the pile-up's equilibrium length when it matters, else 0
  double pileUpFineness = 1;     // points per pile-up length, relative to pointsPerWidth, ...
  double pileUpFineReach = 0;    // ... up to this distance from the pile-up's end, cm
  double depletedLayer = 0;      // cm, D/(omega^2 |s| start): the depleted layer at the start
  double stretch = 1;            // factor on every spacing (to keep the count within limits)
  // In a solvent that changes along the cell (a co-solute gradient) the species may be stopped
  // in a band where its buoyancy changes sign: the band's narrowest width (0: no band) and the
  // radii it passes.  The band holds several times the loading and needs a finer spacing than
  // the points per width alone give, held over three widths beyond those radii, growing beyond.
  double bandWidth = 0;             // cm
  double bandFrom = 0, bandTo = 0;  // cm
};
// The spacing (cm) the scales ask for at radius r.
double ResolvedGridSpacing(const ResolvedGridScales& scales, double r);
// Walks from the starting end (m; b for flotation) to the other with the spacing of the point it
// stands on; the last element is at least half a spacing long.  Writes r[1..n] (increasing, r_1 = m,
// r_n = b) when r is non-null; returns n.
int BuildResolvedGrid(const ResolvedGridScales& scales, double* r);

// The scales of the resolved grid for one species, filled the same way for the solver object and
// for the global solvers.  s in S (negative: flotation), D in cm^2/s, w2s = omega^2 |s| 1e-13 at
// the plateau speed in 1/s, times in s from the start of the solution, fit limits in cm.  The pile-up is
// resolved only when pileUp is set (back-diffusion matters); its fineness is then chosen so that
// the equilibrium tail at the fit limit on its side is kept to a few 1e-4 of its value.
struct SpeciesGridSettings {
  double m = 0, b = 0;
  double s = 0, D = 0, w2s = 0;
  double tShift = 0, tFirst = 1, tLast = 1;
  double pointsPerWidth = 6;
  bool pileUp = true;
  double leftFit = 0, rightFit = 0;
};
ResolvedGridScales ResolvedGridScalesOf(const SpeciesGridSettings& species);

// The number of points of a moving-frame grid (geometric, spacing r ln(b/m)/(n - 1) at r) that
// resolves the boundary at the first scan, the pile-up as it is then (at most its equilibrium
// length) and the depleted layer, at the points per width of the scales; 0 without sedimentation.
double MovingFrameGridPoints(const ResolvedGridScales& scales);
