// The error-surface tools driven by a stub refit (a function of the held values), so that grids,
// contours and searches can be checked against answers known in closed form: a plane for the order
// of the grid, a bowl whose contour is a circle, a parabola whose confidence limits follow from its
// coefficients.  The refit itself runs on a scripted straight-line model.

#include "fit/error_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fit/engine_entries.h"
#include "fit/evaluation_hooks.h"
#include "fit/globals.h"
#include "fit/model_parameters.h"
#include "lammsystems/globals.h"
#include "numerics/random.h"
#include "platform/core/computation_state.h"
#include "platform/core/error_box.h"
#include "platform/core/interrupt.h"
#include "platform/core/status_text.h"
#include "scandata/globals.h"
#include "tests/fit/model_state.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scripted_dialog_host.h"
#include "tests/testkit/text.h"

namespace fittest {
namespace {

std::string Row(std::initializer_list<double> values) {
  std::string s;
  char buffer[64];
  for (double v : values) {
    std::snprintf(buffer, sizeof buffer, "\t%f", v);
    s += buffer;
  }
  return s;
}

class ErrorSurfaces : public ModelStateTest {
 protected:
  void SetUp() override {
    ModelStateTest::SetUp();
    keptRefit_ = pfnRefitForErrorSurface;
    keptBox_ = platform::SetErrorBoxHandler([this](const std::string& text, bool) { boxes.push_back(text); });
    keptDisplay_ = platform::SetStatusTextDisplay([this](int x, int y, const std::string& text) {
      texts.push_back({x, y, text});
    });
    ErrorGrid().nErrorProgressRow = 0;
    xFitTolerance = 0.01f;
  }
  void TearDown() override {
    pfnRefitForErrorSurface = keptRefit_;
    platform::SetErrorBoxHandler(keptBox_);
    platform::SetStatusTextDisplay(keptDisplay_);
    FreeErrorGrid();  // a profile keeps its grid
    FitRun().bAbortFit = 0;
    bComputing = 0;
    ModelStateTest::TearDown();
  }
  // The refit answers f of the held values; p and q are read from the entries named.
  void Stub(int pEntry, int qEntry, std::function<float(float, float)> f) {
    pfnRefitForErrorSurface = [this, pEntry, qEntry, f](float tolerance) {
      ++refits;
      tolerances.push_back(tolerance);
      storedTolerances.push_back(xFitTolerance);
      computing.push_back(bComputing);
      points.push_back({pFitParams[pEntry], qEntry ? pFitParams[qEntry] : 0.0f});
      return f(pFitParams[pEntry], qEntry ? pFitParams[qEntry] : 0.0f);
    };
  }

  struct Text {
    int x, y;
    std::string text;
  };
  testkit::TempFolder folder;
  testkit::ScriptedDialogHost host;
  std::vector<std::string> boxes;
  std::vector<Text> texts;
  std::vector<float> tolerances;        // handed to each refit
  std::vector<float> storedTolerances;  // xFitTolerance while each refit ran
  std::vector<int> computing;
  std::vector<std::pair<float, float>> points;  // held values of each refit
  int refits = 0;

