#include "equilibrium/equilibrium_analysis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/nnls_normal.h"
#include "fit/evaluation_hooks.h"
#include "fit/fit_scope.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/nelder_mead.h"
#include "lamm/globals.h"
#include "lamm/model_properties.h"
#include "numerics/globals.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/computation_state.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

namespace {

// The exponential's gas constant was taken in single precision; it is exact there, and 2R is the
// 166289440 of the bottom-refinement measure, so neither use moves by a bit.
static_assert(static_cast<double>(static_cast<float>(RGAS_EQUILIBRIUM)) == RGAS_EQUILIBRIUM);
static_assert(2 * RGAS_EQUILIBRIUM == 166289440.0);

constexpr double kMaxExponent = 80;
constexpr float kNoFit = 1e10f;

// The amplitudes of the last solution, kept beyond the blocks.
std::vector<double> amplitudes;
EqFitResult lastFit;

void Say(const char* text) {
  if (SerialFitRun().bSerialFitRunning) return;
  platform::MessageBox("", text, platform::Icon::None, platform::Buttons::OK, true);
}

bool BlocksReady() {
  return ppMCDKernel && nKernelBlockRows >= nScans && nKernelBlockScans >= nScans &&
         nKernelBlockRadii >= nGridPoints && ppNeqMatrix && nNeqBlockRows >= nScans;
}

bool GridReady(const ScanSetView& scans) {
  return nScans >= 1 && scans.HasHeaders() && ppGridSignal && pGridRadius && nGridPoints >= 1 &&
         nGridFitFirst >= 1 && nGridFitLast <= nGridPoints && nGridFitFirst <= nGridFitLast;
}

// The refusals before anything changes; true when Run must end.  Inside a fit only the rmsd says it.
bool Refused(const EqAnalysisSettings& settings) {
  const bool quiet = settings.fitEvaluation;
  if (settings.meniscus == 0 || settings.bottom == 0) {
    if (!quiet) Say("set Meniscus and Bottom first");
    return true;
  }
  if (!(settings.meniscus < settings.bottom)) {
    if (!quiet) Say("Meniscus must lie below Bottom");
    return true;
  }
  if (!bFitMAndS && pMorD && pMorD[1] == 0) {
    if (!quiet) Say("D of component 1 is 0: no buoyant molar mass");
    return true;
  }
  return false;
}

// The kernel rows over grid points from..to: scan i at its own speed and temperature.
void MakeKernels(const ScanSetView& scans, double rm, int from, int to) {
  for (int i = 1; i <= nScans; ++i) {
    const ScanHeader& h = scans.Header(i);
    const double mb = EqComponentBuoyantMass(h.fTemperature);
    float* row = ppMCDKernel[i][i];
    for (int f = from; f <= to; ++f)
      row[f] = static_cast<float>(EquilibriumExponential(pGridRadius[f], mb, h.fRpm, h.fTemperature, rm));
  }
}

double ReferenceRadius(const EqAnalysisSettings& settings) {
  return settings.meniscus + (settings.bottom - settings.meniscus) * 0.5;
}

void ZeroAmplitudes() {
  for (int i = 1; i <= nScans; ++i) pMCDSolution[i] = 0;
}

void ShowText(int y, const char* text) { platform::ShowStatusText(10, y, text); }

// Time-invariant noise asked for where the scans cannot determine it is switched off, with the
// reason: it would absorb the profile itself and leave a mass that no data chose.
void CheckTimeInvariantNoise(const EqAnalysisSettings& settings) {
  if (!blocalFitTimeIndepNoise) return;
  std::string why;
  if (EqTimeInvariantNoiseDeterminable(settings.scans, &why)) return;
  blocalFitTimeIndepNoise = 0;
  if (!settings.fitEvaluation) Say((why + " - fitted without it").c_str());
}

}  // namespace

bool EqTimeInvariantNoiseDeterminable(std::string* why) {
  return EqTimeInvariantNoiseDeterminable(LoadedScans(), why);
}

