// The non-linear fit of a continuous model on seeded synthetic scans with a known truth: two
// species (4 S and 8 S, 0.5 OD each) whose D are those of f/f0 1.20 (vbar 0.73 in water at 20 C),
// meniscus 6.000 cm, absorbance at 50 000 rpm, Gaussian noise of sigma 0.005 OD, solved at the
// fine Lamm settings (so the data are no copy of the kernels the fit computes).  A c(s) with
// f/f0 1.20 and the right meniscus can follow the data to the noise; the fit has to find both.
// Besides the result: what every evaluation is (unregularized, its rmsd that of its fitted
// curves), a fit with nothing to float, a stop, a parameter that starts at 0, a refused run.

#include "distrib/conti_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "distrib/conti_fit_display.h"
#include "distrib/conti_fit_params.h"
#include "distrib/conti_grid.h"
#include "distrib/conti_run.h"
#include "distrib/continuous_model_mapping.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "distrib/kernel_reuse.h"
#include "fit/evaluation_hooks.h"
#include "fit/globals.h"
#include "fit/marquardt_levenberg.h"
#include "fit/model_parameters.h"
#include "fit/nelder_mead.h"
#include "fit/rmsd.h"
#include "lamm/globals.h"
#include "lamm/lamm_options.h"
#include "lamm/solver_arrays.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "platform/core/computation_state.h"
#include "platform/core/debug_log.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/scandata/scan_set_builder.h"

namespace {

constexpr double kSigma = 0.005;

struct DataSet {
  synthetic::Settings settings;
  std::vector<synthetic::Scan> scans;
};
// 40 scans every 300 s on 200 radii; and a small set of 12 scans every 400 s on 110 radii for the
// behaviour of the fit.
std::unique_ptr<DataSet> gFull, gSmall;

class ContiFitTest : public distribtest::DistribTest {
 protected:
  static void SetUpTestSuite() {
    gFull = std::make_unique<DataSet>();
    gFull->settings = synthetic::TwoSpeciesFf0Settings(40, 300, 200, 30);
    gFull->scans = synthetic::MakeScans(gFull->settings);
    gSmall = std::make_unique<DataSet>();
    gSmall->settings = synthetic::TwoSpeciesFf0Settings(12, 400, 110, 30);
    gSmall->scans = synthetic::MakeScans(gSmall->settings);
  }
  static void TearDownTestSuite() {
    gFull.reset();
    gSmall.reset();
  }

  void SetUp() override {
    DistribTest::SetUp();
    ASSERT_EQ(gFull->scans.size(), 40u);
    ASSERT_EQ(gSmall->scans.size(), 12u);
    SetContinuousModelMapping({ContinuousModelActive, MapContinuousModel});
    DistributionDisplay display;
    display.make = [this] { ++displayMakes; };
    display.redraw = [this] { ++displayRedraws; };
    SetDistributionDisplay(std::move(display));
    EvaluationHooks hooks;
    hooks.saveBestParams = [this](bool intermediate) { saves.push_back(intermediate); };
    previousHooks = SetEvaluationHooks(std::move(hooks));
    previousStatus = platform::SetStatusTextDisplay([this](int x, int y, const std::string& text) {
      status.push_back({x, y, text});
      if (onStatus) onStatus(x, y, text);
    });
    nLammThreads = 2;
    nThreads = 2;
    bMultiThreading = 1;
    bRegShowBoth = 0;
    bRegMaxEnt = 1;
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
    bSimplexFit = 1;
    bSimulatedAnnealing = bMarquardtLevenberg = 0;
    FitRun().bSaveFitParamsAllowed = 1;
    bFitAvailable = bUserInterrupted = SerialFitRun().bFitInterrupted = FitRun().bAbortFit = 0;
    bTemporalSignalChange = bLinearDrift = bFitLinearDrift = 0;
    xLinearDriftRate = 0;
    MINMENISCUS = 5.95f;
    MAXMENISCUS = 6.05f;
    MINBOTTOM = 7.1f;
    MAXBOTTOM = 7.3f;
    xContiGridMeniscus = xContiGridBottom = 0;
    SeedGasdev(11);
    szTempFolder = temp.str();
    ResetDebugLog();
    bDiagnosticsOutput = 1;
  }
  void TearDown() override {
    bDiagnosticsOutput = 0;
    ResetDebugLog();
    platform::SetStatusTextDisplay(previousStatus);
    SetEvaluationHooks(previousHooks);
    SetDistributionDisplay({});
    SetContinuousModelMapping({});
    FreeLammArrays();
    xContiGridMeniscus = xContiGridBottom = 0;
    bContiFitFinalRun = 0;
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
    bTemporalSignalChange = bLinearDrift = bFitLinearDrift = 0;
    bSimplexFit = 1;
    bSimulatedAnnealing = bMarquardtLevenberg = 0;
    xSAStartTemp = FitRun().xSATemperature = 2;
    nSANumberOfTemps = 10;
    nSAItMax = 500;
    bSAFinalML = 1;
    bSARefine = 0;
    nMLArrayByteLimit = static_cast<std::size_t>(-1);
    DistribTest::TearDown();
  }

