// The keys of the main window's plots: TXLAWindow::EvKeyDown and TXLAWindow::EvChar.
//
// While Run or Fit is busy every key only asks the computation to stop.  Otherwise a key going
// down interrupts the realtime update, and Left and Right move a shown cursor line by 0.0003 cm.
// Of the characters, Esc backs out of whatever special view or edit is open, and Enter and Tab
// confirm a pending marker edit or turn a double-click placement into the meniscus, the bottom,
// the reference meniscus or a fit limit.  Every other key reaches the commands only through the
// accelerator tables.

#include <cmath>
#include <cstdio>
#include <utility>

#include "app/distribution_tools.h"
#include "app/globals.h"
#include "app/marker_bound_rules.h"
#include "app/mstar_screen.h"
#include "app/realtime_update.h"
#include "app/select_range_button.h"
#include "app/txla_window.h"
#include "distrib/globals.h"
#include "equilibrium/globals.h"
#include "equilibrium/mode_exits.h"
#include "fit/globals.h"
#include "fit/meniscus_bottom_bounds.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "platform/core/computation_state.h"
#include "platform/core/cursors.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "platform/core/keys.h"
#include "plot/analysis_plots.h"
#include "plot/globals.h"
#include "plot/screen_button.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"

namespace {

constexpr unsigned kEnter = 13, kTab = 9, kEscape = 27;

float Offset(float value, double delta) { return static_cast<float>(static_cast<double>(value) + delta); }

bool PlacementOpen() { return bPlaceMeniscusBottom || bPlaceRefMeniscus || bPlaceFitLimit; }

// The smallest first and the largest last radius of the loaded scans (1000 and 0 without any).
std::pair<float, float> DataRadialRange() {
  float first = 1000, last = 0;
  for (int i = 1; i <= nScans; ++i) {
    if (!LoadedScans().HasRadius() || !LoadedScans().HasPoints() || LoadedScans().Points(i) < 1 ||
        !LoadedScans().Radius(i))
      continue;
    if (LoadedScans().Radius(i)[1] < first) first = LoadedScans().Radius(i)[1];
    if (LoadedScans().Radius(i)[LoadedScans().Points(i)] > last)
      last = LoadedScans().Radius(i)[LoadedScans().Points(i)];
  }
  return {first, last};
}

void ClearPlacementHandles() {
  MarkerEditState& edit = MarkerEditing();
  edit.aMarkerHandles[kMeniscusMarker].bSelected = 0;
  edit.aMarkerHandles[kRefMeniscusMarker].bSelected = 0;
  edit.aMarkerHandles[kLeftLimitMarker].bSelected = 0;
}

}  // namespace

void TXLAWindow::EvTimer(unsigned id) { RealtimeTimerTick(*this, id); }

void TXLAWindow::RemoveCursorLine() {
  // Erased while still shown: a paint that was put off and comes first draws it where it is erased.
  MoveCursorLine(0, true, 1);
  bCursorShown = 0;
}

void TXLAWindow::EvKeyDown(unsigned key, unsigned, unsigned) {
  if (bRunActive || bFitActive) {
    bStopRequest = 1;
    return;
  }
  bKeyInterrupt = 1;
  if (bRealtimeUpdate) EvTimer(kRealtimeTimerId);
  if (bMStarScreen && (key == platform::VK_PRIOR || key == platform::VK_NEXT)) {
    TurnMStarPage(*this, key == platform::VK_NEXT ? 1 : -1);
    return;
  }
  if (!pDataPlot || !bCursorShown || (key != platform::VK_LEFT && key != platform::VK_RIGHT)) return;
  xCursorValue = Offset(xCursorValue, key == platform::VK_LEFT ? -0.0003 : 0.0003);
  // The pending line keeps its place (nPendingMarkerX); a confirmation takes xCursorValue.
  MoveCursorLine(DataPixelX(xCursorValue), true, 1);
  char text[40];
  std::snprintf(text, sizeof text, "%1.4f    ", static_cast<double>(xCursorValue));
  ClientDC dc(*this);
  dc->TextOut(10, 50, text);
}

void TXLAWindow::EvChar(unsigned key, unsigned, unsigned) {
  if (bRunActive || bFitActive) {
    bStopRequest = 1;
    return;
  }
  // A one-shot view gives way to the panes at any key.
  if (bSidePlotShown || bAdHocPlotShown) RequestRepaint();
  if (!pDataPlot) return;
  if (pPointCancelButton) OnPointEditorButton(0);
  if (key == kEscape)
    EscapeKey();
  else if (key == kEnter || key == kTab)
    ConfirmKey();
}

