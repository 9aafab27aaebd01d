#pragma once
// Scripted stand-ins for the global solvers and kernels of the discrete evaluation's global path
// (fit/global_solver_entries.h).  Each records what it saw when it was called (the state the
// evaluation set up for it) and then does what the test scripted: by default it deposits the
// loading profile it was given as every scan's profile, as the per-step output of a solution that
// nothing moved would; a script may deposit a scaled profile into only the first scans and then
// fail with nLammError or nLammError2, as a solution that breaks down part of the way does.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fit/global_solver_entries.h"

class LammLiveView;

namespace fittest {

// What one call saw: the shared state the evaluation set up, and the options a solver was handed.
struct SolverCall {
  std::string name;
  int component = 0;
  float amplitude = 0, fraction = 0;
  double s = 0, D = 0;
  int grid = 0;  // nLammGrid
  std::uint8_t moving = 0, claverie = 0, fixedDt = 0, autoSGrid = 0, truncate = 0, repair = 0,
               suppressTruncation = 0, backDiffusionNegligible = 0, accelerating = 0, nonidealSingle = 0;
  double time = 0, outputTime = 0, targetTime = 0, rpm = 0, plateauRpm = 0, accelEndTime = 0, accelRate = 0,
         accelDt = 0, dt = 0, maxDt = 0, dtMax = 0, dtMin = 0, dtTarget = 0;
  int outputScan = 0, targetSet = 0, running = 0;
  LammOutputOptions output;  // the rotor option and data kind the call was handed
  LammLiveView* owner = nullptr;
  std::vector<double> radius, conc;  // 1-based copies of pLammRadius and pLammConc
};

// What a scripted solver does after recording its call: deposit factor times the loading profile
// for the output positions iLammOutputScan .. iLammOutputScan + scans - 1 (all when scans < 0),
// then set the error codes.
struct SolverScript {
  double factor = 1;
  int scans = -1;
  int error = 0;   // nLammError
  int error2 = 0;  // nLammError2
};

class ScriptedSolvers {
 public:
  // Installs scripted solvers in every solver entry (the closed-form and kernel entries stay as
  // they are unless the test sets them).
  ScriptedSolvers();
  ~ScriptedSolvers();

  // The scripts of the successive calls of the solver of this name (the last one repeats); no
  // script: one successful deposit of the loading.
  void script(const std::string& name, std::vector<SolverScript> scripts);
  // Removes an entry: the routine is then missing.
  void remove(const std::string& name);
  // Replaces what an entry does after recording.
  void act(const std::string& name, std::function<void()> action);

  const std::vector<SolverCall>& calls() const { return calls_; }
  int count(const std::string& name) const;
  void clear() {
    calls_.clear();
    lastOptions_.reset();
  }

  // The per-step output of a scripted solution: factor times pLammConc, at the output positions
  // from iLammOutputScan on (scans of them, all when negative), into the current component's rows
  // on the common grid when a linear parameter is solved, else into the scans' species rows added
  // to their fit rows.
  static void Deposit(double factor, int scans);

 private:
  // Records a call (with the options a solver was handed; null for a routine without) and runs its
  // script.
  void Record(const std::string& name, const GlobalSolverOptions* options);
  void Run(const std::string& name, const GlobalSolverOptions* options);
  void Install(GlobalSolverEntries& e, const std::string& name);

  GlobalSolverEntries previous_;
  std::optional<GlobalSolverOptions> lastOptions_;  // those of the last solver called
  std::vector<SolverCall> calls_;
  std::vector<std::pair<std::string, std::vector<SolverScript>>> scripts_;
  std::vector<std::pair<std::string, std::function<void()>>> actions_;
};

}  // namespace fittest
