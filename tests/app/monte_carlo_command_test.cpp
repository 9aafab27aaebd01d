// The Monte-Carlo statistics of a c(s) distribution in the started program, as a user gives them:
// scans of two species (4.3 S and 6.5 S, 20 scans, sigma 0.004 OD) loaded with Load New Files,
// "Continuous c(s) Distribution" (275) and a Run, then "Monte-Carlo for Distributions" (296) and
// "Monte-Carlo for integrated weight-average s values" (546) with their questions answered from
// the scripted queue.  The band on the distribution pane is rendered at 1400 x 1000 and saved
// under the build folder for a person to look at.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "distrib/globals.h"
#include "distrib/monte_carlo.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/solver_arrays.h"
#include "numerics/random.h"
#include "platform/core/preference_files.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"

namespace {

// Both Monte-Carlo commands put this caption on their first question, and the result boxes of the
// weight-average command carry it too.
constexpr const char* kCaption = "Monte Carlo for Distributions";

// The first range of the weight-average test must give back this species' s value and its amount:
// 4.3 S within 1 % and 0.5 within 3 %. The frictional ratio 1.35 is the one StartWithRun sets for
// the fit, and the count of 20 is the number of scans it expects after loading.
synthetic::Settings Species43And65() {
  synthetic::Settings st = synthetic::TwoSpeciesRunSettings(false, true);
  st.species = {{4.3, synthetic::DiffusionOfFrictionalRatio(4.3, 1.35), 0.5},
                {6.5, synthetic::DiffusionOfFrictionalRatio(6.5, 1.35), 0.25}};
  st.times = synthetic::EvenTimes(540, 360, 20);
  return st;
}

// The pixels of a colour (within a small tolerance) in a rectangle of the image.
int CountColour(const QImage& image, QRect area, QColor colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Each channel may be off by at most 39, which lets in blended edge pixels: for pure red
      // that means red from 216 up and green and blue below 40. The rectangle is not clipped, so
      // it has to lie inside the image.
      if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
          std::abs(c.blue() - colour.blue()) < 40)
        ++n;
    }
  return n;
}

// How often a prompt asked this.
int PromptsAsking(const testkit::ScriptedDialogHost& host, const std::string& prompt) {
  int n = 0;
  for (const auto& a : host.asked())
    if (a.kind == testkit::Asked::Kind::Prompt && a.prompt.prompt == prompt) ++n;
  return n;
}

// "average sw = %f..." of the result box, or -1.
double AverageSw(const std::string& text) {
  double sw = -1;
  return std::sscanf(text.c_str(), "average sw = %lf", &sw) == 1 ? sw : -1;
}

