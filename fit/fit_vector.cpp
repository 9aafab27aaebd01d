// Packing and unpacking the fit-parameter vector (fit/model_parameters.h).

#include "fit/globals.h"
#include "fit/model_mapping.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"

namespace {

// The multiple-species terms that are amounts (boundary position, loading concentrations and
// overlay fractions) cannot be negative; the s and D of species 2 and 3 may be.
bool KeptNonNegative(int k) { return k == 25 || k == 26 || k == 27 || k == 30 || k == 31 || k == 34; }

template <class Flag>
void Put(int k, float value, Flag flag) {
  pFitParams[k] = value;
  pbFitParams[k] = flag;
}

template <class Flag>
void Get(int k, float& value, Flag& flag) {
  value = pFitParams[k];
  flag = static_cast<Flag>(pbFitParams[k]);
}

}  // namespace

void CopyParamsToFitVector() {
  for (int k = 25; k <= 34; ++k) Put(k, ExtraParams[k].x, ExtraParams[k].bFit ? 1 : 0);
  Put(24, xSimStartTime, bFitSimStartTime);
  for (int c = 1; c <= 4; ++c) {
    Put(c, pMorD[c], pbFitMorD[c]);
    Put(4 + c, pS[c], pbFitS[c]);
    Put(8 + c, pConc[c], pbFitConc[c]);
  }
  if (bElectrophoresis) Bottom = Meniscus + xElectrophoresisLength;
  Put(13, Meniscus, blocalVaryMeniscus);
  Put(14, Bottom, blocalVaryBottom);
  Put(15, xBaseline, bFitBaseline);
  for (int c = 1; c <= 4; ++c) Put(15 + c, pCompExtra[c], pbFitCompExtra[c]);
  Put(20, xSpareParam20, bFitSpareParam20);
  Put(21, xSpareParam21, bFitSpareParam21);
  Put(22, xSpareParam22, bFitSpareParam22);
  if (bZoneCentrifugation) Put(23, xZoneParam, bFitZoneParam);
  // A non-ideal component 1 keeps log10 ks and kD in place of the spare scalars (the c(s) model
  // with a non-ideal discrete component does the same in its own mapping).
  if (bNonidealComponent1) {
    Put(20, xLog10Ks, bFitLog10Ks);
    Put(21, xLog10Kd, bFitLog10Kd);
  }
  RunModelMapping(false);
}

void CopyFitVectorToParams() {
  for (int k = 25; k <= 34; ++k) {
    ExtraParams[k].x = pFitParams[k];
    if (KeptNonNegative(k) && ExtraParams[k].x < 0) ExtraParams[k].x = 0;
  }
  xSimStartTime = pFitParams[24];
  for (int c = 1; c <= 4; ++c) {
    Get(c, pMorD[c], pbFitMorD[c]);
    Get(4 + c, pS[c], pbFitS[c]);
    Get(8 + c, pConc[c], pbFitConc[c]);
  }
  Get(13, Meniscus, blocalVaryMeniscus);
  Get(14, Bottom, blocalVaryBottom);
  if (bElectrophoresis) {
    Bottom = Meniscus + xElectrophoresisLength;
    pFitParams[14] = Bottom;
  }
  Get(15, xBaseline, bFitBaseline);
  for (int c = 1; c <= 4; ++c) Get(15 + c, pCompExtra[c], pbFitCompExtra[c]);
  Get(20, xSpareParam20, bFitSpareParam20);
  Get(21, xSpareParam21, bFitSpareParam21);
  Get(22, xSpareParam22, bFitSpareParam22);
  if (bZoneCentrifugation) Get(23, xZoneParam, bFitZoneParam);
  if (bNonidealComponent1) {
    Get(20, xLog10Ks, bFitLog10Ks);
    Get(21, xLog10Kd, bFitLog10Kd);
  }
  RunModelMapping(true);
}

void ClearAllFitFlags() {
  CopyParamsToFitVector();
  for (int k = 1; k <= nFitParams; ++k) pbFitParams[k] = 0;
  CopyFitVectorToParams();
}
