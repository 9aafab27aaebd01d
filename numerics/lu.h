#pragma once
// LU decomposition by Crout's method with implicit (scaled) partial pivoting, and the matching
// substitution, in single and double precision.  Arrays are 1-based (nrutil.h): a[1..n][1..n],
// index[1..n], b[1..n].
//
// Status: 0 on success; 1 when a row of a is all zero ("Singular matrix in routine ludcmp" is
// reported through nrerror and a is left partly decomposed).
// Threads: no state; any thread, on its own arrays.

int ludcmp(float** a, int n, int* index, float* d);
int dludcmp(double** a, int n, int* index, double* d);
// b[1..n] is replaced by the solution of the decomposed system.
void lubksb(float** a, int n, const int* index, float* b);
void dlubksb(double** a, int n, const int* index, double* b);
