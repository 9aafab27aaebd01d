// Options > Equilibrium Tools: 874 "Minimize Time to Equilibrium".  One planning pass for the
// loaded data: the Fenk parameters from their dialog, the approach at constant final speed as the
// reference, the optimized speed profile, the results in a new numbered folder of the temp folder,
// both approaches in the side plot and both times in the window's result note.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/commands/fenk_files.h"
#include "app/dialog_transfers.h"
#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/fenk_params.h"
#include "equilibrium/fenk_runs.h"
#include "equilibrium/globals.h"
#include "equilibrium/time_to_eq_dialog.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "fit/globals.h"
#include "lamm/lamm_live_view.h"
#include "numerics/text_format.h"
#include "platform/core/build_mode.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "plot/fenk_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "scandata/scan_set_view.h"

namespace {

constexpr const char* kCaption = "CALCULATE MINIMUM TIME TO EQ";

void Tell(const char* text) {
  platform::MessageBox(kCaption, text, platform::Icon::None, platform::Buttons::OK, true);
}

bool FolderExists(const std::string& file) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(file).parent_path(), ec);
}

// The optimization from the start vector over nRepeats repeats, the best kept; with one repeat the
// passes' own result.
void OptimizeOverRepeats() {
  if (nRepeats <= 1) {
    RunOptimizerPasses();
    return;
  }
  std::vector<float> best(nSpeedParams + 1, 1.0f);
  float bestScore = AppEqSimplexSim(best.data());
  for (int r = 1; r <= nRepeats; ++r) {
    RunOptimizerPasses();
    if (xBestValue < bestScore) {
      best.assign(pSpeedParams, pSpeedParams + nSpeedParams + 1);
      bestScore = xBestValue;
    }
  }
  for (int j = 1; j <= nSpeedParams; ++j) pSpeedParams[j] = best[j];
  AppEqSimplexSim(pSpeedParams);
  if (pOptimizerSim) xBestValue = EqOptimizer().xStartValue = pOptimizerSim->fTeqRms / 3600;
}

// The EQU method of the optimized profile after its three prompts; false on Cancel.
bool WritePlannedEquMethod() {
  float cycle = 90, maxScans = 1, finalScans = 0;
  if (!InputFloat(&cycle, 90, true, "scan cycle time (sec)", kCaption)) return false;
  if (!InputFloat(&maxScans, 1, true, "max # of scans per step", kCaption)) return false;
  if (!InputFloat(&finalScans, 0, true, "# of final scans", kCaption)) return false;
  pOptimizerSim->WriteEquMethod(szResultPath, cycle, static_cast<int>(std::floor(xSimTemperature)),
                                static_cast<int>(std::floor(finalScans)),
                                static_cast<int>(std::floor(maxScans)), true);
  return true;
}

// The driver of the command: the time to equilibrium at constant speed (h), -1 when the reference
// simulation fails, 0 when cancelled, with a distribution model, or when no profile could be
// simulated.
float OptimizeSpeedProfile(CommandWindow& w) {
  delete pConstSpeedSim;
  pConstSpeedSim = new CApproachToEqSim;
  if (bDistributionModel) {
    Tell("...distribution needs to be implemented");
    return 0;
  }
  const PlannedSpecies species = PlanSpecies();
  nSimSpecies = species.n;
  CApproachToEqSim& ref = *pConstSpeedSim;
  if (!ref.Setup(GetLammLiveView(),
                 PlannedRun(xMaxSimTime, species.n, species.c0, species.s, species.d, PlannedVbar(xVbar1))))
    return -1;
  SetPlannedInitialState(ref);
  if (!ref.RunSimulation()) return -1;
  ref.EvaluateApproach(xEpsilon, xEpsilon);
  ref.WriteDeltaEqFile(szResultPath, "constantspeed_DeltaEQ.txt");
  xTeqConst = ref.fTeqRms / 3600;
  StoreOptimizerSpecies(ref.fTeqRms, species.n, species.c0, species.s, species.d);
  // Only a simulation of this run's profile may be saved and shown.
  delete pOptimizerSim;
  pOptimizerSim = nullptr;

  if (bJustRunFile) {
    AppEqSimplexSim(pSpeedParams);
    xBestValue = EqOptimizer().xStartValue =
        pOptimizerSim ? pOptimizerSim->fTeqRms / 3600 : kFailedCandidateScore;
  } else {
    OptimizeOverRepeats();
  }
  // A rotor speed file that gave no steps leaves no simulation of a profile to save or show.
  if (!pOptimizerSim || !pOptimizerSim->bSetUp || pOptimizerSim->nOutputs < 1) return 0;

  CApproachToEqSim& opt = *pOptimizerSim;
  opt.SaveSpeedSteps(szResultPath, false);
  if (bSaveScans) opt.WriteSimulatedScans(szResultPath);
  opt.WriteDeltaEqFile(szResultPath, "optimized_DeltaEQ.txt");
  if (bSaveEqu) {
    CommandWindow::PromptScope prompts(w);
    if (!WritePlannedEquMethod()) return 0;
  }
  ShowMinimizeTimePlots(ref, opt);
  w.RequestRepaint();
  return xTeqConst;
}

