// The tools of a computed distribution in the started program, as a user gives them: peak labels
// and a peak's information (seen on the window at 1400 x 1000), the report of an integrated range
// for each kind of model, zoom and full scale of the pane, the transforms of the abscissa with
// their questions and refusals, the integral form, "integrate distribution" with the ranges of a
// file, and saving the distribution, every file read back.  The distribution is two species of
// c(s) (Gaussians at 3 S and 8 S) with a third too small to count; its numbers are checked by
// the engine's tests, here what the user sees and gets.

#include "app/distribution_tools.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/s_range_highlight.h"
#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/distribution_peaks.h"
#include "distrib/globals.h"
#include "numerics/globals.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/sound_cues.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/distribution_plot.h"
#include "plot/globals.h"
#include "plot/screen_button.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/canvas_map.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/plot/table_text.h"

namespace {

using tabletext::Cells;
using tabletext::Rows;

constexpr double kNA = 6.02214e23;

int CountColor(const QImage& image, QColor color, QRect area) {
  int n = 0;
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == color;
  return n;
}

int CountRed(const QImage& image, QRect area) {
  int n = 0;
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
  return n;
}

// M of a particle of f/f0 phi with s (S) in a buffer of density 1 and the viscosity of water.
double SphereMass(double s, double phi) {
  const double k = std::cbrt(3 * 0.73 / (4 * M_PI * kNA));
  return std::pow(s * 1e-13 * kNA * phi * 6 * M_PI * 0.01002 * k / (1 - 0.73), 1.5);
}

double NumberAfter(const std::string& text, const std::string& fragment) {
  const std::size_t at = text.find(fragment);
  if (at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + at + fragment.size(), nullptr);
}

class DistributionTools : public panetest::PaneWindowTest {
 protected:
  void SetUp() override {
    PaneWindowTest::SetUp();
    saved_.keep(VBAR, VBAR20, fBufferDensity, VBARRHO, RELVISCOSITY, HYDRATION, xFrictionalRatio,
                xTemperatureK);
    saved_.keep(bRegShowBoth, bInfoWizardMessages, bDistZoomKept, xDistZoomLow, xDistZoomHigh);
    saved_.keep(szIntegrationRangeFile, nMarkSize);
    VBAR = VBAR20 = 0.73f, fBufferDensity = 1, VBARRHO = 0.73f, RELVISCOSITY = 1, HYDRATION = 0.3f;
    xFrictionalRatio = 1.2f, xTemperatureK = 293.15f;
    bRegShowBoth = 0;
    bInfoWizardMessages = 0;
    for (const char* sound : {"sounds/ok.wav", "sounds/error.wav"})
      testkit::WriteFile(program.file(sound), "RIFF");
    bSoundOn = 1;
    CountSoundFiles();
    Load();
    w->RenderClient();
    std::snprintf(szDataDir, sizeof szDataDir, "%s", program.folder.str().c_str());
    szDataDrive[0] = '\0';
  }
  void TearDown() override {
    DestroyPeakButtons(nullptr);
    FreeContiModelArrays();
    for (std::uint8_t* flag :
         {&bMCDinS, &bCsff0, &bLsGStar, &bDLSData, &bDLSIRh, &bBoundaryAnalysis, &bFMScalingLaw,
          &bMCDTransformed, &bMCDGridInRh, &bDistPlotShowsM, &bIntegrationRangesFromFile, &bRangeZoom,
          &bRangeSelectionArmed, &bIntegrationRangeRequest, &bPeakInfoShown, &bPeakInfoBoxOpen})
      *flag = 0;
    nMCDsResolution2D = 0;
    szDataDir[0] = '\0';
    PaneWindowTest::TearDown();
  }
  int Sounds(const char* name) const {
    int n = 0;
    for (const auto& p : program.sounds.played) n += p.path == program.file(std::string("sounds/") + name);
    return n;
  }
  // c(s): Gaussians of height 1 at 3 S (sigma 0.3) and 0.5 at 8 S (sigma 0.5), and one of height
  // 1e-6 at 12 S, over 0.05..15.05 S; made as the grid set-up makes it, in its pane.
  void MakeCs(std::uint8_t* model = &bMCDinS) {
    bContinuousModel = 1;
    *model = 1;
    const int n = 301;
    ASSERT_TRUE(AllocDistributionArrays(n));
    for (int i = 1; i <= n; ++i) {
      const double s = 0.05 + 0.05 * (i - 1);
      pMCDGrid[i] = static_cast<float>(s);
      pMCDGridAlt[i] = static_cast<float>(SphereMass(s, 1.2));
      pMCDValues[i] =
          static_cast<float>(Gauss(s, 3, 0.3) + 0.5 * Gauss(s, 8, 0.5) + 1e-6 * Gauss(s, 12, 0.3));
      pMCDValues2[i] = pMCDValues[i];
    }
    MakeDistributionDisplay();
    ASSERT_NE(pDistributionPlot, nullptr);
    w->Invalidate();  // as the end of a Run asks
    w->RenderClient();
  }
  // c(s) = s over 0..10 S (11 points).
  void MakeRamp(std::uint8_t* model = &bMCDinS) {
    bContinuousModel = 1;
    *model = 1;
    ASSERT_TRUE(AllocDistributionArrays(11));
    for (int i = 1; i <= 11; ++i) {
      pMCDGrid[i] = pMCDValues[i] = static_cast<float>(i - 1);
      pMCDGridAlt[i] = 1000.0f * static_cast<float>(i);
    }
    MakeDistributionDisplay();
    w->Invalidate();
    w->RenderClient();
  }
  static double Gauss(double s, double m, double sigma) {
    return std::exp(-0.5 * (s - m) * (s - m) / (sigma * sigma));
  }
  std::string Snapshot() const {
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(nMCDGridPoints + 1);
    std::string s;
    for (const float* a : {pMCDGrid, pMCDValues, pMCDValues2})
      s.append(reinterpret_cast<const char*>(a), bytes);
    return s;
  }
  QRect ClientRect(const CScreenButton& b) const {
    return canvasmap::PixelRect(*w, QRectF(QPointF(b.nLeft, b.nTop), QPointF(b.nRight, b.nBottom)));
  }
  // The answers of the s20,w questions: Yes, then vbar at 20 C, vbar, density, viscosity (poise).
  void AnswerS20w(const char* vbar20 = "0.73", const char* vbar = "0.73", const char* density = "1",
                  const char* viscosity = "0.01002") {
    program.dialogs.answerMessage(platform::IDYES)
        .answerPrompt(vbar20)
        .answerPrompt(vbar)
        .answerPrompt(density)
        .answerPrompt(viscosity);
  }

