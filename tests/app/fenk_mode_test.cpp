// The Fenk mode driven through its commands in the window (offscreen, scripted dialogs, the draw
// log, the rendered client area at 1400 x 1000): start-up, loading a profile, the constant-speed
// reference, the optimized profile, saving results, Vimbo and the parameter files.
//
// The species throughout is the one the parameter dialog derives from M 65000, s 4.31 S, vbar
// 0.73 in water at 20 C: D = s R T / (M (1 - vbar rho)) = 5.957e-7 cm^2/s.  Its time to
// equilibrium at a constant 15000 rpm (rms target 0.001 of the loading, meniscus 6.75 cm, bottom
// 7.2 cm) is about 37.5 h, the figure planning tools of this kind quote for it; the slowest
// relaxation mode of the Lamm equation (EstimateEquilibriumTime) gives 1.5 times the simulated time.
// Optimizations run on two speed parameters and a looser target so that they take seconds.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/dialog_transfers.h"
#include "equilibrium/approach_to_eq_sim.h"
#include "equilibrium/fenk_params.h"
#include "equilibrium/globals.h"
#include "equilibrium/speed_law.h"
#include "equilibrium/time_to_eq_optimizer.h"
#include "fit/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/interrupt.h"
#include "platform/core/program_paths.h"
#include "plot/analysis_plots.h"
#include "plot/clipboard_export.h"
#include "plot/cwinplot.h"
#include "plot/optimizer_progress_plot.h"
#include "resources/command_ids.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/app/fenk_fixture.h"
#include "tests/app/legible_ink.h"

