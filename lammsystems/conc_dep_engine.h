#pragma once
// The concentration-dependent engine of the solver object CLammIdeal (installed with
// CLammIdeal::SetConcDepEngine; CLammIdeal::RunEngine runs it for a loaded non-ideal model): one
// species, or several species that share one concentration dependence ("Multiple Species"), on the
// object's static grid CLpR[1..CLnGrid] (the integrals per element on the actual radii).  With the
// automatic grid size asked for (CLbConcDepAutoGrid) that grid is the resolved one of the largest
// s/D the rule reaches (CLammIdeal::ResolveConcDepGrid), and the step targets below are halved on it.
//
// Rule (linear in the total concentration): one species s = s0 (1 - ks c), D = D0 (1 + kd c);
// several species k with their own s0_k, D0_k: c_tot = the unweighted sum of the species'
// concentrations, s_k = s0_k max(0, 1 - ks c_tot), D_k = D0_k max(0, 1 + kd c_tot).  ks and kd are
// 10^CLxLog10Ks, 10^CLxLog10Kd, negated when CLbKsNegative (CLbKdNegative) is clear, divided by
// CLxNonIdealScale (the signal per mg/ml).  CLpC holds the signal sum w_k c_k; one species starts
// from the object's loading profile scaled to the model's concentration CLxConcDepC0.
//
// Each step is a predictor-corrector of Crank-Nicolson steps (the coefficients of the old profile;
// then the mean of those and the ones of the predicted profile), with an adaptive length
// (step_length.h with the object's CLxDtWindowHigh, CLxStepFactorA, CLxStepFactorB, at most
// 1000 s): the first step and steps landing on an output time are accepted unmeasured; a predicted
// value below -1e-6 halves CLxDtMaxIncrease, CLxDtWindowLow and CLxDtWindowHigh and forces a
// smaller step; the eleventh such event, or a predicted value beyond +-1e100, ends the solution with
// CLnGridError (CLammIdeal::Solve retries once, then reports code 2); a zero pivot sets CLnSingular.
// The run stops early at depletion (without band loading) or equilibrium (the object's rules).
//
// Its work arrays live in a state of the solution, not in the object: objects on worker threads
// solve independently, with results bit-identical to a sequential run.

class CLammIdeal;

void SolveConcDepEngine(CLammIdeal& L);
