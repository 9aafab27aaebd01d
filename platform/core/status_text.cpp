#include "platform/core/status_text.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/gui_thread.h"

namespace platform {
namespace {

struct Pending {
  int x, y;
  std::string text;
};

std::mutex gMutex;
StatusTextDisplay gDisplay;
std::vector<Pending> gPending;  // texts handed over by workers, one per position
bool gPosted = false;           // a delivery waits in the GUI queue

StatusTextDisplay CurrentDisplay() {
  std::lock_guard lock(gMutex);
  return gDisplay;
}

void Deliver() {
  std::vector<Pending> texts;
  {
    std::lock_guard lock(gMutex);
    texts.swap(gPending);
    gPosted = false;
  }
  const StatusTextDisplay display = CurrentDisplay();
  if (!display) return;
  for (const Pending& p : texts) display(p.x, p.y, p.text);
}

}  // namespace

void ShowStatusText(int x, int y, const std::string& text) {
  if (IsGuiThread()) {
    {
      // A text waiting from a worker for the same position is older than this one.
      std::lock_guard lock(gMutex);
      std::erase_if(gPending, [&](const Pending& p) { return p.x == x && p.y == y; });
    }
    if (const StatusTextDisplay display = CurrentDisplay()) display(x, y, text);
    return;
  }
  {
    std::lock_guard lock(gMutex);
    bool replaced = false;
    for (Pending& p : gPending)
      if (p.x == x && p.y == y) {
        p.text = text;
        replaced = true;
      }
    if (!replaced) gPending.push_back({x, y, text});
    if (gPosted) return;
    gPosted = true;
  }
  PostToGui(Deliver);
}

StatusTextDisplay SetStatusTextDisplay(StatusTextDisplay display) {
  std::lock_guard lock(gMutex);
  std::swap(gDisplay, display);
  return display;
}

}  // namespace platform
