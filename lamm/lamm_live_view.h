#pragma once
// What a Lamm solution shows while it runs: status texts in the main window's client area and
// the live profile of the scan just simulated, drawn over the data plot.
//
// The solver library knows no window.  The main window implements LammLiveView and installs it at
// start-up (SetLammLiveView); LammOutputTargetsFromGlobals hands it, with its plot, to every
// solution (CLammIdeal::LoadOutput's "window").  The solver object calls these members always on
// the GUI thread: a solution on the GUI thread calls them directly, one on a worker thread posts
// them with platform::PostToGui.  The view must outlive every solution that holds it.

#include <string>
#include <vector>

class CWINPlot;  // the plot class of the main window; the solver only passes the pointer on

// The four status lines of a solution step ("dt = ...", "#it = ...", "t = ...", "ri=..."), drawn at
// (10, 70), (10, 90), (10, 110) and (10, 130).
struct LammStatusLines {
  std::string dt, steps, time, ri;
};

// The numbers of those lines.  Solutions on worker threads hand them over through a latest-value
// channel (platform/core/latest_value.h) that the list launcher provides, and the GUI formats only
// the newest step of any worker when it draws: the workers, which step far more often than the
// window can show, never format text.
struct LammStatusValues {
  double dt = 0;  // s
  int steps = 0;  // time steps so far
  double t = 0;   // s
  bool trackAmount = false;
  double amount = 0;  // total amount, shown with trackAmount
  double ri = 0;      // the engine's step change
};

// "dt = %f sec  ", "#it = %d   ", "t = %.0f sec  " or "t = %.0f sec (M=%f) ", "ri=%f  ".
LammStatusLines FormatLammStatusLines(const LammStatusValues& values);

class LammLiveView {
 public:
  virtual ~LammLiveView() = default;
  // Draws text at (x, y) of the client area (logical pixels), over what was there.
  virtual void DrawStatusText(int x, int y, const std::string& text) = 0;
  // Plays one curve (radii in cm, signal) as an overlay of plot in the pane mapping of the window
  // (extent 1400 x 1000 onto the client rectangle), in colour RGB(red, green, blue).
  virtual void PlayLiveCurve(CWINPlot* plot, const std::vector<float>& x, const std::vector<float>& y,
                             int red, int green, int blue) = 0;
  // The plot the live profiles are drawn over (the data plot; null while there is none).
  virtual CWINPlot* LivePlot() const { return nullptr; }
};

// The view of the running program (null: solutions show nothing).  SetLammLiveView returns the
// previous one.  GUI thread.
LammLiveView* SetLammLiveView(LammLiveView* view);
LammLiveView* GetLammLiveView();

// The colour of a species' live curves: 1 purple RGB(150, 0, 150), 2 green RGB(0, 255, 0), 3 blue
// RGB(0, 0, 255), 4 teal RGB(0, 150, 150), any other black.
void LammSpeciesColour(int species, int* red, int* green, int* blue);

// Draws the four lines at their places (GUI thread).
void DrawLammStatusLines(LammLiveView& view, const LammStatusLines& lines);
