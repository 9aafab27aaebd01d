// The instrument's equilibrium method file: written from speed steps byte for byte as the
// instrument reads it (rows composed here by hand from the rows' meaning), read back into steps,
// and converted to and from speed-step files without ever damaging a file when the input is bad.

#include "speedprofile/equ_method.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/file_reading.h"
#include "tests/lamm/step_list.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"
#include "tests/testkit/text.h"

namespace {

namespace fs = std::filesystem;

// One row of six lines as the instrument reads it ("NO" closes it).
std::string Row(const std::string& speed, const std::string& accel, const std::string& duration, int scans,
                int temperature = 20) {
  return speed + "\n" + accel + "\n" + duration + "\n" + std::to_string(temperature) + "\n" +
         std::to_string(scans) + "\nNO\n";
}

// The rows given, then filler rows up to 100; the last "NO" without a line end.
std::string Method(const std::vector<std::string>& rows, int temperature = 20) {
  std::string text;
  for (const std::string& r : rows) text += r;
  for (std::size_t k = rows.size(); k < 100; ++k) text += Row("0", "400", "0:00", 0, temperature);
  text.pop_back();
  return text;
}

// The rows of a method text, each as its six lines without line ends.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = testkit::SplitLines(text);
  for (std::size_t k = 0; k + 6 <= lines.size(); k += 6)
    rows.emplace_back(lines.begin() + static_cast<long>(k), lines.begin() + static_cast<long>(k) + 6);
  return rows;
}

const std::string kTwoStepText =
    "0.000000\t15000.000000\t300.000000\n3600.000000\t20000.000000\t300.000000\n";

class EquMethod : public ::testing::Test {
 protected:
  std::string Write(const StepList& steps, float cycle = 90, int temperature = 20, int nFinal = 2,
                    int nMax = 3, const std::string& name = "run.EQU") {
    CRotorSpeedProfile p;
    steps.into(p);
    written = p.WriteEquMethod(folder.file(name).c_str(), cycle, temperature, nFinal, nMax, false);
    return fs::exists(folder.file(name)) ? testkit::ReadFile(folder.file(name)) : std::string();
  }
  testkit::ScriptedDialogHost host;
  testkit::TempFolder folder;
  bool written = false;
};

TEST_F(EquMethod, TwoStepsBecomeFourRowsAndTheirSideTable) {
  // Scans take ceil(90 / 60) 1.3 min = 156 s.  Step 1: ramp 15000 1.5 / 300 = 75 s -> 0:01;
  // floor((3600 - 60) / 156) = 22 scans, at most 3; hold 3540 s = 0:59.  Step 2 (the last): ramp
  // 25 s -> 0:00 with the 2 final scans, then "hold".
  const std::string text = Write(StepList().add(0, 15000, 300).add(3600, 20000, 300));
  EXPECT_TRUE(written);
  const std::string expected = Method({Row("15000", "300", "0:01", 3), Row("15000", "300", "0:59", 0),
                                       Row("20000", "300", "0:00", 2), Row("20000", "300", "hold", 0)});
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.size(), 1915u);  // its SHA-256 is 5ba96d59...76767 (sha256sum of the same bytes)
  EXPECT_EQ(text.substr(text.size() - 3), "\nNO");
  EXPECT_EQ(
      testkit::ReadFile(folder.file("MethodRows.txt")),
      "15000\t300\t0:01\t20\t3\n15000\t300\t0:59\t20\t0\n20000\t300\t0:00\t20\t2\n20000\t300\thold\t20\t0\n");
  EXPECT_TRUE(host.asked().empty());
}

