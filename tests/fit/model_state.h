#pragma once
// Puts the model state back to the program's start: the start-up parameters and vector, the
// model flags as the discrete species' selection leaves them, the linear options cleared.  Fixtures call it before and after
// each test, since the model state is global.

#include <gtest/gtest.h>

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"

namespace fittest {

inline void ResetModelState() {
  // The model flags as the discrete species' command leaves them.
  SelectModel(FindModel(CM_NON_INTERACTING_DISCRETE_SPECIES), [](int, bool) {});
  for (std::uint8_t* flag : {&bBufferSedCorrection, &bConcentrationsByNNLS, &blocalAutoVaryBaseline,
                             &blocalFitTimeIndepNoise, &blocalFitRINoise, &bExperimentalInitialDistribution,
                             &bFitSimStartTime, &bDLSData})
    *flag = 0;
  for (std::uint8_t& f : pbBufFit) f = 0;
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
