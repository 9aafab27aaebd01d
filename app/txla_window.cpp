#include "app/txla_window.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "app/dialog_transfers.h"
#include "app/globals.h"
#include "app/icons.h"
#include "app/lamm_live_view.h"
#include "app/preferences.h"
#include "app/status_texts.h"
#include "distrib/globals.h"
#include "equilibrium/fenk_mode_startup.h"
#include "fit/globals.h"
#include "lamm/lamm_options.h"
#include "platform/core/build_mode.h"
#include "platform/core/computation_state.h"
#include "platform/core/debug_log.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/services.h"
#include "platform/core/sound_cues.h"
#include "platform/qt/paint_hold.h"
#include "plot/data_panes.h"
#include "plot/external_viewers.h"
#include "plot/fenk_plots.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "scandata/globals.h"
#include "scandata/work_folder.h"

namespace {

// The shared error box: the error sound, then the box; a fatal error then says good-bye and asks
// the program to end once the caller has wound down.
void ShowErrorBox(const std::string& text, bool fatal) {
  PlayErrorSound();
  platform::MessageBox("Error", text, platform::Icon::Information, platform::Buttons::OK, false);
  if (fatal) {
    PlayByeSound();
    platform::RequestQuit(0);
  }
}

void CopyPath(const std::string& from, char* to, int maxLength) {
  if (!to || maxLength <= 0) return;
  const std::size_t n = std::min(from.size(), static_cast<std::size_t>(maxLength - 1));
  std::memcpy(to, from.data(), n);
  to[n] = 0;
}

}  // namespace

TXLAWindow::TXLAWindow(const char* caption, Parts parts)
    : CommandWindow(caption ? caption : ""), parts_(std::move(parts)) {
  previousErrorBox_ = platform::SetErrorBoxHandler(ShowErrorBox);
  previousKeyCodeDisplay_ = platform::SetKeyCodeDisplay([](platform::FrameWindow* window, int code) {
    platform::FrameWindow::ClientDC dc(*window);
    dc->SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
    dc->TextOut(5, 5, std::to_string(code));
  });

  transfers_ = std::make_unique<DialogTransfers>();
  lammView_ = std::make_unique<WindowLammLiveView>(*this);
  statusTexts_ = std::make_unique<WindowStatusTexts>(
      *this, [this](int x, int y) { return PanesTextPlace(x, y, static_cast<float>(ClientSize().width())); });
  if (parts_.installEngineHooks) parts_.installEngineHooks(*this, lammView_.get());
  // While a command's boxes or a parameter dialog are open the window draws nothing new: the
  // picture stays behind the box, and the paint follows when they have closed.  So while Run or
  // Fit works: the last picture stays, under the progress and the panes the fit redraws itself,
  // instead of an erased client area that the busy paint would leave white.
  platform::SetPaintHold(*this, [this] {
    if (bPromptOpen) {
      bPaintSkippedForPrompt = 1;
      return true;
    }
    if (bRunActive || bFitActive) {
      bPaintSkippedForWork = 1;
      return true;
    }
    return bDialogOpen != 0 || bLoadingScans != 0;
  });

  bHelpMode = 0;
  if (parts_.bindCommands) parts_.bindCommands(*this);
  ApplyBuildMode();
  if (nBuildMode == BuildMode::Fenk) InitFenkMode();

  SetLoadSettings(ofnOpen);
  SetLoadSettings(ofnOpen2);

  bRunActive = 0;
  bFitActive = 0;
  bPromptOpen = 0;

  if (!ReadParameterPreferences(*this)) SaveParameterPreferences(*this);
  ReadLammEqParameterPreferences(szLammPrefsFile, [](const char* text) { ::WriteDebugLog(text); });

  ::WriteDebugLog(nullptr);
}

TXLAWindow::~TXLAWindow() {
  platform::SetPaintHold(*this, {});
  // The band belonged to this window's panes.
  nCanvasTop = 0;
  // The Fenk plots show this window's state; a later window makes its own.
  FreeFenkPlots();
  // The panes hold the curves of the loaded scans, and only this window's hooks free them with
  // those scans: once the hooks are gone a later release of the set would leave them pointing into
  // freed memory for the next window to paint.
  DestroyDataPlots();
  if (parts_.removeEngineHooks) parts_.removeEngineHooks();
  platform::SetErrorBoxHandler(previousErrorBox_);
  platform::SetKeyCodeDisplay(previousKeyCodeDisplay_);
}

bool TXLAWindow::IsComputing() const { return bRunActive || bFitActive || bComputing; }

int TXLAWindow::ReportBandHeight() const { return statusTexts_->BandHeight(); }
QRectF TXLAWindow::StatusTextBox(int x, int y) const { return statusTexts_->BoxOf(x, y); }
QPoint TXLAWindow::ProgressLinePlace(int x, int y) const { return statusTexts_->ProgressPlace(x, y); }

void TXLAWindow::ReserveReportBand(bool now) {
  statusTexts_->WantBand();
  // The paint that shows the panes lays them out below the band; only panes that no paint has shown
  // since they were made (a Run straight after a load) wait for one.
  if (statusTexts_->BandHeight() > 0 || !PanesShown() || SerialFitRun().bSerialFitRunning) return;
  Invalidate(true);
  if (now) Flush();
}

