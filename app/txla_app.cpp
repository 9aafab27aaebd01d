/*
 * Turns the program folder into the global file paths and creates the main window. The constructor
 * runs BuildOptionFilePaths(), which sets szProgramFolder; BuildDataFilePaths(), run by
 * InitMainWindow(), extends that folder and so must come later. The model defaults and paths are
 * set before the window is made.
 */
#include "app/txla_app.h"

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>

#include "app/commands/command_modules.h"
#include "app/engine_hooks.h"
#include "app/globals.h"
#include "app/txla_window.h"
#include "fit/model_parameters.h"
#include "numerics/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/program_paths.h"
#include "platform/core/services.h"
#include "plot/globals.h"

namespace fs = std::filesystem;

void BuildOptionFilePaths(const std::string& programFolder) {
  szProgramFolder = ToProgramPath(programFolder);
  // The paths are made by plain appending, so the folder must end in a slash; an empty folder
  // becomes "/".
  if (szProgramFolder.empty() || szProgramFolder.back() != '/') szProgramFolder += '/';
  szParamPrefsFile = szProgramFolder + "ravlenparams.ini";
  szLammPrefsFile = szProgramFolder + "ravlenlammparams.ini";
  szFenkParamsFile = szProgramFolder + "ravlensimappeqparams.ini";
}

void BuildDataFilePaths() {
  const std::string& folder = szProgramFolder;
  szDravnikExe = folder + "dravnik.exe";

  const std::string temp = folder + "temp";
  std::error_code ec;
  // create_directory() also returns false for a folder that already exists, hence the test before
  // it. With ec passed, neither call throws on a file system error.
  if (!fs::is_directory(temp, ec) && !fs::create_directory(temp, ec))
    platform::MessageBox("ERROR", "could not create " + temp, platform::Icon::None, platform::Buttons::OK,
                         false);
  szTempFolder = temp + "/";

  szFolderFile = folder + "ravlen.ini";
  // An existing file is left alone, so a folder recorded there earlier is kept.
  if (!fs::exists(szFolderFile, ec)) {
    if (std::FILE* f = std::fopen(szFolderFile.c_str(), "w")) {
      std::fputs(folder.c_str(), f);
      std::fclose(f);
    }
  }

  szMofsFile = folder + "mofs.dat";
  szWormChainMofsFile = folder + "~WormChain_mofs.dat";
  szErrorSoundFile = folder + "sounds/error.wav";
  szInfoSoundFile = folder + "sounds/info.wav";
  szQuestionSoundFile = folder + "sounds/question.wav";
  szFitDoneSoundFile = folder + "sounds/fitdone.wav";
  szHelloSoundFile = folder + "sounds/hi.wav";
  szByeSoundFile = folder + "sounds/bye.wav";
  szOkSoundFile = folder + "sounds/ok.wav";
  szBeerSoundFile = folder + "sounds/beer.wav";
  szViscosityFile = folder + "viscosity.dat";
  szDensityFile = folder + "density.dat";
  szSnonidFile = folder + "snonid.dat";
  szDnonidFile = folder + "dnonid.dat";
  szDistribDatFile = szTempFolder + "distrib.dat";
  szBoundaryFractsFile = szTempFolder + "ppBoundaryFracts.dat";
  szNonIdCtotTableFile = szTempFolder + "ppNonIdCtotTable.dat";
  szIntegrationRangeFile2 = folder + "integratrangefile.txt";
  szIntegrationRangeFile = folder + "integratrangefile.txt";
}

TXLAApp::TXLAApp() : name_(kApplicationName) {
  QCoreApplication::setApplicationName(QString::fromUtf8(kDesktopName));
  BuildOptionFilePaths(platform::ProgramFolder());
}

// Defined here, where TXLAWindow is a complete type, as the unique_ptr needs it to delete the
// window.
TXLAApp::~TXLAApp() = default;

void TXLAApp::InitMainWindow() {
  InitModelParameters();
  BuildDataFilePaths();
  // The old window must go before the new one is constructed: its destructor removes the engine
  // hooks and restores the former error box handler, which would otherwise undo what the new
  // window has just installed.
  window_.reset();
  // The window's commands and the engines' hooks are the application's to give.
  window_ = std::make_unique<TXLAWindow>(
      "Sedimentation Analysis", TXLAWindow::Parts{InstallEngineHooks, RemoveEngineHooks, BindCommandModules,
                                                  CmHowToGetHelp, DropFiles});
  window_->SetupWindow();
  ClearZoomHistory();
  szWizardHint = "\n\n\n(to switch off wizard messages, use menu Help->Info and Wizard Messages)";
}