namespace {

namespace fs = std::filesystem;

TEST_F(FenkWindow, StartUpReadsTheDefaultFileAndShowsAnEmptyRotorSpeedPlot) {
  std::vector<double> values = kFenkDefaults;
  values[0] = 20000;
  testkit::WriteNumberLines(program.file("ravlensimappeqparams.ini"), values);
  szParamFileName = "left over";
  Start();
  EXPECT_TRUE(szParamFileName.empty());
  ASSERT_NE(pFenkSim, nullptr);
  for (int id : {928, 929, 932, 933, 934, 935, 936, 938, 940, 941})
    EXPECT_TRUE(w->IsMenuItemEnabled(id)) << id;

  const std::vector<std::string> texts = PaintedTexts();
  EXPECT_EQ(Count(texts, "rotor speed"), 1);
  EXPECT_EQ(Count(texts, "time (h)"), 1);
  EXPECT_EQ(CountStarting(texts, "teq"), 0);
  EXPECT_EQ(CountStarting(texts, "initial condition"), 0);
  testkit::SaveImage(w->RenderClient(), "fenk-start-1400x1000.png");

  program.dialogs.answerParam({}, platform::IDCANCEL);
  w->SendCommand(CM_FENK_PARAMETERS);
  EXPECT_EQ(std::atof(w->Transfers().SimAppEqTransfer.sz639), 20000);
  EXPECT_EQ(program.dialogs.asked().back().text, "942");
}

// The parameter dialog shows the loaded data's solvent (water at 20 C: 0.998234 g/ml, 0.001002
// Pa s) and vbar 0.73 where the stored values are not set, and species 2 with the vbar of species
// 1; it stores what it showed only on OK.  Cancel leaves every stored value exactly as it was.
TEST_F(FenkWindow, TheParameterDialogShowsItsDefaultsAndStoresThemOnlyOnOk) {
  Start();
  struct Case {
    const char* what;
    float density, viscosity, vbar1, vbar2;  // stored before the dialog
    std::uint8_t useLoadedScans;
    float shownDensity, shownViscosity, shownVbar;  // what the dialog shows
  };
  const Case cases[] = {
      {"nothing set", 0, 0, 0, 0.6f, 1, 0.998234f, 0.001002f, 0.73f},
      {"everything set", 1.05f, 0.0015f, 0.71f, 0.75f, 1, 1.05f, 0.0015f, 0.71f},
      {"vbar set", 0, 0, 0.74f, 0, 0, 0.998234f, 0.001002f, 0.74f},
  };
  for (const Case& c : cases) {
    for (const int button : {platform::IDCANCEL, platform::IDOK}) {
      SCOPED_TRACE(std::string(c.what) + (button == platform::IDOK ? ", OK" : ", Cancel"));
      xDensity = c.density;
      xViscosity = c.viscosity;
      xVbar1 = c.vbar1;
      xVbar2 = c.vbar2;
      bUseLoadedScans = c.useLoadedScans;
      program.dialogs.clear();
      program.dialogs.answerParam({}, button);
      w->SendCommand(CM_FENK_PARAMETERS);
      ASSERT_TRUE(program.dialogs.allAnswersUsed());
      const SimAppEqTransferBuffer& shown = w->Transfers().SimAppEqTransfer;
      EXPECT_NEAR(std::atof(shown.sz834), c.shownDensity, 1e-6);
      EXPECT_NEAR(std::atof(shown.sz835), 10 * c.shownViscosity, 1e-6) << "shown in poise";
      EXPECT_NEAR(std::atof(shown.sz426), c.shownVbar, 1e-6);
      EXPECT_NEAR(std::atof(shown.sz420), c.shownVbar, 1e-6) << "species 2 shows the vbar of species 1";
      if (button == platform::IDCANCEL) {
        EXPECT_EQ(xDensity, c.density);
        EXPECT_EQ(xViscosity, c.viscosity);
        EXPECT_EQ(xVbar1, c.vbar1);
        EXPECT_EQ(xVbar2, c.vbar2);
        EXPECT_EQ(bUseLoadedScans, c.useLoadedScans);
      } else {
        EXPECT_NEAR(xDensity, c.shownDensity, 1e-6);
        EXPECT_NEAR(xViscosity, c.shownViscosity, 1e-7);
        EXPECT_NEAR(xVbar1, c.shownVbar, 1e-6);
        EXPECT_NEAR(xVbar2, c.shownVbar, 1e-6);
        EXPECT_EQ(bUseLoadedScans, 0) << "no scans are loaded";
      }
    }
  }
}

TEST_F(FenkWindow, LoadingAProfileSetsTheRangesAndOffersTheParametersBesideIt) {
  struct Case {
    const char* what;
    bool simparams;
    int answer;
    float finalRpm;
  };
  const Case cases[] = {{"no parameter file beside it", false, 0, 15000},
                        {"the parameter file taken", true, platform::IDYES, 18000},
                        {"the parameter file declined", true, platform::IDNO, 15000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltIn();
    bProfileLoaded = 0;
    const std::string folder =
        program.file(std::string("profile") + (c.simparams ? "1" : "0") + std::to_string(c.answer));
    fs::create_directories(folder);
    testkit::WriteFile(folder + "/steps.txt", "0\t10000\t280\n3600\t20000\t280\n7200\t15000\t280");
    std::vector<double> params = kFenkDefaults;
    params[0] = 18000;
    if (c.simparams) testkit::WriteNumberLines(folder + "/simparams.txt", params);
    if (!w) Start();
    program.dialogs.clear();
    program.dialogs.answerFiles(folder, {"steps.txt"});
    if (c.simparams) program.dialogs.answerMessage(c.answer);
    w->SendCommand(CM_LOAD_ROTOR_SPEED_PROFILE);
    EXPECT_TRUE(program.dialogs.allAnswersUsed());
    EXPECT_EQ(program.dialogs.asked()[0].caption, "Pick Rotor Speed File");
    if (c.simparams) {
      EXPECT_EQ(program.dialogs.asked()[1].caption, "Pick Rotor Speed File");
      EXPECT_EQ(program.dialogs.asked()[1].text, "also use associated simparams.txt file?");
    }
    EXPECT_EQ(bProfileLoaded, 1);
    EXPECT_FLOAT_EQ(xFinalRpm, c.finalRpm);
    EXPECT_EQ(szRotorSpeedFile, folder + "/steps.txt");
    PaintedTexts();
    ASSERT_NE(pApproachEqPlot, nullptr);
    EXPECT_FLOAT_EQ(pApproachEqPlot->xMin, 0);
    EXPECT_FLOAT_EQ(pApproachEqPlot->xMax, 4);  // twice the start of the last step, 7200 s
    EXPECT_FLOAT_EQ(pApproachEqPlot->yMax, 22000);
    EXPECT_STREQ(pApproachEqPlot->szYLabel, "rotor speed");
    ASSERT_EQ(pApproachEqPlot->nCurves, 1);
    EXPECT_EQ(pApproachEqPlot->GetCurveColor(0), platform::RGB(0, 150, 0));
  }
  testkit::SaveImage(w->RenderClient(), "fenk-profile-1400x1000.png");
}

// The Fenk view with a loaded profile and the constant-speed reference: the rotor-speed course, the
// reference's difference in the time plot and in the inset, and their labels all drawn with a
// contrast of at least 3:1 on the white plot.
TEST_F(FenkWindow, CurvesOfTheProfileAndTheReferenceAreDrawnLegibly) {
  Start();
  SetSpecies();
  const std::string folder = program.file("legible");
  fs::create_directories(folder);
  testkit::WriteFile(folder + "/steps.txt", "0\t10000\t280\n3600\t20000\t280\n7200\t15000\t280");
  program.dialogs.answerFiles(folder, {"steps.txt"});
  w->SendCommand(CM_LOAD_ROTOR_SPEED_PROFILE);
  w->SendCommand(CM_RUN_CONSTANT_SPEED);
  std::vector<platform::Primitive> log;
  w->SetDrawLog(&log);
  const QImage image = w->RenderClient();
  w->SetDrawLog(nullptr);
  testkit::SaveImage(image, "fenk-profile-and-reference-1400x1000.png");
  ASSERT_NE(pApproachEqPlot, nullptr);
  ASSERT_NE(pSideInsetPlot, nullptr);
  EXPECT_EQ(pApproachEqPlot->nCurves, 2);
  int strokes = 0;
  for (const platform::Primitive& p : log) strokes += p.kind != platform::Primitive::Kind::Text;
  EXPECT_GT(strokes, 100);
  const std::vector<std::string> illegible = legible::IllegibleInk(log);
  EXPECT_TRUE(illegible.empty()) << legible::Summary(illegible);
}

// The reference: its time to equilibrium, the start it came from, its remaining difference in the
// inset and its difference file.
TEST_F(FenkWindow, ConstantSpeedShowsTheReferenceTimeAndItsRemainingDifference) {
  Start();
  SetSpecies();
  EXPECT_NEAR(xD1, 5.957e-7, 0.003e-7);
  w->SendCommand(CM_RUN_CONSTANT_SPEED);
  const std::vector<std::string> texts = PaintedTexts();
  ASSERT_EQ(CountStarting(texts, "teq constant speed:  "), 1);
  EXPECT_NEAR(NumberAfter(texts, "teq constant speed:  "), 37.5, 1.0);
  EXPECT_EQ(szFenkTeqConstText.substr(szFenkTeqConstText.size() - 1), "h");
  EXPECT_EQ(Count(texts, "initial condition from rest"), 1);
  EXPECT_EQ(CountStarting(texts, "teq Fenk"), 0);
  EXPECT_EQ(Count(texts, "difference to eq"), 2);  // the time plot and the inset
  EXPECT_EQ(Count(texts, "radius (cm)"), 1);
  ASSERT_NE(pSideInsetPlot, nullptr);
  ASSERT_NE(pConstSpeedSim, nullptr);
  // The inset's reference curve: c_eq - scan at the equilibrium output over the criterion's range,
  // its rms the rms difference there (below the target).
  const CApproachToEqSim& ref = *pConstSpeedSim;
  const CCurve* curve = pSideInsetPlot->pCurves[0];
  ASSERT_EQ(static_cast<int>(curve->Count()), ref.iRightIndex - ref.iLeftIndex + 1);
  EXPECT_LT(ref.pRmsDiff[ref.iEqRms], 0.001f);
  double sum = 0;
  int n = 0;
  for (int i = 1; i <= ref.nPoints; ++i) {
    if (!(ref.pRadius[i] > ref.fLeftLimit && ref.pRadius[i] < ref.fRightLimit)) continue;
    const double d = ref.pEqProfile[i] - ref.pScans[ref.iEqRms][i];
    sum += d * d;
    ++n;
  }
  ASSERT_GT(n, 100);
  EXPECT_NEAR(std::sqrt(sum / n), ref.pRmsDiff[ref.iEqRms], 1e-5);
  EXPECT_EQ(pSideInsetPlot->GetCurveColor(0), platform::RGB(120, 120, 255));
  const std::string folder = FolderOf(szFenkResultPath);
  EXPECT_TRUE(fs::exists(folder + "constantspeed_DeltaEQ.txt"));
  // The time plot: the reference's difference over 0 .. its time to equilibrium.
  ASSERT_NE(pApproachEqPlot, nullptr);
  EXPECT_NEAR(pApproachEqPlot->xMax, xTeqConst, 1e-3);
  EXPECT_STREQ(pApproachEqPlot->szYLabel, "difference to eq");
  testkit::SaveImage(w->RenderClient(), "fenk-constant-speed-1400x1000.png");
}

// The default parameter file holds D = 0 until the dialog has derived it: every run refuses.
TEST_F(FenkWindow, RunsRefuseASpeciesWithoutDiffusionCoefficient) {
  Start();
  ASSERT_EQ(xD1, 0);
  for (int id : {CM_RUN_CONSTANT_SPEED, CM_RUN_SPEED_PROFILE, CM_OPTIMIZE_SPEED_PROFILE}) {
    SCOPED_TRACE(id);
    program.dialogs.clear();
    const long before = OptimizerEvaluationCount();
    w->SendCommand(id);
    ASSERT_EQ(program.dialogs.asked().size(), 1u);
    EXPECT_EQ(program.dialogs.asked()[0].caption, "CALCULATE MINIMUM TIME TO EQ");
    EXPECT_NE(program.dialogs.asked()[0].text.find("Parameters (Ctrl+P)"), std::string::npos);
    EXPECT_EQ(OptimizerEvaluationCount(), before);
    EXPECT_EQ(bConstResult, 0);
    EXPECT_EQ(pConstSpeedSim, nullptr);
  }
}

TEST_F(FenkWindow, SaveAndVimboDoNothingBeforeARun) {
  Start();
  w->SendCommand(CM_SAVE_FENK_RESULTS);
  w->SendCommand(CM_PLOT_SIMULATED_APPROACH_SCANS);
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_TRUE(program.launcher.launches.empty());
}

// Run speed profile without a loaded profile offers an optimization; a profile whose file has
// gone since it was loaded cannot be simulated, and the previous result stays.
TEST_F(FenkWindow, RunSpeedProfileAsksWithoutAProfileAndKeepsThePreviousResultWhenItsFileIsGone) {
  Start();
  SetSpecies({{617, "0.005"}});
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDNO);
  w->SendCommand(CM_RUN_SPEED_PROFILE);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "RUN speed profile");
  EXPECT_EQ(program.dialogs.asked()[0].text, "no rotor speed profile loaded -> optimize from scratch?");
  EXPECT_EQ(bProfileResult, 0);
  EXPECT_EQ(bConstResult, 1);  // the reference ran first

