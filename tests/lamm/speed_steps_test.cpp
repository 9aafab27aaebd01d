// Rotor speed profiles of stepped runs: the speed-step file read, repaired and checked against the
// scans, the kind of speed history, the profile taken up at load, and the steps rebuilt from the
// scans themselves (against an independent integration of the rotor schedule and a real run).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "lamm/globals.h"
#include "lamm/speed_steps_at_load.h"
#include "lamm/two_step_profile.h"
#include "scandata/file_selection.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_header.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "speedprofile/equ_method.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

namespace fs = std::filesystem;
constexpr double kRadPerRpm = 3.14159265358979323846 / 30;

struct Scan {
  double rpm, time;
  int cell = 1;
  float wavelength = 280;
};

// Scans with the given speeds and times (their omega^2 t as at full speed from the start).
void InstallScans(const std::vector<Scan>& scans) {
  std::vector<TestScan> set;
  for (std::size_t k = 0; k < scans.size(); ++k)
    set.push_back(LinearScan("s" + std::to_string(k + 1) + ".RA1", scans[k].time, 5, 6.0f, 0.1f, 0.1f, 0));
  InstallScanSet(set);
  for (std::size_t k = 0; k < scans.size(); ++k) {
    ScanHeader& h = pScanHeaders[k + 1];
    h.fRpm = static_cast<float>(scans[k].rpm);
    h.nCell = scans[k].cell;
    h.fWavelength = scans[k].wavelength;
    h.dW2t = std::pow(scans[k].rpm * kRadPerRpm, 2) * scans[k].time;
  }
}

class SpeedSteps : public ::testing::Test {
 protected:
  void TearDown() override {
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    bVariableSpeed = bTimesFromW2t = 0;
    bMixedSpeedSeries = bRisingSpeedSteps = 0;
    ResetScanDataGlobals();
  }
  testkit::ScriptedDialogHost host;
  testkit::TempFolder folder;
};

TEST_F(SpeedSteps, TheStepFileIsReadRepairedOrRefused) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
    int steps;
    const char* message;  // fragment of the error box, or empty
  };
  const std::vector<Case> cases = {
      {"two steps, any white space", "0 10000 280\n  5000\t20000   280\n", true, 2, ""},
      {"one step: read but not valid", "0.000000\t15000.000000\t300.000000\n", false, 1, ""},
      {"a blank line after the last counts as a step of acceleration 0", "0 10000 280\n5000 20000 280\n\n",
       false, 0, "bad speedstep data in"},
      {"acceleration 0", "0 10000 0\n5000 20000 280\n", false, 0, "bad speedstep data in"},
      {"a broken line", "0 10000 280\n5000 x 280\n", false, 0, "bad speedstep data in"},
      {"empty file", "", false, 0, "bad speedstep data in"},
      {"CR LF line ends", "0 10000 280\r\n5000 20000 280\r\n", true, 2, ""},
      {"blanks instead of tabs", "0.000000 10000.000000 280.000000\n5000.000000 20000.000000 280.000000\n",
       true, 2, ""},
      {"no line end after the last line", "0\t10000\t280\n5000\t20000\t280", true, 2, ""},
      {"a speed that is not a number", "0 nan 280\n5000 20000 280\n", false, 0, "bad speedstep data in"},
      {"an infinite start", "0 10000 280\ninf 20000 280\n", false, 0, "bad speedstep data in"},
      {"an infinite acceleration", "0 10000 280\n5000 20000 -inf\n", false, 0, "bad speedstep data in"},
      {"a number beyond the float range", "0 10000 280\n5000 1e39 280\n", false, 0, "bad speedstep data in"},
      {"a line of 5000 characters", "0 10000 280\n" + std::string(5000, ' ') + "5000 20000 280\n", false, 0,
       "bad speedstep data in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.clear();
    const std::string path = folder.file("speedsteps.txt");
    testkit::WriteFile(path, c.text);
    CRotorSpeedProfile profile;
    EXPECT_EQ(profile.ReadFile(path.c_str()), c.valid);
    EXPECT_EQ(profile.bValid, c.valid);
    EXPECT_EQ(profile.nSteps, c.steps);
    EXPECT_EQ(std::string(profile.szFileName), path);
    if (*c.message)
      EXPECT_EQ(host.countContaining(c.message), 1);
    else
      EXPECT_TRUE(host.asked().empty());
  }
  host.clear();
  CRotorSpeedProfile missing;
  EXPECT_FALSE(missing.ReadFile(folder.file("none.txt").c_str()));
  EXPECT_EQ(host.countContaining("\n\aAttention: could not open " + folder.file("none.txt")), 1);
}

