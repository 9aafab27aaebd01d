#pragma once
// CProgressLine: a thin progress bar (100 pixels, four rows) that a long operation draws straight
// into the main window's client area, outside the paint cycle: loading scans, the numerical
// derivatives of the Marquardt-Levenberg fits, the normal equations of a distribution.  It keeps
// the pixels it covers so that removing it needs no repaint.
//
// Use: make it, Place it (this saves the pixels), Update it with the fraction done (item i of n
// gives i / n; the maximum stays 1), Remove it when the operation ends or is interrupted, then
// delete it.  Only a value above the last one drawn draws; the bar never reaches beyond its
// length, whatever the value.
//
// Worker threads never draw: they publish their progress through a ProgressLineFeed, and the GUI
// thread draws the largest value published when it next processes events (or at Flush, after the
// join).  Every other operation runs on the GUI thread; no DC is kept between drawings.
//
//   CProgressLine line;
//   line.Place(window, 10, 65);
//   {
//     ProgressLineFeed feed(line, window);
//     ... workers: feed.Publish(done / total) ...
//     JoinWhilePolling(...); feed.Flush();
//   }
//   line.Remove(window);

#include <QImage>
#include <QPoint>

#include "platform/core/latest_value.h"
#include "platform/qt/dc.h"

class CProgressLine {
 public:
  CProgressLine() = default;
  CProgressLine(const CProgressLine&) = delete;
  CProgressLine& operator=(const CProgressLine&) = delete;

  // Places the line with its left end at client pixel (x, y) and saves the pixels under it; draws
  // nothing (the first drawing comes with the first positive value).
  void Place(platform::DrawingSurface& window, int x, int y);
  // The bar in blue (0, 100, 255) instead of red: the distributions' normal equations.
  void SetAltColor() { barColor = QColor(0, 100, 255); }
  // When value is above the last value drawn: the empty line from x0 to x1, then the bar from x0
  // over length * value / maximum pixels (whole pixels, at most length), rows y0 - 1 .. y0 + 2.
  void Update(float value, platform::DrawingSurface& window);
  void UpdateOnDC(float value, platform::DC& dc);
  // Puts the saved pixels back.
  void Remove(platform::DrawingSurface& window) { RestoreBackground(window); }
  // The saved area: x0 - 1 .. x1 + 1 and y0 - height .. y0 + height, inclusive (103 x 7 pixels).
  void SaveBackground(platform::DrawingSurface& window);
  // Puts the saved pixels back; nothing when none were saved.
  void RestoreBackground(platform::DrawingSurface& window);

  float maximum = 1.0f;
  float value = 0;
  int length = 100;  // pixels
  int height = 3;    // half the height of the saved area
  QColor barColor{255, 0, 0};
  QColor backgroundColor{200, 200, 200};
  int x1 = 0, x0 = 0, y1 = 0, y0 = 0;
  QImage savedPixels;  // null: none saved
};

// The progress of worker threads on a progress line.  Publish from any thread; the largest value
// published is drawn by the GUI thread (merging values that wait); Flush draws what waits now.
// Make and destroy it on the GUI thread, while the line lives; a hand-off still queued after it is
// destroyed does nothing.
class ProgressLineFeed {
 public:
  ProgressLineFeed(CProgressLine& line, platform::DrawingSurface& window);
  void Publish(float value) { channel_.Publish(value); }
  void Flush() { channel_.Flush(); }

 private:
  platform::LatestValue<float> channel_;
};
