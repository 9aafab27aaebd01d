// The fluorescence signal model as the user sets it: the switching commands of Options >
// Fluorescence Tools with their questions and prompts, the FloTools dialog (915) with its hidden
// Johnston-Ogston group and its checks, and the FloTools item that follows the loaded data.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_transfers.h"
#include "fit/flotools_transfer.h"
#include "fit/globals.h"
#include "fit/nonlinear_detection.h"
#include "plot/globals.h"
#include "resources/command_ids.h"
#include "resources/dialogs.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "scandata/scan_set_view.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

// Compared as a whole string, so the menu commands and the FloTools dialog must put this question
// in exactly these words when bFluorescenceData is 0.
constexpr const char* kProceed = "this is intended for fluorescence data - proceed anyway?";

// Every setting of the signal model at its start value.
void ResetSignalModel() {
  // The arrays go together with the settings: a later test expects pNonlinRawData to be null after
  // an OK that transforms nothing, and arrays left by an earlier test would spoil that.
  FreeNonlinearDetectionArrays();
  bRadialConvolution = bFitConvolutionWidth = 0;
  xConvolutionWidth = 0;
  xConvolutionStdRange = 2;
  bJODepletion = bFitJOs = bFitJOD = bFitJOAmplitude = bFitJOks = 0;
  xJOs = 3;
  // The depletion values that follow have mixed scales. xJOD is in cm^2/s and is shown in units of
  // 1e-7, so 3e-7 appears as 3; xJOLogKs is a base-10 logarithm, so -3 stands for a ks of 0.001.
  xJOD = 3e-7f;
  xJOAmplitude = 0.5f;
  xJOLogKs = -3;
  bExcitationShadow = bFitShadowCone = 0;
  xShadowConeRadius = 0;
  bTemporalSignalChange = bLinearDrift = bFitLinearDrift = 0;
  bPhotophysicsExp = bFitPhotophysicsRate = bFitPhotophysicsLimit = 0;
  xLinearDriftRate = xPhotophysicsRate = 0;
  // A fraction, while the prompt and the dialog work in percent: 1 is a level of 100 %, and an
  // entry of 80 is stored as 0.8.
  xPhotophysicsLimit = 1;
  bRadialMagGradient = bFitRadialMagGradient = 0;
  xRadialMagFactor = 1;
  bNonlinearDetection = bFitNonlinearPower = bShowTransformed = 0;
  // Power 1 with baseline 0 leaves a signal y as it is, since (y - 0)^1 + 0 = y.
  xNonlinearPower = 1;
  xNonlinearBaseline = 0;
  // The values last applied to the scans are held apart from the ones set above. Both pairs go
  // back together, so that a test starts with nothing waiting to be applied.
  NonlinDetection().xAppliedNonlinPower = 1;
  NonlinDetection().xAppliedNonlinBaseline = 0;
  // With both flags at 0 the commands take the data for something other than fluorescence and ask
  // kProceed first. Tests that want the term's own questions set bFluorescenceData to 1.
  bFluorescenceData = bAbsorbanceData = 0;
}

// Runs each test in a freshly started program whose dialogs are answered from a script. The signal
// model lives in globals that outlast the program, so it is reset before the start and again after
// the end.
class FluorescenceTools : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSignalModel();
    w = &program.Start();
  }
  void TearDown() override {
    // The program stops before the scans are freed, so that no window is left that could draw from
    // freed arrays.
    program.Stop();
    FreeScanSet();
    FreeFileList();
    Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
    ResetSignalModel();
  }
  // Loads three scans of the given letter through Load New Files.
  void Load(char letter) {
    std::vector<std::string> names;
    for (int j = 1; j <= 3; ++j) {
      testkit::ScanFileSpec s =
          testkit::MakeScan(letter, 121, 6.0, 0.01, [j](double r) { return 0.5 + j * (r - 6.0); });
      s.time = 600.0 * j;
      names.push_back(std::string("s") + std::to_string(j) + (letter == 'F' ? ".FI1" : ".RA1"));
      testkit::WriteTestScan(data.file(names.back()), s);
    }
    // The answers must be queued before the command is sent, because SendCommand returns only when
    // the whole loading dialogue is over.
    program.dialogs.answerFiles(data.path().string(), names).answerPrompt("1");
    w->SendCommand(CM_LOAD_NEW_FILES);
    // Drops the record of the loading dialogue, so that asked() begins with the test's own first
    // question.
    program.dialogs.clear();
  }
  // Prompts and messages keep their wording in different fields; this merges them in the order
  // asked, so that one comparison checks both text and sequence.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& a : program.dialogs.asked())
      t.push_back(a.kind == testkit::Asked::Kind::Prompt ? a.prompt.prompt : a.text);
    return t;
  }
  // The window's own buffer, not a copy. After a dialog has closed it still holds the texts that
  // were shown or typed, and a test may also edit it directly.
  FloToolsTransferBuffer& Buffer() { return w->Transfers().FloToolsTransfer; }

  testkit::TestProgram program;
  testkit::TempFolder data;
  TXLAWindow* w = nullptr;
};

