// The simplex driver of the discrete fits on a scripted evaluation: the model is the straight line
// intercept (entry 9) + slope (entry 5) * r, the data a line with alternating +-0.01 noise, so that
// the least-squares answer is known from the normal equations of a straight line.

#include "fit/fit_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fit/engine_entries.h"
#include "fit/evaluation_hooks.h"
#include "fit/fit_report.h"
#include "fit/globals.h"
#include "fit/marquardt_levenberg.h"
#include "fit/ml_optimize.h"
#include "fit/model_parameters.h"
#include "fit/rmsd.h"
#include "fit/simulated_annealing.h"
#include "lamm/globals.h"
#include "numerics/random.h"
#include "platform/core/computation_state.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "tests/fit/line_model.h"
#include "tests/fit/model_state.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace fittest {
namespace {

constexpr int kPoints = kLinePoints;

class FitDriver : public ModelStateTest {
 protected:
  void SetUp() override {
    ModelStateTest::SetUp();
    ClearAllFitFlags();
    keptEntry_ = pfnRunDiscreteSed;
    keptHooks_ = SetEvaluationHooks(RecordingHooks());
    keptBox_ =
        platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes_.push_back(text); });
    pfnRunDiscreteSed = [this] {
      ++evaluations_;
      FillLineFit(failFrom_ > 0 && evaluations_ >= failFrom_);
    };
    InstallNoisyLineScans();
    CopyParamsToFitVector();
    xFitTolerance = 0.01f;
    SeedGasdev(2024);
    bComputing = 1;
  }
  void TearDown() override {
    pfnRunDiscreteSed = keptEntry_;
    SetEvaluationHooks(keptHooks_);
    platform::SetErrorBoxHandler(keptBox_);
    platform::SetEventPump(nullptr);
    platform::ClearPolledKeys();
    pfnSimulatedAnnealingFit = SimulatedAnnealingFit;
    pfnMLOptimize = MLOptimize;
    bUserInterrupted = SerialFitRun().bFitInterrupted = 0;
    bSimulatedAnnealing = bMarquardtLevenberg = 0;
    xSAStartTemp = FitRun().xSATemperature = 2;
    nSANumberOfTemps = 10;
    bSAFinalML = 1;
    bSARefine = 0;
    bComputing = 0;
    ResetScanDataGlobals();
    ModelStateTest::TearDown();
  }
  EvaluationHooks RecordingHooks() {
    EvaluationHooks h;
    h.saveBestParams = [this](bool intermediate) { saves_.push_back(intermediate); };
    h.dataPlotExists = [this] { return dataPlot_; };
    return h;
  }
  // Intercept and slope of the least-squares line through every fitted point, and its rmsd.
  static void LeastSquaresLine(double& a, double& b, double& rmsd) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int s = 1; s <= nScans; ++s)
      for (int j = 1; j <= pnScanPoints[s]; ++j) {
        const double x = ppScanRadius[s][j], y = ppScanSignal[s][j];
        n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
      }
    b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    a = (sy - b * sx) / n;
    double ss = 0;
    for (int s = 1; s <= nScans; ++s)
      for (int j = 1; j <= pnScanPoints[s]; ++j) {
        const double d = ppScanSignal[s][j] - (a + b * ppScanRadius[s][j]);
        ss += d * d;
      }
    rmsd = std::sqrt(ss / n);
  }
  void FloatLine(float intercept, float slope) {
    pbFitParams[5] = pbFitParams[9] = 1;
    pFitParams[5] = slope;
    pFitParams[9] = intercept;
  }

  testkit::ScriptedDialogHost host_;
  std::function<void()> keptEntry_;
  EvaluationHooks keptHooks_;
  platform::ErrorBoxHandler keptBox_;
  std::vector<std::string> boxes_;
  std::vector<bool> saves_;
  int evaluations_ = 0;
  int failFrom_ = 0;
  bool dataPlot_ = true;
};

