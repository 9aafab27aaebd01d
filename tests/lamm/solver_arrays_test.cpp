// Work arrays and radial grids of the global-state Lamm solvers.
//
// The grids are checked against their closed forms (geometric moving-frame grid, cell-centred and
// uniform static grids) and against what the solvers need of any grid: it starts at the meniscus,
// ends exactly at the bottom and increases strictly.

#include "lamm/solver_arrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lamm/globals.h"
#include "lamm/lamm_ideal.h"
#include "scandata/globals.h"

namespace {

class SolverArrays : public ::testing::Test {
 protected:
  SolverArrays()
      : meniscus_(Meniscus),
        bottom_(Bottom),
        dls_(bDLSData),
        movingHat_(bMovingHatAlgorithm),
        claverie_(bClaverieAlgorithm),
        sGrid_(xAutoSGridValue),
        grid_(nLammGrid) {
    FreeLammArrays();
    FreeCosoluteArrays();
    SetLammArrayModel({});
    Meniscus = 6.0f;
    Bottom = 7.2f;
    bDLSData = 0;
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
    xAutoSGridValue = 0.0;
    nLammGrid = 1000;
    bBackDiffusionNegligible = 0;
  }
  ~SolverArrays() override {
    FreeLammArrays();
    FreeCosoluteArrays();
    SetLammArrayModel({});
    Meniscus = meniscus_;
    Bottom = bottom_;
    bDLSData = dls_;
    bMovingHatAlgorithm = movingHat_;
    bClaverieAlgorithm = claverie_;
    xAutoSGridValue = sGrid_;
    nLammGrid = grid_;
    bNonUniformStaticGrid = 0;
  }

  static void UseStaticGrid() {
    bMovingHatAlgorithm = 0;
    bClaverieAlgorithm = 1;
  }

  static std::vector<double> Grid() {
    return std::vector<double>(pLammRadius + 1, pLammRadius + nLammGrid + 1);
  }

  static void ExpectStrictlyIncreasingFromMeniscusToBottom() {
    ASSERT_NE(pLammRadius, nullptr);
    EXPECT_DOUBLE_EQ(pLammRadius[1], Meniscus);
    EXPECT_DOUBLE_EQ(pLammRadius[nLammGrid], Bottom);
    for (int i = 2; i <= nLammGrid; ++i) ASSERT_GT(pLammRadius[i], pLammRadius[i - 1]) << "point " << i;
  }

