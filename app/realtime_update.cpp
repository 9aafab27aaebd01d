/*
 * Keeps an analysis in step with a folder that is still filling with scan files. The start records
 * the files already loaded in the shared file list, makes a first load and run, and then sets the
 * timer. Each tick looks for further files, reloads the set when needed, runs the model through
 * the installed commands and may change the distribution range, which in turn forces a load at the
 * next tick. Interrupts and aborted fits are gathered into one flag, and a tick that finds it set
 * ends the mode through the stop command.
 */
#include "app/realtime_update.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

#include "app/command_window.h"
#include "app/distribution_tools.h"
#include "app/globals.h"
#include "distrib/globals.h"
#include "distrib/integrate_distribution.h"
#include "equilibrium/eq_test_state.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "models/model_catalog.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/path_parts.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_set_view.h"

namespace {

// The pointers stay null until they are installed; the three wrappers below test them, so a
// command that was not supplied is skipped.
RealtimeUpdateCommands commands;

void RunCommand(CommandWindow& w) {
  if (commands.run) commands.run(w);
}

void SetScanIdentificationCommand(CommandWindow& w, bool on) {
  if (commands.setScanIdentification) commands.setScanIdentification(w, on);
}

void SubtractSystematicNoiseCommand(CommandWindow& w) {
  if (commands.subtractSystematicNoise) commands.subtractSystematicNoise(w);
}

}  // namespace

void SetRealtimeUpdateCommands(const RealtimeUpdateCommands& installed) { commands = installed; }

namespace {
bool gRealtimeOwnLoad = false;
}

// The old value is kept and put back by the destructor, so when two of these objects are nested,
// the end of the inner one does not clear the flag for the outer.
RealtimeOwnLoad::RealtimeOwnLoad() : previous_(gRealtimeOwnLoad) { gRealtimeOwnLoad = true; }
RealtimeOwnLoad::~RealtimeOwnLoad() { gRealtimeOwnLoad = previous_; }
bool RealtimeOwnLoad::Running() { return gRealtimeOwnLoad; }

namespace {

RealtimeFileList gFiles;
// The scan identification before the start (-1: the mode did not start), put back by the stop.
int gScanIdentificationBefore = -1;

bool EqTest() { return bApproachToEqTest != 0; }

// Number 12 with ".RA1" gives "00012.RA1". The width is a minimum: 123456 keeps its six digits,
// and the buffer has room for any int.
std::string NumberedName(int number, const std::string& extension) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05d", number);
  return digits + extension;
}

// The list grows on demand, and skipped positions become empty names, which BuildRealtimeFileList
// leaves out.
void ListFile(std::size_t index, const std::string& name) {
  if (gFiles.names.size() <= index) gFiles.names.resize(index + 1);
  gFiles.names[index] = name;
}

bool Exists(const std::string& name) { return FileExists((gFiles.folder + name).c_str()); }

// The files of one series of the equilibrium test, numbered upward from first, appended to the
// list until the first number missing.
void AppendSeries(const std::string& extension, int first) {
  // The place in the list is a running count, not the file's number: if the first series has two
  // files, they take places 1 and 2 and the next series goes on at 3.
  for (int n = std::max(first, 0); n <= nRealtimeMaxNumber; ++n) {
    const std::string name = NumberedName(n, extension);
    if (!Exists(name)) break;
    ListFile(static_cast<std::size_t>(++gFiles.lastFound), name);
  }
}

