// The raw-data tools as the user gives them: the questions each command asks (captions, texts,
// defaults), what the scans hold afterwards, the save offered at the end, the tools that write new
// scan files, and the window after fitted noise was taken out of the scans.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_set.h"
#include "scandata/scanfile_format.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/testkit/scan_files.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the raw-data commands. A test loads scans, queues its answers in program.dialogs,
// runs one command with Send, and then compares the log of questions and the global scan arrays
// with copies taken before. Answers must be queued before Send, because the questions come up
// while the command runs. Between two commands a test clears the log, so that positions in Asked()
// count from the new command's first question.
class RawDataCommands : public panetest::PaneWindowTest {
 protected:
  // The base set-up runs first, since the zoom level kept below is read from the program it
  // prepares. Each global is registered with keep before a test changes it; a global that a new
  // test changes must be added here or kept in that test.
  void SetUp() override {
    PaneWindowTest::SetUp();
    keep.keep(bInfoWizardMessages, bDLSData, blocalFitRINoise, bOldFilenameConvention, bVariableSpeed);
    keep.keep(FitLeftLim, FitRightLim, DataZoom().nZoomLevel);
    // Switched on after being registered above, because several tests expect the notices titled
    // ATTENTION or the text about RI noise. The time-invariant noise test sets it to 0 to see the
    // notice disappear.
    bInfoWizardMessages = 1;
  }
  // The speed profile and the file list that a command may have made are released before the base
  // class takes its own things down. The pointer is null in tests that never build a profile,
  // where delete does nothing, and it is reset so that the next test does not see a freed profile.
  void TearDown() override {
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    FreeFileList();
    PaneWindowTest::TearDown();
  }
  // Three absorbance scans 5.95 .. 7.25 cm; signal 0.1 k + 0.2 r, fit = signal - 0.01 k.
  void Scans(float r0 = 5.95f, float r1 = 7.25f) {
    panetest::PaneScans s;
    s.r0 = r0;
    s.r1 = r1;
    // Signals differ by scan and by radius, so a mix-up of either shows in the values: scan 2 at
    // 6.0 cm holds 0.2 + 1.2 = 1.4.
    s.signal = [](int k, float r) { return 0.1f * static_cast<float>(k) + 0.2f * r; };
    s.residual = [](int k, int) { return 0.01f * static_cast<float>(k); };
    Load(s);
    for (int k = 1; k <= nScans; ++k) pScanHeaders[k].cType = 'R';
    // Whatever the loading logged is dropped, so that the first entry a test sees belongs to its
    // own command. A test that calls Load directly has to do this itself when it counts questions.
    program.dialogs.clear();
  }
  // Deep copies of all scan signals, independent of later changes to the arrays. The program's
  // arrays count from 1 and the vectors from 0, so ppScanSignal[2][10] is found at [1][9] of the
  // result.
  std::vector<std::vector<float>> Signals() const {
    std::vector<std::vector<float>> all;
    for (int s = 1; s <= nScans; ++s)
      all.emplace_back(ppScanSignal[s] + 1, ppScanSignal[s] + pnScanPoints[s] + 1);
    return all;
  }
  // Flattens every dialog to one line in the order shown: a file dialog as "[title] initial name",
  // the others as "caption: text". A message without a caption therefore starts with ": ", and a
  // prompt shows its default as the text; its question is found through Prompts().
  std::vector<std::string> Asked() const {
    std::vector<std::string> t;
    for (const testkit::Asked& a : program.dialogs.asked())
      t.push_back(a.kind == testkit::Asked::Kind::File ? "[" + a.file.title + "] " + a.file.initialName
                                                       : a.caption + ": " + a.text);
    return t;
  }
  // The prompts asked: text, caption, default shown.
  std::vector<std::vector<std::string>> Prompts() const {
    std::vector<std::vector<std::string>> p;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Prompt) p.push_back({a.prompt.prompt, a.caption, a.prompt.initial});
    return p;
  }
  // A fatal assertion inside a helper leaves only the helper, so after a refused command the test
  // is marked as failed but still runs on to its next line.
  void Send(int id) { ASSERT_TRUE(w->SendCommand(id)) << id; }
  std::string Folder() const { return data.path().string(); }

  // As a member it is destroyed after TearDown has run, so the clean-up there still sees the
  // values the test left.
  testkit::GlobalsRestorer keep;
  testkit::TempFolder data;
};

