// Where the discrete fits end, on two species of known truth made by the synthetic-data generator
// on a fine static grid: 4.3 S (0.6 OD) and 6.5 S (0.3 OD) with the D of f/f0 1.3, absorbance at
// 50000 rpm reached by a 250 s ramp, meniscus 6.0 cm, noise 0.005 OD.  The least rmsd is the one a
// fit started at the truth reaches; every other fit is judged against it and against the truth.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fit/discrete_evaluation.h"
#include "fit/engine_entries.h"
#include "fit/evaluation_steps.h"
#include "fit/fit_driver.h"
#include "fit/fit_report.h"
#include "fit/floating_parameters.h"
#include "fit/globals.h"
#include "fit/meniscus_bottom_bounds.h"
#include "fit/model_parameters.h"
#include "fit/nelder_mead.h"
#include "fit/rmsd.h"
#include "fit/simplex_objective.h"
#include "lamm/globals.h"
#include "numerics/random.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "tests/fit/evaluation_fixture.h"

namespace fittest {
namespace {

constexpr double kS1 = 4.3, kS2 = 6.5, kC1 = 0.6, kC2 = 0.3, kSigma = 0.005;

class FitEndPoint : public EvaluationTest {
 protected:
  void SetUp() override {
    EvaluationTest::SetUp();
    bSaveBestParamsDuringFit = 0;
    xFitTolerance = 0.01f;
    nFitSeedRequested = 0;
  }
  void TearDown() override {
    nFitSeedRequested = 0;
    bMarquardtLevenberg = 0;
    bSimulatedAnnealing = 0;
    bFitMAndS = 0;
    pfnRunDiscreteSed = RunDiscreteSed;
    bRampOmega = 0;
    bUserMeniscusBottomLimits = 0;
    EvaluationTest::TearDown();
  }
  static double D7(double s) { return 1e7 * synthetic::DiffusionOfFrictionalRatio(s, 1.3); }

