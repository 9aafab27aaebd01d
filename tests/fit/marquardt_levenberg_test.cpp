// The Marquardt-Levenberg engine on small models that write their curves into the scan set: a
// model linear in its parameters, whose least-squares solution and covariance (J^T J)^-1 the test
// computes on its own from the normal equations, and single-parameter models that show the step
// rules (growth limit, untried steps, the iteration limit, zero derivative steps, a stop).

#include "fit/marquardt_levenberg.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fit/globals.h"
#include "numerics/random.h"
#include "platform/core/error_box.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "scandata/scan_set.h"
#include "tests/scandata/scan_set_builder.h"

namespace {

constexpr int kPoints = 41;

// Two scans over 6.0 .. 7.0 cm; the signal is set by each test.
class MLEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallScanSet({LinearScan("a", 100, kPoints, 6.0f, 0.025f, 0, 0),
                    LinearScan("b", 200, kPoints, 6.0f, 0.025f, 0, 0)});
    for (int s = 1; s <= nScans; ++s) pnFitFirstPoint[s] = 1, pnFitLastPoint[s] = kPoints;
    keptBox_ =
        platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes_.push_back(text); });
    FitRun().bAbortFit = 0;
    FitRun().nFitStepCount = 0;
  }
  void TearDown() override {
    FreeMLArrays();
    platform::SetErrorBoxHandler(keptBox_);
    nMLArrayByteLimit = static_cast<std::size_t>(-1);
    SerialFitRun().bSerialFitRunning = 0;
    SerialFitRun().nSerialFitError = 0;
    FitRun().bAbortFit = 0;
    FitRun().nFitStepCount = 0;
    FreeScanSet();
    ResetScanDataGlobals();
  }
  static double X(int s, int i) { return ppScanRadius[s][i] - 6.5; }
  // The objective of a model f(x) = sum_k p_k g_k(x); counts its calls.
  SimplexObjective Linear(std::vector<double (*)(double)> basis) {
    return [this, basis](float* p) {
      ++calls_;
      for (int s = 1; s <= nScans; ++s)
        for (int i = 1; i <= pnScanPoints[s]; ++i) {
          double v = 0;
          for (size_t k = 0; k < basis.size(); ++k) v += p[k + 1] * basis[k](X(s, i));
          ppScanFit[s][i] = static_cast<float>(v);
        }
      return 0.0f;
    };
  }
  int calls_ = 0;
  std::vector<std::string> boxes_;
  platform::ErrorBoxHandler keptBox_;
};

double One(double) { return 1; }
double Lin(double x) { return x; }
double Square(double x) { return x * x; }

// Solves a 3 x 3 system by Gaussian elimination with partial pivoting (the test's own solver).
std::array<double, 3> Solve3(std::array<std::array<double, 3>, 3> m, std::array<double, 3> b) {
  for (int c = 0; c < 3; ++c) {
    int piv = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[piv][c])) piv = r;
    std::swap(m[c], m[piv]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < 3; ++r) {
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 3; ++k) m[r][k] -= f * m[c][k];
      b[r] -= f * b[c];
    }
  }
  std::array<double, 3> x{};
  for (int r = 2; r >= 0; --r) {
    double v = b[r];
    for (int k = r + 1; k < 3; ++k) v -= m[r][k] * x[k];
    x[r] = v / m[r][r];
  }
  return x;
}

// A quadratic with seeded noise: the engine reaches the least-squares solution of the normal
// equations and leaves their inverse as covariance; a parameter that starts at 0 is fitted in
// physical units with its absolute derivative step.
TEST_F(MLEngineTest, ALinearModelReachesItsLeastSquaresSolutionAndCovariance) {
  SeedGasdev(7);
  for (int s = 1; s <= nScans; ++s)
    for (int i = 1; i <= kPoints; ++i)
      ppScanSignal[s][i] = static_cast<float>(0.8 + 0.6 * X(s, i) - 0.9 * Square(X(s, i))) + gasdev(0.01f);
  // The normal equations, independently.
  std::array<std::array<double, 3>, 3> jtj{};
  std::array<double, 3> jty{};
  double (*g[3])(double) = {One, Lin, Square};
  for (int s = 1; s <= nScans; ++s)
    for (int i = 1; i <= kPoints; ++i)
      for (int a = 0; a < 3; ++a) {
        jty[a] += g[a](X(s, i)) * ppScanSignal[s][i];
        for (int b = 0; b < 3; ++b) jtj[a][b] += g[a](X(s, i)) * g[b](X(s, i));
      }
  const std::array<double, 3> solution = Solve3(jtj, jty);
  std::array<std::array<double, 3>, 3> inverse{};
  for (int c = 0; c < 3; ++c) {
    std::array<double, 3> e{};
    e[c] = 1;
    const std::array<double, 3> col = Solve3(jtj, e);
    for (int r = 0; r < 3; ++r) inverse[r][c] = col[r];
  }

  MLEngine engine{Linear({One, Lin, Square}), false, LoadedScans()};
  std::vector<float> p = {0, 2.0f, 0.0f, -2.0f};
  const MLEnd end = RunMLSearch(engine, p.data(), 3, nullptr, nullptr);
  ASSERT_EQ(end, MLEnd::Converged);
  EXPECT_EQ(pMLScale[2], 0) << "the parameter that started at 0 is not scaled";
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k + 1], solution[k], 1e-4 * std::fabs(solution[k])) << k;
  double** cov = MLCovariance();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)  // relative to the scale of the element (zero ones have one too)
      EXPECT_NEAR(cov[r + 1][c + 1], inverse[r][c], 1e-3 * std::sqrt(inverse[r][r] * inverse[c][c]))
          << r << c;
  // Within 10 curvatures of 1 + 3 calls each (untried steps cost none).
  EXPECT_LE(calls_, 10 * 4);
  EXPECT_EQ(calls_ % 4, 0);
  EXPECT_TRUE(boxes_.empty());
}

