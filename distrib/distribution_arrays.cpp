/*
 * Owns the allocation and release of the global arrays of a distribution, one group for the 1-D
 * grid and one for the 2-D models. Both allocators release their old group first and leave either
 * a complete group or nothing. The arrays are indexed from 1, and the plot holds views onto them,
 * so a full release starts with the display.
 */
#include "distrib/distribution_arrays.h"

#include <initializer_list>

#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "numerics/nrutil.h"

namespace {

int gArrayPoints = 0;

// The lower bound 1 must match the one given at allocation. Nulling the pointer lets later null
// checks see that the array is gone.
void FreeF(float*& p) {
  free_vector(p, 1, 0);
  p = nullptr;
}
void FreeD(double*& p) {
  free_dvector(p, 1, 0);
  p = nullptr;
}

void FreeGridArrays() {
  gArrayPoints = 0;
  FreeF(pMCDGridAlt);
  FreeF(pMCDGrid);
  FreeF(pMCDValues);
  FreeF(pMCDValues2);
  FreeD(pMCDPrior);
  FreeD(pMCDPriorAbscissa);
}

void FreeTwoDimensionalArrays() {
  FreeF(pMCD2DM);
  FreeF(pMCD2DS);
  FreeF(pMCD2DD);
  FreeF(pMCD2DRh);
  FreeF(pMCD2DFf0);
  FreeF(pMCD2DValues);
  FreeF(pMCDff0Grid);
  FreeF(pMCDff0Aux);
}

}  // namespace

bool AllocDistributionArrays(int n) {
  FreeGridArrays();
  // Tested after the release, so a refused size still leaves the old arrays gone.
  if (n < 1) return false;
  pMCDGrid = vector(1, n);
  pMCDGridAlt = vector(1, n);
  pMCDValues = vector(1, n);
  pMCDValues2 = vector(1, n);
  pMCDPrior = dvector(1, n);
  pMCDPriorAbscissa = dvector(1, n);
  if (!pMCDGrid || !pMCDGridAlt || !pMCDValues || !pMCDValues2 || !pMCDPrior || !pMCDPriorAbscissa) {
    FreeGridArrays();
    return false;
  }
  for (int i = 1; i <= n; ++i) pMCDPrior[i] = 0.01;
  // Both counts are set only after complete success; a failed call leaves nMCDGridPoints as it was
  // while gArrayPoints is 0.
  nMCDGridPoints = n;
  gArrayPoints = n;
  return true;
}

int DistributionArrayPoints() { return gArrayPoints; }

bool AllocTwoDimensionalArrays(int points, int nFf0) {
  FreeTwoDimensionalArrays();
  if (points < 1 || nFf0 < 1) return false;
  for (float** p : {&pMCD2DS, &pMCD2DFf0, &pMCD2DM, &pMCD2DD, &pMCD2DRh, &pMCD2DValues}) {
    *p = vector(1, points);
    // Arrays made in earlier rounds are released too, so no caller meets a partly built group.
    if (!*p) {
      FreeTwoDimensionalArrays();
      return false;
    }
  }
  pMCDff0Grid = vector(1, nFf0);
  pMCDff0Aux = vector(1, nFf0);
  if (!pMCDff0Grid || !pMCDff0Aux) {
    FreeTwoDimensionalArrays();
    return false;
  }
  return true;
}

void FreeContiModelArrays(PaneRedraw redraw) {
  ReleaseDistributionDisplay(redraw);  // the plot's curves are views onto the arrays
  FreeGridArrays();
  FreeTwoDimensionalArrays();
}
