/*
 * Computes a distribution of step boundaries for groups of scans, divides the area of each
 * distribution into K equal parts, and extrapolates the s value of each part over 1/sqrt(t) to
 * infinite time. The run entries clear the stop flag and check the scans; Extrapolate then drives
 * the sets, the line fits, the optional simplex refinement and the stored result. Data passes
 * largely through globals: pMCDGrid holds the s grid while the sets are computed and the
 * intercepts at the end, and xLoadingConc goes from the mean area to a fitted amplitude. A key
 * press travels as bAbortFit, which the stages check between steps.
 */
#include "distrib/lsg_extrapolation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "distrib/boundary_analysis.h"
#include "distrib/conti_grid.h"
#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/neq_assembly.h"
#include "distrib/normal_equations.h"
#include "distrib/step_boundary.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "fit/linear_amplitudes.h"
#include "fit/model_parameters.h"
#include "fit/nelder_mead.h"
#include "fit/rmsd.h"
#include "lamm/lamm_engine_options.h"
#include "lamm/model_properties.h"
#include "lammsystems/globals.h"
#include "numerics/nrutil.h"
#include "numerics/physical_constants.h"
#include "numerics/random.h"
#include "numerics/statistics.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

namespace {

// Returned for an evaluation that was stopped or could not be made. The simplex sees it as a very
// bad value, and KeepBest refuses a best vertex that is not below it.
constexpr float kAbortValue = 1e10f;

// Square of the angular velocity in rad^2/s^2, read anew from xCurrentRpm at each call, so the
// speed must be set before a set is computed. 50000 rpm gives 5236 rad/s and 2.74e7.
double Omega2() {
  const double omega = LammRun().xCurrentRpm * 2 * PI / 60;
  return omega * omega;
}

// A key pressed since the last poll stops the analysis.
void PollKey() {
  if (KeyWasPressed()) FitRun().bAbortFit = 1;
}

// The normal equations of the set's scans with the noise of the model's options.
bool BuildSetNormalEquations(const std::vector<int>& scans) {
  NeqAssemblyRequest request;
  request.model = SelectedNoiseModel();
  // 0 stands for multithreading switched off; when it is on, at least one thread is asked for even
  // if nThreads is 0.
  request.threads = bMultiThreading ? std::max(nThreads, 1) : 0;
  // The kernel block has rows for all scans but only those of the present set have just been
  // computed, so the assembly must be limited to them.
  request.scans = scans;
  bMCDFirstFixed = 0;
  return AssembleNormalEquations(request);
}

// The state of one refinement: the lines of all fractions [1..K] intercepts, [K+1..2K] slopes, and
// the fraction being fitted.
struct Refinement {
  std::vector<float> lines;
  int K = 0;
  int fraction = 1;
  ScanSetView scans;  // the set the extrapolation runs over
};
// Lets the captureless objective reach the refinement's state. It points at a local of
// FitLsgExtrapolation, which sets it before the first evaluation and clears it before returning;
// while it is null the objective gives kAbortValue.
Refinement* gRefinement = nullptr;

// Writes the trial line into r.lines and evaluates the whole model, so the other fractions
// contribute with their present lines. A rejected trial stays in r.lines until the next evaluation
// or KeepBest overwrites it. After a stop the lines are left untouched.
float LsgExtrapolationObjective(float* vertex) {
  PollKey();
  if (FitRun().bAbortFit || !gRefinement) return kAbortValue;
  Refinement& r = *gRefinement;
  r.lines[static_cast<std::size_t>(r.fraction)] = vertex[1];
  r.lines[static_cast<std::size_t>(r.K + r.fraction)] = vertex[2];
  return EvaluateFractionBoundaryModel(r.scans, r.lines.data() + r.K, r.lines.data());
}

// Vertices 2 and 3: vertex 1 with every coordinate moved by a normal deviate of 1 % of itself.
void Spread(float** simplex) {
  // Vertex 1 must be filled first. On a restart KeepBest has put the best line there, so the new
  // simplex is built around it.
  for (int v = 2; v <= 3; ++v)
    for (int c = 1; c <= 2; ++c) simplex[v][c] = simplex[1][c] + gasdev(0.01f * simplex[1][c]);
}

// The lowest value (the lowest index among equals).
int Best(const float* values) {
  int best = 1;
  for (int v = 2; v <= 3; ++v)
    if (values[v] < values[best]) best = v;
  return best;
}

// The best vertex as the fraction's line and as vertex 1; false (nothing kept) for a stopped
// evaluation's value.
bool KeepBest(float** simplex, float* values, Refinement& r, float* E) {
  const int h = Best(values);
  // The negated comparison also refuses a NaN, which would pass a test for values[h] >=
  // kAbortValue.
  if (!(values[h] < kAbortValue)) return false;
  const float intercept = simplex[h][1], slope = simplex[h][2];
  r.lines[static_cast<std::size_t>(r.fraction)] = intercept;
  r.lines[static_cast<std::size_t>(r.K + r.fraction)] = slope;
  pFractionIntercept[r.fraction] = intercept;
  pFractionSlope[r.fraction] = slope;
  // Vertex 1 and its value are replaced together, so that the next Spread and the comparison of E
  // start from the same point.
  simplex[1][1] = intercept;
  simplex[1][2] = slope;
  values[1] = values[h];
  *E = values[h];
  return true;
}

void Status(int y, const std::string& text) { platform::ShowStatusText(10, y, text); }

std::string RmsdLine() {
  char text[120];
  std::snprintf(text, sizeof text, "rmsd=%f (n=%.0f,SSR=%f)", static_cast<double>(xRmsd),
                static_cast<double>(FitRun().xNFitPoints),
                static_cast<double>(FitRun().xNFitPoints * xRmsd * xRmsd));
  // SSR is n times rmsd squared: 1000 points with an rmsd of 0.005 give 0.025.
  return text;
}

// The refusals before anything is computed; true when the run must end.
bool Refused(const ScanSetView& scans) {
  if (scans.Count() < 1 || !scans.HasHeaders() || !scans.HasOrder()) return true;
  if (Meniscus == 0 || Bottom == 0) {
    platform::MessageBox("", "set Meniscus and Bottom first", platform::Icon::None, platform::Buttons::OK,
                         true);
    return true;
  }
  return false;
}

// The result: the intercepts with the cumulative amounts, points after K repeating the K-th.
void StoreResult(int K) {
  const int n = nMCDGridPoints;
  for (int j = 1; j <= n; ++j) {
    // Needs K >= 1. With K = 4 and a loading of 1 the cumulative amounts are 0.2, 0.4, 0.6 and
    // 0.8; points 5 to n repeat 0.8 and the fourth intercept.
    const int f = std::min(j, K);
    pMCDGrid[j] = pFractionIntercept[f];
    pMCDValues[j] = static_cast<float>(f) * xLoadingConc / static_cast<float>(K + 1);
  }
}

}  // namespace

