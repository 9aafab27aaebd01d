#include "platform/core/start_state.h"

#include <algorithm>

#include "platform/core/computation_state.h"
#include "platform/core/debug_log.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/services.h"
#include "platform/core/sound_cues.h"

namespace platform {

namespace {

struct Owner {
  Layer layer;
  std::function<void(StartState&)> keep;
  std::function<void()> release;
  StartState values;
};

// A function's static, so that registrations from other units' static initializers find it made.
std::vector<Owner>& Owners() {
  static std::vector<Owner> owners;
  return owners;
}

bool recorded = false;

// The platform's own: the preferences, the switches of sound and diagnostics, the stop request
// and busy state, the last data folder; what they hold (logs, the played sounds, polled keys, a
// quit request) is emptied.
void KeepPlatformGlobals(StartState& s) {
  s.keep(bUpdateBitmapDuringFit, bUpdateResidualPlotDuringFit, bUpdateDataPlotDuringFit,
         bUpdateDistributionPlotDuringFit, bScanColorFromTime, bInfoWizardMessages, bRegMaxEnt, bRegTikhonov,
         bRegShowBoth, bMultiThreading, nThreads, bMaxEntSuppressBaseline, xMaxUpdateInterval, bAlwaysLoadG2,
         bCheckElapsedTime, xTimeDilationThreshold, szLastDataFolder, bSoundOn, bDiagnosticsOutput,
         bExportMatrices, bStopRequest, bComputing, bKeyInterrupt);
}

void ReleasePlatformState() {
  ResetDebugLog();
  ResetSoundCues();
  ClearPolledKeys();
  ResetQuitRequest();
}

[[maybe_unused]] const bool kPlatformKept =
    AddStartState(Layer::Platform, &KeepPlatformGlobals, &ReleasePlatformState);

}  // namespace

bool AddStartState(Layer layer, std::function<void(StartState&)> keep, std::function<void()> release) {
  Owners().push_back({layer, std::move(keep), std::move(release), {}});
  return true;
}

void RecordStartState() {
  auto& owners = Owners();
  std::stable_sort(owners.begin(), owners.end(),
                   [](const Owner& a, const Owner& b) { return a.layer > b.layer; });
  for (Owner& owner : owners) {
    owner.values = StartState();
    owner.keep(owner.values);
  }
  recorded = true;
}

void RestoreStartState() {
  if (!recorded) return;
  for (const Owner& owner : Owners())
    if (owner.release) owner.release();
  for (const Owner& owner : Owners()) owner.values.restore();
}

std::size_t KeptGlobalCount() {
  std::size_t n = 0;
  for (const Owner& owner : Owners()) n += owner.values.size();
  return n;
}

}  // namespace platform
