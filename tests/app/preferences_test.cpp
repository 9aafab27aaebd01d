// The preferences file: its defaults, its reading with missing and odd entries, its failures,
// and the option commands that store their settings as defaults.

#include "app/preferences.h"

#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <functional>
#include <limits>

#include "distrib/distribution_ranges.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lamm/globals.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/text.h"

namespace fs = std::filesystem;

namespace {

// The settings file as a save of the whole file writes it from default options: one entry a line,
// 19 in all, which the tests index from 0. Whole numbers stand bare, the radial resolution (entry
// 1) has four decimals and the update interval (entry 15) one. A command that stores a single
// entry writes six decimals instead, so "2" against "2.000000" in entry 11 tells which way a line
// was written.
const std::vector<std::string> kDefaultLines = {"1", "0.0010", "0", "0", "0", "0",   "0", "1",  "1", "1",
                                                "0", "2",      "1", "1", "2", "1.0", "0", "99", "99"};

// The options that the preferences set, back to their values at program start.
void RestoreDefaultOptions() {
  // These are process-wide globals that a test's program start or command overwrites, so a value
  // left behind would show up in the next test.
  xRadialResolution = 0.001f;
  bUpdateBitmapDuringFit = bUpdateResidualPlotDuringFit = bUpdateDataPlotDuringFit = 0;
  bUpdateDistributionPlotDuringFit = 0;
  bScanColorFromTime = 1;
  bInfoWizardMessages = 1;
  // The regularization is held as three flags of which one is on, and so is the fit method further
  // down. Setting one flag means clearing its two partners, or two kinds would be in force at
  // once.
  bRegMaxEnt = 1;
  bRegTikhonov = bRegShowBoth = 0;
  bIntegrationRangesFromFile = 0;
  bMultiThreading = 1;
  nThreads = 2;
  bSimplexFit = 1;
  bSimulatedAnnealing = bMarquardtLevenberg = 0;
  bMaxEntSuppressBaseline = 1;
  nLammThreads = 2;
  xMaxUpdateInterval = 1.0f;
  bAlwaysLoadG2 = 0;
  bCheckElapsedTime = 1;
  // Times 100000, the part above 1 comes out a hair under 100 in binary, which is why the stored
  // entry is 99 and not 100.
  xTimeDilationThreshold = 1.001;
}

// Each test starts one or more TestProgram objects on a settings file of its choosing, queues the
// answers to the dialogs in the order they will be asked, and then compares three things that must
// agree: the option globals, the menu marks and the lines of the file.
class Preferences : public ::testing::Test {
 protected:
  // Restoring on both sides keeps a test independent of what ran before it and leaves the defaults
  // to what runs after it. Tests that start several programs in a loop must restore between rounds
  // themselves.
  void SetUp() override { RestoreDefaultOptions(); }
  void TearDown() override { RestoreDefaultOptions(); }
};

TEST_F(Preferences, WithoutAFileTheProgramStartsWithDefaultsAndWritesThem) {
  testkit::TestProgram program;
  program.Start();
  // Starting is enough to create the file; no command or save call is made here.
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini"))), kDefaultLines);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_TRUE(bMultiThreading);
  EXPECT_EQ(nThreads, 2);
  // The default threshold 1.001 is stored as 99 and reads back as 1.00099.
  testkit::TestProgram again;
  // The second program gets a copy of the first one's file, so that it reads entries instead of
  // falling back to defaults.
  testkit::WriteFile(again.file("ravlenparams.ini"), testkit::ReadFile(program.file("ravlenparams.ini")));
  again.Start();
  // Entry 18 holds the part above 1 in units of 0.00001: 1 + 99 / 100000 = 1.00099. The small loss
  // against 1.001 also shows that the value came from the file and not from the global.
  EXPECT_DOUBLE_EQ(xTimeDilationThreshold, 1.00099);
  EXPECT_TRUE(bCheckElapsedTime);
}

TEST_F(Preferences, AShortFileAsksForTheMissingQuestionAndIsRewrittenWhole) {
  testkit::TestProgram program;
  // Entries 0 to 2 are present and 3 to 18 are missing.
  testkit::WriteFile(program.file("ravlenparams.ini"), "1\n0.002\n1\n");
  program.dialogs.answerMessage(platform::IDYES);  // "update residuals plot during fit?"
  program.Start();
  // Sixteen entries are missing, yet a single question comes up, the one for entry 3; the others
  // are filled in silently.
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "SET PREFERENCE");
  EXPECT_EQ(program.dialogs.asked()[0].text, "update residuals plot during fit?");
  EXPECT_FLOAT_EQ(xRadialResolution, 0.002f);
  EXPECT_TRUE(bUpdateBitmapDuringFit);
  EXPECT_TRUE(bUpdateResidualPlotDuringFit);
  const std::vector<std::string> lines =
      testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
  ASSERT_EQ(lines.size(), 19u);
  // The line was "0.002" before; four decimals show that entries which were present are rewritten
  // too.
  EXPECT_EQ(lines[1], "0.0020");
  EXPECT_EQ(lines[2], "1");
  EXPECT_EQ(lines[3], "1");
  EXPECT_EQ(lines[18], "99");
}

