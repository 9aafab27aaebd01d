// The program's shared state starts with the values its owners give it: the scan set, the Lamm
// solver options, the models and fit engines, the distributions, the interacting systems and the
// equilibrium tools.  A wrong start value changes every first run of a session, so each is
// checked against the value its owner names.

#include "distrib/globals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "plot/analysis_plots.h"
#include "plot/globals.h"
#include "scandata/globals.h"

namespace {

struct StartValue {
  const char* name;
  double actual;
  double expected;
};

#define START_VALUE(global, value) \
  StartValue { #global, static_cast < double>(global), static_cast < double>(value) }

TEST(StartValues, GlobalsOfEveryOwnerHaveTheirGivenStartValues) {
  const StartValue table[] = {
      // Scan data.
      START_VALUE(nScans, 0),
      START_VALUE(Meniscus, 0),
      START_VALUE(Bottom, 0),
      START_VALUE(FitLeftLim, 0),
      START_VALUE(FitRightLim, 0),
      START_VALUE(xRadialResolution, 0.001f),
      START_VALUE(bFitAvailable, 0),
      START_VALUE(bRemoveSpikes, 1),
      START_VALUE(xSpikeLevelAbsorbance, 0.4f),
      START_VALUE(xSpikeLevelFluorescence, 100),
      START_VALUE(bNColumnFormat, 0),
      START_VALUE(nDataFileColumns, 2),
      START_VALUE(bOldFilenameConvention, 0),
      START_VALUE(nInitPolyOrder, 1),
      START_VALUE(xInitExtrapolationFactor, 1),
      // Lamm equation solver.
      START_VALUE(nLammGrid, 1000),
      START_VALUE(nGridSize, 1000),
      START_VALUE(xLammStopThreshold, 1e-6),
      START_VALUE(bAutoFEAlgorithm, 1),
      START_VALUE(bMovingHatAlgorithm, 1),
      START_VALUE(bAutoSGrid, 1),
      START_VALUE(nLammArraysAllocated, 0),
      START_VALUE(bContiGridActive, 0),
      START_VALUE(bW2tTimesByLsgs, 0),
      START_VALUE(nContiLammGrid, 500),
      START_VALUE(nLammThreads, 2),
      START_VALUE(bDebugLammThreads, 0),
      START_VALUE(bDebugLammSolver, 0),
      // Models, parameters and fitting.
      START_VALUE(MINMENISCUS, 5.8f),
      START_VALUE(MAXMENISCUS, 6.6f),
      START_VALUE(MINBOTTOM, 7.1f),
      START_VALUE(MAXBOTTOM, 7.3f),
      START_VALUE(nComponents, 4),
      START_VALUE(nFitParams, 34),
      START_VALUE(bDiscreteSpecies, 1),
      START_VALUE(bFitMAndS, 1),
      START_VALUE(bSimplexFit, 1),
      START_VALUE(bSimulatedAnnealing, 0),
      START_VALUE(bMarquardtLevenberg, 0),
      START_VALUE(xSimplexRandomization, 0.01f),
      START_VALUE(xZoneParam, 0.1f),
      START_VALUE(xSAStartTemp, 2.0f),
      START_VALUE(nSANumberOfTemps, 10),
      START_VALUE(nSAItMax, 500),
      START_VALUE(bSAFinalML, 1),
      START_VALUE(bSARefine, 0),
      START_VALUE(FitRun().xSATemperature, 2.0f),
      START_VALUE(xSimStartTime, 0),
      START_VALUE(bSedTimeOffset, 0),
      START_VALUE(bFitT0, 0),
      START_VALUE(SerialFitRun().bSerialFitRunning, 0),
      START_VALUE(ExtraParams[25].x, 6.5f),
      START_VALUE(ExtraParams[28].x, 1.0f),
      START_VALUE(ExtraParams[34].x, 0.0f),
      START_VALUE(bLocalConc, 1),
      START_VALUE(xRadialMagFactor, 1.0f),
      START_VALUE(xJOD, 3e-7f),
      // Size distributions.
      START_VALUE(MCDsmin, 10000),
      START_VALUE(MCDsmax, 500000),
      START_VALUE(xMCDResolution, 100),
      START_VALUE(xRegConfidenceLevel, 0.95f),
      START_VALUE(ff0min, 1),
      START_VALUE(ff0max, 2),
      START_VALUE(ff0resolution, 10),
      START_VALUE(xBimodalSLow, 10),
      START_VALUE(xBimodalSHigh, 20),
      START_VALUE(xFf0Second, 2),
      START_VALUE(xScalingBs, 0.667f),
      START_VALUE(xScalingKs, 0.003f),
      START_VALUE(xDiscreteM, 350),
      START_VALUE(xDiscreteD, 1),
      START_VALUE(xConfChangeM, 200000),
      START_VALUE(xConfChangeSMin, 7),
      START_VALUE(xConfChangeSMax, 10),
      START_VALUE(nDistPlotTop, 630),
      START_VALUE(nDistPlotBottom, 950),
      START_VALUE(nBoundaryFractions, 20),
      START_VALUE(nScansPerSet, 3),
      START_VALUE(nScansPerTimeSet, 4),
      START_VALUE(bCalibrationScreen, 0),
      START_VALUE(bWantAnalysisPlot, 0),
      START_VALUE(bContinuousModel, 0),
      START_VALUE(bMCDinS, 0),
      // Interacting and non-ideal systems.
      START_VALUE(xS1mer, 2.2f),
      START_VALUE(xS4mer, 6.03f),
      START_VALUE(xS8mer, 9.06f),
      START_VALUE(xM1mer, 34237),
      START_VALUE(xAssocLog10K1, 3.155f),
      START_VALUE(xAssocLog10K2, 7.4048f),
      START_VALUE(xLog10Ks, -8),
      START_VALUE(xLog10Kd, -8),
      START_VALUE(bNonidealCoeffSign, 1),
      START_VALUE(bNonidealKdSign, 1),
      START_VALUE(xReactSignalA, 0.5f),
      START_VALUE(xReactSignalB, 0.5f),
      START_VALUE(xReactMA, 100000),
      START_VALUE(xReactMB, 100000),
      START_VALUE(xReactSA, 7),
      START_VALUE(xReactSB, 7),
      START_VALUE(xReactSAB, 11),
      START_VALUE(xReactLogK, 0),
      START_VALUE(xReactExtA, 1),
      START_VALUE(xReactExtB, 1),
      START_VALUE(xElectrophoresisLength, 0.4f),
      START_VALUE(xOilVolume, 0.01f),
      START_VALUE(xApparentVbar, 0.73f),
      START_VALUE(bFloatVbar, 0),
      START_VALUE(xBufMeniscusDiff, 0.1),
      START_VALUE(bBufferSedCorrection, 0),
      // Equilibrium tools and the Fenk mode.
      START_VALUE(bApproachToEqTest, 0),
      START_VALUE(bMStarScreen, 0),
      START_VALUE(xFinalRpm, 15000),
      START_VALUE(xAccelUp, 280),
      START_VALUE(xMeniscus, 6.75f),
      START_VALUE(xBottom, 7.2f),
      START_VALUE(xEpsilon, 0.001f),
      START_VALUE(nSpeedParams, 5),
      START_VALUE(xS1, 4.31f),
      START_VALUE(xM1, 65000),
      START_VALUE(xM2, 130000),
      // Main window: the gradient check of Run and Fit.
      START_VALUE(bGradientCheck, 1),
      START_VALUE(xMaxGradient, 500),
      // Main window: the data pane's symbols, the scan names under the pointer, the zoom band.
      START_VALUE(bDataLines, 0),
      START_VALUE(bScanIdentification, 1),
      START_VALUE(bZoomBand, 0),
      START_VALUE(bZoomHistoryHasY, 0),
      START_VALUE(bRangeBand, 0),
      // Distribution tools: no zoom kept, no ranges read, no peak table.
      START_VALUE(bDistZoomKept, 0),
      START_VALUE(xDistZoomLow, 0),
      START_VALUE(xDistZoomHigh, 0),
      START_VALUE(bIntegrationRangesLoaded, 0),
      START_VALUE(nIntegrationRanges, 0),
      START_VALUE(nPeakLabels, 0),
      START_VALUE(pPeakIndex[1], 0),
      START_VALUE(x2DRangeLow, 0),
      START_VALUE(x2DRangeHigh, 0),
      // Plots: the size of data symbols.
      START_VALUE(nMarkSize, 8),
  };
  for (const StartValue& v : table) EXPECT_EQ(v.actual, v.expected) << v.name;
}

// At start-up the discrete species are the model: no other family or variant flag is on, and the
// options that the models read start as the program's first run expects them.
TEST(StartValues, OnlyTheDiscreteSpeciesAreSelected) {
  const StartValue table[] = {
      START_VALUE(bDiscreteSpecies, 1),
      START_VALUE(bFitMAndS, 1),
      START_VALUE(bConstantInitialDistribution, 1),
      START_VALUE(bExperimentalInitialDistribution, 0),
      START_VALUE(bNonidealCoeffSign, 1),
      START_VALUE(bNonidealKdSign, 1),
      START_VALUE(bLocalBaseline, 1),
      START_VALUE(bLocalBottom, 1),
      START_VALUE(bLocalMeniscus, 1),
      START_VALUE(bLocalConc, 1),
      START_VALUE(bBufferSedCorrection, 0),
      START_VALUE(bSolventGradientActive, 0),
      START_VALUE(bUserMeniscusBottomLimits, 0),
  };
  for (const StartValue& v : table) EXPECT_EQ(v.actual, v.expected) << v.name;
  const std::uint8_t* off[] = {
      // Discrete family: geometries and variants.
      &bLinearLammEquation, &bExternalLoadingCell, &bSpecialGeometry282, &bZoneCentrifugation,
      &bZoneComplement, &bElectrophoresis, &bDlsStokesRadii, &bCumulantAnalysis, &bNonidealComponent1,
      // Self-association, non-ideal and reacting systems.
      &bMonomerDimer, &bAssocNonideal, &bMonomerTrimer, &bMonomer148, &bMonomer124, &bNonidealSingle,
      &bNonidealMultiSpecies, &bNonidealTables, &bNonidealCsClLaws, &bSyntheticBoundary, &bABComplex,
      // Continuous distributions.
      &bContinuousModel, &bMCDinS, &bCsPlusNonidealDiscrete, &bCsWithMsTable, &bCsPlusDiscrete,
      &bCsPlusDiscreteD, &bElectrophoresisCv, &bCsConformationalChange, &bCsBimodalFf0,
      &bCsBimodalFf0PlusDiscrete, &bCsFixFf0FloatVbar, &bCsScalingLaw, &bFMScalingLaw, &bCsWormlikeChain,
      &bCsff0, &bCsff0PlusDiscrete, &bCsInvariantD, &bCsLinearRods, &bCMInvariantD, &bCMWithVbarPrior,
      &bCMPowerLaw, &bDLSIRh, &bDLSID, &bDLSIRhTimeCourse, &bLsGStar, &bLsGStarPlusDiscrete, &bZoneCs,
      &bZoneLsGStar, &bElectrophoresisLsG,
      // Boundary and equilibrium analyses.
      &bBoundaryAnalysis, &bVanHoldeWeischet, &bLsGExtrapolation, &bEquilibriumAnalysis,
      &bEquilibriumABAnalysis, &bApproachToEqTest};
  for (std::size_t i = 0; i < sizeof off / sizeof off[0]; ++i) EXPECT_EQ(*off[i], 0) << "flag " << i;
}

TEST(StartValues, PointersStartEmpty) {
  EXPECT_EQ(pDistributionPlot, nullptr);
  EXPECT_EQ(pSelectRangeButton, nullptr);
  EXPECT_EQ(ppIntegrationRanges, nullptr);
  EXPECT_EQ(pMCDGrid, nullptr);
  EXPECT_EQ(pMCDValues, nullptr);
  EXPECT_EQ(pAnalysisPlot, nullptr);
  EXPECT_EQ(pApproachEqPlot, nullptr);
  EXPECT_EQ(pFenkSim, nullptr);
  EXPECT_EQ(EqTestPanes().pEqTestInsetPlot, nullptr);
  EXPECT_EQ(EqTestPanes().pEqTestDataPlot, nullptr);
  EXPECT_EQ(EqTestPanes().pEqTestResidualPlot, nullptr);
}

// With the Fit M and s mode on: component 1 floats c = 0.5, M = 50000 and s = 4, everything else
// of the components is 0 and fixed, and the vector holds the meniscus and bottom.
TEST(StartValues, ModelParametersAndTheFitVector) {
  const float meniscus = Meniscus, bottom = Bottom;
  Meniscus = 6.05f;
  Bottom = 7.2f;
  bFitMAndS = 1;
  InitModelParameters();
  ASSERT_NE(pFitParams, nullptr);
  for (int k = 1; k <= 12; ++k) {
    const bool first = k == 1 || k == 5 || k == 9;
    EXPECT_EQ(pbFitParams[k], first ? 1 : 0) << k;
    if (!first) {
      EXPECT_EQ(pFitParams[k], 0.0f) << k;
    }
  }
  EXPECT_EQ(pFitParams[1], 50000.0f);
  EXPECT_EQ(pFitParams[5], 4.0f);
  EXPECT_EQ(pFitParams[9], 0.5f);
  EXPECT_EQ(pFitParams[13], 6.05f);
  EXPECT_EQ(pFitParams[14], 7.2f);
  EXPECT_EQ(pFitParams[25], 6.5f);
  EXPECT_EQ(pbComponentIncluded[1], 1);
  EXPECT_EQ(pbComponentIncluded[2], 0);

  // In the D-and-s mode component 1 starts with D = 5 (1e-7 cm^2/s).
  bFitMAndS = 0;
  InitModelParameters();
  EXPECT_EQ(pMorD[1], 5.0f);
  EXPECT_EQ(pFitParams[1], 5.0f);
  bFitMAndS = 1;
  InitModelParameters();
  Meniscus = meniscus;
  Bottom = bottom;
}

}  // namespace