bool EqTimeInvariantNoiseDeterminable(const ScanSetView& scans, std::string* why) {
  if (nScans < 2 || !scans.HasHeaders()) {
    if (why) *why = "time-invariant noise cannot be determined from a single scan";
    return false;
  }
  for (int i = 2; i <= nScans; ++i)
    if (std::fabs(scans.Header(i).fRpm - scans.Header(1).fRpm) >= 10 ||
        scans.Header(i).nCell != scans.Header(1).nCell)
      return true;
  if (why)
    *why =
        "time-invariant noise cannot be determined from scans of one cell at one rotor speed (their profiles "
        "differ only in scale)";
  return false;
}

double EquilibriumExponential(double r, double buoyantMass, double rpm, double temperatureC, double r0) {
  const double omega = rpm * 2 * PI / 60;
  const double x =
      buoyantMass * omega * omega / (2 * RGAS_EQUILIBRIUM * (temperatureC + 273.15)) * (r * r - r0 * r0);
  return std::exp(std::min(x, kMaxExponent));
}

double EqComponentBuoyantMass(double temperatureC) {
  if (!pMorD || !pS) return 0;
  if (bFitMAndS) return pMorD[1] * (1 - static_cast<double>(VBARRHO));
  return pS[1] * 1e-6 * RGAS * (temperatureC + 273.15) / pMorD[1];
}

bool AllocEquilibriumAnalysis() {
  if (!AllocKernelMatrix(nScans, nScans, nGridPoints)) return false;
  if (!AllocNormalEquations(nScans, nScans, nGridPoints)) {
    FreeKernelMatrix(nKernelBlockRows);
    return false;
  }
  return true;
}

void FreeEquilibriumAnalysis() { FreeEquilibriumAnalysis(EqAnalysisSettingsFromGlobals()); }

void FreeEquilibriumAnalysis(const EqAnalysisSettings& settings) {
  ComputeEqFitCurves(settings);
  FreeKernelMatrix(nKernelBlockRows);
  FreeNormalEquations(nNeqBlockRows);
  bFitAvailable = 1;
}

void BuildEqNormalEquations() {
  const int n = nScans, first = nGridFitFirst, last = nGridFitLast, N = last - first + 1;
  // Means over the fit range: per scan, per grid point (every grid point, over all scans), overall.
  double total = 0;
  for (int i = 1; i <= n; ++i) {
    double sum = 0, ksum = 0;
    for (int f = first; f <= last; ++f) {
      sum += ppGridSignal[i][f];
      ksum += ppMCDKernel[i][i][f];
    }
    pRIDataMean[i] = sum / N;
    ppRIKernelMean[i][i] = ksum / N;
    total += sum;
  }
  for (int f = 1; f <= nGridPoints; ++f) {
    double sum = 0;
    for (int i = 1; i <= n; ++i) sum += ppGridSignal[i][f];
    pTIDataMean[f] = sum / n;
  }
  xNDataValues = static_cast<double>(N) * n;
  xSumData = total;
  xDataMean = total / xNDataValues;

  // Centred copies: k'_if = K_if - kmean_i, d'_if = d_if + mean - tmean_f - smean_i (without
  // time-invariant noise d'_if = d_if - smean_i).
  const bool ti = blocalFitTimeIndepNoise != 0;
  const std::size_t cols = static_cast<std::size_t>(N);
  std::vector<double> kc(static_cast<std::size_t>(n) * cols), dc(kc.size()), column(cols, 0.0);
  double sumSq = 0;
  for (int i = 1; i <= n; ++i) {
    double* k = &kc[(i - 1) * cols];
    double* d = &dc[(i - 1) * cols];
    for (int f = first; f <= last; ++f) {
      const std::size_t c = static_cast<std::size_t>(f - first);
      k[c] = ppMCDKernel[i][i][f] - ppRIKernelMean[i][i];
      d[c] = ppGridSignal[i][f] - pRIDataMean[i] + (ti ? xDataMean - pTIDataMean[f] : 0.0);
      column[c] += d[c];
      sumSq += d[c] * d[c];
    }
  }
  xSumSqData = sumSq;
  if (!ti) {
    // Each scan alone: its own amplitude and offset.
    for (int i = 1; i <= n; ++i) {
      const double* ki = &kc[(i - 1) * cols];
      const double* di = &dc[(i - 1) * cols];
      double rhs = 0, self = 0;
      for (std::size_t c = 0; c < cols; ++c) {
        rhs += ki[c] * di[c];
        self += ki[c] * ki[c];
      }
      pNeqRhs[i] = rhs;
      for (int k = 1; k <= n; ++k) ppNeqMatrix[i][k] = i == k ? self : 0.0;
    }
    return;
  }
  // With G_ijf = k'_if (delta_ij - 1/n):  sum_j G_ijf G_kjf = k'_if k'_kf (delta_ik - 1/n) and
  // sum_j G_ijf d'_jf = k'_if (d'_if - column_f / n).
  for (int i = 1; i <= n; ++i) {
    const double* ki = &kc[(i - 1) * cols];
    const double* di = &dc[(i - 1) * cols];
    double rhs = 0, self = 0;
    for (std::size_t c = 0; c < cols; ++c) {
      rhs += ki[c] * (di[c] - column[c] / n);
      self += ki[c] * ki[c];
    }
    pNeqRhs[i] = rhs;
    for (int k = i; k <= n; ++k) {
      const double* kk = &kc[(k - 1) * cols];
      double cross = 0;
      for (std::size_t c = 0; c < cols; ++c) cross += ki[c] * kk[c];
      const double a = (i == k ? self : 0.0) - cross / n;
      ppNeqMatrix[i][k] = ppNeqMatrix[k][i] = a;
    }
  }
}

