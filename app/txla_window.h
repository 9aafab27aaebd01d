#pragma once
// TXLAWindow: Ravlen's main window.  Every command handler is a member of it; it paints the panes
// of the analysis modes or the plots of the Fenk mode.

#include "platform/qt/frame_window.h"

class TXLAWindow : public platform::FrameWindow {
  Q_OBJECT
 public:
  explicit TXLAWindow(const char* caption);
  ~TXLAWindow() override;
};
