// The calibration of the scaling law s = ks M^kb from a file of (s, M) pairs, as command 887
// "f(M) vs M (with scaling law)" offers it: the plot drawn over the panes until a key, the values
// taken on acceptance, and the files that hold no power law.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/command_modules.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "tests/app/canvas_map.h"
#include "tests/app/model_commands_fixture.h"
#include "tests/app/recording_entries.h"
#include "tests/testkit/testkit.h"

namespace {

class PowerLawCalibration : public modeltest::ModelCommandsTest {
 public:
  void SetUp() override {
    ModelCommandsTest::SetUp();
    w->SetClientSize(1400, 1000);
    w->SetDrawLog(&drawLog);
    runs = 0;
    w->BindHandler(CM_RUN, [](TXLAWindow&) { ++runs; });
    // Grey under everything, so that what the calibration draws shows.
    platform::FrameWindow::ClientDC dc(*w);
    dc->FillRect(QRectF(0, 0, 1400, 1000), QColor(128, 128, 128));
  }
  void TearDown() override {
    w->SetDrawLog(nullptr);
    ModelCommandsTest::TearDown();
  }
  void WriteCalibration(const std::string& rows) { testkit::WriteFile(data.file("calibration.dat"), rows); }
  // Command 887 with the calibration asked for and its file picked; the accept question is answered
  // with accept.  A key arrives during the wait for it, Ctrl+R (the Run command's accelerator).
  void Calibrate(int accept, const char* exponent = nullptr) {
    program.dialogs.answerMessage(platform::IDYES);  // "enter new s(M) power-law calibration?"
    program.dialogs.answerMessage(platform::IDYES);  // "select enter ASCII file ..."
    program.dialogs.answerFiles(Folder(), {"calibration.dat"});
    if (exponent) program.dialogs.answerPrompt(std::string(exponent));
    program.dialogs.answerMessage(accept);
    testkit::FakeClock clock(10);
    testkit::PollScript script;
    script.At(2, [&] { shown = w->BackingImage().copy(); });
    script.At(3, [&] { testkit::PressKey(*w, Qt::Key_R, Qt::ControlModifier); });
    w->SendCommand(CM_F_MVS_M_SCALING_LAW);
    testkit::ProcessEvents();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const platform::Primitive& p : drawLog)
      if (p.kind == platform::Primitive::Kind::Text) texts.push_back(p.text);
    return texts;
  }
  bool Drew(const std::string& text) const {
    for (const std::string& t : Texts())
      if (t == text) return true;
    return false;
  }

  static int runs;
  std::vector<platform::Primitive> drawLog;
  QImage shown;
};
int PowerLawCalibration::runs = 0;

// One pair and the exponent 0.5: ks = s / M^0.5 = 4 / 316.228 = 0.0126491.
TEST_F(PowerLawCalibration, OnePairTakesTheEnteredExponent) {
  WriteCalibration("4\t100000\n");
  Calibrate(platform::IDYES, "0.5");
  EXPECT_TRUE(Told("C(M) POWERLAW", "enter new s(M) power-law calibration?"));
  EXPECT_EQ(Prompted("scaling exponent:"), 1);
  const double ks = 4 / std::sqrt(1e5);
  EXPECT_NEAR(xScalingKs, ks, 1e-6 * ks);
  EXPECT_EQ(xScalingBs, 0.5f);
  EXPECT_EQ(pFitParams[11], xScalingKs);
  EXPECT_EQ(pFitParams[18], 0.5f);
  EXPECT_EQ(pConc[3], xScalingKs);
  EXPECT_EQ(pCompExtra[3], 0.5f);
  EXPECT_TRUE(Drew("ks = 1.265e-02, kb = 5.000e-01  (press a key to continue...)"));
  EXPECT_TRUE(Told("CALIBRATE C(M) POWER LAW", "ks = 1.265e-02, kb = 5.000e-01\naccept?"));
  EXPECT_EQ(pSidePlot, nullptr);  // the panes are painted again
  EXPECT_EQ(bSidePlotShown, 1);
  EXPECT_TRUE(w->IsInvalid());
  EXPECT_EQ(runs, 0);  // the key that ended the wait was not delivered again
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

// Pairs on s = 0.01 M^0.6 lie on the line log10 s = -2 + 0.6 log10 M; rows without a logarithm
// (s = 0, M < 0) are left out.  The plot covers the panes over a white rectangle from (1, 1).
TEST_F(PowerLawCalibration, PairsOnAPowerLawGiveItExactly) {
  WriteCalibration("2.511886\t10000\n0\t50000\n39.81072\t1000000\n5\t-3\n");
  Calibrate(platform::IDYES);
  EXPECT_NEAR(xScalingBs, 0.6, 1e-6);
  EXPECT_NEAR(xScalingKs, 0.01, 1e-7);
  EXPECT_TRUE(Drew("ks = 1.000e-02, kb = 6.000e-01  (press a key to continue...)"));
  EXPECT_TRUE(Drew("log10(M)"));
  EXPECT_TRUE(Drew("log10(s)"));

  ASSERT_FALSE(shown.isNull());
  const std::string path = testkit::SaveImage(shown, "power_law_calibration.png");
  // Logical units of the canvas below the report's band.
  EXPECT_EQ(shown.pixelColor(canvasmap::Pixel(*w, 0, 0)), QColor(128, 128, 128))
      << path;  // outside the white rectangle
  EXPECT_EQ(shown.pixelColor(canvasmap::Pixel(*w, 3, 3)), QColor(Qt::white)) << path;
  // The plot's frame lies inside the panes (x 104..1364 of the canvas, y 50..950): plenty of dark
  // pixels there, none in the white margin left of it.
  int dark = 0, darkInMargin = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      if (shown.pixelColor(x, y).lightness() > 100) continue;
      ++dark;
      if (x < 20) ++darkInMargin;
    }
  EXPECT_GT(dark, 2000) << path;
  EXPECT_EQ(darkInMargin, 0) << path;
}