  // The scans installed as loaded, fit limits at their ends; the c(s) model over smin..smax with n
  // points at confidence level P, f/f0 and meniscus as given, floating what `floats` names.
  void UseMethod(bool annealing, bool ml) {
    bSimplexFit = !annealing && !ml;
    bSimulatedAnnealing = annealing;
    bMarquardtLevenberg = ml;
  }
  bool StatusShown(int y, const std::string& part) const {
    for (const Status& st : status)
      if (st.y == y && st.text.find(part) != std::string::npos) return true;
    return false;
  }
  void Load(const DataSet& data) {
    ASSERT_EQ(synthetic::InstallScans(data.scans, data.settings), 0);
    ApplyLeftFitLimit();
    ApplyRightFitLimit();
  }
  void SelectCs(int n, float ff0, float meniscus, std::vector<int> floats) {
    for (int e = 1; e <= nFitParams; ++e) pbFitParams[e] = 0;
    pFitParams[1] = 1;
    pFitParams[5] = 12;
    pFitParams[9] = static_cast<float>(n);
    pFitParams[2] = 0.68f;
    pFitParams[11] = ff0;
    pFitParams[3] = 0.73f;
    pFitParams[4] = 0;
    pFitParams[7] = 1.0f;
    pFitParams[12] = 0.01002f;
    pFitParams[13] = Meniscus = meniscus;
    pFitParams[14] = Bottom = 7.2f;
    pFitParams[15] = 0;
    for (int e : floats) pbFitParams[e] = 1;
    CopyFitVectorToParams();
    nLammGrid = 200;
    ASSERT_TRUE(AllocLammArrays());
  }
  int LogCount(const std::string& text) const {
    std::ifstream in(DebugLogPath());
    std::stringstream all;
    all << in.rdbuf();
    const std::string log = all.str();
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // chi^2 of the solution in the blocks against the data on the common grid's fit range, summed
  // from the kernels (no noise model, baseline 0).
  double GridChi2() const {
    double chi2 = 0;
    for (int j = 1; j <= nScans; ++j)
      for (int r = nGridFitFirst; r <= nGridFitLast; ++r) {
        double model = 0;
        for (int i = 1; i <= nMCDGridPoints; ++i) model += pMCDSolution[i] * ppMCDKernel[i][j][r];
        const double d = ppGridSignal[j][r] - model;
        chi2 += d * d;
      }
    return chi2;
  }
  double FitPoints() const { return static_cast<double>(nGridFitLast - nGridFitFirst + 1) * nScans; }
  double DistributionArea() const {
    double sum = 0;
    for (int i = 1; i <= nMCDGridPoints; ++i) sum += std::fabs(pMCDValues[i]);
    return sum;
  }

  struct Status {
    int x, y;
    std::string text;
  };
  std::vector<Status> status;
  std::function<void(int, int, const std::string&)> onStatus;
  std::vector<bool> saves;
  int displayMakes = 0, displayRedraws = 0;
  testkit::TempFolder temp;
  EvaluationHooks previousHooks;
  platform::StatusTextDisplay previousStatus;
};

std::vector<float> Loaded() {
  std::vector<float> all;
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p) all.push_back(ppScanSignal[j][p]);
  return all;
}

// Started off the truth in both, the fit finds the meniscus to 0.003 cm and f/f0 to 0.05, and the
// rmsd of the regularized end is within 5 % of the noise the data were made with.
TEST_F(ContiFitTest, MeniscusAndFrictionalRatioOfSeededDataAreFound) {
  Load(*gFull);
  SelectCs(60, 1.4f, 6.02f, {11, 13});
  const std::vector<float> before = Loaded();
  ASSERT_TRUE(ContiSimplexFit());
  EXPECT_NEAR(Meniscus, 6.000, 0.003);
  EXPECT_NEAR(xFrictionalRatio, 1.20, 0.05);
  EXPECT_FLOAT_EQ(pFitParams[13], Meniscus);
  EXPECT_FLOAT_EQ(pFitParams[11], xFrictionalRatio);
  // The fit ends with the rmsd of the fitted curves of the regularized distribution on the scans'
  // own radii.
  EXPECT_EQ(xRmsd, CalculateRmsd());
  EXPECT_LE(xRmsd, 1.05 * kSigma);
  EXPECT_GT(xRmsd, 0.95 * kSigma);
  // The last evaluation was the regularized one, and the only one; it repeated the search's best
  // point, whose kernels were kept, so the result above was made from kept kernels.
  EXPECT_EQ(LogCount("Starting Regularization"), 1);
  EXPECT_EQ(KernelReuseCount(), 1);
  EXPECT_GT(xContiSSR, xChi2Unregularized);
  // The result as a Run leaves it: blocks released, the distribution shown, the parameter file
  // written once at the end (c(s) is a saved model).
  EXPECT_EQ(hNeqBlock, nullptr);
  EXPECT_EQ(bFitAvailable, 1);
  EXPECT_GT(DistributionArea(), 0);
  EXPECT_GT(displayRedraws, 2) << "the distribution follows the improving fit";
  EXPECT_EQ(saves, std::vector<bool>{false});
  EXPECT_EQ(FitRun().bFitInProgress, 0);
  EXPECT_EQ(bContiFitFinalRun, 1);
  EXPECT_TRUE(Loaded() == before) << "the fit changed the loaded scans";
  std::printf("[ fit      ] %d evaluations: meniscus %.4f cm, f/f0 %.3f, rmsd %.5f (grid) %.5f (curves)\n",
              FitRun().nSimCount, double{Meniscus}, double{xFrictionalRatio}, double{xRmsd},
              double{CalculateRmsd()});
}

// The polish that goes on from the search's own simplex ends where the restarts drawn a quarter as
// wide as the search's end: within 1e-4 cm in the meniscus and 1e-3 in f/f0, at an rmsd as low
// within the polish's tolerance (1 / (40 N) of it, N the points), after fewer evaluations.  Both
// find the data's meniscus (6.000 cm) and f/f0 (1.20) to what 12 scans of this noise determine
// (0.002 cm, 0.03).  The search before the polish draws the same vertices in both (same seed).
TEST_F(ContiFitTest, ThePolishFromTheSearchsSimplexEndsWhereTheQuarterSpreadRestartsEnd) {
  Load(*gSmall);
  struct Case {
    float ff0, meniscus;
    unsigned seed;
  };
  for (const Case c : {Case{1.4f, 6.02f, 11}, Case{1.05f, 5.985f, 5}}) {
    struct End {
      float meniscus, ff0, rmsd;
      int evaluations;
    };
    End end[2];
    for (const ContiPolishPath path :
         {ContiPolishPath::QuarterSpreadRestarts, ContiPolishPath::FromTheSearchsSimplex}) {
      const ContiPolishPath kept = SetContiPolishPath(path);
      SelectCs(30, c.ff0, c.meniscus, {11, 13});
      SeedGasdev(c.seed);
      const bool done = ContiSimplexFit();
      SetContiPolishPath(kept);
      ASSERT_TRUE(done);
      ASSERT_EQ(szFitPolishReport.rfind("end point refined at the tolerance of the noise", 0), 0u);
      // The searched rmsd of the end point: unregularized, on the common grid.
      SelectCs(30, xFrictionalRatio, Meniscus, {});
      const float m = Meniscus, f = xFrictionalRatio;
      const int evaluations = FitRun().nSimCount;
      ContiRunSettings unregularized = ContiRunSettingsFromGlobals();
      unregularized.regularization.P = 0;
      RunContiSed(unregularized);
      end[path == ContiPolishPath::FromTheSearchsSimplex] = {
          m, f, static_cast<float>(std::sqrt(xChi2Unregularized / FitPoints())), evaluations};
    }
    const End& before = end[0];
    const End& now = end[1];
    const std::string which = "start " + std::to_string(c.ff0) + ", " + std::to_string(c.meniscus) + " cm";
    EXPECT_NEAR(now.meniscus, before.meniscus, 1e-4) << which;
    EXPECT_NEAR(now.ff0, before.ff0, 1e-3) << which;
    EXPECT_LE(now.rmsd, before.rmsd * (1 + 1 / (40 * FitPoints()))) << which;
    EXPECT_LT(now.evaluations, before.evaluations) << which;
    EXPECT_NEAR(now.meniscus, 6.000, 0.002) << which;
    EXPECT_NEAR(now.ff0, 1.20, 0.03) << which;
    std::printf(
        "[ polish   ] %s: meniscus %.5f / %.5f cm, f/f0 %.4f / %.4f, rmsd %.7f / %.7f, %d / %d evaluations "
        "(quarter-spread restarts / from the search's simplex)\n",
        which.c_str(), double{before.meniscus}, double{now.meniscus}, double{before.ff0}, double{now.ff0},
        double{before.rmsd}, double{now.rmsd}, before.evaluations, now.evaluations);
  }
}

// The polish by the local quadratic model (the default) ends where the polish from the search's
// simplex ends: within 1e-4 cm in the meniscus and 1e-3 in f/f0, at an rmsd as low within the
// polish's tolerance (1 / (40 N) of it, N the points), after fewer evaluations; both at the data's
// meniscus and f/f0 to what 12 scans of this noise determine.  The search before the polish is the
// same in both (same seed), and so are its evaluations by stage; only the polish's differ.
TEST_F(ContiFitTest, ThePolishByTheLocalModelEndsWhereTheSimplexPolishEnds) {
  Load(*gSmall);
  struct Case {
    float ff0, meniscus;
    unsigned seed;
  };
  for (const Case c : {Case{1.4f, 6.02f, 11}, Case{1.05f, 5.985f, 5}, Case{1.3f, 5.99f, 3}}) {
    struct End {
      float meniscus, ff0, rmsd;
      ContiFitEvaluationCounts counts;
    };
    End end[2];
    for (const ContiPolishPath path :
         {ContiPolishPath::FromTheSearchsSimplex, ContiPolishPath::LocalQuadraticModel}) {
      const ContiPolishPath kept = SetContiPolishPath(path);
      SelectCs(30, c.ff0, c.meniscus, {11, 13});
      SeedGasdev(c.seed);
      const bool done = ContiSimplexFit();
      SetContiPolishPath(kept);
      ASSERT_TRUE(done);
      ASSERT_EQ(szFitPolishReport.rfind("end point refined at the tolerance of the noise", 0), 0u);
      const ContiFitEvaluationCounts counts = LastContiFitEvaluationCounts();
      EXPECT_EQ(counts.start + counts.firstRun + counts.restarts + counts.polish + counts.final,
                FitRun().nSimCount);
      EXPECT_EQ(counts.start, 3);
      EXPECT_EQ(counts.final, 1);
      SelectCs(30, xFrictionalRatio, Meniscus, {});
      const float m = Meniscus, f = xFrictionalRatio;
      ContiRunSettings unregularized = ContiRunSettingsFromGlobals();
      unregularized.regularization.P = 0;
      RunContiSed(unregularized);
      end[path == ContiPolishPath::LocalQuadraticModel] = {
          m, f, static_cast<float>(std::sqrt(xChi2Unregularized / FitPoints())), counts};
    }
    const End& simplex = end[0];
    const End& model = end[1];
    const std::string which = "start " + std::to_string(c.ff0) + ", " + std::to_string(c.meniscus) + " cm";
    EXPECT_NEAR(model.meniscus, simplex.meniscus, 1e-4) << which;
    EXPECT_NEAR(model.ff0, simplex.ff0, 1e-3) << which;
    EXPECT_LE(model.rmsd, simplex.rmsd * (1 + 1 / (40 * FitPoints()))) << which;
    EXPECT_EQ(model.counts.firstRun, simplex.counts.firstRun) << which;
    EXPECT_EQ(model.counts.restarts, simplex.counts.restarts) << which;
    EXPECT_LT(model.counts.polish, simplex.counts.polish) << which;
    EXPECT_NEAR(model.meniscus, 6.000, 0.002) << which;
    EXPECT_NEAR(model.ff0, 1.20, 0.03) << which;
    std::printf(
        "[ polish   ] %s: meniscus %.5f / %.5f cm, f/f0 %.4f / %.4f, rmsd %.8f / %.8f, polish %d / %d "
        "evaluations "
        "(simplex / local model)\n",
        which.c_str(), double{simplex.meniscus}, double{model.meniscus}, double{simplex.ff0},
        double{model.ff0}, double{simplex.rmsd}, double{model.rmsd}, simplex.counts.polish,
        model.counts.polish);
  }
}

// A key during the polish by the local model ends it as one during the search: the evaluation
// that notices it is the polish's last, the best point found is evaluated regularized and applied.
TEST_F(ContiFitTest, AStopDuringThePolishEndsTheFitWithItsBestPoint) {
  Load(*gSmall);
  SelectCs(30, 1.3f, 5.99f, {11, 13});
  SeedGasdev(3);
  ASSERT_TRUE(ContiSimplexFit());
  const ContiFitEvaluationCounts whole = LastContiFitEvaluationCounts();
  ASSERT_GE(whole.polish, 3);
  const int searched = whole.start + whole.firstRun + whole.restarts;

  SelectCs(30, 1.3f, 5.99f, {11, 13});
  SeedGasdev(3);
  bUserInterrupted = 0;
  int evaluations = 0;
  float lowest = 1e30f;
  onStatus = [&](int, int y, const std::string& text) {
    if (y == 50 && text.rfind("testrmsd=", 0) == 0 && !FitRun().bAbortFit)
      lowest = std::min(lowest, std::stof(text.substr(9)));
    if (y == 30 && text.find(", step #") != std::string::npos && ++evaluations == searched + 1)
      bStopRequest = 1;
  };
  const int regularized = LogCount("Starting Regularization");
  ASSERT_TRUE(ContiSimplexFit());
  const ContiFitEvaluationCounts stopped = LastContiFitEvaluationCounts();
  EXPECT_EQ(stopped.restarts, whole.restarts);
  EXPECT_EQ(stopped.polish, 2) << "the polish's first evaluation, and the one that noticed the key";
  EXPECT_EQ(stopped.final, 1);
  EXPECT_EQ(bUserInterrupted, 1);
  EXPECT_EQ(FitRun().bAbortFit, 0);
  EXPECT_EQ(bStopRequest, 0);
  EXPECT_EQ(LogCount("Starting Regularization"), regularized + 1);
  // The search's value of the applied point (unregularized, on the common grid) is the lowest
  // that any evaluation showed.
  SelectCs(30, xFrictionalRatio, Meniscus, {});
  ContiRunSettings unregularized = ContiRunSettingsFromGlobals();
  unregularized.regularization.P = 0;
  RunContiSed(unregularized);
  EXPECT_NEAR(std::sqrt(xChi2Unregularized / FitPoints()), lowest, 2e-6 * lowest);  // shown to 7 digits
}

// Every evaluation of the search is an unregularized one: its xContiSSR is the chi^2 of the
// non-negative solution, which is the chi^2 of that solution's model against the data on the
// common grid (summed here from the kernels), and it returns sqrt(chi^2 / (fit-range points of
// the common grid times scans)).  The final evaluation is regularized.  An evaluation
// that leaves meniscus and bottom does not touch the global solvers' grid; one that moves the
// meniscus builds it at the new meniscus.
TEST_F(ContiFitTest, SearchEvaluationsAreUnregularizedAndScoreTheirFittedCurves) {
  Load(*gSmall);
  SelectCs(30, 1.2f, 6.0f, {11, 13});
  ASSERT_TRUE(SetupContiGrid());
  ASSERT_EQ(PackContiFitParams(0, nullptr), 2);
  FitRun().bFitInProgress = 1;
  bContiFitFinalRun = 0;
  xContiGridMeniscus = Meniscus;
  xContiGridBottom = Bottom;
  FitRun().nFitEvalCount = FitRun().nSimCount = FitRun().nFitStepCount = 0;
  pLammRadius[1] = -1;  // a mark any grid build overwrites
  std::vector<float> v = {0, 1.25f, 6.0f};
  const float r = ContiSimplexSim(v.data());
  EXPECT_EQ(pLammRadius[1], -1) << "the grid was rebuilt although meniscus and bottom stayed";
  EXPECT_EQ(xContiSSR, xChi2Unregularized);
  EXPECT_FLOAT_EQ(r, std::sqrt(xContiSSR / FitPoints()));
  EXPECT_NEAR(GridChi2(), xContiSSR, 1e-6 * xContiSSR);
  EXPECT_EQ(LogCount("Starting Regularization"), 0);
  EXPECT_EQ(FitRun().nFitEvalCount, 2);
  EXPECT_EQ(FitRun().nSimCount, 1);
  ASSERT_NE(hNeqBlock, nullptr) << "the blocks stay for the next evaluation";

  v[2] = 6.01f;
  const float moved = ContiSimplexSim(v.data());
  EXPECT_NEAR(pLammRadius[1], 6.01, 0.01);
  EXPECT_EQ(xContiSSR, xChi2Unregularized);
  EXPECT_FLOAT_EQ(moved, std::sqrt(xContiSSR / FitPoints()));
  EXPECT_NEAR(GridChi2(), xContiSSR, 1e-6 * xContiSSR);

  bContiFitFinalRun = 1;
  FitRun().bFitInProgress = 0;
  v[2] = 6.0f;
  const float final = ContiSimplexSim(v.data());
  EXPECT_EQ(LogCount("Starting Regularization"), 1);
  EXPECT_GT(xContiSSR, xChi2Unregularized);
  EXPECT_FLOAT_EQ(final, std::sqrt(xContiSSR / FitPoints()));
  EXPECT_NEAR(GridChi2(), xContiSSR, 1e-6 * xContiSSR);
  // The status lines of the evaluations: counters at (10, 30), the test rmsd at (10, 50).
  int counters = 0, rmsds = 0;
  for (const Status& s : status) {
    counters += s.x == 10 && s.y == 30 && s.text.rfind("s0, step #", 0) == 0;
    rmsds += s.x == 10 && s.y == 50 && s.text.rfind("testrmsd=", 0) == 0;
  }
  EXPECT_EQ(counters, 3);
  EXPECT_EQ(rmsds, 3);
}

// With nothing floated the fit is the model's Run: the same distribution, curves and rmsd, not
// the empty distribution of the blocks the fit's set-up just made.
TEST_F(ContiFitTest, NothingFloatedGivesWhatARunGives) {
  Load(*gSmall);
  SelectCs(30, 1.2f, 6.0f, {});
  RunContiSed();
  const std::vector<float> runValues(pMCDValues + 1, pMCDValues + nMCDGridPoints + 1);
  std::vector<float> runFit;
  for (int j = 1; j <= nScans; ++j)
    runFit.insert(runFit.end(), ppScanFit[j] + 1, ppScanFit[j] + pnScanPoints[j] + 1);
  const float runRmsd = CalculateRmsd();
  ASSERT_LT(runRmsd, 1.2 * kSigma);
  for (int j = 1; j <= nScans; ++j)
    for (int p = 1; p <= pnScanPoints[j]; ++p) ppScanFit[j][p] = 0;
  xRmsd = 0;

  ASSERT_TRUE(ContiSimplexFit());
  ASSERT_EQ(static_cast<size_t>(nMCDGridPoints), runValues.size());
  for (int i = 1; i <= nMCDGridPoints; ++i) EXPECT_FLOAT_EQ(pMCDValues[i], runValues[i - 1]) << i;
  std::vector<float> fit;
  for (int j = 1; j <= nScans; ++j)
    fit.insert(fit.end(), ppScanFit[j] + 1, ppScanFit[j] + pnScanPoints[j] + 1);
  EXPECT_TRUE(fit == runFit);
  EXPECT_FLOAT_EQ(xRmsd, runRmsd);
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(FitRun().bFitInProgress, 0);
}

// A stop during the search: the next evaluations return at once, the grid is set up again, the
// best point is evaluated with the regularization and applied, and the fit reports the stop.
TEST_F(ContiFitTest, AStopEndsTheSearchWithItsBestPointRegularized) {
  Load(*gSmall);
  SelectCs(30, 1.3f, 6.01f, {11, 13});
  int evaluations = 0;
  onStatus = [&](int, int y, const std::string& text) {
    // The counters' line ends each evaluation; a key between two evaluations.
    if (y == 30 && text.find(", step #") != std::string::npos && ++evaluations == 5) bStopRequest = 1;
  };
  ASSERT_TRUE(ContiSimplexFit());
  EXPECT_EQ(bUserInterrupted, 1);
  EXPECT_EQ(SerialFitRun().bFitInterrupted, 1);
  EXPECT_EQ(FitRun().bAbortFit, 0);
  EXPECT_EQ(bStopRequest, 0);
  // Five evaluations, the sixth that noticed the stop, and the final one.
  EXPECT_EQ(LogCount("Entering RunContiSed"), 7);
  EXPECT_EQ(displayMakes, 2) << "the grid is set up at the start and again after the stop";
  EXPECT_EQ(LogCount("Starting Regularization"), 1);
  EXPECT_GT(xContiSSR, xChi2Unregularized);
  EXPECT_LT(xRmsd, 0.05) << "the final point is one of the evaluated vertices, not a refused one";
  EXPECT_EQ(pFitParams[13], Meniscus);
  EXPECT_GT(DistributionArea(), 0);
  EXPECT_EQ(saves, std::vector<bool>{false});
  EXPECT_TRUE(host.asked().empty());

  // While the stop stands, an evaluation returns at once.
  FitRun().bAbortFit = 1;
  std::vector<float> v = {0, 1.2f, 6.0f};
  EXPECT_EQ(ContiSimplexSim(v.data()), 1e10f);
  EXPECT_EQ(LogCount("Entering RunContiSed"), 7);
  FitRun().bAbortFit = 0;
}

// A floated parameter that starts at 0 keeps 0 through the whole search (its spread is 0 and every
// vertex holds 0), while the other one moves: here a linear signal drift of 0 beside f/f0.
TEST_F(ContiFitTest, AParameterStartingAtZeroNeverMoves) {
  Load(*gSmall);
  SelectCs(30, 1.35f, 6.0f, {11});
  bTemporalSignalChange = bLinearDrift = bFitLinearDrift = 1;
  xLinearDriftRate = 0;
  ASSERT_EQ(PackContiFitParams(0, nullptr), 2);
  ASSERT_TRUE(ContiSimplexFit());
  EXPECT_EQ(xLinearDriftRate, 0.0f);
  EXPECT_NEAR(xFrictionalRatio, 1.2, 0.1);
}

// A distribution run that ends before its solution (the kernels of a cell whose bottom lies inside
// the meniscus cannot be solved) scores sqrt(1e10 / points), and a simplex with such a vertex
// moves away from it.
TEST_F(ContiFitTest, ARefusedRunScoresAsVeryBadAndTheSearchMovesAway) {
  Load(*gSmall);
  SelectCs(30, 1.2f, 6.0f, {14});
  MINBOTTOM = 5.0f;
  ASSERT_TRUE(SetupContiGrid());
  FitRun().bFitInProgress = 1;
  bContiFitFinalRun = 0;
  std::vector<float> bad = {0, 5.5f};
  const float score = ContiSimplexSim(bad.data());
  EXPECT_FLOAT_EQ(score, static_cast<float>(std::sqrt(1e10 / FitPoints())));
  EXPECT_EQ(xContiSSR, 1e10);

  float** p = matrix(1, 2, 1, 1);
  float* y = vector(1, 2);
  p[1][1] = 5.5f;
  p[2][1] = 7.15f;
  y[1] = ContiSimplexSim(p[1]);
  y[2] = ContiSimplexSim(p[2]);
  int counter = 0;
  NelderMead(p, y, 1, 0.005f, ContiSimplexSim, counter);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_GT(p[k][1], 6.9f) << "vertex " << k;
    EXPECT_LT(y[k], 1.2 * kSigma) << "vertex " << k;
  }
  free_vector(y, 1, 2);
  free_matrix(p, 1, 2, 1, 1);
  FitRun().bFitInProgress = 0;
}

