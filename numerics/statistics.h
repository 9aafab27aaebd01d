#pragma once
// F statistics and the runs test.
//
// FStatFromConfidence gives the critical variance ratio of the F distribution for a confidence
// level: the regularization of the distributions, the error estimates of s and M, the fit reports
// and the F-statistics calculator compare chi-square ratios with it.  FProbability is the upper
// tail of the F distribution; betai, betacf and gammln are the incomplete beta function and the
// log-gamma function beneath them.  RunsTestZ tests the signs of the residuals for randomness.
//
// Failures are reported through nrerror (the error box) and fail the computation: pass status to
// learn of them (kStatOk = 0, otherwise one of the codes below); the functions then return NaN
// (betai, betacf, FProbability) or 0 (FStatFromConfidence).  They never end the program and
// never go to the batch-fit hook.
//
// Threads: FStatFromConfidence keeps its search in module statics: one F search at a time, on
// the GUI thread.  The other routines have no state.

enum StatStatus : int {
  kStatOk = 0,
  kStatBadArgument = 1,     // "Bad x in routine betai"
  kStatNoConvergence = 2,   // "a or b too big, or MAXIT too small in betacf", or statzbrent's limit
  kStatNoCriticalValue = 3  // "Root must be bracketed in statzbrent": no F has the asked tail
};

// ln Gamma(x), x > 0 (Lanczos approximation, |error| < 2e-10).
double gammln(double x);
// Continued fraction of the incomplete beta function (modified Lentz, relative precision 3e-7,
// at most 10000 terms).
double betacf(double a, double b, double x, int* status = nullptr);
// The regularized incomplete beta function I_x(a, b), 0 <= x <= 1.
double betai(double a, double b, double x, int* status = nullptr);

// Upper-tail probability Q(F | nu1, nu2) of the F distribution with nu1 degrees of freedom in the
// numerator and nu2 in the denominator: betai(nu2/2, nu1/2, nu2 / (nu2 + nu1 F)); 0 when both
// degrees of freedom are 0.
double FProbability(double f, double nu1, double nu2, int* status = nullptr);

// The F with Q(F | nu1, nu2) = 1 - level (e.g. level 0.95 gives the 95 % critical ratio).
// The search runs on [1, 2], where most critical ratios of fits lie; a critical value outside it
// is bracketed first by doubling above 2 or halving below 1, so every critical value is found.
// A level outside (0, 1), or degrees of freedom for which no F has the asked tail, is reported
// "Root must be bracketed in statzbrent" and gives 0.
double FStatFromConfidence(double level, double nu1, double nu2, int* status = nullptr);
// Q(F) - (1 - level) with the degrees of freedom and level of the running FStatFromConfidence.
double FStatResidual(double f);

// Wald-Wolfowitz runs test on the signs of data - fit.
// data[j][i], fit[j][i]: scan j's values, point i = first[j]..last[j] (1-based arrays of arrays).
// order[k], k = kFirst..kLast: the scans in the order they are visited (every scan starts a run).
// A residual > 0 counts as positive, <= 0 as negative; a zero residual never breaks a run.
// Returns |R - mu + 0.5| / sigma with R the number of runs, mu = 2 n+ n- / n + 1 and
// sigma^2 = 2 n+ n- (2 n+ n- - n) / (n^2 (n - 1)); 0 without scans (kLast < kFirst), with fewer
// than two residuals or when sigma is 0 (all residuals of one sign).
float RunsTestZ(const float* const* data, const float* const* fit, int kFirst, int kLast, const int* order,
                const int* first, const int* last);
