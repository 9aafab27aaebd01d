// The solver object: loaders and their checks, the refusals of Solve, the engine choice, the
// analytic solutions without diffusion, the signal corrections, the per-step output and the log.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "platform/core/interrupt.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace {

using lammtest::Scans;

// Solve can set the global bStopRequest, so it is cleared before and after each test; a leftover
// request would otherwise reach the next one. gtest builds a new fixture per test, so the box
// counts in host start fresh for each test but add up over the blocks inside one.
class SolverObject : public ::testing::Test {
 protected:
  void SetUp() override { bStopRequest = 0; }
  void TearDown() override { bStopRequest = 0; }
  testkit::ScriptedDialogHost host;
};

TEST_F(SolverObject, LoadersRecordTheirChecks) {
  CLammIdeal L;
  // The limits go in as 7.1, 6.1 and come back as right 7.1, left 6.1: the loader sorts them.
  L.LoadSpeciesAndGeometry(4, 6e-7, 6.0, 7.2, 1.0, 7.1f, 6.1f);  // limits in either order
  EXPECT_TRUE(L.CLbGeometryValid);
  EXPECT_FLOAT_EQ(L.CLxRightFitLimit, 7.1f);
  EXPECT_FLOAT_EQ(L.CLxLeftFitLimit, 6.1f);
  // Only one error code is kept. Both the concentration and D are negative here, and the 3 that
  // remains belongs to the D check.
  L.LoadSpeciesAndGeometry(4, -1, 6.0, 7.2, -1, 6.1f, 7.1f);  // c0 < 0 and D < 0: the last check wins
  EXPECT_FALSE(L.CLbGeometryValid);
  EXPECT_EQ(L.CLnGeometryError, 3);
  // 7.3 lies beyond the bottom at 7.2, which is recorded in a flag of its own.
  L.LoadSpeciesAndGeometry(4, 6e-7, 6.0, 7.2, 1.0, 6.1f, 7.3f);
  EXPECT_FALSE(L.CLbRightLimitInCell);

  // Asking for the convolution is not enough: a width of 0.001 still leaves it off, while 0.0011
  // turns it on.
  L.LoadRadialResolution(true, 0.001f, 2);
  EXPECT_FALSE(L.CLbRadialConvolution);
  L.LoadRadialResolution(true, 0.0011f, 2);
  EXPECT_TRUE(L.CLbRadialConvolution);

  // With D = 0 there is no frictional ratio to derive, and the field must read exactly 0 rather
  // than the result of a division by zero.
  CLammIdeal D0;
  D0.LoadSpeciesAndGeometry(4, 0, 6.0, 7.2, 1.0, 6.0f, 7.2f);
  D0.LoadSolvent(20, 0.73, 1.0, 1.0);
  EXPECT_EQ(D0.CLxFrictionalRatio, 0.0f);
  // A 4 S, 6e-7 cm^2/s species of 60 kDa is a little more extended than a sphere.
  CLammIdeal P;
  P.LoadSpeciesAndGeometry(4, 6e-7, 6.0, 7.2, 1.0, 6.0f, 7.2f);
  P.LoadSolvent(20, 0.73, 1.0, 1.0);
  EXPECT_GT(P.CLxFrictionalRatio, 1.0f);
  EXPECT_LT(P.CLxFrictionalRatio, 2.0f);

  // Element 0 is a filler, as the arrays count from 1. The first real radius, 6.05, is right of
  // the meniscus at 6.0, so part of the cell would have no starting value; 5.9 below covers it.
  const float radii[] = {0, 6.05f, 6.5f, 7.25f}, values[] = {0, 1, 1, 1};
  EXPECT_FALSE(P.LoadInitialProfile(3, radii, values));  // starts inside the cell
  const float wide[] = {0, 5.9f, 6.5f, 7.25f};
  EXPECT_TRUE(P.LoadInitialProfile(3, wide, values));
}

// Ownership of the scan order: the object that built the array holds the flag, and a copy shares
// the pointer without it. If both claimed it, the array would have two owners. The copy may use
// the order only as long as L lives; here it is declared later and so destroyed first.
TEST_F(SolverObject, ScanOrderMadeByTheObjectIsItsOwn) {
  Scans scans({100, 200, 300, 400, 500}, 50000, 0, 20, 6.0, 7.2);
  CLammIdeal L;
  lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0);
  ASSERT_TRUE(L.CLbOwnScanOrder);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(L.CLpScanOrder[j], j);
  CLammIdeal copy;
  copy.CopySettings(L);
  EXPECT_FALSE(copy.CLbOwnScanOrder);
  EXPECT_EQ(copy.CLpScanOrder, L.CLpScanOrder);
}