TEST_F(RawDataCommands, InvertAndSubtractAConstantThenOfferTheirSave) {
  Scans();
  const auto before = Signals();
  program.dialogs.answerMessage(platform::IDNO);
  Send(CM_INVERT_RAW_DATA);
  EXPECT_EQ(Asked(), std::vector<std::string>{": save new data?"});
  // Answering No to the save does not take the inversion back; the next command works on the
  // inverted signals, which is why its expected value starts from -before.
  EXPECT_FLOAT_EQ(ppScanSignal[2][10], -before[1][9]);

  program.dialogs.clear();
  program.dialogs.answerPrompt("0.05").answerMessage(platform::IDNO);
  Send(CM_SUBTRACT_CONSTANT_VALUE);
  EXPECT_EQ(Prompts(),
            (std::vector<std::vector<std::string>>{
                {"subtract constant (e.g. known baseline)", "SUBTRACT CONSTANT", FormatPromptDefault(0)}}));
  EXPECT_EQ(Asked().back(), ": save data?");
  EXPECT_NEAR(ppScanSignal[2][10], -before[1][9] - 0.05f, 1e-6f);

  // Yes runs Save Raw Data Set (263), which asks its own questions.
  program.dialogs.clear();
  // The queue follows the order of the questions: 0 for the constant, Yes to the save, No to the
  // descriptive file names, Cancel in the folder dialog. Subtracting 0 keeps the signals as they
  // are while the save path is exercised.
  program.dialogs.answerPrompt("0")
      .answerMessage(platform::IDYES)
      .answerMessage(platform::IDNO)
      .answerFileCancel();
  Send(CM_SUBTRACT_CONSTANT_VALUE);
  const std::vector<std::string> asked = Asked();
  // A fatal check, because the lines below index into the list and would read past its end if a
  // question were missing.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[2], ": save data with wavelenth/speed information in filename (e.g. '20k280_001.ra1')?");
  EXPECT_EQ(asked[3], "[save raw data in new directory] x.rxx");
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

TEST_F(RawDataCommands, LightScatteringDataAreRefusedAndTheSaveIsStillOffered) {
  Scans();
  const auto before = Signals();
  bDLSData = 1;
  // One answer is enough for two messages: the error is a plain notice and takes nothing from the
  // queue, so the No goes to the save question. Other tests with notices count their answers the
  // same way.
  program.dialogs.answerMessage(platform::IDNO);
  Send(CM_INVERT_RAW_DATA);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"ERROR: not implemented for DLS data", ": save new data?"}));
  EXPECT_EQ(Signals(), before);
}

TEST_F(RawDataCommands, RadialCalibrationMapsTheTwoReferenceRadiiAndTimesTakeTheirOffsets) {
  Scans(5.85f, 7.15f);
  // The scans run from 5.85 to 7.15, and the two answers say where these ends belong. The range
  // shrinks from 1.30 to 1.20 cm, with the first point landing on 5.9 and the last on 7.1.
  program.dialogs.answerPrompt("5.9").answerPrompt("7.1").answerMessage(platform::IDNO);
  Send(CM_CORRECT_IF_RADIAL_CALIBRATION);
  const auto prompts = Prompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], (std::vector<std::string>{"left transition grey-black was at", "RECALIBRATE RADIUS",
                                                  FormatPromptDefault(5.9f)}));
  EXPECT_EQ(prompts[1][2], FormatPromptDefault(7.1f));
  EXPECT_EQ(program.dialogs.asked().at(0).caption, "RECALIBRATE RADIUS");
  EXPECT_EQ(Asked().back(), ": save new data?");
  EXPECT_NEAR(ppScanRadius[1][1], 5.9f, 1e-5f);
  EXPECT_NEAR(ppScanRadius[1][pnScanPoints[1]], 7.1f, 1e-5f);

  // 550: the w^2t offset proposed is omega^2 dt of scan 1 (50000 rpm).
  program.dialogs.clear();
  // Revolutions per minute become radians per second: 50000 * 2 pi / 60 is about 5236. Squared and
  // multiplied by the 60 s typed in the first prompt this gives about 1.645e9, the offset the
  // second prompt should propose.
  const double omega = 50000 * 2 * PI / 60;
  const float w2t = static_cast<float>(omega * omega * 60);
  // The typed 1000 is far from the proposed value, so the check on dW2t proves that the entry is
  // used and not the default.
  program.dialogs.answerPrompt("60").answerPrompt("1000").answerMessage(platform::IDNO);
  const double t0 = pScanHeaders[2].dRecordedTime, w0 = pScanHeaders[2].dW2t, d0 = pScanHeaders[2].dTime;
  Send(CM_ADD_CONSTANT_TIME_AND_W2T);
  EXPECT_EQ(Asked().front(), "TIME OFFSET: correct time and w^2t entry of file (e.g. after power failure)");
  EXPECT_EQ(Prompts().at(1), (std::vector<std::string>{"elapsed w^2t offset (rad^2/sec)", "TIME OFFSET",
                                                       FormatPromptDefault(w2t)}));
  EXPECT_DOUBLE_EQ(pScanHeaders[2].dRecordedTime, t0 + 60);
  EXPECT_DOUBLE_EQ(pScanHeaders[2].dW2t, w0 + 1000);
  // Only the recorded time and the w^2t entry take offsets; dTime must stay exactly as it was.
  EXPECT_DOUBLE_EQ(pScanHeaders[2].dTime, d0);
}

