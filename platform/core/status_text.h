#pragma once
// Status texts: the lines in which a long computation tells the user what it is doing ("iteration
// 12 of 40", "rmsd = 0.00532", "calculating normal equations ...").  Each is one line of text at a
// device position of the main window's client area, in client pixels: the distributions, fits and
// annealing write their rows at (10, 30), (10, 50), (10, 70) and below.
//
// A text is drawn at once, left and top aligned at its position, in the window's default font on
// an opaque white background.  A new text at a position replaces the one drawn there before
// entirely (a shorter text leaves nothing of a longer one).  The text stays until the window is
// next painted in full; a repaint does not draw it again.  Texts are of any length.
//
// Any thread may call ShowStatusText.  On the GUI thread the text is drawn before the call
// returns (also inside the window's paint, on the paint's painter).  From another thread it is
// handed to the GUI thread through a latest-value channel (platform/core/latest_value.h) and drawn
// when that thread next processes events or drains its hand-offs (platform/core/gui_thread.h), or
// with the next text the GUI thread shows itself.  While hand-offs wait, only the latest text of
// each position is kept, so a worker reporting fast never floods the GUI thread.  Positions keep
// the order in which they were first written.
//
// The main window installs the display (app/status_texts.h).  Without a display the texts are
// dropped, so engines may report their status without a window.
//
//   ShowStatusText(10, 30, "iteration " + std::to_string(k));

#include <functional>
#include <string>

namespace platform {

void ShowStatusText(int x, int y, const std::string& text);

// What draws the texts, on the GUI thread.  Installing returns the previous display; an empty
// function removes it.  Texts handed over from workers and not drawn yet go to the display that is
// installed when they are delivered.
using StatusTextDisplay = std::function<void(int x, int y, const std::string& text)>;
StatusTextDisplay SetStatusTextDisplay(StatusTextDisplay display);

}  // namespace platform
