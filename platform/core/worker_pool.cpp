#include "platform/core/worker_pool.h"

#include <chrono>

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
constexpr auto kSpinTime = std::chrono::microseconds(200);

}  // namespace

ForkJoinPool::ForkJoinPool(int threads) {
  for (int t = 1; t < threads; ++t) helpers_.emplace_back([this] { HelperLoop(); });
}

ForkJoinPool::~ForkJoinPool() {
  {
    std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void ForkJoinPool::RunItems() {
  for (int item = next_.fetch_add(1, std::memory_order_relaxed); item < count_;
       item = next_.fetch_add(1, std::memory_order_relaxed))
    (*body_)(item);
}

void ForkJoinPool::ForEach(int count, const std::function<void(int)>& body) {
  if (count <= 0) return;
  if (helpers_.empty() || count == 1) {
    for (int item = 0; item < count; ++item) body(item);
    return;
  }
  body_ = &body;
  count_ = count;
  next_.store(0, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  loop_.fetch_add(1);  // publishes body_, count_ and next_ to the helpers
  if (sleepers_.load() > 0) {
    std::lock_guard lock(mutex_);
    wake_.notify_all();
  }
  RunItems();
  const int helpers = static_cast<int>(helpers_.size());
  while (finished_.load(std::memory_order_acquire) < helpers) RAVLEN_SPIN_PAUSE();
  body_ = nullptr;
}

void ForkJoinPool::HelperLoop() {
  std::uint64_t seen = 0;
  for (;;) {
    // Wait for the next loop: spin first, then sleep.
    const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
    int spins = 0;
    while (loop_.load() == seen && !stop_.load()) {
      RAVLEN_SPIN_PAUSE();
      if (++spins % 64 == 0 && std::chrono::steady_clock::now() > spinUntil) {
        std::unique_lock lock(mutex_);
        sleepers_.fetch_add(1);
        wake_.wait(lock, [&] { return loop_.load() != seen || stop_.load(); });
        sleepers_.fetch_sub(1);
      }
    }
    if (stop_.load()) return;
    seen = loop_.load();
    RunItems();
    finished_.fetch_add(1, std::memory_order_release);
  }
}

}  // namespace platform
