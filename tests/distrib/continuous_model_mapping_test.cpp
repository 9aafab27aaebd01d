// The continuous distributions' part of the fit vector: the grid, solvent and variant holders
// that a c(s), c(M) or boundary-analysis model derives from the vector's entries, the fixed
// buffer of an inhomogeneous solvent, and the refused invariant D of zero.

#include "distrib/continuous_model_mapping.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "models/model_catalog.h"
#include "numerics/globals.h"
#include "tests/testkit/core.h"

namespace {

// Keeps a global's value and puts it back when the test ends.
class Restorer {
 public:
  // The closure holds a reference to the global itself and a copy of its present value, so the
  // call must come before the test's first write to that global.
  template <class T>
  void keep(T& global) {
    const T value = global;
    undo_.push_back([&global, value] { global = value; });
  }
  // Undoes in reverse order, so that a global kept twice ends at its earliest value: kept at 1,
  // then kept again at 2, it is set to 2 and finally to 1.
  ~Restorer() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }

 private:
  std::vector<std::function<void()>> undo_;
};

// Every test writes the fit vector, unpacks it and reads the globals. These are process-wide, so
// the fixture saves the ones listed in SetUp and starts from a plain c(s) model; a test then sets
// only the flag of its variant.
class ContinuousMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unpacking reaches the mapping under test through this pair of functions; the pair that was
    // installed before is returned and goes back in TearDown.
    previous_ = SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
    for (std::uint8_t* flag : ModelFlags()) keep_.keep(*flag);
    keep_.keep(bContinuousModel);
    keep_.keep(bMCDinS);
    keep_.keep(bSolventGradientActive);
    keep_.keep(bMCDGridFromFile);
    keep_.keep(bMCDLogGrid);
    // keep() takes the pointed-to float by reference, so each closure refers to the global and not
    // to the loop variable.
    for (float* v : {&MCDsmin,
                     &MCDsmax,
                     &xMCDResolution,
                     &xRegConfidenceLevel,
                     &VBAR,
                     &HYDRATION,
                     &fBufferDensity,
                     &RELVISCOSITY,
                     &VBARRHO,
                     &xFrictionalRatio,
                     &ff0min,
                     &ff0max,
                     &ff0resolution,
                     &xCsff0GridTotal,
                     &xConfChangeM,
                     &xConfChangeSMin,
                     &xConfChangeSMax,
                     &xFf0Second,
                     &xBimodalSLow,
                     &xBimodalSHigh,
                     &xDiscreteM,
                     &xDiscreteS,
                     &xDiscreteD,
                     &xInvariantD,
                     &xScalingKs,
                     &xScalingBs,
                     &xCvConstantD,
                     &xDLSTimeInterval,
                     &xWlcCrossSection,
                     &xWlcPersistenceLength,
                     &xWlcMonomerMw,
                     &xWlcHydration,
                     &xLog10Ks,
                     &xLog10Kd})
      keep_.keep(*v);
    for (int* v :
         {&bFitFrictionalRatio, &bFitFloatingVbar, &bFitScalingKs, &bFitWlcPersistence, &bFitCvConstantD,
          &bFitFf0Second, &bFitDiscreteM, &bFitDiscreteS, &bFitInvariantD, &bFMNoDiffusion,
          &nBoundaryFractions, &nScansPerSet, &nFf0Grid, &nMCDsResolution2D, &bFitLog10Ks, &bFitLog10Kd})
      keep_.keep(*v);
    keep_.keep(xRodMassPerLength);
    // Runs after all the saves, so that whatever it changes among the kept globals is undone as
    // well.
    InitModelParameters();
    bContinuousModel = 1;
    bMCDinS = 1;
  }
  // The kept globals still hold the test's values here: keep_ puts them back only when the fixture
  // is destroyed, after TearDown. The fit vector is not among them and is initialized anew
  // instead.
  void TearDown() override {
    SetContinuousModelMapping(previous_);
    SelectModel(nullptr, [](int, bool) {});
    InitModelParameters();
  }
  // Writes entries (value, flag) into the vector and unpacks it.
  static void Unpack(const std::map<int, std::pair<float, int>>& entries) {
    // Entries that are not listed keep what they held, so a second Unpack in the same test changes
    // only what it names.
    for (const auto& [k, e] : entries) {
      pFitParams[k] = e.first;
      pbFitParams[k] = e.second;
    }
    CopyFitVectorToParams();
  }

  // Declared first and therefore destroyed last: the globals return to their old values after the
  // dialog host is gone.
  Restorer keep_;
  ContinuousModelMapping previous_;
  testkit::ScriptedDialogHost dialogs_;
};

