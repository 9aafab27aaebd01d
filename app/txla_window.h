#pragma once
// TXLAWindow: Ravlen's main window.  Every command handler is a member of it; it paints the panes
// of the analysis modes or the plots of the Fenk mode.  It keeps the transfer buffers of the
// parameter dialogs (so that each dialog opens with the values of its last use), the help mode,
// the busy flags of Run and Fit, and the two open-file descriptions of the loaders.
//
// Construction follows the build mode (platform/core/build_mode.h): the analysis and M* modes
// show "Sedimentation Analysis", the Fenk mode its own caption and reads its parameter file.
// SetupWindow runs once after construction (TXLAApp::InitMainWindow calls it).
//
// GUI thread only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "distrib/prior_params_transfer.h"
#include "equilibrium/sim_app_eq_transfer.h"
#include "fit/flotools_transfer.h"
#include "fit/params_transfer.h"
#include "lamm/lamm_options_dialog.h"
#include "lammsystems/buffer_sed_transfer.h"
#include "lammsystems/densgrad_transfer.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/qt/frame_window.h"
#include "platform/qt/printing.h"

// Characters of the multi-selection buffer of the two open-file descriptions.
inline constexpr std::size_t kSelectedFilesChars = 128000;

class TXLAWindow : public platform::FrameWindow {
  Q_OBJECT
 public:
  explicit TXLAWindow(const char* caption);
  ~TXLAWindow() override;

  // Check marks from the options, sound counts and the greeting, dropped files accepted.
  void SetupWindow();

  // ---- transfer buffers of the parameter dialogs ----
  ParamsTransferBuffer ParamsTransfer;            // TParamsBox (command 212)
  PriorParamsTransferBuffer PriorParamsTransfer;  // TMCDPriorParamsBox
  LammPTransferBuffer LammPTransfer;              // LammPBox (command 611)
  SimAppEqTransferBuffer SimAppEqTransfer;        // TimeToEQPBox
  FloToolsTransferBuffer FloToolsTransfer;        // FloToolBox (command 915)
  DensgradTransferBuffer DensgradTransfer;        // TMCDDensgradParamsBox (command 542)
  BufferSedTransferBuffer BufferSedTransfer;      // TBufferSedBox (command 552)

  // ---- state shared by the command handlers ----
  std::uint8_t bHelpMode = 0;               // F1 on a menu item: the next command shows help
  std::atomic<std::uint8_t> bRunActive{0};  // Run is busy
  std::atomic<std::uint8_t> bFitActive{0};  // Fit is busy
  std::uint8_t bPromptOpen = 0;             // a command's prompts are open; paint waits
  std::uint8_t bShowResultNote = 0;         // the time-to-equilibrium result note is shown
  std::string szResultNote;

  // The open-file descriptions of the loaders (ofnOpen) and of the other commands (ofnOpen2): a
  // multi-selection of existing files in the last data folder with the filters of AUC files.
  platform::FileDialogRequest ofnOpen;
  platform::FileDialogRequest ofnOpen2;
  // Gives a description its load settings back after a single dialog changed it.
  static void SetLoadSettings(platform::FileDialogRequest& ofn);
  // The filters of the load dialogs, in order.
  static std::vector<platform::FileFilter> LoadFilters();

  // ---- shared dialogue ----
  // Appends to the diagnostics log (platform/core/debug_log.h).
  void WriteDebugLog(const char* text);
  // Save dialog proposing path (its folder and name); on OK the choice is copied into path (at
  // most maxLength - 1 characters and the terminator).  defaultExt may be null.
  bool ChooseSaveFileName(char* path, int maxLength, const char* title, const char* defaultExt);
  // Open dialog for one existing file, starting in the last data folder; on OK the path is copied
  // as above.  The single-file settings stay on ofnOpen.
  bool ChooseOpenFileName(char* path, int maxLength, const char* title);

  // Marks the window's prompts open for its lifetime: the window paints nothing meanwhile.
  class PromptScope {
   public:
    explicit PromptScope(TXLAWindow& w) : w_(w) { w_.bPromptOpen = 1; }
    ~PromptScope() { w_.bPromptOpen = 0; }
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;

   private:
    TXLAWindow& w_;
  };

  // ---- menus ----
  // Adjusts the data-dependent menu items after a load: "FloTools" (915) before 552 for
  // fluorescence data only, 231 for intensity data only, 226 with any data.  Every loader and
  // converter calls it.
  void UpdateDataMenuItems();
  // Whether the run-time item "FloTools" is in the menu.
  bool FloToolsItemInserted() const { return bFloToolsInserted != 0; }
  // Enables a command's menu item when asked to and when the command has a handler; commands
  // without one stay disabled.
  void SetCommandEnabled(int id, bool enabled);

  // ---- help mode ----
  // The help test that handlers with help support begin with: in help mode shows the help
  // prompt, leaves help mode and returns true (the handler then returns).
  bool HelpModeTest();

  // ---- command handlers ----
  void CmSound();                         // 594
  void CmPlayBeerSound();                 // 597
  void CmDiagnosticsOutputToFiles();      // 867
  void CmToggleExportMatrices();          // 877
  void CmHowToGetHelp();                  // 268; also the help prompt of help mode and dialogs
  void CmHelp();                          // 249
  void CmKeyboardShortcuts();             // 869
  void CmAbout();                         // 221
  void CmPrint();                         // 234
  void CmPrinterSetup();                  // 233
  void CmLammEquationParameters();        // 611
  // Switches between the scan times recorded in the files and times derived from omega^2 t.
  void UseRecordedScanTimes();
  void DropRotorRamp();
  void UseW2tScanTimes();
  // Removes the "Plot" menu items of external viewers missing from the program's "bin" folder.
  void CheckExternalViewers();
  void CmChangeFitUpdatingPreferences();  // 592
  void CmScanColorTemperature();          // 609
  void CmInfoAndWizardMessages();         // 610
  void CmShowBothRegularizations();       // 642
  void CmRegularization2ndDerivative();   // 294
  void CmRegularizationMaxEnt();          // 295
  void CmMultipleThreads();               // 648
  void CmSimplexAlgorithm();              // 826
  void CmMarquardtLevenberg();            // 824
  void CmSuppressBaselineCorrelation();   // 829
  void CmAlwaysLoadG2();                  // 894
  void CmCheckTimestamps();               // 902

  std::uint8_t bPrinterMade = 0;  // a print was made; the printer keeps its settings
  std::unique_ptr<platform::Printer> pPrinter;  // made on the first print

 protected:
  void EvMenuHelpKey(int id) override;

 private:
  void ApplyBuildMode();
  // Sets every command's enabled state from the loaded menu and the response table.
  void EnableBoundCommands();
  void ChooseRegularization(int kind);
  void ChooseFitMethod(int method);
  std::uint8_t bFloToolsInserted = 0;
  // Enters every built handler in the response table (app/command_table.cpp).
  void BindCommands();
  platform::ErrorBoxHandler previousErrorBox_;
  std::function<void(platform::FrameWindow*, int)> previousKeyCodeDisplay_;
};
