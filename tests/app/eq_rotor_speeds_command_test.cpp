// Estimate Equilibrium Rotor Speeds as the user gives it, with no data loaded: its prompts and
// boxes through the dialog host, the side plot of the equilibrium profiles on the rendered window
// at 1400 x 1000, Cancel at every prompt, and the inputs it refuses.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "equilibrium/eq_rotor_speeds.h"
#include "numerics/globals.h"
#include "platform/core/prompts.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "plot/side_plots.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/testkit/main_window.h"

namespace {

using Kind = platform::Primitive::Kind;
using AskedKind = testkit::Asked::Kind;

constexpr const char* kSpeedCaption = "ESTIMATE EQ ROTOR SPEED";
constexpr const char* kTimeCaption = "CALCULATE MINIMUM TIME TO EQ";
constexpr const char* kMeniscusHint =
    "for predicting meniscus position, consider in 12 mm centerpieces\n130 ul -> ~6.8 cm\n170 ul -> ~6.65 "
    "cm\n200 ul -> ~6.55";

class EqRotorSpeedsCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {VBAR, fBufferDensity, VBARRHO};
    VBAR = 0.73f, fBufferDensity = 1.0f, VBARRHO = 0.73f;
    w = &program.Start();
    w->SetClientSize(1400, 1000);
  }
  void TearDown() override {
    w->SetDrawLog(nullptr);
    program.Stop();
    FreeSidePlot();
    VBAR = saved_[0], fBufferDensity = saved_[1], VBARRHO = saved_[2];
  }
  // Answers the four prompts in turn (nullopt: Cancel) and runs the command.
  void Run(std::vector<std::optional<std::string>> answers) {
    for (auto& a : answers) program.dialogs.answerPrompt(a);
    w->SendCommand(CM_ESTIMATE_EQ_ROTOR_SPEEDS);
  }
  // The client pixel of a point of the side plot (the 1399-unit canvas stretched onto 1400).
  QPoint Pixel(float x, float y) const {
    return QPoint(pSidePlot->MapX(x) * 1400 / 1399, pSidePlot->MapY(y));
  }
  static bool ColorNear(const QImage& img, QPoint p, QColor c, int reach = 3) {
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx)
        if (img.pixelColor(p.x() + dx, p.y() + dy) == c) return true;
    return false;
  }

  testkit::TestProgram program;
  TXLAWindow* w = nullptr;

 private:
  std::array<float, 3> saved_{};
};

