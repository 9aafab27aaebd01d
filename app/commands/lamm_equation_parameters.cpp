// Command 611 "Lamm Equation Parameters" (Options > Fitting Options, Alt+G): the numerical options
// of the Lamm solutions in the dialog "Numerical Control of Lamm Equation Solution"
// (lamm/lamm_options_dialog.h), their consequences for the global solvers' arrays, the scan times
// and the speed steps, and the offer to keep them as defaults in "ravlenlammparams.ini".

#include "app/commands/lamm_equation_parameters.h"

#include <climits>
#include <cmath>
#include <vector>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/dialog_transfers.h"
#include "app/speed_steps.h"
#include "lamm/globals.h"
#include "lamm/lamm_options.h"
#include "lamm/lamm_options_table.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/globals.h"
#include "platform/core/debug_log.h"
#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "scandata/globals.h"

namespace {

constexpr const char* kCaption = "LAMM EQUATION PARAMETERS";

// The integer part of an entered number, kept inside the range of int.
int IntegerPart(const char* text) {
  const double v = LeadingNumber(text);
  if (!(v > static_cast<double>(INT_MIN))) return v < 0 ? INT_MIN : 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

// ---- The command, after the dialog closed with OK -------------------------------------------------

struct Remembered {
  double fixedDt;
  std::uint8_t movingHat, fixedDtOn, autoAlgorithm;
  int lammGrid;
};

void ApplyGridAndAlgorithmThresholds(const LammPTransferBuffer& b) {
  xTruncateThreshold = std::pow(10.0, LeadingNumber(b.szTruncateLog10));
  xAutoAlgorithmThreshold = static_cast<float>(LeadingNumber(b.szAutoThreshold));
  xGridOptimizeLevel = static_cast<float>(LeadingNumber(b.szOptimizeLevel));
  bTruncateGrid = b.stTruncateGrid ? 1 : 0;
  if (bInhomogeneousSolvent)
    platform::MessageBox(kCaption,
                         "make sure Lamm equation option 'dyanmically trucate grid' \nis not used when "
                         "macromolecular flotation near meniscus can occur");
}

void ApplyGridSize(const LammPTransferBuffer& b, const Remembered& before) {
  bShutOffBackDiffusion = b.stShutOffBackDiffusion ? 1 : 0;
  xBackDiffusionThreshold = LeadingNumber(b.szBackDiffusionLevel);
  bAutoGridSize = b.stAutoGridSize ? 1 : 0;
  nGridSize = IntegerPart(b.szGridSize);
  nLammGrid = nContiRememberedGrid = nGridSize;
  if (nGridSize != before.lammGrid) ResizeLammArrays(nGridSize);
  nGridUpperLimit = IntegerPart(b.szGridUpperLimit);
  nGridLowerLimit = IntegerPart(b.szGridLowerLimit);
  xMaxDcPerC = static_cast<float>(LeadingNumber(b.szPointsPerSigma));
}

void ApplyRotorAndScanTimes(LammPTransferBuffer& b, const SpeedStepActions& speedSteps) {
  bTimesFromW2t = b.stTimesFromW2t ? 1 : 0;
  bRampOmega = b.stRampRotor ? 1 : 0;
  if (b.stSpeedSteps) {
    // Speed steps go with the recorded scan times and a ramped rotor.  A host that shows the three
    // rotor choices as one exclusive group reports "ramp rotor speed" clear here.
    bTimesFromW2t = 0;
    bRampOmega = 1;
    if (!bVariableSpeed) {
      if (nScans <= 0) {
        ErrorBox(
            "Error: Please Load SV Data First - speedsteps will be automatically loaded if speedsteps.txt "
            "is present",
            0);
        b.stSpeedSteps = 0;
        b.stCheckRotorAcceleration = 1;
      } else if (speedSteps.reload) {
        speedSteps.reload();
      }
    }
  } else if (bVariableSpeed) {
    if (speedSteps.drop) speedSteps.drop();
    bVariableSpeed = 0;
  }
  bTimesFromW2t = bRampOmega ? 0 : 1;
  if (bTimesFromW2t) ApplyW2tScanTimes();
  if (bRampOmega) {
    bTimesFromW2t = 0;
    ApplyRecordedScanTimes();
  }
}

void ApplyAlgorithm(const LammPTransferBuffer& b, const Remembered& before) {
  bCheckRotorAcceleration = b.stCheckRotorAcceleration ? 1 : 0;
  bOptimizeGridSpacing = b.stOptimizeGridSpacing ? 1 : 0;
  bAutoFEAlgorithm = b.stAutoAlgorithm ? 1 : 0;
  bFixedDt = b.stFixedDt ? 1 : 0;
  bClaverieAlgorithm = b.stClaverie ? 1 : 0;
  bMovingHatAlgorithm = b.stMovingHat ? 1 : 0;
  // "automatic" leaves the moving-frame flag set; the solvers choose per species.
  bMovingHatAlgorithm = bClaverieAlgorithm ? 0 : 1;
  if (bMovingHatAlgorithm != before.movingHat && nLammArraysAllocated) FreeLammArrays();

  bAutoSGrid = b.stAutoSGrid ? 1 : 0;
  xAutoSGridValue = LeadingNumber(b.szSGridValue);
  xFitTolerance = static_cast<float>(LeadingNumber(b.szTolerancePercent) * 0.01);
  xFixedDt = LeadingNumber(b.szMaxDc);
  if (xFixedDt != before.fixedDt) {
    xDtMaxRelIncrease = xFixedDt;
    xDtMinRelIncrease = 0.05 * xFixedDt;
    xDtTargetRelIncrease = 0.2 * xFixedDt;
  }
}

void ApplyResolution(const LammPTransferBuffer& b) {
  bSimulateTimeResolution = b.stSimulateTimeResolution ? 1 : 0;
  if (bSimulateTimeResolution && bFluorescenceData) {
    bSimulateTimeResolution = 0;
    platform::MessageBox(kCaption,
                         "scan time correction for fluorescence data not yet implemented, switching off");
  }
  bSimulateRadialResolution = b.stSimulateRadialResolution ? 1 : 0;
  xScannerSpeed = static_cast<float>(LeadingNumber(b.szScannerSpeed));
  xRadialConvolutionRange = static_cast<float>(LeadingNumber(b.szConvolutionRange));
}

void ApplyInitialDistribution(const LammPTransferBuffer& b, bool intensityOrZone) {
  bExperimentalInitialDistribution = b.stExperimentalInitial ? 1 : 0;
  bConstantInitialDistribution = bExperimentalInitialDistribution ? 0 : 1;
  if (intensityOrZone) {
    bConstantInitialDistribution = 1;
    bExperimentalInitialDistribution = 0;
  }
  if (bExperimentalInitialDistribution) {
    // A measured first scan as initial condition excludes both the ramped rotor and w2t times.
    if (bRampOmega) ClearRotorRampOption();
    if (bTimesFromW2t) RestoreRecordedScanTimes();
  }
}

}  // namespace

SpeedStepActions ProgramSpeedStepActions() { return {ReloadSpeedStepsFile, DropSpeedProfile}; }

int RunLammOptionsCommand(LammPTransferBuffer& b, const std::string& optionsPath, const LammDebugLog& log,
                          const SpeedStepActions& speedSteps) {
  const Remembered before{xFixedDt, bMovingHatAlgorithm, bFixedDt, bAutoFEAlgorithm, nLammGrid};
  const bool intensityOrZone = bIntensityData || bZoneCentrifugation;

  FillLammPTransfer(b);
  // Such data always start from a uniform loading: the dialog shows it, and the command sets it.
  LammOptionValues shown = CurrentLammOptions();
  if (intensityOrZone) b.stExperimentalInitial = shown.bExperimentalInitialDistribution = 0;
  const std::vector<float> recordBefore = LammOptionRecord(shown);

  platform::ParamDialog dialog = LammPBox(b);
  const int button = platform::dialogs().paramDialog(dialog);
  if (button != platform::IDOK) return button;

  ApplyGridAndAlgorithmThresholds(b);
  ApplyGridSize(b, before);
  ApplyRotorAndScanTimes(b, speedSteps);
  ApplyAlgorithm(b, before);
  ApplyResolution(b);
  ApplyInitialDistribution(b, intensityOrZone);

  const bool movingFrameWasChosen = before.movingHat && !before.autoAlgorithm && before.fixedDtOn;
  if (movingFrameWasChosen && !bMovingHatAlgorithm && bFixedDt) {
    // The fixed step belongs to the moving frame's grid period: show the options once more.
    bFixedDt = 0;
    platform::MessageBox(kCaption, "switching off fixed dt - confirm");
    RunLammOptionsCommand(b, optionsPath, log, speedSteps);
  }

  if (LammOptionRecord(CurrentLammOptions()) != recordBefore &&
      platform::MessageBox(kCaption,
                           "save new parameters as default? (reset defaults by deleting the file "
                           "'ravlenlammparams.ini' and restarting RAVLEN)",
                           platform::Icon::Question, platform::Buttons::YesNo, true) == platform::IDYES)
    SaveLammEqParameterPreferences(optionsPath, log);
  return button;
}

void CmLammEquationParameters(CommandWindow& window) {
  CommandWindow::PromptScope prompts(window);
  RunLammOptionsCommand(window.Transfers().LammPTransfer, szLammPrefsFile,
                        [](const char* text) { ::WriteDebugLog(text); });
}