double EqRmsdFromNormalEquations() {
  const int n = nScans;
  double sq = xSumSqData;
  for (int i = 1; i <= n; ++i) {
    sq -= 2 * pMCDSolution[i] * pNeqRhs[i];
    for (int k = 1; k <= n; ++k) sq += pMCDSolution[i] * pMCDSolution[k] * ppNeqMatrix[i][k];
  }
  return std::sqrt(std::max(sq, 0.0) / xNDataValues);
}

void ComputeEqFitCurves() { ComputeEqFitCurves(EqAnalysisSettingsFromGlobals()); }

void ComputeEqFitCurves(const EqAnalysisSettings& settings) {
  const ScanSetView& scans = settings.scans;
  if (!BlocksReady() || !GridReady(scans) || !pTINoise || !pRINoise) return;
  const int n = nScans, first = nGridFitFirst, last = nGridFitLast;
  if (pFitParams) pFitParams[15] = 0;
  xBaseline = 0;
  // The curves beyond the fit range show the model there too: the kernels of the rest of the grid
  // (the normal equations never read them), so that the time-invariant noise outside the range is
  // the scans' mean residual as inside, not the data's mean.
  if (first > 2) MakeKernels(scans, ReferenceRadius(settings), 1, first - 2);
  if (last < nGridPoints - 1) MakeKernels(scans, ReferenceRadius(settings), last + 2, nGridPoints);
  for (int i = 1; i <= n; ++i)
    pRINoise[i] = static_cast<float>(pRIDataMean[i] - pMCDSolution[i] * ppRIKernelMean[i][i]);
  for (int f = 1; f <= nGridPoints; ++f) {
    if (!blocalFitTimeIndepNoise) {
      pTINoise[f] = 0;
      continue;
    }
    double model = 0;
    for (int j = 1; j <= n; ++j) model += (ppMCDKernel[j][j][f] - ppRIKernelMean[j][j]) * pMCDSolution[j];
    pTINoise[f] = static_cast<float>(pTIDataMean[f] - xDataMean - model / n);
  }
  // The grid points just outside the fit range continue the noise of its two end points.
  const float* r = pGridRadius;
  float* ti = pTINoise;
  if (last > first && blocalFitTimeIndepNoise) {
    if (first > 1)
      ti[first - 1] =
          ti[first] + (r[first - 1] - r[first]) * (ti[first + 1] - ti[first]) / (r[first + 1] - r[first]);
    if (last < nGridPoints)
      ti[last + 1] = ti[last] + (r[last + 1] - r[last]) * (ti[last] - ti[last - 1]) / (r[last] - r[last - 1]);
  }
  for (int k = 1; k <= n; ++k) {
    const int i = scans.HasOrder() ? scans.ByTime(k) : k;
    const int m = scans.Points(i);
    float* fit = ppScanFit ? ppScanFit[i] : nullptr;
    float* species = ppScanSpeciesSignal ? ppScanSpeciesSignal[i] : nullptr;
    if (!fit || !species) continue;
    std::fill(fit + 1, fit + m + 1, 0.0f);
    std::fill(species + 1, species + m + 1, 0.0f);
    InterpolateCurve(m, scans.Radius(i), fit, nGridPoints, pGridRadius, pTINoise);
    InterpolateCurve(m, scans.Radius(i), species, nGridPoints, pGridRadius, ppMCDKernel[i][i]);
    const float x = static_cast<float>(pMCDSolution[i]);
    for (int p = 1; p <= m; ++p) fit[p] += pRINoise[i] + x * species[p];
  }
}

