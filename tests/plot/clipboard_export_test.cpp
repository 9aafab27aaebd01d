// Tables and plot pictures on the clipboard: what another program finds when it pastes them.

#include "plot/clipboard_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/cursors.h"
#include "plot/cwinplot.h"
#include "tests/plot/plot_test_util.h"
#include "tests/plot/table_text.h"
#include "tests/testkit/testkit.h"

namespace {

using tabletext::Cells;
using tabletext::Rows;

// Two scans with their own radii; 1-based arrays (slot 0 unused).  Scan 1 has its fit range at
// points 2..4, scan 2 at 1..5.
struct TwoScans {
  float r1[6] = {0, 5.9f, 6.0f, 6.1f, 6.2f, 6.3f};
  // The 9.0 at points 1 and 5 lies outside the fit range 2..4, so a 9 in the table would show that
  // the range was ignored.
  float y1[6] = {0, 9.0f, 0.25f, 6.78123f, 1.5e-05f, 9.0f};
  float r2[6] = {0, 6.05f, 6.15f, 6.25f, 6.35f, 6.45f};
  // 1234567 has more than six digits and comes out as 1.23457e+06, while 0.000123456 keeps its
  // plain form.
  float y2[6] = {0, -1.0f, 1234567.0f, 0.000123456f, 2.0f, -0.5f};
  // These tables point into the same object, so a copied TwoScans would still refer to the arrays
  // of the original.
  float* x[3] = {nullptr, r1, r2};
  float* y[3] = {nullptr, y1, y2};
  int first[3] = {0, 2, 1};
  int last[3] = {0, 4, 5};
};

TEST(ClipboardTables, ScanPairsAreTabSeparatedWithShorterScansPaddedAndNoHeader) {
  TwoScans t;
  // Rows pair the scans by place in their ranges, not by radius: the first row holds point 2 of
  // scan 1 beside point 1 of scan 2. The longer range sets the row count, here 5 against 3.
  const std::string text = ScanColumnsTableText(t.x, t.y, t.first, t.last, 2, nullptr);
  EXPECT_EQ(text,
            "6\t0.25\t6.05\t-1\n"
            "6.1\t6.78123\t6.15\t1.23457e+06\n"
            "6.2\t1.5e-05\t6.25\t0.000123456\n"
            "\t\t6.35\t2\n"
            "\t\t6.45\t-0.5\n");
  // Five rows of four cells, each row ended by a bare line feed.
  const std::vector<std::string> rows = Rows(text);
  ASSERT_EQ(rows.size(), 5u);
  for (const std::string& row : rows) {
    EXPECT_EQ(Cells(row).size(), 4u) << row;
    EXPECT_EQ(row.find('\r'), std::string::npos);
  }
}

TEST(ClipboardTables, PairsFollowTheOrderListAndALastScanThatEndsEarlyKeepsItsCells) {
  TwoScans t;
  const int order[3] = {0, 2, 1};  // scan 2 first
  const std::vector<std::string> rows = Rows(ScanColumnsTableText(t.x, t.y, t.first, t.last, 2, order));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], "6.05\t-1\t6\t0.25");
  // Scan 1 has three points, so the fourth row ends in two empty cells; their tabs must stay, or
  // the columns would shift when pasted.
  EXPECT_EQ(rows[3], "6.35\t2\t\t");
  EXPECT_EQ(Cells(rows[4]).size(), 4u);
  // A scan without points in its range gives empty pairs only.
  t.last[1] = 1;
  // Scan 1 now runs 2..1 and scan 2 runs 1..0. A last below its first is an empty range, and with
  // no points at all there is not even a row of tabs.
  t.last[2] = 0;
  EXPECT_EQ(ScanColumnsTableText(t.x, t.y, t.first, t.last, 2, nullptr), "");
}

TEST(ClipboardTables, CommonXColumnWithValueColumnsInOrderAndColumnsOfUnequalLength) {
  float x[5] = {0, 1.0f, 2.0f, 3.0f, 4.0f};
  float a[5] = {0, 0.5f, 0.25f, 0.125f, 0.0625f};
  float b[3] = {0, 10.0f, 20.0f};  // two values only
  float* columns[3] = {nullptr, a, b};
  // The column count of 1 keeps b out of the table, so b needs no limit here although row 3 lies
  // past its end.
  EXPECT_EQ(ColumnsTableText(x, columns, 2, 3, 1, nullptr), "2\t0.25\n3\t0.125\n");
  const int order[3] = {0, 2, 1};
  // Limits go by column number, not by place in the order: b is column 2 and stands first, but its
  // limit is columnLast[2] = 2. Without it rows 3 and 4 would read past the end of b.
  const int columnLast[3] = {0, 4, 2};
  EXPECT_EQ(ColumnsTableText(x, columns, 1, 4, 2, order, columnLast),
            "1\t10\t0.5\n"
            "2\t20\t0.25\n"
            "3\t\t0.125\n"
            "4\t\t0.0625\n");
  EXPECT_EQ(ColumnsTableText(x, columns, 3, 2, 2, nullptr), "") << "last before first: no rows";
}