// ---- The switching commands -------------------------------------------------------------------

TEST_F(FluorescenceTools, OtherDataAskFirstAndNoSwitchesTheTermOffUnderBothIds) {
  // The hidden id runs the same command, but the check mark belongs to the visible id alone, so
  // the mark is set and read there in both rounds.
  for (int id : {CM_SIGNAL_RADIAL_CONVOLUTION, CM_SIGNAL_RADIAL_CONVOLUTION_HIDDEN}) {
    // The term starts switched on, fitted and marked; otherwise the zeros and the missing mark
    // below would also be found if the command did nothing.
    bRadialConvolution = bFitConvolutionWidth = 1;
    w->CheckMenuItem(CM_SIGNAL_RADIAL_CONVOLUTION, true);
    program.dialogs.clear();
    program.dialogs.answerMessage(IDNO);
    w->SendCommand(id);
    ASSERT_EQ(program.dialogs.asked().size(), 1u);
    EXPECT_EQ(program.dialogs.asked()[0].caption, "Signal Radial Convolution");
    EXPECT_EQ(program.dialogs.asked()[0].text, kProceed);
    EXPECT_EQ(bRadialConvolution, 0);
    EXPECT_EQ(bFitConvolutionWidth, 0);
    EXPECT_FALSE(w->IsMenuItemChecked(CM_SIGNAL_RADIAL_CONVOLUTION));
  }
}

// The list of expected texts also serves as the script: an entry ending in '?' is a message
// answered with Yes, any other is a number prompt answered with 0.25. A new text without a
// question mark therefore has to be a prompt.
TEST_F(FluorescenceTools, EachTermAsksItsValuesInOrder) {
  bFluorescenceData = 1;
  struct Case {
    int id, shown;
    std::vector<std::string> texts;
  };
  // Yes to every question, a number for every prompt.
  const Case cases[] = {
      {CM_SIGNAL_RADIAL_CONVOLUTION_HIDDEN,
       CM_SIGNAL_RADIAL_CONVOLUTION,
       {"use radial convolution?", "characteristic width (cm)", "fit characteristic convolution width?",
        "consider dist factor"}},
      {CM_EXCITATION_SHADOW_HIDDEN,
       CM_EXCITATION_SHADOW,
       {"account for excitation shadow at bottom of cell??", "cone radius (cm)", "fit cone radius?"}},
      {CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT_HIDDEN,
       CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT,
       {"use radial magnification gradient?", "1+da/dr", "fit radial magnification gradient?"}},
  };
  for (const Case& c : cases) {
    program.dialogs.clear();
    for (const std::string& t : c.texts)
      if (t.back() == '?')
        program.dialogs.answerMessage(IDYES);
      else
        program.dialogs.answerPrompt("0.25");
    w->SendCommand(c.id);
    EXPECT_EQ(Texts(), c.texts);
    EXPECT_TRUE(w->IsMenuItemChecked(c.shown)) << c.id;
  }
  EXPECT_EQ(bRadialConvolution, 1);
  EXPECT_EQ(bFitConvolutionWidth, 1);
  // 0.25 is exact in binary, so the typed number and the stored float can be compared with
  // EXPECT_EQ.
  EXPECT_EQ(xConvolutionWidth, 0.25f);
  EXPECT_EQ(xConvolutionStdRange, 0.25f);
  EXPECT_EQ(bExcitationShadow, 1);
  EXPECT_EQ(xShadowConeRadius, 0.25f);
  EXPECT_EQ(bFitShadowCone, 1);
  EXPECT_EQ(bRadialMagGradient, 1);
  EXPECT_EQ(xRadialMagFactor, 0.25f);
  EXPECT_EQ(bFitRadialMagGradient, 1);
}

