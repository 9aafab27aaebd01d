#include "platform/core/worker_thread.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/worker_pool.h"

namespace platform {

namespace {

// How long a thread whose body has ended spins for the next one before it sleeps.
constexpr auto kSpinBeforeSleep = std::chrono::milliseconds(2);

// The system threads between bodies.  Each waits on its own slot; Run hands a body to the most
// recently parked one, or starts a new thread when none waits.  At most kMaxIdle wait: a thread
// whose body ends when that many already wait ends too.
class ThreadReservoir {
 public:
  void Run(std::function<void()> body) {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        Slot* slot = idle_.back();
        idle_.pop_back();
        slot->body = std::move(body);
        slot->handed.store(true, std::memory_order_release);
        slot->wake.notify_one();
        return;
      }
    }
    std::thread([this, body = std::move(body)]() mutable { Serve(std::move(body)); }).detach();
    ++started_;
  }

  int Started() const { return started_.load(); }
  int Spinning() const { return spinning_.load(std::memory_order_relaxed); }

  int Idle() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(idle_.size());
  }

 private:
  static constexpr std::size_t kMaxIdle = 64;
  struct Slot {
    std::condition_variable wake;
    std::function<void()> body;       // set under the mutex
    std::atomic<bool> handed{false};  // a body is in `body`: read without the mutex while spinning
  };

  void Serve(std::function<void()> body) {
    Slot slot;
    for (;;) {
      body();
      body = nullptr;
      {
        std::lock_guard lock(mutex_);
        if (idle_.size() >= kMaxIdle) return;
        idle_.push_back(&slot);
      }
      // The stages of one computation follow each other closely (a kernel stage, the assembly,
      // the regularization's helpers, the fitted curves), and waking a sleeping thread can cost a
      // tenth of a millisecond or more: spin a short while for the next body before sleeping.
      const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
      spinning_.fetch_add(1, std::memory_order_relaxed);
      int spins = 0;
      while (!slot.handed.load(std::memory_order_acquire)) {
        if ((spins & 63) == 0 && std::chrono::steady_clock::now() >= until) break;
        Relax(spins);
      }
      spinning_.fetch_sub(1, std::memory_order_relaxed);
      std::unique_lock lock(mutex_);
      slot.wake.wait(lock, [&slot] { return slot.handed.load(std::memory_order_relaxed); });
      body = std::move(slot.body);
      slot.body = nullptr;
      slot.handed.store(false, std::memory_order_relaxed);
    }
  }

  std::mutex mutex_;
  std::vector<Slot*> idle_;
  std::atomic<int> started_{0};
  std::atomic<int> spinning_{0};
};

// Never destroyed: parked threads wait on it until the process ends.
ThreadReservoir& Reservoir() {
  static ThreadReservoir* reservoir = new ThreadReservoir;
  return *reservoir;
}

}  // namespace

WorkerThread::~WorkerThread() { Join(); }

void WorkerThread::Start(std::function<void()> body) {
  Join();
  auto completion = std::make_shared<Completion>();
  completion_ = completion;
  Reservoir().Run([completion, body = std::move(body)]() mutable {
    body();
    body = nullptr;  // what the body holds goes before the launcher learns that it has ended
    {
      std::lock_guard lock(completion->mutex);
      completion->finished = true;
    }
    completion->done.notify_all();
  });
}

bool WorkerThread::WaitFor(int milliseconds) {
  if (!completion_) return true;
  std::unique_lock lock(completion_->mutex);
  return completion_->done.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [this] { return completion_->finished.load(); });
}

void WorkerThread::Join() {
  if (!completion_) return;
  std::unique_lock lock(completion_->mutex);
  completion_->done.wait(lock, [this] { return completion_->finished.load(); });
}

void JoinWhilePolling(WorkerThread& worker, const std::function<void()>& poll, int sliceMs) {
  while (!worker.WaitFor(sliceMs))
    if (poll) poll();
  worker.Join();
}

int IdleWorkerSystemThreads() { return Reservoir().Idle(); }
int WorkerSystemThreadsStarted() { return Reservoir().Started(); }
int SpinningWorkerSystemThreads() { return Reservoir().Spinning(); }

}  // namespace platform
