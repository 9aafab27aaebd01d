// The realtime update of files (540, 541 and the timer's ticks): the start's questions and
// settings, the search for new numbered files and the thinned reload, the run at every load, the
// repaint and status lines of a quiet tick, the adjustment of the distribution range, the one
// temperature warning, every way the mode ends, the form that follows the series of the test of
// approach to equilibrium, and the bad input.
//
// The scans are small absorbance files named by number in a temporary data folder; the engines
// are recording entries; ticks are fired by the test (FireTimer) and the local time is fixed.

#include "app/realtime_update.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_modules.h"
#include "app/globals.h"
#include "distrib/globals.h"
#include "equilibrium/eq_test_state.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "tests/app/help_mode_check.h"
#include "tests/app/recording_entries.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

using runtest::Restore;
using Names = std::vector<std::string>;

// Pads to five digits, so 10 gives "00010.RA1". The width is a minimum: 123456 keeps its six
// digits. The buffer of 16 holds any int.
std::string Numbered(int number, const std::string& ext = ".RA1") {
  char name[16];
  std::snprintf(name, sizeof name, "%05d", number);
  return name + ext;
}

// Both ends count, but a step can pass over the last one: 10 to 35 by 2 ends at 34, while 10 to 36
// by 2 ends at 36.
Names NumberedRange(int first, int last, int step = 1, const std::string& ext = ".RA1") {
  Names names;
  for (int n = first; n <= last; n += step) names.push_back(Numbered(n, ext));
  return names;
}

// The loader keeps its state in globals that outlive a test. SetUp() and TearDown() both call
// this, so neither a test here nor one that runs after it starts with scans, limits or a thinning
// step left over.
void ResetLoadState() {
  FreeScanSet();
  FreeFileList();
  Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  nLoadEveryNth = 1;
  bEquilibriumData = 0;
  blocalFitTimeIndepNoise = blocalFitRINoise = 0;
}

