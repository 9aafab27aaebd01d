// The Options menu's own items: 218 "Set v*rho", 594 "Sound".  (The Options popups have modules of
// their own.)

#include <climits>
#include <cmath>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/work_folder.h"

namespace {

void CmSound(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  bSoundOn = AskYes("SET PREFERENCE", "Play Sounds?") ? 1 : 0;
  w.CheckMenuItem(CM_SOUND, bSoundOn != 0);
  if (AskSaveAsDefault()) SaveOneParameterPreference(6, bSoundOn ? 1 : 0);
  PlayOkSound();
}

// A continuous model keeps the solvent in its fit-vector entries, from which every unpacking takes
// it again: vbar in entry 3 (the floating-vbar model in entry 11, its entry 3 being the fixed
// f/f0) and the density in entry 7.  The ls-g*(s) extrapolation uses neither.
void PutSolventIntoContinuousModel() {
  if (!bContinuousModel || bLsGExtrapolation) return;
  pFitParams[bCsFixFf0FloatVbar ? 11 : 3] = VBAR;
  if (!bSolventGradientActive) pFitParams[7] = fBufferDensity;
}

// Partial specific volume and buffer density: VBARRHO follows them, and so do the entries of a
// continuous model.  The buffer of a solvent gradient that is set up cannot change here.
void CmSetVbarRho(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (bApparentVbar && bSimulateCosolute) {
    platform::MessageBox("INHOMOGENEOUS SOLVENT",
                         "note: vbar at standard conditions and apparent vbar will be different \n(due to "
                         "different chemical composition of solvent, causing hydration or preferential "
                         "solvation)",
                         platform::Icon::None, platform::Buttons::OK, true);
    InputFloatInWindow(&w, &VBAR, VBAR, true, "vbar (sequence) = ", nullptr);
    InputFloatInWindow(&w, &xApparentVbar, xApparentVbar, true, "apparent vbar = ", nullptr);
  } else {
    InputFloatInWindow(&w, &VBAR, VBAR, true, "partial spec. volume = ", nullptr);
    InputFloatInWindow(&w, &VBAR20, VBAR20, true, "partial spec. volume at 20C = ", nullptr);
  }
  if (bSolventGradientActive)
    ErrorBox("buffer conditions cannot be changed - if this is necessary switch off inhomogeneous solvent",
             0);
  else
    InputFloatInWindow(&w, &fBufferDensity, fBufferDensity, true, "buffer density = ", nullptr);
  VBARRHO = VBAR * fBufferDensity;
  PutSolventIntoContinuousModel();
  bFloatVbar = bInhomogeneousSolvent &&
               AskYes("INHOMOGENEOUS SOLVENT", "fit for partial specific volume of macromolecule?");
}

}  // namespace

bool AskSaveAsDefault() { return AskYes("SET PREFERENCE", "save as default setting?"); }

std::string AskSavePath(CommandWindow& w, const char* title, const char* name, std::size_t bufferChars,
                        bool overwritePrompt) {
  platform::FileDialogRequest& ofn = w.ofnOpen;
  ofn.save = true;
  ofn.title = title;
  ofn.initialName = name;
  ofn.multiSelect = false;
  ofn.fileMustExist = false;
  ofn.overwritePrompt = overwritePrompt;
  ofn.defaultExt.clear();
  ofn.bufferChars = bufferChars;
  ofn.initialFolder = SaveFolderFor(ofn.initialFolder);
  const platform::FileDialogResult result = platform::dialogs().fileDialog(ofn);
  CommandWindow::SetLoadSettings(w.ofnOpen);
  if (!result.ok || result.names.empty()) return {};
  return result.path();
}

int WholePart(float value) {
  if (!(value == value)) return 0;
  const double whole = std::trunc(static_cast<double>(value));
  if (whole <= INT_MIN) return INT_MIN;
  if (whole >= INT_MAX) return INT_MAX;
  return static_cast<int>(whole);
}

void BindOptionsMenu(CommandWindow& w) {
  w.BindHandler(CM_SOUND, CmSound);
  w.BindHandler(CM_SET_VBAR_RHO, CmSetVbarRho);
}