bool ComputeSetLsgDistribution(int first, int last) {
  return ComputeSetLsgDistribution(first, last, RegularizationAt(xRegConfidenceLevel), LoadedScans(),
                                   StoredLammOutputOptions().absorbanceOptics);
}

bool ComputeSetLsgDistribution(int first, int last, const RegularizationRequest& regularization,
                               const ScanSetView& loaded, bool absorbanceOptics) {
  PollKey();
  if (FitRun().bAbortFit) return false;
  const int n = nMCDGridPoints;
  const double w2 = Omega2();
  std::vector<int> scans;
  // first and last are positions in time order; ByTime turns them into the scan indices that
  // address the kernel rows.
  for (int p = first; p <= last; ++p) scans.push_back(loaded.ByTime(p));
  for (int k = 1; k <= n; ++k) {
    // CalculateStepBoundary takes no s argument: the rate is handed over in this global, which
    // must be set before the scans of grid point k. The factor 1e-13 converts svedbergs to
    // seconds.
    xStepBoundaryRate = w2 * pMCDGrid[k] * 1e-13;
    for (int j : scans)
      CalculateStepBoundary(1.0f, BoundaryAnalysisTime(loaded, j, w2), pGridRadius, ppMCDKernel[k][j],
                            nGridPoints, absorbanceOptics);
  }
  if (!BuildSetNormalEquations(scans)) {
    // A stop during the assembly arrives as bStopRequest. It is passed on as bAbortFit and
    // cleared; a failure without a stop just returns false.
    if (bStopRequest) FitRun().bAbortFit = 1;
    bStopRequest = 0;
    return false;
  }
  // The degrees of freedom of this set's chi^2, not of all scans.
  const int M = std::max(0, std::min(nGridPoints, nGridFitLast) - std::max(1, nGridFitFirst) + 1);
  nMCDRegPoints = n;
  RegularizeTikhonov(static_cast<float>(M * static_cast<int>(scans.size()) - n), regularization);
  PollKey();
  if (FitRun().bAbortFit) return false;
  const double tFirst = BoundaryAnalysisTime(loaded, loaded.ByTime(first), w2);
  // The s value whose boundary has travelled from the meniscus to the last fitted radius by the
  // set's first scan. For a radius ratio of 7/6, 50000 rpm and 3600 s it is about 15.6 S. Faster
  // grid points show no boundary within the fitted radii, so their amplitudes are set to zero and
  // do not enter the total.
  const double sCut =
      std::log(pGridRadius[nGridFitLast] / static_cast<double>(Meniscus)) * 1e13 / (w2 * tFirst);
  double total = 0;
  for (int k = 1; k <= n; ++k) {
    pMCDValues[k] = pMCDGrid[k] > sCut ? 0.0f : static_cast<float>(pMCDSolution[k]);
    total += pMCDValues[k];
  }
  // The solution holds an amplitude per grid point, whereas the result is a density whose integral
  // equals the sum of the amplitudes. On a spacing of 0.5 S with small end values, amplitudes
  // summing to 1 have an area near 0.5 and are doubled.
  const double area = IntegrateTabulated(pMCDGrid, pMCDValues, pMCDGrid[1], pMCDGrid[n], n);
  // An all-zero distribution stays zero.
  if (area > 0)
    for (int k = 1; k <= n; ++k) pMCDValues[k] = static_cast<float>(pMCDValues[k] * total / area);
  return true;
}

