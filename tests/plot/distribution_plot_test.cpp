// The distribution plot: made by the grid set-up in its pane below the residuals and released with
// the distribution, the titles of each model, the limits a newly selected model starts from, the
// colour-coded display of c(s, f/f0) (its rectangles, its choices, the discrete species left out),
// and the c(M) view of a c(s).  The plot is driven as the program drives it: through the display
// that the grid set-up and the release of the arrays call (distrib/distribution_display.h).

#include "plot/distribution_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "distrib/conti_grid.h"
#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/kernel_storage.h"
#include "lammsystems/globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/globals.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "plot/analysis_plots.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "scandata/globals.h"
#include "tests/plot/pane_scans.h"
#include "tests/testkit/testkit.h"

namespace {

void ClearModel() {
  for (std::uint8_t* flag :
       {&bMCDinS, &bCsff0, &bCsff0PlusDiscrete, &bLsGStar, &bElectrophoresisLsG, &bFMScalingLaw,
        &bCsInvariantD, &b2DShowM, &b2DShowRh, &b2DShowD, &b2DShowMFf0, &bDistPlotShowsM, &bMsTableRun,
        &bQuietDistPlotSetup, &bMCDLogGrid, &bMCDGridFromFile, &bSRangeWarningAccepted})
    *flag = 0;
  bFMNoDiffusion = 0;
}

class DistributionPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    previousTemp_ = szTempFolder;
    szTempFolder = temp_.str();  // where the residual pane writes "ScanRms.dat"
    panetest::InstallPaneScans({});
    DistributionDisplay display;
    display.release = FreeDistributionPlot;
    display.make = MakeDistributionPlot;
    previous_ = SetDistributionDisplay(std::move(display));
    ClearModel();
    bContinuousModel = bMCDinS = 1;
    MCDsmin = 0;
    MCDsmax = 15;
    xMCDResolution = 40;
    ff0min = 1;
    ff0max = 2;
    ff0resolution = 3;
    xFrictionalRatio = 1.2f;
    VBAR = 0.73f;
    fBufferDensity = 1;
    VBARRHO = VBAR;
    RELVISCOSITY = 1;
    xTemperatureK = 293.15f;
    szSdistFile[0] = '\0';
  }
  void TearDown() override {
    FreeKernelMatrix(nKernelBlockRows);
    FreeNormalEquations(nNeqBlockRows);
    FreeContiModelArrays();
    SetDistributionDisplay(std::move(previous_));
    ClearModel();
    bContinuousModel = 0;
    bRegShowBoth = 0;
    nMarkSize = 15;
    panetest::ResetPanes();
    szTempFolder = previousTemp_;
  }
  // The grid of the selected model with its plot; the blocks are not needed here.
  void SetUpGrid() {
    ASSERT_TRUE(SetupContiGrid());
    ASSERT_NE(pDistributionPlot, nullptr);
    FreeKernelMatrix(nKernelBlockRows);
    FreeNormalEquations(nNeqBlockRows);
  }

  testkit::ScriptedDialogHost dialogs;

 private:
  DistributionDisplay previous_;
  testkit::TempFolder temp_;
  std::string previousTemp_;
};

TEST_F(DistributionPlot, ItsPaneMovesTheOthersUpUntilTheDistributionIsReleased) {
  SetUpGrid();
  EXPECT_EQ(nDataPlotTop, 50);
  EXPECT_EQ(nDataPlotBottom, 350);
  EXPECT_EQ(nResidPlotTop, 405);
  EXPECT_EQ(nResidPlotBottom, 575);
  // Layout units 630..950 and 75..975; x stretched by 1.4 on the canvas.
  EXPECT_EQ(pDistributionPlot->nTop, 630);
  EXPECT_EQ(pDistributionPlot->nBottom, 950);
  EXPECT_EQ(pDistributionPlot->nLeft, 104);
  EXPECT_EQ(pDistributionPlot->nRight, 1364);
  EXPECT_EQ(pDataPlot->nBottom, 350);  // the data pane itself laid out anew
  EXPECT_EQ(pDistributionPlot->nCurves, 1);
  EXPECT_EQ(pDistributionPlot->GetCurveColor(0), RGB(0, 0, 0));
  EXPECT_TRUE(pDistributionPlot->bYFromZero);
  EXPECT_TRUE(pDistributionPlot->bConnectPoints);
  ASSERT_NE(DistPlotCurves().pDistPlotXVector, nullptr);
  EXPECT_EQ(DistPlotCurves().pDistPlotXVector->data, pMCDGrid + 1);
  EXPECT_EQ(DistPlotCurves().pDistPlotYVector->data, pMCDValues + 1);

  FreeContiModelArrays();
  EXPECT_EQ(pDistributionPlot, nullptr);
  EXPECT_EQ(DistPlotCurves().pDistCurve, nullptr);
  EXPECT_EQ(DistPlotCurves().pDistPlotXVector, nullptr);
  EXPECT_EQ(pMCDPrior, nullptr);
  EXPECT_EQ(pMCDPriorAbscissa, nullptr);
  EXPECT_EQ(nDataPlotBottom, 475);
  EXPECT_EQ(nResidPlotTop, 550);
  EXPECT_EQ(nResidPlotBottom, 950);
  EXPECT_EQ(pDataPlot->nBottom, 475);
}

