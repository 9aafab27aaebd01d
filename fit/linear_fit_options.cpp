// SetLinearFitOptions (fit/model_parameters.h): what the linear least-squares step of the
// evaluation solves instead of the non-linear fit.

#include "fit/globals.h"
#include "fit/model_mapping.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"

namespace {

// Replaces s values that are exactly 0 and keeps the others. The branches are exclusive: with
// bEquilibriumAnalysis set, components 2 and 3 are left alone even if the A + B flag is set too.
void EquilibriumSValues() {
  if (bEquilibriumAnalysis) {
    if (pS[1] == 0) pS[1] = 1;
  } else if (bEquilibriumABAnalysis) {
    for (int c = 1; c <= 3; ++c)
      if (pS[c] == 0) pS[c] = 1;
  }
}

// The first test sets or clears blocalAutoVaryBaseline, so the noise tests must follow it; they
// can raise the flag but not lower it.
void BaselineOptions() {
  if (bFitBaseline && !bExperimentalInitialDistribution) {
    bFitBaseline = 0;
    blocalAutoVaryBaseline = 1;
  } else {
    blocalAutoVaryBaseline = 0;
  }
  if (blocalFitTimeIndepNoise) {
    bFitBaseline = 0;
    bFitSpareParam22 = 0;
    blocalAutoVaryBaseline = 1;
  }
  if (blocalFitRINoise) blocalAutoVaryBaseline = 1;
  if (bExperimentalInitialDistribution) {
    pbFitConc[1] = 0;
    pConc[1] = 1;
    bLocalConc = 1;
    blocalFitTimeIndepNoise = 0;
  }
}

// Buffer-mismatch mode: component 4 is the buffer, whose amplitude is solved with the others
// only when its signal floats.
void BufferModeNNLS() {
  pbFitMorD[4] = 0;
  pbFitS[4] = 0;
  // Order decides: a floating concentration switches NNLS on, and the later tests can only switch
  // it off. With components 1 and 2 included and just 1 floating, this loop sets 1 and the next
  // sets 0.
  for (int c = 1; c <= 3; ++c)
    if (pbFitConc[c]) bConcentrationsByNNLS = 1;
  for (int c = 1; c <= 3; ++c)
    if (pbComponentIncluded[c] && pbFitConc[c] != 1) bConcentrationsByNNLS = 0;
  if (pbBufFit[2])
    pbFitConc[4] = 1;
  else
    bConcentrationsByNNLS = 0;
  if (bNonidealComponent1) bConcentrationsByNNLS = 0;
}

void DiscreteSpeciesNNLS() {
  int included = 0;
  for (int c = 1; c <= 4; ++c)
    if (pbComponentIncluded[c]) ++included;
  for (int c = 1; c <= 4; ++c)
    if (pbFitConc[c]) bConcentrationsByNNLS = 1;
  for (int c = 1; c <= 4; ++c)
    if (pbComponentIncluded[c] && pbFitConc[c] != 1) bConcentrationsByNNLS = 0;
  if (bNonidealComponent1) bConcentrationsByNNLS = 0;
  // Several species in intensity autocorrelations g(2)-1 mix through their cross terms, which
  // are not linear in the amplitudes.
  if (bDLSData && included > 1 && !(pDLSHeaders && pDLSHeaders[1].bFieldACF)) bConcentrationsByNNLS = 0;
}

void DiscreteSpeciesOptions() {
  if (!bCumulantAnalysis)
    for (int c = 1; c <= 3; ++c)
      if (!pbComponentIncluded[c]) pbFitConc[c] = pbFitMorD[c] = pbFitS[c] = 0;
  if (bExperimentalInitialDistribution)
    bConcentrationsByNNLS = 0;
  else if (bBufferSedCorrection)
    BufferModeNNLS();
  else
    DiscreteSpeciesNNLS();
  // Must follow the helpers, which read pbFitConc to make their choice. Left set, an amplitude
  // would be solved linearly and still be marked for the non-linear fit.
  if (bConcentrationsByNNLS)
    for (int c = 1; c <= 4; ++c)
      if (pbComponentIncluded[c]) pbFitConc[c] = 0;
}

void SelfAssociationOptions() {
  bConcentrationsByNNLS = 0;
  if (bExperimentalInitialDistribution) {
    pbFitConc[3] = 0;
    pConc[3] = 1;
    xAssocLoadingConc = 1;
  }
  if (bMonomerDimer) {
    // Without bFitMAndS the ratio pS/pMorD of species 2 becomes twice that of species 1: pMorD[1]
    // = 6, pS[1] = 4, pS[2] = 6 give 36 / 8 = 4.5. pS[1] must not be 0.
    pMorD[2] = bFitMAndS ? 2 * pMorD[1] : pMorD[1] * pS[2] / (2 * pS[1]);
  } else if (bMonomerTrimer) {
    pMorD[2] = bFitMAndS ? 3 * pMorD[1] : pMorD[1] * pS[2] / (3 * pS[1]);
  } else if (bMonomer148) {
    pMorD[2] = 4 * pMorD[1];
    pConc[4] = 8 * pMorD[1];
  } else if (bMonomer124) {
    pMorD[2] = 2 * pMorD[1];
    pConc[4] = 4 * pMorD[1];
  }
}

}  // namespace

// The model tests run after the discrete options so that their clearing of bConcentrationsByNNLS
// has the last word.
void SetLinearFitOptions() {
  EquilibriumSValues();
  BaselineOptions();
  if (bDiscreteSpecies) DiscreteSpeciesOptions();
  if (bNonidealSingle || bNonidealMultiSpecies) bConcentrationsByNNLS = 0;
  if (SelfAssociationModel()) SelfAssociationOptions();
  if (bABComplex || ContinuousModelSelected()) bConcentrationsByNNLS = 0;
}
