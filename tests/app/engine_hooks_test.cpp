// What the started program installs for the engine libraries: every model access of the Lamm
// library, the live view of the Lamm solutions, every hook of the scan set and of the numerics.
// None may be null while the program runs, and each answers from the program's own state.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>

#include "app/speed_steps.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "fit/evaluation_hooks.h"
#include "fit/global_solver_entries.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lamm/lamm_live_view.h"
#include "lamm/lamm_numerical_options.h"
#include "lamm/solver_arrays.h"
#include "lammsystems/ctot_table.h"
#include "lammsystems/globals.h"
#include "numerics/globals.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "speedprofile/rotor_speed_profile.h"
#include "tests/testkit/main_window.h"

namespace {

// Counts the pixels of the client image that are not white.
int InkedPixels(const QImage& image, QRect area) {
  int n = 0;
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) != QColor(Qt::white);
  return n;
}

TEST(EngineHooks, TheStartedProgramInstallsEveryOne) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();

  // The Lamm library: the model access of the global solvers' arrays and the live view.
  const LammArrayModel& arrays = GetLammArrayModel();
  ASSERT_TRUE(arrays.reactingSystem && arrays.concentrationDependent && arrays.cosoluteGrid &&
              arrays.cosoluteNonideal);
  ASSERT_NE(GetLammLiveView(), nullptr);
  EXPECT_EQ(LammOutputTargetsFromGlobals().CLpWindow, GetLammLiveView());

  // The scan set.
  EXPECT_NE(pfnFreeNonlinearDetectionArrays, nullptr);
  EXPECT_NE(pfnReapplyNonlinearDetection, nullptr);
  EXPECT_NE(pfnDestroyDataPlots, nullptr);
  EXPECT_NE(pfnSerialFitRunning, nullptr);
  EXPECT_NE(pfnComponentIncluded, nullptr);
  EXPECT_NE(pfnExtrapolateInitialDataLeft, nullptr);
  EXPECT_NE(pfnExtrapolateInitialDataRight, nullptr);
  EXPECT_EQ(pfnFreeIsoConcentrationTable, &FreeIsoConcentrationTable);
  // The model evaluations' window services.
  const EvaluationHooks& evaluation = GetEvaluationHooks();
  EXPECT_TRUE(evaluation.requestRepaint && evaluation.redrawPanes && evaluation.lammOptions);
  // The fit vector's mapping of the continuous distributions.
  ASSERT_TRUE(GetContinuousModelMapping().selected && GetContinuousModelMapping().map);
  // The distributions' plot and progress line.
  const DistributionDisplay& display = GetDistributionDisplay();
  ASSERT_TRUE(display.release && display.make && display.redraw && display.showOverS &&
              display.placeProgress && display.progress && display.removeProgress);
  // The discrete evaluation's global path: the step boundary of the distributions beside what the
  // libraries below provide.
  const GlobalSolverEntries& global = GetGlobalSolverEntries();
  ASSERT_TRUE(global.calculateStepBoundary && global.equilibrateReactingAB);
  // The numerics.
  EXPECT_NE(pfnNumericsBatchFailure, nullptr);
  EXPECT_NE(pfnWormChainModelActive, nullptr);

  // Each answers from the program's state.
  EXPECT_FALSE(arrays.reactingSystem());
  bABComplex = 1;
  EXPECT_TRUE(arrays.reactingSystem());
  bABComplex = 0;
  EXPECT_FALSE(arrays.concentrationDependent());
  for (std::uint8_t* flag : {&bMonomerDimer, &bMonomerTrimer, &bMonomer124, &bMonomer148, &bNonidealSingle,
                             &bCsPlusNonidealDiscrete}) {
    *flag = 1;
    EXPECT_TRUE(arrays.concentrationDependent());
    *flag = 0;
  }
  nCosoluteGrid = 80;
  bCosoluteNonideal = 1;
  EXPECT_EQ(arrays.cosoluteGrid(), 80);
  EXPECT_TRUE(arrays.cosoluteNonideal());
  nCosoluteGrid = 0;
  bCosoluteNonideal = 0;

  SerialFitRun().bSerialFitRunning = 1;
  EXPECT_TRUE(pfnSerialFitRunning());
  SerialFitRun().nSerialFitError = 0;
  EXPECT_TRUE(pfnNumericsBatchFailure(kFailIterationLimit, "during a batch fit"));
  EXPECT_EQ(SerialFitRun().nSerialFitError, kFailIterationLimit);
  SerialFitRun().bSerialFitRunning = 0;
  SerialFitRun().nSerialFitError = 0;
  EXPECT_FALSE(pfnSerialFitRunning());
  EXPECT_FALSE(pfnNumericsBatchFailure(kFailIterationLimit, "outside a batch fit: the box is shown"));
  bCsWormlikeChain = 1;
  EXPECT_TRUE(pfnWormChainModelActive());
  bCsWormlikeChain = 0;
  EXPECT_FALSE(pfnWormChainModelActive());
  ASSERT_NE(pbComponentIncluded, nullptr);
  const int included = pbComponentIncluded[2];
  pbComponentIncluded[2] = 1;
  EXPECT_TRUE(pfnComponentIncluded(2));
  pbComponentIncluded[2] = 0;
  EXPECT_FALSE(pfnComponentIncluded(2));
  pbComponentIncluded[2] = included;
  EXPECT_FALSE(pfnComponentIncluded(0));
  // The fit vector's mapping of a continuous model is the distributions' own.
  EXPECT_FALSE(GetContinuousModelMapping().selected());
  bContinuousModel = 1;
  EXPECT_TRUE(GetContinuousModelMapping().selected());
  bContinuousModel = 0;
  EXPECT_EQ(GetContinuousModelMapping().map, &MapContinuousModel);

  // The step boundary moves at the rate the evaluation set: at 1000 s with s omega^2 = 1e-5/s the
  // boundary is at 6 e^0.01 = 6.0603 cm, the plateau 0.5 e^-0.02 behind it.
  Meniscus = 6.0f;
  Bottom = 7.2f;
  DiscreteEval().xSOmega2 = 1e-5;
  const float r[] = {0, 6.05f, 6.07f, 7.1f};
  float out[4] = {};
  global.calculateStepBoundary(0.5f, 1000, r, out, 3, false);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_NEAR(out[2], 0.5 * std::exp(-0.02), 1e-6);
  EXPECT_NEAR(out[3], 0.5 * std::exp(-0.02), 1e-6);
  Meniscus = Bottom = 0;
  DiscreteEval().xSOmega2 = 0;

  // The live view writes the solver's status lines into the window's client area.
  w.resize(800, 600);
  w.show();
  testkit::ProcessEvents();
  const QImage before = w.RenderClient();
  ASSERT_GE(before.height(), 100);
  GetLammLiveView()->DrawStatusText(10, 70, "dt = 1.000000 sec  ");
  const QImage after = w.RenderClient();
  testkit::SaveImage(after, "engine_hooks_status_line.png");  // to look at
  const QRect line(10, 70, 200, 20);
  EXPECT_EQ(InkedPixels(before, line), 0);
  EXPECT_GT(InkedPixels(after, line), 20);

  // The progress line of the normal equations: its text at (10, 50), half a bar at (10, 65) in the
  // colour of the distributions, and the pixels under it back when it goes.
  display.placeProgress("calculating normal equations");
  display.progress(0.5);
  const QImage half = w.RenderClient();
  testkit::SaveImage(half, "engine_hooks_progress_line.png");
  EXPECT_GT(InkedPixels(half, QRect(10, 50, 200, 12)), 20);
  EXPECT_EQ(half.pixelColor(30, 65), QColor(0, 100, 255));
  EXPECT_NE(half.pixelColor(90, 65), QColor(0, 100, 255));
  display.removeProgress();
  EXPECT_EQ(w.RenderClient().pixelColor(30, 65), before.pixelColor(30, 65));

  // The window's end takes its hooks away again.
  program.Stop();
  EXPECT_EQ(GetLammLiveView(), nullptr);
  EXPECT_FALSE(GetLammArrayModel().reactingSystem);
  EXPECT_EQ(pfnSerialFitRunning, nullptr);
  EXPECT_EQ(pfnNumericsBatchFailure, nullptr);
  EXPECT_FALSE(GetEvaluationHooks().redrawPanes);
  EXPECT_FALSE(GetDistributionDisplay().make);
  EXPECT_FALSE(GetGlobalSolverEntries().calculateStepBoundary);
}

TEST(SpeedSteps, DroppingDeletesTheProfileOfTheLoadedData) {
  pRotorSpeedProfile = new CRotorSpeedProfile();
  bVariableSpeed = 1;
  DropSpeedProfile();
  EXPECT_EQ(pRotorSpeedProfile, nullptr);
  EXPECT_EQ(bVariableSpeed, 0);
  EXPECT_FALSE(ReloadSpeedStepsFile());  // no scans loaded
}

}  // namespace
