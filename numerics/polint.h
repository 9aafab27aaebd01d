#pragma once
// Polynomial interpolation through a few points (Neville's algorithm), in single precision.
//
// Callers pass the points of a short table (block means, a few neighbours of a grid point) and
// read the value of the polynomial through them at x.  Arrays are 1-based: xa[1..n], ya[1..n],
// owned by the caller.
// Threads: no state; any thread.

// *y receives the value at x of the polynomial of degree n-1 through (xa[i], ya[i]), *dy the last
// correction added (an estimate of the error).  The scheme starts from the point nearest to x
// (the lower index on ties).  Returns 0 on success; 1 when two abscissae are equal ("Error in
// routine polint" through nrerror; *y and *dy are then unchanged); 2 when a work array could not
// be had (reported by the allocator); 3 when n < 1 (no message).
int polint(const float* xa, const float* ya, int n, float x, float* y, float* dy);
