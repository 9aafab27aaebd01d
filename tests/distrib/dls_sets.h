#pragma once
// Light-scattering data sets for the tests, made from a known field autocorrelation g(1)(tau) and
// written as ".dlsdat" files (g(2)-1 = g(1)|g(1)|, plus seeded Gaussian noise on g(2)-1), and the
// physical truths they are checked against, computed here by hand:
//   q = 4 pi n sin(theta/2) / lambda,  Gamma = D q^2,
//   D = k T / (6 pi eta Rh)  (Stokes-Einstein, k = 1.380649e-23 J/K).

#include <functional>
#include <string>
#include <vector>

#include "scandata/scan_header.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/testkit/core.h"

namespace dlstest {

// Water at the given temperature: n 1.333, 0.01002 P, 632.8 nm, the angle in degrees.
DlsHeader WaterOptics(float celsius = 20, double time = 0, float angle = 90);

// n lags from..to seconds, equidistant in log10.
std::vector<double> LogSpacedLags(int n, double from, double to);

// q^2 (m^-2) and the decay rate (1/s) of D (cm^2/s), by hand.
double QSquared(double refractiveIndex, double angleDegrees, double wavelengthM);
double DecayRate(double Dcm2PerS, const DlsHeader& optics);
// D (cm^2/s) of a sphere of radius Rh (m) in a solvent of viscosity poise at kelvin.
double StokesEinsteinD(double rhMetres, double kelvin, double poise);

struct DlsSet {
  std::string name;
  DlsHeader optics;
  std::vector<double> lags;          // s
  std::function<double(double)> g1;  // g(1) at a lag
  double noise = 0;                  // sigma of the noise on g(2)-1
  unsigned seed = 1;
};

// Writes the set as folder/name and returns the path.
std::string WriteDlsSet(const std::string& folder, const DlsSet& set);

// Loads files of folder (in this order) with the light-scattering loader.
void LoadDlsFiles(const std::string& folder, const std::vector<std::string>& names);

// The distribution tests' ground with light-scattering data: the continuous models' mapping and a
// silent distribution display installed, values loaded as g(1), Tikhonov regularization on one
// thread, the model flags of light scattering cleared again afterwards.
class DlsTest : public distribtest::DistribTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Selects a light-scattering distribution (flag: bDLSIRh, bDLSID or bDLSIRhTimeCourse) with grid
  // limits (nm, or 1e-7 cm^2/s for I(D)), n points, confidence level P, log spacing of the model's
  // abscissa, through the fit vector as the parameter dialog leaves it.
  void SelectDistribution(std::uint8_t& flag, float low, float high, int n, float P);

  testkit::TempFolder data;
  testkit::GlobalsRestorer keep;
};

}  // namespace dlstest