 private:
  float meniscus_, bottom_;
  std::uint8_t dls_, movingHat_, claverie_;
  double sGrid_;
  int grid_;
};

TEST_F(SolverArrays, MovingFrameGridIsGeometricShiftedHalfAStepTowardTheMeniscus) {
  ASSERT_TRUE(AllocLammArrays());
  const double q = std::pow(1.2, 1.0 / 999);  // (b/m)^(1/(n-1))
  EXPECT_DOUBLE_EQ(pLammRadius[1], 6.0);
  EXPECT_NEAR(pLammRadius[2] / pLammRadius[1], std::pow(1.2, 0.5 / 999), 1e-10);
  for (int i = 2; i <= 998; ++i) ASSERT_NEAR(pLammRadius[i + 1] / pLammRadius[i], q, 1e-10) << i;
  EXPECT_DOUBLE_EQ(pLammRadius[1000], Bottom);
  EXPECT_NEAR(pLammRadius[1000], 7.2, 1e-6);
  // The half step missing at the meniscus is added to the last interval.
  EXPECT_NEAR(pLammRadius[1000] / pLammRadius[999], std::pow(q, 1.5), 1e-10);
}

TEST_F(SolverArrays, FlotationShiftsTheMovingFrameGridTowardTheBottom) {
  xAutoSGridValue = -2.0;
  ASSERT_TRUE(AllocLammArrays());
  EXPECT_NEAR(pLammRadius[2] / 6.0, std::pow(1.2, 1.5 / 999), 1e-10);
  EXPECT_DOUBLE_EQ(pLammRadius[1000], Bottom);
}

TEST_F(SolverArrays, WithoutAlgorithmTheGridIsCellCentred) {
  bMovingHatAlgorithm = 0;
  nLammGrid = 120;
  ASSERT_TRUE(AllocLammArrays());
  EXPECT_NEAR(pLammRadius[1], 6.0 + 1.2 / 240, 1e-6);
  EXPECT_NEAR(pLammRadius[120], 7.2 - 1.2 / 240, 1e-6);
  EXPECT_NEAR(pLammRadius[61] - pLammRadius[60], 0.01, 1e-6);
}

TEST_F(SolverArrays, StaticGridIsUniformFromMeniscusToBottom) {
  UseStaticGrid();
  nLammGrid = 121;
  ASSERT_TRUE(AllocLammArrays());
  for (int i = 1; i <= 121; ++i) ASSERT_NEAR(pLammRadius[i], 6.0 + (i - 1) * 0.01, 1e-6);
  EXPECT_EQ(bNonUniformStaticGrid, 0);
}

TEST_F(SolverArrays, ArraysAreZeroFilledOneBasedAndAllocatedOnce) {
  nLammGrid = 200;
  ASSERT_TRUE(AllocLammArrays());
  EXPECT_EQ(nLammArraysAllocated, 1);
  EXPECT_EQ(nLammArraysSize, 200);
  for (double* p : {pLammConcSaved, pLammConc, pLammConcOld, pLammRhs, pLammLeftDiag, pLammTridagWork,
                    pLammRightSub, pLammRightDiag, pLammRightSuper, pLammLeftSuper, pLammLeftSub,
                    pLammTransportSuper, pLammTransportDiag, pLammTransportSub, pLammMassSuper, pLammMassDiag,
                    pLammMassSub, pLammTridagWork2}) {
    ASSERT_NE(p, nullptr);
    for (int i = 0; i <= 200; ++i) ASSERT_EQ(p[i], 0.0);
  }
  // The four mass-matrix arrays lie one after the other in one block.
  EXPECT_EQ(pLammMassDiag, pLammMassSuper + 201);
  EXPECT_EQ(pLammMassSub, pLammMassDiag + 201);
  EXPECT_EQ(pLammTridagWork2, pLammMassSub + 201);

  double* const conc = pLammConc;
  pLammConc[5] = 1.5;
  ASSERT_TRUE(AllocLammArrays());  // allocated already: only the grid is rebuilt
  EXPECT_EQ(pLammConc, conc);
  EXPECT_EQ(pLammConc[5], 1.5);
}

// Every role of every solver has an array of its own: with every model block allocated, a
// distinct value written through each role at every point reads back unchanged after all roles
// were written.  (The moving-frame set's entries 11..13 are the left step matrix itself; the
// reacting system's operator Q has arrays of its own, apart from the left step matrix that holds
// its product-mass matrix P.)
TEST_F(SolverArrays, EveryRoleHasItsOwnArray) {
  const int n = 60;
  nLammGrid = n;
  SetLammArrayModel({[] { return true; }, [] { return true; }, {}, {}});
  ASSERT_TRUE(AllocLammArrays());
  std::vector<double*> roles = {pLammConcSaved, pLammConc, pLammRadius, pLammConcOld, pLammRhs, pLammLeftDiag,
                                pLammTridagWork, pLammRightSub, pLammRightDiag, pLammRightSuper, pLammLeftSuper,
                                pLammLeftSub, pLammTransportSuper, pLammTransportDiag, pLammTransportSub,
                                pLammMassSuper, pLammMassDiag, pLammMassSub, pLammTridagWork2};
  for (int j = 1; j <= kMovingFrameSet; ++j)
    if (j < 11 || j > 13) roles.push_back(ppMovingFrameSet[j]);
  for (int j = 1; j <= kReactingSystemArrays; ++j) roles.push_back(ppReactingSystemSet[j]);
  for (double* q : {pReactQLower, pReactQDiag, pReactQUpper}) roles.push_back(q);
  for (int j = 1; j <= kAssociationArrays; ++j) roles.push_back(ppAssociationSet[j]);
  ASSERT_EQ(roles.size(), 19u + 17u + 34u + 3u + 17u);
  for (std::size_t k = 0; k < roles.size(); ++k) {
    ASSERT_NE(roles[k], nullptr) << k;
    for (int i = 1; i <= n; ++i) roles[k][i] = 1000.0 * static_cast<double>(k) + i;
  }
  for (std::size_t k = 0; k < roles.size(); ++k)
    for (int i = 1; i <= n; ++i) ASSERT_EQ(roles[k][i], 1000.0 * static_cast<double>(k) + i) << k << " " << i;
  EXPECT_EQ(ppReactingSystemSet[kReactBTemp], ppReactingSystemSet[34]);
  EXPECT_EQ(ppReactingSystemSet[kReactAB], ppReactingSystemSet[28]);
  FreeLammArrays();
  EXPECT_EQ(pReactQLower, nullptr);
  EXPECT_EQ(pReactQUpper, nullptr);
}

TEST_F(SolverArrays, ModelBlocksFollowTheModelAtAllocation) {
  nLammGrid = 100;
  SetLammArrayModel({[] { return true; }, [] { return true; }, {}, {}});
  ASSERT_TRUE(AllocLammArrays());
  for (int j = 1; j <= kReactingSystemArrays; ++j) ASSERT_NE(ppReactingSystemSet[j], nullptr);
  EXPECT_EQ(ppReactingSystemSet[34], ppReactingSystemSet[1] + 33 * 101);
  for (int j = 1; j <= kAssociationArrays; ++j) ASSERT_NE(ppAssociationSet[j], nullptr);
  EXPECT_EQ(pLammConcDepWork, ppAssociationSet[17]);
  // Moving frame: 17 arrays of one block, with the left step matrix of the main set at 11..13.
  EXPECT_EQ(pLammFEWork, ppMovingFrameSet[10]);
  EXPECT_EQ(ppMovingFrameSet[10], ppMovingFrameSet[1] + 9 * 101);
  EXPECT_EQ(ppMovingFrameSet[11], pLammLeftSub);
  EXPECT_EQ(ppMovingFrameSet[12], pLammLeftDiag);
  EXPECT_EQ(ppMovingFrameSet[13], pLammLeftSuper);
  EXPECT_EQ(ppMovingFrameSet[14], ppMovingFrameSet[10] + 101);
  EXPECT_EQ(ppMovingFrameSet[20], ppMovingFrameSet[1] + 16 * 101);
  for (int i = 0; i <= 100; ++i) ASSERT_EQ(ppMovingFrameSet[20][i], 0.0);

  FreeLammArrays();
  for (double* p : ppMovingFrameSet) EXPECT_EQ(p, nullptr);
  for (double* p : ppReactingSystemSet) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(pLammFEWork, nullptr);
  EXPECT_EQ(pLammConcDepWork, nullptr);
  EXPECT_EQ(pLammRadius, nullptr);
  EXPECT_EQ(nLammArraysAllocated, 0);
}

TEST_F(SolverArrays, SwitchingTheMovingFrameWithoutFreeingKeepsTheBlockAsItWas) {
  nLammGrid = 100;
  UseStaticGrid();
  ASSERT_TRUE(AllocLammArrays());
  EXPECT_EQ(pLammFEWork, nullptr);
  bMovingHatAlgorithm = 1;
  EXPECT_TRUE(AllocLammArrays());
  EXPECT_EQ(pLammFEWork, nullptr);
  FreeLammArrays();
  ASSERT_TRUE(AllocLammArrays());
  EXPECT_NE(pLammFEWork, nullptr);
  bMovingHatAlgorithm = 0;
  EXPECT_TRUE(AllocLammArrays());
  EXPECT_NE(pLammFEWork, nullptr);
}

// Growing nLammGrid and building again must never write past arrays made for the old size
// (AddressSanitizer reports any overrun of the grid build).
TEST_F(SolverArrays, AGrownGridReallocatesInsteadOfOverrunning) {
  nLammGrid = 500;
  ASSERT_TRUE(AllocLammArrays());
  nLammGrid = 1000;
  ASSERT_TRUE(AllocLammArrays());
  EXPECT_EQ(nLammArraysSize, 1000);
  ExpectStrictlyIncreasingFromMeniscusToBottom();

  nLammGrid = 1500;
  BuildLammGrid();  // the fit objective rebuilds directly after a change of meniscus or bottom
  EXPECT_EQ(nLammArraysSize, 1500);
  ExpectStrictlyIncreasingFromMeniscusToBottom();

  nLammGrid = 800;  // a smaller grid fits the arrays it has
  ASSERT_TRUE(AllocLammArrays());
  EXPECT_EQ(nLammArraysSize, 1500);
  ExpectStrictlyIncreasingFromMeniscusToBottom();
}

TEST_F(SolverArrays, ResizeNeedsAllocatedArrays) {
  EXPECT_FALSE(ResizeLammArrays(500));
  EXPECT_EQ(nLammGrid, 1000);
  EXPECT_EQ(nLammArraysAllocated, 0);
  ASSERT_TRUE(AllocLammArrays());
  EXPECT_TRUE(ResizeLammArrays(500));
  EXPECT_EQ(nLammGrid, 500);
  EXPECT_EQ(nLammArraysSize, 500);
  EXPECT_DOUBLE_EQ(pLammRadius[500], Bottom);
}

TEST_F(SolverArrays, AGridNeedsMeniscusAndBottom) {
  nLammGrid = 1;
  EXPECT_FALSE(AllocLammArrays());
  EXPECT_EQ(nLammArraysAllocated, 0);
  EXPECT_EQ(pLammRadius, nullptr);
}

TEST_F(SolverArrays, NoGridIsBuiltForLightScatteringData) {
  nLammGrid = 10;
  bDLSData = 1;
  ASSERT_TRUE(AllocLammArrays());
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(pLammRadius[i], 0.0);
}

TEST_F(SolverArrays, AdaptedSizeBelowFiftyGivesFiftyUniformPoints) {
  UseStaticGrid();
  nLammGrid = 60;
  ASSERT_TRUE(AllocLammArrays());
  // Uniform only up to just beyond the meniscus: the growing steps cross the cell in few points.
  EXPECT_EQ(AdaptStaticGridSize(6.001f), 50);
  EXPECT_EQ(nLammArraysSize, 50);
  EXPECT_EQ(bNonUniformStaticGrid, 0);
  EXPECT_EQ(bTwoZoneStaticGrid, 0);
  for (int i = 1; i <= 50; ++i) ASSERT_NEAR(pLammRadius[i], 6.0 + (i - 1) * 1.2 / 49, 1e-6);
}

TEST_F(SolverArrays, AdaptingOutsideTheCellOrWithTheMovingFrameOnlyRebuilds) {
  UseStaticGrid();
  nLammGrid = 300;
  ASSERT_TRUE(AllocLammArrays());
  for (float x : {5.9f, 6.0f, 7.2f, 7.5f}) {
    EXPECT_EQ(AdaptStaticGridSize(x), 300) << x;
    EXPECT_EQ(bNonUniformStaticGrid, 0);
  }
  bMovingHatAlgorithm = 1;
  bClaverieAlgorithm = 0;
  EXPECT_EQ(AdaptStaticGridSize(6.5f), 300);
  nLammGrid = 40;
  UseStaticGrid();
  EXPECT_EQ(AdaptStaticGridSize(6.5f), 40);
}

TEST_F(SolverArrays, TwoZoneGridIsUniformUpToTheBoundaryAndCoarserBeyond) {
  UseStaticGrid();
  nLammGrid = 1201;  // h = 0.001 cm
  ASSERT_TRUE(AllocLammArrays());
  const int n = AdaptStaticGridSize(6.3f);
  EXPECT_LT(n, 1201);
  EXPECT_GE(n, 50);
  EXPECT_EQ(nLammArraysSize, n);
  EXPECT_EQ(bNonUniformStaticGrid, 1);
  EXPECT_EQ(bTwoZoneStaticGrid, 0);
  ExpectStrictlyIncreasingFromMeniscusToBottom();
  const std::vector<double> r = Grid();
  int k = 0;  // first point beyond 6.3 cm (0-based)
  while (r[k] <= 6.3f) {
    ASSERT_NEAR(r[k], 6.0 + k * 0.001, 1e-6);
    ++k;
  }
  // Beyond it the steps grow: h sqrt(((r - m)/(x - m)) (x / r)).
  for (int i = k + 1; i + 2 < n; ++i) ASSERT_GE(r[i + 1] - r[i], r[i] - r[i - 1] - 1e-12) << i;
  EXPECT_GT(r[n - 2] - r[n - 3], 0.001);
}

TEST_F(SolverArrays, RefinementNeedsAFreshTwoZoneGrid) {
  UseStaticGrid();
  nLammGrid = 400;
  ASSERT_TRUE(AllocLammArrays());
  const std::vector<double> uniform = Grid();
  EXPECT_FALSE(RefineStaticGridTowardBottom(100.0));
  EXPECT_EQ(Grid(), uniform);
  EXPECT_FALSE(RefineStaticGridTowardBottom(100.0));

  nLammGrid = 1201;
  ASSERT_TRUE(ResizeLammArrays(1201));
  AdaptStaticGridSize(6.3f);
  bBackDiffusionNegligible = 1;
  const std::vector<double> twoZone = Grid();
  EXPECT_FALSE(RefineStaticGridTowardBottom(100.0));
  EXPECT_EQ(Grid(), twoZone);
}

// A species near sedimentation equilibrium: c(r) ~ exp(x r^2) with x = s omega^2 / (2 D).  For
// s = 20 S and D = 4e-7 cm^2/s at 50000 rpm, x = 20e-13 (5236 /s)^2 / 8e-7 = 68.5 cm^-2: the
// profile falls by e^-10 within 7.2 (1 - sqrt(1 - 10 / (68.5 7.2^2))) = 0.010 cm of the bottom.
TEST_F(SolverArrays, RefinedGridCrowdsItsPointsTowardTheBottom) {
  UseStaticGrid();
  nLammGrid = 1201;
  ASSERT_TRUE(AllocLammArrays());
  const int n = AdaptStaticGridSize(6.3f);
  const std::vector<double> before = Grid();
  ASSERT_TRUE(RefineStaticGridTowardBottom(68.5));
  EXPECT_EQ(nLammGrid, n);
  ExpectStrictlyIncreasingFromMeniscusToBottom();
  const std::vector<double> r = Grid();
  // The inner part is stretched by 1.1 away from the meniscus.
  EXPECT_NEAR(r[1] - 6.0, 1.1 * (before[1] - 6.0), 1e-12);
  // Where the profile varies, the last steps are much finer than before.
  EXPECT_LT(r[n - 1] - r[n - 2], 0.25 * (before[n - 1] - before[n - 2]));
  int near = 0;
  for (double x : r) near += x > 7.2 - 0.010;
  int nearBefore = 0;
  for (double x : before) nearBefore += x > 7.2 - 0.010;
  EXPECT_GT(near, 3 * nearBefore);
}

TEST_F(SolverArrays, RefinementThatCannotReachTheBottomLeavesTheGridAlone) {
  UseStaticGrid();
  nLammGrid = 1201;
  ASSERT_TRUE(AllocLammArrays());
  AdaptStaticGridSize(6.3f);
  const std::vector<double> before = Grid();
  // So steep that the stretched inner part would pass the bottom: no points would be left for it.
  EXPECT_FALSE(RefineStaticGridTowardBottom(1e7));
  EXPECT_EQ(Grid(), before);
}

TEST_F(SolverArrays, CosoluteArraysHaveTheirOwnUniformGrid) {
  int points = 0;
  bool nonideal = false;
  SetLammArrayModel({{}, {}, [&] { return points; }, [&] { return nonideal; }});
  EXPECT_FALSE(AllocCosoluteArrays());
  EXPECT_EQ(bCosoluteArraysAllocated, 0);

  points = 61;
  ASSERT_TRUE(AllocCosoluteArrays());
  EXPECT_EQ(nCosoluteArraysSize, 61);
  EXPECT_EQ(pCosoluteRadius, ppCosoluteSet[1]);
  for (int i = 1; i <= 61; ++i) ASSERT_NEAR(pCosoluteRadius[i], 6.0 + (i - 1) * 0.02, 1e-6);
  EXPECT_EQ(ppCosoluteSet[22], ppCosoluteSet[1] + 21 * 62);
  EXPECT_EQ(ppCosoluteNonidealSet[1], nullptr);

  double* const first = ppCosoluteSet[2];
  ASSERT_TRUE(AllocCosoluteArrays());  // same size: kept
  EXPECT_EQ(ppCosoluteSet[2], first);

  points = 31;
  nonideal = true;
  ASSERT_TRUE(AllocCosoluteArrays());  // new size: made anew, with the non-ideal tables
  EXPECT_EQ(nCosoluteArraysSize, 31);
  EXPECT_NE(ppCosoluteNonidealSet[14], nullptr);
  EXPECT_NEAR(pCosoluteRadius[31], 7.2, 1e-6);

  FreeCosoluteArrays();
  EXPECT_EQ(pCosoluteRadius, nullptr);
  EXPECT_EQ(ppCosoluteNonidealSet[14], nullptr);
  EXPECT_EQ(nCosoluteArraysSize, 0);
}

}  // namespace

