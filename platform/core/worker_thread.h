#pragma once
// Worker threads that the GUI thread waits for while the window stays responsive.
//
// A launcher starts its workers, then joins them one by one with JoinWhilePolling: between short
// waits the calling thread runs the caller's poll (which processes events, so the window repaints
// and a key becomes a stop request).  After the joins the launcher drains the hand-offs its
// workers posted (platform::DrainPosted) before it frees what they refer to.
//
// Thread: Start, WaitFor, Join and JoinWhilePolling on the launching (GUI) thread; the body runs
// on the new thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();  // joins a thread that is still running
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void Start(std::function<void()> body);
  // Waits up to the given time for the body to end; true when it has ended.
  bool WaitFor(int milliseconds);
  void Join();
  bool Finished() const { return finished_.load(); }

 private:
  std::thread thread_;
  std::atomic<bool> finished_{false};
  std::mutex mutex_;
  std::condition_variable done_;
};

// Waits for the worker to end, calling poll after every wait of sliceMs milliseconds, then joins
// it.  poll is the caller's: usually a key test that also processes the window's events.
void JoinWhilePolling(WorkerThread& worker, const std::function<void()>& poll, int sliceMs = 5);

}  // namespace platform