// The list is built anew at each call, since a new file in an early series moves the places of all
// later ones. Entry 0 stays empty because counting starts at 1.
void FindEqTestFiles() {
  EqTestState& eq = EqTestTables();
  gFiles.names.assign(1, std::string());
  gFiles.lastFound = 0;
  // The tables are used from entry 1, so their last valid index is one less than their size; the
  // smallest limit keeps the loop inside both.
  const int series = std::min({eq.nEqSeriesExt, static_cast<int>(eq.ppszEqSeriesExt.size()) - 1,
                               static_cast<int>(eq.pnEqExtFirstNumber.size()) - 1});
  for (int i = 1; i <= series; ++i) AppendSeries(eq.ppszEqSeriesExt[i], eq.pnEqExtFirstNumber[i]);
  if (!bEqTestAllCells || series < 1) return;
  // The first three characters are the part shared by all cells: ".RA1" gives ".RA", and the loop
  // forms ".RA1" to ".RA8".
  const std::string stem = eq.ppszEqSeriesExt[1].substr(0, 3);
  for (int cell = 1; cell <= 8; ++cell) {
    const std::string extension = stem + static_cast<char>('0' + cell);
    const auto seriesEnd = eq.ppszEqSeriesExt.begin() + series + 1;
    // An extension that is already a series was listed above; adding it again would load its files
    // twice and inflate the count.
    if (std::find(eq.ppszEqSeriesExt.begin() + 1, seriesEnd, extension) != seriesEnd) continue;
    AppendSeries(extension, 1);
  }
}

// Adds up the scans loaded per series. The start uses the sum as the count already seen, so only
// files beyond it count as new.
int LoadedEqTestFiles() {
  EqTestState& eq = EqTestTables();
  int count = 0;
  const int series = std::min(eq.nEqSeries, static_cast<int>(eq.pnEqSeriesScans.size()) - 1);
  for (int i = 1; i <= series; ++i) count += eq.pnEqSeriesScans[i];
  return count;
}

// The format must take six whole numbers: hour, minute and second of the first time, then of the
// second.
std::string TimeText(const char* format, const platform::LocalTime& a, const platform::LocalTime& b) {
  char text[96];
  std::snprintf(text, sizeof text, format, a.hour, a.minute, a.second, b.hour, b.minute, b.second);
  return text;
}

bool IsSDistribution() { return ModelHas(ModelProperty::RealtimeSDistribution); }

bool HasDiscreteComponent() { return ModelHas(ModelProperty::DiscreteComponent); }

// The answer of the batch prompt as a count of files: its whole part, at least 1 (0 or less
// would make the loader's step 0 or negative), at most a million (a float above INT_MAX has no
// int value).
int BatchFromAnswer(float answer) {
  // Written as a negation so that NaN also gives 1. An answer of 2.7 becomes 2.
  if (!(answer >= 1)) return 1;
  return answer >= 1e6f ? 1000000 : static_cast<int>(answer);
}

void NoNumberBox(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  platform::MessageBox("REALTIME MODE", "realtime update needs scan files named by number, e.g. 00012.RA1",
                       platform::Icon::Information, platform::Buttons::OK, true);
}

// The start's questions: the two of the equilibrium test, or the batch prompt.
void AskStartQuestions(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (EqTest()) {
    // RealtimeLoadStep does not use the batch in this test, where each file found is loaded.
    nRealtimeBatch = 1000;
    bEqTestKeepGoing =
        platform::MessageBox("EQ TEST",
                             "keep going automatically with using default fitting limits for all new series?",
                             platform::Icon::Question, platform::Buttons::YesNo, true) == platform::IDYES;
    bEqTestAllCells = platform::MessageBox("EQ TEST", "load data from all cells?", platform::Icon::Question,
                                           platform::Buttons::YesNo, true) == platform::IDYES;
    return;
  }
  float answer = static_cast<float>(nRealtimeBatch);
  if (InputFloatInWindow(&w, &answer, static_cast<float>(nRealtimeBatch), true,
                         "maximal total number of files to load at once", "REALTIME MODE"))
    nRealtimeBatch = BatchFromAnswer(answer);
}

}  // namespace

RealtimeFileList& RealtimeFiles() { return gFiles; }

// "00012.RA1" gives 12, while a name with a letter before the extension is refused and leaves the
// target unwritten.
bool RealtimeFileNumber(const std::string& fileName, int* number) {
  const std::string name = SplitPath(fileName).name;
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  long long value = 0;
  // Limiting the value after each digit keeps the sum within long long however long the name is;
  // an oversized number ends as INT_MAX.
  for (char c : name) value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
  *number = static_cast<int>(value);
  return true;
}

