#pragma once
// Brent root finders (inverse quadratic interpolation with bisection fall-back).
//
// zbrentf works on single-precision functions (the regularization search of the distributions,
// the worm-like-chain inversion), zbrent on double-precision ones (the rod inversion, priors,
// radial grids), statzbrent is the copy of the statistics routines (F statistics) with a shorter
// iteration limit and its own messages.  Extra parameters reach the function through globals the
// caller sets before the search.
//
// Convergence: |c - b| / 2 <= 6e-8 |b| + tol / 2, or f(b) == 0.  The result is b.
//
// Failures are reported and the search carries on or returns 0; pass status to learn of them:
//   kRootOk (0), kRootNotBracketed (1: reported, the search ran on the interval anyway and its
//   result is not a root of a sign change), kRootIterationLimit (2: reported, result 0).
// Reports:
//   zbrentf  no sign change after doubling x2 ten times: batch code 3 (kFailRegularizationBracket);
//            otherwise, in the worm-like-chain model, "problem in finding M(s) for low Mw in
//            worm-like chain model" when bWlcBracketWarning is set (when clear it is set, silently);
//            in any other model "problem in regularization, cannot reach chi-square increase;
//            try using fewer scans".
//   zbrent   no bracket: "too many iterations finding root" (batch code 5, kFailNoBracket).
//   both     more than 200 evaluations: "Maximum number of iterations exceeded in zbrent"
//            (batch code 4, kFailIterationLimit).
//   statzbrent  "Root must be bracketed in statzbrent"; more than 100 evaluations: "Maximum number
//            of iterations exceeded in statzbrent".  Never goes to the batch hook.
// Batch codes go through pfnNumericsBatchFailure (numerics/globals.h).
//
// Threads: no state of their own; the messages go through ErrorBox (any thread).

#include <functional>

enum RootStatus : int { kRootOk = 0, kRootNotBracketed = 1, kRootIterationLimit = 2 };

float zbrentf(float (*func)(float), float x1, float x2, float tol, int* status = nullptr);
double zbrent(double (*func)(double), double x1, double x2, double tol, int* status = nullptr);
double statzbrent(double (*func)(double), double x1, double x2, double tol, int* status = nullptr);

// zbrent for a function that carries its own parameters (a lambda bound to a solver object):
// the same search, reports and status.  Safe to use from several threads on their own objects.
double zbrentBound(const std::function<double(double)>& func, double x1, double x2, double tol,
                   int* status = nullptr);
