// The linear step of the discrete models: amplitudes, baseline and systematic noise solved on the
// common grid.  Checked against the known parts of noise-free synthetic data (two species, a TI
// profile, RI offsets) and, routine by routine, against a dense least-squares solution of the same
// unknowns written out in full.

#include "fit/linear_amplitudes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set_view.h"
#include "tests/fit/allocation_counter.h"
#include "tests/fit/dense_least_squares.h"
#include "tests/fit/evaluation_fixture.h"

namespace fittest {
namespace {

using Rows = std::vector<std::vector<float>>;  // [scan][radius], 0-based

// Two species of 3 S and 9 S, their loading signals, and the TI profile and RI offsets of the data.
struct TwoSpecies {
  static constexpr double a1 = 0.6, a2 = 0.3;
  Rows unit1, unit2;
  std::vector<float> ti, ri;
};

class LinearStep : public EvaluationTest {
 protected:
  // Interference-like data on the scans' own radii (the grid is the scans' radii, so grid and
  // scan points coincide): y = a1 u1 + a2 u2 + TI + RI + baseline + noise.  Components 1 and 2
  // are included; their grid rows hold held1 u1 and held2 u2, simulated with those amplitudes.
  void Install(int nRadii, double sigma, double baseline = 0, double held1 = a1, double held2 = a2) {
    st_ = AcceptanceSettings('P', nRadii);
    parts_ = TwoSpecies{};
    parts_.unit1 = synthetic::SpeciesSignal(st_, {3.0, 6.0e-7, 1.0});
    parts_.unit2 = synthetic::SpeciesSignal(st_, {9.0, 4.0e-7, 1.0});
    ASSERT_FALSE(parts_.unit1.empty());
    ASSERT_FALSE(parts_.unit2.empty());
    for (float r : st_.radii)
      parts_.ti.push_back(static_cast<float>(0.02 * std::sin(25.0 * r) + 0.01 * (r - 6.5)));
    for (std::size_t j = 0; j < st_.times.size(); ++j)
      parts_.ri.push_back(static_cast<float>(0.03 * std::cos(0.7 * j)));
    st_.ti = parts_.ti;
    st_.ri = parts_.ri;
    st_.sigma = sigma;
    st_.seed = 5;
    std::vector<synthetic::Scan> scans = synthetic::MakeScans(st_);
    ASSERT_FALSE(scans.empty());
    for (std::size_t j = 0; j < scans.size(); ++j)
      for (std::size_t i = 0; i < scans[j].y.size(); ++i)
        scans[j].y[i] += static_cast<float>(a1 * parts_.unit1[j][i] + a2 * parts_.unit2[j][i] + baseline);
    pbComponentIncluded[1] = pbComponentIncluded[2] = 1;
    bConcentrationsByNNLS = 1;
    EvaluationTest::Install(scans, st_);
    ASSERT_EQ(nGridPoints, nRadii);
    ASSERT_NE(ppComponentGridSignal[1], nullptr);
    ASSERT_NE(ppComponentGridSignal[2], nullptr);
    SetGridRows(held1, held2);
  }
  void SetGridRows(double held1, double held2) {
    for (int s = 1; s <= nScans; ++s)
      for (int k = 1; k <= nGridPoints; ++k) {
        ppComponentGridSignal[1][s][k] = static_cast<float>(held1 * parts_.unit1[s - 1][k - 1]);
        ppComponentGridSignal[2][s][k] = static_cast<float>(held2 * parts_.unit2[s - 1][k - 1]);
      }
    DiscreteEval().pComponentAmplitude[1] = static_cast<float>(held1);
    DiscreteEval().pComponentAmplitude[2] = static_cast<float>(held2);
    DiscreteEval().pComponentAmplitude[3] = DiscreteEval().pComponentAmplitude[4] = 0;
  }
  void LimitFitRange(float left, float right) {
    FitLeftLim = left;
    ApplyLeftFitLimit();
    FitRightLim = right;
    ApplyRightFitLimit();
  }
  std::vector<float> GridSnapshot() const {
    std::vector<float> all;
    for (int s = 1; s <= nScans; ++s)
      all.insert(all.end(), ppGridSignal[s] + 1, ppGridSignal[s] + nGridPoints + 1);
    return all;
  }

