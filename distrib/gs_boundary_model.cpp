/*
 * Turns a table of s* bins into step boundaries summed on every scan, then fits noise around that
 * fixed signal. The bin heights are computed once and go through the same step function for the
 * scan radii and, when its arrays match, for the common radial grid. A scope guard makes component
 * 1 the single included component while the noise fit runs and puts the selection back before the
 * display and the rmsd are updated.
 */
#include "distrib/gs_boundary_model.h"

#include <cmath>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "fit/evaluation_steps.h"
#include "fit/globals.h"
#include "fit/linear_amplitudes.h"
#include "fit/model_parameters.h"
#include "fit/rmsd.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

namespace {

constexpr const char* kCaption = "Make direct boundary model from g(s*)";

// The table can be modelled: two rows at least (the bin width is the first step) and s* rising.
bool TableUsable(float** table, int nColumns, int nLines) {
  if (!table || nColumns < 2 || nLines < 2) return false;
  // The negated comparison also refuses NaN entries, which a test for falling values would let
  // through.
  for (int i = 2; i <= nLines; ++i)
    if (!(table[1][i] > table[1][i - 1])) return false;
  return true;
}

// The components the noise fit of a single fixed component needs, kept for the duration of it (the
// linear fit reads the model as discrete species by its argument, DiscreteComponentLinearModel).
class OneComponentModel {
 public:
  // The old amplitude is taken in the initializer, before the body overwrites it with 1. The
  // arrays have five entries because components count from 1 to 4.
  OneComponentModel() : amplitude_(DiscreteEval().pComponentAmplitude[1]) {
    for (int c = 1; c <= nComponents && c <= 4; ++c) {
      included_[c] = pbComponentIncluded[c];
      conc_[c] = pConc[c];
      pbComponentIncluded[c] = c == 1;
    }
    pConc[1] = 1;
    DiscreteEval().pComponentAmplitude[1] = 1;
  }
  // The loop bound is read again here, so nComponents must not change while the guard lives.
  ~OneComponentModel() {
    DiscreteEval().pComponentAmplitude[1] = amplitude_;
    for (int c = 1; c <= nComponents && c <= 4; ++c) {
      pbComponentIncluded[c] = included_[c];
      pConc[c] = conc_[c];
    }
  }
  OneComponentModel(const OneComponentModel&) = delete;
  OneComponentModel& operator=(const OneComponentModel&) = delete;

 private:
  float amplitude_;
  int included_[5] = {};
  float conc_[5] = {};
};

// The noise of the current options, fitted with the steps as the fixed signal of component 1.
void FitNoise(const ScanSetView& scans) {
  const LinearModel model = DiscreteComponentLinearModel();
  // The combined case comes first, because the TI test alone would match it too.
  if (blocalFitTimeIndepNoise && blocalFitRINoise)
    LinFitTIRINoise(scans, model);
  else if (blocalFitTimeIndepNoise)
    LinFitTINoise(scans, model);
  else if (blocalAutoVaryBaseline)
    LinFitBaseline(scans);
  else
    AddBaselineToFit(scans);
}

// The table as the distribution shown: grid = s*, values = g(s*), second abscissa 1.
void ShowTableAsDistribution(float** table, int nLines) {
  ReleaseDistributionDisplay();
  if (!AllocDistributionArrays(nLines)) return;
  for (int i = 1; i <= nLines; ++i) {
    pMCDGrid[i] = table[1][i];
    pMCDValues[i] = table[2][i];
    pMCDGridAlt[i] = 1;
  }
  MakeDistributionDisplay();
  RedrawDistributionDisplay();
}

}  // namespace

void AddGsStarSteps(const float* s, const float* a, int n, float w2t, const float* r, float* out, int from,
                    int to) {
  for (int i = 1; i <= n; ++i) {
    // Also skips NaN heights.
    if (!(a[i] > 0)) continue;
    // With w2t = 1e11 and s = 10, x is 0.1: the boundary sits at 1.105 times Meniscus and the
    // height shrinks by e^-0.2 to 0.819 of its value.
    const float x = w2t * s[i] * 1e-13f;
    const float rb = Meniscus * std::exp(x);
    const float h = a[i] * std::exp(-2 * x);
    // Every radius at or beyond the boundary gets the full height. The steps are added to what out
    // holds, so the caller has to zero it first.
    for (int k = from; k <= to; ++k)
      if (r[k] >= rb) out[k] += h;
  }
}

int MakeBoundaryModelFromGsStar(float** table, int nColumns, int nLines) {
  const ScanSetView scans = LoadedScans();
  if (nScans <= 0 || !ppScanFit || !scans.HasHeaders() || !pbComponentIncluded || !pConc) return 1;
  if (Meniscus == 0 || Bottom == 0) {
    EvaluationMessage("", "set Meniscus and Bottom first");
    return 1;
  }
  if (!TableUsable(table, nColumns, nLines)) {
    EvaluationMessage(kCaption,
                      "the g(s*) table needs at least two rows with increasing s* (column 1) and g(s*) "
                      "(column 2); nothing was modelled");
    return 1;
  }
  // Must precede the loop over the scans, which takes its ranges from FitFirst and FitLast.
  FitLimitsDefaultToCell();
  CopyFitVectorToParams();

  const int n = nLines;
  // The first step serves as the width of every bin: s* of 1.0 and 1.1 with g = 2 gives a height
  // of 0.2.
  const float ds = table[1][2] - table[1][1];
  std::vector<float> amplitude(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) amplitude[i] = ds * table[2][i];

  {
    OneComponentModel model;
    EnsureComponentGridRows();
    float** grid = ppComponentGridSignal[1];
    // The grid rows are filled only if their dimensions match the loaded scans and the current
    // grid; otherwise only the scans' own radii receive the model.
    const bool onGrid = grid && nNoiseWorkScans == nScans && nNoiseWorkPoints == nGridPoints && pGridRadius;
    if (onGrid) ZeroGridRows(1);
    for (int s = 1; s <= nScans; ++s) {
      float* fit = ppScanFit[s];
      for (int p = 1; p <= scans.Points(s); ++p) fit[p] = 0;
      const float w2t = static_cast<float>(scans.W2t(s));
      if (onGrid)
        AddGsStarSteps(table[1], amplitude.data(), n, w2t, pGridRadius, grid[s], nGridFitFirst, nGridFitLast);
      AddGsStarSteps(table[1], amplitude.data(), n, w2t, scans.Radius(s), fit, scans.FitFirst(s),
                     scans.FitLast(s));
    }
    // Needs the steps of all scans in place and the guard still alive, hence its position at the
    // end of the block.
    FitNoise(scans);
  }
  if (bLsGStar && GetDistributionDisplay().exists && GetDistributionDisplay().exists())
    ShowTableAsDistribution(table, n);
  CalculateRmsd();
  return 0;
}
