#include "distrib/maxent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "distrib/globals.h"
#include "distrib/nnls_normal.h"
#include "distrib/tikhonov.h"
#include "fit/globals.h"
#include "numerics/cholesky.h"
#include "numerics/statistics.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"

namespace {

typedef double v2d __attribute__((vector_size(16)));

// The state of one regularization (reset by every call).
struct MaxEnt {
  int n = 0;
  bool discrete = false;  // element 1 carries no entropy
  bool usePrior = false;
  bool suppress = false;  // element 1 referred to a thousandth of the reference
  double M = 0;           // reference total (sum over E of x0)
  double xbar = 0;
  double alpha = 0, h = 0;
  double eps = 1e-6;
  bool hold = false;
  double entropy = 0;
  double chi2Start = 0, R = 0, s = 0;
  float nu = 0, P = 0;
  int iterationLimit = 1000;
  double lastPoll = -1e300;
  // Work vectors of the call: the best distribution so far, the one before the last step, the
  // curvature diagonal at x, the trial's gradient and diagonal, marks, the active rows of a solve.
  std::vector<double> best, prev, cdiag, tbeta, tdiag, ldiag, rdiag, z;
  std::vector<int> freeMark, active, position;
  std::vector<char> removedMark;
  // The candidates of the positivity control (elements a step may block) are factored last; the
  // inverse H of their Schur complement (row-major, c x c) and its transposed triangular factor
  // inverse Wt serve the removals.
  std::vector<double> H, Wt, hrow;
  std::vector<int> slot, where;  // compact H: slot -> candidate, candidate -> slot
  int m = 0;                     // active elements of the factor
  int nf = 0;                    // of which the first nf are no candidates
  bool referenceSolves = false;
  int denseSolves = 0;  // steps solved by the general solver (tests)
  double bestQ = 0;
} me;

int iterationLimitOverride = 0;
bool referenceSolvesOverride = false;

bool InE(int i) { return !(me.discrete && i == 1); }

void Poll() {
  const double now = platform::NowMs();
  if (now - me.lastPoll < 20) return;
  me.lastPoll = now;
  if (KeyWasPressed()) bStopRequest = 1;
}

// Q at x; the half gradient into beta and the curvature diagonal into diag (both optional).
double Evaluate(const double* x, double* beta, double* diag) {
  Poll();
  const int n = me.n;
  double* L = pNeqWorkZ;
  const double ln1000 = std::log(1000.0);
  for (int i = 1; i <= n; ++i) {
    L[i] = me.usePrior ? std::log(x[i] / pMCDPrior[i]) : std::log(x[i] / me.M);
    if (me.suppress && i == 1) L[i] += ln1000;
  }
  double chi2 = xSumSqData, T = 0;
  for (int i = 1; i <= n; ++i) {
    const double* Ai = ppNeqMatrix[i];
    double ax = 0;
    for (int j = 1; j <= n; ++j) ax += Ai[j] * x[j];
    chi2 += x[i] * (ax - 2 * pNeqRhs[i]);
    if (InE(i)) {
      double t = x[i] * L[i];
      if (me.usePrior) {
        t += pMCDPrior[i] - x[i];
        if (me.suppress && i == 1) t -= 0.999 * pMCDPrior[1];
      }
      T += t;
    }
    if (beta) beta[i] = pNeqRhs[i] - ax - (InE(i) ? me.h * (L[i] + (me.usePrior ? 0.0 : 1.0)) : 0.0);
    if (diag) diag[i] = Ai[i] + (InE(i) ? me.h / x[i] : 0.0);
  }
  me.entropy = -T;
  return chi2 + me.alpha * T;
}

// The two kernels of the factorizations and solves, in two orders: the reference order (two
// lanes, two partial sums) and, where the processor has them, four-lane fused multiply-adds with
// four partial sums.  The orders differ only by round-off (the tests compare whole searches).
double DotNarrow(const double* a, const double* b, int count) {
  v2d s0{0, 0}, s1{0, 0};
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    v2d a0, a1, b0, b1;
    __builtin_memcpy(&a0, a + k, 16);
    __builtin_memcpy(&a1, a + k + 2, 16);
    __builtin_memcpy(&b0, b + k, 16);
    __builtin_memcpy(&b1, b + k + 2, 16);
    s0 += a0 * b0;
    s1 += a1 * b1;
  }
  double s = (s0[0] + s1[0]) + (s0[1] + s1[1]);
  for (; k < count; ++k) s += a[k] * b[k];
  return s;
}