bool FindNewRealtimeFiles() {
  if (EqTest()) {
    FindEqTestFiles();
  } else {
    // Starts at the last number seen, not after it, so the first call also lists the earliest
    // file. With 12 seen and files up to 15 present, 12 to 15 are listed, 16 is emptied and the
    // result is true; if 12 itself is gone, the search ends at once.
    for (int n = gFiles.lastSeen; n <= nRealtimeMaxNumber; ++n) {
      const std::string name = NumberedName(n, gFiles.extension);
      const bool exists = Exists(name);
      ListFile(static_cast<std::size_t>(n), exists ? name : std::string());
      if (!exists) break;
      gFiles.lastFound = n;
    }
  }
  if (gFiles.lastFound <= gFiles.lastSeen) return false;
  // Moved forward before anything is loaded, so a load that fails has to be remembered separately,
  // in reloadPending.
  gFiles.lastSeen = gFiles.lastFound;
  return true;
}

FileSelection BuildRealtimeFileList() {
  std::string folder = gFiles.folder;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  // The folder takes the first place, so the list is always one longer than the number of files. A
  // folder that is just "/" keeps its separator.
  FileSelection list{folder};
  for (int n = std::max(gFiles.firstNumber, 0); n <= gFiles.lastFound; ++n)
    if (static_cast<std::size_t>(n) < gFiles.names.size() &&
        !gFiles.names[static_cast<std::size_t>(n)].empty())
      list.push_back(gFiles.names[static_cast<std::size_t>(n)]);
  return list;
}

int RealtimeLoadStep() {
  if (EqTest()) return 1;
  // With files 1 to 251 and a batch of 100 the span is 250 and the step (250 + 99) / 100 = 3. The
  // wide type keeps the sum from overflowing.
  const long long span = static_cast<long long>(gFiles.lastFound) - gFiles.firstNumber;
  const long long batch = std::max(nRealtimeBatch, 1);
  // At least 1: with nothing beyond the first file the quotient is 0, and the loader needs a step.
  return static_cast<int>(std::max<long long>(1, (span + batch - 1) / batch));
}

bool LoadNewRealtimeFiles(CommandWindow&) {
  // Called before the other reasons are looked at, because it also brings the list up to date for
  // a forced load.
  bool load = FindNewRealtimeFiles();
  // A changed range needs a new run, and a tick runs the model only after a load, so the load is
  // made even without new files.
  if (RealtimeTicks().bRangeAdjusted && !EqTest()) load = true;
  if (gFiles.reloadPending) load = true;
  if (!load) return false;
  const FileSelection list = BuildRealtimeFileList();
  // Without a listed name the folder alone would read as the path of one file.
  if (list.size() < 2) return false;
  nLoadEveryNth = RealtimeLoadStep();
  {
    // The guard covers the load alone; a release of the scans at any other moment does not count
    // as the mode's own.
    RealtimeOwnLoad own;
    LoadAllData(list);
  }
  // A load that failed was reported by the loader and left no scans; it marks the realtime mode
  // as interrupted, but the mode goes on and loads again at the next tick.
  gFiles.reloadPending = nScans <= 0;
  if (gFiles.reloadPending) bUserInterrupted = 0;
  return true;
}

void CheckTemperatureFluctuation(CommandWindow& w) {
  if (RealtimeTicks().bTemperatureWarned || nScans < 2 || !LoadedScans().HasHeaders() ||
      !LoadedScans().HasOrder())
    return;
  // Each scan is compared with the earliest, not with its neighbour, so a slow drift counts too:
  // 20.0, 20.4, 20.8, 21.0 gives the warning at the fourth.
  const double first = LoadedScans().Header(LoadedScans().ByTime(1)).fTemperature;
  for (int k = 2; k <= nScans; ++k) {
    // The files record tenths of a degree; read into floats a step of exactly 1.0 may come out a
    // few millionths smaller, which must still count.
    if (std::fabs(LoadedScans().Header(LoadedScans().ByTime(k)).fTemperature - first) >= 1.0 - 1e-4) {
      RealtimeTicks().bTemperatureWarned = 1;
      CommandWindow::PromptScope prompts(w);
      platform::MessageBox(
          "", "temperature fluctuations > 1 C, convection likely, restarting run should be considered",
          platform::Icon::Warning, platform::Buttons::OK, true);
      return;
    }
  }
}

