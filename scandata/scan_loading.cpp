#include "scandata/scan_loading.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/computation_state.h"
#include "platform/core/debug_log.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/path_parts.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "scandata/scanfile_format.h"
#include "scandata/set_replacement.h"
#include "scandata/work_folder.h"

namespace {

std::function<void()> gForgetResults;  // SetPreviousResultsForgetter

ScanLoadHooks gHooks;

bool Ask(const std::function<bool()>& query) { return query && query(); }
void Run(const std::function<void()>& action) {
  if (action) action();
}

bool SerialFitRunning() { return pfnSerialFitRunning && pfnSerialFitRunning(); }

void LoadMessage(const std::string& caption, const std::string& text) {
  PlayErrorSound();
  platform::MessageBox(caption, text, platform::Icon::None, platform::Buttons::OK, true);
}

// One file of a load: where it is read from and the name kept for the scan.
struct ScanFile {
  std::string path;
  std::string name;  // name and extension
};

std::string NameAndExtension(const std::string& path) {
  const PathParts p = SplitPath(path);
  return p.name + p.ext;
}

// Every path the load will keep in a kPathChars buffer must fit whole: a cut path would name
// another file.  Reports the first that does not fit.
bool PathsFit(const std::string& folder, const std::vector<ScanFile>& files, const std::string& loadPath) {
  std::string tooLong;
  if (!FitsPathBuffer(loadPath)) tooLong = loadPath;
  for (const ScanFile& f : files) {
    if (!tooLong.empty()) break;
    // The derived files of the set ("~tmppars", "notes", "sdist" + extension) live beside it.
    const std::string derived = folder + "~tmppars" + SplitPath(f.name).ext;
    if (!FitsPathBuffer(f.path))
      tooLong = f.path;
    else if (!FitsPathBuffer(derived))
      tooLong = derived;
  }
  if (tooLong.empty()) return true;
  ReportPathTooLong(tooLong);
  return false;
}

template <class T>
T** NewSlots(int n) {
  return new T*[static_cast<std::size_t>(n) + 1]();
}

// The pointer arrays and index vectors for newCount scans, holding the first oldCount scans'
// pointers (with oldCount 0: a new set, every slot empty).
template <class T>
void GrowSlots(T**& slots, int oldCount, int newCount) {
  T** grown = NewSlots<T>(newCount);
  if (slots) std::copy(slots + 1, slots + oldCount + 1, grown + 1);
  delete[] slots;
  slots = grown;
}
void GrowIndex(int*& v, int oldCount, int newCount) {
  int* grown = ivector(1, newCount);
  if (v) {
    std::copy(v + 1, v + oldCount + 1, grown + 1);
    free_ivector(v, 1, oldCount);
  }
  v = grown;
}
void GrowSet(int oldCount, int newCount) {
  GrowIndex(pnScanOrder, oldCount, newCount);
  GrowIndex(pnScanPoints, oldCount, newCount);
  GrowIndex(pnFitFirstPoint, oldCount, newCount);
  GrowIndex(pnFitLastPoint, oldCount, newCount);
  GrowSlots(ppScanFileName, oldCount, newCount);
  GrowSlots(ppScanRadius, oldCount, newCount);
  GrowSlots(ppScanSignal, oldCount, newCount);
  GrowSlots(ppScanStdDev, oldCount, newCount);
  GrowSlots(ppScanFit, oldCount, newCount);
  GrowSlots(ppScanSpeciesSignal, oldCount, newCount);
  GrowSlots(ppScanResidual, oldCount, newCount);
  ScanHeader* headers = new ScanHeader[static_cast<std::size_t>(newCount) + 1];
  if (pScanHeaders) std::copy(pScanHeaders + 1, pScanHeaders + oldCount + 1, headers + 1);
  delete[] pScanHeaders;
  pScanHeaders = headers;
  GrowSlots(ppRadiusVec, oldCount, newCount);
  GrowSlots(ppSignalVec, oldCount, newCount);
  GrowSlots(ppFitVec, oldCount, newCount);
  GrowSlots(ppResidualVec, oldCount, newCount);
  GrowSlots(ppStdDevVec, oldCount, newCount);
  GrowSlots(ppDataCurve, oldCount, newCount);
  GrowSlots(ppFitCurve, oldCount, newCount);
  GrowSlots(ppResidualCurve, oldCount, newCount);
  GrowSlots(ppStdDevCurve, oldCount, newCount);
}

// The steps every loader takes after a good read of slot i.
void PrepareScan(int i) {
  const int n = pnScanPoints[i];
  ScanHeader& h = pScanHeaders[i];
  if (bIntensityData) {
    Run(gHooks.intensityScanRead);
    // The model fits the file's second intensity channel; the first stays as the third column.
    if (ppScanStdDev[i]) std::swap(ppScanSignal[i], ppScanStdDev[i]);
  }
  if (Ask(gHooks.timesFromW2t) && !bElectrophoresisData) {
    const float omega = static_cast<float>(h.fRpm * 0.10471975511965977);
    const float omega2 = omega * omega;
    h.dTime = h.dW2t / omega2;
  }
  MakeScanWorkArrays(i);
  if (bIntensityData && ppScanStdDev[i]) {
    ppStdDevVec[i] = MakeScanView(ppScanStdDev[i], n);
    ppStdDevCurve[i] = new CCurve(ppRadiusVec[i], ppStdDevVec[i]);
  }
}

// Reads one file into slot i (its pointers empty).  False when the file cannot be read.
bool ReadIntoSlot(int i, const ScanFile& file, float width, std::uint8_t* timeTag) {
  pnScanPoints[i] = 0;
  pnScanOrder[i] = i;
  ppScanFileName[i] = new char[kPathChars];
  CopyToBuffer(ppScanFileName[i], kPathChars, file.name);
  const PathParts parts = SplitPath(file.name);
  CopyToBuffer(szDataName, kPathChars, parts.name);
  CopyToBuffer(szDataExt, kPathChars, parts.ext);
  int n = 0;
  float *radius = nullptr, *signal = nullptr, *third = nullptr;
  std::uint8_t tag = 0;
  if (!ReadScanFile(file.path.c_str(), &pScanHeaders[i], &n, &radius, &signal, &third, &tag, width))
    return false;
  pnScanPoints[i] = n;
  ppScanRadius[i] = radius;
  ppScanSignal[i] = signal;
  ppScanStdDev[i] = third;
  if (timeTag) *timeTag = tag;
  return true;
}

void ReleaseAfterFailedRead(int slotsFilled) {
  nScans = slotsFilled;
  FreeScanSet();
  if (Ask(gHooks.realtimeUpdate)) bUserInterrupted = 1;
}

// Time order by elapsed time, equal times in file order.
void SortByTime() {
  std::stable_sort(pnScanOrder + 1, pnScanOrder + nScans + 1,
                   [](int a, int b) { return pScanHeaders[a].dTime < pScanHeaders[b].dTime; });
}

void TemperatureFromLastScan() {
  const float t = pScanHeaders[nScans].fTemperature;
  xTemperatureK = t + 273.15f;
  RT = static_cast<float>(RTOfKelvin(t + KELVIN_AT_0C));
}

void SetSdistFilePath() {
  CopyToBuffer(szSdistFile, kPathChars, WorkFolderFor(DataFolder()) + "sdist" + szDataExt);
}

char ExtensionLetter(int i) {
  const PathParts p = SplitPath(ppScanFileName[i] ? ppScanFileName[i] : "");
  return p.ext.size() >= 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(p.ext[1]))) : 0;
}

