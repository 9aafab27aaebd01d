// The residual histogram: how many bins a number of residuals gets, where the residuals fall, the
// Gaussian of the rmsd scaled to the counts, the one-bin result when there is nothing to bin, and
// the pane made from it.

#include "plot/residual_histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "fit/rmsd.h"
#include "numerics/nrutil.h"
#include "plot/cwinplot.h"
#include "plot/globals.h"
#include "scandata/globals.h"
#include "tests/plot/pane_scans.h"
#include "tests/scandata/scan_set_builder.h"

namespace {

// One scan whose residuals are the given values (signal = residual, fit = 0), all inside the fit
// range.
void InstallResiduals(const std::vector<float>& residuals, char type = 'R') {
  panetest::ResetPanes();
  TestScan s;
  s.name = "r.RA1";
  for (std::size_t k = 0; k < residuals.size(); ++k) {
    s.r.push_back(6.0f + 1e-4f * static_cast<float>(k));
    s.y.push_back(residuals[k]);
  }
  InstallScanSet({s});
  bAbsorbanceData = type == 'R';
  bInterferenceData = type == 'P';
}

struct Histogram {
  int bins = 0;
  float *centres = nullptr, *left = nullptr, *right = nullptr, *counts = nullptr, *gauss = nullptr;
  float deviation = -1;
  Histogram() { bins = ComputeResidualHistogram(&centres, &left, &right, &counts, &gauss, &deviation); }
  ~Histogram() {
    for (float* a : {centres, left, right, counts, gauss})
      if (a) free_vector(a, 1, std::max(bins, 1));
  }
};

std::vector<float> Gaussian(int n, float sigma, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> normal(0.0f, sigma);
  std::vector<float> v(static_cast<std::size_t>(n));
  for (float& x : v) x = normal(random);
  return v;
}

class ResidualHistogram : public ::testing::Test {
 protected:
  void TearDown() override { panetest::ResetPanes(); }
};

TEST_F(ResidualHistogram, BinsHoldAboutAHundredAbsorbanceOrAThousandOtherResiduals) {
  // nb = 2 floor(N / 2p) + 1 with p = 100 (absorbance) or 1000, halved until 11 bins are possible.
  struct Case {
    int n;
    char type;
    int bins;
  } cases[] = {{25000, 'R', 251}, {25000, 'P', 25}, {2000, 'R', 21}, {2000, 'P', 17}, {300, 'R', 13}};
  for (const Case& c : cases) {
    InstallResiduals(Gaussian(c.n, 0.01f, 7), c.type);
    Histogram h;
    EXPECT_EQ(h.bins, c.bins) << c.n << " " << c.type;
    // Centres from -5 to +5 rmsd, 0 in the middle bin, edges half a bin either side.
    const float rmsd = CalculateRmsd();
    EXPECT_NEAR(h.centres[1], -5 * rmsd, 1e-6);
    EXPECT_NEAR(h.centres[h.bins], 5 * rmsd, 1e-6);
    EXPECT_NEAR(h.centres[(h.bins + 1) / 2], 0, 1e-6);
    const float width = 10 * rmsd / static_cast<float>(h.bins - 1);
    EXPECT_NEAR(h.right[3] - h.left[3], width, 1e-6);
    EXPECT_NEAR(h.left[2], h.centres[2] - width / 2, 1e-6);
  }
}

TEST_F(ResidualHistogram, EveryResidualFallsIntoTheFirstBinWhoseRightEdgeItDoesNotExceed) {
  // The bin found by division must be that of a search from the left, also for residuals exactly
  // on an edge, just beside one, beyond both ends, and not a number.
  InstallResiduals(Gaussian(3000, 0.02f, 3));
  Histogram h;
  std::vector<float> probes = Gaussian(2000, 0.03f, 4);
  for (int i = 1; i <= h.bins; ++i)
    for (float e : {h.left[i], h.right[i], h.centres[i]})
      probes.insert(probes.end(), {e, std::nextafter(e, 1.0f), std::nextafter(e, -1.0f)});
  probes.insert(probes.end(), {1.0f, -1.0f, NAN, INFINITY, -INFINITY});
  for (float r : probes) {
    int expected = h.bins;
    if (!(r > h.left[1])) {
      expected = 1;
    } else {
      for (int i = 1; i <= h.bins; ++i)
        if (r <= h.right[i]) {
          expected = i;
          break;
        }
    }
    ASSERT_EQ(ResidualHistogramBin(r, h.left, h.right, h.bins), expected) << r;
  }
  // Every residual is counted once.
  float total = 0;
  for (int i = 1; i <= h.bins; ++i) total += h.counts[i];
  EXPECT_EQ(total, 3000.0f);
}

TEST_F(ResidualHistogram, GaussianOfTheRmsdFitsNormalResiduals) {
  // Normal residuals: the histogram follows the Gaussian of their rmsd.  Its least-squares height
  // is N w / (sqrt(2 pi) sigma) for bins of width w; the deviation of 25 000 counts from it is a
  // few percent of its squared norm (counting noise), while uniform residuals miss it widely.
  const int n = 25000;
  InstallResiduals(Gaussian(n, 0.01f, 11));
  Histogram h;
  const float rmsd = CalculateRmsd();
  const double w = 10.0 * rmsd / (h.bins - 1);
  const double peak = n * w / (std::sqrt(2 * M_PI) * rmsd);
  EXPECT_NEAR(h.gauss[(h.bins + 1) / 2], peak, 0.03 * peak);
  EXPECT_LT(h.deviation, 3.0f);

  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(-0.02f, 0.02f);
  std::vector<float> flat(n);
  for (float& x : flat) x = uniform(random);
  InstallResiduals(flat);
  Histogram u;
  EXPECT_GT(u.deviation, 10.0f);
}

TEST_F(ResidualHistogram, TooFewResidualsOrNoSpreadGiveOneEmptyBin) {
  // 15 absorbance residuals: p falls to 0.78 before 11 bins are possible.  All-zero residuals:
  // rmsd 0 leaves no width to divide.
  for (const std::vector<float>& residuals : {Gaussian(15, 0.01f, 1), std::vector<float>(5000, 0.0f)}) {
    InstallResiduals(residuals);
    Histogram h;
    EXPECT_EQ(h.bins, 1);
    for (float* a : {h.centres, h.left, h.right, h.counts, h.gauss}) EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(h.deviation, 0.0f);
  }
}

TEST_F(ResidualHistogram, NothingForLightScatteringDataOrWithoutScans) {
  float* centres = nullptr;
  EXPECT_EQ(ComputeResidualHistogram(&centres, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  InstallResiduals(Gaussian(500, 0.01f, 2));
  bDLSData = 1;
  EXPECT_EQ(ComputeResidualHistogram(&centres, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(centres, nullptr);
}

TEST_F(ResidualHistogram, PaneShowsBarsAndGaussianOfTheCurrentResiduals) {
  panetest::PaneScans setup;
  setup.residual = [](int k, int j) { return 0.003f * std::sin(0.7f * j + k); };
  panetest::InstallPaneScans(setup);
  bShowResidualHistogram = 1;
  UpdateResidualHistogram(true);
  ASSERT_NE(pResidualHistPlot, nullptr);
  ASSERT_EQ(pResidualHistPlot->nCurves, 2);
  EXPECT_EQ(pResidualHistPlot->pCurves[0], ResidualHistogramPane().ppHistCurves[1]);
  EXPECT_EQ(pResidualHistPlot->pCurves[1], ResidualHistogramPane().ppHistCurves[2]);
  EXPECT_EQ(static_cast<int>(ResidualHistogramPane().ppHistCurves[1]->Count()),
            ResidualHistogramPane().nHistBins);
  EXPECT_NE(pResidualHistPlot->hMetaFile, nullptr);
  // The bins cover -5..5 rmsd of the residuals inside the fit range.
  EXPECT_NEAR(ResidualHistogramPane().ppHistBins[2][1], -5 * CalculateRmsd(), 1e-6);
  // Hidden pane: nothing is remade.
  bShowResidualHistogram = 0;
  CWINPlot* before = pResidualHistPlot;
  UpdateResidualHistogram(true);
  EXPECT_EQ(pResidualHistPlot, before);
}

}  // namespace
