#include "app/globals.h"

std::string szWizardHint;
std::string szHelpPage;
std::uint8_t bPrinting = 0;
std::string szStatusTitle;
std::uint8_t bFullRepaintPending = 0;
std::uint8_t bAdHocPlotShown = 0;
