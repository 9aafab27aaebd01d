// The two finite-element engines checked against the physics of sedimentation: conservation of
// mass, radial dilution of the plateau, the second-moment boundary position, the Faxen
// approximation of a sharp boundary, sedimentation equilibrium, and convergence with the grid.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

using lammtest::kPi;
using lammtest::Scans;

constexpr double kM = 6.0, kB = 7.2;

double Omega2(double rpm) {
  const double w = rpm * 2 * kPi / 60;
  return w * w;
}

// One species at constant speed (no ramp) on a fixed grid with the given engine.
int SolveOne(Scans& scans, double s, double D, bool movingHat, int grid, double c0 = 1.0,
             lammtest::Options o = lammtest::Options(), bool fixedGrid = true, CLammIdeal* out = nullptr) {
  if (fixedGrid) {
    const double stop = o.CLxStopThreshold;
    const bool ramp = o.CLbRampOmega;
    o = lammtest::FixedGrid(movingHat, grid);
    o.CLxStopThreshold = stop;
    o.CLbRampOmega = ramp;
  }
  CLammIdeal local;
  CLammIdeal& L = out ? *out : local;
  lammtest::Load(L, scans, s, D, kM, kB, c0, o);
  L.CLbTrackTotalAmount = 1;
  return L.Solve();
}

lammtest::Options ConstantSpeed() {
  lammtest::Options o;
  o.CLbRampOmega = false;
  return o;
}

// Second-moment boundary radius from a profile with a plateau at index p.
double SecondMomentRadius(const std::vector<float>& r, const std::vector<float>& c, int p) {
  double integral = 0;
  for (int i = 2; i <= p; ++i) integral += 0.5 * (c[i] * r[i] + c[i - 1] * r[i - 1]) * (r[i] - r[i - 1]);
  return std::sqrt(r[p] * r[p] - 2 * integral / c[p]);
}

int IndexOf(const Scans& scans, double r) {
  int best = 1;
  for (int i = 1; i <= scans.points; ++i)
    if (std::fabs(scans.radius[i] - r) < std::fabs(scans.radius[best] - r)) best = i;
  return best;
}

class EnginePhysics : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { bStopRequest = 0; }
  testkit::ScriptedDialogHost host;
};

// Static engine: the amount is a conserved quantity of the discrete Crank-Nicolson system, so it
// holds to round-off over a three-hour run.  Moving hat: the semi-discrete system conserves it,
// but the whole-period steps average the mass entries of the moving end elements, which costs
// O(dt^2) per step where the bottom pile-up grows; over the first hour that stays below 1e-4.
TEST_P(EnginePhysics, KeepsTheTotalAmount) {
  const bool movingHat = GetParam();
  Scans scans(
      movingHat ? std::vector<double>{1200, 2400, 3600} : std::vector<double>{1200, 3600, 7200, 10800}, 50000,
      0, 200, kM, kB);
  CLammIdeal L;
  ASSERT_EQ(SolveOne(scans, 4, 6e-7, movingHat, 1000, 1.0, ConstantSpeed(), true, &L), 0);
  const double initial = 1.2 * kPi / 90 * (kB * kB - kM * kM) / 2;
  EXPECT_GT(L.CLnSteps, 10);
  EXPECT_NEAR(L.CLxTotalAmount, initial, (movingHat ? 1e-4 : 1e-10) * initial);
}

// Steps of a tenth of a period keep the moving-hat amount a hundred times better over three hours.
TEST(Engines, MovingHatAmountConvergesWithTheStep) {
  bStopRequest = 0;
  Scans scans({3600, 7200, 10800}, 50000, 0, 200, kM, kB);
  CLammIdeal L;
  lammtest::Load(L, scans, 4, 6e-7, kM, kB, 1.0, [&] {
    lammtest::Options f = lammtest::FixedGrid(true, 1000);
    f.CLbRampOmega = false;
    f.CLxFixedDt = 0.1;
    return f;
  }());
  L.CLbTrackTotalAmount = 1;
  ASSERT_EQ(L.Solve(), 0);
  const double initial = 1.2 * kPi / 90 * (kB * kB - kM * kM) / 2;
  EXPECT_NEAR(L.CLxTotalAmount, initial, 1e-5 * initial);
}