// Interference files (".IP") cannot share a set with other optics.
bool MixedDataTypes() {
  const char first = ExtensionLetter(1);
  for (int i = 2; i <= nScans; ++i) {
    const char other = ExtensionLetter(i);
    if (other != first && (other == 'I' || first == 'I')) return true;
  }
  return false;
}

// Whether the load's geometry defaults placed the fit limits (read when the grid has clamped them).
bool gAutoLeft = false, gAutoRight = false;

// Meniscus, bottom and fit limits that were not set come from scan 1; the bounds of a fitted
// meniscus and bottom follow.
void GeometryDefaults() {
  const bool meniscusDefaulted = Meniscus == 0;
  const bool bottomDefaulted = Bottom == 0;
  if (meniscusDefaulted) Meniscus = ppScanRadius[1][1];
  if (bottomDefaulted) Bottom = ppScanRadius[1][pnScanPoints[1]];
  gAutoLeft = FitLeftLim == 0;
  gAutoRight = FitRightLim == 0;
  if (gAutoLeft) FitLeftLim = static_cast<float>(Meniscus + 0.005);
  if (gAutoRight) FitRightLim = static_cast<float>(Bottom - 0.15);
  if (gHooks.newDataBounds) gHooks.newDataBounds(meniscusDefaulted, bottomDefaulted);
}

