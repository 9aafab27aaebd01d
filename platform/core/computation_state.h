#pragma once
// The busy state of the interruption protocol beside the stop request (interrupt.h).
//
// bComputing is set by a computation (Run, a fit engine, data generation) for its duration.
// bKeyInterrupt is set by the main window's key handler when a key goes down while no computation
// is busy; the realtime update ends on it (CheckUserInterrupt).
//
// Thread: written on the GUI thread, read from any thread.

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {
class FrameWindow;
}

extern std::atomic<std::uint8_t> bComputing;
extern std::atomic<std::uint8_t> bKeyInterrupt;

// -1 without a window or when no key was pressed at a poll point.  Otherwise takes that key, shows
// its character code ("%d") at device position (5, 5) of the window and returns the code (0 for a
// key without a character).
int ReadKeyAndShowCode(platform::FrameWindow* window);

namespace platform {
// How ReadKeyAndShowCode shows a code in a window; the main window installs it.  Returns the
// previous one.
using KeyCodeDisplay = std::function<void(FrameWindow* window, int code)>;
KeyCodeDisplay SetKeyCodeDisplay(KeyCodeDisplay display);
}  // namespace platform

// False without a window.  Otherwise takes one key pressed at a poll point, if any, and returns
// true; else returns true once when bKeyInterrupt is set, clearing it.
bool CheckUserInterrupt(const platform::FrameWindow* window);
