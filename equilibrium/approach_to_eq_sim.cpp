#include "equilibrium/approach_to_eq_sim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "equilibrium/globals.h"
#include "fit/discrete_evaluation.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_numerical_options.h"
#include "lamm/lamm_threads.h"
#include "lammsystems/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/physical_constants.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"
#include "speedprofile/rotor_speed_profile.h"

CApproachToEqSim* pOptimizerSim = nullptr;
CApproachToEqSim* pConstSpeedSim = nullptr;

namespace {

constexpr double kHeaderAccel = 280;  // rpm/s of the synthetic headers
constexpr float kJumpAccel = 1e6f;    // rpm/s: a ramp the solver takes as a jump

// The elapsed time, acceleration and omega^2 t of a header at time t (s) for a run that reaches
// the header's speed at kHeaderAccel from rest; a header earlier than the end of the acceleration
// carries the speed reached by then.
void SetHeaderTime(ScanHeader& h, double t) {
  h.dTime = h.dRecordedTime = h.dTimeCopy = t;
  h.dAccelRate = kHeaderAccel;
  const double rpm = h.fRpm;
  const double ta = rpm / kHeaderAccel;
  const double k = 4 * PI * PI / 3600;
  if (t < ta) {
    h.dAccelTime = t;
    h.fRpm = static_cast<float>(kHeaderAccel * t);
    const double rh = h.fRpm;
    h.dW2t = (1.0 / 3600) * (1.0 / 3) * rh * rh * t * 4 * PI * PI;
  } else {
    h.dAccelTime = ta;
    h.dW2t = k * rpm * rpm * (t - ta) + k * (1.0 / 3) * rpm * rpm * ta;
  }
}

ScanHeader SyntheticHeader(float temperature, float rpm, int nPoints) {
  ScanHeader h;
  h.cType = 'R';
  h.nCell = 1;
  h.fTemperature = temperature;
  h.fRpm = rpm;
  h.fWavelength = 0;
  h.nCount = 0;
  h.nPoints = nPoints;
  h.bHasFileTimes = 1;
  return h;
}

// A(x) = u / (1 - exp(-u)) with u = sigma (b^2 - x^2): the equilibrium concentration at x relative
// to the loading of a column that begins at x.  1 in the limit u -> 0 (no field, or x = b).
double ColumnFactor(double sigma, double x, double bottom) {
  const double u = sigma * (bottom * bottom - x * x);
  if (std::fabs(u) < 1e-12) return 1;
  return u / -std::expm1(-u);
}

}  // namespace

CApproachToEqSim::CApproachToEqSim() = default;
CApproachToEqSim::~CApproachToEqSim() = default;

double CApproachToEqSim::ReducedSigma(double s, double D, double rpm) {
  const double w2 = 4 * PI * PI * rpm * rpm / 3600;
  return s / D * 1e-13 * w2 / 2;
}

double CApproachToEqSim::EquilibriumProfile(double sigma, double r, double meniscus, double bottom) {
  const double span = bottom * bottom - meniscus * meniscus;
  const double u = sigma * span;
  if (std::fabs(u) < 1e-12) return 1;  // no field: the loading stays uniform
  return u * std::exp(sigma * (r * r - bottom * bottom)) / -std::expm1(-u);
}