void BuildGridAndClamp() {
  BuildCommonRadialGrid();
  if (FitLeftLim != 0) ApplyLeftFitLimit();
  if (FitRightLim != 0) ApplyRightFitLimit();
  // The limits the rule placed are the automatic ones, as the clamps left them.
  if (gAutoLeft) xAutoFitLeftLim = FitLeftLim;
  if (gAutoRight) xAutoFitRightLim = FitRightLim;
  gAutoLeft = gAutoRight = false;
}

// What every load of a whole set does once the scans are read (LoadAllData steps 13-22 and the
// reloads): paths, temperature, geometry defaults, time order, grid, options, signal scale.
void CompleteSet(bool withSdist) {
  bDLSData = 0;
  bFitAvailable = 0;
  SetParameterFilePath();
  if (withSdist) SetSdistFilePath();
  TemperatureFromLastScan();
  GeometryDefaults();
  SortByTime();
  if (Ask(gHooks.equilibriumAnalysis)) {
    bInterferenceData = 0;
    bAbsorbanceData = 1;
  }
  BuildGridAndClamp();
  if (!Ask(gHooks.realtimeUpdate)) Run(gHooks.dataOptions);
  xSignalPerMgMl = bInterferenceData ? 3.3 : 1.0;
  Run(gHooks.makeResidualHistogramCurves);
}

bool RefuseMixedTypes() {
  if (!MixedDataTypes()) return false;
  bMixedDataTypes = 1;
  LoadMessage("ERROR", "mixed data types");
  FreeScanSet();
  return true;
}

void ShowLoadedData(bool repaint) {
  Run(gHooks.makeDataPlots);
  bComputing = 0;
  Run(gHooks.redrawDataPlot);
  if (repaint) Run(gHooks.requestRepaint);
}

// The time-stamp check at the end of a load: a set rewritten into corrected files is reloaded from
// them (whose tags end the next check at once).  True when it reloaded.
bool CheckTimesAndReload() {
  if (!bCheckElapsedTime || nScans <= 0 || !gHooks.checkTimeStamps || !gHooks.checkTimeStamps()) return false;
  ReloadAllData();
  return true;
}

// The files of the load list, from their full paths.
std::vector<ScanFile> LoadListFiles() {
  std::vector<ScanFile> files;
  for (int i = 1; i <= nTmpFileNames; ++i) {
    const std::string path = ppTmpFileName && ppTmpFileName[i] ? ppTmpFileName[i] : "";
    files.push_back({path, NameAndExtension(path)});
  }
  return files;
}

std::string FolderOfPath(const std::string& path) {
  const PathParts p = SplitPath(path);
  return p.drive + p.dir;
}

// ReloadAllData and ReloadAllDataAndRun.
void ReloadList(bool andRun) {
  bChangedSinceRun = 1;
  const float width = LoadAveragingWidth();
  const std::vector<ScanFile> files = LoadListFiles();
  if (files.empty()) return;
  const std::string folder = FolderOfPath(files[0].path);
  if (!PathsFit(folder, files, andRun ? std::string() : folder)) return;
  if (!andRun) {
    blocalVaryMeniscusWarned = 0;
    std::string loadPath = folder;
    while (!loadPath.empty() && IsPathSeparator(loadPath.back())) loadPath.pop_back();
    CopyToBuffer(szLoadPath, kPathChars, loadPath);
    SetDataFolder(folder);
  }
  if (nScans > 0) FreeScanSet();
  const int n = static_cast<int>(files.size());
  GrowSet(0, n);
  nScans = n;
  for (int i = 1; i <= n; ++i) {
    if (!ReadIntoSlot(i, files[i - 1], width, nullptr)) {
      if (!andRun || !SerialFitRunning()) LoadMessage("LOAD ERROR", UnreadScanText(files[i - 1].path));
      ReleaseAfterFailedRead(i);
      return;
    }
    PrepareScan(i);
  }
  if (gHooks.checkSpeedSteps) gHooks.checkSpeedSteps(DataFolder(), false);
  if (RefuseMixedTypes()) return;
  CompleteSet(true);
  if (andRun) {
    Run(gHooks.makeDataPlots);
    bComputing = 0;
    AllocSystematicNoiseArrays();
    Run(gHooks.rerun);
    CheckTimesAndReload();
    return;
  }
  ShowLoadedData(true);
  // A reload of corrected files names them in the caption.
  if (CheckTimesAndReload()) return;
  if (gHooks.setCaption && nTmpFileNames > 0)
    gHooks.setCaption(std::string("SEDIMENTATION ANALYSIS -> ") + ppTmpFileName[1] + "...");
}

}  // namespace

