// Packing and unpacking the fit-parameter vector (fit/model_parameters.h).

#include <vector>

#include "fit/globals.h"
#include "fit/model_mapping.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"

namespace {

// The multiple-species terms that are amounts (boundary position, loading concentrations and
// overlay fractions) cannot be negative; the s and D of species 2 and 3 may be.
bool KeptNonNegative(int k) { return k == 25 || k == 26 || k == 27 || k == 30 || k == 31 || k == 34; }

// One entry of the vector and the value and int flag that it holds in both directions.
struct Binding {
  int k;
  float* value;
  int* flag;
};

// The entries 1-23 that packing fills and unpacking returns, in the order of both: components,
// geometry, baseline, fourth values, spare scalars, then the holders that take the place of some
// of them in the current model (the later binding of an entry wins on packing; unpacking fills
// both holders).
std::vector<Binding> Bindings() {
  std::vector<Binding> b;
  b.reserve(32);
  for (int c = 1; c <= 4; ++c) {
    b.push_back({c, &pMorD[c], &pbFitMorD[c]});
    b.push_back({4 + c, &pS[c], &pbFitS[c]});
    b.push_back({8 + c, &pConc[c], &pbFitConc[c]});
  }
  b.push_back({13, &Meniscus, &blocalVaryMeniscus});
  b.push_back({14, &Bottom, &blocalVaryBottom});
  b.push_back({15, &xBaseline, &bFitBaseline});
  for (int c = 1; c <= 4; ++c) b.push_back({15 + c, &pCompExtra[c], &pbFitCompExtra[c]});
  b.push_back({20, &xSpareParam20, &bFitSpareParam20});
  b.push_back({21, &xSpareParam21, &bFitSpareParam21});
  b.push_back({22, &xSpareParam22, &bFitSpareParam22});
  if (bZoneCentrifugation) b.push_back({23, &xZoneParam, &bFitZoneParam});
  // A non-ideal component 1 keeps log10 ks and kD in place of the spare scalars (the c(s) model
  // with a non-ideal discrete component does the same in its own mapping).
  if (bNonidealComponent1) {
    b.push_back({20, &xLog10Ks, &bFitLog10Ks});
    b.push_back({21, &xLog10Kd, &bFitLog10Kd});
  }
  return b;
}

// In electrophoresis the column has a fixed length: the bottom follows the meniscus.
void ElectrophoresisBottom() {
  if (bElectrophoresis) Bottom = Meniscus + xElectrophoresisLength;
}

}  // namespace

void CopyParamsToFitVector() {
  for (int k = 25; k <= 34; ++k) {
    pFitParams[k] = ExtraParams[k].x;
    pbFitParams[k] = ExtraParams[k].bFit ? 1 : 0;
  }
  pFitParams[24] = xSimStartTime;
  pbFitParams[24] = bFitSimStartTime;
  ElectrophoresisBottom();
  for (const Binding& b : Bindings()) {
    pFitParams[b.k] = *b.value;
    pbFitParams[b.k] = *b.flag;
  }
  RunModelMapping(false);
}

void CopyFitVectorToParams() {
  for (int k = 25; k <= 34; ++k) {
    ExtraParams[k].x = pFitParams[k];
    if (KeptNonNegative(k) && ExtraParams[k].x < 0) ExtraParams[k].x = 0;
  }
  xSimStartTime = pFitParams[24];
  for (const Binding& b : Bindings()) {
    *b.value = pFitParams[b.k];
    *b.flag = pbFitParams[b.k];
  }
  ElectrophoresisBottom();
  pFitParams[14] = Bottom;
  RunModelMapping(true);
}

void ClearAllFitFlags() {
  CopyParamsToFitVector();
  for (int k = 1; k <= nFitParams; ++k) pbFitParams[k] = 0;
  CopyFitVectorToParams();
}
