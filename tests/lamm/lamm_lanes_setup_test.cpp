// The set-up of a species for a batch (lamm_lanes_setup.h) against the set-up a solution of the
// species alone makes (acceleration, engine, grid with its arrays): the same verdict on whether
// the batch may take the species, and where it does the same grid scales, bit for bit, the same
// shut-off of back-diffusion and so the very grid the species' own solution would solve on.  The
// cases span the species of a c(s) Run (0.5-15 S, compact particles), species so fast that they
// get the moving grid, grid limits that stretch the grid both ways, and options that keep a
// species out of the batch.
//
// Also the batch's bands: a row's sub-diagonal is the same wherever a window cuts the grid, so the
// end rows take the bits of the full grid's rows.

#include "lamm/lamm_lanes_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/radial_grids.h"
#include "lamm/sector_integrals.h"
#include "tests/lamm/lamm_fixture.h"
#include "tests/lamm/single_species.h"

namespace lanes_setup_test {

using lammtest::CompactParticleD;
using lammtest::Options;
using lammtest::Scans;

constexpr double kM = 6.0, kB = 7.2, kLeft = 6.05, kRight = 7.15;

Scans MakeScans(double ramp) {
  std::vector<double> t;
  for (int j = 0; j < 60; ++j) t.push_back(1200 + 300.0 * j);
  return Scans(t, 50000, ramp, 400, kLeft, kRight);
}

struct Case {
  const char* name;
  double s;           // S
  double ramp;        // s of acceleration recorded in the scans (0: none)
  bool taken;         // whether the batch may take the species at all
  int stretched = 0;  // 1: the limits widen every spacing, -1: they narrow them, 0: neither
  std::function<void(Options&)> options = [](Options&) {};
  std::function<void(CLammIdeal&)> after = [](CLammIdeal&) {};
};

void Load(CLammIdeal& L, Scans& scans, const Case& c) {
  Options o;
  c.options(o);
  lammtest::Load(L, scans, c.s, CompactParticleD(c.s), kM, kB, 1.0, o);
  L.LoadSpeciesAndGeometry(c.s, CompactParticleD(c.s), kM, kB, 1.0, static_cast<float>(kLeft),
                           static_cast<float>(kRight));
  L.CLbInWorkerThread = true;
  c.after(L);
}

// The set-up of a solution alone, up to its engine, and whether the batch could take the result.
bool FullSetup(CLammIdeal& L) {
  L.SetupAcceleration();
  L.ChooseEngine();
  L.LimitAccelStep();
  L.SetupGrid();
  return L.CLbArraysAllocated && L.CLbClaverie && !L.CLbMovingHat && L.CLbAdaptedGridWanted &&
         L.CLbAdaptedGridDone && !L.CLbNoMeniscusTruncation;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class LaneSetup : public ::testing::TestWithParam<Case> {};

TEST_P(LaneSetup, GivesTheScalesAndFlagsOfTheFullSetUp) {
  const Case& c = GetParam();
  Scans scansA = MakeScans(c.ramp), scansB = MakeScans(c.ramp);
  CLammIdeal full, light;
  Load(full, scansA, c);
  Load(light, scansB, c);
  const bool fullTakes = FullSetup(full);
  const bool lightTakes = PrepareLammLane(light);
  ASSERT_EQ(fullTakes, c.taken) << c.name;
  ASSERT_EQ(lightTakes, fullTakes) << c.name;
  if (!fullTakes) return;
  EXPECT_FALSE(light.CLbArraysAllocated) << c.name;  // nothing made that the batch drops
  EXPECT_EQ(light.CLbShutOffBackDiffusion, full.CLbShutOffBackDiffusion) << c.name;
  EXPECT_EQ(light.CLbClaverie, full.CLbClaverie) << c.name;
  EXPECT_EQ(light.CLbMovingHat, full.CLbMovingHat) << c.name;
  const ResolvedGridScales &a = full.CLxGridScales, &b = light.CLxGridScales;
  const double pairs[][2] = {{a.m, b.m},
                             {a.b, b.b},
                             {a.D, b.D},
                             {a.w2s, b.w2s},
                             {a.tShift, b.tShift},
                             {a.tFirst, b.tFirst},
                             {a.tLast, b.tLast},
                             {a.pointsPerWidth, b.pointsPerWidth},
                             {a.pileUpLength, b.pileUpLength},
                             {a.pileUpFineness, b.pileUpFineness},
                             {a.pileUpFineReach, b.pileUpFineReach},
                             {a.depletedLayer, b.depletedLayer},
                             {a.stretch, b.stretch},
                             {a.bandWidth, b.bandWidth},
                             {a.bandFrom, b.bandFrom},
                             {a.bandTo, b.bandTo}};
  for (const auto& p : pairs) EXPECT_TRUE(SameBits(p[0], p[1])) << c.name << " " << p[0] << " " << p[1];
  EXPECT_EQ(a.flotation, b.flotation);
  EXPECT_EQ(c.stretched, b.stretch > 1 ? 1 : b.stretch < 1 ? -1 : 0) << c.name << " " << b.stretch;
  // The grid of the light set-up's scales is the species' own grid, point for point.
  const int n = BuildResolvedGrid(b, nullptr);
  ASSERT_EQ(n, full.CLnGrid) << c.name;
  std::vector<double> r(static_cast<std::size_t>(n) + 2);
  BuildResolvedGrid(b, r.data());
  for (int i = 1; i <= n; ++i) ASSERT_TRUE(SameBits(r[i], full.CLpR[i])) << c.name << " point " << i;
}

const Case kCases[] = {
    {"slow_meniscus_never_clears", 0.5, 200, true},
    {"middle", 5, 200, true},
    {"fast_shut_off", 15, 200, true},
    {"no_ramp", 8, 0, true},
    {"no_shut_off_option", 15, 200, true, 0, [](Options& o) { o.CLbShutOffOption = false; }},
    {"grid_stretched_wider", 5, 200, true, 1, [](Options& o) { o.CLnMaxGrid = 60; }},
    {"grid_stretched_finer", 5, 200, true, -1, [](Options& o) { o.CLnMinGrid = 3000; }},
    {"moving_grid_for_the_fastest", 2000, 200, false},
    {"fixed_moving_grid", 5, 200, false, 0,
     [](Options& o) {
       o.CLbAutoAlgorithm = false;
       o.CLbMovingHat = true;
       o.CLbClaverie = false;
     }},
    {"no_resolved_grid", 5, 200, false, 0, [](Options& o) { o.CLbOptimizeGridSpacing = false; }},
    {"fixed_grid_size", 5, 200, false, 0, [](Options& o) { o.CLbAutoGridSize = false; }},
    {"elongated_keeps_the_meniscus", 5, 200, false, 0, [](Options&) {},
     [](CLammIdeal& L) { L.CLxFrictionalRatio = 0.4f; }},
};

INSTANTIATE_TEST_SUITE_P(Species, LaneSetup, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// A row's sub-diagonal lies on the one element below it: a window cut at the row gives the same
// bits as the whole grid, for every integral the batch takes.
TEST(LaneBands, TheSubDiagonalOfARowIsTheSameWhereverTheGridIsCut) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(1e-4, 2e-2);
  const int N = 300;
  std::vector<double> x(N + 2);
  x[1] = 5.9;
  for (int i = 2; i <= N + 1; ++i) x[i] = x[i - 1] + step(rng);
  for (int i = 2; i <= N; ++i) {
    ASSERT_TRUE(SameBits(SectorMass(x.data(), i, i, i - 1), SectorMass(x.data(), N, i, i - 1))) << i;
    ASSERT_TRUE(
        SameBits(SectorSedimentation(x.data(), i, i, i - 1), SectorSedimentation(x.data(), N, i, i - 1)))
        << i;
    ASSERT_TRUE(SameBits(SectorStiffness(x.data(), i, i, i - 1), SectorStiffness(x.data(), N, i, i - 1)))
        << i;
    if (i == N) continue;
    const SectorRowIntegrals row = SectorInteriorRow(x.data(), i);
    for (int q = 0; q < 3; ++q) {
      ASSERT_TRUE(SameBits(row.mass[q], SectorMass(x.data(), N, i, i - 1 + q))) << i << " " << q;
      ASSERT_TRUE(SameBits(row.sedimentation[q], SectorSedimentation(x.data(), N, i, i - 1 + q)))
          << i << " " << q;
      ASSERT_TRUE(SameBits(row.stiffness[q], SectorStiffness(x.data(), N, i, i - 1 + q))) << i << " " << q;
    }
  }
}

}  // namespace lanes_setup_test
