// The refit of the error-surface tools on a scripted evaluation: the model is the straight line
// intercept (entry 9) + slope (entry 5) * r over two scans of a line with alternating +-0.01 noise,
// so that the best intercept at any held slope is known in closed form (the mean of y - slope r),
// and so is its rmsd.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fit/engine_entries.h"
#include "fit/error_surfaces.h"
#include "fit/evaluation_hooks.h"
#include "fit/evaluation_steps.h"
#include "fit/floating_parameters.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "fit/nelder_mead.h"
#include "fit/rmsd.h"
#include "numerics/random.h"
#include "platform/core/computation_state.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "tests/fit/line_model.h"
#include "tests/fit/model_state.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace fittest {
namespace {

class ErrorRefit : public ModelStateTest {
 protected:
  void SetUp() override {
    ModelStateTest::SetUp();
    for (int j = 1; j <= nFitParams; ++j) pbFitParams[j] = 0;
    keptEntry_ = pfnRunDiscreteSed;
    EvaluationHooks hooks;
    hooks.saveBestParams = [this](bool intermediate) { saves.push_back(intermediate); };
    keptHooks_ = SetEvaluationHooks(hooks);
    keptBox_ = platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes.push_back(text); });
    keptDisplay_ = platform::SetStatusTextDisplay([](int, int, const std::string&) {});
    pfnRunDiscreteSed = [this] {
      ++evaluations;
      if (stopAt > 0 && evaluations == stopAt) bStopRequest = 1;  // a key during this evaluation
      FillLineFit();
    };
    InstallNoisyLineScans();
    xFitTolerance = 0.01f;
    SeedGasdev(2024);
    bSaveBestParamsDuringFit = 0;  // only the refit's own final save is counted
  }
  void TearDown() override {
    pfnRunDiscreteSed = keptEntry_;
    SetEvaluationHooks(keptHooks_);
    platform::SetErrorBoxHandler(keptBox_);
    platform::SetStatusTextDisplay(keptDisplay_);
    FreeErrorGrid();
    bSaveBestParamsDuringFit = 1;
    bStopRequest = 0;
    FitRun().bAbortFit = 0;
    bComputing = 0;
    ResetScanDataGlobals();
    ModelStateTest::TearDown();
  }
  // The least rmsd of the line at a held slope: the intercept is the mean of y - slope r.
  static double RmsdAtSlope(double slope) {
    double n = 0, sum = 0;
    for (int s = 1; s <= nScans; ++s)
      for (int j = 1; j <= pnScanPoints[s]; ++j)
        sum += ppScanSignal[s][j] - slope * ppScanRadius[s][j], n += 1;
    const double a = sum / n;
    double ss = 0;
    for (int s = 1; s <= nScans; ++s)
      for (int j = 1; j <= pnScanPoints[s]; ++j) {
        const double d = ppScanSignal[s][j] - a - slope * ppScanRadius[s][j];
        ss += d * d;
      }
    return std::sqrt(ss / n);
  }

  testkit::TempFolder folder;
  testkit::ScriptedDialogHost host;
  std::vector<bool> saves;
  std::vector<std::string> boxes;
  int evaluations = 0;
  int stopAt = 0;

 private:
  std::function<void()> keptEntry_;
  EvaluationHooks keptHooks_;
  platform::ErrorBoxHandler keptBox_;
  platform::StatusTextDisplay keptDisplay_;
};

TEST_F(ErrorRefit, AStopRequestedBeforeReturnsMinusOneWithoutEvaluating) {
  pbFitParams[9] = 1;
  FitRun().bAbortFit = 1;
  EXPECT_EQ(RefitForErrorSurface(xFitTolerance), -1.0f);
  EXPECT_EQ(evaluations, 0);
  EXPECT_TRUE(saves.empty());
}

TEST_F(ErrorRefit, NothingFloatingIsOneEvaluationAndItsRmsd) {
  pFitParams[5] = 2, pFitParams[9] = 1;
  const float r = RefitForErrorSurface(xFitTolerance);
  EXPECT_EQ(evaluations, 1);
  EXPECT_NEAR(r, 0.01, 1e-6) << "the line itself: only the +-0.01 noise remains";
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(FitRun().bAbortFit, 0);
}

TEST_F(ErrorRefit, FloatingParametersAreRefittedToTheirBestAtTheHeldValue) {
  struct Case {
    float slope;  // held
  };
  for (float slope : {2.0f, 2.05f, 1.9f}) {
    SCOPED_TRACE(slope);
    saves.clear();
    pFitParams[5] = slope;
    pFitParams[9] = 1.3f;  // off the best intercept
    pbFitParams[9] = 1;
    const float r = RefitForErrorSurface(xFitTolerance);
    // The restart test holds the rmsd to xFitTolerance; the simplex's ftol of 0.0005 does better.
    EXPECT_NEAR(r, RmsdAtSlope(slope), 1e-3 * RmsdAtSlope(slope));
    EXPECT_FLOAT_EQ(pFitParams[5], slope) << "held";
    EXPECT_GE(FitRun().nFitStepCount, 2) << "restarted";
    EXPECT_EQ(FitRun().bFitInProgress, 0);
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves.back(), false) << "the parameter file of the refit's state";
    EXPECT_NEAR(CalculateRmsd(), r, 1e-3 * r) << "the fitted curves belong to the refit";
  }
}

