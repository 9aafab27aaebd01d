// Hand-offs from worker threads to the GUI thread: the drain that runs what workers posted and
// nothing else, the latest-value channel of progress displays, and joining workers while the
// window keeps polling.  Every wait here ends on a condition the test sets at a known point.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/gui_thread.h"
#include "platform/core/latest_value.h"
#include "platform/core/worker_thread.h"
#include "platform/qt/frame_window.h"
#include "tests/testkit/testkit.h"

namespace {

class KeyWindow : public platform::FrameWindow {
 public:
  KeyWindow() : FrameWindow("hand-off") { SetClientSize(200, 50); }
  int keys = 0;

 protected:
  void EvKeyDown(unsigned, unsigned, unsigned) override { ++keys; }
};

TEST(HandOff, DrainRunsWhatWorkersPostedInOrderAndTakesNoInput) {
  KeyWindow w;
  testkit::ProcessEvents();
  // A key waits in the window's event queue while workers post their results.
  QCoreApplication::postEvent(w.centralWidget(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 1; i <= 3; ++i) platform::PostToGui([&order, i] { order.push_back(i); });
  });
  worker.join();
  EXPECT_EQ(platform::DrainPosted(), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(w.keys, 0);
  EXPECT_EQ(platform::DrainPosted(), 0);  // nothing runs twice
  testkit::ProcessEvents();
  EXPECT_EQ(w.keys, 1);  // the key was left for the event loop
  EXPECT_EQ(order.size(), 3u);
}

TEST(HandOff, JoinWhilePollingPollsUntilTheWorkerEnds) {
  std::atomic<bool> release{false};
  platform::WorkerThread worker;
  worker.Start([&] {
    while (!release.load()) std::this_thread::yield();
  });
  int polls = 0;
  platform::JoinWhilePolling(worker, [&] {
    if (++polls == 3) release = true;  // the poll that lets the worker finish
  });
  EXPECT_TRUE(worker.Finished());
  EXPECT_GE(polls, 3);
}

// Launchers start their workers anew for every stage; the system threads of ended bodies serve the
// next ones instead of being started again.
TEST(HandOff, WorkersOfALaterStageRunOnTheSystemThreadsOfEarlierOnes) {
  static constexpr int kWorkers = 4;
  auto stage = [](std::vector<std::thread::id>* ids) {
    std::vector<std::unique_ptr<platform::WorkerThread>> workers;
    std::atomic<int> ran{0};
    ids->assign(kWorkers, std::thread::id());
    for (int t = 0; t < kWorkers; ++t) {
      workers.push_back(std::make_unique<platform::WorkerThread>());
      // Every body waits for all of the stage's bodies, so each has a system thread of its own.
      workers.back()->Start([&ran, ids, t] {
        (*ids)[t] = std::this_thread::get_id();
        ++ran;
        while (ran.load() < kWorkers) std::this_thread::yield();
      });
    }
    for (auto& worker : workers) platform::JoinWhilePolling(*worker, nullptr);
    EXPECT_EQ(ran.load(), kWorkers);
    for (auto& worker : workers) EXPECT_TRUE(worker->Finished());
  };
  std::vector<std::thread::id> first, second;
  stage(&first);
  for (int t = 0; t < kWorkers; ++t) {
    EXPECT_NE(first[t], std::this_thread::get_id());
    for (int u = 0; u < t; ++u) EXPECT_NE(first[t], first[u]);
  }
  // The ended bodies' threads park after the join has returned.
  while (platform::IdleWorkerSystemThreads() < kWorkers) std::this_thread::yield();
  const int started = platform::WorkerSystemThreadsStarted();
  stage(&second);
  EXPECT_EQ(platform::WorkerSystemThreadsStarted(), started);
  for (const auto& id : second) EXPECT_NE(id, std::this_thread::get_id());
}

// A system thread whose body has ended spins a short while for the next body, then sleeps: a body
// handed to it at once, after a pause within the spin or after a pause long past it, runs exactly
// once on a kept thread (none is started), and the waiting threads end up asleep, no longer
// counted as spinning.
TEST(HandOff, AThreadTakesItsNextBodyWhetherItStillSpinsOrSleeps) {
  platform::WorkerThread warm;
  warm.Start([] {});
  warm.Join();
  while (platform::IdleWorkerSystemThreads() < 1) std::this_thread::yield();
  const int started = platform::WorkerSystemThreadsStarted();
  std::atomic<int> ran{0};
  for (int pauseUs : {0, 0, 200, 1000, 20000, 0, 50000}) {
    // The ended body's thread waits among the idle ones once it has left the body (the join may
    // return just before).
    while (platform::IdleWorkerSystemThreads() < 1) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
    platform::WorkerThread worker;
    worker.Start([&ran] { ++ran; });
    worker.Join();
    EXPECT_TRUE(worker.Finished());
  }
  EXPECT_EQ(ran.load(), 7);
  EXPECT_EQ(platform::WorkerSystemThreadsStarted(), started);
  // In the end every waiting thread sleeps.
  while (platform::IdleWorkerSystemThreads() < 1) std::this_thread::yield();
  while (platform::SpinningWorkerSystemThreads() > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// What a body holds is gone when its worker reports the end, and the worker object may go at once.
TEST(HandOff, ABodysCapturesAreReleasedBeforeItsWorkerEnds) {
  auto held = std::make_shared<int>(7);
  for (int round = 0; round < 50; ++round) {
    auto worker = std::make_unique<platform::WorkerThread>();
    worker->Start([held] { EXPECT_EQ(*held, 7); });
    worker->Join();
    EXPECT_EQ(held.use_count(), 1);
    worker.reset();
  }
  platform::WorkerThread never;
  EXPECT_TRUE(never.WaitFor(0));  // nothing started: nothing to wait for
  EXPECT_FALSE(never.Finished());
}

// A progress line as the long operations draw it: a bar of 100 pixels that only grows.
struct ProgressBar {
  explicit ProgressBar(platform::FrameWindow& w) : window(w) {}
  void Update(float v) {
    if (v <= value) return;
    value = v;
    platform::FrameWindow::ClientDC dc(window);
    dc->FillRect(QRectF(10, 10, 100, 4), QColor(200, 200, 200));
    dc->FillRect(QRectF(10, 10, static_cast<int>(100 * v), 4), Qt::red);
  }
  platform::FrameWindow& window;
  float value = 0;
};

TEST(HandOff, ProgressFromFourWorkersShowsTheLastValueAndItsLineMayGoRightAfterTheJoin) {
  KeyWindow w;
  w.RenderClient();
  auto line = std::make_unique<ProgressBar>(w);
  auto progress = std::make_unique<platform::LatestValue<float>>(
      [bar = line.get()](float v) { bar->Update(v); }, [](float a, float b) { return std::max(a, b); });
  constexpr int kItems = 400;
  std::atomic<int> done{0};
  std::vector<std::unique_ptr<platform::WorkerThread>> workers;
  for (int t = 0; t < 4; ++t) {
    workers.push_back(std::make_unique<platform::WorkerThread>());
    workers.back()->Start([&] {
      for (int i = 0; i < kItems / 4; ++i) progress->Publish(static_cast<float>(++done) / kItems);
    });
  }
  for (auto& worker : workers) platform::JoinWhilePolling(*worker, [] { platform::PollEvents(); });
  // A last report from a straggler leaves a hand-off waiting in the queue.
  std::thread([&] { progress->Publish(0.5f); }).join();
  progress->Flush();
  EXPECT_EQ(line->value, 1.0f);
  const QImage shown = w.RenderClient();
  EXPECT_EQ(shown.pixelColor(109, 11), QColor(Qt::red));
  // The line and its channel go at once; the waiting hand-off must not reach them.
  progress.reset();
  line.reset();
  EXPECT_GE(platform::DrainPosted(), 1);
  testkit::ProcessEvents();
}

TEST(HandOff, LatestValueDeliversOnlyTheNewestOfWhatWaits) {
  std::vector<int> seen;
  platform::LatestValue<int> channel([&](int v) { seen.push_back(v); });
  std::thread([&] {
    for (int i = 1; i <= 50; ++i) channel.Publish(i);
  }).join();
  platform::DrainPosted();
  EXPECT_EQ(seen, (std::vector<int>{50}));
  channel.Publish(51);  // on the GUI thread: at once
  EXPECT_EQ(seen, (std::vector<int>{50, 51}));
  channel.Flush();  // nothing new
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