// The table: a header naming the scaling, then one line per parameter with its value, its 1-sigma
// error and its covariance row, all scaled by the residual variance chi^2 / (N - n): here
// 18 / (11 - 2) = 2, so the error of the first parameter is sqrt(2 * 4).  With no degree of
// freedom left the covariance is shown as it is and the header says why.
TEST_F(MLEngineTest, TheParameterTableGivesErrorsScaledByTheResidualVariance) {
  double row1[] = {0, 4.0, 0.5};
  double row2[] = {0, 0.5, 0.25};
  double* cov[] = {nullptr, row1, row2};
  const float p[] = {0, 1.5f, -2.0f};
  const std::string scaled = FormatParameterTable(p, cov, 2, 18.0, 11.0);
  EXPECT_EQ(scaled.substr(0, scaled.find('\n') + 1),
            "# value (1-sigma error) - covariance row; (J^T J)^-1 scaled by the residual variance "
            "chi^2/(N-n) = 2.000000e+00 (chi^2 = 1.800000e+01, N = 11 points, n = 2 parameters)\n");
  EXPECT_EQ(scaled.substr(scaled.find('\n') + 1),
            "1: 1.500000e+00\t(2.828427e+00)\t - 8.000000e+00\t1.000000e+00\t\n"
            "2: -2.000000e+00\t(7.071068e-01)\t - 1.000000e+00\t5.000000e-01\t\n");
  const std::string unscaled = FormatParameterTable(p, cov, 2, 18.0, 2.0);
  EXPECT_NE(unscaled.find("unscaled"), std::string::npos);
  EXPECT_EQ(unscaled.substr(unscaled.find('\n') + 1),
            "1: 1.500000e+00\t(2.000000e+00)\t - 4.000000e+00\t5.000000e-01\t\n"
            "2: -2.000000e+00\t(5.000000e-01)\t - 5.000000e-01\t2.500000e-01\t\n");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ravlen_ml_table";
  std::filesystem::create_directories(dir);
  const std::string keptFolder = szProgramFolder, keptTemp = szTempFolder;
  szProgramFolder = dir.string();
  MarquardtRun().xMLChiSquare = 18.0;
  MarquardtRun().xMLPointCount = 11.0;
  ASSERT_TRUE(WriteParameterTable(p, cov, 2));
  EXPECT_EQ(ParameterTablePath(), (dir / "mlcovariance.txt").string());
  std::ifstream in(ParameterTablePath());
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), scaled);
  // Without a program folder the table goes to the temp folder, never the current directory.
  szProgramFolder.clear();
  szTempFolder = (dir / "temp").string();
  std::filesystem::create_directories(szTempFolder);
  ASSERT_TRUE(WriteParameterTable(p, cov, 2));
  EXPECT_TRUE(std::filesystem::exists(dir / "temp" / "mlcovariance.txt"));
  szTempFolder.clear();
  EXPECT_FALSE(WriteParameterTable(p, cov, 2)) << "no folder to write into";
  szTempFolder = keptTemp;
  szProgramFolder = (dir / "missing").string();
  EXPECT_FALSE(WriteParameterTable(p, cov, 2)) << "a folder that does not exist";
  EXPECT_FALSE(std::filesystem::exists(dir / "missing")) << "nothing made on a failed write";
  szProgramFolder = keptFolder;
  std::filesystem::remove_all(dir);
}

