#include "fit/linear_amplitudes.h"

#include <vector>

#include "fit/globals.h"
#include "fit/model_mapping.h"
#include "lamm/model_properties.h"
#include "lammsystems/globals.h"
#include "numerics/cholesky.h"
#include "numerics/interpolation.h"
#include "numerics/nnls.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"

namespace {

// How data and signals are centred before the amplitude sums: not at all (the held baseline is
// subtracted from the data instead), by their overall means (baseline solved), over scans at each
// grid point (TI noise), over the fit range within each scan (RI noise), or both.
enum class Centring { Baseline, Global, OverScans, PerScan, Both };

// Means in double precision, 1-based, grown to the set's size once and then reused.  Signal means
// are those of the unit signals (the component's grid signal times factor[i]).
struct Work {
  std::vector<double> scanMeanY;     // [s]: mean of y over K
  std::vector<double> scanMeanG[5];  // [i][s]
  std::vector<double> gridMeanY;     // [k]: mean of y over the scans, every grid point
  std::vector<double> gridMeanG[5];  // [i][k]
  double meanY = 0;                  // over all N values (Global), or of scanMeanY (Both)
  double meanG[5] = {};
  double factor[5] = {};  // unit-signal factor of list entry i (0 for an amplitude of 0)
  double A[5][5] = {};    // normal equations, upper triangle used
  double b[5] = {};
  double x[5] = {};  // the amplitudes of list entry i
};

Work& W() {
  static Work work;
  return work;
}

NnlsWorkspace& Nnls() {
  static NnlsWorkspace work(4);
  return work;
}

void Grow(std::vector<double>& v, int n) {
  if (static_cast<int>(v.size()) < n + 1) v.resize(static_cast<std::size_t>(n) + 1);
}

// The grid, its mean and noise vectors and the scans' rows exist.
bool GridReady(const ScanSetView& scans) {
  return scans.Count() >= 1 && nGridPoints >= 1 && ppGridSignal && pGridRadius && pGridMeanOverScans &&
         pScanMeanOverGrid && pTINoise && pRINoise && ppScanFit && scans.HasRadius() && scans.HasPoints();
}

// The fit range of the grid, and its length (0: empty).
int FitFirst() { return nGridFitFirst < 1 ? 1 : nGridFitFirst; }
int FitLast() { return nGridFitLast > nGridPoints ? nGridPoints : nGridFitLast; }
int FitCount() { return FitLast() >= FitFirst() ? FitLast() - FitFirst() + 1 : 0; }

bool InteractingSingleTerm() { return SelectedModelHas(ModelProperty::FittedAsOneTerm); }
bool DiscreteFamily(const LinearModel& model) { return model.discrete && !model.singleTerm; }

bool Included(int c) {
  for (int i = 1; i <= LinearWork().nLinComponents; ++i)
    if (LinearWork().pnLinComponents[i] == c) return true;
  return pbComponentIncluded && c <= nComponents && pbComponentIncluded[c];
}

// Component c's grid row of scan s, or null when it has none.
const float* Signal(int c, int s) { return ppComponentGridSignal[c] ? ppComponentGridSignal[c][s] : nullptr; }

// The unit-signal factors of the listed components: 1/amplitude for discrete species (0 for an
// amplitude of 0), 1 for the single-term models, whose signals stay as they are.
void UnitFactors(const LinearModel& model) {
  Work& w = W();
  const bool discrete = DiscreteFamily(model);
  for (int i = 1; i <= LinearWork().nLinComponents; ++i) {
    const float a = DiscreteEval().pComponentAmplitude[LinearWork().pnLinComponents[i]];
    w.factor[i] = !discrete ? 1.0 : (a != 0 ? 1.0 / a : 0.0);
  }
}

// ---- Means --------------------------------------------------------------------------------------

void ScanMeans() {
  Work& w = W();
  const int S = nScans, n = LinearWork().nLinComponents, first = FitFirst(), last = FitLast(),
            count = FitCount();
  Grow(w.scanMeanY, S);
  for (int i = 1; i <= n; ++i) Grow(w.scanMeanG[i], S);
  for (int s = 1; s <= S; ++s) {
    double sum = 0;
    const float* y = ppGridSignal[s];
    for (int k = first; k <= last; ++k) sum += y[k];
    w.scanMeanY[s] = count > 0 ? sum / count : 0.0;
    for (int i = 1; i <= n; ++i) {
      const float* g = Signal(LinearWork().pnLinComponents[i], s);
      double gs = 0;
      if (g)
        for (int k = first; k <= last; ++k) gs += g[k];
      w.scanMeanG[i][s] = count > 0 ? w.factor[i] * gs / count : 0.0;
    }
  }
}

void GridMeans() {
  Work& w = W();
  const int S = nScans, G = nGridPoints, n = LinearWork().nLinComponents;
  Grow(w.gridMeanY, G);
  for (int i = 1; i <= n; ++i) Grow(w.gridMeanG[i], G);
  for (int k = 1; k <= G; ++k) w.gridMeanY[k] = 0;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= G; ++k) w.gridMeanG[i][k] = 0;
  for (int s = 1; s <= S; ++s) {
    const float* y = ppGridSignal[s];
    double* my = w.gridMeanY.data();
    for (int k = 1; k <= G; ++k) my[k] += y[k];
    for (int i = 1; i <= n; ++i) {
      const float* g = Signal(LinearWork().pnLinComponents[i], s);
      if (!g) continue;
      double* mg = w.gridMeanG[i].data();
      for (int k = 1; k <= G; ++k) mg[k] += g[k];
    }
  }
  for (int k = 1; k <= G; ++k) w.gridMeanY[k] /= S;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= G; ++k) w.gridMeanG[i][k] *= w.factor[i] / S;
}

