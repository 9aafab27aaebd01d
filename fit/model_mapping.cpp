#include "fit/model_mapping.h"

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "lammsystems/reacting_equilibrium.h"

namespace {

ContinuousModelMapping gContinuous;

// An entry with its flag into a holder with its own int flag.
void Take(int k, float& value, int& flag) {
  value = pFitParams[k];
  flag = pbFitParams[k];
}

// A + B <-> AB: components 1 and 2 are A and B, component 3 the complex; the reaction holders
// come from the component arrays, and the complex's concentration and M (or D) are results.
void MapReactingSystem() {
  xReactSignalA = pConc[1];
  xReactSignalB = pConc[2];
  xReactExtA = pMorD[4];
  xReactExtB = pConc[4];
  xReactLogK = pS[4];
  xReactMA = pMorD[1];
  xReactMB = pMorD[2];
  xReactSA = pS[1];
  xReactSB = pS[2];
  xReactSAB = pS[3];
  EquilibrateReactingAB();
  pConc[3] = xReactComplex0;
  pFitParams[11] = xReactComplex0;
  xReactMAB = xReactMA + xReactMB;
  pMorD[3] = xReactMAB;
  pFitParams[3] = xReactMAB;
  pbFitMorD[3] = 0;
  pbFitParams[3] = 0;
}

// Monomer-dimer (n = 2) and monomer-trimer (n = 3): the oligomer's M is n times the monomer's;
// its D follows from D1 s2 / (n s1) (equal friction per mass in the Svedberg relation).
void MapTwoSpeciesAssociation(bool unpacking) {
  Take(1, xNonidealD1, bFitNonidealD1);
  Take(3, xAssocLog10K, bFitAssocLog10K);
  Take(5, xNonidealS1, bFitNonidealS1);
  Take(6, xNonidealS2, bFitNonidealS2);
  Take(11, xAssocLoadingConc, bFitAssocLoadingConc);
  xNonidealD2 = pFitParams[2];
  pbFitParams[2] = 0;
  const float n = bMonomerDimer ? 2.0f : 3.0f;
  if (bFitMAndS)
    xNonidealD2 = n * xNonidealD1;
  else
    xNonidealD2 = xNonidealD1 * xNonidealS2 / (n * xNonidealS1);
  if (unpacking) pFitParams[2] = xNonidealD2;
}

// Monomer-tetramer-octamer and monomer-dimer-tetramer: the larger species' masses are fixed
// multiples of the monomer's.
void MapThreeSpeciesAssociation() {
  Take(1, xM1mer, bFitM1mer);
  xM4mer = pFitParams[2];
  pbFitParams[2] = 0;
  xM8mer = pFitParams[12];
  pbFitParams[12] = 0;
  Take(3, xAssocLog10K1, bFitAssocLog10KFirst);
  Take(7, xAssocLog10K2, bFitAssocLog10KSecond);
  Take(5, xS1mer, bFitS1mer);
  Take(6, xS4mer, bFitS4mer);
  Take(8, xS8mer, bFitS8mer);
  Take(11, xAssocLoadingConc, bFitAssocLoadingConc);
  if (bMonomer124) {
    xM4mer = 2 * xM1mer;
    xM8mer = 4 * xM1mer;
  } else {
    xM4mer = 4 * xM1mer;
    xM8mer = 8 * xM1mer;
  }
}

void MapNonidealSedimentation() {
  Take(9, xAssocLoadingConc, bFitAssocLoadingConc);
  Take(5, xNonidealS1, bFitNonidealS1);
  Take(10, xLog10Ks, bFitLog10Ks);
  Take(1, xNonidealD1, bFitNonidealD1);
  Take(11, xLog10Kd, bFitLog10Kd);
}

}  // namespace

ContinuousModelMapping SetContinuousModelMapping(ContinuousModelMapping mapping) {
  const ContinuousModelMapping previous = gContinuous;
  gContinuous = mapping;
  return previous;
}

const ContinuousModelMapping& GetContinuousModelMapping() { return gContinuous; }

bool ContinuousModelSelected() { return gContinuous.selected && gContinuous.selected(); }

void RunModelMapping(bool unpacking) {
  if (bABComplex || bEquilibriumABAnalysis) MapReactingSystem();
  if (bMonomerDimer || bMonomerTrimer) MapTwoSpeciesAssociation(unpacking);
  if (bMonomer148 || bMonomer124) MapThreeSpeciesAssociation();
  if (bNonidealSingle || bNonidealMultiSpecies) MapNonidealSedimentation();
  if (gContinuous.map) gContinuous.map(unpacking);
}
