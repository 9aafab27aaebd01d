// The in-memory raw-data tools: each case states the values the scans must hold afterwards from
// the values put in (linear signals, so that interpolation is exact and the truth is a formula),
// the refusals with light-scattering data or scans that do not share one grid, and that the common
// grid follows the scans.

#include "scandata/raw_data_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "numerics/cvector.h"
#include "numerics/random.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scan_files.h"

namespace {

class RawDataTools : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanDataGlobals();
    Meniscus = 5.8f;
    Bottom = 7.3f;
  }
  void TearDown() override { ResetScanDataGlobals(); }

  // Three absorbance scans of n points from 6.0 cm in steps of dr, signal a_s + b_s r with
  // a_s = 0.1 s, b_s = 0.2 + 0.05 s (scan s = 1..3, times 300, 100, 200 s), third column 100 + p,
  // fit 0.5 + 0.01 p.
  void ThreeScans(int n = 11, float dr = 0.1f) {
    std::vector<TestScan> scans{LinearScan("00001.RA1", 300, n, 6.0f, dr, 0.1f, 0.25f),
                                LinearScan("00002.RA1", 100, n, 6.0f, dr, 0.2f, 0.30f),
                                LinearScan("00003.RA1", 200, n, 6.0f, dr, 0.3f, 0.35f)};
    for (TestScan& scan : scans)
      for (int p = 1; p <= n; ++p) scan.third.push_back(100.0f + static_cast<float>(p));
    InstallScanSet(scans);
    for (int s = 1; s <= 3; ++s)
      for (int p = 1; p <= n; ++p) ppScanFit[s][p] = 0.5f + 0.01f * static_cast<float>(p);
    bAbsorbanceData = 1;
  }
  static float Line(int s, float r) { return 0.1f * s + (0.2f + 0.05f * s) * r; }

  // Interference scans sharing one grid: n points from 5.9 cm in steps of 0.01, signal
  // shape(r) + offset of each scan, times in the order given.
  void InterferenceScans(const std::vector<float>& offsets, int n = 101) {
    std::vector<TestScan> scans;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
      TestScan s = LinearScan("0000" + std::to_string(k + 1) + ".IP1", 100.0 * (k + 1), n, 5.9f, 0.01f,
                              offsets[k], 0.0f);
      for (int p = 0; p < n; ++p) s.y[static_cast<std::size_t>(p)] += Shape(s.r[static_cast<std::size_t>(p)]);
      scans.push_back(s);
    }
    InstallScanSet(scans);
    bInterferenceData = 1;
    ASSERT_EQ(BuildCommonRadialGrid(), 0);
    ASSERT_EQ(bGridInterpolated, 0);
  }
  static float Shape(float r) { return 3.0f * (r - 5.9f) * (r - 5.9f); }

  std::vector<std::vector<float>> Signals() const {
    std::vector<std::vector<float>> all;
    for (int s = 1; s <= nScans; ++s)
      all.emplace_back(ppScanSignal[s] + 1, ppScanSignal[s] + pnScanPoints[s] + 1);
    return all;
  }

  testkit::ScriptedDialogHost dialogs_;
};