// Holds one running program with its main window, a temporary data folder and a fixed clock. A
// test writes scans, calls Load() and Start(), then changes the folder or the globals and calls
// Tick(). It judges the outcome by the recorded engine calls, the questions asked and the load
// state.
class RealtimeUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLoadState();
    bRealtimeUpdate = RealtimeTicks().bRealtimeStopping = RealtimeTicks().bRangeAdjusted =
        bRealtimeNoAutoRange = RealtimeTicks().bTemperatureWarned = 0;
    bApproachToEqTest = bContinuousModel = bBoundaryAnalysis = 0;
    FitRun().bAbortFit = bUserInterrupted = 0;
    bInfoWizardMessages = 0;
    nRealtimeBatch = 20;
    // The window belongs to the program; w only points to it and must not be used after
    // program.Stop().
    w = &program.Start();
    w->SetClientSize(1400, 1000);
    // The sound files are placed before CountSoundFiles() is called. Their content is a bare
    // "RIFF", since the tests look only at the paths recorded as played, as OkSounds() does.
    for (const char* name : {"ok.wav", "info.wav", "question.wav", "error.wav"})
      testkit::WriteFile(program.file(std::string("sounds/") + name), "RIFF");
    bSoundOn = 1;
    CountSoundFiles();
  }
  void TearDown() override {
    // The mode is ended while the window still exists, because the stop works on that window. A
    // test may therefore return with the mode still on.
    if (bRealtimeUpdate) CmStopRealtimeUpdate(*w);
    // A test may have handed the window the address of a local vector. That vector is gone by now,
    // so the pointer is cleared before anything can draw again.
    w->SetDrawLog(nullptr);
    program.Stop();
    ResetLoadState();
    // The stopping flag and the series tables are not in the list of saved globals below, so they
    // are put back by hand here.
    RealtimeTicks().bRealtimeStopping = 0;
    EqTestTables().nEqSeriesExt = EqTestTables().nEqSeries = 0;
    EqTestTables().ppszEqSeriesExt.clear();
    EqTestTables().pnEqExtFirstNumber.clear();
    EqTestTables().pnEqSeriesScans.clear();
  }

  std::string Folder() const { return data.path().string(); }
  // A scan file named by number; its time grows with the number.
  void WriteScan(int number, double temperature = 20.0, const std::string& ext = ".RA1") const {
    // The signal is a straight line that starts at 0.2 at radius 5.9. The noise test relies on
    // that first value.
    testkit::ScanFileSpec s =
        testkit::MakeScan('R', 71, 5.9, 0.02, [](double r) { return 0.2 + 0.5 * (r - 5.9); });
    // Number 10 gets time 2000 and number 11 gets 2100, so the order by time agrees with the order
    // by number.
    s.time = 1000 + 100.0 * number;
    s.temperature = temperature;
    testkit::WriteTestScan(data.file(Numbered(number, ext)), s);
  }
  // The same with the temperature written as given in the header (the instrument writes tenths;
  // a file may carry more digits).
  void WriteScanWithTemperature(int number, const std::string& temperature) const {
    // 77.7 is a marker that the replacement below looks for in the text of the file. The blanks on
    // both sides belong to the six characters replaced. If the marker were not found, replace()
    // would throw and the test would fail.
    WriteScan(number, 77.7);
    const std::string path = data.file(Numbered(number));
    // Writing the file again would give it a new modification time. The one left by
    // WriteTestScan() is kept and put back at the end.
    const auto time = std::filesystem::last_write_time(path);
    std::string text = testkit::ReadFile(path);
    text.replace(text.find(" 77.7 "), 6, " " + temperature + " ");
    testkit::WriteFile(path, text);
    std::filesystem::last_write_time(path, time);
  }
  void WriteScans(int first, int last) const {
    for (int n = first; n <= last; ++n) WriteScan(n);
  }
  // Loads files with command 200 (every file).
  void Load(const Names& names) {
    // The files answer and the step answer "1" must be queued before the command is sent, because
    // the command asks for both while it runs.
    program.dialogs.answerFiles(Folder(), names).answerPrompt(std::string("1"));
    w->SendCommand(CM_LOAD_NEW_FILES);
    // A failed ASSERT leaves only this helper, not the calling test, so the test goes on and
    // further checks may fail as a consequence.
    ASSERT_EQ(nScans, static_cast<int>(names.size()));
    // The questions of the load are forgotten, so asked()[0] in a test is the first question of
    // the start.
    program.dialogs.clearAsked();
  }
  // Command 540 with the batch prompt answered (nullopt: Cancel); a continuous model is asked about
  // the automatic range too.
  void Start(std::optional<std::string> batch = std::nullopt, int autoRange = platform::IDYES) {
    // The answers are queued in the order of the questions: the batch prompt first, then the range
    // question. The second is queued only when a continuous model will cause it to be asked.
    program.dialogs.answerPrompt(batch);
    if (bContinuousModel) program.dialogs.answerMessage(autoRange);
    w->SendCommand(CM_REALTIME_UPDATE_OF_FILES);
  }
  void Tick() { w->FireTimer(kRealtimeTimerId); }

  Names LoadedNames() const {
    Names names;
    // The scan arrays count from 1, so the loop runs up to and including nScans.
    for (int i = 1; i <= nScans; ++i) names.push_back(ppScanFileName[i]);
    return names;
  }
  // Counts the recorded engine calls whose name begins with "Run", and the equilibrium test.
  // ShowFitInfo is recorded too but is not a run. The count covers everything since entries.calls
  // was last cleared.
  int Runs() const {
    int n = 0;
    for (const runtest::EntryCall& c : entries.calls)
      n += c.name.rfind("Run", 0) == 0 || c.name == "TestEquilibriumApproach";
    return n;
  }
  int OkSounds() const {
    int n = 0;
    for (const auto& p : program.sounds.played) n += p.path.find("ok") != std::string::npos;
    return n;
  }
  bool Told(const std::string& text) const {
    const Names texts = program.dialogs.messageTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  int CountTold(const std::string& text) const {
    const Names texts = program.dialogs.messageTexts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
  }
  // The listed names of the load list (without the folder).
  Names Listed() const {
    // The list is built anew and its first entry, the folder, is left out. It names every file
    // found, including those a step above 1 skips, so it can be longer than LoadedNames().
    const FileSelection list = BuildRealtimeFileList();
    return Names(list.begin() + 1, list.end());
  }

  runtest::RecordingEntries entries;
  runtest::ModelSnapshot model;
  // Members are destroyed in reverse order, so the clock, the data folder and the program go
  // before this object and the recording entries do. TearDown() runs before any of them.
  Restore saved{&bApproachToEqTest,
                &bContinuousModel,
                &bBoundaryAnalysis,
                &bMCDinS,
                &bCsPlusDiscrete,
                &nMCDGridPoints,
                &pMCDGrid,
                &pMCDGridAlt,
                &pMCDValues,
                &bInfoWizardMessages,
                &bScanIdentification,
                &nRealtimeBatch,
                &bRealtimeNoAutoRange,
                &RealtimeTicks().bRangeAdjusted,
                &RealtimeTicks().bTemperatureWarned,
                &bEqTestKeepGoing,
                &bEqTestAllCells,
                &bDistZoomKept,
                &bShowFitInfoOnPaint,
                &bGradientCheck,
                &bRangeZoom,
                &xDistZoomLow,
                &xDistZoomHigh,
                &MCDsmax};
  testkit::TestProgram program;
  testkit::TempFolder data;
  // Time stands still at 09:00:00 unless a test moves it with clock.Set(), which makes the times
  // in the status lines exact.
  testkit::FixedLocalTime clock{9, 0, 0};
  TXLAWindow* w = nullptr;
};

// ---- start ------------------------------------------------------------------------------------

TEST_F(RealtimeUpdate, WithoutScansTheStartDoesNothing) {
  w->SendCommand(CM_REALTIME_UPDATE_OF_FILES);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(bRealtimeUpdate, 0);
  EXPECT_FALSE(w->HasTimer(kRealtimeTimerId));
  EXPECT_FALSE(w->IsMenuItemChecked(CM_REALTIME_UPDATE_OF_FILES));
  EXPECT_EQ(Runs(), 0);
}

