#pragma once
// A latest-value channel from worker threads to the GUI thread, for progress and status displays.
//
// Workers publish values as fast as they like; the GUI thread sees the newest one.  At most one
// hand-off is waiting in the GUI queue at any time, and it delivers whatever value is newest when
// it runs, so a display never falls behind its workers and the queue never floods.  The consumer
// (the display) runs on the GUI thread only.  A merge rule may combine a published value with one
// not delivered yet (several workers reporting their progress: the largest wins).
//
// Lifetime: the channel belongs to the GUI thread, which makes and destroys it.  Once the channel
// is gone a hand-off still waiting in the queue does nothing, so the display may be deleted right
// after the channel, even while hand-offs are pending.  To show the final value first, join the
// workers and call Flush().
//
//   platform::LatestValue<float> progress([&line](float v) { line.Update(v); });
//   ... workers: progress.Publish(i / n) ...
//   JoinWhilePolling(...); progress.Flush();   // the last value is drawn
//
// Thread: Publish from any thread; the constructor, Flush and the destructor on the GUI thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/core/gui_thread.h"

namespace platform {

template <class T>
class LatestValue {
 public:
  using Consumer = std::function<void(const T&)>;
  // Combines the value waiting for delivery with a newly published one (default: the new one).
  using Merge = std::function<T(const T& waiting, const T& published)>;

  explicit LatestValue(Consumer consumer, Merge merge = nullptr) : state_(std::make_shared<State>()) {
    state_->consumer = std::move(consumer);
    state_->merge = std::move(merge);
  }
  ~LatestValue() {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->value.reset();
    state_->consumer = nullptr;
  }
  LatestValue(const LatestValue&) = delete;
  LatestValue& operator=(const LatestValue&) = delete;

  // Stores the value; on the GUI thread it is delivered at once, elsewhere a hand-off is posted
  // unless one is already waiting.
  void Publish(T value) {
    if (IsGuiThread()) {
      {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) return;
        store(std::move(value));
      }
      Deliver(state_);
      return;
    }
    {
      std::lock_guard lock(state_->mutex);
      if (state_->closed) return;
      store(std::move(value));
      if (state_->posted) return;
      state_->posted = true;
    }
    PostToGui([state = state_] { Deliver(state); });
  }

  // Delivers the newest value that has not been delivered yet (GUI thread).
  void Flush() { Deliver(state_); }

 private:
  struct State {
    std::mutex mutex;
    std::optional<T> value;  // published and not delivered yet
    bool posted = false;     // a hand-off waits in the GUI queue
    bool closed = false;
    Consumer consumer;
    Merge merge;
  };

  void store(T value) {  // with the lock held
    if (state_->value && state_->merge)
      state_->value = state_->merge(*state_->value, value);
    else
      state_->value = std::move(value);
  }

  static void Deliver(const std::shared_ptr<State>& state) {
    std::optional<T> value;
    Consumer consumer;
    {
      std::lock_guard lock(state->mutex);
      state->posted = false;
      if (state->closed || !state->value) return;
      value = std::move(state->value);
      state->value.reset();
      consumer = state->consumer;
    }
    if (consumer) consumer(*value);
  }

  std::shared_ptr<State> state_;
};

}  // namespace platform