  // A profile loaded and run: its own time to equilibrium.
  const std::string steps = program.file("steps.txt");
  testkit::WriteFile(steps, "0\t20000\t280\n7200\t15000\t280");
  program.dialogs.answerFiles(program.folder.path().string(), {"steps.txt"});
  w->SendCommand(CM_LOAD_ROTOR_SPEED_PROFILE);
  const long before = OptimizerEvaluationCount();
  w->SendCommand(CM_RUN_SPEED_PROFILE);
  EXPECT_EQ(OptimizerEvaluationCount(), before + 1);
  ASSERT_EQ(bProfileResult, 1);
  ASSERT_EQ(pFenkSim->nSchedule, 2);
  EXPECT_FLOAT_EQ(pFenkSim->pSchedSpeed[1], 20000);
  const float shown = pFenkSim->fTeqRms;
  EXPECT_EQ(bJustRunFile, 1);
  const std::vector<std::string> texts = PaintedTexts();
  EXPECT_NEAR(NumberAfter(texts, "teq Fenk:  "), shown / 3600, 0.05);

  fs::remove(steps);
  program.dialogs.clear();
  w->SendCommand(CM_RUN_SPEED_PROFILE);
  EXPECT_EQ(program.dialogs.countContaining("could not open"), 1);
  EXPECT_EQ(pFenkSim->fTeqRms, shown);
  EXPECT_EQ(bProfileResult, 1);
  EXPECT_NEAR(NumberAfter(PaintedTexts(), "teq Fenk:  "), shown / 3600, 0.05);
}