  testkit::GlobalsRestorer saved_;
};

// ---- Peak labels --------------------------------------------------------------------------------

TEST_F(DistributionTools, PeakLabelsStandAboveTheirPeaksUntilTheNextPaint) {
  MakeCs();
  ASSERT_TRUE(w->SendCommand(CM_SHOW_PEAK_MW));
  ASSERT_EQ(nPeakLabels, 3);
  ASSERT_NE(apPeakLabelButtons[1], nullptr);
  ASSERT_NE(apPeakLabelButtons[2], nullptr);
  EXPECT_EQ(apPeakLabelButtons[3], nullptr) << "less than 0.01 % of the area";
  const QImage image = w->BackingImage().copy();
  testkit::SaveImage(image, "peak-labels-1400x1000.png");
  const CWINPlot& plot = *pDistributionPlot;
  const float heights[] = {0, 1, 0.5f};
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    const CScreenButton& label = *apPeakLabelButtons[k];
    // The molar mass of the peak's sw at f/f0 1.2 in MDa, kDa or Da.
    const std::string text = MolarMassLabel(SphereMass(pPeakSw[k], 1.2));
    EXPECT_EQ(std::string(label.pszOffText), text);
    EXPECT_EQ(std::string(label.pszOnText), text);
    EXPECT_EQ(label.nRight - label.nLeft, static_cast<int>(8 * text.size()));
    EXPECT_NEAR((label.nLeft + label.nRight) / 2.0, plot.MapX(pPeakSw[k]), 1);
    EXPECT_EQ(label.nTop, plot.MapY(heights[k]) - 25);
    EXPECT_EQ(label.nBottom, label.nTop + 20);
    EXPECT_EQ(label.crFaceOn, 0x9696FFu);
    // On the window: the label's grey face.
    EXPECT_GT(CountColor(image, QColor(200, 200, 200), ClientRect(label)), 20);
  }
  EXPECT_NEAR(pPeakSw[1], 3, 1e-3);
  EXPECT_NEAR(pPeakSw[2], 8, 1e-3);
  // The next paint removes them.
  w->Invalidate();
  w->RenderClient();
  EXPECT_EQ(nPeakLabels, 0);
  EXPECT_EQ(apPeakLabelButtons[1], nullptr);
}

TEST_F(DistributionTools, AtMostTenLabelsAndNoneOverATransformedAbscissaOrForOtherModels) {
  bContinuousModel = bMCDinS = 1;
  ASSERT_TRUE(AllocDistributionArrays(261));
  for (int i = 1; i <= 261; ++i) {
    const double s = 0.1 * i;
    pMCDGrid[i] = static_cast<float>(s);
    double c = 0;
    for (int m = 1; m <= 12; ++m) c += (1 + 0.05 * m) * Gauss(s, 2 * m, 0.25);
    pMCDValues[i] = static_cast<float>(c);
  }
  MakeDistributionDisplay();
  w->Invalidate();
  w->RenderClient();
  w->SendCommand(CM_SHOW_PEAK_MW);
  EXPECT_EQ(nPeakLabels, 10);
  // The ten highest: 24 S down to 6 S.
  EXPECT_NEAR(pPeakSw[1], 24, 0.05);
  EXPECT_NEAR(pPeakSw[10], 6, 0.05);
  bMCDTransformed = 1;
  w->SendCommand(CM_SHOW_PEAK_MW);
  EXPECT_EQ(nPeakLabels, 0);
  bMCDTransformed = 0;
  // c(M) and c(s, f/f0) have no peak labels.
  bMCDinS = 0;
  w->SendCommand(CM_SHOW_PEAK_MW);
  EXPECT_EQ(nPeakLabels, 0);
  bCsff0 = 1;
  w->SendCommand(CM_SHOW_PEAK_MW);
  EXPECT_EQ(nPeakLabels, 0);
}

TEST_F(DistributionTools, ClickOnALabelShowsThePeaksInformationAndItsPointsInRed) {
  MakeCs();
  w->SendCommand(CM_SHOW_PEAK_MW);
  ASSERT_NE(apPeakLabelButtons[1], nullptr);
  const QImage before = w->BackingImage().copy();
  testkit::FakeClock clock;
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  const int highlights = nSRangeHighlights;
  program.dialogs.clear();
  // The window as the user sees it during the second after the box (the label's wait).
  QImage after;
  testkit::PollScript polls;
  polls.At(40, [&] { after = w->BackingImage().copy(); });
  apPeakLabelButtons[1]->Toggle();  // the click's hit test turns it over
  ShowPeakInfoAtCursor(*w, 1);
  w->SetDrawLog(nullptr);
  EXPECT_TRUE(bPeakInfoShown);
  EXPECT_FALSE(bPeakInfoBoxOpen);
  EXPECT_TRUE(w->IsInvalid());
  ASSERT_FALSE(after.isNull());
  testkit::SaveImage(after, "peak-info-1400x1000.png");
  // The peak at 3 S in red inside the pane, nowhere at 8 S.
  const CWINPlot& plot = *pDistributionPlot;
  const QRect peak1(canvasmap::PlotPixel(*w, plot.MapX(2.2f), plot.nTop),
                    canvasmap::PlotPixel(*w, plot.MapX(3.8f), plot.nBottom));
  const QRect peak2(canvasmap::PlotPixel(*w, plot.MapX(7), plot.nTop),
                    canvasmap::PlotPixel(*w, plot.MapX(9), plot.nBottom));
  EXPECT_EQ(CountRed(before, peak1), 0);
  EXPECT_GT(CountRed(after, peak1), 200);
  EXPECT_EQ(CountRed(after, peak2), 0);
  EXPECT_EQ(panetest::CountPictures(log, "peak", platform::Primitive::Origin::Direct), 1);
  // The box with the peak's information.
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const std::string text = program.dialogs.asked()[0].text;
  EXPECT_EQ(program.dialogs.asked()[0].caption, "PEAK INFO");
  EXPECT_EQ(text.rfind("sw = 3.000 S, sw(20,w) = ", 0), 0u) << text;
  EXPECT_NE(text.find("with best-fit friction ratio = 1.200: Mw = "), std::string::npos) << text;
  EXPECT_NEAR(NumberAfter(text, "Mw = "), SphereMass(pPeakSw[1], 1.2), 2e-4 * SphereMass(3, 1.2));
  EXPECT_NE(text.find("Stokes Radius (20C) = "), std::string::npos);
  // The s range of the peak goes to the fitted curves; the labels stay for one paint.
  EXPECT_EQ(nSRangeHighlights, highlights + 1);
  EXPECT_LT(xHighlightS1, 3);
  EXPECT_GT(xHighlightS2, 3);
  EXPECT_LT(xHighlightS2, 5);
  EXPECT_FALSE(apPeakLabelButtons[1]->bOn) << "shown released again";
  w->RenderClient();
  EXPECT_EQ(nPeakLabels, 3);
  EXPECT_GT(CountColor(w->BackingImage(), QColor(200, 200, 200), ClientRect(*apPeakLabelButtons[1])), 20);
  w->Invalidate();
  w->RenderClient();
  EXPECT_EQ(nPeakLabels, 0);
}

