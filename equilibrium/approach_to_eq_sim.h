#pragma once
// CApproachToEqSim: how the radial profile of one or two non-interacting species in a sector cell
// approaches sedimentation equilibrium while the rotor follows a speed schedule, and how far each
// output scan still is from the equilibrium profile at the final speed.  The engine of equilibrium
// planning: the time-to-equilibrium optimizer runs one simulation per trial speed profile and
// minimises the time at which the rms difference first falls below its target; the Fenk mode
// shows and saves the result.
//
// Calling order: construct, Setup, [MakeInitialDistribution], [SetSpeedSchedule], RunSimulation,
// EvaluateApproach, then the readers and writers.  A simulation is set up once and run once; a
// new trial makes a new object (or CopyFrom overwrites one).
//
// Units: times in s (the *H arrays and the rpm course in h), radii in cm, speeds in rpm,
// accelerations in rpm/s, s in S (1e-13 s), D in cm^2/s, concentrations in units of the loading
// concentration (the equilibrium profile of any loading integrates to the loading's amount).
//
// Arrays are 1-based std::vectors (entry 0 unused, sized n + 1).  The object owns all it holds.
//
// Accuracy: the solver runs on an even grid of nGridBase linear elements (80) unless the
// equilibrium profile is steep enough that the grid's own equilibrium would differ from the closed
// form by more than a third of the rms target; then the grid grows with sigma (b^2 - m^2), the
// reduced steepness of the equilibrium profile (GridSizeFor), so that the time at which the
// difference falls below the target is the physics' and not the grid's.
//
// Threads: RunSimulation solves the species on the worker threads of the Lamm list solver
// (lamm/lamm_threads.h); the object itself is touched only by the calling (GUI) thread, before and
// after.  The workers show no boxes: a solver error is reported after the join.  A caller with
// threads of its own (the optimizer's batches) splits the run: BeginRun and EndRun on its thread,
// SolveRun on one worker per simulation.

#include <memory>
#include <string>
#include <vector>

#include "scandata/scan_header.h"

class CCurve;
class CRotorSpeedProfile;
class LammLiveView;

// What a simulation of the approach is set up with (CApproachToEqSim::Setup): the duration (h),
// the cell and the limits of the evaluation (cm), the species' loadings, s (S) and D (cm^2/s) as
// 1-based arrays [1..nSpecies] of the caller (read during Setup only), vbar (ml/g), the temperature
// (deg C) and the final speed (rpm).
struct ApproachToEqRun {
  float durationH = 0;
  float bottom = 0;
  float meniscus = 0;
  float rightLimit = 0;
  float leftLimit = 0;
  int nSpecies = 0;
  const float* c0 = nullptr;
  const float* s = nullptr;
  const float* D = nullptr;
  float vbar = 0;
  float temperature = 20;
  float rpm = 0;
};

class CApproachToEqSim {
 public:
  CApproachToEqSim();
  ~CApproachToEqSim();
  CApproachToEqSim(const CApproachToEqSim&) = delete;
  CApproachToEqSim& operator=(const CApproachToEqSim&) = delete;

  // Deep copy of every field and array; this object's previous content is dropped.
  void CopyFrom(const CApproachToEqSim& other);

  // Output times (every fOutputInterval s until duration is reached or passed), the radial grid
  // (fRadialStep from the meniscus, the last point at the bottom or beyond), the synthetic output
  // headers and the equilibrium profile at rpm.  Limits are swapped when right < left; a left
  // limit inside the meniscus becomes meniscus + 0.01, a right limit beyond the bottom bottom - 0.05.
  // c0, s, D: [1..nSpecies] (1 or 2).  vbar ml/g, temperature deg C.
  // Returns false with a message in the error box (and nothing set up) for input the simulation
  // cannot run: D <= 0, a duration that is <= 0 or not finite, nSpecies not 1 or 2, a bottom not beyond the
  // meniscus.  s = 0 gives the uniform equilibrium profile.
  bool Setup(LammLiveView* window, const ApproachToEqRun& run);

  // The initial state (pInitial per species, pInitialHeader, fHistoryDuration):
  //  - history != null and historyDuration > 0: the end state of a run from uniform loading along
  //    the history profile (the header takes the speed of the last loaded scan; without loaded
  //    scans the history's final speed);
  //  - else stepPosition at or inside the first grid point: equilibrium at initialRpm
  //    (fHistoryDuration 100000 s);
  //  - else a step loading at stepPosition with the plateau that initialRpm's equilibrium gives.
  // False only when Setup has not run (or a history run failed: nSolverError set).
  bool MakeInitialDistribution(float initialRpm, const CRotorSpeedProfile* history, float historyDuration,
                               float stepPosition);

  // Copies n steps (1-based: start time s, speed rpm, acceleration rpm/s) and the solver's
  // scan-check mode (the planning passes 2); bHasSchedule true.
  void SetSpeedSchedule(int n, const float* startTimes, const float* speeds, const float* accelerations,
                        int mode);

