#pragma once
// The entries through which the main window's Run, Fit and Generate commands reach the engines of
// this library: the evaluation of the discrete-species models, their non-linear fit, the
// description of the last fit in the window, synthetic data, and the error surfaces.
//
// An entry is empty until its engine is built; the engine's own file then fills it (the
// definition in fit/engine_entries.cpp names the routine).  The main window binds a command only
// when an entry it reaches is filled, and tells the user which computation is missing when the
// selected model's entry is empty.  Tests install recording entries in their place.
//
// Every entry runs on the GUI thread, with the model and data globals as its input; each engine
// reports its own errors (Run and Fit do not inspect results).

#include <functional>
#include <string>

// Run of the models that are neither continuous nor boundary analyses: every included component
// simulated, amplitudes and systematic noise solved linearly; fills the fit rows of the scans.
extern std::function<void()> pfnRunDiscreteSed;
// Fit of those models (simplex, annealing or Marquardt-Levenberg by the method flags); sets
// bComputing while it runs.
extern std::function<void()> pfnFitDiscreteModel;
// Writes the description lines of the last fit (files, parameters, rmsd) into the main window.
extern std::function<void()> pfnShowFitInfo;

// One synthetic data set of the current model, as Generate Single and Generate Series ask for it.
struct SyntheticDataRequest {
  int flag = 0;             // 0 for the Generate commands
  float dr = 0.001f;        // radial spacing of the points, cm
  float rpm = 50000;        // rotor speed, rpm
  float acceleration = -1;  // rpm/s; -1: the rotor is at speed from the start
  float noise = 0.01f;      // standard deviation of the added Gaussian noise, signal units
  float interval = 300;     // time between scans, s
  float startTime = 0;      // time of the first scan's simulation start, s
  int nScans = 50;          // scans to write
  std::string path;         // the chosen file: the numbered scan files are named from it
};
// Simulates the current model, adds the noise and writes the numbered scan files; 0 on success.
// Defined and filled by the size-distribution library (distrib/synthetic_data.h), which simulates
// the continuous models as well as the discrete ones.
extern std::function<int(const SyntheticDataRequest&)> pfnGenerateSyntheticData;

// An error surface over two held parameters p and q, as the commands on no menu ask for it: p is
// s of component 1 and q its M (or D) for the s-and-M surface; p is s of species 1 and q s of
// species 2 of the non-ideal multiple-species model for the s1-s2 surface.  Every point is refitted
// with the other parameters floating and its rmsd written with it.  The ranges run from minimum to
// maximum by a step of the range's sign that is not 0; level 0 asks for the whole grid, any other
// value for the contour of that rmsd walked from the start point.
struct ErrorSurfaceRequest {
  std::string path;  // the file of (p, q, rmsd) rows
  float pMin = 0, pMax = 0, pStep = 0;
  float qMin = 0, qMax = 0, qStep = 0;
  float level = 0;  // rmsd of the contour; 0: the whole grid
  float pStart = 0, qStart = 0;
};
extern std::function<void(const ErrorSurfaceRequest&)> pfnErrorSurfaceSM;
extern std::function<void(const ErrorSurfaceRequest&)> pfnErrorSurfaceS1S2;
// The rmsd profile over log10 K of the monomer-dimer or monomer-trimer model (fit-vector entry 3),
// from kMin to kMax by kStep, each point refitted; the rows (lg K, rmsd) go to path.
struct ErrorProfileRequest {
  std::string path;
  float kMin = 0, kMax = 0, kStep = 0;
};
extern std::function<void(const ErrorProfileRequest&)> pfnErrorProfileK;
