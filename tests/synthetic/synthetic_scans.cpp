/*
 * Computes a noise-free signal for each species, sums the signals, adds time-invariant,
 * radius-invariant and random noise, and then either installs the scans in the program's globals
 * or writes them to files. Settings and Scan count from 0 while headers and solver arrays count
 * from 1, so copies between them shift by one. A failed Lamm solution comes back as an empty
 * vector, from SpeciesSignal and in turn from MakeScans. The functions at the end return
 * ready-made settings whose seeds make the noise repeatable.
 */
#include "tests/synthetic/synthetic_scans.h"

#include <cmath>
#include <cstdio>

#include "lamm/lamm_ideal.h"
#include "lamm/lamm_options.h"
#include "numerics/globals.h"
#include "numerics/random.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scanfile_format.h"
#include "tests/scandata/scan_set_builder.h"

namespace synthetic {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Omega(double rpm) { return rpm * kPi / 30.0; }

std::vector<ScanHeader> Headers(const Settings& st) {
  // Element 0 stays unused, so header k belongs to times[k - 1].
  std::vector<ScanHeader> h(st.times.size() + 1);
  const double w = Omega(st.rpm);
  for (std::size_t k = 1; k < h.size(); ++k) {
    ScanHeader& x = h[k];
    x.cType = st.optics;
    x.nCell = 1;
    x.fRpm = static_cast<float>(st.rpm);
    x.fTemperature = st.temperature;
    x.dTime = x.dRecordedTime = x.dTimeCopy = st.times[k - 1];
    // A linear ramp of duration tA gives omega^2 t = omega^2 (t - 2 tA / 3) once at speed.
    x.dW2t = w * w * (st.times[k - 1] - 2.0 / 3.0 * st.accelTime);
    x.fWavelength = 280;
    x.nCount = 1;
    // Without a ramp the rate is a large finite number, which avoids a division by zero.
    x.dAccelRate = st.accelTime > 0 ? st.rpm / st.accelTime : 1e6;
    x.dAccelTime = st.accelTime;
    x.nPoints = static_cast<std::int32_t>(st.radii.size());
    std::snprintf(x.szComment, sizeof x.szComment, "synthetic scan %zu", k);
  }
  return h;
}

// A normal deviate by the polar method from the caller's own generator.
double Gauss(CombinedGenerator& g) {
  double u, v, q;
  // Points outside the unit circle are drawn again, and so is the exact centre, where log(q) / q
  // has no value. The method's second deviate is not kept, so each call uses at least two uniform
  // numbers.
  do {
    u = 2 * g.Uniform() - 1;
    v = 2 * g.Uniform() - 1;
    q = u * u + v * v;
  } while (q >= 1 || q == 0);
  return u * std::sqrt(-2 * std::log(q) / q);
}

}  // namespace

