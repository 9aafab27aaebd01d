// The Fenk parameters: their file with its two side files, and the time-to-equilibrium dialog run
// through the scripted host.  Derived quantities are checked against the physics recomputed here
// (Svedberg relation, Stokes friction of the compact sphere).

#include "equilibrium/fenk_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "equilibrium/globals.h"
#include "equilibrium/time_to_eq_dialog.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/testkit/core.h"

namespace {

// Most tests load built-in parameters through the real reader, change one thing, and then look at
// the program's globals, a saved text snapshot or the files on disk. The parameters live in
// globals, so the fixture resets them before and after each test, and helpers reset them again
// between the cases of a table. The dialog tests script the answers first and then run the dialog,
// which reads its fields from the same globals and writes them back on OK. Messages are checked
// through the list the scripted host keeps. The volume test needs none of this and calls plain
// functions.
constexpr double kR = 8.314462618e7;  // erg / (mol K)
constexpr double kNA = 6.02214076e23;
constexpr double kPi = 3.14159265358979323846;

// The built-in Fenk parameters in the order of the file.
const std::vector<double> kDefaults = {
    15000, 0, 280,  280,   900, 30000, 7.2, 6.75, 7.15, 6.77,   1, 0,   20, 0.001, 5, 1.5, 0, 0, 1, 1, 1,
    0,     0, 4.31, 65000, 1.4, 1,     0,   0,    6.5,  130000, 0, 1.4, 1,  0,     0, 0,   1, 1, 0, 0};

// The same, as the file holds them (sha256sum: 4e2ecaab...4a12a35e, 393 bytes).
const char* const kDefaultText =
    "15000.000000\n0.000000\n280.000000\n280.000000\n900.000000\n30000.000000\n7.200000\n6.750000\n"
    "7.150000\n6.770000\n1.000000\n0.000000\n20.000000\n0.001000\n5.000000\n1.500000\n0.000000\n"
    "0.000000\n1.000000\n1.000000\n1.000000\n0.000000\n0.000000\n4.310000\n65000.000000\n1.400000\n"
    "1.000000\n0.000000\n0.000000\n6.500000\n130000.000000\n0.000000\n1.400000\n1.000000\n0.000000\n"
    "0.000000\n0.000000\n1.000000\n1.000000\n0.000000\n0.000000\n";

namespace fs = std::filesystem;

class FenkParams : public ::testing::Test {
 protected:
  void SetUp() override {
    // These globals are registered before the assignments below overwrite them; registered later,
    // the values kept would be those of the test.
    keep.keep(szTempFolder, szFenkParamsFile, szFenkResultPath, fBufferDensity, RELVISCOSITY, VBAR, VBARRHO,
              nScans, bJustRunFile, bLoadNewHistory, xHistoryDuration);
    // The trailing slash is needed because paths are built by appending to this string, as in the
    // expected result paths of the dialog tests.
    szTempFolder = folder.str() + "temp/";
    fs::create_directories(szTempFolder);
    szFenkParamsFile = folder.file("ravlensimappeqparams.ini");
    fBufferDensity = 0.998234f;
    RELVISCOSITY = 1;
    VBAR = 0.73f;
    // VBARRHO is held as a separate global, so it has to follow VBAR and the density: 0.73 *
    // 0.998234 = 0.7287.
    VBARRHO = VBAR * fBufferDensity;
    nScans = 0;
    BuiltIn();
  }
  void TearDown() override {
    // Parameters such as xMeniscus or xD1 are not in the keep list above; reading the defaults
    // again is what stops them from leaking into the next test.
    BuiltIn();
    delete pHistoryProfile;
    // The pointer is a global that outlives the test, so it must not be left pointing at the
    // deleted profile.
    pHistoryProfile = nullptr;
  }
  // Back to the built-in values (the reader is checked below on its own cases).
  void BuiltIn() {
    testkit::WriteNumberLines(folder.file("builtin.ini"), kDefaults);
    // A failed ASSERT leaves only this helper, not the test that called it: the lines below are
    // then skipped and the caller goes on.
    ASSERT_TRUE(ReadSimAppEqParams(folder.file("builtin.ini")));
    // free_vector takes the bounds of the allocation, so the array must have been made with
    // vector(1, nSpeedParams), counted from 1.
    if (pSpeedParams) free_vector(pSpeedParams, 1, nSpeedParams);
    pSpeedParams = nullptr;
    xHistoryDuration = 0;
    bJustRunFile = bLoadNewHistory = 0;
  }
  // Turns the current parameters into the text of the file, so that comparing two snapshots shows
  // a change in any saved value down to the six decimals written. EXPECT is used because ASSERT
  // cannot leave a function that returns a value.
  std::string Saved() {
    const std::string path = folder.file("snapshot.ini");
    EXPECT_TRUE(SaveSimAppEqParams(path));
    return testkit::ReadFile(path);
  }

