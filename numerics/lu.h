#pragma once
// LU decomposition by Crout's method with implicit (scaled) partial pivoting, the matching
// substitution, and the one-call solvers built on them, in single and double precision.  The
// float routines keep every intermediate sum in float; the double routines keep doubles.
//
// Arrays are 1-based (nrutil.h): a[1..n][1..n], index[1..n], b[1..n].  The caller owns them all;
// the solvers allocate and release their own work arrays.
// Threads: no state; any thread, on its own arrays.

// Status codes of the routines below.
constexpr int kLuOk = 0;
constexpr int kLuSingular = 1;  // a row of a is all zero: "Singular matrix in routine ludcmp"
constexpr int kLuNoMemory = 2;  // a work array could not be had (reported by the allocator)

// Decomposes a in place: a receives L (unit diagonal, not stored) and U, index[1..n] the row
// permutation, *d +1 or -1 for an even or odd number of row exchanges.  Of two candidate pivots of
// equal scaled size the later row is taken; a pivot that is exactly zero becomes 1e-20.
// Returns kLuOk, or kLuSingular after reporting "Singular matrix in routine ludcmp" through
// nrerror (a is then unchanged), or kLuNoMemory.  Only an all-zero row counts as singular: a
// matrix whose rows are merely dependent meets a zero pivot, which becomes 1e-20.
int ludcmp(float** a, int n, int* index, float* d);
int dludcmp(double** a, int n, int* index, double* d);

// Replaces b[1..n] by the solution of the system that ludcmp decomposed.
void lubksb(float** a, int n, const int* index, float* b);
void dlubksb(double** a, int n, const int* index, double* b);

// Solves a·x = b; b[1..n] receives x.  With keep the decomposition works on a copy and a is
// unchanged; without it a is overwritten by its decomposition.  Returns kLuOk, or kLuSingular /
// kLuNoMemory (reported; b is then unchanged).
int LUSolve(float** a, float* b, int n, bool keep);
int dLUSolve(double** a, double* b, int n, bool keep);