TEST_F(Preferences, EntriesSetTheirOptionsAndMarks) {
  testkit::TestProgram program;
  // Threads 3.7 -> 3; regularization both; simulated annealing; Lamm threads 0 -> 1; interval -2
  // -> 1; g(2)-1 on; check off.
  testkit::WriteNumberLines(program.file("ravlenparams.ini"),
                            {1, 0.001, 0, 0, 1, 1, 0, 0, 0, 3, 0, 3.7, 2, 0, 0, -2, 1, -99, 50});
  TXLAWindow& w = program.Start();
  // Fractions are cut off, not rounded: 3.7 gives 3.
  EXPECT_EQ(nThreads, 3);
  EXPECT_TRUE(bMultiThreading);
  EXPECT_TRUE(bRegShowBoth);
  EXPECT_FALSE(bRegMaxEnt);
  EXPECT_TRUE(bSimulatedAnnealing);
  EXPECT_FALSE(bSimplexFit);
  // Zero here is raised to one thread, whereas zero in entry 11 switches multithreading off.
  EXPECT_EQ(nLammThreads, 1);
  EXPECT_FLOAT_EQ(xMaxUpdateInterval, 1.0f);
  EXPECT_TRUE(bAlwaysLoadG2);
  EXPECT_FALSE(bCheckElapsedTime);
  // Entry 18 alone sets the threshold, 1 + 50 / 100000. Entry 17 supplies the switch through its
  // sign, so its -99 turns the check off without its 99 counting as a threshold.
  EXPECT_DOUBLE_EQ(xTimeDilationThreshold, 1.0005);
  EXPECT_FALSE(bScanColorFromTime);
  EXPECT_FALSE(bInfoWizardMessages);
  // The marks have to follow the options read at start, including the removal of marks for
  // defaults that the file overrides.
  EXPECT_TRUE(w.IsMenuItemChecked(CM_SHOW_BOTH_REGULARIZATIONS));
  EXPECT_FALSE(w.IsMenuItemChecked(CM_REGULARIZATION_MAX_ENT));
  EXPECT_TRUE(w.IsMenuItemChecked(CM_SIMULATED_ANNEALING));
  EXPECT_FALSE(w.IsMenuItemChecked(CM_SIMPLEX_ALGORITHM));
  EXPECT_FALSE(w.IsMenuItemChecked(CM_SUPPRESS_BASELINE_CORRELATION));
  EXPECT_TRUE(w.IsMenuItemChecked(CM_ALWAYS_LOAD_G2));
  EXPECT_FALSE(w.IsMenuItemChecked(CM_CHECK_TIMESTAMPS));
  EXPECT_FALSE(w.IsMenuItemChecked(CM_INFO_AND_WIZARD_MESSAGES));
  // A new fit method marks the file for rewriting: it now holds the method in its form.
  const std::vector<std::string> lines =
      testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
  ASSERT_EQ(lines.size(), 19u);
  // The corrected values are what gets written: 3 for 3.7 here, and 1.0 for the interval -2 below.
  EXPECT_EQ(lines[11], "3");
  EXPECT_EQ(lines[12], "2");
  EXPECT_EQ(lines[15], "1.0");
}