// The first drawing after an invalidation paints what is pending, and that paint takes the labels
// away.  A load that invalidates the window and then frees the screens runs it inside the restore
// of a label's pixels, and a click on a label inside the label's own drawing: the labels were
// deleted under the routine that drew them (found by the sanitizer).  They now go once it is done.
// Under AddressSanitizer a label deleted under its drawing fails this test.
TEST_F(DistributionTools, APaintInsideALabelsDrawingTakesTheLabelsAwayOnlyAfterIt) {
  MakeCs();
  ASSERT_TRUE(w->SendCommand(CM_SHOW_PEAK_MW));
  ASSERT_EQ(nPeakLabels, 3);
  w->Invalidate();
  DestroyPeakButtons(w);  // as the release of the screens before a load does
  EXPECT_EQ(nPeakLabels, 0);
  EXPECT_FALSE(w->IsInvalid()) << "the pending paint ran inside the restores";
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(apPeakLabelButtons[k], nullptr) << k;
  // A click with a paint pending: the label lives through the click, and the paint's removal
  // follows it.
  ASSERT_TRUE(w->SendCommand(CM_SHOW_PEAK_MW));
  ASSERT_NE(apPeakLabelButtons[1], nullptr);
  testkit::FakeClock clock;
  program.dialogs.clear();
  w->Invalidate();
  ShowPeakInfoAtCursor(*w, 1);
  EXPECT_EQ(program.dialogs.asked().size(), 1u) << "the box of the peak's information";
  EXPECT_EQ(nPeakLabels, 0);
  EXPECT_EQ(apPeakLabelButtons[1], nullptr);
  EXPECT_FALSE(bPeakInfoShown);
  // Labels shown again live until the next paint, as ever.
  ASSERT_TRUE(w->SendCommand(CM_SHOW_PEAK_MW));
  EXPECT_EQ(nPeakLabels, 3);
  w->Invalidate();
  w->RenderClient();
  EXPECT_EQ(nPeakLabels, 0);
}

// ---- Integration of a range -----------------------------------------------------------------------

