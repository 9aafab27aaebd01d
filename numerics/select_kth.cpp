/*
 * Partitions a shrinking range l..ir around a pivot, keeping the side that holds position k, until
 * at most two elements remain.
 */
#include "numerics/select_kth.h"

#include <utility>

float SelectKthSmallest(int k, int n, float* a) {
  if (n < 1) return 0;
  if (k < 1) k = 1;
  if (k > n) k = n;
  int l = 1, ir = n;
  for (;;) {
    if (ir <= l + 1) {
      if (ir == l + 1 && a[ir] < a[l]) std::swap(a[l], a[ir]);
      return a[k];
    }
    // Median of a[l], a[mid], a[ir] into a[l + 1], with sentinels a[l] <= a[l + 1] <= a[ir].
    const int mid = (l + ir) >> 1;
    std::swap(a[mid], a[l + 1]);
    if (a[l] > a[ir]) std::swap(a[l], a[ir]);
    if (a[l + 1] > a[ir]) std::swap(a[l + 1], a[ir]);
    if (a[l] > a[l + 1]) std::swap(a[l], a[l + 1]);
    int i = l + 1, j = ir;
    const float pivot = a[l + 1];
    for (;;) {
      // No bounds test is needed: a[ir] stops the first upward scan and a[l + 1] the downward one.
      do ++i;
      while (a[i] < pivot);
      do --j;
      while (a[j] > pivot);
      if (j < i) break;
      std::swap(a[i], a[j]);
    }
    a[l + 1] = a[j];
    a[j] = pivot;
    // When j == k both updates apply, the range becomes empty and the next pass returns a[k].
    if (j >= k) ir = j - 1;
    if (j <= k) l = i;
  }
}