// 941 then 940: the parameters come back from the saved file, with a history also its side
// files; the loaded file becomes the default of the next start.
TEST_F(FenkWindow, ParameterFilesRoundTrip) {
  Start();
  SetSpecies();
  const float d = xD1;
  pHistoryProfile = new CRotorSpeedProfile;
  const float t[] = {0, 0, 3600}, rpm[] = {0, 12000, 9000}, a[] = {0, 280, 280};
  ASSERT_TRUE(pHistoryProfile->SetSteps(2, t, rpm, a));
  bContinueHistory = 1;
  xHistoryDuration = 5400;
  program.dialogs.answerFiles(program.folder.path().string(), {"mine.ini"});
  w->SendCommand(CM_SAVE_FENK_PARAMETER_FILES);
  ASSERT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(program.dialogs.asked().back().caption, "Pick A Parameter Filename");
  EXPECT_TRUE(fs::exists(program.file("mine_iniduration.ini")));
  EXPECT_TRUE(fs::exists(program.file("mine_speedsteps.ini")));

  BuiltIn();
  ASSERT_EQ(xD1, 0);
  program.dialogs.answerFiles(program.folder.path().string(), {"mine.ini"});
  w->SendCommand(CM_LOAD_FENK_PARAMETER_FILE);
  EXPECT_EQ(program.dialogs.asked().back().caption, "Pick A Parameter Filename");
  EXPECT_NEAR(xD1, d, 1e-12);
  EXPECT_EQ(bContinueHistory, 1);
  EXPECT_EQ(xHistoryDuration, 5400);
  ASSERT_NE(pHistoryProfile, nullptr);
  EXPECT_EQ(pHistoryProfile->GetFinalSpeed(), 9000);
  EXPECT_EQ(szParamFileName, program.file("mine.ini"));
  // The default file now holds them (the numbers as written, D to the file's six decimals).
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t a = 0, b; a < text.size(); a = b + 1) {
      b = text.find('\n', a);
      if (b == std::string::npos) b = text.size();
      out.push_back(text.substr(a, b - a));
    }
    return out;
  };
  const std::vector<std::string> mine = lines(testkit::ReadFile(program.file("mine.ini")));
  const std::vector<std::string> defaults = lines(testkit::ReadFile(szFenkParamsFile));
  ASSERT_EQ(defaults.size(), mine.size());
  for (std::size_t k = 0; k < mine.size(); ++k)
    EXPECT_NEAR(std::atof(defaults[k].c_str()), std::atof(mine[k].c_str()), 2e-6) << k;
}

