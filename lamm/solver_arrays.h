#pragma once
// Work arrays and radial grid of the global-state Lamm solvers.
//
// The finite-element solvers that work on global state (moving frame, static grid,
// concentration-dependent, reacting-system and co-solute solvers) share one set of radial work
// arrays and one radial grid, declared in lamm/globals.h.  This unit alone allocates and frees
// them; the solvers only read and write their contents.  Every model command allocates them for
// its model, the evaluations adapt, resize and refine them before each simulation, and the Lamm
// options command resizes them.  The CLammIdeal solver object keeps grids of its own.
//
// Arrays: doubles, 1-based, n = nLammArraysSize points at indices 1..n, zero-filled when
// allocated.  The grid runs from Meniscus to Bottom (cm, scandata/globals.h).
//
// Thread: GUI thread only; no two solutions run on these arrays at the same time.

#include <functional>

#include "lamm/lamm_engine_options.h"
#include "lamm/radial_grids.h"

// What the arrays need to know of the models above this library: which model blocks the current
// model uses, and the co-solute grid of the inhomogeneous solvent.  The main window installs it
// at start-up; each member may be empty (a clear flag, no co-solute grid).
struct LammArrayModel {
  std::function<bool()> reactingSystem;          // the reacting system A + B <-> AB (bABComplex)
  std::function<bool()> concentrationDependent;  // any of bMonomerDimer, bMonomerTrimer, bMonomer124,
                                                 // bMonomer148, bNonidealSingle, bCsPlusNonidealDiscrete
  std::function<int()> cosoluteGrid;             // nCosoluteGrid: points of the co-solute grid
  std::function<bool()> cosoluteNonideal;        // bCosoluteNonideal: s(c) and D(c) tables
};
// Installs the model access and returns the previous one.
LammArrayModel SetLammArrayModel(LammArrayModel model);
const LammArrayModel& GetLammArrayModel();

// Allocates what is missing for nLammGrid and the current model, then builds the grid.  Arrays
// that exist are kept (only the grid is rebuilt), unless nLammGrid has grown beyond the size they
// were made for: then they are made anew.  The set of model blocks follows the model at
// allocation time.  Returns true on success; false, with everything freed and no message, when an
// allocation failed or nLammGrid is below 2 (a grid needs the meniscus and the bottom).
bool AllocLammArrays();
// The same for the engine and grid of options (the moving-frame block with options.movingFrame,
// the grid as BuildLammGrid(options) makes it); the forms without options take the stored ones.
bool AllocLammArrays(const LammEngineOptions& options);
// Frees every array of the global solvers and nulls their pointers; nLammArraysAllocated = 0.
void FreeLammArrays();
// With arrays allocated: frees them, sets nLammGrid = n and allocates again (the result of
// AllocLammArrays).  Without arrays: changes nothing and returns false.
bool ResizeLammArrays(int n);
// The same with the blocks of the concentration-dependent solvers whatever the model flags say
// (while a model access is installed): a discrete evaluation whose component 1 sediments
// non-ideally solves that component with them.
enum class LammArrayBlocks { OfTheModel, WithConcentrationDependence };
bool ResizeLammArrays(int n, LammArrayBlocks blocks);
bool ResizeLammArrays(int n, const LammEngineOptions& options);
bool ResizeLammArrays(int n, LammArrayBlocks blocks, const LammEngineOptions& options);

// Fills pLammRadius (cm) for the engine of the options (stored ones without): moving frame:
// points geometric between meniscus and bottom, shifted half a step toward the meniscus (toward
// the bottom for flotation, sGridValue < 0); static grid: uniform, or the two-zone grid with
// twoZoneGrid; neither: cell-centred uniform.  Nothing is done
// without arrays or with light-scattering data.  A grid larger than its arrays reallocates them.
void BuildLammGrid();
void BuildLammGrid(const LammEngineOptions& options);

// Shrinks a static grid where the solution is smooth: a two-zone grid, uniform up to radius x (cm)
// with the step of the current size and growing beyond, needs fewer points.  Reallocates the
// arrays for the new size (at least 50 points: a smaller count gives a uniform grid of 50) and
// returns the resulting nLammGrid; the two-zone grid is built for that allocation only (the stored
// bTwoZoneStaticGrid is not touched).  With the moving frame, without the static grid, with x
// outside the cell, with no geometry or nLammGrid < 50 it rebuilds at the same size.
int AdaptStaticGridSize(float x);
int AdaptStaticGridSize(float x, const LammEngineOptions& options);

// Re-spaces a freshly built two-zone static grid so that its steps shrink geometrically toward the
// bottom, for a species whose equilibrium profile is c(r) ~ exp(x r^2) (x in cm^-2, e.g.
// s omega^2 / (2 D)).  Returns true when refined; false, with the grid unchanged, without arrays,
// with bBackDiffusionNegligible set, after a one-zone grid, or when the points left cannot reach
// the bottom with shrinking steps.  The refined grid ends exactly at the bottom.
bool RefineStaticGridTowardBottom(double x);
// The residual b - r_n(g) whose root is the growth factor of the refined steps; meaningful only
// during RefineStaticGridTowardBottom, which sets its parameters.
double GridGrowthResidual(double g);

// The resolved grid of a species (radial_grids.h) for the global solvers: on the static grid the
// resolved grid stretched so that its count lies within [lower, upper]; on the moving frame the
// geometric grid with MovingFrameGridPoints points, clamped to the same limits.  The arrays are
// made for the new nLammGrid (their contents zero) and the static grid stays resolved through
// later rebuilds at that size until ClearResolvedLammGrid.  Returns nLammGrid, 0 when the arrays
// could not be made.
int ResolveLammGrid(const ResolvedGridScales& scales, int lower, int upper);
int ResolveLammGrid(const ResolvedGridScales& scales, int lower, int upper, const LammEngineOptions& options);
void ClearResolvedLammGrid();

// The arrays of the sedimenting co-solute, nCosoluteGrid points with a uniform grid from meniscus
// to bottom (ppCosoluteSet[1] = pCosoluteRadius).  Reallocated when the size changed; the
// non-ideal block only with the s(c), D(c) tables.  Returns false, with the arrays freed, when an
// allocation failed or the grid has fewer than 2 points.
bool AllocCosoluteArrays();
void FreeCosoluteArrays();
