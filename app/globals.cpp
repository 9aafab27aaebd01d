#include "app/globals.h"

std::string szWizardHint;
std::string szHelpPage;
std::uint8_t bPrinting = 0;
std::string szStatusTitle;
