// The confidence limits of s (285) and of M or D (286) of component 1 in the started program, on
// seeded synthetic scans of one species (5 S, 6e-7 cm^2/s, 0.8 OD, noise 0.005 OD) loaded from
// files and fitted: the prompts, the question, the box with the limits and the critical rmsd of F
// statistics, and the fit vector given back.  The progress lines of a surface are looked at on the
// rendered window.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/error_surfaces.h"
#include "fit/fit_driver.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "numerics/globals.h"
#include "numerics/random.h"
#include "numerics/statistics.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/app/help_mode_check.h"
#include "tests/app/recording_entries.h"
#include "tests/synthetic/synthetic_scans.h"
#include "tests/testkit/main_window.h"

namespace {

class ConfidenceCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::string> paths =
        synthetic::WriteScanFiles(synthetic::MakeScans(synthetic::SingleSpeciesSettings()), data.str());
    ASSERT_EQ(paths.size(), 20u);
    for (const std::string& p : paths) names.push_back(std::filesystem::path(p).filename().string());
    w = &program.Start();
    w->SetClientSize(1400, 1000);
  }
  void TearDown() override {
    program.Stop();
    FreeScanSet();
    FreeFileList();
    Meniscus = Bottom = FitLeftLim = FitRightLim = 0;
  }

  void Load() {
    program.dialogs.answerFiles(data.str(), names).answerPrompt("1");  // every scan
    w->SendCommand(CM_LOAD_NEW_FILES);
    ASSERT_EQ(nScans, 20);
    Meniscus = 6.0f;
    Bottom = 7.2f;
  }
  // Component 1 alone, its loading solved with each evaluation, s and M (or D) fitted from a start
  // off the truth.
  void Fit(bool mAndS) {
    bDiscreteSpecies = 1;
    bFitMAndS = mAndS;
    bConcentrationsByNNLS = 1;
    blocalAutoVaryBaseline = blocalFitTimeIndepNoise = blocalFitRINoise = 0;
    bInfoWizardMessages = 0;
    bSaveBestParamsDuringFit = 0;
    for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
    pS[1] = 5.2f;
    pMorD[1] = mAndS ? TrueM() * 1.05f : 6.4f;
    pConc[1] = 0.8f;
    pbFitS[1] = pbFitMorD[1] = 1;
    pbFitConc[1] = 0;
    xBaseline = 0;
    xFitTolerance = 0.001f;
    CopyParamsToFitVector();
    SeedGasdev(11);
    program.dialogs.clear();
    ASSERT_TRUE(FitDiscreteModel());
    CalculateRmsd();
  }
  // M of 5 S and 6e-7 cm^2/s by the Svedberg equation at the program's vbar, density and 20 C.
  static float TrueM() { return static_cast<float>(5e-13 * RT / (6e-7 * (1 - VBAR * fBufferDensity))); }

  // The critical rmsd of the fixture's N fitted points at level 0.683.
  static float Critical(float rmsd) {
    long n = 0;
    for (int s = 1; s <= nScans; ++s) n += pnFitLastPoint[s] - pnFitFirstPoint[s] + 1;
    const double f = FStatFromConfidence(0.683, n - 1.0, n);
    return static_cast<float>(rmsd * std::sqrt(f * n / (n - 1.0)));
  }
  std::vector<std::vector<std::string>> Prompts() const {
    std::vector<std::vector<std::string>> p;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Prompt) p.push_back({a.prompt.prompt, a.caption, a.prompt.initial});
    return p;
  }
  std::vector<const testkit::Asked*> Messages() const {
    std::vector<const testkit::Asked*> m;
    for (const testkit::Asked& a : program.dialogs.asked())
      if (a.kind == testkit::Asked::Kind::Message) m.push_back(&a);
    return m;
  }

  runtest::ModelSnapshot model;
  runtest::Restore saved{&bDiscreteSpecies,
                         &bFitMAndS,
                         &bConcentrationsByNNLS,
                         &blocalAutoVaryBaseline,
                         &blocalFitTimeIndepNoise,
                         &blocalFitRINoise,
                         &bInfoWizardMessages,
                         &bSaveBestParamsDuringFit,
                         &xFitTolerance};
  testkit::TempFolder data;
  std::vector<std::string> names;
  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
};

