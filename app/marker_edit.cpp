// The end of a marker edit: TXLAWindow::EndMarkerEdit confirms or cancels the pending edit, and
// TXLAWindow::SlideMarker plays the slide of a released marker before it waits for confirmation.
//
// A confirmed marker takes xCursorValue.  Its neighbours are kept consistent with it: the fit
// limits inside meniscus and bottom, the fit bounds outside the fit limits, each lower bound below
// its upper bound.  Every line that changes is drawn at once (an old line is erased by drawing it
// in white); the next paint draws all of them from the values.  A confirmed meniscus or bottom
// then asks "move fit limits, too?": confirming that moves its two fit bounds by the same
// distance.

#include <utility>

#include "app/globals.h"
#include "app/marker_bound_rules.h"
#include "app/marker_lines.h"
#include "app/marker_values.h"
#include "app/mouse_sliding.h"
#include "app/mstar_screen.h"
#include "app/txla_window.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "fit/meniscus_bottom_bounds.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/interrupt.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"

namespace {

constexpr platform::COLORREF kWhite = platform::RGB(255, 255, 255);

float Offset(float value, double delta) { return static_cast<float>(static_cast<double>(value) + delta); }

bool IsBound(int kind) { return kind >= kMinMeniscusMarker && kind <= kMaxBottomMarker; }

platform::COLORREF MarkerColour(int kind) {
  switch (kind) {
    case kMeniscusMarker:
      return crMeniscusMarker;
    case kRefMeniscusMarker:
      return crRefMeniscusMarker;
    case kBottomMarker:
      return crBottomMarker;
    case kLeftLimitMarker:
    case kRightLimitMarker:
      return crFitLimitMarker;
    default:
      return crBoundMarker;
  }
}

// The first selected marker, or -1.
int SelectedMarker() {
  for (int k = 0; k < kMarkerKinds; ++k)
    if (MarkerEditing().aMarkerHandles[k].bSelected) return k;
  return -1;
}

}  // namespace

float MarkerValue(int kind) {
  switch (kind) {
    case kMeniscusMarker:
      return Meniscus;
    case kRefMeniscusMarker:
      return static_cast<float>(Meniscus - xBufMeniscusDiff);
    case kBottomMarker:
      return Bottom;
    case kLeftLimitMarker:
      return FitLeftLim;
    case kRightLimitMarker:
      return FitRightLim;
    case kMinMeniscusMarker:
      return MINMENISCUS;
    case kMaxMeniscusMarker:
      return MAXMENISCUS;
    case kMinBottomMarker:
      return MINBOTTOM;
    case kMaxBottomMarker:
      return MAXBOTTOM;
    default:
      return 0;
  }
}

void TXLAWindow::DrawMarker(int kind, float value) {
  if (value == 0 || !pDataPlot) return;
  if (IsBound(kind))
    DrawDashedMarkerLine(DataPixelX(value), MarkerColour(kind), kBoundDashes, 1);
  else
    DrawMarkerLine(DataPixelX(value), MarkerColour(kind), 1);
}

void TXLAWindow::EraseMarker(float value, bool dashedErase) {
  if (value == 0 || !pDataPlot) return;
  if (dashedErase)
    DrawDashedMarkerLine(DataPixelX(value), kWhite, kBoundDashes, 1);
  else
    DrawMarkerLine(DataPixelX(value), kWhite, 1);
}

void TXLAWindow::EndMarkerEdit(bool bAccept) {
  MarkerEditState& edit = MarkerEditing();
  // An open double-click placement is settled by the keys' Enter and Esc.
  if (bPlaceMeniscusBottom || bPlaceFitLimit || bPlaceRefMeniscus) {
    EvChar(bAccept ? 13 : 27, 1, 0);
    return;
  }
  edit.bMarkerEditPending = 0;
  if (edit.nPendingMarkerX != 0) DrawMarkerLine(edit.nPendingMarkerX, kWhite, 1);
  edit.nPendingMarkerX = 0;
  bCursorShown = 0;
  DestroyConfirmButtons(true);

  const int kind = SelectedMarker();
  if (!bAccept) {
    // Nothing changes; an open bounds question is dropped with the bounds as they are.
    edit.aMarkerHandles[kMeniscusMarker].bMoveBounds = 0;
    edit.aMarkerHandles[kBottomMarker].bMoveBounds = 0;
    for (MarkerHandle& h : edit.aMarkerHandles) h.bSelected = 0;
    if (kind >= 0) DrawMarker(kind, MarkerValue(kind));
    xCursorValue = 0;
    return;
  }

  const float x = xCursorValue;
  MarkerHandle& meniscus = edit.aMarkerHandles[kMeniscusMarker];
  MarkerHandle& bottom = edit.aMarkerHandles[kBottomMarker];
  if (kind == kMeniscusMarker || kind == kBottomMarker) {
    ConfirmMarker(kind, x);
  } else if (meniscus.bMoveBounds && !bMStarScreen) {
    meniscus.bMoveBounds = 0;
    EraseMarker(MINMENISCUS, true);
    EraseMarker(MAXMENISCUS, true);
    MINMENISCUS = edit.xShiftedBoundLow;
    MAXMENISCUS = edit.xShiftedBoundHigh;
    DrawMarker(kMinMeniscusMarker, MINMENISCUS);
    DrawMarker(kMaxMeniscusMarker, MAXMENISCUS);
    ApplyMaxMeniscusRule();
  } else if (bottom.bMoveBounds && !bMStarScreen) {
    bottom.bMoveBounds = 0;
    EraseMarker(MINBOTTOM, true);
    EraseMarker(MAXBOTTOM, true);
    MINBOTTOM = edit.xShiftedBoundLow;
    MAXBOTTOM = edit.xShiftedBoundHigh;
    DrawMarker(kMinBottomMarker, MINBOTTOM);
    DrawMarker(kMaxBottomMarker, MAXBOTTOM);
    ApplyMinBottomRule();
  } else if (kind >= 0) {
    ConfirmMarker(kind, x);
  }
  if (kind >= 0) edit.aMarkerHandles[kind].bSelected = 0;
  xCursorValue = 0;

  ApplyLeftFitLimit();
  ApplyRightFitLimit();
  CopyParamsToFitVector();
  if (bMStarScreen) MStarButtonClick(*this, 0);
  bChangedSinceRun = 1;
}

