// Options > Fitting Options (and Fluorescence Tools): the serialized fits.  The model set up by
// hand on one data set runs, and is fitted, over a series of sets, one after another without
// further questions: 593 "Serialize Fit by Cell or dir#" (cell numbers, numbered sub-folders, xp
// files per folder), 904 "Serialize Fit by list.* File" (every list file of the data folder, c(s)
// only, with a summary) and 923 "Serialize Fit With VIMBO Monitoring" (the sets Vimbo chooses,
// fit/watched_series.h).  Each set leaves its result, error, xp and Dravnik files beside its scans
// (fit/serial_fit_results.h).
//
// While a series runs (bSerialFitRunning) the numerics store failure codes instead of showing
// boxes and the window does not repaint; every end of a series clears the flag and
// bSerialRestoreParams.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/experiment_files.h"
#include "app/globals.h"
#include "app/parameter_file.h"
#include "distrib/globals.h"
#include "distrib/integrate_distribution.h"
#include "distrib/monte_carlo.h"
#include "fit/engine_entries.h"
#include "fit/globals.h"
#include "fit/serial_fit_results.h"
#include "fit/watched_series.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/services.h"
#include "platform/core/status_text.h"
#include "platform/core/text_editor.h"
#include "plot/analysis_plots.h"
#include "plot/external_data_files.h"
#include "plot/external_viewers.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/list_files.h"
#include "scandata/path_parts.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCaption = "SERIALIZE FIT";
constexpr const char* kFitEachQuestion = "fit each set? \n(otherwise only run will be executed in each set)";
constexpr const char* kRestoreQuestion = "restore previous params if available?";
constexpr int kMaxRanges = 10;

bool Ask(const char* question) { return AskYes(kCaption, question); }
bool Prompt(float* value, float proposal, const char* text) {
  return InputFloat(value, proposal, true, text, kCaption);
}
void Tell(const std::string& text) { platform::MessageBox(kCaption, text); }

// The whole number below or equal to a typed value, kept inside the range of an int.
int Floor(float value) {
  const double f = std::floor(static_cast<double>(value));
  if (!(f == f)) return 0;
  // Converting a double outside the range of int is undefined, hence the limits at two thousand
  // million before the cast. Rounding is downward, so 7.9 gives 7 and -0.5 gives -1.
  return f > 2e9 ? 2000000000 : f < -2e9 ? -2000000000 : static_cast<int>(f);
}

std::string FolderOf(const std::string& path) {
  const PathParts p = SplitPath(path);
  return p.drive + p.dir;
}
// The file list is counted from 1. An empty string means that the list is empty or its first entry
// is not set.
std::string FirstListedFile() { return nTmpFileNames > 0 && ppTmpFileName[1] ? ppTmpFileName[1] : ""; }

// The c(s) family the list and watched series are built for.
bool CsModelSelected() { return bContinuousModel && (bMCDinS || bCsPlusDiscreteD || bCsPlusDiscrete); }
bool SizeShapeModel() { return bCsff0 || bCsff0PlusDiscrete; }

// The fluorescence settings a series puts back (its sets may restore their own).
class FluorescenceSettings {
 public:
  // Takes its copy when it is constructed, so it has to be created before the first set is loaded.
  // The addresses of the globals stay in keep_ and values_, and PutBack writes through the same
  // index that was read here.
  FluorescenceSettings()
      : keep_{&bFitConvolutionWidth,  &bRadialConvolution,    &bFitShadowCone,        &bExcitationShadow,
              &bFitPhotophysicsRate,  &bFitPhotophysicsLimit, &bTemporalSignalChange, &bPhotophysicsExp,
              &bFitRadialMagGradient, &bRadialMagGradient,    &bLinearDrift,          &bFitLinearDrift},
        values_{&xConvolutionWidth,  &xShadowConeRadius, &xPhotophysicsRate,
                &xPhotophysicsLimit, &xRadialMagFactor,  &xLinearDriftRate} {
    for (int i = 0; i < 12; ++i) flags_[i] = *keep_[i];
    for (int i = 0; i < 6; ++i) numbers_[i] = *values_[i];
  }
  // Leaves the copy unchanged, so it can be called for each set and once more after the last one.
  void PutBack() const {
    for (int i = 0; i < 12; ++i) *keep_[i] = flags_[i];
    for (int i = 0; i < 6; ++i) *values_[i] = numbers_[i];
  }
  // Index 2 is the place of bFitShadowCone in the list of the constructor; the two must be changed
  // together. The answer is the setting at the start of the series, whatever a set has loaded
  // since.
  bool FitShadowCone() const { return flags_[2] != 0; }