 private:
  std::function<float(float)> keptRefit_;
  platform::ErrorBoxHandler keptBox_;
  platform::StatusTextDisplay keptDisplay_;
};

TEST(ErrorAxisPoints, CountsThePointsOfARange) {
  struct Case {
    float min, max, inc;
    int points;
  };
  const Case cases[] = {
      {1, 2, 0.1f, 11},  // (2 - 1) / 0.1 falls just below 10 in single precision
      {1, 3, 1, 3},     {2, 2, 0.5f, 1}, {3, 7, 0.25f, 17}, {3, 1, -0.5f, 5}, {1, 2, 0, 0},  // refused
      {2, 2, 0, 0},     {1, 3, -1, 0},  // a step against its range never arrives
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorAxisPoints(c.min, c.max, c.inc), c.points) << c.min << " " << c.max << " " << c.inc;
}

// The plane p + q/100 makes every row tell where it was evaluated.
TEST_F(ErrorSurfaces, FullGridSnakesFromTheStartPointAndLeavesUnfilledRowsZero) {
  struct Case {
    float pStart, qStart;
    std::vector<std::pair<float, float>> points;  // then lines of zeros up to 9 rows
  };
  const Case cases[] = {
      {1, 10, {{1, 10}, {1, 20}, {1, 30}, {2, 30}, {2, 20}, {2, 10}, {3, 10}, {3, 20}, {3, 30}}},
      {2, 20, {{2, 20}, {2, 30}, {3, 30}, {3, 20}, {3, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pStart);
    Stub(5, 1, [](float p, float q) { return p + q / 100; });
    const std::string path = folder.file("grid.dat");
    ASSERT_EQ(ErrorSurfaceSM(path.c_str(), 1, 3, 1, 10, 30, 10, 0, c.pStart, c.qStart), kErrorSurfaceOk);
    std::vector<std::string> expected;
    for (auto [p, q] : c.points) expected.push_back(Row({p, q, p + q / 100}));
    while (expected.size() < 9) expected.push_back(Row({0, 0, 0}));
    EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(path)), expected);
    EXPECT_EQ(ErrorGrid().ppErrorGrid, nullptr) << "a surface frees its grid";
  }
}

// The held parameters, the tolerance of the refits and what the tool gives back.
TEST_F(ErrorSurfaces, SurfacesHoldTheirParametersAndGiveBackToleranceAndComputing) {
  struct Case {
    const char* name;
    std::function<int(const char*)> run;
    std::vector<float*> values;  // the model values, left at the last point
    std::vector<int*> flags;
    std::vector<int> entries;
  };
  bNonidealMultiSpecies = 1;
  const Case cases[] = {
      {"s and M",
       [](const char* path) { return ErrorSurfaceSM(path, 1, 3, 1, 10, 30, 10, 0, 1, 10); },
       {&pS[1], &pMorD[1]},
       {&pbFitS[1], &pbFitMorD[1]},
       {5, 1}},
      {"s1 and s2",
       [](const char* path) { return ErrorSurfaceS1S2(path, 1, 3, 1, 10, 30, 10, 0, 1, 10); },
       {&xNonidealS1, &xNonidealS2},
       {&bFitNonidealS1, &bFitNonidealS2},
       {5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int e : c.entries) pbFitParams[e] = 1;
    for (int* f : c.flags) *f = 1;
    bComputing = 1;
    xFitTolerance = 0.02f;
    tolerances.clear();
    storedTolerances.clear();
    computing.clear();
    Stub(c.entries[0], c.entries[1], [](float p, float q) { return p + q / 100; });
    ASSERT_EQ(c.run(folder.file("grid.dat").c_str()), kErrorSurfaceOk);
    for (float t : tolerances) EXPECT_FLOAT_EQ(t, 0.002f);
    for (float t : storedTolerances) EXPECT_FLOAT_EQ(t, 0.02f) << "the stored tolerance is not the refits'";
    for (int b : computing) EXPECT_EQ(b, 0);
    EXPECT_FLOAT_EQ(xFitTolerance, 0.02f);
    EXPECT_EQ(bComputing, 1);
    EXPECT_EQ(ErrorGrid().nErrorGridIndex, 0);
    for (int e : c.entries) EXPECT_EQ(pbFitParams[e], 0);
    for (int* f : c.flags) EXPECT_EQ(*f, 0);
    // The last point of the snake is (3, 30).
    EXPECT_FLOAT_EQ(pFitParams[c.entries[0]], 3);
    EXPECT_FLOAT_EQ(pFitParams[c.entries[1]], 30);
    EXPECT_FLOAT_EQ(*c.values[0], 3);
    EXPECT_FLOAT_EQ(*c.values[1], 30);
  }
}

TEST_F(ErrorSurfaces, AZeroIncrementIsRefusedBeforeAnyGridIsMade) {
  Stub(5, 1, [](float p, float q) { return p + q; });
  // A profile's grid from before is freed only by a tool that runs.
  ASSERT_EQ(ErrorProfileK(folder.file("k.dat").c_str(), 1, 2, 1), kErrorSurfaceOk);
  float** before = ErrorGrid().ppErrorGrid;
  refits = 0;
  const std::string path = folder.file("none.dat");
  EXPECT_EQ(ErrorSurfaceSM(path.c_str(), 1, 1, 0, 10, 30, 10, 0, 1, 10), kErrorSurfaceBadAxis);
  EXPECT_EQ(ErrorSurfaceS1S2(path.c_str(), 1, 3, 1, 10, 10, 0, 2, 1, 10), kErrorSurfaceBadAxis);
  EXPECT_EQ(ErrorProfileK(path.c_str(), 1, 3, 0), kErrorSurfaceBadAxis);
  EXPECT_EQ(refits, 0);
  EXPECT_EQ(ErrorGrid().ppErrorGrid, before);
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_FALSE(std::ifstream(path).good()) << "no file";
}

TEST(ContourLineOfGrid, InterpolatesTheLevelBetweenNeighbouringRows) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> rows;  // p, q, rmsd
    std::vector<float> p, q;               // expected, closing point included
  };
  const Case cases[] = {
      {"one crossing", {{4, 1, 1.0f}, {6, 1, 3.0f}}, {5, 5}, {1, 1}},
      {"falling and rising", {{4, 2, 3.0f}, {5, 2, 1.0f}, {6, 4, 3.0f}}, {4.5f, 5.5f, 4.5f}, {2, 3, 2}},
      {"a pair both at the level adds nothing", {{4, 1, 2.0f}, {5, 1, 2.0f}, {6, 1, 3.0f}}, {5, 5}, {1, 1}},
      {"two zero rows end the line",
       {{4, 1, 1.0f}, {0, 0, 0}, {0, 0, 0}, {5, 1, 3.0f}, {6, 1, 1.0f}},
       {},
       {}},
      {"no crossing", {{4, 1, 1.0f}, {5, 1, 1.5f}}, {}, {}},
      {"a second row at p = 0 is not used", {{4, 1, 1.0f}, {0, 1, 3.0f}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.rows.size());
    std::vector<std::vector<float>> storage(n + 1, std::vector<float>(4));
    std::vector<float*> grid(n + 1);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= 3; ++j) storage[i][j] = c.rows[i - 1][j - 1];
      grid[i] = storage[i].data();
    }
    std::vector<float> p, q;
    ContourLineOfGrid(grid.data(), n, 2.0f, p, q);
    ASSERT_EQ(p.size(), c.p.size());
    for (size_t k = 0; k < p.size(); ++k) {
      EXPECT_FLOAT_EQ(p[k], c.p[k]);
      EXPECT_FLOAT_EQ(q[k], c.q[k]);
    }
  }
}