// 10 and 100 kDa, bottom 7.2, meniscus 6.7: the prompts with their defaults, the meniscus hint,
// the speeds 6000, 22700 and 39000 rpm in the report, and the nine profiles painted once over the
// panes in their colours and styles.
TEST_F(EqRotorSpeedsCommand, TenToHundredKilodaltonShowsSpeedsReportAndProfiles) {
  EXPECT_TRUE(w->IsMenuItemEnabled(CM_ESTIMATE_EQ_ROTOR_SPEEDS));
  ASSERT_EQ(nScans, 0) << "no data needed";
  Run({"10000", "100000", "7.2", "6.7"});

  const auto& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 6u);
  struct Prompt {
    std::size_t at;
    const char* text;
    float fallback;
  } prompts[] = {{0, "lowest Mw of interest (Da)", 0},
                 {1, "highest Mw of interest (Da)", 0},
                 {2, "bottom (cm)", 7.2f},
                 {4, "meniscus (cm)", 6.7f}};
  for (const Prompt& p : prompts) {
    EXPECT_EQ(asked[p.at].kind, AskedKind::Prompt) << p.text;
    EXPECT_EQ(asked[p.at].caption, kSpeedCaption);
    EXPECT_EQ(asked[p.at].prompt.prompt, p.text);
    EXPECT_EQ(asked[p.at].prompt.initial, FormatPromptDefault(p.fallback)) << p.text;
  }
  EXPECT_EQ(asked[3].kind, AskedKind::Message);
  EXPECT_EQ(asked[3].caption, kTimeCaption);
  EXPECT_EQ(asked[3].text, kMeniscusHint);
  EXPECT_EQ(asked[3].message.buttons, platform::Buttons::OK);
  EXPECT_EQ(asked[5].caption, kTimeCaption);
  EXPECT_EQ(asked[5].message.buttons, platform::Buttons::OK);
  EXPECT_EQ(asked[5].text.rfind("first rotor speed of 6000 rpm brings highest Mw in c(b)/c(m) = 5.0\n"
                                "second rotor speed of 22700 rpm brings lowest Mw in c(b)/c(m) = 10.0\n"
                                "third rotor speed of 39000 rpm brings lowest Mw close to meniscus depletion",
                                0),
            0u)
      << asked[5].text;
  EXPECT_NE(asked[5].text.find("At 4C, moderately globular proteins would need at least "),
            std::string::npos);

  // The side plot waits for the paint: the engine's plan, in its order, colours and styles.
  ASSERT_NE(pSidePlot, nullptr);
  EXPECT_STREQ(pSidePlot->szXLabel, "radius");
  EXPECT_STREQ(pSidePlot->szYLabel, "signal");
  EXPECT_EQ(pSidePlot->nTop, nDataPlotTop);
  EXPECT_EQ(pSidePlot->nBottom, nResidPlotBottom);
  EXPECT_EQ(pSidePlot->xMin, 6.7f);
  EXPECT_EQ(pSidePlot->xMax, 7.2f);
  EXPECT_EQ(pSidePlot->yMin, 0.0f);
  EXPECT_EQ(pSidePlot->yMax, 5.0f);
  EXPECT_TRUE(bSidePlotFixedRange) << "the paint keeps the range";
  ASSERT_EQ(pSidePlot->nCurves, 9);
  ASSERT_EQ(SidePlotArrays().nSidePoints, 100);
  EqRotorSpeedInput in;
  in.massLow = 10000, in.massHigh = 100000, in.bottom = 7.2f, in.meniscus = 6.7f;
  EqRotorSpeedPlan plan;
  ASSERT_EQ(EstimateEqRotorSpeeds(in, &plan), kEqSpeedOk);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), black = RGB(0, 0, 0);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(pSidePlot->GetCurveStyle(i), i < 6 ? 14 : 12) << i;
    EXPECT_EQ(pSidePlot->GetCurveColor(i), i < 3 ? red : i < 6 ? blue : black) << i;
    for (int j = 1; j <= 100; ++j)
      ASSERT_EQ(SidePlotArrays().pSideY[i + 1][j], plan.profiles[i][j - 1]) << i << " " << j;
  }
  for (int j = 1; j <= 100; ++j) ASSERT_EQ(SidePlotArrays().pSideX1[j], plan.radii[j - 1]);

  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  // Where the curves must show: the flat middle of the averages at the first speed (rpm 6000:
  // about 1 in mid-cell), and the highest mass's bottom value at the first speed.
  ASSERT_TRUE(pSidePlot->MakeMetaFile());
  const float mid = plan.radii[50];
  const QPoint average1 = Pixel(mid, plan.profiles[6][50]);
  const QPoint highAtBottom = Pixel(plan.radii[97], plan.profiles[0][97]);
  const QPoint lowSecondMid = Pixel(plan.radii[40], plan.profiles[4][40]);
  const QImage img = w->RenderClient();
  testkit::SaveImage(img, "eq-rotor-speeds-1400x1000.png");
  int pictures = 0;
  for (const auto& p : log) pictures += p.kind == Kind::Picture && p.text == "side plot";
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(pSidePlot, nullptr) << "shown once and freed";
  EXPECT_TRUE(ColorNear(img, average1, QColor(0, 0, 0)));
  EXPECT_TRUE(ColorNear(img, highAtBottom, QColor(255, 0, 0), 6));
  EXPECT_TRUE(ColorNear(img, lowSecondMid, QColor(0, 0, 255), 6));
  // Nothing was loaded or changed on the way.
  EXPECT_EQ(nScans, 0);
}

