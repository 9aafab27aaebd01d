#include "distrib/model_families.h"

#include "distrib/globals.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"

bool IsTwoDimensionalModel() { return bCsff0 || bCsff0PlusDiscrete; }

bool IsSTypeModel() {
  return bMCDinS || bCsConformationalChange || bCsFixFf0FloatVbar || bCsScalingLaw || bCsWormlikeChain ||
         bCsBimodalFf0 || bCsBimodalFf0PlusDiscrete || bCsff0 || bCsff0PlusDiscrete || bCsPlusDiscrete ||
         bCsPlusDiscreteD || bCsWithMsTable || bCsInvariantD || bCsPlusNonidealDiscrete || bCsLinearRods ||
         bBufferSedCorrection;
}

bool IsGridAbscissaModel() {
  return IsSTypeModel() || bElectrophoresisCv || bLsGStar || bLsGStarPlusDiscrete || bBoundaryAnalysis ||
         bDLSIRh || bDLSIRhTimeCourse;
}

bool IsLightScatteringModel() { return bDLSData && (bDLSIRh || bDLSID || bDLSIRhTimeCourse); }

bool IsMolarMassFamily() {
  if (bDLSData || bBoundaryAnalysis) return false;
  const bool sOrOther = bMCDinS || bZoneCs || bLsGStar || bZoneLsGStar || bElectrophoresisLsG ||
                        bLsGStarPlusDiscrete || bCsConformationalChange || bCsBimodalFf0 ||
                        bCsBimodalFf0PlusDiscrete || bCsPlusDiscrete || bCsPlusDiscreteD ||
                        bCsPlusNonidealDiscrete || bCsWithMsTable || bCsFixFf0FloatVbar || bCsScalingLaw ||
                        bCsWormlikeChain || bCsInvariantD || bCsLinearRods || bCsff0 || bCsff0PlusDiscrete ||
                        bElectrophoresisCv || bDLSIRh || bDLSID || bDLSIRhTimeCourse;
  return !sOrOther;
}

bool IsDiscretePointFamily() {
  return bCsPlusDiscrete || bCsPlusDiscreteD || bCsPlusNonidealDiscrete || bCsWithMsTable ||
         bCsBimodalFf0PlusDiscrete || bCsff0PlusDiscrete || bLsGStarPlusDiscrete || bBufferSedCorrection;
}

bool IsNonDiffusingModel() { return bLsGStar || bLsGStarPlusDiscrete; }

int ContiKernelCount() { return IsTwoDimensionalModel() ? nMCDsResolution2D : nMCDGridPoints; }