TEST_F(DistributionTools, IntegratedRangeIsReportedForEachKindOfModel) {
  struct Case {
    const char* name;
    std::uint8_t* model;
    std::vector<std::uint8_t*> more;
    std::string head;  // the start of the report
  } cases[] = {
      {"c(s)",
       &bMCDinS,
       {},
       "Integral from 2.000000 to 5.000000:\nLoading Concentration [Signal] = 10.500000 "
       "(21.000%of total)\nWeight (Signal) Average = 3.714286\n Std. deviation[as sqrt(second "
       "central moment)] = 0.839 (best done without regularization)\nsw transformed to 20,w "
       "conditions = "},
      {"c(M)",
       &bContinuousModel,
       {},
       "Integral from 2.000000 to 5.000000:\nLoading Concentration [Signal] = "},
      {"f(M) with scaling law",
       &bFMScalingLaw,
       {},
       "Integral from 2.000000 to 5.000000:\nLoading Concentration "
       "[Signal] = "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bMCDinS = 0;
    MakeRamp(c.model);
    if (c.model == &bContinuousModel || c.model == &bFMScalingLaw) {
      // The c(M) family integrates over the molar masses: the same ramp there.
      for (int i = 1; i <= 11; ++i) pMCDGridAlt[i] = static_cast<float>(i - 1);
    }
    program.dialogs.clear();
    program.clipboard.setText("");
    std::vector<platform::Primitive> log;
    w->SetDrawLog(&log);
    ReportDistributionIntegral(*w, 2, 5, 0, 0);
    w->SetDrawLog(nullptr);
    ASSERT_EQ(program.dialogs.asked().size(), 1u);
    EXPECT_EQ(program.dialogs.asked()[0].caption, "INTEGRATE DISTRIBUTION");
    const std::string text = program.dialogs.asked()[0].text;
    EXPECT_EQ(text.rfind(c.head, 0), 0u) << text;
    EXPECT_EQ(program.clipboard.text(), "10.5\t3.71429\n");
    EXPECT_EQ(panetest::CountPictures(log, "shaded range", platform::Primitive::Origin::Direct), 1);
    if (c.model == &bMCDinS) {
      // s20,w of 3.714286 S in a buffer of density 1: (1 - 0.73 * 0.99823) / (1 - 0.73).
      EXPECT_NEAR(NumberAfter(text, "conditions = "), 3.714286 * (1 - 0.73 * 0.99823) / 0.27, 2e-6);
    }
    if (c.model == &bFMScalingLaw) {
      EXPECT_NEAR(NumberAfter(text, "z-Average = "), 3.903846, 2e-6) << text;
      EXPECT_NEAR(NumberAfter(text, "Mz/Mw = "), 3.903846 / 3.714286, 2e-6);
    }
    if (c.model == &bContinuousModel) {
      EXPECT_EQ(text.find("sw transformed"), std::string::npos);
    }
    // The pane at full scale afterwards, the selection ended.
    EXPECT_EQ(pDistributionPlot->xMin, DistPlotCurves().pDistPlotXVector->data[0]);
    EXPECT_EQ(pDistributionPlot->xMax, DistPlotCurves().pDistPlotXVector->data[10]);
    EXPECT_FALSE(bRangeSelectionArmed || bIntegrationRangeRequest || bRangeZoom);
    FreeContiModelArrays();
    *c.model = 0;
  }
}

TEST_F(DistributionTools, IntegratedRangeOfLightScatteringAndOfTheTwoDimensionalModel) {
  // I(Rh): log10 Rh (m) from -9 to -7, flat; the limits are shown in nm.
  bDLSData = 1;
  MakeRamp(&bDLSIRh);
  for (int i = 1; i <= 11; ++i) pMCDGrid[i] = -9 + 0.2f * static_cast<float>(i - 1), pMCDValues[i] = 1;
  const int highlights = nSRangeHighlights;
  ReportDistributionIntegral(*w, -9, -8, 0, 0);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const std::string ls = program.dialogs.asked()[0].text;
  EXPECT_EQ(
      ls.rfind("Integral from 1.000000 to 10.000000 nm:\nTotal Signal = 1.000000 (50.000%of total)\nSignal "
               "Average R = ",
               0),
      0u)
      << ls;
  // The mean of log10 Rh is -8.5: 10^0.5 nm.
  EXPECT_NEAR(NumberAfter(ls, "Average R = "), std::sqrt(10.0), 1e-5);
  EXPECT_EQ(nSRangeHighlights, highlights) << "no s range of light scattering";
  FreeContiModelArrays();
  bDLSData = bDLSIRh = 0;

  // c(s, f/f0): the second-axis range selects the 2-D points.
  MakeRamp(&bCsff0);
  nMCDsResolution2D = 2;
  ASSERT_TRUE(AllocTwoDimensionalArrays(2, 2));
  const float s[] = {0, 3, 4}, ff0[] = {0, 1.2f, 1.8f}, m[] = {0, 40000, 90000}, c[] = {0, 1, 3};
  for (int j = 1; j <= 2; ++j) {
    pMCD2DS[j] = s[j], pMCD2DFf0[j] = ff0[j], pMCD2DM[j] = m[j], pMCD2DValues[j] = c[j];
    pMCD2DD[j] = 1e-7f, pMCD2DRh[j] = 3;
  }
  program.dialogs.clear();
  ReportDistributionIntegral(*w, 2, 5, 1.0f, 1.5f);
  EXPECT_EQ(x2DRangeLow, 1.0f);
  EXPECT_EQ(x2DRangeHigh, 1.5f);
  const std::string text = program.dialogs.asked()[0].text;
  EXPECT_EQ(text.rfind("Integral from 2.000000 to 5.000000 (x) and 1.000000 to 1.500000 (y):\n", 0), 0u)
      << text;
  // Only the point at f/f0 1.2 is inside: its M.
  EXPECT_NEAR(NumberAfter(text, "Z (Signal) Average M = "), 40000, 1e-3);
  EXPECT_NEAR(NumberAfter(text, "Weight (Signal) Average ff0w = "), 1.2, 1e-6);
}

// The shading follows the curve between its limits: from the value at the lower limit over the
// grid points in between to the value at the upper one, nothing outside them.
TEST_F(DistributionTools, ShadedRangeFollowsTheCurveBetweenItsLimits) {
  MakeCs();
  const CWINPlot& plot = *pDistributionPlot;
  const QRect pane(canvasmap::PlotPixel(*w, plot.nLeft, plot.nTop),
                   canvasmap::PlotPixel(*w, plot.nRight, plot.nBottom));
  // The columns of a range in the plot of the moment (the c(M) view below is a new plot).
  auto columns = [this](float a, float b) {
    const CWINPlot& p = *pDistributionPlot;
    return QRect(canvasmap::PlotPixel(*w, p.MapX(a), p.nTop), canvasmap::PlotPixel(*w, p.MapX(b), p.nBottom));
  };
  EXPECT_EQ(CountRed(w->BackingImage(), pane), 0);
  ShadeDistributionRange(*w, 3.5f, 2.5f, 12, 0x0000FF);  // either order
  QImage image = w->BackingImage().copy();
  testkit::SaveImage(image, "shaded-range-1400x1000.png");
  EXPECT_GT(CountRed(image, columns(2.5f, 3.5f)), 200);
  EXPECT_EQ(CountRed(image, columns(0.05f, 2.4f)), 0);
  EXPECT_EQ(CountRed(image, columns(3.6f, 15)), 0);
  // The value at the limits is interpolated: the red reaches the curve's height at 2.5 S.
  const QPoint edge = canvasmap::DataPixel(*w, plot, 2.5f, static_cast<float>(Gauss(2.5, 3, 0.3)));
  EXPECT_GT(CountRed(image, QRect(edge.x() - 1, edge.y() - 3, 4, 7)), 0);
  // Nothing for equal limits, for light-scattering data and for boundary analyses.
  w->Invalidate();
  w->RenderClient();
  ShadeDistributionRange(*w, 7, 7, 12, 0x0000FF);
  for (std::uint8_t* flag : {&bDLSData, &bBoundaryAnalysis}) {
    *flag = 1;
    ShadeDistributionRange(*w, 7, 9, 12, 0x0000FF);
    *flag = 0;
  }
  EXPECT_EQ(CountRed(w->BackingImage(), pane), 0);
  // Shown as c(M): the limits are molar masses, those of the 8 S species.
  w->SendCommand(CM_TRANSFORM_CS_TO_CM);
  w->RenderClient();
  ShadeDistributionRange(*w, static_cast<float>(SphereMass(7, 1.2)), static_cast<float>(SphereMass(9, 1.2)),
                         12, 0x0000FF);
  image = w->BackingImage().copy();
  testkit::SaveImage(image, "shaded-range-cm-1400x1000.png");
  EXPECT_GT(CountRed(image,
                     columns(static_cast<float>(SphereMass(7, 1.2)), static_cast<float>(SphereMass(9, 1.2)))),
            100);
}

// An integral over a distribution without area: the share of a total of 0 is taken of 1.
TEST_F(DistributionTools, IntegralOfADistributionWithoutAreaShowsNoNumberThatIsNone) {
  MakeRamp();
  for (int i = 1; i <= 11; ++i) pMCDValues[i] = 0;
  ReportDistributionIntegral(*w, 2, 5, 0, 0);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const std::string text = program.dialogs.asked()[0].text;
  EXPECT_EQ(
      text.rfind(
          "Integral from 2.000000 to 5.000000:\nLoading Concentration [Signal] = 0.000000 (0.000%of total)",
          0),
      0u)
      << text;
  EXPECT_EQ(text.find("nan"), std::string::npos);
}

// ---- Zoom -----------------------------------------------------------------------------------------

TEST_F(DistributionTools, ZoomShowsTheRangeUpToItsLargestValueAndFullScaleTheWhole) {
  MakeCs();
  bInfoWizardMessages = 1;
  program.dialogs.clear();
  w->SendCommand(CM_RESCALE_DISTRIBUTION_PLOT);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "SELECT RANGE");
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "determine the range by drawing a rectangle while the right mouse button is down");
  EXPECT_TRUE(bRangeZoom && bRangeSelectionArmed);
  EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Cross);

  // The rectangle 6..10 S: the second species up to its height 0.5.
  ZoomDistributionPlot(*w, 6, 10);
  EXPECT_FALSE(bRangeZoom || bRangeSelectionArmed);
  EXPECT_FALSE(bDistZoomKept) << "kept only for the realtime update";
  const CWINPlot& plot = *pDistributionPlot;
  EXPECT_TRUE(w->IsInvalid());
  const QImage zoomed = w->RenderClient();
  testkit::SaveImage(zoomed, "distribution-zoom-6-10-1400x1000.png");
  EXPECT_EQ(plot.xMin, 6);
  EXPECT_EQ(plot.xMax, 10);
  EXPECT_EQ(plot.yMin, 0);
  EXPECT_NEAR(plot.yMax, 0.5, 1e-6);
  // The top of the second peak at the top of the frame, its flank drawn in black inside the pane.
  EXPECT_NEAR(plot.MapY(0.5f), plot.nTop, 1);
  const double flank = 0.5 * Gauss(8.5, 8, 0.5);
  EXPECT_GT(CountColor(zoomed, Qt::black,
                       QRect(canvasmap::DataPixel(*w, plot, 8.5f, static_cast<float>(flank)) - QPoint(3, 3),
                             QSize(7, 7))),
            0);

  w->SendCommand(CM_FULLSCALE_DISTRIBUTION_PLOT);
  w->RenderClient();
  EXPECT_FLOAT_EQ(plot.xMin, pMCDGrid[1]);
  EXPECT_FLOAT_EQ(plot.xMax, pMCDGrid[nMCDGridPoints]);
  EXPECT_EQ(plot.yMin, 0);
  EXPECT_NEAR(plot.yMax, 1, 1e-6);

  // A range without a positive value: the y range 0..0 is not taken, the pane still draws.
  for (int i = 1; i <= nMCDGridPoints; ++i)
    if (pMCDGrid[i] > 13) pMCDValues[i] = 0;
  ZoomDistributionPlot(*w, 13.5f, 14.5f);
  const QImage empty = w->RenderClient();
  EXPECT_TRUE(std::isfinite(plot.xScale) && std::isfinite(plot.yScale) && std::isfinite(plot.yOffset));
  const double side = Gauss(3.5, 3, 0.3);
  EXPECT_GT(CountColor(empty, Qt::black,
                       QRect(canvasmap::DataPixel(*w, plot, 3.5f, static_cast<float>(side)) - QPoint(3, 3),
                             QSize(7, 7))),
            0);

  // During the realtime update the zoom is kept for the next runs.
  bRealtimeUpdate = 1;
  ZoomDistributionPlot(*w, 6, 10);
  EXPECT_TRUE(bDistZoomKept);
  EXPECT_EQ(xDistZoomLow, 6);
  EXPECT_EQ(xDistZoomHigh, 10);
}

