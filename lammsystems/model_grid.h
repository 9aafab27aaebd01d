#pragma once
// The automatic radial grid of the global solvers of interacting and concentration-dependent
// models (conc_dep_static_solver.h, conc_dep_moving_solver.h): one grid-size setting for them,
// sized like the ideal species' resolved grid (lamm/radial_grids.h) from the narrowest feature of
// the solution at each radius up to the right fit limit: the boundary's width, the depleted layer
// at the meniscus and the pile-up at the bottom, each at the largest s/D the model reaches (a
// self-associating solute piles up as its largest oligomer, a non-ideal one spreads least where it
// is dilute).  The static grid is refined toward the bottom, and its step targets are halved (the
// time error dominates there once the bottom is resolved).  The moving frame's travelling nodes,
// geometric, resolve the boundary between the fit limits (at 2.5 times the points per width: its
// spacing, even in log r, follows the first scan's boundary less closely than the static grid's),
// and a bottom zone of nodes that stay in place (SetFrameBottomZone, moving_frame_solver.h) takes
// the static grid's refinement where that is finer than the frame: the pile-up forms at rest in
// the lab.  Without such a zone (the static grid nowhere finer near the bottom, or a count beyond
// the limits) the frame alone gets the count at which its spacing between the fit limits is as
// fine as the static grid's.  The frame keeps stepping by the set fraction of its period ("max
// dc/c"; whole periods at 1).  Fine setting of both: four times the points per width (and the
// grid limit), a quarter of the step setting.
//
// Called by the evaluations after the loading profile is in pLammConc and the solution's start
// (xLammTime, xCurrentRpm, the ramp, the scans) is set, just before the solver runs; the loading
// is carried over to the new grid.  GUI thread, the global solvers' state.

#include "lammsystems/global_solver_options.h"

// The grid size the concentration-dependent solvers use: the automatic size with bAutoGridSize
// (a floating solute on the moving frame excepted), else the present nLammGrid.  Also builds the grid,
// reallocates the arrays and moves the loading onto it. Returns the size (nLammGrid), or 0 when the arrays
// could not be made (nothing to solve then).
// The options are those the solver will be handed (the engine, its step rule, the species model);
// without them, the stored ones.
int SizeConcDepGrid(const GlobalSolverOptions& options);
int SizeConcDepGrid();

// The same for a model of which the caller knows the largest s (S, sign of sedimentation) and the
// smallest D/|s| (cm^2/s per S) over the concentrations of the solution.
int SizeModelGrid(double s, double dOverS, const LammEngineOptions& options);
int SizeModelGrid(double s, double dOverS);

// The automatic grid of the reacting system A + B <-> AB (lammsystems/reacting_solver.h), with the
// model's s and D (D in cm^2/s, as a solution holds them): the resolved static grid, refined toward
// the bottom, of the fastest sedimenting and most steeply piling-up species, on which the system
// runs with its frame at rest.  Nothing without bAutoGridSize or when the three species do not
// move the same way.  Returns the size, or 0 when the arrays could not be made.  The rotor option
// of the output options sets the plateau speed and the scans' times it is sized for (without
// them: the stored option).
int SizeReactingGrid(const LammOutputOptions& output);
int SizeReactingGrid();

// The plain grid again (uniform static or geometric moving frame) at `size` points, for what the
// evaluation solves next; the profile in pLammConc is carried over (the arrays are made anew) and
// the step targets are put back.  Nothing when the automatic grid was not in use.
void ReleaseModelGrid(int size);

// The largest |s| (S) and the smallest D/|s| of the running concentration-dependent model over
// concentrations 0 .. 20 c0 (c0 the largest loading value, signal units); false when the model's
// constants are undefined (nLammError2 set).
bool ConcDepCoefficientRange(double c0, double* sMax, double* dOverS);
