// The direct boundary model of a g(s*) table: every bin a non-diffusing step boundary, checked
// against the closed form of the steps, against non-diffusing data and a Lamm solution of a
// diffusing species, with the noise fitted by the current noise options.

#include "distrib/gs_boundary_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "distrib/globals.h"
#include "fit/evaluation_steps.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "tests/distrib/distrib_fixture.h"
#include "tests/scandata/scan_set_builder.h"

namespace {

constexpr double kRpm = 50000;
const double kOmega2 = std::pow(kRpm * 2 * M_PI / 60, 2);

// A six-column table as the file reader returns it: [1..6][1..n], s* and g(s*) given, the error
// columns 0.
class Table {
 public:
  Table(const std::vector<float>& s, const std::vector<float>& g) : n_(static_cast<int>(s.size())) {
    m_ = matrix(1, 6, 1, n_ < 1 ? 1 : n_);
    for (int i = 1; i <= n_; ++i) {
      m_[1][i] = s[i - 1];
      m_[2][i] = g[i - 1];
    }
  }
  ~Table() { free_matrix(m_, 1, 6, 1, n_ < 1 ? 1 : n_); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  int Model() { return MakeBoundaryModelFromGsStar(m_, 6, n_); }

 private:
  int n_;
  float** m_;
};

// The steps of bins (s in S, area a) at omega^2 t = w2t, in double precision.
double Steps(const std::vector<std::pair<double, double>>& bins, double w2t, double r) {
  double sum = 0;
  for (const auto& [s, a] : bins) {
    const double x = w2t * s * 1e-13;
    if (r >= 6.0 * std::exp(x)) sum += a * std::exp(-2 * x);
  }
  return sum;
}

// The data of the acceptance fixture: 50000 rpm, meniscus 6.0, bottom 7.2, scans every 300 s.
synthetic::Settings Fixture(std::vector<synthetic::Species> species, int nScans, int nRadii = 200) {
  synthetic::Settings st;
  st.species = std::move(species);
  st.rpm = kRpm;
  st.times = synthetic::EvenTimes(1200, 300, nScans);
  st.radii = synthetic::EvenRadii(6.05f, 7.15f, nRadii);
  st.optics = 'R';
  st.seed = 53;
  return st;
}

class GsBoundaryModel : public distribtest::DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    pfnComponentIncluded = IsComponentIncluded;
    bContinuousModel = 0;
    bMCDinS = 0;
    bDiscreteSpecies = 1;
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
    xBaseline = pFitParams[15] = 0;
  }
  void TearDown() override {
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = 0;
    bDiscreteSpecies = 0;
    SetDistributionDisplay({});
    DistribTest::TearDown();
  }
  void Install(const synthetic::Settings& st) {
    scans = synthetic::MakeScans(st);
    ASSERT_EQ(scans.size(), st.times.size());
    ASSERT_EQ(synthetic::InstallScans(scans, st), 0);
    pfnComponentIncluded = IsComponentIncluded;
    CopyParamsToFitVector();  // the model's geometry is the set's
  }
  double W2t(int s) const { return pScanHeaders[s].dW2t; }

  std::vector<synthetic::Scan> scans;
};

// One bin of area 0.5 at 4.05 S (rows 3.95 and 4.05 S, g 0 and 5): every scan's fit is the
// radially diluted step at the moved meniscus plus the model's baseline; nothing of the model
// (flags, components, fit vector) changes.
TEST_F(GsBoundaryModel, OneBinGivesTheDilutedStepAtTheMovedMeniscus) {
  Install(Fixture({{0.0, 0.0, 1.0}}, 6));
  pbComponentIncluded[2] = 1;
  pConc[2] = 0.3f;
  xBaseline = 0.02f;
  CopyParamsToFitVector();
  const std::vector<float> vector(pFitParams + 1, pFitParams + 35);
  Table table({3.95f, 4.05f}, {0, 5});
  ASSERT_EQ(table.Model(), 0);
  for (int s = 1; s <= nScans; ++s) {
    const double rb = 6.0 * std::exp(W2t(s) * 4.05e-13);
    for (int p = 1; p <= pnScanPoints[s]; ++p) {
      const double r = ppScanRadius[s][p];
      if (std::fabs(r - rb) < 1e-4) continue;
      const double expected = (r >= rb ? 0.5 * std::exp(-2 * W2t(s) * 4.05e-13) : 0.0) + 0.02;
      ASSERT_NEAR(ppScanFit[s][p], expected, 2e-6) << "scan " << s << " r " << r;
    }
  }
  EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + 35), vector);
  EXPECT_EQ(bDiscreteSpecies, 1);
  EXPECT_EQ(bContinuousModel, 0);
  EXPECT_EQ(pbComponentIncluded[2], 1);
  EXPECT_FLOAT_EQ(pConc[2], 0.3f);
  EXPECT_TRUE(host.asked().empty());
}

