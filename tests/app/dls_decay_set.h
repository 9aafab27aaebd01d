#pragma once
// A light-scattering set as the converters write it, for the tests that load one: g(2)-1 of one
// exponential decay, exp(-2 rate tau), on lags spread evenly in log10 over 1e-7 .. 0.1 s, at 20 C
// and 90 degrees in water.

#include <cmath>
#include <string>
#include <vector>

#include "scandata/dlsdat_format.h"

namespace testkit {

inline void WriteDecayDlsSet(const std::string& path, int lags, double rate, double time = 0) {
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
    values[k] = static_cast<float>(std::exp(-2 * rate * tau[k]));
  }
  bDlsLagsInSeconds = 1;
  WriteDlsdatArrays(path.c_str(), lags, tau.data(), values.data(), "decay", h);
  bDlsLagsInSeconds = 0;
}

}  // namespace testkit
