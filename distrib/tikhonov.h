#pragma once
// Tikhonov-Phillips regularization of a distribution at a confidence level.
//
// With the normal equations A, b, yy complete, chi^2(x) = yy - 2 x.b + x'Ax.  The unregularized
// non-negative solution x0 (NNLS) fits best and is noisy; the regularized solution solves
// B = A + alpha P by NNLS, P the second-derivative penalty (D'D of the second differences), and
// alpha is chosen so that chi^2(x_alpha)/chi^2(x0) equals the ratio R that an F test with nu and
// nu degrees of freedom allows at the confidence level P (xRegConfidenceLevel; P > 1 is taken as
// the ratio itself).  With priors the penalty acts on x_i/p_i; the 2-D c(s,f/f0) models add a term
// along f/f0 of weight xReg2DWeight.  The maximum-entropy regularization uses the matrix builder
// with alpha = 0 and the chi^2 of this unit.
//
// Storage (kernel_storage.h): A = ppNeqMatrix, b = pNeqRhs, yy = xSumSqData, B = ppNeqRegMatrix,
// x = pMCDSolution.  Results: xChi2Unregularized, xContiSSR (chi^2 of the x left), xRegAlphaScale.
// Thread: GUI thread, except SearchTikhonov (below).

#include <functional>
#include <vector>

// The number of variables of the regularization: nMCDsResolution2D for the 2-D models, else
// nMCDRegPoints (set by the run: the grid points, one less in the fixed-component form).
int RegularizationSize();

// The degrees of freedom of a distribution's chi^2 ratio: M S - n with M radii in the fit range,
// S scans and n = RegularizationSize(); light-scattering data M S; the I(Rh,t) time course
// M (nContiLastScan - nContiFirstScan + 1).
float ContiDegreesOfFreedom();

// The checks both regularizations make once x0 and its chi^2 are known.  False (no
// regularization, x stays x0) for P <= 0.5, P = 1 or n < 4 (the message "no regularization:
// either P < 0.5, P = 1, or to low resolution" outside fits, batch fits and Monte-Carlo runs, with
// info messages on), for an evaluation inside a continuous fit that is neither its final one nor a
// Monte-Carlo replicate (silently), and for nu <= 0 (a message, outside fits, batch fits and
// Monte-Carlo runs).  Otherwise true with the target ratio R: P itself for P > 1 (with the message
// "P > 1 => interpreting P value as chi-square ratio" unless a batch fit runs), else the F value of
// nu and nu degrees of freedom at the confidence level P.
// What a regularization is asked for: the confidence level P and whether it serves an evaluation
// of a continuous fit (fitEvaluation: then no boxes, and no regularization at all unless it is the
// fit's final run, bContiFitFinalRun, or a Monte-Carlo replicate).  The caller fills it once from
// its own settings (a Run's ContiRunSettings); RegularizationAt(P) is the request of a caller
// without one, the evaluation as the stored state says it (bInContiSimplex).
struct RegularizationRequest {
  float P = 0;  // > 1: the chi-square ratio itself
  bool fitEvaluation = false;
};
RegularizationRequest RegularizationAt(float P);

bool RegularizationTargetRatio(int n, float nu, const RegularizationRequest& request, double* R);
// The scale s of alpha: trace(A)/(6n - 12), the trace summed in single precision (6n - 12 is the
// trace of the second-difference penalty of n points).
double RegularizationAlphaScale(int n);

// B := A + alpha P over the regularization's variables (elements of a discrete component and
// runs of fewer than three points get no penalty).
void BuildRegularizedMatrix(double alpha);
// chi^2 of the current x against the unregularized system: yy + sum_i x_i (row_i - 2 b_i), row_i
// = sum_j A_ij x_j summed in column order, the terms added in row order (where the processor has
// 512-bit registers, eight rows' sums side by side: the same bits).
double NormalEquationsChi2();
// Tests and benchmarks: the rows one after the other (the same bits).
void SetPlainNormalEquationsChi2(bool plain);

