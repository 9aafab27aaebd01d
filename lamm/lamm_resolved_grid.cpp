// The resolved static grid of the solver object: the scales from the species, the rotor and the
// scans, and the grid of radial_grids.h brought within the grid size limits.

#include <algorithm>
#include <cmath>

#include "lamm/lamm_ideal.h"

namespace {

// The count is brought within the limits by at most this many passes of stretching.
constexpr int kStretchPasses = 8;

}  // namespace

int CLammIdeal::ResolveStaticGrid() {
  ResolvedGridScales& g = CLxGridScales;
  g.stretch = 1;
  int n = BuildResolvedGrid(g, nullptr);
  for (int pass = 0; pass < kStretchPasses && (n > CLnMaxGrid || n < CLnMinGrid); ++pass) {
    g.stretch *= static_cast<double>(n) / (n > CLnMaxGrid ? CLnMaxGrid : CLnMinGrid);
    n = BuildResolvedGrid(g, nullptr);
  }
  if (CLbArraysAllocated) FreeArrays();
  CLbResolvedGrid = true;
  // The allocation builds the grid of these scales, whose count the walk above has just found.
  CLnResolvedGridCount = n;
  const bool ok = SetGridSize(n);
  CLnResolvedGridCount = 0;
  CLbResolvedGrid = false;
  return ok ? n : 0;
}

void CLammIdeal::BuildResolvedGridOfSize(int n, double* r) {
  if (CLnResolvedGridCount == n || BuildResolvedGrid(CLxGridScales, nullptr) == n) {
    BuildResolvedGrid(CLxGridScales, r);
    return;
  }
  // A size that does not match the scales (a caller changed them): a uniform grid of n points.
  BuildUniformGrid(CLxGridScales.m, CLxGridScales.b, n, r);
}