  // The scans span 600 s to about 4500 s: 10 of them every 400 s (the small set), or 40 every
  // 100 s as in the report that found the stalled fits; 100 radii from 6.05 to 7.15 cm.
  void MakeTwoSpecies(double sigma, std::uint32_t seed, int scans = 10, int radii = 100) {
    synthetic::Settings st = AcceptanceSettings('R', radii);
    st.accelTime = 250;
    st.times = synthetic::EvenTimes(600, 4000.0 / scans, scans);
    st.species = {{kS1, D7(kS1) * 1e-7, kC1}, {kS2, D7(kS2) * 1e-7, kC2}};
    st.options = StaticGridOptions(2000);
    st.options->CLbRampOmega = true;  // data and model take the ramp from the scan headers
    bRampOmega = 1;
    st.sigma = sigma;
    st.seed = seed;
    MakeAndInstall(st);
  }
  // s, D and loadings of both species floating, the meniscus too; bounds automatic around it.
  void Start(float meniscus, float relativeOffset) {
    // The first concentration is the total, the next the fraction of species 2.
    const float f = 1 + relativeOffset;
    SetComponent(1, static_cast<float>(kS1) * f, static_cast<float>(D7(kS1)) / f,
                 static_cast<float>(kC1 + kC2) * f);
    SetComponent(2, static_cast<float>(kS2) / f, static_cast<float>(D7(kS2)) * f,
                 static_cast<float>(kC2 / (kC1 + kC2)) / f);
    for (int c = 1; c <= 2; ++c) pbFitS[c] = pbFitMorD[c] = pbFitConc[c] = 1;
    bConcentrationsByNNLS = 0;
    Meniscus = meniscus;
    blocalVaryMeniscus = 1;
    blocalVaryBottom = 0;
    SetAutoMeniscusBottomLimits();
    CopyParamsToFitVector();
    bStopRequest = 0;
  }
  float Fit() {
    EXPECT_TRUE(FitDiscreteModel());
    return CalculateRmsd();
  }
};

// Started 0.01 cm off the meniscus and 3 % off in s, D and loading, the simplex ends at the least
// rmsd for every one of 20 seeds.  The least rmsd is that of Marquardt-Levenberg started at the
// truth (Gauss-Newton steps converge to the local minimum; the noise makes it about 0.005).
//
// The fixture is the set of the report that found the stalled fits: 40 scans.  Its many scans make
// the valley in which s, D and the loadings trade off narrow enough that its floor lies within 3 %
// of the true loadings (on 10 scans points 0.2 % above the least rmsd differ from it by 7 % in the
// minor loading), so "at the least rmsd" and "loadings within 3 % of the truth" can both be asked
// of every seed.  Without noise the least-rmsd point lies within 0.5 % of the truth in every
// parameter (the model's own error); with noise 0.005 its minor loading scatters by about 2 % from
// draw to draw (4 % and 2 % off for draws 41 and 43), and draw 42 is one whose least-rmsd point
// lies within 3 % of the true loadings, which the test asserts first.  100 radii per scan keep an
// evaluation cheap; the 20 fits share one fixture and take about two minutes together.
//
// Formerly a fit could stop 1.8 times above the least rmsd with the meniscus on its lower bound
// and s 2 % high, and, with restarts that stopped after one 1 % simplex, up to 6 % above it with
// the minor loading 10 % off; the restarted simplex alone still stopped up to 1 % above it, short
// of the floor of the valley, which the polish of its end point reaches.
TEST_F(FitEndPoint, EverySeedOfTheSimplexEndsAtTheLeastRmsd) {
  MakeTwoSpecies(kSigma, 42, 40);
  Start(6.0f, 0);
  bMarquardtLevenberg = 1;
  const float least = Fit();
  bMarquardtLevenberg = 0;
  EXPECT_NEAR(least, kSigma, 0.05 * kSigma);
  // The premise of the fixture: its least-rmsd point lies within 3 % of the true loadings.
  ASSERT_NEAR(pConc[1] * (1 - pConc[2]), kC1, 0.03 * kC1);
  ASSERT_NEAR(pConc[1] * pConc[2], kC2, 0.03 * kC2);
  int polished = 0, evaluations = 0;
  std::vector<float> ratios;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    Start(6.01f, 0.03f);
    nFitSeedRequested = seed * 7919u;
    const float r = Fit();
    evaluations += FitRun().nSimCount;
    EXPECT_EQ(nLastFitSeed, seed * 7919u);
    EXPECT_EQ(FloatedParametersOnBounds(), "");
    EXPECT_LE(r, 1.005f * least);
    EXPECT_NEAR(pS[1], kS1, 0.01 * kS1);
    EXPECT_NEAR(pS[2], kS2, 0.01 * kS2);
    EXPECT_NEAR(pConc[1] * (1 - pConc[2]), kC1, 0.03 * kC1);
    EXPECT_NEAR(pConc[1] * pConc[2], kC2, 0.03 * kC2);
    polished += FitReportText(false).find("end point polished by Marquardt-Levenberg") != std::string::npos;
    ratios.push_back(r / least);
  }
  for (float q : ratios) std::printf("%.5f ", double{q});
  std::printf("\n[ end point ] least rmsd %.6f, %d of 20 end points polished, %.1f evaluations per fit\n",
              double{least}, polished, evaluations / 20.0);
}

// Simulated annealing at its defaults (start temperature 2 relative to the best rmsd, 10
// temperatures of 500 iterations, Marquardt-Levenberg after it) on a small two-species set (10
// scans of 50 radii), started 3 % off and 0.01 cm off the meniscus: it ends within 0.5 % of the
// least rmsd (Marquardt-Levenberg started at the truth), and every model it evaluates on the way
// stays physical and inside the bounds: s and D positive, s below the s that would carry a species
// from the lowest allowed meniscus to the bottom by the first scan (beyond it every curve is flat
// and a Lamm solution costs ever more), loadings positive, the fraction of species 2 in [0, 1]
// and the meniscus inside its bounds.  Formerly the hot walk went to thousands of S, where one
// evaluation took seconds, and the fit did not end.
TEST_F(FitEndPoint, AnnealingAtItsDefaultsStaysInsideTheBoundsAndEndsAtTheLeastRmsd) {
  MakeTwoSpecies(kSigma, 42, 10, 50);
  Start(6.0f, 0);
  bMarquardtLevenberg = 1;
  const float least = Fit();
  bMarquardtLevenberg = 0;
  EXPECT_NEAR(least, kSigma, 0.1 * kSigma);
  ASSERT_FLOAT_EQ(xSAStartTemp, 2.0f);
  ASSERT_EQ(nSANumberOfTemps, 10);
  ASSERT_EQ(nSAItMax, 500);
  ASSERT_EQ(bSAFinalML, 1);

  Start(6.01f, 0.03f);
  const float lowMeniscus = MINMENISCUS, highMeniscus = MAXMENISCUS;
  ASSERT_LT(lowMeniscus, 6.0f);
  ASSERT_GT(highMeniscus, 6.01f);
  const double w2t = pScanHeaders[pnScanOrder[1]].dW2t;
  ASSERT_GT(w2t, 0);
  const double sReach = std::log(Bottom / static_cast<double>(lowMeniscus)) / w2t * 1e13;
  int evaluations = 0, outside = 0;
  double sHighest = 0;
  pfnRunDiscreteSed = [&] {
    ++evaluations;
    for (int c = 1; c <= 2; ++c) {
      sHighest = std::max(sHighest, double{pS[c]});
      if (!(pS[c] > 0 && pS[c] <= sReach && pMorD[c] > 0)) ++outside;
    }
    if (!(pConc[1] > 0 && pConc[2] >= 0 && pConc[2] <= 1)) ++outside;
    if (!(Meniscus >= lowMeniscus && Meniscus <= highMeniscus)) ++outside;
    RunDiscreteSed();
  };
  nFitSeedRequested = 7919;
  bSimulatedAnnealing = 1;
  const float r = Fit();
  EXPECT_EQ(outside, 0) << "of " << evaluations << " evaluations";
  EXPECT_GT(evaluations, 500) << "the annealing ran";
  EXPECT_LE(r, 1.005f * least);
  EXPECT_NEAR(pS[1], kS1, 0.02 * kS1);
  EXPECT_NEAR(pS[2], kS2, 0.02 * kS2);
  EXPECT_FLOAT_EQ(FitRun().xSATemperature, xSAStartTemp) << "the typed start temperature is kept";
  std::printf("[ annealing ] rmsd %.6f / least %.6f after %d evaluations, highest s %.2f (reach %.1f)\n",
              double{r}, double{least}, evaluations, sHighest, sReach);
}

// A meniscus whose least-rmsd value lies outside the user's bounds (truth 6.0 cm, bounds 6.004 to
// 6.03 cm): the fit ends with the meniscus on its lower bound, said so, and at the least rmsd that
// the bounds allow, that of the fit with the meniscus fixed at the bound (Marquardt-Levenberg from
// the truth).  The polish of the end point steps below the bound, where the objective evaluates
// the meniscus at the bound; what it keeps is the point at the bound, so the meniscus of the model
// and of the fit vector stays inside.
TEST_F(FitEndPoint, AMeniscusBoundThatExcludesTheTruthHoldsAndEndsAtTheBoundedLeastRmsd) {
  constexpr float kLow = 6.004f, kHigh = 6.03f;
  synthetic::Settings st = AcceptanceSettings('R', 100);
  st.times = synthetic::EvenTimes(600, 400, 10);
  st.species = {{kS1, D7(kS1) * 1e-7, kC1}};
  st.options = StaticGridOptions(2000);
  st.sigma = kSigma;
  st.seed = 7;
  MakeAndInstall(st);
  bConcentrationsByNNLS = 0;
  blocalVaryBottom = 0;
  bUserMeniscusBottomLimits = 1;
  auto start = [&](float meniscus, float f, bool floatMeniscus) {
    SetComponent(1, static_cast<float>(kS1) * f, static_cast<float>(D7(kS1)) / f,
                 static_cast<float>(kC1) * f);
    pbFitS[1] = pbFitMorD[1] = pbFitConc[1] = 1;
    Meniscus = meniscus;
    blocalVaryMeniscus = floatMeniscus;
    MINMENISCUS = kLow;
    MAXMENISCUS = kHigh;
    CopyParamsToFitVector();
    bStopRequest = 0;
  };
  start(kLow, 1, false);
  bMarquardtLevenberg = 1;
  const float bounded = Fit();
  bMarquardtLevenberg = 0;
  for (std::uint32_t seed : {3u, 5u, 11u}) {
    SCOPED_TRACE(seed);
    start(6.015f, 1.03f, true);
    nFitSeedRequested = seed;
    const float r = Fit();
    // The fit vector as well as the model: the stored parameters are those of the fit vector.
    for (float m : {Meniscus, pFitParams[13]}) {
      EXPECT_GE(m, kLow);
      EXPECT_LE(m, kHigh);
    }
    EXPECT_EQ(FloatedParametersOnBounds(), "meniscus on its lower bound 6.0040 cm");
    EXPECT_LE(r, 1.001f * bounded);
    EXPECT_GE(r, 0.9999f * bounded) << "nothing lower inside the bounds";
    EXPECT_FALSE(szFitPolishReport.empty());
    std::printf("[ bounded ] %.6f / %.6f, meniscus %.5f: %s\n", double{r}, double{bounded}, double{Meniscus},
                szFitPolishReport.c_str());
  }
}

// The 1-sigma errors of the Marquardt-Levenberg table on one species (s, D and loading floating):
// they follow the noise (the same draw at half the noise halves them) and cover the truth at about
// the 1-sigma rate over a few draws (the errors of (J^T J)^-1 alone would be the same for any
// noise, tens of times too wide here).
TEST_F(FitEndPoint, MarquardtLevenbergErrorsFollowTheNoiseAndCoverTheTruth) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ravlen_ml_errors_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string keptFolder = szProgramFolder;
  szProgramFolder = dir.string();
  const double truth[] = {0, D7(kS1), kS1, kC1};  // the packed order: D, s, loading
  // One fit from 3 % off the truth; the values and errors of its table.
  auto fit = [&](double sigma, std::uint32_t seed, std::vector<double>& value, std::vector<double>& error) {
    synthetic::Settings st = AcceptanceSettings('R', 100);
    st.times = synthetic::EvenTimes(600, 400, 10);
    st.species = {{kS1, D7(kS1) * 1e-7, kC1}};
    st.options = StaticGridOptions(2000);
    st.sigma = sigma;
    st.seed = seed;
    MakeAndInstall(st);
    SetComponent(1, static_cast<float>(kS1) * 1.03f, static_cast<float>(D7(kS1)) / 1.03f,
                 static_cast<float>(kC1) * 1.03f);
    pbFitS[1] = pbFitMorD[1] = pbFitConc[1] = 1;
    bConcentrationsByNNLS = 0;
    blocalVaryMeniscus = blocalVaryBottom = 0;
    CopyParamsToFitVector();
    bMarquardtLevenberg = 1;
    EXPECT_TRUE(FitDiscreteModel());
    bMarquardtLevenberg = 0;
    std::ifstream in(dir / "mlcovariance.txt");
    std::string line;
    value.assign(4, 0);
    error.assign(4, 0);
    int rows = 0;
    while (std::getline(in, line)) {
      int i = 0;
      double v = 0, e = 0;
      if (std::sscanf(line.c_str(), "%d: %lf (%lf)", &i, &v, &e) == 3 && i >= 1 && i <= 3) {
        value[i] = v;
        error[i] = e;
        ++rows;
      }
    }
    EXPECT_EQ(rows, 3);
  };
  std::vector<double> v1, e1, v2, e2;
  fit(0.01, 5, v1, e1);
  fit(0.005, 5, v2, e2);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(e1[i], 0);
    EXPECT_NEAR(e2[i] / e1[i], 0.5, 0.03);
  }
  int covered = 0, compared = 0;
  for (std::uint32_t seed = 11; seed <= 16; ++seed) {
    fit(0.01, seed, v1, e1);
    for (int i = 1; i <= 3; ++i) {
      covered += std::fabs(v1[i] - truth[i]) <= e1[i];
      ++compared;
      // Never off by more than 4 sigma.
      EXPECT_LE(std::fabs(v1[i] - truth[i]), 4 * e1[i]) << "seed " << seed << " parameter " << i;
    }
  }
  std::printf("[ ML errors ] %d of %d within 1 sigma\n", covered, compared);
  EXPECT_GE(covered, 7);  // 68 % of 18 is 12; binomially, 7..17 holds with 99.5 %
  EXPECT_LE(covered, 17);
  szProgramFolder = keptFolder;
  std::filesystem::remove_all(dir);
}