  // Solves all species (worker threads) and fills pSpeciesScans and pScans.  True when the solver
  // reports no error; else nSolverError holds its code (or -1 when Setup has not run).  A start
  // from an initial equilibrium or a history begins with the rotor at fStartRpm (not at rest); the
  // schedule (or the final speed at 280 rpm/s) continues from there.
  bool RunSimulation();

  // RunSimulation in three steps, for a caller that solves several simulations at once on threads
  // of its own; the same solutions, bit for bit.  BeginRun (calling thread): the error codes
  // cleared and the solver's template loaded (a refused initial profile shown); false when Setup
  // has not run.  SolveRun (any one thread, one call): the species one after the other, as one
  // worker of the list solver solves them, none after a failure; it touches only this object's
  // scans and shows nothing.  EndRun (calling thread): a failure reported as RunSimulation reports
  // it (solvedHere: also the list solver's box "error #%d in simulation #%d" and its stop request),
  // the total concentration formed; true when no species failed.
  bool BeginRun();
  void SolveRun();
  bool EndRun(bool solvedHere = true);

  // Rms and maximum differences to pEqProfile per output over left < r < right (strict), and the
  // first output 1..nOutputs-1 below each threshold (fTeqRms, iEqRms, fTeqMax, iEqMax); an
  // approach that never gets there reports the last output (index nOutputs, its time).  With a
  // step loading (Fenk parameters: step beyond the meniscus) each scan is first scaled by
  // LoadingIntegral(pEqProfile) / LoadingIntegral(scan).
  void EvaluateApproach(float epsRms, float epsMax);

  // Integral of c r dr over the grid by the trapezoid rule of the linear elements; 0 for null.
  // Uniform loading 1 gives (b^2 - m^2)/2 when the last grid point is the bottom.
  double LoadingIntegral(const float* c) const;
  double LoadingIntegral(const std::vector<float>& c) const { return LoadingIntegral(c.data()); }

  // The largest simulated concentration at the last grid point over all outputs, divided by the
  // equilibrium value there.
  float OverConcentration() const;

  // The rotor speed against time as a polyline of 2 nSchedule + 1 points (time h, rpm): (0, 0), the
  // end of the first acceleration, then the start and the end of each further step's acceleration,
  // and the last speed held until the last output (without outputs: 1.5 times the time before).
  // Without a schedule the run's own course: from rest at 280 rpm/s to fRpm, held to the end.
  // Returns the count; the vectors are 1-based.  With curve: a curve owning copies of the points.
  int RpmCourseArrays(std::vector<float>* timeH, std::vector<float>* rpm,
                      std::unique_ptr<CCurve>* curve = nullptr) const;

  // The grid size of the solver for this equilibrium and rms target: nGridBase unless the linear
  // elements' equilibrium floor (kGridFloorCoefficient (sigma (b^2 - m^2) / n)^2 with sigma the
  // steepest species') would exceed eps / 3; then the smallest size that keeps it below eps / 4.
  int GridSizeFor(float epsRms) const;

  // ---- result files (approach_to_eq_files.cpp) ------------------------------------------------
  // Each file that cannot be opened shows "\n\aAttention: could not open %s" and is skipped.
  // "<folder of path><name>": "%f\t%f\t%f\n" (time h, rms, max) per output 1..nOutputs-1.
  // Returns true when written.
  bool WriteDeltaEqFile(const std::string& path, const std::string& name) const;
  // "<folder of path>00%03d.R00" per output, "eq.R00" (the equilibrium profile with the last
  // output's header), and after a continued history or an initial equilibrium (Fenk parameters)
  // "initial%d.R00" per species and "initial_speedsteps.txt" (the history).  Returns the number of
  // files that could not be written.
  int WriteSimulatedScans(const std::string& path);
  // The rotor-speed course "%f\t%f\n" per point, the last without "\n"; empty without steps; with
  // one step two points.  bOpen: the configured text editor shows it.  True when written.
  bool WriteRpmTimeCourse(const std::string& name, bool bOpen) const;
  // The schedule as speed-step file ("%f\t%f\t%f\n", the last line without "\n"), its rpm course
  // ("<name>_rpmtimecourse<ext>") and a byte copy of the default Fenk parameter file as
  // "simparams<ext>" beside it (replacing an old one).  True when the speed-step file was written.
  bool SaveSpeedSteps(const std::string& name, bool bOpen) const;
  // The schedule as the instrument's EQU method at path with the extension "EQU" (and
  // "MethodRows.txt"), by the EQU writer (speedprofile/equ_method.h).
  bool WriteEquMethod(const std::string& path, float scanCycle, int temperature, int nFinalScans,
                      int nMaxScans, bool bConvertBack) const;

