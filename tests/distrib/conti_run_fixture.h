#pragma once
// The Run of a continuous distribution on scans loaded like a user's: seeded synthetic absorbance
// data of two species, written as scan files and read by the loader, and the model set through the
// fit vector as the parameter dialog leaves it.
//
// The truth (synthetic::TwoSpeciesRunSettings): 3.2 S (D 7.0e-7 cm^2/s, 0.5 OD) and 7.8 S (D 4.2e-7 cm^2/s,
// 0.25 OD) at 48 000 rpm reached by a 200 s linear ramp, meniscus 6.05 cm, bottom 7.25 cm, 36 scans every 360
// s from 540 s, radii every 0.003 cm, Gaussian noise of sigma 0.004 OD; optionally a time-invariant profile
// (+-0.02) and radially invariant offsets (+-0.01).  The c(s) model gives every s the D of one
// f/f0: with 1.35 that is 6.92e-7 and 4.43e-7 cm^2/s, so the model cannot follow the second
// species' boundary exactly; a variant with these D (modelShape) separates the systematic noise
// from that approximation.  The data are solutions at the fine Lamm
// settings, so that they are no copy of the kernels a Run computes at the working settings.

#include <string>
#include <vector>

#include "tests/distrib/distrib_fixture.h"
#include "tests/synthetic/synthetic_scans.h"

namespace distribtest {

// Mass and weight-average s of a distribution between two s values: the trapezoid integral of the
// density over the grid points inside [lo, hi].
struct Peak {
  double area = 0;
  double s = 0;
};
Peak PeakBetween(const float* s, const float* c, int n, double lo, double hi);

// The scans as loaded: radii and signal of every scan, in order.
std::vector<float> Loaded();
// Whether two copies are the same bit for bit.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b);

class ContiRunTest : public DistribTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Loads the fixture's files (with or without TI and RI noise) with the loader, sets the meniscus,
  // bottom and fit limits 6.08 .. 7.20 cm.
  void LoadFixture(bool noise, bool modelShape = false);
  // Selects a continuous model through the fit vector: grid smin..smax with n points, confidence
  // level P, f/f0; vbar 0.73, density 1, water viscosity; then unpacks it.
  void SetGrid(float smin, float smax, int n, float P, float ff0 = 1.35f);
  // How often the diagnostics log holds text (each run of the log since SetUp).
  int LogCount(const std::string& text) const;

  testkit::TempFolder temp;
  int displayMakes = 0, displayReleases = 0, displayRedraws = 0, progressPlaced = 0;
};

}  // namespace distribtest