TEST_P(EnginePhysics, PlateauIsRadiallyDiluted) {
  const bool movingHat = GetParam();
  const double s = 4, D = 6e-7, rpm = 50000;
  Scans scans({1000, 2000, 3000}, rpm, 0, 601, kM, kB);
  ASSERT_EQ(SolveOne(scans, s, D, movingHat, 1000, 1.0, ConstantSpeed()), 0);
  for (int j = 1; j <= scans.n; ++j) {
    const double F = Omega2(rpm) * s * 1e-13 * scans.headers[j].dTime;
    const double mid = 0.5 * (kM * std::exp(F) + kB);
    EXPECT_NEAR(scans.rows[j][IndexOf(scans, mid)], std::exp(-2 * F), 1e-3 * std::exp(-2 * F)) << j;
  }
}

TEST_P(EnginePhysics, RampedStartDilutesWithTheScanOmega2t) {
  const bool movingHat = GetParam();
  const double s = 4, D = 6e-7, rpm = 50000;
  Scans scans({1000, 2500}, rpm, 250, 601, kM, kB);  // 200 rpm/s
  lammtest::Options o;
  ASSERT_EQ(SolveOne(scans, s, D, movingHat, 1000, 1.0, o), 0);
  for (int j = 1; j <= scans.n; ++j) {
    const double F = scans.headers[j].dW2t * s * 1e-13;
    const double mid = 0.5 * (kM * std::exp(F) + kB);
    EXPECT_NEAR(scans.rows[j][IndexOf(scans, mid)], std::exp(-2 * F), 1e-3 * std::exp(-2 * F)) << j;
  }
}

TEST_P(EnginePhysics, SecondMomentBoundaryMovesWithSedimentation) {
  const bool movingHat = GetParam();
  const double s = 6, D = 6e-7, rpm = 50000;
  Scans scans({1500, 3000, 4500}, rpm, 0, 1201, kM, kB);
  ASSERT_EQ(SolveOne(scans, s, D, movingHat, 1000, 1.0, ConstantSpeed()), 0);
  for (int j = 1; j <= scans.n; ++j) {
    const double F = Omega2(rpm) * s * 1e-13 * scans.headers[j].dTime;
    const double rb = kM * std::exp(F);
    const int p = IndexOf(scans, 0.5 * (rb + kB));
    EXPECT_NEAR(SecondMomentRadius(scans.radius, scans.rows[j], p), rb, 1e-3) << j;
  }
}

TEST_P(EnginePhysics, SharpBoundaryFollowsTheFaxenApproximation) {
  const bool movingHat = GetParam();
  const double s = 20, D = 2e-7, rpm = 50000;
  Scans scans({300, 600, 900}, rpm, 0, 241, kM, kB);
  ASSERT_EQ(SolveOne(scans, s, D, movingHat, 1000, 1.0, ConstantSpeed()), 0);
  const double w2s = Omega2(rpm) * s * 1e-13;
  const double eps = 2 * D / (w2s * kM * kM);
  for (int j = 1; j <= scans.n; ++j) {
    const double tau = 2 * w2s * scans.headers[j].dTime;
    double worst = 0;
    for (int i = 1; i <= scans.points; ++i) {
      const double r = scans.radius[i];
      if (r > kB - 0.1) break;  // the pile-up at the bottom is not part of the approximation
      const double x = 2 * std::log(r / kM);
      const double faxen = 0.5 * std::exp(-tau) * std::erfc((tau - x) / (2 * std::sqrt(eps * tau)));
      worst = std::max(worst, std::fabs(scans.rows[j][i] - faxen));
    }
    EXPECT_LT(worst, 0.02) << "scan " << j;
  }
}

TEST_P(EnginePhysics, NoSedimentationKeepsAUniformProfile) {
  const bool movingHat = GetParam();
  // Without sedimentation the moving hat steps 0.1 s at a time: a short run.
  Scans scans({100, movingHat ? 1000.0 : 10000.0}, 50000, 0, 100, kM, kB);
  ASSERT_EQ(SolveOne(scans, 0, 6e-7, movingHat, 200, 0.8, ConstantSpeed()), 0);
  for (int j = 1; j <= scans.n; ++j)
    for (int i = 1; i <= scans.points; ++i) ASSERT_NEAR(scans.rows[j][i], 0.8f, 1e-6) << j << " " << i;
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EnginePhysics, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("MovingHat") : std::string("StaticGrid");
                         });