// The overall means over the N values of the fit range (from the grid means), or with both
// centrings the means of the per-scan means over the scans.
void OverallMeans(Centring mode) {
  Work& w = W();
  const int n = LinearWork().nLinComponents;
  if (mode == Centring::Global) {
    const int first = FitFirst(), last = FitLast(), count = FitCount();
    double y = 0, g[5] = {};
    for (int k = first; k <= last; ++k) {
      y += w.gridMeanY[k];
      for (int i = 1; i <= n; ++i) g[i] += w.gridMeanG[i][k];
    }
    w.meanY = count > 0 ? y / count : 0.0;
    for (int i = 1; i <= n; ++i) w.meanG[i] = count > 0 ? g[i] / count : 0.0;
  } else if (mode == Centring::Both) {
    double y = 0, g[5] = {};
    for (int s = 1; s <= nScans; ++s) {
      y += w.scanMeanY[s];
      for (int i = 1; i <= n; ++i) g[i] += w.scanMeanG[i][s];
    }
    w.meanY = y / nScans;
    for (int i = 1; i <= n; ++i) w.meanG[i] = g[i] / nScans;
  }
}

// The means the centring needs, and the shared arrays that describe them for the raw-data tools
// and the reports: grid means of the data, per-scan means, component means.
void Means(Centring mode, const LinearModel& model) {
  Work& w = W();
  UnitFactors(model);
  if (mode == Centring::PerScan || mode == Centring::Both) ScanMeans();
  GridMeans();
  OverallMeans(mode);

  const int S = nScans, G = nGridPoints, count = FitCount();
  for (int k = 1; k <= G; ++k) pGridMeanOverScans[k] = static_cast<float>(w.gridMeanY[k]);
  double sum = 0;
  for (int k = FitFirst(); k <= FitLast(); ++k) sum += pGridMeanOverScans[k];
  xGridSignalSum = static_cast<float>(S * sum);
  xNGridValues = static_cast<float>(S) * static_cast<float>(count);
  const double N = static_cast<double>(S) * count;
  for (int i = 1; i <= LinearWork().nLinComponents; ++i) {
    const int c = LinearWork().pnLinComponents[i];
    double total = 0;
    for (int k = FitFirst(); k <= FitLast(); ++k) total += w.gridMeanG[i][k];
    LinearWork().pLinCompMean[c] = N > 0 ? static_cast<float>(total * S / N) : 0.0f;
  }
  if (mode == Centring::PerScan || mode == Centring::Both) {
    for (int s = 1; s <= S; ++s) pScanMeanOverGrid[s] = static_cast<float>(w.scanMeanY[s]);
    for (int i = 1; i <= LinearWork().nLinComponents; ++i) {
      float* work = pComponentScanWork[LinearWork().pnLinComponents[i]];
      if (work)
        for (int s = 1; s <= S; ++s) work[s] = static_cast<float>(w.scanMeanG[i][s]);
    }
  }
  if (mode == Centring::OverScans || mode == Centring::Both) {
    const double shift = mode == Centring::Both ? 1.0 : 0.0;
    for (int i = 1; i <= LinearWork().nLinComponents; ++i) {
      float* work = pComponentGridWork[LinearWork().pnLinComponents[i]];
      if (work)
        for (int k = 1; k <= G; ++k) work[k] = static_cast<float>(w.gridMeanG[i][k] - shift * w.meanG[i]);
    }
  }
}

