// Taking the fitted noise out of the scans and putting the time-invariant part back.  The noise is
// a straight line in radius, so that its interpolation onto the scans is exact and the truth is
// signal - noise(r); the gridded signals must follow exactly once, whether the grid holds copies or
// the scans' own arrays.

#include "scandata/noise_subtraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "scandata/globals.h"
#include "scandata/radial_grid.h"
#include "scandata/scanfile_format.h"
#include "tests/scandata/scan_read_back.h"
#include "tests/scandata/scan_set_builder.h"
#include "tests/testkit/core.h"
#include "tests/testkit/scan_files.h"

namespace {

int gShown = 0;

class NoiseSubtraction : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanDataGlobals();
    Meniscus = 5.8f;
    Bottom = 7.3f;
    gShown = 0;
    pfnShowNoiseSubtraction = [] { ++gShown; };
  }
  void TearDown() override {
    pfnShowNoiseSubtraction = nullptr;
    ResetScanDataGlobals();
  }

  static float TI(float r) { return 0.02f * (r - 6.5f); }
  static float Signal(int s, float r) { return 0.3f * s + 0.1f * r; }

  // Three scans of 101 points from first + 0 .. 1 cm, signal 0.3 s + 0.1 r, fit 0.5; the grid built;
  // TI noise TI(R) on the grid, RI noise 0.1, -0.2, 0.3.
  void Scans(bool interference, const float first[3]) {
    std::vector<TestScan> scans;
    for (int s = 1; s <= 3; ++s) {
      TestScan scan = LinearScan("0000" + std::to_string(s) + ".RA1", 100.0 * s, 101, first[s - 1], 0.01f,
                                 0.3f * static_cast<float>(s), 0.1f);
      scans.push_back(scan);
    }
    InstallScanSet(scans);
    for (int s = 1; s <= 3; ++s)
      for (int p = 1; p <= 101; ++p) ppScanFit[s][p] = 0.5f;
    bInterferenceData = interference ? 1 : 0;
    bAbsorbanceData = interference ? 0 : 1;
    ASSERT_EQ(BuildCommonRadialGrid(), 0);
    for (int k = 1; k <= nGridPoints; ++k) pTINoise[k] = TI(pGridRadius[k]);
    const float ri[] = {0.1f, -0.2f, 0.3f};
    for (int s = 1; s <= 3; ++s) pRINoise[s] = ri[s - 1];
  }

  // Every scan point against signal - removed(s, r), fit against 0.5 - removed(s, r), and every
  // gridded value against the grid's own start value minus removed(s, R).  Scan points beyond the
  // grid's ends get the noise by the interpolation's end rule (a mean of the ten end values), not
  // by the line: they are left out.
  template <class F>
  void ExpectRemoved(F removed, const std::vector<std::vector<float>>& gridBefore) {
    for (int s = 1; s <= 3; ++s) {
      for (int p = 1; p <= pnScanPoints[s]; ++p) {
        const float r = ppScanRadius[s][p];
        if (r < pGridRadius[1] || r > pGridRadius[nGridPoints]) continue;
        ASSERT_NEAR(ppScanSignal[s][p], Signal(s, r) - removed(s, r), 2e-5f) << s << " " << p;
        ASSERT_NEAR(ppScanFit[s][p], 0.5f - removed(s, r), 2e-5f) << s << " " << p;
      }
      for (int k = 1; k <= nGridPoints; ++k)
        ASSERT_NEAR(ppGridSignal[s][k],
                    gridBefore[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(k)] -
                        removed(s, pGridRadius[k]),
                    2e-5f)
            << s << " " << k;
    }
  }
  std::vector<std::vector<float>> Grid() const {
    std::vector<std::vector<float>> g;
    for (int s = 1; s <= 3; ++s) g.emplace_back(ppGridSignal[s], ppGridSignal[s] + nGridPoints + 1);
    return g;
  }

  testkit::ScriptedDialogHost dialogs_;
};