// y -= a x over count elements (y and x do not overlap).
void SubtractScaledNarrow(double* y, const double* x, double a, int count) {
  const v2d av{a, a};
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    v2d x0, x1, y0, y1;
    __builtin_memcpy(&x0, x + k, 16);
    __builtin_memcpy(&x1, x + k + 2, 16);
    __builtin_memcpy(&y0, y + k, 16);
    __builtin_memcpy(&y1, y + k + 2, 16);
    y0 -= av * x0;
    y1 -= av * x1;
    __builtin_memcpy(y + k, &y0, 16);
    __builtin_memcpy(y + k + 2, &y1, 16);
  }
  for (; k < count; ++k) y[k] -= a * x[k];
}

#if defined(__x86_64__) && defined(__GNUC__)
#define RAVLEN_MAXENT_WIDE 1
__attribute__((target("avx2,fma"))) double DotWide(const double* a, const double* b, int count) {
  __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    s0 = _mm256_fmadd_pd(_mm256_loadu_pd(a + k), _mm256_loadu_pd(b + k), s0);
    s1 = _mm256_fmadd_pd(_mm256_loadu_pd(a + k + 4), _mm256_loadu_pd(b + k + 4), s1);
    s2 = _mm256_fmadd_pd(_mm256_loadu_pd(a + k + 8), _mm256_loadu_pd(b + k + 8), s2);
    s3 = _mm256_fmadd_pd(_mm256_loadu_pd(a + k + 12), _mm256_loadu_pd(b + k + 12), s3);
  }
  for (; k + 4 <= count; k += 4) s0 = _mm256_fmadd_pd(_mm256_loadu_pd(a + k), _mm256_loadu_pd(b + k), s0);
  const __m256d s = _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3));
  const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1));
  double r = _mm_cvtsd_f64(_mm_add_sd(h, _mm_unpackhi_pd(h, h)));
  for (; k < count; ++k) r += a[k] * b[k];
  return r;
}

__attribute__((target("avx2,fma"))) void SubtractScaledWide(double* y, const double* x, double a, int count) {
  const __m256d av = _mm256_set1_pd(a);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    _mm256_storeu_pd(y + k, _mm256_fnmadd_pd(av, _mm256_loadu_pd(x + k), _mm256_loadu_pd(y + k)));
    _mm256_storeu_pd(y + k + 4, _mm256_fnmadd_pd(av, _mm256_loadu_pd(x + k + 4), _mm256_loadu_pd(y + k + 4)));
  }
  for (; k + 4 <= count; k += 4)
    _mm256_storeu_pd(y + k, _mm256_fnmadd_pd(av, _mm256_loadu_pd(x + k), _mm256_loadu_pd(y + k)));
  for (; k < count; ++k) y[k] -= a * x[k];
}

// The four dot products of rows a0, a1 with rows b0, b1 over count elements: s = {a0.b0, a0.b1,
// a1.b0, a1.b1}.  One load feeds two products, which the single dot cannot offer.
__attribute__((target("avx2,fma"))) void Dot2x2(const double* a0, const double* a1, const double* b0,
                                                const double* b1, int count, double s[4]) {
  __m256d c00 = _mm256_setzero_pd(), c01 = c00, c10 = c00, c11 = c00;
  __m256d d00 = c00, d01 = c00, d10 = c00, d11 = c00;
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256d x0 = _mm256_loadu_pd(a0 + k), x1 = _mm256_loadu_pd(a1 + k);
    const __m256d y0 = _mm256_loadu_pd(b0 + k), y1 = _mm256_loadu_pd(b1 + k);
    c00 = _mm256_fmadd_pd(x0, y0, c00);
    c01 = _mm256_fmadd_pd(x0, y1, c01);
    c10 = _mm256_fmadd_pd(x1, y0, c10);
    c11 = _mm256_fmadd_pd(x1, y1, c11);
    const __m256d u0 = _mm256_loadu_pd(a0 + k + 4), u1 = _mm256_loadu_pd(a1 + k + 4);
    const __m256d v0 = _mm256_loadu_pd(b0 + k + 4), v1 = _mm256_loadu_pd(b1 + k + 4);
    d00 = _mm256_fmadd_pd(u0, v0, d00);
    d01 = _mm256_fmadd_pd(u0, v1, d01);
    d10 = _mm256_fmadd_pd(u1, v0, d10);
    d11 = _mm256_fmadd_pd(u1, v1, d11);
  }
  for (; k + 4 <= count; k += 4) {
    const __m256d x0 = _mm256_loadu_pd(a0 + k), x1 = _mm256_loadu_pd(a1 + k);
    const __m256d y0 = _mm256_loadu_pd(b0 + k), y1 = _mm256_loadu_pd(b1 + k);
    c00 = _mm256_fmadd_pd(x0, y0, c00);
    c01 = _mm256_fmadd_pd(x0, y1, c01);
    c10 = _mm256_fmadd_pd(x1, y0, c10);
    c11 = _mm256_fmadd_pd(x1, y1, c11);
  }
  // Horizontal sums of the four products at once.
  const __m256d p00 = _mm256_add_pd(c00, d00), p01 = _mm256_add_pd(c01, d01);
  const __m256d p10 = _mm256_add_pd(c10, d10), p11 = _mm256_add_pd(c11, d11);
  const __m256d h0 = _mm256_hadd_pd(p00, p01), h1 = _mm256_hadd_pd(p10, p11);
  const __m256d t = _mm256_add_pd(_mm256_permute2f128_pd(h0, h1, 0x20), _mm256_permute2f128_pd(h0, h1, 0x31));
  alignas(32) double r[4];
  _mm256_store_pd(r, t);
  for (; k < count; ++k) {
    r[0] += a0[k] * b0[k];
    r[1] += a0[k] * b1[k];
    r[2] += a1[k] * b0[k];
    r[3] += a1[k] * b1[k];
  }
  for (int q = 0; q < 4; ++q) s[q] = r[q];
}
#endif

