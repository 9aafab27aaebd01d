#pragma once
// Sorting of paired arrays.
//
// Sorts a[1..n] into ascending order and applies the same rearrangement to b[1..n] (1-based
// arrays of the caller), by quicksort with the median of three, small ranges finished by straight
// insertion.  Equal keys may change their order.  The stack of pending ranges holds 25 ranges,
// enough for any n below 2^25.
//
// Returns 0; 1 when the stack would overflow ("NSTACK too small in sort2." through ErrorBox): the
// arrays are then left partly sorted, every a still paired with its own b.
// Threads: no state; any thread, on its own arrays.

int sort2(unsigned long n, float* a, float* b);
int sort2(unsigned long n, double* a, double* b);