void CApproachToEqSim::CopyFrom(const CApproachToEqSim& o) {
  if (&o == this) return;
  fOutputInterval = o.fOutputInterval;
  fRadialStep = o.fRadialStep;
  nOutputs = o.nOutputs;
  nPoints = o.nPoints;
  iLeftIndex = o.iLeftIndex;
  iRightIndex = o.iRightIndex;
  pRadius = o.pRadius;
  pEqProfile = o.pEqProfile;
  pScans = o.pScans;
  pInitial = o.pInitial;
  pSpeciesScans = o.pSpeciesScans;
  pScanOrder = o.pScanOrder;
  pOutputHeaders = o.pOutputHeaders;
  pInitialHeader = o.pInitialHeader ? std::make_unique<ScanHeader>(*o.pInitialHeader) : nullptr;
  if (o.pHistory) {
    pHistory = std::make_unique<CRotorSpeedProfile>();
    pHistory->CopyFrom(*o.pHistory);
  } else {
    pHistory.reset();
  }
  fHistoryDuration = o.fHistoryDuration;
  fStartRpm = o.fStartRpm;
  pWindow = o.pWindow;
  fLeftLimit = o.fLeftLimit;
  fRightLimit = o.fRightLimit;
  fMeniscus = o.fMeniscus;
  fBottom = o.fBottom;
  fVbar = o.fVbar;
  fTemperature = o.fTemperature;
  fRpm = o.fRpm;
  nSpecies = o.nSpecies;
  pC0 = o.pC0;
  pS = o.pS;
  pD = o.pD;
  nSolverError = o.nSolverError;
  nGridBase = o.nGridBase;
  nGridUsed = o.nGridUsed;
  fMaxDcPerC = o.fMaxDcPerC;
  fEpsRms = o.fEpsRms;
  fEpsMax = o.fEpsMax;
  fTeqRms = o.fTeqRms;
  fTeqMax = o.fTeqMax;
  pTime = o.pTime;
  pTimeH = o.pTimeH;
  pMaxDiff = o.pMaxDiff;
  pRmsDiff = o.pRmsDiff;
  iEqMax = o.iEqMax;
  iEqRms = o.iEqRms;
  bHasSchedule = o.bHasSchedule;
  nSchedule = o.nSchedule;
  pSchedTime = o.pSchedTime;
  pSchedSpeed = o.pSchedSpeed;
  pSchedAccel = o.pSchedAccel;
  nScheduleMode = o.nScheduleMode;
  bExponential = o.bExponential;
  pParams = o.pParams;
  nParams = o.nParams;
  bSetUp = o.bSetUp;
}