// ---- One grid for both kinds of solver ----------------------------------------------------------

// The solver object and the global solvers build the same radii, to the last bit, for the same
// meniscus, bottom, size and algorithm: neither kind of solution sees a grid the other would not.
TEST_F(SolverArrays, SolverObjectBuildsTheSameGrids) {
  struct Case {
    const char* name;
    bool movingHat, claverie;
    double sGrid;
    int n;
    float adaptTo;  // > 0: the two-zone static grid up to this radius
  };
  const Case cases[] = {
      {"moving frame", true, false, 0.0, 1000, 0},
      {"moving frame, flotation", true, false, -2.0, 333, 0},
      {"cell-centred", false, false, 0.0, 257, 0},
      {"uniform static", false, true, 0.0, 1000, 0},
      {"two-zone static", false, true, 0.0, 1000, 6.3f},
      {"two-zone static, coarse", false, true, 0.0, 120, 6.9f},
  };
  for (const Case& c : cases) {
    FreeLammArrays();
    bMovingHatAlgorithm = c.movingHat;
    bClaverieAlgorithm = c.claverie;
    xAutoSGridValue = c.sGrid;
    nLammGrid = c.n;
    ASSERT_TRUE(AllocLammArrays()) << c.name;
    if (c.adaptTo > 0) AdaptStaticGridSize(c.adaptTo);

    CLammIdeal L;
    L.CLxMeniscus = Meniscus;
    L.CLxBottom = Bottom;
    L.CLbMovingHat = c.movingHat;
    L.CLbClaverie = c.claverie;
    L.CLxAutoSGridValue = c.sGrid;
    ASSERT_TRUE(L.SetGridSize(c.n)) << c.name;
    if (c.adaptTo > 0) L.AdaptStaticGrid(c.adaptTo);

    ASSERT_EQ(L.CLnGrid, nLammGrid) << c.name;
    EXPECT_EQ(L.CLbAdaptedGridDone, c.adaptTo > 0) << c.name;
    EXPECT_EQ(bNonUniformStaticGrid != 0, c.adaptTo > 0) << c.name;
    for (int i = 1; i <= nLammGrid; ++i) ASSERT_EQ(L.CLpR[i], pLammRadius[i]) << c.name << " at " << i;
  }
}