// The scan files are written once for the suite, while each test starts its own program, loads
// them and runs the fit. StartWithRun keeps a copy of the fitted distribution in run, and
// ExpectTheRunsDistribution compares against it once a Monte-Carlo calculation is over.
class MonteCarloCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data = std::make_unique<testkit::TempFolder>();
    for (const std::string& p :
         synthetic::WriteScanFiles(synthetic::MakeScans(Species43And65()), data->path().string()))
      names.push_back(std::filesystem::path(p).filename().string());
  }
  static void TearDownTestSuite() {
    data.reset();
    // Both statics are emptied because a repeated suite run appends to names again; leftovers
    // would load files of a folder that has been given up.
    names.clear();
  }

  // The program with the scans loaded, c(s) chosen over 0.5-12 S in 60 points at P 0.68, and Run.
  TXLAWindow& StartWithRun() {
    TXLAWindow& w = program.Start();
    w.SetClientSize(1400, 1000);
    // Answers are queued before the command is sent, since the command asks its questions while
    // SendCommand is still running.
    program.dialogs.answerFiles(data->path().string(), names).answerPrompt("1");
    w.SendCommand(CM_LOAD_NEW_FILES);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(nScans, 20);
    bInfoWizardMessages = 0;
    w.SendCommand(CM_CONTINUOUS_CS);
    // The fit limits lie inside the cell: 6.05 < 6.08 < 7.20 < 7.25. Each limit is applied right
    // after it is set.
    Meniscus = 6.05f;
    Bottom = 7.25f;
    FitLeftLim = 6.08f;
    ApplyLeftFitLimit();
    FitRightLim = 7.20f;
    ApplyRightFitLimit();
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
    // Maximum entropy alone is the plain case; the last test turns bRegShowBoth on to see how the
    // command answers when both regularizations are shown.
    bRegShowBoth = 0;
    bRegMaxEnt = 1;
    bMultiThreading = 1;
    nThreads = 2;
    // The vector repeats meniscus and bottom in slots 13 and 14. Slots 1, 5 and 9 hold the s range
    // 0.5 to 12 and its 60 points, slot 2 the P value 0.68.
    pFitParams[13] = Meniscus;
    pFitParams[14] = Bottom;
    pFitParams[15] = 0;
    pFitParams[1] = 0.5f;
    pFitParams[5] = 12;
    pFitParams[9] = 60;
    pFitParams[2] = 0.68f;
    // The solvent and vbar of the synthetic scans, whatever an earlier test left.
    pFitParams[3] = 0.73f;
    pFitParams[7] = 1.0f;
    pFitParams[12] = 0.01002f;
    pFitParams[11] = 1.35f;
    // The slots filled above reach the model's parameters through this call, so it has to come
    // after the last of them and before the Run.
    CopyFitVectorToParams();
    w.SendCommand(CM_RUN);
    EXPECT_EQ(bFitAvailable, 1);
    // The program's arrays count from 1. Copying the unused element 0 as well keeps run[i] and
    // pMCDValues[i] at the same index, hence the size of nMCDGridPoints + 1.
    run.assign(pMCDValues, pMCDValues + nMCDGridPoints + 1);
    // Forgetting the dialogs of loading and Run makes asked()[0] the first question of the command
    // under test.
    program.dialogs.clear();
    return w;
  }

  // These are globals that outlive the program object, so they are freed and zeroed by hand;
  // otherwise the next test would start with this one's scans, limits and model choice.
  void TearDown() override {
    FreeScanSet();
    FreeFileList();
    program.Stop();
    FreeLammArrays();
    Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
    bContinuousModel = bMCDinS = 0;
    bInContiSimplex = 0;
  }

  // The distribution in the pane equals the Run's to 1e-6 of its largest value.
  void ExpectTheRunsDistribution() {
    // A different grid size ends the check here, before the loops could read past the end of run.
    // It leaves this helper only; the calling test goes on.
    ASSERT_EQ(static_cast<int>(run.size()), nMCDGridPoints + 1);
    double scale = 0;
    for (int i = 1; i <= nMCDGridPoints; ++i) scale = std::max(scale, static_cast<double>(run[i]));
    for (int i = 1; i <= nMCDGridPoints; ++i) EXPECT_NEAR(pMCDValues[i], run[i], 1e-6 * scale) << i;
    // The replicates' rows must be gone as well, not just the displayed values put back.
    EXPECT_EQ(ppMCDistRows, nullptr);
    ASSERT_NE(pDistributionPlot, nullptr);
    EXPECT_EQ(pDistributionPlot->nCurves, 1) << "the band's curves are gone";
  }

  std::string Out(const char* name) const { return (out.path() / name).string(); }

  static inline std::unique_ptr<testkit::TempFolder> data;
  static inline std::vector<std::string> names;
  // Members are destroyed in reverse order, so the program goes first and the saved globals are
  // put back after it, when it can no longer change them.
  runtest::ModelSnapshot model;
  runtest::Restore saved{&bInfoWizardMessages, &blocalFitTimeIndepNoise,
                         &blocalFitRINoise,    &blocalAutoVaryBaseline,
                         &bRegShowBoth,        &bRegMaxEnt,
                         &bMultiThreading};
  testkit::TestProgram program;
  testkit::TempFolder out;
  std::vector<float> run;
};