TEST_F(RawDataCommands, SimulatedDataAreAddedOrSubtractedOnlyWhenAsked) {
  struct Case {
    std::vector<int> answers;
    float factor;  // of the fit
    bool saveOffered;
  };
  // Yes to the first question adds and ends the questions; No leads to a second one about
  // subtracting. The last No of the first two cases declines the save, while two refusals leave
  // the data alone and no save is offered.
  const Case cases[] = {{{platform::IDYES, platform::IDNO}, 1, true},
                        {{platform::IDNO, platform::IDYES, platform::IDNO}, -1, true},
                        {{platform::IDNO, platform::IDNO}, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    // Loading afresh in each round keeps one case's result out of the next and also empties the
    // log.
    Scans();
    const auto before = Signals();
    for (int a : c.answers) program.dialogs.answerMessage(a);
    Send(CM_ADD_OR_SUBTRACT_SIMULATED_DATA);
    EXPECT_EQ(Asked().front(), "ADD OR SUBTRACT SCANS: add simulated data to existing data?");
    EXPECT_EQ(Asked().back() == ": save data?", c.saveOffered);
    for (int k = 1; k <= 3; ++k) {
      const float v = before[static_cast<std::size_t>(k - 1)][20];
      // The fit is the signal less 0.01 k. For scan 1 at point 21 (6.05 cm) the signal is 1.31 and
      // the fit 1.30, so adding gives 2.61, subtracting leaves the residual 0.01, and factor 0
      // leaves 1.31.
      EXPECT_NEAR(ppScanSignal[k][21], v + c.factor * (v - 0.01f * static_cast<float>(k)), 1e-5f);
    }
  }
}

TEST_F(RawDataCommands, MirrorMapsSixToSevenAndKeepsTheRadiiAscending) {
  Scans();
  // The prompts take the two limits 5.85 and 7.15, whose sum is 13.0, so a radius r goes to 13.0 -
  // r and 6.0 lands on 7.0. The Yes asks for the signal to change its sign as well; the final No
  // declines the save.
  program.dialogs.answerMessage(platform::IDOK)
      .answerPrompt(FormatPromptDefault(5.85f))
      .answerPrompt(FormatPromptDefault(7.15f))
      .answerMessage(platform::IDYES)
      .answerMessage(platform::IDNO);
  // The signal at 6.0 cm before.
  int at6 = 1;
  while (ppScanRadius[1][at6] < 5.9999f) ++at6;
  // Read before the command, which overwrites the arrays in place. The search bound of 5.9999 lets
  // a float slightly below 6.0 still count as 6.0.
  const float v6 = ppScanSignal[1][at6];
  Send(CM_MIRROR_IMAGE_OF_RAW_DATA);
  EXPECT_EQ(program.dialogs.asked().at(0).caption, "MIRROR DATA");
  EXPECT_EQ(Asked().at(3), "MIRROR DATA: with upside-down reflection?");
  int at7 = 1;
  while (ppScanRadius[1][at7] < 6.9999f) ++at7;
  EXPECT_NEAR(ppScanRadius[1][at7], 7.0f, 1e-4f);
  EXPECT_FLOAT_EQ(ppScanSignal[1][at7], -v6);
  // Reflection turns the order of the radii round, so the points have to be reversed too; this
  // checks that no pair is left equal or descending.
  for (int p = 2; p <= pnScanPoints[1]; ++p) ASSERT_GT(ppScanRadius[1][p], ppScanRadius[1][p - 1]);
  EXPECT_EQ(Asked().back(), ": save data?");
  // Cancel at the explanation: nothing.
  program.dialogs.clear();
  const auto before = Signals();
  program.dialogs.answerMessage(platform::IDCANCEL);
  Send(CM_MIRROR_IMAGE_OF_RAW_DATA);
  EXPECT_EQ(Signals(), before);
  EXPECT_EQ(program.dialogs.asked().size(), 1u);
}

TEST_F(RawDataCommands, NoiseOfNegativeMagnitudeChangesNothingButTheSaveIsOffered) {
  Scans();
  const auto before = Signals();
  // A scale factor of 1 leaves the signals unscaled, so any change seen afterwards could only come
  // from the noise.
  program.dialogs.answerPrompt("1").answerPrompt("-1").answerMessage(platform::IDNO);
  Send(CM_ADD_NOISE_OR_SCALE_SIGNALS);
  EXPECT_EQ(Prompts(), (std::vector<std::vector<std::string>>{
                           {"scale factor for scan signals", "SCALE SIGNAL", FormatPromptDefault(1)},
                           {"enter magnitude of noise", "ADD NOISE TO DATA", FormatPromptDefault(0.005f)}}));
  EXPECT_EQ(Signals(), before);
  EXPECT_EQ(Asked().back(), ": save data?");
}

TEST_F(RawDataCommands, BlankScanIsSubtractedAndAnUnreadableOneIsReported) {
  Scans();
  // The blank starts at 5.8 with a step of 0.01, while the scans have 0.005, so values between its
  // points are needed. A straight line makes linear interpolation exact, and 0.1 k + 0.1 r should
  // remain.
  testkit::WriteTestScan(data.file("blank"),
                         testkit::MakeScan('R', 200, 5.8, 0.01, [](double r) { return 0.1 * r; }));
  const auto before = Signals();
  program.dialogs.answerFiles(Folder(), {"blank"}).answerMessage(platform::IDNO);
  Send(CM_SUBTRACT_BLANK_SCAN);
  EXPECT_EQ(Asked().front(), "[select blank scan to be subtracted] blank");
  for (int p = 1; p <= pnScanPoints[2]; p += 37)
    EXPECT_NEAR(ppScanSignal[2][p], before[1][static_cast<std::size_t>(p - 1)] - 0.1f * ppScanRadius[2][p],
                1e-5f);

  // A blank that cannot be read changes nothing; a cancelled dialog still offers the save.
  program.dialogs.clear();
  testkit::WriteFile(data.file("broken"), "not a scan\n");
  // A new copy is needed here, because the first blank is already subtracted and before no longer
  // describes the scans.
  const auto now = Signals();
  program.dialogs.answerFiles(Folder(), {"broken"}).answerMessage(platform::IDNO);
  Send(CM_SUBTRACT_BLANK_SCAN);
  EXPECT_EQ(Asked().at(1), "Error: LOAD ERROR");
  EXPECT_EQ(Signals(), now);
  program.dialogs.clear();
  program.dialogs.answerFileCancel().answerMessage(platform::IDNO);
  Send(CM_SUBTRACT_BLANK_SCAN);
  EXPECT_EQ(Asked().back(), ": save data?");
}

TEST_F(RawDataCommands, ExcludedRegionIsTheDisplayedRangeAndTheFitLimitsFollow) {
  Scans();
  const int n = pnScanPoints[1];
  // A displayed range that begins below the data: nothing goes.
  pDataPlot->SetRange(5.9f, 6.5f, 0, 2);
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDNO);
  Send(CM_EXCLUDE_REGION_FROM_RAW_DATA);
  EXPECT_EQ(Asked().front(), "exclude data from scans: is the displayed radial range the region to exclude?");
  EXPECT_EQ(pnScanPoints[1], n);

  program.dialogs.clear();
  // Both limits lie half a step away from the nearest points, so rounding in float cannot decide
  // whether a point is inside.
  pDataPlot->SetRange(6.3025f, 6.5025f, 0, 2);  // 6.305 .. 6.500: 40 points
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDNO);
  Send(CM_EXCLUDE_REGION_FROM_RAW_DATA);
  EXPECT_EQ(Asked().back(), ": save new data?");
  for (int s = 1; s <= 3; ++s) {
    EXPECT_EQ(pnScanPoints[s], n - 40);
    for (int p = 1; p <= pnScanPoints[s]; ++p) {
      const float r = ppScanRadius[s][p];
      ASSERT_TRUE(r < 6.3025f || r > 6.5025f) << r;
      // The signal is still the line at its own radius, which fails if radii and signals are
      // closed up by different amounts.
      ASSERT_NEAR(ppScanSignal[s][p], 0.1f * static_cast<float>(s) + 0.2f * r, 1e-5f);
    }
    // The fit range counts the new points: from the first at or beyond the left limit to the last
    // at or before the right one.
    const int first = pnFitFirstPoint[s], last = pnFitLastPoint[s];
    EXPECT_GE(ppScanRadius[s][first], FitLeftLim);
    // Together with the line above this pins the index to the very first point inside the limit.
    // The neighbour exists because the scans begin at 5.95, below the limit of 6.05.
    EXPECT_LT(ppScanRadius[s][first - 1], FitLeftLim);
    EXPECT_LE(ppScanRadius[s][last], FitRightLim);
    EXPECT_GT(ppScanRadius[s][last + 1], FitRightLim);
    // The limit in centimetres is unchanged by the exclusion; it is the point indices that are
    // recounted.
    EXPECT_NEAR(FitLeftLim, 6.05f, 1e-6f);
  }
}

