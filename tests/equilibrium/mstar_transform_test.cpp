// The M* transformation on equilibrium profiles with known answers.
//
// The ideal single-species profile c(r) = c(m) exp(a (r^2 - m^2)), a = M k with
// k = (1 - vbar rho) omega^2 / (2 RT), gives exactly M* = M everywhere (the integral of c r dr is
// (c - c(m)) / 2a), d ln c / d r^2 / k = M, and a straight line of ln c on r^2 with slope a.  For a
// mixture of species loaded with equal signal, M* at the bottom is the weight average over the
// cell, (M1 + M2) / 2.  The profiles are written here from these formulas, not from the program.

#include "equilibrium/mstar_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "equilibrium/globals.h"
#include "fit/globals.h"
#include "numerics/globals.h"
#include "numerics/nrutil.h"
#include "platform/core/error_box.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scan_set.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"

namespace {

constexpr double kVbarRho = 0.73, kT = 293.15;
constexpr float kM = 6.9f, kB = 7.2f;

double BuoyantFactor(double rpm) {
  const double w = rpm * 2 * PI / 60;
  return (1 - kVbarRho) * w * w / (2 * RGAS * kT);
}

// Signal of a species of molar mass M (g/mol) with loading concentration c0 in the cell m..b.
double Species(double r, double M, double c0, double rpm) {
  const double a = M * BuoyantFactor(rpm), span = kB * kB - double(kM) * kM;
  return c0 * a * span * std::exp(a * (r * r - double(kM) * kM)) / std::expm1(a * span);
}

struct Profile {
  std::vector<double> masses;  // g/mol, equal loadings
  double c0 = 0.5;
  double rpm = 10000;
  float first = kM, last = kB, step = 0.001f;
  float baseline = 0;
};

TestScan MakeScan(const Profile& p, int index) {
  TestScan s;
  s.name = "eq" + std::to_string(index) + ".ra1";
  s.time = 1000.0 * index;
  const int n = static_cast<int>(std::lround((p.last - p.first) / p.step)) + 1;
  for (int k = 0; k < n; ++k) {
    const float r = p.first + p.step * static_cast<float>(k);
    double c = p.baseline;
    for (double M : p.masses) c += Species(r, M, p.c0, p.rpm);
    s.r.push_back(r);
    s.y.push_back(static_cast<float>(c));
  }
  return s;
}

class MStarTransform : public ::testing::Test {
 protected:
  void SetUp() override {
    keep.keep(VBARRHO, RT, Meniscus, Bottom, FitLeftLim, FitRightLim, xBaseline, blocalFitRINoise,
              bCMSmoothing, bMeniscusSignalFixed, nMeniscusExtrapOrder, nBottomExtrapOrder, nSGHalfWidth,
              nSGOrder, nMwappBoxHalfWidth, bMwappFromDcDr);
    previous_ =
        platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes.push_back(text); });
    VBARRHO = static_cast<float>(kVbarRho);
    RT = static_cast<float>(RGAS * kT);
    xBaseline = 0;
    blocalFitRINoise = 0;
    bCMSmoothing = 0;
    bMeniscusSignalFixed = 0;
  }
  void TearDown() override {
    FreeMStarSets();
    FreeScanSet();
    ResetScanDataGlobals();
    platform::SetErrorBoxHandler(previous_);
  }
  // Installs the profiles as scans (rotor speeds as given) and enters the transformation with the
  // cell m..b and the fit limits.
  void Enter(const std::vector<Profile>& profiles, float m = kM, float b = kB, float left = 6.91f,
             float right = 7.19f) {
    std::vector<TestScan> scans;
    for (std::size_t i = 0; i < profiles.size(); ++i) scans.push_back(MakeScan(profiles[i], int(i) + 1));
    InstallScanSet(scans);
    for (int i = 1; i <= nScans; ++i) pScanHeaders[i].fRpm = static_cast<float>(profiles[i - 1].rpm);
    Meniscus = m, Bottom = b, FitLeftLim = left, FitRightLim = right;
    ApplyLeftFitLimit();
    ApplyRightFitLimit();
    InitMStarSets();
  }
  void Recompute() {
    ASSERT_TRUE(PrepareMStarData());
    ClampMStarLimitsAndRanges();
    for (int i = 1; i <= MStar().nMSSets; ++i) RecomputeMStarSet(i);
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& b : boxes) n += b.find(text) != std::string::npos;
    return n;
  }
  testkit::GlobalsRestorer keep;
  std::vector<std::string> boxes;
  platform::ErrorBoxHandler previous_;
};