// Refusals before anything changes: no scans, no meniscus, a grid that cannot be built.  Each says
// why, returns false, and leaves the fit's state and the model as they were.
TEST_F(ContiFitTest, RefusalsSayWhyAndChangeNothing) {
  struct Case {
    const char* name;
    void (*prepare)();
    const char* message;
  } cases[] = {
      {"no scans", [] { ResetScanDataGlobals(); }, "load data first"},
      {"no meniscus", [] { Meniscus = 0; }, "set meniscus and bottom first"},
      {"no grid", [] { pFitParams[5] = 0.5f, MCDsmax = 0.5f; }, "cannot build the distribution grid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(*gSmall);
    SelectCs(30, 1.3f, 6.01f, {11, 13});
    c.prepare();
    const float meniscus = Meniscus, ff0 = xFrictionalRatio;
    bComputing = 1;
    bContiFitFinalRun = 1;
    const std::size_t asked = host.asked().size();
    EXPECT_FALSE(ContiSimplexFit());
    ASSERT_EQ(host.asked().size(), asked + 1);
    EXPECT_NE(host.asked().back().text.find(c.message), std::string::npos) << host.asked().back().text;
    EXPECT_EQ(bComputing, 1);
    EXPECT_EQ(FitRun().bFitInProgress, 0);
    EXPECT_EQ(Meniscus, meniscus);
    EXPECT_EQ(xFrictionalRatio, ff0);
    EXPECT_EQ(LogCount("Entering RunContiSed"), 0);
    EXPECT_TRUE(saves.empty());
    bComputing = 0;
  }
}

// The models whose fit ends by writing the data set's parameter file.
TEST_F(ContiFitTest, TheFinalSaveIsForTheSavedModelsOnly) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t*> flags;
    bool saved;
  } cases[] = {
      {"c(s)", {&bMCDinS}, true},
      {"c(s) with a discrete species", {&bMCDinS, &bCsPlusDiscrete}, true},
      {"c(s,f/f0)", {&bCsff0}, true},
      {"c(s,f/f0) with a discrete species", {&bCsff0PlusDiscrete}, true},
      {"c(s) scaling law", {&bMCDinS, &bCsScalingLaw}, true},
      {"f(M) scaling law", {&bFMScalingLaw}, true},
      {"ls-g*(s)", {&bMCDinS, &bLsGStar}, false},
      {"invariant D", {&bMCDinS, &bCsInvariantD}, false},
      {"linear rods", {&bMCDinS, &bCsLinearRods}, false},
      {"M(s) table", {&bMCDinS, &bCsWithMsTable}, false},
      {"bimodal f/f0", {&bMCDinS, &bCsBimodalFf0}, false},
      {"worm-like chain", {&bMCDinS, &bCsWormlikeChain}, false},
      {"equilibrium data", {&bMCDinS, &bEquilibriumData}, false},
      {"c(M)", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    distribtest::ResetDistributionModel();
    bMCDinS = 0;
    bEquilibriumData = 0;
    for (std::uint8_t* f : c.flags) *f = 1;
    EXPECT_EQ(IsSavedContiModel(), c.saved);
  }
  bEquilibriumData = 0;
}