TEST_F(RealtimeUpdate, TheStartAsksTheBatchSwitchesTheModeOnAndRuns) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  bScanIdentification = 0;
  Start();  // Cancel
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const testkit::Asked& prompt = program.dialogs.asked()[0];
  EXPECT_EQ(prompt.kind, testkit::Asked::Kind::Prompt);
  EXPECT_EQ(prompt.caption, "REALTIME MODE");
  EXPECT_EQ(prompt.prompt.prompt, "maximal total number of files to load at once");
  EXPECT_EQ(prompt.prompt.initial, FormatPromptDefault(20));
  // Cancel in the batch prompt keeps the old batch and does not call off the start, as the checks
  // that follow show.
  EXPECT_EQ(nRealtimeBatch, 20);
  EXPECT_EQ(bRealtimeUpdate, 1);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_REALTIME_UPDATE_OF_FILES));
  EXPECT_EQ(bScanIdentification, 1);
  EXPECT_EQ(w->TimerInterval(kRealtimeTimerId), 60000);
  // Both files in the folder are loaded already, so the search finds nothing to add. The start
  // runs the fit all the same.
  EXPECT_EQ(entries.names(), Names{"RunDiscreteSed"});
  EXPECT_EQ(RealtimeFiles().firstNumber, 10);
  EXPECT_EQ(RealtimeFiles().lastFound, 11);
}

TEST_F(RealtimeUpdate, TheBatchAnswerIsAWholeCountOfAtLeastOne) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  // The cases build on each other: Cancel keeps the batch of the case before it, which "-5" has
  // raised to 1. A fraction is cut off, so 7.9 gives 7, and a huge answer ends at 1000000.
  const struct {
    std::optional<std::string> answer;
    int batch;
  } cases[] = {{"35", 35}, {"7.9", 7}, {"0", 1}, {"-5", 1}, {std::nullopt, 1}, {"1e30", 1000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("Cancel"));
    Start(c.answer);
    EXPECT_EQ(nRealtimeBatch, c.batch);
    EXPECT_EQ(bRealtimeUpdate, 1);
    // The mode is ended after each case, so the next Start() begins with it off.
    w->SendCommand(CM_STOP_REALTIME_UPDATE);
  }
}

TEST_F(RealtimeUpdate, AContinuousModelIsAskedAboutTheAutomaticRange) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  bContinuousModel = bMCDinS = 1;
  // Cancelling the batch prompt does not skip the range question, so two questions are expected
  // for both answers. The flag holds the refusal: No sets it to 1 and Yes to 0.
  for (int answer : {platform::IDYES, platform::IDNO}) {
    program.dialogs.clearAsked();
    Start(std::nullopt, answer);
    const std::vector<testkit::Asked>& asked = program.dialogs.asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].caption, "REALTIME MODE");
    EXPECT_EQ(asked[1].text, "auto adjust distribution range?");
    EXPECT_EQ(bRealtimeNoAutoRange, answer == platform::IDNO);
    w->SendCommand(CM_STOP_REALTIME_UPDATE);
  }
  EXPECT_EQ(entries.names(), (Names{"RunContiSed", "RunContiSed"}));
}

// ---- the files --------------------------------------------------------------------------------

TEST_F(RealtimeUpdate, TheFirstPassListsEveryNumberedFileAndLoadsEverySecond) {
  WriteScans(10, 35);
  Load({Numbered(10), Numbered(11)});
  Start(std::string("20"));
  EXPECT_EQ(Listed(), NumberedRange(10, 35));
  EXPECT_EQ(BuildRealtimeFileList()[0], Folder());
  EXPECT_EQ(nLoadEveryNth, 2);  // ceil(25 / 20)
  // Every second file from 00010 on gives 13 scans and ends at 00034. 00035 is listed but falls
  // between the steps.
  EXPECT_EQ(LoadedNames(), NumberedRange(10, 34, 2));
  EXPECT_EQ(entries.names(), Names{"RunDiscreteSed"});
}

TEST_F(RealtimeUpdate, TheLoaderStepIsTheCeilingOfTheSpanOverTheBatchAndAtLeastOne) {
  // The span is last minus first, one less than the number of files: 10 to 30 are 21 files, but 20
  // / 20 gives step 1 and all 21 load. At 31 the quotient is 1.05 and the step 2. A span of 0 is
  // raised to step 1, and a batch of 0 counts as 1, so 5 to 9 gives 4.
  const struct {
    int first, last, batch, step;
  } cases[] = {{10, 35, 20, 2},   {10, 30, 20, 1},   {10, 31, 20, 2},   {10, 10, 20, 1},
               {1, 1000, 1, 999}, {1, 1000, 3, 333}, {0, 999, 1000, 1}, {5, 9, 0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " / " + std::to_string(c.batch));
    RealtimeFiles().firstNumber = c.first;
    RealtimeFiles().lastFound = c.last;
    nRealtimeBatch = c.batch;
    EXPECT_EQ(RealtimeLoadStep(), c.step);
  }
}