// A lowest mass no speed depletes: the third speed is 0 rpm and its three curves lie on 1.
TEST_F(EqRotorSpeedsCommand, HundredDaltonDrawsTheThirdSpeedFlatAtOne) {
  Run({"100", "100000", "7.2", "6.7"});
  ASSERT_NE(pSidePlot, nullptr);
  EXPECT_NE(program.dialogs.asked().back().text.find("third rotor speed of 0 rpm"), std::string::npos);
  for (int k : {3, 6, 9})
    for (int j = 1; j <= 100; ++j) ASSERT_EQ(SidePlotArrays().pSideY[k][j], 1.0f) << k << " " << j;
  pSidePlot->MakeMetaFile();
  const QPoint left = Pixel(6.72f, 1.0f), right = Pixel(7.18f, 1.0f);
  const QImage img = w->RenderClient();
  testkit::SaveImage(img, "eq-rotor-speeds-third-speed-zero-1400x1000.png");
  // The black average at 0 rpm covers the others at y = 1 across the cell.
  EXPECT_TRUE(ColorNear(img, left, QColor(0, 0, 0), 2));
  EXPECT_TRUE(ColorNear(img, right, QColor(0, 0, 0), 2));
}

// Cancel at any prompt: no report, and the side plot of an earlier estimate is left as it was.
TEST_F(EqRotorSpeedsCommand, CancelAtAnyPromptShowsAndChangesNothing) {
  Run({"10000", "100000", "7.2", "6.7"});
  CWINPlot* earlier = pSidePlot;
  ASSERT_NE(earlier, nullptr);
  const float earlierValue = SidePlotArrays().pSideY[1][100];
  for (int cancelAt = 0; cancelAt < 4; ++cancelAt) {
    program.dialogs.clear();
    std::vector<std::optional<std::string>> answers = {"20000", "200000", "7.1", "6.8"};
    answers.resize(static_cast<std::size_t>(cancelAt) + 1);
    answers.back() = std::nullopt;
    Run(answers);
    const auto& asked = program.dialogs.asked();
    // The prompts up to the cancelled one, and the meniscus hint before the last prompt.
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(cancelAt + 1 + (cancelAt == 3))) << cancelAt;
    EXPECT_EQ(asked.back().kind, AskedKind::Prompt) << cancelAt;
    EXPECT_EQ(program.dialogs.countContaining("rotor speed of"), 0) << cancelAt;
    EXPECT_EQ(pSidePlot, earlier);
    EXPECT_EQ(SidePlotArrays().pSideY[1][100], earlierValue);
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
  }
}

// Inputs for which no speed exists are refused as soon as they are typed, naming the value; the
// command then ends without plot or report.
TEST_F(EqRotorSpeedsCommand, RefusedInputEndsTheCommandWithoutPlotOrReport) {
  struct Case {
    std::vector<std::optional<std::string>> answers;
    std::size_t prompts;  // prompts asked before the refusal
    const char* named;
  } cases[] = {
      {{"0"}, 1, "lowest Mw of interest of 0 Da"},
      {{"-5000"}, 1, "lowest Mw of interest of -5000 Da"},
      {{"10000", "0"}, 2, "highest Mw of interest of 0 Da"},
      {{"10000", "-5000"}, 2, "highest Mw of interest of -5000 Da"},
      {{"10000", "100000", "6.7", "6.7"}, 4, "bottom at 6.7 cm is not beyond the meniscus at 6.7 cm"},
      {{"10000", "100000", "6.7", "6.8"}, 4, "bottom at 6.7 cm is not beyond the meniscus at 6.8 cm"},
  };
  for (const Case& c : cases) {
    program.dialogs.clear();
    Run(c.answers);
    const auto& asked = program.dialogs.asked();
    int promptsAsked = 0;
    for (const auto& a : asked) promptsAsked += a.kind == AskedKind::Prompt;
    EXPECT_EQ(promptsAsked, static_cast<int>(c.prompts)) << c.named;
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().kind, AskedKind::Message);
    EXPECT_EQ(asked.back().caption, "Error");
    EXPECT_NE(asked.back().text.find(c.named), std::string::npos) << asked.back().text;
    EXPECT_EQ(program.dialogs.countContaining("rotor speed of"), 0);
    EXPECT_EQ(pSidePlot, nullptr) << c.named;
  }
}

// A solute that does not sediment (vbar rho >= 1): refused before any prompt.
TEST_F(EqRotorSpeedsCommand, NonSedimentingSoluteIsRefusedBeforeThePrompts) {
  VBAR = 1.0f, VBARRHO = 1.0f;
  w->SendCommand(CM_ESTIMATE_EQ_ROTOR_SPEEDS);
  const auto& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Error");
  EXPECT_NE(asked[0].text.find("1 - vbar*rho = 0"), std::string::npos) << asked[0].text;
  EXPECT_EQ(pSidePlot, nullptr);
}

}  // namespace
