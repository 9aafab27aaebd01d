#pragma once
// Light-scattering sets as the converters write them, for the tests that load one: g(2)-1 values on
// lags spread evenly in log10 over 1e-7 .. 0.1 s, at 20 C and 90 degrees in water (632.8 nm).

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "scandata/dlsdat_format.h"

namespace testkit {

// value(tau, k): g(2)-1 at lag k (1-based) of tau seconds.
inline void WriteDlsSet(const std::string& path, int lags, const std::function<double(double, int)>& value,
                        double time = 0, const char* description = "decay") {
  DlsHeader h;
  h.xTemperature = 20;
  h.xTime = time;
  h.xMeanIntensity = 250;
  h.xRefractiveIndex = 1.333f;
  h.xViscosity = 0.01002f;
  h.xAngle = 90;
  h.xWavelength = 632.8e-9f;
  std::vector<float> tau(lags + 1), values(lags + 1);
  for (int k = 1; k <= lags; ++k) {
    tau[k] = static_cast<float>(std::pow(10.0, -7 + 6.0 * (k - 1) / (lags - 1)));
    values[k] = static_cast<float>(value(tau[k], k));
  }
  bDlsLagsInSeconds = 1;
  WriteDlsdatArrays(path.c_str(), lags, tau.data(), values.data(), description, h);
  bDlsLagsInSeconds = 0;
}

// One exponential decay, exp(-2 rate tau).
inline void WriteDecayDlsSet(const std::string& path, int lags, double rate, double time = 0) {
  WriteDlsSet(
      path, lags, [rate](double tau, int) { return std::exp(-2 * rate * tau); }, time);
}

}  // namespace testkit