// Acceptance case: 50 kDa, vbar 0.73, rho 1, 10 000 rpm, 20 C, cell 6.9-7.2, fit 6.91-7.19.
TEST_F(MStarTransform, IdealSpeciesGivesItsMassInEveryForm) {
  Profile p;
  p.masses = {50000};
  Enter({p});
  Recompute();
  ASSERT_TRUE(boxes.empty()) << boxes.front();
  const int n = MStar().nMSPoints[1];
  const std::vector<float>& r = MStar().pMSRadius[1];
  // The profile spans c(b)/c(m) = e^{a (b^2 - m^2)} = 3.6 at these settings.
  EXPECT_NEAR(Species(kB, 50000, 0.5, 1e4) / Species(kM, 50000, 0.5, 1e4), 3.6, 0.05);
  // A0 is the meniscus signal: a quadratic over 20 % of the fit range, extrapolated 0.01 cm.
  EXPECT_NEAR(MStar().xMSMeniscusSignal[1] / Species(kM, 50000, 0.5, 1e4), 1.0, 1e-3);
  int inside = 0;
  for (int j = 1; j <= n; ++j) {
    if (r[j] < FitLeftLim || r[j] > FitRightLim) continue;
    ++inside;
    // Near the meniscus the straight line to the first point in the limits stands in for the
    // data; its error in the integral fades with r.
    EXPECT_NEAR(MStar().pMStar[1][j], 50.0, (r[j] >= 6.95f ? 0.005 : 0.015) * 50) << "r = " << r[j];
  }
  EXPECT_GT(inside, 270);
  EXPECT_NEAR(MStar().xMSMwavg[1], 50.0, 0.1);
  // Exact data on a line: only float rounding of r^2 and ln c remains.
  EXPECT_NEAR(MStar().xMSLinearFitM[1], 50.0, 50e-3);
  // Both point forms over the range the screen shows (the smoothing windows left out).
  const int N = nSGHalfWidth, K = nMwappBoxHalfWidth;
  for (bool dcdr : {true, false}) {
    bMwappFromDcDr = dcdr;
    Recompute();
    const std::vector<float>& shown = dcdr ? MStar().pMwappDcDr[1] : MStar().pMwappLnC[1];
    for (int j = MStar().nMSFirstFit[1] + N + K; j <= MStar().nMSLastFit[1] - N - K - 1; ++j)
      EXPECT_NEAR(shown[j], 50.0, 0.5) << (dcdr ? "dc/dr" : "dlnc/dr2") << " at r = " << r[j];
  }
}

// A fit range of 14 points, narrower than the smoothing windows (2 % of the sector for ln c, ten
// points each side for Mw,app): the ideal species still gives its mass at every slope between two
// points inside the limits, in both forms (the truth: M* = Mw,app = M for one ideal species; 1 %
// for the float rounding of ln c and r^2 over steps of 0.001 cm), and the slopes that reach past
// the limits are undefined (0), not the step from the zeros beyond them to the data.
TEST_F(MStarTransform, ANarrowFitRangeGivesTheMassFromItsOwnPoints) {
  Profile p;
  p.masses = {50000};
  for (bool dcdr : {true, false}) {
    SCOPED_TRACE(dcdr ? "dc/dr" : "dlnc/dr2");
    bMwappFromDcDr = dcdr;
    Enter({p}, kM, kB, 7.0f, 7.0135f);
    Recompute();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    const std::vector<float>& r = MStar().pMSRadius[1];
    const std::vector<float>& shown = dcdr ? MStar().pMwappDcDr[1] : MStar().pMwappLnC[1];
    int slopes = 0;
    for (int j = 1; j < MStar().nMSPoints[1]; ++j) {
      const bool inside = r[j] >= FitLeftLim && r[j + 1] <= FitRightLim;
      if (inside) {
        ++slopes;
        EXPECT_NEAR(shown[j], 50.0, 0.5) << "r = " << r[j];
      } else {
        EXPECT_EQ(shown[j], 0.0f) << "r = " << r[j];
      }
    }
    EXPECT_EQ(slopes, 13);
    FreeMStarSets();
    FreeScanSet();
  }
}

