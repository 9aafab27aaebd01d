#include "platform/core/computation_state.h"

#include "platform/core/interrupt.h"

std::atomic<std::uint8_t> bComputing{0};
std::atomic<std::uint8_t> bKeyInterrupt{0};

bool CheckUserInterrupt(const platform::FrameWindow* window) {
  if (!window) return false;
  if (KeyWasPressed()) return true;
  return bKeyInterrupt.exchange(0) != 0;
}
