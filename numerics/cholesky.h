#pragma once
// Cholesky decomposition and the symmetric solvers of the fits.
//
// The normal equations of the fits (linear amplitudes and systematic noise, Marquardt-Levenberg
// and maximum-entropy steps, the size distributions) are symmetric and usually positive definite.
// These routines solve them by Cholesky decomposition and fall back to LU (lu.h) when the matrix
// is not positive definite, which is no error.  The float routines keep every intermediate sum in
// float; the double routines keep doubles.
//
// Arrays are 1-based (nrutil.h): a[1..n][1..n], p, b, x [1..n]; the caller owns them all.  The
// solvers allocate and release their own copies of a.
// Threads: no state; any thread, on its own arrays.

// Decomposes a = L·Lᵀ, reading only the upper triangle of a (diagonal included).  L's elements
// below the diagonal go into the lower triangle of a, its diagonal into p[1..n]; the upper
// triangle and the diagonal of a are not changed.  Returns false as soon as a diagonal sum is not
// positive (a is not positive definite; a not-a-number counts as not positive): p of that row is
// then set to 0 and the lower triangle holds partial results.  True otherwise.
bool choldc(float** a, int n, float* p);
bool dcholdc(double** a, int n, double* p);

// Solves L·Lᵀ·x = b with the factors of choldc (forward, then backward substitution).  b is not
// changed; x may be the same array as b.
void cholsl(float** a, int n, const float* p, const float* b, float* x);
void dcholsl(double** a, int n, const double* p, const double* b, double* x);

// Status codes reported through the optional last argument of the two solvers below.
constexpr int kCholOk = 0;
constexpr int kCholSingular =
    1;  // the LU fall-back met an all-zero row ("Singular matrix in routine ludcmp")
constexpr int kCholNoMemory = 2;  // a copy of a could not be had (reported by the allocator)

// Solves the symmetric system a·x = b on a copy of a: by Cholesky when the copy is positive
// definite, otherwise by LU on a fresh copy.  a and b are not changed; p[1..n] is the caller's
// work vector for the Cholesky diagonal.  Returns true when the Cholesky path solved it, false
// when the LU path was taken or the solve failed.
// *status (when status is not null; callers that have no use for it pass 0) receives kCholOk,
// kCholSingular or kCholNoMemory; after a failure x[1..n] is all zero.
bool dCholSolve(double** a, const double* b, int n, double* x, double* p, int* status = nullptr);

// As dCholSolve, but a variable whose row of a is entirely zero carries no information: it is
// taken out of the system and gets x = 0, and the others are solved as a system of their own
// (Cholesky, or LU when that fails).  Returns true when no row was taken out and the Cholesky
// path solved it, and true whenever rows were taken out (whichever path solved the rest); false
// when the whole system was solved by LU or the solve failed (see status, as for dCholSolve).
bool dCholSolveReduced(double** a, const double* b, int n, double* x, double* p, int* status = nullptr);
