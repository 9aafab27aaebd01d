/*
 * Defines the state that the main window, its paint and its commands share, with the values it has
 * at program start. Plain settings are exposed directly, while the pointer-related state objects
 * are private to this file and reached through accessor functions. A static initialiser at the end
 * registers the start state with the platform layer, so no explicit call is needed.
 */
#include "app/globals.h"

#include <cstdlib>

#include "platform/core/program_paths.h"
#include "platform/core/start_state.h"

#ifndef RAVLEN_HELP_PAGE
#define RAVLEN_HELP_PAGE ""
#endif

std::string szWizardHint;
std::uint8_t bGradientCheck = 1;
float xMaxGradient = 500;
std::string szHelpPage;
std::uint8_t bPrinting = 0;
std::string szStatusTitle;
std::uint8_t bFullRepaintPending = 0;
std::uint8_t bAdHocPlotShown = 0;

float xCursorValue = 0;
std::uint8_t bCursorShown = 0;
int nCursorLineX = 0;
std::uint8_t bPlaceMeniscusBottom = 0;
std::uint8_t bPlaceRefMeniscus = 0;
std::uint8_t bPlaceFitLimit = 0;

// Null means that the button does not exist, so test a pointer before using it.
CScreenButton* pRemoveNoiseButton = nullptr;
CScreenButton* pRestoreTINoiseButton = nullptr;
CScreenButton* pSelectRangeButton = nullptr;
CScreenButton* pConfirmButton = nullptr;
CScreenButton* pCancelButton = nullptr;
CScreenButton* pEditScanButton = nullptr;
CScreenButton* pDeletePointButton = nullptr;
CScreenButton* pNotepadButton = nullptr;
CScreenButton* pDeleteScanButton = nullptr;
CScreenButton* pPointCancelButton = nullptr;
CScreenButton* pScanNameButton = nullptr;

std::uint8_t bRightDragging = 0;

std::uint8_t bMouseSlidingOff = 1;
std::uint8_t bMouseBouncing = 1;

std::uint8_t bShowFitInfoOnPaint = 0;
std::uint8_t bRealtimeUpdate = 0;
std::string szRealtimeStatus;
std::string szRealtimeTimes;
int nRealtimeBatch = 20;
int nRealtimeMaxNumber = 1000;
std::uint8_t bRealtimeNoAutoRange = 0;

std::uint8_t bDataLines = 0;
std::uint8_t bScanIdentification = 1;
std::uint8_t bZoomBand = 0;
std::uint8_t bRangeBand = 0;
std::uint8_t bZoomHistoryHasY = 0;

std::uint8_t bPeaksAsSpecies = 0;
int nPeakSpecies = 0;
// FillSpecies in app/experiment_files.cpp takes peaks only while both arrays are set; with either
// one null, no slot is filled from a peak.
float* pPeakS = nullptr;
float* pPeakM = nullptr;

// The window's transient pointer state (app/window_pointer_state.h).
static MarkerEditState markerEditState;
static PointEditorState pointEditorState;
static ScanNameLabelState scanNameLabelState;
static PointerReadoutState pointerReadoutState;
static RightBandState rightBandState;
static MouseSlideState mouseSlideState;
static RealtimeTickState realtimeTickState;
// The accessors return references to the same file-local objects on every call, so changes made
// through them are seen by all callers. Bind the result to a reference; a copy would lose its
// changes.
MarkerEditState& MarkerEditing() { return markerEditState; }
PointEditorState& PointEditing() { return pointEditorState; }
ScanNameLabelState& ScanNameLabel() { return scanNameLabelState; }
PointerReadoutState& PointerReadout() { return pointerReadoutState; }
RightBandState& RightBandDrag() { return rightBandState; }
MouseSlideState& MouseSlide() { return mouseSlideState; }
RealtimeTickState& RealtimeTicks() { return realtimeTickState; }

std::string HelpPageAddress() {
  // Read anew at each call. A variable that is set but empty counts as not set.
  if (const char* page = std::getenv("RAVLEN_HELP_PAGE"); page && *page) return page;
  if (*RAVLEN_HELP_PAGE) return RAVLEN_HELP_PAGE;
  return "file://" + szProgramFolder + "help/index.html";
}

// The start state of these globals and the release of what they own (platform/core/start_state.h).
[[maybe_unused]] static const bool kStartStateKept =
    platform::AddStartState(platform::Layer::App, [](platform::StartState& s) {
      // A plain value or state object added above needs an entry here too, or it is left out of
      // the start state.
      s.keep(szWizardHint, bGradientCheck, xMaxGradient, szHelpPage, bPrinting, szStatusTitle,
             bFullRepaintPending, bAdHocPlotShown, xCursorValue, bCursorShown, nCursorLineX,
             bPlaceMeniscusBottom, bPlaceRefMeniscus, bPlaceFitLimit, bRightDragging, bMouseSlidingOff,
             bMouseBouncing, bShowFitInfoOnPaint, bRealtimeUpdate, szRealtimeStatus, szRealtimeTimes,
             nRealtimeBatch, nRealtimeMaxNumber, bRealtimeNoAutoRange, bDataLines, bScanIdentification,
             bZoomBand, bRangeBand, bZoomHistoryHasY, bPeaksAsSpecies, nPeakSpecies, markerEditState,
             pointEditorState, scanNameLabelState, pointerReadoutState, rightBandState, mouseSlideState,
             realtimeTickState);
    });
