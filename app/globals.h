#pragma once
// Globals of the main window and command layer that no engine reads (those that engines read are
// in platform/core: program_paths.h, sound_cues.h, debug_log.h, computation_state.h,
// preference_files.h).  Defined in app/globals.cpp.
//
// Thread: GUI thread only.

#include <cstdint>
#include <string>

#include "platform/qt/dc.h"

class CScreenButton;

// Appended to every wizard message: how to switch them off.
extern std::string szWizardHint;

// Run and Fit refuse data whose signal rises faster than xMaxGradient (signal per cm) over four
// consecutive points inside the fit limits, while bGradientCheck is on (command 868).
extern std::uint8_t bGradientCheck;  // 1
extern float xMaxGradient;           // 500

// The address of the on-line help page: the build setting RAVLEN_HELP_PAGE, which the environment
// variable of the same name overrides; without either, the help page in the program folder.
// Set when the help prompt is shown.
extern std::string szHelpPage;
std::string HelpPageAddress();

// Set while the main window paints onto a printer page; Paint then takes its print branch.
extern std::uint8_t bPrinting;

// The window caption of the loaded data ("SEDIMENTATION ANALYSIS -> <first file>..."), set by
// the loaders.
extern std::string szStatusTitle;

// Flags of the window's paint (app/paint.cpp): a paint without erasing was turned into one full
// repaint with erasing; the last paint showed the approach-to-equilibrium plot in place of the
// panes (the side plot's flag is bSidePlotShown, plot/globals.h).
extern std::uint8_t bFullRepaintPending;
extern std::uint8_t bAdHocPlotShown;

// ===== Marker lines of the data pane (app/marker_lines.h) ===================================
// Colours of the marker lines; a line is erased by drawing it again in white.
inline constexpr platform::COLORREF crMeniscusMarker = platform::RGB(255, 0, 0);
inline constexpr platform::COLORREF crRefMeniscusMarker = platform::RGB(255, 0, 255);
inline constexpr platform::COLORREF crBottomMarker = platform::RGB(0, 0, 255);
inline constexpr platform::COLORREF crFitLimitMarker = platform::RGB(0, 255, 0);
inline constexpr platform::COLORREF crBoundMarker = platform::RGB(200, 200, 200);
// The bounds are drawn with this many dashes.
inline constexpr int kBoundDashes = 30;
// The cursor line: its value (data x, cm for radial scans), whether it is shown (with its value
// at (10, 50)), and the device x it was drawn at last (0: none).
extern float xCursorValue;
extern std::uint8_t bCursorShown;
extern int nCursorLineX;
// Placement by double-click, at most one at a time: the cursor line stands in for the meniscus or
// bottom (Ctrl), the reference meniscus (Shift) or a fit limit (plain); that marker is not drawn
// meanwhile.
extern std::uint8_t bPlaceMeniscusBottom;
extern std::uint8_t bPlaceRefMeniscus;
extern std::uint8_t bPlaceFitLimit;

// ===== The marker edit (app/marker_edit.cpp, app/window_keys.cpp) ===========================
// The nine editable markers, in the order of aMarkerHandles.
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
extern MarkerHandle aMarkerHandles[kMarkerKinds];
// The left button holds a marker line.
extern std::uint8_t bMarkerDragging;
// A press hits a line when the pointer lies strictly within this many pixels of it.
extern int nMarkerHitTolerance;  // 2
// A marker was dropped at a new place (or a cursor line placed by double click) and waits for
// Enter, Tab or "confirm", or for Esc, "cancel" or a press beside the buttons; the device x of its
// line (0: none).
extern std::uint8_t bMarkerEditPending;
extern int nPendingMarkerX;
// A slide of a released marker was ended by a key that already confirmed or cancelled the edit.
extern std::uint8_t bSlideEndedByKey;
// The fit bounds of the confirmed meniscus or bottom moved by the same distance (cm); applied
// only when "move fit limits, too?" is confirmed.
extern float xShiftedBoundLow;
extern float xShiftedBoundHigh;
// Set only while the confirm pair of that question is made: it then reads "move fit limits,
// too?" and stands where the previous pair stood.
extern std::uint8_t bAskMoveBounds;
// The pixel position given to the last CommandWindow::ShowConfirmButtons.
extern int nConfirmButtonsX;
extern int nConfirmButtonsY;

// ===== On-screen buttons of the main window =================================================
// Each owned through its pointer, null while the button does not exist; the paint plays them in
// this order.
extern CScreenButton* pRemoveNoiseButton;
extern CScreenButton* pRestoreTINoiseButton;
extern CScreenButton* pSelectRangeButton;
extern CScreenButton* pConfirmButton;
extern CScreenButton* pCancelButton;
extern CScreenButton* pEditScanButton;
extern CScreenButton* pDeletePointButton;
extern CScreenButton* pNotepadButton;
extern CScreenButton* pDeleteScanButton;
extern CScreenButton* pPointCancelButton;
// The point editor: the position (time order) of the scan whose point it edits, 0 while closed;
// the 1-based index of that point; the anchor (client pixels) of the second column and whether
// the columns stand right of the point.
extern int nPointEditScan;
extern int nPointEditPoint;
extern int nPointActionX;
extern int nPointActionY;
extern std::uint8_t bPointActionRight;
// The label that names the scan under the mouse pointer: the pointer position it was made at and
// the scan's position in time order (0: none shown).
extern CScreenButton* pScanNameButton;
extern int nScanNameX;
extern int nScanNameY;
extern int nScanNameShown;