 private:
  std::uint8_t* keep_[12];
  float* values_[6];
  std::uint8_t flags_[12] = {};
  float numbers_[6] = {};
};

// The end of every series, whichever way it ends.
class SeriesScope {
 public:
  explicit SeriesScope(bool timeStampCheckOff = false) : timeStampCheckOff_(timeStampCheckOff) {}
  // Runs on every return of the command, including a cancelled question before the first set. The
  // time stamp check comes back on only if this scope knows that it was switched off, so a check
  // that was already off stays off.
  ~SeriesScope() {
    SerialFitRun().bSerialFitRunning = 0;
    SerialFitRun().bSerialRestoreParams = 0;
    if (timeStampCheckOff_) bCheckElapsedTime = 1;
  }
  // A copy would clear the flags a second time, at its own end, possibly while the series is still
  // running.
  SeriesScope(const SeriesScope&) = delete;
  SeriesScope& operator=(const SeriesScope&) = delete;
  void SwitchTimeStampCheckOff() {
    bCheckElapsedTime = 0;
    timeStampCheckOff_ = true;
  }

 private:
  bool timeStampCheckOff_;
};

// ---- Questions before a series ---------------------------------------------------------------------

// Up to ten integration ranges; a cancelled prompt adds none but does not end the list.
std::vector<SerialRange> AskIntegrationRanges(bool withFf0) {
  std::vector<SerialRange> ranges;
  do {
    // The proposals are the first and last points of the s grid, which is counted from 1; without
    // a grid they are 1 and 10.
    const bool grid = pMCDGrid && nMCDGridPoints >= 1;
    float smin = grid ? pMCDGrid[1] : 1.0f, smax = grid ? pMCDGrid[nMCDGridPoints] : 10.0f;
    // In a do loop, continue goes to the condition, so after a cancelled prompt the question about
    // another range is still asked.
    if (!Prompt(&smin, smin, "s min for integration") || !Prompt(&smax, smax, "s max for integration"))
      continue;
    // The ff0 limits start from the current global limits, which also stand when withFf0 is false.
    SerialRange range{smin, smax, ff0min, ff0max};
    if (withFf0) {
      Prompt(&range.ff0min, ff0min, "ff0 min for integration");
      Prompt(&range.ff0max, ff0max, "ff0 max for integration");
    }
    ranges.push_back(range);
  } while (static_cast<int>(ranges.size()) < kMaxRanges && Ask("another integration range?"));
  return ranges;
}

// "with Monte-Carlo error analysis?": sets bSerialMonteCarlo and the number of iterations.
int AskMonteCarlo(int proposal) {
  // Cleared first, so that answering No cannot leave the flag of an earlier series standing.
  SerialFitRun().bSerialMonteCarlo = 0;
  if (!Ask("with Monte-Carlo error analysis?")) return 0;
  float n = static_cast<float>(proposal);
  Prompt(&n, n, "# of MC iterations");
  const int iterations = Floor(n);
  // Replicates are made from two iterations up: 1.9 is floored to 1 and leaves the flag at 0,
  // while 2 sets it. The callers test the flag, not the number returned.
  SerialFitRun().bSerialMonteCarlo = iterations > 1 ? 1 : 0;
  return iterations;
}

// ---- One set ---------------------------------------------------------------------------------------

void ShowSeriesCaption(CommandWindow& w) {
  szStatusTitle = "SEDIMENTATION ANALYSIS -> " + FirstListedFile() + "...";
  w.SetCaption(szStatusTitle);
}

// The Run always comes first, also when a fit follows. An interruption of either is looked at
// afterwards, by StopSeries.
void RunSet(CommandWindow& w, bool fitEach) {
  if (pfnShowFitInfo) pfnShowFitInfo();
  CmRun(w);
  if (fitEach) CmFit(w);
}