TEST_F(EquMethod, TheWrittenMethodReadsBackAsItsSteps) {
  const std::string equ = folder.file("run.EQU");
  Write(StepList().add(0, 15000, 300).add(3600, 20000, 300));
  CRotorSpeedProfile p;
  EXPECT_TRUE(p.ReadEquMethod(equ.c_str()));
  EXPECT_TRUE(host.asked().empty());  // rows 1 and 2 share their speed: no scan time is asked
  ASSERT_EQ(p.nSteps, 2);
  const float t[] = {0, 3600}, w[] = {15000, 20000};
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(p.pStartTime[i], t[i - 1]);
    EXPECT_EQ(p.pSpeed[i], w[i - 1]);
    EXPECT_EQ(p.pAcceleration[i], 300);
  }
  EXPECT_TRUE(ConvertEquToSpeedSteps(equ.c_str(), folder.file("speedsteps.txt").c_str()));
  EXPECT_EQ(testkit::ReadFile(folder.file("speedsteps.txt")), kTwoStepText);

  // Start times come back as sums of the rounded ramp and hold durations.  Steps (0, 10000, 200),
  // (5000, 20000, 250), (9000, 30000, 100): ramp 75 s -> 0:01, hold 4940 s -> 1:22 (4920 s), so
  // step 2 starts at 4980 s; ramp 60 s -> 0:01, hold 3940 s -> 1:05 (3900 s): step 3 at 8940 s.
  Write(StepList().add(0, 10000, 200).add(5000, 20000, 250).add(9000, 30000, 100), 90, 4, 1, 5);
  EXPECT_TRUE(p.ReadEquMethod(equ.c_str()));
  ASSERT_EQ(p.nSteps, 3);
  const float t3[] = {0, 4980, 8940}, w3[] = {10000, 20000, 30000}, a3[] = {200, 250, 100};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(p.pStartTime[i], t3[i - 1]) << i;
    EXPECT_EQ(p.pSpeed[i], w3[i - 1]) << i;
    EXPECT_EQ(p.pAcceleration[i], a3[i - 1]) << i;
  }
  // With the flag the method is converted back into "speedsteps.txt" beside it.
  fs::remove(folder.file("speedsteps.txt"));
  CRotorSpeedProfile two;
  StepList().add(0, 15000, 300).add(3600, 20000, 300).into(two);
  EXPECT_TRUE(two.WriteEquMethod(equ.c_str(), 90, 20, 2, 3, true));
  EXPECT_EQ(testkit::ReadFile(folder.file("speedsteps.txt")), kTwoStepText);
}

// The hours of a row are a whole number of the file: a step or ramp whose hours (and the hour a
// carried minute adds) would not fit is refused with a message and the previous file stays.
TEST_F(EquMethod, StepsTooLongForTheHourFieldAreRefused) {
  // 7e12 s as a float is 6999999774720 s; less the 60 s ramp row that is 1944444381 h 51 min.
  std::string text = Write(StepList().add(0, 15000, 300).add(7e12f, 20000, 300));
  EXPECT_TRUE(written);
  EXPECT_EQ(Rows(text)[1][2], "1944444381:51");
  const std::string kept = text;
  struct Case {
    const char* what;
    StepList steps;
  } cases[] = {{"a step of 1e13 s", StepList().add(0, 15000, 300).add(1e13f, 20000, 300)},
               {"a ramp of 2.25e13 s", StepList().add(0, 15000, 1e-9f).add(3600, 20000, 300)}};
  for (const Case& c : cases) {
    host.clear();
    text = Write(c.steps);
    EXPECT_FALSE(written) << c.what;
    EXPECT_EQ(text, kept) << c.what;
    EXPECT_EQ(
        host.countContaining("a speed step lasts too long for the method file " + folder.file("run.EQU")), 1)
        << c.what;
  }
}

