// The prior commands in the started program, as a user gives them: "Use Prior Probabilities"
// with its dialog "Generate Prior Probability From Peaks" (what it shows, when it refuses to
// close, what OK leaves), the f/f0 questions of c(s,f/f0), and "Prior Knowledge of Discrete
// Species" on a c(s) of two sharp peaks and a broad hump: one Run with the species' prior, the
// report "DiscInts.dat" in the data folder opened in the editor, the prior drawn over the
// distribution until the next Run.  The prior's arithmetic is checked by the engine's tests; here
// what the user sees and gets.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialog_transfers.h"
#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/priors.h"
#include "platform/core/preference_files.h"
#include "platform/core/prompts.h"
#include "platform/core/text_editor.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/app/recording_entries.h"
#include "tests/distrib/prior_state.h"

namespace {

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

constexpr int kN = 150;

double Gauss(double s, double m, double sigma, double height) {
  return height * std::exp(-0.5 * (s - m) * (s - m) / (sigma * sigma));
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

using priortest::ClearPriorState;

class PriorCommands : public panetest::PaneWindowTest {
 protected:
  void SetUp() override {
    PaneWindowTest::SetUp();
    ClearPriorState();
    saved_.keep(bRegMaxEnt, bRegTikhonov, bRegShowBoth, bInfoWizardMessages, bGradientCheck);
    bInfoWizardMessages = 0;
    bGradientCheck = 0;
    bRegMaxEnt = 0, bRegTikhonov = 1, bRegShowBoth = 0;
    Load();
    std::snprintf(szDataDir, sizeof szDataDir, "%s/", program.folder.str().c_str());
    editor_ = platform::TextEditor();
    platform::SetTextEditor({"texteditor", {}});
    entries.action = [this](const std::string& name) {
      if (name != "RunContiSed") return;
      // What the grid set-up of a Run does with the prior; the distribution stays.
      ReadMaxEntPriorFile();
      runPriorOn.push_back(bUsePriorProbabilities != 0);
      runPrior.assign(pMCDPrior + 1, pMCDPrior + nMCDGridPoints + 1);
    };
  }
  void TearDown() override {
    platform::SetTextEditor(editor_);
    ClearPriorState();
    FreeContiModelArrays();
    bMCDinS = bCsff0 = 0;
    szDataDir[0] = '\0';
    PaneWindowTest::TearDown();
  }
  // c(s) over 0.1 .. 15 S: sharp peaks at 3 S (height 1) and 7 S (0.8, on the hump), the hump at
  // 8.8 S (sigma 1.5, 0.3), in its pane.
  void MakeCs(bool flat = false) {
    bContinuousModel = bMCDinS = 1;
    ASSERT_TRUE(AllocDistributionArrays(kN));
    for (int i = 1; i <= kN; ++i) {
      const double s = 0.1 * i;
      pMCDGrid[i] = static_cast<float>(s);
      pMCDGridAlt[i] = static_cast<float>(1000 * s);
      pMCDValues[i] =
          flat ? 1.0f
               : static_cast<float>(Gauss(s, 3, 0.12, 1) + Gauss(s, 7, 0.12, 0.8) + Gauss(s, 8.8, 1.5, 0.3));
      pMCDValues2[i] = pMCDValues[i];
    }
    ReadMaxEntPriorFile();
    MakeDistributionDisplay();
    ASSERT_NE(DistPlotCurves().pDistCurve, nullptr);
    w->Invalidate();
    w->RenderClient();
  }
  PriorParamsTransferBuffer& Buffer() { return w->Transfers().PriorParamsTransfer; }
  std::string DiscInts() const { return program.folder.str() + "/DiscInts.dat"; }
  // Light-red pixels of the prior's curve inside the distribution pane.
  int PriorPixels() {
    w->RenderClient();
    const QImage image = w->BackingImage().copy();
    int n = 0;
    for (int y = 600; y < 1000; ++y)
      for (int x = 0; x < 1400; ++x) {
        const QColor c = image.pixelColor(x, y);
        n += c.red() > 230 && c.green() > 80 && c.green() < 120 && c.blue() > 80 && c.blue() < 120;
      }
    return n;
  }

  runtest::RecordingEntries entries;  // made before the program starts, which binds Run from them
  std::vector<bool> runPriorOn;
  std::vector<double> runPrior;
  testkit::GlobalsRestorer saved_;
  platform::TextEditorSetting editor_;
};

// ---- Prior Knowledge of Discrete Species --------------------------------------------------------

TEST_F(PriorCommands, DiscreteSpeciesRunOnceWithTheirPriorAndAreReported) {
  MakeCs();
  ASSERT_TRUE(w->SendCommand(CM_PRIOR_KNOWLEDGE_DISCRETE_SPECIES));
  ASSERT_EQ(entries.names(), std::vector<std::string>{"RunContiSed"});
  ASSERT_EQ(runPriorOn, std::vector<bool>{true}) << "the Run had the prior";
  // The prior of the Run: 0.001, and each species a tent of its area in place of it (even grid
  // 0.1 S).
  double above = 0;
  for (double p : runPrior)
    if (p != 0.001) above += 0.1 * p;
  EXPECT_NEAR(above, aPriorPeakAmplitude[1] + aPriorPeakAmplitude[2], 1e-4);
  EXPECT_NEAR(aPriorPeakAmplitude[1], 0.12 * std::sqrt(2 * M_PI), 0.003) << "the peak at 3 S";
  EXPECT_EQ(aPriorPeakWidth[1], 0);
  EXPECT_EQ(aPriorPeakWidth[2], 0);
  EXPECT_EQ(aPriorPeakWidth[3], -1);
  // Afterwards: the prior off, the one-shot set for the next Run, maximum entropy chosen.
  EXPECT_EQ(bUsePriorProbabilities, 0);
  EXPECT_EQ(bDiscretePriorOneShot, 1);
  EXPECT_EQ(bPriorFromDiscreteSpecies, 1);
  EXPECT_EQ(bRegMaxEnt, 1);
  EXPECT_EQ(bRegTikhonov, 0);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_USE_PRIOR_PROBABILITIES));
  EXPECT_TRUE(w->IsMenuItemChecked(CM_REGULARIZATION_MAX_ENT));
  EXPECT_FALSE(w->IsMenuItemChecked(CM_REGULARIZATION_2ND_DERIVATIVE));
  EXPECT_TRUE(program.dialogs.messageTexts().empty());