bool CApproachToEqSim::Setup(LammLiveView* window, const ApproachToEqRun& run) {
  const float durationH = run.durationH, bottom = run.bottom, meniscus = run.meniscus;
  float rightLimit = run.rightLimit, leftLimit = run.leftLimit;
  const int n = run.nSpecies;
  const float *c0 = run.c0, *s = run.s, *D = run.D;
  const float vbar = run.vbar, temperature = run.temperature, rpm = run.rpm;
  bSetUp = false;
  auto refuse = [](const char* text) {
    ErrorBox(text, 0);
    return false;
  };
  if (n < 1 || n > 2 || !c0 || !s || !D)
    return refuse("\n\aAttention: the approach to equilibrium takes one or two species");
  for (int k = 1; k <= n; ++k) {
    if (!(D[k] > 0) || !std::isfinite(D[k]))
      return refuse("\n\aAttention: approach to equilibrium: the diffusion coefficient must be positive");
    if (!std::isfinite(s[k]) || !std::isfinite(c0[k]))
      return refuse("\n\aAttention: approach to equilibrium: s and loading must be numbers");
  }
  const double duration = static_cast<double>(durationH) * 3600;
  if (!(duration > 0) || !std::isfinite(duration))
    return refuse("\n\aAttention: approach to equilibrium: the duration must be positive");
  if (!(bottom > meniscus) || !std::isfinite(bottom) || !std::isfinite(meniscus))
    return refuse("\n\aAttention: approach to equilibrium: the bottom must lie beyond the meniscus");
  if (!(fOutputInterval > 0) || !(fRadialStep > 0) || !std::isfinite(rpm))
    return refuse("\n\aAttention: approach to equilibrium: bad output interval, radial step or speed");

  // 1. Species and solvent.
  nSpecies = n;
  pC0.assign(n + 1, 0.0);
  pS.assign(n + 1, 0.0);
  pD.assign(n + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    pC0[k] = c0[k];
    pS[k] = s[k];
    pD[k] = D[k];
  }
  fVbar = vbar;
  fTemperature = temperature;
  fRpm = rpm;
  pWindow = window;

  // 2. Output times: output i at i * interval, the last at or beyond the duration.  Counted from
  // the quotient, so that 10 h of 1800 s give exactly 20.
  const double interval = fOutputInterval;
  int count = static_cast<int>(std::ceil(duration / interval));
  if (count < 1) count = 1;
  while (count > 1 && (count - 1) * interval >= duration) --count;
  while (count * interval < duration) ++count;
  nOutputs = count;

  // 3. Geometry and limits.
  fMeniscus = meniscus;
  fBottom = bottom;
  if (rightLimit < leftLimit) std::swap(rightLimit, leftLimit);
  if (leftLimit < meniscus) leftLimit = meniscus + 0.01f;
  if (rightLimit > bottom) rightLimit = bottom - 0.05f;
  fLeftLimit = leftLimit;
  fRightLimit = rightLimit;

  // 4. Grid: the number of steps from the quotient; a bottom within a thousandth of a step of a
  // grid point counts as reached, and that point is the bottom itself.
  const double h = fRadialStep;
  const double q = (static_cast<double>(bottom) - meniscus) / h;
  int steps = static_cast<int>(std::ceil(q - 1e-3));
  if (steps < 1) steps = 1;
  nPoints = steps + 1;
  pRadius.assign(nPoints + 1, 0.0f);
  for (int j = 1; j <= nPoints; ++j) pRadius[j] = static_cast<float>(meniscus + (j - 1) * h);
  if (std::fabs(meniscus + steps * h - bottom) <= 1e-3 * h) pRadius[nPoints] = bottom;
  iLeftIndex = nPoints + 1;
  for (int j = 1; j <= nPoints; ++j)
    if (pRadius[j] > fLeftLimit) {
      iLeftIndex = j;
      break;
    }
  iRightIndex = nPoints;
  for (int j = 1; j <= nPoints; ++j)
    if (pRadius[j] > fRightLimit) {
      iRightIndex = j - 1;
      break;
    }

  // 5. Result arrays.
  pScans.assign(nOutputs + 1, std::vector<float>(nPoints + 1, 0.0f));
  pSpeciesScans.assign(nSpecies + 1, pScans);
  pScanOrder.assign(nOutputs + 1, 0);
  for (int i = 1; i <= nOutputs; ++i) pScanOrder[i] = i;
  pInitial.clear();
  pInitialHeader.reset();
  pHistory.reset();
  fHistoryDuration = 0;
  fStartRpm = 0;
  pTime.assign(nOutputs + 1, 0.0f);
  pTimeH.assign(nOutputs + 1, 0.0f);
  pMaxDiff.assign(nOutputs + 1, 0.0f);
  pRmsDiff.assign(nOutputs + 1, 0.0f);
  fTeqRms = fTeqMax = -1;
  iEqRms = iEqMax = 1;

  // 6. Output headers.
  pOutputHeaders.assign(nOutputs + 1, ScanHeader());
  for (int i = 1; i <= nOutputs; ++i) {
    pOutputHeaders[i] = SyntheticHeader(fTemperature, fRpm, nPoints);
    SetHeaderTime(pOutputHeaders[i], i * interval);
  }

  // 7. Equilibrium profile at the final speed.
  pEqProfile.assign(nPoints + 1, 0.0f);
  for (int j = 1; j <= nPoints; ++j) {
    double c = 0;
    for (int k = 1; k <= nSpecies; ++k)
      c += pC0[k] * EquilibriumProfile(ReducedSigma(pS[k], pD[k], fRpm), pRadius[j], fMeniscus, fBottom);
    pEqProfile[j] = static_cast<float>(c);
  }
  bSetUp = true;
  return true;
}

int CApproachToEqSim::GridSizeFor(float epsRms) const {
  const int base = std::max(nGridBase, 2);
  if (!bSetUp || !(epsRms > 0)) return base;
  double steepness = 0;
  const double span = static_cast<double>(fBottom) * fBottom - static_cast<double>(fMeniscus) * fMeniscus;
  for (int k = 1; k <= nSpecies; ++k)
    steepness = std::max(steepness, std::fabs(ReducedSigma(pS[k], pD[k], fRpm)) * span);
  auto floorAt = [&](double n) { return kGridFloorCoefficient * (steepness / n) * (steepness / n); };
  if (floorAt(base) <= epsRms / 3.0) return base;
  const double n = steepness * std::sqrt(kGridFloorCoefficient / (epsRms / 4.0));
  return std::max(base, static_cast<int>(std::ceil(std::min(n, 20000.0))));
}