// Fills row set with the s values at the midpoints of K equal areas: for K = 4 and A = 1 the
// cumulative integral is inverted at 0.125, 0.375, 0.625 and 0.875. The area is returned because
// the caller averages it into the loading concentration.
float LocateAreaFractions(int set, float** setFractionS, int K) {
  const int n = nMCDGridPoints;
  const float A = IntegrateTabulated(pMCDGrid, pMCDValues, pMCDGrid[1], pMCDGrid[n], n);
  for (int j = 1; j <= K; ++j)
    setFractionS[set][j] = InverseCumulativeIntegral(
        (static_cast<float>(j) - 0.5f) * A / static_cast<float>(K), pMCDGrid, pMCDValues, pMCDGrid[1], n);
  return A;
}

// Both arrays are read from index 1 to K. Sums K sharp steps per scan into the signal of component
// 1, fits the linear amplitudes with the selected noise, and returns the rmsd. The component flags
// are changed only for the duration of the call.
float EvaluateFractionBoundaryModel(const ScanSetView& scans, const float* slopes, const float* intercepts) {
  const int K = nAnalysisFractions;
  const double w2 = Omega2();
  // The fractions are one discrete component of the boundary model, whatever the selected model.
  const LinearModel model = DiscreteComponentLinearModel();
  std::vector<int> included(5, 0);
  if (pbComponentIncluded)
    for (int c = 1; c <= std::min(nComponents, 4); ++c) {
      included[static_cast<std::size_t>(c)] = pbComponentIncluded[c];
      pbComponentIncluded[c] = c == 1;
    }
  if (!ppComponentGridSignal[1]) AllocSystematicNoiseArrays();
  const auto restore = [&] {
    if (pbComponentIncluded)
      for (int c = 1; c <= std::min(nComponents, 4); ++c)
        pbComponentIncluded[c] = included[static_cast<std::size_t>(c)];
  };
  // ppFractionWork and ppModelFractionRadius are indexed by scan below, so they must have been
  // allocated for at least this many scans. The flags are put back on this exit too.
  if (!ppComponentGridSignal[1] || K < 1 || nAnalysisScans < scans.Count()) {
    restore();
    return kAbortValue;
  }
  const float a = xLoadingConc / static_cast<float>(K);
  const int f0 = std::max(1, nGridFitFirst), f1 = std::min(nGridPoints, nGridFitLast);
  for (int i = 1; i <= scans.Count(); ++i) {
    const double t = BoundaryAnalysisTime(scans, i, w2);
    float* g = ppComponentGridSignal[1][i];
    std::fill(g + 1, g + nGridPoints + 1, 0.0f);
    for (int j = 1; j <= K; ++j) {
      // L is ln(R / Meniscus) for the apparent s at time t. With s = 4 and w2 * t = 1e11 it is
      // 0.04, which puts the boundary at 6.245 cm for a meniscus at 6 cm, and radial dilution
      // exp(-2L) lowers the plateau to 0.923 of a.
      const double L = (slopes[j] / std::sqrt(t) + intercepts[j]) * w2 * t * 1e-13;
      const double R = Meniscus * std::exp(L);
      ppFractionWork[i][j] = static_cast<float>(L);
      ppModelFractionRadius[i][j] = static_cast<float>(R);
      const float level = static_cast<float>(a * std::exp(-2 * L));
      // Runs inward from the last fitted radius and ends at the first one not beyond the boundary,
      // which relies on ascending grid radii. Adding, not assigning, lets the plateaus of the K
      // fractions pile up.
      for (int r = f1; r >= f0 && pGridRadius[r] > R; --r) g[r] += level;
    }
    std::fill(ppScanFit[i] + 1, ppScanFit[i] + scans.Points(i) + 1, 0.0f);
  }
  DiscreteEval().pComponentAmplitude[1] = xLoadingConc;
  if (pConc) pConc[1] = xLoadingConc;
  ListIncludedComponents(model);
  // blocalFitRINoise without blocalFitTimeIndepNoise has an effect only when the baseline is
  // varied as well.
  if (blocalFitTimeIndepNoise && blocalFitRINoise)
    LinFitAmplitudesTIRINoise(scans, model);
  else if (blocalFitTimeIndepNoise)
    LinFitAmplitudesTINoise(scans, model);
  else if (blocalAutoVaryBaseline)
    blocalFitRINoise ? LinFitAmplitudesRINoise(scans, model) : LinFitAmplitudesBaseline(scans, model);
  else
    LinFitAmplitudes(scans, model);
  // The fitted amplitude is carried over to the next call, which takes its step height and
  // starting amplitude from xLoadingConc.
  xLoadingConc = DiscreteEval().pComponentAmplitude[1];
  if (pFitParams) {
    pFitParams[9] = xMCDResolution;
    pFitParams[11] = static_cast<float>(K);
  }
  restore();
  return CalculateRmsd();
}

