/*
 * Takes the distribution globals through one run: scans, grid, the s, D and vbar of each grid
 * point, kernels, and last the normal equations. Later steps work on globals set by earlier ones,
 * so the order is fixed, and the first step that reports failure ends the run.
 */
#include "tests/synthetic/cs_problem.h"

#include <vector>

#include "distrib/conti_grid.h"
#include "distrib/globals.h"
#include "distrib/kernel_relation.h"
#include "distrib/kernels.h"
#include "distrib/normal_equations.h"
#include "fit/globals.h"
#include "numerics/globals.h"
#include "platform/core/interrupt.h"

namespace synthetic {

bool BuildCsNormalEquations(const Settings& settings, int n, float smin, float smax, float frictionalRatio) {
  if (InstallScans(MakeScans(settings), settings) != 0) return false;
  bContinuousModel = bMCDinS = 1;
  MCDsmin = smin;
  MCDsmax = smax;
  xMCDResolution = static_cast<float>(n);
  xFrictionalRatio = frictionalRatio;
  bMCDGridFromFile = bMCDLogGrid = 0;
  if (!SetupContiGrid()) return false;
  // One element more than n, because species are numbered from 1.
  std::vector<double> s(n + 1), D(n + 1), vbar(n + 1);
  const float T = ContiRelationTemperature();
  for (int i = 1; i <= n; ++i) DeriveKernelSpecies(i, T, &s[i], &D[i], &vbar[i]);
  bStopRequest = 0;
  if (RunSVContiSedList(n, s.data(), D.data(), vbar.data()) != 0) return false;
  blocalFitTimeIndepNoise = blocalFitRINoise = 1;
  blocalAutoVaryBaseline = 0;
  nMCDRegPoints = n;
  return BuildSelectedNormalEquations();
}

}  // namespace synthetic