// Non-diffusing data of 4.05 S, 0.5 OD and sigma 0.003 leave only their noise.
TEST_F(GsBoundaryModel, NonDiffusingDataLeaveOnlyTheirNoise) {
  synthetic::Settings st = Fixture({{4.05, 0.0, 0.5}}, 10);
  st.sigma = 0.003;
  Install(st);
  Table table({3.95f, 4.05f}, {0, 5});
  ASSERT_EQ(table.Model(), 0);
  EXPECT_NEAR(xRmsd, 0.003, 0.05 * 0.003);
}

// A narrow g(s*) of a single diffusing species (a Gaussian of area 0.5 about 4 S) gives step
// boundaries with the plateau and the midpoint of the Lamm solution of that species.
TEST_F(GsBoundaryModel, NarrowDistributionMatchesTheLammPlateauAndMidpoint) {
  const double D = synthetic::DiffusionOfFrictionalRatio(4.0, 1.2);
  Install(Fixture({{4.0, D, 0.5}}, 9, 551));
  std::vector<float> s, g;
  for (int i = 0; i <= 200; ++i) {
    const double x = 3.0 + 0.01 * i, width = 0.03;
    s.push_back(static_cast<float>(x));
    g.push_back(static_cast<float>(0.5 / (width * std::sqrt(2 * M_PI)) *
                                   std::exp(-0.5 * std::pow((x - 4.0) / width, 2))));
  }
  Table table(s, g);
  ASSERT_EQ(table.Model(), 0);
  // The radius where a profile first reaches half its plateau, interpolated.
  auto midpoint = [](const float* r, const float* y, int n, double plateau) {
    for (int p = 2; p <= n; ++p)
      if (y[p] >= plateau / 2)
        return r[p - 1] + (plateau / 2 - y[p - 1]) / (y[p] - y[p - 1]) * (r[p] - r[p - 1]);
    return 0.0;
  };
  for (int k = 1; k <= nScans; ++k) {
    const int j = pnScanOrder[k];
    const int n = pnScanPoints[j];
    const double rb = 6.0 * std::exp(W2t(j) * 4e-13);
    int q = 1;
    while (q < n && ppScanRadius[j][q] < rb + 0.2) ++q;
    const double lamm = ppScanSignal[j][q], model = ppScanFit[j][q];
    EXPECT_NEAR(model, lamm, 0.005 * lamm) << "plateau of scan " << k;
    EXPECT_NEAR(midpoint(ppScanRadius[j], ppScanFit[j], n, model),
                midpoint(ppScanRadius[j], ppScanSignal[j], n, lamm), 0.003)
        << "midpoint of scan " << k;
  }
}

// Rows of g <= 0 add nothing, and a bin adds nothing beyond the fit range: a bin at 40 S is inside
// the fit range (to 7.0 cm) only in the first scan.
TEST_F(GsBoundaryModel, RowsWithoutAreaAndPointsBeyondTheFitRangeGetNothing) {
  Install(Fixture({{0.0, 0.0, 1.0}}, 5));
  FitRightLim = 7.0f;
  ApplyRightFitLimit();
  std::vector<float> s, g;
  for (int i = 0; i <= 360; ++i) {
    s.push_back(4.0f + 0.1f * static_cast<float>(i));
    g.push_back(i == 0 ? 2.0f : i == 1 ? -3.0f : i == 360 ? 1.0f : 0.0f);
  }
  Table table(s, g);
  ASSERT_EQ(table.Model(), 0);
  const double s40 = s.back(), ds = s[1] - s[0];
  int inRange = 0;
  for (int k = 1; k <= nScans; ++k) {
    const int j = pnScanOrder[k];
    if (6.0 * std::exp(W2t(j) * s40 * 1e-13) <= 7.0) ++inRange;
    for (int p = 1; p <= pnScanPoints[j]; ++p) {
      const double r = ppScanRadius[j][p];
      const double expected = r > 7.0 ? 0.0 : Steps({{4.0, 2.0 * ds}, {s40, 1.0 * ds}}, W2t(j), r);
      ASSERT_NEAR(ppScanFit[j][p], expected, 2e-6) << "scan " << k << " r " << r;
    }
  }
  EXPECT_EQ(inRange, 1) << "the 40 S bin reaches the fit range only in the first scan";
}