  // ---- state (fields of the simulation; read freely after the calls above) --------------------
  float fOutputInterval = 1800;  // s between output scans
  float fRadialStep = 0.002f;    // cm, spacing of the radial grid
  int nOutputs = 0;
  int nPoints = 0;
  int iLeftIndex = 0;                                          // first grid index beyond the left limit
  int iRightIndex = 0;                                         // last grid index not beyond the right limit
  std::vector<float> pRadius;                                  // [1..nPoints] cm
  std::vector<float> pEqProfile;                               // [1..nPoints] equilibrium at fRpm, loading 1
  std::vector<std::vector<float>> pScans;                      // [1..nOutputs][1..nPoints] total
  std::vector<std::vector<float>> pInitial;                    // [1..nSpecies][1..nPoints]; empty = uniform
  std::vector<std::vector<std::vector<float>>> pSpeciesScans;  // [1..nSpecies][1..nOutputs][1..nPoints]
  std::vector<int> pScanOrder;                                 // [1..nOutputs] identity
  std::vector<ScanHeader> pOutputHeaders;                      // [1..nOutputs]
  std::unique_ptr<ScanHeader> pInitialHeader;                  // null until MakeInitialDistribution
  std::unique_ptr<CRotorSpeedProfile> pHistory;                // history that led to the initial state
  float fHistoryDuration = 0;                                  // s, elapsed time of the initial state
  float fStartRpm = 0;              // rpm the rotor holds in the initial state (0: at rest, a step loading)
  LammLiveView* pWindow = nullptr;  // not owned
  float fLeftLimit = 0, fRightLimit = 0;    // cm
  float fMeniscus = 6.75f, fBottom = 7.2f;  // cm
  float fVbar = 0.73f;                      // ml/g
  float fTemperature = 4;                   // deg C
  float fRpm = 10000;                       // final speed
  int nSpecies = 1;
  std::vector<double> pC0, pS, pD;  // [1..nSpecies] loading fraction, S, cm^2/s
  int nSolverError = 0;
  int nGridBase = 80;    // finite-element grid parameter (the solver's grid, see GridSizeFor)
  int nGridUsed = 0;     // grid size of the last RunSimulation
  float fMaxDcPerC = 5;  // the solver's "max dc/c" (step control) of the planning's runs
  float fEpsRms = 0.001f, fEpsMax = 0.001f;
  float fTeqRms = -1, fTeqMax = -1;  // s
  std::vector<float> pTime, pTimeH;  // [1..nOutputs] s, h
  std::vector<float> pMaxDiff, pRmsDiff;
  int iEqMax = 1, iEqRms = 1;
  bool bHasSchedule = false;
  int nSchedule = 0;
  std::vector<float> pSchedTime, pSchedSpeed, pSchedAccel;  // [1..nSchedule]
  int nScheduleMode = 0;
  bool bExponential = true;    // speed law of pParams
  std::vector<float> pParams;  // [1..nParams] speed-law parameters of this result
  int nParams = 0;
  bool bSetUp = false;  // Setup has run

  // The equilibrium profile per unit loading of one species (sigma = s/D 1e-13 omega^2/2), at r.
  static double EquilibriumProfile(double sigma, double r, double meniscus, double bottom);
  // sigma of s, D at rpm: (s / D) 1e-13 omega^2 / 2, 1/cm^2.
  static double ReducedSigma(double s, double D, double rpm);
  // Coefficient of the equilibrium floor of the even linear-element grid (GridSizeFor): the rms
  // difference between the solver's equilibrium, read on the 0.002-cm grid, and the closed form
  // is about 0.12 (sigma (b^2 - m^2) / n)^2 (5.4e-4 at 80 points and 15000 rpm for 4.31 S and
  // 65 kDa, where sigma (b^2 - m^2) = 5.6; 4.6e-4 at 160 points and 20000 rpm, 9.96).
  static constexpr double kGridFloorCoefficient = 0.12;

 private:
  struct PendingRun;
  std::unique_ptr<PendingRun> pPending;  // between BeginRun and EndRun; never copied
  // The rms target the solver's grid is chosen for: fEpsRms, or the Fenk target when smaller.
  float RunEpsilon() const;
  // Species k (amplitude 1) from uniform loading along pHistory to pInitialHeader's time.
  bool SimulateHistory(int k, std::vector<float>* result);
  // The Fenk parameters ask for a non-uniform start and MakeInitialDistribution made one.
  bool NonUniformStart() const;
  // The Fenk parameters describe a step loading (a step beyond the meniscus).
  bool StepLoading() const;
};

// "svdfrdata.dat" (in the temp folder when name is empty) with min(nMax, nOutputs) scans of sim:
// per line three zeros, then "%e %e %e " (radius, concentration, concentration) per scan, zeros
// beyond its grid; max(nPoints, scans) lines.  Returns the number of scans, 0 on failure.
int WriteFenkSvdfrDataFile(const std::string& name, const CApproachToEqSim& sim, int nMax);

// The result path "<temp folder><stem>N/<stem>N.txt" with the smallest N >= 1 whose file does not
// exist yet (the folder is made).  stem: "optimizedoverspeedsteps" (the minimize command) or
// "backupoptimizedoverspeedsteps" with file stem "optimizedoverspeedsteps" (the Fenk mode).
std::string NumberedResultPath(const std::string& folderStem, const std::string& fileStem);

// The three simulations of the planning (owned by their holders, replaced by new objects):
// pOptimizerSim the optimizer's current or best trial, pConstSpeedSim the constant-speed reference;
// pFenkSim (equilibrium/globals.h) the result the Fenk mode shows.
extern CApproachToEqSim* pOptimizerSim;
extern CApproachToEqSim* pConstSpeedSim;