TEST_F(RawDataCommands, FringeJumpThresholdHasItsFloorAndAsksForTheResiduals) {
  Scans();
  // The value 0.3 lies below the floor of 0.5 and brings up the notice, which takes no answer. The
  // two No answers go to the question about residuals and to the save.
  program.dialogs.answerPrompt("0.3").answerMessage(platform::IDNO).answerMessage(platform::IDNO);
  Send(CM_REMOVE_INTEGRAL_FRINGE_JUMPS);
  const char* caption = "REMOVE INTEGRAL FRINGE JUMP WITHIN SCAN";
  EXPECT_EQ(Prompts().at(0),
            (std::vector<std::string>{"enter threshold value", caption, FormatPromptDefault(0.8f)}));
  EXPECT_EQ(Asked(),
            (std::vector<std::string>{std::string(caption) + ": " + FormatPromptDefault(0.8f),
                                      std::string(caption) + ": threshold cannot be smaller than 0.5",
                                      std::string(caption) + ": judge from residuals?", ": save data?"}));
}

TEST_F(RawDataCommands, UndoRotorStretchWritesShiftedCopiesOnlyWhenAskedTo) {
  Scans();
  for (int k = 1; k <= 3; ++k)
    CopyToBuffer(ppScanFileName[k], kPathChars, "0000" + std::to_string(k) + ".ip1");
  // Load path and parameter file both point into the temporary folder, so that files placed
  // relative to them stay out of the working directory.
  CopyToBuffer(szLoadPath, kPathChars, Folder());
  CopyToBuffer(szTmpParsFile, kPathChars, data.file("~tmppars.ip1"));
  // No at "save new data?": nothing written, nothing more asked.
  program.dialogs.answerPrompt("8").answerMessage(platform::IDNO);
  Send(CM_UNDO_ROTOR_STRETCH);
  EXPECT_EQ(Prompts(), (std::vector<std::vector<std::string>>{
                           {"rotor (4 or 8)", "Undo Rotor Stretch", FormatPromptDefault(8)}}));
  EXPECT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked().back(), "Undo Rotor Stretch: save new data?");
  EXPECT_FALSE(fs::exists(data.file("1000.ip1")));
  EXPECT_FALSE(fs::exists(data.file("unstretch")));

  // Rotor 5: "invalid rotor", the module proposed is 0; the folder "unstretch" is proposed.
  program.dialogs.clear();
  // A rotor other than 4 or 8 is reported but does not end the command. It goes on with a proposed
  // module of 0, and the value typed in the last prompt takes its place.
  program.dialogs.answerPrompt("5")
      .answerMessage(platform::IDYES)
      .answerFiles(data.file("unstretch"), {"newscandata"})
      .answerMessage(platform::IDNO)
      .answerPrompt(FormatPromptDefault(9.59e-6f));
  Send(CM_UNDO_ROTOR_STRETCH);
  const auto asked = Asked();
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(asked[1], "Undo Rotor Stretch: invalid rotor");
  EXPECT_EQ(asked[3], "[save unstretched scans in folder] newscandata");
  EXPECT_EQ(Prompts().back(),
            (std::vector<std::string>{"stretch module", "Undo Rotor Stretch", FormatPromptDefault(0)}));
  // The expected shift is -9.59e-6 * 2500 = -0.023975 cm, so the first radius of 5.95 should be
  // about 5.926 in the written file.
  const float shift = -9.59e-6f * 2500;
  for (int k = 1; k <= 3; ++k) {
    // The copies are named by a thousand times the scan number: 00002.ip1 becomes 2000.ip1.
    const std::string file = data.file("unstretch/" + std::to_string(1000 * k) + ".ip1");
    ASSERT_TRUE(fs::exists(file)) << file;
  }
  ScanHeader h;
  int count = 0;
  float *r = nullptr, *y = nullptr, *third = nullptr;
  ASSERT_TRUE(ReadScanFile(data.file("unstretch/2000.ip1").c_str(), &h, &count, &r, &y, &third, nullptr, 0));
  bAbsorbanceData = 1;  // the reader set the flags of what it read
  EXPECT_NEAR(r[1], 5.95f + shift, 1e-4f);
  EXPECT_EQ(h.fRpm, 50000);
  // The reader hands over arrays counted from 1, and the caller releases them with the same
  // bounds. The third column can be null and is checked before it is freed.
  free_vector(r, 1, count);
  free_vector(y, 1, count);
  if (third) free_vector(third, 1, count);
  // The loaded data stay unshifted.
  EXPECT_FLOAT_EQ(ppScanRadius[2][1], 5.95f);
}