// ---- Normal equations and their solution ----------------------------------------------------------

// A_ij = sum over s, k in K of g'_i g'_j and b_i = sum of y' g'_i, with the centred values
// y' = y - cy(s, k) and g'_i = factor_i g_i - cg_i(s, k) of the mode.
void NormalEquations(Centring mode) {
  Work& w = W();
  const int n = LinearWork().nLinComponents, first = FitFirst(), last = FitLast();
  for (int i = 1; i <= n; ++i) {
    w.b[i] = 0;
    for (int j = 1; j <= n; ++j) w.A[i][j] = 0;
  }
  double g[5];
  const float* rows[5];
  for (int s = 1; s <= nScans; ++s) {
    const float* y = ppGridSignal[s];
    for (int i = 1; i <= n; ++i) rows[i] = Signal(LinearWork().pnLinComponents[i], s);
    for (int k = first; k <= last; ++k) {
      double cy = 0;
      switch (mode) {
        case Centring::Baseline:
          cy = xBaseline;
          break;
        case Centring::Global:
          cy = w.meanY;
          break;
        case Centring::OverScans:
          cy = w.gridMeanY[k];
          break;
        case Centring::PerScan:
          cy = w.scanMeanY[s];
          break;
        case Centring::Both:
          cy = w.scanMeanY[s] + w.gridMeanY[k] - w.meanY;
          break;
      }
      const double yc = y[k] - cy;
      for (int i = 1; i <= n; ++i) {
        double cg = 0;
        switch (mode) {
          case Centring::Baseline:
            break;
          case Centring::Global:
            cg = w.meanG[i];
            break;
          case Centring::OverScans:
            cg = w.gridMeanG[i][k];
            break;
          case Centring::PerScan:
            cg = w.scanMeanG[i][s];
            break;
          case Centring::Both:
            cg = w.scanMeanG[i][s] + w.gridMeanG[i][k] - w.meanG[i];
            break;
        }
        g[i] = (rows[i] ? w.factor[i] * rows[i][k] : 0.0) - cg;
      }
      for (int i = 1; i <= n; ++i) {
        w.b[i] += yc * g[i];
        for (int j = i; j <= n; ++j) w.A[i][j] += g[i] * g[j];
      }
    }
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j < i; ++j) w.A[i][j] = w.A[j][i];
}

// The non-negative solution of the normal equations.  SolveNNLS finds which amplitudes are
// positive; their values are then taken from the double-precision sums (a Cholesky solution of the
// positive set), which the float solver can only approximate.  An indefinite system keeps
// SolveNNLS's unconstrained answer.
void SolveAmplitudes() {
  Work& w = W();
  const int n = LinearWork().nLinComponents;
  for (int i = 1; i <= n; ++i) {
    LinearWork().pLinRightSide[i] = static_cast<float>(w.b[i]);
    for (int j = 1; j <= n; ++j) LinearWork().ppLinNormalMatrix[i][j] = static_cast<float>(w.A[i][j]);
  }
  const int status = SolveNNLS(LinearWork().ppLinNormalMatrix, LinearWork().pLinRightSide, n, true, Nnls());
  for (int i = 1; i <= n; ++i) w.x[i] = LinearWork().pLinRightSide[i];
  if (status != kNnlsOk) return;

  int positive[5], k = 0;
  for (int i = 1; i <= n; ++i)
    if (w.x[i] > 0) positive[++k] = i;
  if (k == 0) return;
  double M[5][5], p[5], rhs[5], x[5];
  double* rows[5] = {nullptr, M[1], M[2], M[3], M[4]};
  for (int r = 1; r <= k; ++r) {
    rhs[r] = w.b[positive[r]];
    for (int c = 1; c <= k; ++c) M[r][c] = w.A[positive[r]][positive[c]];
  }
  if (!dcholdc(rows, k, p)) return;
  dcholsl(rows, k, p, rhs, x);
  for (int r = 1; r <= k; ++r)
    if (!(x[r] > 0)) return;
  for (int i = 1; i <= n; ++i) w.x[i] = 0;
  for (int r = 1; r <= k; ++r) w.x[positive[r]] = x[r];
  for (int i = 1; i <= n; ++i) LinearWork().pLinRightSide[i] = static_cast<float>(w.x[i]);
}