TEST_F(SolverObject, BothEnginesSelectedMeansStaticGrid) {
  Scans scans({100}, 50000, 0, 20, 6.0, 7.2);
  CLammIdeal L;
  lammtest::Options o;
  o.CLbMovingHat = o.CLbClaverie = true;
  lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0, o);
  EXPECT_TRUE(L.CLbClaverie);
  EXPECT_FALSE(L.CLbMovingHat);
}

TEST_F(SolverObject, SolveRefusesWhatItCannotDo) {
  Scans scans({1000, 2000}, 50000, 0, 20, 6.0, 7.2);
  {
    // A global, so it has to go back to 0 before the next block, where Solve would otherwise meet
    // it again. The checks are EXPECT, not ASSERT, so a failure still reaches the reset.
    bSpecialGeometry282 = 1;
    CLammIdeal L;
    lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0);
    EXPECT_EQ(L.Solve(), 4);
    EXPECT_EQ(host.countContaining("can't do special geometries in CLammIdeal"), 1);
    bSpecialGeometry282 = 0;
  }
  {
    CLammIdeal L;
    lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0);
    // LoadOutput takes the targets without rows; the refusal comes only when Solve runs.
    LammOutputTargets noRows = lammtest::Targets(scans);
    noRows.CLppOutput = nullptr;
    L.LoadOutput(noRows);
    EXPECT_EQ(L.Solve(), 4);
    EXPECT_EQ(host.countContaining("invalid output parameters loaded in CLammIdeal"), 1);
  }
  {
    CLammIdeal L;
    lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0);
    // Only the geometry is loaded again; solvent, scans and output stay as Load left them, so the
    // refusal can only come from the new limits.
    L.LoadSpeciesAndGeometry(4, 6e-7, 6.0, 7.2, 1.0, 6.0f, 7.5f);
    EXPECT_EQ(L.Solve(), 4);
    EXPECT_EQ(
        host.countContaining("meniscus or bottom parameters in conflict with fitting limits in CLammIdeal"),
        1);
    // One box, naming what is wrong: the right limit beyond the bottom above, c0 here, the left
    // limit left of the meniscus below; never the generic "s, D" text for any of them.
    EXPECT_EQ(host.countContaining("right fitting limit (7.5000 cm) lies right of the bottom (7.2000 cm)"),
              1);
    L.LoadSpeciesAndGeometry(4, 6e-7, 6.0, 7.2, -2, 6.0f, 7.2f);
    EXPECT_EQ(L.Solve(), 4);
    EXPECT_EQ(host.countContaining("c0 < 0 loaded in CLammIdeal"), 1);
    L.LoadSpeciesAndGeometry(4, 6e-7, 6.0, 7.2, 1.0, 5.96f, 7.1f);
    EXPECT_EQ(L.Solve(), 4);
    EXPECT_EQ(host.countContaining("left fitting limit (5.9600 cm) lies left of the meniscus (6.0000 cm)"),
              1);
    // Counts over the three refusals of this block: the two wrong limits each gave a conflict box,
    // the negative c0 gave its own text, and the generic text never appeared.
    EXPECT_EQ(host.countContaining("invalid geometry or s, D parameters loaded in CLammIdeal"), 0);
    EXPECT_EQ(host.countContaining("conflict with fitting limits in CLammIdeal"), 2);
  }
  {
    CLammIdeal L;
    lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0);
    // Cleared by hand after a complete Load, so the missing model is the only thing left to
    // refuse.
    L.CLbModelSet = false;
    EXPECT_EQ(L.Solve(), 4);
    EXPECT_EQ(host.countContaining("model not set properly in CLammIdeal"), 1);
  }
  {
    CLammIdeal L;
    lammtest::Load(L, scans, 4, 6e-7, 6.0, 7.2, 1.0);
    // Code 6 keeps this refusal apart from the 4 of the blocks above.
    L.LoadNonIdeality({.nonIdealModel = true,
                       .concDepEngine = true,
                       .log10Ks = -8,
                       .log10Kd = -8,
                       .ksNegative = true,
                       .kdNegative = true,
                       .scale = 3.3,
                       .sModel = 4,
                       .dModel = 0,
                       .c0Model = 1});  // D = 0 is no valid non-ideal model
    EXPECT_EQ(L.Solve(), 6);
    EXPECT_EQ(host.countContaining("non-ideality parameters not loaded properly in CLammIdeal"), 1);
  }
}