// With entry 10 on, the program starts with the ranges of the file that the pointer file names.
TEST_F(Preferences, IntegrationRangesFromAFileAreReadAtStart) {
  testkit::TestProgram program;
  testkit::WriteNumberLines(program.file("ravlenparams.ini"),
                            {1, 0.001, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 1, 1, 2, 1, 0, 99, 99});
  testkit::WriteFile(program.file("ranges.dat"), "2 5\n5 8\n10 12\n");
  // The pointer file holds just a path, ended by CR LF; the reader has to drop both characters or
  // the ranges file would not be found.
  testkit::WriteFile(program.file("integratrangefile.txt"), program.file("ranges.dat") + "\r\n");
  TXLAWindow& w = program.Start();
  EXPECT_TRUE(bIntegrationRangesFromFile);
  EXPECT_TRUE(w.IsMenuItemChecked(CM_USE_INTEGRATION_RANGES_FILE));
  EXPECT_TRUE(bIntegrationRangesLoaded);
  ASSERT_EQ(nIntegrationRanges, 3);
  // The table counts from 1: row 3, column 2 is the upper end of "10 12".
  EXPECT_EQ(ppIntegrationRanges[3][2], 12);
  EXPECT_TRUE(program.dialogs.asked().empty());
  // The ranges are not among the options that the fixture restores, so the test frees them and
  // clears the loaded flag itself; otherwise they would stay in force for later tests.
  FreeIntegrationRanges();
  bIntegrationRangesLoaded = 0;
}

TEST_F(Preferences, NoThreadsEntryMeansOneThread) {
  testkit::TestProgram program;
  testkit::WriteNumberLines(program.file("ravlenparams.ini"),
                            {1, 0.001, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 2, 1, 0, 99, 99});
  TXLAWindow& w = program.Start();
  // A zero in entry 11 is the stored form of "off", and the count then falls to 1 rather than to
  // 0.
  EXPECT_FALSE(bMultiThreading);
  EXPECT_EQ(nThreads, 1);
  EXPECT_FALSE(w.IsMenuItemChecked(CM_MULTIPLE_THREADS));
  // Nothing was missing: the file keeps its form.
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")))[11], "0.000000");
}

TEST_F(Preferences, ATextLineEndsTheNumbers) {
  testkit::TestProgram program;
  // "1 sound" is entry 6 and still reads as 1, since the number comes first on the line. "yes"
  // holds no number, so reading stops there at entry 7.
  testkit::WriteFile(program.file("ravlenparams.ini"), "1\n0.001\n0\n0\n0\n0\n1 sound\nyes\n1\n");
  program.Start();
  EXPECT_EQ(bSoundOn, 1);
  // Entry 3 lies before the text line, so its question has no cause to appear.
  EXPECT_TRUE(program.dialogs.asked().empty());
  // Nine lines went in; the entries that were not read are filled up to the full 19.
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini"))).size(), 19u);
}

TEST_F(Preferences, UnwritableFileIsReportedAndTheProgramRunsWithDefaults) {
  testkit::TestProgram program;
  fs::create_directory(program.file("ravlenparams.ini"));  // a folder where the file should be
  TXLAWindow& w = program.Start();
  // One box for the whole start, although the file can be neither read nor created.
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const testkit::Asked& box = program.dialogs.asked()[0];
  EXPECT_EQ(box.caption, "ERROR");
  EXPECT_EQ(box.text, "could not write to disk into directory " + program.file("ravlenparams.ini") +
                          " \nPlease generate directory or make write-accessible");
  EXPECT_EQ(box.message.icon, platform::Icon::Error);
  EXPECT_TRUE(bMultiThreading);
  EXPECT_EQ(nThreads, 2);
  EXPECT_TRUE(w.IsMenuItemChecked(CM_REGULARIZATION_MAX_ENT));
  // Saving a single default then fails without a word.
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDYES);
  // The first queued answer is for the command's own question, the second for the offer to save it
  // as default.
  w.SendCommand(CM_SUPPRESS_BASELINE_CORRELATION);
  // The box from the start plus the two questions make three; an error box for the failed save
  // would be a fourth.
  EXPECT_EQ(program.dialogs.asked().size(), 3u);
}