TEST_F(RawDataTools, SignalOperationsGiveTheirFormulaAndTheGridFollows) {
  struct Case {
    const char* name;
    std::function<int()> run;
    std::function<float(float v, float fit)> expected;
  };
  const Case cases[] = {
      {"invert", [] { return ScaleScanSignals(-1); }, [](float v, float) { return -v; }},
      {"scale by 2.5", [] { return ScaleScanSignals(2.5f); }, [](float v, float) { return 2.5f * v; }},
      {"subtract 0.05", [] { return SubtractConstantFromSignals(0.05f); },
       [](float v, float) { return v - 0.05f; }},
      {"add the fit", [] { return AddScaledFitToSignals(1); }, [](float v, float f) { return v + f; }},
      {"subtract the fit", [] { return AddScaledFitToSignals(-1); }, [](float v, float f) { return v - f; }},
      {"noise -1: nothing", [] { return ScaleAndAddNoise(-1, 2); }, [](float v, float) { return v; }},
      {"noise 0, scale 3", [] { return ScaleAndAddNoise(0, 3); }, [](float v, float) { return 3 * v; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeScans();
    ASSERT_EQ(BuildCommonRadialGrid(), 0);
    bChangedSinceRun = 0;
    EXPECT_EQ(c.run(), 0);
    for (int s = 1; s <= 3; ++s)
      for (int p = 1; p <= 11; ++p)
        EXPECT_NEAR(ppScanSignal[s][p], c.expected(Line(s, ppScanRadius[s][p]), ppScanFit[s][p]), 2e-6f);
    EXPECT_EQ(bChangedSinceRun, std::string(c.name).rfind("noise -1", 0) == 0 ? 0 : 1);
    // The grid mean at a grid radius R is the mean over scans of the new signal at R (the scans
    // are straight lines and the fit constant in radius only for the fit cases, so compare where
    // the fit is the same for all scans: it depends on the point index alone).
    const int k = nGridPoints / 2;
    const float R = pGridRadius[k];
    if (std::string(c.name).find("fit") == std::string::npos) {
      float mean = 0;
      for (int s = 1; s <= 3; ++s) mean += c.expected(Line(s, R), 0) / 3;
      EXPECT_NEAR(pGridMeanOverScans[k], mean, 1e-5f);
    }
  }
}

TEST_F(RawDataTools, LightScatteringDataAreRefusedByTheOperationsThatSaySoAndKeptUnchanged) {
  const std::vector<std::pair<const char*, std::function<int()>>> refusing = {
      {"scale", [] { return ScaleScanSignals(-1); }},
      {"constant", [] { return SubtractConstantFromSignals(1); }},
      {"radii", [] { return TransformScanRadii(2, 1); }},
      {"fit", [] { return AddScaledFitToSignals(1); }},
      {"mirror", [] { return MirrorScans(5.85f, 7.15f, true); }},
      {"blank", [] { return SubtractBlankScanFromData("/nonexistent/blank"); }},
  };
  for (const auto& [name, run] : refusing) {
    SCOPED_TRACE(name);
    ThreeScans();
    bDLSData = 1;
    const auto before = Signals();
    const float r1 = ppScanRadius[1][1];
    dialogs_.clear();
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::string>{"not implemented for DLS data"});
    EXPECT_EQ(dialogs_.asked().at(0).caption, "ERROR");
    EXPECT_EQ(Signals(), before);
    EXPECT_EQ(ppScanRadius[1][1], r1);
    bDLSData = 0;
  }
  // The time offsets apply to light-scattering data too, and to the recorded times only.
  ThreeScans();
  bDLSData = 1;
  EXPECT_EQ(AddTimeOffsets(60, 1.5e6), 0);
  EXPECT_DOUBLE_EQ(pScanHeaders[1].dRecordedTime, 360);
  EXPECT_DOUBLE_EQ(pScanHeaders[2].dW2t, 1.5e6);
  EXPECT_DOUBLE_EQ(pScanHeaders[1].dTime, 300);
}

TEST_F(RawDataTools, RadiiAreRecalibratedOrMirroredAndTheGridIsBuiltAnew) {
  ThreeScans();
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  EXPECT_EQ(TransformScanRadii(2, -6), 0);  // 6.0 .. 7.0 -> 6.0 .. 8.0
  EXPECT_NEAR(ppScanRadius[2][11], 8.0f, 1e-5f);
  EXPECT_NEAR(pGridRadius[nGridPoints], 8.0f, 0.002f);

  // Mirror about 5.85 and 7.15: 6.0 -> 7.0, the points reversed so that radii ascend, the signal
  // negated with the upside-down flag; every column travels with its radius.
  ThreeScans();
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  const float firstSignal = ppScanSignal[1][1], firstFit = ppScanFit[1][1];
  bChangedSinceRun = 0;
  EXPECT_EQ(MirrorScans(5.85f, 7.15f, true), 0);
  EXPECT_NEAR(ppScanRadius[1][11], 7.0f, 1e-5f);
  EXPECT_NEAR(ppScanRadius[1][1], 6.0f, 1e-5f);
  for (int p = 2; p <= 11; ++p) EXPECT_GT(ppScanRadius[1][p], ppScanRadius[1][p - 1]);
  EXPECT_FLOAT_EQ(ppScanSignal[1][11], -firstSignal);
  EXPECT_FLOAT_EQ(ppScanFit[1][11], firstFit);
  EXPECT_FLOAT_EQ(ppScanStdDev[1][11], 101.0f);
  EXPECT_EQ(bChangedSinceRun, 1);
  // The grid was built from the mirrored scans: its mean at 7.0 is minus the mean at 6.0 before.
  int k = 1;
  while (k < nGridPoints && pGridRadius[k] < 6.999f) ++k;
  float before = 0;
  for (int s = 1; s <= 3; ++s) before += Line(s, 6.0f) / 3;
  EXPECT_NEAR(pGridMeanOverScans[k], -before, 2e-3f);
}

TEST_F(RawDataTools, AddedNoiseHasTheAskedStandardDeviation) {
  ThreeScans(1000, 0.001f);
  const auto before = Signals();
  SeedGasdev(4711);
  EXPECT_EQ(ScaleAndAddNoise(0.005f, 2), 0);
  double sum = 0, sum2 = 0;
  int n = 0;
  for (int s = 1; s <= 3; ++s)
    for (int p = 1; p <= 1000; ++p) {
      const double e =
          ppScanSignal[s][p] - 2.0 * before[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(p - 1)];
      sum += e, sum2 += e * e, ++n;
    }
  const double mean = sum / n, sd = std::sqrt((sum2 - n * mean * mean) / (n - 1));
  // 3000 deviates: the sample sd lies within 5 % of sigma (its own sd is 1.3 %), the mean within
  // four standard errors of 0.
  EXPECT_NEAR(sd, 0.005, 0.05 * 0.005);
  EXPECT_NEAR(mean, 0, 4 * 0.005 / std::sqrt(3000.0));
}

TEST_F(RawDataTools, BlankScanIsInterpolatedOntoEachScanAndAnUnreadableOneChangesNothing) {
  testkit::TempFolder folder;
  // The blank: an interference file on its own grid, 0.02 + 0.01 r from 5.8 to 7.2 cm.
  testkit::ScanFileSpec blank =
      testkit::MakeScan('P', 141, 5.8, 0.01, [](double r) { return 0.02 + 0.01 * r; });
  testkit::WriteTestScan(folder.file("blank"), blank);
  ThreeScans();
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  EXPECT_EQ(SubtractBlankScanFromData(folder.file("blank").c_str()), 0);
  for (int s = 1; s <= 3; ++s)
    for (int p = 1; p <= 11; ++p) {
      const float r = ppScanRadius[s][p];
      EXPECT_NEAR(ppScanSignal[s][p], Line(s, r) - (0.02f + 0.01f * r), 1e-5f);
    }
  // The loaded data stay absorbance data.
  EXPECT_EQ(bAbsorbanceData, 1);
  EXPECT_EQ(bInterferenceData, 0);
  EXPECT_TRUE(dialogs_.asked().empty());

  const auto before = Signals();
  EXPECT_EQ(SubtractBlankScanFromData(folder.file("missing").c_str()), 1);
  EXPECT_EQ(Signals(), before);
  EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::string>{"LOAD ERROR"});
}