  // The report: a line per species, the shares adding up to 100 %, opened in the editor.
  const std::string report = ReadAll(DiscInts());
  double sum = 0;
  int lines = 0;
  for (std::size_t at = report.find("peak #"); at != std::string::npos; at = report.find("peak #", at + 1)) {
    ++lines;
    sum += std::strtod(report.c_str() + report.find('(', at) + 1, nullptr);
  }
  EXPECT_EQ(lines, 2) << report;
  EXPECT_EQ(report.find("peak #1: from "), 0u) << report;
  EXPECT_NE(report.find("S, sw = 3.0"), std::string::npos) << "the first species' sw: " << report;
  const std::size_t other = report.find("\n\nOTHER MATERIAL:  ");
  ASSERT_NE(other, std::string::npos) << report;
  sum += std::strtod(report.c_str() + other + 19, nullptr);
  EXPECT_NEAR(sum, 100, 0.03);
  ASSERT_EQ(program.launcher.launches.size(), 1u);
  EXPECT_EQ(program.launcher.launches[0].program, "texteditor");
  EXPECT_EQ(program.launcher.launches[0].args.back(), DiscInts());

  // The prior stays on the plot until the next Run, which ends the species' prior.
  testkit::SaveImage(w->BackingImage().copy(), "discrete-species-prior-1400x1000.png");
  EXPECT_GT(PriorPixels(), 200);
  ASSERT_TRUE(w->SendCommand(CM_RUN));
  EXPECT_EQ(bPriorFromDiscreteSpecies, 0);
  EXPECT_EQ(bDiscretePriorOneShot, 0);
  EXPECT_EQ(runPriorOn.back(), false);
  EXPECT_EQ(PriorPixels(), 0);
}

TEST_F(PriorCommands, DiscreteSpeciesWithoutAMaximumOrWithoutAFileForTheReport) {
  MakeCs(true);  // flat: no maximum
  ASSERT_TRUE(w->SendCommand(CM_PRIOR_KNOWLEDGE_DISCRETE_SPECIES));
  EXPECT_TRUE(entries.calls.empty());
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(bUsePriorProbabilities, 0);
  EXPECT_EQ(nPriorCurvePoints, 0);

  FreeContiModelArrays();
  MakeCs();
  std::snprintf(szDataDir, sizeof szDataDir, "%s/no such folder/", program.folder.str().c_str());
  ASSERT_TRUE(w->SendCommand(CM_PRIOR_KNOWLEDGE_DISCRETE_SPECIES));
  EXPECT_EQ(entries.names(), std::vector<std::string>{"RunContiSed"});
  EXPECT_EQ(program.dialogs.countContaining("Could Not Open DiscInts.dat File"), 1);
  EXPECT_TRUE(program.launcher.launches.empty()) << "nothing shown";
}

