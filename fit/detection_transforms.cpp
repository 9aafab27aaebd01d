#include "fit/detection_transforms.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit/globals.h"
#include "lamm/excitation_shadow.h"
#include "numerics/gaussian_walk.h"
#include "scandata/globals.h"

void ConvolveRadialGaussian(int n, const float* r, float* y) {
  const double sigma = xConvolutionWidth, k = xConvolutionStdRange;
  if (n < 2 || !r || !y || !(sigma > 0) || !(k > 0)) return;
  const double spacing = (static_cast<double>(r[n]) - r[1]) / (n - 1);
  // Past the data ends the walk goes on with the mean spacing; without one it has nowhere to go.
  if (!(spacing > 0)) return;
  // The walk ends where the weight vanishes and at a few times the row's points on either side.
  const double m = Meniscus, b = Bottom, reach = std::min(k * sigma, kGaussianDoubleWidths * sigma);
  const double s2 = sigma * sigma, steps = GaussianWalkPoints(n);
  auto radius = [&](int j) -> double {
    if (j < 1) return r[1] + (j - 1) * spacing;
    if (j > n) return r[n] + (j - n) * spacing;
    return r[j];
  };
  auto adds = [&](int j, double x) { return j >= 1 && j <= n && x >= m && x <= b; };
  std::vector<float> result(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    const double ri = r[i];
    double W = 1, V = y[i];
    for (int j = i + 1;; ++j) {
      const double x = radius(j);
      const double w = std::exp(-(x - ri) * (x - ri) / s2);
      W += w;
      if (adds(j, x)) V += w * y[j];
      if (x >= ri + reach || j - i > steps) break;
    }
    for (int j = i - 1;; --j) {
      const double x = radius(j);
      const double w = std::exp(-(x - ri) * (x - ri) / s2);
      W += w;
      if (adds(j, x)) V += w * y[j];
      if (x <= ri - reach || i - j > steps) break;
    }
    result[i] = static_cast<float>(V / W);
  }
  for (int i = 1; i <= n; ++i) y[i] = result[i];
}

void ApplyExcitationShadow(int n, const float* r, float* y) {
  ShadeByExcitationBeam(y, r, n, Bottom, xShadowConeRadius);
}
