#pragma once
// A test fixture that puts every Lamm option back to its start value before each test and restores
// the values it found afterwards, so that tests of the options never leak settings into others.

#include <gtest/gtest.h>

#include "lamm/globals.h"

// Every option global with its start value.
// clang-format off
#define LAMM_OPTION_LIST(X)                                                                         \
  X(bAutoFEAlgorithm, 1) X(bClaverieAlgorithm, 0) X(bMovingHatAlgorithm, 1)                         \
  X(xAutoAlgorithmThreshold, 5.0f) X(xGridOptimizeLevel, 60.0f) X(bAutoSGrid, 1)                    \
  X(xAutoSGridValue, 0.0) X(bShutOffBackDiffusion, 1) X(xBackDiffusionThreshold, 1e-4)              \
  X(nGridSize, 1000) X(bAutoGridSize, 1) X(xMaxDcPerC, 5.0f) X(nGridUpperLimit, 2000)               \
  X(nGridLowerLimit, 75) X(bOptimizeGridSpacing, 1) X(bTruncateGrid, 1) X(xTruncateThreshold, 1e-6) \
  X(bTimesFromW2t, 0) X(bRampOmega, 1) X(bCheckRotorAcceleration, 1) X(bFixedDt, 0) X(xFixedDt, 1.0) \
  X(xDtMaxRelIncrease, 1.0) X(xDtMinRelIncrease, 0.1) X(xDtTargetRelIncrease, 0.5)                  \
  X(xLammStopThreshold, 1e-6) X(bExperimentalInitialDistribution, 0)                                \
  X(bConstantInitialDistribution, 1) X(bSimulateTimeResolution, 0) X(bSimulateRadialResolution, 0)  \
  X(xScannerSpeed, 2.43f) X(xRadialConvolutionRange, 0.008f) X(xFitTolerance, 0.01f)                \
  X(nContiRememberedGrid, 1000) X(nLammGrid, 1000)
// clang-format on

class LammOptionsTest : public ::testing::Test {
 protected:
  LammOptionsTest() {
#define LAMM_SAVE(name, start) saved_.name = ::name;
    LAMM_OPTION_LIST(LAMM_SAVE)
#undef LAMM_SAVE
#define LAMM_START(name, start) ::name = start;
    LAMM_OPTION_LIST(LAMM_START)
#undef LAMM_START
  }
  ~LammOptionsTest() override {
#define LAMM_RESTORE(name, start) ::name = saved_.name;
    LAMM_OPTION_LIST(LAMM_RESTORE)
#undef LAMM_RESTORE
  }

 private:
  struct Saved {
#define LAMM_FIELD(name, start) decltype(::name) name;
    LAMM_OPTION_LIST(LAMM_FIELD)
#undef LAMM_FIELD
  } saved_;
};
