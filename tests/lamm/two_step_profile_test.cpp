// The two-step speed profile of a run with a low-speed phase before full speed: the start time of
// the step to full speed, and the profile written to "speedsteps.txt" beside the loaded scans.

#include "lamm/two_step_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "lamm/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "scandata/scan_set.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

ScanHeader Header(double rpm, double recordedTime, double secondsAfterW2tTime) {
  ScanHeader h;
  const double w = rpm * kPi / 30;
  h.fRpm = static_cast<float>(rpm);
  h.dRecordedTime = recordedTime;
  h.dW2t = w * w * (recordedTime - secondsAfterW2tTime);
  return h;
}

TEST(TwoStepProfile, StartOfTheFullSpeedStepAccountsForTheLowSpeedPhase) {
  // A scan whose recorded time is that of its omega^2 t: only the two accelerations count.
  const double R = 50000, L = 3000, a = 280;
  const ScanHeader onTime = Header(R, 3600, 0), late = Header(R, 1200, 600);
  EXPECT_NEAR(TwoStepProfileTimeOffset(3000, 280, &onTime), L / a - 2 * R * R * R / (3 * a * (R * R - L * L)),
              1e-3);
  // 600 s more on the clock than omega^2 t explains.
  EXPECT_NEAR(TwoStepProfileTimeOffset(3000, 280, &late),
              R * R * 600 / (R * R - L * L) + L / a - 2 * R * R * R / (3 * a * (R * R - L * L)), 0.02);
}

TEST(TwoStepProfile, TheProfileIsWrittenBesideTheScansAndTakesEffect) {
  testkit::ScriptedDialogHost host;
  testkit::TempFolder folder;
  std::vector<TestScan> scans = {LinearScan("a.RA1", 1200, 20, 6.0f, 0.05f, 0, 1),
                                 LinearScan("b.RA1", 1800, 20, 6.0f, 0.05f, 0, 1)};
  InstallScanSet(scans);
  std::snprintf(szLoadPath, sizeof szLoadPath, "%s", folder.str().c_str());
  bTimesFromW2t = 1;
  pScanHeaders[1] = Header(50000, 1200, 600);
  MakeTwoStepSpeedProfile(493.4f, 3000, &pScanHeaders[1], 280);
  ASSERT_NE(pRotorSpeedProfile, nullptr);
  EXPECT_EQ(std::string(pRotorSpeedProfile->szFileName), folder.file("speedsteps.txt"));
  EXPECT_EQ(testkit::ReadFile(folder.file("speedsteps.txt")),
            "0.000000\t3000.000000\t280.000000\n493.399994\t50000.000000\t280.000000\n");
  EXPECT_EQ(bVariableSpeed, 1);
  EXPECT_EQ(bTimesFromW2t, 0);  // the recorded times are the ones the profile explains
  EXPECT_EQ(nTmpFileNames, 2);
  delete pRotorSpeedProfile;
  pRotorSpeedProfile = nullptr;
  bVariableSpeed = 0;
  ResetScanDataGlobals();
}

TEST(TwoStepProfile, AFileThatCannotBeWrittenIsReported) {
  testkit::ScriptedDialogHost host;
  CRotorSpeedProfile profile;
  const float start[] = {0, 0, 100}, speed[] = {0, 3000, 40000}, accel[] = {0, 280, 280};
  profile.SetSteps(2, start, speed, accel);
  EXPECT_FALSE(profile.WriteFile("/nonexistent-folder/speedsteps.txt"));
  EXPECT_EQ(host.countContaining("Attention: could not open /nonexistent-folder/speedsteps.txt"), 1);
}

}  // namespace
