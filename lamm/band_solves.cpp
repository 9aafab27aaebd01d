/*
 * Builds the Crank-Nicolson bands of a time step and does the products and solves such a step
 * needs: the right bands times the old profile give the right-hand side, and a solve with the left
 * bands gives the new profile. TridiagSolve eliminates and substitutes forward in one pass.
 * TridiagFactorSolve forms all factors first, then shares Substitute with TridiagResolve, which
 * can therefore repeat the solve for another right-hand side from the kept gamma and pivot. The
 * band builder picks the widest row group that the processor and rowsAtATime allow and finishes
 * row by row.
 */
#include "lamm/band_solves.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Only an exact zero, an infinity or a NaN is refused; a very small pivot passes, and rows are
// never exchanged.
bool BadPivot(double p) { return p == 0.0 || !std::isfinite(p); }

// Row where the substitutions start: 1, or first - 1 below a truncated lower end.
int StartRow(int first) { return first > 3 ? first - 1 : 1; }

// The substitutions with the factors of rows start..n.
void Substitute(const double* lower, const double* gamma, const double* pivot, const double* rhs, double* x,
                int n, int start) {
  // With first = 5 the start row is 4 and rows 1 to 3 become zero. The row above the start then
  // adds nothing, so the next line needs no lower term.
  for (int i = 1; i < start; ++i) x[i] = 0;
  double u = rhs[start] / pivot[start];
  x[start] = u;
  for (int i = start + 1; i <= n; ++i) x[i] = u = (rhs[i] - lower[i] * u) / pivot[i];
  // u carries x[i + 1] down the rows; row n is already final after the forward pass.
  for (int i = n - 1; i >= start; --i) x[i] = u = x[i] - gamma[i + 1] * u;
}

}  // namespace

void TridiagProduct(const double* lower, const double* diag, const double* upper, const double* x,
                    double* out, int n) {
  if (n < 1) return;
  // A single row has no neighbours; the general formulas would read x[2] and x[0].
  if (n == 1) {
    out[1] = diag[1] * x[1];
    return;
  }
  out[1] = diag[1] * x[1] + upper[1] * x[2];
  for (int i = 2; i < n; ++i) out[i] = lower[i] * x[i - 1] + diag[i] * x[i] + upper[i] * x[i + 1];
  out[n] = lower[n] * x[n - 1] + diag[n] * x[n];
}

// Example with n = 2, diagonals 2, off-diagonals 1 and rhs (3, 3): the first pivot is 2 and x[1] =
// 1.5, then gamma[2] = 0.5, the pivot is 1.5 and x[2] = 1; going back, x[1] = 1.5 - 0.5 * 1 = 1.
int TridiagSolve(const double* lower, const double* diag, const double* upper, const double* rhs, double* x,
                 double* gamma, int n) {
  if (n < 1) return kBandSolved;
  double pivot = diag[1];
  if (BadPivot(pivot)) return kBandFirstPivot;
  double u = rhs[1] / pivot;
  x[1] = u;
  for (int i = 2; i <= n; ++i) {
    gamma[i] = upper[i - 1] / pivot;
    pivot = diag[i] - lower[i] * gamma[i];
    if (BadPivot(pivot)) return kBandLaterPivot;
    // rhs[i] is read before x[i] is written, and u holds the previous x, which is what lets x
    // alias rhs.
    x[i] = u = (rhs[i] - lower[i] * u) / pivot;
  }
  for (int i = n - 1; i >= 1; --i) x[i] = u = x[i] - gamma[i + 1] * u;
  return kBandSolved;
}

int TridiagFactorSolve(const double* lower, const double* diag, const double* upper, const double* rhs,
                       double* x, double* gamma, double* pivot, int n, int first) {
  if (n < 1) return kBandSolved;
  const int start = StartRow(first);
  // A start beyond the last row counts as solved, with x and the factors left as they were.
  if (start > n) return kBandSolved;
  pivot[1] = diag[1];
  if (BadPivot(pivot[1])) return kBandFirstPivot;
  // The elimination runs through the truncated rows too, because each pivot depends on the one
  // before it.
  for (int i = 2; i <= n; ++i) {
    gamma[i] = upper[i - 1] / pivot[i - 1];
    pivot[i] = diag[i] - lower[i] * gamma[i];
    // The pivots of truncated rows below the start serve no solution; they are not tested.
    if (i >= start && BadPivot(pivot[i])) {
      // The partial forward solution up to the failed row, as a solve would leave it.
      if (i > start) {
        for (int k = 1; k < start; ++k) x[k] = 0;
        double u = x[start] = rhs[start] / pivot[start];
        for (int k = start + 1; k < i; ++k) x[k] = u = (rhs[k] - lower[k] * u) / pivot[k];
      }
      // If the start row itself fails, x is left as it came, since no row has been solved yet.
      return kBandLaterPivot;
    }
  }
  Substitute(lower, gamma, pivot, rhs, x, n, start);
  return kBandSolved;
}

void TridiagResolve(const double* lower, const double* gamma, const double* pivot, const double* rhs,
                    double* x, int n, int first) {
  if (n < 1) return;
  // first must match the factoring call, or the zeroed rows and the starting row would differ from
  // that solve.
  const int start = StartRow(first);
  if (start > n) return;
  // No pivot is tested here, so the factors must come from a call that returned kBandSolved.
  Substitute(lower, gamma, pivot, rhs, x, n, start);
}

