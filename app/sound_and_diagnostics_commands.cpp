// Commands of the sound cues and of the diagnostics log: 594 "Sound", 597 (the beer sound, on no
// menu), 867 "Diagnostics Output to Files" and 877 (export matrices, on no menu).

#include <cstdio>

#include "app/txla_window.h"
#include "lamm/globals.h"
#include "platform/core/debug_log.h"
#include "platform/core/error_box.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"

namespace {

// Any answer other than Yes, whatever the box returns for it, counts as No.
bool AskYesNo(const char* caption, const char* text) {
  return platform::MessageBox(caption, text, platform::Icon::Question, platform::Buttons::YesNo, true) ==
         platform::IDYES;
}

}  // namespace

void TXLAWindow::CmSound() {
  PromptScope prompts(*this);
  bSoundOn = AskYesNo("SET PREFERENCE", "Play Sounds?") ? 1 : 0;
  CheckMenuItem(CM_SOUND, bSoundOn != 0);
  // This answer decides only whether the choice is stored: after No, bSoundOn still keeps its new
  // value.
  if (AskYesNo("SET PREFERENCE", "save as default setting?")) SaveOneParameterPreference(6, bSoundOn ? 1 : 0);
  PlayOkSound();
}

void TXLAWindow::CmPlayBeerSound() { PlayBeerSound(); }

void TXLAWindow::CmDiagnosticsOutputToFiles() {
  const std::string path = DebugLogPath();
  // Tests that the log can be written before anything is switched: a failure returns with the
  // three flags and the check mark as they were. Mode "w" creates the file or empties an old one.
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    const std::string text =
        "\n\aAttention: could not open " + path + " to write debugging info: Create Directory";
    ErrorBox(text.c_str(), 0);
    return;
  }
  std::fclose(f);
  bDiagnosticsOutput = bDiagnosticsOutput ? 0 : 1;
  // Copied from the main flag instead of toggled, so the three agree even if one was changed
  // elsewhere.
  bDebugLammThreads = bDiagnosticsOutput;
  bDebugLammSolver = bDiagnosticsOutput;
  CheckMenuItem(CM_DIAGNOSTICS_OUTPUT_TO_FILES, bDiagnosticsOutput != 0);
}

void TXLAWindow::CmToggleExportMatrices() {
  bExportMatrices = bExportMatrices ? 0 : 1;
  platform::MessageBox("ERROR", bExportMatrices ? "Export Matrices is ON" : "Export Matrices is OFF",
                       platform::Icon::None, platform::Buttons::OK, true);
}
