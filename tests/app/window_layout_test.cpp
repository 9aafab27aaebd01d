// How the main window lays out what it draws, checked on the rendered window at the default client
// size (1000 x 720) and a large one (1600 x 1000): the data and residual panes map a radius to the
// same pixel column, marker lines stay inside the data plot's frame, the marker-edit buttons are
// legible in the platform's text metrics, the fit information covers no axis title, the residual
// pane's tick labels stand apart and the "integrate" button covers no text of the panes (at 1000 x
// 720 and 1280 x 800), and every program's main window fits a 1280 x 800 screen.  The images are saved under
// the build folder for a look.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/marker_lines.h"
#include "app/select_range_button.h"
#include "distrib/distribution_arrays.h"
#include "distrib/globals.h"
#include "fit/engine_entries.h"
#include "fit/globals.h"
#include "platform/qt/screen_fit.h"
#include "plot/client_pixels.h"
#include "plot/cwinplot.h"
#include "plot/data_panes.h"
#include "plot/distribution_plot.h"
#include "plot/globals.h"
#include "plot/screen_button.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/canvas_map.h"
#include "tests/app/pane_window_fixture.h"
#include "tests/plot/pane_scans.h"
#include "tests/testkit/main_window.h"

namespace {

using Prims = std::vector<platform::Primitive>;

const QSize kSizes[] = {QSize(1000, 720), QSize(1600, 1000)};

std::string Name(const char* what, QSize size) {
  return std::string(what) + "-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
         ".png";
}

class WindowLayout : public panetest::PaneWindowTest {
 protected:
  void Load() {
    panetest::PaneScans setup;
    setup.residual = [](int k, int j) { return 0.004f * std::sin(0.9f * j + k); };
    PaneWindowTest::Load(setup);
    MINMENISCUS = 5.95f, MAXMENISCUS = 6.04f, MINBOTTOM = 7.16f, MAXBOTTOM = 7.25f;
    bFitAvailable = 1;
  }
  QImage Show(QSize size) {
    w->SetClientSize(size.width(), size.height());
    w->Invalidate();
    return w->RenderClient().convertToFormat(QImage::Format_RGB32);
  }
};

// The pixel column of radius v in a plot as the window shows it.
int Column(const CWINPlot& plot, float v, float width) { return MarkerPixelX(plot, v, width); }

TEST_F(WindowLayout, DataAndResidualPanesMapARadiusToTheSameColumn) {
  Load();
  // With the residual histogram beside the residual pane, too.
  for (const bool histogram : {false, true})
    for (const QSize size : kSizes) {
      SCOPED_TRACE(size.width());
      SCOPED_TRACE(histogram ? "with the histogram" : "without the histogram");
      bShowResidualHistogram = histogram ? 1 : 0;
      LayoutAndRenderMainPlots();
      const QImage image = Show(size);
      testkit::SaveImage(image, Name(histogram ? "panes-x-mapping-histogram" : "panes-x-mapping", size));
      ASSERT_NE(pResidualPlot, nullptr);
      EXPECT_EQ(pResidualPlot->nLeft, pDataPlot->nLeft);
      EXPECT_EQ(pResidualPlot->nRight, pDataPlot->nRight);
      if (histogram) {
        ASSERT_NE(pResidualHistPlot, nullptr);
        EXPECT_GT(pResidualHistPlot->nLeft, pResidualPlot->nRight)
            << "the histogram stands beside the residuals";
      }
      EXPECT_EQ(pResidualPlot->xMin, pDataPlot->xMin);
      EXPECT_EQ(pResidualPlot->xMax, pDataPlot->xMax);
      for (float v : {5.95f, 6.05f, 6.5f, 7.0f, 7.15f, 7.25f})
        EXPECT_EQ(Column(*pResidualPlot, v, w->fClientWidth), Column(*pDataPlot, v, w->fClientWidth)) << v;
      // The residuals are drawn only over the fitting range: nothing of a scan's colour left of it
      // inside the residual frame.
      const int left = Column(*pResidualPlot, FitLeftLim, w->fClientWidth);
      const int frameLeft = ClientPixelX(pResidualPlot->nLeft, w->fClientWidth);
      const int top = ClientPixelY(pResidualPlot->nTop, w->fClientHeight) + 2,
                bottom = ClientPixelY(pResidualPlot->nBottom, w->fClientHeight) - 2;
      int coloured = 0;
      for (int y = top; y <= bottom; ++y)
        for (int x = frameLeft + 2; x < left - 2; ++x) {
          const QColor c = image.pixelColor(x, y);
          coloured += c.saturation() > 60;
        }
      EXPECT_EQ(coloured, 0);
    }
  bShowResidualHistogram = 0;
  LayoutAndRenderMainPlots();
}

// A data range zoomed in past the meniscus bounds: the bounds' dashed lines are not drawn left of
// the frame, over the axis and its tick labels.
TEST_F(WindowLayout, MarkerLinesStayInsideTheDataPlotsFrame) {
  Load();
  for (const QSize size : kSizes) {
    SCOPED_TRACE(size.width());
    w->SetClientSize(size.width(), size.height());
    pDataPlot->SetRange(6.2f, 7.0f, -0.1f, 1.0f);
    pDataPlot->MakeMetaFile();
    const QImage image = Show(size);
    testkit::SaveImage(image, Name("markers-clipped", size));
    const int frameLeft = ClientPixelX(pDataPlot->nLeft, w->fClientWidth);
    const int frameRight = ClientPixelX(pDataPlot->nRight, w->fClientWidth);
    const int top = ClientPixelY(nDataPlotTop, w->fClientHeight),
              bottom = ClientPixelY(nDataPlotBottom, w->fClientHeight);
    const QColor bound = platform::ColorFromRef(MarkerInk(crBoundMarker)),
                 meniscus = platform::ColorFromRef(MarkerInk(crMeniscusMarker));
    // A line is a column holding its colour over many rows (a text's edge may hold one pixel).
    int outside = 0;
    for (int x = 0; x < image.width(); ++x) {
      if (x >= frameLeft && x <= frameRight) continue;
      int rows = 0;
      for (int y = top; y < bottom; ++y) {
        const QColor c = image.pixelColor(x, y);
        rows += c == bound || c == meniscus;
      }
      outside += rows >= 10;
    }
    EXPECT_EQ(outside, 0);
    // A line inside the range is still drawn.
    const int inside = Column(*pDataPlot, 6.5f, w->fClientWidth);
    w->DrawMarkerLine(inside, crMeniscusMarker, 1);
    EXPECT_EQ(w->RenderClient().convertToFormat(QImage::Format_RGB32).pixelColor(inside, (top + bottom) / 2),
              meniscus);
    pDataPlot->FullScale();
    pDataPlot->MakeMetaFile();
  }
}

// The confirm and cancel buttons beside a moved marker: at least a line of the platform's text
// high, wide enough for their labels, and their labels drawn about as large as that text.
TEST_F(WindowLayout, MarkerEditButtonsAreSizedFromTheTextMetrics) {
  Load();
  const QFontMetrics metrics(QGuiApplication::font());
  for (const QSize size : kSizes) {
    SCOPED_TRACE(size.width());
    Show(size);
    const int x = Column(*pDataPlot, 6.5f, w->fClientWidth), y = size.height() / 3;
    w->ShowConfirmButtons(x, y);
    const QImage image = w->RenderClient().convertToFormat(QImage::Format_RGB32);
    testkit::SaveImage(image.copy(x - 20, y - 60, 240, 120), Name("confirm-buttons", size));
    ASSERT_NE(pConfirmButton, nullptr);
    ASSERT_NE(pCancelButton, nullptr);
    for (const CScreenButton* b : {pConfirmButton, pCancelButton}) {
      const QRect r(QPoint(ClientPixelX(std::min(b->nLeft, b->nRight), size.width()),
                           ClientPixelY(std::min(b->nTop, b->nBottom), size.height())),
                    QPoint(ClientPixelX(std::max(b->nLeft, b->nRight), size.width()),
                           ClientPixelY(std::max(b->nTop, b->nBottom), size.height())));
      EXPECT_GE(r.height(), metrics.height() + 4) << b->pszOffText;
      EXPECT_GE(r.width(), metrics.horizontalAdvance(b->pszOffText) + 8) << b->pszOffText;
      // The label's ink: rows holding its colour inside the face.
      int first = -1, last = -1;
      for (int py = r.top() + 1; py < r.bottom(); ++py)
        for (int px = r.left() + 1; px < r.right(); ++px) {
          const QColor c = image.pixelColor(px, py);
          if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60) {
            if (first < 0) first = py;
            last = py;
          }
        }
      ASSERT_GE(first, 0) << b->pszOffText;
      EXPECT_GE(last - first + 1, metrics.ascent() * 6 / 10) << b->pszOffText;
    }
    w->DestroyConfirmButtons(false);
  }
}

