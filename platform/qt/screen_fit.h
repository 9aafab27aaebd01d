#pragma once
// Windows and dialogs on the screen: every top-level window of the program, its main window and
// each modal dialog, is sized and placed so that all of it, frame included, lies on the available
// area of its screen (the screen less the desktop's panels), whatever size it asked for.  A file
// dialog opens large enough to show its name, size, type and date columns.
//
// GUI thread only.

#include <QRect>
#include <QSize>
#include <string>

class QWidget;

namespace platform {

// The frame rectangle moved, and shrunk where it is larger than the available area, so that it
// lies inside available; a frame that already does is returned unchanged.
QRect FitFrameToScreen(const QRect& frame, const QRect& available);
// The same for a widget: its frame (the window's geometry with the decorations it has, or a
// title-bar estimate before it is shown) fitted into available (an empty rectangle: the available
// area of the widget's screen), by resizing and moving the widget; a window not shown yet is
// placed in the middle of the area.
void FitWindowToScreen(QWidget& window, const QRect& available = QRect());
// A dialog about to open: laid out at its own size, bounded by the available area less the
// decorations (the dialog then centres itself over its owner within the screen).
void FitDialogSizeToScreen(QWidget& dialog, const QRect& available = QRect());
// The size in which a file dialog opens: 900 x 560 (room for the name, size, type and date
// columns), within the available area.
QSize FileDialogSize(const QRect& available);
// A file dialog drawn by Qt itself (not the desktop's own): from the moment it is shown, the size,
// type and date columns of its detail view are as wide as their titles and the entries in view,
// and the name column takes the rest of the width, so no column is cut short while room is left
// empty.  Nothing for a dialog of the desktop.
void FitFileDialogColumns(QWidget& dialog);
// The folder in which a file dialog opens: the initial folder asked for when it exists, else the
// user's home folder (never the working folder, which is the program's).
std::string FileDialogFolder(const std::string& initialFolder);

}  // namespace platform
