#include "lamm/lamm_options_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lamm/globals.h"
#include "platform/core/prompts.h"
#include "scandata/globals.h"

namespace {

using platform::ParamControl;
using Kind = platform::ParamControl::Kind;

template <class... Args>
void Format(char (&field)[kLammPEditSize], const char* format, Args... args) {
  std::snprintf(field, sizeof field, format, args...);
}

std::uint32_t State(bool set) { return set ? 1u : 0u; }

// ---- Controls of the dialog ---------------------------------------------------------------------

ParamControl Heading(const char* text) {
  ParamControl c;
  c.kind = Kind::Static;
  c.label = text;
  return c;
}

ParamControl Edit(int id, const char* label, char (&field)[kLammPEditSize], bool (*test)(const char*)) {
  ParamControl c;
  c.id = id;
  c.kind = Kind::Edit;
  c.label = label;
  c.maxChars = kLammPEditSize - 1;
  c.get = [&field] { return std::string(field, strnlen(field, sizeof field)); };
  c.set = [&field](const std::string& text) {
    const std::size_t n = text.size() < sizeof field - 1 ? text.size() : sizeof field - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
  };
  if (test) c.validate = [test](const std::string& text) { return test(text.c_str()); };
  return c;
}

ParamControl Toggle(int id, Kind kind, const char* label, std::uint32_t& state, int group = 0) {
  ParamControl c;
  c.id = id;
  c.kind = kind;
  c.label = label;
  c.group = group;
  c.get = [&state] { return std::string(state ? "1" : "0"); };
  c.set = [&state](const std::string& text) { state = text == "1" ? 1u : 0u; };
  return c;
}

ParamControl Check(int id, const char* label, std::uint32_t& state) {
  return Toggle(id, Kind::Check, label, state);
}
ParamControl Radio(int id, const char* label, std::uint32_t& state, int group) {
  return Toggle(id, Kind::Radio, label, state, group);
}

}  // namespace

void InitLammPTransfer(LammPTransferBuffer& buffer) { std::memset(&buffer, 0, sizeof buffer); }

void FillLammPTransfer(LammPTransferBuffer& b) {
  Format(b.szAutoThreshold, "%f", static_cast<double>(xAutoAlgorithmThreshold));
  b.stShutOffBackDiffusion = State(bShutOffBackDiffusion);
  Format(b.szBackDiffusionLevel, "%.2e", xBackDiffusionThreshold);
  b.stAutoGridSize = State(bAutoGridSize);
  Format(b.szGridSize, "%d", nGridSize);
  Format(b.szPointsPerSigma, "%.1f", static_cast<double>(xMaxDcPerC));
  Format(b.szGridUpperLimit, "%d", nGridUpperLimit);
  Format(b.szGridLowerLimit, "%d", nGridLowerLimit);
  // The three rotor choices exclude each other: speed steps in force show only "using speedsteps".
  b.stTimesFromW2t = State(bTimesFromW2t && !bVariableSpeed);
  b.stRampRotor = State(!bTimesFromW2t && !bVariableSpeed);
  b.stCheckRotorAcceleration = State(bCheckRotorAcceleration && !bVariableSpeed);
  b.stSpeedSteps = State(bVariableSpeed);
  b.stAutoAlgorithm = State(bAutoFEAlgorithm);
  b.stFixedDt = State(bFixedDt);
  b.stClaverie = State(bClaverieAlgorithm && !bAutoFEAlgorithm);
  b.stMovingHat = State(bMovingHatAlgorithm && !bAutoFEAlgorithm);
  b.stAutoSGrid = State(bAutoSGrid);
  Format(b.szSGridValue, "%.2f", xAutoSGridValue);
  Format(b.szTolerancePercent, "%.3f", 100.0 * static_cast<double>(xFitTolerance));
  Format(b.szMaxDc, "%.2f", xFixedDt);
  b.stExperimentalInitial = State(bExperimentalInitialDistribution);
  Format(b.szOptimizeLevel, "%.2f", static_cast<double>(xGridOptimizeLevel));
  b.stOptimizeGridSpacing = State(bOptimizeGridSpacing);
  b.stTruncateGrid = State(bTruncateGrid);
  Format(b.szTruncateLog10, "%.2f", std::log10(xTruncateThreshold));
  b.stSimulateTimeResolution = State(bSimulateTimeResolution);
  b.stSimulateRadialResolution = State(bSimulateRadialResolution);
  Format(b.szConvolutionRange, "%.4f", static_cast<double>(xRadialConvolutionRange));
  Format(b.szScannerSpeed, "%.2f", static_cast<double>(xScannerSpeed));
}