TEST_F(RawDataTools, ExcludedRegionLeavesEveryScanWithTheOtherPointsAndTheLimitsFollow) {
  ThreeScans();  // 6.0, 6.1, ..., 7.0
  FitLeftLim = 6.05f;
  FitRightLim = 6.95f;
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  // The nonlinear-detection copies are released while the scans still have their old length.
  static int pointsWhenReleased = 0;
  pointsWhenReleased = 0;
  pfnFreeNonlinearDetectionArrays = [] { pointsWhenReleased = pnScanPoints[1]; };

  // A range that starts below scan 1's first radius, or reversed, removes nothing.
  EXPECT_EQ(ExcludeRadialRegion(5.95f, 6.35f), 0);
  EXPECT_EQ(ExcludeRadialRegion(6.5f, 6.3f), 0);
  EXPECT_EQ(pnScanPoints[1], 11);
  EXPECT_EQ(pointsWhenReleased, 0);

  for (int s = 1; s <= 3; ++s) ppScanResidual[s][5] = 9;
  EXPECT_EQ(ExcludeRadialRegion(6.25f, 6.55f), 0);  // 6.3, 6.4, 6.5 go
  EXPECT_EQ(pointsWhenReleased, 11);
  const std::vector<float> kept{6.0f, 6.1f, 6.2f, 6.6f, 6.7f, 6.8f, 6.9f, 7.0f};
  const std::vector<float> third{101, 102, 103, 107, 108, 109, 110, 111};
  for (int s = 1; s <= 3; ++s) {
    ASSERT_EQ(pnScanPoints[s], 8);
    EXPECT_EQ(pScanHeaders[s].nPoints, 8);
    for (int p = 1; p <= 8; ++p) {
      EXPECT_NEAR(ppScanRadius[s][p], kept[static_cast<std::size_t>(p - 1)], 1e-5f);
      EXPECT_NEAR(ppScanSignal[s][p], Line(s, kept[static_cast<std::size_t>(p - 1)]), 1e-5f);
      EXPECT_EQ(ppScanStdDev[s][p], third[static_cast<std::size_t>(p - 1)]);
      EXPECT_EQ(ppScanFit[s][p], 0);
      EXPECT_EQ(ppScanResidual[s][p], 0);
    }
    // The plot views show the new arrays.
    EXPECT_EQ(ppRadiusVec[s]->count, 8u);
    EXPECT_FLOAT_EQ(ppSignalVec[s]->GetAt(3), ppScanSignal[s][4]);
    // Fit ranges over the new points: 6.1 is point 2, 6.9 point 7.
    EXPECT_EQ(pnFitFirstPoint[s], 2);
    EXPECT_EQ(pnFitLastPoint[s], 7);
  }
  EXPECT_GT(nGridPoints, 0);
  EXPECT_EQ(dialogs_.asked().size(), 0u);
}