// Both engines solve the same equation: within 0.2 % of c0 where the profile is resolved, and
// within 1 % of the local value in the steep pile-up at the bottom, where a grid of 1000 points
// resolves the exponential only coarsely.
TEST(Engines, AgreeWithEachOther) {
  bStopRequest = 0;
  const double s = 4, D = 6e-7;
  Scans a({1200, 3600, 7200}, 50000, 0, 300, kM, kB), b({1200, 3600, 7200}, 50000, 0, 300, kM, kB);
  ASSERT_EQ(SolveOne(a, s, D, false, 1000, 1.0, ConstantSpeed()), 0);
  ASSERT_EQ(SolveOne(b, s, D, true, 1000, 1.0, ConstantSpeed()), 0);
  for (int j = 1; j <= a.n; ++j)
    for (int i = 1; i <= a.points; ++i) {
      if (a.radius[i] < kB - 0.05)
        EXPECT_NEAR(a.rows[j][i], b.rows[j][i], 2e-3) << j << " " << i;
      else
        EXPECT_NEAR(a.rows[j][i], b.rows[j][i], 0.01 * a.rows[j][i]) << j << " " << i;
    }
}

// The largest error against a solution on 4000 points falls at least as fast as first order when
// the grid doubles (it is governed by the steep pile-up at the bottom, where the engines are
// second order); away from the bottom the error is that of the time steps, below 1e-3.
TEST(Engines, ConvergeAsTheGridIsRefined) {
  bStopRequest = 0;
  const double s = 4, D = 6e-7;
  Scans reference({3600}, 50000, 0, 300, kM, kB);
  ASSERT_EQ(SolveOne(reference, s, D, false, 4000, 1.0, ConstantSpeed()), 0);
  double previous = 1e9;
  for (int grid : {250, 500, 1000}) {
    Scans scans({3600}, 50000, 0, 300, kM, kB);
    ASSERT_EQ(SolveOne(scans, s, D, false, grid, 1.0, ConstantSpeed()), 0);
    double err = 0, bulk = 0;
    for (int i = 1; i <= scans.points; ++i) {
      const double d = std::fabs(scans.rows[1][i] - reference.rows[1][i]);
      err = std::max(err, d);
      if (scans.radius[i] < kB - 0.1) bulk = std::max(bulk, d);
    }
    EXPECT_LT(err, 0.5 * previous) << grid;
    EXPECT_LT(bulk, 1e-3) << grid;
    previous = err;
  }
}

TEST(Engines, ReachSedimentationEquilibrium) {
  bStopRequest = 0;
  // A short column at moderate speed: sigma (b^2 - m^2) = 2.5, equilibrium within a day.
  const double m = 6.8, b = 7.2, s = 4, D = 2e-6, rpm = 20000;
  Scans scans({86400, 172800}, rpm, 0, 81, m, b);
  lammtest::Options o = lammtest::FixedGrid(false, 400);
  o.CLbRampOmega = false;
  o.CLxStopThreshold = 0;
  CLammIdeal L;
  lammtest::Load(L, scans, s, D, m, b, 1.0, o);
  ASSERT_EQ(L.Solve(), 0);
  const double sigma = Omega2(rpm) * s * 1e-13 / (2 * D);
  for (int i = 1; i <= scans.points; ++i) {
    const double r = scans.radius[i];
    const double eq = sigma * (b * b - m * m) * std::exp(sigma * r * r) /
                      (std::exp(sigma * b * b) - std::exp(sigma * m * m));
    EXPECT_NEAR(scans.rows[2][i], eq, 0.01 * eq) << r;
  }
}