  testkit::TempFolder folder;
  testkit::GlobalsRestorer keep;
  testkit::ScriptedDialogHost host;
};

TEST_F(FenkParams, TheDefaultsAreSavedAsFortyOneLinesWithoutSideFilesUnlessAHistoryIsContinued) {
  const std::string path = folder.file("p.ini");
  // The global owns this profile; TearDown deletes it.
  pHistoryProfile = new CRotorSpeedProfile;
  // The arrays count from 1 and entry 0 is a filler: step 1 starts at 0 s with 20000 rpm, step 2
  // at 3600 s with 15000 rpm.
  const float t[] = {0, 0, 3600}, w[] = {0, 20000, 15000}, a[] = {0, 280, 280};
  ASSERT_TRUE(pHistoryProfile->SetSteps(2, t, w, a));
  ASSERT_TRUE(SaveSimAppEqParams(path));
  const std::string text = testkit::ReadFile(path);
  EXPECT_EQ(text, kDefaultText);
  EXPECT_EQ(text.size(), 393u);
  // A profile is present here but the continue flag is 0 in the defaults, so it is the flag and
  // not the profile that decides about the side files.
  EXPECT_FALSE(fs::exists(folder.file("p_iniduration.ini")));
  EXPECT_FALSE(fs::exists(folder.file("p_speedsteps.ini")));

  bContinueHistory = 1;
  xHistoryDuration = 5400;
  ASSERT_TRUE(SaveSimAppEqParams(path));
  EXPECT_EQ(testkit::ReadFile(folder.file("p_iniduration.ini")), "5400.000000\n");
  EXPECT_EQ(testkit::ReadFile(folder.file("p_speedsteps.ini")),
            "0.000000\t20000.000000\t280.000000\n3600.000000\t15000.000000\t280.000000\n");
  EXPECT_TRUE(host.asked().empty());

  // The history comes back from the side files.
  xHistoryDuration = 0;
  // Duration and steps are emptied first, so the values found after the read can come only from
  // the files. The main file was saved with the continue flag set, which makes the reader look for
  // them.
  pHistoryProfile->Clear();
  ASSERT_TRUE(ReadSimAppEqParams(path));
  EXPECT_EQ(xHistoryDuration, 5400);
  ASSERT_EQ(pHistoryProfile->nSteps, 2);
  EXPECT_EQ(pHistoryProfile->pStartTime[2], 3600);
  EXPECT_EQ(pHistoryProfile->pSpeed[1], 20000);
  EXPECT_TRUE(host.asked().empty());
}

TEST_F(FenkParams, TheReaderTakesWholeFilesOfAtLeastFortyOneNumbers) {
  struct Case {
    const char* what;
    std::size_t lines;
    std::size_t entry;
    double value;
    bool read;
  };
  const Case cases[] = {
      {"40 lines", 40, 0, 22000, false},    {"42 lines", 42, 0, 22000, true},
      {"a flag at 0.5", 41, 19, 0.5, true}, {"a flag at 0", 41, 38, 0, true},
      {"a flag at -1", 41, 20, -1, true},   {"7.9 parameters", 41, 14, 7.9, true},
      {"9.99 repeats", 41, 18, 9.99, true},
  };
  for (const Case& c : cases) {
    BuiltIn();
    std::vector<double> values = kDefaults;
    values[c.entry] = c.value;
    // Cuts the list to 40 numbers or pads it to 42 with a 3. The value is set before this, while
    // the list still has its 41 entries.
    values.resize(c.lines, 3.0);
    testkit::WriteNumberLines(folder.file("case.ini"), values);
    EXPECT_EQ(ReadSimAppEqParams(folder.file("case.ini")), c.read) << c.what;
  }
  // After each case, what it read.
  auto readCase = [&](std::size_t entry, double value) {
    BuiltIn();
    std::vector<double> values = kDefaults;
    values[entry] = value;
    testkit::WriteNumberLines(folder.file("case.ini"), values);
    EXPECT_TRUE(ReadSimAppEqParams(folder.file("case.ini")));
  };
  BuiltIn();
  std::vector<double> shortFile = kDefaults;
  // The changed first number makes a partial read visible: had the reader taken values before
  // counting the lines, the snapshot would begin with 22000.
  shortFile[0] = 22000;
  shortFile.pop_back();
  testkit::WriteNumberLines(folder.file("short.ini"), shortFile);
  EXPECT_FALSE(ReadSimAppEqParams(folder.file("short.ini")));
  EXPECT_EQ(Saved(), kDefaultText);  // nothing changed
  readCase(19, 0.5);
  // A flag is set by any value above 0. Together with the cases below, this rules out truncation,
  // which would turn 0.5 into 0, and a plain test for nonzero, which would accept -1.
  EXPECT_EQ(bSaveScans, 1);
  readCase(38, 0);
  EXPECT_EQ(bExponentialLaw, 0);
  readCase(20, -1);
  EXPECT_EQ(bSaveEqu, 0);
  readCase(14, 7.9);
  // Counts are truncated, not rounded: 7.9 gives 7, and 9.99 repeats give 9.
  EXPECT_EQ(nSpeedParams, 7);
  readCase(18, 9.99);
  EXPECT_EQ(nRepeats, 9);
  readCase(34, 2.5);
  // The file holds diffusion coefficients in units of 1e-7, so 2.5 becomes 2.5e-7.
  EXPECT_FLOAT_EQ(xD1, 2.5e-7f);
  EXPECT_TRUE(host.asked().empty());

  // Line 35 as the file holds it.
  BuiltIn();
  std::string text = kDefaultText;
  const std::string line35 = "0.000000\n0.000000\n0.000000\n1.000000\n1.000000\n0.000000\n0.000000\n";
  text.replace(text.size() - line35.size(), 9, "2.500000\n");
  testkit::WriteFile(folder.file("d.ini"), text);
  ASSERT_TRUE(ReadSimAppEqParams(folder.file("d.ini")));
  EXPECT_FLOAT_EQ(xD1, 2.5e-7f);

  // A new number of speed-law parameters discards the old parameters; the same number keeps them.
  BuiltIn();
  // Only the pointer is examined afterwards, so the elements need no values.
  pSpeedParams = vector(1, nSpeedParams);
  testkit::WriteNumberLines(folder.file("same.ini"), kDefaults);
  ASSERT_TRUE(ReadSimAppEqParams(folder.file("same.ini")));
  EXPECT_NE(pSpeedParams, nullptr);
  readCase(14, 7);
  EXPECT_EQ(pSpeedParams, nullptr);
}

TEST_F(FenkParams, AMissingOrCorruptHistoryIsReportedAfterTheMainValuesWereTaken) {
  std::vector<double> values = kDefaults;
  values[0] = 22000;
  values[39] = 1;  // continue the history
  const std::string path = folder.file("h.ini");
  testkit::WriteNumberLines(path, values);
  const std::string duration = folder.file("h_iniduration.ini");
  const std::string steps = folder.file("h_speedsteps.ini");

  EXPECT_FALSE(ReadSimAppEqParams(path));
  // Unlike a short main file, a bad side file makes the reader return false after the main numbers
  // were stored, so false does not mean that nothing changed.
  EXPECT_EQ(xFinalRpm, 22000);
  // The steps file is missing too, but a single message appears: the reader stops at the duration
  // file.
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].text, "error - auxillary duration parameter file " + duration +
                                      " is missing - please enter new in parameter box ");

  host.clearAsked();
  // The file now exists but holds no number, which is reported as corrupt instead of missing.
  testkit::WriteFile(duration, "\n");
  EXPECT_FALSE(ReadSimAppEqParams(path));
  EXPECT_EQ(host.countContaining("error - auxillary duration parameter file " + duration +
                                 " is corrupt - please enter new in parameter box "),
            1);

  struct Case {
    const char* what;
    const char* content;  // null: no file
  };
  // For the steps file a missing file gets the same "corrupt" message as bad content, in contrast
  // to the duration file. An acceleration of 0 in one step is enough to refuse the whole history.
  const Case bad[] = {
      {"missing", nullptr}, {"acceleration 0", "0 15000 0\n3600 20000 280\n"}, {"one word", "x\n"}};
  testkit::WriteFile(duration, "5400\n");
  for (const Case& c : bad) {
    host.clearAsked();
    // Removes the file of the previous case, so that the case without content really runs with
    // none.
    fs::remove(steps);
    if (c.content) testkit::WriteFile(steps, c.content);
    EXPECT_FALSE(ReadSimAppEqParams(path)) << c.what;
    EXPECT_EQ(host.countContaining("error - auxillary speedsteps parameter file " + steps +
                                   " is corrupt - please enter new in parameter box "),
              1)
        << c.what;
    // The duration is read before the steps and stays in place when they are refused.
    EXPECT_EQ(xHistoryDuration, 5400);
  }
  host.clearAsked();
  testkit::WriteFile(steps, "0 15000 280\n3600 20000 280\n");
  EXPECT_TRUE(ReadSimAppEqParams(path));
  EXPECT_TRUE(host.asked().empty());
  EXPECT_EQ(pHistoryProfile->nSteps, 2);
}

