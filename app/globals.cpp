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

MarkerHandle aMarkerHandles[kMarkerKinds];
std::uint8_t bMarkerDragging = 0;
int nMarkerHitTolerance = 2;
std::uint8_t bMarkerEditPending = 0;
int nPendingMarkerX = 0;
std::uint8_t bSlideEndedByKey = 0;
float xShiftedBoundLow = 0;
float xShiftedBoundHigh = 0;
std::uint8_t bAskMoveBounds = 0;
int nConfirmButtonsX = 0;
int nConfirmButtonsY = 0;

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
int nPointEditScan = 0;
int nPointEditPoint = 0;
int nPointActionX = 0;
int nPointActionY = 0;
std::uint8_t bPointActionRight = 0;
CScreenButton* pScanNameButton = nullptr;
int nScanNameX = 0;
int nScanNameY = 0;
int nScanNameShown = 0;

int nHitPointIndex = 0;
int nPointHitTolerance = 3;
std::string szReadout1;
std::string szReadout2;
std::uint8_t bRightDragging = 0;
int nBandStartX = 0, nBandStartY = 0;
int nBandX = 0, nBandY = 0;
int nBandPrevX = 0, nBandPrevY = 0;
int nBandMinX = 0, nBandMaxX = 0;
std::uint8_t bMarkerHoverCleared = 1;
float xReadoutX = 0;
float xReadoutY = 0;

std::uint8_t bMouseSlidingOff = 1;
std::uint8_t bMouseBouncing = 1;
int nSlideSamples = 0;
SlideSamplePoint aSlideX[kSlideSamples];
double aSlideTime[kSlideSamples] = {};
float xSlideVelocity = 0;
float xSlideLastInterval = 0;
float xSlideDeceleration = -2000;
float xSlideWallPull = 20000;
float xSlideBounceLoss = 0.3f;
float xSlideTimeStep = 0.005f;

std::uint8_t bShowFitInfoOnPaint = 0;
std::uint8_t bRealtimeUpdate = 0;
std::string szRealtimeStatus;
std::string szRealtimeTimes;
int nRealtimeBatch = 20;
int nRealtimeMaxNumber = 1000;
std::uint8_t bRealtimeNoAutoRange = 0;
std::uint8_t bRangeAdjusted = 0;
std::uint8_t bTemperatureWarned = 0;
std::uint8_t bRealtimeStopping = 0;

std::uint8_t bDataLines = 0;
std::uint8_t bScanIdentification = 1;
std::uint8_t bZoomBand = 0;
std::uint8_t bRangeBand = 0;
std::uint8_t bZoomHistoryHasY = 0;

std::uint8_t bPeaksAsSpecies = 0;
int nPeakSpecies = 0;
float* pPeakS = nullptr;
float* pPeakM = nullptr;

std::string HelpPageAddress() {
  if (const char* page = std::getenv("RAVLEN_HELP_PAGE"); page && *page) return page;
  if (*RAVLEN_HELP_PAGE) return RAVLEN_HELP_PAGE;
  return "file://" + szProgramFolder + "help/index.html";
}

// The start state of these globals and the release of what they own (platform/core/start_state.h).
[[maybe_unused]] static const bool kStartStateKept = platform::AddStartState(
    platform::Layer::App,
    [](platform::StartState& s) {
      s.keep(szWizardHint, bGradientCheck, xMaxGradient, szHelpPage, bPrinting, szStatusTitle,
             bFullRepaintPending, bAdHocPlotShown, xCursorValue, bCursorShown, nCursorLineX,
             bPlaceMeniscusBottom, bPlaceRefMeniscus, bPlaceFitLimit, aMarkerHandles, bMarkerDragging,
             nMarkerHitTolerance, bMarkerEditPending, nPendingMarkerX, bSlideEndedByKey, xShiftedBoundLow,
             xShiftedBoundHigh, bAskMoveBounds, nConfirmButtonsX, nConfirmButtonsY, nPointEditScan,
             nPointEditPoint, nPointActionX, nPointActionY, bPointActionRight, nScanNameX, nScanNameY,
             nScanNameShown, nHitPointIndex, nPointHitTolerance, szReadout1, szReadout2, bRightDragging,
             nBandStartX, nBandStartY, nBandX, nBandY, nBandPrevX, nBandPrevY, nBandMinX, nBandMaxX,
             bMarkerHoverCleared, xReadoutX, xReadoutY, bMouseSlidingOff, bMouseBouncing, nSlideSamples,
             aSlideX, aSlideTime, xSlideVelocity, xSlideLastInterval, xSlideDeceleration, xSlideWallPull,
             xSlideBounceLoss, xSlideTimeStep, bShowFitInfoOnPaint, bRealtimeUpdate, szRealtimeStatus,
             szRealtimeTimes, nRealtimeBatch, nRealtimeMaxNumber, bRealtimeNoAutoRange, bRangeAdjusted,
             bTemperatureWarned, bRealtimeStopping, bDataLines, bScanIdentification, bZoomBand, bRangeBand,
             bZoomHistoryHasY, bPeaksAsSpecies, nPeakSpecies);
    });