TEST_F(RealtimeUpdate, ANewFileReloadsAndRunsAgainAndAQuietTickOnlyRepaints) {
  WriteScans(10, 35);
  Load({Numbered(10), Numbered(11)});
  clock.Set(9, 5, 0);
  Start();
  ASSERT_EQ(Runs(), 1);
  // 00036 appears: the list runs to it, Run again, the ok sound.
  WriteScan(36);
  clock.Set(9, 5, 30);
  Tick();
  EXPECT_EQ(Listed(), NumberedRange(10, 36));
  // The span is now 26, and 26 / 20 rounds up to 2 again. This time the newest file lies on a step
  // and is loaded.
  EXPECT_EQ(LoadedNames(), NumberedRange(10, 36, 2));
  EXPECT_EQ(Runs(), 2);
  // The start loaded new files too, yet the count is 1: the ok sound belongs to a tick that finds
  // something, not to the start.
  EXPECT_EQ(OkSounds(), 1);
  // A minute later nothing new: no load, no run, the window repainted with the fit information.
  w->RenderClient();
  // The calls so far are dropped, so Runs() starts from 0 and names() further down shows only what
  // the quiet tick and its repaint caused.
  entries.calls.clear();
  clock.Set(9, 6, 30);
  Tick();
  EXPECT_EQ(Runs(), 0);
  EXPECT_EQ(OkSounds(), 1);
  EXPECT_TRUE(w->IsInvalid());
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  const QImage image = w->RenderClient();
  image.save(RAVLEN_TEST_OUTPUT_DIR "/realtime_status_lines.png");  // to look at
  EXPECT_EQ(entries.names(), Names{"ShowFitInfo"});
  EXPECT_EQ(szRealtimeStatus, "IN REALTIME UPDATE MODE. PRESS ANY KEY TO INTERRUPT.");
  EXPECT_EQ(szRealtimeTimes, "Last changed at 09h:05:30, last checked at 09h:06:30.");
  // Drawn by the paint at logical (500, 30) and (500, 50): pixels at 1400 x 1000.
  int found = 0;
  // Other primitives and other texts are passed over. The count of 2 afterwards guards against the
  // position checks passing merely because neither line was drawn.
  for (const platform::Primitive& p : log) {
    if (p.kind != platform::Primitive::Kind::Text) continue;
    if (p.text == szRealtimeStatus || p.text == szRealtimeTimes) {
      ++found;
      EXPECT_NEAR(p.bounds.left(), 500, 0.5) << p.text;
      EXPECT_NEAR(p.bounds.top(), p.text == szRealtimeStatus ? 30 : 50, 0.5) << p.text;
    }
  }
  EXPECT_EQ(found, 2);
}

TEST_F(RealtimeUpdate, TheStatusLinesGiveTheTimeOfTheLastChangeAndOfTheCheck) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  clock.Set(9, 5, 0);
  Start();  // the start notes the time of the last change
  clock.Set(9, 6, 0);
  Tick();
  EXPECT_EQ(szRealtimeStatus, "IN REALTIME UPDATE MODE. PRESS ANY KEY TO INTERRUPT.");
  // The start loaded nothing new here, since both files were loaded before, but its time still
  // stands as that of the last change. The quiet tick moves only the time of the check.
  EXPECT_EQ(szRealtimeTimes, "Last changed at 09h:05:00, last checked at 09h:06:00.");
  EXPECT_EQ(Runs(), 1);
}

// The numbers are followed one by one from the first, so a gap hides everything behind it. Once
// the gap is filled, a single tick takes both files with one reload and one run.
TEST_F(RealtimeUpdate, TheSearchStopsAtTheFirstMissingNumber) {
  WriteScans(10, 11);
  WriteScan(13);
  Load({Numbered(10), Numbered(11)});
  Start();
  EXPECT_EQ(RealtimeFiles().lastFound, 11);
  EXPECT_EQ(Listed(), NumberedRange(10, 11));
  // Until 00012 appears, 00013 is not found; then both are.
  Tick();
  EXPECT_EQ(Runs(), 1);
  WriteScan(12);
  Tick();
  EXPECT_EQ(Listed(), NumberedRange(10, 13));
  EXPECT_EQ(LoadedNames(), NumberedRange(10, 13));
  EXPECT_EQ(Runs(), 2);
}

// The command works with the mode off and no scans loaded. In help mode it must ask for help only
// and leave the engine alone, which is why the recorded calls are cleared in between.
TEST_F(RealtimeUpdate, ShowLastFitInfoWritesTheFitInformationAgainOrHelps) {
  w->SendCommand(CM_SHOW_LAST_FIT_INFO);
  EXPECT_EQ(entries.names(), Names{"ShowFitInfo"});
  entries.calls.clear();
  helptest::ExpectOnlyTheHelpPrompt(program, *w, {CM_SHOW_LAST_FIT_INFO});
  EXPECT_TRUE(entries.calls.empty());
}

TEST_F(RealtimeUpdate, TheFittedNoiseIsTakenOutOfTheScansAfterEachRun) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  blocalFitRINoise = 1;
  // Each run finds an offset of 0.05 OD in every scan.
  entries.action = [](const std::string& name) {
    if (name == "RunDiscreteSed" && pRINoise)
      for (int i = 1; i <= nScans; ++i) pRINoise[i] = 0.05f;
  };
  Start();
  WriteScan(12);
  Tick();
  ASSERT_EQ(nScans, 3);
  // The files start at 0.2 OD at 5.9 cm.
  for (int i = 1; i <= nScans; ++i) EXPECT_NEAR(ppScanSignal[i][1], 0.15, 1e-6) << i;
  EXPECT_TRUE(program.dialogs.messageTexts().empty()) << "no notice in the realtime mode";
}

// ---- the distribution range -------------------------------------------------------------------