TEST_F(FitDriver, RecoversTheLeastSquaresLineAndSavesAlongTheWay) {
  double a, b, rmsd;
  LeastSquaresLine(a, b, rmsd);
  FloatLine(static_cast<float>(a) + 0.3f, static_cast<float>(b) - 0.05f);
  ASSERT_TRUE(FitDiscreteModel());
  // The restart test stops within xFitTolerance of the rmsd; near the minimum the excess rmsd
  // grows with the square of the parameter error, so 0.1 % of the rmsd holds the line to a few
  // thousandths of its intercept (the data span 0.9 cm around r = 6.5).
  EXPECT_NEAR(xRmsd, rmsd, 1e-3 * rmsd);
  EXPECT_NEAR(pFitParams[5], b, 0.01);
  EXPECT_NEAR(pFitParams[9], a, 0.07);
  EXPECT_EQ(xRmsd, CalculateRmsd()) << "the fitted curves belong to the result";
  EXPECT_GE(FitRun().nFitStepCount, 2);
  EXPECT_EQ(FitRun().bFitInProgress, 0);
  EXPECT_EQ(bComputing, 1) << "restored";
  ASSERT_GE(saves_.size(), 2u);
  EXPECT_EQ(saves_.back(), false) << "the final save";
  for (size_t k = 0; k + 1 < saves_.size(); ++k) EXPECT_TRUE(saves_[k]) << "saved during the fit";
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(host_.asked().empty());
}