TEST_F(ConfidenceCommands, ErrorInSAsksBoundsTheTruthAndGivesTheFitVectorBack) {
  Load();
  Fit(false);
  const float rmsd = xRmsd;
  const float best = pFitParams[5];
  const std::vector<float> before(pFitParams + 1, pFitParams + nFitParams + 1);
  program.dialogs.answerPrompt("0.683").answerPrompt("0.01").answerMessage(platform::IDYES);
  w->SendCommand(CM_CALCULATE_ERROR_IN_S);
  const std::vector<std::vector<std::string>> prompts = {
      {"confidence level", "calculate error in s", "0.683000"},
      {"test interval for s", "calculate error in s", "1.000000e-02"},
  };
  EXPECT_EQ(Prompts(), prompts);
  const std::vector<const testkit::Asked*> messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]->caption, "calculate error in s");
  EXPECT_EQ(
      messages[0]->text,
      "are current parameters best fit? \nuncheck s (first component only), but float all other unknowns");
  EXPECT_EQ(messages[1]->caption, "calculate error in s");
  float v = 0, lower = 0, upper = 0, c = 0;
  ASSERT_EQ(std::sscanf(messages[1]->text.c_str(), "s = %f [%f, %f] S\n(critical rmsd value is %f)", &v,
                        &lower, &upper, &c),
            4)
      << messages[1]->text;
  EXPECT_NEAR(v, best, 0.0005f);
  EXPECT_NEAR(c, Critical(rmsd), 1e-6f);
  EXPECT_LT(lower, 5.0f);
  EXPECT_GT(upper, 5.0f);
  EXPECT_GT(lower, 5.0f * 0.98f);
  EXPECT_LT(upper, 5.0f * 1.02f);
  EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + nFitParams + 1), before);
  EXPECT_EQ(pbFitParams[5], 0);
  EXPECT_EQ(pbFitS[1], 0);
  EXPECT_EQ(FitRun().bAbortFit, 0);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

TEST_F(ConfidenceCommands, ErrorInMReportsMOrDByTheModelsDescription) {
  Load();
  struct Case {
    bool mAndS;
    const char* interval;  // the proposal shown
    const char* format;
    float truth, near;
  };
  const Case cases[] = {
      {false, "1.000000e-02", "D = %f [%f, %f] 1e-7 cm^2/sec\n(critical rmsd value is %f)", 6.0f, 0.05f},
      {true, "100.000000", "M = %f [%f, %f] Da\n(critical rmsd value is %f)", TrueM(), 0.08f},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.mAndS);
    Fit(cs.mAndS);
    program.dialogs.answerPrompt("0.683")
        .answerPrompt(std::string(cs.interval))
        .answerMessage(platform::IDYES);
    w->SendCommand(CM_CALCULATE_ERROR_IN_M);
    const std::vector<std::vector<std::string>> prompts = {
        {"confidence level", "calculate error in M", "0.683000"},
        {"test interval for M", "calculate error in M", cs.interval},
    };
    EXPECT_EQ(Prompts(), prompts);
    const std::vector<const testkit::Asked*> messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(
        messages[0]->text,
        "are current parameters best fit? \nuncheck M (first component only), but float all other unknowns");
    float v = 0, lower = 0, upper = 0, c = 0;
    ASSERT_EQ(std::sscanf(messages[1]->text.c_str(), cs.format, &v, &lower, &upper, &c), 4)
        << messages[1]->text;
    EXPECT_LT(lower, cs.truth);
    EXPECT_GT(upper, cs.truth);
    EXPECT_GT(lower, cs.truth * (1 - cs.near));
    EXPECT_LT(upper, cs.truth * (1 + cs.near));
    EXPECT_EQ(pbFitParams[1], 0);
    EXPECT_EQ(pbFitMorD[1], 0);
  }
}

// A stop, and a fit that cannot start: the box names the limit that is missing and why; the fit
// vector comes back and the stop is not left pending.
TEST_F(ConfidenceCommands, AMissingLimitIsNamedInsteadOfShownAsZero) {
  Load();
  for (int c = 1; c <= 4; ++c) pbComponentIncluded[c] = c == 1;
  pS[1] = 5.0f;
  pMorD[1] = 6.0f;
  bFitMAndS = 0;
  CopyParamsToFitVector();
  xRmsd = 0.005f;
  const std::vector<float> before(pFitParams + 1, pFitParams + nFitParams + 1);
  const std::function<float(float)> kept = pfnRefitForErrorSurface;
  int calls = 0;
  // A parabola around 5 S that reaches the critical rmsd 0.1 S away; the first refit below the
  // best fit is stopped by a key.
  pfnRefitForErrorSurface = [&](float) {
    ++calls;
    const float x = pFitParams[5];
    if (x < 4.999f) {
      FitRun().bAbortFit = 1;
      return -1.0f;
    }
    return 0.005f * (1 + 0.745f * (x - 5) * (x - 5));
  };
  program.dialogs.answerPrompt("0.683").answerPrompt("0.01").answerMessage(platform::IDYES);
  w->SendCommand(CM_CALCULATE_ERROR_IN_S);
  pfnRefitForErrorSurface = kept;
  std::vector<const testkit::Asked*> messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  const std::string& text = messages[1]->text;
  EXPECT_EQ(text.rfind("s = 5.000 [?, ", 0), 0u) << text;
  EXPECT_NE(text.find("] S\n(critical rmsd value is "), std::string::npos) << text;
  EXPECT_NE(text.find("\nlower limit not found: the search was stopped"), std::string::npos) << text;
  EXPECT_EQ(text.find("upper limit"), std::string::npos) << text;
  EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + nFitParams + 1), before);
  EXPECT_EQ(FitRun().bAbortFit, 0);

  // The refit's prerequisites refuse: their message once, and the search ends.
  Meniscus = 0;
  program.dialogs.clear();
  program.dialogs.answerPrompt("0.683").answerPrompt("0.01").answerMessage(platform::IDYES);
  w->SendCommand(CM_CALCULATE_ERROR_IN_S);
  messages = Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1]->text, "set meniscus and bottom first");
  EXPECT_NE(messages[2]->text.find("\nupper limit not found: the fit could not start"), std::string::npos)
      << messages[2]->text;
  EXPECT_EQ(program.dialogs.countContaining("set meniscus and bottom first"), 1);
}