namespace {

// The numerical options of the planning's solutions: even static grid of the given size, ramp
// simulated, adaptive steps at "max dc/c" maxDcPerC; the rest from the program's Lamm options.
LammNumericalOptions PlanningOptions(int gridBase, int grid, float maxDcPerC) {
  LammNumericalOptions o = LammNumericalOptionsFromGlobals();
  o.CLnMinGrid = std::max(gridBase / 2, 2);
  o.CLnMaxGrid = std::max(2 * gridBase, grid);
  o.CLxFixedDt = maxDcPerC;
  o.CLbShutOffOption = false;
  o.CLxBackDiffusionLevel = 1e-5;
  o.CLbOptimizeGridSpacing = false;
  o.CLbAutoGridSize = false;
  o.CLbRampOmega = true;
  o.CLbFixedDt = false;
  o.CLxStopThreshold = 1e-5;
  o.CLbAutoSGrid = false;
  o.CLxAutoSGridValue = 0;
  o.CLbAutoAlgorithm = false;
  o.CLnRequestedGrid = grid;
  o.CLbMovingHat = false;
  o.CLbClaverie = true;
  o.CLbTruncateGrid = false;
  o.CLxAlgorithmThreshold = 5;
  o.CLxOptimizedThreshold = 60;
  o.CLbRunToEquilibrium = false;
  return o;
}

}  // namespace

float CApproachToEqSim::RunEpsilon() const {
  float eps = fEpsRms;
  if (xEpsilon > 0 && xEpsilon < eps) eps = xEpsilon;
  return eps;
}

bool CApproachToEqSim::SimulateHistory(int k, std::vector<float>* result) {
  std::vector<float> row(nPoints + 1, 0.0f);
  std::vector<float*> rows = {nullptr, row.data()};
  std::vector<ScanHeader> headers = {ScanHeader(), *pInitialHeader};
  std::vector<int> order = {0, 1};
  CLammIdeal L;
  L.SetModelIdeal();
  L.LoadSpeciesAndGeometry(pS[k], pD[k], fMeniscus, fBottom, 1.0, fLeftLimit, fRightLimit);
  LammOutputTargets t;
  t.CLpWindow = nullptr;
  t.CLbLiveOutput = false;
  t.CLpScanHeaders = headers.data();
  t.CLnScans = 1;
  t.CLpScanOrder = order.data();
  t.CLppOutput = rows.data();
  t.CLpCommonRadius = pRadius.data();
  t.CLnCommonRadius = nPoints;
  L.LoadOutput(t);
  L.LoadDiscretization(PlanningOptions(nGridBase, GridSizeFor(RunEpsilon()), fMaxDcPerC));
  L.LoadInitialTimeStep(100);
  if (pHistory && pHistory->bValid) L.LoadRotorSpeedProfile(*pHistory);
  L.LoadSolvent(fTemperature, fVbar, 1.0, 1.0);
  const int code = L.Solve();
  nSolverError = code;
  if (code > 0) {
    ReportSimulationError(code);
    return false;
  }
  *result = row;
  return true;
}