// The grid, P and the solvent of every continuous model; the viscosity entry is in poise.
TEST_F(ContinuousMapping, GridAndSolventComeFromTheirEntries) {
  // The second number of a pair is not always a fit flag: for entries 3 and 4 it switches the grid
  // from a file and the logarithmic grid, and only entry 11 uses it here to float its value.
  Unpack({{1, {0.5f, 0}},
          {5, {15, 0}},
          {9, {100.7f, 0}},
          {2, {0.68f, 0}},
          {3, {0.74f, 1}},
          {4, {0.25f, 1}},
          {7, {1.02f, 0}},
          {12, {0.01503f, 0}},
          {11, {1.35f, 1}}});
  EXPECT_EQ(MCDsmin, 0.5f);
  EXPECT_EQ(MCDsmax, 15.0f);
  // The resolution is a count, so the fraction is dropped and not rounded: 100.7 gives 100.
  EXPECT_EQ(xMCDResolution, 100.0f);
  EXPECT_EQ(xRegConfidenceLevel, 0.68f);
  EXPECT_EQ(VBAR, 0.74f);
  EXPECT_EQ(bMCDGridFromFile, 1);
  EXPECT_EQ(HYDRATION, 0.25f);
  EXPECT_EQ(bMCDLogGrid, 1);
  EXPECT_EQ(fBufferDensity, 1.02f);
  EXPECT_FLOAT_EQ(VBARRHO, 0.74f * 1.02f);
  // Poise over the 0.01002 of water at 20 C: 0.01503 / 0.01002 = 1.5.
  EXPECT_NEAR(RELVISCOSITY, 0.01503 / 0.01002, 1e-6);
  EXPECT_EQ(xFrictionalRatio, 1.35f);
  EXPECT_EQ(bFitFrictionalRatio, 1);
  EXPECT_TRUE(dialogs_.asked().empty());
}

