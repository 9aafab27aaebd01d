/*
 * Scales each profile point near the bottom by the part of its beam disc inside the cell.
 */
#include "lamm/excitation_shadow.h"

#include <cmath>

#include "numerics/globals.h"

void ShadeByExcitationBeam(float* row, const float* radii, int n, float bottom, float R) {
  if (!(R > 0) || !row || !radii) return;
  constexpr float kPi = static_cast<float>(PI);
  for (int j = 1; j <= n; ++j) {
    const float d = bottom - radii[j];
    if (d > R) continue;
    if (d <= -R) {
      row[j] = 0;
      continue;
    }
    // At d = 0, theta is pi/2 and half the value remains.
    const float theta = std::acos(d / R);
    row[j] *= 1.0f - (2 * R * R * theta - d * R * std::sin(theta)) / (2 * kPi * R * R);
  }
}