// Numbers outside an entry's range (huge, infinite, not a number) fall back to the entry's
// default; thread counts above the cap are capped.  One case per entry and value.
TEST_F(Preferences, OutOfRangeEntriesFallBackToTheirDefaults) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One row: the entry to spoil, the value put there, the options expected afterwards, and whether
  // the start replaces the file.
  struct Case {
    std::size_t entry;
    double value;
    std::function<void()> check;
    bool rewritten;  // the file is written anew with the default in its form
  };
  // The three flags are checked together, since a fallback that set the default but left a partner
  // on would be wrong as well.
  const auto defaultRegularization = [] {
    EXPECT_TRUE(bRegMaxEnt);
    EXPECT_FALSE(bRegTikhonov || bRegShowBoth);
  };
  const auto defaultMethod = [] {
    EXPECT_TRUE(bSimplexFit);
    EXPECT_FALSE(bSimulatedAnnealing || bMarquardtLevenberg);
  };
  const auto threads = [](bool on, int n) {
    // The inner lambda copies its arguments because it is called long after this call has
    // returned.
    return [on, n] {
      EXPECT_EQ(bMultiThreading, on ? 1 : 0);
      EXPECT_EQ(nThreads, n);
    };
  };
  const auto lammThreads = [](int n) { return [n] { EXPECT_EQ(nLammThreads, n); }; };
  // The default 1.001, or 1.00099 once it went through the file (stored as 99).
  const auto threshold = [] { EXPECT_NEAR(xTimeDilationThreshold, 1.001, 1.1e-5); };
  // The values probe different limits: 1e10 is beyond a 32-bit int, 1e300 is finite as a double
  // but beyond a float, and 1000000 fits an int and so tests the cap itself. A fallback does not
  // always mean a rewrite: spoiled entries 9 and 12 stay in the file as they are, as do capped
  // thread counts, while a NaN in 1, 11, 14, 15 or 18 has the file written anew.
  const Case cases[] = {
      {1, inf, [] { EXPECT_FLOAT_EQ(xRadialResolution, 0.001f); }, true},
      {1, nan, [] { EXPECT_FLOAT_EQ(xRadialResolution, 0.001f); }, true},
      {1, 1e300, [] { EXPECT_FLOAT_EQ(xRadialResolution, 0.001f); }, true},
      {9, 1e10, defaultRegularization, false},
      {9, inf, defaultRegularization, false},
      {9, nan, defaultRegularization, false},
      {9, -1e10, defaultRegularization, false},
      {11, 1e10, threads(true, kMaxThreadCount), false},
      {11, 1000000, threads(true, kMaxThreadCount), false},
      {11, inf, threads(true, kMaxThreadCount), false},
      {11, -inf, threads(false, 1), false},
      {11, nan, threads(true, 2), true},
      {12, 1e10, defaultMethod, false},
      {12, inf, defaultMethod, false},
      {12, nan, defaultMethod, false},
      {14, 1e10, lammThreads(kMaxThreadCount), false},
      {14, 1000000, lammThreads(kMaxThreadCount), false},
      {14, inf, lammThreads(kMaxThreadCount), false},
      {14, -inf, lammThreads(1), false},
      {14, nan, lammThreads(2), true},
      {15, inf, [] { EXPECT_FLOAT_EQ(xMaxUpdateInterval, 1.0f); }, false},
      {15, nan, [] { EXPECT_FLOAT_EQ(xMaxUpdateInterval, 1.0f); }, true},
      {18, 1e10, threshold, true},
      {18, inf, threshold, true},
      {18, -inf, threshold, true},
      {18, nan, threshold, true},
      {18, -5, threshold, true},
  };
  for (const Case& c : cases) {
    // The fixture restores once per test, not once per row.
    RestoreDefaultOptions();
    testkit::TestProgram program;
    // The defaults in entry order; with one of them replaced, whatever changes can be put down to
    // that entry.
    std::vector<double> values = {1, 0.001, 0, 0, 0, 0, 0, 1, 1, 1, 0, 2, 1, 1, 2, 1, 0, 99, 99};
    values[c.entry] = c.value;
    testkit::WriteNumberLines(program.file("ravlenparams.ini"), values);
    const std::string before = testkit::ReadFile(program.file("ravlenparams.ini"));
    program.Start();
    SCOPED_TRACE("entry " + std::to_string(c.entry) + " = " + std::to_string(c.value));
    c.check();
    EXPECT_TRUE(program.dialogs.asked().empty());
    const std::string after = testkit::ReadFile(program.file("ravlenparams.ini"));
    if (c.rewritten) {
      // Equality with the full default file holds because the other 18 entries were defaults
      // already.
      EXPECT_EQ(testkit::SplitLines(after), kDefaultLines);
    } else {
      EXPECT_EQ(after, before);
    }
    // Written back whole, the settings read the same again.
    ASSERT_TRUE(SaveParameterPreferences(program.window()));
    // Reading back what was saved must lead to the same options, also where the raw entry was
    // infinite or not a number: the file now holds the value in force, not the spoiled one.
    ASSERT_TRUE(ReadParameterPreferences(program.window()));
    c.check();
  }
}

