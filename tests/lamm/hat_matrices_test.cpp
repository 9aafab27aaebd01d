// The moving hat's matrices: the interior rows, which the engine forms from the sector integrals'
// row functions, against the sector integrals entry by entry (lamm/sector_integrals.h), bit for bit,
// for sedimentation and flotation, with and without the co-moving grid.

#include <gtest/gtest.h>

#include <cstring>

#include "lamm/lamm_ideal.h"
#include "lamm/sector_integrals.h"

namespace {

// Compares the bytes, so +0 and -0 count as different and a NaN equals one with the same bits,
// unlike with ==.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(HatMatrices, InteriorRowsAreTheSectorIntegralsEntryByEntry) {
  const struct {
    // gridS equals s in the three co-moving cases and differs from it in the two others, so those
    // run with separate values for species and grid.
    double s, gridS;
    bool autoGrid, shutOff;
    int n;
  } cases[] = {{4, 4, true, false, 783},
               {4, 4, true, true, 400},
               {-4.3, -4.3, true, true, 623},
               {20, 10, false, false, 300},
               {-1, -2, false, true, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "s " << c.s << ", n " << c.n);
    CLammIdeal L;
    L.CLxMeniscus = 6.0;
    L.CLxBottom = 7.2;
    L.CLxS = c.s;
    L.CLxD = 6e-7;
    L.CLxOmegaStep = 50000;
    L.CLbMovingHat = true;
    L.CLbClaverie = false;
    L.CLbAutoSGrid = c.autoGrid;
    L.CLbShutOffBackDiffusion = c.shutOff;
    L.CLxAutoSGridValue = c.gridS;
    L.SetGridSize(c.n);
    L.CLxT = 0;
    L.BuildHatMatrices();
    const int n = c.n;
    const double* x = L.CLpHatR;
    const double* mass[3] = {L.CLpHatMSub, L.CLpHatMDiag, L.CLpHatMSuper};
    const double* stiff[3] = {L.CLpHatSSub, L.CLpHatSDiag, L.CLpHatSSuper};
    const double* sed[3] = {L.CLpHatQsSub, L.CLpHatQsDiag, L.CLpHatQsSuper};
    const double* conv[3] = {L.CLpHatCSub, L.CLpHatCDiag, L.CLpHatCSuper};
    int checked = 0;
    // Two rows at each end are left out; for n = 50 this checks rows 3 to 48.
    for (int i = 3; i <= n - 2; ++i)
      for (int d = 0; d < 3; ++d) {
        // d = 0, 1, 2 picks the sub-diagonal, diagonal and super-diagonal, that is columns i - 1,
        // i and i + 1 of row i.
        const int j = i - 1 + d;
        const double q = L.CLxSpeciesRate * SectorSedimentation(x, n, i, j);
        const double g = SectorGridMotion(x, n, n, i, j);
        // The order of operations matters for a bitwise match: the co-moving form subtracts the
        // integrals before scaling once, the other subtracts two products that are already
        // rounded.
        const double cv =
            c.autoGrid ? L.CLxSpeciesRate * (g - SectorSedimentation(x, n, i, j)) : L.CLxHatRate * g - q;
        ASSERT_TRUE(SameBits(mass[d][i], SectorMass(x, n, i, j))) << i << "," << j;
        ASSERT_TRUE(SameBits(stiff[d][i], SectorStiffness(x, n, i, j))) << i << "," << j;
        ASSERT_TRUE(SameBits(sed[d][i], q)) << i << "," << j;
        ASSERT_TRUE(SameBits(conv[d][i], cv)) << i << "," << j;
        ++checked;
      }
    // Guards against a loop that compares too little; n = 50 must give 3 * 46 = 138 entries.
    EXPECT_EQ(checked, 3 * (n - 4));
  }
}

}  // namespace