// A c(s) fixture: grid 0.5, 1, 2, 2 + L, 3 + L with c = 1 everywhere but at grid point 2 (spike).
// The trapezoid areas are exact: from grid point 3 on the area is L + 1 and the last interval 1;
// from grid point 2 on the spike's interval adds (spike + 1) / 2.
struct Distribution {
  // Index 0 is unused; the grid points are 1 to 5, which matches the nMCDGridPoints = 5 set by the
  // tests.
  float grid[6];
  float values[6];
  // With the range taken from point 3, a span of 19 puts 1/20 = 5 % into the last interval, 99
  // gives 1 % and 1999 gives 0.05 %. Starting at point 2 without a spike adds an area of 1, so 19
  // gives 1/21, still near 5 %. A level of 0 makes the whole area 0.
  Distribution(float span, float spike = 1, float level = 1) {
    const float g[6] = {0, 0.5f, 1, 2, 2 + span, 3 + span};
    for (int i = 0; i < 6; ++i) grid[i] = g[i], values[i] = level;
    values[2] = spike * level;
  }
};

TEST_F(RealtimeUpdate, TheRangeFollowsTheShareOfTheLastGridInterval) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  // Starting from an upper limit of 10, too large a share in the last interval widens the range to
  // 15 and a very small one narrows it to 9. An area of 0 has no share to compute and must leave
  // the limit alone.
  const struct {
    const char* name;
    float span, spike, level;
    bool discrete, massGrid;
    int answer;
    float upper;
    bool adjusted;
  } cases[] = {
      {"5 %: wider", 19, 1, 1, false, false, platform::IDYES, 15, true},
      {"0.05 %: narrower", 1999, 1, 1, false, false, platform::IDYES, 9, true},
      {"1 %: unchanged", 99, 1, 1, false, false, platform::IDYES, 10, false},
      {"5 % but no automatic range", 19, 1, 1, false, false, platform::IDNO, 10, false},
      {"total area 0", 19, 1, 0, false, false, platform::IDYES, 10, false},
      // The spike's interval counts for plain c(s) (1/70 = 1.4 %)...
      {"c(s) with a spike at point 2", 19, 99, 1, false, false, platform::IDYES, 10, false},
      // ...but with a discrete species at point 2 the range starts at point 3 (1/20).
      {"c(s) + discrete", 19, 99, 1, true, false, platform::IDYES, 15, true},
      {"c(M) on the molar-mass grid", 19, 1, 1, false, true, platform::IDYES, 15, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Distribution d(c.span, c.spike, c.level);
    bContinuousModel = 1;
    bMCDinS = c.massGrid ? 0 : 1;
    bCsPlusDiscrete = c.discrete ? 1 : 0;
    // Just one of the two grid pointers is set, the other is null, so each case shows which grid
    // the adjustment reads.
    pMCDGrid = c.massGrid ? nullptr : d.grid;
    pMCDGridAlt = c.massGrid ? d.grid : nullptr;
    pMCDValues = d.values;
    nMCDGridPoints = 5;
    // The limit is kept in two places, here and in the fit parameter after those of the
    // components. Both are set back to 10, because an earlier case may have moved them, and both
    // must change together.
    MCDsmax = 10;
    pFitParams[nComponents + 1] = 10;
    entries.calls.clear();
    Start(std::nullopt, c.answer);
    // The limits are checked before the tick. The recorded run leaves the distribution as it is,
    // so the next pass could move them again.
    EXPECT_FLOAT_EQ(MCDsmax, c.upper);
    EXPECT_FLOAT_EQ(pFitParams[nComponents + 1], c.upper);
    EXPECT_EQ(RealtimeTicks().bRangeAdjusted, c.adjusted);
    // A changed range makes the next tick reload and run without new files.
    Tick();
    EXPECT_EQ(Runs(), c.adjusted ? 2 : 1);
    // The mode must end inside the loop body: the grid and value pointers lead into d, which goes
    // at the end of each pass.
    w->SendCommand(CM_STOP_REALTIME_UPDATE);
  }
}

// The start widens the range from 10 to 15 and sets the flag. The tick runs once more and gets a
// last share of 1/101, about 1 %, so the limit stays at 15 and the flag is cleared. The tick after
// that finds no reason to run.
TEST_F(RealtimeUpdate, AnAdjustedRangeRunsOnceMoreAndSettles) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  Distribution wide(19), settled(99);
  bContinuousModel = bMCDinS = 1;
  pMCDGrid = wide.grid;
  pMCDValues = wide.values;
  nMCDGridPoints = 5;
  MCDsmax = 10;
  Start();
  ASSERT_EQ(RealtimeTicks().bRangeAdjusted, 1);
  // The run at the next tick gives a distribution whose last interval holds 1 %.
  entries.action = [&](const std::string& name) {
    if (name == "RunContiSed") pMCDGrid = settled.grid, pMCDValues = settled.values;
  };
  Tick();
  EXPECT_EQ(Runs(), 2);
  EXPECT_FLOAT_EQ(MCDsmax, 15);
  EXPECT_EQ(RealtimeTicks().bRangeAdjusted, 0);
  Tick();
  EXPECT_EQ(Runs(), 2);
}

