/*
 * Turns the prior knowledge into arrays on the current grid and keeps the tables it is built from.
 * ReadMaxEntPriorFile fills the abscissa, takes one source for the prior (file, stored curve or
 * peak table) and finishes with the f/f0 weights. Unused peak entries are marked by special
 * values, so the functions that clear, free and test them must agree on these. Peaks of zero width
 * go through the delta split, whose root search reads its tent from module variables; two splits
 * must therefore not run at once.
 */
#include "distrib/priors.h"

#include <cmath>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/model_properties.h"
#include "numerics/interpolation.h"
#include "numerics/matrix_file.h"
#include "numerics/nrutil.h"
#include "numerics/roots.h"
#include "platform/core/error_box.h"

namespace {

// The tent of the split being searched (read by DeltaCentroidObjective through zbrent's plain
// function pointer).
double gX0 = 0, gX1 = 0, gX2 = 0, gX3 = 0, gHeight = 0, gLocation = 0;

bool PriorAbscissaIsGrid() { return SelectedModelHas(ModelProperty::ListedOverGrid); }

// The split in precision T: the interval, the tent abscissae and h in T, r searched in double and
// narrowed to T.
template <class T>
DeltaSplit Split(const T* x, int n, T L, T A, int start, DeltaHeight height) {
  DeltaSplit out;
  int k = 0;
  // Stopping at n - 2 keeps x[k + 2], the tent's right foot, inside the array.
  for (int i = start < 1 ? 1 : start; i <= n - 2; ++i)
    if (x[i] <= L && L < x[i + 1]) {
      k = i;
      break;
    }
  // With k = 1 there is no x[k - 1] for the left foot, so the result keeps k = 0 and the caller
  // adds nothing.
  if (k < 2) return out;
  const T x0 = x[k - 1], x1 = x[k], x2 = x[k + 1], x3 = x[k + 2];
  // For abscissae 1, 2, 3, 4 and A = 2, Interval gives h = 2 and Tent gives 4 / (2 + 2) = 1.
  const T h = height == DeltaHeight::Interval ? A / (x2 - x1) : T(2) * A / ((x2 - x0) + (x3 - x1));
  out.k = k;
  if (x1 == L) {
    out.atK = T(2) * h;
    out.atK1 = 0;
    return out;
  }
  // Must be set before the search, since zbrent passes the objective nothing but r.
  gX0 = x0, gX1 = x1, gX2 = x2, gX3 = x3, gHeight = h, gLocation = L;
  // The bracket ends put the whole 2h on one point. On the grid 1, 2, 3, 4 with h = 2 and L =
  // 2.25, r comes out near 1, so the heights are about 3 and 1.
  const T r = static_cast<T>(zbrent(DeltaCentroidObjective, -static_cast<double>(h), h, 1e-4));
  out.atK = h + r;
  out.atK1 = h - r;
  return out;
}

void AddPeakTable(const double* x, int n) {
  // The small floor keeps points far from the peaks above zero, which matters because the penalty
  // divides by the prior.
  for (int i = 1; i <= n; ++i) pMCDPrior[i] = 0.001;
  for (int k = 1; k <= 10; ++k) {
    if (!PriorPeakUsable(k)) continue;
    const double L = aPriorPeakLocation[k], w = aPriorPeakWidth[k], A = aPriorPeakAmplitude[k];
    if (w != 0) {
      for (int i = 1; i <= n; ++i)
        pMCDPrior[i] += A * std::exp(-(L - x[i]) * (L - x[i]) / (w * w)) / (1.772 * w);
      // The integral of the exponential is about 1.772 w, so the peak's area is about A whatever
      // its width.
      continue;
    }
    const DeltaSplit s = SplitDeltaPeak(x, n, L, A, 1, DeltaHeight::Interval);
    if (s.k == 0) continue;
    pMCDPrior[s.k] += s.atK;
    pMCDPrior[s.k + 1] += s.atK1;
  }
}

void PriorFromFile(const double* x, int n) {
  int lines = 0;
  float** table = ReadMatrixColumns(szPriorFileName.c_str(), 2, &lines);
  if (!table) {
    // In a serial fit the failure shows no box from here. Either way the switch goes off, so later
    // grid set-ups skip the prior until it is set again.
    if (!SerialFitRun().bSerialFitRunning) ErrorBox("Could Not Open MaxEnt Prior File", 0);
    bUsePriorProbabilities = 0;
    return;
  }
  InterpolateCurveDF(n, x, pMCDPrior, lines, table[1], table[2]);
  free_matrix(table, 1, 2, 1, lines);
}

void Ff0Prior() {
  if (!(bCsff0 || bCsff0PlusDiscrete) || !bUseFf0Prior || !pMCDff0Aux || !pMCDff0Grid) return;
  for (int j = 1; j <= nFf0Grid; ++j) pMCDff0Aux[j] = 0.001f;
  for (int k = 1; k <= 10; ++k) {
    if (!Ff0PriorUsable(k)) continue;
    const float L = static_cast<float>(aFf0PriorLocation[k]);
    const float hw = static_cast<float>(aFf0PriorHalfWidth[k]);
    const float E = static_cast<float>(aFf0PriorEnhancement[k]);
    for (int j = 1; j <= nFf0Grid; ++j) {
      const float d = L - pMCDff0Grid[j];
      pMCDff0Aux[j] += E * std::exp(-d * d / (hw * hw)) / (1.772f * hw);
    }
  }
}

}  // namespace