bool CApproachToEqSim::MakeInitialDistribution(float initialRpm, const CRotorSpeedProfile* history,
                                               float historyDuration, float stepPosition) {
  if (!bSetUp) return false;
  // 1. The header of the initial state.
  pInitialHeader = std::make_unique<ScanHeader>(SyntheticHeader(xSimTemperature, initialRpm, nPoints));
  std::snprintf(pInitialHeader->szComment, sizeof pInitialHeader->szComment, "simulated");
  pInitial.assign(nSpecies + 1, std::vector<float>(nPoints + 1, 0.0f));
  const double m = fMeniscus, b = fBottom;

  if (historyDuration > 0) {
    // 3. The end state of a run from uniform loading along the history.  The state is taken at the
    // speed of the last loaded scan; without loaded scans, at the history's final speed.
    float speed = initialRpm;
    if (nScans > 0 && LoadedScans().HasHeaders() && LoadedScans().HasOrder())
      speed = LoadedScans().Header(LoadedScans().ByTime(nScans)).fRpm;
    else if (history && history->nSteps > 0)
      speed = history->GetFinalSpeed();
    pInitialHeader->fRpm = speed;
    fStartRpm = speed;
    fHistoryDuration = historyDuration;
    pHistory = std::make_unique<CRotorSpeedProfile>();
    if (history && history->bValid && history->nSteps > 0) pHistory->CopyFrom(*history);
    SetHeaderTime(*pInitialHeader, fHistoryDuration);
    for (int k = 1; k <= nSpecies; ++k) {
      std::vector<float> end;
      if (!SimulateHistory(k, &end)) {
        pInitial.clear();
        return false;
      }
      pInitial[k] = end;
    }
    return true;
  }

  if (stepPosition <= pRadius[1]) {
    // 2a. Equilibrium at the initial speed.
    fHistoryDuration = 100000;
    fStartRpm = std::max(initialRpm, 0.0f);
    for (int k = 1; k <= nSpecies; ++k) {
      const double sigma = ReducedSigma(pS[k], pD[k], initialRpm);
      for (int j = 1; j <= nPoints; ++j)
        pInitial[k][j] = static_cast<float>(EquilibriumProfile(sigma, pRadius[j], m, b));
    }
  } else {
    // 2b. A step loading at stepPosition, its plateau from the equilibrium at the initial speed.
    // The freshly loaded cell starts from rest.
    fHistoryDuration = 1;
    fStartRpm = 0;
    int step = 1;
    for (int j = 1; j <= nPoints; ++j)
      if (pRadius[j] > stepPosition) {
        step = j;
        break;
      }
    for (int k = 1; k <= nSpecies; ++k) {
      const double sigma = ReducedSigma(pS[k], pD[k], initialRpm);
      const double plateau = ColumnFactor(sigma, m, b) / ColumnFactor(sigma, pRadius[step], b);
      std::vector<float>& c = pInitial[k];
      for (int j = 1; j <= nPoints; ++j)
        c[j] = static_cast<float>(j < step ? 0.0 : j == step ? 0.5 * plateau : plateau);
      if (step > 1) c[step - 1] = static_cast<float>(0.2 * plateau);
      if (step < nPoints) c[step + 1] = static_cast<float>(0.8 * plateau);
    }
  }
  // 4. The header's time.
  SetHeaderTime(*pInitialHeader, fHistoryDuration);
  return true;
}

void CApproachToEqSim::SetSpeedSchedule(int n, const float* startTimes, const float* speeds,
                                        const float* accelerations, int mode) {
  nSchedule = std::max(n, 0);
  pSchedTime.assign(nSchedule + 1, 0.0f);
  pSchedSpeed.assign(nSchedule + 1, 0.0f);
  pSchedAccel.assign(nSchedule + 1, 0.0f);
  for (int i = 1; i <= nSchedule; ++i) {
    pSchedTime[i] = startTimes ? startTimes[i] : 0.0f;
    pSchedSpeed[i] = speeds ? speeds[i] : 0.0f;
    pSchedAccel[i] = accelerations ? accelerations[i] : 0.0f;
  }
  nScheduleMode = mode;
  bHasSchedule = true;
}

bool CApproachToEqSim::NonUniformStart() const {
  const bool asked = bContinueHistory || xInitialRpm > 0 || xInitialStep > xMeniscus;
  return asked && static_cast<int>(pInitial.size()) == nSpecies + 1;
}

// The solver's template and the species' rows of one run, from BeginRun to EndRun.
struct CApproachToEqSim::PendingRun {
  CLammIdeal tmpl;
  std::vector<std::vector<float*>> rows;  // [1..nSpecies][1..nOutputs] rows of pSpeciesScans
  std::vector<float**> outputs;           // [1..nSpecies]
  std::vector<float*> profiles;           // [1..nSpecies] initial profiles (non-uniform start)
  std::vector<double> s, D, vbar;         // [1..nSpecies]
  bool nonUniform = false;
  int code = 0;     // Solve code of the failed species (0: none)
  int species = 0;  // the species that failed
};