TEST_F(FluorescenceTools, JohnstonOgstonFitFlagsFollowTheirAnswers) {
  bFluorescenceData = 1;
  // A prompt answered with nullopt is cancelled, which here keeps the old value and lets the
  // command go on to the next question. Nine dialogs result, a prompt at each odd index from 1 to
  // 7: s, D, amplitude and ks.
  program.dialogs.answerMessage(IDYES)
      .answerPrompt(std::nullopt)  // s kept
      .answerMessage(IDNO)
      .answerPrompt("5")  // D in 1e-7 cm^2/s
      .answerMessage(IDYES)
      .answerPrompt(std::nullopt)
      .answerMessage(IDNO)
      .answerPrompt("0")  // ks
      .answerMessage(IDNO);
  w->SendCommand(CM_JOHNSTON_OGSTON_DEPLETION);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(bJODepletion, 1);
  EXPECT_EQ(bFitJOs, 0);
  EXPECT_EQ(bFitJOD, 1);
  EXPECT_EQ(xJOs, 3.0f);
  EXPECT_FLOAT_EQ(xJOD, 5e-7f);
  // Zero has no logarithm, so a ks of 0 is stored as the floor of -8, which stands for 1e-8.
  EXPECT_EQ(xJOLogKs, -8.0f);
  // The D prompt shows D in 1e-7 cm^2/s, the ks prompt ks itself.
  EXPECT_EQ(program.dialogs.asked()[3].prompt.prompt, "D-value of depletion (F)");
  EXPECT_EQ(program.dialogs.asked()[3].prompt.initial, "3.000000");
  EXPECT_EQ(program.dialogs.asked()[7].prompt.initial, "1.000000e-03");
  // No switches it off, but keeps the fit of ks.
  bFitJOks = 1;
  program.dialogs.clear();
  program.dialogs.answerMessage(IDNO);
  w->SendCommand(CM_JOHNSTON_OGSTON_DEPLETION);
  EXPECT_EQ(bJODepletion, 0);
  EXPECT_EQ(bFitJOD, 0);
  EXPECT_EQ(bFitJOks, 1);
}

TEST_F(FluorescenceTools, TheDriftCommandAsksForBothTemporalTerms) {
  bFluorescenceData = 1;
  // All six flags start at 1, so two answers of No have to clear the fit flags and the common flag
  // along with the two terms themselves.
  bTemporalSignalChange = bLinearDrift = bFitLinearDrift = bPhotophysicsExp = bFitPhotophysicsRate =
      bFitPhotophysicsLimit = 1;
  program.dialogs.answerMessage(IDNO).answerMessage(IDNO);
  w->SendCommand(CM_SIGNAL_MAGNIFICATION_DRIFT);
  for (std::uint8_t flag : {bTemporalSignalChange, bLinearDrift, bFitLinearDrift, bPhotophysicsExp,
                            bFitPhotophysicsRate, bFitPhotophysicsLimit})
    EXPECT_EQ(flag, 0);
  EXPECT_FALSE(w->IsMenuItemChecked(CM_SIGNAL_MAGNIFICATION_DRIFT));

  program.dialogs.clear();
  // The linear term is refused and the exponential one taken. The last two answers are separate:
  // Yes fits the limiting level, No leaves the rate fixed.
  program.dialogs.answerMessage(IDNO)
      .answerMessage(IDYES)
      .answerPrompt("0.5")
      .answerPrompt("80")
      .answerMessage(IDYES)
      .answerMessage(IDNO);
  w->SendCommand(CM_SIGNAL_MAGNIFICATION_DRIFT_HIDDEN);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"use linear temporal magnification drift?",
                                               "use exponential photophysics model?", "rate [per h]",
                                               "limiting signal level [%%]", "fit limiting signal level?",
                                               "fit temporal magnification drift?"}));
  // The common flag is on as soon as one of the two terms is, here the exponential one alone.
  EXPECT_EQ(bTemporalSignalChange, 1);
  EXPECT_EQ(bPhotophysicsExp, 1);
  EXPECT_EQ(bFitPhotophysicsLimit, 1);
  EXPECT_EQ(bFitPhotophysicsRate, 0);
  EXPECT_FLOAT_EQ(xPhotophysicsLimit, 0.8f);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_SIGNAL_MAGNIFICATION_DRIFT));
  // The dialog shows the level in percent.
  program.dialogs.answerParam({}, IDCANCEL);
  // Opening the dialog fills the buffer, so the shown text can be read even though Cancel applies
  // nothing.
  w->SendCommand(CM_FLO_TOOLS);
  EXPECT_STREQ(Buffer().sz450, "80.000");
}