// The largest tables users copy: every row, every cell, the last value exact.
TEST(ClipboardTables, SixtyScansOfTwoThousandPointsArriveWhole) {
  constexpr int kScans = 60, kPoints = 2000;
  std::vector<std::vector<float>> r(kScans + 1), y(kScans + 1);
  std::vector<float*> xs(kScans + 1, nullptr), ys(kScans + 1, nullptr);
  std::vector<int> first(kScans + 1, 1), last(kScans + 1, kPoints);
  for (int s = 1; s <= kScans; ++s) {
    r[s].assign(kPoints + 1, 0.0f);
    y[s].assign(kPoints + 1, 0.0f);
    for (int j = 1; j <= kPoints; ++j) {
      // The last radius is 6 + 0.0005 * 2000 = 7, which the table writes as 7.
      r[s][j] = 6.0f + 0.0005f * static_cast<float>(j);
      y[s][j] = -1.23456e-07f * static_cast<float>(s * j);  // 12 characters each
    }
    // The pointers are taken after both arrays have their final size; a later assign could move
    // the storage and leave them dangling.
    xs[s] = r[s].data();
    ys[s] = y[s].data();
  }
  // The copy function is not handed this clipboard, so it has to be in place before the call.
  testkit::RecordingClipboard clipboard;
  CopyScanColumnsToClipboard(xs.data(), ys.data(), first.data(), last.data(), kScans, nullptr);
  const std::string text = clipboard.text();
  // The whole table must arrive as one clipboard change, not in pieces.
  ASSERT_EQ(clipboard.changes, 1);
  const std::vector<std::string> rows = Rows(text);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kPoints));
  const std::vector<std::string> lastRow = Cells(rows.back());
  ASSERT_EQ(lastRow.size(), 2u * kScans);
  char expected[32];
  // The expected text is made from the stored float, so rounding in the multiplication above
  // affects both sides alike.
  std::snprintf(expected, sizeof expected, "%g", static_cast<double>(y[kScans][kPoints]));
  EXPECT_EQ(lastRow.back(), expected);
  EXPECT_EQ(lastRow[0], "7");
  for (const std::string& row : rows) ASSERT_EQ(Cells(row).size(), 2u * kScans);
}

TEST(ClipboardTables, HourglassWhileTheTableIsWrittenThenTheArrow) {
  float x[3] = {0, 1.0f, 2.0f};
  float a[3] = {0, 3.0f, 4.0f};
  float* columns[2] = {nullptr, a};
  testkit::RecordingClipboard clipboard;
  testkit::CursorLog cursors;
  CopyColumnsToClipboard(x, columns, 1, 2, 1, nullptr);
  EXPECT_EQ(clipboard.text(), "1\t3\n2\t4\n");
  // The whole sequence is compared, so a repeated hourglass or a missing final arrow fails too.
  EXPECT_EQ(cursors.cursors,
            (std::vector<platform::Cursor>{platform::Cursor::Wait, platform::Cursor::Arrow}));
}

TEST(ClipboardPictures, PlotPictureIsItsMetafileAsSvgWithABitmapOfItsOwnAspect) {
  auto curve = plottest::MakeCurve({1.0f, 3.0f, 2.0f});
  CWINPlot plot;
  plot.SetPlotRect(50, 75, 950, 975);
  testkit::RecordingClipboard clipboard;
  EXPECT_FALSE(CopyPlotToClipboard(nullptr));
  // The plot has neither a curve nor a picture yet. Both refusals must leave the clipboard
  // untouched, which the zero change count confirms.
  EXPECT_FALSE(CopyPlotToClipboard(&plot)) << "nothing rendered yet";
  EXPECT_EQ(clipboard.changes, 0);

  plot.AddCurve(&curve->curve);
  plot.SetCurveColor(0, RGB(0, 0, 255));
  ASSERT_TRUE(plot.MakeMetaFile());
  ASSERT_TRUE(CopyPlotToClipboard(&plot));
  EXPECT_EQ(clipboard.changes, 1);
  // The picture is the plot's own rectangle (frame, tick labels, a margin), at the plot's aspect
  // and as large as the 13 x 9 bound allows.
  const QRectF own = PlotPictureRect(&plot);
  ASSERT_FALSE(own.isEmpty());
  EXPECT_LE(own.left(), plot.nLeft - 20) << "the tick labels are in it";
  EXPECT_GE(own.right(), plot.nRight);
  EXPECT_LE(own.top(), plot.nTop);
  EXPECT_GE(own.bottom(), plot.nBottom + 10);
  // The aligned rectangle is the smallest one in whole units around the picture; the SVG's view
  // box and the bitmap's scale are both measured by it.
  const QRect box = own.toAlignedRect();
  EXPECT_NE(
      clipboard.svg.indexOf(QString("viewBox=\"0 0 %1 %2\"").arg(box.width()).arg(box.height()).toUtf8()),
      -1);
  const QSize size = clipboard.image.size();
  // The bound of 13 x 9 is 1300 x 900 pixels here, and the picture fills it in at least one
  // direction.
  EXPECT_TRUE(size.width() == 1300 || size.height() == 900) << size.width() << " x " << size.height();
  const double scale = size.height() / static_cast<double>(box.height());
  // Width and height are whole pixels, so the common scale can only be met to within about a
  // pixel.
  EXPECT_NEAR(size.width(), box.width() * scale, 1.5);
  testkit::SaveImage(clipboard.image, "clipboard-plot-picture.png");
  // The curve's colour is in the picture, where the plot draws it: its middle point, the highest.
  const int px = static_cast<int>((plot.MapX(2.0f) - box.left()) * scale),
            py = static_cast<int>((plot.MapY(3.0f) - box.top()) * scale);
  bool found = false;
  // Scaling and rounding can shift the point a little, so a 7 x 7 pixel square around it is
  // searched for one pixel of pure blue.
  for (int dx = -3; dx <= 3 && !found; ++dx)
    for (int dy = -3; dy <= 3 && !found; ++dy)
      found = clipboard.image.pixelColor(px + dx, py + dy) == QColor(0, 0, 255);
  EXPECT_TRUE(found);
}

}  // namespace
