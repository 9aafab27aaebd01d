// Command 552 (the buffer-mismatch dialog, its compatibility and flags), command 576 (the buffer
// signal subtracted from the scans) and command 542 (the inhomogeneous-solvent dialog and the
// conversions of s and D to standard conditions and back), driven through the scripted host.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/commands/inhomogeneous_solvent_command.h"
#include "app/dialog_transfers.h"
#include "app/txla_window.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "lammsystems/inhomogeneous_solvent.h"
#include "numerics/globals.h"
#include "platform/core/program_paths.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/testkit/main_window.h"

namespace {

using platform::IDCANCEL;
using platform::IDOK;

class BufferAndSolventCommands : public ::testing::Test {
 protected:
  BufferAndSolventCommands() {
    keep.keep(bBufferSedCorrection, xBufSignal, xBufSignalSign, bBufSignalPositive, bBufSignalNegative, xBufD,
              xBufMb, xBufS, bBufMeniscusDiff, xBufMeniscusDiff, xBufConcRatio, bBufRefDiffers, xBufRefD);
    keep.keep(xBufRefMb, xBufRefS, bBufDataNoteShown, RT, bFitMAndS, bCsff0, bEquilibriumData,
              bInterferenceData, bContinuousModel, bMCDinS, blocalFitTimeIndepNoise, blocalFitRINoise,
              bDiscreteSpecies);
    for (std::uint8_t& f : pbBufFit) keep.keep(f);
    keep.keep(bInhomogeneousSolvent, bSolventGradientActive, bApparentVbar, bSimulateCosolute,
              bCompressibleSolvent, xCompressibility, xSolventDensity1atm, xSolventViscosity1atm,
              xSolventRelViscosity, xApparentVbar, VBAR, VBARRHO, fBufferDensity, RELVISCOSITY);
    keep.keep(xSolvatedVbar, nCosoluteGridChoice, nCosoluteGrid, bAddH2OCompressibilityChoice,
              bAddH2OCompressibility, bTruncateNoteShown, bCosoluteNoteShown, bCompressibleNoteShown,
              bNonidealCosolute, bCsClCosolute, xCosoluteLoadingConc, bFloatVbar, szDnonidFile);
    w = &program.Start();
    bInterferenceData = 1;
    bFitMAndS = 0;
    // The discrete model as at program start, whatever the tests before chose (kept above).
    bDiscreteSpecies = 1;
    bContinuousModel = 0;
    RT = 2.436002e10f;
  }
  int Count(const std::string& text) const { return program.dialogs.countContaining(text); }

  testkit::GlobalsRestorer keep;
  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
};

// Signal -30: magnitude 30, excess in the reference, shown -30.000 again; the meniscus mismatch
// unchecked clears its flags; without scans 20 C is assumed; the dialog is resource 572.
TEST_F(BufferAndSolventCommands, BufferDialogSignalSignAndFlags) {
  program.dialogs.answerParam({{553, "1"}, {560, "-30"}, {562, "0"}, {564, "1"}, {566, "1"}, {556, "86"}},
                              IDOK);
  ASSERT_TRUE(w->SendCommand(CM_BUFFER_SEDIMENTATION));
  ASSERT_FALSE(program.dialogs.asked().empty());
  EXPECT_EQ(program.dialogs.asked()[0].text, "572");
  EXPECT_EQ(bBufferSedCorrection, 1);
  EXPECT_EQ(xBufSignal, 30);
  EXPECT_EQ(xBufSignalSign, -1);
  EXPECT_EQ(bBufSignalNegative, 1);
  EXPECT_EQ(bBufSignalPositive, 0);
  EXPECT_EQ(pbBufFit[3], 0);
  EXPECT_EQ(pbBufFit[4], 0);
  EXPECT_EQ(Count("assuming t = 20 'C"), 1);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_BUFFER_SEDIMENTATION));
  // Mb from s and D: 1e-6 * 0.21 * RT / 86.
  EXPECT_NEAR(xBufMb, 1e-6 * 0.21 * 2.436002e10 / 86, 1e-3);

  program.dialogs.clear();
  program.dialogs.answerParam({}, IDCANCEL);
  w->SendCommand(CM_BUFFER_SEDIMENTATION);
  EXPECT_STREQ(w->Transfers().BufferSedTransfer.sz560, "-30.000 ");
  EXPECT_EQ(xBufSignal, 30);
}

// M-and-s mode: resource 575 takes Mb, and D follows from s and Mb; an Mb of 0 gives the D of
// the 10 g/mol the simulation will use.
TEST_F(BufferAndSolventCommands, BufferDialogInMassMode) {
  bFitMAndS = 1;
  struct Case {
    const char* mb;
    double expectedD;
  };
  for (const Case& c : {Case{"60", 0.21e-6 * 2.436002e10 / 60}, Case{"0", 0.21e-6 * 2.436002e10 / 10}}) {
    SCOPED_TRACE(c.mb);
    program.dialogs.clear();
    program.dialogs.answerParam({{553, "1"}, {556, c.mb}, {558, "0.21"}}, IDOK);
    w->SendCommand(CM_BUFFER_SEDIMENTATION);
    EXPECT_EQ(program.dialogs.asked()[0].text, "575");
    EXPECT_NEAR(xBufD, c.expectedD, 1e-3);
    EXPECT_TRUE(std::isfinite(xBufD));
  }
}

