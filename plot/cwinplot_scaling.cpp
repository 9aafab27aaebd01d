// CWINPlot: axis ranges, the linear maps onto the canvas, placement and tick values.
//
// Range and scale arithmetic is single precision; logarithms, floors and powers are evaluated in
// double and stored back into floats, so that tick positions and frame edges come out as the
// plots have always shown them (e.g. 1 / 0.1f lies just below 10 in double).

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/cwinplot.h"
#include "plot/globals.h"

namespace {

float MinOf(const CVector* v, long i1, long i2) { return v ? v->MinInRange(i1, i2) : 0.0f; }
float MaxOf(const CVector* v, long i1, long i2) { return v ? v->MaxInRange(i1, i2) : 0.0f; }

// Truncation toward zero that stays defined for values no int holds: such points lie far off the
// canvas anyway.
int Truncate(float v) {
  if (std::isnan(v)) return -1000000;
  if (v > 1e6f) return 1000000;
  if (v < -1e6f) return -1000000;
  return static_cast<int>(v);
}

// Widens equal or nearly equal ends by 1 on either side.
void WidenDegenerate(float& lo, float& hi) {
  if (hi == lo) {
    hi += 1, lo -= 1;
  } else if ((hi != 0 && std::fabs((hi - lo) / hi) < 1e-15) ||
             (hi == 0 && lo != 0 && std::fabs((hi - lo) / lo) < 1e-15)) {
    hi += 1, lo -= 1;
  }
}

}  // namespace

int CWINPlot::MapX(float v) const { return Truncate(v * xScale + xOffset); }
int CWINPlot::MapY(float v) const { return Truncate(v * yScale + yOffset); }

void CWINPlot::PointIndexRange(int i, long* first, long* last) const {
  const CCurve* c = pCurves[i];
  const long lastPoint = c ? static_cast<long>(c->Count()) - 1 : -1;
  *first = 0;
  *last = lastPoint;
  if (pHasSubRange[i]) {
    if (pFirstPoint[i] >= 0 && pFirstPoint[i] <= lastPoint) *first = pFirstPoint[i];
    if (pLastPoint[i] >= 0 && pLastPoint[i] <= lastPoint) *last = pLastPoint[i];
  }
}

void CWINPlot::ComputeScales(bool xToo, bool yToo) {
  bScaleChanged = 0;
  auto store = [this](float& stored, float fresh) {
    if (fresh != stored && stored != 0) bScaleChanged = 1;
    stored = fresh;
  };
  if (xToo) {
    const float xs = static_cast<float>(nRight - nLeft) / (xMax - xMin);
    const float xo = static_cast<float>(nLeft) - xMin * xs;
    store(xScale, xs);
    store(xOffset, xo);
  }
  if (yToo) {
    const float ys = static_cast<float>(nTop - nBottom) / (yMax - yMin);
    const float yo = static_cast<float>(nBottom) - yMin * ys;
    store(yScale, ys);
    store(yOffset, yo);
  }
}

namespace {
void EmptyPlotDefaults(CWINPlot& p) {
  p.xScale = p.yScale = p.xOffset = p.yOffset = 0;
  p.xMin = p.yMin = -1;
  p.xMax = p.yMax = 1;
}
}  // namespace

