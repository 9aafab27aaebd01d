// The residual bitmap's colours in its four modes, its full scale, its pixels (one row per scan in
// time order, one column per grid point inside the fit limits) and the band it is drawn into.

#include "plot/residual_bitmap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fit/rmsd.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/globals.h"
#include "scandata/globals.h"
#include "tests/plot/pane_scans.h"

namespace {

using platform::RGB;

// One colour expectation. The residual is given as a multiple of the full scale, so a case reads
// the same whatever scale the test picks.
struct ColorCase {
  bool grey, shading, highlight;
  float residualInFullScales;
  COLORREF expected;
  const char* why;
};

// Shaded cases follow e = floor(128 r / S), limited to -128..127 and added to 128. For r = 0.5 S,
// e is 64 and the grey is 192; at 2 S without highlight, e stops at 127 and gives 255. In colour,
// red takes 128 + e while green takes 128 - |e|, hence (192, 64, 64). Without shading only the
// sign of the residual counts.
TEST(ResidualBitmapColor, FourModesAndTheHighlightOfExtremes) {
  const float S = 0.04f;
  const ColorCase cases[] = {
      {true, true, true, 0.0f, RGB(128, 128, 128), "grey at 0"},
      {true, true, true, 0.5f, RGB(192, 192, 192), "half scale: e = 64"},
      {true, true, true, -0.5f, RGB(64, 64, 64), "e = -64"},
      {true, true, true, 1.0f, RGB(255, 255, 255), "full scale: highlighted from white"},
      {true, true, true, 2.0f, RGB(255, 0, 255), "twice full scale: magenta"},
      {true, true, true, 3.0f, RGB(255, 0, 255), "beyond: stays magenta"},
      {true, true, true, -2.0f, RGB(255, 0, 0), "minus twice: red"},
      {true, true, true, -1.5f, RGB(63, 0, 0), "under: black to red, 255 * 0.25"},
      {true, true, false, 2.0f, RGB(255, 255, 255), "without highlight: e = 127"},
      {true, true, false, -2.0f, RGB(0, 0, 0), "without highlight: e = -128"},
      {true, false, true, 0.3f, RGB(255, 255, 255), "three levels: white above"},
      {true, false, true, -0.3f, RGB(0, 0, 0), "black below"},
      {true, false, true, 0.0f, RGB(128, 128, 128), "grey at 0"},
      {false, true, true, -1.0f, RGB(0, 0, 255), "colour: blue at -S"},
      {false, true, true, -3.0f, RGB(0, 0, 255), "and at -3S, highlight or not"},
      {false, true, true, 3.0f, RGB(255, 1, 1), "red at +3S"},
      {false, true, true, 0.5f, RGB(192, 64, 64), "grey to red"},
      {false, true, true, 0.0f, RGB(128, 128, 128), "grey at 0"},
      {false, false, true, 0.2f, RGB(255, 0, 0), "red above"},
      {false, false, true, -0.2f, RGB(0, 0, 255), "blue below"},
      {false, false, true, 0.0f, RGB(255, 255, 255), "white at 0"},
  };
  for (const ColorCase& c : cases)
    EXPECT_EQ(ResidualBitmapColor(c.residualInFullScales * S, S, c.grey, c.shading, c.highlight), c.expected)
        << c.why;
}

TEST(ResidualBitmapColor, WithoutAFullScaleEveryResidualIsZero) {
  // A NaN residual compares false with every number, so it is tried here beside ordinary values;
  // with scale 0 it must still get the colour of zero.
  for (float r : {0.0f, 0.01f, -1.0f, NAN}) {
    EXPECT_EQ(ResidualBitmapColor(r, 0.0f, true, true, true), RGB(128, 128, 128)) << r;
    EXPECT_EQ(ResidualBitmapColor(r, 0.0f, false, false, true), RGB(255, 255, 255)) << r;
  }
  // A NaN scale fails both scale == 0 and scale <= 0, so this case needs its own check.
  EXPECT_EQ(ResidualBitmapColor(0.01f, NAN, true, true, true), RGB(128, 128, 128));
}

// Each test installs its own scans; clearing them afterwards keeps the global data, flags and
// display settings from reaching the next test.
class ResidualBitmap : public ::testing::Test {
 protected:
  void TearDown() override { panetest::ResetPanes(); }
};

TEST_F(ResidualBitmap, FullScaleIsSetAutoscaledOrThreeRmsdForFluorescence) {
  panetest::PaneScans setup;
  // Residuals from -0.02 to 0.0325 across the fit range.
  setup.residual = [](int k, int j) { return k == 1 ? (j % 2 ? 0.0325f : -0.02f) : 0.0f; };
  panetest::InstallPaneScans(setup);
  // The autoscaled case below reads yMin and yMax of this plot, so it has to be current before
  // they are compared.
  UpdateResidualPlot(true);
  xBitmapFullScale = 0.2f;
  EXPECT_FLOAT_EQ(ResidualBitmapFullScale(), 0.2f);
  xBitmapFullScale = 0;
  EXPECT_NEAR(pResidualPlot->yMin, -0.02f, 1e-7);
  EXPECT_NEAR(pResidualPlot->yMax, 0.0325f, 1e-7);
  // The upper extreme is the larger in magnitude here, 0.0325 against 0.02, and becomes the full
  // scale.
  EXPECT_EQ(ResidualBitmapFullScale(), pResidualPlot->yMax);
  bFluorescenceData = 1;
  // With fluorescence data the expected scale is three times the rmsd, although the setting is a
  // positive 1.
  xBitmapFullScale = 1;
  EXPECT_FLOAT_EQ(ResidualBitmapFullScale(), 3 * CalculateRmsd());
}

TEST_F(ResidualBitmap, OneRowPerScanInTimeOrderOneColumnPerGridPointInsideTheLimits) {
  panetest::PaneScans setup;
  // Scan 2 fits too low everywhere, scan 3 too high; scan 1 exactly.
  setup.residual = [](int k, int) { return k == 1 ? 0.0f : k == 2 ? 0.011f : -0.011f; };
  panetest::InstallPaneScans(setup);
  // File order differs from time order: the earliest scan is file scan 2.
  pScanHeaders[2].dTime = 1;
  // Maps time position to file scan: image row 0 shows scan 2, row 1 scan 1 and row 2 scan 3.
  pnScanOrder[1] = 2, pnScanOrder[2] = 1, pnScanOrder[3] = 3;
  // Set after InstallPaneScans, whose reset would put 0.05 back. The residuals are then 0.55 of
  // the full scale, inside the shaded range.
  xBitmapFullScale = 0.02f;
  bBitmapGrey = 0;  // colour, shading
  const QImage image = MakeResidualBitmap();
  // Both grid limits belong to the fit range, hence the + 1.
  ASSERT_EQ(image.width(), nGridFitLast - nGridFitFirst + 1);
  ASSERT_EQ(image.height(), 3);
  // Samples near both ends and in the middle, two columns in from each edge.
  for (int x : {2, image.width() / 2, image.width() - 3}) {
    // e = floor(+-0.011 * 128 / 0.02) = 70 and -71.
    EXPECT_EQ(image.pixelColor(x, 0), QColor(198, 58, 58)) << "row 1 is the earliest scan";
    // e = 70 gives 128 + 70 = 198 and 128 - 70 = 58 in the row above; floor makes the negative
    // side -71, so the row below has 57 and 199.
    EXPECT_EQ(image.pixelColor(x, 1), QColor(128, 128, 128)) << "exact fit";
    EXPECT_EQ(image.pixelColor(x, 2), QColor(57, 57, 199)) << "too high";
  }
}

TEST_F(ResidualBitmap, AllZeroResidualsOfFluorescenceDataAreGrey) {
  // A full scale of 3 rmsd is 0 here: every pixel is e = 0, nothing divides by zero.
  panetest::PaneScans setup;
  setup.type = 'F';
  // No residual function is set, so fit and signal agree at every point and the rmsd is 0.
  panetest::InstallPaneScans(setup);
  xBitmapFullScale = 0;
  ASSERT_EQ(ResidualBitmapFullScale(), 0.0f);
  const QImage image = MakeResidualBitmap();
  // A null image has no pixels, so the loops below would pass without checking anything.
  ASSERT_FALSE(image.isNull());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixelColor(x, y), QColor(128, 128, 128));
}

