#pragma once
// One-based vectors and matrices.
//
// Nearly every numerical array of Ravlen (scan columns, grids, kernels, normal equations, fit
// vectors) is a heap array addressed with explicit index bounds, almost always starting at 1.
// vector(nl, nh) returns p with elements p[nl]..p[nh], all zero.  matrix(nrl, nrh, ncl, nch)
// returns m with rows m[nrl]..m[nrh], each row m[i][ncl]..m[i][nch], in one contiguous row-major
// block (m[i+1][ncl] follows m[i][nch]); matrix elements are not cleared.
//
// Ownership: whoever allocates frees, with the same lower bounds.  Freeing null does nothing.
// Failure: an allocation that cannot be satisfied shows its message through ErrorBox and returns
// null; the caller fails its computation with an error status.
// Threads: safe to call from any thread (the Lamm-solver workers allocate here).

float* vector(long nl, long nh);
int* ivector(long nl, long nh);
double* dvector(long nl, long nh);
float** matrix(long nrl, long nrh, long ncl, long nch);
double** dmatrix(long nrl, long nrh, long ncl, long nch);
int** imatrix(long nrl, long nrh, long ncl, long nch);

void free_vector(float* v, long nl, long nh);
void free_ivector(int* v, long nl, long nh);
void free_dvector(double* v, long nl, long nh);
void free_matrix(float** m, long nrl, long nrh, long ncl, long nch);
void free_dmatrix(double** m, long nrl, long nrh, long ncl, long nch);
void free_imatrix(int** m, long nrl, long nrh, long ncl, long nch);

// Reports a numerical failure (allocation, singular matrix, bad arguments) through ErrorBox.  It
// returns: the routine that called it fails its computation with an error status and the program
// and its data live on.
void nrerror(const char* error_text);