// The simplex with the polish of its end point on the line, with both parameters floating and with
// the intercept fixed at a wrong value: the fit ends at the least-squares answer (with the intercept
// fixed, the slope through it, sum r (y - a0) / sum r^2), the fixed intercept stays exactly as
// typed, and the fit report says how the polish went.  Here the simplex ends closer than the
// engine's smallest relative step (1e-4 of each parameter), so the polish finds nothing lower and
// the simplex's point stands; the two-species end-point test (fit_end_point_test.cpp) shows it taken.
TEST_F(FitDriver, AFixedParameterStaysAndThePolishOfTheEndPointIsReported) {
  double a, b, rmsd;
  LeastSquaresLine(a, b, rmsd);
  double srr = 0, sry = 0, ss = 0;
  const float a0 = static_cast<float>(a) + 0.2f;
  for (int s = 1; s <= nScans; ++s)
    for (int j = 1; j <= pnScanPoints[s]; ++j) {
      const double r = ppScanRadius[s][j];
      srr += r * r, sry += r * (ppScanSignal[s][j] - a0);
    }
  const double bFixed = sry / srr;
  for (int s = 1; s <= nScans; ++s)
    for (int j = 1; j <= pnScanPoints[s]; ++j) {
      const double d = ppScanSignal[s][j] - (a0 + bFixed * ppScanRadius[s][j]);
      ss += d * d;
    }
  const double rmsdFixed = std::sqrt(ss / (2 * kPoints));
  struct Case {
    const char* name;
    bool interceptFloats;
    double slope, intercept, rmsd;
  };
  const Case cases[] = {{"both floating", true, b, a, rmsd},
                        {"intercept fixed", false, bFixed, a0, rmsdFixed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloatLine(a0, static_cast<float>(b) - 0.05f);
    pbFitParams[9] = c.interceptFloats;
    ASSERT_TRUE(FitDiscreteModel());
    // As in the test above: within 0.1 % of the least rmsd, slope and intercept to the size of the
    // step that changes the rmsd by that much.
    EXPECT_NEAR(xRmsd, c.rmsd, 1e-3 * c.rmsd);
    EXPECT_NEAR(pFitParams[5], c.slope, 0.01);
    EXPECT_NEAR(pFitParams[9], c.intercept, 0.07);
    if (!c.interceptFloats) {
      EXPECT_EQ(pFitParams[9], a0);
    }
    EXPECT_EQ(xRmsd, CalculateRmsd()) << "the fitted curves belong to the result";
    EXPECT_EQ(szFitPolishReport,
              "Marquardt-Levenberg polish of the end point not taken: it did not lower the rmsd");
    EXPECT_NE(FitReportText(false).find(szFitPolishReport), std::string::npos);
    EXPECT_GE(FitRun().nFitStepCount, 2) << "still the count of simplex runs";
    EXPECT_TRUE(boxes_.empty());
  }
}

TEST_F(FitDriver, TwoRestartsWithTheSameBestVertexEndTheFit) {
  double a, b, rmsd;
  LeastSquaresLine(a, b, rmsd);
  FloatLine(static_cast<float>(a), static_cast<float>(b));
  ASSERT_TRUE(FitDiscreteModel());
  EXPECT_EQ(FitRun().nFitStepCount, 2);
}

TEST_F(FitDriver, NothingFloatingEndsAtOnce) {
  ASSERT_TRUE(FitDiscreteModel());
  EXPECT_EQ(evaluations_, 0);
  EXPECT_TRUE(saves_.empty());
  EXPECT_EQ(FitRun().nFitStepCount, 0);
  EXPECT_EQ(FitRun().bFitInProgress, 0);
  EXPECT_EQ(bComputing, 1);
}

TEST_F(FitDriver, PrerequisitesRefuseOrMoveTheFitLimits) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    bool result;
    std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
    float left, right;
  };
  const float right = 6.1f + 0.03f * (kPoints - 1);
  const std::vector<Case> cases = {
      {"no data plot", [this] { dataPlot_ = false; }, false, {{"ERROR", "load data first"}}, 6.1f, right},
      {"no meniscus", [] { Meniscus = 0; }, false, {{"ERROR", "set meniscus and bottom first"}}, 6.1f, right},
      {"no bottom", [] { Bottom = 0; }, false, {{"ERROR", "set meniscus and bottom first"}}, 6.1f, right},
      {"light scattering skips the geometry", [] { Meniscus = 0, bDLSData = 1; }, true, {}, 6.1f, right},
      // A moved limit is applied: it then keeps inside the data (6.1 .. right).
      {"left limit inside the meniscus",
       [] { FitLeftLim = 5.9f; },
       true,
       {{"", "setting left fit limit to meniscus"}},
       6.1f,
       right},
      {"left limit 0",
       [] { FitLeftLim = 0; },
       true,
       {{"", "setting left fit limit to meniscus"}},
       6.1f,
       right},
      {"right limit beyond the bottom",
       [] { FitRightLim = 7.3f; },
       true,
       {{"", "setting right fit limit to bottom"}},
       6.1f,
       right},
      {"both",
       [] { FitLeftLim = 0, FitRightLim = 0; },
       true,
       {{"", "setting left fit limit to meniscus"}, {"", "setting right fit limit to bottom"}},
       6.1f,
       right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.clear();
    Meniscus = 6.0f, Bottom = 7.2f, FitLeftLim = 6.1f, FitRightLim = right;
    dataPlot_ = true;
    c.setup();
    EXPECT_EQ(CheckFitPrerequisites(), c.result);
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const testkit::Asked& q : host_.asked()) boxes.emplace_back(q.caption, q.text);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_FLOAT_EQ(FitLeftLim, c.left);
    EXPECT_FLOAT_EQ(FitRightLim, c.right);
    bDLSData = 0;
  }
  // Without scans the fit does not start.
  host_.clear();
  ResetScanDataGlobals();
  FloatLine(1, 2);
  EXPECT_FALSE(FitDiscreteModel());
  EXPECT_EQ(host_.messageTexts(), std::vector<std::string>{"load data first"});
  EXPECT_EQ(evaluations_, 0);
  EXPECT_EQ(FitRun().bFitInProgress, 0);
  EXPECT_EQ(bComputing, 1);
}

