#include "distrib/synthetic_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "distrib/conti_run.h"
#include "distrib/globals.h"
#include "distrib/model_families.h"
#include "distrib/synthetic_distribution.h"
#include "fit/discrete_evaluation.h"
#include "fit/engine_entries.h"
#include "fit/globals.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "lamm/model_properties.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/computation_state.h"
#include "platform/core/dialog_host.h"
#include "platform/core/program_paths.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/initial_data.h"
#include "scandata/path_parts.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "scandata/scanfile_format.h"

namespace {

constexpr const char* kCaption = "GENERATE DATA";
constexpr const char* kComment = "synthetic";
constexpr float kTemperature = 20.0f;  // deg C of every synthetic scan
constexpr float kWavelength = 100.0f;

void Tell(const std::string& text) {
  platform::MessageBox(kCaption, text, platform::Icon::None, platform::Buttons::OK, true);
}

// The point count of the grid: r steps by dr in single precision from the meniscus while r <=
// Bottom.  A count beyond the limit stops the stepping (a step too small to move r would never end).
int CountPoints(float dr) {
  int n = 0;
  for (float r = Meniscus; r <= Bottom; r += dr)
    if (++n > kMaxScanPoints) break;
  return n;
}

// The folder of the chosen file as drive and folder parts.
PathParts FolderOf(const std::string& path) {
  PathParts parts = SplitPath(path);
  parts.name.clear();
  parts.ext.clear();
  return parts;
}

// The checks that refuse a request before anything changes; false after the message.
bool RequestAcceptable(const SyntheticDataRequest& q, int* points) {
  if (!(q.dr > 0) || !std::isfinite(q.dr)) {
    Tell("the radial spacing dr must be positive");
    return false;
  }
  if (!(Meniscus < Bottom)) {
    Tell("the meniscus must lie inside the bottom: set Meniscus and Bottom first");
    return false;
  }
  if (q.nScans > kMaxScans) {
    char text[120];
    std::snprintf(text, sizeof text, "at most %d scans can be generated", kMaxScans);
    Tell(text);
    return false;
  }
  *points = CountPoints(q.dr);
  if (*points > kMaxScanPoints) {
    char text[160];
    std::snprintf(text, sizeof text, "at most %d points per scan can be generated: take a larger dr",
                  kMaxScanPoints);
    Tell(text);
    return false;
  }
  const PathParts folder = FolderOf(q.path);
  // The scan files' full paths must fit the data-set buffers ("00001.ra0" behind the folder).
  if (folder.drive.size() >= static_cast<std::size_t>(kPathChars) ||
      folder.drive.size() + folder.dir.size() + 10 >= static_cast<std::size_t>(kPathChars)) {
    Tell("the folder name is too long");
    return false;
  }
  if (bContinuousModel && IsTwoDimensionalModel()) {
    Tell("synthetic data cannot be simulated for a two-dimensional distribution");
    return false;
  }
  return true;
}

// The continuous model's distribution: the user puts it into "distrib.dat" of the temp folder and
// says whether it is normalized; it is read and checked before anything changes.
bool AskDistribution(SyntheticDistribution* d) {
  const std::string path = szTempFolder + "distrib.dat";
  platform::MessageBox("ATTENTION", "put synthetic distribution in " + path, platform::Icon::None,
                       platform::Buttons::OK, false);
  bSyntheticNormalized =
      platform::MessageBox("ATTENTION", "is synthetic distribution normalized?", platform::Icon::Question,
                           platform::Buttons::YesNo, true) != platform::IDNO;
  if (ReadSyntheticDistribution(path, d)) return true;
  platform::MessageBox("ATTENTION", "could not load synthetic distribution from " + path,
                       platform::Icon::None, platform::Buttons::OK, true);
  return false;
}

void SetGeneratorOptions() {
  bChangedSinceRun = 1;
  bConstantInitialDistribution = 1;
  bExperimentalInitialDistribution = 0;
  bConcentrationsByNNLS = 0;
  blocalFitTimeIndepNoise = 0;
  blocalFitRINoise = 0;
  blocalAutoVaryBaseline = 0;
}

// The chosen file's folder becomes the data folder (and szLoadPath, the folder of the set).
void UseFolderOf(const std::string& path) {
  const PathParts folder = FolderOf(path);
  SetDataFolder(folder.drive + folder.dir);
  CopyToBuffer(szLoadPath, kPathChars, folder.drive + folder.dir);
}

// The loading of the initial-data scan: the first included component's, or a self-association
// model's total loading.
float InitialLoading() {
  if (SelfAssociationModel()) return xAssocLoadingConc;
  for (int c = 1; c <= 4; ++c)
    if (pbComponentIncluded && pbComponentIncluded[c]) return pConc[c];
  return 0;
}

void MakeInitialDataScan(int n, float dr, float rpm) {
  FreeInitialData();
  pInitScanRadius = vector(1, n);
  pInitScanSignal = vector(1, n);
  pInitScanStdDev = vector(1, n);
  nInitScanPoints = n;
  const float loading = InitialLoading();
  for (int k = 1; k <= n; ++k) {
    pInitScanRadius[k] = Meniscus + static_cast<float>(k - 1) * dr;
    pInitScanSignal[k] = loading;
  }
  ScanHeader h;
  std::snprintf(h.szComment, sizeof h.szComment, "%s", kComment);
  h.cType = 'R';
  h.nCell = 0;
  h.fRpm = rpm;
  h.fWavelength = kWavelength;
  h.nCount = 1;
  h.fMeniscus = Meniscus;
  h.nPoints = n;
  h.bTimeCorrected = 1;
  InitScanHeader = h;
}

// The header of scan i with its scheduled time and omega^2 t.
ScanHeader ScanHeaderAt(int i, const SyntheticDataRequest& q, int n) {
  const double omega2 = static_cast<double>(q.rpm) * q.rpm * 39.47841760435743 / 3600;
  const double base = q.startTime != 0 ? q.startTime + static_cast<double>(i - 1) * q.interval
                                       : static_cast<double>(i) * q.interval;
  const bool ramp = q.acceleration > 0;
  const double T = ramp ? static_cast<double>(q.rpm) / q.acceleration : 0;
  ScanHeader h;
  std::snprintf(h.szComment, sizeof h.szComment, "%s", kComment);
  h.cType = 'R';
  h.nCell = 1;
  h.fTemperature = kTemperature;
  h.fRpm = q.rpm;
  h.dTime = base + T;
  h.dW2t = base * omega2 + (ramp ? omega2 * T / 3 : 0);
  h.fWavelength = kWavelength;
  h.nCount = 1;
  h.fMeniscus = Meniscus;
  h.nPoints = n;
  h.dRecordedTime = h.dTimeCopy = h.dTime;
  h.dAccelRate = ramp ? q.acceleration : 0;
  h.dAccelTime = T;
  h.bTimeCorrected = 1;
  h.bHasFileTimes = 0;
  return h;
}

// The new scan set: radii, zero signal, headers, zero fit and the drawn noise as residual.
void MakeScanSet(const SyntheticDataRequest& q, int n) {
  bAbsorbanceData = 1;
  bIntensityData = 0;
  bInterferenceData = 0;
  bFluorescenceData = 0;
  bInitialScanLoaded = 0;
  const int N = q.nScans;
  AllocScanSlots(N);
  pScanHeaders = new ScanHeader[static_cast<std::size_t>(N) + 1];
  nScans = N;
  for (int i = 1; i <= N; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d", i);
    CopyToBuffer(szDataName, kPathChars, name);
    CopyToBuffer(szDataExt, kPathChars, ".ra0");
    ppScanFileName[i] = new char[kPathChars];
    CopyToBuffer(ppScanFileName[i], kPathChars, std::string(name) + ".ra0");
    pnScanPoints[i] = n;
    ppScanRadius[i] = vector(1, n);
    ppScanSignal[i] = vector(1, n);
    for (int k = 1; k <= n; ++k) ppScanRadius[i][k] = Meniscus + static_cast<float>(k - 1) * q.dr;
    pScanHeaders[i] = ScanHeaderAt(i, q, n);
    MakeScanWorkArrays(i);
    for (int k = 1; k <= n; ++k) ppScanResidual[i][k] = q.noise != 0 ? gasdev(q.noise) : 0.0f;
  }
  // The data set's own files (parameter file, notes) belong to the new folder, not the old set's.
  SetParameterFilePath();
  SetNotesFilePath(ppScanFileName[1]);
  const ScanLoadHooks& hooks = GetScanLoadHooks();
  if (hooks.makeResidualHistogramCurves) hooks.makeResidualHistogramCurves();
}

// The continuous model on the first scan's radii (every scan has them), by the Run in its synthetic
// mode.  The kernels' solutions leave out the optics' scanning time and radial resolution: they
// are told the scans are not absorbance data.
void SimulateDistribution(const SyntheticDistribution& d, bool rampOmega) {
  if (!InstallDistributionForSimulation(d)) return;
  pGridRadius = ppScanRadius[pnScanOrder[1]];
  nGridPoints = pnScanPoints[pnScanOrder[1]];
  bGridInterpolated = 0;
  LammOutputOptions output;
  output.rampOmega = rampOmega;
  output.absorbanceOptics = false;
  RunContiSedForSyntheticData(output);
  pGridRadius = nullptr;
  nGridPoints = 0;
}

// The discrete evaluation works on the common grid of the set, whose scans are absorbance data.
void SimulateDiscreteModel(bool rampOmega) {
  BuildCommonRadialGrid();
  LammOutputOptions output;
  output.rampOmega = rampOmega;
  output.absorbanceOptics = true;
  RunDiscreteSedWith(output);
}

void SortByTime() {
  std::stable_sort(pnScanOrder + 1, pnScanOrder + nScans + 1,
                   [](int a, int b) { return pScanHeaders[a].dTime < pScanHeaders[b].dTime; });
}

// Every scan to its file in the data folder; false when one could not be written (the others are).
bool WriteScans() {
  bool all = true;
  const std::string folder = std::string(szDataDrive) + szDataDir;
  for (int i = 1; i <= nScans; ++i) {
    const std::string path = folder + ppScanFileName[i];
    if (WriteScanFile(path.c_str(), pnScanPoints[i], ppScanRadius[i], ppScanSignal[i], nullptr,
                      pScanHeaders[i].szComment, 1, &pScanHeaders[i]) == 1)
      all = false;
  }
  return all;
}

}  // namespace