TEST_F(RawDataCommands, AverageScansReplacesTheSetByTheGridMeanOrLeavesItOnCancel) {
  Scans();
  for (int k = 1; k <= 3; ++k)
    CopyToBuffer(ppScanFileName[k], kPathChars, "0000" + std::to_string(k) + ".RA1");
  CopyToBuffer(szLoadPath, kPathChars, Folder());
  program.dialogs.answerFileCancel();
  Send(CM_AVERAGE_SCANS);
  EXPECT_EQ(Asked(), std::vector<std::string>{"[select filename for averaged scan] average.RA1"});
  // Cancelling the file dialog must leave the loaded set whole, since success replaces it by a
  // single scan.
  EXPECT_EQ(nScans, 3);

  program.dialogs.clear();
  program.dialogs.answerFiles(Folder(), {"average.RA1"});
  w->SendCommand(CM_AVERAGE_SCANS);
  ASSERT_TRUE(fs::exists(data.file("average.RA1")));
  ASSERT_EQ(nTmpFileNames, 1);
  EXPECT_EQ(std::string(ppTmpFileName[1]), data.file("average.RA1"));
  ASSERT_EQ(nScans, 1);
  EXPECT_NE(std::string(pScanHeaders[1].szComment).find("averaged"), std::string::npos);
  // The mean over the three lines 0.1 k + 0.2 r is 0.2 + 0.2 r.
  for (int p = 1; p <= pnScanPoints[1]; p += 13)
    EXPECT_NEAR(ppScanSignal[1][p], 0.2f + 0.2f * ppScanRadius[1][p], 1e-4f) << p;
}

