#pragma once
// What the Lamm solutions show while they run, drawn into the main window: the status lines into
// the client area and the live profile over the data plot, both outside the paint cycle (they stay
// until the next repaint).  The window installs it at start-up (SetLammLiveView) and removes it
// when it closes.
//
// GUI thread only, as LammLiveView requires.

#include "lamm/lamm_live_view.h"

class CommandWindow;

class WindowLammLiveView final : public LammLiveView {
 public:
  explicit WindowLammLiveView(CommandWindow& window) : window_(window) {}
  void DrawStatusText(int x, int y, const std::string& text) override;
  void PlayLiveCurve(CWINPlot* plot, const std::vector<float>& x, const std::vector<float>& y, int red,
                     int green, int blue) override;
  // The data plot of the panes (null while no scans are loaded).
  CWINPlot* LivePlot() const override;

 private:
  CommandWindow& window_;
};
