#include "app/globals.h"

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

std::uint8_t bShowFitInfoOnPaint = 0;
std::uint8_t bRealtimeUpdate = 0;
std::string szRealtimeStatus;
std::string szRealtimeTimes;

std::uint8_t bDataLines = 0;
std::uint8_t bScanIdentification = 1;
std::uint8_t bZoomBand = 0;
std::uint8_t bRangeBand = 0;
std::uint8_t bZoomHistoryHasY = 0;