TEST_F(MStarTransform, TwoSpeciesGiveTheWeightAverageAndARisingMStar) {
  Profile p;
  p.masses = {25000, 100000};
  Enter({p});
  Recompute();
  EXPECT_NEAR(MStar().xMSMwavg[1], 62.5, 0.625);
  const std::vector<float>& ms = MStar().pMStar[1];
  for (int j = MStar().nMSFirstFit[1]; j < MStar().nMSLastFit[1] - 1; ++j)
    EXPECT_GE(ms[j + 1], ms[j] - 1e-4f * ms[j]) << "r = " << MStar().pMSRadius[1][j];
  EXPECT_GT(ms[MStar().nMSLastFit[1] - 1], ms[MStar().nMSFirstFit[1]] + 10);
}

// Points added where the data do not reach the meniscus or the bottom (0.001 cm apart).
TEST_F(MStarTransform, PointsAreAddedUpToTheMeniscusAndTheBottom) {
  struct Case {
    float m, b;
    int before, after;
  } cases[] = {
      {6.9f - 0.0005f, 7.2f, 1, 0},  // one point at r1 - 0.001
      {6.9f, 7.2f + 0.0025f, 0, 3},  // three points
      {6.9f, 7.2f, 0, 0},            // at the data: none
      {6.93f, 7.15f, 0, 0},          // inside: none
  };
  for (const Case& c : cases) {
    Profile p;
    p.masses = {50000};
    Enter({p}, c.m, c.b, 6.95f, 7.1f);
    ASSERT_TRUE(PrepareMStarData());
    SCOPED_TRACE(testing::Message() << "m " << c.m << " b " << c.b);
    EXPECT_EQ(MStar().nMSPrepended[1], c.before);
    EXPECT_EQ(MStar().nMSPoints[1], pnScanPoints[1] + c.before + c.after);
    if (c.before) {
      EXPECT_NEAR(MStar().pMSRadius[1][1], 6.899f, 1e-6f);
    }
    if (c.after) {
      EXPECT_NEAR(MStar().pMSRadius[1][MStar().nMSPoints[1]], 7.203f, 2e-6f);
    }
    EXPECT_EQ(MStar().pMSSignal[1][1 + c.before], pnScanPoints[1] ? ppScanSignal[1][1] : 0);
    EXPECT_EQ(MStar().nMSFirstFit[1], pnFitFirstPoint[1] + c.before);
  }
}

TEST_F(MStarTransform, TooFewPointsForTheOrderKeepTheMeniscusSignal) {
  Profile p;
  p.masses = {50000};
  Enter({p});
  Recompute();
  const float a0 = MStar().xMSMeniscusSignal[1];
  ASSERT_GT(a0, 0);
  // Two points in the range: an order-2 polynomial cannot be fitted.
  pMeniscusExtrapRange[0] = 6.9195f, pMeniscusExtrapRange[1] = 6.9215f;
  PrepareMStarData();
  RecomputeMStarSet(1);
  EXPECT_EQ(Count("Error: extrapolation order higher than number of data points"), 1);
  EXPECT_EQ(MStar().xMSMeniscusSignal[1], a0);
  // The same for the bottom: Mwavg stays.
  const float mw = MStar().xMSMwavg[1];
  pBottomExtrapRange[0] = 7.1495f, pBottomExtrapRange[1] = 7.1515f;
  RecomputeMStarSet(1);
  EXPECT_EQ(Count("Error: extrapolation order higher than number of data points"), 3);
  EXPECT_EQ(MStar().xMSMwavg[1], mw);
}

TEST_F(MStarTransform, PolyfitReproducesAPolynomialAndRefusesASingularSystem) {
  // y = 2 - 3 x + 0.5 x^2 through 6 points, evaluated elsewhere.
  std::vector<double> x = {0, 6.9, 6.95, 7.0, 7.05, 7.1, 7.15}, y(7);
  for (int k = 1; k <= 6; ++k) y[k] = 2 - 3 * x[k] + 0.5 * x[k] * x[k];
  std::vector<float> xo = {0, 6.8f, 7.0f, 7.3f}, yo(4, 0);
  ASSERT_EQ(polyfit(2, x.data(), y.data(), 6, xo.data(), yo.data(), 3), 0);
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(yo[j], 2 - 3 * xo[j] + 0.5 * xo[j] * xo[j], 2e-5) << xo[j];
  // Order 0 is the mean, a negative order zeros.
  ASSERT_EQ(polyfit(0, x.data(), y.data(), 6, xo.data(), yo.data(), 3), 0);
  double mean = 0;
  for (int k = 1; k <= 6; ++k) mean += y[k] / 6;
  EXPECT_NEAR(yo[2], mean, 1e-5);
  polyfit(-1, x.data(), y.data(), 6, xo.data(), yo.data(), 3);
  EXPECT_EQ(yo[1], 0);
  EXPECT_EQ(yo[3], 0);
  // All abscissae equal: the line's normal matrix is singular.
  std::vector<double> same = {0, 7, 7, 7};
  std::vector<float> untouched = {0, 42, 43, 44};
  EXPECT_EQ(polyfit(1, same.data(), y.data(), 3, xo.data(), untouched.data(), 3), 1);
  EXPECT_EQ(Count("error in polyfit"), 1);
  EXPECT_EQ(untouched, (std::vector<float>{0, 42, 43, 44}));
}

