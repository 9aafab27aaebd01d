#pragma once
// The settings a Lamm solution is set up with, as two value types: the numerical options that
// CLammIdeal::LoadDiscretization takes, and the output targets that CLammIdeal::LoadOutput takes.
//
// Every evaluation that simulates a species fills them from the program's globals in one line,
// changes the few fields that are its own, and hands them to the solver object:
//
//   LammNumericalOptions options = LammNumericalOptionsFromGlobals();
//   options.CLbRunToEquilibrium = bKeepFinalProfile;
//   lamm.LoadDiscretization(options);
//
// The fields carry the names the solver object gives them: CLammIdeal keeps its settings in these
// very structs (lamm_ideal.h), so the engines read CLxStopThreshold or CLbMovingHat directly, a
// worker's copy of a template is a copy of the structs, and no list of the options is written out
// anywhere else.  A default-constructed struct holds the solver object's own defaults; the
// program's start values of the options are those of the globals (lamm_options_table.h).
//
// Value types: copy them freely, on any thread.  The pointers of the output targets belong to the
// caller and must outlive the solution.

#include <cstdint>

#include "lamm/equilibrium_stop.h"
#include "lamm/lamm_options_table.h"

class CWINPlot;
class LammLiveView;
struct ScanHeader;

// ---- Numerical options (CLammIdeal::LoadDiscretization) ---------------------------------------
struct LammNumericalOptions {
  // Grid size.  The automatic size follows the boundary's spread: "points per sigma" points over
  // its diffusional width, kept within the limits.
  int CLnRequestedGrid = 1000;         // points of the grid when its size is not chosen automatically
  bool CLbAutoGridSize = true;         // choose the size from the boundary's spread
  float CLxMaxDcPerC = 6;              // points per sigma of the automatic size (taken only when > 0)
  int CLnMinGrid = 100;                // smallest automatic size, points (taken only when > 0)
  int CLnMaxGrid = 2000;               // largest automatic size, points (taken only when > 0)
  bool CLbOptimizeGridSpacing = true;  // the static grid may coarsen beyond the fitted boundary
  int CLnGlobalArraysSize = 0;         // points of the global solvers' arrays; stored, not used

  // Back-diffusion from the bottom: ignored where its relative level stays below the threshold.
  bool CLbShutOffOption = true;             // the static engine may shut it off
  double CLxBackDiffusionLevel = 1e-4;      // relative level (taken only when > 0)
  bool CLbBackDiffusionNegligible = false;  // the caller found it negligible for this species

  // Engine: automatic choice by the normalised s, or one engine (both set: the static grid).
  bool CLbAutoAlgorithm = true;
  bool CLbMovingHat = false;
  bool CLbClaverie = true;
  double CLxAlgorithmThreshold = 5;   // normalised s (S at 60000 rpm) above which the moving hat runs
  double CLxOptimizedThreshold = 60;  // that threshold when the grid size is optimised
  bool CLbAutoSGrid = true;           // the moving grid travels with the species' own s
  double CLxAutoSGridValue = 1;       // S: the s of the moving grid otherwise; its sign: flotation

  // Time steps.  "max dc/c" (CLxFixedDt) bounds the relative concentration change per step; each
  // run derives the three step-control values from it.  A fixed step is the moving hat's period.
  bool CLbFixedDt = false;
  double CLxFixedDt = 1;         // "max dc/c"
  double CLxDtMaxIncrease = 1;   // largest relative change per step (fixed step: its length, s)
  double CLxDtWindowLow = 0.1;   // relative change below which the step grows
  double CLxDtWindowHigh = 0.3;  // target relative change per step
  double CLxStepFactorA = 2;     // growth factor of the step routines
  double CLxStepFactorB = 1;     // weight of the step routines
  // Static engine: the estimated local errors of all steps of a run add up to at most this part of
  // the largest initial concentration at "max dc/c" 1 and six points per sigma; the allowance
  // scales with the square of "max dc/c" and of 6/(points per sigma), so both shorten the steps.
  double CLxStepErrorTolerance = 6e-4;

  // Rotor: the acceleration from rest recorded in the scans is simulated (else times from
  // omega^2 t, at full speed from the start).
  bool CLbRampOmega = true;