TEST_F(Preferences, TypedThreadCountsAreCapped) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  // The answers in the order asked: multithreading on, its count, the count for the Lamm threads,
  // save as default.
  program.dialogs.answerMessage(platform::IDYES)
      .answerPrompt("1e10")
      .answerPrompt("1000000")
      .answerMessage(platform::IDYES);
  ASSERT_TRUE(w.SendCommand(CM_MULTIPLE_THREADS));
  EXPECT_EQ(nThreads, kMaxThreadCount);
  EXPECT_EQ(nLammThreads, kMaxThreadCount);
  const std::vector<std::string> lines =
      testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
  // Compared as a number, so the check does not depend on how many decimals the line has.
  EXPECT_EQ(std::stod(lines[11]), kMaxThreadCount);
  EXPECT_EQ(std::stod(lines[14]), kMaxThreadCount);
}

// A full disk while the preferences are written: the error box, and the previous file stays.
TEST_F(Preferences, AFailedWriteIsReportedAndKeepsThePreviousFile) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  const std::string before = testkit::ReadFile(program.file("ravlenparams.ini"));
  // On Linux this device can be opened, but writing to it fails for lack of space.
  szParamPrefsFile = "/dev/full";
  EXPECT_FALSE(SaveParameterPreferences(w));
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "could not write to disk into directory /dev/full \nPlease generate directory or make "
            "write-accessible");

  szParamPrefsFile = program.file("ravlenparams.ini");
  // The options now differ from the file, so a write that got through would show in the comparison
  // with the earlier contents.
  nThreads = 7;
  {
    // The inner block ends the limit before the results are read back.
    testkit::FileSizeLimit full(16);
    EXPECT_FALSE(SaveParameterPreferences(w));
    // A single entry fails without a word.
    EXPECT_FALSE(SaveOneParameterPreference(11, 7));
  }
  // One box from each failed save of the whole file; the single entry added none.
  EXPECT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(testkit::ReadFile(program.file("ravlenparams.ini")), before);
  // A failed save must not leave a partly written temporary beside the settings.
  for (const std::string& name : testkit::FolderEntries(program.folder.str()))
    EXPECT_EQ(name.find(".~tmp"), std::string::npos) << name;
}

