/*
 * Test fixture that opens a dialog by window command and gives tests the means to look at what was
 * asked and what ended up in the transfer buffer. A test picks a model with Select, calls Open
 * with the scripted answers, then reads the host's log through Dialogs, Count or PromptTexts, or
 * the window's values through Buffer. The settings involved are globals shared by the whole test
 * program, so KeepDialogState registers them before the base fixture starts.
 */
#pragma once
// Command 212 "Parameters" driven as the user drives it: two absorbance scans loaded, a model
// chosen by its flags, the dialog answered by the scripted host.  Every global the dialog and the
// parameter file write is put back at the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "app/dialog_transfers.h"
#include "tests/app/model_commands_fixture.h"

namespace paramstest {

inline void KeepDialogState(testkit::GlobalsRestorer& keep) {
  keep.keep(MINMENISCUS, MAXMENISCUS, MINBOTTOM, MAXBOTTOM, bUserMeniscusBottomLimits,
            blocalVaryMeniscusWarned);
  keep.keep(blocalVaryMeniscus, blocalVaryBottom, xBaseline, bParamsDialogAccepted,
            FitRun().bSaveFitParamsAllowed);
  keep.keep(bLocalBaseline, bLocalBottom, bLocalMeniscus, bLocalConc, bCtotFromData, bSeparateScanSets,
            FitRun().bFitBoundaryFractions, bExtrapResultAsDGds);
  keep.keep(bDLSIntegrateLinear, bDLSGridLogRh, bDLSGridLogInvTau, bDLSGridInvTau, xSignalPerMgMl,
            xFitTolerance, xFixedDt, xDtMaxRelIncrease, xDtMinRelIncrease, xDtTargetRelIncrease);
  keep.keep(nGridUpperLimit, nGridLowerLimit, bAutoGridSize, xMaxDcPerC, xAutoSGridValue, xSimStartTime,
            bFitSimStartTime, bSedTimeOffset, bSyntheticBoundary);
  // Elements 1 to 3 are registered one by one; element 0 is not kept.
  for (int s = 1; s <= 3; ++s) keep.keep(xMultiSpeciesExtinction[s]);
  keep.keep(bBufferSedCorrection, bBufSignalPositive, bBufSignalNegative, xBufSignalSign,
            bSubtractBufferMismatch, xBufD, xBufMb, xBufS, xBufSignal, bBufMeniscusDiff, xBufMeniscusDiff,
            xBufConcRatio, bBufRefDiffers, xBufRefD, xBufRefMb, xBufRefS, bBufDataNoteShown);
  // The loop variable must be a reference: a plain copy would register a temporary instead of the
  // array element.
  for (std::uint8_t& f : pbBufFit) keep.keep(f);
  keep.keep(xScannerSpeed, xRadialConvolutionRange, bSimulateTimeResolution, bSimulateRadialResolution,
            bCheckRotorAcceleration, bInhomogeneousSolvent);
  keep.keep(bRadialConvolution, xConvolutionWidth, bFitConvolutionWidth, xConvolutionStdRange, bJODepletion,
            xJOs, xJOD, xJOAmplitude, xJOLogKs, bFitJOs, bFitJOD, bFitJOAmplitude, bFitJOks);
  keep.keep(bExcitationShadow, xShadowConeRadius, bFitShadowCone, bTemporalSignalChange, bLinearDrift,
            xLinearDriftRate, bFitLinearDrift, bPhotophysicsExp, xPhotophysicsRate, bFitPhotophysicsRate);
  keep.keep(xPhotophysicsLimit, bFitPhotophysicsLimit, bRadialMagGradient, xRadialMagFactor,
            bFitRadialMagGradient, bNonlinearDetection, xNonlinearPower, xNonlinearBaseline,
            bFitNonlinearPower, bShowTransformed);
  keep.keep(SerialFitRun().bSerialFitRunning, SerialFitRun().bSerialRestoreParams, xRmsd,
            FitRun().xNFitPoints, bIntensityData, bInterferenceData);
}

class ParametersTest : public modeltest::ModelCommandsTest {
 public:
  void SetUp() override {
    // Comes before the base SetUp, so the values kept are those from before the base fixture
    // changes anything.
    KeepDialogState(keepDialog);
    ModelCommandsTest::SetUp();
    // Drops whatever was asked during the base SetUp, so the log starts empty for the test body.
    program.dialogs.clearAsked();
  }

  // The model of the flags given: every model flag and mode switch cleared first.
  void Select(std::initializer_list<std::uint8_t*> flags, bool mAndS = true) {
    for (std::uint8_t* f : modeltest::ModelFlags()) *f = 0;
    bMCDinS = 0;
    bBufferSedCorrection = 0;
    bFitMAndS = mAndS ? 1 : 0;
    // Runs last, so a flag passed in ends at 1 even if it was among those just cleared; an empty
    // list leaves every model flag at 0.
    for (std::uint8_t* f : flags) *f = 1;
  }
  // Command 212, its dialog answered with these values and button.
  void Open(std::map<int, std::string> values, int button = platform::IDOK) {
    // The answer is queued before the command is sent, since the host needs it while the command
    // runs.
    program.dialogs.answerParam(std::move(values), button);
    w->SendCommand(CM_PARAMETERS);
  }
  // Copies of the parameter dialogs in the order asked, counted since the log was last cleared, so
  // several Open calls add up.
  std::vector<testkit::Asked> Dialogs() const {
    std::vector<testkit::Asked> d;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Param) d.push_back(a);
    return d;
  }
  // Both caption and text must match exactly, and entries of every kind count.
  int Count(const std::string& caption, const std::string& text) const {
    int n = 0;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.caption == caption && a.text == text) ++n;
    return n;
  }
  std::vector<std::string> PromptTexts() const {
    std::vector<std::string> p;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Prompt) p.push_back(a.prompt.prompt);
    return p;
  }
  ParamsTransferBuffer& Buffer() { return w->Transfers().ParamsTransfer; }

  testkit::GlobalsRestorer keepDialog;
};

}  // namespace paramstest
