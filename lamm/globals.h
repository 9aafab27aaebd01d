#pragma once
// Global state of the Lamm equation solver library.
//
// The main window, the evaluations of the model layers and the global-state solvers read and
// write these settings and work arrays directly; each is defined once in lamm/globals.cpp.  Every
// global here is touched on the GUI thread only (the worker threads of the species lists copy what
// they need into their own CLammIdeal objects before they start).
//
// The file has one section per unit of the library; each unit edits only its own section.  The
// comment after a declaration gives the value at program start.

#include <cstdint>

#include "lamm/lamm_options_table.h"
#include "lamm/model_properties.h"

// ===== Numerical options of every Lamm solution (lamm_options.cpp) ==========================
// Declared from their table (lamm_options_table.h), which gives each one's start value and its
// place in the options file.  Start values hold until the options file "ravlenlammparams.ini" is
// read at start-up (ReadLammEqParameterPreferences) and whenever that file is missing or short.
#define LAMM_DECLARE_OPTION(name, type, start, entry, form, change) extern type name;
LAMM_OPTION_FIELDS(LAMM_DECLARE_OPTION)
#undef LAMM_DECLARE_OPTION

// Worker threads for lists of Lamm solutions (preferences) and the diagnostics logs of the
// solver objects and of the worker threads (set with the diagnostics option).
extern int nLammThreads;                // 2
extern std::uint8_t bDebugLammSolver;   // 0
extern std::uint8_t bDebugLammThreads;  // 0

// The working grid of the continuous models and the scan times of the ls-g*(s) model, which the
// model commands switch and the next model command switches back.
inline constexpr int nContiLammGrid = 500;  // working grid size of every continuous model
extern std::uint8_t bContiGridActive;       // 0: nLammGrid holds nContiLammGrid instead of nGridSize
extern std::uint8_t bW2tTimesByLsgs;        // 0: the ls-g*(s) command turned bTimesFromW2t on

// ===== Work arrays and radial grid of the global solvers (solver_arrays.cpp) ================
// Arrays are 1-based: n = nLammArraysSize points at indices 1..n (index 0 unused), doubles,
// zero-filled at allocation.  Only solver_arrays.cpp allocates and frees them; a pointer is null
// whenever its array does not exist.

extern int nLammGrid;             // 1000: working number of grid points
extern int nLammArraysSize;       // 0: the grid size the arrays were allocated for
extern int nLammArraysAllocated;  // 0: 1 while the arrays exist

// Form of the static grid: a two-zone grid (uniform up to xUniformZoneEnd, then growing steps) is
// built only while AdaptStaticGridSize allocates; bNonUniformStaticGrid tells the static-grid
// solvers which element formulas the current grid needs.
extern std::uint8_t bTwoZoneStaticGrid;     // 0
extern double xUniformZoneEnd;              // 0, cm
extern double xUniformZoneStep;             // 0, cm
extern std::uint8_t bNonUniformStaticGrid;  // 0
// Set per species by the evaluations: the static grid is then adapted but not refined.
extern std::uint8_t bBackDiffusionNegligible;  // 0

// Main set: solution, grid and the tridiagonal step systems.  The static-grid solvers form
// left = mass - dt/2 transport and right = mass + dt/2 transport, diagonal by diagonal.
extern double* pLammConcSaved;   // profile kept by the per-step output
extern double* pLammConc;        // concentration at the current time
extern double* pLammRadius;      // radial grid r_1 .. r_n, cm
extern double* pLammConcOld;     // concentration at the start of the step
extern double* pLammRhs;         // right-hand side of the step
extern double* pLammLeftDiag;    // left (implicit) step matrix
extern double* pLammTridagWork;  // work array of the tridiagonal solvers
extern double* pLammRightSub;    // right (explicit) step matrix
extern double* pLammRightDiag;
extern double* pLammRightSuper;
extern double* pLammLeftSuper;
extern double* pLammLeftSub;
extern double* pLammTransportSuper;  // transport (sedimentation and diffusion) element matrix
extern double* pLammTransportDiag;
extern double* pLammTransportSub;
extern double* pLammMassSuper;  // mass element matrix (these four share one block)
extern double* pLammMassDiag;
extern double* pLammMassSub;
extern double* pLammTridagWork2;  // second work array of the tridiagonal solver