void SetAmplitudes(double value) {
  for (int i = 1; i <= LinearWork().nLinComponents; ++i) {
    W().x[i] = value;
    LinearWork().pLinRightSide[i] = static_cast<float>(value);
  }
}

void HeldAmplitudes() {
  for (int i = 1; i <= LinearWork().nLinComponents; ++i) {
    W().x[i] = DiscreteEval().pComponentAmplitude[LinearWork().pnLinComponents[i]];
    LinearWork().pLinRightSide[i] = static_cast<float>(W().x[i]);
  }
}

// pConc and fit-vector entries 9-12 of the listed components.
void StoreAmplitudes() {
  for (int i = 1; i <= LinearWork().nLinComponents; ++i) {
    const int c = LinearWork().pnLinComponents[i];
    const float x = static_cast<float>(W().x[i]);
    if (pConc) pConc[c] = x;
    if (pFitParams) pFitParams[8 + c] = x;
  }
}

// The grid signals of the listed components become amplitude times unit signal, and the
// amplitudes the components' loading signals (discrete species only).
void ScaleComponentSignals(const LinearModel& model) {
  if (!DiscreteFamily(model)) return;
  Work& w = W();
  for (int i = 1; i <= LinearWork().nLinComponents; ++i) {
    const int c = LinearWork().pnLinComponents[i];
    DiscreteEval().pComponentAmplitude[c] = static_cast<float>(w.x[i]);
    if (!ppComponentGridSignal[c]) continue;
    const double factor = w.factor[i] * w.x[i];
    if (factor == 1.0) continue;
    const float f = static_cast<float>(factor);
    for (int s = 1; s <= nScans; ++s) {
      float* g = ppComponentGridSignal[c][s];
      if (!g) continue;
      if (factor == 0.0) {
        for (int k = 1; k <= nGridPoints; ++k) g[k] = 0;
      } else {
        for (int k = 1; k <= nGridPoints; ++k) g[k] *= f;
      }
    }
  }
}

// TI noise from the grid means and the amplitudes of the unit signals: ybar_k - sum x_i gbar_ik,
// less the overall means with both centrings (it then has zero mean over K).
void TINoiseFromAmplitudes(Centring mode) {
  Work& w = W();
  const double shift = mode == Centring::Both ? 1.0 : 0.0;
  for (int k = 1; k <= nGridPoints; ++k) {
    double t = w.gridMeanY[k] - shift * w.meanY;
    for (int i = 1; i <= LinearWork().nLinComponents; ++i)
      t -= w.x[i] * (w.gridMeanG[i][k] - shift * w.meanG[i]);
    pTINoise[k] = static_cast<float>(t);
  }
}

void ZeroTINoise() {
  for (int k = 1; k <= nGridPoints; ++k) pTINoise[k] = 0;
}
void ZeroRINoise() {
  for (int s = 1; s <= nScans; ++s) pRINoise[s] = 0;
}

void SetBaseline(float value) {
  xBaseline = value;
  if (pFitParams) pFitParams[15] = value;
}

void AddRINoiseToFit(const ScanSetView& scans) {
  for (int s = 1; s <= scans.Count(); ++s) {
    float* fit = ppScanFit[s];
    for (int p = 1; p <= scans.Points(s); ++p) fit[p] += pRINoise[s];
  }
}

// The steps every amplitude routine begins with.
bool Begin(const ScanSetView& scans, Centring mode, const LinearModel& model) {
  if (!GridReady(scans)) return false;
  ListIncludedComponents(model);
  Means(mode, model);
  return true;
}

