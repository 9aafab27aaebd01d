// The speed-step file written and read back byte for byte, the repair of overlapping ramps, steps
// the profile refuses to hold, names of any length, and the rotor-stretch correction of the steps
// against the closed form and its limit at the rotor axis.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "speedprofile/rotor_speed_profile.h"
#include "tests/lamm/step_list.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

namespace fs = std::filesystem;

class SpeedStepFile : public ::testing::Test {
 protected:
  testkit::ScriptedDialogHost host;
  testkit::TempFolder folder;
};

TEST_F(SpeedStepFile, WrittenStepsReadBackAsTheyWere) {
  const std::string path = folder.file("speedsteps.txt");
  CRotorSpeedProfile out;
  ASSERT_TRUE(StepList().add(0, 15000, 300).add(3600, 20000, 300).into(out));
  ASSERT_TRUE(out.WriteFile(path.c_str()));
  EXPECT_EQ(testkit::ReadFile(path),
            "0.000000\t15000.000000\t300.000000\n3600.000000\t20000.000000\t300.000000\n");

  CRotorSpeedProfile in;
  EXPECT_TRUE(in.ReadFile(path.c_str()));
  EXPECT_TRUE(in.bValid);
  EXPECT_EQ(in.nScheduleMode, 2);
  ASSERT_EQ(in.nSteps, 2);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(in.pStartTime[i], out.pStartTime[i]);
    EXPECT_EQ(in.pSpeed[i], out.pSpeed[i]);
    EXPECT_EQ(in.pAcceleration[i], out.pAcceleration[i]);
  }
  EXPECT_TRUE(host.asked().empty());
  EXPECT_EQ(in.GetFinalSpeed(), 20000);
  EXPECT_EQ(CRotorSpeedProfile().GetFinalSpeed(), 0);
}

TEST_F(SpeedStepFile, OverlappingRampsMoveEachLaterStepOnlyAsFarAsNeeded) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<float> starts;  // after the repair
    bool repaired;
  };
  const std::vector<Case> cases = {
      // 15000 rpm at 300 rpm/s take 50 s; then 5000 rpm more take 16.667 s: 50 + 16.667.
      {"two steps", "0 15000 300\n30 20000 300\n", {0, 50}, true},
      {"three steps", "0 15000 300\n30 20000 300\n60 26000 300\n", {0, 50, 50 + 5000.0f / 300}, true},
      {"a later step that already starts late enough stays",
       "0 15000 300\n30 20000 300\n100 26000 300\n",
       {0, 50, 100},
       true},
      // The last step ramps 40000 rpm at 1 rpm/s for 11 hours; nothing follows it.
      {"the last ramp is not examined", "0 10000 300\n100 50000 1\n", {0, 100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.clear();
    const std::string path = folder.file("speedsteps.txt");
    fs::remove(path + "_fixed");
    testkit::WriteFile(path, c.text);
    CRotorSpeedProfile p;
    EXPECT_TRUE(p.ReadFile(path.c_str()));
    ASSERT_EQ(p.nSteps, static_cast<int>(c.starts.size()));
    for (int i = 1; i <= p.nSteps; ++i) EXPECT_NEAR(p.pStartTime[i], c.starts[i - 1], 1e-3) << i;
    EXPECT_EQ(fs::exists(path + "_fixed"), c.repaired);
    EXPECT_EQ(std::string(p.szFileName), c.repaired ? path + "_fixed" : path);
    EXPECT_EQ(host.countContaining("ERROR: rotor speed profile " + path + " fixed in " + path + "_fixed"),
              c.repaired ? 1 : 0);
    if (!c.repaired) continue;
    // The repaired file holds the repaired steps and reads without a further repair.
    CRotorSpeedProfile again;
    host.clear();
    EXPECT_TRUE(again.ReadFile((path + "_fixed").c_str()));
    EXPECT_TRUE(host.asked().empty());
    ASSERT_EQ(again.nSteps, p.nSteps);
    for (int i = 1; i <= p.nSteps; ++i) EXPECT_NEAR(again.pStartTime[i], c.starts[i - 1], 1e-3) << i;
  }
}

TEST_F(SpeedStepFile, StepsThatCannotBeDividedByAreRefused) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float t, w, a;
  };
  const std::vector<Case> cases = {
      {"acceleration 0", 3600, 20000, 0},
      {"acceleration -0", 3600, 20000, -0.0f},
      {"acceleration not a number", 3600, 20000, nan},
      {"infinite acceleration", 3600, 20000, inf},
      {"speed not a number", 3600, nan, 300},
      {"infinite start", inf, 20000, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRotorSpeedProfile p;
    ASSERT_TRUE(StepList().add(0, 10000, 300).add(100, 12000, 300).into(p));
    EXPECT_FALSE(StepList().add(0, 15000, 300).add(c.t, c.w, c.a).into(p));
    EXPECT_FALSE(p.bValid);
    EXPECT_EQ(p.nSteps, 0);
    EXPECT_EQ(p.pAcceleration, nullptr);
    // Nothing downstream divides by the refused step.
    EXPECT_TRUE(p.FixAccelerationOverlap(false));
    CRotorSpeedProfile copy;
    copy.CopyFrom(p);
    EXPECT_EQ(copy.nSteps, 0);
  }
  // One good step is held but is not a valid profile; a negative acceleration is a magnitude.
  CRotorSpeedProfile one;
  EXPECT_FALSE(StepList().add(0, 15000, -300).into(one));
  EXPECT_EQ(one.nSteps, 1);
}