void CWINPlot::AutoScale() {
  if (nCurves <= 0) {
    EmptyPlotDefaults(*this);
    return;
  }
  if (bFixedX && bFixedY) {
    // Both ranges stay, but the maps follow the frame: a zoomed plot that is placed anew
    // (SetPlotRect) must draw inside its new frame.
    ComputeScales(true, true);
    return;
  }

  std::vector<long> first(nCurves), last(nCurves);
  for (int i = 0; i < nCurves; ++i) PointIndexRange(i, &first[i], &last[i]);
  auto xs = [this](int i) { return pCurves[i] ? pCurves[i]->x : nullptr; };
  auto ys = [this](int i) { return pCurves[i] ? pCurves[i]->y : nullptr; };

  if (!bFixedX) {
    xMin = MinOf(xs(0), first[0], last[0]);
    xMax = MaxOf(xs(0), first[0], last[0]);
    for (int i = 1; i < nCurves; ++i) {
      xMin = MinFloat(xMin, MinOf(xs(i), first[i], last[i]));
      xMax = MaxFloat(xMax, MaxOf(xs(i), first[i], last[i]));
    }
    WidenDegenerate(xMin, xMax);
    const float d = xMax - xMin;
    xMin = static_cast<float>(xMin - 0.05 * d);
    xMax = static_cast<float>(xMax + 0.05 * d);
  }

  if (!bFixedY) {
    // A colour-coded curve on the second y scale does not scale the first y axis.
    auto counts = [this](int j) { return j == 0 || !(bColorCoded && bSecondY && j == nColorCurve); };
    yMin = MinOf(ys(0), first[0], last[0]);
    for (int j = 1; j < nCurves; ++j)
      if (counts(j)) yMin = MinFloat(yMin, MinOf(ys(j), first[j], last[j]));
    if (yMin > 0 && bYFromZero) yMin = 0;
    yMax = MaxOf(ys(0), first[0], last[0]);
    for (int j = 1; j < nCurves; ++j)
      if (counts(j)) yMax = MaxFloat(yMax, MaxOf(ys(j), first[j], last[j]));
    WidenDegenerate(yMin, yMax);
    yMax = static_cast<float>(yMax + 0.05 * (yMax - yMin));
    if (!bYFromZero && yMin > 0) {
      const float c = static_cast<float>(yMin - 0.05 * (yMax - yMin));
      yMin = c >= 0 ? c : 0;
    }
  }
  ComputeScales(true, true);
}

void CWINPlot::FullScale() {
  bFixedX = bFixedY = 0;
  AutoScale();
}

void CWINPlot::SetRange(float xmin, float xmax, float ymin, float ymax) {
  if (nCurves <= 0) {
    EmptyPlotDefaults(*this);
    return;
  }
  if (std::fabs(ymin - ymax) < 1e-10 || std::fabs(xmin - xmax) < 1e-10) return;
  bFixedX = bFixedY = 1;
  xMin = xmin, xMax = xmax, yMin = ymin, yMax = ymax;
  if (ymax > 1e10) yMax = 1;
  ComputeScales(true, true);
}

void CWINPlot::SetXRange(float xmin, float xmax) {
  if (nCurves <= 0) {
    EmptyPlotDefaults(*this);
    return;
  }
  // Equal ends would give an infinite scale; no caller asks for them.
  if (xmin == xmax) return;
  bFixedX = 1;
  xMin = xmin, xMax = xmax;
  ComputeScales(true, false);
}

void CWINPlot::SetXRangeAutoY(float xmin, float xmax) {
  if (nCurves <= 0) {
    EmptyPlotDefaults(*this);
    return;
  }
  if (xmin == xmax) return;
  bFixedX = 1, bFixedY = 0;
  xMin = xmin, xMax = xmax;
  // The ranges are taken half-open here: the last point of each range does not take part.
  std::vector<long> first(nCurves), last(nCurves);
  for (int i = 0; i < nCurves; ++i) PointIndexRange(i, &first[i], &last[i]);
  auto lo = [&](int i) {
    return pCurves[i] ? pCurves[i]->MinYInXRangeIdx(xmin, xmax, first[i], last[i]) : 0.0f;
  };
  auto hi = [&](int i) {
    return pCurves[i] ? pCurves[i]->MaxYInXRangeIdx(xmin, xmax, first[i], last[i]) : 0.0f;
  };
  yMin = lo(0);
  for (int i = 1; i < nCurves; ++i) yMin = MinFloat(yMin, lo(i));
  if (yMin > 0 && bYFromZero) yMin = 0;
  yMax = hi(0);
  for (int i = 1; i < nCurves; ++i) yMax = MaxFloat(yMax, hi(i));
  if (yMax == yMin) yMax += 1, yMin -= 1;
  ComputeScales(true, true);
}