// Parameters with the history on: an empty history profile counts as none and a file is picked;
// the initial speed is the history's final speed.  A failed pick switches the history off.
TEST_F(FenkWindow, ParametersPickAHistoryWhenTheProfileIsMissingOrEmpty) {
  Start();
  testkit::WriteFile(program.file("history.txt"), "0\t12000\t280\n3600\t9000\t280");
  pHistoryProfile = new CRotorSpeedProfile;  // empty
  program.dialogs.answerParam({{924, "1"}, {421, "5400"}}, platform::IDOK)
      .answerFiles(program.folder.path().string(), {"history.txt"});
  w->SendCommand(CM_FENK_PARAMETERS);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(program.dialogs.asked().back().caption, "Pick Rotor Speed File To Initialize History");
  EXPECT_EQ(bContinueHistory, 1);
  EXPECT_EQ(xInitialRpm, 9000);
  EXPECT_EQ(szHistoryFile, program.file("history.txt"));

  pHistoryProfile->Clear();
  program.dialogs.clear();
  program.dialogs.answerParam({{924, "1"}}, platform::IDOK).answerFileCancel();
  w->SendCommand(CM_FENK_PARAMETERS);
  EXPECT_EQ(program.dialogs.countContaining("sorry, no scan files are loaded, simulating from rest at 0 rpm"),
            1);
  EXPECT_EQ(bContinueHistory, 0);
  EXPECT_EQ(xInitialRpm, 0);
}