TEST_F(SpeedSteps, AnAccelerationThatRunsIntoTheNextStepIsRepairedAndWrittenAside) {
  // 15000 rpm at 300 rpm/s take 50 s: the step at 30 s moves to 50 s, and the later one as far as needed.
  const std::string path = folder.file("speedsteps.txt");
  testkit::WriteFile(path, "0 15000 300\n30 20000 300\n60 30000 100\n");
  CRotorSpeedProfile profile;
  EXPECT_TRUE(profile.ReadFile(path.c_str()));
  ASSERT_EQ(profile.nSteps, 3);
  EXPECT_FLOAT_EQ(profile.pStartTime[2], 50);
  EXPECT_FLOAT_EQ(profile.pStartTime[3], 50 + 5000.0f / 300);
  EXPECT_EQ(std::string(profile.szFileName), path + "_fixed");
  EXPECT_EQ(testkit::ReadFile(path + "_fixed"),
            "0.000000\t15000.000000\t300.000000\n50.000000\t20000.000000\t300.000000\n"
            "66.666664\t30000.000000\t100.000000\n");
  EXPECT_EQ(host.countContaining("ERROR: rotor speed profile " + path + " fixed in " + path + "_fixed"), 1);
  EXPECT_TRUE(profile.FixAccelerationOverlap(false));
}

TEST_F(SpeedSteps, ScansAreCheckedAgainstTheirStep) {
  // Steps: 10000 rpm from 0, 20000 rpm from 5000 s (its ramp ends at 5000 + 10000/280 s).
  const float start[] = {0, 0, 5000}, speed[] = {0, 10000, 20000}, accel[] = {0, 280, 280};
  struct Case {
    double time, rpm;
    bool ok;
    bool message;
  };
  const std::vector<Case> cases = {
      {4000, 10000, true, false},   {5000, 10000, true, false},   // at t_2 the scan still belongs to step 1
      {5020, 20000, false, true},                                 // during the ramp
      {6000, 19990.1, true, false}, {6000, 19990, false, false},  // 9.9 rpm off passes, 10 fails
      {6000, 10000, false, false},  {0, 3000, true, false},       // at the first start: not checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    host.clear();
    InstallScans({{c.rpm, c.time}});
    CRotorSpeedProfile profile;
    profile.SetSteps(2, start, speed, accel);
    EXPECT_EQ(profile.CheckScans(nScans, pScanHeaders), c.ok);
    EXPECT_EQ(
        host.countContaining("inconsistent file 1 (t = 5020.000000, om = 20000.000000) with speed step 2"),
        c.message ? 1 : 0);
  }
  // One step: only scans before the end of the first acceleration fail, whatever their speed.
  const float one[] = {0, 0}, oneSpeed[] = {0, 15000}, oneAccel[] = {0, 300};
  CRotorSpeedProfile single;
  single.SetSteps(1, one, oneSpeed, oneAccel);
  InstallScans({{15000, 50}});
  EXPECT_FALSE(single.CheckScans(nScans, pScanHeaders));
  InstallScans({{40000, 51}});
  EXPECT_TRUE(single.CheckScans(nScans, pScanHeaders));
  CRotorSpeedProfile empty;
  EXPECT_FALSE(empty.CheckScans(nScans, pScanHeaders));
}