void ShowLsgExtrapolationStatus(const ScanSetView& scans) {
  for (int y : {30, 50, 110, 230}) Status(y, "");
  char text[120];
  std::snprintf(text, sizeof text, "s%d, step #%d                          ", FitRun().nFitStepCount,
                FitRun().nFitEvalCount);
  Status(30, text);
  Status(50, RmsdLine());
  std::snprintf(text, sizeof text, "loccload = %.3f", static_cast<double>(xLoadingConc));
  Status(110, text);
  std::snprintf(text, sizeof text, "Runs test Z (#stddev) = %.2f",
                static_cast<double>(RunsTestZ(scans.SignalRows(), ppScanFit, 1, scans.Count(), scans.Order(),
                                              scans.FitFirsts(), scans.FitLasts())));
  Status(230, text);
}

// xRmsd must be set before RmsdLine, which reads it. The counter is raised after its line is
// drawn.
void ShowExtrapolationFitStatus(float value) {
  xRmsd = value;
  char text[120];
  std::snprintf(text, sizeof text, "s%d, step #%d                                  ", FitRun().nFitStepCount,
                FitRun().nFitEvalCount);
  Status(30, text);
  ++FitRun().nFitEvalCount;
  Status(50, RmsdLine());
}

// Refines one fraction's intercept and slope at a time with a two-parameter simplex while the
// other lines stay fixed. Since each change shifts the optimum of the others, all fractions are
// gone through twice. Improved lines go straight into pFractionIntercept and pFractionSlope, so a
// stopped refinement keeps what it has reached.
bool FitLsgExtrapolation(const ScanSetView& scans) {
  const int K = nAnalysisFractions;
  if (K < 1 || !pFractionIntercept) return false;
  FitRun().nFitEvalCount = FitRun().nSimCount = FitRun().nFitStepCount = 0;
  ShowLsgExtrapolationStatus(scans);
  Refinement r;
  r.K = K;
  r.scans = scans;
  r.lines.assign(2 * static_cast<std::size_t>(K) + 1, 0.0f);
  for (int j = 1; j <= K; ++j) {
    r.lines[static_cast<std::size_t>(j)] = pFractionIntercept[j];
    r.lines[static_cast<std::size_t>(K + j)] = pFractionSlope[j];
  }
  gRefinement = &r;
  const SimplexBestVertexDisplay previous =
      SetSimplexBestVertexDisplay([](float*, int, float value) { ShowExtrapolationFitStatus(value); });
  float** simplex = matrix(1, 3, 1, 2);
  float* values = vector(1, 3);
  int counter = 0;
  const auto objective = [](float* v) { return LsgExtrapolationObjective(v); };
  constexpr int kMaxRestarts = 50;  // a guard: each restart lowers the rmsd by more than 0.1 %
  for (int pass = 1; pass <= 2 && !FitRun().bAbortFit; ++pass) {
    for (int j = 1; j <= K && !FitRun().bAbortFit; ++j) {
      r.fraction = j;
      simplex[1][1] = r.lines[static_cast<std::size_t>(j)];
      simplex[1][2] = r.lines[static_cast<std::size_t>(K + j)];
      Spread(simplex);
      // Ending with vertex 1 leaves r.lines on the starting line before the simplex runs.
      for (int v : {3, 2, 1}) values[v] = objective(simplex[v]);
      values[1] = objective(simplex[1]);
      FitRun().bAbortFit = 0;
      NelderMead(simplex, values, 2, 0.0005f, objective, counter);
      float E = 0;
      if (!KeepBest(simplex, values, r, &E)) continue;
      for (int restart = 0; restart < kMaxRestarts && !FitRun().bAbortFit; ++restart) {
        Spread(simplex);
        for (int v = 1; v <= 3; ++v) values[v] = objective(simplex[v]);
        NelderMead(simplex, values, 2, 0.0005f, objective, counter);
        const float previousE = E;
        if (!KeepBest(simplex, values, r, &E)) break;
        // From 0.0100 to 0.0098 the change exceeds 0.00001, so another restart follows; from
        // 0.0098 to 0.009795 it is below 0.0000098 and the fraction is done.
        if (std::fabs(E - previousE) <= 0.001f * previousE) break;
      }
    }
  }
  // The objective returns at once while the flag is set, so without this the final evaluation
  // would be skipped after a stop.
  FitRun().bAbortFit = 0;
  // The scans' fit shows the final lines.
  simplex[1][1] = r.lines[static_cast<std::size_t>(r.fraction)];
  simplex[1][2] = r.lines[static_cast<std::size_t>(K + r.fraction)];
  objective(simplex[1]);
  FitRun().bAbortFit = 0;
  free_vector(values, 1, 3);
  free_matrix(simplex, 1, 3, 1, 2);
  SetSimplexBestVertexDisplay(previous);
  gRefinement = nullptr;
  ShowLsgExtrapolationStatus(scans);
  return true;
}