EqAnalysisSettings EqAnalysisSettingsFromGlobals() {
  EqAnalysisSettings settings;
  settings.meniscus = Meniscus;
  settings.bottom = Bottom;
  settings.scans = LoadedScans();
  return settings;
}

int RunEquilibriumAnalysis() {
  if (nScans < 1) return kEqAnalysisNothing;
  // The refusals come first, on the stored state as it stands.
  if (Refused(EqAnalysisSettingsFromGlobals())) return kEqAnalysisRefused;
  // The Run's parameters are the fit vector's: unpacked into the stored state first, so that the
  // settings are read from it once.  The unpacking leaves the noise boxes as the user set them.
  CopyFitVectorToParams();
  return RunEquilibriumAnalysis(EqAnalysisSettingsFromGlobals());
}

int RunEquilibriumAnalysis(const EqAnalysisSettings& settings) {
  const bool inFit = settings.fitEvaluation;
  if (nScans < 1) return kEqAnalysisNothing;
  if (Refused(settings)) return kEqAnalysisRefused;
  // The analysis counts its scans in nMCDGridPoints; arrays of a distribution made for another
  // count (a boundary analysis or c(s) run before) would then be read over the wrong length by
  // every tool that pairs them with it, so they go with their plot.
  if (DistributionArrayPoints() != 0 && DistributionArrayPoints() != nScans) FreeContiModelArrays();
  nMCDGridPoints = nScans;
  xMCDResolution = static_cast<float>(nScans);
  FitLimitsDefaultToCell();
  if (!GridReady(settings.scans)) return kEqAnalysisNothing;
  if (!inFit) {
    if (!AllocEquilibriumAnalysis()) return kEqAnalysisNoMemory;
    CheckTimeInvariantNoise(settings);
    // A Run at other parameters is no longer the fit the report describes.
    szModelFitReport.clear();
  }
  if (!BlocksReady()) return kEqAnalysisNoMemory;
  // The fit range and one grid point beyond each end that exists.
  MakeKernels(settings.scans, ReferenceRadius(settings), std::max(1, nGridFitFirst - 1),
              std::min(nGridPoints, nGridFitLast + 1));
  MarkModelRun(ModelRunMark::EquilibriumAnalysis);
  BuildEqNormalEquations();
  for (int i = 1; i <= nScans; ++i)
    for (int k = 1; k <= nScans; ++k) ppNeqRegMatrix[i][k] = ppNeqMatrix[i][k];
  int status = kEqAnalysisOk;
  if (NNLSOf(nScans) == kNeqNnlsOk) {
    xRmsd = static_cast<float>(EqRmsdFromNormalEquations());
  } else {
    ZeroAmplitudes();
    xRmsd = kNoFit;
    status = kEqAnalysisNnlsFailed;
  }
  amplitudes.assign(pMCDSolution, pMCDSolution + nScans + 1);
  amplitudes[0] = 0;
  if (!inFit) {
    FreeEquilibriumAnalysis(settings);
    RedrawEvaluationPanes();
    RequestEvaluationRepaint();
  }
  return status;
}

int RunEquilibriumAnalysisInPlace() {
  EqAnalysisSettings settings = EqAnalysisSettingsFromGlobals();
  settings.fitEvaluation = true;
  return RunEquilibriumAnalysis(settings);
}

const std::vector<double>& EqAnalysisAmplitudes() { return amplitudes; }
const EqFitResult& LastEqFitResult() { return lastFit; }

// ---- Fit ----------------------------------------------------------------------------------------

void ShowEquilibriumFitStatus() {
  const ScanSetView scans = LoadedScans();
  char text[120];
  std::snprintf(text, sizeof text, "s%d, step #%d        ", FitRun().nFitStepCount, FitRun().nFitEvalCount);
  ShowText(70, text);
  std::snprintf(text, sizeof text, "sosq=%e             ", static_cast<double>(xRmsd));
  ShowText(90, text);
  const double T = nScans >= 1 && scans.HasHeaders() ? scans.Header(nScans).fTemperature : 20.0;
  std::snprintf(text, sizeof text, "buoyant molar mass = %.0f        ", EqComponentBuoyantMass(T));
  ShowText(110, text);
}

