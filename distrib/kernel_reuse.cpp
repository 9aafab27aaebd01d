#include "distrib/kernel_reuse.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "scandata/globals.h"

namespace {

// Every input of a kernel stage that can change within a search, as bits.
using Key = std::vector<std::uint32_t>;

template <class T>
void Append(Key& key, T value) {
  static_assert(sizeof(T) % sizeof(std::uint32_t) == 0);
  std::uint32_t words[sizeof(T) / sizeof(std::uint32_t)];
  std::memcpy(words, &value, sizeof(T));
  key.insert(key.end(), std::begin(words), std::end(words));
}

struct Reuse {
  bool active = false;
  int n = 0;
  unsigned long generation = 0;
  Key point;                   // the noted point of the running evaluation (empty: none)
  Key stage;                   // the key of this evaluation's kernel stage (empty: none yet)
  Key present;                 // the kernels in the present block (empty: not known)
  Key kept;                    // the kept kernels (empty: none)
  bool keptInPresent = false;  // kept kernels in the present block, else in the slot
  KernelMatrixSlot slot;
  float best = std::numeric_limits<float>::infinity();
  int reuses = 0;

  void Forget() {
    present.clear();
    kept.clear();
    keptInPresent = false;
    FreeKernelMatrixSlot(&slot);
  }
};

Reuse state;

// Keeping doubles the kernel memory for the length of a fit: up to this size of block only.
std::size_t keepLimit = std::size_t{256} << 20;

bool KeepingFits() {
  const std::size_t bytes = static_cast<std::size_t>(nKernelBlockRows) *
                            static_cast<std::size_t>(nKernelBlockScans) *
                            (static_cast<std::size_t>(nKernelBlockRadii) + 1) * sizeof(float);
  return bytes <= keepLimit;
}

}  // namespace

std::size_t SetKernelReuseByteLimit(std::size_t bytes) {
  const std::size_t previous = keepLimit;
  keepLimit = bytes;
  return previous;
}

void BeginKernelReuse(int n) {
  state.Forget();
  state.active = n > 0;
  state.n = n;
  state.generation = KernelMatrixGeneration();
  state.point.clear();
  state.stage.clear();
  state.best = std::numeric_limits<float>::infinity();
  state.reuses = 0;
}

void EndKernelReuse() {
  state.Forget();
  state.active = false;
  state.point.clear();
  state.stage.clear();
}

void NoteKernelReusePoint(const float* point) {
  state.point.clear();
  state.stage.clear();
  if (!state.active || !point) return;
  for (int i = 1; i <= state.n; ++i) Append(state.point, point[i]);
}

bool ReuseKernels(int N, const double* s, const double* D, const double* vbar) {
  state.stage.clear();
  if (!state.active) return false;
  // A block made anew (a grid set up again, a stop) holds none of the kernels known so far.
  if (KernelMatrixGeneration() != state.generation) {
    state.Forget();
    state.generation = KernelMatrixGeneration();
  }
  // The noted point serves one kernel stage: any other stage of the search solves.
  if (!state.point.empty() && ppMCDKernel && s && D && vbar) {
    Key key = state.point;
    Append(key, N);
    Append(key, nScans);
    Append(key, nGridPoints);
    for (float x : {Meniscus, Bottom, FitLeftLim, FitRightLim}) Append(key, x);
    for (int i = 1; i <= N; ++i) {
      Append(key, s[i]);
      Append(key, D[i]);
      Append(key, vbar[i]);
    }
    state.stage = key;
    if (!state.present.empty() && state.present == key) {
      ++state.reuses;
      state.point.clear();
      return true;
    }
    if (!state.kept.empty() && !state.keptInPresent && state.kept == key &&
        ExchangeKernelMatrix(&state.slot)) {
      // The kept kernels come back; the latest ones, now in the slot, may be overwritten.
      state.keptInPresent = true;
      state.present = key;
      ++state.reuses;
      state.point.clear();
      return true;
    }
  }
  state.point.clear();
  // The list solver writes the present block next: kept kernels there move to the slot first.
  if (!state.kept.empty() && state.keptInPresent) {
    if (ExchangeKernelMatrix(&state.slot))
      state.keptInPresent = false;
    else
      state.kept.clear();
  }
  state.present.clear();
  return false;
}

void NoteKernelsSolved(bool complete) {
  if (!state.active) return;
  state.present = complete ? state.stage : Key{};
}

void NoteKernelReuseValue(float value) {
  if (!state.active || state.stage.empty() || state.present != state.stage) return;
  if (!(value < state.best) || !KeepingFits()) return;
  state.best = value;
  state.kept = state.present;
  state.keptInPresent = true;
}

int KernelReuseCount() { return state.reuses; }
