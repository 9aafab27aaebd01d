#include "distrib/conti_results.h"

#include <cmath>
#include <vector>

#include "distrib/conti_run.h"
#include "distrib/distribution_display.h"
#include "distrib/fitted_curves.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "distrib/model_families.h"
#include "distrib/neq_export.h"
#include "fit/evaluation_hooks.h"
#include "fit/globals.h"
#include "fit/nonlinear_detection.h"
#include "numerics/mofs_table.h"
#include "numerics/rods.h"
#include "platform/core/computation_state.h"
#include "platform/core/debug_log.h"
#include "platform/core/preference_files.h"
#include "scandata/globals.h"

namespace {

// Amplitudes of points first..n of values to densities over x (1-based): the end points by half
// their own step, the others by half the distance of their neighbours.
void ToDensity(float* values, const float* x, int first, int n, bool absolute) {
  auto width = [absolute](double d) { return absolute ? std::fabs(d) : d; };
  if (n - first < 1) return;  // a single point has no cell
  const double firstStep = width(static_cast<double>(x[first + 1]) - x[first]);
  const double lastStep = width(static_cast<double>(x[n]) - x[n - 1]);
  // The interior points read the original neighbours' abscissae only: the order does not matter.
  values[first] = static_cast<float>(values[first] * 2 / firstStep);
  for (int i = first + 1; i <= n - 1; ++i)
    values[i] = static_cast<float>(values[i] / (width(static_cast<double>(x[i + 1]) - x[i - 1]) * 0.5));
  values[n] = static_cast<float>(values[n] * 2 / lastStep);
}

// The light-scattering abscissa: log10 Rh (m) or log10 D (cm^2/s), on the linear scale in nm or
// 10^-7 cm^2/s when the densities are per linear unit.
std::vector<float> LightScatteringAbscissa(int n) {
  const bool byD = bDLSID != 0;
  const float* grid = byD ? pMCDGridAlt : pMCDGrid;
  std::vector<float> x(static_cast<std::size_t>(n) + 1, 0.0f);
  for (int i = 1; i <= n; ++i)
    x[i] = bDLSIntegrateLinear ? static_cast<float>(std::pow(10.0, grid[i] + (byD ? 7.0 : 9.0))) : grid[i];
  return x;
}

void ConvertOne(float* values, int n) {
  if (IsLightScatteringModel()) {
    const std::vector<float> x = LightScatteringAbscissa(n);
    ToDensity(values, x.data(), 1, n, true);
  } else if (IsMolarMassFamily()) {
    ToDensity(values, pMCDGridAlt, 1, n, false);
  } else if (IsDiscretePointFamily()) {
    ToDensity(values, pMCDGrid, 2, n, true);  // point 1 is the discrete species: its amplitude
  } else {
    ToDensity(values, pMCDGrid, 1, n, true);
  }
}

}  // namespace

void ConvertAmplitudesToDensity() {
  const int n = nMCDGridPoints;
  if (n < 2 || !pMCDValues || !pMCDGrid || !pMCDGridAlt) return;
  const bool both = bRegShowBoth && pMCDValues2;
  if (bLsGStar) {
    const double sMax = MaxObservableS();
    for (int i = 1; i <= n; ++i)
      if (pMCDGrid[i] > sMax) {
        pMCDValues[i] = 0;
        if (pMCDValues2) pMCDValues2[i] = 0;
      }
  }
  ConvertOne(pMCDValues, n);
  if (both) ConvertOne(pMCDValues2, n);
}

void CopySolutionToValues() {
  const int n = nMCDGridPoints;
  if (!pMCDSolution || !pMCDValues) return;
  if (IsTwoDimensionalModel()) {
    if (!pMCD2DValues) return;
    for (int i = 1; i <= nMCDsResolution2D; ++i) pMCD2DValues[i] = static_cast<float>(pMCDSolution[i]);
    for (int k = 1; k <= n; ++k) {
      double sum = 0;
      for (int j = 1; j <= nFf0Grid; ++j) sum += pMCD2DValues[k + (j - 1) * n];
      pMCDValues[k] = static_cast<float>(sum);
    }
  } else {
    for (int j = 1; j <= n; ++j) {
      pMCDValues[j] = static_cast<float>(pMCDSolution[j]);
      if (pMCDValues2 && pMCDSolution2) pMCDValues2[j] = static_cast<float>(pMCDSolution2[j]);
    }
  }
}

void FinishContiRun() { FinishContiRun(NeqSettingsFromGlobals(), LoadedScans()); }

void FinishContiRun(const NeqSettings& noise, const ScanSetView& scans) {
  const int n = nMCDGridPoints;
  const bool twoD = IsTwoDimensionalModel();
  CalculateppAFit(noise, scans);
  RefreshNonlinearDetection(xNonlinearPower, xNonlinearBaseline, bShowTransformed != 0);
  CopySolutionToValues();
  if (bExportMatrices) ExportSolution();
  ConvertAmplitudesToDensity();
  if (twoD) {
    bMCDKernelRecalc = 0;
  } else {
    FreeKernelMatrix(nKernelBlockRows);
    FreeNormalEquations(nNeqBlockRows);
  }
  bFitAvailable = 1;
  RedrawDistributionDisplay();
  if (bComputing) RequestEvaluationRepaint();
  if (bCsWithMsTable) FreeMofSTable();
  if (bCsWormlikeChain) WriteWormChainMofS(pMCDGrid, pMCDGridAlt, n);
}