// After a stopped Run or Fit: "stop series?"; true ends the series.
bool StopSeries() {
  if (!SerialFitRun().bSeriesInterrupted) return false;
  if (Ask("stop series?")) return true;
  // Answering No withdraws the interruption, otherwise the same question would come up again after
  // the next set.
  SerialFitRun().bSeriesInterrupted = 0;
  return false;
}

// Tests each pointer before using it, so it must come before WriteDistributionFiles, which
// dereferences all three without a test.
bool HaveDistribution() {
  return DistPlotCurves().pDistCurve && DistPlotCurves().pDistCurve->x && DistPlotCurves().pDistCurve->y &&
         DistPlotCurves().pDistCurve->Count() > 0;
}

// "distribution" + E (the plotted curve) and "ff0" + E.
void WriteDistributionFiles(const SerialSetFiles& files) {
  std::string text;
  char line[80];
  const CVector& x = *DistPlotCurves().pDistCurve->x;
  const CVector& y = *DistPlotCurves().pDistCurve->y;
  // Stops at the shorter of the two vectors, so each line has both an abscissa and an ordinate.
  for (std::uint32_t i = 0; i < x.count && i < y.count; ++i) {
    std::snprintf(line, sizeof line, "%e %e\n", x.data[i], y.data[i]);
    text += line;
  }
  WriteSerialTextFile(files.Path("distribution" + files.ext), text);
  std::snprintf(line, sizeof line, "%e \n", xFrictionalRatio);
  WriteSerialTextFile(files.Path("ff0" + files.ext), line);
}

// Gives one result per range in the order of the ranges; the text writers and the summary rely on
// the three lists (ranges, results, masses) matching by index.
std::vector<SerialRangeResult> IntegrateRanges(const std::vector<SerialRange>& ranges) {
  std::vector<SerialRangeResult> results;
  for (const SerialRange& g : ranges) {
    SerialRangeResult r;
    IntegrateDistribution(g.smin, g.smax, &r.c, &r.sw, &r.ctot);
    // The two-dimensional averages the integration leaves for the c(s,ff0) models.
    r.fw = xMCD2DMeanFf0;
    r.Mw = xMCD2DMeanM;
    r.Mz = xMCD2DMassFromSD;
    r.MzMoment = xMCD2DStdM;
    r.R = xMCD2DMeanRh;
    r.RMoment = xMCD2DStdRh;
    results.push_back(r);
  }
  return results;
}

std::vector<double> MassesOf(const std::vector<SerialRangeResult>& results) {
  std::vector<double> masses;
  for (const SerialRangeResult& r : results) masses.push_back(CalculateM(r.sw));
  return masses;
}

// Monte-Carlo replicates into "MCdata" and their statistics per range into "MCintegrals" + E.
void MonteCarloStep(const SerialSetFiles& files, int iterations, const std::vector<SerialRange>& ranges) {
  const fs::path folder = fs::path(files.folder) / "MCdata";
  std::error_code error;
  fs::create_directories(folder, error);
  // Whether the folder is there decides, not the result of create_directories, which also returns
  // false when the folder already exists.
  if (!fs::is_directory(folder, error)) {
    // The code is stored rather than shown; ExportSet, called later for the same set, writes it to
    // the error file.
    SerialFitRun().nSerialFitError = 7;
    return;
  }
  // The replicates are made once per set; the loop below then evaluates them for each range,
  // reading the statistics from the xMC globals straight after each call.
  MonteCarloDistributions(iterations, 0.68f, (folder / "MC").string(), false);
  std::vector<SerialMCStatistics> stats;
  for (const SerialRange& g : ranges) {
    MonteCarloSwStatistics(g.smin, g.smax);
    stats.push_back(
        {xMCSwMean, xMCSwStdDev, xMCSwLow, xMCSwHigh, xMCAreaMean, xMCAreaStdDev, xMCAreaLow, xMCAreaHigh});
  }
  WriteSerialTextFile(files.Path("MCintegrals" + files.ext), MCIntegralsText(ranges, stats));
}

