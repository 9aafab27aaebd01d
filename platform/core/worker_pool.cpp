#include "platform/core/worker_pool.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#if defined(__linux__)
#include <sched.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RAVLEN_SPIN_PAUSE() _mm_pause()
#else
#define RAVLEN_SPIN_PAUSE() std::this_thread::yield()
#endif

namespace platform {

namespace {

// How long a helper waits for the next loop by spinning before it sleeps: longer than the serial
// stretch between two loops of a factorization, far shorter than anything a user would notice.
constexpr auto kSpinTime = std::chrono::microseconds(300);

// A waiting thread gives its processor up to others now and then, so that one that waits for a
// thread that is not running does not hold the very processor that thread needs.
constexpr int kPausesPerYield = 1024;

// The state word: the loop's number (high half), its item count and the next unclaimed item.  One
// word, so that a thread always reads a loop's count together with its number.
std::uint32_t LoopOf(std::uint64_t state) { return static_cast<std::uint32_t>(state >> 32); }
int CountOf(std::uint64_t state) { return static_cast<int>((state >> 16) & 0xFFFFu); }
int NextOf(std::uint64_t state) { return static_cast<int>(state & 0xFFFFu); }
std::uint64_t StateOf(std::uint32_t loop, int count) {
  return static_cast<std::uint64_t>(loop) << 32 | static_cast<std::uint64_t>(count) << 16;
}

}  // namespace

void Relax(int& spins) {
  if (++spins % kPausesPerYield == 0)
    std::this_thread::yield();
  else
    RAVLEN_SPIN_PAUSE();
}

int UsableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

int RunnableFromLoadAverage(std::string_view text) {
  // Three load averages, then "runnable/total" and the last process id.
  std::size_t at = 0;
  for (int field = 0; field < 3; ++field) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return -1;
    at = text.find_first_of(" \t", at);
    if (at == std::string_view::npos) return -1;
  }
  at = text.find_first_not_of(" \t", at);
  if (at == std::string_view::npos || text[at] < '0' || text[at] > '9') return -1;
  int runnable = -1;
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data() + at, end, runnable);
  if (error != std::errc() || next == end || *next != '/') return -1;
  return runnable;
}

int FreeProcessors() {
  const int usable = UsableProcessors();
#if defined(__linux__)
  char buffer[128];
  std::size_t length = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    length = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
  }
  // Our own threads that spin for their next body give it up to whatever work comes.
  const int runnable = RunnableFromLoadAverage(std::string_view(buffer, length));
  if (runnable >= 1)
    return std::clamp(usable - std::max(0, runnable - 1 - SpinningWorkerSystemThreads()), 1, usable);
#endif
  return usable;
}

ForkJoinPool::ForkJoinPool(int threads) {
  const int usable = std::min(threads, UsableProcessors());
  for (int t = 1; t < usable; ++t) {
    helpers_.push_back(std::make_unique<WorkerThread>());
    helpers_.back()->Start([this] { HelperLoop(); });
  }
}

ForkJoinPool::~ForkJoinPool() {
  {
    std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  wake_.notify_all();
  for (auto& helper : helpers_) helper->Join();
}

void ForkJoinPool::RunItems(std::uint32_t loop) {
  for (;;) {
    std::uint64_t state = state_.load(std::memory_order_acquire);
    if (LoopOf(state) != loop || NextOf(state) >= CountOf(state)) return;
    // The body is read before the claim; the claim succeeds only while the loop is still this one
    // (and cannot end before the claimed item is done), so it is this loop's body.
    const std::function<void(int)>* body = body_.load(std::memory_order_relaxed);
    if (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
      continue;
    (*body)(NextOf(state));
    done_.fetch_add(1, std::memory_order_release);
  }
}

void ForkJoinPool::Run(int count, const std::function<void(int)>& body) {
  const std::uint32_t loop = LoopOf(state_.load()) + 1;
  body_.store(&body, std::memory_order_relaxed);
  done_.store(0, std::memory_order_relaxed);
  state_.store(StateOf(loop, count));  // publishes the loop to the helpers
  if (sleepers_.load() > 0) {
    std::lock_guard lock(mutex_);
    wake_.notify_all();
  }
  RunItems(loop);
  for (int spins = 0; done_.load(std::memory_order_acquire) < count;) Relax(spins);
}

void ForkJoinPool::ForEach(int count, const std::function<void(int)>& body) {
  if (count <= 0) return;
  if (helpers_.empty() || count == 1) {
    for (int item = 0; item < count; ++item) body(item);
    return;
  }
  // The state word holds up to kMaxLoopItems items; more go in several loops.
  if (count <= kMaxLoopItems) {
    Run(count, body);
    return;
  }
  for (int from = 0; from < count; from += kMaxLoopItems)
    Run(std::min(kMaxLoopItems, count - from), [&](int item) { body(from + item); });
}

void ForkJoinPool::HelperLoop() {
  std::uint32_t seen = 0;
  for (;;) {
    // Wait for the next loop: spin first, then sleep.
    const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
    int spins = 0;
    while (LoopOf(state_.load(std::memory_order_acquire)) == seen && !stop_.load()) {
      Relax(spins);
      if (spins % 64 == 0 && std::chrono::steady_clock::now() > spinUntil) {
        std::unique_lock lock(mutex_);
        sleepers_.fetch_add(1);
        wake_.wait(lock, [&] { return LoopOf(state_.load()) != seen || stop_.load(); });
        sleepers_.fetch_sub(1);
      }
    }
    if (stop_.load()) return;
    seen = LoopOf(state_.load(std::memory_order_acquire));
    RunItems(seen);
  }
}

}  // namespace platform