int GetEqFitParams(int n, float* vertex) {
  if (!pbFitParams || pbFitParams[1] != 1) return 0;
  if (n >= 1 && vertex) {
    vertex[1] = pMorD[1];
    pFitParams[1] = pMorD[1];
  }
  return 1;
}

void SetEqFitParams(const float* vertex) {
  if (!pbFitParams || pbFitParams[1] != 1) return;
  pFitParams[1] = vertex[1];
  pMorD[1] = vertex[1];
}

float EqFitObjective(float* vertex) {
  EqAnalysisSettings evaluation = EqAnalysisSettingsFromGlobals();
  evaluation.fitEvaluation = true;
  return EqFitObjective(vertex, evaluation);
}

float EqFitObjective(float* vertex, const EqAnalysisSettings& evaluation) {
  if (KeyWasPressed()) {
    FitRun().bAbortFit = 1;
    return kNoFit;
  }
  ++FitRun().nFitEvalCount;
  SetEqFitParams(vertex);
  xRmsd = kNoFit;
  RunEquilibriumAnalysis(evaluation);
  if (bStopRequest) {
    bStopRequest = 0;
    FitRun().bAbortFit = 1;
  }
  return xRmsd;
}

namespace {

// A simplex of two vertices for the one parameter, with its values.
struct EqSimplex {
  EqSimplex() : p(matrix(1, 2, 1, 1)), y(vector(1, 2)) {}
  ~EqSimplex() {
    free_matrix(p, 1, 2, 1, 1);
    free_vector(y, 1, 2);
  }
  EqSimplex(const EqSimplex&) = delete;
  EqSimplex& operator=(const EqSimplex&) = delete;
  int Best() const { return y[2] < y[1] ? 2 : 1; }
  // Every vertex but c scattered around c by 5 %, then evaluated (the last first).
  void Scatter(int c, const SimplexObjective& objective) {
    for (int k = 2; k >= 1; --k) {
      if (k == c) continue;
      p[k][1] = p[c][1] + gasdev(0.05f * p[c][1]);
      y[k] = objective(p[k]);
    }
  }
  float** p;
  float* y;
};

bool Within(float best, float now) {
  const float reference = best != 0 ? best : now;
  if (reference == 0) return true;
  return std::fabs(best - now) / std::fabs(reference) <= xFitTolerance;
}

double RmsdAt(double parameter, const EqAnalysisSettings& evaluation) {
  float vertex[2] = {0, static_cast<float>(parameter)};
  return EqFitObjective(vertex, evaluation);
}

// The simplex stops where the rmsd changes by less than its tolerance; on the flat minimum of a
// few real scans that leaves the parameter wherever the simplex happened to come from.  A golden-
// section search from the simplex's best point, bracketing the minimum first, ends at the least
// rmsd to 1e-4 of the parameter whatever the start.
double RefineMinimum(double p, double fp, const EqAnalysisSettings& evaluation) {
  const auto RmsdAt = [&evaluation](double x) { return ::RmsdAt(x, evaluation); };
  if (!(p > 0) || !(fp < kNoFit)) return p;
  constexpr double kStep = 1.25, kGolden = 0.3819660112501051;
  double a = p / kStep, b = p * kStep, fa = RmsdAt(a), fb = RmsdAt(b);
  for (int k = 0; k < 60 && !FitRun().bAbortFit && (fa < fp || fb < fp); ++k) {
    if (fa < fb) {
      b = p, fb = fp, p = a, fp = fa;
      a = p / kStep, fa = RmsdAt(a);
    } else {
      a = p, fa = fp, p = b, fp = fb;
      b = p * kStep, fb = RmsdAt(b);
    }
  }
  if (fa < fp || fb < fp) return fa < fb ? a : b;  // no minimum within a factor 1e5: the best end
  for (int k = 0; k < 200 && !FitRun().bAbortFit && b - a > 1e-4 * p; ++k) {
    const bool right = b - p > p - a;
    const double x = right ? p + kGolden * (b - p) : p - kGolden * (p - a);
    const double fx = RmsdAt(x);
    if (fx < fp) {
      (right ? a : b) = p;
      p = x, fp = fx;
    } else {
      (right ? b : a) = x;
    }
  }
  return p;
}

// The sum of squares of the scans' own points in their fit ranges against the curves of the
// solution now in the blocks (ComputeEqFitCurves), and the number of those points.  The normal
// equations sum over the common grid, whose 0.001-cm values interpolate the measured points:
// several grid values stand for one measurement and carry no noise of their own, so neither their
// count nor their smoothed residuals say how well the data determine a parameter.
struct MeasuredFit {
  double ssr = 0;
  long points = 0;
};

MeasuredFit MeasuredPointsFit(const EqAnalysisSettings& evaluation) {
  const ScanSetView& scans = evaluation.scans;
  MeasuredFit m;
  if (!scans.HasPoints() || !scans.HasSignal() || !ppScanFit || !scans.HasFitRange()) return m;
  ComputeEqFitCurves(evaluation);
  for (int i = 1; i <= nScans; ++i) {
    const float* signal = scans.Signal(i);
    const float* fit = ppScanFit[i];
    if (!signal || !fit) continue;
    for (int j = std::max(1, scans.FitFirst(i)); j <= std::min(scans.FitLast(i), scans.Points(i)); ++j) {
      const double d = static_cast<double>(signal[j]) - fit[j];
      m.ssr += d * d;
      ++m.points;
    }
  }
  return m;
}

// The measured points' fit at a parameter value: the analysis solved there (amplitudes and noise
// anew), its curves taken on the scans' radii.
MeasuredFit MeasuredFitAt(double parameter, const EqAnalysisSettings& evaluation) {
  RmsdAt(parameter, evaluation);
  return MeasuredPointsFit(evaluation);
}

// 1 sigma of the fitted parameter, on the scans' measured points: from the curvature of their
// sum of squares over the parameter (amplitudes and noise solved anew at each point), scaled by
// their residual variance, sigma^2 = 2 s^2 / SSR'', s^2 = SSR / (points - free values).  The free
// values are the parameter, an amplitude and an offset per scan, and with time-invariant noise one
// value per radius, less the offset it shares with the scans' offsets: on the measured points that
// is the mean number of points per scan (each point takes 1/scans of its own value back through
// the noise profile).  0 when the surface shows no minimum there; kNoDegreesOfFreedom when the
// points leave no degree of freedom for the residual variance.
constexpr double kNoDegreesOfFreedom = -1;

double ParameterSigma(double p, const EqAnalysisSettings& evaluation) {
  if (!(p > 0)) return 0;
  const double h = 0.02 * p;
  const MeasuredFit lo = MeasuredFitAt(p - h, evaluation), hi = MeasuredFitAt(p + h, evaluation),
                    at = MeasuredFitAt(p, evaluation);
  if (FitRun().bAbortFit) return 0;
  const double points = static_cast<double>(at.points);
  const double free = 1 + 2.0 * nScans + (blocalFitTimeIndepNoise && nScans > 0 ? points / nScans - 1 : 0);
  if (points - free < 1) return kNoDegreesOfFreedom;
  const double curvature = (lo.ssr + hi.ssr - 2 * at.ssr) / (h * h);
  if (!(curvature > 0)) return 0;
  return std::sqrt(2 * at.ssr / (points - free) / curvature);
}

// The report line of a fit: the parameter with its 1 sigma, and whether time-invariant noise was
// fitted.
std::string FitReportLine(double p, double sigma, double rmsd) {
  char text[300];
  const char* noise = blocalFitTimeIndepNoise ? "time-invariant and radially invariant noise fitted"
                                              : "radially invariant noise fitted, no time-invariant noise";
  const char* what = bFitMAndS ? "M" : "D";
  const char* unit = bFitMAndS ? "g/mol" : "*10^-7 cm^2/sec";
  if (sigma == kNoDegreesOfFreedom)
    std::snprintf(text, sizeof text,
                  "equilibrium analysis: %s = %.6g %s, no error: the scans' points in the fit range leave no "
                  "degree of freedom beyond the fitted values, rmsd %.5f, %s",
                  what, p, unit, rmsd, noise);
  else if (sigma > 0)
    std::snprintf(text, sizeof text,
                  "equilibrium analysis: %s = %.6g +/- %.2g %s (1 sigma, scaled by the residual variance), "
                  "rmsd %.5f, %s",
                  what, p, sigma, unit, rmsd, noise);
  else
    std::snprintf(text, sizeof text,
                  "equilibrium analysis: %s = %.6g %s, not determined by the data (no minimum of the rmsd "
                  "there), rmsd %.5f, %s",
                  what, p, unit, rmsd, noise);
  return text;
}

}  // namespace