  static constexpr double a1 = TwoSpecies::a1, a2 = TwoSpecies::a2;
  synthetic::Settings st_;
  TwoSpecies parts_;
};

// ---- Known parts of noise-free data ---------------------------------------------------------------

TEST_F(LinearStep, AmplitudesTIAndRINoiseOfNoiseFreeDataAreTheirKnownParts) {
  Install(400, 0);
  LinFitAmplitudesTIRINoise(LoadedScans());
  // Amplitudes as total and fraction.
  EXPECT_NEAR(pConc[1], a1 + a2, (a1 + a2) * 1e-4);
  EXPECT_NEAR(pConc[2], a2 / (a1 + a2), 1e-4 * a2 / (a1 + a2));
  EXPECT_NEAR(DiscreteEval().pComponentAmplitude[1], a1, a1 * 1e-4);
  EXPECT_NEAR(DiscreteEval().pComponentAmplitude[2], a2, a2 * 1e-4);
  EXPECT_NEAR(pFitParams[9], pConc[1], 1e-7);
  EXPECT_NEAR(pFitParams[10], pConc[2], 1e-7);
  // TI: the profile less its mean over the fit range; RI: the offsets plus that mean.
  double tiMean = 0;
  for (int k = nGridFitFirst; k <= nGridFitLast; ++k) tiMean += parts_.ti[k - 1];
  tiMean /= nGridFitLast - nGridFitFirst + 1;
  for (int k = 1; k <= nGridPoints; ++k) ASSERT_NEAR(pTINoise[k], parts_.ti[k - 1] - tiMean, 1e-4) << k;
  for (int s = 1; s <= nScans; ++s) ASSERT_NEAR(pRINoise[s], parts_.ri[s - 1] + tiMean, 1e-4) << s;
  EXPECT_EQ(xBaseline, 0.0f);
  // The fit is the data.
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p) ASSERT_NEAR(ppScanFit[s][p], ppScanSignal[s][p], 2e-4);
}

// ---- Each routine against the dense least-squares solution of its unknowns ---------------------------

struct RoutineCase {
  const char* name;
  void (*routine)(const ScanSetView&);
  bool amplitudes, baseline, ti, ri;
  double heldBaseline;  // subtracted from the data (LinFitAmplitudes)
};

const RoutineCase kRoutines[] = {
    {"LinFitAmplitudes", LinFitAmplitudes, true, false, false, false, 0.05},
    {"LinFitAmplitudesBaseline", LinFitAmplitudesBaseline, true, true, false, false, 0},
    {"LinFitBaseline", LinFitBaseline, false, true, false, false, 0},
    {"LinFitTINoise", LinFitTINoise, false, false, true, false, 0},
    {"LinFitAmplitudesTINoise", LinFitAmplitudesTINoise, true, false, true, false, 0},
    {"LinFitRINoise", LinFitRINoise, false, false, false, true, 0},
    {"LinFitAmplitudesRINoise", LinFitAmplitudesRINoise, true, false, false, true, 0},
    {"LinFitTIRINoise", LinFitTIRINoise, false, false, true, true, 0},
    {"LinFitAmplitudesTIRINoise", LinFitAmplitudesTIRINoise, true, false, true, true, 0},
};

TEST_F(LinearStep, EachRoutineIsTheLeastSquaresSolutionOfItsUnknowns) {
  for (const RoutineCase& rc : kRoutines) {
    SCOPED_TRACE(rc.name);
    // Noisy data, a fit range inside the data, held amplitudes away from the truth.
    Install(200, 0.005, rc.heldBaseline, 0.62, 0.28);
    LimitFitRange(6.3f, 6.7f);
    xBaseline = static_cast<float>(rc.heldBaseline);
    // The baseline-only fit reads the simulated signals from the fit rows.
    for (int s = 1; s <= nScans; ++s)
      for (int p = 1; p <= pnScanPoints[s]; ++p)
        ppScanFit[s][p] = ppComponentGridSignal[1][s][p] + ppComponentGridSignal[2][s][p];

    // The dense system over the fit range: columns amplitudes (unit signals), baseline, TI per
    // fit-range point, RI per scan (the last scan's RI left out with TI: the two share a constant).
    const int first = nGridFitFirst, last = nGridFitLast, K = last - first + 1, S = nScans;
    const int nA = rc.amplitudes ? 2 : 0, nB = rc.baseline ? 1 : 0, nT = rc.ti ? K : 0;
    const int nR = rc.ri ? (rc.ti ? S - 1 : S) : 0;
    DenseMatrix A(S * K, nA + nB + nT + nR);
    std::vector<double> y(static_cast<std::size_t>(S) * K);
    for (int s = 1; s <= S; ++s)
      for (int k = first; k <= last; ++k) {
        const int row = (s - 1) * K + (k - first);
        const double u1 = parts_.unit1[s - 1][k - 1], u2 = parts_.unit2[s - 1][k - 1];
        y[row] = ppGridSignal[s][k] - rc.heldBaseline;
        if (rc.amplitudes) {
          A.at(row, 0) = u1;
          A.at(row, 1) = u2;
        } else {
          y[row] -= ppComponentGridSignal[1][s][k] + static_cast<double>(ppComponentGridSignal[2][s][k]);
        }
        if (nB) A.at(row, nA) = 1;
        if (nT) A.at(row, nA + nB + (k - first)) = 1;
        if (nR && s <= nR) A.at(row, nA + nB + nT + (s - 1)) = 1;
      }
    const std::vector<double> x = DenseLeastSquares(A, y);
    const std::vector<float> before = GridSnapshot();

    rc.routine(LoadedScans());

    // The loaded data on the grid are only read.
    EXPECT_EQ(GridSnapshot(), before);
    if (rc.amplitudes) {
      EXPECT_NEAR(DiscreteEval().pComponentAmplitude[1], x[0], 1e-5 * x[0]);
      EXPECT_NEAR(DiscreteEval().pComponentAmplitude[2], x[1], 1e-5 * x[1]);
    }
    double scale = 0;
    for (double v : y) scale = std::max(scale, std::fabs(v));
    double worst = 0;
    for (int s = 1; s <= S; ++s)
      for (int k = first; k <= last; ++k) {
        const int row = (s - 1) * K + (k - first);
        double model = rc.heldBaseline;
        for (int j = 0; j < A.cols; ++j) model += A.at(row, j) * x[j];
        if (!rc.amplitudes)
          model += ppComponentGridSignal[1][s][k] + static_cast<double>(ppComponentGridSignal[2][s][k]);
        worst = std::max(worst, std::fabs(ppScanFit[s][k] - model));
      }
    EXPECT_LE(worst, 1e-5 * scale);
    if (rc.baseline) {
      EXPECT_NEAR(xBaseline, x[nA], 1e-5 * scale);
    }
  }
}

// ---- The cases of the routines ----------------------------------------------------------------------

TEST_F(LinearStep, ASpeciesWithoutSedimentationOrDiffusionLeavesTheSignalToTheNoise) {
  // The noise can take up a constant species; the amplitudes are then fixed instead of solved.
  const struct {
    void (*routine)(const ScanSetView&);
    float amplitude;
  } cases[] = {{LinFitAmplitudesTINoise, 0}, {LinFitAmplitudesRINoise, 0}, {LinFitAmplitudesTIRINoise, 1}};
  for (const auto& c : cases) {
    Install(100, 0);
    DiscreteEval().bConstantSpecies = 1;
    c.routine(LoadedScans());
    EXPECT_EQ(DiscreteEval().pComponentAmplitude[1], c.amplitude);
    EXPECT_EQ(DiscreteEval().pComponentAmplitude[2], c.amplitude);
  }
}

TEST_F(LinearStep, AComponentOfZeroAmplitudeHasNoSignalAndGetsZero) {
  Install(100, 0);
  DiscreteEval().pComponentAmplitude[2] = 0;  // its rows then count as no signal at all
  LinFitAmplitudesTIRINoise(LoadedScans());
  EXPECT_EQ(DiscreteEval().pComponentAmplitude[2], 0.0f);
  EXPECT_EQ(pConc[2], 0.0f);
  EXPECT_GT(DiscreteEval().pComponentAmplitude[1], 0.0f);
  for (int s = 1; s <= nScans; ++s)
    for (int k = 1; k <= nGridPoints; ++k) ASSERT_EQ(ppComponentGridSignal[2][s][k], 0.0f);
}

TEST_F(LinearStep, TheOnlyIncludedComponentCarriesTheTotalInItsOwnEntries) {
  Install(100, 0);
  // Component 3 alone, with the signal u1 in its own rows, and data of 0.6 u1 with the noise.
  for (int s = 1; s <= nScans; ++s)
    for (int k = 1; k <= nGridPoints; ++k)
      ppGridSignal[s][k] =
          static_cast<float>(a1 * parts_.unit1[s - 1][k - 1] + parts_.ti[k - 1] + parts_.ri[s - 1]);
  pbComponentIncluded[1] = pbComponentIncluded[2] = 0;
  pbComponentIncluded[3] = 1;
  AllocSystematicNoiseArrays();
  ASSERT_EQ(ppComponentGridSignal[1], nullptr);
  for (int s = 1; s <= nScans; ++s)
    for (int k = 1; k <= nGridPoints; ++k)
      ppComponentGridSignal[3][s][k] = static_cast<float>(0.5 * parts_.unit1[s - 1][k - 1]);
  DiscreteEval().pComponentAmplitude[3] = 0.5f;
  pConc[1] = pConc[2] = 0;
  LinFitAmplitudesTIRINoise(LoadedScans());
  ASSERT_EQ(LinearWork().nLinComponents, 1);
  EXPECT_EQ(LinearWork().pnLinComponents[1], 3);
  EXPECT_NEAR(pConc[3], a1, 1e-4);
  EXPECT_EQ(pFitParams[11], pConc[3]);
  EXPECT_EQ(pConc[3], DiscreteEval().pComponentAmplitude[3]);
  EXPECT_EQ(pConc[1], 0.0f);
}

TEST_F(LinearStep, TheBufferAmplitudeGoesToTheBufferSignalAndNotIntoTheTotal) {
  Install(100, 0);
  // Component 4 is the buffer: here with component 2's signal.
  bBufferSedCorrection = 1;
  pbComponentIncluded[2] = 0;
  pbComponentIncluded[4] = 1;
  AllocSystematicNoiseArrays();
  for (int s = 1; s <= nScans; ++s)
    for (int k = 1; k <= nGridPoints; ++k) {
      ppComponentGridSignal[1][s][k] = static_cast<float>(parts_.unit1[s - 1][k - 1]);
      ppComponentGridSignal[4][s][k] = static_cast<float>(parts_.unit2[s - 1][k - 1]);
    }
  DiscreteEval().pComponentAmplitude[1] = DiscreteEval().pComponentAmplitude[4] = 1;
  LinFitAmplitudesTIRINoise(LoadedScans());
  EXPECT_NEAR(xBufSignal, a2, 1e-4);
  EXPECT_NEAR(pFitParams[12], a2, 1e-4);
  EXPECT_NEAR(pConc[1], a1, 1e-4);  // the total: component 1 alone
  bBufferSedCorrection = 0;
}

TEST_F(LinearStep, AHeldBaselineIsTakenFromTheDataAndAddedToTheFit) {
  Install(100, 0, 0.05);
  // No noise in this model: data of the two species on a baseline of 0.05.
  for (int s = 1; s <= nScans; ++s)
    for (int k = 1; k <= nGridPoints; ++k)
      ppGridSignal[s][k] =
          static_cast<float>(a1 * parts_.unit1[s - 1][k - 1] + a2 * parts_.unit2[s - 1][k - 1] + 0.05);
  xBaseline = 0.05f;
  LinFitAmplitudes(LoadedScans());
  EXPECT_NEAR(DiscreteEval().pComponentAmplitude[1], a1, 1e-5);
  EXPECT_NEAR(DiscreteEval().pComponentAmplitude[2], a2, 1e-5);
  EXPECT_EQ(xBaseline, 0.05f);
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p) ASSERT_NEAR(ppScanFit[s][p], ppGridSignal[s][p], 1e-5);
}