void TXLAWindow::ConfirmMarker(int kind, float x) {
  MarkerEditState& edit = MarkerEditing();
  switch (kind) {
    case kMeniscusMarker:
    case kBottomMarker: {
      const bool isMeniscus = kind == kMeniscusMarker;
      float& value = isMeniscus ? Meniscus : Bottom;
      float& low = isMeniscus ? MINMENISCUS : MINBOTTOM;
      float& high = isMeniscus ? MAXMENISCUS : MAXBOTTOM;
      // The bounds keep their distance to the marker, should the user want them moved along.
      edit.xShiftedBoundHigh =
          static_cast<float>(static_cast<double>(x) - (static_cast<double>(value) - high));
      edit.xShiftedBoundLow = static_cast<float>(static_cast<double>(x) - (static_cast<double>(value) - low));
      EraseMarker(value);
      value = x;
      DrawMarker(kind, value);
      if (!bMStarScreen) {
        if (value < low)
          low = value;
        else if (value > high)
          high = isMeniscus ? Offset(value, 0.002) : value;
        if (isMeniscus) {
          if (FitLeftLim < Meniscus) FitLeftLim = Offset(Meniscus, 0.005);
          ApplyMaxMeniscusRule();
        } else {
          // The common end's clamp then pulls the right limit inside the bottom.
          if (Bottom < FitRightLim) FitRightLim = Bottom;
          ApplyMinBottomRule();
        }
      }
      edit.aMarkerHandles[kind].bMoveBounds = 1;
      edit.aMarkerHandles[kind].bSelected = 0;
      xCursorValue = 0;
      edit.bAskMoveBounds = 1;
      if (!bMStarScreen)
        ShowConfirmButtons(0, 0);
      else
        EndMarkerEdit(true);  // no bounds on the M* screen: only the common end
      edit.bAskMoveBounds = 0;
      edit.bMarkerEditPending = 1;
      if (bMStarScreen) {
        PaintMStarMulti(*this);
      }
      break;
    }
    case kRefMeniscusMarker:
      // The reference is placed relative to the meniscus: without one there is nothing to set.
      if (Meniscus == 0) break;
      EraseMarker(MarkerValue(kRefMeniscusMarker));
      xBufMeniscusDiff = static_cast<double>(Meniscus) - x;
      DrawMarker(kRefMeniscusMarker, MarkerValue(kRefMeniscusMarker));
      break;
    case kMinMeniscusMarker:
    case kMaxMeniscusMarker:
    case kMinBottomMarker:
    case kMaxBottomMarker: {
      const bool ofMeniscus = kind == kMinMeniscusMarker || kind == kMaxMeniscusMarker;
      const bool lower = kind == kMinMeniscusMarker || kind == kMinBottomMarker;
      float& low = ofMeniscus ? MINMENISCUS : MINBOTTOM;
      float& high = ofMeniscus ? MAXMENISCUS : MAXBOTTOM;
      float& marker = ofMeniscus ? Meniscus : Bottom;
      (lower ? low : high) = x;
      // A lower bound dragged past the upper one (or the reverse) exchanges the two.
      if (low > high) std::swap(low, high);
      DrawMarker(ofMeniscus ? kMinMeniscusMarker : kMinBottomMarker, low);
      DrawMarker(ofMeniscus ? kMaxMeniscusMarker : kMaxBottomMarker, high);
      // The marker follows a bound that passes it.
      const float pulled = lower ? (marker < low ? low : marker) : (high < marker ? high : marker);
      if (pulled != marker) {
        EraseMarker(marker);
        marker = pulled;
        DrawMarker(ofMeniscus ? kMeniscusMarker : kBottomMarker, marker);
      }
      if (ofMeniscus)
        ApplyMaxMeniscusRule();
      else
        ApplyMinBottomRule();
      break;
    }
    case kLeftLimitMarker:
    case kRightLimitMarker:
      ConfirmFitLimit(kind, x);
      break;
    default:
      break;
  }
}