// The step rules on one parameter b of the model b x (x = r - 6.5) started at 1.
TEST_F(MLEngineTest, StepRules) {
  struct Case {
    const char* name;
    double slope;   // of the data
    double after;   // a after the start call (scaled: the start value is 1)
    bool tooSmall;  // the first step was not tried
  };
  const Case cases[] = {
      {"a trial beyond 10 times is cut to 10 times", 1000, 10, false},
      {"one of the other sign beyond 10 times becomes -10 times", -1000, -10, false},
      {"a step of at most 1e-4 relative is not tried", 1.00002, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int s = 1; s <= nScans; ++s)
      for (int i = 1; i <= kPoints; ++i) ppScanSignal[s][i] = static_cast<float>(c.slope * X(s, i));
    ASSERT_TRUE(AllocMLArrays(LoadedScans(), 1));
    pMLScale[1] = 1;
    MLEngine engine{Linear({Lin}), false, LoadedScans()};
    double a[] = {0, 1};
    double chi2 = 0, lambda = -1;
    calls_ = 0;
    MLStep(engine, a, 1, chi2, lambda);
    EXPECT_EQ(a[1], c.after);
    EXPECT_EQ(MarquardtRun().bMLStepTooSmall, c.tooSmall);
    EXPECT_EQ(calls_, c.tooSmall ? 2 : 4);
    if (c.tooSmall) {
      // Another untried step changes nothing and costs nothing.
      const double chi2Before = chi2;
      calls_ = 0;
      MLStep(engine, a, 1, chi2, lambda);
      EXPECT_EQ(calls_, 0);
      EXPECT_EQ(chi2, chi2Before);
      EXPECT_EQ(lambda, 0.01);
      EXPECT_EQ(a[1], 1);
    } else {
      EXPECT_DOUBLE_EQ(lambda, 0.001) << "an accepted step";
    }
  }
}

// Data the model meets exactly: once there, every step is too small to try, so the search counts
// its steps to the limit of 100 without another evaluation, and ends with the exact parameter.
TEST_F(MLEngineTest, UntriedStepsRunToTheIterationLimitAtNoCost) {
  for (int s = 1; s <= nScans; ++s)
    for (int i = 1; i <= kPoints; ++i) ppScanSignal[s][i] = static_cast<float>(1.0 * X(s, i));
  MLEngine engine{Linear({Lin}), false, LoadedScans()};
  std::vector<float> p = {0, 1.0f};
  ASSERT_EQ(RunMLSearch(engine, p.data(), 1, nullptr, nullptr), MLEnd::Converged);
  EXPECT_EQ(FitRun().nFitStepCount, nMLMaxIterations);
  EXPECT_EQ(calls_, 2) << "only the start curvature evaluated";
  EXPECT_FLOAT_EQ(p[1], 1.0f);
}

// A derivative step of 0 (factor 1): the box, or error code 9 in a batch fit; that parameter's
// derivatives are 0 and the fit goes on with the other.
TEST_F(MLEngineTest, AZeroDerivativeStepIsReportedAndTheFitGoesOn) {
  for (int s = 1; s <= nScans; ++s)
    for (int i = 1; i <= kPoints; ++i) ppScanSignal[s][i] = static_cast<float>(0.5 + 2 * X(s, i));
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "interactive");
    boxes_.clear();
    SerialFitRun().bSerialFitRunning = batch;
    SerialFitRun().nSerialFitError = 0;
    MLEngine engine{Linear({One, Lin}), false, LoadedScans()};
    std::vector<float> p = {0, 0.5f, 1.0f};
    ASSERT_EQ(RunMLSearch(
                  engine, p.data(), 2, [](int) { MarquardtRun().pMLDerivFactor[1] = 1; }, nullptr),
              MLEnd::Converged);
    if (batch) {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(SerialFitRun().nSerialFitError, 9);
    } else {
      ASSERT_FALSE(boxes_.empty());
      EXPECT_EQ(boxes_.front(), "zero differential in mlcof");
    }
    EXPECT_FLOAT_EQ(p[1], 0.5f) << "no derivative, no move";
    EXPECT_NEAR(p[2], 2.0f, 1e-4);
  }
}

// A stop during the first step's curvature: the search ends at once with the start parameters.
TEST_F(MLEngineTest, AStopEndsWithTheLastAcceptedParameters) {
  for (int s = 1; s <= nScans; ++s)
    for (int i = 1; i <= kPoints; ++i) ppScanSignal[s][i] = static_cast<float>(0.5 + 2 * X(s, i));
  SimplexObjective linear = Linear({One, Lin});
  MLEngine engine{[&](float* p) {
                    const float v = linear(p);
                    if (calls_ == 5) FitRun().bAbortFit = 1;
                    return v;
                  },
                  false, LoadedScans()};
  std::vector<float> p = {0, 1.0f, 1.0f};
  EXPECT_EQ(RunMLSearch(engine, p.data(), 2, nullptr, nullptr), MLEnd::Interrupted);
  EXPECT_EQ(calls_, 5);
  EXPECT_EQ(p[1], 1.0f);
  EXPECT_EQ(p[2], 1.0f);
}

TEST_F(MLEngineTest, AFailedAllocationIsReportedAndLeavesNothing) {
  nMLArrayByteLimit = 16;
  EXPECT_FALSE(AllocMLArrays(LoadedScans(), 2));
  EXPECT_FALSE(MLArraysAllocated());
  EXPECT_EQ(MarquardtRun().pMLDerivFactor, nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "could not allocate arrays in Marquard Levenberg routine, increase memory");
  MLEngine engine{Linear({One, Lin}), false, LoadedScans()};
  std::vector<float> p = {0, 1.0f, 1.0f};
  EXPECT_EQ(RunMLSearch(engine, p.data(), 2, nullptr, nullptr), MLEnd::NoMemory);
  EXPECT_EQ(calls_, 0);
}

}  // namespace