// Marquardt-Levenberg and annealing (refined by Marquardt-Levenberg) on the seeded data of the
// simplex fit above reach the same tolerances.  The Marquardt-Levenberg status line shows the
// engine's test rmsd, point count and damping; its parameter table lists both parameters.
TEST_F(ContiFitTest, MarquardtLevenbergAndAnnealingFindMeniscusAndFrictionalRatio) {
  const std::string keptFolder = szProgramFolder;
  szProgramFolder = temp.str();
  struct Case {
    const char* name;
    bool annealing;
  };
  for (const Case& c :
       {Case{"Marquardt-Levenberg", false}, Case{"annealing, then Marquardt-Levenberg", true}}) {
    SCOPED_TRACE(c.name);
    Load(*gFull);
    SelectCs(60, 1.4f, 6.02f, {11, 13});
    UseMethod(c.annealing, !c.annealing);
    nSANumberOfTemps = 3;
    nSAItMax = 30;
    status.clear();
    saves.clear();
    std::remove(ParameterTablePath().c_str());
    ResetDebugLog();
    const std::vector<float> before = Loaded();
    ASSERT_TRUE(ContiSimplexFit());
    EXPECT_NEAR(Meniscus, 6.000, 0.003);
    EXPECT_NEAR(xFrictionalRatio, 1.20, 0.05);
    EXPECT_FLOAT_EQ(pFitParams[13], Meniscus);
    EXPECT_EQ(xRmsd, CalculateRmsd());
    EXPECT_LE(xRmsd, 1.05 * kSigma);
    EXPECT_GT(xRmsd, 0.95 * kSigma);
    EXPECT_EQ(LogCount("Starting Regularization"), c.annealing ? 2 : 1) << "each search's final evaluation";
    EXPECT_FALSE(saves.empty());
    EXPECT_EQ(saves.back(), false);
    EXPECT_TRUE(StatusShown(50, "lambda=")) << "testrmsd=%f (n=%.0f,lambda=%.1e)";
    EXPECT_TRUE(StatusShown(30, "ML step #"));
    if (c.annealing) {
      EXPECT_TRUE(StatusShown(30, "SA step #"));
    }
    EXPECT_EQ(FitRun().xSATemperature, xSAStartTemp);
    EXPECT_EQ(LogCount(" --> MLContiFit done."), 1);
    std::ifstream table(ParameterTablePath());
    std::string line;
    int lines = 0;
    while (std::getline(table, line)) lines += line.rfind("#", 0) != 0;  // the header says how errors scale
    EXPECT_EQ(lines, 2);
    EXPECT_TRUE(Loaded() == before);
    std::printf("[ fit      ] %s: %d evaluations: meniscus %.4f cm, f/f0 %.3f, rmsd %.5f\n", c.name,
                FitRun().nSimCount, double{Meniscus}, double{xFrictionalRatio}, double{xRmsd});
  }
  szProgramFolder = keptFolder;
}