TEST_F(FitDriver, AKeyPressEndsTheFitWithTheBestVertexAppliedAndEvaluated) {
  double a, b, rmsd;
  LeastSquaresLine(a, b, rmsd);
  FloatLine(static_cast<float>(a) + 0.3f, static_cast<float>(b) - 0.05f);
  // The key arrives at the 12th poll: each evaluation polls once after simulating.
  int polls = 0;
  platform::SetEventPump([&polls] {
    if (++polls == 12) platform::NotePolledKey('A', 'a');
  });
  pfnRunDiscreteSed();  // the Run before the fit: the rmsd shown when it starts
  CalculateRmsd();
  evaluations_ = 0;
  ASSERT_TRUE(FitDiscreteModel());
  EXPECT_EQ(bUserInterrupted, 1);
  EXPECT_EQ(SerialFitRun().bFitInterrupted, 1);
  EXPECT_EQ(FitRun().bAbortFit, 0);
  // Twelve evaluations and the final one at the best vertex.
  EXPECT_EQ(evaluations_, 13);
  const float best = xRmsd;
  // The model is the applied vertex: its curves and rmsd follow from the fit vector.
  for (int j = 1; j <= kPoints; ++j)
    EXPECT_FLOAT_EQ(ppScanFit[1][j], pFitParams[9] + pFitParams[5] * ppScanRadius[1][j]);
  EXPECT_EQ(best, CalculateRmsd());
  EXPECT_LT(best, FitRun().xStartRmsd);
  EXPECT_EQ(saves_.back(), false);
}

TEST_F(FitDriver, AModelWithoutAFiniteRmsdEndsTheRestartsWithTheBestFinitePoint) {
  // Every vertex gives a value that is not a number: the run ends at its tolerance test, and the
  // restarts would go on for ever around a point without a value.
  failFrom_ = 1;
  FloatLine(1.3f, 1.95f);
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "interactive");
    boxes_.clear();
    evaluations_ = 0;
    SerialFitRun().bSerialFitRunning = batch;
    SerialFitRun().nSerialFitError = 0;
    ASSERT_TRUE(FitDiscreteModel());
    if (batch) {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(SerialFitRun().nSerialFitError, 10);
    } else {
      EXPECT_EQ(boxes_, std::vector<std::string>{"fit stopped: the model gave no finite rmsd"});
    }
    EXPECT_EQ(evaluations_, 4) << "three vertices and the final evaluation";
    EXPECT_FLOAT_EQ(pFitParams[9], 1.3f) << "the starting point stands";
    EXPECT_FLOAT_EQ(pFitParams[5], 1.95f);
  }
  SerialFitRun().bSerialFitRunning = 0;
  SerialFitRun().nSerialFitError = 0;
}

