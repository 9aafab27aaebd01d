/*
 * Holds the busy and key flags and turns a key press into a displayed code or an interrupt answer.
 */
#include "platform/core/computation_state.h"

#include "platform/core/interrupt.h"

std::atomic<std::uint8_t> bComputing{0};
std::atomic<std::uint8_t> bKeyInterrupt{0};

namespace {
platform::KeyCodeDisplay gKeyCodeDisplay;
}

platform::KeyCodeDisplay platform::SetKeyCodeDisplay(KeyCodeDisplay display) {
  std::swap(gKeyCodeDisplay, display);
  return display;
}

int ReadKeyAndShowCode(platform::FrameWindow* window) {
  if (!window) return -1;
  char character = 0;
  if (!GetPressedChar(&character)) return -1;
  // Through unsigned char a byte such as 0xE9 gives 233, never a negative code that could pass for
  // the -1 of no key.
  const int code = static_cast<unsigned char>(character);
  if (gKeyCodeDisplay) gKeyCodeDisplay(window, code);
  return code;
}

bool CheckUserInterrupt(const platform::FrameWindow* window) {
  if (!window) return false;
  // Returning here leaves bKeyInterrupt set, so the next call can still answer true for it.
  if (KeyWasPressed()) return true;
  return bKeyInterrupt.exchange(0) != 0;
}