TEST_F(EquMethod, RampsAndStepsAreCutIntoRowsAsTheInstrumentRunsThem) {
  struct Case {
    const char* what;
    StepList steps;
    std::vector<std::vector<std::string>> rows;  // speed, acceleration, duration, scans of the first rows
    std::size_t phaseRows;                       // rows before the fillers
  };
  const std::vector<Case> cases = {
      // 7200 rpm at 3 rpm/s: 3600 s of ramp; 7198 rpm: 3599 s.  A 3 h step leaves 2 h and 1:00:01.
      {"a ramp of exactly one hour",
       StepList().add(0, 7200, 3).add(10800, 8000, 300),
       {{"7200", "3", "1:00", "3"}, {"7200", "3", "2:00", "0"}},
       4},
      {"a ramp one second short of an hour",
       StepList().add(0, 7198, 3).add(10800, 8000, 300),
       {{"7198", "3", "0:59", "3"}, {"7198", "3", "2:01", "0"}},
       4},
      // The ramp row of 1.5 x 50 s lasts 1 min, longer than the 40 s step: no hold, no scans.
      {"a ramp longer than its step",
       StepList().add(0, 15000, 300).add(40, 20000, 300),
       {{"15000", "300", "0:01", "0"}, {"15000", "300", "0:00", "0"}, {"20000", "300", "0:00", "2"}},
       4},
      {"a single step is the last step",
       StepList().add(0, 15000, 300),
       {{"15000", "300", "0:01", "2"}, {"15000", "300", "hold", "0"}},
       2},
      {"steps of one speed at the end end the method at the first",
       StepList().add(0, 15000, 300).add(3600, 20000, 300).add(7200, 20000, 300).add(9000, 20000, 300),
       {{"15000", "300", "0:01", "3"},
        {"15000", "300", "0:59", "0"},
        {"20000", "300", "0:00", "2"},
        {"20000", "300", "hold", "0"}},
       4},
      // A step that keeps the speed lengthens the hold: 15000 rpm until 3600 s, not only until 1800 s.
      {"a step of the same speed inside the run",
       StepList().add(0, 15000, 300).add(1800, 15000, 300).add(3600, 20000, 300),
       {{"15000", "300", "0:01", "3"},
        {"15000", "300", "0:59", "0"},
        {"20000", "300", "0:00", "2"},
        {"20000", "300", "hold", "0"}},
       4},
      // Slowing down: the ramp is |15000 - 30000| 1.5 / 300 = 75 s.
      {"a step down",
       StepList().add(0, 30000, 500).add(7200, 15000, 300),
       {{"30000", "500", "0:01", "3"}, {"30000", "500", "1:59", "0"}, {"15000", "300", "0:01", "2"}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Write(c.steps);
    ASSERT_TRUE(written);
    const auto rows = Rows(text);
    ASSERT_EQ(rows.size(), 100u);
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      EXPECT_EQ(rows[k][0], c.rows[k][0]) << k;
      EXPECT_EQ(rows[k][1], c.rows[k][1]) << k;
      EXPECT_EQ(rows[k][2], c.rows[k][2]) << k;
      EXPECT_EQ(rows[k][4], c.rows[k][3]) << k;
    }
    EXPECT_EQ(rows[c.phaseRows - 1][2], "hold");
    EXPECT_EQ(rows[c.phaseRows][0], "0");  // the first filler
    for (const auto& r : rows) {
      EXPECT_EQ(r[2].find('-'), std::string::npos);
      EXPECT_EQ(r[4].find('-'), std::string::npos);
    }
  }
  // Trailing steps of one speed give the same bytes as the profile that ends at the first of them.
  EXPECT_EQ(
      Write(StepList().add(0, 15000, 300).add(3600, 20000, 300).add(7200, 20000, 300).add(9000, 20000, 300)),
      Write(StepList().add(0, 15000, 300).add(3600, 20000, 300)));
}

TEST_F(EquMethod, FortyNineStepsFillTheTableAndFiftyAreRefused) {
  StepList steps;
  for (int i = 0; i < 50; ++i) steps.add(3600.0f * i, 10000.0f + 500.0f * i, 300);
  StepList fortyNine = steps;
  for (auto* v : {&fortyNine.t, &fortyNine.w, &fortyNine.a}) v->pop_back();
  const auto rows = Rows(Write(fortyNine));
  ASSERT_TRUE(written);
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows[97][0], "34000");
  EXPECT_EQ(rows[97][2], "hold");
  EXPECT_EQ(rows[98][0], "0");
  EXPECT_EQ(rows[99][0], "0");
  const std::string side = testkit::ReadFile(folder.file("MethodRows.txt"));
  EXPECT_EQ(std::count(side.begin(), side.end(), '\n'), 98);

  host.clear();
  fs::remove(folder.file("run.EQU"));
  fs::remove(folder.file("MethodRows.txt"));
  EXPECT_EQ(Write(steps), "");
  EXPECT_FALSE(written);
  EXPECT_FALSE(fs::exists(folder.file("MethodRows.txt")));
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].caption, "CALCULATE MINIMUM TIME TO EQ");
  EXPECT_EQ(host.asked()[0].text, "too many speed steps");
}

