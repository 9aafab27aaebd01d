#pragma once
// The fit of the discrete models (the Fit command's engine for every model that is neither a
// continuous distribution, nor an equilibrium analysis, nor the approach-to-equilibrium test).
//
// FitDiscreteModel chooses the method (simulated annealing while xSATemperature > 0,
// Marquardt-Levenberg, else the simplex) and runs the simplex driver: Nelder-Mead runs
// (nelder_mead.h) over the packed floating parameters (floating_parameters.h) with SimplexSim
// (simplex_objective.h) as objective, restarted around the best vertex until neither the rmsd nor
// any floating value changes by more than xFitTolerance between two restarts (relative to the
// value, or to the bound width for a bounded meniscus or bottom), then the end point polished by a
// short Marquardt-Levenberg search, taken only when it lowers the rmsd inside every bound
// (simplex_polish.h; the fit report says how it went).  Trial points stay inside the coordinate
// bounds (FloatingCoordinateBounds).  When a floated parameter ends on one of its
// bounds, the status line under the fit information says which (FloatedParametersOnBounds).  The
// result is left in the model globals, the fit vector, xRmsd and xNFitPoints, the fitted scans,
// and (while bSaveBestParamsDuringFit and bSaveFitParamsAllowed are set) the data set's parameter
// file.  The loaded scans are only read.
//
// Thread: GUI thread; the fit blocks the caller, a key or bStopRequest ends it with the best point.

#include <cstdint>

// True when a fit ran (also when stopped, or when nothing floats: then nothing is evaluated);
// false when the prerequisites failed.  A best value that is not a number ends the restarts with
// the best finite point applied and "fit stopped: the model gave no finite rmsd" in the error box
// (nSerialFitError = 10 during a batch fit); a run whose every vertex the objective refused as
// outside the model's domain (a floating molar mass at or below 0 in the Fit-M-and-s mode) ends
// them alike, the message naming the molar masses.
//
// The settings are one value the Fit command builds once (DiscreteFitSettingsFromGlobals) and the
// simplex driver reads instead of the stored state; annealing and Marquardt-Levenberg set up from
// the stored state themselves (their entries below), and the saves of the best parameters follow
// the stored switches (bSaveBestParamsDuringFit, bSaveFitParamsAllowed) as the simplex reaches them.
enum class DiscreteFitMethod { Simplex, SimulatedAnnealing, MarquardtLevenberg };
struct DiscreteFitSettings {
  // Simulated annealing while bSimulatedAnnealing and the current temperature xSATemperature > 0;
  // Marquardt-Levenberg with bMarquardtLevenberg, or as the refinement after an annealing
  // (temperature 0) with bSAFinalML; otherwise the simplex.
  DiscreteFitMethod method = DiscreteFitMethod::Simplex;
  bool refinesAnnealing = false;  // the refinement after an annealing: its random sequence goes on
  float tolerance = 0.01f;        // xFitTolerance: relative change between restarts that ends them
  std::uint32_t seed = 0;         // nFitSeedRequested: the seed of the search, 0 a fresh one
};
DiscreteFitSettings DiscreteFitSettingsFromGlobals();
bool FitDiscreteModel(const DiscreteFitSettings& settings);
bool FitDiscreteModel();  // FitDiscreteModel(DiscreteFitSettingsFromGlobals())

// The entry check of every fit driver.  False after "load data first" (no scans, no data plot or
// no fit ranges) or "set meniscus and bottom first" (both with caption "ERROR" and the error
// sound).  Outside light-scattering data a left fit limit at 0 or inside the meniscus moves to the
// meniscus ("setting left fit limit to meniscus"), a right one at 0 or beyond the bottom to the
// bottom ("setting right fit limit to bottom"), each said in a box with an empty caption.
bool CheckFitPrerequisites();

// The start every discrete fit driver shares: CheckFitPrerequisites (false when it refuses), then
// a repaint request, bAbortFit, nFitEvalCount and nSimCount cleared and the fit information shown.
bool StartDiscreteFit();

// Seeds the random sequence of a fit search: gasdev with nFitSeedRequested, or with a fresh seed
// when that is 0; the seed is recorded in nLastFitSeed (shown in the fit report).
void BeginFitRandomSequence();  // with nFitSeedRequested
void BeginFitRandomSequence(std::uint32_t seed);

// The floated parameters that sit on one of their fit bounds, as text ("meniscus on its lower
// bound 5.9300 cm"; several joined by "; "), empty when none.
#include <string>
std::string FloatedParametersOnBounds();
// Shows that text at (10, 290), "fit ended with the ...", when it is not empty.
void ShowFloatedParametersOnBounds();

// The methods other than the simplex: SimulatedAnnealingFit (simulated_annealing.h) and MLOptimize
// (ml_optimize.h).  Tests may replace them; an empty entry falls back to the simplex driver.
#include <functional>
extern std::function<bool()> pfnSimulatedAnnealingFit;
extern std::function<bool()> pfnMLOptimize;