// A stepped run: 30000 rpm reached at 300 rpm/s, then from 1500 s a ramp at 200 rpm/s to 50000
// rpm.  The plateau is diluted by exp(-2 s integral(omega^2 dt)), with omega^2 integrated over the
// linear ramps exactly.
TEST(Engines, FollowTheSpeedSchedule) {
  bStopRequest = 0;
  const double s = 4, D = 6e-7;
  const double c = kPi / 30;
  auto w2Integral = [&](double t) {
    const double v1 = 30000, a1 = 300, t1 = v1 / a1, start2 = 1500, v2 = 50000, a2 = 200;
    const double ramp2 = (v2 - v1) / a2;
    double sum = c * c * v1 * v1 * t1 / 3;  // first ramp from rest
    if (t <= start2) return sum + c * c * v1 * v1 * (t - t1);
    sum += c * c * v1 * v1 * (start2 - t1);
    if (t <= start2 + ramp2) {
      const double v = v1 + a2 * (t - start2);
      return sum + c * c * (v * v * v - v1 * v1 * v1) / (3 * a2);
    }
    sum += c * c * (v2 * v2 * v2 - v1 * v1 * v1) / (3 * a2);
    return sum + c * c * v2 * v2 * (t - start2 - ramp2);
  };
  Scans scans({1200, 1550, 3000}, 50000, 0, 601, kM, kB);
  scans.headers[1].fRpm = 30000;
  scans.headers[2].fRpm = 40000;
  CLammIdeal L;
  lammtest::Options o = lammtest::FixedGrid(false, 1000);
  lammtest::Load(L, scans, s, D, kM, kB, 1.0, o);
  const float start[] = {0, 0, 1500}, speed[] = {0, 30000, 50000}, accel[] = {0, 300, 200};
  L.LoadSpeedSchedule(2, start, speed, accel, 0);
  ASSERT_EQ(L.Solve(), 0);
  for (int j = 1; j <= scans.n; ++j) {
    const double F = s * 1e-13 * w2Integral(scans.headers[j].dRecordedTime);
    const double mid = 0.5 * (kM * std::exp(F) + kB);
    EXPECT_NEAR(scans.rows[j][IndexOf(scans, mid)], std::exp(-2 * F), 1e-3 * std::exp(-2 * F)) << j;
  }
}

TEST(Engines, DepletionStopLeavesLaterScansWithoutContribution) {
  bStopRequest = 0;
  Scans scans({600, 1200, 20000, 30000}, 50000, 0, 100, kM, kB);
  std::vector<float*> radii(scans.n + 1, scans.radius.data());
  std::vector<int> points(scans.n + 1, scans.points);
  CLammIdeal L;
  lammtest::Load(L, scans, 10, 6e-7, kM, kB, 1.0, lammtest::FixedGrid(false, 500));
  L.LoadSpeciesAndGeometry(10, 6e-7, kM, kB, 1.0, 6.0f, 6.5f);
  L.LoadOutput(lammtest::PerScanTargets(scans, radii, points));
  L.CLbRampOmega = false;
  ASSERT_EQ(L.Solve(), 0);
  EXPECT_TRUE(L.CLbStoppedEarly);
  EXPECT_GT(scans.rows[2][80], 0.5f);
  for (int j = 3; j <= 4; ++j)
    for (int i = 1; i <= scans.points; ++i) EXPECT_EQ(scans.rows[j][i], 0.0f);
}

TEST(Engines, KeyPressInterruptsAndSetsTheStopRequest) {
  bStopRequest = 0;
  platform::ClearPolledKeys();
  platform::NotePolledKey('A', 'a');
  Scans scans({600, 1200, 1800}, 50000, 0, 100, kM, kB);
  CLammIdeal L;
  lammtest::Load(L, scans, 4, 6e-7, kM, kB, 1.0, lammtest::FixedGrid(false, 300));
  L.CLbRampOmega = false;
  EXPECT_EQ(L.Solve(), 0);
  EXPECT_TRUE(L.CLbInterrupted);
  EXPECT_EQ(bStopRequest.load(), 1);
  // The first scan was written; the unreached ones copy it.
  for (int i = 1; i <= scans.points; ++i) {
    EXPECT_EQ(scans.rows[2][i], scans.rows[1][i]);
    EXPECT_EQ(scans.rows[3][i], scans.rows[1][i]);
  }
  EXPECT_GT(scans.rows[1][50], 0.9f);
  bStopRequest = 0;
}

}  // namespace
