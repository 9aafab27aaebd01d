/*
 * Replaces the scan set by light-scattering files and writes the mean of the loaded sets. A
 * selection is resolved into paths and checked in full before the old set is freed; from then on a
 * file that fails to read empties the scan set. Reading fills 1-based slots in selection order,
 * the solvent, geometry and model globals are derived from them, and only then are the slots
 * sorted by time and the common grid built. The saved mean is taken from that grid, so it depends
 * on a completed load.
 */
#include "distrib/dls_loading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "lamm/globals.h"
#include "lamm/model_properties.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/computation_state.h"
#include "platform/core/debug_log.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/sound_cues.h"
#include "scandata/dlsdat_format.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"

namespace {

constexpr double kPerWaterViscosity = 99.80039920159682;  // 1 / 0.01002 P

struct DlsFile {
  std::string path;
  std::string name;  // name and extension
};

void Tell(const std::string& text) {
  platform::MessageBox("LOAD ERROR", text, platform::Icon::None, platform::Buttons::OK, true);
}

std::vector<DlsFile> SelectedFiles(const FileSelection& selection, std::string* folder) {
  std::vector<DlsFile> files;
  const bool byFolder = IsFolderSelection(selection);
  *folder = SelectionFolder(selection);
  for (const std::string& entry : KeptFileEntries(selection, 1)) {
    if (byFolder) {
      files.push_back({JoinFolderAndName(*folder, entry), entry});
    } else {
      const PathParts p = SplitPath(entry);
      files.push_back({entry, p.name + p.ext});
    }
  }
  return files;
}

// Checks the selection's first entry as well as the resolved paths, because that entry is itself
// copied into szLoadPath. Only the first path that is too long is reported.
bool PathsFit(const std::string& first, const std::vector<DlsFile>& files) {
  std::string tooLong = FitsPathBuffer(first) ? std::string() : first;
  for (const DlsFile& f : files)
    if (tooLong.empty() && !FitsPathBuffer(f.path)) tooLong = f.path;
  if (tooLong.empty()) return true;
  ReportPathTooLong(tooLong);
  return false;
}

bool ReadSet(int i, const DlsFile& file) {
  // The name is stored before the file is read, so a failed read leaves a partly filled slot,
  // which the caller clears with FreeScanSet.
  ppScanFileName[i] = new char[kPathChars];
  CopyToBuffer(ppScanFileName[i], kPathChars, file.name);
  const PathParts parts = SplitPath(file.name);
  CopyToBuffer(szDataName, kPathChars, parts.name);
  CopyToBuffer(szDataExt, kPathChars, parts.ext);
  int n = 0;
  float *lags = nullptr, *values = nullptr;
  if (!ReadDlsdatFile(file.path.c_str(), &pDLSHeaders[i], &n, &lags, &values, bAlwaysLoadG2)) return false;
  pnScanPoints[i] = n;
  // The arrays handed out by the reader are kept as the set's own rows, without a copy.
  ppScanRadius[i] = lags;
  ppScanSignal[i] = values;
  char line[kPathChars + 40];
  std::snprintf(line, sizeof line, "\n --> %s (%d data points)", file.path.c_str(), n);
  WriteDebugLog(line);
  return true;
}

// Plain scan records beside the light-scattering ones, so that what reads the scans' records
// (times, temperatures, comments) finds the sets' own values and no rotor (rpm 0).
void ScanHeaderRecords() {
  pScanHeaders = new ScanHeader[static_cast<std::size_t>(nScans) + 1];
  for (int i = 1; i <= nScans; ++i) {
    ScanHeader& h = pScanHeaders[i];
    const DlsHeader& d = pDLSHeaders[i];
    // The copy takes as many bytes as szComment holds, so szDescription must be at least that
    // long.
    std::memcpy(h.szComment, d.szDescription, sizeof h.szComment);
    h.fTemperature = d.xTemperature;
    h.dTime = h.dRecordedTime = h.dTimeCopy = d.xTime;
    // Metres become nanometres: 6.33e-7 is stored as 633.
    h.fWavelength = d.xWavelength * 1e9f;
    h.nPoints = pnScanPoints[i];
  }
}

void SolventState() {
  double kelvin = 0, viscosity = 0;
  for (int i = 1; i <= nScans; ++i) {
    kelvin += pDLSHeaders[i].xTemperature + 273.15;
    viscosity += pDLSHeaders[i].xViscosity;
  }
  xTemperatureK = static_cast<float>(kelvin / nScans);
  // Poise becomes viscosity relative to the constant's reference: a mean of 0.01002 P gives 1, a
  // mean of 0.02004 P gives 2.
  RELVISCOSITY = static_cast<float>(viscosity / nScans * kPerWaterViscosity);
  RT = static_cast<float>(RTOfKelvin(xTemperatureK));
  // The continuous models take the viscosity from the fit vector (poise) when they unpack it.
  if (pFitParams) pFitParams[12] = static_cast<float>(viscosity / nScans);
}

// Meniscus and bottom stand for the lag range of the first file selected.
void Geometry() {
  // Slot 1 is the first file selected only until SortByTime runs, so this has to come before the
  // sort.
  Meniscus = ppScanRadius[1][1];
  Bottom = ppScanRadius[1][pnScanPoints[1]];
  if (pFitParams) {
    pFitParams[13] = Meniscus;
    pFitParams[14] = Bottom;
  }
  // Limits that overlap the lag range survive a reload, and a limit of exactly 0 counts as unset.
  // With lags from -6 to 1, limits of -5 and 0.5 stay, while 6.1 and 7.1 are replaced by -6 and 1.
  if (FitLeftLim > Bottom || FitRightLim < Meniscus || FitLeftLim == 0 || FitRightLim == 0) {
    FitLeftLim = Meniscus;
    FitRightLim = Bottom;
  }
}

void ModelSwitches() {
  bInterferenceData = bAbsorbanceData = bIntensityData = bFluorescenceData = 0;
  bElectrophoresisData = bEquilibriumData = 0;
  MarkModelRun(ModelRunMark::EquilibriumAnalysisLeft);
  bExperimentalInitialDistribution = 0;
  bConstantInitialDistribution = 1;
  blocalFitTimeIndepNoise = blocalFitRINoise = 0;
  blocalVaryMeniscus = blocalVaryBottom = 0;
  bFitBaseline = 1;
  if (pbFitParams) {
    pbFitParams[13] = pbFitParams[14] = 0;
    pbFitParams[15] = 1;
  }
}

// Rearranges a 1-based array so that slot k + 1 receives the old slot order[k]; order {3, 1, 2}
// puts the old set 3 first. The values are gathered in a separate vector because writing in place
// would overwrite entries still to be read. For the pointer arrays only the pointers move, so
// ownership of the rows is unchanged.
template <class T>
void Permute(T* array, const std::vector<int>& order) {
  std::vector<T> moved(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) moved[k] = array[order[k]];
  std::copy(moved.begin(), moved.end(), array + 1);
}

// The sets in ascending order of their header time, equal times in selection order; every
// per-set array, record, name, view and curve moves with its set.
void SortByTime() {
  std::vector<int> order(static_cast<std::size_t>(nScans));
  std::iota(order.begin(), order.end(), 1);
  // The comparison reads the headers through their old indices, so the order must be complete
  // before pDLSHeaders itself is permuted.
  std::stable_sort(order.begin(), order.end(),
                   [](int a, int b) { return pDLSHeaders[a].xTime < pDLSHeaders[b].xTime; });
  Permute(ppScanFileName, order);
  Permute(ppScanRadius, order);
  Permute(ppScanSignal, order);
  Permute(ppScanFit, order);
  Permute(ppScanSpeciesSignal, order);
  Permute(ppScanResidual, order);
  Permute(pnScanPoints, order);
  Permute(pnFitFirstPoint, order);
  Permute(pnFitLastPoint, order);
  Permute(pDLSHeaders, order);
  Permute(pScanHeaders, order);
  Permute(ppRadiusVec, order);
  Permute(ppSignalVec, order);
  Permute(ppFitVec, order);
  Permute(ppResidualVec, order);
  Permute(ppDataCurve, order);
  Permute(ppFitCurve, order);
  Permute(ppResidualCurve, order);
  // The records themselves have moved, so the display order is the identity again; a permutation
  // kept here would apply the sort twice.
  for (int i = 1; i <= nScans; ++i) pnScanOrder[i] = i;
}

void Show() {
  const ScanLoadHooks& hooks = GetScanLoadHooks();
  if (hooks.makeDataPlots) hooks.makeDataPlots();
  bComputing = 0;
  if (hooks.redrawDataPlot) hooks.redrawDataPlot();
  if (hooks.requestRepaint) hooks.requestRepaint();
}

}  // namespace

