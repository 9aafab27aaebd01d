#pragma once
// TXLAApp: the application object.  It knows the program folder, builds the paths of every file
// the program keeps there, creates the temp folder and the last-folder file, sets the model
// defaults and creates the one main window of the build mode.
//
// GUI thread only; one object per program (tests make one per test).

#include <memory>
#include <string>

#include "app/application_name.h"

class TXLAWindow;

// The option files of the program folder: preferences, Lamm options, Fenk parameters.
void BuildOptionFilePaths(const std::string& programFolder);
// The paths of the tables, sounds and work files; creates the "temp" folder and the last-folder
// file "ravlen.ini" when they are missing.  A temp folder that cannot be made is reported once
// ("could not create <folder>", caption "ERROR") and start-up goes on.
void BuildDataFilePaths();

class TXLAApp {
 public:
  // Takes the program folder from platform::ProgramFolder() (the executable's folder, or
  // RAVLEN_PROGRAM_FOLDER) and builds the option-file paths.  The desktop is told the name
  // kDesktopName.
  TXLAApp();
  ~TXLAApp();
  TXLAApp(const TXLAApp&) = delete;
  TXLAApp& operator=(const TXLAApp&) = delete;

  const std::string& Name() const { return name_; }

  // The model defaults, the file paths, the main window (constructed and set up, not shown).
  void InitMainWindow();
  TXLAWindow* MainWindow() const { return window_.get(); }

 private:
  std::string name_;
  std::unique_ptr<TXLAWindow> window_;
};
