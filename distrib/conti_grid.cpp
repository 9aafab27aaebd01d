#include "distrib/conti_grid.h"

#include <cmath>
#include <cstdio>

#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/iso_concentration_table.h"
#include "distrib/kernel_storage.h"
#include "distrib/model_families.h"
#include "distrib/priors.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/mofs_table.h"
#include "numerics/nrutil.h"
#include "numerics/physics.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"
#include "scandata/sdist_file.h"

namespace {

void Refuse(const char* text) { ErrorBox(text, 0); }

// The checks that need no array: limits and counts that admit a grid, and the solvers the model
// needs.  Reports and returns false when the set-up cannot go on.
bool GridRequestValid(const ContiGridSettings& g) {
  // The Lamm kernels carry the co-solute; the step boundaries of the non-diffusing models cannot
  // (the c(s) model with a non-ideal discrete component refuses it with its own message at its
  // kernels).
  if (bInhomogeneousSolvent && !bCompressibleSolvent && IsNonDiffusingModel()) {
    Refuse(
        "non-diffusing distributions in a solvent with a sedimenting co-solute are not available in this "
        "version");
    return false;
  }
  const bool sGridFromFile = bMCDGridFromFile && !IsLightScatteringModel() && !IsMolarMassFamily();
  char text[200];
  if (!sGridFromFile) {
    if (!(std::floor(g.resolution) >= 2)) {
      std::snprintf(text, sizeof text,
                    "cannot build the distribution grid: it needs at least 2 points (resolution %g)",
                    static_cast<double>(g.resolution));
      Refuse(text);
      return false;
    }
    if (!(g.high > g.low)) {
      std::snprintf(text, sizeof text,
                    "cannot build the distribution grid: the maximum (%g) must exceed the minimum (%g)",
                    static_cast<double>(g.high), static_cast<double>(g.low));
      Refuse(text);
      return false;
    }
  }
  if (IsTwoDimensionalModel() && !(std::floor(g.ff0Resolution) >= 2)) {
    std::snprintf(text, sizeof text,
                  "cannot build the distribution grid: it needs at least 2 values of f/f0 (resolution %g)",
                  static_cast<double>(g.ff0Resolution));
    Refuse(text);
    return false;
  }
  return true;
}

// What the grid was built from, for the next Run's NeedKernelRecalculation.
void SaveGridParameters(const ContiGridSettings& g) {
  xMCDResolutionUsed = g.resolution;
  nMCDsResolution2DUsed = nMCDsResolution2D;
  ff0resolutionUsed = g.ff0Resolution;
  MCDsminUsed = g.low;
  MCDsmaxUsed = g.high;
  ff0minUsed = g.ff0Low;
  ff0maxUsed = g.ff0High;
}

void MolarMassGrid(int n, const ContiGridSettings& g) {
  const double e = 0.66666666;
  pMCDGridAlt[1] = static_cast<float>(std::pow(static_cast<double>(g.low), e));
  pMCDGridAlt[n] = static_cast<float>(std::pow(static_cast<double>(g.high), e));
  for (int j = 2; j <= n - 1; ++j)
    pMCDGridAlt[j] = pMCDGridAlt[1] + (j - 1) * (pMCDGridAlt[n] - pMCDGridAlt[1]) / (n - 1);
  for (int j = 1; j <= n; ++j)
    pMCDGridAlt[j] = static_cast<float>(std::pow(static_cast<double>(pMCDGridAlt[j]), 1.5));
  pMCDGridAlt[1] = g.low;
  pMCDGridAlt[n] = g.high;
  for (int j = 1; j <= n; ++j) pMCDValues[j] = pMCDValues2[j] = pMCDGrid[j] = 0;
}

// The s grid read from the "sdist" file: replaces the arrays by ones of the file's count.  The
// file's count and ends are results: written back to the stored state and into g.
bool GridFromFile(int* n, ContiGridSettings* g) {
  bMCDLogGrid = 0;
  g->logarithmic = false;
  if (pbFitParams) pbFitParams[4] = 0;
  if (pbFitMorD) pbFitMorD[4] = 0;
  int count = 0;
  float* values = ReadSdistFile(&count);
  if (!values) return false;
  bool increasing = count >= 2;
  for (int j = 2; j <= count && increasing; ++j) increasing = values[j] > values[j - 1];
  if (!increasing) {
    free_vector(values, 1, count);
    char text[kPathChars + 100];
    std::snprintf(text, sizeof text,
                  "the grid file %s must hold at least 2 values in strictly increasing order", szSdistFile);
    Refuse(text);
    return false;
  }
  if (!AllocDistributionArrays(count)) {
    free_vector(values, 1, count);
    return false;
  }
  for (int j = 1; j <= count; ++j) pMCDGrid[j] = values[j];
  free_vector(values, 1, count);
  *n = count;
  xMCDResolution = g->resolution = static_cast<float>(count);
  MCDsmin = g->low = pMCDGrid[1];
  MCDsmax = g->high = pMCDGrid[count];
  if (pFitParams) {
    pFitParams[2 * nComponents + 1] = static_cast<float>(count);
    pFitParams[1] = MCDsmin;
    pFitParams[nComponents + 1] = MCDsmax;
  }
  return true;
}

// A logarithmic grid that cannot be had (an end below 0) becomes linear, and the stored switch
// says so.
void LinearOrLogGrid(int n, const ContiGridSettings& g) {
  bool logarithmic = g.logarithmic;
  const float smin = g.low, smax = g.high;
  if (logarithmic) {
    double low = 0;
    if (smin > 0 && smax > 0)
      low = smin;
    else if (smin == 0 && smax > 0)
      low = 0.01;
    else
      logarithmic = false, bMCDLogGrid = 0;
    if (logarithmic) {
      const double a = std::log(low), b = std::log(static_cast<double>(smax));
      for (int j = 1; j <= n; ++j)
        pMCDGrid[j] = static_cast<float>(std::exp(a + (j - 1) * (b - a) / (n - 1)));
    }
  }
  if (!logarithmic) {
    pMCDGrid[1] = smin;
    for (int j = 2; j <= n; ++j) pMCDGrid[j] = (j - 1) * (smax - smin) / (n - 1) + smin;
  }
  WriteSdistFile(pMCDGrid, n);
}

void SecondAbscissa(int n) {
  const bool plain = bElectrophoresisLsG || bZoneLsGStar || bElectrophoresisCv || VBAR == 0;
  for (int j = 1; j <= n; ++j) {
    pMCDValues[j] = pMCDValues2[j] = 0;
    if (plain)
      pMCDGridAlt[j] = pMCDGrid[j];
    else
      pMCDGridAlt[j] = static_cast<float>(CalculateM(VBARRHO > 1 ? pMCDGrid[j] : std::fabs(pMCDGrid[j])));
  }
}

void TwoDimensionalGrid(int n, const ContiGridSettings& g) {
  const float T = xTemperatureK - 273.15f;
  for (int j = 1; j <= g.ff0Resolution && j <= nFf0Grid; ++j) {
    pMCDff0Grid[j] = (g.ff0High - g.ff0Low) / (g.ff0Resolution - 1) * (j - 1) + g.ff0Low;
    for (int k = 1; k <= n; ++k) {
      const int i = k + (j - 1) * n;
      pMCD2DS[i] = pMCDGrid[k];
      pMCD2DFf0[i] = pMCDff0Grid[j];
    }
  }
  for (int i = 1; i <= nMCDsResolution2D; ++i) {
    pMCD2DM[i] = CalculateMff02(pMCD2DS[i], pMCD2DFf0[i]);
    pMCD2DD[i] = DFromMS(pMCD2DM[i], pMCD2DS[i], T);
    pMCD2DRh[i] = StokesEinsteinD(pMCD2DD[i], T) * 1e9f;
  }
}

// Light scattering: radii in m and D in cm^2/s, stored as log10 values.
void LightScatteringGrid(int n, const ContiGridSettings& g) {
  const float T = pDLSHeaders && nScans >= 1 ? pDLSHeaders[1].xTemperature : xTemperatureK - 273.15f;
  auto logD = [T](double logRh) {
    return std::log10(static_cast<double>(DFromStokesRadius(static_cast<float>(std::pow(10.0, logRh)), T)));
  };
  auto logRh = [T](double logD) {
    return std::log10(static_cast<double>(StokesEinsteinD(static_cast<float>(std::pow(10.0, logD)), T)));
  };
  auto linear = [n](float* a, double first, double last) {
    a[1] = static_cast<float>(first);
    a[n] = static_cast<float>(last);
    for (int j = 2; j <= n - 1; ++j) a[j] = static_cast<float>(first + (j - 1) * (last - first) / (n - 1));
  };
  const bool byRadius = bDLSIRh || bDLSIRhTimeCourse;
  // The two limits as log10 Rh (m) and log10 D (cm^2/s).
  double rh1, rh2, d1, d2;
  if (byRadius) {
    rh1 = std::log10(g.low * 1e-9), rh2 = std::log10(g.high * 1e-9);
    d1 = logD(rh1), d2 = logD(rh2);
  } else {
    d1 = std::log10(g.low * 1e-7), d2 = std::log10(g.high * 1e-7);
    rh1 = logRh(d1), rh2 = logRh(d2);
  }
  if (bDLSGridLogRh) {
    linear(pMCDGrid, rh1, rh2);
    for (int j = 1; j <= n; ++j) pMCDGridAlt[j] = static_cast<float>(logD(pMCDGrid[j]));
    return;
  }
  if (bDLSGridInvTau) {
    linear(pMCDGridAlt, std::pow(10.0, d1), std::pow(10.0, d2));
    for (int j = 1; j <= n; ++j)
      pMCDGridAlt[j] = static_cast<float>(std::log10(static_cast<double>(pMCDGridAlt[j])));
  } else {
    linear(pMCDGridAlt, d1, d2);
  }
  for (int j = 1; j <= n; ++j) pMCDGrid[j] = static_cast<float>(logRh(pMCDGridAlt[j]));
}

// The ls-g*(s) question when the grid's ends lie outside what the fit limits can show.  False
// when the user declines.
bool LsGStarRangeAccepted(int n, const ContiGridSettings& g) {
  const ScanSetView& scans = g.scans;
  if (!bLsGStar || nScans < 1 || !scans.HasOrder() || !scans.HasHeaders()) return true;
  const ScanHeader& first = scans.Header(scans.ByTime(1));
  const ScanHeader& last = scans.Header(scans.ByTime(nScans));
  const double omega = last.fRpm * 2 * PI / 60;
  const double k = omega * omega * 1e-13;
  const double sLeft = std::log(g.fitLeft / g.meniscus) / (k * last.dTime);
  const double sRight = std::log(g.fitRight / g.meniscus) / (k * first.dTime);
  char text[400];
  if (sRight < pMCDGrid[1]) {
    if (bSRangeWarningAccepted) return true;
    std::snprintf(
        text, sizeof text,
        "smin %.2f too low - boundary would be beyond right fit limit in last scan!\nnote: fit limits "
        "correspond to s-values of %.2f-%.2f\ncontinue anyway (may cause crash)?",
        static_cast<double>(pMCDGrid[1]), sLeft, sRight);
  } else if (g.meniscus * std::exp(k * pMCDGrid[n] * last.dTime) < g.fitLeft) {
    if (bSRangeWarningAccepted) return true;
    std::snprintf(
        text, sizeof text,
        "smax %.2f too low - boundary does not reach left fit limit in last scan!\nnote: fit limits "
        "correspond to s-values of %.2f-%.2f\ncontinue anyway? (maybe looking at flotation?)",
        static_cast<double>(pMCDGrid[n]), sLeft, sRight);
  } else {
    return true;
  }
  if (platform::MessageBox("ERROR", text, platform::Icon::None, platform::Buttons::YesNo, true) !=
      platform::IDYES)
    return false;
  bSRangeWarningAccepted = 1;
  return true;
}

bool AllocBlocks() {
  if (nScans < 1 || nGridPoints < 1) return false;
  const int N = ContiKernelCount();
  if (!AllocKernelMatrix(N, nScans, nGridPoints)) {
    ErrorBox("could not allocate arrays, increase memory or take fewer scans", 0);
    return false;
  }
  if (!AllocNormalEquations(N, nScans, nGridPoints)) {
    FreeKernelMatrix(N);
    return false;
  }
  return true;
}

// The release of the previous distribution at the start of a set-up: the panes are laid out once,
// by the plot made for the new grid (or by Abandon when the set-up fails).
void ReleaseWithoutRelayout() { FreeContiModelArrays(PaneRedraw::Later); }

// A set-up that fails after the release leaves no plot: the panes take the whole window again.
bool Abandon() {
  ReleaseDistributionDisplay();
  return false;
}

}  // namespace