void AdjustDistributionRange() {
  if (bRealtimeNoAutoRange || bBoundaryAnalysis || !bContinuousModel) return;
  // The integrals begin at this grid point, which is one further along when the model has a
  // discrete component.
  const int k = HasDiscreteComponent() ? 3 : 2;
  const float* grid = IsSDistribution() ? pMCDGrid : pMCDGridAlt;
  const int n = nMCDGridPoints;
  // At least one interval must lie between the starting point and the last point.
  if (!grid || n < k + 1) return;
  float total = 0, top = 0, mean = 0, all = 0;
  IntegrateDistribution(grid[k], grid[n], &total, &mean, &all);
  // Only the two areas are used; the mean and the last output are overwritten and ignored.
  IntegrateDistribution(grid[n - 1], grid[n], &top, &mean, &all);
  if (total == 0) return;
  // A total of 2.0 with 0.1 in the last interval gives 0.05, so a limit of 10 becomes 15; with
  // 0.001 there the ratio is 0.0005 and the limit becomes 9.
  const float ratio = top / total;
  float upper;
  if (ratio < 0.001f) {
    upper = MCDsmax * 0.9f;
  } else if (ratio > 0.03f) {
    upper = MCDsmax * 1.5f;
  } else {
    RealtimeTicks().bRangeAdjusted = 0;
    return;
  }
  MCDsmax = upper;
  // The fit vector holds its own copy of the limit, and both have to agree.
  if (pFitParams) pFitParams[nComponents + 1] = upper;
  // Makes the next tick load and run again, so the limit moves one step per tick until the ratio
  // lies between the two bounds.
  RealtimeTicks().bRangeAdjusted = 1;
}

void CmRealtimeUpdateOfFiles(CommandWindow& w) {
  RealtimeTickState& ticks = RealtimeTicks();
  if (nScans <= 0 || !LoadedScans().HasOrder() || !ppScanFileName) return;
  int earliest = 1;
  if (!EqTest() && !RealtimeFileNumber(ppScanFileName[LoadedScans().ByTime(1)], &earliest)) {
    NoNumberBox(w);
    return;
  }
  AskStartQuestions(w);
  w.CheckMenuItem(CM_REALTIME_UPDATE_OF_FILES, true);
  platform::SetCursor(platform::Cursor::Wait);
  if (!EqTest()) {
    // Recorded only when nothing is on record, so a second start without a stop does not replace
    // the user's setting with the one the mode made.
    if (gScanIdentificationBefore < 0) gScanIdentificationBefore = bScanIdentification ? 1 : 0;
    if (!bScanIdentification) SetScanIdentificationCommand(w, true);
    if (bContinuousModel) {
      CommandWindow::PromptScope prompts(w);
      // The flag is the opposite of the question: anything but Yes turns the adjustment off.
      bRealtimeNoAutoRange =
          platform::MessageBox("REALTIME MODE", "auto adjust distribution range?", platform::Icon::Question,
                               platform::Buttons::YesNo, true) != platform::IDYES;
    }
  }

  gFiles = RealtimeFileList();
  gFiles.folder = DataFolder();
  gFiles.extension = szDataExt;
  // One place for each possible number, so that a file's number is its index; the equilibrium test
  // replaces this with its own list.
  gFiles.names.assign(static_cast<std::size_t>(std::max(nRealtimeMaxNumber, 0)) + 1, std::string());
  bRealtimeUpdate = 1;
  szRealtimeStatus.clear();
  szRealtimeTimes.clear();
  if (EqTest()) {
    gFiles.lastSeen = gFiles.lastFound = LoadedEqTestFiles();
    ticks.bTemperatureWarned = 1;
  } else {
    // All three begin at the earliest scan's number, so the first search lists that file and those
    // following it.
    gFiles.firstNumber = gFiles.lastSeen = gFiles.lastFound = earliest;
    ticks.bTemperatureWarned = 0;
  }

  // A mark left from an earlier session would force a load here.
  ticks.bRangeAdjusted = 0;
  gFiles.lastChange = platform::NowLocal();
  LoadNewRealtimeFiles(w);
  // Runs even when nothing new was loaded, using the scans already present; after a failed load
  // there are none.
  if (nScans > 0) RunCommand(w);
  if (!EqTest()) {
    SubtractSystematicNoiseCommand(w);
    CheckTemperatureFluctuation(w);
    AdjustDistributionRange();
    bDistZoomKept = 0;
  }
  // Cleared after the first run, so that an interrupt or abort during it does not end the mode at
  // the first tick.
  FitRun().bAbortFit = 0;
  bUserInterrupted = 0;
  bKeyInterrupt = 0;
  ticks.bRealtimeStopping = 0;
  // Set last, so the first tick comes a full period after the first load and run are finished.
  w.SetTimer(kRealtimeTimerId, kRealtimeTimerMilliseconds);
}