bool CApproachToEqSim::BeginRun() {
  // 1. Error codes.
  nSolverError = 0;
  LammRun().nLammError = 0;
  LammRun().nLammError2 = 0;
  pPending.reset();
  if (!bSetUp) {
    nSolverError = -1;
    return false;
  }
  pPending = std::make_unique<PendingRun>();
  PendingRun& run = *pPending;
  // The output rows of every species.
  run.rows.assign(nSpecies + 1, std::vector<float*>(nOutputs + 1, nullptr));
  run.outputs.assign(nSpecies + 1, nullptr);
  for (int k = 1; k <= nSpecies; ++k) {
    for (int i = 1; i <= nOutputs; ++i) {
      std::fill(pSpeciesScans[k][i].begin(), pSpeciesScans[k][i].end(), 0.0f);
      run.rows[k][i] = pSpeciesScans[k][i].data();
    }
    run.outputs[k] = run.rows[k].data();
  }

  // 2. The template: species 1, the cell, the output scans on the grid.
  nGridUsed = GridSizeFor(RunEpsilon());
  CLammIdeal& L = run.tmpl;
  L.SetModelIdeal();
  L.LoadSpeciesAndGeometry(pS[1], pD[1], fMeniscus, fBottom, 1.0, fLeftLimit, fRightLimit);
  LammOutputTargets t;
  t.CLpWindow = nullptr;
  t.CLbLiveOutput = false;
  t.CLpScanHeaders = pOutputHeaders.data();
  t.CLnScans = nOutputs;
  t.CLpScanOrder = pScanOrder.data();
  t.CLppOutput = run.outputs[1];
  t.CLpCommonRadius = pRadius.data();
  t.CLnCommonRadius = nPoints;
  L.LoadOutput(t);
  // 3. Discretization.
  L.LoadDiscretization(PlanningOptions(nGridBase, nGridUsed, fMaxDcPerC));
  // 4. A non-uniform start: species 1's profile in the template.
  run.nonUniform = NonUniformStart();
  if (run.nonUniform && !L.LoadInitialProfile(nPoints, pRadius.data(), pInitial[1].data()))
    ErrorBox("\n\aAttention: error loading initial distribution to CLammIdeal", 0);
  // 5. First step and schedule.  A start from a state the rotor holds at speed (an initial
  // equilibrium, the end of a history) begins at that speed, not at rest: a ramp from rest would
  // let the steep profile diffuse back unopposed for a minute, a disturbance of the order of the
  // target that the real run does not have.  The rotor course then begins with a jump to the
  // start speed, from which the planned course (or the final speed) continues.
  L.LoadInitialTimeStep(100);
  const float startRpm = run.nonUniform ? fStartRpm : 0.0f;
  if (startRpm > 0) {
    std::vector<float> ts = {0, 0}, w = {0, startRpm}, a = {0, kJumpAccel};
    if (bHasSchedule) {
      for (int i = 1; i <= nSchedule; ++i) {
        ts.push_back(pSchedTime[i]);
        w.push_back(pSchedSpeed[i]);
        a.push_back(pSchedAccel[i]);
      }
    } else {
      ts.push_back(0);
      w.push_back(fRpm);
      a.push_back(static_cast<float>(kHeaderAccel));
    }
    const int n = static_cast<int>(ts.size()) - 1;
    L.LoadSpeedSchedule(n, ts.data(), w.data(), a.data(), bHasSchedule ? nScheduleMode : 2);
  } else if (bHasSchedule) {
    L.LoadSpeedSchedule(nSchedule, pSchedTime.data(), pSchedSpeed.data(), pSchedAccel.data(), nScheduleMode);
  }
  L.LoadSolvent(fTemperature, fVbar, 1.0, 1.0);
  // 6. The species (one vbar for all) and their initial profiles.
  run.s = pS;
  run.D = pD;
  run.vbar.assign(nSpecies + 1, fVbar);
  run.profiles.assign(nSpecies + 1, nullptr);
  if (run.nonUniform)
    for (int k = 1; k <= nSpecies; ++k) run.profiles[k] = pInitial[k].data();
  return true;
}