// "plot M-ff0" shows molar mass across: full scale spans the shown molar masses.
TEST_F(DistributionTools, FullScaleOfTheMolarMassDisplayOfCsff0SpansItsMolarMasses) {
  saved_.keep(b2DShowMFf0, xMCDResolution, ff0resolution, ff0min, ff0max);
  b2DShowMFf0 = 1;
  bContinuousModel = bCsff0 = 1;
  xMCDResolution = 3, ff0resolution = 2, ff0min = 1, ff0max = 2;
  ASSERT_TRUE(AllocDistributionArrays(3));
  nMCDsResolution2D = 6;
  ASSERT_TRUE(AllocTwoDimensionalArrays(6, 2));
  for (int j = 1; j <= 6; ++j) {
    const int k = (j - 1) % 3 + 1;
    pMCD2DS[j] = static_cast<float>(k), pMCD2DFf0[j] = j <= 3 ? 1.0f : 2.0f;
    pMCD2DM[j] = static_cast<float>(SphereMass(k, pMCD2DFf0[j])), pMCD2DValues[j] = static_cast<float>(j);
    pMCD2DD[j] = 1e-7f, pMCD2DRh[j] = 2;
  }
  for (int k = 1; k <= 3; ++k) pMCDGrid[k] = static_cast<float>(k), pMCDValues[k] = 1;
  MakeDistributionDisplay();
  ASSERT_TRUE(b2DPlotShown);
  w->SendCommand(CM_FULLSCALE_DISTRIBUTION_PLOT);
  const QImage image = w->RenderClient();
  testkit::SaveImage(image, "fullscale-m-ff0-1400x1000.png");
  EXPECT_FLOAT_EQ(pDistributionPlot->xMin, static_cast<float>(SphereMass(1, 1)));
  EXPECT_FLOAT_EQ(pDistributionPlot->xMax, static_cast<float>(SphereMass(3, 2)));
  EXPECT_NEAR(pDistributionPlot->yMax, 2, 1e-6) << "the largest f/f0 shown";
}

// ---- Transforms -------------------------------------------------------------------------------------

TEST_F(DistributionTools, S20wTransformAsksItsValuesAndIsAllowedOncePerRun) {
  MakeCs();
  ASSERT_NE(pSelectRangeButton, nullptr);
  const std::vector<float> s(pMCDGrid + 1, pMCDGrid + 1 + nMCDGridPoints);
  program.dialogs.clear();
  // A buffer of density 1.01 and 1.1 times the viscosity of water, vbar 0.74 at 20 C.
  AnswerS20w("0.74", "0.73", "1.01", "0.011022");
  w->SendCommand(CM_TRANSFORM_S_TO_S20W);
  const auto& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[0].caption, "");
  EXPECT_EQ(asked[0].text, "transform s to s20?");
  const char* prompts[] = {
      "enter partial specific volume [ml/g] at 20C", "enter partial specific volume [ml/g] in experiment",
      "enter buffer density [g/ml] in experiment", "enter absolute viscosity (Poise) in experiment"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(asked[static_cast<std::size_t>(k + 1)].prompt.prompt, prompts[k]);
    EXPECT_EQ(asked[static_cast<std::size_t>(k + 1)].caption,
              k < 3 ? "Transform s to Rh Distribution" : "CALCULATE FRICTIONAL AND AXIAL RATIOS");
  }
  EXPECT_NEAR(std::stod(asked[4].prompt.initial), 0.01002, 1e-6) << "water's viscosity in poise";
  // s20,w = s (1 - v20 rho20w) eta / ((1 - v rho) eta20w).
  const double f = (1 - 0.74 * 0.99823) * 1.1022e-3 / ((1 - 0.73 * 1.01) * 1.002e-3);
  for (int i = 1; i <= nMCDGridPoints; i += 50)
    EXPECT_NEAR(pMCDGrid[i], s[static_cast<std::size_t>(i - 1)] * f,
                2e-6 * s[static_cast<std::size_t>(i - 1)] * f);
  EXPECT_FLOAT_EQ(VBAR20, 0.74f);
  EXPECT_STREQ(pDistributionPlot->szXLabel, "s20 [S]");
  EXPECT_EQ(pSelectRangeButton, nullptr);
  EXPECT_TRUE(bMCDTransformed);
  EXPECT_TRUE(w->IsInvalid());
  testkit::SaveImage(w->RenderClient(), "distribution-s20w-1400x1000.png");

  // A second transform before a new run is refused, with the error sound.
  const std::string before = Snapshot();
  program.dialogs.clear();
  w->SendCommand(CM_TRANSFORM_S_TO_S20W);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "ERROR");
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "distribution is already transformed - need to recalculate first");
  EXPECT_EQ(program.dialogs.asked()[0].message.icon, platform::Icon::Error);
  EXPECT_EQ(Sounds("error.wav"), 1);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(DistributionTools, CancelledTransformStillCountsAsTheRunsTransform) {
  MakeCs();
  program.dialogs.answerMessage(platform::IDNO);
  const std::string before = Snapshot();
  w->SendCommand(CM_TRANSFORM_S_TO_S20W);
  EXPECT_TRUE(bMCDTransformed);
  EXPECT_EQ(Snapshot(), before);
  program.dialogs.clear();
  w->SendCommand(CM_TRANSFORM_S_TO_RH);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "distribution is already transformed - need to recalculate first");
  // Neither the peak labels nor the integration work on a transformed abscissa.
  w->SendCommand(CM_SHOW_PEAK_MW);
  EXPECT_EQ(nPeakLabels, 0);
  program.dialogs.clear();
  w->SendCommand(CM_INTEGRATE_DISTRIBUTION);
  EXPECT_FALSE(bRangeSelectionArmed || bIntegrationRangeRequest);
  EXPECT_TRUE(program.dialogs.asked().empty());
}