TEST_F(RawDataCommands, SpeedStepsAreBuiltFromScansAtTwoSpeeds) {
  // Without scans: nothing.
  Send(CM_RELOAD_SPEED_STEPS);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(pSidePlot, nullptr);

  panetest::PaneScans s;
  s.rpms = {50000, 50000, 30000};
  Load(s);
  CopyToBuffer(szTmpParsFile, kPathChars, data.file("~tmppars.RA1"));
  // 50000 rpm until 2500 s, then 30000 rpm (the scans at 1000, 2000 and 3000 s).
  const double w1 = 50000 * 2 * PI / 60, w2 = 30000 * 2 * PI / 60;
  // Scan 3 at 3000 s has 2500 s at the high speed and 500 s at the low one: about 6.85e10 +
  // 0.49e10 = 7.35e10. The change lies between the scans at 2000 and 3000 s, so no scan time marks
  // it directly.
  for (int k = 1; k <= 3; ++k) {
    const double t = pScanHeaders[k].dTime;
    pScanHeaders[k].dW2t = k < 3 ? w1 * w1 * t : w1 * w1 * 2500 + w2 * w2 * (t - 2500);
    pScanHeaders[k].dRecordedTime = t;
  }
  Send(CM_RELOAD_SPEED_STEPS);
  EXPECT_EQ(bVariableSpeed, 1);
  ASSERT_NE(pRotorSpeedProfile, nullptr);
  EXPECT_EQ(pRotorSpeedProfile->GetFinalSpeed(), 30000);
  EXPECT_NE(pSidePlot, nullptr);
  EXPECT_TRUE(fs::exists(data.file("speedsteps.txt")));
}

