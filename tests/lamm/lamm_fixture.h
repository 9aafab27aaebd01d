#pragma once
// A small scan set for Lamm solutions: headers, radii and output rows that a test owns, and the
// numerical options with the program's start values, loaded into a CLammIdeal in calling order.

#include <cmath>
#include <memory>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/lamm_numerical_options.h"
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

// The numerical options with the start values of the program's Lamm options, and the solvent.
struct Options : LammNumericalOptions {
  Options() : LammNumericalOptions(LammNumericalOptionsFrom(LammOptionValues{}, 0)) {}
  double temperature = 20, vbar = 0.73, density = 1.0, viscosity = 1.0;
};

// The output targets of a test's scans on their common grid: no view, absorbance optics, live
// output off and the fit flags set (nothing shown).
inline LammOutputTargets Targets(Scans& scans) {
  LammOutputTargets t;
  t.CLpScanHeaders = scans.headers.data();
  t.CLnScans = scans.n;
  t.CLppOutput = scans.rowPtr.data();
  t.CLpCommonRadius = scans.radius.data();
  t.CLnCommonRadius = scans.points;
  t.CLbAbsorbanceOptics = true;
  return t;
}

// The same targets on per-scan radii: radii[j] and points[j] for scan j (1-based).
inline LammOutputTargets PerScanTargets(Scans& scans, std::vector<float*>& radii, std::vector<int>& points) {
  LammOutputTargets t = Targets(scans);
  t.CLpCommonRadius = nullptr;
  t.CLnCommonRadius = 0;
  t.CLppScanRadius = radii.data();
  t.CLpnScanPoints = points.data();
  return t;
}

// Loads species and geometry (fit limits at the cell ends), the output on the common grid of the
// scans, the options and the solvent; the caller may change fields before Solve.
inline void Load(CLammIdeal& L, Scans& scans, double s, double D, double m, double b, double c0,
                 const Options& o = Options()) {
  L.SetModelIdeal();
  L.LoadSpeciesAndGeometry(s, D, m, b, c0, static_cast<float>(m), static_cast<float>(b));
  L.LoadOutput(Targets(scans));
  L.LoadDiscretization(o);
  L.LoadSolvent(o.temperature, o.vbar, o.density, o.viscosity);
}

// Options for a solution on a fixed grid with the given engine (no automatic choice, no grid
// adaptation, no truncation, no back-diffusion shut-off).
inline Options FixedGrid(bool movingHat, int grid) {
  Options o;
  o.CLbAutoAlgorithm = false;
  o.CLbAutoGridSize = false;
  o.CLbOptimizeGridSpacing = false;
  o.CLbTruncateGrid = false;
  o.CLbShutOffOption = false;
  o.CLbMovingHat = movingHat;
  o.CLbClaverie = !movingHat;
  o.CLnRequestedGrid = grid;
  return o;
}

// A sedimenting co-solute in the object's inhomogeneous solvent: the ideal co-solute of 0.2 S and
// 3e-6 cm^2/s loaded at 1.5 M on `grid` points from m to b, no compressible solvent.
inline void LoadIdealCosolute(CLammIdeal& L, int grid, double m, double b) {
  L.CLnCosoluteGrid = grid;
  L.CLxMeniscus = m;
  L.CLxBottom = b;
  L.CLbInhomogeneousSolvent = true;
  L.CLbCompressibleSolvent = false;
  L.CLbDynamicGradient = true;
  L.CLbSedimentingCosolute = true;
  L.CLxCosoluteS = 0.2;
  L.CLxCosoluteD = 3e-6;
  L.CLxCosoluteC0 = 1.5;
  L.CLxApparentVbar = 0.73f;
}

// A rotor ramp of 200 s at 250 rpm/s to 50000 rpm, the object still accelerating.
inline void LoadTestRamp(CLammIdeal& L) {
  L.CLbRampOmega = true;
  L.CLbAccelerating = true;
  L.CLxAccelDuration = 200;
  L.CLxAccelRate = 250;
  L.CLxPlateauRpm = 50000;
}

}  // namespace lammtest