// A parameter table that cannot be written (a folder in its place) is reported once at the end of
// the Marquardt-Levenberg fit, as the discrete fit reports it, and the fit's result stands; during
// a batch fit nothing is shown.
TEST_F(ContiFitTest, AParameterTableThatCannotBeWrittenIsReported) {
  const std::string keptFolder = szProgramFolder;
  szProgramFolder = temp.str();
  std::filesystem::create_directory(ParameterTablePath());
  std::vector<std::string> boxes;
  const platform::ErrorBoxHandler kept =
      platform::SetErrorBoxHandler([&](const std::string& text, bool) { boxes.push_back(text); });
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch fit" : "fit");
    boxes.clear();
    SerialFitRun().bSerialFitRunning = batch;
    Load(*gSmall);
    SelectCs(30, 1.3f, 6.01f, {11});
    UseMethod(false, true);
    ResetDebugLog();
    EXPECT_TRUE(ContiSimplexFit());
    EXPECT_EQ(LogCount(" --> MLContiFit done."), 1);
    EXPECT_NE(xFrictionalRatio, 1.3f) << "the fit moved and its result stands";
    if (batch)
      EXPECT_TRUE(boxes.empty());
    else
      EXPECT_EQ(boxes,
                std::vector<std::string>{"could not write the parameter table " + ParameterTablePath()});
    EXPECT_TRUE(std::filesystem::is_directory(ParameterTablePath()));
  }
  SerialFitRun().bSerialFitRunning = 0;
  platform::SetErrorBoxHandler(kept);
  szProgramFolder = keptFolder;
}