TEST_F(RawDataCommands, TimeInvariantNoiseIsShownOutAndBack) {
  panetest::PaneScans s;
  s.signal = [](int k, float r) { return 0.05f * static_cast<float>(k) + 0.2f * r; };
  Load(s);
  program.dialogs.clear();
  blocalFitTimeIndepNoise = 1;
  blocalFitRINoise = 0;
  // The noise is linear in radius and crosses zero at 6.6 cm: 6.5 gives -0.03 and 6.7 gives +0.03.
  // A wrong sign or a shifted grid therefore shows on both sides.
  for (int k = 1; k <= nGridPoints; ++k) pTINoise[k] = 0.3f * (pGridRadius[k] - 6.6f);
  const auto before = Signals();
  const int level = DataZoom().nZoomLevel;

  Send(CM_SUBTRACT_TI_NOISE_FROM_RAW_DATA);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "ATTENTION");
  EXPECT_EQ(
      program.dialogs.asked()[0].text.rfind("This operation subtracts the current calculated TI noise", 0),
      0u);
  for (int p = 1; p <= pnScanPoints[2]; p += 23)
    EXPECT_NEAR(ppScanSignal[2][p],
                before[1][static_cast<std::size_t>(p - 1)] - 0.3f * (ppScanRadius[2][p] - 6.6f), 2e-5f);
  // The data pane shows the gridded signals inside the fit limits, 0.01 cm and 0.1 wider.
  ASSERT_EQ(DataZoom().nZoomLevel, level + 1);
  EXPECT_NEAR(DataZoom().pZoomXMin[DataZoom().nZoomLevel], pGridRadius[nGridFitFirst] - 0.01f, 1e-5f);
  EXPECT_NEAR(DataZoom().pZoomXMax[DataZoom().nZoomLevel], pGridRadius[nGridFitLast] + 0.01f, 1e-5f);
  EXPECT_NEAR(pDataPlot->xMin, DataZoom().pZoomXMin[DataZoom().nZoomLevel], 1e-5f);
  w->Invalidate();
  const QImage image = w->RenderClient();
  EXPECT_EQ(image.width(), 1400);
  testkit::SaveImage(image, "ti-noise-removed-1400x1000.png");

  // Without the info messages no notice; the restore gives the loaded values back.
  bInfoWizardMessages = 0;
  program.dialogs.clear();
  Send(CM_RESTORE_ORIGINAL_TI_NOISE);
  EXPECT_TRUE(program.dialogs.asked().empty());
  for (int p = 1; p <= pnScanPoints[2]; p += 23)
    EXPECT_NEAR(ppScanSignal[2][p], before[1][static_cast<std::size_t>(p - 1)], 1e-5f);
  // Taking the noise out and putting it back must leave the noise array itself as it was, or the
  // next subtraction would use other values.
  EXPECT_NEAR(pTINoise[50], 0.3f * (pGridRadius[50] - 6.6f), 1e-6f);

  // "Subtract All" needs fitted RI noise: nothing with TI noise alone.
  Send(CM_SUBTRACT_ALL_SYSTEMATIC_NOISE);
  EXPECT_NEAR(pTINoise[50], 0.3f * (pGridRadius[50] - 6.6f), 1e-6f);
  EXPECT_TRUE(program.dialogs.asked().empty());
}

TEST_F(RawDataCommands, RadiallyInvariantNoiseTwiceTakesOutNothingTheSecondTime) {
  Scans();
  blocalFitRINoise = 1;
  for (int k = 1; k <= 3; ++k) pRINoise[k] = 0.1f * static_cast<float>(k);
  const auto before = Signals();
  Send(CM_SUBTRACT_RI_NOISE_FROM_RAW_DATA);
  Send(CM_SUBTRACT_RI_NOISE_FROM_RAW_DATA);
  // Scan 3 loses 0.3 once; had the second command used the same noise again, the value would be
  // lower by 0.6. The notice still appears both times.
  for (int k = 1; k <= 3; ++k)
    EXPECT_NEAR(ppScanSignal[k][5], before[static_cast<std::size_t>(k - 1)][4] - 0.1f * k, 1e-6f);
  EXPECT_EQ(program.dialogs.countContaining("RI noise (jitter) calculation"), 2);
  // In the realtime update the notice is not shown.
  keep.keep(bRealtimeUpdate);
  bRealtimeUpdate = 1;
  program.dialogs.clear();
  Send(CM_SUBTRACT_RI_NOISE_FROM_RAW_DATA);
  EXPECT_TRUE(program.dialogs.asked().empty());
}

TEST_F(RawDataCommands, NoiseIsTakenOutOfAnEquilibriumScanFileChosenByTheUser) {
  Scans();
  blocalFitTimeIndepNoise = 1;
  for (int k = 1; k <= nGridPoints; ++k) pTINoise[k] = 0.05f;
  // The scan is flat at 0.8 and the noise flat at 0.05, so every corrected point should be 0.75
  // wherever the two grids meet.
  testkit::WriteTestScan(data.file("eq7.RA2"),
                         testkit::MakeScan('R', 100, 6.0, 0.01, [](double) { return 0.8; }));
  // Two file dialogs follow each other, first the scan to open and then the name to save under, so
  // the order of these answers matters.
  program.dialogs.answerFiles(Folder(), {"eq7.RA2"}).answerFiles(Folder(), {"RTI.RA2"});
  Send(CM_SUBTRACT_NOISE_FROM_EQ_DATA);
  EXPECT_EQ(Asked(),
            (std::vector<std::string>{"[select equilbrium scan] ", "[save corrected data as] RTI.RA2"}));
  ScanHeader h;
  int count = 0;
  float *r = nullptr, *y = nullptr, *third = nullptr;
  ASSERT_TRUE(ReadScanFile(data.file("RTI.RA2").c_str(), &h, &count, &r, &y, &third, nullptr, 0));
  EXPECT_NEAR(y[1], 0.75f, 1e-5f);
  // The file starts at 6.0 but the noise is used from the left fit limit on, so earlier points are
  // dropped; the allowance is just over half of the file's step of 0.01.
  EXPECT_GE(r[1], FitLeftLim - 0.006f);
  free_vector(r, 1, count);
  free_vector(y, 1, count);
  if (third) free_vector(third, 1, count);
  // Old file-name convention: the scan's name with the extension RTI; a plain Cancel ends silently.
  bOldFilenameConvention = 1;
  program.dialogs.clear();
  program.dialogs.answerFiles(Folder(), {"eq7.RA2"}).answerFileCancel();
  Send(CM_SUBTRACT_NOISE_FROM_EQ_DATA);
  EXPECT_EQ(Asked().back(), "[save corrected data as] eq7.RTI");
  program.dialogs.clear();
  program.dialogs.answerFileCancel();
  Send(CM_SUBTRACT_NOISE_FROM_EQ_DATA);
  EXPECT_EQ(Asked().size(), 1u);
}

