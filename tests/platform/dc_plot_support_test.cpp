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

// A positive font height is the cell height, whichever face the font set gives for the name or the
// family (some give faces with far taller cells for their size), and the ink of a text lies in the
// box that the drawing context reports for it (the box a window clears to replace the text).
TEST(DCPlotSupport, CellHeightHoldsForEveryFaceAndTheInkStaysInsideTheTextBox) {
  struct Case {
    const char* face;
    int family, height, weight;
  };
  const Case cases[] = {{"", platform::FF_MODERN, 16, 400},
                        {"", platform::FF_SWISS, 20, 400},
                        {"", platform::FF_ROMAN, 20, 400},
                        {"Arial", 0, 20, 400},
                        {"Arial", 0, 14, 400},
                        {"Arial", 0, 30, 700},
                        {"Times New Roman", 0, 24, 400},
                        {"Courier New", 0, 16, 400}};
  for (const Case& c : cases) {
    QImage img(900, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    std::vector<platform::Primitive> log;
    {
      QPainter painter(&img);
      platform::DC dc(painter, &log);
      platform::FontSpec font{c.height, 0, 0, c.weight, false, c.face};
      font.family = c.family;
      dc.SelectFont(font);
      dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
      dc.SetBkTransparent(false);
      dc.SetBkColor(QColor(250, 250, 250));
      dc.TextOut(10, 20, "Total A = 0.165876; gjpqy_|[]");
      const QFontInfo info(painter.font());
      SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + " -> " +
                   info.family().toStdString());
      const double cell = dc.GetTextExtent("Xg").height();
      EXPECT_LE(cell, c.height + 1.0);
      EXPECT_GE(cell, 0.8 * c.height);
    }
    ASSERT_EQ(log.size(), 1u);
    const QRectF box = log[0].bounds;
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 160) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.top(), std::floor(box.top())) << c.face << " " << c.height;
    EXPECT_LE(ink.bottom() + 1, std::ceil(box.bottom())) << c.face << " " << c.height;
    EXPECT_GE(ink.left() + 1, std::floor(box.left())) << c.face << " " << c.height;
    EXPECT_LE(ink.right(), std::ceil(box.right()) + 1) << c.face << " " << c.height;
  }
}