void CApproachToEqSim::SolveRun() {
  if (!pPending) return;
  PendingRun& run = *pPending;
  MultiThreadCLammIdeal job;
  job.LoadJob(&run.tmpl, nSpecies, run.s.data(), run.D.data(), run.vbar.data(), run.outputs.data(),
              pRadius.data(), nPoints, nullptr, nullptr);
  if (run.nonUniform) job.LoadInitialProfiles(nPoints, pRadius.data(), run.profiles.data());
  // As one worker of the list solver: the species in turn, none after a failure.
  for (int k = 1; k <= nSpecies && run.code <= 0; ++k) {
    const int code = job.SolveSpecies(k);
    if (code > 0) {
      run.code = code;
      run.species = k;
    }
  }
}

bool CApproachToEqSim::EndRun(bool solvedHere) {
  if (!pPending) return nSolverError <= 0;
  PendingRun& run = *pPending;
  if (solvedHere && run.code > 0) {
    // What the list solver shows and requests after its join.
    char text[80];
    std::snprintf(text, sizeof text, "error #%d in simulation #%d", run.code, run.species);
    ErrorBox(text, 0);
    bStopRequest = 1;
  }
  nSolverError = run.code;
  pPending.reset();
  if (nSolverError > 0) {
    ReportSimulationError(nSolverError);
    // The failed species stopped its sibling workers through the stop request; left set, it would
    // stop the next simulation before its first species, which would then report success.
    bStopRequest = 0;
  }

  // 7. The total concentration.
  for (int i = 1; i <= nOutputs; ++i)
    for (int j = 1; j <= nPoints; ++j) {
      double c = 0;
      for (int k = 1; k <= nSpecies; ++k) c += pC0[k] * pSpeciesScans[k][i][j];
      pScans[i][j] = static_cast<float>(c);
    }
  return nSolverError <= 0;
}

bool CApproachToEqSim::RunSimulation() {
  if (!BeginRun()) return false;
  PendingRun& run = *pPending;
  // All species on the list solver's worker threads.
  if (run.nonUniform) {
    run.code = CLRunMTListWithProfilesUniformVbar(&run.tmpl, nSpecies, run.s.data(), run.D.data(), fVbar,
                                                  run.outputs.data(), pRadius.data(), nPoints, nullptr,
                                                  nullptr, nPoints, pRadius.data(), run.profiles.data());
  } else {
    run.code = CLRunMTListUniformVbar(&run.tmpl, nSpecies, run.s.data(), run.D.data(), fVbar,
                                      run.outputs.data(), pRadius.data(), nPoints, nullptr, nullptr);
  }
  return EndRun(false);
}

bool CApproachToEqSim::StepLoading() const { return xInitialStep > xMeniscus; }

void CApproachToEqSim::EvaluateApproach(float epsRms, float epsMax) {
  // 1. Thresholds and arrays.
  fEpsRms = epsRms;
  fEpsMax = epsMax;
  pTime.assign(nOutputs + 1, 0.0f);
  pTimeH.assign(nOutputs + 1, 0.0f);
  pMaxDiff.assign(nOutputs + 1, 0.0f);
  pRmsDiff.assign(nOutputs + 1, 0.0f);
  if (nOutputs < 1 || nPoints < 1) return;
  // 2. A step loading holds less material than the uniform loading of the equilibrium profile.
  const bool rescale = StepLoading();
  const double eqAmount = rescale ? LoadingIntegral(pEqProfile) : 1.0;
  // 3. The differences per output.
  for (int i = 1; i <= nOutputs; ++i) {
    pTime[i] = static_cast<float>(pOutputHeaders[i].dTimeCopy);
    pTimeH[i] = static_cast<float>(pOutputHeaders[i].dTimeCopy / 3600);
    double scale = 1;
    if (rescale) {
      const double amount = LoadingIntegral(pScans[i]);
      if (amount != 0) scale = eqAmount / amount;
    }
    double sum = 0, maxDiff = 0;
    int count = 0;
    for (int j = 1; j <= nPoints; ++j) {
      if (!(pRadius[j] > fLeftLimit && pRadius[j] < fRightLimit)) continue;
      const double d = scale * pScans[i][j] - pEqProfile[j];
      sum += d * d;
      maxDiff = std::max(maxDiff, std::fabs(d));
      ++count;
    }
    pMaxDiff[i] = static_cast<float>(maxDiff);
    pRmsDiff[i] = static_cast<float>(count > 0 ? std::sqrt(sum / count) : 0.0);
  }
  // 4. The first output below each threshold; the last output is never tested.
  iEqRms = iEqMax = nOutputs;
  fTeqRms = fTeqMax = pTime[nOutputs];
  for (int i = 1; i <= nOutputs - 1; ++i)
    if (pRmsDiff[i] < epsRms) {
      iEqRms = i;
      fTeqRms = pTime[i];
      break;
    }
  for (int i = 1; i <= nOutputs - 1; ++i)
    if (pMaxDiff[i] < epsMax) {
      iEqMax = i;
      fTeqMax = pTime[i];
      break;
    }
}

