#pragma once
// The step-length rules of the adaptive Crank-Nicolson solvers (the global static-grid solvers and
// the concentration-dependent engine of CLammIdeal): the proposal after a rejected step and the
// one after an accepted step.
//
// A proposal aims at the change `target` in proportion, p = target/change dt (0 for change 0),
// weighted against a fallback (dt / factor when shrinking, dt factor when growing):
// dt' = fallback + weight (p - fallback).  Shrinking: a proposal that would not shrink the step takes
// the fallback, one within 0.8-1.2 of dt halves it.  Growing: one within 0.9-1.1 of dt doubles it.
// Both then keep dt' within 0.1 dt .. 10 dt, at most maxDt and at least 1e-15 s.
//
// Thread: any; no state.

struct StepLengthRule {
  double target = 0.5;  // change aimed at
  double factor = 2;    // fallback factor
  double weight = 1;    // weight of the proportional proposal
  double maxDt = 1000;  // s
};

// After a rejected step of length dt with the given change; *atFloor is set when the 1e-15 s floor
// was reached (it may be null).
double ShrunkStepLength(double dt, double change, const StepLengthRule& rule, bool* atFloor = nullptr);
// After an accepted step of length dt whose change lay below the growth threshold.
double GrownStepLength(double dt, double change, const StepLengthRule& rule);
// The rule of the global solvers: xDtTargetRelIncrease, xStepFactorA, xStepFactorB, xMaxLammDt.
StepLengthRule GlobalStepLengthRule();