bool wideKernelsOverride = true;  // off: the reference order everywhere

double (*Dot)(const double*, const double*, int) = DotNarrow;
void (*SubtractScaled)(double*, const double*, double, int) = SubtractScaledNarrow;

void ChooseKernels() {
  Dot = DotNarrow;
  SubtractScaled = SubtractScaledNarrow;
#ifdef RAVLEN_MAXENT_WIDE
  if (wideKernelsOverride && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    Dot = DotWide;
    SubtractScaled = SubtractScaledWide;
  }
#endif
}

// An element that a step may block: at the floor, or held by the positivity control and not free.
bool Candidate(const double* x, int i) { return x[i] <= 1e-14 || (me.hold && !me.freeMark[i]); }

#ifdef RAVLEN_MAXENT_WIDE
// The factorization of FactorCurvature two rows and two columns at a time (the same factor up to
// round-off): every element of a pair of rows against a pair of earlier rows comes from one pass.
bool FactorPairs(double lambda) {
  double** F = ppNeqWorkMatrix;
  const int m = me.m;
  const int* act = me.active.data();
  double* rd = me.rdiag.data();
  for (int a = 1; a <= m; a += 2) {
    const bool pair = a < m;
    const int i0 = act[a], i1 = pair ? act[a + 1] : 0;
    const double* A0 = ppNeqMatrix[i0];
    const double* A1 = pair ? ppNeqMatrix[i1] : nullptr;
    double* F0 = F[a];
    double* F1 = pair ? F[a + 1] : nullptr;
    int b = 1;
    for (; b + 1 < a; b += 2) {
      const int j0 = act[b], j1 = act[b + 1];
      const double* G0 = F[b];
      const double* G1 = F[b + 1];
      double sum[4];
      if (pair) {
        Dot2x2(F0, F1, G0, G1, b - 1, sum);
      } else {
        sum[0] = DotWide(F0, G0, b - 1);
        sum[1] = DotWide(F0, G1, b - 1);
      }
      F0[b - 1] = (A0[j0] - sum[0]) * rd[b];
      F0[b] = (A0[j1] - sum[1] - F0[b - 1] * G1[b - 1]) * rd[b + 1];
      if (pair) {
        F1[b - 1] = (A1[j0] - sum[2]) * rd[b];
        F1[b] = (A1[j1] - sum[3] - F1[b - 1] * G1[b - 1]) * rd[b + 1];
      }
    }
    if (b < a) {  // one earlier row left
      F0[b - 1] = (A0[act[b]] - DotWide(F0, F[b], b - 1)) * rd[b];
      if (pair) F1[b - 1] = (A1[act[b]] - DotWide(F1, F[b], b - 1)) * rd[b];
    }
    const double s0 = me.cdiag[i0] * (1 + lambda) - DotWide(F0, F0, a - 1);
    if (!(s0 > 0)) return false;
    me.ldiag[a] = std::sqrt(s0);
    rd[a] = 1 / me.ldiag[a];
    if (!pair) break;
    F1[a - 1] = (A1[i0] - DotWide(F1, F0, a - 1)) * rd[a];
    const double s1 = me.cdiag[i1] * (1 + lambda) - DotWide(F1, F1, a);
    if (!(s1 > 0)) return false;
    me.ldiag[a + 1] = std::sqrt(s1);
    rd[a + 1] = 1 / me.ldiag[a + 1];
  }
  return true;
}
#endif

