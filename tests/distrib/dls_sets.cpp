/*
 * Builds synthetic light-scattering data with known answers and drives the program's own writer
 * and loader with it. A set's field autocorrelation is evaluated at its lags, turned into g(2)-1,
 * written to a file and read back through the normal loading path, so tests see data as a user's
 * file would give it. The fixture puts the shared model globals into a known state first, and a
 * distribution is then chosen through the fit vector.
 */
#include "tests/distrib/dls_sets.h"

#include <cmath>
#include <random>

#include "distrib/continuous_model_mapping.h"
#include "distrib/distribution_display.h"
#include "distrib/dls_loading.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/preference_files.h"
#include "scandata/dlsdat_format.h"
#include "scandata/globals.h"

namespace dlstest {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kBoltzmann = 1.380649e-23;
}  // namespace

DlsHeader WaterOptics(float celsius, double time, float angle) {
  DlsHeader h;
  std::snprintf(h.szDescription, sizeof h.szDescription, "%s", "test set");
  h.xTemperature = celsius;
  h.xTime = time;
  h.xMeanIntensity = 100;
  h.xRefractiveIndex = 1.333f;
  h.xViscosity = 0.01002f;
  h.xAngle = angle;
  h.xWavelength = 632.8e-9f;
  return h;
}

std::vector<double> LogSpacedLags(int n, double from, double to) {
  std::vector<double> lags;
  const double a = std::log10(from), b = std::log10(to);
  // Needs n of at least 2, since the step divides by n - 1; k = 0 gives from and k = n - 1 gives
  // to.
  for (int k = 0; k < n; ++k) lags.push_back(std::pow(10.0, a + k * (b - a) / (n - 1)));
  return lags;
}

double QSquared(double refractiveIndex, double angleDegrees, double wavelengthM) {
  // Dividing by 360 halves the angle and converts it to radians: 90 degrees becomes pi/4.
  const double q = 4 * kPi * refractiveIndex * std::sin(angleDegrees * kPi / 360) / wavelengthM;
  return q * q;
}

double DecayRate(double Dcm2PerS, const DlsHeader& optics) {
  return Dcm2PerS * 1e-4 * QSquared(optics.xRefractiveIndex, optics.xAngle, optics.xWavelength);
}

double StokesEinsteinD(double rhMetres, double kelvin, double poise) {
  // The factor 0.1 turns poise into Pa s and 1e4 turns m^2/s into cm^2/s: 2 nm at 293.15 K and
  // 0.01002 P gives about 1.07e-6.
  return kBoltzmann * kelvin / (6 * kPi * 0.1 * poise * rhMetres) * 1e4;
}

std::string WriteDlsSet(const std::string& folder, const DlsSet& set) {
  std::mt19937 random(set.seed);
  std::normal_distribution<double> noise(0.0, set.noise > 0 ? set.noise : 1.0);
  // One element longer than the data because values start at index 1.
  std::vector<float> lags(set.lags.size() + 1), values(set.lags.size() + 1);
  for (std::size_t k = 0; k < set.lags.size(); ++k) {
    const double g1 = set.g1(set.lags[k]);
    lags[k + 1] = static_cast<float>(set.lags[k]);
    values[k + 1] =
        static_cast<float>(g1 * std::fabs(g1) + (set.noise > 0 ? set.noise * noise(random) : 0.0));
  }
  const std::string path = folder + "/" + set.name;
  // The lags here are in seconds; the flag is a global, so it is set to 0 again right after the
  // write.
  bDlsLagsInSeconds = 1;
  WriteDlsdatArrays(path.c_str(), static_cast<int>(set.lags.size()), lags.data(), values.data(), "test set",
                    set.optics);
  bDlsLagsInSeconds = 0;
  return path;
}

void LoadDlsFiles(const std::string& folder, const std::vector<std::string>& names) {
  FileSelection selection{folder};
  for (const std::string& n : names) selection.push_back(n);
  // A single file is passed as one full path, several as the folder followed by bare names.
  if (names.size() == 1) selection = {folder + "/" + names[0]};
  LoadDlsData(selection);
}

void DlsTest::SetUp() {
  DistribTest::SetUp();
  // Must come before the assignments below, so that the values held are those from before the
  // test.
  keep.keep(bAlwaysLoadG2, bRegMaxEnt, bRegShowBoth, bMultiThreading, nThreads, bInfoWizardMessages,
            blocalAutoVaryBaseline, xDLSTimeInterval, bDLSGridLogRh, bDLSGridLogInvTau, bDLSGridInvTau,
            bDLSIntegrateLinear, bConcentrationsByNNLS, blocalFitTimeIndepNoise, blocalFitRINoise,
            bCumulantAnalysis, bFitBaseline, xRadialResolution);
  SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
  SetDistributionDisplay({});
  bAlwaysLoadG2 = 0;
  bRegMaxEnt = 0;
  bRegShowBoth = 0;
  bMultiThreading = 0;
  nThreads = 1;
  bInfoWizardMessages = 0;
  blocalAutoVaryBaseline = 0;
  bDLSGridLogRh = 1;
  bDLSGridLogInvTau = bDLSGridInvTau = 0;
  bDLSIntegrateLinear = 0;
}

void DlsTest::TearDown() {
  SetContinuousModelMapping({});
  bDLSData = 0;
  DistribTest::TearDown();
}

void DlsTest::SelectDistribution(std::uint8_t& flag, float low, float high, int n, float P) {
  bMCDinS = 0;
  bContinuousModel = 1;
  // Flags of earlier selections stay set, so a test that switches kind clears the old one itself.
  flag = 1;
  // Compares addresses, to learn which global was passed; the grid flags changed here are not
  // switched back by a later call.
  if (&flag == &bDLSID) {
    bDLSGridLogRh = 0;
    bDLSGridLogInvTau = 1;
  }
  pFitParams[1] = low;
  pFitParams[5] = high;
  pFitParams[9] = static_cast<float>(n);
  pFitParams[2] = P;
  pFitParams[15] = 0;  // baseline
  // Comes last, so that the parameters take up all the entries written above.
  CopyFitVectorToParams();
}

}  // namespace dlstest
