// The parameter rows a continuous fit shows in the main window (x = 10, y = 70 ... 210): their
// texts per model and option, and that the display draws every row at its place and renews the
// distribution only for an improved rmsd of a solved system.

#include "distrib/conti_fit_display.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "distrib/conti_fit.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "platform/core/program_paths.h"
#include "platform/core/status_text.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

// Puts the fit globals into a known state for each test and reads the composed rows back by their
// y position. The tests set model flags directly in those globals, so whatever a test changes has
// to be undone in TearDown or set again in SetUp before other tests run.
class ContiFitDisplayTest : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    // These values reappear as text in the expected rows: 13 as the meniscus, 14 as the bottom and
    // 23 as the lamella thickness. Changing one means changing the expected strings too.
    pFitParams[13] = 6.0f;
    pFitParams[14] = 7.2f;
    pFitParams[23] = 0.05f;
    xRmsd = 0.005f;
    FitRun().nFitStepCount = 3;
    FitRun().nFitEvalCount = 14;
    FitRun().nSimCount = 7;
    xFrictionalRatio = 1.2f;
    VBAR = 0.73f;
    // With annealing off, the row at y = 70 takes its short form, "s3, step #14", without the
    // simulation count.
    bSimulatedAnnealing = bMarquardtLevenberg = 0;
    for (std::uint8_t* f : {&bExcitationShadow, &bFitShadowCone, &bRadialConvolution, &bFitConvolutionWidth,
                            &bTemporalSignalChange, &bPhotophysicsExp, &bLinearDrift, &bRadialMagGradient,
                            &bNonlinearDetection, &bJODepletion, &bFloatVbar, &bApparentVbar})
      *f = 0;
  }
  void TearDown() override {
    // The annealing case swaps this pointer for a stub and the buffer case changes the sign and a
    // float flag, so all three are put back before the base fixture tears down.
    pfnContiAnnealFit = ContiAnnealFit;
    bBufSignalPositive = 1;
    for (std::uint8_t& f : pbBufFit) f = 0;
    DistribTest::TearDown();
  }
  std::map<int, std::string> Rows() {
    std::map<int, std::string> rows;
    for (const FitInfoRow& r : ComposeContiFitParamRows()) rows[r.y] = r.text;
    return rows;
  }
};

TEST_F(ContiFitDisplayTest, TheRowsOfACsFit) {
  // The whole map is compared, so an additional row fails as well as a wrong one. Trailing blanks
  // count, and the rows at 170 and 210 must be present even though they are empty.
  const std::map<int, std::string> expected = {
      {70, "s3, step #14        "},
      {90, "rmsd=5.000000e-03             "},
      {110, "frict ratio = 1.200000        "},
      {130, "Bottom = 7.200000             "},
      {150, "Meniscus = 6.000000           "},
      {170, ""},
      {190, "vbar = 0.7300 (fix)"},
      {210, ""},
  };
  EXPECT_EQ(Rows(), expected);
}