void CmStopRealtimeUpdate(CommandWindow& w) {
  w.KillTimer(kRealtimeTimerId);
  bRealtimeUpdate = 0;
  gFiles.names.clear();
  gFiles.names.shrink_to_fit();
  gFiles.reloadPending = false;
  // Switched only if a start recorded a state and it differs from the present one. The record is
  // then reset, so a second stop leaves the setting alone.
  if (gScanIdentificationBefore >= 0 && bScanIdentification != gScanIdentificationBefore)
    SetScanIdentificationCommand(w, gScanIdentificationBefore != 0);
  gScanIdentificationBefore = -1;
  platform::SetCursor(platform::Cursor::Arrow);
  w.CheckMenuItem(CM_REALTIME_UPDATE_OF_FILES, false);
}

void RealtimeTimerTick(CommandWindow& w, unsigned id) {
  if (!bRealtimeUpdate || RealtimeTicks().bRealtimeStopping || id != kRealtimeTimerId) return;
  const platform::LocalTime now = platform::NowLocal();
  // An aborted fit is treated as an interrupt, so both leave through the same ending below.
  if (FitRun().bAbortFit) bUserInterrupted = 1;
  if (!bUserInterrupted) {
    if (LoadNewRealtimeFiles(w)) {
      gFiles.lastChange = now;
      if (nScans > 0) {
        RunCommand(w);
        PlayOkSound();
        // Tested again because the run itself can be interrupted; the follow-up steps are then
        // left out and the mode ends in this same tick.
        if (!bUserInterrupted && !EqTest()) {
          SubtractSystematicNoiseCommand(w);
          CheckTemperatureFluctuation(w);
          if (bContinuousModel) {
            AdjustDistributionRange();
            // A zoom the user kept is put back after the run and the range adjustment; the start
            // drops it instead.
            if (bDistZoomKept) ZoomDistributionPlot(w, xDistZoomLow, xDistZoomHigh);
          }
        }
      }
    } else {
      // The fit information is written by the repaint, after the panes; drawn now, the pending
      // repaint would wipe it.
      w.RequestRepaint();
      if (!EqTest()) bShowFitInfoOnPaint = 1;
    }
    szRealtimeStatus = "IN REALTIME UPDATE MODE. PRESS ANY KEY TO INTERRUPT.";
    szRealtimeTimes =
        TimeText("Last changed at %02dh:%02d:%02d, last checked at %02dh:%02d:%02d.", gFiles.lastChange, now);
    if (CheckUserInterrupt(&w)) bUserInterrupted = 1;
  }
  if (!bUserInterrupted) return;
  // Set before the message opens, so a tick that arrives while it is showing returns at once
  // instead of ending the mode twice. The next start clears it.
  RealtimeTicks().bRealtimeStopping = 1;
  PlayOkSound();
  {
    CommandWindow::PromptScope prompts(w);
    platform::MessageBox("", "realtime update stopped by user interrupt", platform::Icon::None,
                         platform::Buttons::OK, true);
  }
  CmStopRealtimeUpdate(w);
}
