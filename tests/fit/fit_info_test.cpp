// The rows of the fit information, composed from the globals for a table of models.

#include "fit/fit_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fit/evaluation_hooks.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/scan_set_view.h"
#include "tests/fit/model_state.h"
#include "tests/scandata/scan_set_builder.h"

namespace fittest {
namespace {

// Checks the text rows that describe a running fit, both as composed from globals and as drawn
// through the status-text display. SetUp installs two scans with known residuals and replaces the
// display with one that records into drawn_. Tests then set model globals, pack them into the fit
// vector where a row needs it, and compare rows by their y position. Drawing tests call
// ShowFitInfo and read drawn_, while table tests call Rows, which composes without drawing. Flags
// live in globals, so whatever a test switches on has to be switched off again before the next
// one.
class FitInfo : public ModelStateTest {
 protected:
  void SetUp() override {
    ModelStateTest::SetUp();
    // One scan of 10 points whose fit misses alternately by +-0.01 (signs + - + - ...).
    TestScan a = LinearScan("first.ra1", 100, 10, 6.1f, 0.05f, 1, 0);
    TestScan b = LinearScan("last.ra1", 200, 10, 6.1f, 0.05f, 1, 0);
    // last.ra1 goes into slot 1 and first.ra1 into slot 2, yet row 10 is expected to name
    // first.ra1 first, so the row cannot simply follow slot order.
    InstallScanSet({b, a});
    for (int s = 1; s <= 2; ++s) {
      pnFitFirstPoint[s] = 1, pnFitLastPoint[s] = 10;
      // Odd points get a fit 0.01 below the signal and even points 0.01 above, so signal minus fit
      // starts positive and changes sign at every point, giving 10 runs of length one.
      for (int j = 1; j <= 10; ++j) ppScanFit[s][j] = ppScanSignal[s][j] + (j % 2 ? -0.01f : 0.01f);
    }
    FitRun().bScanSubsetFit = 1,
    FitRun().nSubsetFirstScan = FitRun().nSubsetLastScan = 1;  // the runs test over one scan
    xRadialResolution = 0.001f;
    // Text is stored by y with x as a prefix, so a row drawn twice keeps only its latest text. The
    // callback captures this fixture, so the previous display is kept for TearDown to put back
    // before the fixture is destroyed.
    keptDisplay_ = platform::SetStatusTextDisplay(
        [this](int x, int y, const std::string& text) { drawn_[y] = std::to_string(x) + ":" + text; });
    // These two values fix row 50: SSR = 0.005 * 0.005 * 1000 = 0.025.
    xRmsd = 0.005f, FitRun().xNFitPoints = 1000;
    FitLeftLim = 6.1f, FitRightLim = 6.55f;
    bFitMAndS = 0;
  }
  void TearDown() override {
    platform::SetStatusTextDisplay(keptDisplay_);
    FitRun().bScanSubsetFit = 0, FitRun().nSubsetFirstScan = 1, FitRun().nSubsetLastScan = 0;
    bFitT0 = 0;
    bDlsStokesRadii = 0;
    ResetScanDataGlobals();
    ModelStateTest::TearDown();
  }
  // Keying by y lets a test tell a row that was not written from one that is empty, as row 270 is
  // for a plain model.
  std::map<int, std::string> Rows() {
    std::map<int, std::string> rows;
    for (const FitInfoRow& r : ComposeFitInfoRows(LoadedScans())) rows[r.y] = r.text;
    return rows;
  }
  platform::StatusTextDisplay keptDisplay_;
  std::map<int, std::string> drawn_;
};

TEST_F(FitInfo, TheRowsOfADiscreteSpeciesFit) {
  // Components 3 and 4 are excluded, so rows 70, 90 and 110 list two values each.
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c <= 2;
  pMorD[1] = 6, pMorD[2] = 4.25f, pS[1] = 5, pS[2] = 9.5f, pConc[1] = 0.8f, pConc[2] = 0.25f;
  Meniscus = 6.0f, Bottom = 7.2f, xBaseline = 0.002f;
  CopyParamsToFitVector();
  FitRun().nFitStepCount = 3, FitRun().nFitEvalCount = 41;
  ShowFitInfo();
  const std::map<int, std::string> expected = {
      {10, "10:fitting files first.ra1 to last.ra1"},
      {30, "10:s3, step #41     "},
      {50, "10:rmsd=0.005000 (n=1000,SSR=0.025000)"},
      {70, "10:D*10e7 = 6.000 | 4.250 | "},
      {90, "10:s = 5.000 | 9.500 | "},
      {110, "10:c = 0.800 | 0.250 | (first is total, next are fractions)"},
      {130, "10:Meniscus = 6.000000  "},
      {150, "10:Bottom = 7.200000  "},
      {170, "10:fitting 6.1000 - 6.5500"},
      {190, "10:Baseline = 0.002000  "},
      // Ten alternating signs: R = 10 runs, mu = 6, sigma^2 = 2*25*40/(100*9): Z = 4.5/1.4907.
      {230, "10:Runs test Z (#stddev) = 3.02, Residuals Histogram H = 0.0%"},
      {250, "10:vbar = 0.7300 (fix)"},
      {270, "10:"},
  };
  VBAR = 0.73f;
  // drawn_ still holds rows from the call made before VBAR was set. Clearing it makes the
  // comparison cover the second call alone, and comparing whole maps also fails on an unexpected
  // extra row, such as 210.
  drawn_.clear();
  ShowFitInfo();
  EXPECT_EQ(drawn_, expected);
}

TEST_F(FitInfo, RowsThatDependOnTheModelAndOptions) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    int y;
    std::string text;  // "" with present false: the row is not written
    bool present = true;
  };
  // File names are kept to 259 characters; two of 250 make a row of more than 500.
  const std::string longName(250, 'x');
  const std::string otherName(250, 'y');
  const std::vector<Case> cases = {
      {"radial resolution other than 0.001", [] { xRadialResolution = 0.002f; }, 10,
       "fitting files first.ra1 to last.ra1, radial resolution 0.0020 cm"},
      {"long names show whole",
       [&] {
         std::snprintf(ppScanFileName[2], kPathChars, "%s", longName.c_str());
         std::snprintf(ppScanFileName[1], kPathChars, "%s", otherName.c_str());
         xRadialResolution = 0.002f;
       },
       10, "fitting files " + longName + " to " + otherName + ", radial resolution 0.0020 cm"},
      {"light-scattering data", [] { bDLSData = 1; }, 10, "fitting file first.ra1"},
      {"buffer correction leaves component 4 out",
       [] {
         // Each concentration equals its component number, so a wrongly included component 4 would
         // show up as 4.000.
         for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = 1, pConc[c] = static_cast<float>(c);
         bBufferSedCorrection = 1;
         CopyParamsToFitVector();
       },
       110, "c = 1.000 | 2.000 | 3.000 | (first is total, next are fractions)"},
      {"Stokes radii", [] { bDlsStokesRadii = 1, pMorD[1] = 3.5f, CopyParamsToFitVector(); }, 70,
       "R(nm) = 3.500 | "},
      {"M and s", [] { bFitMAndS = 1, pMorD[1] = 50000, CopyParamsToFitVector(); }, 70, "M = 50000.000 | "},
      {"no row 210 by default", [] {}, 210, "", false},
      {"t0 fitted", [] { bFitT0 = 1, xSimStartTime = 120, CopyParamsToFitVector(); }, 210,
       "t0 for simulation is at 120.000000 sec"},
      {"multiple-species model",
       [] {
         // Both signs at 0 select the word "attractive", and the constants are printed as powers
         // of ten: log10 = -2 gives 1.000e-02.
         bDiscreteSpecies = 0, bNonidealMultiSpecies = 1, bNonidealCoeffSign = 0, bNonidealKdSign = 0,
         xLog10Ks = -2, xLog10Kd = -3;
       },
       210,
       "non-ideality with attractive ks = -1.000e-02 (log10 = -2.000), attractive kD = -1.000e-03 (log10 = "
       "-3.000)/(mg/ml), with 1.000 mass signal/(mg/ml)"},
      {"t0 wins in the multiple-species model",
       [] {
         bDiscreteSpecies = 0, bNonidealMultiSpecies = 1, bFitT0 = 1, xSimStartTime = 5,
         CopyParamsToFitVector();
       },
       210, "t0 for simulation is at 5.000000 sec"},
      {"zone centrifugation", [] { bZoneCentrifugation = 1, xZoneParam = 0.05f, CopyParamsToFitVector(); },
       150, "Lamella thickness = 0.050000  "},
      {"monomer-dimer", [] { bDiscreteSpecies = 0, bMonomerDimer = 1; }, 70, "D1 = 5.000, D2 = 0.000"},
      {"floating vbar", [] { bFloatVbar = 1, bInhomogeneousSolvent = 1, VBAR = 0.72f; }, 250,
       "vbar = 0.7200 (floating)"},
      {"fluorescence terms",
       [] {
         bExcitationShadow = 1, xShadowConeRadius = 0.02f, bFitShadowCone = 1;
         // The rate is shown in percent, so 0.01 reads as 1.000 %/h.
         bTemporalSignalChange = 1, bLinearDrift = 1, xLinearDriftRate = 0.01f;
       },
       270, " - excit. cone = 0.0200 (floating) - drift = 1.000 %/h (fix)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same model, so its result does not depend on its place in the
    // table.
    ResetModelState();
    bFitMAndS = 0;
    pbComponentIncluded[1] = 1;
    // The monomer-dimer case sets no D of its own; its "D1 = 5.000" comes from here.
    pMorD[1] = 5, CopyParamsToFitVector();
    bExcitationShadow = bFitShadowCone = bTemporalSignalChange = bLinearDrift = 0;
    bFloatVbar = bInhomogeneousSolvent = 0;
    bFitT0 = 0, bDlsStokesRadii = 0, xRadialResolution = 0.001f;
    // Puts the short names back after the case that writes 250-character ones.
    std::snprintf(ppScanFileName[2], kPathChars, "%s", "first.ra1");
    std::snprintf(ppScanFileName[1], kPathChars, "%s", "last.ra1");
    c.setup();
    const auto rows = Rows();
    if (c.present)
      EXPECT_EQ(rows.count(c.y) ? rows.at(c.y) : "<no row>", c.text);
    else
      EXPECT_EQ(rows.count(c.y), 0u);
    // These three flags are not among those cleared at the top of the loop, so they must be
    // cleared here. A failed EXPECT does not leave the loop body, so this still runs.
    bDLSData = 0, bBufferSedCorrection = 0, bZoneCentrifugation = 0;
    bFloatVbar = bInhomogeneousSolvent = 0;
    bExcitationShadow = bFitShadowCone = bTemporalSignalChange = bLinearDrift = 0;
    bNonidealCoeffSign = bNonidealKdSign = 1;
  }
}

TEST_F(FitInfo, ANewBestRmsdUpdatesThePanesOnce) {
  int updates = 0;
  EvaluationHooks hooks;
  // The hook refers to a local counter, so the kept hooks must be reinstalled before this test
  // returns.
  hooks.updateDisplaysDuringFit = [&] { ++updates; };
  const EvaluationHooks kept = SetEvaluationHooks(hooks);
  // Start and best are equal, so the 0.008 that follows counts as an improvement.
  FitRun().xStartRmsd = 0.01f, FitRun().xBestRmsd = 0.01f;
  xRmsd = 0.008f;
  ShowFitInfo();
  EXPECT_EQ(updates, 1);
  EXPECT_FLOAT_EQ(FitRun().xBestRmsd, 0.008f);
  ShowFitInfo();  // not below the best any more
  // 0.009 is below the start value of 0.01 but above the best of 0.008, which shows that the
  // comparison is with the best.
  xRmsd = 0.009f;
  ShowFitInfo();
  EXPECT_EQ(updates, 1);
  // The fit of boundary fractions shows nothing.
  FitRun().bFitBoundaryFractions = 1;
  drawn_.clear();
  UpdateFitInfo();
  EXPECT_TRUE(drawn_.empty());
  FitRun().bFitBoundaryFractions = 0;
  SetEvaluationHooks(kept);
}

TEST_F(FitInfo, NothingWithoutScans) {
  ResetScanDataGlobals();
  drawn_.clear();
  ShowFitInfo();
  EXPECT_TRUE(drawn_.empty());
}

TEST_F(FitInfo, ThePrintedFormHasTwelveRows) {
  pbComponentIncluded[1] = 1, pMorD[1] = 5, pS[1] = 4, pConc[1] = 0.5f;
  CopyParamsToFitVector();
  bRadialConvolution = 1, xConvolutionWidth = 0.01f;
  // Printed rows are addressed by index, not by y, and the optional terms come last, at index 11.
  const std::vector<std::string> rows = ComposePrintedFitInfoRows(LoadedScans());
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0], "fitting files first.ra1 to last.ra1");
  EXPECT_EQ(rows[3], "D*10e7 = 5.000 | ");
  EXPECT_EQ(rows[4], "s = 4.000 | ");
  EXPECT_EQ(rows[5], "c = 0.500 | (first is total, next are fractions)");
  EXPECT_EQ(rows[11], " - convolution = 0.0100 (fix)");
  bRadialConvolution = 0;
  // The multiple-species model has no printed form: the result is an empty list, not twelve blank
  // rows.
  bDiscreteSpecies = 0, bNonidealMultiSpecies = 1;
  EXPECT_TRUE(ComposePrintedFitInfoRows(LoadedScans()).empty());
}

}  // namespace
}  // namespace fittest
