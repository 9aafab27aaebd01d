/*
 * Smooths an absorbance profile in place by converting it to transmission, averaging over a window
 * around each radius and converting back.
 */
#include "lamm/radial_resolution.h"

#include <cmath>
#include <cstddef>
#include <vector>

void AverageOverRadialResolution(int n, float width, const float* r, float* A) {
  if (n < 1 || !r || !A || !(width > 0)) return;
  std::vector<double> transmission(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) transmission[i] = std::pow(10.0, -static_cast<double>(A[i]));
  std::vector<float> result(static_cast<std::size_t>(n) + 1);
  const double half = 0.5 * width;
  for (int i = 1; i <= n; ++i) {
    double sum = 0;
    int count = 0;
    // Both scans stop at the first point outside the window, which is why the radii must ascend.
    // Starting at i itself keeps count at least 1 for finite radii.
    for (int j = i; j >= 1 && r[j] >= r[i] - half; --j) {
      sum += transmission[j];
      ++count;
    }
    for (int j = i + 1; j <= n && r[j] <= r[i] + half; ++j) {
      sum += transmission[j];
      ++count;
    }
    const double mean = sum / count;
    if (count == 1)
      result[i] = A[i];  // alone in its window: the value itself, not its round trip
    else
      result[i] = mean > 0 ? static_cast<float>(-std::log10(mean)) : 0.0f;
  }
  for (int i = 1; i <= n; ++i) A[i] = result[i];
}
