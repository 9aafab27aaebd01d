#pragma once
// The time-to-equilibrium optimizer: the speed law's parameters (pSpeedParams, speed_law.h) are
// chosen so that the simulated approach (CApproachToEqSim) comes within xEpsilon of the
// equilibrium profile soonest.  Each candidate is scored by AppEqSimplexSim; a Nelder-Mead simplex
// with random restarts (OptimizeBySimplex), optionally preceded by simulated annealing
// (OptimizeByAnnealing), minimises the score.  The callers run two passes: speeds to 1 rpm, then to
// multiples of 100 rpm (RunOptimizerPasses).
//
// State: the Fenk parameters (globals.h), the optimizer's work state (EqOptimizer(), below), the fit engine's
// shared state (fit/globals.h: bAbortFit, bFitInProgress, xStartRmsd, xBestRmsd, nFitEvalCount,
// nFitStepCount, the annealing settings) and pOptimizerSim, which after a pass holds the simulation of
// pSpeedParams.
//
// Threads: GUI thread; each evaluation solves its species on the Lamm list solver's workers.  A
// key press (or the stop request) ends the current pass at its next evaluation.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CApproachToEqSim;

// The optimizer's work state of one planning run: the candidates' species, the counters and the
// switches of the objective.  One object for the program, reached through EqOptimizer() (defined in
// equilibrium/globals.cpp), since the Fenk commands set it up before the passes and the progress
// display reads it during them; a start-state restore puts it back to these values.
struct EqOptimizerState {
  float xSimDuration = 0;              // s: duration of every candidate simulation
  std::vector<float> pSimC0;           // [1..nSimSpecies] loading fractions
  std::vector<float> pSimS;            // [1..nSimSpecies] S
  std::vector<float> pSimD;            // [1..nSimSpecies] cm^2/s
  float xStartValue = 0;               // h: score of the start point of a pass
  int nSimplexEvals = 0;               // counted evaluations of the simplex
  std::uint8_t bSimplexPenalties = 0;  // the objective adds the simplex penalties
  std::string szOptimizerStatus;       // status line of the optimizer
};
EqOptimizerState& EqOptimizer();

// The constant-speed reference of the planning (the value at program start after the comment).
extern float xMaxSimTime;  // 0 h: simulated time of the constant-speed reference
extern float xTeqConst;    // 0 h: time to equilibrium at constant final speed

// Score of a candidate that yields no steps or whose simulation fails.
inline constexpr float kFailedCandidateScore = 1e10f;
// Lower bound of the first parameter in scattered vertices; top of the difference axis and the
// speed mapped to it in the progress plot.
inline constexpr float kMinFirstParam = 0.2f;
inline constexpr float kPlotDiffMax = 0.1f;
inline constexpr float kPlotRpmMax = 35000.0f;

// The candidate simulations' duration (s) and species (1-based [1..n] fractions, S, cm^2/s); makes
// pSpeedParams ([1..nSpeedParams]) when there is none; xBestValue = 0.
void StoreOptimizerSpecies(float duration, int n, const float* c0, const float* s, const float* d);

// The objective, h: rewrites the trace file "AppEqSimplexSim.txt" of the temp folder with p (one
// "%f\n" per parameter; nothing when the folder is missing), builds the steps (rounded to
// xRoundRpm when that is above 1), replaces pOptimizerSim by their simulation from the initial state
// of the Fenk parameters (a continued history: pHistoryProfile in the Fenk build, the loaded data's
// profile otherwise; an initial equilibrium at xInitialRpm; a step at xInitialStep; else uniform
// loading), and scores its time to equilibrium (h) -- with bSimplexPenalties + 10 rms at that time
// and, when the second-to-last output lies further from equilibrium, + 1000 / eps^2 (its excess)^2;
// + 1000 e^2 for an over-concentration e beyond xMaxOverConc.  kFailedCandidateScore for a failure.
// A key press sets bAbortFit.  A new best lowers xBestRmsd.
float AppEqSimplexSim(float* p);

// The progress of the optimizer: at a new best (best <= xBestRmsd) pOptimizerSim takes the
// simulation of p (the stored one of that evaluation, without a new simulation) and the installed
// display shows it; the status line (szOptimizerStatus) goes to (50, 10); a key press sets
// bAbortFit.
void ShowOptimizerProgress(float best, const float* p);

// One pass of the simplex with restarts from pSpeedParams until the best score and parameters no
// longer change (1e-5, 1e-4 relative), the score has not changed over five restarts in a row (the
// parameters may wander on a plateau of the rounded speeds forever), or bAbortFit; annealing first when
// xRoundRpm < 100 and annealing is on (bSimulatedAnnealing, xSATemperature > 0).  Ends with pSpeedParams the
// best vertex, xBestValue its score without the simplex penalties and pOptimizerSim its simulation.
bool OptimizeBySimplex();
// Simulated annealing over nSANumberOfTemps temperatures from xSAStartTemp (ran1 restarted from
// -3), then the simplex from its best point.
bool OptimizeByAnnealing();

// The initial state of a planned run: a continued history (the Fenk mode's loaded history, else
// the loaded data's speed profile), an initial equilibrium at xInitialRpm, a step at xInitialStep,
// or uniform loading.
void SetPlannedInitialState(CApproachToEqSim& sim);

// The two passes the planning commands run from the start vector (every parameter 1.0, the first
// 1.5 with the step law): its score becomes xBestValue and xStartValue, then a pass with speeds to
// 1 rpm and one with speeds to multiples of 100 rpm, clearing bAbortFit and the stop request after
// each.  Needs StoreOptimizerSpecies first.
void RunOptimizerPasses();
// The same two passes from the vector already in pSpeedParams (nSpeedParams entries).
void RunOptimizerPassesFromSpeedParams();

// How the window shows a new best simulation (the rms difference and the rotor speed against
// time over the data and residual panes).  Installing returns the previous display; empty: none.
using OptimizerPlotDisplay = std::function<void(const CApproachToEqSim& best)>;
OptimizerPlotDisplay SetOptimizerPlotDisplay(OptimizerPlotDisplay display);

// Evaluations of AppEqSimplexSim since the program started (for reports and benchmarks).
long OptimizerEvaluationCount();

// The status line of ShowOptimizerProgress for a best score and its parameters.
std::string OptimizerStatusText(float best, const float* p);