// The amplitude routines without noise: the amplitudes with the held baseline subtracted
// (Baseline) or of the problem centred by its overall means (Global), and the fit rows of the
// components alone.
bool AmplitudesWithoutNoise(const ScanSetView& scans, Centring mode, const LinearModel& model) {
  if (!Begin(scans, mode, model)) return false;
  NormalEquations(mode);
  SolveAmplitudes();
  ScaleComponentSignals(model);
  StoreAmplitudes();
  ConcentrationsToTotalAndFractions(model);
  ZeroTINoise();
  ZeroRINoise();
  AssembleFitFromComponents(scans);
  return true;
}

// The amplitudes of the centred problem, or, after a species without sedimentation and diffusion
// (which the noise can take up), the fixed value.
void SolveOrFix(Centring mode, double fixed) {
  if (DiscreteEval().bConstantSpecies) {
    SetAmplitudes(fixed);
    return;
  }
  NormalEquations(mode);
  SolveAmplitudes();
}

// The closing steps of the RI routines: the signals scaled, the RI noise of the residuals, the
// totals when amplitudes were solved, no baseline, the fit rows with their RI noise.
void FinishWithRINoise(const ScanSetView& scans, bool totals, const LinearModel& model) {
  ScaleComponentSignals(model);
  RINoiseFromResiduals(scans);
  if (totals) ConcentrationsToTotalAndFractions(model);
  SetBaseline(0);
  AssembleFitFromComponents(scans);
  AddRINoiseToFit(scans);
}

}  // namespace

// ---- Supporting routines --------------------------------------------------------------------------

LinearModel LinearModelFromFlags() {
  LinearModel model;
  model.singleTerm = InteractingSingleTerm() || ContinuousModelSelected();
  model.discrete = bDiscreteSpecies != 0;
  return model;
}

LinearModel DiscreteComponentLinearModel() {
  LinearModel model;
  model.singleTerm = InteractingSingleTerm();
  model.discrete = true;
  return model;
}

void ListIncludedComponents() { ListIncludedComponents(LinearModelFromFlags()); }

void ListIncludedComponents(const LinearModel& model) {
  if (model.singleTerm) {
    LinearWork().nLinComponents = 1;
    LinearWork().pnLinComponents[1] = 1;
  } else if (model.discrete && pbComponentIncluded) {
    LinearWork().nLinComponents = 0;
    for (int c = 1; c <= nComponents && c <= 4; ++c)
      if (pbComponentIncluded[c]) LinearWork().pnLinComponents[++LinearWork().nLinComponents] = c;
  }
}

void ConcentrationsToTotalAndFractions() { ConcentrationsToTotalAndFractions(LinearModelFromFlags()); }

void ConcentrationsToTotalAndFractions(const LinearModel& model) {
  if (!DiscreteFamily(model) || !pConc || !pbComponentIncluded) return;
  int last = nComponents;
  if (bBufferSedCorrection) {
    last = nComponents - 1;
    xBufSignal = pConc[nComponents];
    if (pFitParams) pFitParams[8 + nComponents] = pConc[nComponents];
  }
  int first = 0;
  double total = 0;
  for (int c = 1; c <= last; ++c) {
    if (!pbComponentIncluded[c]) continue;
    if (first == 0) first = c;
    total += pConc[c];
  }
  if (first == 0) return;
  for (int c = first + 1; c <= last; ++c)
    if (pbComponentIncluded[c]) pConc[c] = total == 0 ? 0.0f : static_cast<float>(pConc[c] / total);
  pConc[first] = static_cast<float>(total);
  if (pFitParams)
    for (int c = first; c <= last; ++c)
      if (pbComponentIncluded[c]) pFitParams[8 + c] = pConc[c];
}

void AverageScansOnGrid(const ScanSetView& scans) {
  if (!GridReady(scans) || !pGridMeanOverScans) return;
  const int S = nScans, G = nGridPoints;
  Work& w = W();
  Grow(w.gridMeanY, G);
  for (int k = 1; k <= G; ++k) w.gridMeanY[k] = 0;
  for (int s = 1; s <= S; ++s)
    for (int k = 1; k <= G; ++k) w.gridMeanY[k] += ppGridSignal[s][k];
  double sum = 0;
  for (int k = 1; k <= G; ++k) pGridMeanOverScans[k] = static_cast<float>(w.gridMeanY[k] / S);
  for (int k = FitFirst(); k <= FitLast(); ++k) sum += pGridMeanOverScans[k];
  xGridSignalSum = static_cast<float>(S * sum);
  xNGridValues = static_cast<float>(S) * static_cast<float>(FitCount());
}