// A floating molar mass held at 0 in the Fit-M-and-s mode puts every vertex outside the model's
// domain: the restarts, each around another of the tied refused vertices, went on for ever.  The
// refit now ends after its first run and returns the refusal's value, nothing simulated.
TEST_F(ErrorRefit, ARefitWithEveryTrialOutsideTheDomainEndsAtItsStart) {
  int shown = 0;  // a refit that still wanders is stopped instead of hanging the test
  const SimplexBestVertexDisplay keptDisplay = SetSimplexBestVertexDisplay([&](float* best, int n, float) {
    ApplyFloatingVertex(best, n);
    if (++shown > 5000) FitRun().bAbortFit = 1;
  });
  bFitMAndS = 1;
  pFitParams[1] = 0;  // the molar mass of species 1
  pFitParams[5] = 2, pFitParams[9] = 1.3f;
  pbFitParams[1] = pbFitParams[9] = 1;
  EXPECT_EQ(RefitForErrorSurface(xFitTolerance), kOutsideDomainObjective);
  EXPECT_LT(shown, 10);
  EXPECT_EQ(evaluations, 0);
  EXPECT_EQ(pFitParams[1], 0.0f);
  EXPECT_EQ(pFitParams[9], 1.3f) << "the start stands";
  SetSimplexBestVertexDisplay(keptDisplay);
}

// The same for a model that computes nothing: every trial ties, and the refit ends once its
// restarts stand still.
TEST_F(ErrorRefit, ARefitWhoseModelComputesNothingEndsOnceItsRestartsStandStill) {
  int shown = 0;
  const SimplexBestVertexDisplay keptDisplay = SetSimplexBestVertexDisplay([&](float* best, int n, float) {
    ApplyFloatingVertex(best, n);
    if (++shown > 5000) FitRun().bAbortFit = 1;
  });
  int nothing = 0;
  pfnRunDiscreteSed = [&] { ++nothing; };
  pFitParams[5] = 2, pFitParams[9] = 1.3f;
  pbFitParams[5] = pbFitParams[9] = 1;
  RefitForErrorSurface(xFitTolerance);
  EXPECT_LT(shown, 5000) << "the restarts ended";
  EXPECT_EQ(FitRun().bAbortFit, 0);
  SetSimplexBestVertexDisplay(keptDisplay);
}

TEST_F(ErrorRefit, RefusedPrerequisitesGiveZeroAfterTheirMessage) {
  Meniscus = 0;
  pbFitParams[9] = 1;
  EXPECT_EQ(RefitForErrorSurface(xFitTolerance), 0.0f);
  EXPECT_EQ(evaluations, 0);
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].text, "set meniscus and bottom first");
}

// A key during a refit: the running simplex ends with its best point, the search ends at once,
// the fit vector is given back and bAbortFit is clear.
TEST_F(ErrorRefit, AStopDuringAConfidenceSearchRestoresTheFitVector) {
  pFitParams[5] = 2, pFitParams[9] = 1;
  pbFitParams[5] = pbFitParams[9] = 1;
  const std::vector<float> before(pFitParams + 1, pFitParams + nFitParams + 1);
  stopAt = 60;
  float lower = 0, upper = 0;
  const ConfidenceSearch r = ConfidenceLimitsS(0.01f, 0.0102f, &lower, &upper);
  EXPECT_EQ(r.upper, LimitSearchEnd::kStopped);
  EXPECT_EQ(r.lower, LimitSearchEnd::kNotSearched);
  EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + nFitParams + 1), before);
  EXPECT_EQ(FitRun().bAbortFit, 0);
  EXPECT_EQ(pbFitParams[5], 0) << "held";
  EXPECT_EQ(upper, 0.0f);
}

// The same key in a grid: the refit it stops returns its best rmsd, every later point -1, and the
// file is still written; tolerance and bComputing come back, bAbortFit is clear.
TEST_F(ErrorRefit, AStopDuringASurfaceRecordsMinusOneForTheRemainingPoints) {
  pFitParams[9] = 1;
  pbFitParams[9] = 1;
  bComputing = 1;
  stopAt = 30;
  const std::string path = folder.file("grid.dat");
  ASSERT_EQ(ErrorSurfaceSM(path.c_str(), 1.9f, 2.1f, 0.1f, 1, 3, 1, 0, 1.9f, 1), kErrorSurfaceOk);
  std::ifstream in(path);
  std::vector<float> rmsds;
  for (float p, q, r; in >> p >> q >> r;) rmsds.push_back(r);
  ASSERT_EQ(rmsds.size(), 9u);
  int stopped = 0;
  for (size_t i = 0; i < rmsds.size(); ++i) {
    if (rmsds[i] == -1) {
      ++stopped;
    } else {
      EXPECT_EQ(stopped, 0) << "no refit after the stop";
      EXPECT_GT(rmsds[i], 0);
    }
  }
  EXPECT_GE(stopped, 7) << "the stop came in the first or second refit";
  EXPECT_EQ(FitRun().bAbortFit, 0);
  EXPECT_FLOAT_EQ(xFitTolerance, 0.01f);
  EXPECT_EQ(bComputing, 1);
}

}  // namespace
}  // namespace fittest
