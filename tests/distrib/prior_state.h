#pragma once
// The prior's state as the program starts: off, no file, no stored curve, every peak-table entry
// and f/f0 Gaussian cleared.  For the tests of the priors in the engine and in the window.

#include "distrib/globals.h"
#include "distrib/priors.h"

namespace priortest {

inline void ClearPriorState() {
  bUsePriorProbabilities = bPriorFromDiscreteSpecies = bBoundaryPriorImported = bUseFf0Prior = 0;
  bDiscretePriorOneShot = bPriorDefined = bPriorPeaksToDialog = 0;
  nPriorDialogPeaks = 0;
  szPriorFileName.clear();
  szRememberedPriorFile.clear();
  bPriorFileChosen = 0;
  for (int k = 1; k <= 10; ++k) {
    ClearPriorPeak(k);
    ClearFf0Prior(k);
  }
  ReleasePriorCurve();
}

}  // namespace priortest
