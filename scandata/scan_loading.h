#pragma once
// The loading pipeline: scan files become the scan set (globals.h).
//
//   LoadAllData          a selection (open dialog, list file, xp file, realtime watch)
//   ReloadAllData        the load list again (dropped files, corrections, changed options)
//   ReloadAllDataAndRun  the same, then the current model runs (batch fitting, option changes)
//   AddMoreData          appends a selection to the loaded set
//
// Each reads every file with ReadScanFile (scanfile_format.h), prepares the per-scan arrays,
// views and curves, sets the data-set paths, the defaults of meniscus, bottom and fit limits,
// sorts the scans by elapsed time into pnScanOrder, builds the common radial grid and applies
// the fit limits (radial_grid.h).  Messages name the failing file ("LOAD ERROR") after the error
// sound; a failed read leaves no set loaded.
//
// What the loaders need of the layers above (the models' options, the meniscus and bottom
// bounds, the panes, the window) they ask through ScanLoadHooks, which the program installs at
// start-up (app/engine_hooks.cpp).  An empty hook does nothing, or answers no.
//
// Thread: GUI thread only.

#include <functional>
#include <string>

#include "scandata/file_selection.h"

struct ScanLoadHooks {
  // Reading.  Scan times are taken from omega^2 t (the Lamm option bTimesFromW2t).
  std::function<bool()> timesFromW2t;
  // An intensity scan was read: the models start from a constant initial distribution.
  std::function<void()> intensityScanRead;
  // New data: the meniscus and bottom (defaulted: true when the loader just took them from scan
  // 1) go into the fit vector, the user's meniscus and bottom bounds are forgotten and the
  // automatic bounds are set around them.
  std::function<void(bool meniscusDefaulted, bool bottomDefaulted)> newDataBounds;
  // The equilibrium analysis of discrete species is selected (interference data are then fitted
  // as absorbance data, with TI and RI noise).
  std::function<bool()> equilibriumAnalysis;
  // Outside the realtime update, after the grid is built: the models' options for the data
  // (systematic noise, baseline, rotor ramp and scan times of electrophoresis data, noise buttons).
  std::function<void()> dataOptions;
  // Panes: the residual histogram's curves, the three data panes, the data pane's redraw with
  // autoscale, and a repaint of the window.
  std::function<void()> makeResidualHistogramCurves;
  std::function<void()> makeDataPlots;
  std::function<void()> redrawDataPlot;
  std::function<void()> requestRepaint;
  // Offers to restore the data set's previous analysis from its parameter file; true when it was
  // restored and shown.
  std::function<bool()> restorePreviousAnalysis;
  // Warns when the scans' temperatures differ from the first scan's by more than limit (deg C).
  std::function<void(float limit)> checkTemperatureFluctuations;
  // The end of a load from a selection: options that do not suit the data switched off.
  std::function<void()> loadFinished;
  // The realtime update of files runs, and the test of approach to equilibrium is on.
  std::function<bool()> realtimeUpdate;
  std::function<bool()> approachToEqTest;
  // ReloadAllDataAndRun: the current model runs.
  std::function<void()> rerun;
  // After the reads: the rotor speed profile of the set from "speedsteps.txt" in folder (adding:
  // AddMoreData's variant, without the mixed-series message).
  std::function<void(const std::string& folder, bool adding)> checkSpeedSteps;
  // At the end of a load or reload while bCheckElapsedTime is on: the scan times against the file
  // time stamps; true when corrected files were written, which the loader then reloads.
  std::function<bool()> checkTimeStamps;
  // The window caption (also kept as the status title).
  std::function<void(const std::string& caption)> setCaption;
};

// Installs the hooks and returns the previous ones; Get gives the installed ones.
ScanLoadHooks SetScanLoadHooks(ScanLoadHooks hooks);
const ScanLoadHooks& GetScanLoadHooks();

// Loads a selection (the every-n-th rule nLoadEveryNth applies to its file entries).  One file
// outside the equilibrium mode asks "switch to Equilibrium Data Mode?": Yes loads it in that mode
// without radial averaging, No keeps the loaded set.  More than kMaxScans files: "too many scans
// selected", no set.  Interference files mixed with others: "mixed data types", no set.  A path
// that does not fit the kPathChars buffers is refused before anything changes.
void LoadAllData(const FileSelection& selection);
// Loads the load list (ppTmpFileName) again: all of it, from its own full paths; the data folder
// and szLoadPath become entry 1's folder and the caption names entry 1.
void ReloadAllData();
// ReloadAllData keeping the data folder and szLoadPath, then the current model runs; during a
// serialized fit a failed read is not reported.
void ReloadAllDataAndRun();
// Appends the files of a selection (no every-n-th rule) to the loaded set, or loads them when no
// set is loaded.  More than kMaxScans scans in all: "too many scans selected" and nothing changes;
// with a light-scattering set loaded: "mixed data types" (caption "ERROR") and nothing changes.
// A file that cannot be read is reported and, after the others were tried, the whole set is
// released.
void AddMoreData(const FileSelection& selection);

// The paths of the data set, as every loader sets them: the data folder szDataDrive + szDataDir
// (folder with its trailing separator), DataFolder() reading it back; the parameter file
// szTmpParsFile ("~tmppars" + szDataExt, or szDataName + ".~p" under the old file-name convention)
// and the notes file szNotesFile ("notes" + the extension of the first file, or its name + ".not").
void SetDataFolder(const std::string& folder);
std::string DataFolder();
// The parameter file of the set, in its work folder (scandata/work_folder.h).
void SetParameterFilePath();
void SetNotesFilePath(const std::string& firstName);

// The radial averaging width the loaders pass to the reader: xRadialResolution when it is above
// 0.001 cm and the equilibrium mode is off, else 0.
float LoadAveragingWidth();