// ---- Use Prior Probabilities: the f/f0 prior ---------------------------------------------------

TEST_F(PriorCommands, TheFf0GaussiansAreAskedUntilACancelOrAZero) {
  bContinuousModel = bCsff0 = 1;
  aFf0PriorLocation[3] = 2, aFf0PriorHalfWidth[3] = 1, aFf0PriorEnhancement[3] = 1;  // later: cleared
  program.dialogs.answerParam({}, IDCANCEL)
      .answerMessage(IDYES)  // use prior probability?
      .answerMessage(IDYES)  // assemble prior p(f/f0) from Gaussians?
      .answerPrompt("1.4")   // at (f/f0)-value
      .answerPrompt("0.2")   // width
      .answerPrompt("50")    // enhancement
      .answerPrompt("0");    // entry 2: a zero ends the list
  ASSERT_TRUE(w->SendCommand(CM_USE_PRIOR_PROBABILITIES));
  ASSERT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_DOUBLE_EQ(aFf0PriorLocation[1], 1.4f);
  EXPECT_DOUBLE_EQ(aFf0PriorHalfWidth[1], 0.5 * 0.2f);
  EXPECT_DOUBLE_EQ(aFf0PriorEnhancement[1], 0.001 * 50);
  for (int k = 2; k <= 10; ++k) EXPECT_FALSE(Ff0PriorUsable(k) || aFf0PriorLocation[k] != 0) << k;
  EXPECT_EQ(bUseFf0Prior, 1);
  EXPECT_EQ(bUsePriorProbabilities, 1);
  EXPECT_TRUE(w->IsMenuItemChecked(CM_USE_PRIOR_PROBABILITIES));
  std::vector<std::string> questions;
  for (const testkit::Asked& a : program.dialogs.asked())
    if (a.kind != testkit::Asked::Kind::Param) {
      EXPECT_EQ(a.caption, "REGULARIZATION");
      questions.push_back(a.kind == testkit::Asked::Kind::Prompt ? a.prompt.prompt : a.text);
    }
  EXPECT_EQ(questions, (std::vector<std::string>{
                           "use prior probability?", "assemble prior p(f/f0) from Gaussians?",
                           "at (f/f0)-value", "width ", "enhancement (default 10-100) ", "at (f/f0)-value"}));

  // Next time the entered values are offered; a cancel at the first entry ends the f/f0 prior, and
  // "No" the prior.
  program.dialogs.clearAsked();
  program.dialogs.answerParam({}, IDCANCEL)
      .answerMessage(IDNO)
      .answerMessage(IDYES)
      .answerPrompt("1.4")
      .answerPrompt("0.2")
      .answerPrompt(std::nullopt);  // cancelled at the enhancement
  ASSERT_TRUE(w->SendCommand(CM_USE_PRIOR_PROBABILITIES));
  std::vector<std::string> offered;
  for (const testkit::Asked& a : program.dialogs.asked())
    if (a.kind == testkit::Asked::Kind::Prompt) offered.push_back(a.prompt.initial);
  EXPECT_EQ(offered, (std::vector<std::string>{FormatPromptDefault(1.4f), FormatPromptDefault(0.2f),
                                               FormatPromptDefault(50)}));
  EXPECT_FALSE(Ff0PriorUsable(1));
  EXPECT_EQ(bUseFf0Prior, 0);
  EXPECT_EQ(bUsePriorProbabilities, 0);
  EXPECT_FALSE(w->IsMenuItemChecked(CM_USE_PRIOR_PROBABILITIES));
}

// ---- The dialog ------------------------------------------------------------------------------

