/*
 * Synthetic scans are written to three temporary folders once per suite, and each test reads one
 * set back through the program's own loader. SetUp installs the model mapping, counting display
 * hooks and fixed options; a test then calls LoadFixture for the data and SetGrid for the model.
 * Both fill separate slots of the shared vector pFitParams. PeakBetween, Loaded, SameBits and
 * LogCount turn the outcome into values a test can compare.
 */
#include "tests/distrib/conti_run_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "distrib/continuous_model_mapping.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lamm/solver_arrays.h"
#include "numerics/globals.h"
#include "platform/core/debug_log.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"

namespace distribtest {

namespace {

// The two sets of scan files, written once for the suite.
std::unique_ptr<testkit::TempFolder> gPlain, gNoisy, gNoisyModelShape;
// One list serves all three folders, so the three settings must produce the same file names.
std::vector<std::string> gNames;

std::vector<std::string> WriteFixture(const synthetic::Settings& st, const testkit::TempFolder& folder) {
  const std::vector<synthetic::Scan> scans = synthetic::MakeScans(st);
  std::vector<std::string> names;
  for (const std::string& path : synthetic::WriteScanFiles(scans, folder.path().string()))
    names.push_back(std::filesystem::path(path).filename().string());
  return names;
}

}  // namespace

// Arrays count from 1, and an interval only partly inside the limits is left out. For s = 1, 2 and
// c = 1, 3 the weight is 0.5, the area 2, the moment 3.5 and the mean s 1.75.
Peak PeakBetween(const float* s, const float* c, int n, double lo, double hi) {
  Peak p;
  double moment = 0;
  for (int i = 1; i < n; ++i) {
    if (s[i] < lo || s[i + 1] > hi) continue;
    const double w = 0.5 * (s[i + 1] - s[i]);
    p.area += w * (c[i] + c[i + 1]);
    moment += w * (s[i] * c[i] + s[i + 1] * c[i + 1]);
  }
  // Without area there is no mean; s stays 0 instead of dividing by zero.
  p.s = p.area > 0 ? moment / p.area : 0;
  return p;
}

std::vector<float> Loaded() {
  std::vector<float> all;
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p) {
      all.push_back(ppScanRadius[j][p]);
      all.push_back(ppScanSignal[j][p]);
    }
  return all;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  // Comparing sizes first keeps memcmp within both vectors. Unlike ==, it tells 0.0 from -0.0.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

void ContiRunTest::SetUpTestSuite() {
  InitModelParameters();
  gPlain = std::make_unique<testkit::TempFolder>();
  gNoisy = std::make_unique<testkit::TempFolder>();
  gNoisyModelShape = std::make_unique<testkit::TempFolder>();
  gNames = WriteFixture(synthetic::TwoSpeciesRunSettings(false), *gPlain);
  WriteFixture(synthetic::TwoSpeciesRunSettings(true), *gNoisy);
  WriteFixture(synthetic::TwoSpeciesRunSettings(true, true), *gNoisyModelShape);
}

void ContiRunTest::TearDownTestSuite() {
  gPlain.reset();
  gNoisy.reset();
  gNoisyModelShape.reset();
}

void ContiRunTest::SetUp() {
  DistribTest::SetUp();
  // Stops here if the suite's set-up did not write all the scans.
  ASSERT_EQ(gNames.size(), 36u);
  SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
  DistributionDisplay display;
  // The hooks capture this fixture object, so TearDown must remove them before it is destroyed.
  display.make = [this] { ++displayMakes; };
  display.release = [this] { ++displayReleases; };
  display.redraw = [this] { ++displayRedraws; };
  display.placeProgress = [this](const char*) { ++progressPlaced; };
  display.progress = [](double) {};
  SetDistributionDisplay(std::move(display));
  nLammThreads = 2;
  nThreads = 2;
  bMultiThreading = 1;
  bInfoWizardMessages = 0;
  bRegShowBoth = 0;
  bRegMaxEnt = 1;
  blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
  bFitAvailable = 0;
  bUserInterrupted = 0;
  szTempFolder = temp.str();
  // Emptied for each test, so LogCount finds only what this test wrote.
  ResetDebugLog();
  bDiagnosticsOutput = 1;
}

void ContiRunTest::TearDown() {
  bDiagnosticsOutput = 0;
  ResetDebugLog();
  SetDistributionDisplay({});
  SetContinuousModelMapping({});
  FreeLammArrays();
  bMovingHatAlgorithm = 1;
  bClaverieAlgorithm = 0;
  DistribTest::TearDown();
}

void ContiRunTest::LoadFixture(bool noise, bool modelShape) {
  // Without noise modelShape has no effect: the plain set is loaded either way.
  const testkit::TempFolder& folder = !noise ? *gPlain : modelShape ? *gNoisyModelShape : *gNoisy;
  // The folder is the first entry and the file names follow it.
  FileSelection selection{folder.path().string()};
  selection.insert(selection.end(), gNames.begin(), gNames.end());
  LoadAllData(selection);
  ASSERT_EQ(nScans, 36);
  Meniscus = 6.05f;
  Bottom = 7.25f;
  // Written to the vector as well as the globals, so that both agree when SetGrid unpacks the
  // vector.
  pFitParams[13] = Meniscus;
  pFitParams[14] = Bottom;
  pFitParams[15] = 0;  // baseline
  FitLeftLim = 6.08f;
  ApplyLeftFitLimit();
  FitRightLim = 7.20f;
  ApplyRightFitLimit();
  if (noise) blocalFitTimeIndepNoise = blocalFitRINoise = 1;
}

void ContiRunTest::SetGrid(float smin, float smax, int n, float P, float ff0) {
  pFitParams[1] = smin;
  pFitParams[5] = smax;
  pFitParams[9] = static_cast<float>(n);
  pFitParams[2] = P;
  pFitParams[11] = ff0;
  pFitParams[3] = 0.73f;
  pFitParams[4] = 0;          // hydration
  pFitParams[7] = 1.0f;       // density
  pFitParams[12] = 0.01002f;  // poise: water at 20 C
  pbFitParams[3] = pbFitParams[4] = 0;
  // Comes last, because the model reads the unpacked parameters and a slot filled later would not
  // reach them.
  CopyFitVectorToParams();
}

int ContiRunTest::LogCount(const std::string& text) const {
  std::ifstream in(DebugLogPath());
  std::stringstream all;
  all << in.rdbuf();
  const std::string log = all.str();
  int n = 0;
  // The search resumes one character further on, so overlapping matches count too. A log that
  // cannot be opened reads as empty and gives 0.
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

}  // namespace distribtest