TEST_F(RealtimeUpdate, AKeptDistributionZoomIsAppliedAgainAfterEachLoad) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  // With a span of 99 the range needs no adjustment, so the reload below is due to the new file
  // alone.
  Distribution d(99);
  bContinuousModel = bMCDinS = 1;
  pMCDGrid = d.grid;
  pMCDValues = d.values;
  nMCDGridPoints = 5;
  Start();
  EXPECT_EQ(bDistZoomKept, 0);
  // The zoom is set by hand after the start, at which point the flag is still 0. bRangeZoom is set
  // to 1 as a marker, so that its return to 0 can be seen.
  bDistZoomKept = 1;
  xDistZoomLow = 2;
  xDistZoomHigh = 40;
  bRangeZoom = 1;
  WriteScan(12);
  Tick();
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(bRangeZoom, 0);  // ZoomDistributionPlot ran
  EXPECT_EQ(bDistZoomKept, 1);
}

// ---- temperature ------------------------------------------------------------------------------

TEST_F(RealtimeUpdate, ATemperatureStepOfOneDegreeIsToldOnce) {
  const std::string warning =
      "temperature fluctuations > 1 C, convection likely, restarting run should be considered";
  // Read into floats, 3.7 -> 4.7 and 16.3 -> 15.3 differ by a few ten-millionths less than 1.
  const struct {
    const char *first, *later;
    bool told;
  } cases[] = {{"20.0", "21.0", true},   {"20.0", "19.0", true}, {"24.3", "25.3", true},
               {"3.7", "4.7", true},     {"16.3", "15.3", true}, {"20.0", "20.99", false},
               {"20.0", "19.01", false}, {"20.0", "20.5", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " -> " + c.later);
    // 00012 is written but not loaded by hand. The start finds it, so three scans of equal
    // temperature are in place before the step comes with 00013.
    for (int n : {10, 11, 12}) WriteScanWithTemperature(n, c.first);
    Load({Numbered(10), Numbered(11)});
    Start();
    EXPECT_FALSE(Told(warning));
    WriteScanWithTemperature(13, c.later);
    Tick();
    EXPECT_EQ(LoadedNames(), NumberedRange(10, 13));
    EXPECT_EQ(CountTold(warning), c.told ? 1 : 0);
    // Each start has to clear this flag: a case without a warning follows cases that set it, and
    // still expects 0.
    EXPECT_EQ(RealtimeTicks().bTemperatureWarned, c.told);
    // Not again at later ticks.
    WriteScanWithTemperature(14, c.later);
    Tick();
    EXPECT_EQ(nScans, 5);
    EXPECT_EQ(CountTold(warning), c.told ? 1 : 0);
    EXPECT_EQ(bRealtimeUpdate, 1);
    w->SendCommand(CM_STOP_REALTIME_UPDATE);
    // 00013 and 00014 are deleted, or the next start would find them at once and the step would no
    // longer arrive with a tick.
    std::remove(data.file(Numbered(13)).c_str());
    std::remove(data.file(Numbered(14)).c_str());
    program.dialogs.clearAsked();
  }
}

// ---- the end ----------------------------------------------------------------------------------

TEST_F(RealtimeUpdate, AKeyCommand541OrAnAbortedFitEndTheMode) {
  const std::string told = "realtime update stopped by user interrupt";
  enum class End { Key, Command, AbortedFit };
  for (End end : {End::Key, End::Command, End::AbortedFit}) {
    // The start switches scan identification on whatever it was before, and the end must bring
    // back the earlier value. Only trying both values shows that it is restored and not simply
    // switched off.
    for (std::uint8_t before : {0, 1}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(end)) + " scan identification " + std::to_string(before));
      WriteScans(10, 11);
      Load({Numbered(10), Numbered(11)});
      bScanIdentification = before;
      Start();
      ASSERT_EQ(bRealtimeUpdate, 1);
      ASSERT_EQ(bScanIdentification, 1);
      // The recorded calls are not cleared between the cases, so the count is compared with the
      // one taken after this start.
      const int runs = Runs();
      if (end == End::Key) {
        testkit::PressKey(*w, Qt::Key_A, Qt::NoModifier, "a");
      } else if (end == End::Command) {
        w->SendCommand(CM_STOP_REALTIME_UPDATE);
      } else {
        // Setting the flag ends nothing by itself; the next tick notices it and stops the mode
        // with the same message as a key press. Command 541 ends the mode without a message.
        FitRun().bAbortFit = 1;
        Tick();
      }
      EXPECT_EQ(CountTold(told), end == End::Command ? 0 : 1);
      EXPECT_EQ(bRealtimeUpdate, 0);
      EXPECT_FALSE(w->HasTimer(kRealtimeTimerId));
      EXPECT_FALSE(w->IsMenuItemChecked(CM_REALTIME_UPDATE_OF_FILES));
      EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Arrow);
      EXPECT_EQ(bScanIdentification, before);
      // A tick that still arrives does nothing, new files or not.
      WriteScan(12);
      const std::size_t asked = program.dialogs.asked().size();
      Tick();
      EXPECT_EQ(Runs(), runs);
      EXPECT_EQ(program.dialogs.asked().size(), asked);
      EXPECT_EQ(nScans, 2);
      // Both clean-ups matter for the next pass: a remaining 00012 would be found by its start,
      // and a flag still set would end its mode at the first tick.
      std::remove(data.file(Numbered(12)).c_str());
      program.dialogs.clearAsked();
      FitRun().bAbortFit = 0;
    }
  }
}

