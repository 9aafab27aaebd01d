#pragma once
// Holding a window's paints while a modal box stands over it.
//
// A window whose paint would draw nothing for a while (its command's boxes are open) holds its
// paints instead: a paint asked for meanwhile stays pending, and the client area keeps the pixels
// it has, so the screen behind the box shows the last picture rather than an erased, blank area.
// A resize meanwhile keeps the old pixels in the new image.  The window asks for the paint again
// (FrameWindow::Invalidate) once the hold has ended.
//
// Thread: the GUI thread only.

#include <functional>

namespace platform {

class FrameWindow;

// Installs the hold of a window (empty: none).  held is asked at every paint; it lives until it is
// replaced or the window is destroyed.
void SetPaintHold(FrameWindow& window, std::function<bool()> held);

}  // namespace platform