// A fit repeated with the seed its report shows ends at the same point, bit for bit; a fresh
// seed is drawn for each fit while none is requested.
TEST_F(FitEndPoint, TheRecordedSeedRepeatsTheFit) {
  MakeTwoSpecies(kSigma, 43);
  Start(6.01f, 0.03f);
  SeedGasdev(5);
  const float first = Fit();
  const std::uint32_t seed = nLastFitSeed;
  const float s1 = pS[1], d2 = pMorD[2], m = Meniscus;
  EXPECT_NE(FitReportText(false).find("random seed of the fit " + std::to_string(seed)), std::string::npos);
  Start(6.01f, 0.03f);
  Fit();
  EXPECT_NE(nLastFitSeed, seed) << "a fresh seed per fit";
  Start(6.01f, 0.03f);
  nFitSeedRequested = seed;
  EXPECT_EQ(Fit(), first);
  EXPECT_EQ(pS[1], s1);
  EXPECT_EQ(pMorD[2], d2);
  EXPECT_EQ(Meniscus, m);
}

// "Fit M and s" from user-like starts: molar masses typed as round guesses (50 and 150 kDa for
// species of about 44 and 100 kDa), s 4 and 7 S, loadings 1.0 and a fraction 0.3.  A simplex
// vertex whose mass falls to 0 or below was evaluated at D ~ 1e9 cm^2/s, a Lamm solution that
// never ended; now it is refused before any solution (the objective's kOutsideDomainObjective),
// and no model is ever evaluated at a mass that is not positive.  Every fit ends, bounded by its
// count of evaluations: none takes more than three times the median count.  Three seeds of the
// simplex and one short annealing run here; RAVLEN_LONG_FITS=1 runs the 40 simplex seeds and 5
// annealing runs of the acceptance and prints their wall times beside the counts.
TEST_F(FitEndPoint, FitsOfMassAndSFromUserLikeStartsAllEndAndNeverEvaluateAMassAtOrBelowZero) {
  MakeTwoSpecies(kSigma, 42, 10, 50);
  const bool longRun = std::getenv("RAVLEN_LONG_FITS") != nullptr;
  const int simplexFits = longRun ? 40 : 3, annealingFits = longRun ? 5 : 1;
  bFitMAndS = 1;
  // The short form anneals at 4 temperatures of 150 iterations without the refinement; the long
  // form at the defaults (10 of 500, Marquardt-Levenberg after it).
  const int temps = nSANumberOfTemps, iterations = nSAItMax;
  const std::uint8_t finalMl = bSAFinalML;
  if (!longRun) {
    nSANumberOfTemps = 4;
    nSAItMax = 150;
    bSAFinalML = 0;
  }
  auto start = [&] {
    Start(6.01f, 0);
    const float guess[] = {0, 50000, 150000}, s[] = {0, 4, 7};
    for (int c = 1; c <= 2; ++c) {
      pMorD[c] = guess[c];
      pS[c] = s[c];
    }
    pConc[1] = 1.0f;
    pConc[2] = 0.3f;
    CopyParamsToFitVector();
  };
  int evaluations = 0, notPositive = 0;
  pfnRunDiscreteSed = [&] {
    ++evaluations;
    for (int c = 1; c <= 2; ++c) notPositive += !(pMorD[c] > 0);
    RunDiscreteSed();
  };
  struct Run {
    int evaluations, refused;
    double seconds;
  };
  std::vector<Run> runs;
  auto fit = [&](std::uint32_t seed, bool annealing) {
    SCOPED_TRACE(seed);
    start();
    evaluations = 0;
    nFitSeedRequested = seed;
    bSimulatedAnnealing = annealing ? 1 : 0;
    const auto t0 = std::chrono::steady_clock::now();
    Fit();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bSimulatedAnnealing = 0;
    // The simplex's evaluations and those the objective refused; the annealing's final
    // Marquardt-Levenberg search counts its own.
    runs.push_back({evaluations, annealing ? 0 : FitRun().nSimCount - evaluations, seconds});
    EXPECT_GT(pMorD[1], 0);
    EXPECT_GT(pMorD[2], 0);
  };
  for (int k = 1; k <= simplexFits; ++k) fit(static_cast<std::uint32_t>(k) * 7919u, false);
  std::vector<int> counts;
  for (const Run& r : runs) counts.push_back(r.evaluations);
  std::sort(counts.begin(), counts.end());
  const int median = counts[counts.size() / 2];
  for (const Run& r : runs) EXPECT_LE(r.evaluations, 3 * median);
  for (int k = 1; k <= annealingFits; ++k) fit(static_cast<std::uint32_t>(k) * 104729u, true);
  nSANumberOfTemps = temps;
  nSAItMax = iterations;
  bSAFinalML = finalMl;
  bFitMAndS = 0;
  EXPECT_EQ(notPositive, 0);
  if (!longRun) return;
  std::vector<double> simplexSeconds;
  for (int k = 0; k < simplexFits; ++k) simplexSeconds.push_back(runs[static_cast<std::size_t>(k)].seconds);
  std::sort(simplexSeconds.begin(), simplexSeconds.end());
  std::printf(
      "[ mass and s ] simplex: median %.2f s, longest %.2f s (%.2f x median); evaluations median %d\n",
      simplexSeconds[simplexSeconds.size() / 2], simplexSeconds.back(),
      simplexSeconds.back() / simplexSeconds[simplexSeconds.size() / 2], median);
  for (const Run& r : runs)
    std::printf("  %d evaluations, %d refused, %.2f s\n", r.evaluations, r.refused, r.seconds);
}