// The fit information of Ctrl+O (rows of text from the top left of the window) covers neither the
// data plot's axis titles nor the residual plot's.
TEST_F(WindowLayout, FitInformationCoversNoAxisTitle) {
  Load();
  for (const QSize size : kSizes) {
    SCOPED_TRACE(size.width());
    Show(size);
    // The axis titles' boxes in client pixels, from the plots' own recordings.
    Prims log;
    w->SetDrawLog(&log);
    w->SendCommand(CM_SHOW_LAST_FIT_INFO);
    w->SetDrawLog(nullptr);
    // The titles as the panes stand with the report shown (the canvas below the report's band).
    std::vector<QRectF> titles;
    const QRectF canvas = w->ClientRectF();
    for (CWINPlot* plot : {pDataPlot, pResidualPlot}) {
      Prims recorded;
      plot->pDrawLog = &recorded;
      plot->MakeMetaFile();
      plot->pDrawLog = nullptr;
      const double sx = canvas.width() / static_cast<double>(platform::kCanvasWidth),
                   sy = canvas.height() / static_cast<double>(platform::kCanvasHeight);
      for (const platform::Primitive& p : recorded)
        if (p.kind == platform::Primitive::Kind::Text &&
            (p.text == plot->szXLabel || p.text == plot->szYLabel))
          titles.push_back(QRectF(canvas.left() + p.bounds.left() * sx, canvas.top() + p.bounds.top() * sy,
                                  p.bounds.width() * sx, p.bounds.height() * sy));
    }
    ASSERT_GE(titles.size(), 2u);
    const QImage image = w->RenderClient();
    testkit::SaveImage(image, Name("fit-information", size));
    int texts = 0;
    for (const platform::Primitive& p : log) {
      if (p.kind != platform::Primitive::Kind::Text || p.origin != platform::Primitive::Origin::Direct)
        continue;
      ++texts;
      for (const QRectF& title : titles)
        EXPECT_FALSE(p.bounds.intersects(title))
            << "\"" << p.text << "\" at " << p.bounds.x() << "," << p.bounds.y();
    }
    EXPECT_GE(texts, 8);
  }
}