TEST_F(MonteCarloCommands, DistributionsAsksItsQuestionsWritesTheBandAndEndsWithTheRunsDistribution) {
  TXLAWindow& w = StartWithRun();
  auto& d = program.dialogs;
  // One answer per question, in the order asked. The level prompt comes back after each display:
  // 0.95 asks for a second band, and the cancelled prompt (nullopt) ends the loop.
  d.answerMessage(platform::IDYES)
      .answerPrompt("30")
      .answerPrompt("0.68")
      .answerFiles(out.path().string(), {"blank"})
      .answerMessage(platform::IDNO)
      .answerPrompt("0.95")
      .answerPrompt(std::nullopt);
  w.SendCommand(CM_MONTE_CARLO_DISTRIBUTIONS);
  EXPECT_TRUE(d.allAnswersUsed());
  const auto& asked = d.asked();
  ASSERT_EQ(asked.size(), 7u);
  EXPECT_EQ(asked[0].caption, kCaption);
  EXPECT_EQ(asked[0].text,
            "This Monte-Carlo routine will show the statistics only arising from the distribution and "
            "regularization.\n - continue?");
  EXPECT_EQ(asked[1].prompt.prompt, "number of simulations");
  EXPECT_EQ(asked[1].caption, kCaption);
  EXPECT_EQ(asked[1].prompt.initial, "100.000000");
  EXPECT_EQ(asked[2].prompt.prompt, "confidence level for display");
  EXPECT_EQ(asked[2].prompt.initial, "0.680000");
  EXPECT_EQ(asked[3].kind, testkit::Asked::Kind::File);
  EXPECT_EQ(asked[3].caption, "select directory (dummy file) for Monte Carlo for Distributions");
  EXPECT_EQ(asked[3].file.initialName, "blank");
  EXPECT_TRUE(asked[3].file.filters.empty());
  EXPECT_EQ(asked[4].caption, "SET PREFERENCE");
  EXPECT_EQ(asked[4].text, "write distribution to file at each iteration?");
  EXPECT_EQ(asked[5].prompt.prompt, "change confidence level");
  // The prompt offers the level now on display: 0.68 from the start, then 0.95 after the change.
  EXPECT_EQ(asked[5].prompt.initial, "0.680000");
  EXPECT_EQ(asked[6].prompt.prompt, "change confidence level");
  EXPECT_EQ(asked[6].prompt.initial, "0.950000");
  // The limit files are named by their quantile in thousandths, padded to three places. Level 0.68
  // gives (1 + 0.68) / 2 = 0.840 and (1 - 0.68) / 2 = 0.160; level 0.95 gives 0.975 and 0.025, the
  // latter written with a blank as "lim 25".
  for (const char* name : {"lim840.dat", "lim160.dat", "mean.dat", "lim975.dat", "lim 25.dat"})
    EXPECT_TRUE(std::filesystem::exists(Out(name))) << name;
  // A numbered file per iteration would appear had the question about writing them been answered
  // with yes.
  EXPECT_FALSE(std::filesystem::exists(Out("1.dat")));
  ExpectTheRunsDistribution();
  EXPECT_FALSE(w.bRunActive);
}