// A client size in pixels with the number of scans and the histogram setting, and the band
// expected in client pixels.
struct BandCase {
  int scans;
  int width, height;
  bool histogram;
  QRect expected;
  const char* why;
};

// With 3 scans on a 500 pixel high client, y = 275 + 1 - 3 = 273, so the band still ends at 276.
// With 300 scans the height is limited to 200 rows at 1000 pixels and 100 rows at 500.
TEST_F(ResidualBitmap, BandLiesAboveTheResidualPlotAsWideAsItsFrame) {
  const BandCase cases[] = {
      // x = floor(104 W / 1400), width = floor(1260 W / 1400); bottom at the band's bottom:
      // y = floor(550 H / 1000) + floor(n H / 1000) - n.
      {3, 1400, 1000, false, QRect(104, 550, 1260, 3), "one pixel row per scan"},
      {3, 700, 500, false, QRect(52, 273, 630, 3), "3 rows also on a small client"},
      {3, 1400, 1000, true, QRect(104, 550, 980, 3), "beside the histogram: 104..1084"},
      {120, 1400, 1000, false, QRect(104, 550, 1260, 120), "120 scans"},
      {300, 1400, 1000, false, QRect(104, 550, 1260, 200), "more scans than half the pane: shrunk into it"},
      {300, 700, 500, false, QRect(52, 275, 630, 100), "shrunk into 100 rows"},
  };
  for (const BandCase& c : cases) {
    panetest::PaneScans setup;
    setup.scans = c.scans;
    // A coarse step leaves 27 points per scan instead of 261, which keeps the sets of 300 scans
    // small.
    setup.dr = 0.05f;
    panetest::InstallPaneScans(setup);
    // Must follow InstallPaneScans, since its reset hides the histogram and the band would keep
    // the full width.
    bShowResidualHistogram = c.histogram;
    EXPECT_EQ(ResidualBitmapRect(c.width, c.height), c.expected) << c.why;
  }
}

}  // namespace
