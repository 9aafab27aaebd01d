/*
 * Turns the loading signals into total concentrations, solves the mass-action quadratic for the
 * complex, and spreads what stays free uniformly over the current and both earlier profiles before
 * UpdateReactingSignal forms the complex and the signal.
 */
#include "lammsystems/reacting_equilibrium.h"

#include <cmath>

#include "lamm/global_solver_grid.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "lammsystems/reacting_solver.h"

void EquilibrateReactingAB() {
  xReactK = std::pow(10.0f, xReactLogK);
  const long double a = static_cast<long double>(xReactSignalA) / xReactExtA;
  const long double b = static_cast<long double>(xReactSignalB) / xReactExtB;
  long double c = 0;
  if (xReactK > 0) {
    // 2ab / (e + sqrt(e^2 - 4ab)) equals (e - sqrt(e^2 - 4ab)) / 2 and keeps its precision when 1/K
    // dominates e (a tiny constant).
    const long double e = a + b + 1.0L / xReactK, root = std::sqrt(e * e - 4 * a * b);
    // With a = b = 2 and K = 1, e is 5 and root 3, so c = 8 / 8 = 1; one of each stays free.
    c = e + root != 0 ? 2 * a * b / (e + root) : (e - root) / 2;
  }
  xReactComplex0 = static_cast<float>(c);
  xReactExtAB = static_cast<double>(xReactExtA) + static_cast<double>(xReactExtB);
  xReactLastDt = 0;
  double* A[] = {ppReactingSystemSet[kReactA], ppReactingSystemSet[kReactAOld], ppReactingSystemSet[kReactAPrev]};
  double* B[] = {ppReactingSystemSet[kReactB], ppReactingSystemSet[kReactBOld], ppReactingSystemSet[kReactBPrev]};
  // The scalars above are already set, so a caller without the arrays still gets xReactComplex0
  // and xReactExtAB.
  if (!nLammArraysAllocated || !A[0] || !B[0] || !pLammConc || GlobalGrid().points > nLammArraysSize) return;
  const double freeA = static_cast<double>(a - c), freeB = static_cast<double>(b - c);
  for (int i = 1; i <= GlobalGrid().points; ++i)
    for (int k = 0; k < 3; ++k) {
      A[k][i] = freeA;
      B[k][i] = freeB;
    }
  UpdateReactingSignal();
}