namespace {
bool Extrapolate(const LsgExtrapolationSettings& settings);
}  // namespace

LsgExtrapolationSettings LsgExtrapolationSettingsFromGlobals() {
  LsgExtrapolationSettings settings;
  settings.regularization = RegularizationAt(xRegConfidenceLevel);
  settings.scans = LoadedScans();
  settings.absorbanceOptics = StoredLammOutputOptions().absorbanceOptics;
  settings.scansPerSet = nScansPerSet;
  settings.separateSets = bSeparateScanSets != 0;
  settings.gridPoints = static_cast<int>(std::floor(xMCDResolution));
  settings.fractions = nBoundaryFractions;
  settings.fitFractions = FitRun().bFitBoundaryFractions != 0;
  settings.analysisPlot = bWantAnalysisPlot != 0;
  return settings;
}

bool RunLsgExtrapolation() {
  // A stop left from an earlier run would otherwise end this one at its first check.
  FitRun().bAbortFit = 0;
  if (Refused(LoadedScans())) return false;
  FitLimitsDefaultToCell();
  // The settings of the extrapolation's own entries (entry 2, 0.68 as the model command sets it,
  // the level of every set), as the unpacking has just made them the stored ones.
  CopyFitVectorToParams();
  return Extrapolate(LsgExtrapolationSettingsFromGlobals());
}

// Uses the caller's settings without unpacking the fit vector. The scans in them must match the
// loaded set, since the scan count still comes from nScans and the meniscus and grid from globals.
bool RunLsgExtrapolation(const LsgExtrapolationSettings& settings) {
  FitRun().bAbortFit = 0;
  if (Refused(settings.scans)) return false;
  FitLimitsDefaultToCell();
  return Extrapolate(settings);
}