// The parameters, the history, the rotor speed file to run and the result folder; false when the
// dialog (or the pick of the file to run) was cancelled.
bool PrepareEquilibriumTimeRun(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  if (!RunSimAppEqParamsDialog(w.Transfers().SimAppEqTransfer)) return false;
  if (bContinueHistory) {
    if (nScans <= 0 || !LoadedScans().HasHeaders() || !LoadedScans().HasOrder()) {
      Tell("sorry, no scan files are loaded, simulating from rest at 0 rpm");
      bContinueHistory = 0;
      xInitialRpm = 0;
    } else {
      xInitialRpm = LoadedScans().Header(LoadedScans().ByTime(nScans)).fRpm;
    }
  }
  if (bUseLoadedScans) {
    Tell("sorry, extrapolation of given data not yet implemented, switching off");
    bUseLoadedScans = 0;
  }
  if (bJustRunFile) {
    bool useParams = false;
    std::string params;
    // Without a file there is nothing to run: the command ends as on Cancel of the dialog.
    if (!PickRotorSpeedFile(&useParams, &params)) return false;
    if (useParams) ReadSimAppEqParams(params);
  } else {
    szRotorSpeedFile.clear();
    szParamFileName.clear();
  }
  szResultPath = NumberedResultPath("optimizedoverspeedsteps", "optimizedoverspeedsteps");
  if (!FolderExists(szResultPath))
    platform::MessageBox("", "could not create new config directory", platform::Icon::None,
                         platform::Buttons::OK, true);
  return true;
}

void CmMinimizeEquilibriumTime(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  {
    CommandWindow::PromptScope prompts(w);
    Tell(
        "Please Note:  This estimate is only a guide for the order of magnitude it's really going to take. "
        "It "
        "does not take into account chemical reactions.\nOne needs to experimentally verify attainment of "
        "equilibrium by sequential scans, if possible in 3 to 6 h intervals. (See the tool for testing "
        "attainment of equilibrium in the Loading Options menu.)");
    if (!bDiscreteSpecies) {
      Tell("switching to non-interacting species model");
      w.SendCommand(CM_NON_INTERACTING_DISCRETE_SPECIES);
    }
  }
  szResultPath.clear();
  if (!bFenkParamsRead) ReadSimAppEqParams(szFenkParamsFile);
  if (!PrepareEquilibriumTimeRun(w)) return;
  SaveSimAppEqParams(szFenkParamsFile);
  bFenkParamsRead = 1;

  float teq = 0;
  {
    bStopRequest = 0;
    bComputing = 1;
    platform::SetCursor(platform::Cursor::Wait);
    platform::BusyScope busy;
    bool run = true;
    if (!bDistributionModel) {
      const PlannedSpecies species = PlanSpecies();
      if (PlannedSpeciesHaveD(species))
        xMaxSimTime = PlannedMaxSimTimeH(species);
      else
        run = false;
    } else {
      CommandWindow::PromptScope prompts(w);
      Tell("...need to implement maximum time calculation... please enter manually (h)");
      if (!InputFloat(&xMaxSimTime, xMaxSimTime, true, "max sim time (h)", kCaption)) run = false;
    }
    if (run) teq = OptimizeSpeedProfile(w);
    platform::SetCursor(platform::Cursor::Arrow);
    bComputing = 0;
    bStopRequest = 0;
    if (!run) return;
  }
  // The failed reference was reported by its solver; no times to tell.
  if (teq < 0) return;
  const std::string result = StringPrintf("epsilon = %.4f: t(const) = %.0f h, t(opt) = %.0f h, saved in %s",
                                          static_cast<double>(xEpsilon), static_cast<double>(xTeqConst),
                                          static_cast<double>(xBestValue), szResultPath.c_str());
  w.szResultNote = bJustRunFile ? "[" + szRotorSpeedFile + "]" + result : result;
  w.bShowResultNote = 1;
  w.RequestRepaint();
}

}  // namespace

void BindMinimizeEquilibriumTime(CommandWindow& w) {
  w.BindHandler(CM_MINIMIZE_EQUILIBRIUM_TIME, CmMinimizeEquilibriumTime);
}
