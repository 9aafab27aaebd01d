#include "platform/core/worker_thread.h"

#include <chrono>

namespace platform {

WorkerThread::~WorkerThread() { Join(); }

void WorkerThread::Start(std::function<void()> body) {
  Join();
  finished_ = false;
  thread_ = std::thread([this, body = std::move(body)] {
    body();
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
  });
}

bool WorkerThread::WaitFor(int milliseconds) {
  std::unique_lock lock(mutex_);
  return done_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return finished_.load(); });
}

void WorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void JoinWhilePolling(WorkerThread& worker, const std::function<void()>& poll, int sliceMs) {
  while (!worker.WaitFor(sliceMs))
    if (poll) poll();
  worker.Join();
}

}  // namespace platform
