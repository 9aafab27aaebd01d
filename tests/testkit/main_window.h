#pragma once
// Driving Ravlen's main window in a test: a program folder (a copy of programdata/, or an empty
// folder), the recording sound player and launcher, the scripted dialog host, the build mode, and
// the application object that starts the window the way the program does.
//
//   testkit::TestProgram program;                 // folder, doubles, analysis mode
//   program.dialogs.answerMessage(platform::IDYES);  // script the start-up's questions, if any
//   TXLAWindow& w = program.Start();              // TXLAApp::InitMainWindow
//   w.SendCommand(CM_SOUND);
//
// Header-only, so that only the suites that include it need the application library.  The state
// of the program that lives in globals (sound and diagnostics switches, logs, the stop request) is
// put back to its start values by the constructor, as a fresh program start would find it.

#include <functional>
#include <memory>
#include <string>

#include "app/txla_app.h"
#include "app/txla_window.h"
#include "lamm/globals.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "platform/core/debug_log.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/services.h"
#include "platform/core/sound_cues.h"
#include "tests/testkit/testkit.h"

namespace testkit {

// Puts the program-wide state of the main window's layer back to its start values.
inline void ResetShellState() {
  bSoundOn = 0;
  bDiagnosticsOutput = 0;
  bExportMatrices = 0;
  bDebugLammThreads = 0;
  bDebugLammSolver = 0;
  bStopRequest = 0;
  bComputing = 0;
  bKeyInterrupt = 0;
  szLastDataFolder.clear();
  ResetDebugLog();
  ResetSoundCues();
  platform::ClearPolledKeys();
  platform::ResetQuitRequest();
  platform::SetCursor(platform::Cursor::Arrow);
}

class TestProgram {
 public:
  // withProgramData: the folder holds a copy of programdata/; otherwise it starts empty.
  explicit TestProgram(BuildMode mode = BuildMode::Analysis, bool withProgramData = true)
      : folder(withProgramData), modeScope_(mode) {
    previousFolder_ = platform::ProgramFolder();
    platform::SetProgramFolder(folder.str());
    ResetShellState();
  }
  ~TestProgram() {
    Stop();
    ResetShellState();
    platform::SetProgramFolder(previousFolder_);
  }
  TestProgram(const TestProgram&) = delete;
  TestProgram& operator=(const TestProgram&) = delete;

  // Starts the program: the application object and its main window (set up, not shown).
  TXLAWindow& Start() {
    app_ = std::make_unique<TXLAApp>();
    app_->InitMainWindow();
    return *app_->MainWindow();
  }
  // Ends the program: the application object and its window are destroyed.
  void Stop() {
    app_.reset();
    ProcessEvents();
  }
  TXLAWindow& window() { return *app_->MainWindow(); }
  TXLAApp& app() { return *app_; }
  std::string file(const std::string& name) const { return folder.file(name); }

  TempFolder folder;
  RecordingSoundPlayer sounds;
  RecordingLauncher launcher;
  RecordingClipboard clipboard;
  ScriptedDialogHost dialogs;

 private:
  BuildModeScope modeScope_;
  std::string previousFolder_;
  std::unique_ptr<TXLAApp> app_;
};

}  // namespace testkit