TEST_F(PriorCommands, TheDialogShowsTheFileAndTheRowsUpToTheFirstFreeEntry) {
  aPriorPeakLocation[1] = 4.25, aPriorPeakWidth[1] = 0, aPriorPeakAmplitude[1] = 1.5;
  aPriorPeakLocation[2] = 6.5, aPriorPeakWidth[2] = 0.3, aPriorPeakAmplitude[2] = 2;
  aPriorPeakLocation[3] = 8, aPriorPeakWidth[3] = 0.3, aPriorPeakAmplitude[3] = 0;  // shown free
  aPriorPeakLocation[4] = 9, aPriorPeakWidth[4] = 0.3, aPriorPeakAmplitude[4] = 1;  // after it: off
  struct Case {
    const char* name;
    std::string remembered;  // empty: no file ever chosen
    std::string shown;
  };
  const std::string long998(998, 'a'), long999(999, 'a');
  const Case cases[] = {{"no file", "", "no filename selected"},
                        {"998 characters", long998, long998},
                        {"999 characters", long999, "filename too long"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.remembered.empty()) ChoosePriorFile(c.remembered);
    PutPriorFileAside();
    program.dialogs.answerParam({}, IDCANCEL);
    ASSERT_TRUE(w->SendCommand(CM_USE_PRIOR_PROBABILITIES));
    const PriorParamsTransferBuffer& b = Buffer();
    EXPECT_EQ(std::string(b.szFileName), c.shown);
    EXPECT_EQ(b.stUsePrior, 0u);
    EXPECT_EQ(b.stFromFile + b.stFromPeaks + b.stPeaksFromDistribution, 0u) << "the prior is off";
    const char* locations[] = {"4.250 ", "6.500 ", "0.000 ", "0.000 "};
    const char* widths[] = {"0.000 ", "0.300 ", "0.000 ", "0.000 "};
    const char* amplitudes[] = {"1.500 ", "2.000 ", "0.000 ", "0.000 "};
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(b.stRowInUse[r], r < 2 ? 1u : 0u) << r;
      EXPECT_STREQ(b.szLocation[r], locations[r]);
      EXPECT_STREQ(b.szWidth[r], widths[r]);
      EXPECT_STREQ(b.szAmplitude[r], amplitudes[r]);
    }
  }
  EXPECT_EQ(aPriorPeakWidth[3], -1) << "made free, also after Cancel";
}

TEST_F(PriorCommands, TheDialogStaysOpenSilentlyUntilEveryRowIsANumberAndOKWritesTheRows) {
  aPriorPeakLocation[3] = 8, aPriorPeakWidth[3] = 0.3, aPriorPeakAmplitude[3] = 1;
  program.dialogs.answerParam({{778, "1"}, {788, "4.3"}, {798, "wide"}, {808, "1"}, {820, "1"}}, IDOK)
      .answerParam({{798, "0"}, {808, "-1"}}, IDOK)
      .answerParam({{809, "0.5"}, {799, "0.4"}, {789, "6.5"}, {779, "1"}, {808, "2"}}, IDOK);
  ASSERT_TRUE(w->SendCommand(CM_USE_PRIOR_PROBABILITIES));
  EXPECT_TRUE(program.dialogs.allAnswersUsed()) << "two refusals, then closed";
  EXPECT_TRUE(program.dialogs.messageTexts().empty());
  EXPECT_EQ(program.dialogs.beeps(), 0);
  EXPECT_EQ(aPriorPeakLocation[1], 4.3);
  EXPECT_EQ(aPriorPeakWidth[1], 0);
  EXPECT_EQ(aPriorPeakAmplitude[1], 2);
  EXPECT_EQ(aPriorPeakLocation[2], 6.5);
  EXPECT_EQ(aPriorPeakWidth[2], 0.4);
  EXPECT_EQ(aPriorPeakAmplitude[2], 0.5);
  EXPECT_EQ(aPriorPeakWidth[3], -1) << "row 3 was off: cleared";
  EXPECT_EQ(aPriorPeakLocation[3], 0);
  EXPECT_EQ(bUsePriorProbabilities, 1) << "a source box counts as Use Prior";
  EXPECT_TRUE(w->IsMenuItemChecked(CM_USE_PRIOR_PROBABILITIES));
  EXPECT_EQ(bPriorDefined, 1);
}