platform::ParamDialog LammPBox(LammPTransferBuffer& b) {
  platform::ParamDialog d;
  d.resourceName = "631";
  d.title = "Numerical Control of Lamm Equation Solution";
  auto& c = d.controls;
  c.push_back(Heading("Finite Element Algorithm"));
  c.push_back(Radio(IDC_LP_AUTO_ALGORITHM, "automatic finite element algorithm", b.stAutoAlgorithm,
                    kLammPAlgorithmGroup));
  c.push_back(Edit(IDC_LP_AUTO_THRESHOLD, "normalized s for automatic change", b.szAutoThreshold,
                   IsNonNegativeNumber));
  c.push_back(Edit(IDC_LP_OPTIMIZE_LEVEL, "when optimized", b.szOptimizeLevel, nullptr));
  c.push_back(Radio(IDC_LP_CLAVERIE, "Claverie algorithm", b.stClaverie, kLammPAlgorithmGroup));
  c.push_back(Radio(IDC_LP_MOVING_HAT, "moving hat algorithm", b.stMovingHat, kLammPAlgorithmGroup));
  c.push_back(Check(IDC_LP_AUTO_SGRID, "automatic s_grid", b.stAutoSGrid));
  c.push_back(Edit(IDC_LP_SGRID_VALUE, "", b.szSGridValue, IsNonNegativeNumber));

  c.push_back(Heading("Finite Element Spatial Discretization"));
  c.push_back(Check(IDC_LP_AUTO_GRID_SIZE, "automatic dynamic grid size", b.stAutoGridSize));
  c.push_back(Edit(IDC_LP_GRID_SIZE, "default FE grid size", b.szGridSize, IsNonNegativeNumber));
  c.push_back(Edit(IDC_LP_POINTS_PER_SIGMA, "points per sigma", b.szPointsPerSigma, IsNonNegativeNumber));
  c.push_back(Edit(IDC_LP_GRID_UPPER, "upper limit ", b.szGridUpperLimit, IsNonNegativeNumber));
  c.push_back(Edit(IDC_LP_GRID_LOWER, "lower limit", b.szGridLowerLimit, IsNonNegativeNumber));
  c.push_back(
      Check(IDC_LP_OPTIMIZE_SPACING, "optimize time-invariant grid spacing", b.stOptimizeGridSpacing));
  c.push_back(Check(IDC_LP_TRUNCATE, "dynamically truncate grid", b.stTruncateGrid));
  c.push_back(Edit(IDC_LP_TRUNCATE_LOG10, "", b.szTruncateLog10, IsNumber));  // a logarithm: may be negative

  c.push_back(Heading("Temporal Discretization"));
  c.push_back(Radio(IDC_LP_TIMES_FROM_W2T, "times from wwt", b.stTimesFromW2t, kLammPRotorGroup));
  c.push_back(Radio(IDC_LP_RAMP_ROTOR, "ramp rotor speed", b.stRampRotor, kLammPRotorGroup));
  c.push_back(Radio(IDC_LP_SPEED_STEPS, "using speedsteps", b.stSpeedSteps, kLammPRotorGroup));
  c.push_back(Check(IDC_LP_CHECK_ACCELERATION, "check rotor acceleration", b.stCheckRotorAcceleration));
  c.push_back(Check(IDC_LP_FIXED_DT, "fix Lamm Eq. simulation timestep", b.stFixedDt));
  c.push_back(Edit(IDC_LP_MAX_DC, "max dc/c", b.szMaxDc, IsNonNegativeNumber));

  c.push_back(Heading("Backdiffusion"));
  c.push_back(Check(IDC_LP_SHUT_OFF_BACKDIFF, "shut off back-diffusion", b.stShutOffBackDiffusion));
  c.push_back(Edit(IDC_LP_BACKDIFF_LEVEL, "level", b.szBackDiffusionLevel, IsNonNegativeNumber));

  c.push_back(Heading("Account for Finite Resolution in ABS"));
  c.push_back(Check(IDC_LP_TIME_RESOLUTION, "simulate time resolution", b.stSimulateTimeResolution));
  c.push_back(Edit(IDC_LP_SCANNER_SPEED, "scan velocity (cm/min)", b.szScannerSpeed, IsNonNegativeNumber));
  c.push_back(Check(IDC_LP_RADIAL_RESOLUTION, "simulate radial resolution", b.stSimulateRadialResolution));
  c.push_back(Edit(IDC_LP_CONVOLUTION_RANGE, "radial range of convolution (cm)", b.szConvolutionRange,
                   IsNonNegativeNumber));

  c.push_back(Edit(IDC_LP_TOLERANCE, "Tolerance", b.szTolerancePercent, IsNonNegativeNumber));
  c.push_back(
      Check(IDC_LP_EXPERIMENTAL_INITIAL, "Experimental Initial Distribution", b.stExperimentalInitial));
  return d;
}