TEST(FenkVolume, ALoadingVolumeGivesTheMeniscusOfTheSectorItFills) {
  // 12 mm double-sector centrepiece, bottom 7.2 cm.
  EXPECT_NEAR(MeniscusFromVolume(100, 7.2), 6.916, 5e-4);
  // Worked in mm: 400 / 0.2499 = 1600.6, 72^2 - 1600.6 = 3583.4, and its root is 59.86 mm, or
  // 5.986 cm.
  EXPECT_NEAR(MeniscusFromVolume(400, 7.2), 5.986, 5e-4);
  // The volume between two radii grows with the difference of their squares.
  const double m1 = MeniscusFromVolume(100, 7.2), m2 = MeniscusFromVolume(300, 7.2);
  // The factor between volume and area cancels in this ratio, so 300 against 100 must give 3
  // whatever the sector's size.
  EXPECT_NEAR((7.2 * 7.2 - m2 * m2) / (7.2 * 7.2 - m1 * m1), 3.0, 1e-9);
  // 1000 / 0.2499 is about 4002, below 72^2 = 5184, so a positive radius remains.
  EXPECT_TRUE(VolumeFitsCell(1000, 7.2));
  EXPECT_FALSE(VolumeFitsCell(2000, 7.2));  // 2000 / 0.2499 > 72^2
}

