// The fork-join pool: every item of a loop runs exactly once, the loop is joined when ForEach
// returns (its outputs are all there to read without further synchronisation), loops follow one
// another without losing a wake-up whether the helpers spin or sleep, an item may wait for the
// items before it, and a pool of one thread runs everything on its owner.

#include "platform/core/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(FreeProcessors, TheRunnableCountOfTheLoadAverageAndTheProcessorsItLeaves) {
  const struct {
    const char* text;
    int runnable;
  } cases[] = {
      {"0.52 0.58 0.59 3/512 12345\n", 3},
      {"12.00 9.41 5.10 17/1030 99", 17},
      {"0.00 0.00 0.00 1/64 1", 1},
      {"0.52  0.58\t0.59   4/512 12345", 4},
      {"0.52 0.58 0.59 /512 12345", -1},         // no count
      {"0.52 0.58 0.59 x3/512 12345", -1},       // not a number
      {"0.52 0.58 0.59 3512 12345", -1},         // no total
      {"0.52 0.58", -1},                         // cut short
      {"0.52 0.58 0.59 99999999999/512 1", -1},  // too large
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::RunnableFromLoadAverage(c.text), c.runnable) << c.text;
  const int free = platform::FreeProcessors();
  EXPECT_GE(free, 1);
  EXPECT_LE(free, platform::UsableProcessors());
}

TEST(ForkJoinPool, EveryItemRunsOnceAndTheLoopIsJoinedOnReturn) {
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    platform::ForkJoinPool pool(threads);
    EXPECT_EQ(pool.Threads(), std::min(threads, platform::UsableProcessors()));
    for (int count : {0, 1, 2, 7, 1000, 70000}) {  // the last more than one loop word holds
      // Plain (non-atomic) outputs, one per item: read right after the join.
      std::vector<int> runs(static_cast<std::size_t>(count), 0);
      std::vector<long> squares(static_cast<std::size_t>(count), -1);
      pool.ForEach(count, [&](int item) {
        ++runs[static_cast<std::size_t>(item)];
        squares[static_cast<std::size_t>(item)] = static_cast<long>(item) * item;
      });
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(runs[static_cast<std::size_t>(i)], 1) << i;
        EXPECT_EQ(squares[static_cast<std::size_t>(i)], static_cast<long>(i) * i) << i;
      }
    }
  }
}

TEST(ForkJoinPool, ManyLoopsInARowEachSeeTheLastOnesResults) {
  // Each loop reads what the previous one wrote (a running prefix over the rows), the pattern of a
  // blocked factorization: a lost or early join shows up as a wrong sum.
  platform::ForkJoinPool pool(4);
  const int width = 64, loops = 2000;
  std::vector<long> row(width, 0);
  for (int k = 1; k <= loops; ++k) {
    std::vector<long> next(width);
    pool.ForEach(
        width, [&](int i) { next[static_cast<std::size_t>(i)] = row[static_cast<std::size_t>(i)] + i + k; });
    row.swap(next);
  }
  const long sumK = static_cast<long>(loops) * (loops + 1) / 2;
  for (int i = 0; i < width; ++i)
    EXPECT_EQ(row[static_cast<std::size_t>(i)], static_cast<long>(loops) * i + sumK) << i;
}

TEST(ForkJoinPool, SleepingHelpersWakeForTheNextLoop) {
  // Pauses far longer than the helpers spin put them to sleep before every loop.
  platform::ForkJoinPool pool(3);
  for (int k = 0; k < 5; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::atomic<int> total{0};
    pool.ForEach(100, [&](int item) { total.fetch_add(item + 1); });
    EXPECT_EQ(total.load(), 5050);
  }
}

TEST(ForkJoinPool, AnItemMayWaitForTheItemsBeforeIt) {
  // A dataflow loop: each item spins until the item before it is done.  Items are claimed in
  // increasing order and kept to the end, so this finishes on any number of threads, including
  // helpers that are asleep when the loop starts.
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    platform::ForkJoinPool pool(threads);
    for (int k = 0; k < 50; ++k) {
      if (k % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const int count = 64;
      std::vector<std::atomic<int>> done(count);
      std::vector<long> value(count, 0);
      pool.ForEach(count, [&](int item) {
        long previous = 0;
        if (item > 0) {
          while (done[static_cast<std::size_t>(item) - 1].load(std::memory_order_acquire) == 0)
            std::this_thread::yield();
          previous = value[static_cast<std::size_t>(item) - 1];
        }
        value[static_cast<std::size_t>(item)] = previous + item;
        done[static_cast<std::size_t>(item)].store(1, std::memory_order_release);
      });
      EXPECT_EQ(value.back(), static_cast<long>(count) * (count - 1) / 2);
    }
  }
}

TEST(ForkJoinPool, OneThreadRunsEveryItemOnItsOwnerInOrder) {
  platform::ForkJoinPool pool(1);
  std::vector<int> order;
  const auto owner = std::this_thread::get_id();
  bool allOnOwner = true;
  pool.ForEach(5, [&](int item) {
    order.push_back(item);
    allOnOwner = allOnOwner && std::this_thread::get_id() == owner;
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(allOnOwner);
}

}  // namespace
