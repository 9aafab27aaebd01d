#include "app/globals.h"

std::string szWizardHint;
