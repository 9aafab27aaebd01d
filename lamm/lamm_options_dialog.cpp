/*
 * Turns the option globals into the texts and button states of the options dialog and assembles
 * the dialog around them. FillLammPTransfer loads the current options into a transfer buffer, and
 * LammPBox joins the dialog layout to that buffer through the table of LammPBindings. Data flows
 * one way here: nothing in this code copies an edited buffer back to the globals. A new control
 * therefore needs a buffer field, a line in the fill function and a binding.
 */
#include "lamm/lamm_options_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lamm/globals.h"
#include "platform/core/prompts.h"
#include "resources/dialogs.h"
#include "scandata/globals.h"

namespace {

// Taking the array by reference fixes its size at compile time, so a plain pointer does not fit. A
// text longer than 14 characters is cut and still terminated.
template <class... Args>
void Format(char (&field)[kLammPEditSize], const char* format, Args... args) {
  std::snprintf(field, sizeof field, format, args...);
}

std::uint32_t State(bool set) { return set ? 1u : 0u; }

}  // namespace

// Zero bytes mean empty texts and clear states only while the buffer consists of plain characters
// and integers; a std::string member would break this.
void InitLammPTransfer(LammPTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }

void FillLammPTransfer(LammPTransferBuffer& b) {
  Format(b.szAutoThreshold, "%f", static_cast<double>(xAutoAlgorithmThreshold));
  b.stShutOffBackDiffusion = State(bShutOffBackDiffusion);
  // The exponent form keeps small levels readable: 1e-4 becomes 1.00e-04, 8 of the 14 characters.
  Format(b.szBackDiffusionLevel, "%.2e", xBackDiffusionThreshold);
  b.stAutoGridSize = State(bAutoGridSize);
  Format(b.szGridSize, "%d", nGridSize);
  // The variable names do not match the labels: "points per sigma" comes from xMaxDcPerC, and "max
  // dc/c" further down comes from xFixedDt.
  Format(b.szPointsPerSigma, "%.1f", static_cast<double>(xMaxDcPerC));
  Format(b.szGridUpperLimit, "%d", nGridUpperLimit);
  Format(b.szGridLowerLimit, "%d", nGridLowerLimit);
  // The three rotor choices exclude each other: speed steps in force show only "using speedsteps".
  b.stTimesFromW2t = State(bTimesFromW2t && !bVariableSpeed);
  // Derived from bTimesFromW2t rather than bRampOmega, so exactly one of the three rotor buttons
  // is set whatever the flags hold.
  b.stRampRotor = State(!bTimesFromW2t && !bVariableSpeed);
  b.stCheckRotorAcceleration = State(bCheckRotorAcceleration && !bVariableSpeed);
  b.stSpeedSteps = State(bVariableSpeed);
  b.stAutoAlgorithm = State(bAutoFEAlgorithm);
  b.stFixedDt = State(bFixedDt);
  // Under the automatic choice bMovingHatAlgorithm may stay set; masking both buttons keeps a
  // second radio button from showing. The start values 1, 0, 1 light only "automatic".
  b.stClaverie = State(bClaverieAlgorithm && !bAutoFEAlgorithm);
  b.stMovingHat = State(bMovingHatAlgorithm && !bAutoFEAlgorithm);
  b.stAutoSGrid = State(bAutoSGrid);
  Format(b.szSGridValue, "%.2f", xAutoSGridValue);
  // Shown in percent: a tolerance of 0.01 becomes 1.000.
  Format(b.szTolerancePercent, "%.3f", 100.0 * static_cast<double>(xFitTolerance));
  Format(b.szMaxDc, "%.2f", xFixedDt);
  b.stExperimentalInitial = State(bExperimentalInitialDistribution);
  Format(b.szOptimizeLevel, "%.2f", static_cast<double>(xGridOptimizeLevel));
  b.stOptimizeGridSpacing = State(bOptimizeGridSpacing);
  b.stTruncateGrid = State(bTruncateGrid);
  // The threshold must be positive to have a logarithm; 1e-6 shows as -6.00.
  Format(b.szTruncateLog10, "%.2f", std::log10(xTruncateThreshold));
  b.stSimulateTimeResolution = State(bSimulateTimeResolution);
  b.stSimulateRadialResolution = State(bSimulateRadialResolution);
  Format(b.szConvolutionRange, "%.4f", static_cast<double>(xRadialConvolutionRange));
  Format(b.szScannerSpeed, "%.2f", static_cast<double>(xScannerSpeed));
}