void TXLAWindow::ApplyBuildMode() {
  if (nBuildMode == BuildMode::Fenk) {
    SetMenuTable(MenuFenk());
    SetAccelerators(AcceleratorTable939());
    SetIcons(ProgramIcon(931), ProgramIcon(930));
    SetCaption("Fenk: tool for creating rotor speed profiles in time-optimized sedimentation equilibrium");
  } else {
    SetMenuTable(nBuildMode == BuildMode::MStar ? MenuMStar() : MenuAnalysis());
    SetAccelerators(AcceleratorTable303());
    SetIcons(ProgramIcon(305), ProgramIcon(304));
  }
  EnableBoundCommands();
}

void TXLAWindow::SetupWindow() {
  // Check marks from the options.
  if (bMaxEntSuppressBaseline) CheckMenuItem(CM_SUPPRESS_BASELINE_CORRELATION, true);
  if (bIntegrationRangesFromFile) CheckMenuItem(CM_USE_INTEGRATION_RANGES_FILE, true);
  CheckMenuItem(CM_SOUND, bSoundOn != 0);
  CheckMenuItem(CM_MULTIPLE_THREADS, bMultiThreading != 0);
  CheckMenuItem(CM_INFO_AND_WIZARD_MESSAGES, bInfoWizardMessages != 0);
  CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, false);
  CheckMenuItem(CM_REGULARIZATION_MAX_ENT, false);
  CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, false);
  if (bRegTikhonov)
    CheckMenuItem(CM_REGULARIZATION_2ND_DERIVATIVE, true);
  else if (bRegMaxEnt)
    CheckMenuItem(CM_REGULARIZATION_MAX_ENT, true);
  else if (bRegShowBoth)
    CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, true);
  CheckMenuItem(CM_SIMPLEX_ALGORITHM, bSimplexFit != 0);
  CheckMenuItem(CM_SIMULATED_ANNEALING, bSimulatedAnnealing != 0);
  CheckMenuItem(CM_MARQUARDT_LEVENBERG, bMarquardtLevenberg != 0);
  if (bAlwaysLoadG2) CheckMenuItem(CM_ALWAYS_LOAD_G2, true);
  if (bCheckElapsedTime) CheckMenuItem(CM_CHECK_TIMESTAMPS, true);
  CheckMenuItem(CM_DONT_LOAD_SPIKES, bRemoveSpikes != 0);
  CheckMenuItem(CM_FLAG_TOO_STRONG_GRADIENTS, bGradientCheck != 0);
  CheckMenuItem(CM_SET_N_COLUMNS, bNColumnFormat != 0);
  CheckMenuItem(CM_OLD_FILENAME_CONVENTION, bOldFilenameConvention != 0);
  CheckMenuItem(CM_SEDIMENTATION_TIME_OFFSET, bSedTimeOffset != 0);
  CheckMenuItem(CM_FIT_T0, bFitT0 != 0);
  CheckExternalViewers();
  // The residual histogram starts hidden.
  bShowResidualHistogram = 0;
  CheckMenuItem(CM_SHOW_RESIDUALS_HISTOGRAM, false);

  CountSoundFiles();
  PlayHelloSound();
  DragAcceptFiles(true);
}

void TXLAWindow::WriteDebugLog(const char* text) { ::WriteDebugLog(text); }

bool TXLAWindow::ChooseSaveFileName(char* path, int maxLength, const char* title, const char* defaultExt) {
  if (!path) return false;
  const std::string proposal = ToProgramPath(path);
  platform::FileDialogRequest request;
  request.save = true;
  request.title = title ? title : "";
  request.filters = {{"All Files (*.*)", "*.*"}};
  const std::size_t slash = proposal.find_last_of('/');
  request.initialFolder =
      SaveFolderFor(slash == std::string::npos ? std::string() : proposal.substr(0, slash));
  request.initialName = slash == std::string::npos ? proposal : proposal.substr(slash + 1);
  request.defaultExt = defaultExt ? defaultExt : "";
  request.pathMustExist = true;
  request.bufferChars = 260;
  const platform::FileDialogResult result = platform::dialogs().fileDialog(request);
  if (!result.ok || result.names.empty()) return false;
  CopyPath(result.path(), path, maxLength);
  return true;
}

bool TXLAWindow::ChooseOpenFileName(char* path, int maxLength, const char* title) {
  ReadLastDataFolder(szLastDataFolder);
  ofnOpen.initialFolder = szLastDataFolder;
  ofnOpen.title = title ? title : "";
  ofnOpen.fileMustExist = true;
  ofnOpen.pathMustExist = true;
  ofnOpen.multiSelect = false;
  ofnOpen.filters = {{"All Files (*.*)", "*.*"}};
  ofnOpen.filterIndex = 1;
  ofnOpen.initialName.clear();
  const platform::FileDialogResult result = platform::dialogs().fileDialog(ofnOpen);
  if (!result.ok || result.names.empty()) return false;
  CopyPath(result.path(), path, maxLength);
  return true;
}

void TXLAWindow::CheckExternalViewers() {
  for (int id : FindExternalViewers(szProgramFolder)) DeleteMenuItem(id);
}

void TXLAWindow::EvDropFiles(const std::vector<std::string>& files) {
  if (parts_.dropFiles) parts_.dropFiles(*this, files);
}

void TXLAWindow::UseRecordedScanTimes() { RestoreRecordedScanTimes(); }
void TXLAWindow::DropRotorRamp() { ClearRotorRampOption(); }
void TXLAWindow::UseW2tScanTimes() { SetScanTimesFromW2t(); }
