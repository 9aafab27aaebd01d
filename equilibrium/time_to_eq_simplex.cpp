#include "equilibrium/time_to_eq_simplex.h"

#include "equilibrium/globals.h"

void SimplexMinimize(float** simplex, float* values, int n, float ftol, const SimplexObjective& objective,
                     int& counter, const OptimizerProgress& progress) {
  const SimplexBestVertexDisplay previous =
      SetSimplexBestVertexDisplay([&progress](float* best, int, float value) {
        xBestValue = value;
        if (progress) progress(best, value);
      });
  NelderMead(simplex, values, n, ftol, objective, counter);
  SetSimplexBestVertexDisplay(previous);
}
