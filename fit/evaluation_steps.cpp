/*
 * Shared steps of a model evaluation: choosing the components that take part, readying their grid
 * rows, scaling their signals, deriving diffusion coefficients and reporting trouble.
 * EnsureComponentGridRows allocates the rows that PrepareGridRows then clears for one component.
 * ComponentAmplitude expects the index that FirstIncludedComponent found. The RunEntry overloads
 * call an engine when it is filled and otherwise report it by name.
 */
#include "fit/evaluation_steps.h"

#include <cmath>
#include <set>

#include "fit/globals.h"
#include "fit/model_mapping.h"
#include "lamm/run_guard.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

// A serial fit runs on without waiting for an answer: a plain message counts as acknowledged, and
// a question is answered with No.
int EvaluationBox(const char* caption, const std::string& text, platform::Icon icon,
                  platform::Buttons buttons) {
  if (SerialFitRun().bSerialFitRunning)
    return buttons == platform::Buttons::OK ? platform::IDOK : platform::IDNO;
  return platform::MessageBox(caption, text, icon, buttons, true);
}

void EvaluationMessage(const char* caption, const std::string& text, platform::Icon icon) {
  EvaluationBox(caption, text, icon, platform::Buttons::OK);
}

bool LinearParameterSolved() { return bConcentrationsByNNLS || blocalFitTimeIndepNoise || blocalFitRINoise; }

bool ComponentGridRows() { return LinearParameterSolved() || ContinuousModelSelected(); }

bool IsComponentIncluded(int c) {
  return pbComponentIncluded && c >= 1 && c <= nComponents && pbComponentIncluded[c];
}

namespace {
// With the correction on, the last component stands for the buffer and takes no share of the
// total.
bool BufferComponent(int c) { return bBufferSedCorrection && c == nComponents; }
}  // namespace

int FirstIncludedComponent() {
  for (int c = 1; c <= nComponents; ++c)
    if (IsComponentIncluded(c) && !BufferComponent(c)) return c;
  return 0;
}

// Reallocates when the scan or point count has changed or an included component lacks its rows.
// Only components 1 to 4 have rows.
void EnsureComponentGridRows() {
  bool fits = nNoiseWorkScans == nScans && nNoiseWorkPoints == nGridPoints;
  for (int c = 1; c <= nComponents && c <= 4; ++c)
    if (IsComponentIncluded(c) && !ppComponentGridSignal[c]) fits = false;
  if (!fits) AllocSystematicNoiseArrays();
}

void ZeroGridRows(int c) {
  // The loops use the allocated sizes, not nScans and nGridPoints, which may have changed since.
  if (c < 1 || c > 4 || !ppComponentGridSignal[c]) return;
  for (int s = 1; s <= nNoiseWorkScans; ++s)
    for (int k = 1; k <= nNoiseWorkPoints; ++k) ppComponentGridSignal[c][s][k] = 0;
}

// False means that rows are needed but component c has none; true without clearing means none are
// needed.
bool PrepareGridRows(int c) {
  if (!ComponentGridRows()) return true;
  if (c < 1 || c > 4 || !ppComponentGridSignal[c]) return false;
  ZeroGridRows(c);
  return true;
}

// pConc[first] is the total and the other entries are fractions of it. With 1.2, 0.3 and 0.2 the
// first component keeps 0.5, giving amplitudes 0.6, 0.36 and 0.24. first must not be 0, and a
// negative fraction counts as 0.
float ComponentAmplitude(int c, int first) {
  float fraction;
  if (c == first) {
    fraction = 1;
    for (int o = 1; o <= nComponents; ++o)
      if (o != first && IsComponentIncluded(o) && !BufferComponent(o)) fraction -= pConc[o];
  } else {
    fraction = pConc[c];
  }
  if (fraction < 0) fraction = 0;
  DiscreteEval().xCurrentFraction = fraction;
  float amplitude = fraction * pConc[first];
  // A zero amplitude would give the linear step a signal of nothing to scale.
  if (bConcentrationsByNNLS && amplitude == 0) amplitude = 1;
  return amplitude;
}