// "check recorded elapsed time against file timestamp" (902), chosen in the menu: the question,
// then the threshold; entries 17 and 18 are stored without a save question.
TEST_F(Preferences, TimestampCheckCommandAsksAndStoresBothEntries) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  QAction* item = w.ActionFor(CM_CHECK_TIMESTAMPS);
  ASSERT_NE(item, nullptr);
  // Qt ignores trigger() on a disabled item, so the rest of the test depends on this.
  EXPECT_TRUE(item->isEnabled());
  EXPECT_TRUE(item->isChecked());

  program.dialogs.answerMessage(platform::IDYES).answerPrompt("1.25");
  item->trigger();
  ASSERT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "SET PREFERENCE");
  EXPECT_EQ(program.dialogs.asked()[0].text, "Always Check Timestamps Automatically?");
  EXPECT_EQ(program.dialogs.asked()[1].prompt.prompt, "threshold for correction factor");
  EXPECT_EQ(program.dialogs.asked()[1].text, "1.001000");  // the threshold in force
  EXPECT_TRUE(bCheckElapsedTime);
  EXPECT_DOUBLE_EQ(xTimeDilationThreshold, 1.25);
  // Triggering a checkable item flips its mark, which would turn this one off; it is on because
  // the command sets it from the answer.
  EXPECT_TRUE(w.IsMenuItemChecked(CM_CHECK_TIMESTAMPS));
  std::vector<std::string> lines = testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
  EXPECT_EQ(lines[17], "1.000000");
  // (1.25 - 1) * 100000 = 25000.
  EXPECT_EQ(lines[18], "25000.000000");

  // No: the check is off; the threshold stays.
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDNO);
  item->trigger();
  EXPECT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_FALSE(bCheckElapsedTime);
  EXPECT_FALSE(w.IsMenuItemChecked(CM_CHECK_TIMESTAMPS));
  lines = testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
  // The command stores the switch as plain 1 or 0, whereas a save of the whole file puts a signed
  // threshold there, such as 99.
  EXPECT_EQ(lines[17], "0.000000");
  EXPECT_EQ(lines[18], "25000.000000");

  // A threshold outside 1 to 2 is refused with a word; a cancelled prompt changes nothing more.
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDYES).answerPrompt("5");
  item->trigger();
  EXPECT_EQ(program.dialogs.asked().back().text, "threshold for correction factor must lie between 1 and 2");
  EXPECT_DOUBLE_EQ(xTimeDilationThreshold, 1.25);
  program.dialogs.answerMessage(platform::IDYES).answerPrompt(std::nullopt);
  item->trigger();
  // The yes counts on its own: the check is on again and stored, though one threshold was refused
  // and the other prompt cancelled.
  EXPECT_TRUE(bCheckElapsedTime);
  lines = testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
  EXPECT_EQ(lines[17], "1.000000");
  EXPECT_EQ(lines[18], "25000.000000");
  EXPECT_TRUE(program.dialogs.allAnswersUsed());

  // The next start reads them back.
  bCheckElapsedTime = 0;
  ASSERT_TRUE(ReadParameterPreferences(w));
  EXPECT_TRUE(bCheckElapsedTime);
  EXPECT_DOUBLE_EQ(xTimeDilationThreshold, 1.25);
}

TEST_F(Preferences, TimestampCheckKeepsItsSwitchApartFromTheThreshold) {
  // On with a threshold of exactly 1: still on after the next start.
  EXPECT_EQ(TimestampCheckEntry(true, 1.0), 1);
  // The size comes from the threshold and the sign from the switch. A threshold of 1 gives size 0,
  // which has no sign, so "on" is then stored as 1.
  EXPECT_EQ(TimestampCheckEntry(true, 1.001), 99);
  EXPECT_EQ(TimestampCheckEntry(false, 1.001), -99);
  EXPECT_EQ(TimestampCheckEntry(false, 0.999), 0);  // off stays off below 1 too
  testkit::TestProgram program;
  program.Start();
  bCheckElapsedTime = 1;
  xTimeDilationThreshold = 1.0;
  ASSERT_TRUE(SaveParameterPreferences(program.window()));
  const std::vector<std::string> lines =
      testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
  // Entry 17 says on while entry 18 says 0 above 1, that is a threshold of exactly 1.
  EXPECT_EQ(lines[17], "1");
  EXPECT_EQ(lines[18], "0");
  bCheckElapsedTime = 0;
  ASSERT_TRUE(ReadParameterPreferences(program.window()));
  EXPECT_TRUE(bCheckElapsedTime);
  EXPECT_DOUBLE_EQ(xTimeDilationThreshold, 1.0);
}