// ----- The dialog ---------------------------------------------------------------------------

class FenkDialog : public FenkParams {
 protected:
  // Runs the dialog once with these typed values and OK (or the given button).
  bool Run(std::map<int, std::string> typed, int button = platform::IDOK) {
    // The keys are control numbers. Fields not typed keep what the dialog shows, so a value passes
    // through its displayed text and can lose decimals between runs.
    host.answerParam(std::move(typed), button);
    return RunSimAppEqParamsDialog(buffer);
  }
  SimAppEqTransferBuffer buffer{};
};

TEST_F(FenkDialog, AVolumeIsTakenAsTheMeniscusItFillsAndTheCriterionStartsBeyondIt) {
  testkit::BuildModeScope mode(BuildMode::Fenk);
  ASSERT_TRUE(Run({{628, "7.2"}, {627, "100"}}));
  EXPECT_NEAR(xMeniscus, 6.916, 5e-4);
  // The left limit follows the meniscus computed from the volume, 0.02 cm further out, not the
  // number typed.
  EXPECT_NEAR(xLeftLimit, xMeniscus + 0.02, 1e-6);
  ASSERT_TRUE(Run({{627, "400"}}));
  EXPECT_NEAR(xMeniscus, 5.986, 5e-4);
  ASSERT_TRUE(Run({{627, "6.8"}}));  // below the bottom: a meniscus
  EXPECT_FLOAT_EQ(xMeniscus, 6.8f);
  EXPECT_EQ(host.asked()[0].text, "942");
  EXPECT_EQ(host.asked()[0].caption, "Parameters For Optimizing Time To Equilibrium");
}

