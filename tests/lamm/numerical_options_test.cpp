// The settings of a Lamm solution as value types: the numerical options and output targets filled
// from the program's globals, their loading into a solver object, the copy of a template for the
// workers, and the record of the options that asks to save them.

#include <gtest/gtest.h>

#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_live_view.h"
#include "lamm/lamm_numerical_options.h"
#include "platform/core/computation_state.h"
#include "scandata/globals.h"
#include "scandata/scan_header.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lamm/lamm_options_fixture.h"

namespace {

class NumericalOptions : public LammOptionsTest {};

// Each option of the program reaches the field the evaluations hand it to: the discrete
// evaluation passes the Lamm options in this correspondence.
TEST_F(NumericalOptions, FilledFromTheProgramsOptions) {
  LammOptionValues v = DistinctLammOptions();
  v.xAutoSGridValue = -3.25;  // flotation: the sign travels too
  v.xDtMaxRelIncrease = 0.7;
  v.xDtMinRelIncrease = 0.03;
  v.xDtTargetRelIncrease = 0.15;
  v.xLammStopThreshold = 2e-6;
  SetLammOptions(v);
  const int savedArrays = nLammArraysSize;
  nLammArraysSize = 321;
  const LammNumericalOptions o = LammNumericalOptionsFromGlobals();
  nLammArraysSize = savedArrays;

  EXPECT_EQ(o.CLnRequestedGrid, 640);
  EXPECT_FALSE(o.CLbAutoGridSize);
  EXPECT_FLOAT_EQ(o.CLxMaxDcPerC, 6.5f);
  EXPECT_EQ(o.CLnMinGrid, 60);
  EXPECT_EQ(o.CLnMaxGrid, 1800);
  EXPECT_FALSE(o.CLbOptimizeGridSpacing);
  EXPECT_EQ(o.CLnGlobalArraysSize, 321);
  EXPECT_FALSE(o.CLbShutOffOption);
  EXPECT_DOUBLE_EQ(o.CLxBackDiffusionLevel, 2.5e-3);
  EXPECT_FALSE(o.CLbAutoAlgorithm);
  EXPECT_FALSE(o.CLbMovingHat);
  EXPECT_TRUE(o.CLbClaverie);
  EXPECT_DOUBLE_EQ(o.CLxAlgorithmThreshold, 7.5);
  EXPECT_DOUBLE_EQ(o.CLxOptimizedThreshold, 45.0);
  EXPECT_FALSE(o.CLbAutoSGrid);
  EXPECT_DOUBLE_EQ(o.CLxAutoSGridValue, -3.25);
  EXPECT_TRUE(o.CLbFixedDt);
  EXPECT_DOUBLE_EQ(o.CLxFixedDt, 0.75);
  EXPECT_DOUBLE_EQ(o.CLxDtMaxIncrease, 0.7);
  EXPECT_DOUBLE_EQ(o.CLxDtWindowLow, 0.03);
  EXPECT_DOUBLE_EQ(o.CLxDtWindowHigh, 0.15);
  EXPECT_FALSE(o.CLbRampOmega);
  EXPECT_DOUBLE_EQ(o.CLxStopThreshold, 2e-6);
  EXPECT_FALSE(o.CLbTruncateGrid);
  EXPECT_DOUBLE_EQ(o.CLxTruncateThreshold, 1e-5);
  // What the evaluations pass of their own.
  EXPECT_FLOAT_EQ(o.CLxFrictionalRatio, 1.0f);
  EXPECT_FALSE(o.CLbBackDiffusionNegligible);
  EXPECT_FALSE(o.CLbRunToEquilibrium);
  EXPECT_EQ(o.CLbTrackTotalAmount, 0);
  EXPECT_FLOAT_EQ(o.CLxDepletionFraction, 1e-4f);
  EXPECT_DOUBLE_EQ(o.CLxStepFactorA, 2.0);
  EXPECT_DOUBLE_EQ(o.CLxStepFactorB, 1.0);
}

class StandInView final : public LammLiveView {
 public:
  void DrawStatusText(int, int, const std::string&) override {}
  void PlayLiveCurve(CWINPlot*, const std::vector<float>&, const std::vector<float>&, int, int,
                     int) override {}
  CWINPlot* LivePlot() const override { return plot; }
  CWINPlot* plot = nullptr;
};

TEST_F(NumericalOptions, OutputTargetsOfTheLoadedScans) {
  std::vector<ScanHeader> headers(4);
  int order[4] = {0, 3, 1, 2};
  ScanHeader* const savedHeaders = pScanHeaders;
  int* const savedOrder = pnScanOrder;
  const int savedScans = nScans;
  const std::uint8_t savedAbsorbance = bAbsorbanceData;
  pScanHeaders = headers.data();
  pnScanOrder = order;
  nScans = 3;
  bAbsorbanceData = 1;
  bSimulateTimeResolution = 1;
  xScannerSpeed = 1.5f;
  bSimulateRadialResolution = 1;
  xRadialConvolutionRange = 0.012f;
  StandInView view;
  int plotStandIn = 0;
  view.plot = reinterpret_cast<CWINPlot*>(&plotStandIn);
  LammLiveView* const savedView = SetLammLiveView(&view);
  bComputing = 1;

  const LammOutputTargets t = LammOutputTargetsFromGlobals();
  bComputing = 0;
  SetLammLiveView(savedView);
  pScanHeaders = savedHeaders;
  pnScanOrder = savedOrder;
  nScans = savedScans;
  bAbsorbanceData = savedAbsorbance;

  EXPECT_EQ(t.CLpWindow, &view);
  EXPECT_EQ(t.CLpLivePlot, view.plot);
  EXPECT_TRUE(t.CLbLiveOutput);
  EXPECT_FALSE(t.CLbInFit);
  EXPECT_FALSE(t.CLbInDistributionSimplex);
  EXPECT_EQ(t.CLpScanHeaders, headers.data());
  EXPECT_EQ(t.CLnScans, 3);
  EXPECT_EQ(t.CLpScanOrder, order);
  EXPECT_TRUE(t.CLbSimTimeResolution);
  EXPECT_FLOAT_EQ(t.CLxScannerSpeed, 1.5f);
  EXPECT_TRUE(t.CLbSimRadialResolution);
  EXPECT_FLOAT_EQ(t.CLxRadialResolution, 0.012f);
  EXPECT_TRUE(t.CLbAbsorbanceOptics);
  // Where the profiles go is the caller's.
  EXPECT_EQ(t.CLppOutput, nullptr);
  EXPECT_EQ(t.CLpCommonRadius, nullptr);
}

TEST(LammLoaders, OptionsAreTakenOnlyWhenTheyMakeSense) {
  lammtest::Scans scans({600}, 50000, 0, 20, 6.0, 7.2);
  CLammIdeal L;
  L.LoadSpeciesAndGeometry(4, 6e-7, 6.0, 7.2, 1.0, 6.0f, 7.2f);
  LammNumericalOptions o;
  o.CLnMinGrid = 0;  // not positive: the object keeps its own
  o.CLnMaxGrid = -3;
  o.CLxMaxDcPerC = 0;
  o.CLxBackDiffusionLevel = -1;
  o.CLbMovingHat = o.CLbClaverie = true;
  o.CLnRequestedGrid = 777;
  L.LoadDiscretization(o);
  EXPECT_EQ(L.CLnMinGrid, 100);
  EXPECT_EQ(L.CLnMaxGrid, 2000);
  EXPECT_FLOAT_EQ(L.CLxMaxDcPerC, 6.0f);
  EXPECT_DOUBLE_EQ(L.CLxBackDiffusionLevel, 1e-4);
  EXPECT_FALSE(L.CLbMovingHat);
  EXPECT_TRUE(L.CLbClaverie);
  EXPECT_EQ(L.CLnRequestedGrid, 777);
  EXPECT_TRUE(L.CLbDiscretizationLoaded);
  o.CLxFrictionalRatio = 0;  // with D > 0 the options are invalid
  L.LoadDiscretization(o);
  EXPECT_FALSE(L.CLbDiscretizationLoaded);

  // The scanner speed and the resolution are taken only when positive, and only for absorbance.
  LammOutputTargets t = lammtest::Targets(scans);
  t.CLbSimTimeResolution = t.CLbSimRadialResolution = true;
  t.CLxScannerSpeed = 1.25f;
  t.CLxRadialResolution = 0;
  L.LoadOutput(t);
  EXPECT_TRUE(L.CLbSimTimeResolution);
  EXPECT_FLOAT_EQ(L.CLxScannerSpeed, 1.25f);
  EXPECT_FALSE(L.CLbSimRadialResolution);
  EXPECT_FLOAT_EQ(L.CLxRadialResolution, 0.008f);
  t.CLxScannerSpeed = -1;
  L.LoadOutput(t);
  EXPECT_FALSE(L.CLbSimTimeResolution);
  EXPECT_FLOAT_EQ(L.CLxScannerSpeed, 1.25f);  // the previous speed stays
  t.CLxScannerSpeed = 2;
  t.CLbAbsorbanceOptics = false;
  L.LoadOutput(t);
  EXPECT_FALSE(L.CLbSimTimeResolution);
  EXPECT_TRUE(L.CLbOutputLoaded);
}

// A worker's copy owns copies of the template's arrays: changing or freeing the template's leaves
// the copy's as they were, and the copy keeps solving with them.
TEST(LammLoaders, CopiesOwnTheirArrays) {
  lammtest::Scans scans({600, 1200}, 50000, 0, 40, 6.0, 7.2);
  auto tmpl = std::make_unique<CLammIdeal>();
  lammtest::Load(*tmpl, scans, 4, 6e-7, 6.0, 7.2, 1.0);
  const float starts[] = {0, 0, 500}, speeds[] = {0, 20000, 50000}, accels[] = {0, 200, 300};
  tmpl->LoadSpeedSchedule(2, starts, speeds, accels, 0);
  const double c0[] = {0, 1, 2}, s[] = {0, 3, 5}, D[] = {0, 5e-7, 4e-7};
  tmpl->LoadNonIdeality({.nonIdealModel = true,
                         .concDepEngine = true,
                         .multiComponent = true,
                         .n = 2,
                         .c0 = c0,
                         .s = s,
                         .D = D,
                         .log10Ks = -8,
                         .log10Kd = -8,
                         .ksNegative = true,
                         .kdNegative = true,
                         .scale = 3.3,
                         .sModel = 4,
                         .dModel = 6e-7,
                         .c0Model = 1});
  const float r[] = {0, 5.9f, 6.5f, 7.3f}, v[] = {0, 1, 2, 3};
  tmpl->CLbMultiComponent = false;
  ASSERT_TRUE(tmpl->LoadInitialProfile(3, r, v));

  CLammIdeal copy;
  copy.CopySettings(*tmpl);
  ASSERT_EQ(copy.CLnScheduleSteps, 2);
  ASSERT_EQ(copy.CLnComponents, 2);
  ASSERT_EQ(copy.CLnInitialProfile, 3);
  EXPECT_NE(copy.CLpScheduleRpm.data(), tmpl->CLpScheduleRpm.data());
  tmpl->CLpScheduleRpm[2] = 1;
  tmpl->CLpComponentS[2] = 1;
  tmpl->CLpInitialProfileC[3] = 9;
  tmpl.reset();
  EXPECT_DOUBLE_EQ(copy.CLpScheduleRpm[2], 50000);
  EXPECT_DOUBLE_EQ(copy.CLpComponentS[2], 5);
  EXPECT_DOUBLE_EQ(copy.CLpInitialProfileC[3], 3);
}

TEST_F(NumericalOptions, OnlyTheAskingOptionsEnterTheRecord) {
  const std::vector<float> start = LammOptionRecord(CurrentLammOptions());
  ASSERT_EQ(start.size(), 26u);        // file entries 0..25
  EXPECT_FLOAT_EQ(start[0], 5.0f);     // normalised s threshold
  EXPECT_FLOAT_EQ(start[4], 1000.0f);  // grid size
  EXPECT_FLOAT_EQ(start[21], 1e-6f);   // the truncation threshold itself, not its logarithm
  LammOptionValues v = CurrentLammOptions();
  v.bCheckRotorAcceleration = 0;  // quiet options
  v.xDtMaxRelIncrease = 3;
  v.bRampOmega = 0;
  EXPECT_EQ(LammOptionRecord(v), start);
  v.xScannerSpeed = 1.0f;
  EXPECT_NE(LammOptionRecord(v), start);
}

}  // namespace