// The entries hold member pointers, not addresses inside one buffer, so the single static table,
// built on the first call, serves whichever buffer LammPBox is given.
const platform::BindingTable<LammPTransferBuffer>& LammPBindings() {
  using B = LammPTransferBuffer;
  using platform::StateField;
  using platform::TextField;
  // Every edit holds a non-negative number, except 643 (a logarithm) and 639 (not tested).
  static const platform::BindingTable<B> table{{
      TextField(IDC_LP_AUTO_THRESHOLD, &B::szAutoThreshold, IsNonNegativeNumber),
      StateField(IDC_LP_SHUT_OFF_BACKDIFF, &B::stShutOffBackDiffusion),
      TextField(IDC_LP_BACKDIFF_LEVEL, &B::szBackDiffusionLevel, IsNonNegativeNumber),
      StateField(IDC_LP_AUTO_GRID_SIZE, &B::stAutoGridSize),
      TextField(IDC_LP_GRID_SIZE, &B::szGridSize, IsNonNegativeNumber),
      TextField(IDC_LP_POINTS_PER_SIGMA, &B::szPointsPerSigma, IsNonNegativeNumber),
      TextField(IDC_LP_GRID_UPPER, &B::szGridUpperLimit, IsNonNegativeNumber),
      TextField(IDC_LP_GRID_LOWER, &B::szGridLowerLimit, IsNonNegativeNumber),
      StateField(IDC_LP_TIMES_FROM_W2T, &B::stTimesFromW2t),
      StateField(IDC_LP_RAMP_ROTOR, &B::stRampRotor),
      StateField(IDC_LP_CHECK_ACCELERATION, &B::stCheckRotorAcceleration),
      StateField(IDC_LP_SPEED_STEPS, &B::stSpeedSteps),
      StateField(IDC_LP_AUTO_ALGORITHM, &B::stAutoAlgorithm),
      StateField(IDC_LP_FIXED_DT, &B::stFixedDt),
      StateField(IDC_LP_CLAVERIE, &B::stClaverie),
      StateField(IDC_LP_MOVING_HAT, &B::stMovingHat),
      StateField(IDC_LP_AUTO_SGRID, &B::stAutoSGrid),
      TextField(IDC_LP_SGRID_VALUE, &B::szSGridValue, IsNonNegativeNumber),
      TextField(IDC_LP_TOLERANCE, &B::szTolerancePercent, IsNonNegativeNumber),
      TextField(IDC_LP_MAX_DC, &B::szMaxDc, IsNonNegativeNumber),
      StateField(IDC_LP_EXPERIMENTAL_INITIAL, &B::stExperimentalInitial),
      TextField(IDC_LP_OPTIMIZE_LEVEL, &B::szOptimizeLevel),
      StateField(IDC_LP_OPTIMIZE_SPACING, &B::stOptimizeGridSpacing),
      StateField(IDC_LP_TRUNCATE, &B::stTruncateGrid),
      TextField(IDC_LP_TRUNCATE_LOG10, &B::szTruncateLog10, IsNumber),
      StateField(IDC_LP_TIME_RESOLUTION, &B::stSimulateTimeResolution),
      StateField(IDC_LP_RADIAL_RESOLUTION, &B::stSimulateRadialResolution),
      TextField(IDC_LP_CONVOLUTION_RANGE, &B::szConvolutionRange, IsNonNegativeNumber),
      TextField(IDC_LP_SCANNER_SPEED, &B::szScannerSpeed, IsNonNegativeNumber),
  }};
  return table;
}

// The buffer must outlive the returned dialog, because the host writes the edited values into it
// on OK.
platform::ParamDialog LammPBox(LammPTransferBuffer& b) {
  platform::ParamDialog d;
  // The two tables are fixed data, checked by the tests: a mismatch cannot occur at run time.
  platform::BuildParamDialog(Dialog631(), LammPBindings(), b, &d);
  d.invalidCaption = "Input Error";
  // Captures nothing: the dialog service is looked up when the beep is due, not when the dialog is
  // built.
  d.invalidSound = [] { platform::dialogs().beep(); };
  return d;
}