TEST_F(FluorescenceTools, NonlinearDetectionTransformsAndSwitchingItOffShowsTheMeasuredData) {
  Load('F');
  ASSERT_EQ(bFluorescenceData, 1);
  const float measured = ppScanSignal[2][100];
  // The answers switch the term on, give power 0.5 and baseline 0.2, and end with a Yes that shows
  // the transformed data.
  program.dialogs.answerMessage(IDYES)
      .answerPrompt("0.5")
      .answerMessage(IDNO)
      .answerPrompt("0.2")
      .answerMessage(IDYES);
  // The address is kept to show later that the plot object was not replaced; a rebuilt pane would
  // have a new one.
  const CWINPlot* plot = pDataPlot;
  ASSERT_NE(plot, nullptr);
  w->SendCommand(CM_NONLINEAR_DETECTION);
  EXPECT_EQ(bNonlinearDetection, 1);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_NONLINEAR_DETECTION));
  EXPECT_EQ(NonlinDetection().bShowingTransformed, 1);
  // The baseline is taken off, the rest raised to the power and the baseline put back: a signal of
  // 1.64 becomes 1.44^0.5 + 0.2 = 1.4.
  EXPECT_NEAR(ppScanSignal[2][100], std::pow(measured - 0.2, 0.5) + 0.2, 1e-5);
  // The panes follow in place: the same data plot, the residuals of what the scans now show.
  EXPECT_EQ(pDataPlot, plot);
  EXPECT_EQ(ppScanResidual[2][100], ppScanSignal[2][100] - ppScanFit[2][100]);
  program.dialogs.clear();
  program.dialogs.answerMessage(IDNO);
  w->SendCommand(CM_NONLINEAR_DETECTION_HIDDEN);
  EXPECT_EQ(bNonlinearDetection, 0);
  // Exact equality is meant: the measured values have to come back from a stored copy, as undoing
  // the power by calculation could change the last digits.
  EXPECT_EQ(ppScanSignal[2][100], measured);
  EXPECT_FALSE(w->IsMenuItemChecked(CM_NONLINEAR_DETECTION));
  EXPECT_EQ(pDataPlot, plot);
  EXPECT_EQ(ppScanResidual[2][100], measured - ppScanFit[2][100]);
}

// ---- The dialog -------------------------------------------------------------------------------------

TEST_F(FluorescenceTools, LayoutAndBindingsOfTheDialogFitTogether) {
  platform::ParamDialog d;
  // Joins layout, bindings and buffer without opening a window; a control and a binding that do
  // not match would show in the returned status.
  ASSERT_EQ(platform::BuildParamDialog(Dialog916(), FloToolsBindings(), Buffer(), &d),
            platform::kParamDialogBuilt);
  EXPECT_EQ(d.Values().size(), 32u);
  EXPECT_EQ(d.title, "Tools For Fitting Fluorescence AUC data");
  EXPECT_EQ(d.boxes.size(), 4u);
  // Both properties are checked: hidden takes the depletion controls off the screen, disabled
  // keeps them from taking input.
  for (int id : {401, 402, 403, 404, 405, 409, 412, 413, 414}) {
    EXPECT_TRUE(d.find(id)->hidden) << id;
    EXPECT_FALSE(d.find(id)->enabled) << id;
  }
  EXPECT_FALSE(d.find(626)->hidden);
}

TEST_F(FluorescenceTools, TheDialogOnOtherDataAsksFirst) {
  program.dialogs.answerMessage(IDNO);
  w->SendCommand(CM_FLO_TOOLS);
  // The single entry shows that No ended the command before the dialog opened, since the dialog
  // would have been recorded as a second one.
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "FloTools");
  EXPECT_EQ(program.dialogs.asked()[0].text, kProceed);
}

