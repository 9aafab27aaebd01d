// The rotor model of a solution (acceleration phase, speed schedule, effective step speed, the
// back-diffusion test) and the radial grids of the solver object.

#include <gtest/gtest.h>

#include <cmath>

#include "lamm/lamm_ideal.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

using lammtest::Scans;

TEST(Rotor, AccelerationPhaseNeedsAtLeastTenSeconds) {
  struct Case {
    double accelTime;
    bool ramp;
  };
  for (Case c : {Case{9, false}, Case{10, true}}) {
    Scans scans({1000, 2000}, 50000, c.accelTime, 20, 6.0, 7.2);
    CLammIdeal L;
    lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0);
    L.SetupAcceleration();
    EXPECT_EQ(L.CLbAccelerating, c.ramp) << c.accelTime;
    EXPECT_EQ(L.CLxAccelDuration, c.ramp ? c.accelTime : 0.0);
    EXPECT_EQ(L.CLxPlateauRpm, 50000);
  }
}

TEST(Rotor, RampStepSpeedIsTheRmsOfItsEndSpeeds) {
  Scans scans({1000}, 50000, 250, 20, 6.0, 7.2);  // 200 rpm/s
  CLammIdeal L;
  lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0);
  L.SetupAcceleration();
  ASSERT_TRUE(L.CLbAccelerating);
  EXPECT_NEAR(L.StepOmega(0, 10), std::sqrt(0.5 * (0.0 + 2000.0 * 2000.0)), 1e-9);
  EXPECT_NEAR(L.StepOmega(100, 10), std::sqrt(0.5 * (20000.0 * 20000.0 + 22000.0 * 22000.0)), 1e-9);
  // Never above the plateau, and the plateau once the ramp is over.
  EXPECT_EQ(L.StepOmega(245, 10), 50000);
  EXPECT_EQ(L.StepOmega(300, 10), 50000);
  EXPECT_FALSE(L.CLbAccelerating);
}

TEST(Rotor, ScheduleRampsAndSpeeds) {
  CLammIdeal L;
  const float start[] = {0, 0, 1000, 1100}, speed[] = {0, 40000, 20000, 30000}, accel[] = {0, 200, 100, 300};
  L.LoadSpeedSchedule(3, start, speed, accel, 0);
  ASSERT_TRUE(L.CLbSpeedSchedule);
  EXPECT_FALSE(L.CLbCheckAcceleration);
  EXPECT_DOUBLE_EQ(L.CLpScheduleRampEnd[1], 200);
  EXPECT_DOUBLE_EQ(L.SpeedAt(100), 20000);
  EXPECT_DOUBLE_EQ(L.SpeedAt(500), 40000);
  // The decelerating second step would need 200 s but the third starts after 100 s.
  EXPECT_DOUBLE_EQ(L.CLpScheduleRampEnd[2], 1099);
  EXPECT_DOUBLE_EQ(L.SpeedAt(1050), 40000 - 50 * 100);
  EXPECT_GT(L.SpeedAt(1010), L.SpeedAt(1050));
  EXPECT_EQ(L.CLxPlateauRpm, 30000);
  // Each step's effective speed is the RMS of its end speeds, bounded by the step's speed.
  L.CLnSpeedStep = 1;
  EXPECT_NEAR(L.StepOmega(100, 10), std::sqrt(0.5 * (20000.0 * 20000.0 + 22000.0 * 22000.0)), 1e-9);
  EXPECT_NEAR(L.StepOmega(195, 10), std::sqrt(0.5 * (39000.0 * 39000.0 + 40000.0 * 40000.0)), 1e-9);
  EXPECT_EQ(L.StepOmega(201, 10), 40000);
  L.CLnSpeedStep = 2;  // decelerating: never below the step's speed
  EXPECT_GE(L.StepOmega(1090, 20), 20000);
  L.UpdateSpeedStep(1050);
  EXPECT_EQ(L.CLnSpeedStep, 2);
  EXPECT_TRUE(L.CLbAccelerating);
  L.UpdateSpeedStep(5000);
  EXPECT_EQ(L.CLnSpeedStep, 3);
  EXPECT_TRUE(L.CLbScheduleEnded);
}

TEST(Rotor, ProfileLoadsAsScheduleAndChecksScanSpeeds) {
  testkit::ScriptedDialogHost host;
  Scans scans({300, 600}, 40000, 0, 20, 6.0, 7.2);
  scans.headers[2].fRpm = 40101;  // 101 rpm off the schedule
  scans.headers[1].fRpm = 40100;  // 100 rpm off: passes
  CRotorSpeedProfile profile;
  const float start[] = {0, 0, 1000}, speed[] = {0, 40000, 30000}, accel[] = {0, 200, 200};
  ASSERT_TRUE(profile.SetSteps(2, start, speed, accel));
  profile.nScheduleMode = 1;
  CLammIdeal L;
  lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0);
  L.LoadRotorSpeedProfile(profile);
  EXPECT_EQ(host.countContaining("incompatible with schedule"), 1);
  EXPECT_EQ(host.countContaining("rotor speed scan #2 is 40101"), 1);
  EXPECT_EQ(scans.headers[2].fRpm, 40101);
  // Mode 2 overwrites the recorded speeds.
  profile.nScheduleMode = 2;
  L.LoadRotorSpeedProfile(profile);
  EXPECT_EQ(scans.headers[1].fRpm, 40000);
  EXPECT_EQ(scans.headers[2].fRpm, 40000);
  // Without loaded data the check is refused once and the schedule loaded all the same.
  CLammIdeal empty;
  empty.LoadRotorSpeedProfile(profile);
  EXPECT_EQ(host.countContaining("can't check rotor speeds - data not loaded"), 1);
  EXPECT_TRUE(empty.CLbSpeedSchedule);
}