// The objective refuses a trial mass at or below 0 before anything is simulated, and evaluates a
// positive one.
TEST_F(FitEndPoint, TheObjectiveRefusesATrialMassAtOrBelowZeroWithoutSimulating) {
  MakeTwoSpecies(kSigma, 42, 10, 50);
  Start(6.0f, 0);
  bFitMAndS = 1;
  for (int e = 1; e <= nFitParams; ++e) pbFitParams[e] = 0;
  pbFitParams[1] = 1;  // the mass of species 1 floats alone
  int evaluations = 0;
  pfnRunDiscreteSed = [&] { ++evaluations; };
  for (const float m : {-20000.0f, 0.0f}) {
    float v[] = {0, m};
    EXPECT_EQ(SimplexSim(v), kOutsideDomainObjective) << m;
  }
  EXPECT_EQ(evaluations, 0);
  // A key or a stop request during refused trials ends the fit as after an evaluation.
  for (const bool key : {false, true}) {
    SCOPED_TRACE(key ? "key" : "stop request");
    FitRun().bAbortFit = 0;
    if (key)
      platform::NotePolledKey('A', 'a');
    else
      bStopRequest = 1;
    float refused[] = {0, 0};
    EXPECT_EQ(SimplexSim(refused), kOutsideDomainObjective);
    EXPECT_EQ(FitRun().bAbortFit, 1);
    EXPECT_EQ(bStopRequest, 0);
    platform::ClearPolledKeys();
  }
  FitRun().bAbortFit = 0;
  EXPECT_EQ(evaluations, 0);
  float v[] = {0, 50000};
  EXPECT_LT(SimplexSim(v), kOutsideDomainObjective);
  EXPECT_EQ(evaluations, 1);
  bFitMAndS = 0;
}

