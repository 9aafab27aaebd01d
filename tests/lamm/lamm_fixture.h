#pragma once
// A small scan set for Lamm solutions: headers, radii and output rows that a test owns, and the
// numerical options with the program's start values, loaded into a CLammIdeal in calling order.

#include <cmath>
#include <memory>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "scandata/scan_header.h"

namespace lammtest {

constexpr double kPi = 3.14159265358979323846;

// omega^2 t of a scan taken at time t (s) after a linear ramp of ta seconds to rpm.
inline double W2t(double rpm, double t, double ta) {
  const double w = rpm * kPi / 30.0;
  return w * w * (t - 2.0 * ta / 3.0);
}

struct Scans {
  // Scans at the given times (s), all at rpm, after a ramp of accelTime seconds (0: none
  // recorded), on a common grid of nPoints radii from m to b.
  Scans(std::vector<double> times, double rpm, double accelTime, int nPoints, double m, double b,
        float temperature = 20.0f) {
    n = static_cast<int>(times.size());
    headers.resize(n + 1);
    for (int j = 1; j <= n; ++j) {
      ScanHeader& h = headers[j];
      h.fRpm = static_cast<float>(rpm);
      h.fTemperature = temperature;
      h.dTime = h.dRecordedTime = h.dTimeCopy = times[j - 1];
      h.dW2t = W2t(rpm, times[j - 1], accelTime);
      h.dAccelTime = accelTime;
      h.dAccelRate = accelTime > 0 ? rpm / accelTime : 0.0;
      h.cType = 'R';
    }
    radius.resize(nPoints + 1);
    for (int i = 1; i <= nPoints; ++i) radius[i] = static_cast<float>(m + (b - m) * (i - 1) / (nPoints - 1));
    points = nPoints;
    rows.assign(n + 1, std::vector<float>(nPoints + 1, 0.0f));
    rowPtr.resize(n + 1, nullptr);
    for (int j = 1; j <= n; ++j) rowPtr[j] = rows[j].data();
  }
  void Clear() {
    for (auto& r : rows) std::fill(r.begin(), r.end(), 0.0f);
  }
  int n = 0, points = 0;
  std::vector<ScanHeader> headers;
  std::vector<float> radius;
  std::vector<std::vector<float>> rows;
  std::vector<float*> rowPtr;
};

// The numerical options with the start values of the program's Lamm options.
struct Options {
  int minGrid = 75, maxGrid = 2000;
  float maxDcPerC = 5;
  bool backDiffusionNegligible = false;
  double backDiffusionLevel = 1e-4;
  bool shutOff = true, optimizeGrid = true, autoGridSize = true;
  float frictionalRatio = 1.25f;
  bool rampOmega = true, fixedDt = false;
  int trackTotalAmount = 0;
  double stopThreshold = 1e-6, autoSGridValue = 0;
  bool autoSGrid = true, runToEquilibrium = false, autoAlgorithm = true;
  double maxDcPerCStep = 1;
  int requestedGrid = 1000;
  bool movingHat = true, claverie = false;
  float depletionFraction = 1e-4f;
  double truncateThreshold = 1e-6;
  bool truncateGrid = true;
  double algorithmThreshold = 5, optimizedThreshold = 60;
  double temperature = 20, vbar = 0.73, density = 1.0, viscosity = 1.0;
};

// Loads species and geometry (fit limits at the cell ends), the output on the common grid of the
// scans, the options and the solvent; the caller may change fields before Solve.
inline void Load(CLammIdeal& L, Scans& scans, double s, double D, double m, double b, double c0,
                 const Options& o = Options()) {
  L.SetModelIdeal();
  L.LoadSpeciesAndGeometry(s, D, m, b, c0, static_cast<float>(m), static_cast<float>(b));
  L.LoadOutput(nullptr, nullptr, scans.headers.data(), scans.rowPtr.data(), scans.radius.data(), scans.points,
               nullptr, nullptr, false, nullptr, scans.n, 1, true, true, false, 2.43f, false, 0.008f, true);
  L.LoadDiscretization(o.minGrid, o.maxGrid, o.maxDcPerC, o.backDiffusionNegligible, o.backDiffusionLevel,
                       o.shutOff, o.optimizeGrid, o.autoGridSize, o.frictionalRatio, o.rampOmega, o.fixedDt,
                       o.trackTotalAmount, o.stopThreshold, o.autoSGridValue, o.autoSGrid, o.runToEquilibrium,
                       o.autoAlgorithm, o.maxDcPerCStep, 0.05 * o.maxDcPerCStep, 0.2 * o.maxDcPerCStep,
                       o.maxDcPerCStep, o.requestedGrid, 1000, o.movingHat, o.claverie, o.depletionFraction,
                       o.truncateThreshold, o.truncateGrid, 1.0, 2.0, o.algorithmThreshold,
                       o.optimizedThreshold);
  L.LoadSolvent(o.temperature, o.vbar, o.density, o.viscosity);
}

// Options for a solution on a fixed grid with the given engine (no automatic choice, no grid
// adaptation, no truncation, no back-diffusion shut-off).
inline Options FixedGrid(bool movingHat, int grid) {
  Options o;
  o.autoAlgorithm = false;
  o.autoGridSize = false;
  o.optimizeGrid = false;
  o.truncateGrid = false;
  o.shutOff = false;
  o.movingHat = movingHat;
  o.claverie = !movingHat;
  o.requestedGrid = grid;
  return o;
}

}  // namespace lammtest
