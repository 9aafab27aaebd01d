#pragma once
// The main window at exactly 1400 x 1000 over three synthetic scans from 5.85 to 7.25 cm with the
// markers of a typical edit: meniscus 5.90 (bounds 5.80 / 6.60), fit limits 6.70 / 7.00, bottom
// 7.20 (bounds 7.10 / 7.30).  The marker edits start from the states the mouse handlers leave: a
// dragged marker released and waiting for confirmation, or a double-click placement.  Keys go
// through the test kit in the system's order; a test that waits runs on the fake clock.
// Afterwards every global of the edit, of the model and of the panes is put back.

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/marker_lines.h"
#include "app/mstar_screen.h"
#include "app/realtime_update.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "platform/core/computation_state.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/screen_button.h"
#include "scandata/globals.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/app/recording_entries.h"

namespace markertest {

using Prims = std::vector<platform::Primitive>;

// The marker lines as drawn: each colour's ink, dark enough in its hue to show on white.
inline QColor Ink(platform::COLORREF c) { return platform::ColorFromRef(MarkerInk(c)); }
inline const QColor kRed = Ink(crMeniscusMarker), kBlue = Ink(crBottomMarker), kGreen = Ink(crFitLimitMarker),
                    kGrey = Ink(crBoundMarker), kWhite(255, 255, 255);

// The marker values of the fixture.
struct Markers {
  float meniscus = 5.90f, minMeniscus = 5.80f, maxMeniscus = 6.60f;
  float left = 6.70f, right = 7.00f;
  float bottom = 7.20f, minBottom = 7.10f, maxBottom = 7.30f;
};

// Puts every global of the marker edit back to its start value.
inline void ResetMarkerEdit() {
  for (MarkerHandle& h : MarkerEditing().aMarkerHandles) h = MarkerHandle{};
  MarkerEditing().bMarkerDragging = MarkerEditing().bMarkerEditPending = MarkerEditing().bSlideEndedByKey =
      MarkerEditing().bAskMoveBounds = 0;
  MarkerEditing().nPendingMarkerX = nCursorLineX = 0;
  xCursorValue = MarkerEditing().xShiftedBoundLow = MarkerEditing().xShiftedBoundHigh = 0;
  bCursorShown = bPlaceMeniscusBottom = bPlaceRefMeniscus = bPlaceFitLimit = 0;
  MarkerEditing().nConfirmButtonsX = MarkerEditing().nConfirmButtonsY = 0;
  delete pConfirmButton;
  pConfirmButton = nullptr;
  delete pCancelButton;
  pCancelButton = nullptr;
}

class MarkerEditTest : public panetest::PaneWindowTest {
 protected:
  void SetUp() override {
    PaneWindowTest::SetUp();
    keep_.keep(xBufMeniscusDiff, bUserMeniscusBottomLimits, bMStarScreen, bMStarData, bApproachToEqTest,
               bEqTestPlotsMade, bRealtimeUpdate, bIntegrationRangeRequest, bRangeZoom, bRangeBand,
               bRangeSelectionArmed, bShowAnalysisPlot, bMeniscusDragArmed, bBottomDragArmed, bDLSData,
               bBufferSedCorrection, bBufMeniscusDiff);
    ResetMarkerEdit();
    Install(size_);
  }
  void TearDown() override {
    ResetMarkerEdit();
    bKeyInterrupt = 0;
    bStopRequest = 0;
    w->bRunActive = 0;
    w->bFitActive = 0;
    PaneWindowTest::TearDown();
  }

  // Installs the scans and markers anew, at the client size given, and paints the window.
  void Install(QSize size = QSize(1400, 1000), const Markers& m = Markers()) {
    ResetMarkerEdit();
    w->SetClientSize(size.width(), size.height());
    panetest::PaneScans setup;
    setup.r0 = 5.85f, setup.r1 = 7.25f;
    setup.meniscus = m.meniscus, setup.bottom = m.bottom, setup.left = m.left, setup.right = m.right;
    Load(setup);
    MINMENISCUS = m.minMeniscus, MAXMENISCUS = m.maxMeniscus;
    MINBOTTOM = m.minBottom, MAXBOTTOM = m.maxBottom;
    bChangedSinceRun = 0;
    w->Invalidate();
    before = w->RenderClient();
  }

  // The pixel x of a data value in the data plot.
  int X(float v) const { return MarkerPixelX(*pDataPlot, v, w->fClientWidth); }
  // The client rows of the data pane.
  int PaneTop() const { return MarkerPixelY(nDataPlotTop, w->fClientHeight); }
  int PaneBottom() const { return MarkerPixelY(nDataPlotBottom, w->fClientHeight); }