void TXLAWindow::ConfirmFitLimit(int kind, float x) {
  const bool left = kind == kLeftLimitMarker;
  float& limit = left ? FitLeftLim : FitRightLim;
  EraseMarker(limit);
  limit = x;
  DrawMarker(kind, limit);
  // Exchanged before the meniscus and bottom checks.
  if (FitRightLim < FitLeftLim) std::swap(FitLeftLim, FitRightLim);
  if (left) {
    if (Meniscus > 0 && FitLeftLim < Meniscus) {
      FitLeftLim = Offset(Meniscus, 0.005);
      DrawMarker(kLeftLimitMarker, FitLeftLim);
    } else if (Bottom > 0 && FitRightLim > Bottom) {
      FitRightLim = Offset(Bottom, -0.005);
      DrawMarker(kRightLimitMarker, FitRightLim);
    }
  } else {
    // The limit moves onto the meniscus or the bottom, whose line then stands for it.
    if (Meniscus > 0 && FitRightLim < Meniscus) {
      EraseMarker(FitRightLim);
      FitRightLim = Meniscus;
      DrawMarker(kMeniscusMarker, Meniscus);
    } else if (Bottom > 0 && FitRightLim > Bottom) {
      EraseMarker(FitRightLim);
      FitRightLim = Bottom;
      DrawMarker(kBottomMarker, Bottom);
    }
  }
  if (bMStarScreen) return;
  if (left) {
    ApplyMaxMeniscusRule();
    ApplyMinBottomRule();
    for (int bound = kMinMeniscusMarker; bound <= kMaxBottomMarker; ++bound)
      DrawMarker(bound, MarkerValue(bound));
  } else {
    ApplyMinBottomRule();
  }
}

void TXLAWindow::SlideMarker() {
  MarkerEditState& edit = MarkerEditing();
  if (!pDataPlot) return;
  const int frameLeft = ClientPixelX(pDataPlot->nLeft, fClientWidth);
  const int frameRight = ClientPixelX(pDataPlot->nRight, fClientWidth);
  if (edit.nPendingMarkerX < frameLeft || edit.nPendingMarkerX > frameRight) return;

  // The line slides between its neighbours, or within the plot's frame.
  int lower = frameLeft, upper = frameRight;
  switch (SelectedMarker()) {
    case kMeniscusMarker:
    case kRefMeniscusMarker:
      upper = DataPixelX(MINBOTTOM);
      break;
    case kBottomMarker:
      lower = DataPixelX(MAXMENISCUS);
      break;
    case kLeftLimitMarker:
      lower = DataPixelX(MAXMENISCUS), upper = DataPixelX(FitRightLim);
      break;
    case kRightLimitMarker:
      lower = DataPixelX(FitLeftLim), upper = DataPixelX(MINBOTTOM);
      break;
    case kMinMeniscusMarker:
      upper = DataPixelX(MAXMENISCUS);
      break;
    case kMaxMeniscusMarker:
      lower = DataPixelX(MINMENISCUS), upper = DataPixelX(FitLeftLim);
      break;
    case kMinBottomMarker:
      lower = DataPixelX(FitRightLim), upper = DataPixelX(MAXBOTTOM);
      break;
    case kMaxBottomMarker:
      lower = DataPixelX(MINBOTTOM);
      break;
    default:
      break;
  }
  int* positions = nullptr;
  float* delays = nullptr;
  int n = 0;
  if (!SlidePath(lower, upper, edit.nPendingMarkerX, &positions, &delays, &n)) return;

  edit.bSlideEndedByKey = 0;
  char key = 0;
  bool stoppedByKey = false;
  for (int k = 1; k <= n; ++k) {
    if (!(delays[k] > 0)) continue;
    if (GetPressedChar(&key)) {
      stoppedByKey = true;
      break;
    }
    WaitSeconds(delays[k]);
    edit.nPendingMarkerX = positions[k];
    if (pDataPlot) xCursorValue = MarkerValueAtPixel(*pDataPlot, positions[k], fClientWidth);
    MoveCursorLine(positions[k], true, 1);
  }
  free_ivector(positions, 1, n);
  free_vector(delays, 1, n);
  if (!stoppedByKey) return;
  if (key == 9 || key == 13) {
    edit.bSlideEndedByKey = 1;
    EndMarkerEdit(true);
  } else if (key == 27) {
    edit.bSlideEndedByKey = 1;
    EndMarkerEdit(false);
  }
}

bool ApplyMaxMeniscusRule() {
  if (bMStarScreen || !MaxMeniscusBeyondLeftLimit()) return false;
  MAXMENISCUS = MaxMeniscusBelowLeftLimit();
  if (MAXMENISCUS < Meniscus) MAXMENISCUS = Offset(Meniscus, 0.0001);
  return true;
}

bool ApplyMinBottomRule() {
  if (bMStarScreen || !MinBottomInsideRightLimit()) return false;
  MINBOTTOM = MinBottomBeyondRightLimit();
  if (MINBOTTOM > Bottom) MINBOTTOM = Offset(Bottom, -0.0001);
  return true;
}