// The damped curvature D = A off the diagonal and cdiag (1 + lambda) on it, over the active
// elements (rows that are entirely zero carry no information: their step is 0), the candidates of
// the positivity control last.  Factors D into ppNeqWorkMatrix (row a holds L[a][0..a-1], the
// diagonal in ldiag) once per step; false when D is not positive definite.
bool FactorCurvature(double lambda, const double* x) {
  const int n = me.n;
  int m = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) me.nf = m;
    for (int i = 1; i <= n; ++i) {
      if (Candidate(x, i) != (pass == 1)) continue;
      me.position[i] = 0;
      const double d = me.cdiag[i] * (1 + lambda);
      bool zero = d == 0;
      for (int j = 1; j <= n && zero; ++j) zero = j == i || ppNeqMatrix[i][j] == 0;
      if (zero) continue;
      me.active[++m] = i;
      me.position[i] = m;
    }
  }
  me.m = m;
#ifdef RAVLEN_MAXENT_WIDE
  if (Dot == DotWide) return FactorPairs(lambda);
#endif
  double** F = ppNeqWorkMatrix;
  for (int a = 1; a <= m; ++a) {
    const int i = me.active[a];
    double* Fa = F[a];
    for (int b = 1; b < a; ++b)
      Fa[b - 1] = (ppNeqMatrix[i][me.active[b]] - Dot(Fa, F[b], b - 1)) * me.rdiag[b];
    const double s = me.cdiag[i] * (1 + lambda) - Dot(Fa, Fa, a - 1);
    if (!(s > 0)) return false;
    me.ldiag[a] = std::sqrt(s);
    me.rdiag[a] = 1 / me.ldiag[a];
  }
  return true;
}

// y = D^-1 rhs over the active elements with the factor (rhs and y indexed 1..n, y = 0 elsewhere);
// the forward solution stays in me.z for RemoveBlocked.
void SolveFactored(const double* rhs, double* y) {
  double** F = ppNeqWorkMatrix;
  double* z = me.z.data();
  double* w = pNeqWorkDiag;
  const int m = me.m;
  for (int a = 1; a <= m; ++a) z[a] = (rhs[me.active[a]] - Dot(F[a], z + 1, a - 1)) / me.ldiag[a];
  std::copy(z, z + m + 1, w);
  for (int a = m; a >= 1; --a) {
    w[a] /= me.ldiag[a];
    SubtractScaled(w + 1, F[a], w[a], a - 1);
  }
  for (int i = 1; i <= me.n; ++i) y[i] = 0;
  for (int a = 1; a <= m; ++a) y[me.active[a]] = w[a];
}

#ifdef RAVLEN_MAXENT_WIDE
// H = W'W of InvertCandidateBlock two rows and two columns of H at a time (the same H up to
// round-off).  Column j of W (row j of Wt) is read from element j on only.
void ProductPairs(const double* Wt, double* H, int c) {
  const std::size_t C = static_cast<std::size_t>(c);
  auto single = [&](int j, int l) {  // l >= j
    H[j * C + l] = H[l * C + j] = DotWide(Wt + j * C + l, Wt + l * C + l, c - l);
  };
  int j = 0;
  for (; j + 1 < c; j += 2) {
    const double* W0 = Wt + j * C;
    const double* W1 = W0 + C;
    single(j, j);
    single(j, j + 1);
    single(j + 1, j + 1);
    int l = j + 2;
    for (; l + 1 < c; l += 2) {
      const double* V0 = Wt + l * C;
      const double* V1 = V0 + C;
      double sum[4];
      Dot2x2(W0 + l + 1, W1 + l + 1, V0 + l + 1, V1 + l + 1, c - l - 1, sum);
      H[j * C + l] = H[l * C + j] = sum[0] + W0[l] * V0[l];
      H[j * C + l + 1] = H[(l + 1) * C + j] = sum[1];
      H[(j + 1) * C + l] = H[l * C + j + 1] = sum[2] + W1[l] * V0[l];
      H[(j + 1) * C + l + 1] = H[(l + 1) * C + j + 1] = sum[3];
    }
    for (; l < c; ++l) {
      single(j, l);
      single(j + 1, l);
    }
  }
  if (j < c) single(j, j);
}
#endif

// H = S^-1 for the c candidates, S the Schur complement of the others in D, L_S its factor (the
// trailing block of the factor): H = W'W with W = L_S^-1 (Wt holds W transposed).
void InvertCandidateBlock() {
  double** F = ppNeqWorkMatrix;
  const int nf = me.nf, c = me.m - me.nf;
  double* Wt = me.Wt.data();
  double* H = me.H.data();
  const std::size_t C = static_cast<std::size_t>(c);
  for (int j = 0; j < c; ++j) {
    double* wj = Wt + j * C;
    for (int i = j; i < c; ++i) {
      const double* Li = F[nf + 1 + i] + nf;  // L_S row i, columns 0..i-1
      const double sum = i == j ? 1.0 : -Dot(Li + j, wj + j, i - j);
      wj[i] = sum * me.rdiag[nf + 1 + i];
    }
  }
#ifdef RAVLEN_MAXENT_WIDE
  if (Dot == DotWide) {
    ProductPairs(Wt, H, c);
    return;
  }
#endif
  for (int j = 0; j < c; ++j)
    for (int l = j; l < c; ++l) {
      const int from = l;  // W is lower triangular: W_il = 0 for i < l
      H[j * C + l] = H[l * C + j] = Dot(Wt + j * C + from, Wt + l * C + from, c - from);
    }
}