namespace {

bool Extrapolate(const LsgExtrapolationSettings& settings) {
  // Must precede the set computation, as Omega2 takes the speed from here.
  LammRun().xCurrentRpm = settings.scans.Header(nScans).fRpm;
  const ScanSets sets = LayOutScanSets(nScans, settings.scansPerSet, settings.separateSets);
  // A line over 1/sqrt(t) needs at least two times.
  if (sets.count() < 2) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "at least two sets of scans are needed for the extrapolation (%d scans, %d scans per set)",
                  nScans, sets.perSet);
    platform::MessageBox("", text, platform::Icon::None, platform::Buttons::OK, true);
    return false;
  }
  MarkModelRun(ModelRunMark::LsgEvaluations);
  nMCDGridPoints = settings.gridPoints;
  if (!SetupContiGrid()) {
    // The count goes back to the arrays there are, so that no reader takes the new count over them.
    nMCDGridPoints = DistributionArrayPoints();
    return false;
  }
  const int n = nMCDGridPoints;
  // K is held between 1 and n: StoreResult writes one intercept per grid point, so 50 fractions on
  // a 30-point grid become 30.
  const int K = std::max(1, std::min(settings.fractions, n));
  nBoundaryFractions = K;  // the count of the result, which its plot and tables read
  if (!AllocLsgExtrapolation(K)) return false;
  // The plot of an earlier run goes with its tables.
  ReleaseAnalysisPlot();
  MarkModelRun(ModelRunMark::AnalysisPlotReleased);
  AllocSetDistributions(nScans, n);
  // The s grid of the set distributions is copied because pMCDGrid is later overwritten with the
  // intercepts.
  std::copy(pMCDGrid + 1, pMCDGrid + n + 1, pSetGrid + 1);
  const int nSets = sets.count(), m = sets.perSet;
  float** setFractionS = matrix(1, nSets, 1, K);
  float* setTime = vector(1, nSets);
  // From here on each exit must call this once to free both work arrays.
  const auto release = [&] {
    free_matrix(setFractionS, 1, nSets, 1, K);
    free_vector(setTime, 1, nSets);
  };
  xLoadingConc = 0;
  for (int i = 1; i <= nSets; ++i) {
    if (FitRun().bAbortFit) return release(), false;
    const int a = sets.first[static_cast<std::size_t>(i)];
    double sum = 0;
    for (int p = a; p < a + m; ++p)
      sum += BoundaryAnalysisTime(settings.scans, settings.scans.ByTime(p), Omega2());
    setTime[i] = static_cast<float>(sum / m);
    if (!ComputeSetLsgDistribution(a, a + m - 1, settings.regularization, settings.scans,
                                   settings.absorbanceOptics))
      return release(), false;
    std::copy(pMCDValues + 1, pMCDValues + n + 1, ppSetDistribution[i] + 1);
    nSetsDone = i;
    ShowSetDistribution(i);
    xLoadingConc += LocateAreaFractions(i, setFractionS, K);
  }
  xLoadingConc /= static_cast<float>(nSets);
  std::vector<float> x(static_cast<std::size_t>(nSets) + 1), y(static_cast<std::size_t>(nSets) + 1);
  // The intercept at x = 0 is the s value at infinite time. Times of 10000 s and 2500 s give x =
  // 0.01 and 0.02; s values of 4 and 3 there mean a slope of -100 and an intercept of 5.
  for (int i = 1; i <= nSets; ++i) x[static_cast<std::size_t>(i)] = 1.0f / std::sqrt(setTime[i]);
  for (int j = 1; j <= K; ++j) {
    for (int i = 1; i <= nSets; ++i) y[static_cast<std::size_t>(i)] = setFractionS[i][j];
    FitExtrapolationLine(x.data(), y.data(), nSets, &pFractionIntercept[j], &pFractionSlope[j]);
  }
  std::fill(pMCDGrid + 1, pMCDGrid + n + 1, 0.0f);
  std::fill(pMCDValues + 1, pMCDValues + n + 1, 0.0f);
  ShowDistributionResultAsPoints(3);
  if (settings.fitFractions) {
    FitLsgExtrapolation(settings.scans);
  } else {
    EvaluateFractionBoundaryModel(settings.scans, pFractionSlope, pFractionIntercept);
    ShowLsgExtrapolationStatus(settings.scans);
  }
  if (settings.analysisPlot) {
    MarkModelRun(ModelRunMark::AnalysisPlotShown);
    if (MakeExtrapolationTables(setTime, setFractionS, nSets, K, pFractionIntercept, pFractionSlope))
      MakeAnalysisPlot();
  }
  // Comes after the model evaluation or refinement, because both change xLoadingConc and the
  // refinement also changes the intercepts that are stored here.
  StoreResult(K);
  release();
  FreeBoundaryAnalysisArrays();
  bFitAvailable = 1;
  RedrawDistributionDisplay();
  return true;
}

}  // namespace
