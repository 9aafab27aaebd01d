// Step-length proposals of the adaptive solvers.

#include "lammsystems/step_length.h"

#include <algorithm>

#include "lamm/globals.h"
#include "lammsystems/globals.h"

double ShrunkStepLength(double dt, double change, const StepLengthRule& rule, bool* atFloor) {
  const double old = dt;
  const double a = change == 0 ? 0 : rule.target / change * dt, b = dt / rule.factor;
  dt = b + rule.weight * (a - b);
  // Below an aimed change larger than the allowed one the proposal would grow the step that is to
  // shrink, and the trials would never end: the fallback shrinks it then.
  if (dt >= old) dt = b;
  if (dt >= 0.8 * old && dt <= 1.2 * old) dt /= 2;
  dt = std::min(dt, 10 * old);
  dt = std::min(dt, rule.maxDt);
  if (dt < 1e-15) {
    dt = 1e-15;
    if (atFloor) *atFloor = true;
  }
  return std::max(dt, 0.1 * old);
}

double GrownStepLength(double dt, double change, const StepLengthRule& rule) {
  const double old = dt;
  const double a = change == 0 ? 0 : rule.target / change * dt, b = dt * rule.factor;
  dt = b + rule.weight * (a - b);
  if (dt >= 0.9 * old && dt <= 1.1 * old) dt *= 2;
  dt = std::min(dt, 10 * old);
  dt = std::min(dt, rule.maxDt);
  dt = std::max(dt, 1e-15);
  return std::max(dt, 0.1 * old);
}

StepLengthRule GlobalStepLengthRule() {
  StepLengthRule rule;
  rule.target = xDtTargetRelIncrease;
  rule.factor = xStepFactorA;
  rule.weight = xStepFactorB;
  rule.maxDt = LammRun().xMaxLammDt;
  return rule;
}