// Takes the blocked elements out of the step one by one, the first blocked element each time,
// until none is blocked.  Only candidates can be blocked; taking candidate p out of the solution
// of S delta_C = r_C changes it by -(delta_p / H_pp) H_.p and H by its rank-one downdate, so the
// removals cost O(c^2) each on top of the step's one factorization.  H is kept compact: the slot
// of a removed candidate takes the last live one's row and column, so each downdate runs over the
// live candidates only (most of a step's candidates are removed).  The others' step follows from
// the factor at the end.  False (delta then undefined) when the downdate breaks down numerically;
// removed marks the elements taken out so far.
bool RemoveBlocked(const double* x, double* delta, std::vector<char>& removed) {
  const int n = me.n, nf = me.nf, c = me.m - me.nf;
  const std::size_t C = static_cast<std::size_t>(c);
  bool inverted = false, any = false;
  int live = c;  // H's leading live x live block belongs to the candidates me.slot[0..live-1]
  for (;;) {
    int blocked = 0;
    for (int i = 1; i <= n && !blocked; ++i)
      if (!removed[i] && delta[i] < 0 && Candidate(x, i)) blocked = i;
    if (!blocked) break;
    if (!inverted) {
      InvertCandidateBlock();
      for (int k = 0; k < c; ++k) me.slot[k] = me.where[k] = k;
      inverted = true;
    }
    removed[blocked] = 1;
    any = true;
    const int kp = me.where[me.position[blocked] - nf - 1];  // candidates are active: delta < 0
    double* H = me.H.data();
    double* u = me.hrow.data();
    std::copy(H + kp * C, H + kp * C + live, u);
    const double d = u[kp];
    if (!(d > 0)) return false;
    const double f = delta[blocked] / d;
    for (int k = 0; k < live; ++k) {
      delta[me.active[nf + 1 + me.slot[k]]] -= f * u[k];
      SubtractScaled(H + k * C, u, u[k] / d, live);
    }
    const int last = live - 1;
    if (kp != last) {
      std::copy(H + last * C, H + last * C + live, H + kp * C);
      for (int k = 0; k < live; ++k) H[k * C + kp] = H[k * C + last];
      me.slot[kp] = me.slot[last];
      me.where[me.slot[kp]] = kp;
    }
    live = last;
    delta[blocked] = 0;
  }
  if (!any) return true;
  // The others: L_F' delta_F = z_F - L_CF' delta_C.
  double** F = ppNeqWorkMatrix;
  double* w = pNeqWorkDiag;
  std::copy(me.z.begin(), me.z.begin() + nf + 1, w);
  for (int k = 0; k < c; ++k) {
    const double v = delta[me.active[nf + 1 + k]];
    if (v == 0) continue;
    SubtractScaled(w + 1, F[nf + 1 + k], v, nf);
  }
  for (int a = nf; a >= 1; --a) {
    w[a] /= me.ldiag[a];
    SubtractScaled(w + 1, F[a], w[a], a - 1);
  }
  for (int a = 1; a <= nf; ++a) delta[me.active[a]] = w[a];
  return true;
}

// The general solver on a dense copy of D without the removed elements (D not positive definite:
// rare).
void DenseStep(double lambda, const std::vector<char>& removed, double* delta) {
  const int n = me.n;
  ++me.denseSolves;
  double** D = ppNeqRegMatrix;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) D[i][j] = removed[i] || removed[j] ? 0.0 : ppNeqMatrix[i][j];
    D[i][i] = removed[i] ? 0.0 : me.cdiag[i] * (1 + lambda);
    pNeqMaxEntWork[i] = removed[i] ? 0.0 : pNeqWorkRhs[i];
  }
  dCholSolveReduced(D, pNeqMaxEntWork, n, delta, pNeqWorkDiag);
}

