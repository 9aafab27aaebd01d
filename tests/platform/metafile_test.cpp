// Metafiles on the 1399 x 1000 logical canvas, replayed onto client rectangles and pages.

#include <gtest/gtest.h>

#include "platform/qt/metafile.h"
#include "tests/testkit/testkit.h"

namespace {

// A frame from (140, 100) to (1259, 900) in logical units, drawn filled so that its edges are
// easy to find in a rendered image.
platform::Metafile FramePicture(std::vector<platform::Primitive>* log = nullptr) {
  platform::Metafile mf;
  platform::MetafileRecorder rec(mf, platform::kCanvasWidth, platform::kCanvasHeight, log);
  rec.dc().FillRect(QRectF(QPointF(140, 100), QPointF(1259, 900)), Qt::blue);
  return mf;
}

// Bounds of the blue pixels of an image, relative to its size.
QRectF BlueBounds(const QImage& img) {
  int l = img.width(), t = img.height(), r = -1, b = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == QColor(Qt::blue)) {
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
  return QRectF(double(l) / img.width(), double(t) / img.height(), double(r - l + 1) / img.width(),
                double(b - t + 1) / img.height());
}

}  // namespace

TEST(Metafile, ReplayedOntoTwoClientSizesKeepsTheFrameAtTheSameRelativePlace) {
  const platform::Metafile mf = FramePicture();
  const QRectF big = BlueBounds(mf.Render(QSize(1400, 1000)));
  const QRectF small = BlueBounds(mf.Render(QSize(700, 500)));
  // Expected: 140/1399 .. 1259/1399 across, 0.1 .. 0.9 down, to within a pixel of the small image.
  EXPECT_NEAR(big.left(), 140.0 / 1399, 1.0 / 700);
  EXPECT_NEAR(big.top(), 0.1, 1.0 / 500);
  EXPECT_NEAR(big.right(), 1259.0 / 1399, 2.0 / 700);
  EXPECT_NEAR(big.bottom(), 0.9, 2.0 / 500);
  EXPECT_NEAR(small.left(), big.left(), 1.5 / 700);
  EXPECT_NEAR(small.top(), big.top(), 1.5 / 500);
  EXPECT_NEAR(small.right(), big.right(), 1.5 / 700);
  EXPECT_NEAR(small.bottom(), big.bottom(), 1.5 / 500);
}

TEST(Metafile, IsotropicReplayKeepsTheAspectAndCentres) {
  const platform::Metafile mf = FramePicture();
  QImage page(2000, 1000, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  mf.PlayIsotropic(p, QRectF(0, 0, 2000, 1000));
  p.end();
  const QRectF b = BlueBounds(page);
  // The canvas becomes 1399 x 1000 pixels centred in 2000: it starts at 300.5 px.
  EXPECT_NEAR(b.left() * 2000, 300.5 + 140, 2);
  EXPECT_NEAR(b.width() * 2000, 1119, 2);
}

TEST(Metafile, EmptyMetafilePlaysNothing) {
  platform::Metafile mf;
  EXPECT_TRUE(mf.IsEmpty());
  const QImage img = mf.Render(QSize(50, 40));
  EXPECT_EQ(img.pixelColor(25, 20), QColor(Qt::white));
}

TEST(Metafile, SvgExportHoldsTheDrawing) {
  const QByteArray svg = FramePicture().ToSvg();
  EXPECT_TRUE(svg.contains("<svg"));
  EXPECT_TRUE(svg.contains("viewBox=\"0 0 1399 1000\""));
}

TEST(DC, TextAlignmentPlacesTheTextBoxAroundItsReferencePoint) {
  std::vector<platform::Primitive> log;
  platform::Metafile mf;
  {
    platform::MetafileRecorder rec(mf, 1399, 1000, &log);
    platform::DC& dc = rec.dc();
    dc.SelectFont({30, 0, 0, 400, false, "Arial"});
    dc.SetTextAlign(platform::TA_CENTER | platform::TA_TOP);
    dc.TextOut(700, 500, "Radius");
    dc.SetTextAlign(platform::TA_RIGHT | platform::TA_BOTTOM);
    dc.TextOut(700, 500, "Radius");
    dc.SelectFont({30, 0, 900, 400, false, "Arial"});
    dc.SetTextAlign(platform::TA_CENTER | platform::TA_TOP);
    dc.TextOut(100, 500, "Absorbance");
  }
  ASSERT_EQ(log.size(), 3u);
  const QRectF centred = log[0].bounds, rightBottom = log[1].bounds, vertical = log[2].bounds;
  EXPECT_NEAR(centred.center().x(), 700, 1);
  EXPECT_NEAR(centred.top(), 500, 1);
  EXPECT_NEAR(rightBottom.right(), 700, 1);
  EXPECT_NEAR(rightBottom.bottom(), 500, 1);
  // Rotated by 90 degrees counter-clockwise: the text runs upward, its top edge on the left.
  EXPECT_GT(vertical.height(), vertical.width());
  EXPECT_NEAR(vertical.center().y(), 500, 1);
  EXPECT_NEAR(vertical.left(), 100, 1);
}