// The end of every set: the error file, the xp file and the Dravnik files.
void ExportSet(CommandWindow& w, const SerialSetFiles& files) {
  // Writes the code collected since nSerialFitError was set to 0 for this set, so it has to follow
  // the integration and the Monte-Carlo step.
  WriteSerialErrorFile(files, SerialFitRun().nSerialFitError);
  const std::string xp = files.Path("data" + files.extUnderscore + ".xp");
  // Written before the Dravnik file, which is given the path of this xp file.
  WriteXpFile(&w, xp);
  WriteDravnikParFile(w, files.Path("from_ravlen_series" + files.extUnderscore + ".dravnik"), xp);
}

// The parameters of a list or watched set: its own file (restore) or the template, then what the
// user asked to overwrite.
struct SetParameters {
  // When true, the template is loaded only for a set without a previous analysis to restore.
  bool restore = false;
  bool overwrite = false;  // the fluorescence settings of the series' start
  bool rightLimit = false;
  float rightLimitValue = 0;
  // The bottom is set to float only if this and floatBottom are both true; otherwise the loaded
  // parameters decide.
  bool forceBottom = false;
  bool floatBottom = false;
  std::string templatePath;
};

// The order matters: the parameters are loaded first and the overrides follow, since loading
// afterwards could replace them.
void ApplySetParameters(CommandWindow& w, const SetParameters& p, const FluorescenceSettings& saved) {
  // Without restore the first test is already true and the template is loaded at once. With
  // restore, RestorePreviousAnalysis is tried, and the template is loaded only if it returns
  // false.
  if (!p.restore || !RestorePreviousAnalysis(w)) LoadTmpParams(w, p.templatePath);
  if (p.overwrite) saved.PutBack();
  if (p.rightLimit) {
    FitRightLim = p.rightLimitValue;
    ApplyRightFitLimit();
  }
  // This can only switch the floating bottom on. When the condition fails, a bottom that the
  // loaded parameters let float is not fixed here.
  if (p.forceBottom && p.floatBottom) {
    blocalVaryBottom = 1;
    pbFitParams[14] = 1;
  }
}

// Runs (and fits) a loaded list or watched set with its parameters; false when the series ends
// here: no scans, "stop series?" answered Yes, or no distribution.
bool RunLoadedListSet(CommandWindow& w, const SetParameters& p, const FluorescenceSettings& saved,
                      bool fitEach) {
  // Each set starts without a failure code, so its error file does not repeat that of the set
  // before.
  SerialFitRun().nSerialFitError = 0;
  if (nScans < 1) return false;
  ShowSeriesCaption(w);
  ApplySetParameters(w, p, saved);
  RunSet(w, fitEach);
  // The interruption is dealt with first, so the user is asked about stopping even if the stopped
  // Run left no distribution.
  return !StopSeries() && HaveDistribution();
}

// The list files of a folder whose names begin with "list.", in name order.
std::vector<std::string> ListFilesOf(const std::string& folder) {
  std::vector<std::string> lists;
  std::error_code error;
  // The error code variants do not throw: a folder that cannot be opened gives an empty list, and
  // the series then has no sets.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // rfind with position 0 compares the beginning only: "list.001" is taken, "mylist.001" is not.
    if (name.rfind("list.", 0) == 0 && it->is_regular_file(error)) lists.push_back(it->path().string());
  }
  // Directory order is unspecified, so the paths are sorted as text. That puts "list.10" before
  // "list.2"; numbers of equal length keep their numerical order.
  std::sort(lists.begin(), lists.end());
  return lists;
}

// Loads a list set; false when its list cannot be read (the set is passed over).
bool LoadListSet(const std::string& listPath) {
  if (ReadListFile(listPath) != 0) return false;
  // Set before the reload, so that loading and running the set already store their failures
  // instead of showing boxes.
  SerialFitRun().bSerialFitRunning = 1;
  ReloadAllDataAndRun();
  // The file list has to describe the set just loaded, because the caption and the result file
  // names are taken from its first entry.
  BuildFileListFromScans(0);
  return true;
}

// ---- 593 -------------------------------------------------------------------------------------------