TEST_F(RealtimeUpdate, ATickOfAnotherTimerOrWhileStoppingDoesNothing) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  Start();
  WriteScan(12);
  w->FireTimer(12);
  // The tick is dropped, but nothing is lost: the mode stays on and 00012 is picked up by the
  // first tick after the flag is cleared.
  RealtimeTicks().bRealtimeStopping = 1;
  Tick();
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(nScans, 2);
  EXPECT_EQ(bRealtimeUpdate, 1);
  RealtimeTicks().bRealtimeStopping = 0;
  Tick();
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(nScans, 3);
}

TEST_F(RealtimeUpdate, ATickThatArrivesDuringARunIsHeldBackNotRunInsideIt) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  Start();
  WriteScan(12);
  int nested = 0;
  // Set after the start, so it acts in the run of the tick below. It adds a file and fires the
  // timer from inside that run, and nested collects any run started that way.
  entries.action = [&](const std::string&) {
    WriteScan(13);
    const int runs = Runs();
    Tick();
    nested += Runs() - runs;
  };
  const int heldBack = w->HeldBackCount();
  Tick();
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(w->HeldBackCount(), heldBack + 1);
  EXPECT_EQ(Runs(), 2);
  // 00013 was written after this tick had already made its list, so it is not among the loaded
  // files.
  EXPECT_EQ(LoadedNames(), NumberedRange(10, 12));
  // The next tick takes the file that came during the run.
  entries.action = nullptr;
  Tick();
  EXPECT_EQ(LoadedNames(), NumberedRange(10, 13));
  EXPECT_EQ(Runs(), 3);
}

// ---- the test of approach to equilibrium ------------------------------------------------------

class RealtimeEqTest : public RealtimeUpdate {
 protected:
  // Two series, ".RA1" and ".RA2", two files each from 00001; the test's series as its grouping
  // leaves them.
  void LoadSeries() {
    // Files with the same number get the same time in both series, so time alone does not tell the
    // series apart.
    for (int n : {1, 2}) {
      WriteScan(n, 20.0, ".RA1");
      WriteScan(n, 20.0, ".RA2");
    }
    Load({Numbered(1, ".RA1"), Numbered(2, ".RA1"), Numbered(1, ".RA2"), Numbered(2, ".RA2")});
    bApproachToEqTest = 1;
    EqTestTables().nEqSeriesExt = 2;
    // The tables count from 1; the first entry is a filler. Each series is searched from its own
    // first number, here 1.
    EqTestTables().ppszEqSeriesExt = {"", ".RA1", ".RA2"};
    EqTestTables().pnEqExtFirstNumber = {0, 1, 1};
    EqTestTables().nEqSeries = 2;
    EqTestTables().pnEqSeriesScans = {0, 2, 2};
  }
  // The equilibrium test asks these two questions in place of the batch prompt, in this order. The
  // batch is then set to 1000, which keeps the loading step at 1 for the few files here.
  void StartEq(int keepGoing, int allCells) {
    program.dialogs.answerMessage(keepGoing).answerMessage(allCells);
    w->SendCommand(CM_REALTIME_UPDATE_OF_FILES);
  }
};

TEST_F(RealtimeEqTest, ANewFileOfEitherSeriesLoadsEveryFileAndRepeatsTheTest) {
  LoadSeries();
  StartEq(platform::IDYES, platform::IDNO);
  const std::vector<testkit::Asked>& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "EQ TEST");
  EXPECT_EQ(asked[0].text, "keep going automatically with using default fitting limits for all new series?");
  EXPECT_EQ(asked[1].caption, "EQ TEST");
  EXPECT_EQ(asked[1].text, "load data from all cells?");
  EXPECT_EQ(bEqTestKeepGoing, 1);
  EXPECT_EQ(bEqTestAllCells, 0);
  EXPECT_EQ(nRealtimeBatch, 1000);
  // The flag is set at the start as if the warning had been given. The scans that are 5 degrees
  // warmer therefore bring up no box later on.
  EXPECT_EQ(RealtimeTicks().bTemperatureWarned, 1);
  EXPECT_EQ(entries.names(), Names{"TestEquilibriumApproach"});
  EXPECT_EQ(nScans, 4);  // nothing new at the start: no load
  // A quiet tick only repaints; the fit information is not shown in the test.
  bShowFitInfoOnPaint = 0;
  Tick();
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(bShowFitInfoOnPaint, 0);
  // A new file of either series: every listed file loads (the later scans 5 degrees warmer).
  WriteScan(3, 25.0, ".RA2");
  Tick();
  const Names ra1 = NumberedRange(1, 3, 1, ".RA1"), ra2 = NumberedRange(1, 3, 1, ".RA2");
  // The list goes series by series and by number within each, so the new .RA2 file comes last and
  // a later 00003.RA1 is put in before the .RA2 files.
  EXPECT_EQ(Listed(), Names({ra1[0], ra1[1], ra2[0], ra2[1], ra2[2]}));
  EXPECT_EQ(nLoadEveryNth, 1);
  EXPECT_EQ(Runs(), 2);
  WriteScan(3, 25.0, ".RA1");
  Tick();
  EXPECT_EQ(Listed(), Names({ra1[0], ra1[1], ra1[2], ra2[0], ra2[1], ra2[2]}));
  EXPECT_EQ(LoadedNames(), Listed());
  EXPECT_EQ(Runs(), 3);
  EXPECT_EQ(entries.names().back(), "TestEquilibriumApproach");
  // 00005.RA1 without its 00004 is not found.
  WriteScan(5, 25.0, ".RA1");
  Tick();
  EXPECT_EQ(Runs(), 3);
  EXPECT_EQ(OkSounds(), 2);
  // The two messages are the questions of the start.
  EXPECT_EQ(program.dialogs.messageTexts().size(), 2u) << "no temperature box";
}