// One row per case, the others as for c(s).
TEST_F(ContiFitDisplayTest, TheRowsFollowTheModelAndItsOptions) {
  struct Case {
    const char* name;
    void (*select)();
    int y;
    std::string text;
  } cases[] = {
      {"M(s) table", [] { bCsWithMsTable = 1, szMofsFile = "mofs.dat"; }, 110, "M(s) as in mofs.dat"},
      {"c(s,f/f0)", [] { bCsff0 = 1; }, 110,
       "ff0 min = 1.000000, ff0 max = 2.000000, nff0 = 10.000000        "},
      {"ls-g*(s)", [] { bLsGStar = 1; }, 110, ""},
      {"invariant D", [] { bCsInvariantD = 1, xInvariantD = 0.5f; }, 110, "D = 0.500000        "},
      {"scaling law", [] { bCsScalingLaw = 1, xScalingKs = 0.003f, xScalingBs = 0.667f; }, 110,
       "Ks = 3.000e-03 1/S, bs = 0.667          "},
      {"zone", [] { bZoneCentrifugation = 1; }, 130, "Lamella thickness = 0.050000             "},
      {"discrete species", [] { bCsPlusDiscrete = 1, xDiscreteS = 0.5f, xDiscreteM = 350; }, 170,
       "discrete component s = 0.500, M = 350.000"},
      {"discrete species with D", [] { bCsPlusDiscreteD = 1, xDiscreteS = 0.5f, xDiscreteD = 3; }, 170,
       "discrete component s = 0.500, D = 3.000"},
      {"buffer",
       [] {
         // The minus sign comes from bBufSignalPositive = 0 applied to the signal of 30, and
         // pbBufFit[2] adds the "(fl)" mark behind it.
         bBufferSedCorrection = 1, bBufSignalPositive = 0, pbBufFit[2] = 1, xBufSignal = 30, xBufD = 86,
         xBufS = 0.21, bFitMAndS = 0, bBufMeniscusDiff = bBufRefDiffers = 0;
       },
       170, "buffer: -30.000(fl),D=86.00,s=0.2100"},
      {"floating vbar", [] { bFloatVbar = bInhomogeneousSolvent = 1; }, 190, "vbar = 0.7300 (floating)"},
      {"fluorescence",
       [] { bExcitationShadow = bFitShadowCone = 1, xShadowConeRadius = 0.1f, bRadialConvolution = 1; }, 210,
       " - excit. cone = 0.1000 (floating) - w convolution (fix)"},
      {"annealing",
       [] {
         bSimulatedAnnealing = 1, FitRun().xSATemperature = 1.5f, pfnContiAnnealFit = [] { return true; };
       },
       70, "sim #7, SA step #3, step #14, T=1.500        "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the model chosen by the preceding case. SetUp and TearDown then run by hand around
    // each case, in addition to the framework's own calls, so both must tolerate being repeated.
    // EXPECT rather than ASSERT lets a mismatch still reach TearDown.
    distribtest::ResetDistributionModel();
    SetUp();
    c.select();
    EXPECT_EQ(Rows()[c.y], c.text);
    TearDown();
  }
}

// Every row is drawn at x = 10 in its place; without a solved system the distribution is not
// renewed, however good the rmsd.
TEST_F(ContiFitDisplayTest, TheDisplayDrawsEveryRowAndRenewsNothingUnsolved) {
  std::vector<std::pair<int, std::string>> drawn;
  const platform::StatusTextDisplay previous =
      platform::SetStatusTextDisplay([&](int x, int y, const std::string& text) {
        // A row drawn at another x is recorded as -x, for example -12, which can't match any
        // expected y.
        drawn.push_back({x == 10 ? y : -x, text});
      });
  int redraws = 0;
  DistributionDisplay display;
  display.redraw = [&] { ++redraws; };
  SetDistributionDisplay(std::move(display));
  // The current rmsd of 0.005 is far below 1e10, so the improvement alone would qualify for a
  // redraw.
  FitRun().xStartRmsd = FitRun().xBestRmsd = 1e10f;
  DisplayBestContiParams();
  // Both callbacks capture locals by reference, so they are removed before the assertions, where a
  // failed ASSERT would leave the function.
  platform::SetStatusTextDisplay(previous);
  SetDistributionDisplay({});
  ASSERT_EQ(drawn.size(), 8u);
  // Checks order as well as place: k = 0 gives 70 and k = 7 gives 210.
  for (std::size_t k = 0; k < drawn.size(); ++k) EXPECT_EQ(drawn[k].first, 70 + 20 * static_cast<int>(k));
  EXPECT_EQ(drawn[1].second, "rmsd=5.000000e-03             ");
  EXPECT_EQ(redraws, 0);
  // The better rmsd must not be recorded as the best either.
  EXPECT_EQ(FitRun().xBestRmsd, 1e10f);
}

}  // namespace