TEST_F(SolverObject, TooSlowRotorAccelerationStopsTheRun) {
  struct Case {
    double rate;
    int code;
  };
  // A rate of 100 is refused and 200 passes. A rate of 0 passes too, so it does not count as slow.
  for (Case c : {Case{100, 5}, Case{0, 0}, Case{200, 0}}) {
    Scans scans({1000}, 30000, 0, 20, 6.0, 7.2);
    scans.headers[1].dAccelRate = c.rate;
    CLammIdeal L;
    lammtest::Load(L, scans, 4, 0, 6.0, 7.2, 1.0);  // D = 0: no engine needed to pass the check
    // The case with rate 100 leaves the stop request set; without this reset the following cases
    // would see it and fail the comparison below.
    bStopRequest = 0;
    EXPECT_EQ(L.Solve(), c.code) << c.rate;
    EXPECT_EQ(bStopRequest.load() != 0, c.code == 5) << c.rate;
  }
  // One box for three runs: the two accepted rates must stay silent.
  EXPECT_EQ(host.countContaining("too slow rotor acceleration"), 1);
}

TEST_F(SolverObject, EngineChoiceFollowsTheNormalizedThreshold) {
  // The comparison is on |s| * (rpm/30000)^2. At 60000 rpm the factor is 4, so 1.3 S counts as 5.2
  // and 1.2 S as 4.8 against 5. At 50000 rpm it is 2.78, so 21.7 S gives 60.3 and 21.5 S gives
  // 59.7 against 60. Exactly 5 S takes the moving hat, so the limit itself belongs to that side,
  // and -5 S shows that the sign does not matter.
  struct Case {
    double s, rpm;
    bool optimize;
    bool movingHat;
  };
  // Optimisation off: threshold 5 S at 30000 rpm, 1.25 S at 60000 rpm.  With the defaults the
  // threshold is 60 S / (rpm/30000)^2.
  for (Case c : {Case{5, 30000, false, true}, Case{4, 30000, false, false}, Case{1.3, 60000, false, true},
                 Case{1.2, 60000, false, false}, Case{21.7, 50000, true, true},
                 Case{21.5, 50000, true, false}, Case{-5, 30000, false, true}}) {
    Scans scans({1000}, c.rpm, 0, 20, 6.0, 7.2);
    CLammIdeal L;
    lammtest::Options o;
    o.CLbOptimizeGridSpacing = c.optimize;
    lammtest::Load(L, scans, c.s, 6e-7, 6.0, 7.2, 1.0, o);
    // Called directly, without Solve, so the choice is tested without computing a solution.
    L.ChooseEngine();
    EXPECT_EQ(L.CLbMovingHat, c.movingHat) << c.s << " S at " << c.rpm;
    EXPECT_EQ(L.CLbClaverie, !c.movingHat) << c.s << " S at " << c.rpm;
  }
  // A speed schedule always takes the static grid.
  Scans scans({1000}, 50000, 0, 20, 6.0, 7.2);
  CLammIdeal L;
  // 50 S at 50000 rpm counts as about 139, far above the threshold of 60, so without the schedule
  // this species would get the moving hat.
  lammtest::Load(L, scans, 50, 6e-7, 6.0, 7.2, 1.0);
  const float start[] = {0, 0}, speed[] = {0, 50000}, accel[] = {0, 300};
  L.LoadSpeedSchedule(1, start, speed, accel, 0);
  L.ChooseEngine();
  EXPECT_TRUE(L.CLbClaverie);
}

// ---- analytic solutions without diffusion -----------------------------------------------------

