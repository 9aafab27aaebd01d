// Sound cues and the diagnostics log, through the main window and the recording sound player.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/debug_log.h"
#include "platform/core/program_paths.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "tests/testkit/main_window.h"

namespace fs = std::filesystem;

namespace {

// The content is just the four letters RIFF, so these tests rest on file names and on which files
// exist, not on playable audio. Call it before Start, as the tests here do: none of them asks for
// a recount afterwards.
void WriteWave(testkit::TestProgram& program, const std::string& name) {
  testkit::WriteFile(program.file("sounds/" + name), "RIFF");
}

TEST(SoundCues, VariantsAreCountedUpToTheFirstGap) {
  testkit::TestProgram program;
  WriteWave(program, "error.wav");
  WriteWave(program, "error2.wav");
  WriteWave(program, "hi.wav");
  WriteWave(program, "hi2.wav");
  WriteWave(program, "hi4.wav");    // after a gap: never counted
  WriteWave(program, "info2.wav");  // without its base file: the kind counts 0
  program.Start();
  // The numbering goes from the bare name straight to 2, so error.wav and error2.wav make two
  // variants. For hi the missing hi3.wav ends the count at 2, although hi4.wav exists.
  EXPECT_EQ(SoundVariantCount(SoundKind::Error), 2);
  EXPECT_EQ(SoundVariantCount(SoundKind::Hello), 2);
  EXPECT_EQ(SoundVariantCount(SoundKind::Info), 0);
  EXPECT_EQ(SoundVariantCount(SoundKind::Bye), 0);

  bSoundOn = 1;
  program.sounds.played.clear();
  // Which variant a call picks is left open: the loop below accepts either counted file, in any
  // proportion, and fails if hi4.wav is ever played.
  for (int i = 0; i < 40; ++i) PlayHelloSound();
  for (const auto& p : program.sounds.played) {
    EXPECT_TRUE(p.path == program.file("sounds/hi.wav") || p.path == program.file("sounds/hi2.wav"))
        << p.path;
    EXPECT_FALSE(p.synchronous);
  }
  // One record per call: a cue that was dropped or played twice would change the 40.
  EXPECT_EQ(program.sounds.played.size(), 40u);
}

TEST(SoundCues, SilentWhileSoundIsOffWhichIsTheDefault) {
  testkit::TestProgram program;
  WriteWave(program, "hi.wav");
  WriteWave(program, "error.wav");
  program.Start();  // the greeting is silent: sound is off by default
  EXPECT_EQ(bSoundOn, 0);
  // The record is not cleared after Start, so the empty list below covers the greeting as well as
  // these three cues.
  PlayErrorSound();
  PlayOkSound();
  PlayByeSound();
  EXPECT_TRUE(program.sounds.played.empty());
  EXPECT_EQ(SoundVariantCount(SoundKind::Error), 1);  // counted all the same
}

TEST(SoundCues, OneVariantPlaysEveryTimeAndTheFarewellIsSynchronous) {
  testkit::TestProgram program;
  WriteWave(program, "ok.wav");
  WriteWave(program, "bye.wav");
  program.Start();
  // Sound goes on only after Start, so the greeting leaves no record and indexes 0 to 2 belong to
  // the three calls below.
  bSoundOn = 1;
  PlayOkSound();
  PlayOkSound();
  PlayByeSound();
  ASSERT_EQ(program.sounds.played.size(), 3u);
  EXPECT_EQ(program.sounds.played[0].path, program.file("sounds/ok.wav"));
  EXPECT_EQ(program.sounds.played[1].path, program.file("sounds/ok.wav"));
  EXPECT_FALSE(program.sounds.played[1].synchronous);
  EXPECT_EQ(program.sounds.played[2].path, program.file("sounds/bye.wav"));
  // The farewell has to block until it has been played, because a sound still running in the
  // background can be cut off when the process ends.
  EXPECT_TRUE(program.sounds.played[2].synchronous);
}

TEST(SoundCues, MissingFilesAreSilenceNotAMessage) {
  // The build mode has to be spelled out because it comes before the argument that matters here.
  testkit::TestProgram program(BuildMode::Analysis, /*withProgramData=*/false);
  program.Start();
  bSoundOn = 1;
  PlayErrorSound();
  PlayFitDoneSound();
  // Without any variant the base file is tried; the player keeps quiet about the missing file.
  for (const auto& p : program.sounds.played) EXPECT_FALSE(fs::exists(p.path));
  EXPECT_TRUE(program.dialogs.asked().empty());
}

TEST(SoundCommand, AsksAndStoresTheSwitchOnRequest) {
  testkit::TestProgram program;
  // Of the 19 numbers, the one at index 6 starts as 0; it is the entry that saving the sound
  // switch must turn into 1.
  testkit::WriteNumberLines(program.file("ravlenparams.ini"),
                            {1, 0.001, 0, 0, 0, 0, 0, 1, 1, 1, 0, 2, 1, 1, 2, 1.0, 0, 99, 99});
  WriteWave(program, "ok.wav");
  TXLAWindow& w = program.Start();
  // The answers are used in order: the first turns sound on, the second agrees to save it.
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDYES);
  ASSERT_TRUE(w.SendCommand(CM_SOUND));
  EXPECT_EQ(bSoundOn, 1);
  EXPECT_TRUE(w.bPromptOpen == 0);
  const auto& asked = program.dialogs.asked();
  // The list may also hold questions from Start, so the two of this command are looked up from its
  // end.
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[asked.size() - 2].text, "Play Sounds?");
  EXPECT_EQ(asked[asked.size() - 2].caption, "SET PREFERENCE");
  EXPECT_EQ(asked.back().text, "save as default setting?");
  std::vector<double> numbers;
  ASSERT_TRUE(ReadPreferenceNumbers(program.file("ravlenparams.ini"), numbers));
  // Saving one switch must keep the length of the list, since the entries are found by position.
  ASSERT_EQ(numbers.size(), 19u);
  EXPECT_EQ(numbers[6], 1.0);
  ASSERT_FALSE(program.sounds.played.empty());
  // Cues are silent while sound is off, so this record also shows that the switch was set before
  // the cue was played.
  EXPECT_EQ(program.sounds.played.back().path, program.file("sounds/ok.wav"));

  // No: off, and not stored.
  program.dialogs.answerMessage(platform::IDNO).answerMessage(platform::IDNO);
  w.SendCommand(CM_SOUND);
  EXPECT_EQ(bSoundOn, 0);
  ASSERT_TRUE(ReadPreferenceNumbers(program.file("ravlenparams.ini"), numbers));
  // The 1 is left from the first round: the running switch is now 0 while the stored default stays
  // on.
  EXPECT_EQ(numbers[6], 1.0);
}

