// The work arrays and grids of the global solvers made for an engine given as a value: they follow
// the value whatever the stored options say, and leave the stored options as they were.  The
// grids are checked against the solver object's own grid builder, an independent construction of
// the same radii.

#include <gtest/gtest.h>

#include <cstdint>

#include "lamm/globals.h"
#include "lamm/lamm_engine_options.h"
#include "lamm/lamm_ideal.h"
#include "lamm/solver_arrays.h"
#include "scandata/globals.h"
#include "tests/testkit/core.h"

namespace {

// The stored options an engine value must not read or change.
struct Stored {
  std::uint8_t movingHat, claverie, twoZone, fixedDt, autoS, truncate, shutOff;
  double sGrid;
  static Stored Now() {
    return {bMovingHatAlgorithm, bClaverieAlgorithm, bTwoZoneStaticGrid,    bFixedDt,
            bAutoSGrid,          bTruncateGrid,      bShutOffBackDiffusion, xAutoSGridValue};
  }
  bool operator==(const Stored& o) const {
    return movingHat == o.movingHat && claverie == o.claverie && twoZone == o.twoZone &&
           fixedDt == o.fixedDt && autoS == o.autoS && truncate == o.truncate && shutOff == o.shutOff &&
           sGrid == o.sGrid;
  }
};

class EngineOptionsGrid : public ::testing::Test {
 protected:
  EngineOptionsGrid() {
    keep_.keep(Meniscus, Bottom, bDLSData, bMovingHatAlgorithm, bClaverieAlgorithm, xAutoSGridValue,
               nLammGrid, bTwoZoneStaticGrid, bNonUniformStaticGrid, bBackDiffusionNegligible,
               xUniformZoneEnd, xUniformZoneStep);
    FreeLammArrays();
    ClearResolvedLammGrid();
    SetLammArrayModel({});
    Meniscus = 6.0f;
    Bottom = 7.2f;
    bDLSData = 0;
    bBackDiffusionNegligible = 0;
  }
  ~EngineOptionsGrid() override {
    FreeLammArrays();
    SetLammArrayModel({});
  }
  testkit::GlobalsRestorer keep_;
};

TEST_F(EngineOptionsGrid, ArraysAndGridFollowTheEngineValueNotTheStoredOptions) {
  struct Case {
    const char* name;
    bool moving, claverie;
    double sGrid;
    int n;
    float adaptTo;  // > 0: the static grid adapted to two zones up to this radius
  };
  const Case cases[] = {
      {"moving frame", true, false, 0.0, 800, 0},
      {"moving frame, flotation", true, false, -2.0, 333, 0},
      {"cell-centred", false, false, 0.0, 257, 0},
      {"uniform static", false, true, 0.0, 1000, 0},
      {"two-zone static", false, true, 0.0, 1000, 6.3f},
      {"two-zone static, coarse", false, true, 0.0, 120, 6.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeLammArrays();
    // The stored options say the opposite of the value in everything the grid depends on.
    bMovingHatAlgorithm = !c.moving;
    bClaverieAlgorithm = !c.claverie;
    xAutoSGridValue = c.sGrid < 0 ? 3.0 : -3.0;
    bTwoZoneStaticGrid = c.adaptTo > 0 ? 0 : 1;
    xUniformZoneEnd = 6.5;
    xUniformZoneStep = 0.001;
    const Stored before = Stored::Now();

    LammEngineOptions options;
    options.movingFrame = c.moving;
    options.staticGrid = c.claverie;
    options.sGridValue = c.sGrid;
    options.twoZoneGrid = false;
    nLammGrid = c.n;
    ASSERT_TRUE(AllocLammArrays(options));
    if (c.adaptTo > 0) AdaptStaticGridSize(c.adaptTo, options);
    EXPECT_TRUE(Stored::Now() == before);
    // The moving frame's block exists exactly for the moving frame.
    EXPECT_EQ(pLammFEWork != nullptr, c.moving);

    CLammIdeal L;
    L.CLxMeniscus = Meniscus;
    L.CLxBottom = Bottom;
    L.CLbMovingHat = c.moving;
    L.CLbClaverie = c.claverie;
    L.CLxAutoSGridValue = c.sGrid;
    ASSERT_TRUE(L.SetGridSize(c.n));
    if (c.adaptTo > 0) L.AdaptStaticGrid(c.adaptTo);
    ASSERT_EQ(L.CLnGrid, nLammGrid);
    EXPECT_EQ(bNonUniformStaticGrid != 0, c.adaptTo > 0);
    for (int i = 1; i <= nLammGrid; ++i) ASSERT_EQ(L.CLpR[i], pLammRadius[i]) << "at " << i;

    // A later resize with the same value rebuilds the grid the value asks for: the two-zone grid of
    // an adaptation was for that allocation only.
    ASSERT_TRUE(ResizeLammArrays(nLammGrid, options));
    EXPECT_EQ(bNonUniformStaticGrid, 0);
    EXPECT_TRUE(Stored::Now() == before);
    EXPECT_EQ(pLammFEWork != nullptr, c.moving);
  }
}

// The two-zone switch of the value: the grid is uniform up to the zone's end with its step and
// grows beyond, as the solver object builds it, whatever the stored switch says.
TEST_F(EngineOptionsGrid, TwoZoneGridFollowsTheValue) {
  for (const bool twoZone : {true, false}) {
    SCOPED_TRACE(twoZone ? "two zones" : "uniform");
    FreeLammArrays();
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
    bTwoZoneStaticGrid = twoZone ? 0 : 1;
    const double h = (static_cast<double>(Bottom) - Meniscus) / 999;
    xUniformZoneEnd = 6.3f;
    xUniformZoneStep = h;
    const Stored before = Stored::Now();
    // The two-zone walk's count first, then the grid at that count.
    CLammIdeal L;
    L.CLxMeniscus = Meniscus;
    L.CLxBottom = Bottom;
    L.CLbMovingHat = false;
    L.CLbClaverie = true;
    ASSERT_TRUE(L.SetGridSize(1000));
    if (twoZone) L.AdaptStaticGrid(6.3f);
    LammEngineOptions options;
    options.movingFrame = false;
    options.staticGrid = true;
    options.twoZoneGrid = twoZone;
    nLammGrid = L.CLnGrid;
    ASSERT_TRUE(AllocLammArrays(options));
    EXPECT_TRUE(Stored::Now() == before);
    ASSERT_EQ(nLammGrid, L.CLnGrid);
    for (int i = 1; i <= nLammGrid; ++i) ASSERT_EQ(L.CLpR[i], pLammRadius[i]) << "at " << i;
  }
}

}  // namespace