TEST(Rotor, BackDiffusionNegligibleForSteepEquilibria) {
  Scans scans({1000}, 50000, 0, 20, 6.0, 7.2);
  CLammIdeal L;
  lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0);
  // 4 S, 6e-7 cm^2/s at 50000 rpm: sigma = s omega^2 / (2D) ~ 9 per cm^2; the fit range reaching
  // the bottom still sees the gradient.
  EXPECT_FALSE(L.BackDiffusionNegligible(4, 6e-7));
  L.CLxRightFitLimit = 7.0;  // 0.2 cm away from the bottom the equilibrium level is ~e^-26
  EXPECT_TRUE(L.BackDiffusionNegligible(4, 6e-7));
  EXPECT_TRUE(L.BackDiffusionNegligible(40, 1e-8));  // sigma far above 100
  EXPECT_FALSE(L.BackDiffusionNegligible(-4, 6e-7));
  L.CLbShutOffOption = false;
  EXPECT_FALSE(L.BackDiffusionNegligible(40, 1e-8));
}

TEST(Grid, MovingHatGridOfThreePoints) {
  CLammIdeal L;
  L.CLxMeniscus = 6.0;
  L.CLxBottom = 7.2;
  L.CLbMovingHat = true;
  L.CLbClaverie = false;
  L.CLxAutoSGridValue = 0;
  ASSERT_TRUE(L.SetGridSize(3));
  EXPECT_DOUBLE_EQ(L.CLpR[1], 6.0);
  EXPECT_NEAR(L.CLpR[2], 6.0 * std::pow(1.2, 0.25), 1e-14);
  EXPECT_DOUBLE_EQ(L.CLpR[3], 7.2);
}

TEST(Grid, AdaptedStaticGrid) {
  CLammIdeal L;
  L.CLxMeniscus = 6.0;
  L.CLxBottom = 7.2;
  L.CLbClaverie = true;
  L.CLbMovingHat = false;
  // 49 points: only reallocated.
  L.SetGridSize(49);
  EXPECT_EQ(L.AdaptStaticGrid(6.5f), 49);
  // A uniform zone of three steps needs fewer than 50 points: a uniform grid of 50 instead.
  L.SetGridSize(60);
  const double h = 1.2 / 59;
  EXPECT_EQ(L.AdaptStaticGrid(static_cast<float>(6.0 + 2.5 * h)), 50);
  EXPECT_FALSE(L.CLbAdaptedGridDone);
  for (int i = 2; i <= 50; ++i) EXPECT_NEAR(L.CLpR[i] - L.CLpR[i - 1], 1.2 / 49, 1e-12);
  // A wide uniform zone: uniform to beyond x, then growing steps to exactly the bottom.
  L.SetGridSize(500);
  const int n = L.AdaptStaticGrid(7.0f);
  EXPECT_TRUE(L.CLbAdaptedGridDone);
  EXPECT_LT(n, 500);
  EXPECT_EQ(L.CLpR[n], 7.2);
  const double h500 = 1.2 / 499;
  for (int i = 2; i <= n; ++i) {
    EXPECT_GT(L.CLpR[i], L.CLpR[i - 1]);
    if (L.CLpR[i] <= 7.0) {
      EXPECT_NEAR(L.CLpR[i] - L.CLpR[i - 1], h500, 1e-6);
    }
  }
  // Beyond x the spacing grows with sqrt((x/r)(r - m)/(x - m)): about 8 % at the bottom here.
  EXPECT_NEAR((L.CLpR[n - 1] - L.CLpR[n - 2]) / h500, std::sqrt((7.0 / 7.2) * (1.2 / 1.0)), 0.01);
}

TEST(Grid, RefinementTowardBottomEndsExactlyAtTheBottom) {
  CLammIdeal L;
  L.CLxMeniscus = 6.0;
  L.CLxBottom = 7.2;
  L.CLbClaverie = true;
  L.SetGridSize(400);
  const int n = L.AdaptStaticGrid(6.8f);
  ASSERT_TRUE(L.CLbAdaptedGridDone);
  for (double sigma : {3.0, 50.0}) {
    L.SetGridSize(400);
    L.AdaptStaticGrid(6.8f);
    ASSERT_EQ(L.CLnGrid, n);
    ASSERT_TRUE(L.RefineGridTowardBottom(sigma)) << sigma;
    EXPECT_EQ(L.CLpR[n], 7.2);
    for (int i = 2; i <= n; ++i) EXPECT_GT(L.CLpR[i], L.CLpR[i - 1]) << sigma << " at " << i;
    EXPECT_NEAR(L.GrowthResidual(L.CLxRefineGrowth), 0.0, 1e-5);
    EXPECT_NEAR(L.GrowthResidual(0), 7.2 - L.CLxRefineStart, 1e-15);
  }
}

TEST(Grid, FailedGrowthSearchLeavesTheUnrefinedGrid) {
  testkit::ScriptedDialogHost host;
  CLammIdeal L;
  L.CLxMeniscus = 6.0;
  L.CLxBottom = 7.2;
  L.CLbClaverie = true;
  L.SetGridSize(400);
  const int n = L.AdaptStaticGrid(6.8f);
  std::vector<double> before(L.CLpR, L.CLpR + n + 1);
  // The equilibrium gradient is so steep that the refinement would start beyond the last point:
  // no growth factor can reach the bottom.
  EXPECT_FALSE(L.RefineGridTowardBottom(1e9));
  for (int i = 1; i <= n; ++i) EXPECT_EQ(L.CLpR[i], before[i]) << i;
}

}  // namespace
