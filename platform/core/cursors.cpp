/*
 * Keeps the current cursor and passes every change to the installed display, if there is one.
 */
#include "platform/core/cursors.h"

namespace platform {
namespace {
Cursor gCursor = Cursor::Arrow;
CursorDisplay gDisplay;
}  // namespace

void SetCursor(Cursor cursor) {
  gCursor = cursor;
  if (gDisplay) gDisplay(cursor);
}

Cursor CurrentCursor() { return gCursor; }

CursorDisplay SetCursorDisplay(CursorDisplay display) {
  std::swap(gDisplay, display);
  return display;
}

// previous_ is read before the change, so nested waits unwind to the first cursor.
WaitCursor::WaitCursor() : previous_(gCursor) { SetCursor(Cursor::Wait); }
WaitCursor::~WaitCursor() { SetCursor(previous_); }

}  // namespace platform
