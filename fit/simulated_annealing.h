#pragma once
// Simulated annealing: a downhill simplex whose ranking carries thermal fluctuations, run at a
// falling series of temperatures.  It keeps the best point ever evaluated, so it can leave a local
// minimum that a plain simplex would settle in.  The discrete fit (SimulatedAnnealingFit) and the
// continuous fit (distrib/conti_fit.h) run NelderMeadAnneal once per temperature.
//
// The fluctuations are drawn by ran1 from nAnnealSeed; each fit restarts it from -3, so every
// annealing fit draws the same sequence.
//
// Thread: GUI thread; the fit blocks the caller, a key or bStopRequest ends it with its best point.

#include "fit/nelder_mead.h"

// Temperature of step i (0-based) of a schedule of count steps from t0: t0 (1 - i / (count - 1))^2;
// a schedule of one step runs at t0.
float AnnealingTemperature(float t0, int count, int i);

// Restarts the fluctuation sequence (nAnnealSeed = -3 and one draw).
void RestartAnnealingSequence();

// One temperature.  simplex [1..n+1][1..n] and values [1..n+1] as for NelderMead; best [1..n] and
// bestValue the best point ever (every evaluation at or below bestValue replaces it).  Each
// vertex ranks by its value plus a positive fluctuation -T bestValue ln u (u from ran1, fresh each
// time, in vertex order); trial points count by their value minus such a fluctuation.  budget:
// counted steps left (each iteration costs 2, a rejected contraction's shrink n more, a plain
// reflection gives 1 back); negative when used up.  Ends when bAbortFit is set, or (with the best
// vertex swapped into row 1) when the fluctuated values agree within ftol or the budget is used up.
// The best vertex of each iteration is shown by ShowSimplexBestVertex.
void NelderMeadAnneal(float temperature, float** simplex, float* values, int n, float* best, float& bestValue,
                      float ftol, const SimplexObjective& objective, int& budget);

// One trial point: the worst vertex scaled through the centroid by factor (-1, 2, 0.5).  Updates the
// best point, and replaces the worst vertex when its fluctuated value (value - tt ln u, tt = -T
// bestValue at the run's start) is below worstFluctuated.  Returns the fluctuated value.
float NelderMeadAnnealTry(float tt, float** simplex, float* values, float* columnSums, int n, float* best,
                          float& bestValue, const SimplexObjective& objective, int worst, float& worstFluctuated,
                          float factor, float* trial);

// The discrete-model fit by annealing (the Fit command while bSimulatedAnnealing and
// xSATemperature > 0).  false when the prerequisites fail; true with nothing changed when nothing
// floats.  Runs nSANumberOfTemps temperatures from xSAStartTemp (nSAItMax counted steps each,
// tolerance 0.0005), ending early at the first temperature that converges with budget left, then
// applies and evaluates the best point ever.  Unless a stop ended it, it is refined with
// bSAFinalML (Marquardt-Levenberg) or bSARefine (the simplex driver) through FitDiscreteModel at
// temperature 0.  xSATemperature is the current temperature during the fit, xSAStartTemp after it.
bool SimulatedAnnealingFit();