TEST_F(EquMethod, AScanTimeIsAskedWhenTheFirstRowScansBeforeTheSpeedChanges) {
  // Row 1 ramps to 15000 rpm in 1 min and takes 3 scans, row 2 goes on to 20000 rpm at once.
  const std::string equ = folder.file("scans.EQU");
  testkit::WriteFile(equ, Method({Row("15000", "300", "0:01", 3), Row("20000", "300", "0:00", 0),
                                  Row("20000", "300", "hold", 0)}));
  std::vector<float> secondStart;
  for (const char* cycle : {"0", "120"}) {
    host.clear();
    host.answerPrompt(std::string(cycle));
    CRotorSpeedProfile p;
    EXPECT_TRUE(p.ReadEquMethod(equ.c_str()));
    ASSERT_EQ(host.asked().size(), 1u);
    EXPECT_EQ(host.asked()[0].caption, "CREATE SPEEDSTEPS from EQU");
    EXPECT_EQ(host.asked()[0].prompt.prompt, "scan cycle time (sec)");
    ASSERT_EQ(p.nSteps, 2);
    secondStart.push_back(p.pStartTime[2]);
  }
  EXPECT_EQ(secondStart[0], 60);
  EXPECT_EQ(secondStart[1] - secondStart[0], 360);  // 3 scans of 120 s

  // Cancel: no steps, and the step file that was there stays as it was.
  const std::string steps = folder.file("speedsteps.txt");
  testkit::WriteFile(steps, "kept\n");
  host.clear();
  host.answerPrompt(std::nullopt);
  EXPECT_FALSE(ConvertEquToSpeedSteps(equ.c_str(), steps.c_str()));
  EXPECT_EQ(testkit::ReadFile(steps), "kept\n");
  EXPECT_TRUE(host.allAnswersUsed());
}

TEST_F(EquMethod, BadMethodFilesWriteNothing) {
  const std::string twoSteps = Method({Row("15000", "300", "0:01", 3), Row("15000", "300", "0:59", 0),
                                       Row("20000", "300", "0:00", 2), Row("20000", "300", "hold", 0)});
  std::string crlf;
  for (char ch : twoSteps) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  struct Case {
    const char* what;
    std::string text;  // empty name below: no file at all
    bool read;
  };
  const std::vector<Case> cases = {
      {"no file", "", false},
      {"an empty file", "", false},
      {"CR LF line ends", crlf, true},
      {"a long last line is ignored", twoSteps.substr(0, 92) + std::string(100000, 'N'), true},
      {"a speed of 100000 digits", Method({Row(std::string(100000, '9'), "300", "hold", 0)}), false},
      {"a speed that is not finite", Method({Row("inf", "300", "0:01", 0), Row("20000", "300", "hold", 0)}),
       false},
      {"an acceleration that is not a number", Method({Row("15000", "nan", "hold", 0)}), false},
      {"an acceleration of 0", Method({Row("15000", "0", "hold", 0)}), false},
      {"a duration beyond any range",
       Method({Row("15000", "300", "1e308:00", 0), Row("20000", "300", "hold", 0)}), false},
      {"text that is not a method", "hello\n", false},
  };
  const std::string steps = folder.file("speedsteps.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.clear();
    testkit::WriteFile(steps, "kept\n");
    const std::string equ = folder.file(std::string("bad ") + c.what + ".EQU");
    if (std::string(c.what) != "no file") testkit::WriteFile(equ, c.text);
    EXPECT_EQ(ConvertEquToSpeedSteps(equ.c_str(), steps.c_str()), c.read);
    EXPECT_EQ(testkit::ReadFile(steps), c.read ? kTwoStepText : "kept\n");
    EXPECT_TRUE(host.asked().empty());
  }
}