TEST_F(NoiseSubtraction, TimeInvariantNoiseGoesOutAndComesBackOnEveryKindOfGrid) {
  struct Case {
    const char* name;
    bool interference;
    float first[3];
    bool interpolated;
  };
  const Case cases[] = {{"absorbance", false, {6.0f, 6.0f, 6.0f}, true},
                        {"interference sharing one grid", true, {6.0f, 6.0f, 6.0f}, false},
                        {"interference on an interpolated grid", true, {6.0f, 6.003f, 6.006f}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gShown = 0;
    Scans(c.interference, c.first);
    ASSERT_EQ(bGridInterpolated, c.interpolated ? 1 : 0);
    const auto grid = Grid();
    EXPECT_EQ(SubtractTINoiseFromData(true), 0);
    ExpectRemoved([](int, float r) { return TI(r); }, grid);
    for (int k = 1; k <= nGridPoints; ++k) {
      ASSERT_EQ(pTINoise[k], 0);
      ASSERT_NEAR(pTINoiseSubtracted[k], TI(pGridRadius[k]), 1e-7f);
    }
    // The grid means follow the gridded signals.
    const int k = nGridPoints / 3;
    EXPECT_NEAR(pGridMeanOverScans[k], (ppGridSignal[1][k] + ppGridSignal[2][k] + ppGridSignal[3][k]) / 3,
                1e-6f);
    EXPECT_EQ(gShown, 1);

    // A second subtraction takes out the (now zero) noise; the restore puts the whole back.
    EXPECT_EQ(SubtractTINoiseFromData(true), 0);
    ExpectRemoved([](int, float r) { return TI(r); }, grid);
    EXPECT_EQ(RestoreTINoiseToData(true), 0);
    ExpectRemoved([](int, float) { return 0.0f; }, grid);
    for (int k2 = 1; k2 <= nGridPoints; ++k2) {
      ASSERT_NEAR(pTINoise[k2], TI(pGridRadius[k2]), 1e-7f);
      ASSERT_EQ(pTINoiseSubtracted[k2], 0);
    }
    EXPECT_EQ(gShown, 3);
  }
}

TEST_F(NoiseSubtraction, RadiallyInvariantNoiseGoesOutOnceAndAllNoiseNeedsItFitted) {
  const float first[3] = {6.0f, 6.0f, 6.0f};
  const float ri[] = {0.1f, -0.2f, 0.3f};
  Scans(false, first);
  auto grid = Grid();
  EXPECT_EQ(SubtractRINoiseFromData(true), 0);
  ExpectRemoved([&](int s, float) { return ri[s - 1]; }, grid);
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(pRINoise[s], 0);
  EXPECT_EQ(SubtractRINoiseFromData(true), 0);  // takes out 0
  ExpectRemoved([&](int s, float) { return ri[s - 1]; }, grid);

  // All noise: RI and TI in one go; nothing without fitted RI noise, whatever TI holds.
  Scans(false, first);
  grid = Grid();
  gShown = 0;
  EXPECT_EQ(SubtractAllNoiseFromData(false), 0);
  ExpectRemoved([](int, float) { return 0.0f; }, grid);
  EXPECT_EQ(gShown, 0);
  EXPECT_EQ(SubtractAllNoiseFromData(true), 0);
  ExpectRemoved([&](int s, float r) { return ri[s - 1] + TI(r); }, grid);
  EXPECT_EQ(gShown, 1);
  // The RI part cannot be restored; the TI part can.
  EXPECT_EQ(RestoreTINoiseToData(true), 0);
  ExpectRemoved([&](int s, float) { return ri[s - 1]; }, grid);
}

TEST_F(NoiseSubtraction, NothingHappensWithoutTheFittedNoiseOrWithLightScatteringData) {
  const float first[3] = {6.0f, 6.0f, 6.0f};
  Scans(false, first);
  const auto grid = Grid();
  EXPECT_EQ(SubtractTINoiseFromData(false), 0);
  EXPECT_EQ(RestoreTINoiseToData(false), 0);
  EXPECT_EQ(SubtractRINoiseFromData(false), 0);
  float baseline = 0.25f;
  EXPECT_EQ(SubtractBaselineFromData(false, &baseline), 0);
  bDLSData = 1;
  EXPECT_EQ(SubtractTINoiseFromData(true), 0);
  EXPECT_EQ(SubtractAllNoiseFromData(true), 0);
  bDLSData = 0;
  ExpectRemoved([](int, float) { return 0.0f; }, grid);
  EXPECT_EQ(gShown, 0);
  EXPECT_FLOAT_EQ(pTINoise[5], TI(pGridRadius[5]));

  EXPECT_EQ(SubtractBaselineFromData(true, &baseline), 0);
  ExpectRemoved([](int, float) { return 0.25f; }, grid);
  EXPECT_EQ(baseline, 0);
}

TEST_F(NoiseSubtraction, EquilibriumScanIsWrittenInsideTheFitLimitsWithTheTotalNoiseTakenOut) {
  const float first[3] = {6.0f, 6.0f, 6.0f};
  Scans(false, first);
  FitLeftLim = 6.2f;
  FitRightLim = 6.8f;
  ApplyLeftFitLimit();
  ApplyRightFitLimit();
  // Half of the noise was taken out of the loaded scans before: the file loses all of it.
  for (int k = 1; k <= nGridPoints; ++k) {
    pTINoiseSubtracted[k] = pTINoise[k] / 2;
    pTINoise[k] /= 2;
  }
  testkit::TempFolder folder;
  testkit::ScanFileSpec eq = testkit::MakeScan('R', 131, 5.9, 0.01, [](double r) { return 0.5 + 0.2 * r; });
  testkit::WriteTestScan(folder.file("eq.RA1"), eq);
  EXPECT_EQ(SubtractTINoiseFromEqScan(folder.file("eq.RA1"), folder.file("RTI.RA1"), true), 0);
  ReadBack out = Read(folder.file("RTI.RA1"));
  ASSERT_TRUE(out.ok);
  ASSERT_GT(out.n, 50);
  EXPECT_GE(out.r.front(), pGridRadius[nGridFitFirst]);
  EXPECT_LE(out.r.back(), pGridRadius[nGridFitLast]);
  EXPECT_NEAR(out.r.front(), 6.2f, 0.011f);
  EXPECT_NEAR(out.r.back(), 6.8f, 0.011f);
  for (int p = 0; p < out.n; ++p) {
    const float r = out.r[static_cast<std::size_t>(p)];
    EXPECT_NEAR(out.y[static_cast<std::size_t>(p)], 0.5f + 0.2f * r - TI(r), 2e-5f);
  }
  EXPECT_NE(std::string(out.header.szComment).find("time-independent noise corrected file "),
            std::string::npos);
  EXPECT_EQ(out.header.cType, 'R');
  EXPECT_EQ(bAbsorbanceData, 1);

  // Intensity data: the scan is converted to absorbance first, and the file says so.
  bIntensityData = 1;
  bAbsorbanceData = 0;
  testkit::ScanFileSpec in = testkit::MakeScan('I', 131, 5.9, 0.01, [](double) { return 200.0; });
  in.third.assign(131, 0);
  for (int p = 0; p < 131; ++p) in.third[static_cast<std::size_t>(p)] = 400 + p;  // reference channel
  testkit::WriteTestScan(folder.file("eq.RI1"), in);
  float *r = nullptr, *y = nullptr, *t = nullptr;
  int n = 0;
  ScanHeader h;
  ASSERT_TRUE(ReadScanFile(folder.file("eq.RI1").c_str(), &h, &n, &r, &y, &t, nullptr, 0));
  bIntensityData = 1;
  bAbsorbanceData = 0;
  const float expected = std::log10(t[50] / y[50]) - TI(r[50]);
  const float at = r[50];
  free_vector(r, 1, n);
  free_vector(y, 1, n);
  if (t) free_vector(t, 1, n);
  EXPECT_EQ(SubtractTINoiseFromEqScan(folder.file("eq.RI1"), folder.file("RTI.RI1"), true), 0);
  out = Read(folder.file("RTI.RI1"));
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.header.cType, 'R');
  int k = 0;
  while (k < out.n && out.r[static_cast<std::size_t>(k)] < at - 1e-4f) ++k;
  ASSERT_LT(k, out.n);
  EXPECT_NEAR(out.y[static_cast<std::size_t>(k)], expected, 2e-5f);
  bIntensityData = 0;
  bAbsorbanceData = 1;

  // An unreadable scan: its path under "LOAD ERROR"; nothing written.
  EXPECT_EQ(SubtractTINoiseFromEqScan(folder.file("none.RA1"), folder.file("x.RA1"), true), 1);
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].caption, "LOAD ERROR");
  EXPECT_EQ(dialogs_.asked()[0].text, folder.file("none.RA1"));
  EXPECT_FALSE(testkit::ReadFile(folder.file("x.RA1")).size() > 0);
}

}  // namespace