TEST_F(BufferAndSolventCommands, BufferDialogRefusedForSizeAndShapeModel) {
  bCsff0 = 1;
  w->SendCommand(CM_BUFFER_SEDIMENTATION);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "ERROR");
  EXPECT_EQ(program.dialogs.asked()[0].text, "c(s,ff0) model does not work in buffer mismatch mode");
  EXPECT_EQ(bBufferSedCorrection, 0);
}

// What the model allows when the correction is switched on.
TEST_F(BufferAndSolventCommands, BufferCompatibility) {
  struct Case {
    const char* name;
    void (*set)();
    const char* message;
    bool on;
  };
  const Case cases[] = {
      {"equilibrium data", [] { bEquilibriumData = 1; },
       "buffer sedimentation model is incompatible with this model\nswitching buffer sedimentation off",
       false},
      {"absorbance data", [] { bInterferenceData = 0; },
       "Note: buffer sedimentation model is intended only for interference data", true},
      {"component 4 in use", [] { pS[4] = 3, pMorD[4] = 50; },
       "Note: Component 4 of non-interacting model cannot be used with buffer sedimentation model.\n"
       "Switching off Component 4.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bBufferSedCorrection = 0;
    bEquilibriumData = 0, bInterferenceData = 1, bBufDataNoteShown = 0;
    c.set();
    program.dialogs.clear();
    program.dialogs.answerParam({{553, "1"}}, IDOK);
    w->SendCommand(CM_BUFFER_SEDIMENTATION);
    EXPECT_EQ(Count(c.message), 1);
    EXPECT_EQ(bBufferSedCorrection != 0, c.on);
    EXPECT_EQ(w->IsMenuItemChecked(CM_BUFFER_SEDIMENTATION), c.on);
  }
  EXPECT_EQ(pS[4], 0);
  EXPECT_EQ(pMorD[4], 0);
}

TEST_F(BufferAndSolventCommands, FixedBufferSignalInCsFloatsWithoutBothNoises) {
  bDiscreteSpecies = 0, bContinuousModel = 1, bMCDinS = 1;
  blocalFitTimeIndepNoise = 1, blocalFitRINoise = 0;
  program.dialogs.answerParam({{553, "1"}, {561, "0"}}, IDOK);
  w->SendCommand(CM_BUFFER_SEDIMENTATION);
  EXPECT_EQ(
      Count("fixed buffer concentration in c(s) only implemented with TI and RI noise - floating c now"), 1);
  EXPECT_EQ(pbBufFit[2], 1);
  EXPECT_EQ(bFitBufferSignal, 1);
}

// Compressible case: with the model on s and D hold water at 20 C (nu 1.2, rho1 1.05, vbar 0.73:
// D x 1.2, s x 1.2 (1 - 0.73 0.99823)/(1 - 0.73 1.05) = 1.39422); off again every value returns.
TEST_F(BufferAndSolventCommands, SolventConversionsToStandardAndBack) {
  VBAR = 0.73f;
  const float s0[] = {0, 4.0f, 10.0f, 0.5f, 2.0f}, d0[] = {0, 5.0f, 0, 60.0f, 1.0f};
  for (int i = 1; i <= 4; ++i) pS[i] = s0[i], pMorD[i] = d0[i];
  program.dialogs.answerParam(
      {{857, "1"}, {838, "0.73"}, {840, "1"}, {844, "0"}, {842, "1.05"}, {843, "0.012024"}, {841, "4.591"}},
      IDOK);
  w->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
  EXPECT_EQ(Count("changing s and D (and M) to standard conditions!"), 1);
  EXPECT_EQ(bSolventGradientActive, 1);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_INHOMOGENEOUS_SOLVENT));
  const double sFactor = 1.2 * (1 - 0.73 * 0.99823) / (1 - 0.73 * 1.05);
  EXPECT_NEAR(sFactor, 1.39422, 1e-5);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(pS[i], s0[i] * sFactor, 1e-5 * s0[i]);
    EXPECT_NEAR(pMorD[i], d0[i] * 1.2, 1e-5 * d0[i]);
  }
  EXPECT_FLOAT_EQ(fBufferDensity, STANDARDDENSITY);
  EXPECT_FLOAT_EQ(RELVISCOSITY, 1);

  program.dialogs.clear();
  program.dialogs.answerPromptDefault().answerPromptDefault().answerMessage(platform::IDNO);
  w->SendCommand(CM_SET_VBAR_RHO);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_FLOAT_EQ(fBufferDensity, STANDARDDENSITY);
  EXPECT_EQ(
      Count("buffer conditions cannot be changed - if this is necessary switch off inhomogeneous solvent"),
      1);

  // Switched off with the dialog's other fields as they were shown: nothing is lost by rounding.
  program.dialogs.clear();
  program.dialogs.answerParam({{857, "0"}}, IDOK);
  w->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
  EXPECT_EQ(Count("changing s and D (and M) back to experimental conditions!"), 1);
  EXPECT_EQ(bSolventGradientActive, 0);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(pS[i], s0[i], 1e-6 * s0[i]);
    EXPECT_NEAR(pMorD[i], d0[i], 1e-6 * d0[i]);
  }
  EXPECT_FLOAT_EQ(fBufferDensity, 1.05f);
  EXPECT_NEAR(RELVISCOSITY, 1.2, 1e-6);
  EXPECT_FALSE(w->IsMenuItemChecked(CM_INHOMOGENEOUS_SOLVENT));
}