void TXLAWindow::EscapeKey() {
  if (bMeniscusDragArmed || bBottomDragArmed) platform::SetCursor(platform::Cursor::Arrow);
  bMeniscusDragArmed = bBottomDragArmed = 0;
  if (bMStarScreen) {
    LeaveMStarMulti(*this);
    RequestRepaint();
  }
  if (nPeakLabels > 0) DestroyPeakButtons(this);
  // A pending edit is cancelled and nothing else: the views below wait for the next Esc.
  if (MarkerEditing().bMarkerEditPending && !PlacementOpen()) {
    EndMarkerEdit(false);
    return;
  }
  if (bEqTestPlotsMade) {
    LeaveEqTestMode();
    RequestRepaint();
  }
  if (bCursorShown) {
    // An open placement is dropped with its cursor line.
    MarkerEditing().bMarkerEditPending = 0;
    DestroyConfirmButtons(true);
    ClearPlacementHandles();
    RemoveCursorLine();
    xCursorValue = 0;
    bPlaceMeniscusBottom = bPlaceRefMeniscus = bPlaceFitLimit = 0;
    bIntegrationRangeRequest = 0;
    bRangeZoom = 0;
    RepaintDataPaneAndMarkers();
  }
  if (bRangeSelectionArmed) {
    bRangeSelectionArmed = 0;
    bRangeBand = 0;
    bIntegrationRangeRequest = 0;
    bRangeZoom = 0;
    ToggleSelectRangeButton();
    if (pSelectRangeButton) pSelectRangeButton->Show(*this);
  }
  if (bShowAnalysisPlot && pAnalysisPlot) {
    SetModelOption(bShowAnalysisPlot, false);
    FreeLsgExtrapolation();
    RequestRepaint();
  }
  platform::SetCursor(platform::Cursor::Arrow);
}

void TXLAWindow::ConfirmKey() {
  if (MarkerEditing().bMarkerEditPending && !PlacementOpen()) {
    EndMarkerEdit(true);
    return;
  }
  struct Remembered {
    int kind;
    float* value;
    float old;
  };
  Remembered markers[] = {
      {kMeniscusMarker, &Meniscus, Meniscus},          {kBottomMarker, &Bottom, Bottom},
      {kLeftLimitMarker, &FitLeftLim, FitLeftLim},     {kRightLimitMarker, &FitRightLim, FitRightLim},
      {kMinMeniscusMarker, &MINMENISCUS, MINMENISCUS}, {kMaxMeniscusMarker, &MAXMENISCUS, MAXMENISCUS},
      {kMinBottomMarker, &MINBOTTOM, MINBOTTOM},       {kMaxBottomMarker, &MAXBOTTOM, MAXBOTTOM},
  };
  MarkerEditing().bMarkerEditPending = 0;
  DestroyConfirmButtons(true);
  ClearPlacementHandles();

  if (bCursorShown) {
    const float x = xCursorValue;
    if (bPlaceMeniscusBottom) {
      if (!PlaceMeniscusOrBottom(x)) return;
    } else if (bPlaceRefMeniscus) {
      bPlaceRefMeniscus = 0;
      xBufMeniscusDiff = static_cast<double>(Meniscus) - x;
    } else if (bPlaceFitLimit) {
      PlaceFitLimit(x);
    }
    // The placed marker's line takes the cursor line's place.
    RemoveCursorLine();
    xCursorValue = 0;
  }

  if (Meniscus != 0 && !bPlaceMeniscusBottom) DrawMarker(kMeniscusMarker, Meniscus);
  if (bBufferSedCorrection && bBufMeniscusDiff && !bPlaceRefMeniscus)
    DrawMarker(kRefMeniscusMarker, static_cast<float>(Meniscus - xBufMeniscusDiff));
  if (Bottom != 0) DrawMarker(kBottomMarker, Bottom);
  if (FitLeftLim != 0 && !bPlaceFitLimit) DrawMarker(kLeftLimitMarker, FitLeftLim);
  if (FitRightLim != 0) DrawMarker(kRightLimitMarker, FitRightLim);

  bool meniscusOrBottomMoved = false;
  for (const Remembered& m : markers) {
    if (*m.value == m.old) continue;
    if (m.kind >= kMinMeniscusMarker) {
      if (!bMStarScreen) {
        EraseMarker(m.old, true);
        DrawMarker(m.kind, *m.value);
      }
    } else {
      EraseMarker(m.old);
    }
    meniscusOrBottomMoved = meniscusOrBottomMoved || m.kind == kMeniscusMarker || m.kind == kBottomMarker;
  }
  if (meniscusOrBottomMoved) SetAutoMeniscusBottomLimits();
}