// The optimized profile against the constant speed: its files in the result folder, its time at
// most 0.8 of the reference's (overspeeding first reaches equilibrium sooner).  A second
// optimization asks whether to refine; no starts again from the start vector.
TEST_F(FenkWindow, OptimizeSavesTheResultFolderAndBeatsTheConstantSpeed) {
  Start();
  SetSpecies({{619, "2"}, {618, "1"}});
  w->SendCommand(CM_OPTIMIZE_SPEED_PROFILE);
  EXPECT_TRUE(program.dialogs.asked().empty());
  ASSERT_EQ(bProfileResult, 1);
  const std::string folder = FolderOf(szFenkResultPath);
  EXPECT_EQ(folder, szTempFolder + "backupoptimizedoverspeedsteps1/");
  for (const char* name :
       {"constantspeed_DeltaEQ.txt", "optimized_DeltaEQ.txt", "optimizedoverspeedsteps1.txt",
        "optimizedoverspeedsteps1_rpmtimecourse.txt", "simparams.txt", "00001.R00", "eq.R00"})
    EXPECT_TRUE(fs::exists(folder + name)) << name;
  const std::vector<std::string> texts = PaintedTexts();
  const double constant = NumberAfter(texts, "teq constant speed:  ");
  const double fenk = NumberAfter(texts, "teq Fenk:  ");
  EXPECT_NEAR(constant, 37.5, 1.0);
  EXPECT_LE(fenk, 0.8 * constant);
  EXPECT_EQ(Count(texts, "difference to eq"), 2);
  ASSERT_NE(pSideInsetPlot, nullptr);
  EXPECT_EQ(pSideInsetPlot->nCurves, 2);
  EXPECT_EQ(pFenkSim->nParams, 2);
  EXPECT_EQ(bJustRunFile, 0);
  testkit::SaveImage(w->RenderClient(), "fenk-optimized-1400x1000.png");

  std::vector<std::vector<float>> shown;
  const OptimizerPlotDisplay installed = SetOptimizerPlotDisplay([&](const CApproachToEqSim& sim) {
    shown.push_back(sim.pParams);
    platform::NotePolledKey('X', 'x');  // the passes end at their next evaluation
  });
  program.dialogs.answerMessage(platform::IDNO);
  keep.keep(FitRun().xBestRmsd);
  FitRun().xBestRmsd = 1e30f;  // the start vector's score is a new best and shown
  w->SendCommand(CM_OPTIMIZE_SPEED_PROFILE);
  SetOptimizerPlotDisplay(installed);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "OPTIMIZE speed profile");
  EXPECT_EQ(program.dialogs.asked()[0].text, "refine current rotor speed profile?");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], std::vector<float>({0, 1, 1}));
}

