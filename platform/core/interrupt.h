#pragma once
// The interruption protocol and the busy gate.
//
// Long computations run on the GUI thread and call the poll routines below between steps; a
// poll lets the window process its events (repaints, hand-offs from workers) but, while a
// computation is busy, the window holds back menu commands, accelerators and timer ticks and
// turns key and mouse presses into a stop request.  Worker threads read bStopRequest only.

#include <atomic>
#include <cstdint>
#include <functional>

// Set by the key and mouse handlers while Run or Fit is busy and by worker threads on an error;
// cleared by each computation before it starts.
extern std::atomic<std::uint8_t> bStopRequest;

// Processes waiting events, then reports whether a key was pressed since the last poll.  The key
// is consumed; no other event is lost.
bool KeyWasPressed();
// As KeyWasPressed, and hands over the character of the key (0 for keys without one).
bool GetPressedChar(char* character);
// Waits the given time while processing events; returns at once for seconds <= 0.
void WaitSeconds(float seconds);

namespace platform {

// Marks the GUI thread busy for its lifetime.  Scopes nest.
class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

bool IsBusy();

// One round of event processing at a poll point.  The Qt layer installs the pump; without one
// only the tasks posted by worker threads run.
void PollEvents();
using EventPump = std::function<void()>;
void SetEventPump(EventPump pump);

// A key press seen while busy, queued for the polls.  The window calls this.
void NotePolledKey(int virtualKey, char character);
void ClearPolledKeys();

// Milliseconds of a monotonic clock; tests may install their own.
using Clock = std::function<double()>;
double NowMs();
void SetClock(Clock clock);  // an empty clock restores the steady clock

}  // namespace platform