double DiffusionFromMass(double s, double M) {
  // The negated test also catches a mass that is not a number.
  if (!(M >= kSmallestMolarMass)) M = kSmallestMolarMass;
  return 1e-13 * s * RT / ((1 - VBARRHO) * M);
}

bool TrialOutsideDomain() {
  if (!bFitMAndS || !bDiscreteSpecies || bEquilibriumData || bDLSData || !pbFitParams || !pFitParams)
    return false;
  // Entries 1-4 of the fit vector are the components' molar masses.
  for (int c = 1; c <= nComponents && c <= 4; ++c) {
    if (!pbFitParams[c] || !IsComponentIncluded(c) || BufferComponent(c)) continue;
    // Only floating masses of included components other than the buffer are judged; zero, negative
    // and not-a-number values fail.
    if (!(pFitParams[c] > 0)) return true;
  }
  return false;
}

// pMorD holds a mass when bFitMAndS is set, otherwise D in units of 1e-7, so 6 means 6e-7. The
// absolute value keeps D from turning negative with s.
double ComponentD(int c) {
  const double D = bFitMAndS ? DiffusionFromMass(pS[c], pMorD[c]) : 1e-7 * pMorD[c];
  return std::fabs(D);
}

void ConvertToIntensity() {
  const ScanSetView scans = LoadedScans();
  if (!bIntensityData || !scans.HasStdDev()) return;
  for (int pos = DiscreteEval().nFirstSimulatedScan; pos <= nScans; ++pos) {
    const int s = scans.ByTime(pos);
    if (!scans.StdDev(s)) continue;
    // This is 10 to the power -A times the StdDev value: A = 1 with 2000 gives 200. The fit is
    // overwritten, so a second call would convert it again.
    for (int p = 1; p <= scans.Points(s); ++p)
      ppScanFit[s][p] = static_cast<float>(std::exp(-2.30258509 * ppScanFit[s][p]) * scans.StdDev(s)[p]);
  }
}

void ShowDiscretizationWarning(bool everyTime) {
  // Set before the early return, so the error is recorded even when the message is held back.
  LammRun().nLammError2 = 1;
  if (!everyTime && FitRun().bFitInProgress && DiscreteEval().bDiscretizationWarned) return;
  DiscreteEval().bDiscretizationWarned = 1;
  PlayInfoSound();
  // A refused solution failed for its parameters, not for the grid settings.
  if (LammRun().bLammStepLimitReached)
    EvaluationMessage("ERROR in simulation", LastLammRefusal(), platform::Icon::Warning);
  else
    EvaluationMessage("DISCRETIZATION ERROR", "change grid size and readjust max dc/c",
                      platform::Icon::Warning);
}

namespace {
std::set<std::string>& Reported() {
  static std::set<std::string> names;
  return names;
}
}  // namespace

void ForgetReportedRoutines() { Reported().clear(); }

void ReportMissingRoutine(const char* name) {
  // insert fails for a name already in the set, so each routine is reported once until
  // ForgetReportedRoutines clears it.
  if (!Reported().insert(name).second) return;
  EvaluationMessage("ERROR in simulation",
                    std::string(name) + " is not available yet: what it simulates is left out of the model");
}

bool RunEntry(const std::function<void()>& entry, const char* name) {
  if (!entry) {
    ReportMissingRoutine(name);
    return false;
  }
  entry();
  return true;
}

bool RunEntry(const std::function<void(const LammOutputOptions&)>& entry, const LammOutputOptions& output,
              const char* name) {
  if (!entry) {
    ReportMissingRoutine(name);
    return false;
  }
  entry(output);
  return true;
}

bool RunEntry(const GlobalSolverEntry& entry, const GlobalSolverOptions& options, const char* name) {
  if (!entry) {
    ReportMissingRoutine(name);
    return false;
  }
  entry(options);
  return true;
}