TEST_F(SolverObject, NoDiffusionSedimentationIsAStepBoundary) {
  // Without diffusion the boundary moves as rb = m * exp(F) with F = w^2 * s * t, and the plateau
  // thins as c0 * exp(-2F). For the scan at 1000 s, F is about 0.011, which puts the boundary at
  // 6.066 cm and the plateau at 1.467; at 6000 s they are 6.408 cm and 1.315.
  const double m = 6.0, b = 7.2, rpm = 50000, s = 4;
  Scans scans({1000, 3000, 6000}, rpm, 0, 200, m, b);
  CLammIdeal L;
  lammtest::Options o;
  // F below is computed from the scan time at full speed, so the solver must not account for the
  // rotor's acceleration.
  o.CLbRampOmega = false;
  lammtest::Load(L, scans, s, 0, m, b, 1.5, o);
  ASSERT_EQ(L.Solve(), 0);
  const double w = rpm * 2 * lammtest::kPi / 60;
  for (int j = 1; j <= scans.n; ++j) {
    const double F = w * w * s * 1e-13 * scans.headers[j].dTime;
    const double rb = m * std::exp(F);
    const float plateau = static_cast<float>(1.5 * std::exp(-2 * F));
    int below = 0, above = 0;
    for (int i = 1; i <= scans.points; ++i) {
      // Points within 1e-6 cm of the boundary are skipped, as rounding alone decides on which side
      // they fall.
      if (scans.radius[i] < rb - 1e-6) {
        EXPECT_EQ(scans.rows[j][i], 0.0f);
        ++below;
      } else if (scans.radius[i] > rb + 1e-6) {
        EXPECT_FLOAT_EQ(scans.rows[j][i], plateau);
        ++above;
      }
    }
    // Without these counts, a boundary outside the radii would leave one branch untested and the
    // test would still pass.
    EXPECT_GT(below, 0);
    EXPECT_GT(above, 0);
  }
}

TEST_F(SolverObject, NoDiffusionFlotationMirrorsFromTheBottom) {
  // Negative s makes F about -0.0164: the boundary starts at the bottom and moves inward to about
  // 7.082 cm. The plateau rises to about 1.033, since material moving toward the axis is
  // concentrated.
  const double m = 6.0, b = 7.2, rpm = 50000, s = -3;
  Scans scans({2000}, rpm, 0, 200, m, b);
  CLammIdeal L;
  lammtest::Options o;
  o.CLbRampOmega = false;
  lammtest::Load(L, scans, s, 0, m, b, 1.0, o);
  ASSERT_EQ(L.Solve(), 0);
  const double w = rpm * 2 * lammtest::kPi / 60;
  const double F = w * w * s * 1e-13 * 2000;
  const double rb = b * std::exp(F);
  for (int i = 1; i <= scans.points; ++i) {
    if (scans.radius[i] > rb + 1e-6) {
      EXPECT_EQ(scans.rows[1][i], 0.0f);
    }
    if (scans.radius[i] < rb - 1e-6) {
      EXPECT_FLOAT_EQ(scans.rows[1][i], static_cast<float>(std::exp(-2 * F)));
    }
  }
}

TEST_F(SolverObject, NoDiffusionWithRampUsesTheScanOmega2t) {
  const double m = 6.0, b = 7.2, rpm = 50000, s = 4;
  Scans scans({1500}, rpm, 250, 200, m, b);
  CLammIdeal L;
  // No options are passed, so CLbRampOmega keeps its default, and F is taken from the dW2t in the
  // scan header instead of w^2 times the scan time.
  lammtest::Load(L, scans, s, 0, m, b, 1.0);
  ASSERT_EQ(L.Solve(), 0);
  const double F = scans.headers[1].dW2t * s * 1e-13;
  for (int i = 1; i <= scans.points; ++i)
    if (scans.radius[i] > m * std::exp(F) + 1e-4) {
      EXPECT_NEAR(scans.rows[1][i], std::exp(-2 * F), 1e-6);
    }
}

TEST_F(SolverObject, NoSedimentationNoDiffusionCopiesTheInitialProfile) {
  const double m = 6.0, b = 7.2;
  Scans scans({1000, 5000}, 50000, 0, 100, m, b);
  CLammIdeal L;
  lammtest::Load(L, scans, 0, 0, m, b, 0.7);
  ASSERT_EQ(L.Solve(), 0);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= scans.points; ++i) ASSERT_FLOAT_EQ(scans.rows[j][i], 0.7f);

  // A linear initial profile is reproduced at every scan.
  scans.Clear();
  CLammIdeal P;
  lammtest::Load(P, scans, 0, 0, m, b, 1.0);
  std::vector<float> r(51), v(51);
  for (int i = 1; i <= 50; ++i) {
    // Runs from 5.9 to 7.3 cm, past both cell ends, as LoadInitialProfile refuses a profile that
    // starts inside the cell. The values 2r - 10 go from 2 at the meniscus to 4.4 at the bottom.
    r[i] = static_cast<float>(5.9 + 1.4 * (i - 1) / 49);
    v[i] = 2 * r[i] - 10;
  }
  ASSERT_TRUE(P.LoadInitialProfile(50, r.data(), v.data()));
  ASSERT_EQ(P.Solve(), 0);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= scans.points; ++i) EXPECT_NEAR(scans.rows[j][i], 2 * scans.radius[i] - 10, 1e-5);
}