// An empty fit range has no mean: the baseline and the RI noise are 0, not a division by zero.
TEST_F(LinearStep, AnEmptyFitRangeGivesZeroMeansNotNaN) {
  Install(100, 0);
  nGridFitFirst = nGridFitLast + 1;
  for (int s = 1; s <= nScans; ++s) pnFitFirstPoint[s] = pnFitLastPoint[s] + 1;
  EXPECT_EQ(MeanResidual(LoadedScans()), 0.0f);
  LinFitAmplitudesRINoise(LoadedScans());
  for (int s = 1; s <= nScans; ++s) ASSERT_EQ(pRINoise[s], 0.0f);
  LinFitRINoise(LoadedScans());
  for (int s = 1; s <= nScans; ++s) ASSERT_EQ(pRINoise[s], 0.0f);
  LinFitAmplitudesBaseline(LoadedScans());
  EXPECT_EQ(xBaseline, 0.0f);
  for (int s = 1; s <= nScans; ++s)
    for (int p = 1; p <= pnScanPoints[s]; ++p) ASSERT_FALSE(std::isnan(ppScanFit[s][p]));
}

// The switches choose the routine: the fit rows show which one ran.
TEST_F(LinearStep, TheSwitchesChooseTheRoutine) {
  struct Case {
    bool ti, baseline, nnls, ri;
    bool tiFitted, riFitted, amplitudesSolved;
  };
  const Case cases[] = {
      {true, true, true, true, true, true, true},      {true, true, true, false, true, false, true},
      {true, true, false, true, true, true, false},    {true, true, false, false, true, false, false},
      {false, true, true, true, false, true, true},    {false, true, true, false, false, false, true},
      {false, true, false, true, false, true, false},  {false, true, false, false, false, false, false},
      {false, false, true, false, false, false, true}, {false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ti << c.baseline << c.nnls << c.ri);
    Install(100, 0, 0, 0.5, 0.5);
    blocalFitTimeIndepNoise = c.ti;
    blocalAutoVaryBaseline = c.baseline;
    bConcentrationsByNNLS = c.nnls;
    blocalFitRINoise = c.ri;
    for (int k = 1; k <= nGridPoints; ++k) pTINoise[k] = 7;
    for (int s = 1; s <= nScans; ++s) pRINoise[s] = 7;
    SolveLinearParameters(LoadedScans());
    bool ti = false, ri = false;
    for (int k = 1; k <= nGridPoints; ++k) ti = ti || (pTINoise[k] != 0 && pTINoise[k] != 7);
    for (int s = 1; s <= nScans; ++s) ri = ri || (pRINoise[s] != 0 && pRINoise[s] != 7);
    if (c.baseline || c.nnls) {
      EXPECT_EQ(ti, c.tiFitted);
      EXPECT_EQ(ri, c.riFitted);
    }
    EXPECT_EQ(DiscreteEval().pComponentAmplitude[1] != 0.5f, c.amplitudesSolved);
  }
  blocalFitTimeIndepNoise = blocalAutoVaryBaseline = blocalFitRINoise = 0;
}

// The linear step runs once per evaluation, hundreds of times per fit: once its work arrays have
// grown to the set, a call allocates nothing.
TEST_F(LinearStep, ARoutineAllocatesNothingOnceItsWorkArraysHaveGrown) {
  Install(200, 0.005);
  for (const RoutineCase& rc : kRoutines) rc.routine(LoadedScans());  // the first calls may grow them
  for (const RoutineCase& rc : kRoutines) {
    SCOPED_TRACE(rc.name);
    SetGridRows(0.62, 0.28);
    AllocationCount allocations;
    rc.routine(LoadedScans());
    EXPECT_EQ(allocations.count(), 0);
  }
  {
    // The counter sees the allocations of the program's libraries.
    AllocationCount allocations;
    AllocSystematicNoiseArrays();
    EXPECT_GT(allocations.count(), 0);
  }
}

}  // namespace
}  // namespace fittest