// A folder given as the method file, or a method whose read fails part way, is an unreadable
// method: nothing converted, nothing written, and no exception past the conversion.
TEST_F(EquMethod, FoldersAndFailedReadsAreUnreadableMethods) {
  const std::string steps = folder.file("speedsteps.txt");
  testkit::WriteFile(steps, "kept\n");
  const std::string dir = folder.file("method.EQU");
  fs::create_directory(dir);
  EXPECT_FALSE(ConvertEquToSpeedSteps(dir.c_str(), steps.c_str()));
  CRotorSpeedProfile p;
  EXPECT_FALSE(p.ReadEquMethod(dir.c_str()));
  const std::string equ = folder.file("run.EQU");
  testkit::WriteFile(equ, Method({Row("15000", "300", "0:01", 0), Row("20000", "300", "hold", 0)}));
  {
    platform::ScopedReadFault fault(30);
    EXPECT_FALSE(ConvertEquToSpeedSteps(equ.c_str(), steps.c_str()));
  }
  EXPECT_EQ(testkit::ReadFile(steps), "kept\n");
  EXPECT_TRUE(host.asked().empty());
  EXPECT_TRUE(ConvertEquToSpeedSteps(equ.c_str(), steps.c_str()));  // the same file, read whole
}

TEST_F(EquMethod, SpeedStepFilesBecomeMethodsOnlyWhenTheyRead) {
  const std::string steps = folder.file("steps.txt"), equ = folder.file("steps.EQU");
  testkit::WriteFile(equ, "kept");
  // Unreadable: nothing written.
  EXPECT_FALSE(WriteEquFromSpeedSteps(steps.c_str(), equ.c_str(), 90, 20, 2, 3));
  EXPECT_EQ(testkit::ReadFile(equ), "kept");
  EXPECT_FALSE(fs::exists(folder.file("MethodRows.txt")));
  EXPECT_EQ(host.countContaining("\n\aAttention: could not open " + steps), 1);
  // Two steps: the method of the fixture; one step: a single last step.
  testkit::WriteFile(steps, kTwoStepText);
  EXPECT_TRUE(WriteEquFromSpeedSteps(steps.c_str(), equ.c_str(), 90, 20, 2, 3));
  EXPECT_EQ(testkit::ReadFile(equ), Method({Row("15000", "300", "0:01", 3), Row("15000", "300", "0:59", 0),
                                            Row("20000", "300", "0:00", 2), Row("20000", "300", "hold", 0)}));
  EXPECT_FALSE(fs::exists(folder.file("speedsteps.txt")));  // no conversion back
  testkit::WriteFile(steps, "0 15000 300\n");
  EXPECT_TRUE(WriteEquFromSpeedSteps(steps.c_str(), equ.c_str(), 90, 4, 0, 3));
  EXPECT_EQ(testkit::ReadFile(equ),
            Method({Row("15000", "300", "0:01", 0, 4), Row("15000", "300", "hold", 0, 4)}, 4));
  // A folder that is not there: reported, nothing written.
  host.clear();
  const std::string nowhere = folder.file("no folder/steps.EQU");
  EXPECT_FALSE(WriteEquFromSpeedSteps(steps.c_str(), nowhere.c_str(), 90, 20, 2, 3));
  EXPECT_EQ(host.countContaining("\n\aAttention: could not open " + nowhere), 1);
}

}  // namespace
