#include "tests/fit/scripted_solvers.h"

#include <algorithm>

#include "fit/globals.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/interpolation.h"
#include "scandata/globals.h"

namespace fittest {

namespace {
// EquilibrateReactingAB and CalculateDlsKernel are known to Slot but absent here, so they keep
// their entries until act names them.
const char* const kSolvers[] = {
    "SolveLammMovingHat",       "SolveLammClaverie",   "UpdateMovingGridRadii", "SolveLammConcDepMovingHat",
    "SolveLammConcDepClaverie", "SolveLammReactingAB", "SimulateBufferGradient"};

// The solvers, which take the options of their solution, and the routines without.
GlobalSolverEntry* SolverSlot(GlobalSolverEntries& e, const std::string& name) {
  // A null result means "not of this signature" and lets the callers go on to OutputSlot and Slot.
  if (name == "SolveLammMovingHat") return &e.solveLammMovingHat;
  if (name == "SolveLammClaverie") return &e.solveLammClaverie;
  if (name == "SolveLammConcDepMovingHat") return &e.solveLammConcDepMovingHat;
  if (name == "SolveLammConcDepClaverie") return &e.solveLammConcDepClaverie;
  if (name == "SolveLammReactingAB") return &e.solveLammReactingAB;
  return nullptr;
}
std::function<void()>* Slot(GlobalSolverEntries& e, const std::string& name) {
  if (name == "UpdateMovingGridRadii") return &e.updateMovingGridRadii;
  if (name == "EquilibrateReactingAB") return &e.equilibrateReactingAB;
  if (name == "CalculateDlsKernel") return &e.calculateDlsKernel;
  return nullptr;
}
// The routines that output onto the scans, with their rotor option and data kind.
std::function<void(const LammOutputOptions&)>* OutputSlot(GlobalSolverEntries& e, const std::string& name) {
  if (name == "SimulateBufferGradient") return &e.simulateBufferGradient;
  return nullptr;
}
}  // namespace

void ScriptedSolvers::Install(GlobalSolverEntries& e, const std::string& name) {
  // The lookups are tried in turn, and a name none of them knows installs nothing. The lambdas
  // copy the name because the argument may be a temporary, as it is in the constructor.
  if (GlobalSolverEntry* solver = SolverSlot(e, name)) {
    *solver = [this, name](const GlobalSolverOptions& options) { Run(name, &options); };
  } else if (std::function<void(const LammOutputOptions&)>* output = OutputSlot(e, name)) {
    // Seen as the options of the solution before it (or the stored ones) with the output it was
    // handed.
    *output = [this, name](const LammOutputOptions& o) {
      // Record stores this merged copy in lastOptions_, so a later routine without options sees
      // this output too.
      GlobalSolverOptions seen = lastOptions_ ? *lastOptions_ : StoredGlobalSolverOptions();
      seen.output = o;
      Run(name, &seen);
    };
  } else if (std::function<void()>* routine = Slot(e, name)) {
    *routine = [this, name] { Run(name, nullptr); };
  }
}

ScriptedSolvers::ScriptedSolvers() {
  // Starting from the current table keeps the entries that are not replaced.
  GlobalSolverEntries e = GetGlobalSolverEntries();
  for (const char* name : kSolvers) Install(e, name);
  previous_ = SetGlobalSolverEntries(e);
}

// The whole table goes back, which also undoes what remove and act changed.
ScriptedSolvers::~ScriptedSolvers() { SetGlobalSolverEntries(previous_); }

void ScriptedSolvers::script(const std::string& name, std::vector<SolverScript> scripts) {
  // Lists are added, not replaced: Run takes the last non-empty one for a name. Its index is the
  // total count of calls, so a list of three added after two calls starts at its third script
  // unless clear came between.
  scripts_.emplace_back(name, std::move(scripts));
}

void ScriptedSolvers::remove(const std::string& name) {
  GlobalSolverEntries e = GetGlobalSolverEntries();
  // The name must be known to one of the three lookups, since the last branch dereferences what
  // Slot returns.
  if (GlobalSolverEntry* solver = SolverSlot(e, name))
    *solver = nullptr;
  else if (std::function<void(const LammOutputOptions&)>* output = OutputSlot(e, name))
    *output = nullptr;
  else
    *Slot(e, name) = nullptr;
  SetGlobalSolverEntries(e);
}

void ScriptedSolvers::act(const std::string& name, std::function<void()> action) {
  // Run stops at the first action stored for a name, and an action takes precedence over scripts.
  // Installing again covers entries that the constructor left alone or that remove emptied.
  actions_.emplace_back(name, std::move(action));
  GlobalSolverEntries e = GetGlobalSolverEntries();
  Install(e, name);
  SetGlobalSolverEntries(e);
}

int ScriptedSolvers::count(const std::string& name) const {
  return static_cast<int>(
      std::count_if(calls_.begin(), calls_.end(), [&](const SolverCall& c) { return c.name == name; }));
}

void ScriptedSolvers::Record(const std::string& name, const GlobalSolverOptions* options) {
  // A solver sees the options it was handed; a routine without options belongs to the solution
  // before it (the moving grid brought to that solution's time), or sees the stored ones.
  if (options) lastOptions_ = *options;
  const GlobalSolverOptions seen = options        ? *options
                                   : lastOptions_ ? *lastOptions_
                                                  : StoredGlobalSolverOptions();
  SolverCall c;
  c.name = name;
  c.component = LammRun().nCurrentComponent;
  // For a component outside 1 to 4 the array is not read and the amplitude stays 0.
  if (LammRun().nCurrentComponent >= 1 && LammRun().nCurrentComponent <= 4)
    c.amplitude = DiscreteEval().pComponentAmplitude[LammRun().nCurrentComponent];
  c.fraction = DiscreteEval().xCurrentFraction;
  c.s = LammRun().xCurrentS;
  c.D = LammRun().xCurrentD;
  c.grid = nLammGrid;
  c.moving = seen.movingFrame;
  c.claverie = seen.staticGrid;
  c.fixedDt = seen.fixedDt;
  c.autoSGrid = seen.autoSGrid;
  c.truncate = seen.truncateGrid;
  c.repair = seen.repairMeniscusConc;
  c.suppressTruncation = LammRun().bSuppressTruncation;
  c.backDiffusionNegligible = bBackDiffusionNegligible;
  c.accelerating = LammRun().bAccelerating;
  c.nonidealSingle = seen.species.single;
  c.output = seen.output;
  c.time = LammRun().xLammTime;
  c.outputTime = LammRun().xLammOutputTime;
  c.targetTime = LammRun().xLammTargetTime;
  c.targetSet = LammRun().bLammTargetTime;
  c.running = LammRun().bLammRunning;
  c.rpm = LammRun().xCurrentRpm;
  c.plateauRpm = LammRun().xPlateauRpm;
  c.accelEndTime = LammRun().xAccelEndTime;
  c.accelRate = LammRun().xAccelRate;
  c.accelDt = LammRun().xAccelDt;
  c.dt = LammRun().xLammDt;
  c.maxDt = LammRun().xMaxLammDt;
  c.dtMax = xDtMaxRelIncrease;
  c.dtMin = xDtMinRelIncrease;
  c.dtTarget = xDtTargetRelIncrease;
  c.outputScan = LammRun().iLammOutputScan;
  c.owner = LammRun().pLammOwnerWindow;
  // Element 0 is copied along so that the indices match: a grid of 100 gives 101 elements.
  if (nLammArraysAllocated && pLammRadius && pLammConc) {
    c.radius.assign(pLammRadius, pLammRadius + nLammGrid + 1);
    c.conc.assign(pLammConc, pLammConc + nLammGrid + 1);
  }
  calls_.push_back(std::move(c));
}

void ScriptedSolvers::Run(const std::string& name, const GlobalSolverOptions* options) {
  // Counted before Record appends this call, so the first call has index 0. With two scripts,
  // calls 0, 1, 2 and 3 take scripts 0, 1, 1 and 1.
  const int call = count(name);
  Record(name, options);
  for (auto& [n, action] : actions_)
    if (n == name) {
      action();
      return;
    }
  // Only recorded, because a deposit here would add the profile to the fit rows once more.
  if (name == "UpdateMovingGridRadii") return;
  SolverScript s;
  for (auto& [n, list] : scripts_)
    if (n == name && !list.empty()) s = list[std::min<std::size_t>(call, list.size() - 1)];
  LammRun().nLammError = LammRun().nLammError2 = 0;
  // The codes are set after the deposit, so a failing script still leaves its partial output
  // behind.
  Deposit(s.factor, s.scans);
  LammRun().nLammError = s.error;
  LammRun().nLammError2 = s.error2;
}

void ScriptedSolvers::Deposit(double factor, int scans) {
  if (!nLammArraysAllocated) return;
  // Scaling a copy leaves pLammConc as the caller set it up.
  std::vector<double> profile(pLammConc, pLammConc + nLammGrid + 1);
  for (double& v : profile) v *= factor;
  // From output position 2, three scans end at position 4, or at 3 when only three are loaded;
  // zero scans end at 1, so the loop does not run.
  const int last = scans < 0 ? nScans : std::min(nScans, LammRun().iLammOutputScan + scans - 1);
  const bool grid = bConcentrationsByNNLS || blocalFitTimeIndepNoise || blocalFitRINoise;
  for (int pos = LammRun().iLammOutputScan; pos <= last; ++pos) {
    const int k = pnScanOrder[pos];
    if (grid) {
      InterpolateCurveFD(nGridPoints, pGridRadius, ppComponentGridSignal[LammRun().nCurrentComponent][k],
                         nLammGrid, pLammRadius, profile.data());
      continue;
    }
    InterpolateCurveFD(pnScanPoints[k], ppScanRadius[k], ppScanSpeciesSignal[k], nLammGrid, pLammRadius,
                       profile.data());
    // The fit rows accumulate, so the deposits of successive components add up; clearing them
    // beforehand is the caller's task.
    for (int p = 1; p <= pnScanPoints[k]; ++p) ppScanFit[k][p] += ppScanSpeciesSignal[k][p];
  }
}

}  // namespace fittest