// "Fit M and s" leaves a component without a molar mass at 0; floated from there, every vertex of
// the simplex lies outside the model's domain.  Every trial is refused with the same value, so the
// run ends at once on a tie and its restarts, each around another of the tied vertices, wandered
// for ever without simulating or reading the keyboard.  The fit now ends after its first run with
// its message (a batch fit with error 10), nothing simulated but the final evaluation, and the
// starting point standing.
// A model that computes nothing for the loaded data (the evaluation leaves the fit rows as they
// are): every trial has the same rmsd, each restart's best vertex is any of the tied ones, and the
// parameters never settle for the restart test.  The fit ends once its restarts stand still.
TEST_F(FitEndPoint, AFitWhoseModelComputesNothingEndsOnceItsRestartsStandStill) {
  MakeTwoSpecies(kSigma, 42);
  int shown = 0;  // a fit that still wanders is stopped after many runs instead of hanging the test
  const SimplexBestVertexDisplay keptDisplay = SetSimplexBestVertexDisplay([&](float* best, int n, float) {
    ApplyFloatingVertex(best, n);
    if (++shown > 5000) FitRun().bAbortFit = 1;
  });
  int evaluations = 0;
  pfnRunDiscreteSed = [&] { ++evaluations; };
  Start(6.0f, 0.03f);
  ASSERT_TRUE(FitDiscreteModel());
  EXPECT_LT(shown, 5000) << "the restarts ended";
  EXPECT_LT(evaluations, 2000);
  EXPECT_EQ(FitRun().bAbortFit, 0);
  SetSimplexBestVertexDisplay(keptDisplay);
}