TEST_F(Preferences, MultipleThreadsCommandTakesWholeCountsOfAtLeastOne) {
  struct Case {
    const char* threads;
    const char* lammThreads;
    int expectThreads;
    int expectLamm;
  };
  // Counts below 1 are raised to 1 and fractions cut off, each prompt by itself: "-2" and "2.9"
  // give 1 and 2.
  const Case cases[] = {{"0", "-3", 1, 1}, {"-2", "2.9", 1, 2}, {"4.5", "8", 4, 8}};
  for (const Case& c : cases) {
    testkit::TestProgram program;
    TXLAWindow& w = program.Start();
    program.dialogs.answerMessage(platform::IDYES)
        .answerPrompt(c.threads)
        .answerPrompt(c.lammThreads)
        .answerMessage(platform::IDYES);
    ASSERT_TRUE(w.SendCommand(CM_MULTIPLE_THREADS));
    EXPECT_EQ(nThreads, c.expectThreads) << c.threads;
    EXPECT_EQ(nLammThreads, c.expectLamm) << c.lammThreads;
    // Typing 0 does not switch multithreading off, unlike a 0 in entry 11 of the file; for that
    // the first question must be answered with no.
    EXPECT_TRUE(bMultiThreading);
    const std::vector<std::string> lines =
        testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
    EXPECT_EQ(std::stod(lines[11]), c.expectThreads);
    EXPECT_EQ(std::stod(lines[14]), c.expectLamm);
    EXPECT_EQ(program.dialogs.asked()[1].text, "2.000000");  // the prompt shows the current count
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
    // The next round expects its prompt to start from 2 again.
    RestoreDefaultOptions();
  }
}

TEST_F(Preferences, MultipleThreadsOffStoresZero) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  // Answering no skips both count prompts, so the second answer goes to the save question.
  program.dialogs.answerMessage(platform::IDNO).answerMessage(platform::IDYES);
  w.SendCommand(CM_MULTIPLE_THREADS);
  EXPECT_FALSE(bMultiThreading);
  EXPECT_EQ(nThreads, 1);
  // Switching off brings the Lamm threads down to one as well, although the menu item has no
  // separate switch for them.
  EXPECT_EQ(nLammThreads, 1);
  EXPECT_FALSE(w.IsMenuItemChecked(CM_MULTIPLE_THREADS));
  const std::vector<std::string> lines =
      testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
  EXPECT_EQ(lines[11], "0.000000");
  EXPECT_EQ(lines[14], "1.000000");
}

TEST_F(Preferences, RegularizationCommandsKeepExactlyOneMark) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  program.dialogs.answerMessage(platform::IDYES);
  w.SendCommand(CM_SHOW_BOTH_REGULARIZATIONS);
  EXPECT_TRUE(bRegShowBoth);
  EXPECT_FALSE(bRegMaxEnt);
  EXPECT_TRUE(w.IsMenuItemChecked(CM_SHOW_BOTH_REGULARIZATIONS));
  EXPECT_FALSE(w.IsMenuItemChecked(CM_REGULARIZATION_MAX_ENT));
  EXPECT_EQ(program.dialogs.asked().back().text, "save new regularization as default setting?");
  // Entry 9 codes the choice: 1 is maximum entropy, 3 is both.
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")))[9], "3.000000");
  // Choosing the kind already in force asks nothing.
  const std::size_t asked = program.dialogs.asked().size();
  w.SendCommand(CM_SHOW_BOTH_REGULARIZATIONS);
  EXPECT_EQ(program.dialogs.asked().size(), asked);
  // Declining the save keeps the new kind for the session alone: the flags and marks change while
  // entry 9 stays at 3.
  program.dialogs.answerMessage(platform::IDNO);
  w.SendCommand(CM_REGULARIZATION_2ND_DERIVATIVE);
  EXPECT_TRUE(bRegTikhonov);
  EXPECT_TRUE(w.IsMenuItemChecked(CM_REGULARIZATION_2ND_DERIVATIVE));
  EXPECT_FALSE(w.IsMenuItemChecked(CM_SHOW_BOTH_REGULARIZATIONS));
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")))[9], "3.000000");
}