// The whole road of command 525 on s 1..11 S: s20,w, the Stokes radius, then the values divided by
// the power series of the coefficient file, which comes from an open dialog.
TEST_F(DistributionTools, StokesRadiusWithTheCorrectionForASizeDependentSignal) {
  auto fresh = [this] {
    MakeRamp();
    for (int i = 1; i <= 11; ++i) pMCDGrid[i] = static_cast<float>(i);
  };
  // Stokes radius only: the reference.
  fresh();
  AnswerS20w();
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDNO);
  w->SendCommand(CM_TRANSFORM_S_TO_RH);
  ASSERT_TRUE(bMCDGridInRh);
  EXPECT_STREQ(pDistributionPlot->szXLabel, "Rh [nm]");
  testkit::SaveImage(w->RenderClient(), "distribution-rh-1400x1000.png");
  const std::vector<float> rh(pMCDGrid + 1, pMCDGrid + 12), values(pMCDValues + 1, pMCDValues + 12);
  const std::string reference = Snapshot();
  FreeContiModelArrays();
  bMCDTransformed = bMCDGridInRh = 0;

  // With the correction a(R) = 1 + 0.5 R.
  fresh();
  testkit::WriteFile(program.file("MieScatCoeffs.dat"), "1\n0.5\n");
  program.dialogs.clear();
  AnswerS20w();
  program.dialogs.answerMessage(platform::IDYES)
      .answerMessage(platform::IDYES)
      .answerFiles(program.folder.path().string(), {"MieScatCoeffs.dat"});
  w->SendCommand(CM_TRANSFORM_S_TO_RH);
  const auto& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 8u);
  EXPECT_EQ(asked[5].text, "transform s20 to Stokes-Radius?");
  EXPECT_EQ(asked[6].text, "correct distribution c(R) for a size-dependent signal a(R)?");
  const platform::FileDialogRequest& r = asked[7].file;
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.title, "open power series for a(R)");
  EXPECT_EQ(r.initialName, "MieScatCoeffs.dat");
  EXPECT_EQ(r.defaultExt, "dat");
  EXPECT_TRUE(r.fileMustExist && r.pathMustExist);
  EXPECT_FALSE(r.multiSelect);
  for (int i = 1; i <= 11; ++i) {
    EXPECT_EQ(pMCDGrid[i], rh[static_cast<std::size_t>(i - 1)]);
    EXPECT_FLOAT_EQ(pMCDValues[i], values[static_cast<std::size_t>(i - 1)] /
                                       (1 + 0.5f * rh[static_cast<std::size_t>(i - 1)]));
  }
  EXPECT_TRUE(w->IsInvalid());
  // The integration refuses a Stokes-radius abscissa.
  w->SendCommand(CM_INTEGRATE_DISTRIBUTION);
  EXPECT_FALSE(bRangeSelectionArmed);
  FreeContiModelArrays();
  bMCDTransformed = bMCDGridInRh = 0;

  // No coefficient, or a(R) below 0 at some point (1.9 - R beyond 1.9 nm): the error, and the values
  // bit for bit those of the Stokes radius.
  for (const char* content : {"", "1.9\n-1\n"}) {
    SCOPED_TRACE(content);
    fresh();
    testkit::WriteFile(program.file("MieScatCoeffs.dat"), content);
    program.dialogs.clear();
    AnswerS20w();
    program.dialogs.answerMessage(platform::IDYES)
        .answerMessage(platform::IDYES)
        .answerFiles(program.folder.path().string(), {"MieScatCoeffs.dat"});
    w->SendCommand(CM_TRANSFORM_S_TO_RH);
    ASSERT_EQ(program.dialogs.asked().size(), 9u);
    EXPECT_EQ(program.dialogs.asked()[8].caption, "ERROR");
    EXPECT_EQ(program.dialogs.asked()[8].text, "could not calculate Rh from s20 in distribution");
    EXPECT_EQ(Snapshot(), reference);
    FreeContiModelArrays();
    bMCDTransformed = bMCDGridInRh = 0;
  }
}

TEST_F(DistributionTools, IntegralFormAndTheCMViewFromTheirCommands) {
  MakeRamp();
  w->SendCommand(CM_DIFFERENTIAL_TO_INTEGRAL);
  EXPECT_FLOAT_EQ(pMCDValues[11], 50);  // the area under s from 0 to 10
  EXPECT_TRUE(w->IsInvalid());
  // Ignored for boundary analyses and light-scattering data.
  for (std::uint8_t* flag : {&bBoundaryAnalysis, &bDLSData}) {
    *flag = 1;
    w->SendCommand(CM_DIFFERENTIAL_TO_INTEGRAL);
    EXPECT_FLOAT_EQ(pMCDValues[11], 50);
    *flag = 0;
  }
  FreeContiModelArrays();
  MakeRamp();
  w->SendCommand(CM_TRANSFORM_CS_TO_CM);
  EXPECT_TRUE(bDistPlotShowsM);
  EXPECT_STREQ(pDistributionPlot->szXLabel, "molar mass [Da]");
  const float once = pMCDValues[5];
  w->SendCommand(CM_TRANSFORM_CS_TO_CM);
  EXPECT_EQ(pMCDValues[5], once) << "converted once until a new run";
}