void LoadDlsData(const FileSelection& selection) {
  WriteDebugLog("\nEnter LoadDlsData");
  if (selection.empty() || selection[0].empty()) return;
  std::string folder;
  const std::vector<DlsFile> files = SelectedFiles(selection, &folder);
  const int count = static_cast<int>(files.size());
  if (count < 1) return;
  if (count > kMaxScans) {
    PlayErrorSound();
    Tell("too many scans selected");
    return;
  }
  if (!PathsFit(selection[0], files)) return;

  // The refusals end above this line; from here on the previous set is given up.
  bChangedSinceRun = 1;
  CopyToBuffer(szLoadPath, kPathChars, selection[0]);
  if (nScans > 0) FreeScanSet();
  // The flag stays 0 while the slots are being filled and is raised once all files are read, so a
  // failed load does not pass for light-scattering data.
  bDLSData = 0;
  AllocScanSlots(count);
  pDLSHeaders = new DlsHeader[static_cast<std::size_t>(count) + 1];
  nScans = count;
  SetDataFolder(folder);
  for (int i = 1; i <= count; ++i) {
    if (i == 1) SetNotesFilePath(files[0].name);
    if (!ReadSet(i, files[static_cast<std::size_t>(i - 1)])) {
      PlayInfoSound();
      Tell(UnreadDlsdatText(files[static_cast<std::size_t>(i - 1)].path));
      FreeScanSet();
      return;
    }
    // The work arrays are made from the row just read, hence after ReadSet and once per set.
    MakeScanWorkArrays(i);
  }
  bDLSData = 1;
  ScanHeaderRecords();
  SolventState();
  Geometry();
  ModelSwitches();
  SetParameterFilePath();
  SortByTime();
  // The grid comes after the sort so that its rows follow the final set numbers, and the fit
  // limits are applied after it.
  BuildCommonRadialGrid();
  ApplyLeftFitLimit();
  ApplyRightFitLimit();
  bFitAvailable = 0;
  Show();
  WriteDebugLog(" --> done");
}

int SaveMeanDlsData(const char* path) {
  if (!path || !bDLSData || !pDLSHeaders || nScans < 1 || nGridPoints < 1 || !ppGridSignal || !pGridRadius)
    return 1;
  std::vector<float> mean(static_cast<std::size_t>(nGridPoints) + 1, 0.0f);
  for (int k = 1; k <= nGridPoints; ++k) {
    double sum = 0;
    for (int j = 1; j <= nScans; ++j) {
      const double v = ppGridSignal[j][k];
      // Multiplying by the absolute value squares g(1) but keeps the sign: 0.5 gives 0.25 and -0.1
      // gives -0.01. A plain square would turn noise below the baseline into a positive bias in
      // the mean.
      sum += pDLSHeaders[j].bFieldACF ? v * std::fabs(v) : v;
    }
    mean[static_cast<std::size_t>(k)] = static_cast<float>(sum / nScans);
  }
  DlsHeader header = pDLSHeaders[1];
  header.xTemperature = xTemperatureK - 273.15f;
  return WriteDlsdatFile(path, nGridPoints, pGridRadius, mean.data(), "averaged", header);
}
