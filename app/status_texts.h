#pragma once
// The main window's display of the status texts (platform/core/status_text.h): each text is drawn
// at once at its client position, left and top aligned, in the window's default font on white; the
// box of the text drawn last at that position is cleared first, so a shorter text leaves nothing
// of a longer one.  The boxes are forgotten when the window is painted in full (the paint erased
// them).  The window installs the display for its lifetime.
//
// GUI thread only.

#include <QRectF>
#include <map>
#include <string>
#include <utility>

#include "platform/core/status_text.h"

namespace platform {
class DrawingSurface;
}

class WindowStatusTexts {
 public:
  explicit WindowStatusTexts(platform::DrawingSurface& window);
  ~WindowStatusTexts();
  WindowStatusTexts(const WindowStatusTexts&) = delete;
  WindowStatusTexts& operator=(const WindowStatusTexts&) = delete;

  // Draws a text at client pixel (x, y).
  void Show(int x, int y, const std::string& text);
  // The window was painted in full: the texts are gone.
  void Forget() { boxes_.clear(); }

 private:
  platform::DrawingSurface& window_;
  std::map<std::pair<int, int>, QRectF> boxes_;  // the box of the text at each position
  platform::StatusTextDisplay previous_;
};