// The noise options pick the noise fitted; data of steps plus a TI profile, RI offsets and a
// constant leave as rmsd what the chosen noise cannot take up, predicted from the data's make-up.
TEST_F(GsBoundaryModel, NoiseOptionsChooseTheNoiseFitted) {
  synthetic::Settings st = Fixture({{4.05, 0.0, 0.5}}, 8, 150);
  st.optics = 'P';  // interference: the scans' own radii are the noise grid, so the steps sit alike
  for (float r : st.radii) st.ti.push_back(0.02f * std::sin(17 * r) + 0.05f);
  for (std::size_t j = 0; j < st.times.size(); ++j)
    st.ri.push_back(0.01f * static_cast<float>(std::cos(0.9 * static_cast<double>(j))));
  // The noise in the data, and the rms of what is left of it when a part is taken up.
  auto left = [&](bool ti, bool ri, bool constant, double held) {
    double meanTi = 0, meanRi = 0;
    for (float t : st.ti) meanTi += t;
    for (float o : st.ri) meanRi += o;
    meanTi /= static_cast<double>(st.ti.size());
    meanRi /= static_cast<double>(st.ri.size());
    double sum = 0;
    for (std::size_t p = 0; p < st.ti.size(); ++p)
      for (std::size_t j = 0; j < st.ri.size(); ++j) {
        double e = 0;
        if (!ti) e += st.ti[p] - meanTi;
        if (!ri) e += st.ri[j] - meanRi;
        if (!ti && !ri) e += constant ? 0.0 : meanTi + meanRi - held;
        sum += e * e;
      }
    return std::sqrt(sum / static_cast<double>(st.ti.size() * st.ri.size()));
  };
  struct Case {
    const char* name;
    bool ti, ri, baseline;
    float held;
    double expected;
    bool tiFitted, riFitted;
  };
  const Case cases[] = {
      {"TI and RI noise", true, true, false, 0, left(true, true, true, 0), true, true},
      {"TI noise", true, false, false, 0, left(true, false, true, 0), true, false},
      {"baseline solved", false, false, true, 0, left(false, false, true, 0), false, false},
      {"baseline held", false, false, false, 0.03f, left(false, false, false, 0.03), false, false},
      {"RI alone: baseline solved", false, true, true, 0, left(false, false, true, 0), false, false},
  };
  double offset = 0;  // the mean of the noise, which a solved baseline takes up
  for (float t : st.ti) offset += t / static_cast<double>(st.ti.size());
  for (float o : st.ri) offset += o / static_cast<double>(st.ri.size());
  Install(st);
  Table table({3.95f, 4.05f}, {0, 5});
  for (const Case& c : cases) {
    blocalFitTimeIndepNoise = c.ti;
    blocalFitRINoise = c.ri;
    blocalAutoVaryBaseline = c.baseline;
    xBaseline = pFitParams[15] = c.held;
    ASSERT_EQ(table.Model(), 0) << c.name;
    EXPECT_NEAR(xRmsd, c.expected, 0.02 * c.expected + 2e-5) << c.name;
    double ti = 0, ri = 0;
    for (int k = 1; k <= nGridPoints; ++k) ti = std::max(ti, std::fabs(static_cast<double>(pTINoise[k])));
    for (int j = 1; j <= nScans; ++j) ri = std::max(ri, std::fabs(static_cast<double>(pRINoise[j])));
    EXPECT_EQ(ti > 1e-3, c.tiFitted) << c.name;
    EXPECT_EQ(ri > 1e-3, c.riFitted) << c.name;
    if (c.baseline) {
      EXPECT_NEAR(xBaseline, offset, 1e-4) << c.name;
    } else if (!c.ti) {
      EXPECT_FLOAT_EQ(xBaseline, c.held) << c.name;
    }
  }
  EXPECT_GT(left(true, false, true, 0), 0.005) << "the cases differ";
}