// The depletion group is hidden: it cannot be edited, but its values make the round trip through
// the buffer and are tested like the others.
TEST_F(FluorescenceTools, TheHiddenDepletionGroupKeepsItsValuesAndItsTests) {
  bFluorescenceData = 1;
  // Each depletion value differs from its start value, so that a group reset by the OK could not
  // pass unnoticed.
  bJODepletion = bFitJOD = 1;
  xJOs = 4.5f;
  xJOD = 2e-7f;
  xJOAmplitude = 0.7f;
  xJOLogKs = -2;
  program.dialogs.answerParam({{450, "80"}}, IDOK);
  w->SendCommand(CM_FLO_TOOLS);
  // D of 2e-7 is shown in units of 1e-7 as 2.0000, and log10 ks = -2 is shown as ks itself,
  // 0.01000.
  EXPECT_STREQ(Buffer().sz413, "2.0000");
  EXPECT_STREQ(Buffer().sz412, "0.01000");
  EXPECT_EQ(bJODepletion, 1);
  EXPECT_EQ(bFitJOD, 1);
  EXPECT_EQ(xJOs, 4.5f);
  EXPECT_FLOAT_EQ(xJOD, 2e-7f);
  EXPECT_FLOAT_EQ(xJOAmplitude, 0.7f);
  EXPECT_FLOAT_EQ(xJOLogKs, -2.0f);
  EXPECT_FLOAT_EQ(xPhotophysicsLimit, 0.8f);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_JOHNSTON_OGSTON_DEPLETION) ||
              !w->HasMenuItem(CM_JOHNSTON_OGSTON_DEPLETION));
  // A value its test refuses keeps the dialog open, hidden or not.
  xJOs = -1;
  program.dialogs.clear();
  // The refused OK leaves the dialog open, so the script needs a second answer, and the Cancel
  // closes it without touching xJOs.
  program.dialogs.answerParam({}, IDOK).answerParam({}, IDCANCEL);
  w->SendCommand(CM_FLO_TOOLS);
  EXPECT_EQ(program.dialogs.countContaining("Invalid Entry"), 1);
  EXPECT_EQ(xJOs, -1.0f);
}

// A ks of 0 (or anything up to 1e-8) is kept as log10 ks = -8 and shown as 0.00000 (ks 1e-8).
TEST_F(FluorescenceTools, AKsOfZeroIsKeptAsMinusEight) {
  // Works on the buffer without a dialog: fill it from the globals, overwrite one text as a user
  // would, then apply it.
  FloToolsTransferBuffer& b = Buffer();
  FillFloToolsTransfer(b);
  std::snprintf(b.sz412, sizeof b.sz412, "0");
  ApplyFloToolsTransfer(LoadedScans(), b);
  EXPECT_EQ(xJOLogKs, -8.0f);
  FillFloToolsTransfer(b);
  // Five decimals cannot show 1e-8, so the text reads as zero. Applying that text again gives -8
  // once more, so repeated OKs do not move the value.
  EXPECT_STREQ(b.sz412, "0.00000");
  std::snprintf(b.sz412, sizeof b.sz412, "0.002");
  ApplyFloToolsTransfer(LoadedScans(), b);
  EXPECT_FLOAT_EQ(xJOLogKs, std::log10(0.002f));
}

TEST_F(FluorescenceTools, TheDialogSetsEveryTermAndItsMarks) {
  bFluorescenceData = 1;
  program.dialogs.answerParam({{615, "1"},
                               {612, "1.02"},
                               {621, "1"},
                               {614, "3"},
                               {620, "1"},
                               {835, "0"},
                               {832, "1"},
                               {623, "1"},
                               {616, "0.05"},
                               {625, "1"},
                               {617, "0.01"}},
                              IDOK);
  w->SendCommand(CM_FLO_TOOLS);
  EXPECT_EQ(bRadialMagGradient, 1);
  EXPECT_FLOAT_EQ(xRadialMagFactor, 1.02f);
  EXPECT_EQ(bLinearDrift, 1);
  // The drift rate is typed in percent, so 3 is stored as 0.03.
  EXPECT_FLOAT_EQ(xLinearDriftRate, 0.03f);
  EXPECT_EQ(bFitLinearDrift, 1);
  EXPECT_EQ(bFitPhotophysicsRate, 0);  // its term is off
  // No entry of its own was typed for this flag; it follows from the linear drift being on.
  EXPECT_EQ(bTemporalSignalChange, 1);
  EXPECT_EQ(bExcitationShadow, 1);
  EXPECT_FLOAT_EQ(xShadowConeRadius, 0.05f);
  EXPECT_EQ(bRadialConvolution, 1);
  for (int id : {CM_SIGNAL_MAGNIFICATION_RADIAL_GRADIENT, CM_SIGNAL_MAGNIFICATION_DRIFT, CM_EXCITATION_SHADOW,
                 CM_SIGNAL_RADIAL_CONVOLUTION})
    EXPECT_TRUE(w->IsMenuItemChecked(id)) << id;
  EXPECT_FALSE(w->IsMenuItemChecked(CM_NONLINEAR_DETECTION));
}