// While the optimizer works, each better simulation is drawn at once over the Fenk plot, whose x
// title "time (h)" it shares at the same place.  The band of rows it draws into then holds exactly
// its own picture on white: its texts and curves drawn once, nothing of the plot, inset, texts or
// previous best beneath.
TEST_F(FenkWindow, TheOptimizersProgressReplacesTheFenkPlotInsteadOfDrawingOverIt) {
  Start();
  SetSpecies();
  w->SendCommand(CM_RUN_CONSTANT_SPEED);
  ASSERT_NE(pConstSpeedSim, nullptr);
  const OptimizerPlotDisplay display = SetOptimizerPlotDisplay(nullptr);
  SetOptimizerPlotDisplay(display);
  ASSERT_TRUE(display);
  for (const QSize size : {QSize(1000, 720), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    w->SetClientSize(size.width(), size.height());
    w->Invalidate();
    testkit::SaveImage(w->RenderClient(), "fenk-before-progress-" + std::to_string(size.width()) + ".png");
    display(*pConstSpeedSim);
    display(*pConstSpeedSim);
    const QImage shown = w->RenderClient().convertToFormat(QImage::Format_RGB32);
    const CWINPlot* plot = OptimizerProgressPlot();
    ASSERT_TRUE(plot && plot->hMetaFile);
    const QImage alone = plot->hMetaFile->Render(size).convertToFormat(QImage::Format_RGB32);
    const QRectF drawn = PlotPictureRect(plot);
    const double sy = static_cast<double>(size.height()) / plot->hMetaFile->Extent().height();
    const int top = static_cast<int>(std::ceil(drawn.top() * sy)) + 1;
    const int bottom = static_cast<int>(std::floor(drawn.bottom() * sy)) - 1;
    ASSERT_LT(top, bottom);
    long differing = 0, total = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = 0; x < size.width(); ++x, ++total) differing += shown.pixel(x, y) != alone.pixel(x, y);
    // Drawn once: a text drawn again over itself darkens its antialiased edges, which a
    // tolerance would let pass.
    EXPECT_EQ(differing, 0) << "of " << total;
    testkit::SaveImage(shown, "fenk-optimizer-progress-" + std::to_string(size.width()) + ".png");
  }
  FreeOptimizerProgressPlot();
}

// Refining a stored profile of 7 parameters while 5 are set: the run goes on with the 7 stored
// values and their law.
TEST_F(FenkWindow, RefiningTakesTheStoredParametersAndTheirCount) {
  Start();
  SetSpecies({{617, "0.005"}});
  ASSERT_EQ(nSpeedParams, 5);
  pFenkSim->SetSpeedSchedule(2, std::vector<float>{0, 0, 3600}.data(),
                             std::vector<float>{0, 20000, 15000}.data(),
                             std::vector<float>{0, 280, 280}.data(), 2);
  const std::vector<float> stored = {0, 0.8f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
  pFenkSim->pParams = stored;
  pFenkSim->nParams = 7;
  pFenkSim->bExponential = true;
  bProfileResult = 1;
  std::vector<std::vector<float>> shown;
  const OptimizerPlotDisplay installed = SetOptimizerPlotDisplay([&](const CApproachToEqSim& sim) {
    shown.push_back(sim.pParams);
    platform::NotePolledKey('X', 'x');
  });
  program.dialogs.answerMessage(platform::IDYES);
  keep.keep(FitRun().xBestRmsd);
  FitRun().xBestRmsd = 1e30f;
  w->SendCommand(CM_OPTIMIZE_SPEED_PROFILE);
  SetOptimizerPlotDisplay(installed);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  EXPECT_EQ(nSpeedParams, 7);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], stored);
  EXPECT_EQ(pFenkSim->nParams, 7);
  EXPECT_EQ(bExponentialLaw, 1);
}