TEST_F(Preferences, FitMethodAndSwitchCommandsStoreTheirEntry) {
  struct Case {
    int command;
    const char* question;  // the command's own question, or "" when it asks only the save question
    std::size_t entry;
    const char* stored;
  };
  // Simplex is already in force when its row runs, and the save question is still asked, unlike
  // the regularization commands, which ask nothing when the kind stays the same.
  const Case cases[] = {
      {CM_MARQUARDT_LEVENBERG, "", 12, "3.000000"},
      {CM_SIMPLEX_ALGORITHM, "", 12, "1.000000"},
      {CM_SUPPRESS_BASELINE_CORRELATION, "Suppress Baseline Correlation in Max Ent?", 13, "1.000000"},
      {CM_ALWAYS_LOAD_G2, "calculate with DLS data as g(2)-1 intensity autocorrelation function?", 16,
       "1.000000"},
  };
  for (const Case& c : cases) {
    testkit::TestProgram program;
    TXLAWindow& w = program.Start();
    // The command's own question comes before the save question, so its answer must be queued
    // first.
    if (*c.question) program.dialogs.answerMessage(platform::IDYES);
    program.dialogs.answerMessage(platform::IDYES);
    ASSERT_TRUE(w.SendCommand(c.command));
    if (*c.question) {
      EXPECT_EQ(program.dialogs.asked()[0].text, c.question);
    }
    EXPECT_EQ(program.dialogs.asked().back().text, "save as default setting?");
    EXPECT_EQ(program.dialogs.asked().back().caption, "SET PREFERENCE");
    // Entries 12 and 13 are "1" in a fresh file, so for simplex and baseline suppression the six
    // decimals are the proof that the entry was stored.
    EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")))[c.entry], c.stored)
        << c.command;
    EXPECT_TRUE(w.IsMenuItemChecked(c.command));
    RestoreDefaultOptions();
  }
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  program.dialogs.answerMessage(platform::IDNO);
  w.SendCommand(CM_MARQUARDT_LEVENBERG);
  EXPECT_TRUE(bMarquardtLevenberg);
  EXPECT_FALSE(bSimplexFit);
  EXPECT_FALSE(w.IsMenuItemChecked(CM_SIMPLEX_ALGORITHM));
  // A bare "1" is the line written at start, while the method in force is already
  // Marquardt-Levenberg.
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")))[12], "1");  // not stored
}

TEST_F(Preferences, FitUpdatingAsksFourQuestionsThenTheIntervalAndWritesTheFile) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  // The answers run yes, no, yes, no in the order of the questions, which is not the order of the
  // file: data plot, residuals and bitmap go to entries 4, 3 and 2, and the distribution plot to
  // entry 5.
  program.dialogs.answerMessage(platform::IDYES)
      .answerMessage(platform::IDNO)
      .answerMessage(platform::IDYES)
      .answerMessage(platform::IDNO)
      .answerPrompt("2.5");
  ASSERT_TRUE(w.SendCommand(CM_CHANGE_FIT_UPDATING_PREFERENCES));
  const auto& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[0].text, "data and fit plot?");
  EXPECT_EQ(asked[1].text, "residuals plot?");
  EXPECT_EQ(asked[2].text, "residuals bitmap?");
  EXPECT_EQ(asked[3].text, "distribution plot?");
  for (const auto& a : asked) EXPECT_EQ(a.caption, "UPDATE DURING FIT");
  EXPECT_EQ(asked[4].prompt.prompt, "max updating interval (sec)");
  const std::vector<std::string> lines =
      testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[2], "1");  // bitmap
  EXPECT_EQ(lines[3], "0");  // residual plot
  EXPECT_EQ(lines[4], "1");  // data plot
  EXPECT_EQ(lines[5], "0");  // distribution
  // One decimal marks a save of the whole file; this command stores its settings without asking
  // whether to save them.
  EXPECT_EQ(lines[15], "2.5");
}

TEST_F(Preferences, ScanColourAndWizardTogglesAskToSave) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  // Both answers go to save questions; the two commands flip their option at once without asking
  // what it should be.
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDYES);
  w.SendCommand(CM_SCAN_COLOR_TEMPERATURE);
  w.SendCommand(CM_INFO_AND_WIZARD_MESSAGES);
  EXPECT_FALSE(bScanColorFromTime);
  EXPECT_FALSE(bInfoWizardMessages);
  EXPECT_FALSE(w.IsMenuItemChecked(CM_SCAN_COLOR_TEMPERATURE));
  EXPECT_FALSE(w.IsMenuItemChecked(CM_INFO_AND_WIZARD_MESSAGES));
  EXPECT_EQ(program.dialogs.asked().back().caption, "HELP MESSAGES");
  EXPECT_EQ(program.dialogs.asked().back().text, "Save Setting?");
  const std::vector<std::string> lines =
      testkit::SplitLines(testkit::ReadFile(program.file("ravlenparams.ini")));
  // Entries 7 and 8 were "1" and are stored one at a time, hence the six decimals.
  EXPECT_EQ(lines[7], "0.000000");
  EXPECT_EQ(lines[8], "0.000000");
}

}  // namespace