// In M-and-s mode the mode is switched off and on around the conversion: the molar mass of each
// component, a property of the molecule, stays what it was, while s goes to standard conditions.
TEST_F(BufferAndSolventCommands, SolventConversionKeepsMolarMasses) {
  VBAR = 0.73f, fBufferDensity = 1.05f, VBARRHO = VBAR * fBufferDensity;
  bFitMAndS = 1;
  pS[1] = 4.0f, pMorD[1] = 66000;
  CopyParamsToFitVector();
  program.dialogs.answerParam(
      {{857, "1"}, {838, "0.73"}, {840, "1"}, {844, "0"}, {842, "1.05"}, {843, "0.012024"}}, IDOK);
  w->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
  EXPECT_EQ(bFitMAndS, 1);
  EXPECT_NEAR(pMorD[1], 66000, 66000 * 1e-5);
  EXPECT_NEAR(pS[1], 4.0 * 1.39422, 1e-4);
}

// The co-solute case, grid size, Cancel, load requests and a conversion that cannot be made.
TEST_F(BufferAndSolventCommands, CosoluteSettings) {
  VBAR = 0.73f;
  program.dialogs.answerParam({{857, "1"},
                               {840, "0"},
                               {844, "1"},
                               {845, "0.75"},
                               {846, "0.5"},
                               {856, "1"},
                               {841, "9.9"},
                               {851, "50.9"}},
                              IDOK);
  w->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
  EXPECT_DOUBLE_EQ(xCompressibility, 4.591e-4);
  EXPECT_EQ(nCosoluteGrid, 50);
  EXPECT_FLOAT_EQ(xSolventDensity1atm, static_cast<float>(CosoluteDensity(0.5)));
  EXPECT_EQ(bSimulateCosolute, 1);
  EXPECT_EQ(Count("this is only implemented for regular Lamm equation models\nlike discrete"), 1);

  // Cancel changes nothing, a checked load request included.
  program.dialogs.clear();
  program.dialogs.answerParam({{846, "2"}, {858, "1"}}, IDCANCEL);
  w->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
  EXPECT_EQ(xCosoluteLoadingConc, 0.5);
  EXPECT_EQ(program.dialogs.asked().size(), 1u);

  // Switched off: vbar is the solvated vbar entered, and no co-solute runs.
  program.dialogs.clear();
  program.dialogs.answerParam({{857, "0"}}, IDOK);
  w->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
  EXPECT_FLOAT_EQ(VBAR, 0.75f);
  EXPECT_EQ(bSimulateCosolute, 0);

  // CsCl chosen, a D(c) file request cancelled: the message, CsCl kept; files chosen and the
  // request cancelled: the ideal co-solute.
  for (bool cscl : {true, false}) {
    SCOPED_TRACE(cscl);
    program.dialogs.clear();
    program.dialogs
        .answerParam({{857, "0"},
                      {844, "1"},
                      {840, "0"},
                      {863, "0"},
                      {847, cscl ? "0" : "1"},
                      {850, cscl ? "1" : "0"},
                      {858, "1"}},
                     IDOK)
        .answerFileCancel();
    w->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
    EXPECT_EQ(Count("Could Not Open New NONIDEAL D(c) Data File"), 1);
    EXPECT_EQ(bCsClCosolute, cscl ? 1 : 0);
    EXPECT_EQ(bNonidealCosolute, cscl ? 1 : 0);
  }

  // Switched on a second time: the advisory message is not shown again in this run.
  program.dialogs.clear();
  program.dialogs.answerParam({{857, "1"}, {840, "0"}, {844, "1"}, {863, "1"}, {847, "0"}, {850, "0"}}, IDOK);
  w->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
  EXPECT_EQ(bInhomogeneousSolvent, 1);
  EXPECT_EQ(Count("this is only implemented for regular Lamm equation models\nlike discrete"), 0);
  EXPECT_EQ(Count("changing s and D (and M) to standard conditions!"), 1);
}

// A solvent denser than 1 / vbar leaves no buoyancy to convert with: the dialog stays open.
TEST_F(BufferAndSolventCommands, SolventDialogRefusesConversionWithoutBuoyancy) {
  program.dialogs.answerParam({{857, "1"}, {838, "0.97"}, {840, "1"}, {844, "0"}, {842, "1.05"}}, IDOK)
      .answerParam({}, IDCANCEL);
  w->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
  EXPECT_EQ(bInhomogeneousSolvent, 0);
  EXPECT_EQ(bSolventGradientActive, 0);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

}  // namespace
