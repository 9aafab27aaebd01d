/*
 * Finds roots with one shared Brent iteration, wrapped by entry points that differ in precision,
 * bracketing, evaluation limit and error reporting. Each wrapper evaluates both ends, reports a
 * missing sign change, and runs the iteration regardless. Passing a status pointer is therefore
 * the way to tell a true root from a result without a bracket.
 */
#include "numerics/roots.h"

#include <cmath>

#include "numerics/globals.h"
#include "platform/core/error_box.h"

namespace {

// Zero has no strict sign, so an end that is exactly a root counts as a bracket.
template <class T>
bool SameStrictSign(T fa, T fb) {
  return (fa > 0 && fb > 0) || (fa < 0 && fb < 0);
}

template <class T>
T CopySign(T magnitude, T sign) {
  return sign >= 0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// Brent's iteration from the ends (a, fa), (b, fb).  Returns true with the root in *root, or
// false when maxEvaluations function values did not converge.
template <class T, class F>
bool BrentIterate(F func, T a, T b, T fa, T fb, T tol, int maxEvaluations, T* root) {
  const T kEps2 = static_cast<T>(6e-8);  // twice the relative machine precision assumed
  // Starting with c equal to b makes the first pass either reset c, d and e from a, or stop at
  // once when fb is zero.
  T c = b, fc = fb;
  T d = 0, e = 0;
  for (int iter = 1; iter <= maxEvaluations; ++iter) {
    if (SameStrictSign(fb, fc)) {  // the contrapoint moves to the other end
      c = a;
      fc = fa;
      e = d = b - a;
    }
    // Keeps b as the best estimate so far. After the swap a equals c, so the next interpolation is
    // a secant step.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    // The relative part keeps the tolerance reachable for large roots: b = 1e6 with tol = 1 gives
    // 0.06 + 0.5 = 0.56.
    const T tol1 = kEps2 * std::fabs(b) + static_cast<T>(0.5) * tol;
    const T xm = static_cast<T>(0.5) * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0) {
      *root = b;
      return true;
    }
    // Interpolation is tried only if the step before last was not tiny and the last step reduced
    // the function value; otherwise the interval is halved.
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      T p, q;
      const T s = fb / fa;
      if (a == c) {  // secant
        p = 2 * xm * s;
        q = 1 - s;
      } else {  // inverse quadratic interpolation
        const T qa = fa / fc, r = fb / fc;
        p = s * (2 * xm * qa * (qa - r) - (b - a) * (r - 1));
        q = (qa - 1) * (r - 1) * (s - 1);
      }
      // Moves the sign into q, so that the acceptance test can compare against a non-negative p.
      if (p > 0) q = -q;
      p = std::fabs(p);
      const T min1 = 3 * xm * q - std::fabs(tol1 * q);
      const T min2 = std::fabs(e * q);
      // Accepts the step p / q only if it stays within about three quarters of the way from b to c
      // and is shorter than half the step before last; this forces bisection when interpolation
      // stalls.
      if (2 * p < (min1 < min2 ? min1 : min2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // Moves by at least tol1 towards c, so that b cannot creep in steps below the tolerance.
    b += std::fabs(d) > tol1 ? d : CopySign(tol1, xm);
    fb = func(b);
  }
  return false;
}

void SetStatus(int* status, int value) {
  if (status) *status = value;
}

}  // namespace

float zbrentf(float (*func)(float), float x1, float x2, float tol, int* status) {
  SetStatus(status, kRootOk);
  float a = x1, b = x2;
  float fa = func(a), fb = func(b);
  if (SameStrictSign(fa, fb)) {
    // Only the second end moves, and fa stays valid: x2 = 100 can grow to 102400.
    for (int i = 0; i < 10 && SameStrictSign(fa, fb); ++i) {
      b *= 2;
      fb = func(b);
    }
    if (SameStrictSign(fa, fb)) {
      SetStatus(status, kRootNotBracketed);
      const bool wormChain = pfnWormChainModelActive && pfnWormChainModelActive();
      const char* message =
          wormChain ? "problem in finding M(s) for low Mw in worm-like chain model"
                    : "problem in regularization, cannot reach chi-square increase; try using fewer scans";
      if (!(pfnNumericsBatchFailure && pfnNumericsBatchFailure(kFailRegularizationBracket, message))) {
        if (!wormChain) {
          ErrorBox(message, 0);
        } else if (bWlcBracketWarning) {
          ErrorBox(message, 0);
        } else {
          bWlcBracketWarning = 1;  // the first failure of a series stays silent
        }
      }
    }
  }
  float root = 0;
  // The limit of 200 covers the iteration alone; the two end values and up to ten doublings come
  // on top.
  if (BrentIterate(func, a, b, fa, fb, tol, 200, &root)) return root;
  SetStatus(status, kRootIterationLimit);
  ReportNumericsFailure(kFailIterationLimit, "Maximum number of iterations exceeded in zbrent");
  return 0.0f;
}

double zbrentBound(const std::function<double(double)>& func, double x1, double x2, double tol, int* status) {
  SetStatus(status, kRootOk);
  const double fa = func(x1), fb = func(x2);
  // Unlike zbrentf, the interval is not widened here, so the caller must supply ends that enclose
  // the root.
  if (SameStrictSign(fa, fb)) {
    SetStatus(status, kRootNotBracketed);
    ReportNumericsFailure(kFailNoBracket, "too many iterations finding root");
  }
  double root = 0;
  if (BrentIterate(func, x1, x2, fa, fb, tol, 200, &root)) return root;
  SetStatus(status, kRootIterationLimit);
  ReportNumericsFailure(kFailIterationLimit, "Maximum number of iterations exceeded in zbrent");
  return 0.0;
}

double zbrent(double (*func)(double), double x1, double x2, double tol, int* status) {
  return zbrentBound(func, x1, x2, tol, status);
}

double statzbrent(double (*func)(double), double x1, double x2, double tol, int* status) {
  SetStatus(status, kRootOk);
  const double fa = func(x1), fb = func(x2);
  if (SameStrictSign(fa, fb)) {
    SetStatus(status, kRootNotBracketed);
    ErrorBox("Root must be bracketed in statzbrent", 0);
  }
  double root = 0;
  if (BrentIterate(func, x1, x2, fa, fb, tol, 100, &root)) return root;
  SetStatus(status, kRootIterationLimit);
  ErrorBox("Maximum number of iterations exceeded in statzbrent", 0);
  return 0.0;
}