TEST_F(SolverObject, PerScanModeAddsSpeciesAndLeavesConcDepUntouched) {
  const double m = 6.0, b = 7.2;
  Scans scans({1000, 2000}, 50000, 0, 60, m, b);
  // One entry per scan plus the unused element 0; all scans point to the same radii here.
  std::vector<float*> radii(scans.n + 1, scans.radius.data());
  std::vector<int> points(scans.n + 1, scans.points);
  // Each pass is a separate solver writing to the same rows. In this mode Solve adds to what is
  // there, so 0.25 + 0.5 must give 0.75.
  for (double c0 : {0.25, 0.5}) {
    CLammIdeal L;
    lammtest::Load(L, scans, 0, 0, m, b, c0);
    L.LoadOutput(lammtest::PerScanTargets(scans, radii, points));
    ASSERT_TRUE(L.CLbPerScanRadii);
    ASSERT_EQ(L.Solve(), 0);
  }
  for (int i = 1; i <= scans.points; ++i) EXPECT_FLOAT_EQ(scans.rows[2][i], 0.75f);

  CLammIdeal C;
  lammtest::Load(C, scans, 4, 0, m, b, 1.0);
  C.CLbConcDepModel = true;
  // Solve returns 0 although it computes nothing, so callers learn of it only from the box. The
  // rows keep the 0.75 of the species before.
  EXPECT_EQ(C.Solve(), 0);
  EXPECT_EQ(host.countContaining("D = 0 or s = 0 models are not implemented yet for concentration dependent"),
            1);
  for (int i = 1; i <= scans.points; ++i) EXPECT_FLOAT_EQ(scans.rows[2][i], 0.75f);
}

// ---- signal corrections -----------------------------------------------------------------------

TEST_F(SolverObject, LinearDriftDoublesAScanAtOneThousandSeconds) {
  Scans scans({1000}, 50000, 0, 50, 6.0, 7.2);
  CLammIdeal L;
  lammtest::Load(L, scans, 0, 0, 6.0, 7.2, 1.0);
  // The rate is per hour: 3.6 / 3600 * 1000 s = 1, so the factor on the signal is 1 + 1 = 2.
  L.LoadSignalDrift(true, true, 3.6f, false, 0, 0);
  ASSERT_EQ(L.Solve(), 0);
  for (int i = 1; i <= scans.points; ++i) EXPECT_NEAR(scans.rows[1][i], 2.0f, 1e-5);
}

TEST_F(SolverObject, ExponentialDecayHalvesItsDistanceToThePlateau) {
  CLammIdeal L;
  L.LoadSignalDrift(true, false, 0, true, 0.36f, 0.5f);  // 1e-4 per second
  const float r[] = {0, 6.0f, 6.1f};
  // The factor is plateau + (1 - plateau) * exp(-kt). After one half-life, about 6931 s, that is
  // 0.5 + 0.5 * 0.5 = 0.75.
  ASSERT_TRUE(L.ScanSignalFactor(std::log(2.0) / 1e-4, 2, r, 50000, 4));
  EXPECT_NEAR(L.CLpSignalFactor[1], 0.75, 1e-6);
  // A plateau below 0 is reached only down to 0.
  L.LoadSignalDrift(true, false, 0, true, 0.36f, -1.0f);
  // After 1e6 s the exponential has died out and the formula alone would give -1; the factor is
  // held at 0 so a signal cannot turn negative.
  ASSERT_TRUE(L.ScanSignalFactor(1e6, 2, r, 50000, 4));
  EXPECT_EQ(L.CLpSignalFactor[1], 0.0);
  // No points means no factors, reported as false.
  EXPECT_FALSE(L.ScanSignalFactor(1, 0, r, 50000, 4));
}

