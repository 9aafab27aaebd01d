#pragma once
// The realtime update of files.  While an experiment still runs, the instrument writes one
// numbered scan file after another into the data folder: the name is the number written with
// "%05d" and the extension of the loaded data (00012.RA1).  Command 540 starts the mode: once a
// minute (timer kRealtimeTimerId) it looks for new numbered files next to the loaded ones, reloads
// the growing set thinned to about nRealtimeBatch files, runs the current model again, for the
// continuous distributions widens or narrows the range when the distribution runs into its upper
// end, and warns once when the scans' temperatures drift.  A key press (CommandWindow::EvKeyDown
// hands it to a tick at once), an interrupted run, an aborted fit or command 541 end it.
//
// In the test of approach to equilibrium (bApproachToEqTest) the mode follows the test's series
// instead (their extensions and first numbers, equilibrium/globals.h), loads every file found and
// lets Run repeat the test; it neither checks temperatures nor adjusts a range.
//
// The mode's switches are globals of the main window's layer (app/globals.h); its file list and
// times are kept here.  GUI thread only.

#include <string>
#include <vector>

#include "platform/core/local_time.h"
#include "scandata/file_selection.h"

class CommandWindow;

// The id of the realtime update's timer and its period.
inline constexpr unsigned kRealtimeTimerId = 13;
inline constexpr int kRealtimeTimerMilliseconds = 60000;

// What the mode knows of the files while it runs.
struct RealtimeFileList {
  std::string folder;     // the data folder, with its trailing separator
  std::string extension;  // of the loaded data files, with its point (".RA1")
  // Entry n: the name (with extension) of the file numbered n; in the equilibrium test the n-th
  // file found (from 1).  Empty where no file is listed.
  std::vector<std::string> names;
  int firstNumber = 1;             // the number of the first loaded file (1 in the equilibrium test)
  int lastSeen = 0;                // the highest number found at the previous tick (test: count of files)
  int lastFound = 0;               // the highest number found now (test: count of files)
  platform::LocalTime lastChange;  // when new files were last found
  // The load of the previous tick failed (the loader said why): the next tick loads again.
  bool reloadPending = false;
};
RealtimeFileList& RealtimeFiles();

// Command 540 "Realtime Update of Files": starts the mode (nothing without scans).  Outside the
// equilibrium test the earliest scan's name must be a number, else "realtime update needs scan
// files named by number, e.g. 00012.RA1" (caption "REALTIME MODE") and nothing changes.
void CmRealtimeUpdateOfFiles(CommandWindow& window);
// Command 541 "Stop Realtime Update": the timer killed, the mode off, the scan identification as
// it was before the start, the arrow cursor, check mark 540 cleared.
void CmStopRealtimeUpdate(CommandWindow& window);

// One tick of the window's timer (CommandWindow::EvTimer): nothing unless the mode runs, the id is
// kRealtimeTimerId and the mode is not being ended.
void RealtimeTimerTick(CommandWindow& window, unsigned id);

// The realtime update's own load of the growing set: the mode goes on through it.  Any other
// release of the set while the mode runs (another data set loaded) ends the mode.
class RealtimeOwnLoad {
 public:
  RealtimeOwnLoad();
  ~RealtimeOwnLoad();
  RealtimeOwnLoad(const RealtimeOwnLoad&) = delete;
  RealtimeOwnLoad& operator=(const RealtimeOwnLoad&) = delete;
  static bool Running();

 private:
  bool previous_;
};

// The commands that the update runs (installed with the command modules, BindCommandModules):
// Run, the scan identification switch and the removal of the fitted systematic noise.  One left
// empty is not run.
struct RealtimeUpdateCommands {
  void (*run)(CommandWindow& window) = nullptr;
  void (*setScanIdentification)(CommandWindow& window, bool on) = nullptr;
  void (*subtractSystematicNoise)(CommandWindow& window) = nullptr;
};
void SetRealtimeUpdateCommands(const RealtimeUpdateCommands& commands);

// The number that names a scan file (its name without extension, digits only); false for any
// other name.
bool RealtimeFileNumber(const std::string& fileName, int* number);

// Looks for files with higher numbers than before (from the last number seen, up to
// nRealtimeMaxNumber, stopping at the first number missing; in the equilibrium test every file of
// every series, and with bEqTestAllCells those of the cells 1 to 8).  True when the last number
// found grew; it then becomes the last number seen.
bool FindNewRealtimeFiles();
// The load list: the folder without its trailing separator, then the listed names from the first
// number to the last number found.
FileSelection BuildRealtimeFileList();
// The loader's step nLoadEveryNth for the list: 1 in the equilibrium test, else
// ceil((last found - first) / nRealtimeBatch), at least 1.
int RealtimeLoadStep();
// Finds new files and loads the list when there are any (or when the previous tick changed the
// distribution range, or its load failed); true when a load was made.  A load that failed leaves
// no scans and does not end the mode.
bool LoadNewRealtimeFiles(CommandWindow& window);

// Unless bTemperatureWarned: the first later scan (time order) 1 degree C or more off the
// earliest one gives "temperature fluctuations > 1 C, convection likely, restarting run should be
// considered" once.
void CheckTemperatureFluctuation(CommandWindow& window);
// For a continuous model (unless bRealtimeNoAutoRange or a boundary analysis): when the last grid
// interval holds more than 3 % of the distribution's area the upper limit MCDsmax grows by 1.5,
// below 0.1 % it shrinks by 0.9 (also in the fit vector's entry nComponents + 1) and
// bRangeAdjusted is set; in between bRangeAdjusted is cleared.  Nothing for an area of 0.
void AdjustDistributionRange();