namespace {

// Reads and writes all six bands over the full rows, including lower[1] and upper[n], which the
// solves ignore; those elements must exist.
void CrankNicolsonRows(ConstBandTriple mass, ConstBandTriple transport, double h, BandTriple left,
                       BandTriple right, int from, int n) {
  for (int i = from; i <= n; ++i) {
    left.lower[i] = mass.lower[i] - h * transport.lower[i];
    left.diag[i] = mass.diag[i] - h * transport.diag[i];
    left.upper[i] = mass.upper[i] - h * transport.upper[i];
    right.lower[i] = mass.lower[i] + h * transport.lower[i];
    right.diag[i] = mass.diag[i] + h * transport.diag[i];
    right.upper[i] = mass.upper[i] + h * transport.upper[i];
  }
}

#if defined(__x86_64__)
// Rows 1.. four at a time while four are left; returns the first row not written.  Each entry is
// the same one product and one sum or difference as in CrankNicolsonRows (no fused multiply-add),
// so the same bits.  The six bands written are other arrays than the six read.
__attribute__((target("avx"))) int CrankNicolsonFourRows(ConstBandTriple mass, ConstBandTriple transport,
                                                         double h, BandTriple left, BandTriple right, int n) {
  const __m256d hv = _mm256_set1_pd(h);
  int i = 1;
  // Goes on only while a full group fits: n = 10 writes rows 1 to 8 and returns 9, leaving 9 and
  // 10 to the caller. Below four rows it returns 1.
  for (; i + 3 <= n; i += 4) {
    // The unaligned loads are needed because row 1 lies one double past the start of each array.
    const __m256d ml = _mm256_loadu_pd(mass.lower + i), md = _mm256_loadu_pd(mass.diag + i),
                  mu = _mm256_loadu_pd(mass.upper + i);
    const __m256d tl = _mm256_mul_pd(hv, _mm256_loadu_pd(transport.lower + i)),
                  td = _mm256_mul_pd(hv, _mm256_loadu_pd(transport.diag + i)),
                  tu = _mm256_mul_pd(hv, _mm256_loadu_pd(transport.upper + i));
    _mm256_storeu_pd(left.lower + i, _mm256_sub_pd(ml, tl));
    _mm256_storeu_pd(left.diag + i, _mm256_sub_pd(md, td));
    _mm256_storeu_pd(left.upper + i, _mm256_sub_pd(mu, tu));
    _mm256_storeu_pd(right.lower + i, _mm256_add_pd(ml, tl));
    _mm256_storeu_pd(right.diag + i, _mm256_add_pd(md, td));
    _mm256_storeu_pd(right.upper + i, _mm256_add_pd(mu, tu));
  }
  return i;
}

// CrankNicolsonFourRows eight rows at a time where the processor has AVX-512: the same
// operations lane by lane, so the same bits.
__attribute__((target("avx512f"))) int CrankNicolsonEightRows(ConstBandTriple mass, ConstBandTriple transport,
                                                              double h, BandTriple left, BandTriple right,
                                                              int n) {
  const __m512d hv = _mm512_set1_pd(h);
  int i = 1;
  // For n = 20 this writes rows 1 to 16 and returns 17; the last four are then done singly, not by
  // the four-row path.
  for (; i + 7 <= n; i += 8) {
    const __m512d ml = _mm512_loadu_pd(mass.lower + i), md = _mm512_loadu_pd(mass.diag + i),
                  mu = _mm512_loadu_pd(mass.upper + i);
    const __m512d tl = _mm512_mul_pd(hv, _mm512_loadu_pd(transport.lower + i)),
                  td = _mm512_mul_pd(hv, _mm512_loadu_pd(transport.diag + i)),
                  tu = _mm512_mul_pd(hv, _mm512_loadu_pd(transport.upper + i));
    _mm512_storeu_pd(left.lower + i, _mm512_sub_pd(ml, tl));
    _mm512_storeu_pd(left.diag + i, _mm512_sub_pd(md, td));
    _mm512_storeu_pd(left.upper + i, _mm512_sub_pd(mu, tu));
    _mm512_storeu_pd(right.lower + i, _mm512_add_pd(ml, tl));
    _mm512_storeu_pd(right.diag + i, _mm512_add_pd(md, td));
    _mm512_storeu_pd(right.upper + i, _mm512_add_pd(mu, tu));
  }
  return i;
}
#endif

int rowsAtATime = 8;

}  // namespace

int SetCrankNicolsonRowsAtATime(int rows) {
  const int previous = rowsAtATime;
  // The value is taken as given: 5 to 7 act like 4, and anything below 4 means single rows. The
  // returned limit lets a caller restore the old one.
  rowsAtATime = rows;
  return previous;
}

void CrankNicolsonBands(ConstBandTriple mass, ConstBandTriple transport, double dt, BandTriple left,
                        BandTriple right, int n) {
  // Half the step goes to each side: with dt = 0.5, a mass entry 4 and a transport entry 2, h is
  // 0.25, left gets 3.5 and right 4.5.
  const double h = 0.5 * dt;
  int from = 1;
#if defined(__x86_64__)
  // The processor is asked once, at the first call. The wide paths must not run without this
  // check, as their instructions would be illegal on a processor lacking them.
  static const bool avx = __builtin_cpu_supports("avx"), avx512 = __builtin_cpu_supports("avx512f");
  if (avx512 && rowsAtATime >= 8)
    from = CrankNicolsonEightRows(mass, transport, h, left, right, n);
  else if (avx && rowsAtATime >= 4)
    from = CrankNicolsonFourRows(mass, transport, h, left, right, n);
#endif
  // Takes over at the first row not yet written, which is row 1 if no wide path ran.
  CrankNicolsonRows(mass, transport, h, left, right, from, n);
}
