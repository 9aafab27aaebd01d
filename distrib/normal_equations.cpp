/*
 * Chooses the noise model for which the normal equations of a distribution are assembled and hands
 * the work to AssembleNormalEquations. The named builders, the threaded builder and the
 * option-driven selection all end in Build, and differ in the model and the number of workers.
 * BuildSelectedNormalEquations settles the time course and the fixed buffer signal before it looks
 * at the plain noise options. Its result must be checked, since false means that no system was
 * assembled.
 */
#include "distrib/normal_equations.h"

#include <cstdio>

#include "distrib/globals.h"
#include "distrib/neq_assembly.h"
#include "distrib/neq_export.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/debug_log.h"
#include "platform/core/dialog_host.h"
#include "platform/core/preference_files.h"
#include "platform/core/status_text.h"

namespace {

// The pointer stays installed until it is replaced, so whoever sets it must put null back once the
// line may no longer be drawn.
NeqProgressLine progressLine = nullptr;

void Build(NoiseModel model, int threads) {
  NeqAssemblyRequest request;
  request.model = model;
  request.threads = threads;
  AssembleNormalEquations(request);
}

}  // namespace

void SetNeqProgressLine(NeqProgressLine line) { progressLine = line; }

void ShowNeqProgress(double fraction) {
  if (FitRun().bFitInProgress) return;
  if (progressLine) {
    progressLine(fraction);
    return;
  }
  char text[120];
  std::snprintf(text, sizeof text,
                "calculating normal equations (%2.0f percent done - hit any key to interrupt...)",
                100 * fraction);
  platform::ShowStatusText(10, 50, text);
}

// The single-thread builders work on the GUI thread itself (0 workers).
void BuildNormalEquations() { Build(NoiseModel::None, 0); }
void BuildNormalEquationsBaseline() { Build(NoiseModel::Baseline, 0); }
void BuildNormalEquationsTI() { Build(NoiseModel::TI, 0); }
void BuildNormalEquationsRI() { Build(NoiseModel::RI, 0); }
void BuildNormalEquationsTIRI() { Build(NoiseModel::TIRI, 0); }
void BuildNormalEquationsBaselineScanRange() { Build(NoiseModel::BaselineScanRange, 0); }

void BuildNormalEquationsTIRIFixedConc(double v) {
  // Build gets the fixed first component only as a model, not the value v. The flag and the value
  // are written once the assembly has returned, also when a stop request cut it short.
  Build(NoiseModel::TIRIFixedFirst, 0);
  bMCDFirstFixed = 1;
  xMCDFirstFixedValue = v;
}

NeqSettings NeqSettingsFromGlobals() {
  NeqSettings settings;
  settings.timeInvariantNoise = blocalFitTimeIndepNoise != 0;
  settings.radialInvariantNoise = blocalFitRINoise != 0;
  settings.baseline = blocalAutoVaryBaseline != 0;
  // 0 is kept for the calling thread, so with multithreading on an nThreads of 0 still gives one
  // worker.
  settings.threads = bMultiThreading ? (nThreads < 1 ? 1 : nThreads) : 0;
  return settings;
}

NoiseModel SelectedNoiseModel() { return SelectedNoiseModel(NeqSettingsFromGlobals()); }

NoiseModel SelectedNoiseModel(const NeqSettings& settings) {
  // The combined case must be tested first, or TI would win alone. The baseline option counts only
  // when neither noise is selected.
  if (settings.timeInvariantNoise && settings.radialInvariantNoise) return NoiseModel::TIRI;
  if (settings.timeInvariantNoise) return NoiseModel::TI;
  if (settings.radialInvariantNoise) return NoiseModel::RI;
  if (settings.baseline) return NoiseModel::Baseline;
  return NoiseModel::None;
}

void BuildNormalEquationsMT() {
  WriteDebugLog("\n\tnormal equations prep");
  Build(SelectedNoiseModel(), nThreads < 1 ? 1 : nThreads);
  WriteDebugLog(", finished");
}

bool BuildSelectedNormalEquations() { return BuildSelectedNormalEquations(NeqSettingsFromGlobals()); }

bool BuildSelectedNormalEquations(const NeqSettings& settings) {
  if (bDLSIRhTimeCourse) {
    BuildNormalEquationsBaselineScanRange();
    return true;
  }
  bool built = true;
  if (bBufferSedCorrection && !bFitBufferSignal) {
    if (settings.timeInvariantNoise && settings.radialInvariantNoise) {
      BuildNormalEquationsTIRIFixedConc(xBufSignal);
    } else {
      platform::MessageBox("ERROR",
                           "buffer mismatch with fixed concentration not implemented in c(s) for this noise "
                           "model\n(need RI+TI noise)",
                           platform::Icon::None, platform::Buttons::OK, true);
      built = false;
    }
  } else {
    // Clears what an earlier build with a fixed signal left behind, as this system has grid point
    // 1 among its unknowns.
    bMCDFirstFixed = 0;
    xMCDFirstFixedValue = 0;
    if (settings.threads > 0) {
      WriteDebugLog("\n\tnormal equations prep");
      Build(SelectedNoiseModel(settings), settings.threads);
      WriteDebugLog(", finished");
    } else {
      switch (SelectedNoiseModel(settings)) {
        case NoiseModel::TIRI:
          BuildNormalEquationsTIRI();
          break;
        case NoiseModel::TI:
          BuildNormalEquationsTI();
          break;
        case NoiseModel::RI:
          BuildNormalEquationsRI();
          break;
        case NoiseModel::Baseline:
          BuildNormalEquationsBaseline();
          break;
        // Only None can arrive here, because the selection yields no other model than the four
        // above.
        default:
          BuildNormalEquations();
          break;
      }
    }
  }
  if (bExportMatrices) ExportNormalEquations();
  return built;
}
