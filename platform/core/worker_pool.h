#pragma once
// A small pool of helper threads for fork-join loops inside one computation.
//
// A numerical routine that runs many short parallel loops in a row (one per factorization block,
// say) cannot afford to start threads for each of them: a ForkJoinPool starts its helpers once and
// keeps them for its own lifetime, which should be the length of that one computation.  Between
// loops the helpers spin briefly and then sleep, so a pool that outlives its work costs nothing.
//
// ForEach(count, body) calls body(item) once for every item in [0, count): the calling thread takes
// part, the helpers take the items that are left in increasing order, and ForEach returns only
// after every item has finished (the join).  Which thread runs which item varies from call to
// call, so a body that must give the same bits for every thread count writes only its own item's
// outputs and computes each of them the same way whoever runs it.  body must not throw and must
// not call ForEach of the same pool.  Items are claimed in increasing order and a thread runs the
// item it claimed to the end before it claims another, so an item may wait for items before it
// (a dataflow loop): they are running or done, whatever the number of threads.
//
// Thread: construct, call ForEach and destroy on one thread (the owner); body runs on the owner
// and on the helpers.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/worker_thread.h"

namespace platform {

// The processors this process may run on (its affinity), at least 1.
int UsableProcessors();

// The usable processors that other work leaves to the caller right now, its own included: the
// usable ones less the threads of the system that are ready to run besides the caller (Linux: the
// runnable count of /proc/loadavg, which counts the caller too), at least 1; UsableProcessors()
// where the system does not say.  A snapshot, for work so fine-grained that a helper which loses
// its processor holds up all the others.
int FreeProcessors();
// The runnable count of a /proc/loadavg text ("0.52 0.58 0.59 3/512 12345" gives 3); -1 without
// one.
int RunnableFromLoadAverage(std::string_view text);

// One round of a thread that spins while it waits for another: a processor pause, and a yield every
// 1024th call, so that a waiter never holds the processor the awaited thread needs.  spins counts
// the calls of one wait (start it at 0).
void Relax(int& spins);

class ForkJoinPool {
 public:
  // threads: the threads that share each loop, the owner included, at most UsableProcessors()
  // (more would only wait for each other); values below 1 count as 1: no helpers, every loop runs
  // on the owner alone.
  explicit ForkJoinPool(int threads);
  ~ForkJoinPool();  // wakes and joins the helpers
  ForkJoinPool(const ForkJoinPool&) = delete;
  ForkJoinPool& operator=(const ForkJoinPool&) = delete;

  int Threads() const { return static_cast<int>(helpers_.size()) + 1; }
  void ForEach(int count, const std::function<void(int)>& body);

 private:
  static constexpr int kMaxLoopItems = 0xFFFF;
  // One loop of at most kMaxLoopItems items.
  void Run(int count, const std::function<void(int)>& body);
  void HelperLoop();
  // Claims and runs items of the loop numbered loop, in order, until none is left.
  void RunItems(std::uint32_t loop);

  std::vector<std::unique_ptr<WorkerThread>> helpers_;  // bodies on reused system threads
  // The loop's body, and one word that holds the loop's number, its item count and the next
  // unclaimed item: a helper claims an item only of the loop it read the body of, and the owner
  // waits for the items to be done, not for every helper to look in, so a helper that is not
  // running when a loop starts never holds it up.  Each word that several threads write has a
  // cache line of its own.
  std::atomic<const std::function<void(int)>*> body_{nullptr};
  alignas(64) std::atomic<std::uint64_t> state_{0};
  alignas(64) std::atomic<int> done_{0};
  alignas(64) std::atomic<int> sleepers_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace platform
