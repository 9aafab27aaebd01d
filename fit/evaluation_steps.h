#pragma once
// Steps that both paths of the discrete evaluation share (discrete_evaluation.h: the solver
// objects per component; global_evaluation.h: the global solvers and closed forms): their boxes,
// the rows a component's signal goes to, the component amplitudes and diffusion coefficients
// and the conversion to intensity.
//
// Thread: GUI thread.

#include <functional>
#include <string>

#include "fit/global_solver_entries.h"
#include "platform/core/dialog_host.h"

// The evaluation's boxes (owned by the main window); a batch fit shows none and takes OK, or No.
int EvaluationBox(const char* caption, const std::string& text, platform::Icon icon,
                  platform::Buttons buttons);
void EvaluationMessage(const char* caption, const std::string& text,
                       platform::Icon icon = platform::Icon::None);

// A linear parameter is solved: amplitudes by NNLS, TI noise or RI noise (a baseline alone works
// on the fit rows).
bool LinearParameterSolved();
// A component's signal goes to its rows on the common grid (ppComponentGridSignal[c]) rather than
// into the fit rows on the scans' radii.
bool ComponentGridRows();
bool IsComponentIncluded(int c);
// The first included component, which carries the total loading (with the buffer correction the
// last component, the buffer, does not count); 0 when none is.
int FirstIncludedComponent();

// The grid rows of every included component, made for the set's current size.
void EnsureComponentGridRows();
void ZeroGridRows(int c);
// Empties component c's grid rows when its signal goes there, so that a solution that fails or is
// not run leaves nothing of an earlier evaluation; false when the rows it needs do not exist.
bool PrepareGridRows(int c);

// The loading signal of included component c (first: the first included component): the first
// carries 1 - the other included components' pConc (the buffer component not counted), the others
// their own pConc, as fractions of pConc[first]; a negative fraction is 0.  Sets
// xCurrentFraction.  With bConcentrationsByNNLS an amplitude of exactly 0 becomes 1.
float ComponentAmplitude(int c, int first);
// The smallest molar mass (g/mol) a model species is simulated with.  Below it (a fit's coordinate
// at or below 0 among them) D grows without bound, and a Lamm solution at such a D never ends;
// the mass is held at this bound instead, where a solution costs what any other does.
inline constexpr double kSmallestMolarMass = 1.0;
// D (cm^2/s) of a species of s (S) and molar mass M (g/mol) by the Svedberg relation,
// 1e-13 s RT / ((1 - VBARRHO) M), a mass below kSmallestMolarMass (or not a number) held there.
double DiffusionFromMass(double s, double M);
// Whether a fit's trial point leaves the physical domain of the model before anything is
// simulated: in the Fit-M-and-s mode a floating molar mass of an included discrete species at or
// below 0.  The fit objectives refuse such a point (kOutsideDomainObjective) instead of evaluating it.
bool TrialOutsideDomain();
inline constexpr float kOutsideDomainObjective = 1e10f;
// D (cm^2/s) of component c: DiffusionFromMass in the Fit-M-and-s mode, else the entry in units of
// 1e-7 cm^2/s; never negative.
double ComponentD(int c);

// With intensity data, the fit of every simulated scan (time-order positions nFirstSimulatedScan..)
// becomes exp(-ln 10 fit) times the scan's reference intensity (ppScanStdDev).
void ConvertToIntensity();
// The discretization warning after a solution whose step control gave up: during a fit only the
// first time (bDiscretizationWarned) unless everyTime, outside a fit every time.
void ShowDiscretizationWarning(bool everyTime);

// Routines the program does not have yet (fit/global_solver_entries.h): each is named in one box
// per evaluation, "ERROR in simulation", and what it would simulate contributes nothing.
// ForgetReportedRoutines starts an evaluation; RunEntry runs a routine, or names it when it is
// missing, and tells whether it ran.
void ForgetReportedRoutines();
void ReportMissingRoutine(const char* name);
bool RunEntry(const std::function<void()>& entry, const char* name);
// A solver with the options of its solution.
bool RunEntry(const GlobalSolverEntry& entry, const GlobalSolverOptions& options, const char* name);
// A routine that outputs onto the scans, with their rotor option and data kind.
bool RunEntry(const std::function<void(const LammOutputOptions&)>& entry, const LammOutputOptions& output,
              const char* name);
