// The Fenk mode's menu (MENU_FENK): 929 load a rotor speed profile, 940/941 load and save a
// parameter file, 933 Parameters, 938 run the constant final speed, 934 run the loaded profile,
// 932 optimize, 936 save the results, 935 the simulated scans in Vimbo.  The runs themselves are
// equilibrium/fenk_runs.h; the window shows their results through PaintFenkMode.

#include <cmath>
#include <optional>
#include <string>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/fenk_files.h"
#include "app/dialog_transfers.h"
#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/fenk_params.h"
#include "equilibrium/fenk_runs.h"
#include "equilibrium/globals.h"
#include "equilibrium/speed_law.h"
#include "equilibrium/time_to_eq_dialog.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "numerics/text_format.h"
#include "platform/core/build_mode.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "resources/command_ids.h"
#include "scandata/path_parts.h"
#include "scandata/work_folder.h"
#include "speedprofile/rotor_speed_profile.h"

// Lets the user load, edit and save the parameters and speed profiles of a rotor run, simulates or
// optimizes that run, and saves or plots what comes out. A loaded profile becomes the schedule of
// pFenkSim; the run commands then prepare the run, simulate the constant speed as a reference and
// go on to the profile or the optimizer. The flags bProfileResult and bConstResult tell the save
// and plot commands which result exists. Each computation lives inside a PlanningRun, which has to
// end before the repaint or before another one begins. The two file questions at the top also
// serve callers outside this file.
std::optional<std::string> AskPlanningFile(bool save, const std::string& proposal, const char* title) {
  const PathParts parts = SplitPath(ToProgramPath(proposal));
  platform::FileDialogRequest request;
  request.save = save;
  request.title = title;
  request.filters = {{"All Files (*.*)", "*.*"}};
  // Only a save dialog has its folder passed through SaveFolderFor; an open dialog starts where
  // the proposed file lies.
  request.initialFolder = save ? SaveFolderFor(parts.drive + parts.dir) : parts.drive + parts.dir;
  // The split leaves a slash at the end of the folder, which is taken off here: "/data/run/"
  // becomes "/data/run".
  if (!request.initialFolder.empty() && request.initialFolder.back() == '/') request.initialFolder.pop_back();
  request.initialName = parts.name + parts.ext;
  request.fileMustExist = !save;
  request.pathMustExist = true;
  request.bufferChars = 32768;
  const platform::FileDialogResult result = platform::dialogs().fileDialog(request);
  // A dialog that succeeds without a name counts as Cancel, so callers have a single case to test.
  if (!result.ok || result.names.empty()) return std::nullopt;
  return result.path();
}

bool PickRotorSpeedFile(bool* useParams, std::string* paramFile) {
  // The file picked last is proposed again; before the first pick it is "speedsteps.txt" in the
  // program folder.
  const std::optional<std::string> picked =
      AskPlanningFile(false, szRotorSpeedFile.empty() ? szProgramFolder + "speedsteps.txt" : szRotorSpeedFile,
                      "Pick Rotor Speed File");
  if (!picked) return false;
  szRotorSpeedFile = *picked;
  const PathParts parts = SplitPath(*picked);
  // For "/d/run/steps.txt" this is "/d/run/simparams.txt". The question below is asked only when
  // that file exists, because the test for it comes first in the condition.
  const std::string params = parts.drive + parts.dir + "simparams.txt";
  *useParams =
      FileExists(params.c_str()) &&
      platform::MessageBox("Pick Rotor Speed File", "also use associated simparams.txt file?",
                           platform::Icon::Question, platform::Buttons::YesNo, true) == platform::IDYES;
  *paramFile = *useParams ? params : std::string();
  return true;
}

