/*
 * Packs a noise model and thread count into one request for the shared assembly; the named
 * builders fix the model, and the last one takes both from the current settings.
 */
#include "distrib/mc_rhs.h"

#include <algorithm>

#include "distrib/neq_assembly.h"
#include "platform/core/preference_files.h"

bool BuildMCRhsFor(NoiseModel model, float* const* y, int threads) {
  // Rejected before the assembly runs, so the block keeps its previous right-hand side.
  if (model == NoiseModel::TIRIFixedFirst || model == NoiseModel::BaselineScanRange) return false;
  NeqAssemblyRequest request;
  request.model = model;
  request.threads = threads;
  return AssembleRightHandSide(request, y);
}

bool BuildMCRhs(float* const* y, int threads) { return BuildMCRhsFor(NoiseModel::None, y, threads); }
bool BuildMCRhsBaseline(float* const* y, int threads) {
  return BuildMCRhsFor(NoiseModel::Baseline, y, threads);
}
bool BuildMCRhsTI(float* const* y, int threads) { return BuildMCRhsFor(NoiseModel::TI, y, threads); }
bool BuildMCRhsRI(float* const* y, int threads) { return BuildMCRhsFor(NoiseModel::RI, y, threads); }
bool BuildMCRhsTIRI(float* const* y, int threads) { return BuildMCRhsFor(NoiseModel::TIRI, y, threads); }

bool BuildMCRhsSelected(float* const* y) {
  // With threading on, an nThreads of 0 or below becomes 1, so no negative count reaches the
  // request.
  return BuildMCRhsFor(SelectedNoiseModel(), y, bMultiThreading ? std::max(1, nThreads) : 0);
}