void AssembleFitFromComponents(const ScanSetView& scans) {
  if (!GridReady(scans)) return;
  for (int pos = 1; pos <= scans.Count(); ++pos) {
    const int s = scans.HasOrder() ? scans.ByTime(pos) : pos;
    float* fit = ppScanFit[s];
    const int m = scans.Points(s);
    for (int p = 1; p <= m; ++p) fit[p] = 0;
    InterpolateCurve(m, scans.Radius(s), fit, nGridPoints, pGridRadius, pTINoise);
    float* species = ppScanSpeciesSignal ? ppScanSpeciesSignal[s] : nullptr;
    if (!species) continue;
    for (int c = 1; c <= 4; ++c) {
      const float* g = Included(c) ? Signal(c, s) : nullptr;
      if (!g) continue;
      for (int p = 1; p <= m; ++p) species[p] = 0;
      InterpolateCurve(m, scans.Radius(s), species, nGridPoints, pGridRadius, g);
      for (int p = 1; p <= m; ++p) fit[p] += species[p];
    }
  }
}

void RINoiseFromResiduals(const ScanSetView& scans) {
  if (!GridReady(scans)) return;
  const int first = FitFirst(), last = FitLast(), count = FitCount();
  for (int s = 1; s <= nScans; ++s) {
    double sum = 0;
    const float* y = ppGridSignal[s];
    for (int k = first; k <= last; ++k) sum += y[k];
    for (int c = 1; c <= 4; ++c) {
      const float* g = Included(c) ? Signal(c, s) : nullptr;
      if (g)
        for (int k = first; k <= last; ++k) sum -= g[k];
    }
    pRINoise[s] = count > 0 ? static_cast<float>(sum / count) : 0.0f;
  }
}