std::function<void()> SetPreviousResultsForgetter(std::function<void()> forget) {
  std::function<void()> previous = std::move(gForgetResults);
  gForgetResults = std::move(forget);
  return previous;
}

void ForgetPreviousResults() {
  if (gForgetResults) gForgetResults();
}

void ForgetMarkersOutsideTheScans() {
  double lo = 0, hi = 0;
  bool any = false;
  for (int i = 1; i <= nScans; ++i) {
    if (!ppScanRadius || !ppScanRadius[i] || pnScanPoints[i] < 1) continue;
    const double first = ppScanRadius[i][1], last = ppScanRadius[i][pnScanPoints[i]];
    lo = any ? std::min({lo, first, last}) : std::min(first, last);
    hi = any ? std::max({hi, first, last}) : std::max(first, last);
    any = true;
  }
  if (!any) return;
  const auto outside = [&](double r) { return r < lo - kMarkerTolerance || r > hi + kMarkerTolerance; };
  if (outside(Meniscus)) Meniscus = 0;
  if (outside(Bottom)) Bottom = 0;
  if (outside(FitLeftLim) || Meniscus == 0) FitLeftLim = 0;
  if (outside(FitRightLim) || Bottom == 0) FitRightLim = 0;
}

void SetDataFolder(const std::string& folder) {
  const PathParts p = SplitPath(folder + "x");
  CopyToBuffer(szDataDrive, kPathChars, p.drive);
  CopyToBuffer(szDataDir, kPathChars, p.dir);
}

std::string DataFolder() { return std::string(szDataDrive) + szDataDir; }

void SetParameterFilePath() {
  const std::string name =
      bOldFilenameConvention ? std::string(szDataName) + ".~p" : "~tmppars" + std::string(szDataExt);
  CopyToBuffer(szTmpParsFile, kPathChars, WorkFolderFor(DataFolder()) + name);
}

void SetNotesFilePath(const std::string& firstName) {
  const PathParts p = SplitPath(firstName);
  CopyToBuffer(szNotesFile, kPathChars,
               DataFolder() + (bOldFilenameConvention ? p.name + ".not" : "notes" + p.ext));
}

ScanLoadHooks SetScanLoadHooks(ScanLoadHooks hooks) {
  ScanLoadHooks previous = std::move(gHooks);
  gHooks = std::move(hooks);
  return previous;
}

const ScanLoadHooks& GetScanLoadHooks() { return gHooks; }

float LoadAveragingWidth() {
  return xRadialResolution > 0.001f && !bEquilibriumData ? xRadialResolution : 0.0f;
}

void LoadAllData(const FileSelection& selection) {
  WriteDebugLog("\nEnter LoadAllData");
  bChangedSinceRun = 1;
  float width = LoadAveragingWidth();
  if (selection.empty() || selection[0].empty()) return;

  const bool folderSelection = IsFolderSelection(selection);
  const std::string folder =
      bUseListFileFolder ? std::string(szSelectionDrive) + szSelectionDir : SelectionFolder(selection);
  std::vector<ScanFile> files;
  for (const std::string& entry : KeptFileEntries(selection, nLoadEveryNth)) {
    // A list file the program left beside the scans is picked with them by "select all"; it is
    // never a scan, and reading it as one would refuse the whole set.
    if (folderSelection && IsListFileName(entry)) continue;
    if (folderSelection)
      files.push_back({JoinFolderAndName(folder, entry), entry});
    else
      files.push_back({entry, NameAndExtension(entry)});
  }
  if (!PathsFit(folder, files, selection[0])) return;

  CopyToBuffer(szLoadPath, kPathChars, selection[0]);
  blocalVaryMeniscusWarned = 0;
  if (!bEquilibriumData && !folderSelection) {
    LoadMessage("ERROR", "only one file selected");
    if (platform::MessageBox("LOAD ERROR", "switch to Equilibrium Data Mode?", platform::Icon::None,
                             platform::Buttons::YesNo, true) != platform::IDYES)
      return;
    bEquilibriumData = 1;
    width = 0;
  }

  const bool replacing = nScans > 0;
  if (nScans > 0) {
    FreeScanSet();
    if (bDLSData) Meniscus = Bottom = 0;
  }
  const int count = static_cast<int>(files.size());
  if (count > kMaxScans) {
    LoadMessage("LOAD ERROR", "too many scans selected");
    if (Ask(gHooks.realtimeUpdate)) bUserInterrupted = 1;
    return;
  }
  if (count == 0) return;

  GrowSet(0, count);
  nScans = count;
  SetDataFolder(folder);
  for (int i = 1; i <= count; ++i) {
    if (i == 1) SetNotesFilePath(files[0].name);
    if (!ReadIntoSlot(i, files[i - 1], width, nullptr)) {
      LoadMessage("LOAD ERROR", UnreadScanText(files[i - 1].path));
      ReleaseAfterFailedRead(i);
      return;
    }
    char line[kPathChars + 40];
    std::snprintf(line, sizeof line, "\n --> %s (%d data points)", files[i - 1].path.c_str(),
                  pnScanPoints[i]);
    WriteDebugLog(line);
    PrepareScan(i);
  }

  if (gHooks.checkSpeedSteps) gHooks.checkSpeedSteps(DataFolder(), false);
  if (RefuseMixedTypes()) return;
  // What was found for the set this one replaces is not shown on it: its results, and the markers
  // that lie outside the new scans (the model and its parameters stay).  A batch fit loads its
  // sets itself and keeps what it carries from one to the next.
  if (replacing && !Ask(gHooks.realtimeUpdate) && !SerialFitRunning()) {
    ForgetPreviousResults();
    ForgetMarkersOutsideTheScans();
  }
  CompleteSet(true);

  const bool realtime = Ask(gHooks.realtimeUpdate);
  const bool approachTest = Ask(gHooks.approachToEqTest);
  if (realtime || !Ask(gHooks.restorePreviousAnalysis)) {
    if (!(realtime && approachTest)) ShowLoadedData(!SerialFitRunning());
  }
  if (!realtime && !SerialFitRunning() && !approachTest && gHooks.checkTemperatureFluctuations)
    gHooks.checkTemperatureFluctuations(1.0f);
  CheckTimesAndReload();
  Run(gHooks.loadFinished);
}