TEST_F(FluorescenceTools, NonlinearDetectionSwitchedOnInTheDialogTakesItsValuesAtTheNextOk) {
  Load('F');
  // Switched on together with a new power: the old power stays, nothing is transformed.
  const float measured = ppScanSignal[1][50];
  // Control 626 switches the term and 618 holds the power.
  program.dialogs.answerParam({{626, "1"}, {618, "0.5"}}, IDOK);
  w->SendCommand(CM_FLO_TOOLS);
  EXPECT_EQ(bNonlinearDetection, 1);
  EXPECT_EQ(xNonlinearPower, 1.0f);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_NONLINEAR_DETECTION));
  EXPECT_EQ(NonlinDetection().pNonlinRawData, nullptr);
  // The second OK with the new power applies it.
  program.dialogs.answerParam({{618, "0.5"}, {640, "1"}}, IDOK);
  w->SendCommand(CM_FLO_TOOLS);
  EXPECT_EQ(xNonlinearPower, 0.5f);
  EXPECT_EQ(NonlinDetection().xAppliedNonlinPower, 0.5);
  // The baseline is 0 here, so the transform is the plain square root of the measured signal.
  EXPECT_NEAR(ppScanSignal[1][50], std::pow(measured, 0.5), 1e-5);
  // An unchanged OK applies nothing (the mark would be overwritten by a transform).
  ppScanSignal[1][50] = 123;
  program.dialogs.answerParam({}, IDOK);
  w->SendCommand(CM_FLO_TOOLS);
  EXPECT_EQ(ppScanSignal[1][50], 123.0f);
  ppScanSignal[1][50] = static_cast<float>(std::pow(measured, 0.5));
  // Switched off: the measured data again.
  program.dialogs.answerParam({{626, "0"}}, IDOK);
  w->SendCommand(CM_FLO_TOOLS);
  EXPECT_EQ(bNonlinearDetection, 0);
  // Switching the term off also drops the request to show transformed data, which would have
  // nothing to act on.
  EXPECT_EQ(bShowTransformed, 0);
  EXPECT_EQ(ppScanSignal[1][50], measured);
  EXPECT_FALSE(w->IsMenuItemChecked(CM_NONLINEAR_DETECTION));
}

TEST_F(FluorescenceTools, BadEntriesKeepTheDialogOpenAndANegativeBaselineIsAnEntry) {
  bFluorescenceData = 1;
  for (const auto& entry :
       std::vector<std::pair<int, std::string>>{{612, "abc"}, {616, "-0.1"}, {834, "fast"}}) {
    program.dialogs.clear();
    // Taken before the dialog, so that only the beep of this one entry is counted.
    const int beeps = program.dialogs.beeps();
    program.dialogs.answerParam({{entry.first, entry.second}}, IDOK).answerParam({}, IDCANCEL);
    w->SendCommand(CM_FLO_TOOLS);
    // The dialog itself is entry 0 and the error message entry 1, so at least two must exist
    // before the second is read.
    ASSERT_GE(program.dialogs.asked().size(), 2u) << entry.first;
    EXPECT_EQ(program.dialogs.asked()[1].caption, "Input Error");
    EXPECT_EQ(program.dialogs.asked()[1].text, "Invalid Entry");
    EXPECT_EQ(program.dialogs.beeps(), beeps + 1);
  }
  program.dialogs.clear();
  program.dialogs.answerParam({{627, "-0.5"}}, IDOK);
  w->SendCommand(CM_FLO_TOOLS);
  EXPECT_EQ(program.dialogs.countContaining("Invalid Entry"), 0);
  EXPECT_EQ(xNonlinearBaseline, -0.5f);
}

// ---- The FloTools item -----------------------------------------------------------------------------

TEST_F(FluorescenceTools, FluorescenceDataBringTheFloToolsItemAndOtherDataTakeItAway) {
  Load('F');
  platform::MenuTable model = w->MenuModel();
  std::size_t at = 0, before = 0;
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (model[i].id == CM_FLO_TOOLS) at = i;
    if (model[i].id == CM_BUFFER_SEDIMENTATION) before = i;
  }
  // The FloTools item has to stand directly above the buffer sedimentation item, not merely
  // somewhere in the menu.
  EXPECT_EQ(at + 1, before);
  EXPECT_TRUE(w->IsMenuItemEnabled(CM_FLO_TOOLS));
  // Loaded into the same running window, so the item has to be removed again and not just left out
  // at the start.
  Load('R');
  EXPECT_FALSE(w->HasMenuItem(CM_FLO_TOOLS));
}

}  // namespace