TEST_F(DistributionPlot, BothRegularizationsShowTheSecondInBlue) {
  bRegShowBoth = 1;
  SetUpGrid();
  ASSERT_EQ(pDistributionPlot->nCurves, 2);
  EXPECT_EQ(pDistributionPlot->pCurves[1], DistPlotCurves().pDistCurve2);
  EXPECT_EQ(pDistributionPlot->GetCurveColor(1), static_cast<COLORREF>(0xFF0000));
}

// During a fit only the fitted distribution is new: the second regularization's curve is rendered
// white and is blue again for the renderings after the fit.
TEST_F(DistributionPlot, DuringAFitTheSecondRegularizationIsRenderedWhite) {
  bRegShowBoth = 1;
  SetUpGrid();
  for (int i = 1; i <= nMCDGridPoints; ++i) {
    pMCDValues[i] = static_cast<float>(i % 7);
    pMCDValues2[i] = static_cast<float>(i % 5) + 0.5f;
  }
  std::vector<platform::Primitive> log;
  pDistributionPlot->pDrawLog = &log;
  auto colours = [&] {
    std::set<QRgb> seen;
    for (const platform::Primitive& p : log)
      if (p.kind == platform::Primitive::Kind::Polyline || p.kind == platform::Primitive::Kind::Line)
        seen.insert(p.color.rgb());
    return seen;
  };
  ASSERT_NE(RedrawDistributionPlotDuringFit(), nullptr);
  std::set<QRgb> during = colours();
  EXPECT_TRUE(during.count(QColor(255, 255, 255).rgb()));
  EXPECT_FALSE(during.count(QColor(0, 0, 255).rgb()));
  EXPECT_EQ(pDistributionPlot->GetCurveColor(1), static_cast<COLORREF>(0xFF0000));
  log.clear();
  RedrawDistributionPlot();
  EXPECT_TRUE(colours().count(QColor(0, 0, 255).rgb()));
  pDistributionPlot->pDrawLog = nullptr;
}

// The band of the Monte-Carlo statistics: two curves after the plot's own (after both
// regularizations' too), the upper red and the lower blue, over the plot's abscissa; removed again
// they leave the plot's own curves; a plot made anew or released drops them (no dangling curve).
TEST_F(DistributionPlot, LimitCurvesOfABandFollowThePlotsOwnCurves) {
  for (std::uint8_t both : {0, 1}) {
    SCOPED_TRACE(both ? "both regularizations" : "one");
    bRegShowBoth = both;
    SetUpGrid();
    const int own = pDistributionPlot->nCurves;
    const int n = nMCDGridPoints;
    std::vector<float> upper(n + 1), lower(n + 1);
    for (int i = 1; i <= n; ++i) {
      upper[i] = 2.0f * i;
      lower[i] = 1.0f * i;
    }
    AddMCLimitCurvesToPlot(upper.data(), lower.data(), n);
    AddMCLimitCurvesToPlot(upper.data(), lower.data(), n);  // older ones go first
    CWINPlot& plot = *pDistributionPlot;
    ASSERT_EQ(plot.nCurves, own + 2);
    EXPECT_EQ(plot.GetCurveColor(own), static_cast<COLORREF>(0x0000FF));
    EXPECT_EQ(plot.GetCurveColor(own + 1), static_cast<COLORREF>(0xFF0000));
    const CCurve& up = *plot.pCurves[own];
    ASSERT_EQ(static_cast<int>(up.Count()), n);
    EXPECT_EQ(up.x->data[n - 1], pMCDGrid[n]);
    EXPECT_EQ(up.y->data[n - 1], upper[n]);
    EXPECT_EQ(plot.pCurves[own + 1]->y->data[0], lower[1]);
    RemoveMCLimitCurvesFromPlot();
    EXPECT_EQ(plot.nCurves, own);
    RemoveMCLimitCurvesFromPlot();  // nothing more
    EXPECT_EQ(plot.nCurves, own);

    AddMCLimitCurvesToPlot(upper.data(), lower.data(), n);
    CreateDistributionPlot();  // a new plot of the model: without the band
    ASSERT_NE(pDistributionPlot, nullptr);
    EXPECT_EQ(pDistributionPlot->nCurves, own);
    RemoveMCLimitCurvesFromPlot();
    EXPECT_EQ(pDistributionPlot->nCurves, own);
    AddMCLimitCurvesToPlot(upper.data(), lower.data(), n);
    FreeContiModelArrays();
    EXPECT_EQ(pDistributionPlot, nullptr);
    RemoveMCLimitCurvesFromPlot();
  }
}

