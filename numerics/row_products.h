#pragma once
// Row products of a dense matrix that keep the bits of the plain loop
//   for j = 1..n: s += A[i][j] * x[j]
// (each sum from zero, in column order, a multiply and then an add, never fused): the chi-square of
// the normal equations and the maximum entropy's evaluations compare and reproduce such sums.
//
// Threads: no state; reads only its arguments.

// ax[i] = the sum over the n columns (1-based) of A[i][j] x[j], for the rows [from, to) (1-based),
// each in the plain loop's order.  Where the processor has AVX2, four rows go to a register (the
// 4 x 4 blocks turned into columns in registers) and two registers side by side, each waiting on
// its own chain of additions while the other's runs: the same operations per row, the same bits.
void RowProductsInOrder(double* const* A, const double* x, int n, int from, int to, double* ax);
