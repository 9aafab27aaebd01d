#include "numerics/sort2.h"

#include <utility>

#include "platform/core/error_box.h"

namespace {

constexpr unsigned long kInsertionBelow = 7;  // ranges with last - first below this
constexpr int kStackEntries = 50;             // two entries per pending range

template <class T>
int Sort2(unsigned long n, T* a, T* b) {
  if (n < 2) return 0;
  unsigned long stack[kStackEntries + 1];
  int top = 0;
  unsigned long l = 1, ir = n;
  for (;;) {
    if (ir - l < kInsertionBelow) {
      for (unsigned long j = l + 1; j <= ir; ++j) {
        const T av = a[j], bv = b[j];
        unsigned long i = j;
        while (i > l && a[i - 1] > av) {
          a[i] = a[i - 1];
          b[i] = b[i - 1];
          --i;
        }
        a[i] = av;
        b[i] = bv;
      }
      if (top == 0) return 0;
      ir = stack[top];
      l = stack[top - 1];
      top -= 2;
      continue;
    }
    // Median of first, middle and last; the middle one goes next to the first as partition
    // element, and the first and last become sentinels for the scans below.
    const unsigned long k = (l + ir) >> 1;
    std::swap(a[k], a[l + 1]);
    std::swap(b[k], b[l + 1]);
    if (a[l] > a[ir]) {
      std::swap(a[l], a[ir]);
      std::swap(b[l], b[ir]);
    }
    if (a[l + 1] > a[ir]) {
      std::swap(a[l + 1], a[ir]);
      std::swap(b[l + 1], b[ir]);
    }
    if (a[l] > a[l + 1]) {
      std::swap(a[l], a[l + 1]);
      std::swap(b[l], b[l + 1]);
    }
    unsigned long i = l + 1, j = ir;
    const T av = a[l + 1], bv = b[l + 1];
    for (;;) {
      do ++i;
      while (a[i] < av);
      do --j;
      while (a[j] > av);
      if (j < i) break;
      std::swap(a[i], a[j]);
      std::swap(b[i], b[j]);
    }
    a[l + 1] = a[j];
    a[j] = av;
    b[l + 1] = b[j];
    b[j] = bv;
    if (top + 2 > kStackEntries) {
      ErrorBox("NSTACK too small in sort2.", 0);
      return 1;
    }
    top += 2;
    // The larger side waits on the stack; the smaller one is sorted first.
    if (ir - i + 1 >= j - l) {
      stack[top] = ir;
      stack[top - 1] = i;
      ir = j - 1;
    } else {
      stack[top] = j - 1;
      stack[top - 1] = l;
      l = i;
    }
  }
}

}  // namespace

int sort2(unsigned long n, float* a, float* b) { return Sort2(n, a, b); }
int sort2(unsigned long n, double* a, double* b) { return Sort2(n, a, b); }