TEST_F(FitEndPoint, AFitWhoseEveryTrialMassIsAtOrBelowZeroEndsWithTheStartStanding) {
  MakeTwoSpecies(kSigma, 42);
  std::vector<std::string> boxes;
  const platform::ErrorBoxHandler keptBox =
      platform::SetErrorBoxHandler([&](const std::string& text, bool) { boxes.push_back(text); });
  // A fit that still wanders is stopped after many runs instead of hanging the test.
  int shown = 0;
  const SimplexBestVertexDisplay keptDisplay = SetSimplexBestVertexDisplay([&](float* best, int n, float) {
    ApplyFloatingVertex(best, n);
    if (++shown > 5000) FitRun().bAbortFit = 1;
  });
  int evaluations = 0;
  pfnRunDiscreteSed = [&] {
    ++evaluations;
    RunDiscreteSed();
  };
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "interactive");
    Start(6.0f, 0);
    bFitMAndS = 1;
    const float mass[] = {0, 0, 150000}, s[] = {0, 4, 7};
    for (int c = 1; c <= 2; ++c) {
      pMorD[c] = mass[c];
      pS[c] = s[c];
    }
    CopyParamsToFitVector();
    const std::vector<float> start(pFitParams + 1, pFitParams + nFitParams + 1);
    boxes.clear();
    shown = evaluations = 0;
    SerialFitRun().bSerialFitRunning = batch;
    SerialFitRun().nSerialFitError = 0;
    ASSERT_TRUE(FitDiscreteModel());
    EXPECT_LT(shown, 10) << "the restarts ended";
    EXPECT_EQ(evaluations, 0) << "nothing simulated at a mass of 0";
    if (batch) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(SerialFitRun().nSerialFitError, 10);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find("molar mass at or below 0"), std::string::npos) << boxes[0];
    }
    EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + nFitParams + 1), start);
    EXPECT_EQ(pMorD[1], 0.0f);
    EXPECT_EQ(pS[2], 7.0f);
  }
  SerialFitRun().bSerialFitRunning = 0;
  SerialFitRun().nSerialFitError = 0;
  SetSimplexBestVertexDisplay(keptDisplay);
  platform::SetErrorBoxHandler(keptBox);
}

}  // namespace
}  // namespace fittest