  // Stopping and truncation.
  int CLbTrackTotalAmount = 0;     // compute the total amount after each step (status line)
  double CLxStopThreshold = 1e-6;  // change per second below which a run may stop early ...
  double CLxEquilibriumDistance = kEquilibriumStopDistance;  // ... once less change than this is to come
  bool CLbRunToEquilibrium = false;    // after the last scan, run on until a stop rule ends it
  float CLxDepletionFraction = 1e-4f;  // fraction of c0 left at the meniscus that ends a depletion
  bool CLbTruncateGrid = false;        // the static engine drops nodes of negligible concentration
  double CLxTruncateThreshold = 1e-6;  // concentration (units of c0) counted as negligible

  // The species' frictional ratio; a D > 0 with f/f0 <= 0 makes the options invalid.
  // CLammIdeal::LoadSolvent computes it again from s, D and the solvent.
  float CLxFrictionalRatio = 1;
};

// The numerical options as the discrete and continuous evaluations pass them: the Lamm options
// of the program (lamm/globals.h) and the global solvers' array size.  Fields the globals of this
// library do not know keep the values the evaluations pass: f/f0 1, back-diffusion not known to be
// negligible, no run on to equilibrium (the caller sets bKeepFinalProfile), no total amount, and
// the depletion fraction and step factors of lamm/globals.h.
LammNumericalOptions LammNumericalOptionsFromGlobals();
// The same from a snapshot of the options (LammOptionValues{}: the program's start values) and the
// global solvers' array size.
LammNumericalOptions LammNumericalOptionsFrom(const LammOptionValues& values, int globalArraysSize);

// ---- Output targets (CLammIdeal::LoadOutput) ---------------------------------------------------
// Arrays are 1-based.  Radii in cm.
struct LammOutputTargets {
  // What the user sees while the solution runs (null: nothing), called on the GUI thread.
  LammLiveView* CLpWindow = nullptr;
  CWINPlot* CLpLivePlot = nullptr;       // the plot the live profile is drawn over; passed to the view
  bool CLbLiveOutput = false;            // show status lines and live profiles
  bool CLbInFit = true;                  // a fit runs: nothing is shown
  bool CLbInDistributionSimplex = true;  // the continuous models' fit runs: nothing is shown

  // The scans: headers [1..CLnScans] by file order, and their time order [1..CLnScans] (null: the
  // identity, which the object then makes and owns).
  ScanHeader* CLpScanHeaders = nullptr;
  int CLnScans = 0;
  int* CLpScanOrder = nullptr;

  // Where the profiles go: row [1..CLnScans] of CLppOutput is written on the common radii
  // CLpCommonRadius[1..CLnCommonRadius], or, with no common radii, added on each scan's own radii
  // CLppScanRadius[j][1..CLpnScanPoints[j]].
  float** CLppOutput = nullptr;
  float* CLpCommonRadius = nullptr;
  int CLnCommonRadius = 0;
  const float* const* CLppScanRadius = nullptr;
  const int* CLpnScanPoints = nullptr;
  int CLnSpecies = 1;  // species number shown in the status lines and logs

  // Finite resolution of the absorbance optics: on only with absorbance optics; the speed and the
  // width are taken only when positive (else that simulation is off and the value kept).
  bool CLbSimTimeResolution = false;    // each scan is a composite over the time the scanner takes
  float CLxScannerSpeed = 2.43f;        // cm/min
  bool CLbSimRadialResolution = false;  // the scans are averaged over the radial resolution
  float CLxRadialResolution = 0.008f;   // cm
  bool CLbAbsorbanceOptics = false;
};

// The output targets of the loaded scan set (scandata/globals.h): its headers, time order and scan
// count, the resolution options of the Lamm options, absorbance optics for absorbance data, the
// live view the main window installed with its plot (lamm_live_view.h), and live output while a
// computation runs.  The caller adds where the profiles go (rows, radii), the species number and
// the fit flags of the layers above (CLbInFit: bFitInProgress, CLbInDistributionSimplex:
// bInContiSimplex), which start clear here.
LammOutputTargets LammOutputTargetsFromGlobals();
