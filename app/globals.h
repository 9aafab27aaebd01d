#pragma once
// Globals of the main window and command layer that no engine reads (those that engines read are
// in platform/core: program_paths.h, sound_cues.h, debug_log.h, computation_state.h,
// preference_files.h).  Defined in app/globals.cpp.
//
// Thread: GUI thread only.

#include <cstdint>
#include <string>

#include "app/window_pointer_state.h"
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

// The marker edit, the point editor, the scan-name label, the read-outs, the right button's band,
// the mouse slide and the realtime ticks are objects of app/window_pointer_state.h.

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
// The label that names the scan under the mouse pointer (its place: ScanNameLabel()).
extern CScreenButton* pScanNameButton;

// ===== The mouse buttons (app/left_button.cpp, app/right_button.cpp) =========================
// The right button holds a band (the zoom band of the data pane or the range band of the
// distribution pane); no marker is grabbed meanwhile.
extern std::uint8_t bRightDragging;  // 0

// ===== Mouse sliding (app/mouse_sliding.h) ==================================================
// Sliding is off at every start and not kept in the preferences; bouncing pulls a line that hit a
// wall back onto it until it rests there.
extern std::uint8_t bMouseSlidingOff;  // 1
extern std::uint8_t bMouseBouncing;    // 1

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