TEST_F(SpeedSteps, TheSpeedHistoryIsClassified) {
  struct Case {
    const char* what;
    std::vector<Scan> scans;
    bool change, mixed, rising;
  };
  const std::vector<Case> cases = {
      {"one speed within 10 rpm", {{50000, 100}, {50005, 200}, {49995.5, 300}}, false, false, false},
      {"rising steps", {{10000, 100}, {10000, 200}, {20000, 300}, {30000, 400}}, true, false, true},
      {"two cells", {{10000, 100, 1}, {20000, 200, 2}}, true, true, true},
      {"a wavelength 11 nm away", {{10000, 100, 1, 280}, {20000, 200, 1, 291}}, true, true, true},
      {"slower again after 10 h", {{10000, 100}, {20000, 200}, {10000, 40000}}, true, true, false},
      {"slower again before 10 h", {{10000, 100}, {20000, 200}, {10000, 30000}}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallScans(c.scans);
    bool mixed = true, rising = true;
    EXPECT_EQ(HasRotorSpeedChange(nScans, pScanHeaders), c.change);
    EXPECT_EQ(ClassifyRotorSpeedHistory(nScans, pScanHeaders, &mixed, &rising), c.change);
    EXPECT_EQ(mixed, c.mixed);
    EXPECT_EQ(rising, c.rising);
  }
}

TEST_F(SpeedSteps, TheProfileOfALoadedSetFollowsItsScansAndFile) {
  const std::string steps = folder.file("speedsteps.txt");
  // A speed change without a step file: the headers say all there is, so no box at all, no
  // profile, and no variable speed even when an earlier set had it.
  pRotorSpeedProfile = new CRotorSpeedProfile;
  InstallScans({{3000, 1000}, {40000, 5000}});
  bVariableSpeed = 1;
  CheckSpeedStepsAtLoad(folder.str(), false);
  EXPECT_TRUE(host.asked().empty());
  EXPECT_EQ(bVariableSpeed, 0);
  EXPECT_EQ(pRotorSpeedProfile, nullptr);
  // The same with a step file that does not fit the scans: its message.
  testkit::WriteFile(steps, "0 3000 280\n90000 40000 280\n");
  CheckSpeedStepsAtLoad(folder.str(), false);
  EXPECT_EQ(host.countContaining("oops - speedsteps.txt rotor speed profile inconsistent with data"), 1);
  ASSERT_NE(pRotorSpeedProfile, nullptr);
  std::filesystem::remove(steps);

  // One speed, no file: no profile.
  host.clear();
  InstallScans({{50000, 1000}, {50005, 2000}, {49995, 3000}});
  CheckSpeedStepsAtLoad(folder.str(), false);
  EXPECT_EQ(pRotorSpeedProfile, nullptr);
  EXPECT_EQ(bVariableSpeed, 0);
  EXPECT_TRUE(host.asked().empty());

  // Scans of two cells (a sorted approach-to-equilibrium series) without a file: a warning only.
  auto* kept = new CRotorSpeedProfile;
  pRotorSpeedProfile = kept;
  InstallScans({{10000, 1000, 1}, {20000, 2000, 2}});
  CheckSpeedStepsAtLoad(folder.str(), false);
  EXPECT_EQ(
      host.countContaining(
          "detecting approach to equilibrium data without speedsteps file - please only sort, don't fit"),
      1);
  EXPECT_EQ(pRotorSpeedProfile, kept);
  EXPECT_EQ(bMixedSpeedSeries, 1);

  // A matching step file: variable speed with the recorded times.
  host.clear();
  testkit::WriteFile(steps, "0 10000 280\n5000 20000 280\n");
  InstallScans({{10000, 4000}, {20000, 6000}});
  bTimesFromW2t = 1;
  CheckSpeedStepsAtLoad(folder.str(), false);
  EXPECT_TRUE(host.asked().empty());
  ASSERT_NE(pRotorSpeedProfile, nullptr);
  EXPECT_EQ(pRotorSpeedProfile->nSteps, 2);
  EXPECT_EQ(bVariableSpeed, 1);
  EXPECT_EQ(bTimesFromW2t, 0);
  EXPECT_EQ(bRisingSpeedSteps, 1);
}

// omega^2 t of a rotor that ramps at a rpm/s from rest to rpm1, holds it, and from start2 ramps to
// rpm2: integrated numerically in fine steps (independent of the closed forms).
double ScheduleW2t(double t, double rpm1, double start2, double rpm2, double a) {
  const auto speed = [&](double x) {
    if (x < start2) return std::min(a * x, rpm1);
    return rpm2 > rpm1 ? std::min(rpm1 + a * (x - start2), rpm2) : std::max(rpm1 - a * (x - start2), rpm2);
  };
  const int n = 200000;
  const double h = t / n;
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    const double x0 = k * h, xm = x0 + h / 2, x1 = x0 + h;
    const auto w2 = [&](double x) { return std::pow(speed(x) * kRadPerRpm, 2); };
    sum += h / 6 * (w2(x0) + 4 * w2(xm) + w2(x1));
  }
  return sum;
}