// The bowl 1 + (p - 5)^2 + (q - 5)^2 has the unit circle around (5, 5) as its contour at 2.  Linear
// interpolation between grid points 0.25 apart leaves the circle by at most the sagitta of the
// parabola over a step, (0.25 / 2)^2 / 2 < 0.01, well inside 0.05.
TEST_F(ErrorSurfaces, ContourWalkOfABowlFollowsItsCircle) {
  Stub(5, 1, [](float p, float q) { return 1 + (p - 5) * (p - 5) + (q - 5) * (q - 5); });
  const std::string path = folder.file("contour.dat");
  ASSERT_EQ(ErrorSurfaceSM(path.c_str(), 3, 7, 0.25f, 3, 7, 0.25f, 2, 5, 5), kErrorSurfaceOk);
  const std::vector<std::string> lines = testkit::SplitLines(testkit::ReadFile(path));
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines.front(), lines.back()) << "the line closes on itself";
  bool quadrant[4] = {false, false, false, false};
  for (const std::string& line : lines) {
    double p = 0, q = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%le %le", &p, &q), 2) << line;
    EXPECT_NEAR(std::hypot(p - 5, q - 5), 1.0, 0.05) << line;
    quadrant[(p >= 5 ? 1 : 0) + (q >= 5 ? 2 : 0)] = true;
  }
  // Line by line the walk turns at the crossings: from the start it runs down to the contour, along
  // its right side and over its top, three of the four quadrants.
  EXPECT_GE(quadrant[0] + quadrant[1] + quadrant[2] + quadrant[3], 3);
  // The walk evaluates points near the contour, not the whole grid of 17 x 17; it evaluates its
  // start twice (the first line begins there).
  EXPECT_LT(refits, 17 * 17);
  ASSERT_GE(points.size(), 2u);
  EXPECT_EQ(points[0], std::make_pair(5.0f, 5.0f));
  EXPECT_EQ(points[1], std::make_pair(5.0f, 5.0f));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ErrorSurfaces, AContourLevelBelowEveryRmsdGivesAnEmptyFileAndAMessage) {
  Stub(5, 1, [](float p, float q) { return 1 + (p - 5) * (p - 5) + (q - 5) * (q - 5); });
  const std::string path = folder.file("contour.dat");
  EXPECT_EQ(ErrorSurfaceSM(path.c_str(), 3, 7, 0.25f, 3, 7, 0.25f, 0.5f, 5, 5), kErrorSurfaceNoContour);
  EXPECT_TRUE(std::ifstream(path).good());
  EXPECT_TRUE(testkit::SplitLines(testkit::ReadFile(path)).empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("no point"), std::string::npos) << boxes[0];
  EXPECT_EQ(ErrorGrid().ppErrorGrid, nullptr);
}