float MeanResidual(const ScanSetView& scans) {
  if (scans.Count() < 1 || !scans.HasSignal() || !ppScanFit || !scans.HasFitRange()) return 0;
  double sum = 0;
  long count = 0;
  for (int s = 1; s <= scans.Count(); ++s) {
    const int first = scans.FitFirst(s) < 1 ? 1 : scans.FitFirst(s);
    const int last = scans.FitLast(s) > scans.Points(s) ? scans.Points(s) : scans.FitLast(s);
    for (int p = first; p <= last; ++p) {
      sum += static_cast<double>(scans.Signal(s)[p]) - ppScanFit[s][p];
      ++count;
    }
  }
  return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

void AddBaselineToFit(const ScanSetView& scans) {
  if (scans.Count() < 1 || !ppScanFit) return;
  for (int pos = DiscreteEval().nFirstSimulatedScan < 1 ? 1 : DiscreteEval().nFirstSimulatedScan;
       pos <= scans.Count(); ++pos) {
    const int s = scans.HasOrder() ? scans.ByTime(pos) : pos;
    for (int p = 1; p <= scans.Points(s); ++p) ppScanFit[s][p] += xBaseline;
  }
}

// ---- The routines ---------------------------------------------------------------------------------

void LinFitAmplitudes(const ScanSetView& scans) { LinFitAmplitudes(scans, LinearModelFromFlags()); }
void LinFitAmplitudesBaseline(const ScanSetView& scans) {
  LinFitAmplitudesBaseline(scans, LinearModelFromFlags());
}
void LinFitTINoise(const ScanSetView& scans) { LinFitTINoise(scans, LinearModelFromFlags()); }
void LinFitAmplitudesTINoise(const ScanSetView& scans) {
  LinFitAmplitudesTINoise(scans, LinearModelFromFlags());
}
void LinFitRINoise(const ScanSetView& scans) { LinFitRINoise(scans, LinearModelFromFlags()); }
void LinFitAmplitudesRINoise(const ScanSetView& scans) {
  LinFitAmplitudesRINoise(scans, LinearModelFromFlags());
}
void LinFitTIRINoise(const ScanSetView& scans) { LinFitTIRINoise(scans, LinearModelFromFlags()); }
void LinFitAmplitudesTIRINoise(const ScanSetView& scans) {
  LinFitAmplitudesTIRINoise(scans, LinearModelFromFlags());
}

void LinFitAmplitudes(const ScanSetView& scans, const LinearModel& model) {
  if (AmplitudesWithoutNoise(scans, Centring::Baseline, model)) AddBaselineToFit(scans);
}

void LinFitAmplitudesBaseline(const ScanSetView& scans, const LinearModel& model) {
  if (!AmplitudesWithoutNoise(scans, Centring::Global, model)) return;
  SetBaseline(MeanResidual(scans));
  AddBaselineToFit(scans);
}

void LinFitBaseline(const ScanSetView& scans) {
  if (GridReady(scans)) {
    ZeroTINoise();
    ZeroRINoise();
  }
  SetBaseline(MeanResidual(scans));
  AddBaselineToFit(scans);
}

void LinFitTINoise(const ScanSetView& scans, const LinearModel& model) {
  if (!GridReady(scans)) return;
  ListIncludedComponents(model);
  const int S = nScans;
  for (int k = 1; k <= nGridPoints; ++k) {
    double sum = 0;
    for (int c = 1; c <= 4; ++c) {
      if (!Included(c)) continue;
      for (int s = 1; s <= S; ++s) {
        const float* g = Signal(c, s);
        if (g) sum += g[k];
      }
    }
    pTINoise[k] = static_cast<float>(pGridMeanOverScans[k] - sum / S);
  }
  ZeroRINoise();
  AssembleFitFromComponents(scans);
  SetBaseline(0);
}

void LinFitAmplitudesTINoise(const ScanSetView& scans, const LinearModel& model) {
  if (!Begin(scans, Centring::OverScans, model)) return;
  SolveOrFix(Centring::OverScans, 0);
  StoreAmplitudes();
  ConcentrationsToTotalAndFractions(model);
  TINoiseFromAmplitudes(Centring::OverScans);
  ScaleComponentSignals(model);
  ZeroRINoise();
  SetBaseline(0);
  AssembleFitFromComponents(scans);
}

void LinFitAmplitudesRINoise(const ScanSetView& scans, const LinearModel& model) {
  if (!Begin(scans, Centring::PerScan, model)) return;
  SolveOrFix(Centring::PerScan, 0);
  StoreAmplitudes();
  ZeroTINoise();
  FinishWithRINoise(scans, true, model);
}

void LinFitAmplitudesTIRINoise(const ScanSetView& scans, const LinearModel& model) {
  if (!Begin(scans, Centring::Both, model)) return;
  SolveOrFix(Centring::Both, 1);
  StoreAmplitudes();
  TINoiseFromAmplitudes(Centring::Both);
  FinishWithRINoise(scans, true, model);
}

void LinFitTIRINoise(const ScanSetView& scans, const LinearModel& model) {
  if (!Begin(scans, Centring::Both, model)) return;
  HeldAmplitudes();
  TINoiseFromAmplitudes(Centring::Both);
  FinishWithRINoise(scans, false, model);
}

void LinFitRINoise(const ScanSetView& scans, const LinearModel& model) {
  if (!Begin(scans, Centring::PerScan, model)) return;
  HeldAmplitudes();
  ZeroTINoise();
  FinishWithRINoise(scans, false, model);
}

void SolveLinearParameters(const ScanSetView& scans) {
  const bool ti = blocalFitTimeIndepNoise, ri = blocalFitRINoise, nnls = bConcentrationsByNNLS,
             baseline = blocalAutoVaryBaseline;
  if (ti) {
    if (nnls)
      ri ? LinFitAmplitudesTIRINoise(scans) : LinFitAmplitudesTINoise(scans);
    else
      ri ? LinFitTIRINoise(scans) : LinFitTINoise(scans);
  } else if (baseline) {
    if (nnls)
      ri ? LinFitAmplitudesRINoise(scans) : LinFitAmplitudesBaseline(scans);
    else
      ri ? LinFitRINoise(scans) : LinFitBaseline(scans);
  } else {
    nnls ? LinFitAmplitudes(scans) : AddBaselineToFit(scans);
  }
}