// The step delta of D delta = beta at x.  When some element would reach zero or the hold flag is
// set (true: the positivity control applies), the blocked elements are taken out one by one, the
// first blocked element each time, until none is blocked: on the step's factorization, or (D not
// positive definite, the update broke down, or the literal procedure asked for) by solving each
// reduced system afresh.  lambda = 0 only solves.
bool Direction(double lambda, const double* x, double* delta) {
  const int n = me.n;
  const bool factored = FactorCurvature(lambda, x);
  std::vector<char>& removed = me.removedMark;
  std::fill(removed.begin(), removed.end(), 0);
  if (factored)
    SolveFactored(pNeqWorkRhs, delta);
  else
    DenseStep(lambda, removed, delta);
  if (lambda == 0) return false;
  bool any = me.hold;
  for (int i = 1; i <= n && !any; ++i) any = x[i] + delta[i] <= 0;
  if (!any) return false;
  const bool fast = factored && !me.referenceSolves && RemoveBlocked(x, delta, removed);
  if (fast) return true;
  if (std::any_of(removed.begin(), removed.end(), [](char r) { return r != 0; }))
    DenseStep(lambda, removed, delta);
  for (;;) {
    int blocked = 0;
    for (int i = 1; i <= n && !blocked; ++i)
      if (!removed[i] && delta[i] < 0 && Candidate(x, i)) blocked = i;
    if (!blocked) break;
    removed[blocked] = 1;
    DenseStep(lambda, removed, delta);
  }
  return true;
}

// One damped Newton step with positivity control (lambda < 0 starts a sequence, lambda = 0 only
// solves).  Q is the best value of the sequence afterwards.
void Step(double& Q, double& lambda) {
  ++nMaxEntNewtonSteps;
  Poll();
  const int n = me.n;
  double* x = pMCDSolution;
  double* beta = pNeqWorkRhs;
  double* delta = pNeqGradient;
  double* xt = pNeqTrial;
  if (lambda > 1e70) {
    lambda = 0;
    return;
  }
  if (lambda < 0) {
    lambda = 0.001;
    Q = me.bestQ = Evaluate(x, beta, me.cdiag.data());
  }
  const bool controlled = Direction(lambda, x, delta);
  if (lambda == 0) return;  // solve only
  if (controlled) {
    double t = 1;
    for (int i = 1; i <= n; ++i) {
      if (!me.hold) me.freeMark[i] = 1;
      if (x[i] + delta[i] > 0) continue;
      if (x[i] < 0) return;
      const double r = std::fabs(x[i] / delta[i]);
      if (r < 0.01) {
        me.freeMark[i] = 0;
        me.hold = true;
      }
      t = std::min(t, r);
    }
    if (t > 0.01)
      me.hold = false;
    else
      t *= 0.9;
    for (int i = 1; i <= n; ++i) xt[i] = x[i] + t * delta[i];
  } else {
    for (int i = 1; i <= n; ++i) xt[i] = x[i] + delta[i];
  }
  for (int i = 1; i <= n; ++i)
    if (xt[i] < 1e-20) xt[i] = 1e-20;
  const double Qt = Evaluate(xt, me.tbeta.data(), me.tdiag.data());
  if (Qt < me.bestQ) {
    lambda *= 0.1;
    me.bestQ = Qt;
    std::copy(me.tdiag.begin(), me.tdiag.end(), me.cdiag.begin());
    std::copy(me.tbeta.begin(), me.tbeta.end(), beta);
    std::copy(xt, xt + n + 1, x);
  } else {
    lambda *= 10;
  }
  Q = me.bestQ;
}

// The damped Newton iteration at the current alpha from the current x.
void Marquardt() {
  const int n = me.n;
  double* x = pMCDSolution;
  double Q = 0, lambda = -1;
  Step(Q, lambda);
  std::copy(x, x + n + 1, me.prev.begin());
  bool convergedOnce = false, done = false;
  for (int k = 0; !done && k < 200;) {
    Poll();
    ++k;
    const double Qold = Q;
    std::copy(x, x + n + 1, me.prev.begin());
    Step(Q, lambda);
    if (Q <= Qold && std::fabs((Qold - Q) / Qold) < me.eps) {
      double sum = 0;
      for (int i = 1; i <= n; ++i) sum += x[i];
      me.xbar = sum / n;
      bool c1 = false, c2 = false;
      for (int i = 1; i <= n; ++i) {
        if (!(x[i] > 1e-14)) continue;
        if (std::fabs(pNeqWorkRhs[i] * me.xbar / Qold) > me.eps) c1 = true;
        if (std::fabs((x[i] - me.prev[i]) / me.prev[i]) > me.eps) c2 = true;
      }
      if (c1 && c2) {
        lambda *= 10;
      } else if (convergedOnce) {
        done = true;
      } else {
        convergedOnce = true;
        lambda = -1;
        Step(Q, lambda);
        std::copy(x, x + n + 1, me.prev.begin());
      }
    }
  }
  // A closing solve-only step (lambda = 0) would change neither x nor anything read later.
}

void SolveForAlpha() {
  double* x = pMCDSolution;
  std::copy(me.best.begin(), me.best.end(), x);
  for (int i = 1; i <= me.n; ++i)
    if (x[i] == 0) x[i] = 1e-7 * me.xbar;
  Marquardt();
}

