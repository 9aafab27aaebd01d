#pragma once
// Puts the model state of the discrete, self-association, non-ideal and reacting families back to
// the program's start: the start-up parameters and vector, every family flag of these families
// off but the discrete species, the linear options cleared.  Fixtures call it before and after
// each test, since the model state is global.

#include <gtest/gtest.h>

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"

namespace fittest {

inline void ResetModelState() {
  for (std::uint8_t* flag : {&bMonomerDimer,
                             &bMonomerTrimer,
                             &bMonomer148,
                             &bMonomer124,
                             &bAssocNonideal,
                             &bNonidealSingle,
                             &bNonidealMultiSpecies,
                             &bNonidealComponent1,
                             &bABComplex,
                             &bZoneCentrifugation,
                             &bElectrophoresis,
                             &bEquilibriumAnalysis,
                             &bEquilibriumABAnalysis,
                             &bCumulantAnalysis,
                             &bBufferSedCorrection,
                             &bConcentrationsByNNLS,
                             &blocalAutoVaryBaseline,
                             &blocalFitTimeIndepNoise,
                             &blocalFitRINoise,
                             &bExperimentalInitialDistribution,
                             &bFitSimStartTime,
                             &bDLSData})
    *flag = 0;
  for (std::uint8_t& f : pbBufFit) f = 0;
  bDiscreteSpecies = 1;
  bFitMAndS = 1;
  bConstantInitialDistribution = 1;
  bLocalConc = 1;
  bFitBaseline = 0;
  Meniscus = 0;
  Bottom = 0;
  const float extraStart[] = {6.5f, 0, 0, 1, 1, 0, 0, 1, 1, 0};
  for (int k = 25; k <= 34; ++k) ExtraParams[k] = {0, extraStart[k - 25]};
  InitModelParameters();
}

class ModelStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetModelState(); }
  void TearDown() override { ResetModelState(); }
};

}  // namespace fittest
