// The species behind each grid point: s, D and M by the relation of the model, at the temperature
// of the scan stored last, and what the relation writes back into the grid.

#include "distrib/kernel_relation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "distrib/conti_grid.h"
#include "distrib/globals.h"
#include "numerics/globals.h"
#include "numerics/hydrodynamics.h"
#include "numerics/physics.h"
#include "platform/core/program_paths.h"
#include "scandata/globals.h"
#include "tests/distrib/distrib_fixture.h"

namespace {

using distribtest::DistribTest;

// Each test starts from the small scan set and a ready 1-D range; one that needs another model or
// resolution must change the globals before it calls SetupContiGrid.
class KernelRelation : public DistribTest {
 protected:
  void SetUp() override {
    DistribTest::SetUp();
    InstallSmallScanSet();
    // The relations take the temperature of the scan stored last, not of the first in time.
    for (int j = 1; j <= nScans; ++j) pScanHeaders[j].fTemperature = 10;
    pScanHeaders[nScans].fTemperature = T;
    // Ten points from 1 to 10 lie 1 S apart, so point 2 is s = 2 S, which the table test below
    // relies on.
    MCDsmin = 1;
    MCDsmax = 10;
    xMCDResolution = 10;
  }
  const float T = 25.0f;
};

// Expected species, with s in Svedberg units and D in cm^2/s. M = 0 means that the model gives the
// point no mass, and the mass checks are then skipped.
struct Expect {
  double s, D, M;
};

struct Case {
  const char* model;
  // Runs after the reset and after the default range is set, so a case can replace the range as
  // well as set flags.
  std::function<void()> select;                            // flags and parameters of the model
  int point;                                               // grid point derived
  // Gets the grid values read before the derivation, because the derivation writes to the same
  // arrays.
  std::function<Expect(float s, float M, float T)> truth;  // from the grid value s (or M)
};

TEST_F(KernelRelation, EachModelGivesItsGridPointsTheirSpecies) {
  const Case cases[] = {
      {"c(s)", [] {}, 4,
       [](float s, float, float T) {
         const double M = CalculateM(s);
         return Expect{s, DFromM(static_cast<float>(M), T), M};
       }},
      {"c(s) with invariant D", [] { bMCDinS = 0, bCsInvariantD = 1, xInvariantD = 6.5f; }, 4,
       [](float s, float, float T) {
         // The setting is in units of 1e-7 cm^2/s, so 6.5 stands for 6.5e-7.
         const double D = 6.5 * 1e-7;
         return Expect{s, D, MFromSD(s, static_cast<float>(D), T)};
       }},
      {"c(M) with invariant D",
       [] { bMCDinS = 0, bCMInvariantD = 1, xFrictionalRatio = 5.5f, MCDsmin = 10000, MCDsmax = 200000; }, 3,
       [](float, float M, float T) {
         // In this model xFrictionalRatio carries the invariant D, again in units of 1e-7 cm^2/s.
         const double D = 5.5 * 1e-7;
         // Svedberg relation without a buoyancy factor, in cgs units, with 1e13 turning seconds
         // into S. For M = 100000 at 25 C it gives 5.5e11 / 2.479e10, about 22.2 S.
         return Expect{1e13 * M * D / ((T + 273.15) * 8.31451e7), D, M};
       }},
      {"ls-g*(s)", [] { bLsGStar = 1; }, 6,
       [](float s, float, float) {
         // No diffusion here: the tolerance on D shrinks to 1e-20, so D must be practically zero.
         return Expect{s, 0, 0};
       }},
      {"c(s) with one discrete component, point 1",
       [] { bMCDinS = 0, bCsPlusDiscrete = 1, xDiscreteS = 2.5f, xDiscreteM = 40000; }, 1,
       [](float, float, float T) {
         // Point 1 ignores its grid value and takes s and M of the discrete component; only D is
         // derived.
         return Expect{2.5, DFromMS(40000, 2.5f, T), 40000};
       }},
      {"c(s) with one discrete component (D), point 1",
       [] { bMCDinS = 0, bCsPlusDiscreteD = 1, xDiscreteS = 2.5f, xDiscreteD = 7; }, 1,
       [](float, float, float T) {
         return Expect{2.5, 7e-7, MFromSD(2.5f, 7e-7f, T)};
       }},
      {"c(s) with one discrete component, point 5",
       [] { bMCDinS = 0, bCsPlusDiscrete = 1, xDiscreteS = 2.5f, xDiscreteM = 40000; }, 5,
       [](float s, float, float T) {
         // With the discrete component still switched on, point 5 must follow the plain c(s)
         // relation.
         const double M = CalculateM(s);
         return Expect{s, DFromM(static_cast<float>(M), T), M};
       }},
      {"c(s) with M(s) table, point 1 is the discrete species",
       [] { bMCDinS = 0, bCsWithMsTable = 1, xDiscreteS = 3.0f, xDiscreteM = 55000; }, 1,
       [](float, float, float T) {
         return Expect{3.0, DFromMS(55000, 3.0f, T), 55000};
       }},
      {"ls-g*(s) with a discrete component, point 1",
       [] { bLsGStarPlusDiscrete = 1, xDiscreteS = 1.5f, xDiscreteM = 20000; }, 1,
       [](float, float, float T) {
         // The discrete species does diffuse, unlike the other points of this model, which have D
         // = 0.
         return Expect{1.5, DFromMS(20000, 1.5f, T), 20000};
       }},
      {"ls-g*(s) with a discrete component, point 3", [] { bLsGStarPlusDiscrete = 1; }, 3,
       [](float s, float, float) {
         return Expect{s, 0, 0};
       }},
      {"c(M)", [] { bMCDinS = 0, MCDsmin = 10000, MCDsmax = 200000; }, 2,
       [](float, float M, float T) {
         // Here the grid variable is M: D comes from M first, then s from both.
         const double D = DFromM(M, T);
         return Expect{SFromMD(M, static_cast<float>(D), T), D, M};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // A case sets only the flags it needs, so those of the case before must be cleared or two
    // models would be active together.
    distribtest::ResetDistributionModel();
    MCDsmin = 1;
    MCDsmax = 10;
    xMCDResolution = 10;
    c.select();
    if (bCsWithMsTable) continue;  // needs the table file: below
    ASSERT_TRUE(SetupContiGrid());
    // Must be read before DeriveKernelSpecies, which overwrites the grid with what it derives;
    // read afterwards, the truth would be computed from the result under test.
    const float gridS = pMCDGrid[c.point], gridM = pMCDGridAlt[c.point];
    // No case expects -1, so an output left unset fails its check.
    double s = -1, D = -1, vbar = -1;
    // The temperature comes from the code under test while the truth uses T, so taking the 10 C of
    // another scan would show up in D.
    DeriveKernelSpecies(c.point, ContiRelationTemperature(), &s, &D, &vbar);
    const Expect e = c.truth(gridS, gridM, T);
    // The tolerance is relative, with a small absolute floor that keeps it above zero when the
    // expected value is 0.
    EXPECT_NEAR(s, e.s, 1e-6 * std::fabs(e.s) + 1e-9);
    EXPECT_NEAR(D, e.D, 1e-6 * std::fabs(e.D) + 1e-20);
    if (e.M > 0) {
      EXPECT_NEAR(xCurrentM, e.M, 1e-5 * e.M);
      EXPECT_NEAR(pMCDGridAlt[c.point], e.M, 1e-5 * e.M);
    }
    EXPECT_FLOAT_EQ(pMCDGrid[c.point], static_cast<float>(e.s));  // 1-D: s goes into the grid
    EXPECT_FLOAT_EQ(static_cast<float>(vbar), VBAR);
  }
}

TEST_F(KernelRelation, TheMsTableModelsDiscretePointTakesItsOwnMassAndTheOthersTheTable) {
  testkit::TempFolder programFolder(true);
  szMofsFile = programFolder.file("mofs.dat");
  // Each row pairs an s with a mass in thousands, and the rows span the whole grid range of 1 to
  // 10 S.
  testkit::WriteFile(szMofsFile, "1\t10\n5\t100\n20\t1000\n");
  bMCDinS = 0;
  bCsWithMsTable = 1;
  xDiscreteS = 3.0f;
  xDiscreteM = 55000;
  ASSERT_TRUE(SetupContiGrid());
  double s, D, vbar;
  DeriveKernelSpecies(1, T, &s, &D, &vbar);
  EXPECT_FLOAT_EQ(static_cast<float>(s), 3.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(D), DFromMS(55000, 3.0f, T));
  EXPECT_FLOAT_EQ(pMCDGridAlt[1], 55000);
  // Point 2 (s = 2 S, water at 20 C: s20,w = s) lies a quarter of the way from 1 S to 5 S.
  VBARRHO = VBAR * 0.99823f;
  DeriveKernelSpecies(2, T, &s, &D, &vbar);
  // Linear interpolation between the first two rows: 10 + (2 - 1) / (5 - 1) * (100 - 10) = 32.5,
  // which is 32500 in the units of the grid.
  EXPECT_NEAR(pMCDGridAlt[2], 32500, 1);
  EXPECT_FLOAT_EQ(static_cast<float>(D), DFromMS(32500, 2.0f, T));
}

TEST_F(KernelRelation, TwoDimensionalPointsGetDAndStokesRadiusOfTheirMassAndS) {
  bMCDinS = 0;
  bCsff0 = 1;
  xMCDResolution = 4;
  ff0resolution = 3;
  ASSERT_TRUE(SetupContiGrid());
  // The bound is read after the setup, so the loop covers the points the setup made rather than an
  // assumed count.
  for (int i = 1; i <= nMCDsResolution2D; ++i) {
    double s, D, vbar;
    DeriveKernelSpecies(i, T, &s, &D, &vbar);
    // Compared exactly, since s is handed on from the grid without any calculation.
    EXPECT_EQ(s, pMCD2DS[i]);
    EXPECT_FLOAT_EQ(static_cast<float>(D), DFromMS(pMCD2DM[i], pMCD2DS[i], T));
    EXPECT_FLOAT_EQ(pMCD2DD[i], static_cast<float>(D));
    // The stored radius is the Stokes-Einstein result times 1e9, computed from D after rounding to
    // float.
    EXPECT_FLOAT_EQ(pMCD2DRh[i], StokesEinsteinD(static_cast<float>(D), T) * 1e9f);
  }
}

}  // namespace