// Model blocks.  Each set is addressed 1..k (slot 0 unused); the roles of the arrays belong to the
// solvers that use them.
constexpr int kMovingFrameArrays = 17;  // arrays of the moving-frame block
constexpr int kMovingFrameSet = 20;     // its pointer set: the 17 arrays and three aliases
constexpr int kReactingSystemArrays = 34;
constexpr int kAssociationArrays = 17;
// Moving frame (bMovingHatAlgorithm at allocation): 1..9 element-matrix arrays, 10 pLammFEWork
// (reference radii r_i(t0) of the moving grid), 11..13 aliases of pLammLeftSub, pLammLeftDiag and
// pLammLeftSuper, 14..20 further element-matrix and coefficient arrays.
extern double* ppMovingFrameSet[kMovingFrameSet + 1];
extern double* pLammFEWork;
// Reacting system A + B <-> AB (bABComplex at allocation), its arrays by role:
enum ReactingSystemArray : int {
  kReactA = 1,  // free A and B, their profiles at the start of the step and before it
  kReactB,
  kReactAOld,
  kReactBOld,
  kReactAPrev,
  kReactBPrev,
  kReactAOperatorUpper,  // transport operator of A (upper, diagonal, lower), then of B
  kReactAOperatorDiag,
  kReactAOperatorLower,
  kReactBOperatorUpper,
  kReactBOperatorDiag,
  kReactBOperatorLower,
  kReactProductMass,                               // seven bands, 13..19
  kReactComplexTransport = kReactProductMass + 7,  // seven bands, 20..26
  kReactUnused = kReactComplexTransport + 7,       // 27: kept for the layout, nothing uses it
  kReactAB,
  kReactFluxA,
  kReactFluxB,
  kReactMid,
  kReactRate,
  kReactATemp,
  kReactBTemp,  // 34 = kReactingSystemArrays
};
extern double* ppReactingSystemSet[kReactingSystemArrays + 1];
// The operator Q of the reacting system's step, arrays of its own in the same block (after the 34):
// the left step matrix (pLammLeft...) holds its product-mass matrix P, so Q must not share those
// arrays as the moving-frame set's entries 11..13 do.
constexpr int kReactingQArrays = 3;
extern double* pReactQLower;
extern double* pReactQDiag;
extern double* pReactQUpper;
// Concentration-dependent solvers (self-association and non-ideal models at allocation); the last
// array is pLammConcDepWork.
extern double* ppAssociationSet[kAssociationArrays + 1];
extern double* pLammConcDepWork;

// Sedimenting co-solute of the inhomogeneous solvent: its own grid of nCosoluteGrid points.
constexpr int kCosoluteArrays = 22;
constexpr int kCosoluteNonidealArrays = 14;
extern int bCosoluteArraysAllocated;                                // 0
extern int nCosoluteArraysSize;                                     // 0
extern double* ppCosoluteSet[kCosoluteArrays + 1];                  // 1: pCosoluteRadius
extern double* ppCosoluteNonidealSet[kCosoluteNonidealArrays + 1];  // only with s(c), D(c) tables
extern double* pCosoluteRadius;

// ===== Solver object CLammIdeal and its worker threads (lamm_ideal*.cpp, lamm_threads.cpp) ===
// Cell geometries that only the global-state solvers handle; the model commands set them and
// CLammIdeal::Solve refuses to run while the model has one (the catalog's GlobalSolverGeometry).
extern std::uint8_t bLinearLammEquation;   // 0
extern std::uint8_t bExternalLoadingCell;  // 0
extern std::uint8_t bSpecialGeometry282;   // 0
extern std::uint8_t bElectrophoresis;      // 0
inline bool SpecialGeometrySelected() { return SelectedModelHas(ModelProperty::GlobalSolverGeometry); }