TEST_F(ErrorSurfaces, ProgressLinesRunDownFifteenRowsAndCarryOverBetweenRuns) {
  Stub(5, 1, [](float p, float q) { return p + q / 100; });
  // 3 x 5 = 15 points: rows 1 .. 15.
  ASSERT_EQ(ErrorSurfaceSM(folder.file("a.dat").c_str(), 1, 3, 1, 10, 50, 10, 0, 1, 10), kErrorSurfaceOk);
  ASSERT_EQ(texts.size(), 15u);
  EXPECT_EQ(texts[0].x, 350);
  EXPECT_EQ(texts[0].y, 30);
  EXPECT_EQ(texts[0].text, "1: (1.00 , 10.00) 1.100000");
  EXPECT_EQ(texts[14].y, 310);
  EXPECT_EQ(texts[14].text, "15: (3.00 , 50.00) 3.500000");
  // The next run goes on with row 1 again, then row 2.
  ASSERT_EQ(ErrorSurfaceSM(folder.file("b.dat").c_str(), 1, 1, 1, 10, 20, 10, 0, 1, 10), kErrorSurfaceOk);
  ASSERT_EQ(texts.size(), 17u);
  EXPECT_EQ(texts[15].y, 30);
  EXPECT_EQ(texts[15].text, "1: (1.00 , 10.00) 1.100000");
  EXPECT_EQ(texts[16].y, 50);
  EXPECT_EQ(ErrorGrid().nErrorProgressRow, 2);
}

TEST_F(ErrorSurfaces, ProfileOverLogKWritesItsRowsAndLeavesTheLastValueHeld) {
  bMonomerDimer = 1;
  pbFitParams[3] = 1;
  bFitAssocLog10K = 1;
  Stub(3, 0, [](float k, float) { return 0.01f + (k - 4.5f) * (k - 4.5f); });
  const std::string path = folder.file("k.dat");
  ASSERT_EQ(ErrorProfileK(path.c_str(), 3, 6, 0.5f), kErrorSurfaceOk);
  std::vector<std::string> expected;
  for (float k = 3; k <= 6; k += 0.5f) expected.push_back(Row({k, 0.01f + (k - 4.5f) * (k - 4.5f)}));
  EXPECT_EQ(testkit::SplitLines(testkit::ReadFile(path)), expected);
  EXPECT_FLOAT_EQ(pFitParams[3], 6);
  EXPECT_FLOAT_EQ(xAssocLog10K, 6);
  EXPECT_EQ(pbFitParams[3], 0);
  EXPECT_EQ(bFitAssocLog10K, 0);
  ASSERT_NE(ErrorGrid().ppErrorGrid, nullptr) << "the profile keeps its grid";
  EXPECT_EQ(ErrorGrid().nErrorGridPoints, 7);
  EXPECT_FLOAT_EQ(ErrorGrid().ppErrorGrid[7][1], 6);
  EXPECT_EQ(texts.back().text, "7: (6.00 , 0.00) 2.260000");
}