// Annealing without refinement ends with the curves and distribution of the point it applies: a
// Run at the applied parameters gives the same rmsd and distribution.
TEST_F(ContiFitTest, AnnealingWithoutRefinementShowsThePointItApplies) {
  Load(*gSmall);
  SelectCs(30, 1.3f, 6.01f, {11, 13});
  UseMethod(true, false);
  bSAFinalML = bSARefine = 0;
  nSANumberOfTemps = 2;
  nSAItMax = 20;
  ASSERT_TRUE(ContiSimplexFit());
  EXPECT_EQ(FitRun().xSATemperature, 2);
  EXPECT_EQ(LogCount("Starting Regularization"), 1);
  const float fitRmsd = xRmsd;
  const std::vector<float> fitValues(pMCDValues + 1, pMCDValues + nMCDGridPoints + 1);
  EXPECT_LT(fitRmsd, 2 * kSigma);
  RunContiSed();
  EXPECT_FLOAT_EQ(CalculateRmsd(), fitRmsd);
  for (int i = 1; i <= nMCDGridPoints; ++i) EXPECT_FLOAT_EQ(pMCDValues[i], fitValues[i - 1]) << i;
}

// Stops and refusals of Marquardt-Levenberg: a key ends it with the last accepted point evaluated
// (regularized) and false; work arrays that cannot be had give the message and false.
TEST_F(ContiFitTest, MarquardtLevenbergStopsAndRefusals) {
  Load(*gSmall);
  SelectCs(30, 1.3f, 6.01f, {11, 13});
  UseMethod(false, true);
  int evaluations = 0;
  onStatus = [&](int, int y, const std::string& text) {
    if (y == 30 && text.find(", step #") != std::string::npos && ++evaluations == 5) bStopRequest = 1;
  };
  EXPECT_FALSE(ContiSimplexFit());
  EXPECT_EQ(bUserInterrupted, 1);
  EXPECT_EQ(SerialFitRun().bFitInterrupted, 1);
  EXPECT_EQ(FitRun().bAbortFit, 0);
  EXPECT_EQ(displayMakes, 2) << "the grid is set up again after the stop";
  EXPECT_EQ(LogCount("Starting Regularization"), 1);
  EXPECT_FLOAT_EQ(Meniscus, 6.01f) << "the start call was interrupted: the start point";
  EXPECT_FLOAT_EQ(xFrictionalRatio, 1.3f);
  EXPECT_FALSE(MLArraysAllocated());
  EXPECT_EQ(FitRun().bFitInProgress, 0);

  onStatus = nullptr;
  bUserInterrupted = SerialFitRun().bFitInterrupted = 0;
  std::vector<std::string> boxes;
  const platform::ErrorBoxHandler kept =
      platform::SetErrorBoxHandler([&](const std::string& text, bool) { boxes.push_back(text); });
  nMLArrayByteLimit = 8;
  const int before = LogCount("Entering RunContiSed");
  EXPECT_FALSE(ContiSimplexFit());
  platform::SetErrorBoxHandler(kept);
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "could not allocate arrays in Marquard Levenberg routine, increase memory"});
  EXPECT_EQ(LogCount("Entering RunContiSed"), before);
  EXPECT_EQ(FitRun().bFitInProgress, 0);
}