TEST_F(MonteCarloCommands, TheBandIsShownInRedAndBlueAroundTheMean) {
  TXLAWindow& w = StartWithRun();
  // A fixed seed makes the simulated noise, and so the band, repeatable.
  SeedGasdev(49);
  // Called directly because the menu command puts the Run's distribution back before it returns.
  // Here the band stays on the pane until EndMonteCarlo.
  ASSERT_EQ(MonteCarloDistributions(30, 0.68f, Out("blank"), false), kMCDone);
  ASSERT_NE(pDistributionPlot, nullptr);
  const CWINPlot& plot = *pDistributionPlot;
  ASSERT_EQ(plot.nCurves, 3);
  // A COLORREF holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
  EXPECT_EQ(plot.GetCurveColor(1), static_cast<COLORREF>(0x0000FF));  // upper limit red
  EXPECT_EQ(plot.GetCurveColor(2), static_cast<COLORREF>(0xFF0000));  // lower limit blue
  w.RequestRepaint();
  const QImage image = w.RenderClient();
  testkit::SaveImage(image, "monte_carlo_band.png");
  ASSERT_EQ(image.size(), QSize(1400, 1000));
  // The plot's edges are in its own logical units and are turned into pixels of the 1400 x 1000
  // client area. QRect wants width and height, hence the differences.
  const QRect pane(ClientPixelX(plot.nLeft, 1400), ClientPixelY(plot.nTop, 1000),
                   ClientPixelX(plot.nRight, 1400) - ClientPixelX(plot.nLeft, 1400),
                   ClientPixelY(plot.nBottom, 1000) - ClientPixelY(plot.nTop, 1000));
  EXPECT_GT(CountColour(image, pane, QColor(255, 0, 0)), 50) << "the upper limit";
  EXPECT_GT(CountColour(image, pane, QColor(0, 0, 255)), 50) << "the lower limit";
  // Upper above mean above lower at the peak of the 4.3 S species, in the pane's pixels.
  int top = 1;
  // The bound 5.4 lies midway between 4.3 and 6.5, so the larger peak cannot be taken from the
  // other species.
  for (int i = 1; i <= nMCDGridPoints; ++i)
    if (pMCDGrid[i] < 5.4f && pMCDValues[i] > pMCDValues[top]) top = i;
  // Pixel rows grow downwards, so the higher value has the smaller MapY.
  EXPECT_LT(plot.MapY(pMCUpper[top]), plot.MapY(pMCDValues[top]));
  EXPECT_LT(plot.MapY(pMCDValues[top]), plot.MapY(pMCLower[top]));
  EndMonteCarlo();
  ExpectTheRunsDistribution();
}