std::vector<float> EvenRadii(float first, float last, int n) {
  std::vector<float> r(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    r[i] = static_cast<float>(first + (static_cast<double>(last) - first) * i / (n - 1));
  return r;
}

// n counts scans, not intervals: 600, 300, 20 ends at 600 + 19 x 300 = 6300 s.
std::vector<double> EvenTimes(double first, double interval, int n) {
  std::vector<double> t(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) t[i] = first + interval * i;
  return t;
}

// Returns the signal as [scan][radius], both from 0. A species with D of exactly 0 has a closed
// solution, a sharp step; otherwise the Lamm equation is solved numerically.
std::vector<std::vector<float>> SpeciesSignal(const Settings& st, const Species& sp) {
  const int nScans = static_cast<int>(st.times.size());
  const int nR = static_cast<int>(st.radii.size());
  std::vector<std::vector<float>> out(nScans, std::vector<float>(nR, 0.0f));
  if (sp.D == 0) {
    const double w = Omega(st.rpm);
    for (int j = 0; j < nScans; ++j) {
      // The factor 1e-13 turns svedbergs into seconds. The boundary moves out as exp(kt) and the
      // plateau thins as exp(-2 kt). For 5 S at 50000 rpm after 3600 s without a ramp, kt is
      // 0.0494: a meniscus at 6.0 cm gives a boundary at 6.30 cm and 0.906 of the loading.
      const double kt = sp.s * 1e-13 * w * w * (st.times[j] - 2.0 / 3.0 * st.accelTime);
      const double rb = st.meniscus * std::exp(kt);
      const double c = sp.loading * std::exp(-2 * kt);
      for (int i = 0; i < nR; ++i) out[j][i] = st.radii[i] >= rb ? static_cast<float>(c) : 0.0f;
    }
    return out;
  }
  std::vector<ScanHeader> headers = Headers(st);
  std::vector<float> radius(static_cast<std::size_t>(nR) + 1);
  for (int i = 0; i < nR; ++i) radius[i + 1] = st.radii[i];
  std::vector<std::vector<float>> rows(nScans + 1, std::vector<float>(nR + 1, 0.0f));
  std::vector<float*> rowPtr(nScans + 1, nullptr);
  for (int j = 1; j <= nScans; ++j) rowPtr[j] = rows[j].data();
  // The targets hold raw pointers into headers, radius and rows, so these must not be resized or
  // go out of scope before Solve returns.
  LammOutputTargets t;
  t.CLpScanHeaders = headers.data();
  t.CLnScans = nScans;
  t.CLppOutput = rowPtr.data();
  t.CLpCommonRadius = radius.data();
  t.CLnCommonRadius = nR;
  t.CLbAbsorbanceOptics = st.optics == 'R';
  CLammIdeal L;
  L.SetModelIdeal();
  L.LoadSpeciesAndGeometry(sp.s, sp.D, st.meniscus, st.bottom, sp.loading, st.radii.front(), st.radii.back());
  L.LoadOutput(t);
  // Options given in the settings take precedence over the program's global ones.
  L.LoadDiscretization(st.options ? *st.options : LammNumericalOptionsFromGlobals());
  L.LoadSolvent(st.temperature, st.vbar, st.density, st.viscosity);
  if (L.Solve() != 0) return {};
  for (int j = 0; j < nScans; ++j)
    for (int i = 0; i < nR; ++i) out[j][i] = rows[j + 1][i + 1];
  return out;
}

std::vector<Scan> MakeScans(const Settings& st) {
  const int nScans = static_cast<int>(st.times.size());
  const int nR = static_cast<int>(st.radii.size());
  std::vector<ScanHeader> headers = Headers(st);
  std::vector<Scan> scans(nScans);
  for (int j = 0; j < nScans; ++j) {
    scans[j].header = headers[j + 1];
    scans[j].r = st.radii;
    scans[j].y.assign(nR, 0.0f);
  }
  for (const Species& sp : st.species) {
    const auto signal = SpeciesSignal(st, sp);
    if (signal.empty()) return {};
    for (int j = 0; j < nScans; ++j)
      for (int i = 0; i < nR; ++i) scans[j].y[i] += signal[j][i];
  }
  // One generator serves all points, scan by scan, so the same settings repeat the same noise, and
  // scans added at the end leave the noise of earlier ones unchanged. With sigma 0 nothing is
  // drawn.
  CombinedGenerator g(st.seed);
  for (int j = 0; j < nScans; ++j)
    for (int i = 0; i < nR; ++i) {
      // The sum is formed in double and rounded to float once. ti has one value per radius and ri
      // one per scan; an empty vector means that this noise is absent.
      double y = scans[j].y[i];
      if (!st.ti.empty()) y += st.ti[i];
      if (!st.ri.empty()) y += st.ri[j];
      if (st.sigma > 0) y += st.sigma * Gauss(g);
      scans[j].y[i] = static_cast<float>(y);
    }
  return scans;
}

int InstallScans(const std::vector<Scan>& scans, const Settings& st) {
  std::vector<TestScan> set;
  for (std::size_t j = 0; j < scans.size(); ++j) {
    TestScan t;
    char name[32];
    std::snprintf(name, sizeof name, "%05zu.ra0", j + 1);
    t.name = name;
    t.time = scans[j].header.dTime;
    t.r = scans[j].r;
    t.y = scans[j].y;
    set.push_back(std::move(t));
  }
  InstallScanSet(set);
  // nScans here is the program's global, not a local as in MakeScans. The full synthetic headers
  // replace the installed ones, but the installed point count is kept so that it still matches the
  // arrays. This relies on the installed scans having the same order as the input.
  for (int j = 1; j <= nScans; ++j) {
    const std::int32_t points = pScanHeaders[j].nPoints;
    pScanHeaders[j] = scans[j - 1].header;
    pScanHeaders[j].nPoints = points;
  }
  bAbsorbanceData = st.optics == 'R';
  bInterferenceData = st.optics == 'P';
  bIntensityData = 0;
  bDLSData = 0;
  Meniscus = static_cast<float>(st.meniscus);
  Bottom = static_cast<float>(st.bottom);
  FitLeftLim = st.radii.front();
  FitRightLim = st.radii.back();
  xTemperatureK = st.temperature + 273.15f;
  return BuildCommonRadialGrid();
}

// Returns the paths in scan order, or an empty vector at the first write that fails; files written
// before that remain in the folder.
std::vector<std::string> WriteScanFiles(const std::vector<Scan>& scans, const std::string& folder) {
  std::vector<std::string> paths;
  for (std::size_t j = 0; j < scans.size(); ++j) {
    char name[32];
    std::snprintf(name, sizeof name, "%05zu.ra0", j + 1);
    const std::string path = folder + "/" + name;
    // Shifted by one because the writer takes 1-based arrays; element 0 is unused.
    std::vector<float> r(scans[j].r.size() + 1), y(scans[j].y.size() + 1);
    for (std::size_t i = 0; i < scans[j].r.size(); ++i) {
      r[i + 1] = scans[j].r[i];
      y[i + 1] = scans[j].y[i];
    }
    ScanHeader h = scans[j].header;
    if (WriteScanFile(path.c_str(), static_cast<int>(scans[j].r.size()), r.data(), y.data(), nullptr, nullptr,
                      0, &h) != 0)
      return {};
    paths.push_back(path);
  }
  return paths;
}

Settings SingleSpeciesSettings() {
  Settings st;
  st.species = {{5.0, 6.0e-7, 0.8}};
  st.times = EvenTimes(600, 300, 20);
  st.radii = EvenRadii(6.06f, 7.1f, 209);
  st.optics = 'R';
  st.sigma = 0.005;
  st.seed = 29;
  return st;
}

Settings TwoSpeciesSettings(std::uint32_t seed, int nScans, int nRadii) {
  Settings st;
  st.species = {{4.0, 6.0e-7, 0.4}, {8.0, 4.5e-7, 0.6}};
  st.times = EvenTimes(1200, 300, nScans);
  st.radii = EvenRadii(6.05f, 7.15f, nRadii);
  st.ti.resize(st.radii.size());
  // The offset depends on radius alone: a sine plus a slope that is zero at 6.5 cm.
  for (std::size_t i = 0; i < st.radii.size(); ++i)
    st.ti[i] = static_cast<float>(0.02 * std::sin(25.0 * st.radii[i]) + 0.01 * (st.radii[i] - 6.5));
  st.ri.resize(st.times.size());
  for (std::size_t j = 0; j < st.times.size(); ++j) st.ri[j] = static_cast<float>(0.03 * std::cos(0.7 * j));
  st.sigma = 0.005;
  st.seed = seed;
  return st;
}

// noise adds only the ti and ri offsets; the random part with sigma 0.004 is there either way.
// modelShape changes only the two D values, while s and the loadings stay.
Settings TwoSpeciesRunSettings(bool noise, bool modelShape) {
  Settings st;
  st.species = {{3.2, 7.0e-7, 0.5}, {7.8, 4.2e-7, 0.25}};
  // D of spheres with f/f0 1.35, vbar 0.73 in water at 20 C (M 41 764 and 158 935 g/mol).
  if (modelShape) st.species = {{3.2, 6.9169e-7, 0.5}, {7.8, 4.4303e-7, 0.25}};
  st.rpm = 48000;
  st.accelTime = 200;
  st.meniscus = 6.05;
  st.bottom = 7.25;
  st.times = EvenTimes(540, 360, 36);
  st.radii = EvenRadii(6.06f, 7.23f, 391);  // every 0.003 cm
  st.sigma = 0.004;
  st.seed = 28;
  st.optics = 'R';
  if (noise) {
    st.ti.resize(st.radii.size());
    for (std::size_t i = 0; i < st.radii.size(); ++i)
      st.ti[i] = static_cast<float>(0.02 * std::sin(17.0 * st.radii[i]));
    st.ri.resize(st.times.size());
    for (std::size_t j = 0; j < st.times.size(); ++j) st.ri[j] = static_cast<float>(0.01 * std::cos(0.9 * j));
  }
  // A changed copy: the globals keep their own grid settings, and SpeciesSignal uses this copy
  // because st.options is set.
  LammNumericalOptions fine = LammNumericalOptionsFromGlobals();
  fine.CLxMaxDcPerC = kFinePointsPerSigma;
  fine.CLnMaxGrid = kFineGridUpperLimit;
  st.options = fine;
  return st;
}

// Works in cgs units. The friction of a sphere grows with the cube root of M, which is left out of
// friction, so s * friction / (1 - vbar * rho) equals M^(2/3) and the power 1.5 gives M. The
// Svedberg equation then turns s and M into D. For 3.2 S and f/f0 1.35, M is about 41 760 g/mol
// and D about 6.917e-7 cm^2/s.
double DiffusionOfFrictionalRatio(double sSvedberg, double ff0) {
  const double NA = 6.02214076e23, eta = 0.01002, vbar = 0.73, rho = 1.0, R = 8.314462618e7, T = 293.15;
  const double s = sSvedberg * 1e-13;
  const double friction = NA * 6 * M_PI * eta * ff0 * std::cbrt(3 * vbar / (4 * M_PI * NA));
  const double M = std::pow(s * friction / (1 - vbar * rho), 1.5);
  return R * T * s / (M * (1 - vbar * rho));
}

Settings TwoSpeciesFf0Settings(int nScans, double interval, int nRadii, std::uint32_t seed) {
  Settings st;
  // Both species share f/f0 1.2, the default of BuildCsNormalEquations, so a single ratio
  // describes the whole sample.
  st.species = {{4.0, DiffusionOfFrictionalRatio(4.0, 1.2), 0.5},
                {8.0, DiffusionOfFrictionalRatio(8.0, 1.2), 0.5}};
  st.rpm = 50000;
  st.meniscus = 6.0;
  st.bottom = 7.2;
  st.times = EvenTimes(300, interval, nScans);
  st.radii = EvenRadii(6.06f, 7.15f, nRadii);
  st.sigma = 0.005;
  st.seed = seed;
  st.optics = 'R';
  LammNumericalOptions fine = LammNumericalOptionsFromGlobals();
  fine.CLxMaxDcPerC = kFinePointsPerSigma;
  fine.CLnMaxGrid = kFineGridUpperLimit;
  st.options = fine;
  return st;
}

}  // namespace synthetic
