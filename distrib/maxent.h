#pragma once
// Maximum-entropy regularization of a distribution at a confidence level.
//
// With the normal equations A, b, yy complete, chi^2(x) = yy - 2 x.b + x'Ax.  The regularized
// solution minimises Q(x) = chi^2(x) + alpha sum_{i in E} T_i(x_i), T_i = x_i ln(x_i/M) against a
// flat reference (M the total of the unregularized solution x0) or x_i ln(x_i/m_i) + m_i - x_i
// against a prior m; E is every element but the discrete component's amplitude in the models that
// have one.  alpha is searched in u = ln(alpha/s), s = trace(A)/(6n - 12), until
// chi^2(x_alpha)/chi^2(x0) meets the ratio R of an F test with nu and nu degrees of freedom at the
// confidence level P (xRegConfidenceLevel; P > 1 is the ratio itself).  For each alpha a damped
// Newton iteration (Levenberg-Marquardt with positivity control) minimises Q from the best
// distribution found so far; every step is one dense Cholesky factorization (the elements the
// positivity control takes out are removed on the inverse of their Schur complement rather than
// by refactoring), and nothing is allocated per step.  Most steps have nearly every candidate of
// the positivity control at the floor, where its curvature h / x dwarfs its couplings: such a step
// factors only the other elements, settles each candidate's sign from its Schur diagonal where a
// bound on the couplings proves it for every reduced system, and solves the system of what stays;
// where the bound leaves any doubt, the step takes the general way.  Where the processor has AVX2
// and FMA the factorizations and solves sum four lanes at a time in register tiles, and where it
// also has 512-bit registers the factorizations sum in eight lanes and each group of eight rows
// sums its next blocks from its finished columns with its rows in the lanes (all chosen at run
// time at each call); their loops are shared over the program's thread count for the distributions
// (nThreads while bMultiThreading is on) by a pool that lives for one call; otherwise everything
// runs in the reference order on the calling thread.  The two orders differ by round-off, which
// can change the Newton path slightly but not the result beyond the search's tolerances; the
// thread count changes no bit (every element is summed in one order whichever thread computes it).
// The search, the steps and the keyboard polls stay on the calling thread.
//
// Storage (kernel_storage.h): A = ppNeqMatrix, b = pNeqRhs, yy = xSumSqData, x = pMCDSolution;
// the Cholesky factor of the damped curvature lives in ppNeqWorkMatrix, the gradient in
// pNeqWorkRhs, the step in pNeqGradient, the trial in pNeqTrial, the logarithms in pNeqWorkZ.
// Results: xChi2Unregularized, xContiSSR, xRegAlphaScale, xMaxEntTargetRatio; the counts of alpha
// trials and Newton steps of the last call (nMaxEntAlphaTrials, nMaxEntNewtonSteps).
//
// Each call starts afresh: the hold flag of the positivity control and the relative tolerance of
// the first trial are reset, so the same problem always gives the same x.
// Thread: GUI thread (the helpers of the pool run only inside the dense kernels of a step).

struct RegularizationRequest;  // tikhonov.h

// Regularizes with nu degrees of freedom (ContiDegreesOfFreedom() for the distributions).  Leaves x
// and xContiSSR.  No regularization (x = x0): an all-zero x0 (silently), P <= 0.5, P = 1 or fewer
// than 4 elements (the message "no regularization:  either P < 0.5, P = 1, or to low resolution"
// outside fits, batch fits and Monte-Carlo runs, with info messages on), an evaluation inside a
// continuous fit that is neither its final one nor a Monte-Carlo replicate (silently), nu <= 0 (a
// message saying so, outside fits, batch fits and Monte-Carlo runs).  A failed NNLS of x0 leaves
// x = 0 and xContiSSR = yy, its chi^2.  bStopRequest is cleared before and after the search (not
// during Monte-Carlo runs, whose loop must see a stop).
// Failures of the search: "problem with regularization, caught at P = %f" (the objective stays
// flat) and "caught in local minimum or user interrupt at P = %f" (caption "ATTENTION"; a worse
// step after a key was pressed, or after the step shrank to 1e-10 when the best point evaluated
// afresh from its own distribution gives its value again - a value out of line, left by a damped
// Newton iteration that ended short of its minimum, is replaced by the fresh one and the search
// goes on from there) leave the best distribution in x;
// "too many iterations finding root" leaves the last.  During batch fits they record the codes 6,
// 6 and 8, during Monte-Carlo runs they are counted in nMCRegularizationFailures; no box then.
// P as for RegularizeTikhonov (its request: tikhonov.h); the one-argument form takes the stored level.
void RegularizeMaxEnt(float nu, const RegularizationRequest& request);
void RegularizeMaxEnt(float nu);
// RegularizeMaxEnt once its x0 is found: x holds the unregularized non-negative solution of the
// system, chi2 its chi^2 (as another regularization of the same system has just left them).
void RegularizeMaxEntFromUnregularized(float nu, const RegularizationRequest& request, double chi2);