TEST_F(MonteCarloCommands, SwStatisticsOfRangesUntilNoOtherLimitsAreWanted) {
  TXLAWindow& w = StartWithRun();
  auto& d = program.dialogs;
  // The ranges 3 to 5.4 and 5.4 to 9 each enclose one species, so each average should be that
  // species' own s value.
  d.answerMessage(platform::IDYES)
      .answerPrompt("40")
      .answerPrompt("0.68")
      .answerPrompt("3")
      .answerPrompt("5.4")
      .answerFiles(out.path().string(), {"blank"})
      .answerMessage(platform::IDNO)
      .answerMessage(platform::IDYES)  // other integration limits?
      .answerPrompt("5.4")
      .answerPrompt("9")
      .answerMessage(platform::IDNO);
  w.SendCommand(CM_MONTE_CARLO_SW);
  EXPECT_TRUE(d.allAnswersUsed());
  const auto& asked = d.asked();
  // Eleven queued answers and two result boxes, which need no answer, make 13.
  ASSERT_GE(asked.size(), 13u);
  EXPECT_EQ(asked[0].caption, kCaption);
  EXPECT_NE(asked[0].text.find("It will not optimize at each step non-linear parameters"), std::string::npos);
  EXPECT_EQ(asked[0].text.substr(asked[0].text.size() - 12), " - continue?");
  EXPECT_EQ(asked[1].prompt.prompt, "number of simulations");
  EXPECT_EQ(asked[2].prompt.initial, "0.680000");
  EXPECT_EQ(asked[3].prompt.prompt, "left integration limit (smin)");
  EXPECT_EQ(asked[3].prompt.initial, "1.000000");
  EXPECT_EQ(asked[4].prompt.prompt, "right integration limit (smax)");
  EXPECT_EQ(asked[4].prompt.initial, "10.000000");
  EXPECT_EQ(asked[5].file.defaultExt, "*");
  std::vector<std::string> results;
  for (const auto& a : asked)
    if (a.text.rfind("average sw = ", 0) == 0) {
      EXPECT_EQ(a.caption, kCaption);
      results.push_back(a.text);
    }
  ASSERT_EQ(results.size(), 2u);
  EXPECT_NEAR(AverageSw(results[0]), 4.3, 0.01 * 4.3);
  EXPECT_NEAR(AverageSw(results[1]), 6.5, 0.01 * 6.5);
  double mean = 0, low = 0, high = 0, err = 0, sd = 0, c = 0, cLow = 0, cHigh = 0;
  // A count of 8 also proves the wording between the numbers, since sscanf stops at the first
  // character that differs.
  ASSERT_EQ(
      std::sscanf(
          results[0].c_str(),
          "average sw = %lf\n 0.68%% confidence interval from %lf to %lf\navg error = %lf\n(simple stddev "
          "of all values = %lf, assuming Gaussian distributed error)\naverage c = %lf, confidence "
          "interval from %lf to %lf",
          &mean, &low, &high, &err, &sd, &c, &cLow, &cHigh),
      8)
      << results[0];
  EXPECT_LE(low, mean);
  EXPECT_GE(high, mean);
  // The error is half the width of the interval. The numbers are printed with six decimals, so
  // rounding can part the two sides by about 1e-6.
  EXPECT_NEAR(err, (high - low) / 2, 2e-6);
  EXPECT_NEAR(c, 0.5, 0.03 * 0.5);
  EXPECT_EQ(asked.back().text, "other integration limits?");
  // The second range's prompts start from the first range's limits.
  std::vector<std::string> smins;
  for (const auto& a : asked)
    if (a.prompt.prompt == "left integration limit (smin)") smins.push_back(a.prompt.initial);
  ASSERT_EQ(smins.size(), 2u);
  EXPECT_EQ(smins[1], "3.000000");
  ExpectTheRunsDistribution();
}

TEST_F(MonteCarloCommands, BothRegularizationsALevelOfOneAndTooFewReplicates) {
  TXLAWindow& w = StartWithRun();
  bRegShowBoth = 1;
  auto& d = program.dialogs;
  // One simulation is too few for statistics: the calculation gets no limit files and no prompt
  // for another level. The refused 1.5 costs one extra answer.
  d.answerMessage(platform::IDYES)
      .answerPrompt("1")
      .answerPrompt("1.5")  // refused: asked again
      .answerPrompt("0.68")
      .answerFiles(out.path().string(), {"blank"})
      .answerMessage(platform::IDNO);
  w.SendCommand(CM_MONTE_CARLO_DISTRIBUTIONS);
  EXPECT_TRUE(d.allAnswersUsed());
  EXPECT_EQ(d.countContaining("the confidence level must be below 1"), 1);
  EXPECT_EQ(d.asked().back().text, "only calculating for maximum entropy regularization");
  EXPECT_EQ(PromptsAsking(d, "change confidence level"), 0);
  EXPECT_FALSE(std::filesystem::exists(Out("lim840.dat")));

  // Intensity data: the refusal, and nothing made.
  bRegShowBoth = 0;
  bIntensityData = 1;
  // Clearing keeps the first part's prompts and messages out of the counts below.
  d.clear();
  d.answerMessage(platform::IDYES)
      .answerPrompt("10")
      .answerPrompt("0.68")
      .answerFiles(out.path().string(), {"blank"})
      .answerMessage(platform::IDNO);
  w.SendCommand(CM_MONTE_CARLO_DISTRIBUTIONS);
  // The flag is not among the globals the fixture saves, so it is reset here before it can reach
  // another test.
  bIntensityData = 0;
  EXPECT_EQ(d.countContaining("not available for intensity data"), 1);
  EXPECT_EQ(ppMCDistRows, nullptr);
  EXPECT_EQ(PromptsAsking(d, "change confidence level"), 0);
}

}  // namespace
