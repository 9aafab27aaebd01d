#pragma once
// The steps of the global path of the discrete evaluation (global_evaluation.h) that its three
// files share: the scans it reads, the loading profile and the rows a species goes to, the engine
// and grid size of the global solvers, the set-up of a solution and its Lamm branch, and the
// branches of the interacting systems.  Each takes the view of the scans the evaluation runs on
// (RunDiscreteSedGlobal's) from its caller; the forms without a view, kept for the callers outside
// the evaluation that hold none (the non-ideal c(s) kernels), read the set loaded now.
//
// Thread: GUI thread.

#include "lamm/lamm_engine_options.h"
#include "lammsystems/global_output.h"
#include "lammsystems/global_solver_options.h"

struct ScanHeader;
class ScanSetView;

// ---- Scans and rows (global_evaluation.cpp) -------------------------------------------------------
// The headers of the first and the last scan in time order.
const ScanHeader& FirstScanHeader(const ScanSetView& scans);
const ScanHeader& LastScanHeader(const ScanSetView& scans);
const ScanHeader& FirstScanHeader();
const ScanHeader& LastScanHeader();
// omega (rad/s) of the last scan's rotor speed.
double LastScanOmega(const ScanSetView& scans);
double LastScanOmega();
// ScanOutputTime (the time a scan is output) is the per-step output's (lammsystems/global_output.h).
// The loading of the global solvers in pLammConc on their grid: the initial scan interpolated,
// less the baseline, negatives 0, times fraction (experimental initial distribution); else
// amplitude at every point, or in zone centrifugation on the lamella r <= r_1 + xZoneParam only
// (with bZoneComplement: 0 on r < r_1 + xZoneParam, amplitude beyond).  Nothing without arrays.
void BuildLoadingProfile(float amplitude, float fraction);
// Empties the rows a solution of component c writes: its grid rows, or the species rows that the
// per-step output adds into the fit rows.
void PrepareSolutionRows(const ScanSetView& scans, int c);
// Takes out what a failed solution of component c deposited: its grid rows emptied, or its species
// rows subtracted from the fit rows (and emptied).
void DiscardSolution(const ScanSetView& scans, int c);
// The loading profile onto the common grid into component c's grid rows, for every simulated scan.
void LoadingProfileToGridRows(const ScanSetView& scans, int c);
// The fit row of the last scan becomes the final profile of the solution (bKeepFinalProfile).
void FinalProfileToLastScan(const ScanSetView& scans);

// ---- Engine and grid size (global_grid_choice.cpp) ---------------------------------------------
bool MovingFrameSelected();
// Selects an engine: the static grid (bFixedDt off) or the moving frame (bAutoSGrid on); when the
// selection changes the arrays are reallocated for nLammGrid.
void SelectStaticGrid();
void SelectMovingFrame();
// The normalised-s threshold of the automatic engine choice at the last scan's speed:
// xAutoAlgorithmThreshold, or xGridOptimizeLevel when optimizedVariant, over (rpm/30000)^2.
double EngineThreshold(const ScanSetView& scans, bool optimizedVariant);
// Item by item of the component loop: the automatic engine (|s| below the threshold: static grid,
// above: moving frame, equal: as it is), the grid size of an included component, and the step
// limit while accelerating of a static grid chosen by hand.
void ChooseEngineAutomatically(const ScanSetView& scans, double s);
void SizeGridForComponent(const ScanSetView& scans, int c, double s, double D);
void LimitAccelerationStep(const ScanSetView& scans, double s);
// The automatic grid size of a species of s (S) and D (cm^2/s): xCurrentFf0, xDiffusionLength,
// xStaticGridPoints, xMovingGridPoints, xFirstFitRadius, nLammGrid and the arrays.
void AutomaticGridSize(const ScanSetView& scans, double s, double D);
// The same for the engine and back-diffusion option of options (the stored ones above).
void AutomaticGridSize(const ScanSetView& scans, double s, double D, const LammEngineOptions& options);
void AutomaticGridSize(double s, double D, const LammEngineOptions& options);
// floor(x) within [nGridLowerLimit, upper]; the lower limit for what is not a number.
int ClampGridSize(double x, int upper);

// ---- Solutions (global_lamm_branch.cpp) ----------------------------------------------------------
// The shared scalars of a solution: rotor speed, running state, start time (with xSimStartTime
// when startOffset and bSedTimeOffset), the output schedule from nFirstSimulatedScan, the first
// step, the owner view, the acceleration state (when resetAcceleration), the step controls from
// "max dc/c" (its value, 0.05 and 0.2 times it), the longest adaptive step 500 s, no error.
void PrepareSolution(const ScanSetView& scans, bool startOffset, bool resetAcceleration);
// The options of a solution: the stored engine and numerical options with the evaluation's rotor
// option and data kind (DiscreteEval().output).
GlobalSolverOptions EvaluationSolverOptions();
bool SolutionFailed();
// The messages of a failed solution: "singular tridiagonal matrix!" and the discretization
// warning (during a fit once, unless discretizationEveryTime).
void ReportSolutionErrors(bool discretizationEveryTime);
// The Lamm branch of component c of s (S) and D (cm^2/s): back-diffusion and bottom refinement,
// the solution by the selected engine (the concentration-dependent one for a non-ideal component
// 1), the retries of an ideal species, the moving grid brought up to date, the messages.
void SimulateLammSpecies(const ScanSetView& scans, int c, double s, double D);

// ---- Interacting systems (global_interacting.cpp) -------------------------------------------------
bool AssociationModel();
void SimulateAssociationSystem(const ScanSetView& scans);
void SimulateReactingSystem(const ScanSetView& scans);
// The reacting system has no solution for equilibrium data: it says so ("not implemented yet for sed
// eq data") and the evaluation computes nothing, leaving the fit rows as they were.
bool ReactingSystemRefusesData();
// The interacting models (self-association, non-ideal single species, A + B <-> AB) solve Lamm
// equations, which light-scattering data do not have: whether such a model is chosen with such data
// loaded (the model chosen before them).
bool InteractingModelOnDlsData();
// Then the evaluation says so, as the model commands do, computes nothing, and raises the stop
// request, which ends a fit or a series that evaluates it.
bool InteractingModelRefusesDlsData();