// The method of the Fit of a continuous model, by the flags (table).
TEST_F(ContiFitTest, TheMethodFlagsChooseTheSearch) {
  std::string called;
  pfnContiAnnealFit = [&] { return called = "annealing", true; };
  pfnMLContiFit = [&] { return called = "Marquardt-Levenberg", true; };
  struct Case {
    const char* name;
    bool annealing, ml, finalML;
    float temperature;
    std::string search;
  };
  const Case cases[] = {
      {"annealing at temperature 2", true, false, true, 2, "annealing"},
      {"Marquardt-Levenberg", false, true, false, 2, "Marquardt-Levenberg"},
      {"annealing refined by ML", true, false, true, 0, "Marquardt-Levenberg"},
      {"annealing refined by the simplex", true, false, false, 0, "simplex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    called = "simplex";
    UseMethod(c.annealing, c.ml);
    bSAFinalML = c.finalML;
    FitRun().xSATemperature = c.temperature;
    const ContiSearch expected = c.search == "annealing"             ? ContiSearch::Annealing
                                 : c.search == "Marquardt-Levenberg" ? ContiSearch::MarquardtLevenberg
                                                                     : ContiSearch::Simplex;
    EXPECT_EQ(RunningContiSearch(), expected);
    if (c.search != "simplex") {
      EXPECT_TRUE(ContiSimplexFit());
      EXPECT_EQ(called, c.search);
    }
  }
  pfnContiAnnealFit = ContiAnnealFit;
  pfnMLContiFit = MLContiFit;
}

// Noisy data whose f/f0 the data determine by less than the simplex's restart tolerance: two
// species 15 % apart (5.0 and 5.75 S, 0.5 OD each, f/f0 1.25), sigma 0.02 OD.  The independent
// truth is a scan of fixed values: Runs over a grid of f/f0 (and meniscus) values, the least rmsd
// refined by a parabola through the lowest point and its neighbours, for the rmsd a user's Run
// shows (regularized, on the scans' radii) and for the rmsd the search minimizes (unregularized,
// on the common grid).  From starts 1.1, 1.2 and 1.5, with maximum entropy and with Tikhonov, the
// Fit of f/f0 (and of f/f0 with the meniscus) ends within 0.02 of the former, and within 0.006 of
// the latter, a quarter of the f/f0 change that moves chi^2 by one noise variance here.
TEST_F(ContiFitTest, NoisyDataFitEndsAtTheLeastRmsdOfAScanOfFixedValues) {
  synthetic::Settings st = synthetic::TwoSpeciesFf0Settings(24, 400, 120, 77);
  st.species = {{5.0, synthetic::DiffusionOfFrictionalRatio(5.0, 1.25), 0.5},
                {5.75, synthetic::DiffusionOfFrictionalRatio(5.75, 1.25), 0.5}};
  st.sigma = 0.02;
  DataSet noisy{st, synthetic::MakeScans(st)};
  Load(noisy);

  struct Least {
    double ff0 = 0, rmsd = 1e30;
  };
  // The least of a parabola through the lowest of equally spaced values and its neighbours.
  auto least = [](const std::vector<double>& y, double first, double h) {
    std::size_t l = 1;
    for (std::size_t k = 1; k + 1 < y.size(); ++k)
      if (y[k] < y[l]) l = k;
    const double curvature = y[l - 1] - 2 * y[l] + y[l + 1];
    const double x = first + h * static_cast<double>(l);
    return Least{curvature > 0 ? x + 0.5 * h * (y[l - 1] - y[l + 1]) / curvature : x, y[l]};
  };
  const double first = 1.1, h = 0.04;
  const std::vector<float> menisci = {5.996f, 6.0f, 6.004f};
  for (const bool maxEnt : {true, false}) {
    bRegMaxEnt = maxEnt;
    bRegTikhonov = !maxEnt;
    // [meniscus][0: shown, 1: searched]
    Least at[3][2];
    for (std::size_t m = 0; m < menisci.size(); ++m) {
      std::vector<double> shown, searched;
      for (int k = 0; k <= 9; ++k) {
        SelectCs(40, static_cast<float>(first + h * k), menisci[m], {});
        RunContiSed();
        shown.push_back(CalculateRmsd());
        searched.push_back(std::sqrt(xChi2Unregularized / FitPoints()));
      }
      at[m][0] = least(shown, first, h);
      at[m][1] = least(searched, first, h);
    }
    auto overMenisci = [&](int which) {
      Least b = at[0][which];
      for (const auto& m : at)
        if (m[which].rmsd < b.rmsd) b = m[which];
      return b.ff0;
    };
    for (const bool withMeniscus : {false, true}) {
      const double shownTruth = withMeniscus ? overMenisci(0) : at[1][0].ff0;
      const double searchedTruth = withMeniscus ? overMenisci(1) : at[1][1].ff0;
      for (const float start : {1.1f, 1.2f, 1.5f}) {
        SelectCs(40, start, withMeniscus ? 6.004f : 6.0f,
                 withMeniscus ? std::vector<int>{11, 13} : std::vector<int>{11});
        ASSERT_TRUE(ContiSimplexFit());
        const std::string which = std::string(maxEnt ? "maximum entropy" : "Tikhonov") + ", start " +
                                  std::to_string(start) + (withMeniscus ? ", with the meniscus" : "");
        EXPECT_NEAR(xFrictionalRatio, shownTruth, 0.02) << which;
        EXPECT_NEAR(xFrictionalRatio, searchedTruth, 0.006) << which;
        EXPECT_EQ(szFitPolishReport.rfind("end point refined at the tolerance of the noise", 0), 0u) << which;
        std::printf(
            "[ fit      ] %s: f/f0 %.4f (Runs %.4f, search %.4f), meniscus %.4f, %d evaluations; %s\n",
            which.c_str(), double{xFrictionalRatio}, shownTruth, searchedTruth, double{Meniscus},
            FitRun().nSimCount, szFitPolishReport.c_str());
      }
    }
  }
  bRegMaxEnt = 1;
  bRegTikhonov = 0;
}

}  // namespace
