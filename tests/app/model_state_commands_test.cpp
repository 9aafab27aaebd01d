// The model state that the model commands share: the reset every model command begins with, and
// command 217, which switches the components between molar mass and diffusion coefficient.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/commands/command_modules.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/globals.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/testkit/main_window.h"

namespace {

TEST(ModelReset, ClearsEveryModelButKeepsTheVectorAndTheModeSwitches) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  bContinuousModel = bCsff0 = bMCDinS = bMonomerDimer = bZoneComplement = bVanHoldeWeischet = 1;
  bEquilibriumABAnalysis = bNonidealComponent1 = 1;
  bAutoFEAlgorithm = 0;
  w.CheckMenuItem(595, true);
  const std::vector<float> vector(pFitParams + 1, pFitParams + 35);
  ResetModelFlags(w);
  for (std::uint8_t flag : {bContinuousModel, bCsff0, bMonomerDimer, bZoneComplement, bVanHoldeWeischet,
                            bEquilibriumABAnalysis, bNonidealComponent1, bDiscreteSpecies})
    EXPECT_EQ(flag, 0);
  EXPECT_EQ(bMCDinS, 1);
  EXPECT_EQ(bFitMAndS, 1);
  EXPECT_EQ(bAutoFEAlgorithm, 1);
  EXPECT_EQ(bChangedSinceRun, 1);
  EXPECT_FALSE(w.IsMenuItemChecked(595));
  EXPECT_FALSE(w.IsMenuItemChecked(198));
  EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + 35), vector);
  bMCDinS = 0;
  bDiscreteSpecies = 1;
}

// s = M D (1 - vbar rho) / RT: with s = 4 S, M = 50000 g/mol, vbar rho = 0.73 and
// RT = 2.436002e10 erg/mol (20 C), D = 4e-13 * 2.436002e10 / (50000 * 0.27) = 7.2178e-7 cm^2/s.
TEST(FitMAndS, SwitchesTheComponentsBetweenMolarMassAndDiffusionCoefficient) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  VBARRHO = 0.73f;
  pMorD[2] = 0;
  pS[2] = 3;
  pMorD[3] = 120000;
  pS[3] = -6;  // a floating species
  CopyParamsToFitVector();
  ASSERT_EQ(bFitMAndS, 1);
  w.SendCommand(CM_FIT_M_AND_S);
  EXPECT_EQ(program.dialogs.countContaining("assuming t = 20 'C"), 1);
  EXPECT_EQ(bFitMAndS, 0);
  EXPECT_FALSE(w.IsMenuItemChecked(CM_FIT_M_AND_S));
  EXPECT_NEAR(pMorD[1], 7.2178, 1e-4);
  EXPECT_NEAR(pFitParams[1], 7.2178, 1e-4);
  EXPECT_EQ(pMorD[2], 0.0f);
  EXPECT_NEAR(pMorD[3], 6e-13 * 2.436002e10 / (120000 * 0.27) / 1e-7, 1e-4);

  w.SendCommand(CM_FIT_M_AND_S);
  EXPECT_EQ(bFitMAndS, 1);
  EXPECT_TRUE(w.IsMenuItemChecked(CM_FIT_M_AND_S));
  EXPECT_FLOAT_EQ(pMorD[1], 50000.0f);
  EXPECT_FLOAT_EQ(pMorD[3], 120000.0f);
  EXPECT_EQ(pMorD[2], 0.0f);
  InitModelParameters();
}

// With vbar rho = 1 the Svedberg relation ties no molar mass to a diffusion coefficient: the
// components keep their values and their mode, and the user is told why.
TEST(FitMAndS, KeepsTheModeWhenTheParticleFloatsNeither) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  const float vbarRho = VBARRHO;
  VBARRHO = 1.0f;
  CopyParamsToFitVector();
  const std::vector<float> vector(pFitParams + 1, pFitParams + 35);
  const std::uint8_t mode = bFitMAndS;
  w.SendCommand(CM_FIT_M_AND_S);
  EXPECT_EQ(bFitMAndS, mode);
  EXPECT_EQ(w.IsMenuItemChecked(CM_FIT_M_AND_S), mode != 0);
  EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + 35), vector);
  EXPECT_EQ(program.dialogs.countContaining("vbar * rho = 1"), 1);
  EXPECT_EQ(program.dialogs.countContaining("assuming t = 20 'C"), 0);
  VBARRHO = vbarRho;
}

// A continuous model keeps its settings in the components' places (grid ends, P, vbar, hydration,
// density, viscosity, resolution, f/f0): command 217 switches the mode and leaves every one of
// them, and the c(M) model chosen next still converts its s range into molar masses.  Before, the
// switch treated vbar as a molar mass, made it about 1.2e5 ml/g, and the c(M) grid then had no
// number at either end.
TEST(FitMAndS, LeavesTheSettingsOfAContinuousModelAlone) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  bInfoWizardMessages = 0;
  w.SendCommand(CM_CONTINUOUS_CS);
  ASSERT_EQ(bContinuousModel, 1);
  const float vbar = VBAR, vbarRho = VBARRHO, density = fBufferDensity, hydration = HYDRATION, smin = MCDsmin,
              smax = MCDsmax, p = xRegConfidenceLevel, ff0 = xFrictionalRatio;
  const std::vector<float> vector(pFitParams + 1, pFitParams + 13);
  const std::uint8_t mode = bFitMAndS;
  for (int toggle = 1; toggle <= 2; ++toggle) {
    w.SendCommand(CM_FIT_M_AND_S);
    EXPECT_EQ(bFitMAndS, toggle == 1 ? !mode : mode);
    EXPECT_EQ(VBAR, vbar);
    EXPECT_EQ(VBARRHO, vbarRho);
    EXPECT_EQ(fBufferDensity, density);
    EXPECT_EQ(HYDRATION, hydration);
    EXPECT_EQ(MCDsmin, smin);
    EXPECT_EQ(MCDsmax, smax);
    EXPECT_EQ(xRegConfidenceLevel, p);
    EXPECT_EQ(xFrictionalRatio, ff0);
    EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + 13), vector) << "toggle " << toggle;
  }
  w.SendCommand(CM_FIT_M_AND_S);
  w.SendCommand(CM_CM_INVARIANT_D);
  EXPECT_TRUE(std::isfinite(MCDsmin) && MCDsmin > 0) << MCDsmin;
  EXPECT_TRUE(std::isfinite(MCDsmax) && MCDsmax > MCDsmin) << MCDsmax;
  EXPECT_EQ(VBAR, vbar);
  InitModelParameters();
}

}  // namespace