int GenerateSyntheticData(const SyntheticDataRequest& q) {
  if (q.nScans <= 0) return kSyntheticNothing;
  int n = 0;
  if (!RequestAcceptable(q, &n)) return kSyntheticRefused;
  SyntheticDistribution distribution;
  const bool continuous = bContinuousModel != 0;
  if (continuous && !AskDistribution(&distribution)) return kSyntheticNoDistribution;

  SetGeneratorOptions();
  UseFolderOf(q.path);
  FreeInitialData();
  if (nScans > 0 || pScanHeaders) FreeScanSet();
  delete[] pScanHeaders;
  pScanHeaders = nullptr;
  bDLSData = 0;
  MakeInitialDataScan(n, q.dr, q.rpm);
  const bool inverted =
      bZoneCentrifugation &&
      platform::MessageBox("", "invert band initial distribution?", platform::Icon::Question,
                           platform::Buttons::YesNo, true) == platform::IDYES;
  MarkModelRun(inverted ? ModelRunMark::BandInverted : ModelRunMark::BandNotInverted);
  MakeScanSet(q, n);

  if (!bGeneratingSeries) {
    FitLeftLim = Meniscus + 0.01f;
    FitRightLim = Bottom - 0.01f;
  }
  xTemperatureK = pScanHeaders[nScans].fTemperature + 273.15f;
  // RT as the loaders set it when these scans are read back, so that a fit of the set made here
  // and of the same files loaded later start from one RT.
  RT = static_cast<float>(RTOfKelvin(pScanHeaders[nScans].fTemperature + KELVIN_AT_0C));

  bComputing = 1;
  // The scans are simulated with the rotor's acceleration exactly when the request has one,
  // whatever the stored rotor option says; the time option is read by none of the solutions (only
  // the scan times below follow it).
  const bool rampOmega = q.acceleration > 0;
  if (continuous)
    SimulateDistribution(distribution, rampOmega);
  else
    SimulateDiscreteModel(rampOmega);
  if (bTimesFromW2t)
    for (int i = 1; i <= nScans; ++i) {
      const double omega = pScanHeaders[i].fRpm * 0.10471975511965977;
      pScanHeaders[i].dTime = pScanHeaders[i].dW2t / (omega * omega);
    }
  for (int i = 1; i <= nScans; ++i)
    for (int k = 1; k <= pnScanPoints[i]; ++k) ppScanSignal[i][k] = ppScanFit[i][k] + ppScanResidual[i][k];

  SortByTime();
  BuildCommonRadialGrid();
  const bool written = WriteScans();

  std::string meanDev;
  if (q.noise > 0) {
    char text[64];
    std::snprintf(text, sizeof text, "mean dev = %f  ", static_cast<double>(CalculateRmsd()));
    meanDev = text;
  }
  bFitAvailable = 0;
  const ScanLoadHooks& hooks = GetScanLoadHooks();
  if (hooks.makeDataPlots) hooks.makeDataPlots();
  if (hooks.redrawDataPlot) hooks.redrawDataPlot();
  if (!bGeneratingSeries) {
    if (hooks.requestRepaint) hooks.requestRepaint();
    if (!meanDev.empty()) platform::ShowStatusText(10, 50, meanDev);
  }
  return written ? kSyntheticDone : kSyntheticWriteFailed;
}