int FitEquilibriumAnalysis() { return FitEquilibriumAnalysis(EqAnalysisSettingsFromGlobals()); }

int FitEquilibriumAnalysis(const EqAnalysisSettings& settings) {
  if (nScans < 1) return 1;
  if (Refused(settings)) return 1;
  // Every evaluation of the search runs on these settings: the meniscus and bottom do not float.
  EqAnalysisSettings evaluation = settings;
  evaluation.fitEvaluation = true;
  const SimplexObjective objective = [&evaluation](float* v) { return EqFitObjective(v, evaluation); };
  FitScope scope;
  if (!AllocEquilibriumAnalysis()) {
    return 1;
  }
  FitRun().nFitEvalCount = 0;
  FitRun().nSimCount = 0;
  FitRun().nFitStepCount = 1;
  ShowEquilibriumFitStatus();
  if (GetEqFitParams(0, nullptr) == 0) {
    // Nothing floats: the blocks go again, and the curves stay those of the last Run.
    FreeKernelMatrix(nKernelBlockRows);
    FreeNormalEquations(nNeqBlockRows);
    return 1;
  }
  CheckTimeInvariantNoise(settings);
  szModelFitReport.clear();
  const SimplexBestVertexDisplay keptDisplay = SetSimplexBestVertexDisplay([](float*, int, float value) {
    xRmsd = value;
    ShowEquilibriumFitStatus();
  });
  FitRun().bFitInProgress = 1;
  FitRun().bAbortFit = 0;
  EqSimplex s;
  GetEqFitParams(1, s.p[1]);
  s.p[2][1] = s.p[1][1] + gasdev(0.05f * s.p[1][1]);
  s.y[2] = objective(s.p[2]);
  s.y[1] = objective(s.p[1]);
  int counter = 0;
  NelderMead(s.p, s.y, 1, 0.005f, objective, counter);
  int c = s.Best();
  SetEqFitParams(s.p[c]);
  float best = s.p[c][1], bestValue = s.y[c];
  FlatRestarts flat;
  while (!FitRun().bAbortFit) {
    s.Scatter(c, objective);
    NelderMead(s.p, s.y, 1, 0.005f, objective, counter);
    c = s.Best();
    SetEqFitParams(s.p[c]);
    const bool converged =
        (Within(bestValue, s.y[c]) && Within(best, s.p[c][1])) || flat.StandStill(bestValue, s.y[c]);
    if (!FitRun().bAbortFit || s.y[c] <= bestValue) {
      best = s.p[c][1];
      bestValue = s.y[c];
    }
    if (converged) break;
  }
  double sigma = 0;
  if (!FitRun().bAbortFit) {
    const double refined = RefineMinimum(best, bestValue, evaluation);
    const double value = RmsdAt(refined, evaluation);
    if (value <= bestValue) {
      best = static_cast<float>(refined);
      bestValue = static_cast<float>(value);
    }
    if (!FitRun().bAbortFit) sigma = ParameterSigma(best, evaluation);
  }
  if (FitRun().bAbortFit) {
    FitRun().bAbortFit = 0;
    bStopRequest = 0;
  }
  lastFit = {best, std::max(sigma, 0.0), bestValue, blocalFitTimeIndepNoise != 0};
  szModelFitReport = FitReportLine(best, sigma, bestValue);
  // The best parameter found is set and evaluated once more, so that the curves are its own.
  float vertex[2] = {0, best};
  SetEqFitParams(vertex);
  RunEquilibriumAnalysis(evaluation);
  FreeEquilibriumAnalysis(settings);
  SetSimplexBestVertexDisplay(keptDisplay);
  scope.End();
  RedrawEvaluationPanes();
  RequestEvaluationRepaint();
  ShowEquilibriumFitStatus();
  return 0;
}
