/*
 * Wraps callers' arrays as curves of a CWINPlot, one per slot, and keeps arrays, views and curves
 * until destruction because the plot only borrows its curves.
 */
#include "plot/cadhocplot.h"

#include "numerics/nrutil.h"

CAdHocPlot::CAdHocPlot() {
  pPlot = new CWINPlot();
  for (int s = 0; s <= kSlots; ++s) pOwnsArrays[s] = 1;
}

void CAdHocPlot::Free(const Retired& r) {
  if (r.ownsArrays) {
    free_vector(r.x, 1, r.n);
    free_vector(r.y, 1, r.n);
  }
  delete r.xv;
  delete r.yv;
  delete r.curve;
}

CAdHocPlot::~CAdHocPlot() {
  // The plot goes before the curves it borrows.
  delete pPlot;
  for (int s = 1; s <= kSlots; ++s)
    Free({pnPoints[s], ppX[s], ppY[s], ppXVectors[s], ppYVectors[s], ppCurves[s], pOwnsArrays[s] != 0});
  for (const Retired& r : retired_) Free(r);
}

int CAdHocPlot::AddCurve(int n, float* x, float* y) {
  // The point count alone marks a slot as taken, whatever its pointers hold.
  int s = 1;
  while (s <= kSlots && pnPoints[s] != 0) ++s;
  if (s > kSlots) return -1;
  if (ppCurves[s] || ppX[s] || ppY[s]) {
    retired_.push_back(
        {pnPoints[s], ppX[s], ppY[s], ppXVectors[s], ppYVectors[s], ppCurves[s], pOwnsArrays[s] != 0});
  }
  // A negative n counts as empty; converted directly to unsigned it would become a huge count.
  const std::uint32_t count = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  pnPoints[s] = n > 0 ? n : 0;
  ppX[s] = x;
  ppY[s] = y;
  ppXVectors[s] = new CVector();
  ppXVectors[s]->AttachFrom(x, count, 1);
  ppYVectors[s] = new CVector();
  ppYVectors[s]->AttachFrom(y, count, 1);
  ppCurves[s] = new CCurve(ppXVectors[s], ppYVectors[s]);
  pPlot->AddCurve(ppCurves[s]);
  return s - 1;
}