void CmSerializeFitByCell(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  if (nScans < 1) return;
  CommandWindow::PromptScope prompts(w);
  SerialFitRun().bSeriesInterrupted = 0;
  // Remembered before any xp file is loaded, since loading one may change these two flags.
  const std::uint8_t keepTI = blocalFitTimeIndepNoise, keepRI = blocalFitRINoise;
  // Created before the first question, so each return below passes through its destructor.
  SeriesScope series;
  if (bCheckElapsedTime) {
    if (!Ask("Need to switch off time stamp check - are all files corrected? Proceed? (Otherwise exit and do "
             "timestamp corrections first)"))
      return;
    series.SwitchTimeStampCheckOff();
  }
  const bool cellMode = Ask("incremental cell number?");
  const bool folderMode = Ask("incremental highest subdirectory?");
  // Asked in folder mode only, as the number of the xp file is the folder number.
  const bool xpMode = folderMode && Ask("load xpfile with incremental name (xp1.xp, xp2.xp...)?");
  const bool keepNoise = xpMode && Ask("restore TI & RI noise from current model?");
  if (!cellMode && !folderMode) {
    Tell("nothing to serialize");
    return;
  }
  float low = 1, high = 7;
  // A range that is not asked for stays 1 to 1, so its loop runs once. Cells 1 to 3 with folders 1
  // to 2 give six sets; cells 1 to 3 alone give three.
  int cellLow = 1, cellHigh = 1, folderLow = 1, folderHigh = 1;
  if (cellMode) {
    if (!Prompt(&low, 1, "minimum cell number value") || !Prompt(&high, 7, "maximum cell number value"))
      return;
    cellLow = Floor(low), cellHigh = Floor(high);
  }
  if (folderMode) {
    // low and high still hold the cell limits if those were asked, so these are proposed for the
    // folders; otherwise 1 and 7 are proposed.
    if (!Prompt(&low, low, "minimum subdir value") || !Prompt(&high, high, "maximum subdir value")) return;
    folderLow = Floor(low), folderHigh = Floor(high);
  }
  const bool fitEach = Ask("fit each set?");
  const bool restore = Ask(kRestoreQuestion);
  SerialFitRun().bSerialRestoreParams = restore;
  std::vector<SerialRange> ranges;
  int iterations = 0;
  // Cleared here as well, because AskMonteCarlo is not reached when integration is declined.
  SerialFitRun().bSerialMonteCarlo = 0;
  if (bContinuousModel && !bBoundaryAnalysis && Ask("with automatic integration?")) {
    ranges = AskIntegrationRanges(SizeShapeModel());
    iterations = AskMonteCarlo(100);
  }
  // The loops below change the cell and folder number within this list, so it must be filled from
  // the loaded scans first.
  BuildFileListFromScans(0);
  SerialFitRun().bSerialFitRunning = 1;
  for (int cell = cellLow; cell <= cellHigh; ++cell) {
    if (cellMode) SetCellInFileList(cell);
    for (int k = folderLow; k <= folderHigh; ++k) {
      if (folderMode) SetFolderNumberInFileList(k);
      if (xpMode) {
        // The folder is taken after the folder number has been put into the list, so k = 2 reads
        // xp2.xp from the second folder.
        LoadXpFile(w, FolderOf(FirstListedFile()) + "xp" + std::to_string(k) + ".xp");
        // Puts back the noise choice of the model set up by hand, which the xp file may have
        // replaced.
        if (keepNoise) blocalFitTimeIndepNoise = keepTI, blocalFitRINoise = keepRI;
      } else {
        // A combination of cell and folder with missing files is passed over and the series goes
        // on.
        if (!AllListedFilesExist()) continue;
        ReloadAllDataAndRun();
      }
      SerialFitRun().nSerialFitError = 0;
      // Leaves the folder loop only; the next cell is still tried.
      if (nScans < 1) break;
      ShowSeriesCaption(w);
      // Unlike in the list series, the result is not looked at and no template is loaded in its
      // place.
      if (restore) RestorePreviousAnalysis(w);
      RunSet(w, fitEach);
      if (StopSeries()) return;
      const SerialSetFiles files = SerialSetFilesOf(FirstListedFile());
      // Models without a distribution skip to ExportSet and leave only the files written there.
      if (bContinuousModel) {
        if (!HaveDistribution()) return;
        WriteDistributionFiles(files);
        if (!ranges.empty()) {
          const std::vector<SerialRangeResult> results = IntegrateRanges(ranges);
          WriteSerialTextFile(files.Path("integrals" + files.ext),
                              CellSeriesIntegralsText(ranges, results, SizeShapeModel()));
          // The size-and-shape models get no Monte-Carlo step, even if iterations were asked for.
          if (!SizeShapeModel() && SerialFitRun().bSerialMonteCarlo)
            MonteCarloStep(files, iterations, ranges);
        }
      }
      ExportSet(w, files);
    }
  }
}

