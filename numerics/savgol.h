#pragma once
// Savitzky-Golay smoothing coefficients.
//
// c[1..np] receives the coefficients of a window of nl points on the left and nr on the right,
// derivative order ld, polynomial order m, in wrap-around order: c[1] is offset 0, c[2..nl+1]
// offsets -1..-nl, c[np], c[np-1], ... offsets +1, +2, ...  Elements no offset fills stay 0.
//
// Status: 0 on success; 1 for bad arguments (np < nl+nr+1, nl < 0, nr < 0, ld > m or
// nl+nr < m; "bad args in savgol" is reported through nrerror and c is unchanged); 2 when the
// least-squares matrix is singular.

int savgol(float* c, int np, int nl, int nr, int ld, int m);