// After a run: the results under a chosen name with the EQU method from three prompts, and the
// simulated scans for Vimbo (missing, then a stand-in executable).
TEST_F(FenkWindow, SavesTheResultsWithTheirMethodAndShowsTheScansInVimbo) {
  Start();
  SetSpecies({{617, "0.005"}});
  testkit::WriteFile(program.file("steps.txt"), "0\t20000\t280\n7200\t15000\t280");
  program.dialogs.answerFiles(program.folder.path().string(), {"steps.txt"});
  w->SendCommand(CM_LOAD_ROTOR_SPEED_PROFILE);
  w->SendCommand(CM_RUN_SPEED_PROFILE);
  ASSERT_EQ(bProfileResult, 1);
  ASSERT_EQ(bSaveEqu, 1);

  const std::string out = program.file("results");
  fs::create_directories(out);
  program.dialogs.clear();
  program.dialogs.answerFiles(out, {"best.txt"})
      .answerPromptDefault()
      .answerPromptDefault()
      .answerPromptDefault();
  w->SendCommand(CM_SAVE_FENK_RESULTS);
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
  const auto& asked = program.dialogs.asked();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].caption, "Pick A Path");
  EXPECT_EQ(asked[0].file.initialName, "bestspeedsteps.txt");
  const char* prompts[] = {"scan cycle time (sec)", "max # of scans per step", "# of final scans"};
  const char* defaults[] = {"90", "1", "0"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(asked[k + 1].caption, "Fenk");
    EXPECT_EQ(asked[k + 1].prompt.prompt, prompts[k]);
    EXPECT_EQ(std::atof(asked[k + 1].text.c_str()), std::atof(defaults[k])) << asked[k + 1].text;
  }
  for (const char* name : {"best.txt", "best_rpmtimecourse.txt", "simparams.txt", "optimized_DeltaEQ.txt",
                           "00001.R00", "best.EQU", "MethodRows.txt", "speedsteps.txt"})
    EXPECT_TRUE(fs::exists(out + "/" + name)) << name;

  // A cancelled prompt: the other results are written, no method.
  const std::string out2 = program.file("results2");
  fs::create_directories(out2);
  program.dialogs.clear();
  program.dialogs.answerFiles(out2, {"best.txt"}).answerPrompt(std::nullopt);
  w->SendCommand(CM_SAVE_FENK_RESULTS);
  EXPECT_TRUE(fs::exists(out2 + "/best.txt"));
  EXPECT_FALSE(fs::exists(out2 + "/best.EQU"));

  // Vimbo: the equilibrium output's time as the default; floor(2 h) scans.
  program.dialogs.clear();
  program.dialogs.answerPrompt(std::string("3.7"));
  w->SendCommand(CM_PLOT_SIMULATED_APPROACH_SCANS);
  ASSERT_GE(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "Fenk");
  EXPECT_EQ(program.dialogs.asked()[0].prompt.prompt, "max time (hours)");
  EXPECT_NEAR(std::atof(program.dialogs.asked()[0].text.c_str()), 0.5 * pFenkSim->iEqRms, 1e-3);
  const std::string exe = szProgramFolder + "Vimbo/Vimbo.exe";
  EXPECT_EQ(program.dialogs.asked()[1].caption, "Vimbo");
  EXPECT_EQ(program.dialogs.asked()[1].text, "Can't seem to find Vimbo script at " + exe + " - Sorry!");
  EXPECT_TRUE(program.launcher.launches.empty());

  fs::create_directories(szProgramFolder + "Vimbo");
  testkit::WriteFile(exe, "stand-in");
  program.dialogs.clear();
  program.dialogs.answerPrompt(std::string("3.7"));
  w->SendCommand(CM_PLOT_SIMULATED_APPROACH_SCANS);
  ASSERT_EQ(program.launcher.launches.size(), 1u);
  const platform::LaunchRequest& launch = program.launcher.launches[0];
  EXPECT_EQ(launch.program, exe);
  EXPECT_EQ(launch.args, std::vector<std::string>({"--svdfr", szTempFolder + "svdfrdata.dat"}));
  EXPECT_FALSE(launch.wait);
  // Seven scans: each data line holds three zeros, then radius and twice the concentration per scan.
  const std::string data = testkit::ReadFile(szTempFolder + "svdfrdata.dat");
  const std::string first = data.substr(0, data.find('\n'));
  int fields = 0;
  for (std::size_t i = 0; i < first.size();) {
    while (i < first.size() && first[i] == ' ') ++i;
    if (i >= first.size()) break;
    ++fields;
    while (i < first.size() && first[i] != ' ') ++i;
  }
  EXPECT_EQ(fields, 3 + 3 * 7);
}

}  // namespace