bool TXLAWindow::PlaceMeniscusOrBottom(float x) {
  bChangedSinceRun = 1;
  bPlaceMeniscusBottom = 0;
  const auto [first, last] = DataRadialRange();
  auto ask = [](const char* text) {
    return platform::MessageBox("", text, platform::Icon::Question, platform::Buttons::YesNo, true) ==
           platform::IDYES;
  };
  if (Meniscus == 0) {
    Meniscus = x;
  } else if (Bottom == 0) {
    Bottom = x;
  } else if ((Bottom > last && last - x < x - first) || (Meniscus < first && x - first < last - x)) {
    // A line near one end of the data, while the marker of that end lies beyond the data: ask
    // which it is, the marker of the nearer end first.
    const bool bottomFirst = Bottom > last && last - x < x - first;
    bool placed = true;
    {
      PromptScope prompt(*this);
      if (ask(bottomFirst ? "set bottom?" : "set meniscus?"))
        (bottomFirst ? Bottom : Meniscus) = x;
      else if (ask(bottomFirst ? "set meniscus?" : "set bottom?"))
        (bottomFirst ? Meniscus : Bottom) = x;
      else
        placed = false;
    }
    if (!placed) {
      RemoveCursorLine();
      xCursorValue = 0;
      RepaintDataPaneAndMarkers();
      return false;
    }
  } else if (x - Meniscus <= Bottom - x) {
    Meniscus = x;
  } else {
    Bottom = x;
  }
  if (Meniscus > Bottom) std::swap(Meniscus, Bottom);
  CopyParamsToFitVector();
  if (MaxMeniscusBeyondLeftLimit()) {
    EraseMarker(MAXMENISCUS);
    MAXMENISCUS = MaxMeniscusBelowLeftLimit();
    DrawMarker(kMaxMeniscusMarker, MAXMENISCUS);
  }
  if (MinBottomInsideRightLimit()) {
    EraseMarker(MINBOTTOM);
    MINBOTTOM = MinBottomBeyondRightLimit();
    DrawMarker(kMinBottomMarker, MINBOTTOM);
  }
  SetAutoMeniscusBottomLimits();
  return true;
}

void TXLAWindow::PlaceFitLimit(float x) {
  bPlaceFitLimit = 0;
  if (FitLeftLim == 0)
    FitLeftLim = x;
  else if (FitRightLim == 0)
    FitRightLim = x;
  else if (Meniscus != 0 && (Bottom != 0 || bDLSData) &&
           std::fabs(FitRightLim - x) < std::fabs(x - FitLeftLim))
    FitRightLim = x;  // the nearer limit; at equal distance the left one
  else
    FitLeftLim = x;
  if (nScans > 0 && FitRightLim == 0) {
    // The other end of the data becomes the other limit.
    if (x - Meniscus <= Bottom - x)
      FitRightLim = DataRadialRange().second;
    else if (LoadedScans().HasPoints() && LoadedScans().Points(1) > 0 && LoadedScans().HasRadius() &&
             LoadedScans().Radius(1))
      FitRightLim = LoadedScans().Radius(1)[1];
  }
  if (FitLeftLim > FitRightLim) std::swap(FitLeftLim, FitRightLim);
  if (Meniscus > 0 && FitLeftLim <= Meniscus) FitLeftLim = Offset(Meniscus, 0.01);
  if (Bottom > 0 && FitRightLim >= Bottom) FitRightLim = Offset(Bottom, -0.01);
  // The old bound is erased with a solid white line, the new one drawn.
  const float maxMeniscus = MAXMENISCUS, minBottom = MINBOTTOM;
  if (ApplyMaxMeniscusRule()) {
    EraseMarker(maxMeniscus);
    DrawMarker(kMaxMeniscusMarker, MAXMENISCUS);
  }
  if (ApplyMinBottomRule()) {
    EraseMarker(minBottom);
    DrawMarker(kMinBottomMarker, MINBOTTOM);
  }
  ApplyLeftFitLimit();
  ApplyRightFitLimit();
  if (bMStarScreen) MStarButtonClick(*this, 0);
}
