#pragma once
// Order statistics of a float array: the k-th smallest value by Hoare's selection (partitioning
// around a median of three), in expected linear time.  Used by the band limits and interval
// estimates of the Monte-Carlo statistics of distributions.
//
// Thread: any; the routine touches only the array it is given.

// The k-th smallest of a[1..n] (k counted from 1; duplicates counted each time they occur), as
// the k-th element of a sorted copy.  a is rearranged: afterwards a[k] holds the value, a[1..k-1]
// are not greater and a[k+1..n] not smaller.  k is clamped into 1..n; 0 for n < 1.
float SelectKthSmallest(int k, int n, float* a);