// ===== The left mouse button (app/left_button.cpp) ============================================
// The 1-based index of the point the last point hit test found (0: none), and the half-size of a
// data point's hit box in pixels.
extern int nHitPointIndex;
extern int nPointHitTolerance;  // 3
// The two read-out lines drawn at device positions (10, 50) and (10, 70): the radius and the signal
// of a picked point, or blanks.
extern std::string szReadout1;
extern std::string szReadout2;
// The right button holds a band (the zoom band of the data pane or the range band of the
// distribution pane); no marker is grabbed meanwhile.
extern std::uint8_t bRightDragging;  // 0

// ===== The right mouse button (app/right_button.cpp) ==========================================
// The band's corners in client pixels: the fixed corner, the moving corner, the moving corner as
// last drawn, and the smallest and largest x the moving corner reached during the drag.
extern int nBandStartX, nBandStartY;
extern int nBandX, nBandY;
extern int nBandPrevX, nBandPrevY;
extern int nBandMinX, nBandMaxX;

// ===== Mouse moves and the left double click (app/mouse_move.cpp) ===========================
// No marker line is highlighted under the pointer: the lines show their normal colours.
extern std::uint8_t bMarkerHoverCleared;  // 1
// The side plot's data coordinates of the pointer while the equilibrium test's series are chosen.
extern float xReadoutX;
extern float xReadoutY;

// ===== Mouse sliding (app/mouse_sliding.h) ==================================================
// Sliding is off at every start and not kept in the preferences; bouncing pulls a line that hit a
// wall back onto it until it rests there.
extern std::uint8_t bMouseSlidingOff;  // 1
extern std::uint8_t bMouseBouncing;    // 1
// The ring of the last pointer samples of a drag, oldest first: pointer x and y (device pixels)
// and the clock time in milliseconds (platform::NowMs).
inline constexpr int kSlideSamples = 8;
struct SlideSamplePoint {
  int x = 0, y = 0;
};
extern int nSlideSamples;
extern SlideSamplePoint aSlideX[kSlideSamples];
extern double aSlideTime[kSlideSamples];
// The release velocity (pixels/s) and the time between the last two samples (s).
extern float xSlideVelocity;
extern float xSlideLastInterval;
// The physics of a slide: friction against the motion (pixels/s^2, its magnitude counts), the pull
// toward the wall hit first with bouncing on (pixels/s^2), the share of the speed lost at a wall
// contact, and the step of the path (s).
extern float xSlideDeceleration;  // -2000
extern float xSlideWallPull;      // 20000
extern float xSlideBounceLoss;    // 0.3
extern float xSlideTimeStep;      // 0.005

// ===== What the paint shows beside the panes ================================================
// Set by Run and Fit: the first paint afterwards writes the fit information.
extern std::uint8_t bShowFitInfoOnPaint;
// The realtime update of files runs; its two status lines, drawn by every paint at logical
// (500, 30) and (500, 50).
extern std::uint8_t bRealtimeUpdate;
extern std::string szRealtimeStatus;
extern std::string szRealtimeTimes;

// ===== The realtime update of files (app/realtime_update.h) =================================
// The most files one load takes (the start prompt; 1000 in the test of approach to equilibrium)
// and the highest file number looked for.
extern int nRealtimeBatch;      // 20
extern int nRealtimeMaxNumber;  // 1000
// The distribution range is not adjusted (the start question answered No).
extern std::uint8_t bRealtimeNoAutoRange;  // 0
// The previous tick changed the distribution range: the next tick reloads and runs.
extern std::uint8_t bRangeAdjusted;  // 0
// The temperature warning was given (set at the start in the equilibrium test).
extern std::uint8_t bTemperatureWarned;  // 0
// The mode is being ended: timer ticks are ignored.
extern std::uint8_t bRealtimeStopping;  // 0

// ===== Display switches of the data pane ====================================================
// The scan curves of the data plot are drawn as lines instead of symbols (Data Mark Size -1).
extern std::uint8_t bDataLines;  // 0
// The scan under the mouse pointer is named (command 210; the realtime mode switches it on).
extern std::uint8_t bScanIdentification;  // 1
// The right-button zoom: the band being drawn belongs to the data pane, and the zoom history's
// entries carry y ranges (zooming back then restores both axes).
extern std::uint8_t bZoomBand;  // 0
// The right-button band being drawn belongs to the distribution pane.
extern std::uint8_t bRangeBand;        // 0
extern std::uint8_t bZoomHistoryHasY;  // 0

// ===== Export of c(s) peaks to Dravnik ======================================================
// Set while command 577 writes the Dravnik model files with the peaks of the distribution as
// discrete species (cleared when the command ends): nPeakSpecies peaks (0..10), their
// weight-average s (S) and molar mass (g/mol) in pPeakS[1..n] and pPeakM[1..n] (vector(), freed
// by the command).
extern std::uint8_t bPeaksAsSpecies;  // 0
extern int nPeakSpecies;              // 0
extern float* pPeakS;
extern float* pPeakM;