// ---- 904 -------------------------------------------------------------------------------------------

void CmSerializeFitByList(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  SerialFitRun().bSeriesInterrupted = 0;
  if (nScans < 1) return;
  CommandWindow::PromptScope prompts(w);
  if (!CsModelSelected()) {
    Tell("currently only implemented for c(s) distribution analysis (please switch first)");
    return;
  }
  const bool fitEach = Ask(kFitEachQuestion);
  // Copied before any list is loaded, so it holds what the user set up by hand.
  const FluorescenceSettings saved;
  SetParameters p;
  p.floatBottom = blocalVaryBottom != 0;
  p.restore = Ask(kRestoreQuestion);
  SerialFitRun().bSerialRestoreParams = p.restore;
  SeriesScope series;
  p.overwrite = p.restore && Ask("overwrite FDS-related parameters?");
  p.rightLimitValue = FitRightLim;
  if ((p.rightLimit = Ask("overwrite FitRightLim?")))
    Prompt(&p.rightLimitValue, FitRightLim, "right lim position ");
  // By default the bottom floats in each set if it did at the start. If the shadow cone was fitted
  // and the settings are to be overwritten, the user chooses instead: Yes floats it in each set,
  // No leaves it to the parameters of the set.
  p.forceBottom = true;
  if (p.overwrite && saved.FitShadowCone()) {
    p.forceBottom = Ask("always float bottom?");
    if (p.forceBottom) p.floatBottom = true;
  }
  const bool plots = Ask("Vimbo dfr and c(s)?");
  std::vector<SerialRange> ranges;
  int iterations = 0;
  SerialFitRun().bSerialMonteCarlo = 0;
  if (Ask("with automatic integration?")) {
    ranges = AskIntegrationRanges(false);
    iterations = AskMonteCarlo(500);
  }
  std::string summary = ListSeriesHeader(), idSwSignal;
  p.templatePath = szTmpParsFile;
  BuildFileListFromScans(0);
  // Fixed before the loop, because each loaded set rebuilds the file list and the summary must
  // stay in one place.
  const std::string folder = FolderOf(FirstListedFile());
  const std::string summaryPath = folder + "summary.txt", idSwSignalPath = folder + "idswsig.txt";

  int count = 0;
  for (const std::string& listPath : ListFilesOf(folder)) {
    // Counts the list files, not the successful sets: if the second cannot be read, the third is
    // still reported as number 3.
    ++count;
    const std::string listName = fs::path(listPath).filename().string();
    platform::ShowStatusText(300, 240, "#" + std::to_string(count) + ": next " + listName);
    if (!LoadListSet(listPath)) continue;
    // The set just loaded, seen afresh.
    if (SignalMaxedOut(LoadedScans())) {
      // A set with saturated signal is neither run nor fitted, but it is still entered in the
      // summary, and the series continues.
      AppendSaturatedSet(summary, idSwSignal, listPath, ranges.size());
    } else {
      // Ends the loop, not the command: this set is not entered in the summary, but the settings
      // are still put back and the summary is opened.
      if (!RunLoadedListSet(w, p, saved, fitEach)) break;
      const SerialSetFiles files = SerialSetFilesOf(FirstListedFile());
      WriteDistributionFiles(files);
      if (plots) {
        CmVimboCsPlot(w);
        CmVimboDataPlot(w);
      }
      std::vector<SerialRangeResult> results;
      std::vector<double> masses;
      if (!ranges.empty()) {
        results = IntegrateRanges(ranges);
        masses = MassesOf(results);
        WriteSerialTextFile(files.Path("integrals" + files.ext),
                            ListSeriesIntegralsText(ranges, results, masses, xRmsd));
        if (SerialFitRun().bSerialMonteCarlo) MonteCarloStep(files, iterations, ranges);
      }
      ExportSet(w, files);
      AppendSeriesSet(summary, idSwSignal, count, listPath, ranges, results, masses, xRmsd);
      if (!ranges.empty()) {
        platform::ShowStatusText(300, 200, "#" + std::to_string(count) + ": result from " + listName + ": ");
        std::string last = SummaryRangeLine(ranges.back(), results.back(), masses.back(), xRmsd);
        // Drops the last two characters of the summary line for display; the line must have at
        // least two, since the unsigned difference would wrap around otherwise.
        last.resize(last.size() - 2);
        platform::ShowStatusText(300, 220, last);
      }
    }
    // Both files are rewritten in full after each set that was entered, so a series that ends
    // early leaves the results so far on disk.
    WriteSerialTextFile(summaryPath, summary);
    WriteSerialTextFile(idSwSignalPath, idSwSignal);
  }
  // Cleared here already, because the destructor of the scope runs only after the text editor has
  // been called.
  SerialFitRun().bSerialFitRunning = 0;
  SerialFitRun().bSerialRestoreParams = 0;
  saved.PutBack();
  platform::OpenInTextEditor(summaryPath);
}