// Each variant keeps its own values in entries of the discrete layout.
TEST_F(ContinuousMapping, VariantsTakeTheirHoldersFromTheirEntries) {
  struct Case {
    std::uint8_t* flag;
    std::map<int, std::pair<float, int>> entries;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {&bCsFixFf0FloatVbar,
       {{3, {1.4f, 0}}, {11, {0.71f, 1}}},
       [] {
         // Entries 3 and 11 trade places against the plain model: f/f0 is in 3 and the floating
         // vbar in 11, so the flag of 11 must reach bFitFloatingVbar and leave bFitFrictionalRatio
         // at 0.
         EXPECT_EQ(xFrictionalRatio, 1.4f);
         EXPECT_EQ(VBAR, 0.71f);
         EXPECT_EQ(bFitFloatingVbar, 1);
         EXPECT_EQ(bFitFrictionalRatio, 0);
       }},
      {&bCsScalingLaw,
       {{11, {0.004f, 1}}, {18, {0.6f, 1}}},
       [] {
         EXPECT_EQ(xScalingKs, 0.004f);
         EXPECT_EQ(bFitScalingKs, 1);
         EXPECT_EQ(xScalingBs, 0.6f);
         // The entry was unpacked with flag 1; the mapping clears it in the vector, so this
         // exponent cannot be floated.
         EXPECT_EQ(pbFitParams[18], 0);
         EXPECT_EQ(bFitFrictionalRatio, 0);
       }},
      {&bFMScalingLaw,
       {{11, {0.005f, 0}}, {10, {0, 1}}},
       [] {
         EXPECT_EQ(xScalingKs, 0.005f);
         // Only the flag of entry 10 counts here; it is a switch and its value of 0 plays no part.
         EXPECT_EQ(bFMNoDiffusion, 1);
       }},
      {&bCsWormlikeChain,
       {{11, {40, 1}}, {10, {20, 0}}, {6, {8000, 0}}, {8, {0.35f, 0}}, {3, {0.7f, 0}}},
       [] {
         EXPECT_EQ(xWlcPersistenceLength, 40.0f);
         EXPECT_EQ(bFitWlcPersistence, 1);
         EXPECT_EQ(xWlcCrossSection, 20.0f);
         EXPECT_EQ(xWlcMonomerMw, 8000.0f);
         EXPECT_EQ(xWlcHydration, 0.35f);
         EXPECT_EQ(VBAR, 0.7f);
         EXPECT_EQ(bFitFrictionalRatio, 0);
       }},
      {&bElectrophoresisCv,
       {{3, {2.5f, 1}}},
       [] {
         EXPECT_EQ(xCvConstantD, 2.5f);
         EXPECT_EQ(bFitCvConstantD, 1);
       }},
      {&bCsConformationalChange,
       {{10, {150000, 0}}, {6, {5, 0}}, {8, {9, 0}}},
       [] {
         EXPECT_EQ(xConfChangeM, 150000.0f);
         EXPECT_EQ(xConfChangeSMin, 5.0f);
         EXPECT_EQ(xConfChangeSMax, 9.0f);
       }},
      {&bCsff0,
       {{10, {1.1f, 0}}, {6, {2.5f, 0}}, {8, {10.6f, 0}}, {9, {50, 0}}},
       [] {
         EXPECT_EQ(ff0min, 1.1f);
         EXPECT_EQ(ff0max, 2.5f);
         EXPECT_EQ(ff0resolution, 10.0f);
         // The count of f/f0 values also loses its fraction, 10.6 to 10, and the two-dimensional
         // grid has 10 x 50 = 500 points.
         EXPECT_EQ(nFf0Grid, 10);
         EXPECT_EQ(nMCDsResolution2D, 500);
       }},
      {&bCsff0PlusDiscrete,
       {{8, {10, 0}}, {9, {50, 0}}, {16, {45000, 1}}, {17, {3.5f, 1}}},
       [] {
         // Entries 10, 6 and 8 describe the f/f0 grid in this family, so the discrete species has
         // its M and s in 16 and 17.
         EXPECT_EQ(nMCDsResolution2D, 500);
         EXPECT_EQ(xDiscreteM, 45000.0f);
         EXPECT_EQ(bFitDiscreteM, 1);
         EXPECT_EQ(xDiscreteS, 3.5f);
         EXPECT_EQ(bFitDiscreteS, 1);
       }},
      {&bCsBimodalFf0,
       {{10, {2.2f, 0}}, {6, {11, 1}}, {8, {19, 0}}},
       [] {
         EXPECT_EQ(xFf0Second, 2.2f);
         EXPECT_EQ(xBimodalSLow, 11.0f);
         // The flag comes from entry 6, whose value is the lower s limit, and not from entry 10,
         // which holds the second f/f0 and has flag 0 here.
         EXPECT_EQ(bFitFf0Second, 1);
         EXPECT_EQ(xBimodalSHigh, 19.0f);
       }},
      {&bCsPlusDiscreteD,
       {{10, {4.5f, 1}}, {6, {2.5f, 0}}},
       [] {
         EXPECT_EQ(xDiscreteD, 4.5f);
         // D takes the place of M in entry 10, and its flag goes to the holder that the model with
         // a discrete M uses.
         EXPECT_EQ(bFitDiscreteM, 1);
         EXPECT_EQ(xDiscreteS, 2.5f);
         EXPECT_EQ(bFitDiscreteS, 0);
       }},
      {&bCsPlusDiscrete,
       {{10, {65000, 0}}, {6, {4.3f, 1}}},
       [] {
         EXPECT_EQ(xDiscreteM, 65000.0f);
         EXPECT_EQ(xDiscreteS, 4.3f);
         EXPECT_EQ(bFitDiscreteS, 1);
       }},
      {&bCsInvariantD,
       {{11, {3, 1}}},
       [] {
         EXPECT_EQ(xInvariantD, 3.0f);
         EXPECT_EQ(bFitInvariantD, 1);
       }},
      {&bCsLinearRods, {{11, {2500, 0}}}, [] { EXPECT_EQ(xRodMassPerLength, 2500.0); }},
      {&bDLSIRhTimeCourse, {{11, {15, 0}}}, [] { EXPECT_EQ(xDLSTimeInterval, 15.0f); }},
  };
  for (const Case& c : cases) {
    *c.flag = 1;
    // The variant's flag must be set before the unpacking, since it decides what the entries mean,
    // and cleared before the vector is initialized for the next case.
    Unpack(c.entries);
    c.check();
    *c.flag = 0;
    InitModelParameters();
  }
  EXPECT_TRUE(dialogs_.asked().empty());
}

// The ls-g*(s) extrapolation keeps its counts in entries 11 and 3: at most one area fraction per
// grid point, and nothing of the other continuous holders.
TEST_F(ContinuousMapping, ExtrapolationCountsItsFractionsAndScansPerSet) {
  bLsGExtrapolation = 1;
  bBoundaryAnalysis = 1;
  // Entry 3 counts scans in this model; its 4.9 must not end up in VBAR.
  const float vbar = VBAR;
  Unpack({{9, {50.7f, 0}}, {11, {80, 0}}, {3, {4.9f, 0}}, {2, {0.9f, 0}}, {1, {1, 0}}, {5, {10, 0}}});
  EXPECT_EQ(xMCDResolution, 50.0f);
  // The 80 fractions asked for are cut to the 50 grid points left of 50.7, and the cut count is
  // written back to entry 11.
  EXPECT_EQ(nBoundaryFractions, 50);
  EXPECT_EQ(pFitParams[11], 50.0f);
  EXPECT_EQ(nScansPerSet, 4);
  EXPECT_EQ(xRegConfidenceLevel, 0.9f);
  EXPECT_EQ(MCDsmax, 10.0f);
  EXPECT_EQ(VBAR, vbar);
  // 20 is below the 50 grid points and is taken as it is.
  Unpack({{11, {20, 0}}});
  EXPECT_EQ(nBoundaryFractions, 20);
}