TEST_F(RealtimeEqTest, WithAllCellsTheOtherCellsAreAppendedOnce) {
  LoadSeries();
  WriteScan(1, 20.0, ".RA3");
  WriteScan(2, 20.0, ".RA3");
  WriteScan(2, 20.0, ".RA5");  // without its 00001: not found
  StartEq(platform::IDNO, platform::IDYES);
  EXPECT_EQ(bEqTestKeepGoing, 0);
  EXPECT_EQ(bEqTestAllCells, 1);
  const Names expected = {Numbered(1, ".RA1"), Numbered(2, ".RA1"), Numbered(1, ".RA2"),
                          Numbered(2, ".RA2"), Numbered(1, ".RA3"), Numbered(2, ".RA3")};
  // Listed() builds the list once more after the start has already done so. The .RA3 files must
  // still appear a single time.
  EXPECT_EQ(Listed(), expected);
  EXPECT_EQ(LoadedNames(), expected);
  EXPECT_EQ(nLoadEveryNth, 1);
  EXPECT_EQ(Runs(), 1);
}

// ---- bad input --------------------------------------------------------------------------------

TEST_F(RealtimeUpdate, AnEarliestScanNotNamedByANumberStartsNothing) {
  testkit::ScanFileSpec s =
      testkit::MakeScan('R', 71, 5.9, 0.02, [](double r) { return 0.2 + 0.5 * (r - 5.9); });
  for (const char* name : {"run7.RA1", "run8.RA1"}) {
    testkit::WriteTestScan(data.file(name), s);
    // The second file is 100 later, which makes run7.RA1 the earliest scan, the one whose name is
    // examined.
    s.time += 100;
  }
  Load({"run7.RA1", "run8.RA1"});
  bScanIdentification = 0;
  w->SendCommand(CM_REALTIME_UPDATE_OF_FILES);
  // One message and no prompt: the name is checked before the batch is asked for. The checks below
  // make sure that a refused start leaves the mode, the timer, the menu and the settings as they
  // were.
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "REALTIME MODE");
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "realtime update needs scan files named by number, e.g. 00012.RA1");
  EXPECT_EQ(bRealtimeUpdate, 0);
  EXPECT_EQ(bScanIdentification, 0);
  EXPECT_FALSE(w->HasTimer(kRealtimeTimerId));
  EXPECT_FALSE(w->IsMenuItemChecked(CM_REALTIME_UPDATE_OF_FILES));
  EXPECT_EQ(Runs(), 0);
  EXPECT_EQ(nRealtimeBatch, 20);
}

TEST_F(RealtimeUpdate, ScanFileNumbersAreNamesOfDigitsOnly) {
  // Leading zeros are dropped and the extension may be missing. A sign, a leading blank, a letter
  // or an empty name is refused. A number too large for an int is held at 2147483647 instead of
  // overflowing.
  const struct {
    const char* name;
    bool number;
    int value;
  } cases[] = {{"00012.RA1", true, 12}, {"00000.IP2", true, 0},  {"123456.RI1", true, 123456},
               {"12", true, 12},        {"12a.RA1", false, 0},   {"-0005.RA1", false, 0},
               {".RA1", false, 0},      {" 0012.RA1", false, 0}, {"99999999999999.RA1", true, 2147483647}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at -1, so that the 0 read from "00000.IP2" can be told from a value that was never
    // written.
    int value = -1;
    EXPECT_EQ(RealtimeFileNumber(c.name, &value), c.number);
    if (c.number) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST_F(RealtimeUpdate, ALoadErrorAtATickIsToldAndTheModeGoesOnAndLoadsAgain) {
  WriteScans(10, 11);
  Load({Numbered(10), Numbered(11)});
  Start();
  // 00012 is there but not readable yet (the instrument still writes it).
  testkit::WriteFile(data.file(Numbered(12)), "garbage\n");
  Tick();
  // The two entries are the batch prompt of the start and the load error. The failed load leaves
  // no scans, so there is no run, but the timer stays on.
  ASSERT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(program.dialogs.asked()[1].caption, "LOAD ERROR");
  EXPECT_EQ(nScans, 0);
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(bRealtimeUpdate, 1);
  EXPECT_TRUE(w->HasTimer(kRealtimeTimerId));
  EXPECT_FALSE(Told("realtime update stopped by user interrupt"));
  // Written in full by the next minute: the next tick loads the list again and runs.
  WriteScan(12);
  Tick();
  EXPECT_EQ(LoadedNames(), NumberedRange(10, 12));
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(bRealtimeUpdate, 1);
}

}  // namespace
