#pragma once
// The Lamm numerical options of the program, one row per global: its type, its value at program
// start, its entry in the options file "ravlenlammparams.ini" and the form it has there, and
// whether a change of it in the options dialog leads to the question "save new parameters as
// default?".  The rows are the one list of these options: they declare and define the globals
// (lamm/globals.h), write and read the options file (lamm_options.h) and record the values the
// options command compares (LammOptionRecord below).
//
// Columns: X(global, type, start value, file entry (-1: not in the file), form in the file,
//            Ask or Quiet)
// Forms: Number (the value, through single precision), Flag (1 or 0; set only when read as exactly
// 1), PositiveFlag (1 or 0; set when read as any positive number), WholeNumber (read back as its
// integer part), Log10 (the file holds the decimal logarithm of the value).
//
// Globals of the GUI thread; the worker threads of the species lists see copies in their own
// solver objects.

#include <cstdint>
#include <vector>

enum class LammOptionForm { Number, Flag, PositiveFlag, WholeNumber, Log10 };
enum class LammOptionChange { Ask, Quiet };

// clang-format off
#define LAMM_OPTION_FIELDS(X)                                                                         \
  /* Finite-element algorithm: automatic choice, static grid (Claverie) or moving frame.  With   */   \
  /* "automatic" the moving-frame flag stays set and the solvers choose per species. */               \
  X(bAutoFEAlgorithm,                 std::uint8_t, 1,      9,  Flag,         Ask)                    \
  X(bClaverieAlgorithm,               std::uint8_t, 0,      11, Flag,         Ask)                    \
  X(bMovingHatAlgorithm,              std::uint8_t, 1,      12, Flag,         Ask)                    \
  /* Normalised s (S at 60000 rpm) above which "automatic" takes the moving frame, and the       */   \
  /* threshold that replaces it when the grid is optimised. */                                        \
  X(xAutoAlgorithmThreshold,          float,        5.0f,   0,  Number,       Ask)                    \
  X(xGridOptimizeLevel,               float,        60.0f,  17, Number,       Ask)                    \
  /* The s (S) with which the moving grid travels; automatic: the solvers choose it per species. */   \
  X(bAutoSGrid,                       std::uint8_t, 1,      13, Flag,         Ask)                    \
  X(xAutoSGridValue,                  double,       0.0,    14, Number,       Ask)                    \
  /* Back-diffusion from the bottom may be ignored below this relative level (static grid). */        \
  X(bShutOffBackDiffusion,            std::uint8_t, 1,      1,  PositiveFlag, Ask)                    \
  X(xBackDiffusionThreshold,          double,       1e-4,   2,  Number,       Ask)                    \
  /* Radial grid size: requested ("default FE grid size"), automatic sizing with its "points per */   \
  /* sigma" and limits, and whether the two-zone static grid is allowed. */                           \
  X(nGridSize,                        int,          1000,   4,  WholeNumber,  Ask)                    \
  X(bAutoGridSize,                    std::uint8_t, 1,      3,  Flag,         Ask)                    \
  X(xMaxDcPerC,                       float,        6.0f,   5,  Number,       Ask)                    \
  X(nGridUpperLimit,                  int,          2000,   6,  WholeNumber,  Ask)                    \
  X(nGridLowerLimit,                  int,          75,     7,  WholeNumber,  Ask)                    \
  X(bOptimizeGridSpacing,             std::uint8_t, 1,      18, Flag,         Ask)                    \
  /* Grid truncation where the concentration is negligible (static grid). */                          \
  X(bTruncateGrid,                    std::uint8_t, 1,      20, Flag,         Ask)                    \
  X(xTruncateThreshold,               double,       1e-6,   21, Log10,        Ask)                    \
  /* Rotor acceleration and scan times: times from omega^2 t, or a ramped rotor with the recorded */  \
  /* times (always opposites after the options command; the file keeps the first). */                 \
  X(bTimesFromW2t,                    std::uint8_t, 0,      8,  Flag,         Ask)                    \
  X(bRampOmega,                       std::uint8_t, 1,      -1, Number,       Quiet)                  \
  X(bCheckRotorAcceleration,          std::uint8_t, 1,      26, Flag,         Quiet)                  \
  /* Time-step control: fixed step, "max dc/c", and the step thresholds of the global solvers     */  \
  /* (relative concentration change per step: upper limit, growth limit, target), which follow   */  \
  /* "max dc/c" when it changes. */                                                                   \
  X(bFixedDt,                         std::uint8_t, 0,      10, Flag,         Ask)                    \
  X(xFixedDt,                         double,       1.0,    16, Number,       Ask)                    \
  X(xDtMaxRelIncrease,                double,       1.0,    -1, Number,       Quiet)                  \
  X(xDtMinRelIncrease,                double,       0.1,    -1, Number,       Quiet)                  \
  X(xDtTargetRelIncrease,             double,       0.5,    -1, Number,       Quiet)                  \
  /* Change per second below which long steps count toward the early stop of a global solution. */    \
  X(xLammStopThreshold,               double,       1e-6,   -1, Number,       Quiet)                  \
  /* Further settings the evaluations hand to every solver object (no dialog edits them): the     */  \
  /* fraction of c0 at the meniscus that ends a depletion, the step routines' factors, and the    */  \
  /* total amount computed after each step. */                                                        \
  X(xDepletionFraction,               float,        1e-4f,  -1, Number,       Quiet)                  \
  X(xStepFactorA,                     double,       2.0,    -1, Number,       Quiet)                  \
  X(xStepFactorB,                     double,       1.0,    -1, Number,       Quiet)                  \
  X(bTrackTotalAmount,                int,          0,      -1, Number,       Quiet)                  \
  /* Initial condition: uniform loading, or the first scan as measured (always opposites). */         \
  X(bExperimentalInitialDistribution, std::uint8_t, 0,      19, Flag,         Ask)                    \
  X(bConstantInitialDistribution,     std::uint8_t, 1,      -1, Number,       Quiet)                  \
  /* Finite resolution of the absorbance optics: scan time (cm/min) and radial convolution (cm). */   \
  X(bSimulateTimeResolution,          std::uint8_t, 0,      22, Flag,         Ask)                    \
  X(bSimulateRadialResolution,        std::uint8_t, 0,      23, Flag,         Ask)                    \
  X(xScannerSpeed,                    float,        2.43f,  24, Number,       Ask)                    \
  X(xRadialConvolutionRange,          float,        0.008f, 25, Number,       Ask)                    \
  /* Relative tolerance of the fit engine; edited with the Lamm options and stored in their file. */  \
  X(xFitTolerance,                    float,        0.01f,  15, Number,       Ask)                    \
  /* The grid size that the continuous-model command restores; follows "default FE grid size". */     \
  X(nContiRememberedGrid,             int,          1000,   -1, Number,       Quiet)
// clang-format on

// Every option's value, one field per row (the globals' own names).  A snapshot lets a caller put
// the options back as they were, or start from the start values.
struct LammOptionValues {
#define LAMM_OPTION_VALUE_FIELD(name, type, start, entry, form, change) type name = start;
  LAMM_OPTION_FIELDS(LAMM_OPTION_VALUE_FIELD)
#undef LAMM_OPTION_VALUE_FIELD
};
// The globals' current values, and setting every global from a snapshot.  LammOptionValues{} holds
// the start values.
LammOptionValues CurrentLammOptions();
void SetLammOptions(const LammOptionValues& values);

// The values whose change makes the options command offer to save them as defaults (the rows
// marked Ask, in file order), each as a single-precision number, flags as 1 or 0.
std::vector<float> LammOptionRecord(const LammOptionValues& values);
