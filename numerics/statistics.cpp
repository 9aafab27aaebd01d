#include "numerics/statistics.h"

#include <cmath>
#include <limits>

#include "numerics/nrutil.h"
#include "numerics/roots.h"
#include "platform/core/error_box.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void SetStatus(int* status, int value) {
  if (status) *status = value;
}

// The running F search: degrees of freedom, the tail it seeks, and the first failure of betai.
double gNu1 = 0, gNu2 = 0, gTail = 0;
int gSearchFailure = kStatOk;

}  // namespace

double gammln(double x) {
  static const double cof[6] = {76.18009172947146,  -86.50532032941678,   24.01409824083091,
                                -1.231739572450155, 0.001208650973866179, -5.395239384953e-6};
  double y = x;
  double tmp = x + 5.5;
  tmp -= (x + 0.5) * std::log(tmp);
  double ser = 1.000000000190015;
  for (double c : cof) ser += c / ++y;
  return -tmp + std::log(2.5066282746310007 * ser / x);
}

double betacf(double a, double b, double x, int* status) {
  constexpr int kMaxTerms = 10000;
  constexpr double kEps = 3.0e-7, kFpMin = 1.0e-30;
  SetStatus(status, kStatOk);
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0;
  double d = 1.0 - qab * x / qap;
  if (std::fabs(d) < kFpMin) d = kFpMin;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= kMaxTerms; ++m) {
    const int m2 = 2 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kFpMin) d = kFpMin;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kFpMin) c = kFpMin;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kFpMin) d = kFpMin;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kFpMin) c = kFpMin;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < kEps) return h;
  }
  nrerror("a or b too big, or MAXIT too small in betacf");
  SetStatus(status, kStatNoConvergence);
  return kNaN;
}

double betai(double a, double b, double x, int* status) {
  SetStatus(status, kStatOk);
  if (!(x >= 0.0 && x <= 1.0)) {
    nrerror("Bad x in routine betai");
    SetStatus(status, kStatBadArgument);
    return kNaN;
  }
  double bt = 0.0;
  if (x > 0.0 && x < 1.0)
    bt = std::exp(gammln(a + b) - gammln(a) - gammln(b) + a * std::log(x) + b * std::log(1.0 - x));
  // The continued fraction converges fast only on its side of the mean; the other side follows
  // from I_x(a, b) = 1 - I_(1-x)(b, a).
  if (x < (a + 1.0) / (a + b + 2.0)) return bt * betacf(a, b, x, status) / a;
  return 1.0 - bt * betacf(b, a, 1.0 - x, status) / b;
}

double FProbability(double f, double nu1, double nu2, int* status) {
  SetStatus(status, kStatOk);
  if (nu1 == 0 && nu2 == 0) return 0.0;
  return betai(0.5 * nu2, 0.5 * nu1, nu2 / (nu2 + nu1 * f), status);
}

double FStatResidual(double f) {
  // After a failure the search is only wound down: a zero ends it at once, without a box per step.
  if (gSearchFailure != kStatOk) return 0.0;
  int status = kStatOk;
  const double q = betai(0.5 * gNu2, 0.5 * gNu1, gNu2 / (gNu2 + gNu1 * f), &status);
  if (status != kStatOk) {
    gSearchFailure = status;
    return 0.0;
  }
  return q - gTail;
}

namespace {

double NoCriticalValue(int* status) {
  ErrorBox("Root must be bracketed in statzbrent", 0);
  SetStatus(status, kStatNoCriticalValue);
  return 0.0;
}

double SearchFailed(int* status) {
  SetStatus(status, gSearchFailure);
  return 0.0;
}

// Brent on [lo, hi] to a relative precision of 1e-7.
double SearchBracket(double lo, double hi, double tol, int* status) {
  int rootStatus = kRootOk;
  const double root = statzbrent(FStatResidual, lo, hi, tol, &rootStatus);
  if (gSearchFailure != kStatOk) return SearchFailed(status);
  if (rootStatus == kRootIterationLimit) {
    SetStatus(status, kStatNoConvergence);
    return 0.0;
  }
  return root;
}

}  // namespace

double FStatFromConfidence(double level, double nu1, double nu2, int* status) {
  SetStatus(status, kStatOk);
  gNu1 = nu1;
  gNu2 = nu2;
  gTail = 1.0 - level;
  gSearchFailure = kStatOk;
  // Q falls from 1 at F = 0 to 0 for F -> infinity: a tail of 0 or 1 (or beyond) has no finite,
  // positive critical F.
  if (!(level > 0.0 && level < 1.0)) return NoCriticalValue(status);

  const double r1 = FStatResidual(1.0), r2 = FStatResidual(2.0);
  if (gSearchFailure != kStatOk) return SearchFailed(status);
  if (std::isnan(r1) || std::isnan(r2)) return NoCriticalValue(status);
  // The usual case: the critical ratio lies in [1, 2].
  if (!((r1 > 0 && r2 > 0) || (r1 < 0 && r2 < 0))) return SearchBracket(1.0, 2.0, 1e-7, status);

  if (r2 > 0) {  // above 2: double the upper end until the tail drops below 1 - level
    double lo = 2.0, hi = 4.0;
    double r = FStatResidual(hi);
    while (r > 0 && hi < 1e300) {
      lo = hi;
      hi *= 2.0;
      r = FStatResidual(hi);
    }
    if (gSearchFailure != kStatOk) return SearchFailed(status);
    if (!(r <= 0)) return NoCriticalValue(status);
    return SearchBracket(lo, hi, 1e-7 * lo, status);
  }
  // below 1: halve the lower end until the tail exceeds 1 - level
  double hi = 1.0, lo = 0.5;
  double r = FStatResidual(lo);
  while (r < 0 && lo > 1e-300) {
    hi = lo;
    lo *= 0.5;
    r = FStatResidual(lo);
  }
  if (gSearchFailure != kStatOk) return SearchFailed(status);
  if (!(r >= 0)) return NoCriticalValue(status);
  return SearchBracket(lo, hi, 1e-7 * lo, status);
}

float RunsTestZ(const float* const* data, const float* const* fit, int kFirst, int kLast, const int* order,
                const int* first, const int* last) {
  float nPlus = 0, nMinus = 0, runs = 0;
  for (int k = kFirst; k <= kLast; ++k) {
    const int j = order[k];
    float sign = 0;
    for (int i = first[j]; i <= last[j]; ++i) {
      const float d = data[j][i] - fit[j][i];
      if (d > 0)
        nPlus += 1;
      else
        nMinus += 1;
      if (i == first[j]) {
        sign = d > 0 ? 1.0f : -1.0f;
        runs += 1;
      } else if (sign * d < 0) {
        sign = -sign;
        runs += 1;
      }
    }
  }
  const float n = nPlus + nMinus;
  if (n == 0 || n - 1 == 0) return 0.0f;
  const float mu = 2 * nPlus * nMinus / n + 1;
  const float sigma =
      std::sqrt(2 * nPlus * nMinus * (2 * nPlus * nMinus - nPlus - nMinus) / (n * n * (n - 1)));
  if (sigma == 0) return 0.0f;
  return std::fabs(runs - mu + 0.5f) / sigma;
}