// The common grid is built again before the limits are applied, and its nonlinear-detection hook
// reads the residuals over each scan's fit range: that range already lies inside the new points.
// Without limits (0) nothing applies them afterwards, and the range keeps its radii.
TEST_F(RawDataTools, ExcludedRegionLeavesEveryFitRangeInsideTheNewPointsAtOnce) {
  for (const bool limits : {true, false}) {
    SCOPED_TRACE(limits ? "with fit limits" : "without fit limits");
    ThreeScans();  // 6.0, 6.1, ..., 7.0
    FitLeftLim = limits ? 6.05f : 0;
    FitRightLim = limits ? 6.95f : 0;
    ASSERT_EQ(BuildCommonRadialGrid(), 0);
    for (int s = 1; s <= 3; ++s) pnFitFirstPoint[s] = 2, pnFitLastPoint[s] = 11;  // 6.1 .. 7.0
    static bool inside = true;
    inside = true;
    void (*const kept)(int) = pfnReapplyNonlinearDetection;
    pfnReapplyNonlinearDetection = [](int) {
      for (int s = 1; s <= nScans; ++s)
        if (pnFitFirstPoint[s] < 1 || pnFitLastPoint[s] > pnScanPoints[s]) inside = false;
    };
    EXPECT_EQ(ExcludeRadialRegion(6.75f, 7.0f), 0);  // 6.8, 6.9, 7.0 go
    pfnReapplyNonlinearDetection = kept;
    EXPECT_TRUE(inside);
    for (int s = 1; s <= 3; ++s) {
      ASSERT_EQ(pnScanPoints[s], 8);
      EXPECT_EQ(pnFitFirstPoint[s], 2);  // 6.1
      EXPECT_EQ(pnFitLastPoint[s], 8);   // 6.7, the last point left
    }
  }
}

TEST_F(RawDataTools, InterferenceScansSharingAGridLoseTheirCutOnExclusionSafely) {
  // A shared grid lends the earliest scan's arrays: they are replaced under it.
  InterferenceScans({0, 0.3f, -0.2f});
  EXPECT_EQ(ExcludeRadialRegion(5.995f, 6.205f), 0);  // 6.00 .. 6.20 go
  EXPECT_EQ(pnScanPoints[1], 80);
  EXPECT_EQ(bGridInterpolated, 0);
  EXPECT_EQ(pGridRadius, ppScanRadius[pnScanOrder[1]]);
  EXPECT_EQ(nGridPoints, 80);
}