double AlphaObjective(double u) {
  ++nMaxEntAlphaTrials;
  me.alpha = me.s * std::exp(std::min(u, 100.0));
  me.h = me.alpha / 2;
  SolveForAlpha();
  return NormalEquationsChi2() / me.chi2Start - me.R;
}

double ReachedLevel(double g) { return 1 - FProbability(me.R + g, me.nu, me.nu); }

void Progress(bool first, double g) {
  if (bMonteCarloRunning || bFitInProgress) return;
  char text[200];
  const double Pc = ReachedLevel(g);
  if (first)
    std::snprintf(text, sizeof text, "Regularization:  entropy = %f, alpha=%f, P = %f (please wait...)",
                  me.entropy, me.alpha, Pc);
  else if (me.P < 1)
    std::snprintf(text, sizeof text, "Regularization:  entropy = %f, alpha=%e, P = %f (please wait...)",
                  me.entropy, me.alpha, Pc);
  else
    std::snprintf(text, sizeof text,
                  "Regularization:  entropy = %f, alpha=%e, P = %f, F = %f (please wait...)", me.entropy,
                  me.alpha, Pc, me.R + g);
  platform::ShowStatusText(10, 70, text);
}

void KeepBest(double u, double g, double& ub, double& gb) {
  ub = u;
  gb = g;
  std::copy(pMCDSolution, pMCDSolution + me.n + 1, me.best.begin());
}

// The two failures that return the best point: its distribution back into x.
double FailWithBest(const char* format, double gb, double ub, bool attention) {
  char text[160];
  std::snprintf(text, sizeof text, format, ReachedLevel(gb));
  if (bSerialFitRunning)
    nSerialFitError = 6;
  else if (bMonteCarloRunning)
    ++nMCRegularizationFailures;  // the Monte-Carlo run reports them once at its end
  else if (attention)
    platform::MessageBox("ATTENTION", text);
  else
    ErrorBox(text, 0);
  std::copy(me.best.begin(), me.best.end(), pMCDSolution);
  return ub;
}

double FindMaxEntAlpha(double (*g)(double), double u0, double h0, double tol, double dPtol) {
  const double hmax = 0.25;
  int k = 1;
  double u = u0, h = h0;
  double gv = g(u);
  Progress(true, gv);
  // The direction of the search: down when the misfit is too large (alpha must fall), up when it
  // is too small; none within the tolerance.
  bool down = false;
  auto direction = [&]() {
    if (gv > tol)
      down = true;
    else if (gv < -tol)
      down = false;
    else
      return false;
    return true;
  };
  if (!direction()) return u;
  double ub, gb;
  KeepBest(u, gv, ub, gb);
  me.eps = std::min(0.01 * tol, 1e-6);
  h = down ? -std::fabs(h) : std::fabs(h);
  bool halved = false;
  while (gv >= tol || gv <= -tol) {
    ++k;
    if (!direction()) return u;
    const double gprev = gv;
    u += h;
    gv = g(u);
    if (std::fabs(gv) < tol) return u;
    for (int inner = 1; gv == gprev; ++inner) {
      if (h < hmax) h *= 2;
      u += h;
      gv = g(u);
      Progress(false, gv);
      if (inner >= 102)  // the 102nd evaluation of this loop
        return FailWithBest("problem with regularization, caught at P = %f", gv, ub, false);
    }
    if (std::fabs(gv) <= std::fabs(gb) + tol && std::fabs(gv) > 0.02 && !halved) {
      h = gv < 0 ? hmax : -hmax;
      if (gv * gb < 0) {
        h /= 2;
        halved = true;
      }
      KeepBest(u, gv, ub, gb);
    } else if (std::fabs(gv) > std::fabs(gb) + tol) {
      u = ub;
      gv = gb;
      halved = false;
      h /= 2;
      if (std::fabs(h) <= 1e-10 || KeyWasPressed() || bStopRequest.load())
        return FailWithBest("caught in local minimum or user interrupt at P = %f", gb, ub, true);
    } else {
      if (std::fabs(gv) > 0.001) {
        if (gv < 0) {
          if (down) {
            h = 0.5 * std::fabs(h);
            halved = true;
          } else {
            h = std::min(2 * std::fabs(h), hmax);
          }
        } else {
          if (!down) {
            h = -0.3 * std::fabs(h);
            halved = true;
          } else {
            h = -1.7 * std::fabs(h);
            if (std::fabs(h) > 0.1) h = -hmax;
          }
        }
      } else if (gv * gb < 0) {
        const double us = ub - gb * (u - ub) / (gv - gb);
        h = us - u;
      }
      KeepBest(u, gv, ub, gb);
    }
    Progress(false, gv);
    if (me.P < 1 && std::fabs(ReachedLevel(gv) - me.P) < dPtol) return u;
    if (k > me.iterationLimit) {
      if (bSerialFitRunning)
        nSerialFitError = 8;
      else if (bMonteCarloRunning)
        ++nMCRegularizationFailures;
      else
        ErrorBox("too many iterations finding root", 0);
      return u;
    }
  }
  return u;
}