// The minimiser of Q at one alpha, from the current x (zeros start at 1e-7 of the mean), with the
// relative tolerance eps (1e-6 at the start of a search); the reference total, the prior and E as
// RegularizeMaxEnt sets them up from x0 = the current x.  For tests and tools: x is replaced.
void MaxEntMinimizeAtAlpha(double alpha, double eps);

// The value Q, the entropy S = -sum_E T_i of x at alpha with the reference of the last set-up.
double MaxEntObjective(double alpha, const double* x, double* entropy);

// Tests: the direction delta[1..n] of one damped Newton step at alpha and damping lambda from the
// current x as it is (set up as MaxEntMinimizeAtAlpha does), elements that would run into zero
// taken out; by the step's one factorization or (literal) by solving each reduced system afresh.
// held (1-based, optional): the step comes after one that ran the elements with held[i] != 0
// almost into zero, so the positivity control holds them.  x is not changed.
void MaxEntStepDirection(double alpha, double lambda, bool literal, double* delta,
                         const char* held = nullptr);

// Tests: off, every step factors all its active elements, also when its candidates are all at the
// floor and their signs are settled without (see SettledCandidatesStep); the count of the steps of
// the last call or step direction decided that way.
void SetMaxEntSettledCandidates(bool on);
int MaxEntSettledSteps();
// Tests and benchmarks: on, a step whose candidates are all at the floor makes every candidate's
// factor row over the others to decide whether their signs are settled, where the processor's
// wide kernels serve (there by default it decides from bounds that need none of those rows, and
// makes the rows of the candidates that stay alone); the two agree wherever neither is in doubt.
void SetMaxEntSettledByRows(bool on);
// Tests: the most iterations of the alpha search before "too many iterations finding root"
// (0 restores 1000).
void SetMaxEntIterationLimit(int limit);
// Tests: each element that a step blocks is taken out by solving the reduced system afresh (the
// literal procedure) instead of updating the one factorization of the step.
void SetMaxEntReferenceSolves(bool on);
// Tests: the factorizations and solves sum in the reference order (two lanes, on the calling thread
// alone) even where the processor offers four-lane fused multiply-adds; the orders differ only by
// round-off.
void SetMaxEntReferenceKernels(bool on);
// Tests: the factorization's sums in tiles of two rows even where the processor has the registers
// for tiles of four (the same bits either way).
void SetMaxEntTwoRowTiles(bool on);
// Tests and benchmarks: off, the factorization sums in four-lane tiles even where the processor
// has 512-bit registers for its eight-row panels and eight-lane tiles (on by default; the orders
// differ only by round-off).
void SetMaxEntEightLanes(bool on);
// Tests: on, the eight-row panels take D's elements by gathers even where A equals its transpose
// and a group's elements run on, which lets them load those side by side, the dot products run in
// 256-bit registers even where the processor has 512-bit ones, and the four-lane accumulators of
// the factorization have their lanes added one accumulator at a time and the columns below its
// blocks are scaled one at a time (the same bits either way).
void SetMaxEntPlainLoads(bool on);
// Tests: off, a call takes the program's thread count even where other work keeps the processors
// busy (on by default: no more threads than the processors left free).
void SetMaxEntThreadsFollowLoad(bool on);
// Tests: the factorizations of at least this many rows share their groups over the call's threads,
// smaller ones run them on the calling thread (0 restores the default, 96).
void SetMaxEntThreadedFactorFrom(int rows);
// Tests: the systems of the last call (since its set-up) solved by the general dense solver, not
// on the step's factorization (the damped curvature was not positive definite, or the literal
// procedure was asked for).
int MaxEntDenseSolves();
