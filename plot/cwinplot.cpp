// CWINPlot: construction, the curve list and the setters.

#include "plot/cwinplot.h"

#include <algorithm>
#include <cstring>

float MinFloat(float a, float b) { return a >= b ? b : a; }
float MaxFloat(float a, float b) { return a > b ? a : b; }

namespace {

void CopyText(char* dst, const char* src) {
  if (!src) src = "";
  // strncpy writes no terminator when the text has 99 or more characters, so the last byte is set
  // separately.
  std::strncpy(dst, src, 99);
  dst[99] = '\0';
}

// Copies the first oldCount entries into a larger array and frees the old one. The parentheses
// zero the remaining entries, so unused legend slots are null and can be passed to delete[].
template <class T>
T* Regrow(T* old, int oldCount, int newCapacity) {
  T* fresh = new T[newCapacity]();
  if (old) std::copy(old, old + oldCount, fresh);
  delete[] old;
  return fresh;
}

}  // namespace

CWINPlot::CWINPlot() { InitPalette(); }

CWINPlot::~CWINPlot() {
  FreeCurveArrays();
  FreeBins();
  delete[] pBands;
  delete[] pPalette;
  if (bOwnsMetaFile) delete hMetaFile;
}

void CWINPlot::InitPalette() {
  static const COLORREF kPalette[10] = {
      RGB(0, 0, 0),     RGB(255, 0, 0), RGB(255, 255, 0),   RGB(0, 255, 0),   RGB(255, 100, 100),
      RGB(0, 255, 255), RGB(0, 0, 255), RGB(100, 200, 255), RGB(255, 0, 255), RGB(100, 100, 0)};
  // A repeated call restores the colours in the existing array. The constructor must have made it,
  // since PaletteColor reads it without a null check.
  if (!pPalette) pPalette = new COLORREF[10];
  std::copy(kPalette, kPalette + 10, pPalette);
}

COLORREF CWINPlot::PaletteColor(int i) const {
  // A negative i would give a negative remainder and index before the palette.
  if (i < 0) return RGB(200, 200, 200);
  return pPalette[i % 10];
}

// ---- Curve list ---------------------------------------------------------------------------------

void CWINPlot::GrowCurveArrays(int needed) {
  if (needed <= nCurveCapacity) return;
  // Doubling avoids a copy on each added curve: capacities run 1, 2, 4, 8, so the fifth curve
  // makes room for eight. All per-curve arrays share this one capacity and must grow together.
  const int cap = std::max(needed, 2 * nCurveCapacity);
  pCurves = Regrow(pCurves, nCurves, cap);
  pStyles = Regrow(pStyles, nCurves, cap);
  pColors = Regrow(pColors, nCurves, cap);
  pColorSet = Regrow(pColorSet, nCurves, cap);
  pHasSubRange = Regrow(pHasSubRange, nCurves, cap);
  pFirstPoint = Regrow(pFirstPoint, nCurves, cap);
  pLastPoint = Regrow(pLastPoint, nCurves, cap);
  pLegendTexts = Regrow(pLegendTexts, nCurves, cap);
  nCurveCapacity = cap;
}

void CWINPlot::FreeCurveArrays() {
  // The loop covers the capacity rather than nCurves, which RemoveLastCurve has already lowered;
  // unused slots are null.
  if (pLegendTexts)
    for (int i = 0; i < nCurveCapacity; ++i) delete[] pLegendTexts[i];
  delete[] pCurves;
  delete[] pStyles;
  delete[] pColors;
  delete[] pColorSet;
  delete[] pHasSubRange;
  delete[] pFirstPoint;
  delete[] pLastPoint;
  delete[] pLegendTexts;
  pCurves = nullptr;
  pStyles = pColorSet = pHasSubRange = pFirstPoint = pLastPoint = nullptr;
  pColors = nullptr;
  pLegendTexts = nullptr;
  // With null pointers and zero capacity, the next AddCurve allocates afresh.
  nCurveCapacity = 0;
}

void CWINPlot::FreeBins() {
  for (CVector** list : {pBinLeft, pBinRight}) {
    if (!list) continue;
    // The bound must match the size SetCurveBins allocated, so nMaxBinCurves must not change while
    // bins exist.
    for (int i = 0; i <= nMaxBinCurves; ++i) delete list[i];
    delete[] list;
  }
  pBinLeft = pBinRight = nullptr;
}

void CWINPlot::AddCurve(CCurve* curve) {
  GrowCurveArrays(nCurves + 1);
  const int i = nCurves;
  pCurves[i] = curve;
  pLegendTexts[i] = nullptr;
  pStyles[i] = -1;
  pHasSubRange[i] = 0;
  pFirstPoint[i] = 0;
  pLastPoint[i] = 0;
  // The first two curves are both red: curve 0 takes palette 1 like curve 1.
  pColors[i] = PaletteColor(i == 0 ? 1 : i);
  pColorSet[i] = 0;
  ++nCurves;
  // Scaling works from the curve list, so the count is raised first to include the new curve.
  AutoScale();
  if (nCurves == 1 && bScaleChanged == 0) MakeMetaFile();
}

