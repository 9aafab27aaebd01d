#include "distrib/priors.h"

#include "distrib/globals.h"

bool ReadMaxEntPriorFile() {
  if (!pMCDPrior || !pMCDPriorAbscissa || !pMCDGrid || !pMCDGridAlt) return true;
  const bool gridAbscissa =
      bMCDinS || bCsff0 || bCsff0PlusDiscrete || bCsConformationalChange || bCsBimodalFf0PlusDiscrete ||
      bCsBimodalFf0 || bCsScalingLaw || bCsWormlikeChain || bCsFixFf0FloatVbar || bCsPlusNonidealDiscrete ||
      bCsWithMsTable || bCsPlusDiscrete || bCsPlusDiscreteD || bCsInvariantD || bDLSIRh || bBoundaryAnalysis;
  const float* x = gridAbscissa ? pMCDGrid : pMCDGridAlt;
  for (int i = 1; i <= nMCDGridPoints; ++i) {
    pMCDPriorAbscissa[i] = x[i];
    pMCDPrior[i] = 0.01;
  }
  return true;
}
