#pragma once
// The global moving-frame Lamm solver: one ideal species (constant s and D, or scaled by an
// inhomogeneous solvent) on a frame whose interior nodes travel with the boundary, r_i = x_i E(t),
// E(t) = exp(k (t - t0)), k = omega^2 s_grid 1e-13, while the meniscus (node 1) and the bottom
// (node n) stay in place; so a sharp boundary stays resolved with a fixed number of nodes.  When
// the frame has advanced by one grid ratio (the period P = ln(b/m)/((n - 1)|k|)) it is
// re-established: the profile moves by one node and the frame returns to its first geometry, the
// end nodes keeping the amount of the end elements.  Crank-Nicolson steps of the system of
// moving_frame_matrices.h, in the frame every global solver shares (RunGlobalSolution,
// global_output.h).
//
// Steps: xFrameDt = xDtMaxRelIncrease P (xDtMaxRelIncrease seconds when s_grid = 0; with |s_grid|
// below 1 S and xDtMaxRelIncrease >= 1, 0.1 is taken instead), at most P.  When it reaches P the
// solver runs in whole-period mode: steps of 1 s and 0.1 P, the rest of the first period, then
// whole periods with a propagator computed once per solution (one product and one substitution);
// an output time (or the end of the rotor's ramp) inside a period splits it there and at its end.
// A step lands exactly on every output time.  In whole-period mode a value below -0.001 at the end
// the frame leaves halves the step; from 0.1 s on the end node's amount goes to its neighbour.
//
// Each step is Crank-Nicolson on the frame's conservative form d(E^2 M c)/dt = E^2 N c (N = 2k M +
// dM/dt - (D/E^2) K - C, whose columns sum to 0), so that the amount E^2 sum w_i c_i is kept to
// round-off by every step (not with the bottom's outflow, which lets material leave); the first two
// steps of a solution are two fully implicit half steps each, which damp the sharp start at the
// meniscus (the bottom for flotation).
//
// Caller: an evaluation, as for every global solver (global_output.h); pLammConc holds the loading
// profile; the work arrays must have been allocated for the moving frame (the moving-frame block;
// without it, or with bVariableSpeed, the solver returns at once and changes nothing).  The frame
// nodes are in pLammFEWork, their radii in pLammRadius (UpdateMovingGridRadii brings them to
// xLammTime).  The solver takes its options as a value (global_solver_options.h): with autoSGrid
// the frame moves with the species (s_grid = xCurrentS, scaled by the mean solvent factors in an
// inhomogeneous solvent), and s_grid is written to xAutoSGridValue as the solution's result;
// otherwise the options' sGridValue is used.  Its steps are always fixed fractions of the frame's
// period, whatever fixedDt says.
//
// Failure: a zero or non-finite pivot ("Error 1 in tridag", "Error 2 in tridag") sets nLammError;
// the profile and the time of the failed step's start stay, and the solution ends.
//
// Units: s, cm, rpm, S, cm^2/s; arrays 1-based.  Thread: GUI thread; one global solution at a time.

#include <functional>
#include <vector>

#include "lamm/band_solves.h"
#include "lammsystems/global_solver_options.h"

void SolveLammMovingHat(const GlobalSolverOptions& options);
void SolveLammMovingHat();  // with the stored options
// The frame's s_grid (S) and whether it moves with the species' own s, of the solution under way;
// between solutions the stored xAutoSGridValue and bAutoSGrid (the routines below called on
// their own).
double FrameSGrid();
bool FrameMovesWithSpecies();
// r_i = x_i exp(k (xLammTime - t0)) in pLammRadius for the travelling nodes i = 2..q-1 (q =
// FrameFirstStaticNode()); r_1 and the nodes from q on are not touched.  Nothing without the
// moving-frame block.
void UpdateMovingGridRadii();

// The bottom zone of a frame: its last nodes may stay in place at radii refined toward the bottom,
// where the solute piles up at rest (a geometric frame cannot be refined there).  radii are those
// of the nodes n - size + 1 .. n in increasing order, the last the bottom; empty: no zone (node n
// alone stays).  Set by the automatic grid of the concentration-dependent models (model_grid.h)
// before their frame runs, cleared by ReleaseModelGrid and by every frame built for the ideal solver.
void SetFrameBottomZone(std::vector<double> radii);
const std::vector<double>& FrameBottomZone();
// The first node that stays in place: the zone's first node, else n.
int FrameFirstStaticNode();

// The frame: nFrameShifts 0, xSedRate and xFrameRate from xCurrentRpm, xCurrentS and the frame s
// (xAutoSGridValue), t0 = xLammTime, P (1e10 s for s_grid = 0); the nodes x_1 = m, x_n = b and
// x_i = m (b/m)^((i - 1.5)/(n - 1)) (s_grid >= 0; (i - 0.5)/(n - 1) for s_grid < 0, the half
// interval at the bottom), copied into pLammRadius.
void BuildMovingFrameGrid();
// The end nodes for the frame tau seconds after its start: x_1 = Meniscus/E, x_n = Bottom/E (and
// every node of a bottom zone at its radius/E); RestoreFrameEnds puts them at their radii again.
void SetFrameEnds(double tau);
void RestoreFrameEnds();

// One step (its length chosen as above) and its acceptance; returns the change: the step length
// for the first step of a solution, else 1 (and 1 without a step, when the step would have length
// 0: a second scan at the same time).
double StepLammMovingHat();
// One step of length dt from pLammConcOld into pLammConc (damped while nLammIterations < 2);
// wholePeriod: with the propagator (whole-period mode, rotor at speed, no co-solute).
void CrankNicolsonMovingHat(double dt, bool wholePeriod = false);
void AcceptMovingHatStep();
// At t = t0 + P: the profile shifted by one node, the end nodes' values that keep the amount,
// the frame back at its first geometry, t0 = xLammTime, nFrameShifts + 1.
void ReestablishMovingFrame();
// The propagator of a whole period from t0 (explicit matrix in pLammRightSub/Diag/Super, the
// implicit one factored once); false after a zero pivot (message shown, nLammError set).
bool PrecomputeFramePropagator();
void SolveWithFramePropagator(const double* rhs, double* result);
// Amount in a 2-degree sector of 1.2 cm path: 0.034906585 1.2 E^2 sum w_i c_i on the current frame.
double MovingHatTotalAmount();
// With D <= 2e-8 cm^2/s: runaway values (|c| >= 1e30 at the bottom for s > 0, >= 1e15 at the
// meniscus for s < 0) among the last (first) 21 (20) nodes are scaled by 0.1.
void DampOverflowAtEnds();

// out = (alpha Mband + beta Lband) v over rows 1..n.
void TridiagMatVecBlend(ConstBandTriple m, double alpha, ConstBandTriple l, double beta, const double* v,
                        double* out, int n);

// Diagnostics and tests: called after every accepted step with its end time, length and the frame
// shifts so far; and just before each step system is solved, with its bands.  Each returns the
// previous one.
using MovingFrameStepObserver = std::function<void(double t, double dt, int shifts)>;
MovingFrameStepObserver SetMovingFrameStepObserver(MovingFrameStepObserver observer);
using MovingFrameSystemHook = std::function<void(BandTriple system)>;
MovingFrameSystemHook SetMovingFrameSystemHook(MovingFrameSystemHook hook);