struct TitleCase {
  const char* name;
  void (*model)();
  const char* x;
  const char* y;
};

const TitleCase kTitles[] = {
    {"Cs", [] {}, "sed coefficient [S]", "c(s)"},
    {"CM", [] { bMCDinS = 0; }, "molar mass [Da]", "c(M)"},
    {"FMWithoutDiffusion",
     [] {
       bMCDinS = 0;
       bFMScalingLaw = 1;
       bFMNoDiffusion = 1;
     },
     "molar mass [Da]", "f(M)"},
    {"Lsgs", [] { bLsGStar = 1; }, "sed coefficient [S]", "ls-g*(s)"},
    {"LsgsOfElectrophoresis",
     [] {
       bLsGStar = 1;
       bElectrophoresisLsG = 1;
     },
     "migration velocity [um/sec]", "ls-g*(s)"},
};

class DistributionPlotTitles : public DistributionPlot, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(DistributionPlotTitles, FollowTheModel) {
  GetParam().model();
  if (!bMCDinS) MCDsmin = 10000, MCDsmax = 500000;
  SetUpGrid();
  EXPECT_STREQ(pDistributionPlot->szXLabel, GetParam().x);
  EXPECT_STREQ(pDistributionPlot->szYLabel, GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(MakeDistributionPlot, DistributionPlotTitles, ::testing::ValuesIn(kTitles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DistributionPlot, ANewModelWithoutAPlotStartsFromItsDefaultLimits) {
  CreateDistributionPlot();
  EXPECT_EQ(MCDsmin, 0);
  EXPECT_EQ(MCDsmax, 20);
  bMCDinS = 0;  // c(M)
  CreateDistributionPlot();
  EXPECT_EQ(MCDsmin, 10000);
  EXPECT_EQ(MCDsmax, 500000);
  EXPECT_EQ(pDistributionPlot, nullptr);
  EXPECT_TRUE(dialogs.asked().empty());
}

// Another model after a run keeps the grid: the limits become the ends of its abscissa, and the
// user is told that integrals need a new Run (unless the model command asks for quiet).
TEST_F(DistributionPlot, ANewModelAfterARunKeepsTheGridAndItsEnds) {
  MCDsmin = 1;
  MCDsmax = 12;
  SetUpGrid();
  MCDsmin = MCDsmax = 0;
  bMCDinS = 0;
  bCsInvariantD = 1;
  CreateDistributionPlot();
  EXPECT_FLOAT_EQ(MCDsmin, 1);
  EXPECT_FLOAT_EQ(MCDsmax, 12);
  ASSERT_NE(pDistributionPlot, nullptr);
  EXPECT_STREQ(pDistributionPlot->szXLabel, "sed coefficient [S]");
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_EQ(dialogs.asked()[0].caption, "");
  EXPECT_EQ(dialogs.asked()[0].text, "may need to recalculate before integrating distribution data");
  bQuietDistPlotSetup = 1;
  CreateDistributionPlot();
  EXPECT_EQ(dialogs.asked().size(), 1u);
  // The c(M) model over the same grid plots its molar masses.
  bCsInvariantD = 0;
  CreateDistributionPlot();
  EXPECT_STREQ(pDistributionPlot->szXLabel, "molar mass [Da]");
  EXPECT_FLOAT_EQ(MCDsmin, pMCDGridAlt[1]);
  EXPECT_FLOAT_EQ(MCDsmax, pMCDGridAlt[40]);
}

// The model's grid may run ahead of the arrays it is shown from (the equilibrium analysis counts its
// scans in nMCDGridPoints, an ls-g*(s) set-up that is then refused has already set it): a plot
// made then shows the points the arrays hold, never more (AddressSanitizer reads past them
// otherwise), whether it is made anew by a model command or by a Run's display.
TEST_F(DistributionPlot, AGridLargerThanItsArraysShowsOnlyThePointsTheyHold) {
  xMCDResolution = 2;
  SetUpGrid();
  ASSERT_EQ(nMCDGridPoints, 2);
  bQuietDistPlotSetup = 1;
  for (const bool byModelCommand : {true, false}) {
    nMCDGridPoints = 60;
    if (byModelCommand)
      CreateDistributionPlot();
    else
      MakeDistributionPlot();
    ASSERT_NE(pDistributionPlot, nullptr);
    ASSERT_GE(pDistributionPlot->nCurves, 1);
    EXPECT_EQ(pDistributionPlot->pCurves[0]->Count(), 2u) << byModelCommand;
    pDistributionPlot->MakeMetaFile();
  }
  nMCDGridPoints = 2;
}

// ---- The 2-D display ------------------------------------------------------------------------------

struct RectangleCase {
  int ff0Values;  // at the display, after a grid of 2 or more
  int halfHeight;
};

// (950 - 630) / (count - 1) / 2 + 1; a single value fills the pane as two do.
const RectangleCase kRectangles[] = {{2, 161}, {3, 81}, {5, 41}, {1, 161}};

TEST_F(DistributionPlot, TheRectanglesOfSAndFf0TileThePane) {
  bMCDinS = 0;
  bCsff0 = 1;
  xMCDResolution = 10;
  for (const RectangleCase& c : kRectangles) {
    SCOPED_TRACE(c.ff0Values);
    ff0resolution = static_cast<float>(std::max(c.ff0Values, 2));
    SetUpGrid();
    ff0resolution = static_cast<float>(c.ff0Values);
    Create2DDistributionPlot();
    ASSERT_NE(pDistributionPlot, nullptr);
    EXPECT_EQ(pDistributionPlot->nMarkerSize, c.halfHeight);
    EXPECT_EQ(pDistributionPlot->nMarkerHalfWidth, 61);  // 900 / 9 * 1.2 / 2 + 1
    EXPECT_EQ(nMarkSize, static_cast<int>(std::floor(1.5 * c.halfHeight)));
    EXPECT_EQ(pDistributionPlot->GetCurveStyle(0), 11);
    EXPECT_TRUE(pDistributionPlot->bSecondY);
    EXPECT_FLOAT_EQ(pDistributionPlot->fSecondYMin, 1);
    EXPECT_FLOAT_EQ(pDistributionPlot->fSecondYMax, 2);
    ASSERT_EQ(pDistributionPlot->nCurves, 2);
    EXPECT_EQ(pDistributionPlot->pCurves[1], DistPlotCurves().pDistCurve);  // the marginal c(s) in black
    EXPECT_STREQ(pDistributionPlot->szXLabel, "sed coefficient [S]");
    EXPECT_STREQ(pDistributionPlot->szYLabel, "c(s,*) or ff0");
    EXPECT_STREQ(pDistributionPlot->szYMinText, "ff0=1.00");
    EXPECT_STREQ(pDistributionPlot->szYMaxText, "ff0=2.00");
    EXPECT_TRUE(pDistributionPlot->MakeMetaFile());
  }
  // A grid of one s value (a resolution the dialog left) fills the pane's width as two do.
  xMCDResolution = 1;
  Create2DDistributionPlot();
  EXPECT_EQ(pDistributionPlot->nMarkerHalfWidth, 541);
}

struct ChoiceCase {
  const char* name;
  std::uint8_t* choice;  // null: "plot s-ff0"
  const char* x;
  const char* y;
  int style;
};

const ChoiceCase kChoices[] = {
    {"SFf0", nullptr, "sed coefficient [S]", "c(s,*) or ff0", 11},
    {"SM", &b2DShowM, "sed coefficient [S]", "molar mass [Da]", 9},
    {"SRh", &b2DShowRh, "sed coefficient [S]", "Stokes radius (nm)", 9},
    {"SD", &b2DShowD, "sed coefficient [S]", "D (cm^2/sec)", 9},
    {"MFf0", &b2DShowMFf0, "molar mass [Da]", "frictional ratio", 9},
};

class TwoDimensionalDisplay : public DistributionPlot, public ::testing::WithParamInterface<ChoiceCase> {};

// With a discrete species beside c(s, f/f0) the species (2-D point 1) is never a point of the
// display, whether the display is made by the grid set-up or again after the dialog.
TEST_P(TwoDimensionalDisplay, ShowsEveryPointButTheDiscreteSpecies) {
  const ChoiceCase& c = GetParam();
  bMCDinS = 0;
  bCsff0PlusDiscrete = 1;
  xMCDResolution = 8;
  ff0resolution = 3;
  for (bool again : {false, true}) {
    SCOPED_TRACE(again ? "after the dialog" : "made by the set-up");
    if (c.choice) *c.choice = 1;
    if (again) {
      Create2DDistributionPlot();
    } else {
      SetUpGrid();
    }
    ASSERT_EQ(nMCDsResolution2D, 24);
    ASSERT_NE(DistPlotCurves().p2DPlotCurve, nullptr);
    ASSERT_EQ(pDistributionPlot->pCurves[0], DistPlotCurves().p2DPlotCurve);
    EXPECT_EQ(DistPlotCurves().p2DPlotCurve->Count(), 23u);
    const float* x = c.choice == &b2DShowMFf0 ? pMCD2DM : pMCD2DS;
    EXPECT_EQ(DistPlotCurves().p2DPlotXVector->data, x + 2);
    EXPECT_EQ(pDistributionPlot->pColorValues, pMCD2DValues + 2);
    EXPECT_EQ(pDistributionPlot->nColorValues, 23);
    EXPECT_TRUE(pDistributionPlot->bColorBar);
    EXPECT_EQ(pDistributionPlot->GetCurveStyle(0), c.style);
    EXPECT_STREQ(pDistributionPlot->szXLabel, c.x);
    EXPECT_STREQ(pDistributionPlot->szYLabel, c.y);
    if (c.style == 9) {
      EXPECT_EQ(pDistributionPlot->nMarkerSize, 10);
      EXPECT_EQ(nMarkSize, 15);
      EXPECT_FALSE(pDistributionPlot->bSecondY);
    }
    EXPECT_EQ(b2DPlotShown, 1);
    if (c.choice) *c.choice = 0;
  }
}

INSTANTIATE_TEST_SUITE_P(Create2DDistributionPlot, TwoDimensionalDisplay, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DistributionPlot, The2DDisplayIsNotRemadeForA1DModel) {
  SetUpGrid();
  const CWINPlot* plot = pDistributionPlot;
  Create2DDistributionPlot();
  EXPECT_EQ(pDistributionPlot, plot);
  EXPECT_EQ(DistPlotCurves().p2DPlotCurve, nullptr);
}

// ---- The c(M) view -------------------------------------------------------------------------------

double TrapezoidArea(const float* x, const float* y, int n) {
  double a = 0;
  for (int i = 1; i < n; ++i) a += 0.5 * (x[i + 1] - x[i]) * (y[i] + y[i + 1]);
  return a;
}

// c(s) ds = c(M) dM: a peak at 5 S of width 1 S (area sqrt(2 pi)) keeps its area over M, once; a
// second command changes nothing until a set-up (a Run) has made the view over s again.
TEST_F(DistributionPlot, CsShownAsCMKeepsItsAreaAndConvertsOnce) {
  xMCDResolution = 150;
  SetUpGrid();
  const int n = nMCDGridPoints;
  auto fill = [n] {
    for (int i = 1; i <= n; ++i)
      pMCDValues[i] = static_cast<float>(std::exp(-0.5 * std::pow(pMCDGrid[i] - 5, 2)));
  };
  fill();
  const double area = std::sqrt(2 * M_PI);
  ASSERT_NEAR(TrapezoidArea(pMCDGrid, pMCDValues, n), area, 1e-4 * area);
  PlotCsAsCM();
  EXPECT_EQ(bDistPlotShowsM, 1);
  EXPECT_STREQ(pDistributionPlot->szXLabel, "molar mass [Da]");
  EXPECT_STREQ(pDistributionPlot->szYLabel, "c(M)");
  EXPECT_EQ(DistPlotCurves().pDistPlotXVector->data, pMCDGridAlt + 1);
  EXPECT_NEAR(TrapezoidArea(pMCDGridAlt, pMCDValues, n), area, 0.01 * area);
  const std::vector<float> once(pMCDValues + 1, pMCDValues + n + 1);
  PlotCsAsCM();
  EXPECT_EQ(std::vector<float>(pMCDValues + 1, pMCDValues + n + 1), once);

  SetUpGrid();  // the next Run
  EXPECT_EQ(bDistPlotShowsM, 0);
  fill();
  PlotCsAsCM();
  EXPECT_EQ(bDistPlotShowsM, 1);
  EXPECT_NEAR(TrapezoidArea(pMCDGridAlt, pMCDValues, n), area, 0.01 * area);
}

TEST_F(DistributionPlot, RedrawRendersThePlotAndNothingWithoutOne) {
  EXPECT_EQ(RedrawDistributionPlot(), nullptr);
  SetUpGrid();
  for (int i = 1; i <= nMCDGridPoints; ++i) pMCDValues[i] = 1;
  platform::Metafile* picture = RedrawDistributionPlot();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture, pDistributionPlot->hMetaFile);
}

}  // namespace
