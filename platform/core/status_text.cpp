#include "platform/core/status_text.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/latest_value.h"

namespace platform {
namespace {

struct Text {
  int x, y;
  std::string text;
};
using Texts = std::vector<Text>;  // one per position, in the order first written

std::mutex gMutex;
StatusTextDisplay gDisplay;

StatusTextDisplay CurrentDisplay() {
  std::lock_guard lock(gMutex);
  return gDisplay;
}

void Display(const Texts& texts) {
  const StatusTextDisplay display = CurrentDisplay();
  if (!display) return;
  for (const Text& t : texts) display(t.x, t.y, t.text);
}

// A newer text of a position replaces the waiting one in its place; a new position goes last.
Texts Merge(const Texts& waiting, const Texts& published) {
  Texts merged = waiting;
  for (const Text& t : published) {
    bool replaced = false;
    for (Text& w : merged)
      if (w.x == t.x && w.y == t.y) {
        w.text = t.text;
        replaced = true;
      }
    if (!replaced) merged.push_back(t);
  }
  return merged;
}

// The texts of every thread pass one channel: on the GUI thread a text is drawn at once (with any
// texts of workers still waiting, its own position's replaced by it); from workers it waits for
// the GUI thread.  Never destroyed, so a hand-off queued at the program's end finds it.
LatestValue<Texts>& Channel() {
  static auto* channel = new LatestValue<Texts>(Display, Merge);
  return *channel;
}

}  // namespace

void ShowStatusText(int x, int y, const std::string& text) { Channel().Publish(Texts{{x, y, text}}); }

StatusTextDisplay SetStatusTextDisplay(StatusTextDisplay display) {
  std::lock_guard lock(gMutex);
  std::swap(gDisplay, display);
  return display;
}

}  // namespace platform