TEST_F(SpeedStepFile, NamesOfAnyLengthAreKeptWhole) {
  // A folder path of more than 300 characters, in components the file system accepts.
  fs::path deep = folder.path();
  for (int k = 0; k < 4; ++k) deep /= std::string(90, static_cast<char>('a' + k));
  fs::create_directories(deep);
  const std::string path = (deep / "speedsteps.txt").string();
  ASSERT_GT(path.size(), 360u);
  testkit::WriteFile(path, "0 15000 300\n30 20000 300\n");
  CRotorSpeedProfile p;
  EXPECT_TRUE(p.ReadFile(path.c_str()));
  EXPECT_EQ(std::string(p.szFileName), path + "_fixed");
  EXPECT_TRUE(fs::exists(path + "_fixed"));
  EXPECT_EQ(host.countContaining("ERROR: rotor speed profile " + path + " fixed in " + path + "_fixed"), 1);
  // Reload goes to the whole name, and a copy keeps it.
  EXPECT_TRUE(p.Reload());
  CRotorSpeedProfile copy;
  copy.CopyFrom(p);
  EXPECT_EQ(std::string(copy.szFileName), path + "_fixed");
  // A missing file of a long name is named whole.
  host.clear();
  const std::string missing = (deep / "none.txt").string();
  EXPECT_FALSE(p.ReadFile(missing.c_str()));
  EXPECT_EQ(host.countContaining("\n\aAttention: could not open " + missing), 1);
  EXPECT_EQ(p.szMessage, "\n\aAttention: could not open " + missing);
  // A short name fits again.
  EXPECT_TRUE(copy.WriteFile(folder.file("short.txt").c_str()));
  EXPECT_EQ(std::string(copy.szFileName), folder.file("short.txt"));
}

TEST_F(SpeedStepFile, AFileThatCannotBeWrittenIsReported) {
  CRotorSpeedProfile p;
  StepList().add(0, 15000, 300).add(3600, 20000, 300).into(p);
  const std::string path = folder.file("no such folder/speedsteps.txt");
  EXPECT_FALSE(p.WriteFile(path.c_str()));
  EXPECT_EQ(host.countContaining("\n\aAttention: could not open " + path), 1);
  EXPECT_EQ(std::string(p.szFileName), path);
}

TEST_F(SpeedStepFile, RotorStretchIsUndoneUpToTheRotorAxis) {
  // w' = floor(w sqrt(a / (a - b w^2 1e-6))), here a = 6.5 cm and b = 1e-5 cm/(1000 rpm)^2:
  // 50000 rpm: sqrt(6.5 / 6.475) = 1.0019286 -> 50096.43; 20000: sqrt(6.5 / 6.496) -> 20006.16;
  // 15000: sqrt(6.5 / 6.49775) -> 15002.60.
  struct Case {
    const char* what;
    double a, b;
    std::vector<float> speeds, expected;  // expected empty: refused
  };
  const std::vector<Case> cases = {
      {"stretch", 6.5, 1e-5, {50000, 20000, 15000}, {50096, 20006, 15002}},
      {"no stretch: floors only", 6.5, 0, {50000.9f, 20000.2f, 15000.5f}, {50000, 20000, 15000}},
      // 0.01 (50000 / 1000)^2 = 25 cm: the shift passes the axis.
      {"a shift beyond the reference radius", 6.5, 0.01, {50000, 20000, 15000}, {}},
      {"a reference radius at the axis", 0, 1e-5, {50000, 20000, 15000}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.clear();
    const std::string path = folder.file(std::string(c.what) + ".txt");
    CRotorSpeedProfile p;
    StepList s;
    for (std::size_t i = 0; i < c.speeds.size(); ++i) s.add(3600.0f * i, c.speeds[i], 300);
    ASSERT_TRUE(s.into(p));
    const bool refused = c.expected.empty();
    EXPECT_EQ(p.CorrectRotorStretch(c.a, c.b, path.c_str()), !refused);
    EXPECT_EQ(fs::exists(path), !refused);
    for (int i = 1; i <= p.nSteps; ++i)
      EXPECT_EQ(p.pSpeed[i], refused ? c.speeds[i - 1] : c.expected[i - 1]) << i;
    EXPECT_EQ(host.asked().size(), refused ? 1u : 0u);
    EXPECT_EQ(host.countContaining("speeds not corrected"), refused ? 1 : 0);
  }
}

}  // namespace