TEST_F(ConfidenceCommands, WithoutScansOrInHelpModeNothingIsComputed) {
  w->SendCommand(CM_CALCULATE_ERROR_IN_S);
  w->SendCommand(CM_CALCULATE_ERROR_IN_M);
  EXPECT_TRUE(program.dialogs.asked().empty());
  Load();
  helptest::ExpectOnlyTheHelpPrompt(program, *w, {CM_CALCULATE_ERROR_IN_S, CM_CALCULATE_ERROR_IN_M});
  // The question answered No ends the command before any refit.
  program.dialogs.clear();
  program.dialogs.answerPrompt("0.683").answerPrompt("0.01").answerMessage(platform::IDNO);
  w->SendCommand(CM_CALCULATE_ERROR_IN_S);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  // One fitted point leaves F statistics no degrees of freedom (N - 1 = 0): refused with a message.
  for (int s = 1; s <= nScans; ++s) pnFitLastPoint[s] = pnFitFirstPoint[s] - (s == 1 ? 0 : 1);
  const std::function<float(float)> kept = pfnRefitForErrorSurface;
  int refits = 0;
  pfnRefitForErrorSurface = [&](float) { return static_cast<float>(++refits); };
  program.dialogs.clear();
  program.dialogs.answerPrompt("0.683").answerPrompt("0.01").answerMessage(platform::IDYES);
  w->SendCommand(CM_CALCULATE_ERROR_IN_S);
  pfnRefitForErrorSurface = kept;
  EXPECT_EQ(refits, 0);
  EXPECT_EQ(program.dialogs.countContaining("more than one fitted point"), 1);
}

// The progress lines of a surface, as the window shows them: "index: (p , q) rmsd" from y = 30 down
// in steps of 20 at x = 350.
TEST_F(ConfidenceCommands, SurfaceProgressLinesShowInTheWindow) {
  Load();
  // The loaded scans painted: the lines are drawn over them, outside the paint.
  const QImage before = w->RenderClient();
  ErrorGrid().nErrorProgressRow = 0;
  const std::function<float(float)> kept = pfnRefitForErrorSurface;
  pfnRefitForErrorSurface = [](float) { return pFitParams[5] + pFitParams[1] / 100; };
  ASSERT_EQ(ErrorSurfaceSM(data.file("grid.dat").c_str(), 1, 3, 1, 10, 30, 10, 0, 1, 10), kErrorSurfaceOk);
  pfnRefitForErrorSurface = kept;
  const QImage image = w->RenderClient();
  testkit::SaveImage(image, "error_surface_progress.png");
  ASSERT_EQ(image.size(), QSize(1400, 1000));
  // Nine lines, each in the box where the window shows the text asked for at (350, 20 row + 10)
  // (its status texts stand in the band above the panes), holding ink that was not there with the
  // scans alone; the boxes one after the other, none over another; no tenth line.
  auto inkIn = [&](const QRectF& box) {
    int dark = 0;
    const QRect r = box.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        dark += qGray(image.pixel(x, y)) < 128 && image.pixel(x, y) != before.pixel(x, y);
    return dark;
  };
  std::vector<QRectF> boxes;
  for (int row = 1; row <= 9; ++row) {
    const QRectF box = w->StatusTextBox(350, 20 * row + 10);
    ASSERT_FALSE(box.isEmpty()) << row;
    EXPECT_GT(inkIn(box), 20) << row;
    for (const QRectF& earlier : boxes) EXPECT_FALSE(box.intersects(earlier)) << row;
    if (!boxes.empty()) {
      EXPECT_TRUE(box.top() > boxes.back().top() || box.left() > boxes.back().right()) << row;
    }
    boxes.push_back(box);
  }
  EXPECT_TRUE(w->StatusTextBox(350, 20 * 10 + 10).isEmpty());
  // Nothing of them over the panes: no new ink below the band.
  int belowBand = 0;
  for (int y = w->ReportBandHeight(); y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) belowBand += image.pixel(x, y) != before.pixel(x, y);
  EXPECT_EQ(belowBand, 0);
}

}  // namespace