TEST_F(SolverObject, ExcitationShadowAtTheBottom) {
  CLammIdeal L;
  const float R = 0.05f, bottom = 7.2f;
  // With d = bottom - radius, the four points sit at d = -R, 0, R and 2R. The row is changed in
  // place, and from d = R inward the full signal remains.
  const float radii[] = {0, bottom + R, bottom, bottom - R, bottom - 2 * R};
  float row[] = {0, 1, 1, 1, 1};
  L.ApplyExcitationShadow(row, radii, 4, bottom, R);
  EXPECT_NEAR(row[1], 0.0f, 1e-6);  // d = -R
  EXPECT_NEAR(row[2], 0.5f, 1e-6);  // d = 0
  EXPECT_NEAR(row[3], 1.0f, 1e-6);  // d = R
  EXPECT_EQ(row[4], 1.0f);          // beyond the beam
}

TEST_F(SolverObject, ConvolutionKeepsAConstantRowExceptNearTheCellEnds) {
  Scans scans({1000}, 50000, 0, 241, 6.0, 7.2);  // spacing 0.005 cm
  CLammIdeal L;
  lammtest::Load(L, scans, 0, 0, 6.0, 7.2, 1.0);
  L.LoadRadialResolution(true, 0.02f, 2);
  // The loader recognized the even spacing, which selects the precomputed kernel. This needs the
  // scans loaded first.
  ASSERT_EQ(L.CLnConvolutionGrid, 1);
  std::vector<float> row(scans.points + 1, 1.0f);
  L.ConvolveScanRow(row.data(), scans.radius.data(), scans.points, 0.02f, 2, 6.0f, 7.2f);
  // Point 120 lies near the middle of the cell, where the whole kernel fits and the weights add up
  // to 1. At both ends about half the kernel reaches outside the cell and contributes nothing,
  // hence the drop below 0.75.
  EXPECT_NEAR(row[120], 1.0f, 1e-6);
  EXPECT_LT(row[241], 0.75f);
  EXPECT_LT(row[1], 0.75f);
  // The general form on the same radii gives the same blur.
  std::vector<float> general(scans.points + 1, 1.0f);
  // Forces the general form on radii that would qualify for the kernel, so that both can be
  // compared. At the edge they agree only within 0.02.
  L.CLnConvolutionGrid = 2;
  L.ConvolveScanRow(general.data(), scans.radius.data(), scans.points, 0.02f, 2, 6.0f, 7.2f);
  EXPECT_NEAR(general[120], 1.0f, 1e-6);
  EXPECT_NEAR(general[241], row[241], 0.02);
}

// A range past the widths where the Gaussian's weight vanishes changes no value, in either form;
// widths and ranges far beyond the cell (a typing slip, a value from a damaged file) end in a
// bounded kernel and a finite, blurred row instead of loops without end.
TEST_F(SolverObject, ConvolutionOfAnyWidthAndRangeEnds) {
  Scans scans({1000}, 50000, 0, 241, 6.0, 7.2);  // spacing 0.005 cm
  std::vector<float> step(scans.points + 1);
  for (int i = 1; i <= scans.points; ++i) step[i] = scans.radius[i] < 6.6f ? 0.2f : 1.0f;
  for (int grid : {1, 2}) {
    SCOPED_TRACE(grid == 1 ? "kernel on the even grid" : "general form");
    CLammIdeal L;
    lammtest::Load(L, scans, 0, 0, 6.0, 7.2, 1.0);
    auto convolved = [&](float width, float range) {
      L.LoadRadialResolution(true, width, range);
      // Must follow LoadRadialResolution, which makes its own choice of form. Only the kernel form
      // needs its weights prepared again.
      L.CLnConvolutionGrid = grid;
      if (grid == 1) L.PrepareConvolutionKernel();
      EXPECT_LE(L.CLnConvolutionKernel, 4 * scans.points + 17);
      // ConvolveScanRow overwrites its row, so every call starts from a fresh copy of the step.
      std::vector<float> row = step;
      L.ConvolveScanRow(row.data(), scans.radius.data(), scans.points, width, range, 6.0f, 7.2f);
      return row;
    };
    // At 30 and 40 widths the added weights are zero in floating point, so the rows must match bit
    // for bit. The comparison skips the unused element 0.
    const std::vector<float> wide = convolved(0.02f, 30), far = convolved(0.02f, 40);
    EXPECT_EQ(std::memcmp(wide.data() + 1, far.data() + 1, scans.points * sizeof(float)), 0);
    // The opposite check: a range of 2 widths cuts off weight that matters, which shows that the
    // range is really used.
    EXPECT_NE(std::memcmp(convolved(0.02f, 2).data() + 1, wide.data() + 1, scans.points * sizeof(float)), 0);
    const float inf = std::numeric_limits<float>::infinity();
    for (auto [width, range] : {std::pair{1e30f, 3.0f}, {0.02f, 1e30f}, {inf, 2.0f}, {0.02f, inf}, {5.0f, 3.0f}}) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", range " << range);
      const std::vector<float> row = convolved(width, range);
      for (int i = 1; i <= scans.points; ++i) {
        ASSERT_TRUE(std::isfinite(row[i])) << "point " << i;
        // The step lies between 0.2 and 1, and weights that are not negative and add up to at most
        // 1 cannot push a value above 1 or below 0.
        ASSERT_GE(row[i], 0.0f);
        ASSERT_LE(row[i], 1.0f);
      }
    }
  }
}

