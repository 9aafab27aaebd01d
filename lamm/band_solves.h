#pragma once
// Tridiagonal (band) products and solves of the Lamm solvers' finite-element systems.
//
// A band matrix is three 1-based double arrays over rows 1..n: lower[i], diag[i] and upper[i] hold
// the coefficients of x[i-1], x[i] and x[i+1] in row i (lower[1] and upper[n] are not read).  The
// solves are the Thomas algorithm: pivot_1 = diag_1; for i >= 2, gamma_i = upper_{i-1} / pivot_{i-1},
// pivot_i = diag_i - lower_i gamma_i, x_i = (rhs_i - lower_i x_{i-1}) / pivot_i; then back
// substitution x_i -= gamma_{i+1} x_{i+1}.  Every pivot is tested: a zero or non-finite pivot would
// spread through the whole profile, so the solve stops there and says which pivot failed.  The
// global solvers' entry points (lammsystems/band_entries.h) turn the status into their message and
// error flag.
//
// Work arrays are the caller's, 1-based, at least n + 1 long: gamma (elimination factors) and,
// for the factor-keeping solve, pivot.  A re-solve with kept factors performs the very operations
// of the fresh solve, so both give the same result bit for bit.
//
// Thread: any; no state.

// Status of a solve: 0 solved; 1 the first pivot is zero or not finite (x untouched); 2 a later
// pivot is (x holds the partial forward solution).
inline constexpr int kBandSolved = 0;
inline constexpr int kBandFirstPivot = 1;
inline constexpr int kBandLaterPivot = 2;

// out[1..n] = band x[1..n] (out must not alias x).
void TridiagProduct(const double* lower, const double* diag, const double* upper, const double* x,
                    double* out, int n);

// Solves band x = rhs (x may alias rhs), with gamma as work.
int TridiagSolve(const double* lower, const double* diag, const double* upper, const double* rhs, double* x,
                 double* gamma, int n);

// As TridiagSolve, keeping gamma and the pivots for TridiagResolve.  With first > 3 (the rows
// below a truncated grid's lower end): the factors of rows 2..first - 2 are formed but not tested,
// x[1..first - 2] = 0, and the substitutions run from row first - 1 on.
int TridiagFactorSolve(const double* lower, const double* diag, const double* upper, const double* rhs,
                       double* x, double* gamma, double* pivot, int n, int first = 1);
// Solves again with the factors a successful TridiagFactorSolve kept (the same n and first).
void TridiagResolve(const double* lower, const double* gamma, const double* pivot, const double* rhs,
                    double* x, int n, int first = 1);

// The Crank-Nicolson step bands of M dc/dt = A c over rows 1..n: left = M - (dt/2) A (implicit
// side), right = M + (dt/2) A (explicit side); each triple is (lower, diag, upper).
struct BandTriple {
  double* lower;
  double* diag;
  double* upper;
};
struct ConstBandTriple {
  const double* lower;
  const double* diag;
  const double* upper;
};
void CrankNicolsonBands(ConstBandTriple mass, ConstBandTriple transport, double dt, BandTriple left,
                        BandTriple right, int n);
// Tests: CrankNicolsonBands takes at most this many rows at a time (8 with AVX-512, 4 with AVX,
// 1), as far as the processor allows; every path gives the same bits.  Returns the previous limit.
int SetCrankNicolsonRowsAtATime(int rows);