// Refused: the meniscus or bottom not set, a table without a bin width or with s* not rising.
// The message is shown and the scans' fits stay as they were.
TEST_F(GsBoundaryModel, UnusableInputIsRefusedAndTheFitsStay) {
  const std::string table = "the g(s*) table needs at least two rows with increasing s* (column 1) and "
                            "g(s*) (column 2); nothing was modelled";
  struct Case {
    const char* name;
    float meniscus, bottom;
    std::vector<float> s;
    std::string caption, text;
  };
  const Case cases[] = {
      {"no meniscus", 0, 7.2f, {3.95f, 4.05f}, "", "set Meniscus and Bottom first"},
      {"no bottom", 6.0f, 0, {3.95f, 4.05f}, "", "set Meniscus and Bottom first"},
      {"one row", 6.0f, 7.2f, {4.05f}, "Make direct boundary model from g(s*)", table},
      {"falling s*", 6.0f, 7.2f, {4.05f, 3.95f, 3.85f}, "Make direct boundary model from g(s*)", table},
      {"repeated s*", 6.0f, 7.2f, {3.95f, 4.05f, 4.05f}, "Make direct boundary model from g(s*)", table},
  };
  Install(Fixture({{0.0, 0.0, 1.0}}, 3));
  for (const Case& c : cases) {
    host.clear();
    Meniscus = c.meniscus;
    Bottom = c.bottom;
    for (int j = 1; j <= nScans; ++j)
      for (int p = 1; p <= pnScanPoints[j]; ++p) ppScanFit[j][p] = 7;
    Table t(c.s, std::vector<float>(c.s.size(), 5.0f));
    EXPECT_NE(t.Model(), 0) << c.name;
    ASSERT_EQ(host.asked().size(), 1u) << c.name;
    EXPECT_EQ(host.asked()[0].caption, c.caption) << c.name;
    EXPECT_EQ(host.asked()[0].text, c.text) << c.name;
    for (int j = 1; j <= nScans; ++j)
      for (int p = 1; p <= pnScanPoints[j]; ++p) ASSERT_EQ(ppScanFit[j][p], 7.0f) << c.name;
  }
  // Without scans nothing happens, silently.
  ResetScanDataGlobals();
  host.clear();
  Table t({3.95f, 4.05f}, {0, 5});
  EXPECT_NE(t.Model(), 0);
  EXPECT_TRUE(host.asked().empty());
}

// With ls-g*(s) selected and its plot shown the table becomes the distribution shown (grid s*,
// values g, second abscissa 1); with another model, or without the plot, the distribution stays.
TEST_F(GsBoundaryModel, TheTableIsShownAsTheLsGStarDistribution) {
  Install(Fixture({{0.0, 0.0, 1.0}}, 3));
  struct Case {
    const char* name;
    bool lsg, plot, replaced;
  };
  const Case cases[] = {
      {"ls-g*(s) with its plot", true, true, true},
      {"ls-g*(s) without a plot", true, false, false},
      {"c(s) with its plot", false, true, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(AllocDistributionArrays(4));
    for (int i = 1; i <= 4; ++i) pMCDGrid[i] = pMCDValues[i] = pMCDGridAlt[i] = 100.0f + i;
    std::vector<std::string> calls;
    DistributionDisplay display;
    display.exists = [&] { return c.plot; };
    display.release = [&] { calls.push_back("release"); };
    display.make = [&] { calls.push_back("make " + std::to_string(nMCDGridPoints)); };
    display.redraw = [&] { calls.push_back("redraw"); };
    SetDistributionDisplay(display);
    bLsGStar = c.lsg;
    Table table({3.9f, 4.0f, 4.1f}, {1, 2, 3});
    ASSERT_EQ(table.Model(), 0) << c.name;
    if (c.replaced) {
      EXPECT_EQ(calls, (std::vector<std::string>{"release", "make 3", "redraw"})) << c.name;
      ASSERT_EQ(nMCDGridPoints, 3) << c.name;
      for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(pMCDGrid[i], 3.8f + 0.1f * static_cast<float>(i)) << c.name;
        EXPECT_FLOAT_EQ(pMCDValues[i], static_cast<float>(i)) << c.name;
        EXPECT_FLOAT_EQ(pMCDGridAlt[i], 1.0f) << c.name;
      }
    } else {
      EXPECT_TRUE(calls.empty()) << c.name;
      ASSERT_EQ(nMCDGridPoints, 4) << c.name;
      for (int i = 1; i <= 4; ++i) EXPECT_EQ(pMCDValues[i], 100.0f + i) << c.name;
    }
    SetDistributionDisplay({});
  }
  bLsGStar = 0;
}

}  // namespace
