#pragma once
// CAdHocPlot: a CWINPlot together with the arrays, vectors and curves that feed it, so that a tool
// can plot a few curves straight from its own 1-based arrays (the approach-to-equilibrium plot of
// the rotor-speed planning mode) without keeping the wrapper objects itself.
//
// Ownership: the ad-hoc plot owns its CWINPlot and, once AddCurve has accepted them, the caller's
// arrays (made with vector(1, n)): it frees them when destroyed.  Callers set ranges, styles and
// labels and render through pPlot like any other plot.
//
// Thread: the GUI thread only.

#include <vector>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/cwinplot.h"

class CAdHocPlot {
 public:
  static constexpr int kSlots = 100;

  CAdHocPlot();
  ~CAdHocPlot();
  CAdHocPlot(const CAdHocPlot&) = delete;
  CAdHocPlot& operator=(const CAdHocPlot&) = delete;

  // Adds the curve x[1..n], y[1..n] (1-based arrays from vector(1, n)) to the first free slot and
  // to the plot, which autoscales.  Returns the curve's 0-based index in the plot; from then on
  // the arrays belong to the ad-hoc plot and the caller must not free them.  A curve of n = 0
  // leaves its slot free for the next curve.  Returns -1, taking nothing over, when all 100
  // slots are in use.
  int AddCurve(int n, float* x, float* y);

  CWINPlot* pPlot = nullptr;  // the plot, owned
  int nSlots = kSlots;
  int pnPoints[kSlots + 1] = {};         // 1..100: points of the slot's curve; 0 = free slot
  float* ppX[kSlots + 1] = {};           // the slot's x array (1-based)
  float* ppY[kSlots + 1] = {};           // the slot's y array (1-based)
  CVector* ppXVectors[kSlots + 1] = {};  // views onto the arrays, owned
  CVector* ppYVectors[kSlots + 1] = {};
  CCurve* ppCurves[kSlots + 1] = {};           // curves over the views, owned
  unsigned char pOwnsArrays[kSlots + 1] = {};  // free the slot's arrays when destroyed

 private:
  struct Retired {
    int n;
    float* x;
    float* y;
    CVector* xv;
    CVector* yv;
    CCurve* curve;
    bool ownsArrays;
  };
  // Objects of an n = 0 curve whose slot was taken again: the plot still lists that curve, so
  // they live until the ad-hoc plot is destroyed.
  std::vector<Retired> retired_;
  static void Free(const Retired& r);
};
