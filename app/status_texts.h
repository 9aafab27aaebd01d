#pragma once
// The main window's display of the status texts (platform/core/status_text.h): each text is drawn
// at once, left and top aligned, in the window's default font on white; what the text drawn last at
// that position covered is cleared first, so a shorter text leaves nothing of a longer one.  The
// texts are forgotten when the window is painted in full (the paint erased them).  The window
// installs the display for its lifetime.
//
// While the window shows its panes it keeps a band at the top of its client area for these texts
// (the fit report, the progress of a run or fit) and lays the panes out below it, so that no text
// covers an axis, a tick label or the data.  A text asked for at (x, y) takes the band's line of its
// row, row = floor(y / 20) (the rows y = 10, 30, 50, ... are the lines of the report, in their
// order); texts of one row stand side by side in the order of their x.  When the rows do not fit
// one under the other, they flow into columns, left to right, each column as wide as its widest
// line.  A thin strip at the band's bottom, below every line, holds the progress lines.  Without the
// band (no panes shown) a text is drawn where it was asked for, or where the window's placement puts
// it.
//
// GUI thread only.

#include <QPoint>
#include <QRectF>
#include <QSize>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/status_text.h"

namespace platform {
class DC;
class DrawingSurface;
}  // namespace platform

// Where a status text or progress line asked for at client pixel (x, y) of a client clientWidth
// pixels wide is drawn when the window keeps no band: one asked for in the left margin of the
// panes would cover their y titles and tick labels, so it goes inside the panes' frame, the same
// distance from its left edge, keeping its row.  Without panes, where it was asked for.
QPoint PanesTextPlace(int x, int y, float clientWidth);

class WindowStatusTexts {
 public:
  // Where a text asked for at a client position is drawn without the band; none: where it was
  // asked for.
  using Placement = std::function<QPoint(int x, int y)>;
  explicit WindowStatusTexts(platform::DrawingSurface& window, Placement placement = {});
  ~WindowStatusTexts();
  WindowStatusTexts(const WindowStatusTexts&) = delete;
  WindowStatusTexts& operator=(const WindowStatusTexts&) = delete;

  // Draws a text asked for at client pixel (x, y); an empty text clears what stood there.
  void Show(int x, int y, const std::string& text);
  // The window was painted in full: the texts are gone.
  void Forget();

  // Keeps a band for the texts at the top of a client of this size, measured with the DC's font:
  // high enough for the lines expected (planned[k]: the text of row k, y = 10 + 20 k; the texts
  // shown now count too) to fit the client's width in as few lines per column as they can, at most
  // a third of the client's height.  Returns the band's height in pixels.
  int PlanBand(platform::DC& dc, QSize client, const std::vector<std::string>& planned);
  // No band any more: texts are drawn where they are asked for.
  void DropBand() { band_ = Band{}; }
  // Whether the panes should keep the band: once a report or a progress text is to be shown, for
  // the window's lifetime (the panes then keep their places from one report to the next).
  void WantBand() { wanted_ = true; }
  bool BandWanted() const { return wanted_; }
  int BandHeight() const { return band_.height; }
  // The rectangle the text asked for at (x, y) covers now (empty: none shown there).
  QRectF BoxOf(int x, int y) const;
  // Where a progress line asked for at (x, y) stands: in the band's strip below its lines, or,
  // without the band, where the placement puts a text.
  QPoint ProgressPlace(int x, int y) const;

 private:
  struct Band {
    int height = 0;      // pixels; 0: no band
    int width = 0;       // the client's width
    int lineHeight = 0;  // pixels
    int lines = 1;       // lines per column
    int top = 0;         // of the first line
    double gap = 0;      // between two texts of one line
  };
  struct Piece {
    std::pair<int, int> at;  // where it was asked for
    std::string text;
    double width = 0;
  };
  // The band's columns for the texts as they are now: the left edge of each column.
  std::vector<double> Columns(const std::map<int, std::vector<Piece>>& rows) const;
  std::map<int, std::vector<Piece>> Rows(platform::DC& dc) const;
  void DrawRow(platform::DC& dc, int row, const std::vector<Piece>& pieces,
               const std::vector<double>& columns);
  void ShowInBand(int x, int y, const std::string& text);

  platform::DrawingSurface& window_;
  Placement placement_;
  std::map<std::pair<int, int>, QRectF> boxes_;  // the box of the text at each position
  platform::StatusTextDisplay previous_;
  Band band_;
  bool wanted_ = false;
  std::map<std::pair<int, int>, std::string> texts_;  // the band's texts by (x, y)
  std::vector<double> drawnColumns_;                  // the columns the band's texts stand in
};