ContiGridSettings ContiGridSettingsFromGlobals() {
  ContiGridSettings g;
  g.low = MCDsmin;
  g.high = MCDsmax;
  g.resolution = xMCDResolution;
  g.logarithmic = bMCDLogGrid != 0;
  g.ff0Low = ff0min;
  g.ff0High = ff0max;
  g.ff0Resolution = ff0resolution;
  g.meniscus = Meniscus;
  g.fitLeft = FitLeftLim;
  g.fitRight = FitRightLim;
  g.scans = LoadedScans();
  return g;
}

bool SetupContiGrid() { return SetupContiGrid(ContiGridSettingsFromGlobals()); }

bool SetupContiGrid(const ContiGridSettings& settings) {
  ContiGridSettings g = settings;  // a grid read from its file replaces the count and the ends
  if (!GridRequestValid(g)) return false;
  ReleaseWithoutRelayout();
  int n = static_cast<int>(std::floor(g.resolution));
  const bool twoD = IsTwoDimensionalModel();
  if (twoD) {
    nFf0Grid = static_cast<int>(std::floor(g.ff0Resolution));
    nMCDsResolution2D = n * nFf0Grid;
  }
  SaveGridParameters(g);
  if (!AllocDistributionArrays(n)) return Abandon();
  if (IsLightScatteringModel()) {
    LightScatteringGrid(n, g);
  } else if (IsMolarMassFamily()) {
    MolarMassGrid(n, g);
    ReadMaxEntPriorFile();
  } else {
    if (bMCDGridFromFile) {
      if (!GridFromFile(&n, &g)) {
        FreeContiModelArrays();
        return false;
      }
      if (twoD) nMCDsResolution2D = n * nFf0Grid;
    } else {
      LinearOrLogGrid(n, g);
    }
    SecondAbscissa(n);
    if (twoD) {
      if (!AllocTwoDimensionalArrays(nMCDsResolution2D, nFf0Grid)) return Abandon();
      TwoDimensionalGrid(n, g);
    }
    ReadMaxEntPriorFile();
  }
  if (!LsGStarRangeAccepted(n, g)) return Abandon();
  MakeDistributionDisplay();
  if (!AllocBlocks()) return false;
  if (!twoD && bCsWithMsTable && !LoadMofSTable()) {
    FreeKernelMatrix(ContiKernelCount());
    FreeNormalEquations(ContiKernelCount());
    return false;
  }
  // Without a table (no memory) the kernels refuse the run with their message.
  if (!twoD && bCsPlusNonidealDiscrete) BuildIsoConcentrationTable(g.scans);
  return true;
}

bool NeedKernelRecalculation() { return NeedKernelRecalculation(ContiGridSettingsFromGlobals()); }

bool NeedKernelRecalculation(const ContiGridSettings& g) {
  if (bInContiSimplex) return true;
  if (!IsTwoDimensionalModel()) {
    bMCDKernelRecalc = 1;
    return true;
  }
  const bool changed = bChangedSinceRun || g.resolution != xMCDResolutionUsed ||
                       nMCDsResolution2D != nMCDsResolution2DUsed || g.ff0Resolution != ff0resolutionUsed ||
                       g.low != MCDsminUsed || g.high != MCDsmaxUsed || g.ff0Low != ff0minUsed ||
                       g.ff0High != ff0maxUsed || !ppMCDKernel || !hNeqBlock;
  bMCDKernelRecalc = changed ? 1 : 0;
  return changed;
}