TEST_F(FenkDialog, ShowsTheViscosityTimesTenAndStoresATenth) {
  // Water: RELVISCOSITY 1 gives the standard viscosity 0.001002 (shown 0.010020).
  ASSERT_TRUE(Run({}));
  EXPECT_STREQ(buffer.sz835, "0.010020");
  EXPECT_FLOAT_EQ(xViscosity, 0.001002f);
  ASSERT_TRUE(Run({{835, "0.020000"}}));
  // The field is in poise and the global in pascal seconds, hence the factor of ten: 0.020000
  // typed gives 0.002.
  EXPECT_FLOAT_EQ(xViscosity, 0.002f);
  FillSimAppEqTransfer(buffer);
  EXPECT_STREQ(buffer.sz835, "0.020000");
  // The default of 30000 s divided by 3600 is 8.33.
  EXPECT_STREQ(buffer.sz643, "8.33");  // the overspeed time in hours
}

TEST_F(FenkDialog, Button640LoadsANewHistoryInTheFenkBuildAndRunsAFileOtherwise) {
  {
    testkit::BuildModeScope mode(BuildMode::Fenk);
    // Set beforehand so that the check below shows the button clearing this flag as well as
    // setting the other one.
    bJustRunFile = 1;
    ASSERT_TRUE(Run({{640, "1"}}));
    EXPECT_EQ(bLoadNewHistory, 1);
    EXPECT_EQ(bJustRunFile, 0);
  }
  testkit::BuildModeScope mode(BuildMode::Analysis);
  bLoadNewHistory = 0;
  ASSERT_TRUE(Run({{640, "1"}}));
  EXPECT_EQ(bJustRunFile, 1);
  EXPECT_EQ(bLoadNewHistory, 0);
  EXPECT_EQ(host.asked().back().text, "926");
}

TEST_F(FenkDialog, TheInitialSpeedIsTakenOnlyWithoutAHistory) {
  ASSERT_TRUE(Run({{924, "1"}, {612, "9000"}, {421, "7200"}}));
  EXPECT_EQ(bContinueHistory, 1);
  // The 9000 typed is ignored while a history is continued, and the default 0 stays.
  EXPECT_EQ(xInitialRpm, 0);
  EXPECT_EQ(xHistoryDuration, 7200);
  ASSERT_TRUE(Run({{832, "1"}, {612, "9000"}}));
  EXPECT_EQ(bContinueHistory, 0);
  EXPECT_EQ(xInitialRpm, 9000);
}