// A jump to a value that subtracting a fringe no longer changes (1e9, beyond a float's integers,
// or infinite) is left as it is instead of being corrected for ever; the rest of the scan is
// still corrected.
TEST_F(RawDataTools, FringeJumpsThatNoWholeFringeChangesAreLeft) {
  for (const float huge : {1e9f, std::numeric_limits<float>::infinity()}) {
    for (const bool fromResiduals : {false, true}) {
      SCOPED_TRACE(testing::Message() << huge << " " << fromResiduals);
      InstallScanSet({LinearScan("00001.IP1", 100, 40, 6.0f, 0.01f, 1.0f, 0.0f)});
      ppScanSignal[1][10] = huge;
      for (int p = 30; p <= 40; ++p) ppScanSignal[1][p] += 2.0f;
      for (int p = 1; p <= 40; ++p) ppScanResidual[1][p] = ppScanSignal[1][p] - 1.0f;
      FitLeftLim = 6.0f;
      FitRightLim = 6.385f;
      ApplyLeftFitLimit();
      ApplyRightFitLimit();
      EXPECT_EQ(RemoveFringeJumps(0.8f, fromResiduals), 0);
      EXPECT_EQ(ppScanSignal[1][10], huge);
      EXPECT_FLOAT_EQ(ppScanSignal[1][9], 1.0f);
    }
  }
}

TEST_F(RawDataTools, FringeJumpsAreTakenOutOneFringeAtATime) {
  struct Case {
    float jump, threshold;
    bool fromResiduals;
    int corrections;  // the whole fringes taken out after the jump
  };
  // Corrections go on while the remaining step exceeds the threshold (at least 0.5).
  const Case cases[] = {{2.7f, 0.3f, false, 3},   {2.7f, 0.8f, false, 2}, {0.7f, 0.8f, false, 0},
                        {-1.2f, 0.5f, false, -1}, {2.7f, 0.5f, true, 3},  {1.0f, 0.8f, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.jump << " " << c.threshold << " " << c.fromResiduals);
    InstallScanSet({LinearScan("00001.IP1", 100, 40, 6.0f, 0.01f, 1.0f, 0.0f)});
    for (int p = 20; p <= 40; ++p) ppScanSignal[1][p] += c.jump;
    for (int p = 1; p <= 40; ++p) ppScanResidual[1][p] = ppScanSignal[1][p] - 1.0f;
    FitLeftLim = 6.0f;
    FitRightLim = 6.385f;
    ApplyLeftFitLimit();
    ApplyRightFitLimit();
    EXPECT_EQ(RemoveFringeJumps(c.threshold, c.fromResiduals), 0);
    for (int p = 1; p <= 40; ++p) {
      const float expected = 1.0f + (p >= 20 ? c.jump - static_cast<float>(c.corrections) : 0.0f);
      EXPECT_NEAR(ppScanSignal[1][p], expected, 1e-5f) << p;
      if (c.fromResiduals) {
        EXPECT_NEAR(ppScanResidual[1][p], expected - 1.0f, 1e-5f) << p;
      }
    }
  }
  // Without fit limits nothing happens.
  InstallScanSet({LinearScan("00001.IP1", 100, 40, 6.0f, 0.01f, 1.0f, 0.0f)});
  ppScanSignal[1][20] += 2;
  FitLeftLim = 6.0f;
  FitRightLim = 0;
  EXPECT_EQ(RemoveFringeJumps(0.8f, false), 0);
  EXPECT_FLOAT_EQ(ppScanSignal[1][20], 3.0f);
}

TEST_F(RawDataTools, WholeFringeShiftRoundsHalvesAwayFromZeroBeyondHalfAFringe) {
  const std::pair<float, int> cases[] = {{0.5f, 0},   {-0.5f, 0}, {0.49f, 0},  {0.51f, 1},   {1.5f, 2},
                                         {-1.5f, -2}, {2.4f, 2},  {-0.6f, -1}, {-2.51f, -3}, {0, 0}};
  for (const auto& [d, f] : cases) EXPECT_EQ(WholeFringeShift(d), f) << d;
  // Differences that no count of fringes brings (a scan of damaged or scaled values): none.
  for (const float d : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN(), 3e9f, -3e9f})
    EXPECT_EQ(WholeFringeShift(d), 0) << d;
}