TEST_F(MStarTransform, EachSetTakesItsOwnBaseline) {
  Profile p, q;
  p.masses = q.masses = {50000};
  p.baseline = 0.05f, q.baseline = 0.12f;
  Enter({p, q});
  ASSERT_EQ(BuildCommonRadialGrid(), 0);
  pRINoise[1] = 0.05f, pRINoise[2] = 0.12f;
  blocalFitRINoise = 1;
  xBaseline = 0.3f;  // not used while RI noise is on
  Recompute();
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(MStarBaseline(i), pRINoise[i]);
    EXPECT_NEAR(MStar().xMSMwavg[i], 50.0, 0.1) << i;
    EXPECT_NEAR(MStar().xMSLinearFitM[i], 50.0, 0.05) << i;
  }
  // Without RI noise both use xBaseline; signal at or below it gives ln c = 0.
  blocalFitRINoise = 0;
  xBaseline = 0.4f;  // above the signal of the inner third of set 1
  Recompute();
  int zeros = 0;
  for (int j = MStar().nMSFirstFit[1]; j <= MStar().nMSLastFit[1]; ++j)
    if (MStar().pMSWork[1][j] <= 0.4f) {
      EXPECT_EQ(MStar().pMSLnC[1][j], 0.0f);
      ++zeros;
    }
  EXPECT_GT(zeros, 0);
}

// Sets the formulas cannot take are reported once and left at zero; the others are computed.
TEST_F(MStarTransform, ZeroSpeedAndRepeatedRadiiAreReportedAndSkipped) {
  Profile p;
  p.masses = {50000};
  Enter({p, p, p});
  pScanHeaders[2].fRpm = 0;
  ppScanRadius[3][100] = ppScanRadius[3][99];
  Recompute();
  Recompute();
  EXPECT_EQ(Count("data set 2 was recorded at rotor speed 0"), 1);
  EXPECT_EQ(Count("data set 3 has repeated radii"), 1);
  EXPECT_NEAR(MStar().xMSMwavg[1], 50.0, 0.1);
  for (int i : {2, 3}) {
    EXPECT_EQ(MStar().xMSMwavg[i], 0);
    EXPECT_EQ(MStar().xMSLinearFitM[i], 0);
    for (float v : MStar().pMStar[i]) EXPECT_EQ(v, 0);
  }
}

TEST_F(MStarTransform, ALineOfLnCNeedsTwoDistinctPoints) {
  Profile p;
  p.masses = {50000};
  Enter({p});
  ASSERT_TRUE(PrepareMStarData());
  for (int i = 1; i <= MStar().nMSSets; ++i) RecomputeMStarSet(i);
  MStar().nMSLastFit[1] = MStar().nMSFirstFit[1] + 1;  // one point
  FitLnCLine(1);
  EXPECT_EQ(Count("too few distinct points for the line of ln(c)"), 1);
  EXPECT_EQ(MStar().xMSLinearFitM[1], 0);
}

TEST_F(MStarTransform, SmoothingWindowsThatTheGridCannotCarryAreRefused) {
  struct Case {
    int halfWidth, order;
    bool fits;
  } cases[] = {{20, 1, true}, {0, 1, true},   {25, 2, true},   {1, 2, false},  {3, 4, false},
               {4, 4, true},  {-1, 1, false}, {10, -1, false}, {499, 2, true}, {500, 2, false}};
  for (const Case& c : cases)
    EXPECT_EQ(MStarSmoothingFits(c.halfWidth, c.order), c.fits) << c.halfWidth << " " << c.order;
}

}  // namespace