TEST_F(FenkDialog, RefusesWhatMakesTheRunImpossibleAndKeepsTheDialogOpen) {
  struct Case {
    const char* what;
    std::map<int, std::string> typed;
    bool refused;
  };
  // Some limits depend on other entries: one parameter is enough with 626 at 0 but not with it at
  // 1, and an f/f0 of 0 matters only when s is derived from it.
  const Case cases[] = {
      {"a negative meniscus", {{627, "-1"}}, true},
      {"a volume beyond the axis", {{628, "7.2"}, {627, "2000"}}, true},
      {"the bottom at the meniscus", {{628, "7.2"}, {627, "7.2"}}, true},
      {"final speed 0", {{639, "0"}}, true},
      {"target 0", {{617, "0"}}, true},
      {"one exponential parameter", {{626, "1"}, {619, "1.5"}}, true},
      {"one step-law parameter", {{626, "0"}, {619, "1"}}, false},
      {"no step-law parameter", {{626, "0"}, {619, "0"}}, true},
      {"more parameters than the file keeps", {{619, "101"}}, true},
      // No repeat would leave the planning with its start vector, unoptimized.
      {"no repeat", {{618, "0"}}, true},
      {"a fraction of a repeat", {{618, "0.9"}}, true},
      {"one repeat", {{618, "1"}}, false},
      {"more repeats than the file keeps", {{618, "1001"}}, true},
      {"s from f/f0 0", {{620, "1"}, {413, "0"}}, true},
      {"f/f0 0 unused", {{621, "1"}, {413, "0"}}, false},
      {"a letter", {{629, "warm"}}, true},
      {"a negative s", {{621, "1"}, {412, "-2.5"}}, false},
  };
  for (const Case& c : cases) {
    BuiltIn();
    const std::string before = Saved();
    host.clear();
    // A refused OK leaves the dialog open, so a second answer is needed to close it; that Cancel
    // is why the run returns false. An accepted OK never reaches it.
    host.answerParam(c.typed, platform::IDOK).answerParam({}, platform::IDCANCEL);
    const bool ok = RunSimAppEqParamsDialog(buffer);
    EXPECT_EQ(ok, !c.refused) << c.what;
    if (c.refused) {
      EXPECT_EQ(host.countContaining("Invalid Entry"), 1) << c.what;
      EXPECT_EQ(host.beeps(), 1) << c.what;
      // The snapshot shows that a refused entry leaves no saved parameter half updated.
      EXPECT_EQ(Saved(), before) << c.what;
      for (const testkit::Asked& a : host.asked())
        if (a.kind == testkit::Asked::Kind::Message) {
          EXPECT_EQ(a.caption, "Input Error");
        }
    } else {
      EXPECT_TRUE(host.messageTexts().empty()) << c.what;
      host.clear();  // the unused Cancel
    }
  }
  BuiltIn();
  ASSERT_TRUE(Run({{621, "1"}, {412, "-2.5"}}));
  EXPECT_FLOAT_EQ(xS1, -2.5f);
}