void ReloadAllData() { ReloadList(false); }

void ReloadAllDataAndRun() { ReloadList(true); }

void AddMoreData(const FileSelection& selection) {
  bChangedSinceRun = 1;
  const float width = LoadAveragingWidth();
  if (nScans == 0) {
    LoadAllData(selection);
    return;
  }
  if (selection.empty() || selection[0].empty()) return;
  // Scan files cannot join a light-scattering set: they have no light-scattering header, and every
  // kernel of the set reads one per set.  The loaded set stays.
  if (bDLSData) {
    LoadMessage("ERROR", "mixed data types");
    return;
  }
  const bool folderSelection = IsFolderSelection(selection);
  const std::string folder = SelectionFolder(selection);
  std::vector<ScanFile> files;
  for (const std::string& entry : KeptFileEntries(selection, 1)) {
    if (folderSelection)
      files.push_back({JoinFolderAndName(folder, entry), entry});
    else
      files.push_back({entry, NameAndExtension(entry)});
  }
  const int oldCount = nScans;
  const int newCount = oldCount + static_cast<int>(files.size());
  if (newCount > kMaxScans) {
    LoadMessage("LOAD ERROR", "too many scans selected");
    return;
  }
  if (!PathsFit(folder, files, std::string())) return;

  // The nonlinear detection keeps copies sized by the scan count.
  if (pfnFreeNonlinearDetectionArrays) pfnFreeNonlinearDetectionArrays();
  FreeCommonRadialGrid(oldCount);
  GrowSet(oldCount, newCount);
  SetDataFolder(folder);

  bool failed = false;
  bool discrepancyShown = false;
  const std::uint8_t firstTag = pScanHeaders[1].bTimeCorrected;
  for (int i = oldCount + 1; i <= newCount; ++i) {
    const ScanFile& file = files[static_cast<std::size_t>(i - oldCount - 1)];
    std::uint8_t tag = 0;
    if (!ReadIntoSlot(i, file, width, &tag)) {
      LoadMessage("LOAD ERROR", UnreadScanText(file.path));
      failed = true;
      continue;
    }
    if (bCheckElapsedTime && !bEquilibriumData && tag != firstTag && !discrepancyShown) {
      discrepancyShown = true;
      LoadMessage("LOAD ERROR", file.path + "\n time stamp correction discrepancy with previous data!");
    }
    PrepareScan(i);
  }
  nScans = newCount;
  if (failed) {
    FreeScanSet();
    return;
  }
  if (gHooks.checkSpeedSteps) gHooks.checkSpeedSteps(DataFolder(), true);

  bFitAvailable = 0;
  SetParameterFilePath();
  TemperatureFromLastScan();
  SortByTime();
  BuildGridAndClamp();
  ShowLoadedData(true);
}