// Regularizes at xRegConfidenceLevel with nu degrees of freedom (ContiDegreesOfFreedom() for the
// distributions; the light-scattering models and the boundary analyses pass their own).  Leaves x
// and xContiSSR.  No regularization (x = x0): P <= 0.5, P = 1 or fewer than 4 variables (the
// message "no regularization:  either P < 0.5, P = 1, or to low resolution" outside fits, batch
// fits and Monte-Carlo runs, with info messages on), nu <= 0 (a message saying so, outside fits,
// batch fits and Monte-Carlo runs), an evaluation inside a continuous fit that is neither its
// final one nor a Monte-Carlo replicate (silently), a zero trace of A, or a search whose objective
// stays flat.  When no alpha reaches the ratio (the objective turns back short of zero) the trial
// closest to it from below is kept, with a message outside fits, batch fits and Monte-Carlo runs.  A failed
// NNLS of x0 leaves x = 0 and xContiSSR = yy.
// P is the confidence level (the stored xRegConfidenceLevel unless the caller has its own, as the
// Monte-Carlo replicates and the ls-g*(s) extrapolation have); the one-argument form takes the
// stored level.
void RegularizeTikhonov(float nu, const RegularizationRequest& request);
void RegularizeTikhonov(float nu);

// RegularizeTikhonov in two steps, so that the search can run on another thread beside the
// maximum entropy (which reads the same system).  StartTikhonov, on the GUI thread: x0 by NNLS on
// the storage's arrays, its chi^2 and the ratio, with the messages and the results of
// RegularizeTikhonov up to the search (xChi2Unregularized, xContiSSR, xRegAlphaScale).  False when
// no search follows: x and xContiSSR are then final.  SearchTikhonov, on any thread: the alpha
// search from the start, on the arrays that thread's NNLS uses (CurrentNnlsArrays, nnls_normal.h),
// whose x it leaves regularized; returns its chi^2 (xContiSSR is not written).  quiet: no progress
// text.  Its one box (no alpha reaches the ratio) goes to the GUI thread (platform::RunOnGui).
struct TikhonovStart {
  int n = 0;
  double chi2 = 0;  // chi^2(x0)
  double R = 0;     // the target ratio
  float nu = 0;
  RegularizationRequest request;  // as requested: the search's box is not shown in a fit's evaluation
  double alphaScale = 0;
  std::vector<double> x0;  // [0..n]
};
bool StartTikhonov(float nu, const RegularizationRequest& request, TikhonovStart* start);
double SearchTikhonov(const TikhonovStart& start, bool quiet);
// A search that is not quiet solves the trials its bracket walk will ask for next side by side on
// up to nThreads threads while bMultiThreading is on, no more than the processors that other work
// leaves free (each on arrays of its own: some 16 (n+1)^2 bytes a thread, at most 256 MB in all,
// kept for the next search while they take at most 64 MB); the walk, the root search, their
// progress texts and boxes, and x are those of one trial after the other.  Tests: the trials of
// the last such search that were served from those solved ahead; and off, the threads are not
// held to the processors left free (on by default).
int TikhonovTrialsServedAhead();
void SetTikhonovTrialsFollowLoad(bool on);
// The objective of the alpha search: chi^2(x_alpha)/chi^2(x0) - R for alpha = xRegAlphaScale e^u
// (x then holds x_alpha; a failed NNLS gives x = 0 and 1e10).  Valid inside RegularizeTikhonov.
float RegularizationObjective(float u);

// The bracket search of the alpha root in u = ln(alpha/s): from u = ln(1e-7) in steps of 1, turning
// back when a step leads away from zero.  g is the objective (RegularizationObjective in the run).
// kBracketFound: g(u1) and g(u2) differ in sign.  kBracketFlat: ten equal values in a row.
// kBracketNoCrossing: the walk turned back twice (g has an extremum that stays on one side of zero)
// or made kMaxBracketTrials trials; *nearest is then the trial with the largest g <= 0 (the
// regularization closest to the ratio that the confidence level still admits), NaN when none
// was <= 0.
enum { kBracketFound = 0, kBracketFlat = 1, kBracketNoCrossing = 2 };
inline constexpr int kMaxBracketTrials = 300;
// ahead (optional): told (u, h) before the walk asks for g(u), whereupon it goes on in steps of h
// (u + h, u + 2h, ... in float arithmetic) unless it turns back; the run's search solves those
// trials side by side there.
int BracketRegularizationRoot(const std::function<float(float)>& g, float* u1, float* u2, float* nearest,
                              const std::function<void(float, float)>& ahead = {});
