#pragma once
// The runs of the Fenk mode: the preparation shared by its run commands (history, longest
// simulated time, species, result folder), the approach at constant final speed that every run
// measures itself against, a loaded rotor speed profile simulated as it stands, the optimization of
// the speed law, and the result files of a profile.  The window's commands (app/commands) ask the
// questions and repaint; these routines work on the Fenk parameters (globals.h), the optimizer
// (time_to_eq_optimizer.h) and the three simulations pOptimizerSim, pConstSpeedSim and pFenkSim.
//
// Caption of their messages: "CALCULATE MINIMUM TIME TO EQ".
//
// GUI thread only; the simulations solve their species on the Lamm list solver's workers.

#include <string>

#include "equilibrium/approach_to_eq_sim.h"

// The species of a planned run, 1-based (entry 0 unused): two when bSecondSpecies is set and
// xFraction2, xM2, xVbar2 and xFf02 are all above 0 (loading 1 - xFraction2 and xFraction2), else
// species 1 alone with loading 1.  s in S, D in cm^2/s.
struct PlannedSpecies {
  int n = 1;
  float c0[3] = {0, 1, 0};
  float s[3] = {0, 0, 0};
  float d[3] = {0, 0, 0};
};
PlannedSpecies PlanSpecies();

// The solvent and vbar of the Fenk parameters, where 0 stands for the program's global value:
// density fBufferDensity, vbar VBAR (ml/g).
float PlannedDensity();
float PlannedVbar(float vbar);

// The set-up of a planned simulation: the planning's cell (xBottom, xMeniscus), limits
// (xRightLimit, xLeftLimit), temperature (xSimTemperature) and final speed (xFinalRpm) with the
// given duration (h), species [1..n] (the caller's arrays) and vbar (ml/g).
ApproachToEqRun PlannedRun(float durationH, int n, const float* c0, const float* s, const float* D,
                           float vbar);

// False, after a message that points to Parameters, when a planned species has D <= 0 (the
// default parameter file holds 0 until the dialog has derived D): no estimate or simulation can
// be made of it.
bool PlannedSpeciesHaveD(const PlannedSpecies& species);

// 1.5 times the estimated time to equilibrium (h) at constant xFinalRpm of the slower species
// (EstimateEquilibriumTime with the solvent and vbar above).
float PlannedMaxSimTimeH(const PlannedSpecies& species);

// The preparation of the Fenk mode's runs: a continued history without a loaded history ("sorry,
// no history speed steps are loaded, simulating from rest at 0 rpm") goes off and the run starts
// from rest, else pFenkSim takes the history; xMaxSimTime (PlannedMaxSimTimeH, or a number typed
// for a distribution model); the species stored for the optimizer with the duration xMaxSimTime h;
// the result folder made when there is none (BackupOptimizedSpeedSteps).  False when the run
// cannot go on: a species without D, a cancelled prompt, or a distribution model (none of its
// species can be simulated yet).
bool PrepareFenkRun();

// Replaces pConstSpeedSim by the approach at constant xFinalRpm from the initial state of the Fenk
// parameters (a continued history as PrepareFenkRun gave it to pFenkSim, an initial equilibrium at
// xInitialRpm, a step at xInitialStep, or uniform loading), evaluates it against xEpsilon, writes
// "constantspeed_DeltaEQ.txt" beside szFenkResultPath and sets xTeqConst (h), xSimDuration (s) and
// bConstResult.  False (those left as they were) when the simulation fails.
bool SimulateConstantSpeedReference();

// Simulates the rotor speed file szRotorSpeedFile (bJustRunFile, which stays set) with the stored
// species; on success pFenkSim becomes that simulation and bProfileResult is set.  False when the
// file gave no steps or the simulation failed: pFenkSim keeps the previous result.
bool RunFenkSpeedProfile();

// Whether pFenkSim holds an optimized profile that an optimization can refine: a result with a
// schedule and stored parameters.
bool FenkProfileRefinable();

// The optimization of the speed law over nRepeats repeats from the same start (pFenkSim's stored
// parameters and law when refine, else the start vector of the passes), keeping the best; then
// "optimized_DeltaEQ.txt", the speed-step file szFenkResultPath (with its rpm course and parameter
// copy) and the simulated scans in its folder, and pFenkSim the result with the law and its
// parameters.  Clears bJustRunFile.  False when the best vector could not be simulated.
bool OptimizeFenkProfile(bool refine);

// The results of the profile in pFenkSim under path (a speed-step file name): the speed steps with
// their rpm course and parameter copy, with bSaveScans the simulated scans, and
// "optimized_DeltaEQ.txt", all in the folder of path.  Returns the number of writes that failed
// (each reported by its writer).
int SaveFenkProfileResults(const std::string& path);

// The time of the equilibrium output of a simulation (h): its iEqRms at the default output
// interval of half an hour, the default of the plotted time range of the plot-data file.
float EqOutputTimeH(const CApproachToEqSim& sim);
