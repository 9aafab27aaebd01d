// Undoing rotor stretch: the radii shift by -module (rpm / 1000)^2 cm, and keeping the field
// omega^2 r at the middle radius m gives the speed rpm sqrt(m / (m + shift)).  The speed steps are
// corrected in a copy; the loaded scans and profile stay.

#include "speedprofile/rotor_stretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scanfile_format.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"

namespace {

namespace fs = std::filesystem;

TEST(RotorStretch, ModuleOfTheTwoRotors) {
  const std::pair<float, double> cases[] = {{4, 8.62e-6}, {8, 9.59e-6}, {8.7f, 9.59e-6},
                                            {5, 0},       {0, 0},       {-8, 0}};
  for (const auto& [rotor, module] : cases) EXPECT_DOUBLE_EQ(RotorStretchModule(rotor), module) << rotor;
}

TEST(RotorStretch, SpeedStepsKeepTheFieldAtTheReferenceRadius) {
  testkit::TempFolder folder;
  const float t[] = {0, 0, 3600}, w[] = {0, 50000, 20000}, a[] = {0, 280, 280};
  CRotorSpeedProfile profile;
  profile.SetSteps(2, t, w, a);
  const double m = 6.5, b = 9.59e-6;
  ASSERT_TRUE(profile.CorrectRotorStretch(m, b, folder.file("steps.txt").c_str()));
  for (int i = 1; i <= 2; ++i) {
    // The field at the shifted reference radius equals the uncorrected field at m, to within the
    // rounding down to whole rpm (d(w^2 r)/dw = 2 w r).
    const double shifted = m - b * (w[i] / 1000.0) * (w[i] / 1000.0);
    const double fieldBefore = static_cast<double>(w[i]) * w[i] * m;
    const double fieldAfter = static_cast<double>(profile.pSpeed[i]) * profile.pSpeed[i] * shifted;
    EXPECT_LE(fieldAfter, fieldBefore);
    EXPECT_GT(fieldAfter, fieldBefore - 2.0 * w[i] * shifted * 1.0001);
    EXPECT_EQ(profile.pSpeed[i], std::floor(profile.pSpeed[i]));
  }
  EXPECT_NE(
      testkit::ReadFile(folder.file("steps.txt")).find("\t" + std::to_string(profile.pSpeed[1]).substr(0, 5)),
      std::string::npos);
  // Without stretch every speed stays at its floor.
  const float odd[] = {0, 45000.7f, 20000.2f};
  profile.SetSteps(2, t, odd, a);
  profile.CorrectRotorStretch(m, 0, folder.file("steps0.txt").c_str());
  EXPECT_EQ(profile.pSpeed[1], 45000);
  EXPECT_EQ(profile.pSpeed[2], 20000);
}

class UnstretchedScans : public ::testing::Test {
 protected:
  void SetUp() override { ResetScanDataGlobals(); }
  void TearDown() override {
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    ResetScanDataGlobals();
  }
  testkit::TempFolder folder_;
  testkit::ScriptedDialogHost dialogs_;
};

TEST_F(UnstretchedScans, CopiesAreShiftedNamedByTheirTimeAndTheLoadedDataStay) {
  InstallScanSet({LinearScan("00012.ip1", 3600, 101, 6.0f, 0.01f, 0, 1),
                  LinearScan("00013.ip1", 7200, 101, 6.0f, 0.01f, 0, 1)});
  for (int i = 1; i <= 2; ++i) {
    pScanHeaders[i].cType = 'P';
    pScanHeaders[i].fRpm = 50000;
    std::snprintf(pScanHeaders[i].szComment, sizeof pScanHeaders[i].szComment, "run 7");
  }
  const float t[] = {0, 0, 3000}, w[] = {0, 50000, 50000}, a[] = {0, 280, 280};
  pRotorSpeedProfile = new CRotorSpeedProfile;
  pRotorSpeedProfile->SetSteps(2, t, w, a);
  fs::create_directory(folder_.path() / "unstretch");
  const std::string destination = folder_.file("unstretch/newscandata");

  ASSERT_EQ(SaveUnstretchedScans(9.59e-6, destination, true), 0);
  // Rotor 8 at 50000 rpm: -9.59e-6 x 2500 = -0.023975 cm.
  const double shift = -0.023975, m = 6.5;
  const float rpm = static_cast<float>(std::floor(50000 * std::sqrt(m / (m + shift))));
  for (const char* name : {"3600.ip1", "7200.ip1"}) {
    SCOPED_TRACE(name);
    ScanHeader h;
    int n = 0;
    float *r = nullptr, *y = nullptr, *third = nullptr;
    ASSERT_TRUE(ReadScanFile(folder_.file(std::string("unstretch/") + name).c_str(), &h, &n, &r, &y, &third,
                             nullptr, 0));
    EXPECT_EQ(n, 101);
    EXPECT_NEAR(r[1], 6.0 + shift, 1e-4);
    EXPECT_NEAR(y[1], 6.0, 1e-4);  // the signal stays with its point
    EXPECT_EQ(h.fRpm, rpm);
    EXPECT_NE(std::string(h.szComment).find("run 7, shift -0.024"), std::string::npos);
    free_vector(r, 1, n);
    free_vector(y, 1, n);
    if (third) free_vector(third, 1, n);
  }
  // The speed steps, corrected, beside them; the loaded profile and scans unchanged.
  CRotorSpeedProfile written;
  ASSERT_TRUE(written.ReadFile(folder_.file("unstretch/speedsteps.txt").c_str()));
  EXPECT_EQ(written.pSpeed[1], rpm);
  EXPECT_EQ(pRotorSpeedProfile->pSpeed[1], 50000);
  EXPECT_FLOAT_EQ(ppScanRadius[1][1], 6.0f);
  EXPECT_EQ(pScanHeaders[1].fRpm, 50000);
  // The destination is the data folder now.
  EXPECT_EQ(std::string(szDataDir), SplitPath(destination).dir);
  EXPECT_EQ(std::string(szTmpParsFile), folder_.file("unstretch/~tmppars.ip1"));

  // Without keeping the field the speed stays and no speed steps are written.
  fs::remove(folder_.file("unstretch/speedsteps.txt"));
  ASSERT_EQ(SaveUnstretchedScans(9.59e-6, destination, false), 0);
  ScanHeader h;
  int n = 0;
  float *r = nullptr, *y = nullptr, *third = nullptr;
  ASSERT_TRUE(ReadScanFile(folder_.file("unstretch/3600.ip1").c_str(), &h, &n, &r, &y, &third, nullptr, 0));
  EXPECT_EQ(h.fRpm, 50000);
  free_vector(r, 1, n);
  free_vector(y, 1, n);
  if (third) free_vector(third, 1, n);
  EXPECT_FALSE(fs::exists(folder_.file("unstretch/speedsteps.txt")));
}

TEST_F(UnstretchedScans, LightScatteringDataAreRefused) {
  InstallScanSet({LinearScan("00012.ip1", 3600, 11, 6.0f, 0.01f, 0, 1)});
  bDLSData = 1;
  EXPECT_EQ(SaveUnstretchedScans(9.59e-6, folder_.file("x"), false), 1);
  EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::string>{"not implemented for DLS data"});
  EXPECT_FALSE(fs::exists(folder_.file("3600.ip1")));
  bDLSData = 0;
}

}  // namespace
