#pragma once
// The scripted model of the fit engines' tests: the straight line intercept (fit-vector entry 9) +
// slope (entry 5) * r on two scans of the line 1 + 2 r with alternating +-0.01 noise, so that the
// least-squares answers are those of a straight line, known in closed form.

#include <cmath>

#include "fit/globals.h"
#include "scandata/globals.h"
#include "tests/scandata/scan_set_builder.h"

namespace fittest {

inline constexpr int kLinePoints = 30;

// Installs the two scans (kLinePoints radii from 6.1 cm by 0.03 cm), the cell from 6.0 to 7.2 cm
// and the fit limits at the first and last radius.
inline void InstallNoisyLineScans() {
  TestScan a = LinearScan("a", 100, kLinePoints, 6.1f, 0.03f, 1, 2);
  TestScan b = LinearScan("b", 200, kLinePoints, 6.1f, 0.03f, 1, 2);
  for (int j = 0; j < kLinePoints; ++j) {
    a.y[j] += j % 2 ? 0.01f : -0.01f;
    b.y[j] += j % 3 ? 0.01f : -0.01f;
  }
  InstallScanSet({a, b});
  Meniscus = 6.0f, Bottom = 7.2f;
  FitLeftLim = 6.1f, FitRightLim = 6.1f + 0.03f * (kLinePoints - 1);
  for (int s = 1; s <= 2; ++s) pnFitFirstPoint[s] = 1, pnFitLastPoint[s] = kLinePoints;
}

// The evaluation: the line of the fit vector in every fit row (not a number when broken).
inline void FillLineFit(bool broken = false) {
  for (int s = 1; s <= nScans; ++s)
    for (int j = 1; j <= pnScanPoints[s]; ++j)
      ppScanFit[s][j] = broken ? std::nanf("") : pFitParams[9] + pFitParams[5] * ppScanRadius[s][j];
}

}  // namespace fittest
