/*
 * Implements polling: PollEvents runs the installed pump or else drains posted tasks, after which
 * the key routines take the oldest key that NotePolledKey queued. Keys, pump and clock share one
 * mutex, while the busy and poll depths are atomic counters, so that scopes and polls can nest.
 */
#include "platform/core/interrupt.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/gui_thread.h"

std::atomic<std::uint8_t> bStopRequest{0};

namespace platform {
namespace {

std::atomic<int> gBusyDepth{0};
std::atomic<int> gPollDepth{0};
std::mutex gMutex;
EventPump gPump;
Clock gClock;
struct PolledKey {
  std::uint64_t id;
  int key;
  char character;
};
std::deque<PolledKey> gKeys;
std::uint64_t gNextKeyId = 1;

bool TakeKey(char* character) {
  std::lock_guard lock(gMutex);
  if (gKeys.empty()) return false;
  if (character) *character = gKeys.front().character;
  gKeys.pop_front();
  return true;
}

}  // namespace

BusyScope::BusyScope() { gBusyDepth.fetch_add(1); }
BusyScope::~BusyScope() {
  // fetch_sub returns the depth before the decrement, so 1 marks the outermost scope; an inner one
  // going from 2 to 1 leaves the keys queued.
  if (gBusyDepth.fetch_sub(1) == 1) ClearPolledKeys();
}
bool IsBusy() { return gBusyDepth.load() > 0; }

void SetEventPump(EventPump pump) {
  std::lock_guard lock(gMutex);
  gPump = std::move(pump);
}

EventPump CurrentEventPump() {
  std::lock_guard lock(gMutex);
  return gPump;
}

void PollEvents() {
  // The pump runs as a copy with the mutex free, because NotePolledKey takes that mutex when a key
  // arrives during the poll.
  EventPump pump = CurrentEventPump();
  gPollDepth.fetch_add(1);
  if (pump)
    pump();
  else if (IsGuiThread())
    DrainPosted();
  gPollDepth.fetch_sub(1);
}

bool InPoll() { return gPollDepth.load() > 0; }

std::uint64_t NotePolledKey(int virtualKey, char character) {
  std::lock_guard lock(gMutex);
  // Ids start at 1 and are not reused, so a key already taken is never mistaken for a later one.
  const std::uint64_t id = gNextKeyId++;
  gKeys.push_back({id, virtualKey, character});
  return id;
}

bool IsPolledKeyPending(std::uint64_t key) {
  std::lock_guard lock(gMutex);
  for (const PolledKey& k : gKeys)
    if (k.id == key) return true;
  return false;
}

void ClearPolledKeys() {
  std::lock_guard lock(gMutex);
  gKeys.clear();
}

void SetClock(Clock clock) {
  std::lock_guard lock(gMutex);
  gClock = std::move(clock);
}

double NowMs() {
  Clock clock;
  {
    std::lock_guard lock(gMutex);
    clock = gClock;
  }
  if (clock) return clock();
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform

bool KeyWasPressed() {
  platform::PollEvents();
  return platform::TakeKey(nullptr);
}

bool GetPressedChar(char* character) {
  platform::PollEvents();
  return platform::TakeKey(character);
}

void WaitSeconds(float seconds) {
  if (seconds <= 0) return;
  // The cast drops fractions of a millisecond: 0.0025 s waits 2 ms, and 0.0005 s gives 0, which
  // ends the loop without a poll.
  const double waitMs = static_cast<double>(static_cast<long>(seconds * 1000.0f));
  const double start = platform::NowMs();
  // The loop ends only as NowMs advances, so an installed clock has to move on.
  while (platform::NowMs() - start < waitMs) {
    platform::PollEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