// With an inhomogeneous solvent set up, the buffer belongs to the gradient: a changed density or
// viscosity is refused and the entries return to the buffer in force.
TEST_F(ContinuousMapping, ActiveSolventGradientKeepsTheBuffer) {
  // The buffer in force is set directly in the globals, before the gradient is switched on,
  // because the mapping refuses to change it afterwards.
  fBufferDensity = 1.01f;
  RELVISCOSITY = 1.2f;
  VBAR = 0.73f;
  bSolventGradientActive = 1;
  // Unchanged density, a viscosity entry within 1e-7 of the current one: nothing to say.
  Unpack({{3, {0.73f, 0}}, {7, {1.01f, 0}}, {12, {static_cast<float>(1.2f * 0.01002), 0}}});
  EXPECT_TRUE(dialogs_.asked().empty());
  EXPECT_EQ(fBufferDensity, 1.01f);

  // Only the density differs; entry 12 still agrees from the first unpacking, so a single message
  // is expected.
  Unpack({{7, {1.05f, 0}}});
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].caption, "Parameter Error");
  EXPECT_EQ(dialogs_.asked()[0].text, "standard conditions cannot be changed - switch off solvent gradient");
  EXPECT_EQ(fBufferDensity, 1.01f);
  EXPECT_EQ(pFitParams[7], 1.01f);
  // The refusal rewrites the viscosity entry too, back in poise: 1.2 x 0.01002 = 0.012024.
  EXPECT_FLOAT_EQ(pFitParams[12], 1.2f * 0.01002f);
  EXPECT_FLOAT_EQ(VBARRHO, 0.73f * 1.01f);
  EXPECT_EQ(RELVISCOSITY, 1.2f);
}

// A D of exactly 0 would divide by zero in the kernels; negative values are the user's choice.
TEST_F(ContinuousMapping, InvariantDOfZeroIsReplacedWithAWarning) {
  bCsInvariantD = 1;
  Unpack({{11, {0, 0}}});
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].caption, "Warning");
  EXPECT_EQ(
      dialogs_.asked()[0].text,
      "diffusion coefficient must be positive, current entry could cause crash\nhas been changed to 1e-10!");
  EXPECT_EQ(xInvariantD, 0.001f);
  // The replacement goes into the entry as well as the holder, so the vector and the model agree.
  EXPECT_EQ(pFitParams[11], 0.001f);

  Unpack({{11, {-1, 0}}});
  // The host's list grows over the test, so a count still at 1 means that the negative value
  // raised no message.
  EXPECT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(xInvariantD, -1.0f);
}

// The c(s) model with a non-ideal discrete component keeps log10 ks and kD in entries 20, 21.
TEST_F(ContinuousMapping, NonidealDiscreteComponentKeepsItsConstantsInEntries20And21) {
  bCsPlusNonidealDiscrete = 1;
  xLog10Ks = -1.5f;
  bFitLog10Ks = 1;
  xLog10Kd = -2.5f;
  CopyParamsToFitVector();
  EXPECT_EQ(pFitParams[20], -1.5f);
  EXPECT_EQ(pbFitParams[20], 1);
  EXPECT_EQ(pFitParams[21], -2.5f);
  // The values and the first flag differ from those packed above, so holders left untouched by the
  // unpacking would fail the checks.
  Unpack({{20, {-3, 0}}, {21, {-4, 1}}});
  EXPECT_EQ(xLog10Ks, -3.0f);
  EXPECT_EQ(bFitLog10Ks, 0);
  EXPECT_EQ(xLog10Kd, -4.0f);
  EXPECT_EQ(bFitLog10Kd, 1);
}

TEST_F(ContinuousMapping, NothingIsMappedWithoutAContinuousModel) {
  // Takes back what SetUp switched on; with a continuous model active, entry 1 would be copied to
  // MCDsmin.
  bContinuousModel = 0;
  const float smin = MCDsmin;
  Unpack({{1, {3, 0}}});
  EXPECT_EQ(MCDsmin, smin);
}

}  // namespace
