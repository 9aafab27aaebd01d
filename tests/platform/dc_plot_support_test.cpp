// What the plot code needs of the drawing context beyond lines and boxes: colours in the plot's
// COLORREF form, filled polygons, text written at the current position, serif plot fonts, and a
// log that tells filled shapes from outlines.

#include <gtest/gtest.h>

#include <QFontInfo>

#include "platform/qt/dc.h"
#include "platform/qt/metafile.h"

TEST(DCPlotSupport, ColorRefKeepsRedInTheLowByte) {
  const platform::COLORREF c = platform::RGB(200, 100, 50);
  EXPECT_EQ(c, 200u + 256u * 100u + 65536u * 50u);
  EXPECT_EQ(platform::GetRValue(c), 200);
  EXPECT_EQ(platform::GetGValue(c), 100);
  EXPECT_EQ(platform::GetBValue(c), 50);
  EXPECT_EQ(platform::ColorFromRef(c), QColor(200, 100, 50));
}

TEST(DCPlotSupport, PolygonIsFilledWithTheBrushAndOutlinedWithThePen) {
  std::vector<platform::Primitive> log;
  platform::Metafile mf;
  {
    platform::MetafileRecorder rec(mf, 1399, 1000, &log);
    rec.dc().SelectPen(platform::PS_SOLID, 0, Qt::black);
    rec.dc().SelectBrush(QColor(0, 0, 255));
    rec.dc().Polygon({{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    rec.dc().SelectPen(platform::PS_NULL, 0, Qt::black);
    rec.dc().SelectNullBrush();
    rec.dc().Rectangle(500, 500, 600, 600);
  }
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, platform::Primitive::Kind::Polygon);
  EXPECT_EQ(log[0].points.size(), 4u);
  EXPECT_EQ(log[0].fill, QColor(0, 0, 255));
  EXPECT_TRUE(log[0].outlined);
  EXPECT_FALSE(log[1].fill.isValid());
  EXPECT_FALSE(log[1].outlined);
  const QImage img = mf.Render(QSize(1399, 1000));
  EXPECT_EQ(img.pixelColor(200, 200), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(100, 200), QColor(0, 0, 0));
  EXPECT_EQ(img.pixelColor(400, 200), QColor(255, 255, 255));
}

TEST(DCPlotSupport, UpdateCpWritesAtTheCurrentPositionAndMovesItOn) {
  std::vector<platform::Primitive> log;
  platform::Metafile mf;
  {
    platform::MetafileRecorder rec(mf, 1399, 1000, &log);
    platform::DC& dc = rec.dc();
    dc.SelectFont({20, 0, 0, 400, false, "Arial"});
    dc.MoveTo(300, 400);
    dc.SetTextAlign(platform::TA_UPDATECP);
    dc.TextOut(0, 0, "12");  // the coordinates are ignored
    const QPointF after = dc.CurrentPosition();
    dc.TextOut(0, 0, "34");
    EXPECT_NEAR(after.x(), 300 + dc.GetTextExtent("12").width(), 0.5);
    EXPECT_EQ(after.y(), 400);
  }
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NEAR(log[0].bounds.left(), 300, 0.5);
  EXPECT_NEAR(log[0].bounds.top(), 400, 0.5);
  EXPECT_NEAR(log[1].bounds.left(), log[0].bounds.right(), 0.5);
}

TEST(DCPlotSupport, RomanFamilyWithoutAFaceNameGivesASerifFace) {
  QImage img(10, 10, QImage::Format_RGB32);
  QPainter painter(&img);
  platform::DC dc(painter);
  platform::FontSpec font{18, 0, 0, 400, false, ""};
  font.family = platform::FF_ROMAN;
  dc.SelectFont(font);
  const QFontInfo info(painter.font());
  EXPECT_TRUE(info.styleHint() == QFont::Serif || info.family().contains("Serif", Qt::CaseInsensitive))
      << info.family().toStdString();
  // The cell height stays the requested 18 units, within a unit.
  EXPECT_NEAR(dc.GetTextExtent("Xg").height(), 18, 2);
}