TEST_F(RawDataCommands, SortingAndBufferMismatchAskTheirQuestions) {
  Scans();
  xRadialResolution = 0.001f;
  program.dialogs.answerFiles(Folder(), {"eq.ra1"}).answerMessage(platform::IDYES);
  // Five prompts follow the file dialog and the Yes. With the final question about equilibrium
  // that makes the eight entries checked below.
  for (const char* v : {"1.003", "0.73", "1", "1", "0"}) program.dialogs.answerPrompt(std::string(v));
  // The sorting itself then shows the one series of the scans; declined, it writes nothing.
  program.dialogs.answerMessage(platform::IDNO);
  Send(CM_SORT_EQ_DATA_TO_DISK);
  const auto asked = Asked();
  ASSERT_EQ(asked.size(), 8u);
  EXPECT_EQ(asked[0], "[select filename for sorted eq data] eq.ra1");
  EXPECT_EQ(asked[1], ": make xp files?");
  EXPECT_EQ(Prompts().at(0)[1], "make Dravnik xp file");
  EXPECT_EQ(asked[7], "EQ Test: was equilibrium attained at 0 nm and 50000 rpm?");
  // rfind with start 0 returns 0 exactly when the name begins with "eq", so this fails if any
  // sorted file was written despite the refusal.
  for (const auto& e : fs::directory_iterator(data.path()))
    EXPECT_NE(e.path().filename().string().rfind("eq", 0), 0u) << e.path();

  // A coarse resolution ends the command after its question.
  program.dialogs.clear();
  xRadialResolution = 0.005f;
  program.dialogs.answerMessage(platform::IDYES);
  Send(CM_SORT_EQ_DATA_TO_DISK);
  EXPECT_EQ(Asked(),
            std::vector<std::string>{"sort EQ data: resolution is limiting data points - continue?"});

  // The buffer mismatch: only with the correction on; the notice, then the subtraction, after which
  // the correction is off (the subtraction itself: tests/distrib/buffer_signal_routing_test.cpp).
  program.dialogs.clear();
  Send(CM_SUBTRACT_BUFFER_MISMATCH);
  EXPECT_TRUE(program.dialogs.asked().empty());
  bBufferSedCorrection = 1;
  Send(CM_SUBTRACT_BUFFER_MISMATCH);
  // Only a lower bound, since the subtraction may show more messages after the notice; the check
  // guards the access to the first entry.
  ASSERT_GE(Asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "ATTENTION");
  EXPECT_EQ(bBufferSedCorrection, 0);
}

TEST_F(RawDataCommands, SixChannelCutAsksItsTwoRadiiAndCancelKeepsTheDefaults) {
  Scans(5.9f, 7.2f);
  for (int k = 1; k <= 3; ++k)
    CopyToBuffer(ppScanFileName[k], kPathChars, "0000" + std::to_string(k) + ".RA1");
  CopyToBuffer(szTmpParsFile, kPathChars, data.file("~tmppars.RA1"));
  // An empty optional stands for Cancel in a prompt. It does not stop the command: the cuts stay
  // at 6.2 and 6.75 and the files are written all the same.
  program.dialogs.answerPrompt(std::nullopt).answerPrompt(std::nullopt);
  Send(CM_SAVE_SIX_CHANNEL_SUBSETS);
  EXPECT_EQ(Prompts(), (std::vector<std::vector<std::string>>{
                           {"radius to cut between inner and middle channel", "cut 6-channel data files",
                            FormatPromptDefault(6.2f)},
                           {"radius to cut between middle and outer channel", "cut 6-channel data files",
                            FormatPromptDefault(6.75f)}}));
  // One file is looked for per channel, each from a different scan: the prefixes i, m and o stand
  // for inner, middle and outer, followed by the scan's own name.
  for (const char* f : {"i00001.RA1", "m00002.RA1", "o00003.RA1"}) EXPECT_TRUE(fs::exists(data.file(f))) << f;
}

}  // namespace
