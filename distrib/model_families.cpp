/*
 * Each answer is worked out per call from the selected model's properties and global flags, with
 * nothing cached here.
 */
#include "distrib/model_families.h"

#include "distrib/globals.h"
#include "lamm/model_properties.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"

using P = ModelProperty;

bool IsTwoDimensionalModel() { return SelectedModelHas(P::TwoDimensionalGrid); }

bool IsSTypeModel() { return SelectedModelHas(P::SType) || bBufferSedCorrection; }

bool IsGridAbscissaModel() { return IsSTypeModel() || SelectedModelHas(P::GridAbscissa); }

bool IsLightScatteringModel() { return bDLSData && SelectedModelHas(P::LightScatteringDistribution); }

bool IsMolarMassFamily() {
  if (bDLSData || bBoundaryAnalysis) return false;
  // Membership is by exclusion: a model without this property counts as molar mass.
  return !SelectedModelHas(P::SOrOtherAbscissa);
}

bool IsDiscretePointFamily() { return SelectedModelHas(P::DiscretePointFamily) || bBufferSedCorrection; }

bool IsNonDiffusingModel() { return SelectedModelHas(P::NonDiffusing); }

// For 2-D models nMCDGridPoints is only the marginal's length, so kernel loops need this count.
int ContiKernelCount() { return IsTwoDimensionalModel() ? nMCDsResolution2D : nMCDGridPoints; }