void CWINPlot::SetPlotRect(int top, int left, int bottom, int right) {
  // The product of the single-precision aspect and the layout unit is taken in double, so that 75
  // gives 104 and 975 gives 1364.
  nLeft = static_cast<int>(left * static_cast<double>(xPlotAspect));
  nRight = static_cast<int>(right * static_cast<double>(xPlotAspect));
  nBottom = bottom;
  nTop = top;
  if (nCurves > 0) AutoScale();
  const int m = bNoYTicks ? 5 : nMajorTickLength;
  nBoxLeft = nLeft - m;
  nBoxRight = nRight + m;
  nBoxBottom = nBottom + nMajorTickLength + 20;
  nBoxTop = nTop - nMajorTickLength;
}

float CWINPlot::SecondYAtDeviceY(int y) const {
  if (!bSecondY) return 0;
  return fSecondYMin +
         static_cast<float>(y - nBottom) * (fSecondYMax - fSecondYMin) / static_cast<float>(nTop - nBottom);
}

// ---- Ticks --------------------------------------------------------------------------------------

namespace {

struct TickGrid {
  float step = 0, first = 0;
  long n = 0;
};

// The first multiple of step not below lo, and how many multiples fit up to hi.  A step that the
// finer subdivisions took below the float range (a span of a few denormals) places none.
void PlaceTicks(TickGrid& g, float lo, float hi) {
  g.n = 0;
  if (!(g.step > 0)) return;
  const double k = std::floor(static_cast<double>(lo) / g.step);
  const float atK = static_cast<float>(k * g.step);
  g.first = atK == lo ? lo : static_cast<float>((k + 1) * g.step);
  const double count = std::floor((static_cast<double>(hi) - g.first) / g.step) + 1;
  g.n = count > 1e9 ? 1000000000L : count >= 0 ? static_cast<long>(count) : 0;
}

}  // namespace

void CWINPlot::MakeTicks(int major, float lo, float hi, CVector** out) const {
  *out = new CVector();
  if (!(std::fabs(lo) <= 1e30f) || !(std::fabs(hi) <= 1e30f) || lo == hi) return;
  const double span = std::fabs(static_cast<double>(hi) - lo);
  TickGrid g;
  g.step = static_cast<float>(std::pow(10.0, std::floor(std::log10(span))));
  // A span near the bottom of the float range gives no usable step; reversed ends give no ticks.
  if (!(g.step > 0) || !std::isfinite(g.step) || hi < lo) return;
  PlaceTicks(g, lo, hi);

  std::vector<float> ticks;
  if (bDecadeTicks && major == 0) {
    // Minor ticks of a logarithmic axis at log10(2..9) within each decade.
    if (g.n <= 0 || g.n > 10000) return;
    const double d0 = g.first, dLast = g.first + static_cast<double>(g.n - 1) * g.step;
    for (int b = 1; b <= 9; ++b) {
      const double v = d0 - (1 - std::log10(10.0 - b)) * g.step;
      if (!(v > lo)) break;
      ticks.push_back(static_cast<float>(v));
    }
    for (long i = 0; i + 1 < g.n; ++i)
      for (int k = 2; k <= 9; ++k)
        ticks.push_back(static_cast<float>(d0 + static_cast<double>(i) * g.step + std::log10(k) * g.step));
    for (int k = 2; k <= 9; ++k) {
      const double v = dLast + std::log10(k) * g.step;
      if (!(v < hi)) break;
      ticks.push_back(static_cast<float>(v));
    }
  } else {
    if (!bDecadeTicks && g.n < nMinMajorTicks) {
      g.step = static_cast<float>(g.step * 0.5);
      PlaceTicks(g, lo, hi);
    }
    if (major == 0) {
      g.step = static_cast<float>(g.step * (g.n <= 2 ? 0.1 : 0.2));
      PlaceTicks(g, lo, hi);
    }
    const long n = std::min(g.n, 10000L);
    ticks.reserve(static_cast<std::size_t>(n));
    for (long k = 0; k < n; ++k) ticks.push_back(g.first + static_cast<float>(k) * g.step);
  }
  if (ticks.empty()) return;
  delete *out;
  *out = new CVector(static_cast<std::uint32_t>(ticks.size()));
  std::copy(ticks.begin(), ticks.end(), (*out)->data);
}
