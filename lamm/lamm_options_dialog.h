#pragma once
// The dialog "Numerical Control of Lamm Equation Solution" (LammPBox), with its control ids and its
// transfer buffer.  The command that runs it ("Lamm Equation Parameters", command 611) belongs to
// the window layer (app/commands/lamm_equation_parameters.h).
//
// The dialog edits the transfer buffer LammPTransferBuffer, which the main window keeps (cleared by
// InitLammPTransfer when the window is built), so that the dialog opens with the texts of its last
// use.
//
// GUI thread only.

#include <cstdint>
#include <string>

#include "platform/core/dialog_host.h"
#include "platform/core/param_dialog.h"

// Control ids of the dialog (resource 631).
enum LammPControlId : int {
  IDC_LP_AUTO_THRESHOLD = 612,        // edit "normalized s for automatic change"
  IDC_LP_SHUT_OFF_BACKDIFF = 613,     // check "shut off back-diffusion"
  IDC_LP_BACKDIFF_LEVEL = 614,        // edit "level"
  IDC_LP_AUTO_GRID_SIZE = 615,        // check "automatic dynamic grid size"
  IDC_LP_GRID_SIZE = 616,             // edit "default FE grid size"
  IDC_LP_POINTS_PER_SIGMA = 617,      // edit "points per sigma"
  IDC_LP_GRID_LOWER = 618,            // edit "lower limit"
  IDC_LP_GRID_UPPER = 619,            // edit "upper limit "
  IDC_LP_TIMES_FROM_W2T = 620,        // radio "times from wwt"
  IDC_LP_RAMP_ROTOR = 621,            // radio "ramp rotor speed"
  IDC_LP_AUTO_ALGORITHM = 622,        // radio "automatic finite element algorithm"
  IDC_LP_FIXED_DT = 623,              // check "fix Lamm Eq. simulation timestep"
  IDC_LP_CLAVERIE = 624,              // radio "Claverie algorithm"
  IDC_LP_MOVING_HAT = 625,            // radio "moving hat algorithm"
  IDC_LP_AUTO_SGRID = 626,            // check "automatic s_grid"
  IDC_LP_SGRID_VALUE = 627,           // edit beside 626
  IDC_LP_TOLERANCE = 628,             // edit "Tolerance" (percent)
  IDC_LP_MAX_DC = 629,                // edit "max dc/c"
  IDC_LP_EXPERIMENTAL_INITIAL = 630,  // check "Experimental Initial Distribution"
  IDC_LP_OPTIMIZE_LEVEL = 639,        // edit "when optimized"
  IDC_LP_OPTIMIZE_SPACING = 640,      // check "optimize time-invariant grid spacing"
  IDC_LP_TRUNCATE = 641,              // check "dynamically truncate grid"
  IDC_LP_TRUNCATE_LOG10 = 643,        // edit beside 641: log10 of the truncation level
  IDC_LP_TIME_RESOLUTION = 832,       // check "simulate time resolution"
  IDC_LP_RADIAL_RESOLUTION = 833,     // check "simulate radial resolution"
  IDC_LP_CONVOLUTION_RANGE = 834,     // edit "radial range of convolution (cm)"
  IDC_LP_SCANNER_SPEED = 835,         // edit "scan velocity (cm/min)"
  IDC_LP_CHECK_ACCELERATION = 924,    // check "check rotor acceleration"
  IDC_LP_SPEED_STEPS = 944,           // radio "using speedsteps"
};

// An edit field holds 14 characters and the terminator; a check box or radio button a state
// (1 set, 0 clear).  Fields in the order of the dialog's controls.
constexpr int kLammPEditSize = 15;
struct LammPTransferBuffer {
  char szAutoThreshold[kLammPEditSize];       // 612
  std::uint32_t stShutOffBackDiffusion;       // 613
  char szBackDiffusionLevel[kLammPEditSize];  // 614
  std::uint32_t stAutoGridSize;               // 615
  char szGridSize[kLammPEditSize];            // 616
  char szPointsPerSigma[kLammPEditSize];      // 617
  char szGridUpperLimit[kLammPEditSize];      // 619
  char szGridLowerLimit[kLammPEditSize];      // 618
  std::uint32_t stTimesFromW2t;               // 620
  std::uint32_t stRampRotor;                  // 621
  std::uint32_t stCheckRotorAcceleration;     // 924
  std::uint32_t stSpeedSteps;                 // 944
  std::uint32_t stAutoAlgorithm;              // 622
  std::uint32_t stFixedDt;                    // 623
  std::uint32_t stClaverie;                   // 624
  std::uint32_t stMovingHat;                  // 625
  std::uint32_t stAutoSGrid;                  // 626
  char szSGridValue[kLammPEditSize];          // 627
  char szTolerancePercent[kLammPEditSize];    // 628
  char szMaxDc[kLammPEditSize];               // 629
  std::uint32_t stExperimentalInitial;        // 630
  char szOptimizeLevel[kLammPEditSize];       // 639
  std::uint32_t stOptimizeGridSpacing;        // 640
  std::uint32_t stTruncateGrid;               // 641
  char szTruncateLog10[kLammPEditSize];       // 643
  std::uint32_t stSimulateTimeResolution;     // 832
  std::uint32_t stSimulateRadialResolution;   // 833
  char szConvolutionRange[kLammPEditSize];    // 834
  char szScannerSpeed[kLammPEditSize];        // 835
};

// Empty texts and clear states (the main window's constructor).
void InitLammPTransfer(LammPTransferBuffer& buffer);

// Fills the buffer from the option globals, in the formats the dialog shows them.
void FillLammPTransfer(LammPTransferBuffer& buffer);

// The buffer's fields by control id, with the number test of each edit (the dialog's layout is
// resource 631, resources/dialogs.h).
const platform::BindingTable<LammPTransferBuffer>& LammPBindings();

// Builds the dialog from its layout and bindings over buffer: the host writes the values into the
// buffer only when the dialog is closed with OK; then every tested edit must pass, or an
// information beep and the box "Invalid Entry" (caption "Input Error") keep the dialog open.
platform::ParamDialog LammPBox(LammPTransferBuffer& buffer);
