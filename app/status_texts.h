#pragma once
// The main window's display of the status texts (platform/core/status_text.h): each text is drawn
// at once at its client position (or where the window's placement puts it), left and top aligned, in the
// window's default font on white; the box of the text drawn last at that position is cleared first, so a
// shorter text leaves nothing of a longer one.  The boxes are forgotten when the window is painted in full
// (the paint erased them).  The window installs the display for its lifetime.
//
// GUI thread only.

#include <QPoint>
#include <QRectF>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/core/status_text.h"

namespace platform {
class DrawingSurface;
}

// Where a status text or progress line asked for at client pixel (x, y) of a client clientWidth
// pixels wide is drawn: one asked for in the left margin of the panes (the fit information, the
// progress of a run) would cover their y titles and tick labels, so it goes inside the panes'
// frame, the same distance from its left edge, keeping its row.  Without panes, where it was asked
// for.
QPoint PanesTextPlace(int x, int y, float clientWidth);

class WindowStatusTexts {
 public:
  // Where a text asked for at a client position is drawn (the window keeps texts off its axis
  // titles and tick labels); none: where it was asked for.
  using Placement = std::function<QPoint(int x, int y)>;
  explicit WindowStatusTexts(platform::DrawingSurface& window, Placement placement = {});
  ~WindowStatusTexts();
  WindowStatusTexts(const WindowStatusTexts&) = delete;
  WindowStatusTexts& operator=(const WindowStatusTexts&) = delete;

  // Draws a text at client pixel (x, y).
  void Show(int x, int y, const std::string& text);
  // The window was painted in full: the texts are gone.
  void Forget() { boxes_.clear(); }

 private:
  platform::DrawingSurface& window_;
  Placement placement_;
  std::map<std::pair<int, int>, QRectF> boxes_;  // the box of the text at each position
  platform::StatusTextDisplay previous_;
};