// Every tool hands its refits their tolerance: the file tools a tenth of the stored one, the
// confidence searches the stored one itself.  Whatever the stored value, it stays as it is during
// the refits and after the tool.
TEST_F(ErrorSurfaces, EveryToolHandsItsRefitsTheirToleranceAndLeavesTheStoredOneAlone) {
  struct Case {
    const char* name;
    std::function<void(const char*)> run;
    int pEntry, qEntry;
    float share;  // of the stored tolerance handed to the refits
  };
  bNonidealMultiSpecies = 1;
  bMonomerDimer = 1;
  float lower = 0, upper = 0;
  const Case cases[] = {
      {"surface of s and M", [](const char* path) { ErrorSurfaceSM(path, 1, 2, 1, 10, 20, 10, 0, 1, 10); }, 5,
       1, 0.1f},
      {"surface of s1 and s2",
       [](const char* path) { ErrorSurfaceS1S2(path, 1, 2, 1, 10, 20, 10, 0, 1, 10); }, 5, 6, 0.1f},
      {"profile of log K", [](const char* path) { ErrorProfileK(path, 3, 4, 0.5f); }, 3, 0, 0.1f},
      {"confidence of s", [&](const char*) { ConfidenceLimitsS(0.5f, 2.0f, &lower, &upper); }, 5, 0, 1.0f},
      {"confidence of M", [&](const char*) { ConfidenceLimitsM(0.5f, 2.0f, &lower, &upper); }, 1, 0, 1.0f},
  };
  for (const Case& c : cases) {
    for (const float stored : {0.01f, 0.003f, 0.2f}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(stored));
      xFitTolerance = stored;
      tolerances.clear();
      storedTolerances.clear();
      pFitParams[c.pEntry] = 1.0f;
      // A bowl around 1 whose rmsd 2 lies one unit away: every tool refits a few times.
      Stub(c.pEntry, c.qEntry, [](float p, float) { return 1 + (p - 1) * (p - 1); });
      c.run(folder.file("tool.dat").c_str());
      ASSERT_FALSE(tolerances.empty());
      for (float t : tolerances) EXPECT_FLOAT_EQ(t, c.share * stored);
      for (float t : storedTolerances) EXPECT_EQ(t, stored);
      EXPECT_EQ(xFitTolerance, stored);
      FreeErrorGrid();
    }
  }
}

// ---- Confidence limits on a parabola -----------------------------------------------------------------

// rmsd(x) = r0 (1 + k (x - x0)^2) reaches c at x0 +- sqrt((c / r0 - 1) / k).
struct Parabola {
  float x0, r0, k;
  float Limit(float c, int side) const { return x0 + side * std::sqrt((c / r0 - 1) / k); }
  float operator()(float x) const { return r0 * (1 + k * (x - x0) * (x - x0)); }
};

TEST_F(ErrorSurfaces, ConfidenceLimitsOfAParabolaAreItsClosedFormCrossings) {
  struct Case {
    const char* name;
    bool s;      // s of component 1 or M (D)
    float v;     // the value the search starts from
    float h;     // test interval
    Parabola f;  // in the held value
    float c;
  };
  const Case cases[] = {
      {"s at the minimum", true, 5.0f, 0.01f, {5.0f, 0.005f, 4.0f}, 0.00505f},
      {"s beside the minimum", true, 5.02f, 0.01f, {5.0f, 0.005f, 4.0f}, 0.0052f},
      {"M with a coarse interval", false, 50000, 100, {50300, 0.01f, 1e-7f}, 0.0101f},
      {"a limit inside the first step", true, 5.0f, 0.5f, {5.0f, 0.005f, 4.0f}, 0.00505f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int entry = c.s ? 5 : 1;
    pFitParams[entry] = c.v;
    pbFitParams[entry] = 1;
    pbFitParams[9] = 1;  // another floating parameter, which the refits would move
    pFitParams[9] = 0.7f;
    pbFitS[1] = pbFitMorD[1] = 1;
    const std::vector<float> vectorBefore(pFitParams + 1, pFitParams + nFitParams + 1);
    Stub(entry, 0, [&](float x, float) {
      pFitParams[9] += 0.1f;  // what a refit does to the floating parameters
      return c.f(x);
    });
    float lower = 0, upper = 0;
    const ConfidenceSearch r =
        c.s ? ConfidenceLimitsS(c.h, c.c, &lower, &upper) : ConfidenceLimitsM(c.h, c.c, &lower, &upper);
    EXPECT_EQ(r.upper, LimitSearchEnd::kFound);
    EXPECT_EQ(r.lower, LimitSearchEnd::kFound);
    // The search stops inside the band of 1e-6 in rmsd or with a step below 1e-4 h: either way
    // within 2e-4 h of the crossing, or within the band's width divided by the slope.
    const float slope = 2 * c.f.r0 * c.f.k * std::fabs(c.f.Limit(c.c, 1) - c.f.x0);
    const float tolerance = std::max(2e-4f * c.h, 2e-6f / slope) + 1e-6f * std::fabs(c.v);
    EXPECT_NEAR(upper, c.f.Limit(c.c, 1), tolerance);
    EXPECT_NEAR(lower, c.f.Limit(c.c, -1), tolerance);
    EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + nFitParams + 1), vectorBefore);
    EXPECT_EQ(pbFitParams[entry], 0);
    EXPECT_EQ(c.s ? pbFitS[1] : pbFitMorD[1], 0);
    EXPECT_EQ(FitRun().bAbortFit, 0);
    EXPECT_LT(r.refits, 80);
  }
}

