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
}

void PostToGui(Task task) {
  Dispatcher dispatcher;
  {
    std::lock_guard lock(gMutex);
    dispatcher = gDispatcher;
    if (!dispatcher) {
      gQueue.push_back(std::move(task));
      return;
    }
  }
  dispatcher(std::move(task));
}

void RunOnGui(Task task) {
  if (IsGuiThread())
    task();
  else
    PostToGui(std::move(task));
}

int DrainPosted() {
  int n = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard lock(gMutex);
      if (gQueue.empty()) return n;
      task = std::move(gQueue.front());
      gQueue.pop_front();
    }
    task();
    ++n;
  }
}

}  // namespace platform