TEST_F(PriorCommands, TheSourcesOfTheDialog) {
  MakeCs();
  const std::string priorFile = program.file("prior.dat");
  testkit::WriteFile(priorFile, "0 1\n6 1\n7 1\n8 1\n9 1\n20 1\n");
  const std::string table = program.file("boundary.dat");
  testkit::WriteFile(table, "6.5 0.2\n6.0 0.4\n5.5 0.6\n5.0 0.4\n4.5 0.2\n3.0 1.0\n5.5 2.0\n");
  const std::string outside = program.file("outside.dat");
  testkit::WriteFile(outside, "15.5 0.2\n14.5 0.4\n3.0 1.0\n15.0 2.0\n");
  enum Answer { None, Cancel, Prior, Table, Outside };
  struct Case {
    const char* name;
    bool onBefore;
    std::map<int, std::string> values;
    Answer file;  // the file dialog's answer (None: no file dialog)
    bool onAfter;
    const char* message;  // nullptr: none
    std::string inUse;
  };
  const Case cases[] = {
      {"Gauss/Delta-Peaks with row 1 off",
       true,
       {{820, "1"}, {778, "0"}, {779, "1"}},
       None,
       false,
       nullptr,
       ""},
      {"Load New Prior File alone while off", false, {{821, "1"}}, None, false, nullptr, ""},
      {"From File, no file ever chosen",
       true,
       {{819, "1"}, {820, "0"}},
       None,
       false,
       "Could Not Open MaxEnt Prior File",
       ""},
      {"Load New Prior File cancelled",
       true,
       {{821, "1"}, {820, "0"}},
       Cancel,
       false,
       "Could Not Open MaxEnt Prior File",
       ""},
      {"Load New Prior File", true, {{821, "1"}, {820, "0"}}, Prior, true, nullptr, priorFile},
      {"Use Prior off puts the file aside", true, {{818, "0"}}, None, false, nullptr, ""},
      {"From File takes the remembered file again",
       true,
       {{819, "1"}, {820, "0"}},
       None,
       true,
       nullptr,
       priorFile},
      {"a boundary table beyond the grid",
       true,
       {{821, "1"}, {822, "1"}, {820, "0"}},
       Outside,
       false,
       nullptr,
       ""},
      {"a boundary table", true, {{821, "1"}, {822, "1"}, {820, "0"}}, Table, true, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program.dialogs.clear();
    program.dialogs.answerParam(c.values, IDOK);
    if (c.file == Cancel) program.dialogs.answerFileCancel();
    if (c.file == Prior) program.dialogs.answerFiles(program.folder.str(), {"prior.dat"});
    if (c.file == Table) program.dialogs.answerFiles(program.folder.str(), {"boundary.dat"});
    if (c.file == Outside) program.dialogs.answerFiles(program.folder.str(), {"outside.dat"});
    bUsePriorProbabilities = c.onBefore;
    ASSERT_TRUE(w->SendCommand(CM_USE_PRIOR_PROBABILITIES));
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
    EXPECT_EQ(bUsePriorProbabilities, c.onAfter);
    EXPECT_EQ(program.dialogs.countContaining("Could Not Open MaxEnt Prior File"), c.message ? 1 : 0);
    EXPECT_EQ(std::filesystem::path(szPriorFileName).lexically_normal(),
              std::filesystem::path(c.inUse).lexically_normal());
    int fileDialogs = 0;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::File) {
        ++fileDialogs;
        EXPECT_EQ(a.caption, "Select Prior Probability Data File");
      }
    EXPECT_EQ(fileDialogs, c.file == None ? 0 : 1);
  }
  // The boundary table is the prior at once: the species at 3 S (2h on its grid point, h = 2 A1 /
  // (4 x 0.1 S)) and the curve between 4.5 and 6.5 S.
  EXPECT_EQ(bBoundaryPriorImported, 1);
  EXPECT_NEAR(pMCDPrior[30], 2 * 2 * 1.0 / 0.4, 1e-4);
  EXPECT_NEAR(pMCDPrior[55], 0.6, 1e-6);
  EXPECT_NEAR(pMCDPrior[100], 0, 1e-12);
}

TEST_F(PriorCommands, PeaksFromTheDistributionFillTheRowsWithoutARun) {
  MakeCs();
  program.dialogs.answerParam({{823, "1"}}, IDOK);
  ASSERT_TRUE(w->SendCommand(CM_USE_PRIOR_PROBABILITIES));
  EXPECT_TRUE(entries.calls.empty());
  EXPECT_EQ(nPriorDialogPeaks, 2);
  EXPECT_NEAR(aPriorPeakLocation[1], 3.0, 1e-3);
  EXPECT_EQ(aPriorPeakWidth[1], 0);
  EXPECT_EQ(bUsePriorProbabilities, 1) << "from the peak table now";
  EXPECT_EQ(bPriorFromDiscreteSpecies, 0);
  program.dialogs.answerParam({}, IDCANCEL);
  ASSERT_TRUE(w->SendCommand(CM_USE_PRIOR_PROBABILITIES));
  EXPECT_EQ(Buffer().stFromPeaks, 1u);
  EXPECT_EQ(Buffer().stRowInUse[1], 1u);
  EXPECT_EQ(Buffer().stRowInUse[2], 0u);
}

}  // namespace
