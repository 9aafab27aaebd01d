#include "lammsystems/reacting_equilibrium.h"

#include <cmath>

#include "lammsystems/globals.h"

void EquilibrateReactingAB() {
  xReactK = std::pow(10.0f, xReactLogK);
  const long double a = static_cast<long double>(xReactSignalA) / xReactExtA;
  const long double b = static_cast<long double>(xReactSignalB) / xReactExtB;
  long double c = 0;
  if (xReactK > 0) {
    const long double e = a + b + 1.0L / xReactK;
    c = (e - std::sqrt(e * e - 4 * a * b)) / 2;
  }
  xReactComplex0 = static_cast<float>(c);
  xReactExtAB = static_cast<double>(xReactExtA) + static_cast<double>(xReactExtB);
}