double CApproachToEqSim::LoadingIntegral(const float* c) const {
  if (!c || nPoints < 2 || static_cast<int>(pRadius.size()) < nPoints + 1) return 0;
  // The grid step from the whole span: r_2 - r_1 of two single-precision radii is off by 1e-4 of
  // itself, which would show as 3e-4 in the amount of the cell.
  const double h = (static_cast<double>(pRadius[nPoints]) - pRadius[1]) / (nPoints - 1);
  const int n = nPoints;
  double sum = h / 6 * (3.0 * pRadius[1] + h) * c[1];
  for (int j = 2; j <= n - 1; ++j) sum += static_cast<double>(c[j]) * pRadius[j] * h;
  sum += h / 6 * (3.0 * pRadius[n] - h) * c[n];
  return sum;
}

float CApproachToEqSim::OverConcentration() const {
  if (nPoints < 1 || pEqProfile.empty() || pEqProfile[nPoints] == 0) return 0;
  float top = 0;
  for (int i = 1; i <= nOutputs; ++i) top = std::max(top, pScans[i][nPoints]);
  return top / pEqProfile[nPoints];
}

int CApproachToEqSim::RpmCourseArrays(std::vector<float>* timeH, std::vector<float>* rpm,
                                      std::unique_ptr<CCurve>* curve) const {
  // Without a schedule the run follows the headers: one step from rest to fRpm.
  const bool own = nSchedule > 0;
  const int steps = own ? nSchedule : 1;
  auto start = [&](int i) { return own ? static_cast<double>(pSchedTime[i]) : 0.0; };
  auto speed = [&](int i) { return own ? static_cast<double>(pSchedSpeed[i]) : static_cast<double>(fRpm); };
  auto accel = [&](int i) { return own ? static_cast<double>(pSchedAccel[i]) : kHeaderAccel; };
  const int n = 2 * steps + 1;
  std::vector<double> t(n + 1, 0.0), w(n + 1, 0.0);
  int k = 2;  // point 1: (0, 0)
  t[2] = accel(1) != 0 ? std::fabs(speed(1) / accel(1)) : 0.0;
  w[2] = speed(1);
  for (int i = 2; i <= steps; ++i) {
    ++k;
    t[k] = start(i);
    w[k] = speed(i - 1);
    ++k;
    t[k] = start(i) + (accel(i) != 0 ? std::fabs(speed(i) - speed(i - 1)) / accel(i) : 0.0);
    w[k] = speed(i);
  }
  ++k;
  w[k] = speed(steps);
  t[k] = nOutputs > 0 && static_cast<int>(pOutputHeaders.size()) > nOutputs
             ? pOutputHeaders[nOutputs].dTimeCopy
             : 1.5 * t[k - 1];
  if (timeH) timeH->assign(n + 1, 0.0f);
  if (rpm) rpm->assign(n + 1, 0.0f);
  for (int i = 1; i <= n; ++i) {
    if (timeH) (*timeH)[i] = static_cast<float>(t[i] / 3600);
    if (rpm) (*rpm)[i] = static_cast<float>(w[i]);
  }
  if (curve) {
    auto* x = new CVector(static_cast<std::uint32_t>(n));
    auto* y = new CVector(static_cast<std::uint32_t>(n));
    for (int i = 1; i <= n; ++i) {
      x->data[i - 1] = static_cast<float>(t[i] / 3600);
      y->data[i - 1] = static_cast<float>(w[i]);
    }
    *curve = std::make_unique<CCurve>(x, y);
    (*curve)->bOwnsVectors = 1;
  }
  return n;
}