// Each program's main window, at its own size, placed on a 1280 x 800 screen: all of it, frame
// included, lies on the screen, and its client area keeps a usable size.
TEST(WindowsOnTheScreen, EveryMainWindowFitsA1280By800Screen) {
  const QRect screen(0, 0, 1280, 800);
  for (BuildMode mode : {BuildMode::Analysis, BuildMode::MStar, BuildMode::Fenk}) {
    SCOPED_TRACE(static_cast<int>(mode));
    testkit::TestProgram program(mode);
    TXLAWindow& w = program.Start();
    platform::FitWindowToScreen(w, screen);
    const QRect frame(w.pos(), w.size().grownBy(QMargins(4, 32, 4, 4)));  // move() places the frame
    EXPECT_TRUE(screen.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << " x " << frame.height();
    EXPECT_GE(w.width(), 640);
    EXPECT_GE(w.height(), 480);
    EXPECT_LE(w.minimumSizeHint().width(), screen.width());
    EXPECT_LE(w.minimumSizeHint().height(), screen.height());
  }
}

}  // namespace

namespace {

// The text boxes a plot draws (tick labels and axis titles), in client pixels of the window's
// canvas, with their texts.
std::vector<std::pair<std::string, QRectF>> TextBoxes(CWINPlot& plot, const QRectF& canvas) {
  Prims recorded;
  plot.pDrawLog = &recorded;
  plot.MakeMetaFile();
  plot.pDrawLog = nullptr;
  const double sx = canvas.width() / platform::kCanvasWidth, sy = canvas.height() / platform::kCanvasHeight;
  std::vector<std::pair<std::string, QRectF>> boxes;
  for (const platform::Primitive& p : recorded)
    if (p.kind == platform::Primitive::Kind::Text && !p.text.empty())
      boxes.emplace_back(p.text,
                         QRectF(canvas.left() + p.bounds.left() * sx, canvas.top() + p.bounds.top() * sy,
                                p.bounds.width() * sx, p.bounds.height() * sy));
  return boxes;
}

// The rows of the image between top and bottom that hold ink between the columns left and right.
std::vector<int> InkRows(const QImage& image, int left, int right, int top, int bottom) {
  std::vector<int> rows;
  for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y)
    for (int x = std::max(0, left); x <= std::min(image.width() - 1, right); ++x)
      if (qGray(image.pixel(x, y)) < 200) {
        rows.push_back(y);
        break;
      }
  return rows;
}

}  // namespace

