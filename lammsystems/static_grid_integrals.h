#pragma once
// Element integrals of the global static-grid solver (lammsystems/static_grid_matrices.h): products
// of linear hat functions phi_k on the grid pLammRadius[1..nLammGrid] for
//  - the sector-shaped cell on any grid, with constant or radially variable s and D (the exact
//    integrals of lamm/sector_integrals.h, which the solver object uses as well);
//  - the special geometries with a constant cross-section (linear Lamm equation, electrophoresis)
//    in closed form;
//  - cross-sections that vary with radius (the external loading cell's tapered bottom, the
//    constant-area geometry), integrated numerically by Romberg's method where they vary.
//
// ARGUMENT ORDER DIFFERS BETWEEN THE FAMILIES: the sector family takes (row, column), the special
// family (column, row).  Row j is the test function, column i the trial function; only the
// sedimentation (drift) integrals are not symmetric.  The end e (clipped to nLammGrid) is the last
// point of a truncated grid, whose row has only the element on its left.  Indices outside 1..e
// (1..n for the special family) and pairs that share no element give 0.
//
// Radii in cm, volumes in ml.  Thread: GUI thread (the global solvers'); the geometry selection and
// the loading-cell interface are module state.

// ---- Sector geometry (row, column) --------------------------------------------------------------
double MassWeightIntegral(int k, int e);                   // integral r phi_k
double MassIntegral(int row, int column, int e);           // integral r phi_i phi_j
double DiffusionIntegral(int row, int column, int e);      // integral r phi_i' phi_j'
double SedimentationIntegral(int row, int column, int e);  // integral r^2 phi_i phi_j'
// With the local factors pLocalViscosityFactor (eta) and pLocalBuoyancyFactor (b), linear between
// grid points, on the grid `radii`: integral eta r phi_i' phi_j' and integral eta b r^2 phi_i phi_j'.
double DiffusionIntegralVarCoef(int row, int column, const double* radii, int e);
double SedimentationIntegralVarCoef(int row, int column, const double* radii, int e);
// The bottom outflow terms of the shut-off of back-diffusion: r_e eta_e / (r_e - r_(e-1)) and
// eta_e b_e r_e^2.
double BottomDiffusionOutflowVarCoef(const double* radii, int e);
double BottomSedimentationOutflowVarCoef(const double* radii, int e);

// ---- Special geometries (column, row) ----------------------------------------------------------
// Dispatch by geometry: bLinearLammEquation or bElectrophoresis: the constant cross-section;
// bExternalLoadingCell: the loading cell; otherwise (bSpecialGeometry282) the numerical forms.
double SpecialMassIntegral(int column, int row);           // integral g phi_i phi_j
double SpecialDiffusionIntegral(int column, int row);      // integral g phi_i' phi_j'
double SpecialSedimentationIntegral(int column, int row);  // integral g r phi_i phi_j' (drift: phi_i phi_j')
double SpecialMassWeight(int k);                           // integral g phi_k
// Closed forms on a constant cross-section (neighbours and the diagonal).  The mass weight is
// 1/2 at both ends and 1 inside (in units of the grid step).
double LinearMassIntegral(int column, int row);
double LinearDiffusionIntegral(int column, int row);
double LinearSedimentationIntegral(int column, int row);
double ElectrophoresisDriftIntegral(int column, int row);
double LinearMassWeight(int k);
// The external loading cell: the closed forms where both hats lie above the interface (or the
// taper is full of oil), the numerical forms with LoadingCellWeight otherwise.
double LoadingCellMassIntegral(int column, int row);
double LoadingCellDiffusionIntegral(int column, int row);
double LoadingCellSedimentationIntegral(int column, int row);
double LoadingCellMassWeight(int k);
// Romberg integrals with the selected geometry weight.
double NumericMassIntegral(int column, int row);
double NumericDiffusionIntegral(int column, int row);
double NumericSedimentationIntegral(int column, int row);
double NumericMassWeight(int k);

// ---- Geometry weight and the loading cell ------------------------------------------------------
// The fixed constants of the loading cell: taper length (cm), relative narrowing over it, taper
// volume (ml), channel width and optical path (cm).
inline constexpr double xLoadingTaperLength = 0.0373;
inline constexpr double xLoadingTaperNarrowing = 0.311;
inline constexpr double xLoadingTaperVolume = 0.0121;
inline constexpr double xLoadingCellWidth = 0.32;
inline constexpr double xLoadingCellPath = 1.2;
// Height of the oil (cm) in the taper, measured from its narrow end, and the radius where the
// solution column enters the unfilled rest of the taper (cm; xLoadingTaperLength at start).
extern double xOilHeight;
extern double xLoadingInterfaceRadius;
// Selects g(r) for the next special assembly (the loading cell: after UpdateLoadingCellInterface).
void SelectGeometryWeight();
// From xOilVolume V: V = 0: x = 0; 0 < V < V_t: the root x of (f/(2L)) x^2 + (1 - f) x = V/(W P);
// V >= V_t: x = L + (V - V_t)/(W P) (the taper is full, the interface at or beyond the bottom, so
// the cross-section is constant and continuous with volumes just below V_t).  r_int = r_n - (L - x).
void UpdateLoadingCellInterface();
double UnitGeometryWeight(double r);
// 1 below r_int, 1 - (f/L)(r - r_int) from it on.
double LoadingCellWeight(double r);

// ---- Numerical integration ---------------------------------------------------------------------
using Integrand = double (*)(double r);
// Integrands of the pair set up by the last Numeric* call: g phi_i phi_j, g phi_i' phi_j',
// g r phi_i phi_j', g phi_k.
double MassIntegrand(double r);
double DiffusionIntegrand(double r);
double SedimentationIntegrand(double r);
double MassWeightIntegrand(double r);
// Romberg integral of f over [a, b]: trapezoid levels 1..20 extrapolated to step 0 over the last
// five by dpolint; done when the estimated error is below 3e-6 of the value, or below 1e-15 (b - a)
// (an integrand that vanishes on [a, b] costs five levels).  After 20 levels the last estimate.
// A failed extrapolation sets nLammError and gives the last trapezoid sum.
double qromb(Integrand f, double a, double b);
// Trapezoid refinement `level` of f over [a, b]; `sum` carries the previous level's value.
double trapzd(Integrand f, double a, double b, int level, double& sum);
// Neville's algorithm in double precision through (xa[i], ya[i]), i = 1..n: *y the value at x, *dy
// the last correction.  0 on success; 1 when two abscissae are equal ("Error in routine polint"
// in the error box, nLammError = 1; *y and *dy unchanged); 3 when n < 1.
int dpolint(const double* xa, const double* ya, int n, double x, double* y, double* dy);