TEST_F(FitDriver, TheMethodFlagsChooseTheDriver) {
  std::string called;
  pfnSimulatedAnnealingFit = [&] {
    called = "annealing";
    return true;
  };
  pfnMLOptimize = [&] {
    called = "Marquardt-Levenberg";
    return true;
  };
  struct Case {
    const char* name;
    bool annealing, ml, finalML;
    float temperature;
    std::string driver;
  };
  const Case cases[] = {
      {"annealing at temperature 2", true, false, true, 2, "annealing"},
      {"Marquardt-Levenberg", false, true, false, 2, "Marquardt-Levenberg"},
      {"annealing refined by ML", true, false, true, 0, "Marquardt-Levenberg"},
      {"annealing refined by the simplex", true, false, false, 0, "simplex"},
      {"simplex", false, false, true, 2, "simplex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    called = "simplex";
    bSimulatedAnnealing = c.annealing;
    bMarquardtLevenberg = c.ml;
    bSAFinalML = c.finalML;
    FitRun().xSATemperature = c.temperature;
    EXPECT_TRUE(FitDiscreteModel());
    EXPECT_EQ(called, c.driver);
  }
  bSAFinalML = 1;
}

// Marquardt-Levenberg on the line: the least-squares line itself (the model is linear in slope
// and intercept), and the parameter table with s^2 (X^T X)^-1 as covariance, X the columns r and
// 1 and s^2 the residual variance.
TEST_F(FitDriver, MarquardtLevenbergReachesTheLeastSquaresLineAndWritesItsCovariance) {
  double a, b, rmsd;
  LeastSquaresLine(a, b, rmsd);
  double n = 0, sx = 0, sxx = 0;
  for (int s = 1; s <= nScans; ++s)
    for (int j = 1; j <= pnScanPoints[s]; ++j) {
      const double x = ppScanRadius[s][j];
      n += 1, sx += x, sxx += x * x;
    }
  const double det = n * sxx - sx * sx;
  const double variance = rmsd * rmsd * n / (n - 2);
  const double covSlope = variance * n / det, covIntercept = variance * sxx / det,
               covBoth = -variance * sx / det;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ravlen_ml_driver";
  std::filesystem::create_directories(dir);
  const std::string keptFolder = szProgramFolder;
  szProgramFolder = dir.string();
  FloatLine(static_cast<float>(a) + 0.3f, static_cast<float>(b) - 0.05f);
  bMarquardtLevenberg = 1;
  ASSERT_TRUE(FitDiscreteModel());
  EXPECT_NEAR(pFitParams[5], b, 1e-4 * std::fabs(b));
  EXPECT_NEAR(pFitParams[9], a, 1e-4 * std::fabs(a));
  EXPECT_NEAR(xRmsd, rmsd, 1e-4 * rmsd);
  EXPECT_EQ(xRmsd, CalculateRmsd()) << "the fitted curves belong to the result";
  EXPECT_FALSE(MLArraysAllocated());
  EXPECT_EQ(FitRun().bFitInProgress, 0);
  EXPECT_EQ(bComputing, 1);
  EXPECT_EQ(saves_.back(), false);
  // The table: slope (entry 5) before intercept (entry 9).
  // The table: a header, then slope (entry 5) before intercept (entry 9), with the covariance of
  // the straight line scaled by the residual variance SSR / (N - 2).
  std::ifstream in(ParameterTablePath());
  std::string header, line1, line2, extra;
  ASSERT_TRUE(std::getline(in, header) && std::getline(in, line1) && std::getline(in, line2));
  EXPECT_EQ(header.rfind("# ", 0), 0u) << header;
  EXPECT_NE(header.find("residual variance"), std::string::npos) << header;
  EXPECT_FALSE(std::getline(in, extra));
  int i1 = 0, i2 = 0;
  double v1, s1, c11, c12, v2, s2, c21, c22;
  ASSERT_EQ(std::sscanf(line1.c_str(), "%d: %le\t(%le)\t - %le\t%le\t", &i1, &v1, &s1, &c11, &c12), 5);
  ASSERT_EQ(std::sscanf(line2.c_str(), "%d: %le\t(%le)\t - %le\t%le\t", &i2, &v2, &s2, &c21, &c22), 5);
  EXPECT_EQ(i1, 1);
  EXPECT_EQ(i2, 2);
  EXPECT_NEAR(v1, b, 1e-4 * std::fabs(b));
  EXPECT_NEAR(v2, a, 1e-4 * std::fabs(a));
  // Slope and intercept far from r = 0 are almost collinear (correlation -0.9999), which magnifies
  // the rounding of the float curves in the numeric derivatives: 0.5 % here (the centred model of
  // the engine's own test holds 0.1 %).
  EXPECT_NEAR(c11, covSlope, 5e-3 * covSlope);
  EXPECT_NEAR(c22, covIntercept, 5e-3 * covIntercept);
  EXPECT_NEAR(c12, covBoth, 5e-3 * std::fabs(covBoth));
  EXPECT_NEAR(c21, covBoth, 5e-3 * std::fabs(covBoth));
  EXPECT_NEAR(s1, std::sqrt(covSlope), 5e-3 * std::sqrt(covSlope));
  szProgramFolder = keptFolder;
  std::filesystem::remove_all(dir);
}

TEST_F(FitDriver, MarquardtLevenbergRefusalsAndStops) {
  bMarquardtLevenberg = 1;
  // Nothing floating: true, nothing evaluated.
  ASSERT_TRUE(FitDiscreteModel());
  EXPECT_EQ(evaluations_, 0);
  // The work arrays cannot be had: the message, false, the program goes on.
  FloatLine(1.3f, 1.95f);
  nMLArrayByteLimit = 8;
  EXPECT_FALSE(FitDiscreteModel());
  nMLArrayByteLimit = static_cast<std::size_t>(-1);
  EXPECT_EQ(boxes_, std::vector<std::string>{
                        "could not allocate arrays in Marquard Levenberg routine, increase memory"});
  EXPECT_EQ(evaluations_, 0);
  EXPECT_EQ(FitRun().bFitInProgress, 0);
  EXPECT_EQ(bComputing, 1);
  // A key during the first step's curvature: the start parameters applied and evaluated, false.
  int polls = 0;
  platform::SetEventPump([&polls] {
    if (++polls == 5) platform::NotePolledKey('A', 'a');
  });
  EXPECT_FALSE(FitDiscreteModel());
  EXPECT_EQ(FitRun().bAbortFit, 0);
  EXPECT_EQ(SerialFitRun().bFitInterrupted, 1);
  EXPECT_FALSE(MLArraysAllocated());
  EXPECT_FLOAT_EQ(pFitParams[9], 1.3f);
  EXPECT_FLOAT_EQ(pFitParams[5], 1.95f);
  for (int j = 1; j <= kPoints; ++j) EXPECT_FLOAT_EQ(ppScanFit[1][j], 1.3f + 1.95f * ppScanRadius[1][j]);
}

// Annealing of the line: refined by Marquardt-Levenberg it ends on the least-squares line, without
// refinement near it; either way the start temperature stands again afterwards.
TEST_F(FitDriver, AnnealingEndsOnTheLineAndKeepsItsStartTemperature) {
  double a, b, rmsd;
  LeastSquaresLine(a, b, rmsd);
  struct Case {
    const char* name;
    bool finalML;
    double tolerance;  // of the rmsd, relative
  };
  for (const Case& c :
       {Case{"refined by Marquardt-Levenberg", true, 1e-4}, Case{"not refined", false, 2e-3}}) {
    SCOPED_TRACE(c.name);
    FloatLine(static_cast<float>(a) + 0.3f, static_cast<float>(b) - 0.05f);
    bSimulatedAnnealing = 1;
    xSAStartTemp = FitRun().xSATemperature = 2;
    bSAFinalML = c.finalML;
    bSARefine = 0;
    ASSERT_TRUE(FitDiscreteModel());
    EXPECT_NEAR(xRmsd, rmsd, c.tolerance * rmsd);
    EXPECT_EQ(xRmsd, CalculateRmsd());
    EXPECT_EQ(FitRun().xSATemperature, 2);
    EXPECT_EQ(FitRun().bFitInProgress, 0);
    EXPECT_EQ(bComputing, 1);
  }
  bSAFinalML = 1;
}

TEST_F(FitDriver, AnnealingScheduleEdges) {
  FloatLine(1.3f, 1.95f);
  bSimulatedAnnealing = 1;
  bSAFinalML = bSARefine = 0;
  xSAStartTemp = FitRun().xSATemperature = 2;
  // No temperature: the best of the three initial vertices applied and evaluated.
  nSANumberOfTemps = 0;
  ASSERT_TRUE(FitDiscreteModel());
  EXPECT_EQ(FitRun().nFitStepCount, 0);
  EXPECT_EQ(evaluations_, 4);
  for (int j = 1; j <= kPoints; ++j)
    EXPECT_FLOAT_EQ(ppScanFit[1][j], pFitParams[9] + pFitParams[5] * ppScanRadius[1][j]);
  // Start temperature 0 run directly: the first temperature converges with budget left and ends it.
  nSANumberOfTemps = 10;
  xSAStartTemp = 0;
  ASSERT_TRUE(SimulatedAnnealingFit());
  EXPECT_EQ(FitRun().nFitStepCount, 1);
  EXPECT_EQ(FitRun().xSATemperature, 0);
  // A key: the best point ever applied and evaluated, bAbortFit cleared, true, no refinement.
  xSAStartTemp = FitRun().xSATemperature = 2;
  bSAFinalML = 1;
  int polls = 0;
  platform::SetEventPump([&polls] {
    if (++polls == 20) platform::NotePolledKey('A', 'a');
  });
  evaluations_ = 0;
  ASSERT_TRUE(FitDiscreteModel());
  EXPECT_EQ(FitRun().bAbortFit, 0);
  EXPECT_EQ(evaluations_, 21) << "twenty, then the best point";
  for (int j = 1; j <= kPoints; ++j)
    EXPECT_FLOAT_EQ(ppScanFit[1][j], pFitParams[9] + pFitParams[5] * ppScanRadius[1][j]);
  EXPECT_EQ(FitRun().xSATemperature, 2);
}

// The simplex driver on a settings value, with the stored state behind the value changed after it
// was read, one field at a time: the fit ends at the same point with the same rmsd (the same bits),
// with the value's seed, as many evaluations and the same saves as the fit with the state agreeing,
// and the changed field keeps what was written into it.  The truth the value is checked against is
// its own: the recorded seed is the value's.  (The saves follow the stored switches.)
TEST_F(FitDriver, TheSimplexFollowsItsSettingsWhateverTheStoredStateHolds) {
  double a, b, rmsd;
  LeastSquaresLine(a, b, rmsd);
  nFitSeedRequested = 4711;
  const DiscreteFitSettings settings = DiscreteFitSettingsFromGlobals();
  ASSERT_EQ(settings.method, DiscreteFitMethod::Simplex);
  struct End {
    float slope, intercept, rmsd;
    std::uint32_t seed;
    int evaluations;
    std::vector<bool> saves;
  };
  const auto fit = [&](const DiscreteFitSettings& value) {
    FloatLine(static_cast<float>(a) + 0.3f, static_cast<float>(b) - 0.05f);
    evaluations_ = 0;
    saves_.clear();
    EXPECT_TRUE(FitDiscreteModel(value));
    return End{pFitParams[5], pFitParams[9], xRmsd, nLastFitSeed, evaluations_, saves_};
  };
  const End reference = fit(settings);
  ASSERT_EQ(reference.seed, 4711u);
  ASSERT_FALSE(reference.saves.empty());
  struct Field {
    const char* name;
    std::function<void()> change;
    std::function<bool()> kept;
  };
  const Field fields[] = {
      {"xFitTolerance", [] { xFitTolerance = 0.5f; }, [] { return xFitTolerance == 0.5f; }},
      {"nFitSeedRequested", [] { nFitSeedRequested = 99; }, [] { return nFitSeedRequested == 99u; }},
      {"bMarquardtLevenberg", [] { bMarquardtLevenberg = 1; }, [] { return bMarquardtLevenberg == 1; }},
      {"bSimulatedAnnealing", [] { bSimulatedAnnealing = 1, FitRun().xSATemperature = 2; },
       [] { return bSimulatedAnnealing == 1 && FitRun().xSATemperature == 2; }},
  };
  const float tolerance = xFitTolerance;
  for (const Field& f : fields) {
    f.change();
    SeedGasdev(2024);
    const End end = fit(settings);
    EXPECT_EQ(end.slope, reference.slope) << f.name;
    EXPECT_EQ(end.intercept, reference.intercept) << f.name;
    EXPECT_EQ(end.rmsd, reference.rmsd) << f.name;
    EXPECT_EQ(end.seed, reference.seed) << f.name;
    EXPECT_EQ(end.evaluations, reference.evaluations) << f.name;
    EXPECT_EQ(end.saves, reference.saves) << f.name;
    EXPECT_TRUE(f.kept()) << f.name << " was changed by the fit";
    xFitTolerance = tolerance, nFitSeedRequested = 4711;
    bMarquardtLevenberg = bSimulatedAnnealing = 0;
  }
}

}  // namespace
}  // namespace fittest