// The reference, the set E and the work vectors of a call, from x0 = the current x.
void SetUp(int n) {
  me = MaxEnt();
  me.n = n;
  me.discrete = bLsGStarPlusDiscrete || bCsPlusDiscrete || bCsPlusDiscreteD || bCsPlusNonidealDiscrete ||
                bCsWithMsTable;
  me.usePrior = bUsePriorProbabilities && pMCDPrior;
  bMaxEntUsePrior = me.usePrior;
  me.suppress = bMaxEntSuppressBaseline != 0;
  me.iterationLimit = iterationLimitOverride > 0 ? iterationLimitOverride : 1000;
  double M = 0;
  for (int i = 1; i <= n; ++i)
    if (InE(i)) M += pMCDSolution[i];
  me.M = M;
  me.xbar = M / n;
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  me.best.assign(pMCDSolution, pMCDSolution + size);
  me.prev.assign(size, 0.0);
  me.cdiag.assign(size, 0.0);
  me.tbeta.assign(size, 0.0);
  me.tdiag.assign(size, 0.0);
  me.ldiag.assign(size, 0.0);
  me.rdiag.assign(size, 0.0);
  me.freeMark.assign(size, 0);
  me.active.assign(size, 0);
  me.position.assign(size, 0);
  me.removedMark.assign(size, 0);
  me.z.assign(size, 0.0);
  me.H.assign(static_cast<std::size_t>(n) * n, 0.0);
  me.Wt.assign(static_cast<std::size_t>(n) * n, 0.0);
  me.hrow.assign(size, 0.0);
  me.slot.assign(size, 0);
  me.where.assign(size, 0);
  me.referenceSolves = referenceSolvesOverride;
  ChooseKernels();
  nMaxEntAlphaTrials = nMaxEntNewtonSteps = 0;
}

}  // namespace

void SetMaxEntIterationLimit(int limit) { iterationLimitOverride = limit; }
void SetMaxEntReferenceSolves(bool on) { referenceSolvesOverride = on; }
void SetMaxEntReferenceKernels(bool on) { wideKernelsOverride = !on; }
int MaxEntDenseSolves() { return me.denseSolves; }

void MaxEntMinimizeAtAlpha(double alpha, double eps) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  SetUp(n);
  me.alpha = alpha;
  me.h = alpha / 2;
  me.eps = eps;
  SolveForAlpha();
}

void MaxEntStepDirection(double alpha, double lambda, bool literal, double* delta) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  SetUp(n);
  me.alpha = alpha;
  me.h = alpha / 2;
  me.referenceSolves = literal;
  Evaluate(pMCDSolution, pNeqWorkRhs, me.cdiag.data());
  Direction(lambda, pMCDSolution, pNeqGradient);
  std::copy(pNeqGradient + 1, pNeqGradient + n + 1, delta + 1);
}

double MaxEntObjective(double alpha, const double* x, double* entropy) {
  const double savedAlpha = me.alpha, savedH = me.h;
  me.alpha = alpha;
  me.h = alpha / 2;
  const double Q = Evaluate(x, nullptr, nullptr);
  if (entropy) *entropy = me.entropy;
  me.alpha = savedAlpha;
  me.h = savedH;
  return Q;
}

void RegularizeMaxEnt(float nu) {
  const int n = RegularizationSize();
  if (!hNeqBlock || n < 1 || n > nNeqBlockRows) return;
  BuildRegularizedMatrix(0);
  if (NNLSOf(n) != kNeqNnlsOk) {
    for (int i = 1; i <= n; ++i) pMCDSolution[i] = 0;
    xContiSSR = xSumSqData;  // the chi^2 of what is left, not of an earlier run
    return;
  }
  const double chi2 = NormalEquationsChi2();
  xChi2Unregularized = xContiSSR = chi2;
  SetUp(n);
  if (me.M == 0) return;
  const float P = xRegConfidenceLevel;
  double R;
  if (!RegularizationTargetRatio(n, nu, &R)) return;
  me.s = xRegAlphaScale = RegularizationAlphaScale(n);
  if (me.s == 0) return;
  xMaxEntTargetRatio = me.R = R;
  me.chi2Start = chi2;
  me.nu = nu;
  me.P = P;
  if (!bMonteCarloRunning) bStopRequest = 0;
  FindMaxEntAlpha(AlphaObjective, std::log(0.0001), 0.01, 0.001 * (R - 1), 0.005);
  xContiSSR = NormalEquationsChi2();
  if (!bMonteCarloRunning) bStopRequest = 0;
}
