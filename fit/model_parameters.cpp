#include "fit/model_parameters.h"

#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "numerics/nrutil.h"
#include "scandata/globals.h"

namespace {

// Packs the entries of the base layout: the component arrays, the geometry, the baseline, the
// spare scalars, the start time and the multiple-species terms.  The holders of the other model
// families join when those families are selected; at start-up only the discrete species are.
void PackBaseLayout() {
  for (int k = 25; k <= 34; ++k) {
    pbFitParams[k] = ExtraParams[k].bFit ? 1 : 0;
    pFitParams[k] = ExtraParams[k].x;
  }
  pFitParams[24] = xSimStartTime;
  pbFitParams[24] = bFitSimStartTime;
  for (int c = 1; c <= 4; ++c) {
    pFitParams[c] = pMorD[c];
    pbFitParams[c] = pbFitMorD[c];
    pFitParams[4 + c] = pS[c];
    pbFitParams[4 + c] = pbFitS[c];
    pFitParams[8 + c] = pConc[c];
    pbFitParams[8 + c] = pbFitConc[c];
  }
  if (bElectrophoresis) Bottom = Meniscus + xElectrophoresisLength;
  pFitParams[13] = Meniscus;
  pbFitParams[13] = blocalVaryMeniscus;
  pFitParams[14] = Bottom;
  pbFitParams[14] = blocalVaryBottom;
  pFitParams[15] = xBaseline;
  pbFitParams[15] = bFitBaseline;
  for (int c = 1; c <= 4; ++c) {
    pFitParams[15 + c] = pCompExtra[c];
    pbFitParams[15 + c] = pbFitCompExtra[c];
  }
  pFitParams[20] = xSpareParam20;
  pbFitParams[20] = bFitSpareParam20;
  pFitParams[21] = xSpareParam21;
  pbFitParams[21] = bFitSpareParam21;
  pFitParams[22] = xSpareParam22;
  pbFitParams[22] = bFitSpareParam22;
  if (bZoneCentrifugation) {
    pFitParams[23] = xZoneParam;
    pbFitParams[23] = bFitZoneParam;
  }
}

template <class T>
void ZeroComponents(T* array) {
  for (int c = 1; c <= nComponents; ++c) array[c] = 0;
}

}  // namespace

void InitModelParameters() {
  // The vector and the component arrays live for the whole program; a second start-up (a new
  // main window in the same process) reuses them.
  if (!pFitParams) {
    pFitParams = vector(1, 34);
    pbFitParams = ivector(1, 34);
    pCompExtra = vector(1, 4);
    pbFitCompExtra = ivector(1, 4);
    pbComponentIncluded = ivector(1, 4);
    pbFitConc = ivector(1, 4);
    pConc = vector(1, 4);
    pbFitMorD = ivector(1, 4);
    pMorD = vector(1, 4);
    pbFitS = ivector(1, 4);
    pS = vector(1, 4);
  }
  if (!pFitParams || !pbFitParams || !pCompExtra || !pbFitCompExtra || !pbComponentIncluded || !pbFitConc ||
      !pConc || !pbFitMorD || !pMorD || !pbFitS || !pS)
    return;  // the allocation failure has been reported
  for (int k = 1; k <= nFitParams; ++k) {
    pFitParams[k] = 0;
    pbFitParams[k] = 0;
  }
  ZeroComponents(pCompExtra);
  ZeroComponents(pbFitCompExtra);
  ZeroComponents(pbComponentIncluded);
  ZeroComponents(pbFitConc);
  ZeroComponents(pConc);
  ZeroComponents(pbFitMorD);
  ZeroComponents(pMorD);
  ZeroComponents(pbFitS);
  ZeroComponents(pS);

  pbComponentIncluded[1] = 1;
  pbFitConc[1] = 1;
  pConc[1] = 0.5f;
  pMorD[1] = bFitMAndS ? 50000.0f : 5.0f;
  pbFitMorD[1] = 1;
  pS[1] = 4;
  pbFitS[1] = 1;

  xSimStartTime = 0;
  xBaseline = 0;
  bFitBaseline = 0;
  xSpareParam22 = 0;
  bFitSpareParam22 = 0;
  bFitZoneParam = 0;

  PackBaseLayout();
}
