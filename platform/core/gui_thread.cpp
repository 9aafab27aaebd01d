/*
 * Keeps one mutex-guarded queue that PostToGui fills and DrainPosted empties, beside the GUI
 * thread's identity and the dispatcher that wakes its loop. The first post after a drain sends one
 * wake; later posts ride on it.
 */
#include "platform/core/gui_thread.h"

#include <deque>
#include <mutex>
#include <thread>

namespace platform {
namespace {

std::mutex gMutex;
std::thread::id gGuiThread;
bool gGuiThreadSet = false;
std::deque<Task> gQueue;
Dispatcher gDispatcher;
bool gWakePending = false;  // a drain is on its way through the dispatcher

}  // namespace

void MarkGuiThread() {
  std::lock_guard lock(gMutex);
  gGuiThread = std::this_thread::get_id();
  gGuiThreadSet = true;
}

bool IsGuiThread() {
  std::lock_guard lock(gMutex);
  if (!gGuiThreadSet) {
    gGuiThread = std::this_thread::get_id();
    gGuiThreadSet = true;
  }
  return gGuiThread == std::this_thread::get_id();
}

void SetGuiDispatcher(Dispatcher dispatcher) {
  std::lock_guard lock(gMutex);
  gDispatcher = std::move(dispatcher);
  gWakePending = false;
}

void PostToGui(Task task) {
  Dispatcher wake;
  {
    std::lock_guard lock(gMutex);
    gQueue.push_back(std::move(task));
    if (!gDispatcher || gWakePending) return;
    gWakePending = true;
    wake = gDispatcher;
  }
  // The lock is released first: a dispatcher that runs its task at once enters DrainPosted, which
  // takes the same mutex.
  wake([] { DrainPosted(); });
}

void RunOnGui(Task task) {
  if (IsGuiThread())
    task();
  else
    PostToGui(std::move(task));
}

int DrainPosted() {
  std::deque<Task> tasks;
  {
    std::lock_guard lock(gMutex);
    // Swapping the queue out lets tasks run unlocked and post again; such a post finds the flag
    // cleared and sends a new wake.
    tasks.swap(gQueue);
    gWakePending = false;
  }
  for (Task& task : tasks) task();
  return static_cast<int>(tasks.size());
}

}  // namespace platform