TEST_F(ErrorSurfaces, ConfidenceSideInTheBandAtTheBestFitIsTheBestFitValue) {
  pFitParams[5] = 5.0f;
  Stub(5, 0, [](float, float) { return 0.005f; });
  float lower = 0, upper = 0;
  const ConfidenceSearch r = ConfidenceLimitsS(0.01f, 0.005f, &lower, &upper);
  EXPECT_EQ(r.upper, LimitSearchEnd::kFound);
  EXPECT_EQ(r.lower, LimitSearchEnd::kFound);
  EXPECT_FLOAT_EQ(upper, 5.0f);
  EXPECT_FLOAT_EQ(lower, 5.0f);
  EXPECT_EQ(r.refits, 2);
}

// Searches that cannot end by themselves end anyway, and say how.
TEST_F(ErrorSurfaces, ConfidenceSearchEndsOnAStopARefusalOrAFlatProfile) {
  struct Case {
    const char* name;
    std::function<float(int call, float x)> refit;
    LimitSearchEnd upper, lower;
    int refits;
  };
  const Case cases[] = {
      // 500 refits a side.
      {"flat: never reaches c", [](int, float) { return 0.005f; }, LimitSearchEnd::kNotFound,
       LimitSearchEnd::kNotFound, 1000},
      {"refused at once", [](int, float) { return 0.0f; }, LimitSearchEnd::kRefused,
       LimitSearchEnd::kNotSearched, 1},
      {"stopped on the upper side", [](int call, float) { return call == 3 ? -1.0f : 0.005f; },
       LimitSearchEnd::kStopped, LimitSearchEnd::kNotSearched, 3},
      // The first trial value below the best fit is stopped (refits: not counted).
      {"stopped on the lower side",
       [](int, float x) {
         return x < 4.999f ? -1.0f : Parabola{5, 0.005f, 4}(x);
       },
       LimitSearchEnd::kFound, LimitSearchEnd::kStopped, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pFitParams[5] = 5.0f;
    pS[1] = 5.0f;
    const std::vector<float> vectorBefore(pFitParams + 1, pFitParams + nFitParams + 1);
    int call = 0;
    pfnRefitForErrorSurface = [&](float) {
      ++call;
      const float r = c.refit(call, pFitParams[5]);
      if (r == -1) FitRun().bAbortFit = 1;  // as a stopped refit leaves it
      return r;
    };
    float lower = 0, upper = 0;
    const ConfidenceSearch r = ConfidenceLimitsS(0.01f, 0.00505f, &lower, &upper);
    EXPECT_EQ(r.upper, c.upper);
    EXPECT_EQ(r.lower, c.lower);
    if (c.refits >= 0) {
      EXPECT_EQ(r.refits, c.refits);
    }
    EXPECT_EQ(std::vector<float>(pFitParams + 1, pFitParams + nFitParams + 1), vectorBefore);
    EXPECT_EQ(FitRun().bAbortFit, 0);
    if (c.upper != LimitSearchEnd::kFound) {
      EXPECT_FLOAT_EQ(upper, 0) << "written only when found";
    }
    if (c.lower != LimitSearchEnd::kFound) {
      EXPECT_FLOAT_EQ(lower, 0);
    }
  }
}

// Known table values of the F distribution's upper 5 % point: F(1, 2) = 18.513, F(4, 5) = 5.1922,
// F(9, 10) = 3.0204 (degrees of freedom N - 1 and N).
TEST(CriticalRmsd, FollowsTheTabulatedFStatistics) {
  struct Case {
    long n;
    double f;
  };
  for (const Case& c : {Case{2, 18.513}, Case{5, 5.1922}, Case{10, 3.0204}}) {
    const double expected = 0.01 * std::sqrt(c.f * c.n / (c.n - 1));
    EXPECT_NEAR(CriticalRmsd(0.01f, 0.95f, c.n), expected, 2e-4 * expected) << c.n;
  }
  EXPECT_EQ(CriticalRmsd(0.01f, 0.95f, 1), 0.0f);
  EXPECT_EQ(CriticalRmsd(0.01f, 0.95f, 0), 0.0f);
}

}  // namespace
}  // namespace fittest