// ---- 923 -------------------------------------------------------------------------------------------

// Moves an older file of the protocol out of the way; false when it stays and the user does not
// want to go on.  n: the number to start from, and the number taken.
bool MoveAside(const std::string& path, int* n) {
  std::error_code error;
  // A path that cannot be examined counts as absent, since exists returns false on an error.
  if (!fs::exists(path, error)) return true;
  const std::string to = NumberedFreeName(path, *n, n);
  fs::rename(path, to, error);
  if (!error) return true;
  const std::string question = "could not rename existing " + path + " to " + to + " - proceed?";
  return platform::MessageBox("", question, platform::Icon::Question, platform::Buttons::YesNo, true) ==
         platform::IDYES;
}

// Prepares the folder, starts Vimbo and waits for the protocol file to appear. True means the file
// exists and ReadWatchedLists can follow; each refusal or failure returns false before a series
// begins.
bool StartSeriesWatch(CommandWindow& w) {
  if (nScans < 1) return false;
  if (!Ask("Are currently loaded data part of the series, and analyzed as the series should be?")) {
    Tell("please load first data set and analyze manually, then invoke serialization");
    return false;
  }
  if (!CsModelSelected()) {
    Tell("sorry, currently only envisioned for c(s)");
    return false;
  }
  szVimboWatchExe = VimboExePath(szProgramFolder);
  if (!FileExists(szVimboWatchExe.c_str())) {
    Tell("sorry, could not find Vimbo file at " + szVimboWatchExe);
    return false;
  }
  BuildFileListFromScans(0);
  szSeriesFolder = FolderOf(FirstListedFile());
  // Fluorescence data always use the list mode: the || then skips the question.
  bWatchListMode =
      bFluorescenceData ||
      platform::MessageBox(kCaption,
                           "look for existing series of lists? (otherwise they will be assembled by "
                           "scan numbers)",
                           platform::Icon::Question, platform::Buttons::YesNo, true,
                           platform::IDNO) == platform::IDYES;
  // The file name depends on the mode, so the mode has to be settled first. An older file of this
  // name is moved away because its appearance is the sign that Vimbo has begun.
  const std::string expected = szSeriesFolder + WatchedFileName(bWatchListMode);
  int number = 1;
  if (!MoveAside(expected, &number)) return false;
  // Starts from the number the protocol file was given, so the old files of one series tend to
  // share it: if that became 3, the search here begins at 3.
  if (!MoveAside(szSeriesFolder + "SerialFit.pptx", &number)) return false;

  std::string folder = szSeriesFolder;
  // Removes one trailing separator for the command line; szSeriesFolder keeps its own, since file
  // names are appended to it directly.
  if (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
  platform::LaunchRequest launch;
  launch.program = szVimboWatchExe;
  launch.args = {"--cofs", bWatchListMode ? "--watchlist" : "--watch", folder};
  if (!platform::LaunchOrReport(launch).started) return false;
  Tell("now please work with Vimbo to select sets and press 'begin', then press OK here");
  bool found = false;
  {
    // Lives in its own block, so the wait cursor is gone before the message about a missing file.
    platform::WaitCursor wait;
    // Twelve looks with a wait of one second between them, about eleven seconds in all. The first
    // look comes at once, and the last is not followed by a wait.
    for (int look = 0; look <= 11; ++look) {
      std::error_code error;
      if ((found = fs::exists(expected, error))) break;
      if (look == 11) break;
      WaitSeconds(1.0f);
      // A key press cuts the waiting short, after one more look.
      if (KeyWasPressed()) {
        found = fs::exists(expected, error);
        break;
      }
    }
  }
  if (!found) {
    Tell("oops - can't seem to find " + expected + " ... sorry, stopping here");
    return false;
  }
  return true;
}

bool SerialFitWatchedLists(CommandWindow& w) {
  SerialFitRun().bSeriesInterrupted = 0;
  const bool fitEach = Ask(kFitEachQuestion);
  const FluorescenceSettings saved;
  SetParameters p;
  p.restore = Ask(kRestoreQuestion);
  SerialFitRun().bSerialRestoreParams = p.restore;
  SeriesScope series;
  p.overwrite = bFluorescenceData && p.restore && Ask("overwrite FDS-related parameters?");
  p.rightLimitValue = FitRightLim;
  // Asked only when restoring, since otherwise each set takes its limit from the template.
  if (p.restore && (p.rightLimit = Ask("overwrite FitRightLim?")))
    Prompt(&p.rightLimitValue, FitRightLim, "right lim position ");
  p.floatBottom = blocalVaryBottom != 0;
  // For other data forceBottom stays false, so floatBottom has no effect and the loaded parameters
  // decide about the bottom.
  if (bFluorescenceData) {
    p.forceBottom = true;
    if (p.overwrite && saved.FitShadowCone()) {
      p.forceBottom = Ask("always float bottom?");
      if (p.forceBottom) p.floatBottom = true;
    }
  }
  p.templatePath = szTmpParsFile;
  // j counts from 1 to match the pWatched arrays, which need an entry at index size(); the vector
  // itself is read at j - 1.
  for (std::size_t j = 1; j <= aWatchedSets.size(); ++j) {
    const WatchedSet& set = aWatchedSets[j - 1];
    if (!LoadListSet(set.listFile)) continue;
    if (!RunLoadedListSet(w, p, saved, fitEach)) break;
    const SerialSetFiles files = SerialSetFilesOf(FirstListedFile());
    WriteDistributionFiles(files);
    WriteSvdfrDataFile(files.Path("dfr" + set.name + ".txt"));
    WriteDistFile(true, files.Path("dist" + set.name + ".txt"));
    // Stored under the number of the set. A set whose list cannot be read is skipped and leaves
    // its entries as they were.
    pWatchedRmsd[j] = xRmsd;
    pWatchedMeniscus[j] = Meniscus;
    pWatchedFf0[j] = xFrictionalRatio;
    ExportSet(w, files);
  }
  saved.PutBack();
  return true;
}

void CmSerializeFitWithMonitoring(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  CommandWindow::PromptScope prompts(w);
  // The protocol is read only after StartSeriesWatch has found it; if either returns false,
  // neither the series nor WriteDistFinis is run.
  if (StartSeriesWatch(w) && ReadWatchedLists()) {
    SerialFitWatchedLists(w);
    // Follows the series however it ended, also when the user stopped it. The scope inside
    // SerialFitWatchedLists has cleared the running flag by then.
    WriteDistFinis();
  }
}

}  // namespace

// The handlers are local to this source file, so these bindings are how the rest of the program
// reaches them.
void BindSerialFits(CommandWindow& w) {
  w.BindHandler(CM_SERIALIZE_FIT_BY_CELL, CmSerializeFitByCell);
  w.BindHandler(CM_SERIALIZE_FIT_BY_LIST, CmSerializeFitByList);
  w.BindHandler(CM_SERIALIZE_FIT_WITH_MONITORING, CmSerializeFitWithMonitoring);
}