// ---- Integration commands -------------------------------------------------------------------------

TEST_F(DistributionTools, IntegrateArmsTheRangeSelectionAndAClickGivesItUp) {
  MakeCs();
  ASSERT_NE(pSelectRangeButton, nullptr);
  // The button above the pane's right end: 1275..1355 x 601..628 at 1400 x 1000.
  EXPECT_EQ(pSelectRangeButton->nLeft, 1275);
  EXPECT_EQ(pSelectRangeButton->nRight, 1355);
  EXPECT_EQ(pSelectRangeButton->nTop, 601);
  EXPECT_EQ(pSelectRangeButton->nBottom, 628);
  w->SendCommand(CM_SHOW_PEAK_MW);
  ASSERT_GT(nPeakLabels, 0);
  bInfoWizardMessages = 1;
  program.dialogs.clear();
  w->SendCommand(CM_INTEGRATE_DISTRIBUTION);
  EXPECT_TRUE(pSelectRangeButton->bOn) << "\"select range\"";
  EXPECT_TRUE(bIntegrationRangeRequest && bRangeSelectionArmed);
  EXPECT_EQ(nPeakLabels, 0);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "SELECT INTEGRATION RANGE");
  EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Cross);
  testkit::SaveImage(w->BackingImage(), "select-range-1400x1000.png");
  w->SendCommand(CM_INTEGRATE_DISTRIBUTION);
  EXPECT_FALSE(pSelectRangeButton->bOn) << "\"integrate\"";
  EXPECT_FALSE(bIntegrationRangeRequest || bRangeSelectionArmed || bRangeZoom);
  EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Arrow);
  // Inert with a Stokes-radius abscissa.
  bMCDGridInRh = 1;
  w->SendCommand(CM_INTEGRATE_DISTRIBUTION);
  EXPECT_FALSE(bRangeSelectionArmed || pSelectRangeButton->bOn);
}

TEST_F(DistributionTools, RangesFromAFileAreIntegratedAtOnceIntoTheDataFolder) {
  MakeRamp();
  const std::string ranges = program.file("ranges.dat");
  testkit::WriteFile(ranges, "2 5\n5 8\n");
  // Switched on: the file chosen, its path in the pointer file, the question of the preference.
  program.dialogs.answerFiles(program.folder.path().string(), {"ranges.dat"}).answerMessage(platform::IDYES);
  w->SendCommand(CM_USE_INTEGRATION_RANGES_FILE);
  ASSERT_TRUE(bIntegrationRangesFromFile);
  EXPECT_EQ(testkit::ReadFile(szIntegrationRangeFile), ranges);
  EXPECT_EQ(program.dialogs.asked()[1].caption, "SET PREFERENCE");
  EXPECT_EQ(program.dialogs.asked()[1].text,
            "switching on integration range from file \n" + ranges + " \n - save as default setting?");
  EXPECT_EQ(Sounds("ok.wav"), 1);

  program.dialogs.clear();
  w->SendCommand(CM_INTEGRATE_DISTRIBUTION);
  EXPECT_FALSE(pSelectRangeButton->bOn) << "one click integrates and leaves the button off";
  EXPECT_FALSE(bRangeSelectionArmed);
  const std::string report = testkit::ReadFile(program.file("integrals.dat"));
  EXPECT_EQ(
      report.rfind(
          "automatic integration limits are switched on, using file " + ranges +
              ":\n1: from 2.00S to "
              "5.00S\n\t c = 10.5000 (this is considered total for following % amounts), sw = 3.714\n2: "
              "from 5.00S to 8.00S\n\t c = 19.5000 (185.71% of c in range #1), sw = 6.615\n",
          0),
      0u)
      << report;
  ASSERT_EQ(program.launcher.files.size(), 1u);
  EXPECT_EQ(program.launcher.files[0], program.file("integrals.dat"));
  const std::vector<std::string> rows = Rows(program.clipboard.text());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Cells(rows[0]), (std::vector<std::string>{"2", "5", "10.5", "100", "3.71429"}));
  EXPECT_EQ(Cells(rows[1]), (std::vector<std::string>{"5", "8", "19.5", "185.714", "6.61538"}));

  // Without a text editor to start, the report is still written and copied, and the failure told.
  program.launcher.programsExist = false;
  program.dialogs.clear();
  program.clipboard.setText("");
  std::filesystem::remove(program.file("integrals.dat"));
  w->SendCommand(CM_INTEGRATE_DISTRIBUTION);
  EXPECT_EQ(program.dialogs.countContaining("could not open " + program.file("integrals.dat") +
                                            " in a text editor"),
            1);
  EXPECT_TRUE(std::filesystem::exists(program.file("integrals.dat")));
  EXPECT_EQ(Rows(program.clipboard.text()).size(), 2u);
  program.launcher.programsExist = true;

  // A missing range file: its messages, nothing integrated.
  std::filesystem::remove(ranges);
  program.dialogs.clear();
  program.clipboard.setText("");
  w->SendCommand(CM_INTEGRATE_DISTRIBUTION);
  EXPECT_EQ(program.dialogs.countContaining("could not load distribution ranges from file " + ranges), 1);
  EXPECT_EQ(program.clipboard.text(), "");

  // Switched off again.
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_USE_INTEGRATION_RANGES_FILE);
  EXPECT_FALSE(bIntegrationRangesFromFile);
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "switching off integration range from file - \nsave as default setting?");
}

TEST_F(DistributionTools, RangeFileThatCannotBeChosenIsReported) {
  MakeRamp();
  program.dialogs.answerFileCancel();
  w->SendCommand(CM_USE_INTEGRATION_RANGES_FILE);
  EXPECT_FALSE(bIntegrationRangesFromFile);
  ASSERT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(program.dialogs.asked()[1].caption, "SET DISTRIBUTION RANGE");
  EXPECT_EQ(program.dialogs.asked()[1].text, "could not load distribution ranges from file");
  EXPECT_EQ(Sounds("error.wav"), 1);
}

// ---- Saving ---------------------------------------------------------------------------------------

