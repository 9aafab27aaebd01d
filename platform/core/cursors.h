#pragma once
// The mouse cursor over the main window's client area: the arrow, the cross of the rubber band and
// the range selection, the hourglass of long operations and the west-east sizing arrow over a
// marker line.  Code of any layer sets it here; the window installs the display that shows it.
//
//   { platform::WaitCursor wait;  ...reload the scans... }  // the previous cursor comes back
//
// Thread: GUI thread.

#include <functional>

namespace platform {

enum class Cursor { Arrow, Cross, Wait, SizeWE };

void SetCursor(Cursor cursor);
Cursor CurrentCursor();

// How a cursor is shown; the window installs it.  Returns the previous display.
using CursorDisplay = std::function<void(Cursor)>;
CursorDisplay SetCursorDisplay(CursorDisplay display);

// The hourglass for its lifetime; then the cursor that was set before.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  Cursor previous_;
};

}  // namespace platform