TEST_F(RawDataTools, AlignmentShiftsLaterScansByWholeFringesAndAddsTheOffsetToAll) {
  // At 5.9 cm (where the shape is 0, so that the differences are exact) the later scans differ
  // from the earliest by 0.5, 1.5 and -1.5 fringes.
  InterferenceScans({0.25f, 0.75f, 1.75f, -1.25f});
  const auto before = Signals();
  EXPECT_EQ(AlignInterferenceScans(0.25f, 5.9f), 0);
  const float shift[] = {0, 0, 2, -2};
  for (int s = 1; s <= 4; ++s)
    for (int p = 1; p <= 101; p += 10)
      EXPECT_NEAR(
          ppScanSignal[s][p],
          before[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(p - 1)] - shift[s - 1] + 0.25f,
          1e-5f);
  // The grid is the scans' own: its mean follows.
  float mean = 0;
  for (int s = 1; s <= 4; ++s) mean += ppScanSignal[s][50] / 4;
  EXPECT_NEAR(pGridMeanOverScans[50], mean, 1e-5f);
  EXPECT_TRUE(dialogs_.asked().empty());
}

TEST_F(RawDataTools, JitterBecomesTheRadiallyInvariantNoiseOfTheLaterScans) {
  // Times 100, 200, 300 s in file order 1, 2, 3; scan 2 is put first in time.
  InterferenceScans({0.1f, 0.4f, -0.3f});
  pScanHeaders[2].dTime = 50;
  pnScanOrder[1] = 2, pnScanOrder[2] = 1, pnScanOrder[3] = 3;
  ASSERT_EQ(BuildCommonRadialGrid(), 0);  // the grid is the earliest scan's
  EXPECT_EQ(EliminateJitter(6.0f, 6.2f), 0);
  EXPECT_FLOAT_EQ(pRINoise[2], 0);
  EXPECT_NEAR(pRINoise[1], 0.1f - 0.4f, 1e-5f);
  EXPECT_NEAR(pRINoise[3], -0.3f - 0.4f, 1e-5f);
  for (int s = 1; s <= 3; ++s)
    for (int p = 1; p <= 101; p += 7)
      EXPECT_NEAR(ppScanSignal[s][p], Shape(ppScanRadius[s][p]) + 0.4f, 1e-5f);
  // Not interference data: nothing.
  bInterferenceData = 0;
  const auto before = Signals();
  EXPECT_EQ(EliminateJitter(6.0f, 6.2f), 0);
  EXPECT_EQ(Signals(), before);
}

TEST_F(RawDataTools, JitterAndAlignmentRefuseScansThatDoNotShareTheGridOrReachTheRadius) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<int()> run;
    std::string message;
  };
  auto shorterLastScan = [this] {
    // The last scan is 60 points long: it would be read to the grid's 101st point.
    InstallScanSet({LinearScan("00001.IP1", 100, 101, 5.9f, 0.01f, 0, 1),
                    LinearScan("00002.IP1", 200, 101, 5.9f, 0.01f, 0, 1),
                    LinearScan("00003.IP1", 300, 60, 5.9f, 0.01f, 0, 1)});
    bInterferenceData = 1;
    BuildCommonRadialGrid();
  };
  const Case cases[] = {
      {"jitter, scans of other lengths", shorterLastScan, [] { return EliminateJitter(5.95f, 6.05f); },
       "the scans do not share one radial grid"},
      {"alignment, scans of other lengths", shorterLastScan, [] { return AlignInterferenceScans(0, 6.0f); },
       "the scans do not share one radial grid"},
      {"jitter, no grid point in the region",
       [this] {
         InterferenceScans({0, 1});
       },
       [] { return EliminateJitter(6.001f, 6.005f); }, "no grid point in the region"},
      {"alignment beyond the scans",
       [this] {
         InterferenceScans({0, 1});
       },
       [] { return AlignInterferenceScans(0, 7.5f); }, "radius 7.5 cm lies beyond the scans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    dialogs_.clear();
    const auto before = Signals();
    EXPECT_EQ(c.run(), 1);
    EXPECT_EQ(Signals(), before);
    EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::string>{c.message});
  }
}

}  // namespace
