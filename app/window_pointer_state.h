#pragma once
// The main window's transient state of the pointer and of its short-lived on-screen editors: the
// marker edit, the point editor, the scan-name label, the read-outs of the left button and of
// mouse moves, the right button's band, the mouse slide and the ticks of the realtime update.
// None of it is stored or shown in a dialog; it lives from a press or a command to its release or
// confirmation.  One object per group, defined in app/globals.cpp and reached through its
// accessor; a start-state restore puts each back to the values given here.
//
// GUI thread only.

#include <cstdint>
#include <string>

// ===== The marker edit (app/marker_edit.cpp, app/window_keys.cpp) ===========================
// The nine editable markers, in the order of MarkerEditState::aMarkerHandles.
enum MarkerKind : int {
  kMeniscusMarker,     // Meniscus
  kRefMeniscusMarker,  // Meniscus - xBufMeniscusDiff, with the buffer-mismatch correction
  kBottomMarker,       // Bottom
  kLeftLimitMarker,    // FitLeftLim
  kRightLimitMarker,   // FitRightLim
  kMinMeniscusMarker,  // MINMENISCUS
  kMaxMeniscusMarker,  // MAXMENISCUS
  kMinBottomMarker,    // MINBOTTOM
  kMaxBottomMarker,    // MAXBOTTOM
  kMarkerKinds
};
// One marker's edit state: grabbed, dragged or waiting for confirmation (bSelected); its move was
// confirmed and "move fit limits, too?" is open (bMoveBounds: meniscus and bottom only); its line's
// device x at the last hit test (nPixelX).
struct MarkerHandle {
  std::uint8_t bSelected = 0;
  std::uint8_t bMoveBounds = 0;
  int nPixelX = 0;
};
struct MarkerEditState {
  MarkerHandle aMarkerHandles[kMarkerKinds];
  // The left button holds a marker line.
  std::uint8_t bMarkerDragging = 0;
  // A press hits a line when the pointer lies strictly within this many pixels of it.
  int nMarkerHitTolerance = 2;
  // A marker was dropped at a new place (or a cursor line placed by double click) and waits for
  // Enter, Tab or "confirm", or for Esc, "cancel" or a press beside the buttons; the device x of
  // its line (0: none).
  std::uint8_t bMarkerEditPending = 0;
  int nPendingMarkerX = 0;
  // A slide of a released marker was ended by a key that already confirmed or cancelled the edit.
  std::uint8_t bSlideEndedByKey = 0;
  // The fit bounds of the confirmed meniscus or bottom moved by the same distance (cm); applied
  // only when "move fit limits, too?" is confirmed.
  float xShiftedBoundLow = 0;
  float xShiftedBoundHigh = 0;
  // Set only while the confirm pair of that question is made: it then reads "move fit limits,
  // too?" and stands where the previous pair stood.
  std::uint8_t bAskMoveBounds = 0;
  // The pixel position given to the last CommandWindow::ShowConfirmButtons.
  int nConfirmButtonsX = 0;
  int nConfirmButtonsY = 0;
};
MarkerEditState& MarkerEditing();

// ===== The point editor and the scan-name label (app/point_editor.cpp) ======================
struct PointEditorState {
  // The position (time order) of the scan whose point it edits, 0 while closed; the 1-based index
  // of that point; the anchor (client pixels) of the second column and whether the columns stand
  // right of the point.
  int nPointEditScan = 0;
  int nPointEditPoint = 0;
  int nPointActionX = 0;
  int nPointActionY = 0;
  std::uint8_t bPointActionRight = 0;
};
PointEditorState& PointEditing();
// The label that names the scan under the mouse pointer (its button is pScanNameButton): the
// pointer position it was made at and the scan's position in time order (0: none shown).
struct ScanNameLabelState {
  int nScanNameX = 0;
  int nScanNameY = 0;
  int nScanNameShown = 0;
};
ScanNameLabelState& ScanNameLabel();

// ===== Read-outs of the left button and of mouse moves (app/left_button.cpp, app/mouse_move.cpp)
struct PointerReadoutState {
  // The 1-based index of the point the last point hit test found (0: none), and the half-size of
  // a data point's hit box in pixels.
  int nHitPointIndex = 0;
  int nPointHitTolerance = 3;
  // The two read-out lines drawn at device positions (10, 50) and (10, 70): the radius and the
  // signal of a picked point, or blanks.
  std::string szReadout1;
  std::string szReadout2;
  // No marker line is highlighted under the pointer: the lines show their normal colours.
  std::uint8_t bMarkerHoverCleared = 1;
  // The side plot's data coordinates of the pointer while the equilibrium test's series are
  // chosen.
  float xReadoutX = 0;
  float xReadoutY = 0;
};
PointerReadoutState& PointerReadout();

// ===== The right button's band (app/right_button.cpp) ========================================
// The band's corners in client pixels: the fixed corner, the moving corner, the moving corner as
// last drawn, and the smallest and largest x the moving corner reached during the drag.
struct RightBandState {
  int nBandStartX = 0, nBandStartY = 0;
  int nBandX = 0, nBandY = 0;
  int nBandPrevX = 0, nBandPrevY = 0;
  int nBandMinX = 0, nBandMaxX = 0;
};
RightBandState& RightBandDrag();

// ===== Mouse sliding (app/mouse_sliding.h) ==================================================
// The ring of the last pointer samples of a drag, oldest first: pointer x and y (device pixels)
// and the clock time in milliseconds (platform::NowMs).
inline constexpr int kSlideSamples = 8;
struct SlideSamplePoint {
  int x = 0, y = 0;
};
struct MouseSlideState {
  int nSlideSamples = 0;
  SlideSamplePoint aSlideX[kSlideSamples];
  double aSlideTime[kSlideSamples] = {};
  // The release velocity (pixels/s) and the time between the last two samples (s).
  float xSlideVelocity = 0;
  float xSlideLastInterval = 0;
  // The physics of a slide: friction against the motion (pixels/s^2, its magnitude counts), the
  // pull toward the wall hit first with bouncing on (pixels/s^2), the share of the speed lost at a
  // wall contact, and the step of the path (s).
  float xSlideDeceleration = -2000;
  float xSlideWallPull = 20000;
  float xSlideBounceLoss = 0.3f;
  float xSlideTimeStep = 0.005f;
};
MouseSlideState& MouseSlide();

// ===== The ticks of the realtime update of files (app/realtime_update.h) =====================
struct RealtimeTickState {
  // The previous tick changed the distribution range: the next tick reloads and runs.
  std::uint8_t bRangeAdjusted = 0;
  // The temperature warning was given (set at the start in the equilibrium test).
  std::uint8_t bTemperatureWarned = 0;
  // The mode is being ended: timer ticks are ignored.
  std::uint8_t bRealtimeStopping = 0;
};
RealtimeTickState& RealtimeTicks();
