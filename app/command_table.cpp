// The window's response table: which command id runs which handler.  A command whose handler is
// not built yet has no entry here and stays disabled in the menus; whoever builds a handler adds
// its line to BindCommands, and the menus follow (EnableBoundCommands).  Ids that are not in the
// table do nothing when they arrive.

#include "app/txla_window.h"
#include "platform/core/build_mode.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "scandata/globals.h"

void TXLAWindow::BindCommands() {
  auto bind = [this](int id, void (TXLAWindow::*handler)()) {
    BindCommand(id, [this, handler] { (this->*handler)(); });
  };
  // Help menu and printing.
  bind(CM_ABOUT, &TXLAWindow::CmAbout);
  bind(CM_PRINT, &TXLAWindow::CmPrint);
  bind(CM_PRINTER_SETUP, &TXLAWindow::CmPrinterSetup);
  bind(CM_HELP, &TXLAWindow::CmHelp);
  bind(CM_HOW_TO_GET_HELP, &TXLAWindow::CmHowToGetHelp);
  bind(CM_KEYBOARD_SHORTCUTS, &TXLAWindow::CmKeyboardShortcuts);
  // Options that store their defaults.
  bind(CM_REGULARIZATION_2ND_DERIVATIVE, &TXLAWindow::CmRegularization2ndDerivative);
  bind(CM_REGULARIZATION_MAX_ENT, &TXLAWindow::CmRegularizationMaxEnt);
  bind(CM_CHANGE_FIT_UPDATING_PREFERENCES, &TXLAWindow::CmChangeFitUpdatingPreferences);
  bind(CM_SCAN_COLOR_TEMPERATURE, &TXLAWindow::CmScanColorTemperature);
  bind(CM_INFO_AND_WIZARD_MESSAGES, &TXLAWindow::CmInfoAndWizardMessages);
  bind(CM_SHOW_BOTH_REGULARIZATIONS, &TXLAWindow::CmShowBothRegularizations);
  bind(CM_MULTIPLE_THREADS, &TXLAWindow::CmMultipleThreads);
  bind(CM_MARQUARDT_LEVENBERG, &TXLAWindow::CmMarquardtLevenberg);
  bind(CM_SIMPLEX_ALGORITHM, &TXLAWindow::CmSimplexAlgorithm);
  bind(CM_SUPPRESS_BASELINE_CORRELATION, &TXLAWindow::CmSuppressBaselineCorrelation);
  bind(CM_ALWAYS_LOAD_G2, &TXLAWindow::CmAlwaysLoadG2);
  bind(CM_CHECK_TIMESTAMPS, &TXLAWindow::CmCheckTimestamps);
  // Numerical options of the Lamm equation solutions.
  bind(CM_LAMM_EQUATION_PARAMETERS, &TXLAWindow::CmLammEquationParameters);
  // Sound cues and diagnostics.
  bind(CM_SOUND, &TXLAWindow::CmSound);
  bind(CM_PLAY_BEER_SOUND, &TXLAWindow::CmPlayBeerSound);
  bind(CM_DIAGNOSTICS_OUTPUT_TO_FILES, &TXLAWindow::CmDiagnosticsOutputToFiles);
  bind(CM_TOGGLE_EXPORT_MATRICES, &TXLAWindow::CmToggleExportMatrices);
}

void TXLAWindow::SetCommandEnabled(int id, bool enabled) { EnableMenuItem(id, enabled && HasCommand(id)); }

void TXLAWindow::EnableBoundCommands() {
  const platform::MenuTable& loaded = nBuildMode == BuildMode::Fenk    ? MenuFenk()
                                      : nBuildMode == BuildMode::MStar ? MenuMStar()
                                                                       : MenuAnalysis();
  for (const platform::MenuItemDef& item : loaded)
    if (item.id != 0) SetCommandEnabled(item.id, !(item.flags & platform::kMenuGrayed));
}

void TXLAWindow::UpdateDataMenuItems() {
  if (nScans <= 0) return;
  bool changed = false;
  if (bFluorescenceData) {
    if (!bFloToolsInserted && InsertMenuItem(CM_BUFFER_SEDIMENTATION, CM_FLO_TOOLS, "FloTools")) {
      bFloToolsInserted = 1;
      SetCommandEnabled(CM_FLO_TOOLS, true);
      changed = true;
    }
  } else if (bFloToolsInserted) {
    DeleteMenuItem(CM_FLO_TOOLS);
    bFloToolsInserted = 0;
    changed = true;
  }
  if (changed) Invalidate();
  SetCommandEnabled(CM_SAVE_INTENSITY_AS_ABSORBANCE, bIntensityData != 0);
  SetCommandEnabled(CM_ADD_MORE_FILES, true);
}