void CWINPlot::RemoveLastCurve() {
  if (nCurves <= 0) return;
  --nCurves;
  // After the decrement nCurves is the index of the dropped curve: from three curves, slot 2 is
  // cleared. The null keeps FreeCurveArrays from deleting the text twice.
  delete[] pLegendTexts[nCurves];
  pLegendTexts[nCurves] = nullptr;
  if (nCurves == 0) {
    xScale = yScale = xOffset = yOffset = 0;
    FreeCurveArrays();
  }
}

void CWINPlot::RemoveAllCurves() {
  if (nCurves <= 0) return;
  FreeBins();
  FreeCurveArrays();
  bShowLegend = 0;
  bHasBins = 0;
  nCurves = 0;
}

// ---- Per-curve settings -------------------------------------------------------------------------

void CWINPlot::SetCurveColor(int i, COLORREF color) {
  if (i < 0 || i >= nCurves) return;
  pColors[i] = color;
  pColorSet[i] = 1;
}

COLORREF CWINPlot::GetCurveColor(int i) const { return i < 0 || i >= nCurves ? 0 : pColors[i]; }

void CWINPlot::SetCurveStyle(int i, int style) {
  if (i < 0 || i >= nCurves) return;
  pStyles[i] = style;
}

int CWINPlot::GetCurveStyle(int i) const { return i < 0 || i >= nCurves ? 0 : pStyles[i]; }

void CWINPlot::SetCurveRange(int i, int first, int last) {
  if (i < 0 || i >= nCurves) return;
  const int count = pCurves[i] ? static_cast<int>(pCurves[i]->Count()) : 0;
  pHasSubRange[i] = 1;
  pFirstPoint[i] = first < 0 ? 0 : first;
  // With 10 points, a last of -1 or 10 becomes 9. A null or empty curve gets -1, which lies below
  // its first point.
  pLastPoint[i] = (last < 0 || last >= count) ? count - 1 : last;
}

void CWINPlot::SetLegendText(int i, const char* text) {
  if (i < 0 || i >= nCurves) return;
  delete[] pLegendTexts[i];
  // CopyText writes up to index 99 whatever the length of the text.
  pLegendTexts[i] = new char[100];
  CopyText(pLegendTexts[i], text);
}

void CWINPlot::SetCurveBins(int i, float* left, float* right, int n) {
  if (i < 0 || i >= nCurves || i > nMaxBinCurves) return;
  if (!pCurves[i] || n != static_cast<int>(pCurves[i]->Count())) return;
  // The list starts out all null, so the deletes below also work on a curve's first bins.
  if (!pBinLeft) pBinLeft = new CVector*[nMaxBinCurves + 1]();
  if (!pBinRight) pBinRight = new CVector*[nMaxBinCurves + 1]();
  delete pBinLeft[i];
  delete pBinRight[i];
  pBinLeft[i] = new CVector();
  pBinLeft[i]->AttachFrom(left, static_cast<std::uint32_t>(n), 1);
  pBinRight[i] = new CVector();
  pBinRight[i]->AttachFrom(right, static_cast<std::uint32_t>(n), 1);
  bHasBins = 1;
}

// ---- Plot-wide settings -------------------------------------------------------------------------

void CWINPlot::AddBand(CVector* band) {
  if (nBands >= nMaxBands) return;
  // Bands count from 1, so the list has one entry more than nMaxBands and slot 0 stays null.
  if (!pBands) pBands = new CVector*[nMaxBands + 1]();
  pBands[++nBands] = band;
}

void CWINPlot::SetColorValues(int i, float* values, int first, int last) {
  if (!values) return;
  nColorValues = last - first + 1;
  // Moving the pointer makes later indexing 0-based: for first = 1 and last = 5, entry 0 is
  // values[1] and the count is 5.
  pColorValues = values + first;
  bColorCoded = 1;
  nColorCurve = i;
}

void CWINPlot::SetSecondYRange(float a, float b) {
  // A NaN end fails both comparisons and so switches the second scale off, as equal ends do.
  if (a < b || a > b) {
    fSecondYMin = MinFloat(a, b);
    fSecondYMax = MaxFloat(a, b);
    bSecondY = 1;
  } else {
    bSecondY = 0;
    fSecondYMin = fSecondYMax = 0;
  }
}

// A null text still sets the flag, with an empty label; the same holds for the setters below.
void CWINPlot::SetXLabel(const char* text) { CopyText(szXLabel, text), bXLabel = 1; }
void CWINPlot::SetYLabel(const char* text) { CopyText(szYLabel, text), bYLabel = 1; }
void CWINPlot::SetYMinText(const char* text) { CopyText(szYMinText, text), bYMinText = 1; }
void CWINPlot::SetYMaxText(const char* text) { CopyText(szYMaxText, text), bYMaxText = 1; }
void CWINPlot::SetCaption(const char* text) { CopyText(szCaption, text), bCaption = 1; }