namespace {

constexpr const char* kFenkCaption = "Fenk";

// A planning computation: the busy gate (keys stop it) and the wait cursor.
class PlanningRun {
 public:
  PlanningRun() {
    // Cleared at the start so that a stop request left from earlier does not end this run at once.
    bStopRequest = 0;
    bComputing = 1;
    platform::SetCursor(platform::Cursor::Wait);
  }
  ~PlanningRun() {
    // Runs on every way out of the scope, early returns included, so the flags and the cursor
    // cannot stay behind.
    platform::SetCursor(platform::Cursor::Arrow);
    bComputing = 0;
    bStopRequest = 0;
  }
  // A copy would reset the shared flags a second time, while the first object is still in use.
  PlanningRun(const PlanningRun&) = delete;
  PlanningRun& operator=(const PlanningRun&) = delete;

 private:
  // As a member it is built before the constructor's body and destroyed after the destructor's
  // body, so it encloses the flag changes on both sides.
  platform::BusyScope busy_;
};

// A number prompt of the mode; false on Cancel.
bool AskNumber(float* value, float defaultValue, const char* prompt) {
  return InputFloat(value, defaultValue, true, prompt, kFenkCaption);
}

// The profile is simulated over twice the start of its last step, its speeds drawn up to 1.1 times
// the highest.
void CmLoadRotorSpeedProfile(CommandWindow& w) {
  bool useParams = false;
  {
    CommandWindow::PromptScope prompts(w);
    // szParamFileName is handed over as the output, so a no to the parameter question empties it.
    // The load and save commands then fall back on szFenkParamsFile.
    if (!PickRotorSpeedFile(&useParams, &szParamFileName)) return;
  }
  SpeedSteps steps;
  // Without a simulation object the profile is not read, though the picked name is already kept in
  // szRotorSpeedFile. The step arrays are one-based, so at least one step is needed for the
  // accesses below.
  if (pFenkSim && ReadSpeedStepsArrays(szRotorSpeedFile, &steps) && steps.n >= 1) {
    pFenkSim->SetSpeedSchedule(steps.n, steps.time.data(), steps.speed.data(), steps.accel.data(), 2);
    // A last step that starts at 36000 gives a duration of 72000. The factor is the same 2 that is
    // passed to SetSpeedSchedule above.
    EqOptimizer().xSimDuration = 2 * steps.time[steps.n];
    float top = 0;
    for (int i = 1; i <= steps.n; ++i) top = std::fmax(top, steps.speed[i]);
    // Leaves a tenth of room above the curve: a top speed of 50000 is drawn on a scale up to
    // 55000.
    xPlotRpmMax = 1.1f * top;
    bProfileLoaded = 1;
  }
  // Independent of the profile: the parameters are read even when the steps were not accepted.
  if (useParams) ReadSimAppEqParams(szParamFileName);
  w.RequestRepaint();
}

// The chosen file's parameters also become the defaults of the next start.
void CmLoadFenkParameterFile(CommandWindow& w) {
  // The fallback is stored, not just proposed, so it stays in szParamFileName after a Cancel.
  if (szParamFileName.empty()) szParamFileName = szFenkParamsFile;
  std::optional<std::string> chosen;
  {
    CommandWindow::PromptScope prompts(w);
    chosen = AskPlanningFile(false, szParamFileName, "Pick A Parameter Filename");
  }
  if (!chosen) return;
  szParamFileName = *chosen;
  // The defaults are overwritten only after a successful read, so an unreadable file cannot spoil
  // them.
  if (ReadSimAppEqParams(szParamFileName)) SaveSimAppEqParams(szFenkParamsFile);
}

void CmSaveFenkParameterFiles(CommandWindow& w) {
  if (szParamFileName.empty()) szParamFileName = szFenkParamsFile;
  std::optional<std::string> chosen;
  {
    CommandWindow::PromptScope prompts(w);
    chosen = AskPlanningFile(true, szParamFileName, "Pick A Parameter Filename");
  }
  if (!chosen) return;
  // The chosen path is not stored in szParamFileName, so the next dialog proposes the same name as
  // before.
  SaveSimAppEqParams(*chosen);
}

// The history to continue is picked when none is loaded (an empty profile counts as none) or a
// new one was asked for; its final speed is the initial speed.
void CmFenkParameters(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (!RunSimAppEqParamsDialog(w.Transfers().SimAppEqTransfer)) return;
  // The history belongs to the Fenk mode alone; elsewhere the command ends with the values the
  // dialog has set.
  if (!bFenkMode) return;
  if (bContinueHistory && (!pHistoryProfile || !pHistoryProfile->bValid || bLoadNewHistory)) {
    const std::optional<std::string> picked =
        AskPlanningFile(false, szHistoryFile.empty() ? szProgramFolder + "speedsteps.txt" : szHistoryFile,
                        "Pick Rotor Speed File To Initialize History");
    // Created even after a Cancel, since the global object is kept and reused. Its bValid flag,
    // not the pointer, tells whether a profile is loaded.
    if (!pHistoryProfile) pHistoryProfile = new CRotorSpeedProfile;
    if (picked && pHistoryProfile->ReadFile(picked->c_str())) {
      // The name is kept only once the file has been read, so a failed pick is not proposed next
      // time. Clearing bLoadNewHistory makes the request for a new history count once.
      szHistoryFile = *picked;
      bLoadNewHistory = 0;
    } else {
      platform::MessageBox("CALCULATE MINIMUM TIME TO EQ",
                           "sorry, no scan files are loaded, simulating from rest at 0 rpm",
                           platform::Icon::None, platform::Buttons::OK, true);
      // Cancel and an unreadable file end alike: no history, and a start from rest.
      bContinueHistory = 0;
      xInitialRpm = 0;
    }
  }
  // Also reached when a loaded history is simply kept. The pointer is valid here, because the
  // block above either leaves an object behind or clears bContinueHistory.
  if (bContinueHistory) xInitialRpm = pHistoryProfile->GetFinalSpeed();
}

void CmRunConstantSpeed(CommandWindow& w) {
  {
    // The inner braces end the run, and with it the busy state and the wait cursor, before the
    // window is asked to repaint.
    PlanningRun run;
    if (!PrepareFenkRun()) return;
    SimulateConstantSpeedReference();
  }
  w.RequestRepaint();
}

void CmOptimizeSpeedProfile(CommandWindow& w) {
  {
    PlanningRun run;
    if (!PrepareFenkRun()) return;
    // The reference is simulated again each time, so it belongs to the same parameters as the
    // profile optimized after it.
    SimulateConstantSpeedReference();
    bJustRunFile = 0;
    bool refine = false;
    // The question comes up only when there is a profile that can be refined; otherwise refine
    // stays false and the optimizer starts from scratch.
    if (FenkProfileRefinable()) {
      CommandWindow::PromptScope prompts(w);
      refine =
          platform::MessageBox("OPTIMIZE speed profile", "refine current rotor speed profile?",
                               platform::Icon::Question, platform::Buttons::YesNo, true) == platform::IDYES;
    }
    OptimizeFenkProfile(refine);
  }
  w.RequestRepaint();
}

void CmRunSpeedProfile(CommandWindow& w) {
  // Remembers the answer until the PlanningRun below has ended. CmOptimizeSpeedProfile makes its
  // own, and if the two were nested the inner one would clear bComputing while the outer was still
  // active.
  bool optimize = false;
  {
    PlanningRun run;
    if (!PrepareFenkRun()) return;
    SimulateConstantSpeedReference();
    if (!pFenkSim || !pFenkSim->bHasSchedule) {
      CommandWindow::PromptScope prompts(w);
      if (platform::MessageBox("RUN speed profile", "no rotor speed profile loaded -> optimize from scratch?",
                               platform::Icon::Question, platform::Buttons::YesNo, true) != platform::IDYES)
        return;
      optimize = true;
    } else {
      RunFenkSpeedProfile();
    }
  }
  if (optimize) {
    // The optimizing command prepares the run and simulates the reference afresh, and it also asks
    // for the repaint.
    CmOptimizeSpeedProfile(w);
    return;
  }
  w.RequestRepaint();
}

void CmSaveFenkResults(CommandWindow& w) {
  if (!bProfileResult || !pFenkSim) return;
  CommandWindow::PromptScope prompts(w);
  const std::optional<std::string> chosen =
      AskPlanningFile(true, szProgramFolder + "bestspeedsteps.txt", "Pick A Path");
  if (!chosen) return;
  // Saved before the questions about the method, so a Cancel in one of them gives up only the
  // method, not the results.
  SaveFenkProfileResults(*chosen);
  if (!bSaveEqu) return;
  float cycle = 90, maxScans = 1, finalScans = 0;
  if (!AskNumber(&cycle, 90, "scan cycle time (sec)")) return;
  if (!AskNumber(&maxScans, 1, "max # of scans per step")) return;
  if (!AskNumber(&finalScans, 0, "# of final scans")) return;
  // The typed numbers are rounded down, 2.7 scans to 2. The final scans are passed before the
  // scans per step, the reverse of the order in which they were asked.
  pFenkSim->WriteEquMethod(*chosen, cycle, static_cast<int>(std::floor(xSimTemperature)),
                           static_cast<int>(std::floor(finalScans)), static_cast<int>(std::floor(maxScans)),
                           true);
}

// The scans of the shown result (the profile's, else the reference's) up to a time typed in hours,
// two per hour, as Vimbo's data-fit-residuals file.
void CmPlotSimulatedApproachScans(CommandWindow& w) {
  // The profile's result takes precedence over the reference; with neither, sim is null and the
  // command ends.
  const CApproachToEqSim* sim = bProfileResult ? pFenkSim : bConstResult ? pConstSpeedSim : nullptr;
  if (!sim || sim->nOutputs < 1) return;
  float hours = 0;
  {
    CommandWindow::PromptScope prompts(w);
    if (!AskNumber(&hours, EqOutputTimeH(*sim), "max time (hours)")) return;
  }
  // Two scans per hour, rounded down: 5.3 hours give 10.6 and so 10 scans.
  const double scans = std::floor(2.0 * hours);
  // Limited while still a double, because converting a value outside the range of int is
  // undefined. Negative times give 0 scans.
  const int n = scans > 1e6 ? 1000000 : scans < 0 ? 0 : static_cast<int>(scans);
  // Zero scans or a failed write end here, so Vimbo is not started on an old or empty file.
  if (WriteFenkSvdfrDataFile("", *sim, n) <= 0) return;
  StartVimbo("--svdfr", szTempFolder + "svdfrdata.dat", "script", false);
}

}  // namespace

// The handlers have internal linkage, so these bindings are the only way to reach them from other
// files.
void BindFenkCommands(CommandWindow& w) {
  w.BindHandler(CM_LOAD_ROTOR_SPEED_PROFILE, CmLoadRotorSpeedProfile);
  w.BindHandler(CM_LOAD_FENK_PARAMETER_FILE, CmLoadFenkParameterFile);
  w.BindHandler(CM_SAVE_FENK_PARAMETER_FILES, CmSaveFenkParameterFiles);
  w.BindHandler(CM_FENK_PARAMETERS, CmFenkParameters);
  w.BindHandler(CM_RUN_CONSTANT_SPEED, CmRunConstantSpeed);
  w.BindHandler(CM_RUN_SPEED_PROFILE, CmRunSpeedProfile);
  w.BindHandler(CM_OPTIMIZE_SPEED_PROFILE, CmOptimizeSpeedProfile);
  w.BindHandler(CM_SAVE_FENK_RESULTS, CmSaveFenkResults);
  w.BindHandler(CM_PLOT_SIMULATED_APPROACH_SCANS, CmPlotSimulatedApproachScans);
}