bool ReadMaxEntPriorFile() {
  if (!pMCDPrior || !pMCDPriorAbscissa || !pMCDGrid || !pMCDGridAlt) return true;
  const int n = nMCDGridPoints;
  const float* source = PriorAbscissaIsGrid() ? pMCDGrid : pMCDGridAlt;
  double* x = pMCDPriorAbscissa;
  for (int i = 1; i <= n; ++i) x[i] = source[i];
  if (bUsePriorProbabilities) {
    if (!szPriorFileName.empty())
      PriorFromFile(x, n);
    else if (bPriorFromDiscreteSpecies || bBoundaryPriorImported) {
      if (nPriorCurvePoints > 0)
        InterpolateCurveDD(n, x, pMCDPrior, nPriorCurvePoints, pPriorCurveX, pPriorCurveY);
    } else
      AddPeakTable(x, n);
  }
  // Runs even with the main prior off, because the f/f0 weights have their own switch.
  Ff0Prior();
  return true;
}

bool PriorPeakUsable(int k) {
  return aPriorPeakLocation[k] != 0 && aPriorPeakWidth[k] != -1 && aPriorPeakAmplitude[k] != 0;
}

void ClearPriorPeak(int k) {
  aPriorPeakLocation[k] = 0;
  aPriorPeakWidth[k] = -1;
  aPriorPeakAmplitude[k] = 0;
}

void FreeNonPositivePriorPeaks() {
  for (int k = 1; k <= 10; ++k)
    if (!(aPriorPeakAmplitude[k] > 0)) aPriorPeakWidth[k] = -1;
}

bool Ff0PriorUsable(int k) {
  return aFf0PriorLocation[k] != 0 && aFf0PriorHalfWidth[k] != 0 && aFf0PriorEnhancement[k] != 0;
}

void ClearFf0Prior(int k) { aFf0PriorLocation[k] = aFf0PriorHalfWidth[k] = aFf0PriorEnhancement[k] = 0; }

void PutPriorFileAside() { szPriorFileName.clear(); }

void ChoosePriorFile(const std::string& path) {
  szPriorFileName = path;
  szRememberedPriorFile = path;
  bPriorFileChosen = 1;
}

void TakeRememberedPriorFileIntoUse() {
  if (bPriorFileChosen) szPriorFileName = szRememberedPriorFile;
}

void ReplacePriorCurve(int n) {
  // Frees the old arrays first, so pointers taken from them are invalid afterwards, and n below 1
  // ends with no curve.
  ReleasePriorCurve();
  if (n < 1) return;
  // One element more than n, because index 0 is unused.
  pPriorCurveX = new double[static_cast<std::size_t>(n) + 1]();
  pPriorCurveY = new double[static_cast<std::size_t>(n) + 1]();
  nPriorCurvePoints = n;
}

void ReleasePriorCurve() {
  delete[] pPriorCurveX;
  delete[] pPriorCurveY;
  pPriorCurveX = pPriorCurveY = nullptr;
  nPriorCurvePoints = 0;
}

DeltaSplit SplitDeltaPeak(const double* x, int n, double L, double A, int start, DeltaHeight height) {
  return Split<double>(x, n, L, A, start, height);
}

DeltaSplit SplitDeltaPeakSingle(const float* x, int n, float L, float A, int start, DeltaHeight height) {
  return Split<float>(x, n, L, A, start, height);
}

double DeltaCentroidObjective(double r) {
  const double xs[4] = {gX0, gX1, gX2, gX3};
  const double ys[4] = {0, gHeight + r, gHeight - r, 0};
  double area = 0, moment = 0;
  for (int s = 0; s < 3; ++s) {
    const double xa = xs[s], xb = xs[s + 1], ya = ys[s], yb = ys[s + 1];
    // Each tent side is the line m x + c, integrated exactly. The abscissae must differ, or this
    // divides by zero. Heights of 1 and 1 on 1, 2, 3, 4 give area 2 and moment 5, so the centroid
    // is 2.5.
    const double m = (yb - ya) / (xb - xa);
    const double c = ya - m * xa;
    area += (ya + yb) / 2 * (xb - xa);
    moment += m / 3 * (xb * xb * xb - xa * xa * xa) + c / 2 * (xb * xb - xa * xa);
  }
  if (area == 0) return gLocation;
  return moment / area - gLocation;
}
