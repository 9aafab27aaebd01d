#pragma once
// Worker threads that the GUI thread waits for while the window stays responsive.
//
// A launcher starts its workers, then joins them one by one with JoinWhilePolling: between short
// waits the calling thread runs the caller's poll (which processes events, so the window repaints
// and a key becomes a stop request).  After the joins the launcher drains the hand-offs its
// workers posted (platform::DrainPosted) before it frees what they refer to.
//
// The body runs on a system thread of its own for as long as it runs.  Launchers start their
// workers anew for every stage of a computation (every kernel stage and every assembly of a fit's
// evaluations), and starting a system thread can cost more than a short stage's work, so a system
// thread whose body has ended waits for the next worker's body instead of ending: spinning for a
// short while (waking a sleeping thread can cost a tenth of a millisecond), then asleep.
//
// Thread: Start, WaitFor, Join and JoinWhilePolling on the launching (GUI) thread; the body runs
// on another thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();  // waits for a body that is still running
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void Start(std::function<void()> body);
  // Waits up to the given time for the body to end; true when it has ended (or none was started).
  bool WaitFor(int milliseconds);
  void Join();
  bool Finished() const { return completion_ && completion_->finished.load(); }

 private:
  // Shared with the system thread that runs the body, so that the worker object may go as soon as
  // the body has ended.
  struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<bool> finished{false};
  };
  std::shared_ptr<Completion> completion_;
};

// Waits for the worker to end, calling poll after every wait of sliceMs milliseconds, then joins
// it.  poll is the caller's: usually a key test that also processes the window's events.
void JoinWhilePolling(WorkerThread& worker, const std::function<void()>& poll, int sliceMs = 5);

// System threads waiting for a worker's body, and those started so far (tests).
int IdleWorkerSystemThreads();
int WorkerSystemThreadsStarted();
// The waiting system threads that still spin for their next body (they sleep after a short while):
// they count as runnable to the system, but give their processor up to any body.
int SpinningWorkerSystemThreads();

}  // namespace platform