TEST_F(FenkDialog, OkMakesTheNextResultFolderAndRewritesTheDefaultFileCancelChangesNothing) {
  const std::string before = Saved();
  ASSERT_FALSE(Run({{639, "20000"}, {628, "7.1"}}, platform::IDCANCEL));
  EXPECT_EQ(Saved(), before);
  EXPECT_FALSE(fs::exists(szFenkParamsFile));
  EXPECT_TRUE(szFenkResultPath.empty());
  // A stored 0 means that no value was taken yet; the dialog then shows the buffer density and
  // VBAR, and only OK stores them.
  EXPECT_EQ(xDensity, 0);  // the solvent defaults were only shown
  EXPECT_EQ(xVbar1, 0);

  ASSERT_TRUE(Run({{639, "20000"}}));
  EXPECT_EQ(szFenkResultPath, szTempFolder + "backupoptimizedoverspeedsteps1/optimizedoverspeedsteps1.txt");
  EXPECT_TRUE(fs::is_directory(szTempFolder + "backupoptimizedoverspeedsteps1"));
  EXPECT_EQ(testkit::ReadFile(szFenkParamsFile), Saved());
  EXPECT_EQ(testkit::ReadFile(szFenkParamsFile).substr(0, 13), "20000.000000\n");
  EXPECT_FLOAT_EQ(xDensity, fBufferDensity);
  EXPECT_FLOAT_EQ(xVbar1, VBAR);

  // A folder whose result file exists is kept; one without is used again.
  testkit::WriteFile(szFenkResultPath, "0 20000 280\n");
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(szFenkResultPath, szTempFolder + "backupoptimizedoverspeedsteps2/optimizedoverspeedsteps2.txt");
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(szFenkResultPath, szTempFolder + "backupoptimizedoverspeedsteps2/optimizedoverspeedsteps2.txt");
}

// D from the Svedberg relation, and s from the Stokes friction of the compact sphere.
TEST_F(FenkDialog, DerivesDAndSFromTheSedimentationParameters) {
  const double m = 66528, vbar = 0.7343, rho = 0.998207, s = 4.30, t = 20 + 273.15;
  ASSERT_TRUE(
      Run({{428, "66528"}, {426, "0.7343"}, {834, "0.998207"}, {621, "1"}, {412, "4.30"}, {629, "20"}}));
  // Svedberg relation in cgs units, where 1e-13 turns svedbergs into seconds: 0.010481 / 17764 =
  // 5.900e-7 cm^2/s. The literal below also guards this formula itself.
  const double d = s * 1e-13 * kR * t / (m * (1 - vbar * rho));
  EXPECT_NEAR(d, 5.900e-7, 1e-3 * 5.9e-7);
  EXPECT_NEAR(xD1, d, 1e-3 * d);

  // Use f/f0 = 1.3 in a solvent of 1.5 times the viscosity of water.
  // The dialog shows vbar with three decimals: typed again in full.  Species 2 takes the vbar
  // of species 1 as the dialog opens (0.734 as shown).
  ASSERT_TRUE(Run({{426, "0.7343"}, {620, "1"}, {413, "1.3"}, {835, "0.015030"}}));
  const double eta = 0.015030;  // poise
  // Radius of a sphere with the volume m * vbar / NA of one molecule, here about 2.69e-7 cm.
  const double r0 = std::cbrt(3 * m * vbar / (4 * kPi * kNA));
  // The buoyant mass over the Stokes friction gives 3.88 S for the compact sphere; divided by f/f0
  // = 1.3, about 2.98 S is expected.
  const double sphere = m * (1 - vbar * rho) / (kNA * 6 * kPi * eta * r0) * 1e13;
  EXPECT_NEAR(xS1, sphere / 1.3, 2e-3 * sphere / 1.3);
  // Starts from the program's own s, so an error in s does not also show up as an error in D.
  const double d2 = xS1 * 1e-13 * kR * t / (m * (1 - vbar * rho));
  EXPECT_NEAR(xD1, d2, 1e-3 * d2);
  // Species 2 is derived too, with the vbar of species 1, although it is not simulated.
  const double m2 = 130000, vbar2 = 0.734;
  const double sphere2 =
      m2 * (1 - vbar2 * rho) / (kNA * 6 * kPi * eta * std::cbrt(3 * m2 * vbar2 / (4 * kPi * kNA))) * 1e13;
  EXPECT_FLOAT_EQ(xVbar2, 0.734f);
  EXPECT_NEAR(xS2, sphere2 / 1.4, 2e-3 * sphere2 / 1.4);
  EXPECT_NEAR(xD2, xS2 * 1e-13 * kR * t / (m2 * (1 - vbar2 * rho)), 1e-3 * xD2);
}

}  // namespace
