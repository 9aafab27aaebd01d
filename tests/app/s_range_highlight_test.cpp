// The s range of a c(s) peak shown in the fitted curves: the colour of a point from its apparent
// sedimentation coefficient (a table against the fade formula), and the curves drawn over the
// marker-edit scans (meniscus 5.90 cm, fit limits 6.70 / 7.00 cm, 50000 rpm, scans at 6000,
// 12000 and 18000 s) for c(s) and for the models that show nothing.  The apparent s of every point
// is computed here from ln(r / m) / (w^2 t); the colours read from the draw log.

#include "app/s_range_highlight.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "numerics/globals.h"
#include "plot/legible_colors.h"
#include "tests/app/marker_edit_fixture.h"

namespace {

using markertest::Prims;
using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;

QColor Colour(double sStar, float s1, float s2, double w1, double w2) {
  int rgb[3];
  SRangeHighlightColour(sStar, s1, s2, w1, w2, rgb);
  return QColor(rgb[0], rgb[1], rgb[2]);
}

TEST(SRangeHighlightColour, RedInsideFadingToGreyOutside) {
  // Range 3 .. 5 S, fade widths 1 and 4 S^2; s* in seconds.  g = exp(-d^2 / w) at d S from the
  // nearer end: red 150 + floor(105 g), green and blue 150 + floor(-150 g).
  const double w1 = 1, w2 = 4;
  struct Case {
    const char* name;
    double sStarS;  // S
    double w1, w2;
    QColor colour;
  };
  const double half = std::sqrt(-std::log(0.4999) * w1);  // g just below 0.5
  const Case cases[] = {
      {"exactly at the lower end: g = 1", 3, w1, w2, QColor(255, 0, 0)},
      {"inside", 4, w1, w2, QColor(255, 0, 0)},
      {"exactly at the upper end (inside)", 5, w1, w2, QColor(255, 0, 0)},
      {"g = 0.5 below", 3 - half, w1, w2, QColor(202, 75, 75)},
      {"g = 0.5 above, the upper width", 5 + std::sqrt(-std::log(0.4999) * w2), w1, w2, QColor(202, 75, 75)},
      {"far below", -40, w1, w2, QColor(150, 150, 150)},
      {"far above", 200, w1, w2, QColor(150, 150, 150)},
      {"a fade width of 0 is a sharp edge: at the end", 3, 0, w2, QColor(255, 0, 0)},
      {"a fade width of 0 is a sharp edge: beside it", 2.999, 0, w2, QColor(150, 150, 150)},
      {"a fade width of NaN is a sharp edge", 2.5, NAN, w2, QColor(150, 150, 150)},
      {"an infinite fade width is a sharp edge", 5.5, w1, INFINITY, QColor(150, 150, 150)},
      {"no apparent s (NaN) is grey", NAN, w1, w2, QColor(150, 150, 150)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(c.sStarS);
    EXPECT_EQ(Colour(c.sStarS * 1e-13, 3, 5, c.w1, c.w2), c.colour);
  }
}

class SRangeHighlight : public markertest::MarkerEditTest {
 protected:
  void SetUp() override {
    MarkerEditTest::SetUp();
    keep_.keep(VBAR, VBARRHO, RELVISCOSITY, xFrictionalRatio, xTemperatureK, bFitAvailable);
    VBAR = VBARRHO = 0.73f, RELVISCOSITY = 1, xFrictionalRatio = 1.2f, xTemperatureK = 293.15f;
    for (int k = 1; k <= nScans; ++k) pScanHeaders[pnScanOrder[k]].dTime = 6000.0 * k;
    bFitAvailable = 1;
    // The c(s) grid 0.5 .. 10 S.
    bContinuousModel = 1;
    bMCDinS = 1;
    ASSERT_TRUE(AllocDistributionArrays(20));
    for (int i = 1; i <= 20; ++i) pMCDGrid[i] = 0.5f * static_cast<float>(i);
    w->RenderClient();
    shown = w->BackingImage().copy();
  }
  void TearDown() override {
    FreeContiModelArrays();
    bMCDinS = bCsff0 = bDLSData = bContinuousModel = 0;
    MarkerEditTest::TearDown();
  }
  // The highlight drawn with its logs: the pen colours of the recorded points, and its pictures.
  std::set<QRgb> Draw(float s1, float s2, int* pictures = nullptr) {
    Prims log, recorded;
    w->SetDrawLog(&log);
    pDataPlot->pDrawLog = &recorded;
    HighlightSRangeInFits(*w, s1, s2);
    pDataPlot->pDrawLog = nullptr;
    w->SetDrawLog(nullptr);
    std::set<QRgb> colours;
    for (const auto& p : recorded)
      if (p.kind != Kind::Text) colours.insert(p.color.rgb());
    if (pictures) *pictures = panetest::CountPictures(log, "s range", Origin::Direct);
    return colours;
  }
  // The apparent s (S) of point j of scan i.
  static double SStar(int i, int j) {
    const double omega = 50000 * 2 * M_PI / 60;
    return std::log(ppScanRadius[i][j] / 5.90) / (omega * omega * pScanHeaders[i].dTime) * 1e13;
  }
  QImage shown;
  testkit::GlobalsRestorer keep_;
};

TEST_F(SRangeHighlight, PointsInsideTheRangeAreRedInEveryScansFittingRange) {
  int pictures = 0;
  const std::set<QRgb> colours = Draw(3.0f, 4.5f, &pictures);
  EXPECT_EQ(pictures, nScans);
  // Over the fitting range the scan at 6000 s spans about 7.7 .. 10.4 S, that at 12000 s 3.9 ..
  // 5.2 S and that at 18000 s 2.6 .. 3.5 S: the last two have red points.
  int inside = 0;
  for (int k = 1; k <= nScans; ++k) {
    const int i = pnScanOrder[k];
    for (int j = pnFitFirstPoint[i]; j <= pnFitLastPoint[i]; ++j)
      inside += SStar(i, j) > 3.0 && SStar(i, j) <= 4.5;
  }
  EXPECT_GT(inside, 10);
  EXPECT_TRUE(colours.count(QColor(255, 0, 0).rgb()));
  const QImage after = w->BackingImage();
  testkit::SaveImage(after, "s-range-highlight.png");
  // Outside the fitting range every pixel is as it was.
  const int left = X(6.70f) - 4, right = X(7.00f) + 4;
  int changed = 0;
  for (int y = PaneTop(); y < PaneBottom(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (x < left || x > right) changed += after.pixel(x, y) != shown.pixel(x, y);
  EXPECT_EQ(changed, 0);
  // Every colour drawn is on the fade, in its curve ink: red, or the ink of (150 + floor(105 g),
  // 150 + floor(-150 g), same).
  for (QRgb c : colours) {
    const QColor q(c);
    if (q == QColor(255, 0, 0)) continue;
    EXPECT_EQ(q.green(), q.blue());
    bool onFade = false;
    for (int step = 0; step <= 1000 && !onFade; ++step) {
      const double g = step / 1000.0;
      const int r = 150 + static_cast<int>(std::floor(105 * g)),
                gb = 150 + static_cast<int>(std::floor(-150 * g));
      const QColor ink = platform::ColorFromRef(CurveInk(platform::RGB(r, gb, gb)));
      onFade = std::abs(ink.red() - q.red()) <= 2 && std::abs(ink.green() - q.green()) <= 2;
    }
    EXPECT_TRUE(onFade) << q.name().toStdString();
  }
}

TEST_F(SRangeHighlight, ARangeBelowTheGridClampsToItsFirstValue) {
  // Both ends become 0.5 S: no point lies inside an empty range, none is red.
  const std::set<QRgb> colours = Draw(0.01f, 0.2f);
  EXPECT_FALSE(colours.empty());
  EXPECT_FALSE(colours.count(QColor(255, 0, 0).rgb()));
  // Scans whose apparent s is far above 0.5 S are grey (g all but 0: the ink of 150 grey).
  const QColor greyInk = platform::ColorFromRef(CurveInk(platform::RGB(150, 150, 150)));
  int grey = 0;
  for (QRgb c : colours) grey += QColor(c).red() == greyInk.red() && QColor(c).green() >= greyInk.green() - 1;
  EXPECT_GT(grey, 0);
}

TEST_F(SRangeHighlight, NothingIsDrawnForOtherModelsOrWithoutMeniscusOrSpeed) {
  struct Case {
    const char* name;
    std::function<void()> set;
    int pictures;
  };
  const Case cases[] = {
      {"c(s)", [] {}, 3},
      {"discrete model", [] { bContinuousModel = 0, bMCDinS = 0; }, 0},
      {"c(M)", [] { bMCDinS = 0; }, 0},
      {"light-scattering data", [] { bDLSData = 1; }, 0},
      {"c(s,ff0)", [] { bMCDinS = 0, bCsff0 = 1; }, 3},
      {"meniscus 0", [] { Meniscus = 0; }, 0},
      {"rotor speed 0", [] { pScanHeaders[pnScanOrder[nScans]].fRpm = 0; }, 0},
      {"a scan at time 0 is left out", [] { pScanHeaders[pnScanOrder[2]].dTime = 0; }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float meniscus = Meniscus, rpm = pScanHeaders[pnScanOrder[nScans]].fRpm;
    const double t2 = pScanHeaders[pnScanOrder[2]].dTime;
    c.set();
    int pictures = -1;
    Draw(2.0f, 4.0f, &pictures);
    EXPECT_EQ(pictures, c.pictures);
    bContinuousModel = 1, bMCDinS = 1, bCsff0 = 0, bDLSData = 0;
    Meniscus = meniscus;
    pScanHeaders[pnScanOrder[nScans]].fRpm = rpm;
    pScanHeaders[pnScanOrder[2]].dTime = t2;
  }
}

}  // namespace

namespace {

TEST_F(SRangeHighlight, WithRotorSpeedStepsTheScansOmegaSquaredTTakesThePlaceOfOmegaSquaredTimesT) {
  // Headers whose w^2 t is that of a constant 50000 rpm give the same colours; a scan without w^2 t
  // is left out.
  const std::set<QRgb> constant = Draw(3.0f, 4.5f);
  testkit::GlobalsRestorer keep;
  keep.keep(bVariableSpeed);
  bVariableSpeed = 1;
  const double omega = 50000 * 2 * M_PI / 60;
  for (int k = 1; k <= nScans; ++k) {
    ScanHeader& h = pScanHeaders[pnScanOrder[k]];
    h.dW2t = omega * omega * h.dTime;
  }
  EXPECT_EQ(Draw(3.0f, 4.5f), constant);
  pScanHeaders[pnScanOrder[2]].dW2t = 0;
  int pictures = 0;
  Draw(3.0f, 4.5f, &pictures);
  EXPECT_EQ(pictures, nScans - 1);
}

}  // namespace