TEST_F(SpeedSteps, StepsMadeFromTheScansReproduceTheRunSchedule) {
  // A run at 10000 rpm that went to 20000 rpm at 5000 s (both at 280 rpm/s), scans at 2000, 4000,
  // 6000 and 7000 s.
  const double trueStart = 5000;
  InstallScans({{10000, 2000}, {10000, 4000}, {20000, 6000}, {20000, 7000}});
  for (int i = 1; i <= nScans; ++i)
    pScanHeaders[i].dW2t =
        ScheduleW2t(pScanHeaders[i].dRecordedTime, 10000, trueStart, pScanHeaders[i].fRpm, 280);
  CopyToBuffer(szTmpParsFile, kPathChars, folder.file("~tmppars.RA1"));
  EXPECT_EQ(MakeSpeedStepsFromScans(), 1);
  ASSERT_NE(pRotorSpeedProfile, nullptr);
  ASSERT_EQ(pRotorSpeedProfile->nSteps, 2);
  EXPECT_EQ(pRotorSpeedProfile->pStartTime[1], 0);
  EXPECT_EQ(pRotorSpeedProfile->pSpeed[1], 10000);
  EXPECT_EQ(pRotorSpeedProfile->pSpeed[2], 20000);
  EXPECT_NEAR(pRotorSpeedProfile->pStartTime[2], trueStart, 0.5);
  const std::string text = testkit::ReadFile(folder.file("speedsteps.txt"));
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "0.000000\t10000.000000\t280.000000\n");
  EXPECT_EQ(std::string(pRotorSpeedProfile->szFileName), folder.file("speedsteps.txt"));

  // No speed change: nothing to build.
  InstallScans({{10000, 2000}, {10005, 4000}});
  bVariableSpeed = 1;
  EXPECT_EQ(MakeSpeedStepsFromScans(), 0);
  EXPECT_EQ(bVariableSpeed, 0);
}

TEST_F(SpeedSteps, TheStartOfTheFullSpeedStepOfALowSpeedPhase) {
  // A 50000 rpm scan whose time is that of its omega^2 t: 3000/280 - 2 50000^3 / (3 280 (50000^2 - 3000^2)).
  ScanHeader h;
  h.fRpm = 50000;
  h.dRecordedTime = 3600;
  h.dW2t = std::pow(50000 * kRadPerRpm, 2) * 3600;
  EXPECT_NEAR(TwoStepProfileTimeOffset(3000, 280, &h), -108.76, 0.01);
}

TEST_F(SpeedSteps, TheRealStepsOfAnEquilibriumRunAreFoundFromItsScans) {
  const std::string realData = testkit::RealDataDir();
  if (realData.empty()) GTEST_SKIP() << "real data not present";
  const fs::path data = fs::path(realData) / "abs-equilibrium-segb";
  if (!fs::exists(data / "00001.RA2")) GTEST_SKIP() << "real data not present";
  FileSelection selection{data.string() + "/"};
  for (int k = 1; k <= 44; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.RA2", k);
    selection.push_back(name);
  }
  bEquilibriumData = 1;
  LoadAllData(selection);
  bEquilibriumData = 0;
  ASSERT_EQ(nScans, 44);
  // The steps go beside a parameter file of our own, never into the data folder.
  CopyToBuffer(szTmpParsFile, kPathChars, folder.file("~tmppars.RA2"));
  EXPECT_EQ(MakeSpeedStepsFromScans(), 1);
  ASSERT_NE(pRotorSpeedProfile, nullptr);
  ASSERT_EQ(pRotorSpeedProfile->nSteps, 3);
  EXPECT_EQ(pRotorSpeedProfile->pSpeed[1], 10000);
  EXPECT_EQ(pRotorSpeedProfile->pSpeed[2], 14000);
  EXPECT_EQ(pRotorSpeedProfile->pSpeed[3], 20000);
  EXPECT_GT(pRotorSpeedProfile->pStartTime[2], 84667);
  EXPECT_LT(pRotorSpeedProfile->pStartTime[2], 88119);
  EXPECT_GT(pRotorSpeedProfile->pStartTime[3], 131226);
  EXPECT_LT(pRotorSpeedProfile->pStartTime[3], 134833);
  // The profile fits the scans it was made from.
  EXPECT_TRUE(pRotorSpeedProfile->CheckScans(nScans, pScanHeaders));
  EXPECT_FALSE(fs::exists(data / "speedsteps.txt"));

  // As the instrument's method it runs the same speeds; every step starts at most the two
  // minutes earlier that the rounding down of its two rows to whole minutes takes off.
  const std::string equ = folder.file("run.EQU");
  const std::size_t asked = host.asked().size();
  ASSERT_TRUE(pRotorSpeedProfile->WriteEquMethod(equ.c_str(), 120, 20, 3, 5, false));
  CRotorSpeedProfile method;
  ASSERT_TRUE(method.ReadEquMethod(equ.c_str()));
  EXPECT_EQ(host.asked().size(), asked);
  ASSERT_EQ(method.nSteps, 3);
  float lost = 0;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(method.pSpeed[i], pRotorSpeedProfile->pSpeed[i]) << i;
    const float earlier = pRotorSpeedProfile->pStartTime[i] - method.pStartTime[i];
    EXPECT_GE(earlier, lost) << i;
    EXPECT_LE(earlier, lost + 120) << i;
    lost = earlier;
  }
  EXPECT_FALSE(fs::exists(data / "run.EQU"));
}

}  // namespace