TEST_F(DistributionTools, SavedDistributionIsThePlottedCurve) {
  MakeRamp();
  program.dialogs.answerFiles(program.folder.path().string(), {"c.dat"});
  w->SendCommand(CM_SAVE_CONTINUOUS_DISTRIBUTION);
  const platform::FileDialogRequest& r = program.dialogs.asked()[0].file;
  EXPECT_TRUE(r.save);
  EXPECT_EQ(r.title, "save mass distribution as");
  EXPECT_EQ(r.initialName, "newdat.dat");
  EXPECT_EQ(r.defaultExt, "dat");
  EXPECT_TRUE(r.overwritePrompt);
  EXPECT_FALSE(r.fileMustExist || r.pathMustExist || r.multiSelect) << "a new name can be chosen";
  std::string expected;
  for (int i = 0; i <= 10; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%e %e\n", static_cast<double>(i), static_cast<double>(i));
    expected += line;
  }
  EXPECT_EQ(testkit::ReadFile(program.file("c.dat")), expected);
  // Shown over M (command 589): the file is the c(M) curve.
  w->SendCommand(CM_TRANSFORM_CS_TO_CM);
  program.dialogs.answerFiles(program.folder.path().string(), {"cm.dat"});
  w->SendCommand(CM_SAVE_CONTINUOUS_DISTRIBUTION);
  const std::vector<std::string> lines = Rows(testkit::ReadFile(program.file("cm.dat")));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(std::stod(lines[4].substr(0, lines[4].find(' '))), 5000);
  // An unopenable path: the message, nothing written.
  const std::string nowhere = program.file("missing");
  program.dialogs.clear();
  program.dialogs.answerFiles(nowhere, {"c.dat"});
  w->SendCommand(CM_SAVE_CONTINUOUS_DISTRIBUTION);
  EXPECT_EQ(program.dialogs.countContaining("\n\aAttention: could not open " + nowhere + "/c.dat"), 1);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  // Cancel writes nothing.
  program.dialogs.answerFileCancel();
  w->SendCommand(CM_SAVE_CONTINUOUS_DISTRIBUTION);
}

TEST_F(DistributionTools, TwoDimensionalDistributionIsSavedAsSixColumnsOrAsItsMarginal) {
  MakeRamp(&bCsff0);
  nMCDsResolution2D = 2;
  ASSERT_TRUE(AllocTwoDimensionalArrays(2, 2));
  for (int j = 1; j <= 2; ++j) {
    pMCD2DS[j] = static_cast<float>(j), pMCD2DM[j] = 1000.0f * static_cast<float>(j), pMCD2DFf0[j] = 1.5f;
    pMCD2DD[j] = 2e-7f, pMCD2DRh[j] = 3, pMCD2DValues[j] = 0.25f;
  }
  program.dialogs.answerFiles(program.folder.path().string(), {"two.dat"}).answerMessage(platform::IDYES);
  w->SendCommand(CM_SAVE_CONTINUOUS_DISTRIBUTION);
  EXPECT_EQ(program.dialogs.asked()[1].text, "2d distributions?");
  EXPECT_EQ(testkit::ReadFile(program.file("two.dat")),
            "1.000000e+00 1.000000e+03 1.500000e+00 2.000000e-07 3.000000e+00 2.500000e-01\n"
            "2.000000e+00 2.000000e+03 1.500000e+00 2.000000e-07 3.000000e+00 2.500000e-01\n");
  program.dialogs.answerFiles(program.folder.path().string(), {"marginal.dat"}).answerMessage(platform::IDNO);
  w->SendCommand(CM_SAVE_CONTINUOUS_DISTRIBUTION);
  EXPECT_EQ(Rows(testkit::ReadFile(program.file("marginal.dat"))).size(), 11u);
}

TEST_F(DistributionTools, HelpModeShowsTheHelpPromptForSaveAndTheStokesRadius) {
  MakeRamp();
  for (int command : {CM_SAVE_CONTINUOUS_DISTRIBUTION, CM_TRANSFORM_S_TO_RH}) {
    program.dialogs.clear();
    w->bHelpMode = 1;
    w->SendCommand(command);
    ASSERT_EQ(program.dialogs.asked().size(), 1u) << command;
    EXPECT_EQ(program.dialogs.asked()[0].caption, "HELP");
    EXPECT_FALSE(bMCDTransformed);
  }
}

// ---- Clicks on the select-range button ----------------------------------------------------------

TEST_F(DistributionTools, ClicksOnTheSelectRangeButtonArmAndGiveUpTheSelection) {
  MakeCs();
  w->RenderClient();
  const QImage withoutLabels = w->BackingImage().copy();
  w->SendCommand(CM_SHOW_PEAK_MW);
  ASSERT_GT(nPeakLabels, 0);
  const QRect label = ClientRect(*apPeakLabelButtons[1]);
  ASSERT_NE(w->BackingImage().copy(label), withoutLabels.copy(label));
  bPeakInfoShown = 1;
  const QPoint centre = ClientRect(*pSelectRangeButton).center();
  testkit::Click(*w, centre);
  EXPECT_TRUE(pSelectRangeButton->bOn) << "\"select range\"";
  EXPECT_TRUE(bIntegrationRangeRequest && bRangeSelectionArmed);
  EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Cross);
  // The peak labels went first, with the pixels under them put back.
  EXPECT_EQ(nPeakLabels, 0);
  EXPECT_EQ(bPeakInfoShown, 0);
  EXPECT_EQ(w->BackingImage().copy(label), withoutLabels.copy(label));
  testkit::SaveImage(w->BackingImage(), "select-range-clicked.png");
  // The next click gives the selection up.
  bRangeZoom = bRangeBand = 1;
  testkit::Click(*w, centre);
  EXPECT_FALSE(pSelectRangeButton->bOn) << "\"integrate\"";
  EXPECT_FALSE(bIntegrationRangeRequest || bRangeSelectionArmed || bRangeZoom || bRangeBand);
  EXPECT_EQ(platform::CurrentCursor(), platform::Cursor::Arrow);

  // With the ranges from a file one click integrates them and leaves the button off.
  const std::string ranges = program.file("ranges.dat");
  testkit::WriteFile(ranges, "2 5\n5 8\n");
  program.dialogs.answerFiles(program.folder.path().string(), {"ranges.dat"}).answerMessage(platform::IDNO);
  w->SendCommand(CM_USE_INTEGRATION_RANGES_FILE);
  ASSERT_TRUE(bIntegrationRangesFromFile);
  testkit::Click(*w, centre);
  EXPECT_FALSE(pSelectRangeButton->bOn);
  EXPECT_FALSE(bRangeSelectionArmed || bIntegrationRangeRequest);
  EXPECT_TRUE(std::filesystem::exists(program.file("integrals.dat")));
}

}  // namespace
