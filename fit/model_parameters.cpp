#include "fit/model_parameters.h"

#include "fit/globals.h"
#include "numerics/nrutil.h"

namespace {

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

  CopyParamsToFitVector();
}