TEST_F(PowerLawCalibration, DeclinedValuesChangeNothing) {
  WriteCalibration("2\t10000\n8\t100000\n");
  const float ks = xScalingKs, kb = xScalingBs;
  Calibrate(platform::IDNO);
  EXPECT_EQ(xScalingKs, ks);
  EXPECT_EQ(xScalingBs, kb);
  EXPECT_EQ(pFitParams[11], ks);
  EXPECT_TRUE(Told("C(M) POWERLAW", "sorry, s(M) power-law calibration failed!"));
  EXPECT_EQ(runs, 0);
  // The plot stays the side plot: the next paint shows it once more, then the panes come back.
  ASSERT_NE(pSidePlot, nullptr);
  EXPECT_STREQ(pSidePlot->szXLabel, "log10(M)");
  w->Invalidate(true);
  w->RenderClient();
  EXPECT_EQ(pSidePlot, nullptr);
  EXPECT_EQ(bSidePlotShown, 1);
}

// Pairs of one molar mass define no line (the straight-line fit would divide by zero).
TEST_F(PowerLawCalibration, OneMolarMassForEveryPairIsRefused) {
  WriteCalibration("2\t50000\n3\t50000\n");
  const float ks = xScalingKs;
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDYES);
  program.dialogs.answerFiles(Folder(), {"calibration.dat"});
  w->SendCommand(CM_F_MVS_M_SCALING_LAW);
  EXPECT_TRUE(
      Told("C(M) POWERLAW", "all calibration points have the same molar mass:\nno power law can be fitted"));
  EXPECT_TRUE(Told("C(M) POWERLAW", "sorry, s(M) power-law calibration failed!"));
  EXPECT_EQ(xScalingKs, ks);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

// ---- The calibration screen ---------------------------------------------------------------------

// With the engines recorded, so that Fit ends at once.
class CalibrationScreen : public PowerLawCalibration {
 protected:
  // Dark pixels inside the distribution pane's frame.
  static int DarkInDistributionPane(const QImage& image) {
    int dark = 0;
    for (int y = pDistributionPlot->nTop + 5; y < pDistributionPlot->nBottom - 5; ++y)
      for (int x = pDistributionPlot->nLeft + 5; x < pDistributionPlot->nRight - 5; ++x)
        dark += qGray(image.pixel(x, y)) < 100;
    return dark;
  }
  int Pictures(const std::string& name) const {
    int n = 0;
    for (const platform::Primitive& p : drawLog)
      n += p.kind == platform::Primitive::Kind::Picture && p.text == name;
    return n;
  }
  QImage Paint() {
    drawLog.clear();
    w->Invalidate(true);
    return w->RenderClient();
  }
  runtest::RecordingEntries engines;
};

// f(M) vs M with an accepted calibration keeps its screen: the panes come back without the
// distribution pane until Fit or a double click of either button gives the window back.
TEST_F(CalibrationScreen, LeavesTheDistributionPaneOutUntilFitOrADoubleClick) {
  WriteCalibration("2\t10000\n8\t100000\n");
  Calibrate(platform::IDYES);
  ASSERT_EQ(bFMScalingLaw, 1);
  ASSERT_EQ(bCalibrationScreen, 1);
  // The distribution of a Run of the model in its pane.
  ASSERT_TRUE(AllocDistributionArrays(5));
  const float values[] = {0.5f, 1.25f, 2, 0.75f, 0.25f};
  for (int i = 1; i <= 5; ++i) {
    pMCDGrid[i] = static_cast<float>(i);
    pMCDGridAlt[i] = 10000.0f * static_cast<float>(i);
    pMCDValues[i] = values[i - 1];
  }
  MakeDistributionPlot();
  RedrawDistributionPlot();
  ASSERT_NE(pDistributionPlot, nullptr);
  ASSERT_NE(pDataPlot, nullptr);
  Paint();  // the side plot's one showing after the calibration
  const QImage screen = Paint();
  ASSERT_EQ(screen.size(), QSize(1400, 1000));
  testkit::SaveImage(screen, "calibration-screen-887.png");
  EXPECT_EQ(Pictures("data plot"), 1);
  EXPECT_EQ(Pictures("distribution plot"), 0);
  EXPECT_EQ(DarkInDistributionPane(screen), 0);

  const QPoint inDataPane((pDataPlot->nLeft + pDataPlot->nRight) / 2,
                          (pDataPlot->nTop + pDataPlot->nBottom) / 2);
  struct Case {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"Fit", [&] { w->SendCommand(CM_FIT); }},
      {"right double click", [&] { testkit::DoubleClick(*w, inDataPane, Qt::RightButton); }},
      {"left double click", [&] { testkit::DoubleClick(*w, inDataPane, Qt::LeftButton); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bCalibrationScreen = 1;
    bSidePlotShown = 1;  // as the calibration leaves it: the double clicks clear before their guards
    c.act();
    testkit::ProcessEvents();
    EXPECT_EQ(bCalibrationScreen, 0);
    const QImage panes = Paint();
    EXPECT_EQ(Pictures("distribution plot"), 1);
    EXPECT_GT(DarkInDistributionPane(panes), 100);
    if (c.name == cases[0].name) testkit::SaveImage(panes, "calibration-screen-887-cleared.png");
  }
}

}  // namespace