TEST(DiagnosticsLog, UnwritableLogFolderIsReportedAndTheSwitchesStayOff) {
  testkit::TestProgram program;
  // A plain file already holds the name temp, so a folder of that name cannot be created and
  // opening the log fails.
  testkit::WriteFile(program.file("temp"), "a file where the temp folder should be");
  TXLAWindow& w = program.Start();
  // Drops whatever Start may have asked, so that the count of exactly one below belongs to the
  // command.
  program.dialogs.clear();
  // The result is true although the log cannot be opened: it does not report whether logging was
  // switched on.
  ASSERT_TRUE(w.SendCommand(CM_DIAGNOSTICS_OUTPUT_TO_FILES));
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "Error");
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "\n\aAttention: could not open " + program.folder.str() +
                "temp/Ravlendebug_t0.txt to write debugging info: Create Directory");
  EXPECT_EQ(bDiagnosticsOutput, 0);
  EXPECT_EQ(bDebugLammThreads, 0);
  EXPECT_EQ(bDebugLammSolver, 0);
  EXPECT_FALSE(w.IsMenuItemChecked(CM_DIAGNOSTICS_OUTPUT_TO_FILES));
}

TEST(DiagnosticsLog, SwitchedOnTheLogBeginsWithTheBannerAndTakesEntries) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  ASSERT_TRUE(w.SendCommand(CM_DIAGNOSTICS_OUTPUT_TO_FILES));
  EXPECT_EQ(bDiagnosticsOutput, 1);
  EXPECT_EQ(bDebugLammThreads, 1);
  EXPECT_EQ(bDebugLammSolver, 1);
  // The log adds no line breaks of its own. An entry brings its leading newline, which is why the
  // next one, without it, continues the same line in the text expected below.
  w.WriteDebugLog("\nEnter LoadAllData");
  w.WriteDebugLog(" --> done");
  // The file is read while logging is still on, so entries must reach it at once and not wait for
  // the switch to go off.
  const std::string log = testkit::ReadFile(program.file("temp/Ravlendebug_t0.txt"));
  EXPECT_EQ(log, "\nstarting new ravlen debugging session for thread #0\nEnter LoadAllData --> done");

  // Off: nothing is written; the three switches follow together.
  w.SendCommand(CM_DIAGNOSTICS_OUTPUT_TO_FILES);
  EXPECT_EQ(bDiagnosticsOutput, 0);
  EXPECT_EQ(bDebugLammSolver, 0);
  w.WriteDebugLog("\nEnter RunContiSed");
  // The earlier entries are gone as well, not just the new one missing: a log that is still needed
  // has to be read before switching off.
  EXPECT_EQ(testkit::ReadFile(program.file("temp/Ravlendebug_t0.txt")), "");
  EXPECT_TRUE(program.dialogs.asked().empty());
}

TEST(DiagnosticsLog, ExportMatricesToggleIsReported) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  w.SendCommand(CM_TOGGLE_EXPORT_MATRICES);
  EXPECT_EQ(bExportMatrices, 1);
  EXPECT_EQ(program.dialogs.asked().back().text, "Export Matrices is ON");
  EXPECT_EQ(program.dialogs.asked().back().caption, "ERROR");
  // The second toggle also puts the global switch back to 0, so it does not stay on for tests that
  // run later in the same process.
  w.SendCommand(CM_TOGGLE_EXPORT_MATRICES);
  EXPECT_EQ(bExportMatrices, 0);
  EXPECT_EQ(program.dialogs.asked().back().text, "Export Matrices is OFF");
}

}  // namespace
