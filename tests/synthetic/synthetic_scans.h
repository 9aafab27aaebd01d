#pragma once
// Synthetic sedimentation-velocity data with known answers, for the tests and benchmarks of the
// distributions: a few species of given s, D and loading, seen by interference optics (or
// absorbance) at given times on given radii, plus time-invariant and radially invariant noise and
// Gaussian noise of a given sigma.  The signals are solutions of the verified solver object
// CLammIdeal, species by species (the closed-form step boundary for D = 0); the noise comes from a
// generator of its own seeded by the caller, so the same settings give bit-identical scans.
//
// This is test support, not part of the program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lamm/lamm_numerical_options.h"
#include "scandata/scan_header.h"

namespace synthetic {

struct Species {
  double s = 0;        // S
  double D = 0;        // cm^2/s; 0: non-diffusing (closed form)
  double loading = 0;  // signal units
};

struct Settings {
  std::vector<Species> species;
  double rpm = 50000;
  double accelTime = 0;                 // s of a linear ramp from rest to rpm (0: at speed at once)
  double meniscus = 6.0, bottom = 7.2;  // cm
  std::vector<double> times;            // s, ascending; scan k at times[k - 1]
  std::vector<float> radii;             // cm, ascending: the radii of every scan
  std::vector<float> ti;                // time-invariant profile per radius (empty: none)
  std::vector<float> ri;                // offset per scan (empty: none)
  double sigma = 0;                     // of the Gaussian noise
  std::uint32_t seed = 1;
  char optics = 'P';       // 'P' interference (scans share the grid), 'R' absorbance
  float temperature = 20;  // deg C
  double vbar = 0.73, density = 1.0, viscosity = 1.0;
  // Numerical options of the solutions (default: the program's option globals).
  std::optional<LammNumericalOptions> options;
};

struct Scan {
  ScanHeader header;
  std::vector<float> r, y;  // 0-based copies of radii and signal
};

// Radii from first to last in n equal steps (n points).
std::vector<float> EvenRadii(float first, float last, int n);
// n times from first in steps of interval (s).
std::vector<double> EvenTimes(double first, double interval, int n);

// The scans of the settings, in time order.  Fails (empty result) when a solution fails.
std::vector<Scan> MakeScans(const Settings& settings);

// The signal of one species alone, without noise: rows [scan][radius], 0-based.
std::vector<std::vector<float>> SpeciesSignal(const Settings& settings, const Species& species);

// Installs the scans as the loaded scan set (file order = the given order), with meniscus, bottom,
// fit limits at the first and last radius, the optics flags, xTemperatureK, and the common grid.
// Returns BuildCommonRadialGrid's status.
int InstallScans(const std::vector<Scan>& scans, const Settings& settings);

// Writes the scans as radial scan files "%05d.ra0" (absorbance 'R' form unless the headers say
// otherwise) into folder; returns their paths (empty on a failed write).
std::vector<std::string> WriteScanFiles(const std::vector<Scan>& scans, const std::string& folder);

// The one species of the discrete fits' tests and benchmarks: 5 S, 6e-7 cm^2/s, 0.8 OD, 20
// absorbance scans every 300 s from 600 s, 209 radii from 6.06 to 7.1 cm at 50000 rpm, meniscus
// 6.0 cm, sigma 0.005 OD, seed 29.
Settings SingleSpeciesSettings();

// Two species of the benchmarks and distribution tests: 4 S and 8 S with D of their globular
// shape, 60 scans every 300 s from 1200 s, 400 radii from 6.05 to 7.15 cm at 50000 rpm, a TI
// profile, RI offsets, sigma 0.005 and the given seed.
Settings TwoSpeciesSettings(std::uint32_t seed = 7, int nScans = 60, int nRadii = 400);

// The two species of the Run of a continuous distribution: 3.2 S (D 7.0e-7 cm^2/s, 0.5 OD) and
// 7.8 S (D 4.2e-7 cm^2/s, 0.25 OD), absorbance at 48 000 rpm reached by a 200 s linear ramp,
// meniscus 6.05 cm, bottom 7.25 cm, 36 scans every 360 s from 540 s, radii 6.06 .. 7.23 cm every
// 0.003 cm, sigma 0.004 OD, seed 28, solved at the fine Lamm settings.  noise: a time-invariant
// profile 0.02 sin(17 r) and radially invariant offsets 0.01 cos(0.9 (j - 1)) for scan j.
// modelShape: the species' D are those of f/f0 1.35 (vbar 0.73, water at 20 C), 6.9169e-7 and
// 4.4303e-7 cm^2/s, which a c(s) with that f/f0 can follow exactly.
Settings TwoSpeciesRunSettings(bool noise, bool modelShape = false);

// D (cm^2/s) of a species of s (S) with frictional ratio ff0, vbar 0.73 in water at 20 C (rho 1.0,
// eta 0.01002 P): the molar mass from the Svedberg relation with the friction of a sphere of that
// mass and vbar times ff0, then D = RT s / (M (1 - vbar rho)).
double DiffusionOfFrictionalRatio(double s, double ff0);

// The two species of the fits of continuous models: 4 S and 8 S, 0.5 OD each, both with the D of
// f/f0 1.20, absorbance at 50000 rpm, meniscus 6.000 cm, bottom 7.2 cm, nScans scans every
// interval s from 300 s, nRadii radii 6.06 .. 7.15 cm, sigma 0.005 OD, solved at the fine Lamm
// settings.
Settings TwoSpeciesFf0Settings(int nScans, double interval, int nRadii, std::uint32_t seed);

}  // namespace synthetic
