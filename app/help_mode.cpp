// Help mode: F1 on a highlighted menu item switches help mode on and chooses the item; the next
// command that has the help test shows the help prompt instead of acting.

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include "app/txla_window.h"

bool TXLAWindow::HelpModeTest() {
  if (!bHelpMode) return false;
  if (parts_.helpPrompt) parts_.helpPrompt(*this);
  bHelpMode = 0;
  return true;
}

void TXLAWindow::EvMenuHelpKey(int id) {
  bHelpMode = 1;
  // Close the open menus first, as choosing an item does.
  for (int i = 0; i < 8; ++i) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
  }
  // The item is chosen once the menu has closed, as a click on it would.
  QMetaObject::invokeMethod(
      this, [this, id] { SendCommand(id); }, Qt::QueuedConnection);
}