// The residual pane's y tick labels at 1000 x 720 and 1280 x 800, in the default layout and with a
// distribution's pane below it (where the residual pane is shortest): no two label boxes meet, and
// between the inks of two neighbouring labels lies a blank pixel row.  The distribution pane's
// "integrate" button covers no tick label and no axis title of the data, residual and distribution
// panes.  The images are saved for a look.
TEST_F(WindowLayout, ResidualTickLabelsStandApartAndTheIntegrateButtonCoversNoText) {
  // Residuals of several sizes: their labels are of several widths and steps.
  // (negative: the residuals lie between 0 and its size, as those of scans without a fit do)
  for (const float amplitude : {0.004f, 0.05f, 0.3f, 0.8f, 2.5f, 70.0f, -0.8f, -0.35f})
    for (const bool distribution : {false, true})
      for (const QSize size : {QSize(1000, 720), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        SCOPED_TRACE(distribution ? "with the distribution pane" : "default layout");
        SCOPED_TRACE(amplitude);
        if (!distribution && size.width() == 1000) {
          // The default layout again, and the scans with residuals of this size.
          DestroySelectRangeButton();
          FreeContiModelArrays();
          panetest::PaneScans setup;
          setup.residual = [amplitude](int k, int j) {
            return amplitude > 0 ? amplitude * std::sin(0.9f * j + k)
                                 : -amplitude * (0.5f + 0.5f * std::sin(0.9f * j + k));
          };
          PaneWindowTest::Load(setup);
          bFitAvailable = 1;
        }
        if (distribution && !pDistributionPlot) {
          bContinuousModel = 1, bMCDinS = 1;
          ASSERT_TRUE(AllocDistributionArrays(5));
          const float values[] = {0.25f, 1.25f, 2, 0.75f, 0.25f};
          for (int i = 1; i <= 5; ++i) {
            pMCDGrid[i] = 2.0f * static_cast<float>(i);
            pMCDValues[i] = values[i - 1];
          }
          MakeDistributionPlot();
        }
        Show(size);
        if (distribution) {
          // Made as the distribution's display makes it, at this client size.
          DestroySelectRangeButton();
          CreateSelectRangeButton();
          ASSERT_NE(pSelectRangeButton, nullptr);
        }
        const QImage image = Show(size);
        const std::string look = std::string(distribution ? "distribution-" : "") + std::to_string(amplitude);
        testkit::SaveImage(image, Name(("residual-ticks-" + look).c_str(), size));
        const QRectF canvas = w->ClientRectF();
        ASSERT_NE(pResidualPlot, nullptr);

        // The y tick labels: left of the frame, beside it (not the axis title).
        std::vector<QRectF> labels;
        const double frameLeft =
            canvas.left() + pResidualPlot->nLeft * canvas.width() / platform::kCanvasWidth;
        const double frameBottom =
            canvas.top() + pResidualPlot->nBottom * canvas.height() / platform::kCanvasHeight;
        for (const auto& [text, box] : TextBoxes(*pResidualPlot, canvas))
          if (text != pResidualPlot->szYLabel && box.right() <= frameLeft && box.top() < frameBottom)
            labels.push_back(box);
        ASSERT_GE(labels.size(), 3u);
        std::sort(labels.begin(), labels.end(),
                  [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
        for (std::size_t k = 1; k < labels.size(); ++k)
          EXPECT_FALSE(labels[k].intersects(labels[k - 1])) << k;
        // Their inks: as many runs of inked rows as labels, each apart from the next.
        double left = labels[0].left(), right = labels[0].right();
        for (const QRectF& box : labels)
          left = std::min(left, box.left()), right = std::max(right, box.right());
        const std::vector<int> rows =
            InkRows(image, static_cast<int>(left), static_cast<int>(right) - 1,
                    static_cast<int>(labels.front().top()) - 2, static_cast<int>(labels.back().bottom()) + 2);
        // Four times enlarged for a look.
        const QRect column(
            QPoint(static_cast<int>(left) - 4, static_cast<int>(labels.front().top()) - 4),
            QPoint(static_cast<int>(frameLeft) + 40, static_cast<int>(labels.back().bottom()) + 4));
        testkit::SaveImage(image.copy(column).scaled(column.size() * 4),
                           Name(("residual-tick-labels-" + look).c_str(), size));
        int runs = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) runs += k == 0 || rows[k] > rows[k - 1] + 1;
        EXPECT_EQ(runs, static_cast<int>(labels.size())) << "labels touching";

        if (!distribution) continue;
        const QRectF button = canvasmap::PixelRect(
            *w, QRectF(QPointF(pSelectRangeButton->nLeft, pSelectRangeButton->nTop),
                       QPointF(pSelectRangeButton->nRight, pSelectRangeButton->nBottom)));
        // Drawn where its rectangle is (where a click hits it): its grey face fills most of it.
        int face = 0;
        const QRect inside = button.toRect().intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
          for (int x = inside.left(); x <= inside.right(); ++x)
            face += image.pixelColor(x, y) == QColor(200, 200, 200);
        EXPECT_GT(face, inside.width() * inside.height() / 3);
        for (CWINPlot* plot : {pDataPlot, pResidualPlot, pDistributionPlot})
          for (const auto& [text, box] : TextBoxes(*plot, canvas))
            EXPECT_FALSE(button.intersects(box))
                << "\"integrate\" over \"" << text << "\" at " << box.x() << "," << box.y();
      }
  DestroySelectRangeButton();
  FreeContiModelArrays();
}
