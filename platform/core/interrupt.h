#pragma once
// The interruption protocol and the busy gate.
//
// Long computations run on the GUI thread and call the poll routines below between steps; a
// poll lets the window process its events (repaints, hand-offs from workers).  The window decides
// what input arriving at a poll means (platform/qt/frame_window.h): while a computation is busy
// (Run, Fit or bComputing) every key and click only raises the stop request; while another handler
// runs (a button flash, a marker slide) the input waits until the handler has returned.  Either
// way a key is also offered to the polls: KeyWasPressed and GetPressedChar take it, and a key
// taken so is not delivered again.  Worker threads read bStopRequest only.

#include <atomic>
#include <cstdint>
#include <functional>

// Set by the key and mouse handlers while a computation is busy and by worker threads on an
// error; cleared by each computation before it starts.
extern std::atomic<std::uint8_t> bStopRequest;

// Processes waiting events, then reports whether a key was pressed since the last poll.  The key
// is consumed; no other event is lost.
bool KeyWasPressed();
// As KeyWasPressed, and hands over the character of the key (0 for keys without one).
bool GetPressedChar(char* character);
// Waits the given time (on platform::NowMs) while processing events; returns at once for
// seconds <= 0.
void WaitSeconds(float seconds);

namespace platform {

// Marks the GUI thread busy for its lifetime.  Scopes nest; when the outermost one ends, keys
// that no poll took are forgotten, so that they cannot stop the next computation.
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
// Whether the GUI thread is inside PollEvents: events that arrive now come from the user, not
// from the handler's own calls.
bool InPoll();
using EventPump = std::function<void()>;
void SetEventPump(EventPump pump);
// The installed pump (tests wrap it).
EventPump CurrentEventPump();

// A key press seen while busy, offered to the polls.  The window calls this; the result names
// the key for IsPolledKeyPending.
std::uint64_t NotePolledKey(int virtualKey, char character);
// Whether the key is still waiting, that is no poll has taken it and it was not forgotten.
bool IsPolledKeyPending(std::uint64_t key);
void ClearPolledKeys();

// Milliseconds of a monotonic clock; tests may install their own.
using Clock = std::function<double()>;
double NowMs();
void SetClock(Clock clock);  // an empty clock restores the steady clock

}  // namespace platform