// ---- per-step output and logs -----------------------------------------------------------------

TEST_F(SolverObject, TimeResolvedScanTakesOneOutputPerSubInterval) {
  const double m = 6.0, b = 7.2, tScan = 1000;
  Scans scans({tScan}, 50000, 0, 200, m, b);
  CLammIdeal L;
  lammtest::Load(L, scans, 4, 6e-7, m, b, 1.0, lammtest::FixedGrid(false, 300));
  LammOutputTargets targets = lammtest::Targets(scans);
  targets.CLbSimTimeResolution = true;
  L.LoadOutput(targets);
  ASSERT_TRUE(L.CLbSimTimeResolution);
  L.CLbRampOmega = false;
  ASSERT_TRUE(L.SetGridSize(300));
  L.CLnNextOutput = 1;
  // The test plays the engine's part: it sets the state that a run would have on reaching the scan
  // and then calls the output step itself.
  L.CLxNextOutputTime = L.CLxNextCheckTime = tScan;
  L.CLbRunning = L.CLbOutputDue = true;
  int outputs = 0;
  // The limit of 1000 ends the loop if the output never moves on to the next scan.
  while (L.CLnNextOutput == 1 && outputs < 1000) {
    L.CLxT = L.CLxNextCheckTime;
    // A flat profile equal to the current time makes each output value tell when its point was
    // taken.
    for (int i = 1; i <= L.CLnGrid; ++i) L.CLpC[i] = L.CLxT;  // the profile records its time
    L.CLEachIterationOutput(1);
    ++outputs;
  }
  EXPECT_EQ(outputs, 100);
  EXPECT_FALSE(L.CLbRunning);
  // The scanner needs 1.2 / 0.0405 = 29.6 s for the cell, so the 100 outputs are about 0.3 s
  // apart. The first point must show 1000 s and the last about 1029.6 s.
  const double duration = (b - m) / (2.43 / 60);
  EXPECT_NEAR(scans.rows[1][1], tScan, 1e-3);
  EXPECT_NEAR(scans.rows[1][scans.points], tScan + duration, 1e-3);
  // Points in between come from the solution as the scanner passed them.
  EXPECT_NEAR(scans.rows[1][100], tScan + duration * (scans.radius[100] - m) / (b - m), duration / 50);
}

TEST_F(SolverObject, DebugLogBeginsWithTheSession) {
  testkit::TempFolder folder(true);
  std::filesystem::create_directories(folder.path() / "temp");
  CLammIdeal L;
  // Set directly, without a loader, because the log's header prints them; D appears in units of
  // 1e-7, so 6e-7 reads 6.000.
  L.CLxS = 4;
  L.CLxD = 6e-7;
  L.DebugLog("\nfirst entry");
  L.DebugLog("\nsecond entry");
  const std::string text = testkit::ReadFile(folder.file("temp/debug_t0.txt"));
  EXPECT_EQ(text.rfind("starting new debugging session for Lamm equation s = 4.0000 S, D = 6.000 F", 0), 0u);
  // Both entries follow each other directly, so the header is written only before the first one.
  EXPECT_NE(text.find("\nfirst entry\nsecond entry"), std::string::npos);
}

}  // namespace