  // A marker dragged to the value v and released at row y, as the left button leaves it: the
  // handle selected, the cursor line at the release, the edit pending and the confirm pair shown.
  void PendingDrag(int kind, float v, int y = 300) {
    MarkerEditing().aMarkerHandles[kind].bSelected = 1;
    const int x = X(v);
    w->MoveCursorLine(x, false, 1);
    bCursorShown = 1;
    MarkerEditing().nPendingMarkerX = x;
    xCursorValue = v;
    MarkerEditing().bMarkerEditPending = 1;
    w->ShowConfirmButtons(x, y);
  }
  // A double click at the value v as the double-click handler leaves it: Ctrl places the meniscus
  // or the bottom, Shift the reference meniscus, a plain click a fit limit.
  enum class Place { MeniscusOrBottom, RefMeniscus, FitLimit };
  void Placement(Place kind, float v, int y = 300) {
    xCursorValue = v;
    w->MoveCursorLine(X(v), false, 1);
    bCursorShown = 1;
    bPlaceMeniscusBottom = kind == Place::MeniscusOrBottom;
    bPlaceRefMeniscus = kind == Place::RefMeniscus;
    bPlaceFitLimit = kind == Place::FitLimit;
    const int handle = kind == Place::MeniscusOrBottom ? kMeniscusMarker
                       : kind == Place::RefMeniscus    ? kRefMeniscusMarker
                                                       : kLeftLimitMarker;
    MarkerEditing().aMarkerHandles[handle].bSelected = 1;
    MarkerEditing().bMarkerEditPending = 1;
    w->ShowConfirmButtons(X(v), y);
  }

  void Enter() { testkit::PressKey(*w, Qt::Key_Return, Qt::NoModifier, "\r"); }
  void Tab() { testkit::PressKey(*w, Qt::Key_Tab, Qt::NoModifier, "\t"); }
  void ShiftTab() { testkit::PressKey(*w, Qt::Key_Backtab, Qt::ShiftModifier, "\t"); }
  void Esc() { testkit::PressKey(*w, Qt::Key_Escape, Qt::NoModifier, "\x1b"); }
  void Left() { testkit::PressKey(*w, Qt::Key_Left); }
  void Right() { testkit::PressKey(*w, Qt::Key_Right); }

  // The rows of column x over the data pane that have the colour.
  int RowsOf(const QImage& img, int x, QColor colour) const {
    int n = 0;
    for (int y = PaneTop(); y < PaneBottom(); ++y) n += img.pixelColor(x, y) == colour;
    return n;
  }
  // Whether the rows first .. last of column x all show the colour.
  static bool Column(const QImage& img, int x, QColor colour, int first, int last) {
    for (int y = first; y <= last; ++y)
      if (img.pixelColor(x, y) != colour) return false;
    return true;
  }
  // The columns of the data plot's frame (rows first .. last) that differ from the picture before
  // the edit (or from the one given), and of them those inverted at every row.  (Outside the frame the pane's
  // repaint draws the tick labels over themselves.)
  std::pair<std::vector<int>, std::vector<int>> ChangedColumns(const QImage& img, int first, int last) const {
    return ChangedColumns(img, before, first, last);
  }
  std::pair<std::vector<int>, std::vector<int>> ChangedColumns(const QImage& img, const QImage& from,
                                                               int first, int last) const {
    std::vector<int> changed, inverted;
    const int left = ClientPixelX(pDataPlot->nLeft, w->fClientWidth);
    const int right = ClientPixelX(pDataPlot->nRight, w->fClientWidth);
    for (int x = left; x <= right; ++x) {
      bool differs = false, allInverted = true;
      for (int y = first; y <= last; ++y) {
        const QRgb a = img.pixel(x, y), b = from.pixel(x, y);
        differs = differs || a != b;
        allInverted = allInverted && (a & 0xFFFFFF) == (~b & 0xFFFFFF);
      }
      if (differs) changed.push_back(x);
      if (allInverted) inverted.push_back(x);
    }
    return {changed, inverted};
  }
  bool Edited() const {
    for (const MarkerHandle& h : MarkerEditing().aMarkerHandles)
      if (h.bSelected || h.bMoveBounds) return true;
    return MarkerEditing().bMarkerEditPending || bCursorShown;
  }

  QImage before;  // the window as Install painted it
  QSize size_ = QSize(1400, 1000);

 private:
  runtest::ModelSnapshot model_;
  testkit::GlobalsRestorer keep_;
};

}  // namespace markertest
