// The right mouse button as the user uses it, events in the system's order: bands over the data
// pane that zoom and push the zoom history (a table), right double clicks that step back, an
// integration band over the c(s) distribution that shades, integrates and zooms, and the molar
// mass read under the pointer with Ctrl.  Window 1400 x 1000 (logical x = pixel x) over the
// marker-edit scans; the c(s) is two Gaussians at 3 S and 8 S with vbar 0.73, density 1, relative
// viscosity 1 and f/f0 1.2.

#include "app/right_button.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "distrib/distribution_arrays.h"
#include "distrib/distribution_display.h"
#include "numerics/globals.h"
#include "platform/core/cursors.h"
#include "platform/core/sound_cues.h"
#include "plot/distribution_plot.h"
#include "tests/app/canvas_map.h"
#include "tests/app/marker_edit_fixture.h"

namespace {

using markertest::Prims;
using Kind = platform::Primitive::Kind;
using Origin = platform::Primitive::Origin;

constexpr double kNA = 6.02214e23;

// M (g/mol) of a particle of f/f0 phi with s (S), vbar 0.73 in a buffer of density 1 with the
// viscosity of water at 20 C: M = (s NA phi 6 pi eta (3 vbar / (4 pi NA))^(1/3) / (1 - vbar))^1.5.
double SphereMass(double s, double phi) {
  const double k = std::cbrt(3 * 0.73 / (4 * M_PI * kNA));
  return std::pow(s * 1e-13 * kNA * phi * 6 * M_PI * 0.01002 * k / (1 - 0.73), 1.5);
}

class RightButton : public markertest::MarkerEditTest {
 protected:
  void SetUp() override {
    MarkerEditTest::SetUp();
    keep_.keep(VBAR, VBAR20, fBufferDensity, VBARRHO, RELVISCOSITY, xFrictionalRatio, xTemperatureK);
    keep_.keep(bInfoWizardMessages, DataZoom().nZoomLevel, bZoomHistoryHasY, bZoomBand, bRangeBand,
               bRightDragging);
    VBAR = VBAR20 = 0.73f, fBufferDensity = 1, VBARRHO = 0.73f, RELVISCOSITY = 1, xFrictionalRatio = 1.2f;
    xTemperatureK = 293.15f;
    bInfoWizardMessages = 0;
    for (const char* sound : {"sounds/ok.wav", "sounds/error.wav"})
      testkit::WriteFile(program.file(sound), "RIFF");
    bSoundOn = 1;
    CountSoundFiles();
    ClearZoomHistory();
    bZoomHistoryHasY = 0;
  }
  void TearDown() override {
    FreeContiModelArrays();
    for (std::uint8_t* flag :
         {&bMCDinS, &bCsff0, &bRangeZoom, &bRangeSelectionArmed, &bIntegrationRangeRequest})
      *flag = 0;
    w->bBandActive = 0;
    ClearZoomHistory();
    MarkerEditTest::TearDown();
  }
  // c(s): Gaussians of height 1 at 3 S and 0.5 at 8 S over 0.05 .. 15.05 S, in its pane.
  void MakeCs() {
    bContinuousModel = 1;
    bMCDinS = 1;
    const int n = 301;
    ASSERT_TRUE(AllocDistributionArrays(n));
    for (int i = 1; i <= n; ++i) {
      const double s = 0.05 + 0.05 * (i - 1);
      pMCDGrid[i] = static_cast<float>(s);
      pMCDGridAlt[i] = static_cast<float>(SphereMass(s, 1.2));
      pMCDValues[i] = pMCDValues2[i] = static_cast<float>(std::exp(-0.5 * (s - 3) * (s - 3) / 0.09) +
                                                          0.5 * std::exp(-0.5 * (s - 8) * (s - 8) / 0.25));
    }
    MakeDistributionDisplay();
    ASSERT_NE(pDistributionPlot, nullptr);
    w->Invalidate();
    before = w->RenderClient();
  }
  int Sounds(const char* name) const {
    int n = 0;
    for (const auto& p : program.sounds.played) n += p.path == program.file(std::string("sounds/") + name);
    return n;
  }
  // A right-button drag in the system's order: press, moves in steps with the button held, release.
  void Band(QPoint from, QPoint to, int steps = 4) { testkit::Drag(*w, from, to, steps, Qt::RightButton); }
  // The distribution plot's abscissa at pixel x (logical x = pixel x at this size).
  static float DistX(int x) {
    return (static_cast<float>(x) - pDistributionPlot->xOffset) / pDistributionPlot->xScale;
  }
  static int DistPixel(float s) { return pDistributionPlot->MapX(s); }
  int DistRow(double fraction) const {
    return canvasmap::PixelY(*w, nDistPlotTop + fraction * (nDistPlotBottom - nDistPlotTop));
  }

  testkit::GlobalsRestorer keep_;
};

// ---- Zoom bands and zooming back ------------------------------------------------------------

TEST_F(RightButton, ABandWiderThanTenPixelsZoomsTheDataPlotAndPushesOneEntry) {
  const int y0 = PaneTop() + 60, y1 = PaneBottom() - 60;
  // The data values at the band's edges, from the plot's map at the start (one pixel = 1 / scale).
  const float xs = pDataPlot->xScale, ys = pDataPlot->yScale;
  const auto dataX = [&](int px) { return (px - pDataPlot->xOffset) / xs; };
  // A client row is taken to the logical row it falls in (a row is more than a logical unit high
  // below the band).
  const auto dataY = [&](int py) {
    return (static_cast<float>(static_cast<int>(canvasmap::LogicalY(*w, py))) - pDataPlot->yOffset) / ys;
  };
  struct Case {
    const char* name;
    int x0, x1;
    bool zooms;
  };
  const int a = X(6.0f);
  const Case cases[] = {
      {"ten pixels", a, a + 10, false},
      {"ten pixels drawn leftward", a + 10, a, false},
      {"eleven pixels", a, a + 11, true},
      {"drawn from right to left", X(7.0f), a, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    ClearZoomHistory();
    const float expectX0 = dataX(std::min(c.x0, c.x1)), expectX1 = dataX(std::max(c.x0, c.x1));
    const float expectY0 = dataY(y1), expectY1 = dataY(y0);
    Band(QPoint(c.x0, y0), QPoint(c.x1, y1));
    EXPECT_EQ(w->bBandActive, 0);
    EXPECT_EQ(bRightDragging, 0);
    EXPECT_EQ(w->CurrentCursor(), platform::Cursor::Arrow);
    if (!c.zooms) {
      EXPECT_EQ(DataZoom().nZoomLevel, 0);
      EXPECT_EQ(w->BackingImage(), before) << "the band left no pixel changed";
      continue;
    }
    ASSERT_EQ(DataZoom().nZoomLevel, 1);
    EXPECT_FLOAT_EQ(DataZoom().pZoomXMin[1], expectX0);
    EXPECT_FLOAT_EQ(DataZoom().pZoomXMax[1], expectX1);
    EXPECT_FLOAT_EQ(DataZoom().pZoomYMin[1], expectY0);
    EXPECT_FLOAT_EQ(DataZoom().pZoomYMax[1], expectY1);
    EXPECT_NEAR(DataZoom().pZoomXMin[1], std::min(c.x0, c.x1) == a ? 6.0f : 7.0f, 1.0f / xs);
    EXPECT_FLOAT_EQ(pDataPlot->xMin, DataZoom().pZoomXMin[1]);
    EXPECT_FLOAT_EQ(pDataPlot->xMax, DataZoom().pZoomXMax[1]);
    EXPECT_FLOAT_EQ(pDataPlot->yMin, DataZoom().pZoomYMin[1]);
    EXPECT_FLOAT_EQ(pDataPlot->yMax, DataZoom().pZoomYMax[1]);
    EXPECT_EQ(bZoomHistoryHasY, 1);
  }
  testkit::SaveImage(w->RenderClient(), "right-button-zoomed.png");
}

TEST_F(RightButton, TheTenthAndLaterZoomsOverwriteTheLastEntryAndDoubleClicksStepBack) {
  const float fullX0 = pDataPlot->xMin, fullX1 = pDataPlot->xMax;
  const float fullY0 = pDataPlot->yMin, fullY1 = pDataPlot->yMax;
  const int y0 = PaneTop() + 20, y1 = PaneBottom() - 20;
  // Eleven bands, each a little narrower, all on the same pixels of the window.
  std::vector<float> lefts;
  for (int i = 1; i <= 11; ++i) {
    Band(QPoint(200 + 5 * i, y0), QPoint(1200 - 5 * i, y1));
    w->RenderClient();
    lefts.push_back(pDataPlot->xMin);
    EXPECT_EQ(DataZoom().nZoomLevel, std::min(i, 9));
  }
  EXPECT_FLOAT_EQ(DataZoom().pZoomXMin[9], lefts[10]) << "the eleventh zoom is in entry 9";
  EXPECT_FLOAT_EQ(DataZoom().pZoomXMin[8], lefts[7]);
  // Back: entry 8 is the eighth zoom.
  testkit::DoubleClick(*w, QPoint(700, 300), Qt::RightButton);
  EXPECT_EQ(DataZoom().nZoomLevel, 8);
  EXPECT_FLOAT_EQ(pDataPlot->xMin, lefts[7]);
  for (int level = 7; level >= 1; --level) testkit::DoubleClick(*w, QPoint(700, 300), Qt::RightButton);
  EXPECT_EQ(DataZoom().nZoomLevel, 1);
  // Entry 0 holds nonsense: level 0 is always the full autoscaled range.
  DataZoom().pZoomXMin[0] = 6.5f, DataZoom().pZoomXMax[0] = 6.6f, DataZoom().pZoomYMin[0] = 0.1f,
  DataZoom().pZoomYMax[0] = 0.2f;
  const int oks = Sounds("ok.wav");
  testkit::DoubleClick(*w, QPoint(700, 300), Qt::RightButton);
  EXPECT_EQ(DataZoom().nZoomLevel, 0);
  EXPECT_FLOAT_EQ(pDataPlot->xMin, fullX0);
  EXPECT_FLOAT_EQ(pDataPlot->xMax, fullX1);
  EXPECT_FLOAT_EQ(pDataPlot->yMin, fullY0);
  EXPECT_FLOAT_EQ(pDataPlot->yMax, fullY1);
  EXPECT_EQ(Sounds("ok.wav"), oks);
  // At level 0 only the sound plays.
  const QImage full = w->RenderClient();
  testkit::DoubleClick(*w, QPoint(700, 300), Qt::RightButton);
  EXPECT_EQ(DataZoom().nZoomLevel, 0);
  EXPECT_EQ(Sounds("ok.wav"), oks + 1);
  EXPECT_EQ(w->RenderClient(), full);
}

TEST_F(RightButton, WithoutYRangesZoomingBackFitsYToTheEntrysXRange) {
  // Ranges pushed by a range command carry no y.
  PushZoomRange(6.2f, 6.9f, 0, 0);
  PushZoomRange(6.3f, 6.5f, 0, 0);
  bZoomHistoryHasY = 0;
  testkit::DoubleClick(*w, QPoint(700, 300), Qt::RightButton);
  EXPECT_EQ(DataZoom().nZoomLevel, 1);
  EXPECT_FLOAT_EQ(pDataPlot->xMin, 6.2f);
  EXPECT_FLOAT_EQ(pDataPlot->xMax, 6.9f);
  EXPECT_GT(pDataPlot->yMax, pDataPlot->yMin);
}

TEST_F(RightButton, ABandOverTheMStarScreenHandsItsRangeOver) {
  bMeniscusDragArmed = 1;
  const int y = (PaneTop() + PaneBottom()) / 2;
  Band(QPoint(300, y), QPoint(500, y + 50));
  bBottomDragArmed = 1, bMeniscusDragArmed = 0;
  Band(QPoint(600, y), QPoint(450, y + 50));
  // Each range is the band's two radii in the plot's mapping, smaller first, whichever way it was
  // drawn; the drag is disarmed.
  const float x300 = MarkerValueAtPixel(*pDataPlot, 300, w->fClientWidth);
  const float x450 = MarkerValueAtPixel(*pDataPlot, 450, w->fClientWidth);
  const float x500 = MarkerValueAtPixel(*pDataPlot, 500, w->fClientWidth);
  const float x600 = MarkerValueAtPixel(*pDataPlot, 600, w->fClientWidth);
  EXPECT_FLOAT_EQ(pMeniscusExtrapRange[0], x300);
  EXPECT_FLOAT_EQ(pMeniscusExtrapRange[1], x500);
  EXPECT_FLOAT_EQ(pBottomExtrapRange[0], x450);
  EXPECT_FLOAT_EQ(pBottomExtrapRange[1], x600);
  EXPECT_EQ(bMeniscusDragArmed | bBottomDragArmed, 0);
  EXPECT_EQ(DataZoom().nZoomLevel, 0);
}

TEST_F(RightButton, AReleaseAnswersAnOpenBoundsQuestionWithNoAndKeepsThePendingLineOnItsValue) {
  // The meniscus was confirmed at 5.95: "move fit limits, too?" is open.
  PendingDrag(kMeniscusMarker, 5.95f);
  Enter();
  ASSERT_EQ(MarkerEditing().aMarkerHandles[kMeniscusMarker].bMoveBounds, 1);
  ASSERT_NE(pConfirmButton, nullptr);
  const float low = MINMENISCUS, high = MAXMENISCUS;
  Band(QPoint(X(6.2f), PaneTop() + 30), QPoint(X(6.8f), PaneBottom() - 30));
  EXPECT_EQ(MarkerEditing().aMarkerHandles[kMeniscusMarker].bMoveBounds, 0);
  EXPECT_EQ(MarkerEditing().bMarkerEditPending, 0);
  EXPECT_EQ(pConfirmButton, nullptr);
  EXPECT_EQ(MINMENISCUS, low);
  EXPECT_EQ(MAXMENISCUS, high);
  EXPECT_EQ(Meniscus, 5.95f);

  // A dragged line still waiting: after the zoom it stands at its value in the new mapping.
  Install();
  PendingDrag(kBottomMarker, 6.90f);
  Band(QPoint(X(6.5f), PaneTop() + 30), QPoint(X(7.1f), PaneBottom() - 30));
  ASSERT_EQ(DataZoom().nZoomLevel, 1);
  EXPECT_EQ(MarkerEditing().bMarkerEditPending, 1);
  EXPECT_EQ(MarkerEditing().nPendingMarkerX, X(6.90f));
  EXPECT_GT(X(6.90f), 700) << "the zoom moved the line";
}

// ---- The integration band over the distribution ----------------------------------------------

TEST_F(RightButton, AnIntegrationBandSpansThePaneShadesIntegratesThenZooms) {
  MakeCs();
  bIntegrationRangeRequest = bRangeSelectionArmed = 1;
  const int x0 = DistPixel(2.0f), x1 = DistPixel(4.5f), xm = DistPixel(3.5f);
  const int top = canvasmap::PixelY(*w, 630);
  const int bottom = canvasmap::PixelY(*w, 950);
  Prims log;
  w->SetDrawLog(&log);
  testkit::PressMouse(*w, QPoint(x0, DistRow(0.5)), Qt::RightButton);
  EXPECT_EQ(RightBandDrag().nBandStartY, bottom) << "the fixed corner at the pane's bottom";
  EXPECT_EQ(bRangeBand, 1);
  EXPECT_EQ(w->CurrentCursor(), platform::Cursor::Cross);
  // The first move has no previous range to take back: only the range under the band.
  testkit::MoveHeld(*w, QPoint(xm, DistRow(0.1)), Qt::RightButton);
  EXPECT_EQ(panetest::CountPictures(log, "shaded range", Origin::Direct), 1);
  EXPECT_EQ(RightBandDrag().nBandY, top)
      << "the moving corner at the pane's top, whatever the pointer's height";
  log.clear();
  testkit::MoveHeld(*w, QPoint(x1, DistRow(0.9)), Qt::RightButton);
  EXPECT_EQ(RightBandDrag().nBandY, top);
  EXPECT_EQ(panetest::CountPictures(log, "shaded range", Origin::Direct), 3);
  // The range under the band is red on the curve.
  const QImage during = w->BackingImage().copy();
  int red = 0;
  for (int y = DistRow(0); y < DistRow(1); ++y)
    for (int x = x0; x <= x1; ++x) red += during.pixelColor(x, y) == QColor(255, 0, 0);
  EXPECT_GT(red, 20);
  int redOutside = 0;
  for (int y = DistRow(0); y < DistRow(1); ++y)
    for (int x = x1 + 3; x < x1 + 200; ++x) redOutside += during.pixelColor(x, y) == QColor(255, 0, 0);
  EXPECT_EQ(redOutside, 0);
  testkit::SaveImage(during, "right-button-integration-band.png");
  w->SetDrawLog(nullptr);

  const float a = DistX(x0), b = DistX(x1);
  program.dialogs.answerMessage(platform::IDOK);
  testkit::ReleaseMouse(*w, QPoint(x1, DistRow(0.9)), Qt::RightButton);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const testkit::Asked& box = program.dialogs.asked()[0];
  EXPECT_EQ(box.caption, "INTEGRATE DISTRIBUTION");
  float from = 0, to = 0;
  ASSERT_EQ(std::sscanf(box.text.c_str(), "Integral from %f to %f", &from, &to), 2) << box.text;
  EXPECT_NEAR(from, a, 1e-5);
  EXPECT_NEAR(to, b, 1e-5);
  EXPECT_NEAR(a, 2.0, 0.02) << "within a pixel of the full-scale plot";
  // The zoom came after the report's full scale: the plot shows the band's range.
  EXPECT_FLOAT_EQ(pDistributionPlot->xMin, a);
  EXPECT_FLOAT_EQ(pDistributionPlot->xMax, b);
  EXPECT_EQ(bIntegrationRangeRequest, 0);
  EXPECT_EQ(bRangeSelectionArmed, 0);
  EXPECT_EQ(bRangeZoom, 0);
  EXPECT_EQ(DataZoom().nZoomLevel, 0) << "the data plot's history is not touched";
}

TEST_F(RightButton, TheIntegrationBandsCornersFollowTheClientHeight) {
  for (int height : {1000, 777, 640}) {
    SCOPED_TRACE(height);
    Install(QSize(1400, height));
    MakeCs();
    bIntegrationRangeRequest = bRangeSelectionArmed = 1;
    program.dialogs.answerMessage(platform::IDOK);
    const int x0 = DistPixel(2.0f), x1 = DistPixel(4.5f);
    testkit::PressMouse(*w, QPoint(x0, DistRow(0.3)), Qt::RightButton);
    EXPECT_EQ(RightBandDrag().nBandStartY, canvasmap::PixelY(*w, 950));
    testkit::MoveHeld(*w, QPoint(x1, DistRow(0.7)), Qt::RightButton);
    EXPECT_EQ(RightBandDrag().nBandY, canvasmap::PixelY(*w, 630));
    testkit::ReleaseMouse(*w, QPoint(x1, DistRow(0.7)), Qt::RightButton);
    FreeContiModelArrays();
  }
}

TEST_F(RightButton, APlainBandOverTheDistributionZoomsWithoutIntegrating) {
  MakeCs();
  const int x0 = DistPixel(6.0f), x1 = DistPixel(10.0f);
  const float a = DistX(x0), b = DistX(x1);
  Band(QPoint(x0, DistRow(0.2)), QPoint(x1, DistRow(0.8)));
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_FLOAT_EQ(pDistributionPlot->xMin, a);
  EXPECT_FLOAT_EQ(pDistributionPlot->xMax, b);
  // The ordinate from 0 to the largest value inside: the 8 S peak, 0.5.
  EXPECT_EQ(pDistributionPlot->yMin, 0);
  EXPECT_NEAR(pDistributionPlot->yMax, 0.5, 0.01);
  // A right double click in the pane without Ctrl shows the whole distribution again.
  testkit::DoubleClick(*w, QPoint(DistPixel(8.0f), DistRow(0.5)), Qt::RightButton);
  EXPECT_FLOAT_EQ(pDistributionPlot->xMin, pMCDGrid[1]);
  EXPECT_FLOAT_EQ(pDistributionPlot->xMax, pMCDGrid[nMCDGridPoints]);
}

// ---- The molar mass under the pointer -------------------------------------------------------

TEST_F(RightButton, MfReadoutShowsTheMolarMassAndThatOfACompactSphere) {
  struct Case {
    float s;
    const char* text;
  };
  // The numbers of the texts are those of SphereMass at f/f0 1.2 and 1.
  const Case cases[] = {
      {7, "|Mf=113 (>86) kDa"},       {5, "|Mf=68.4 (>52.0) kDa"},   {0.5f, "|Mf=2.16 (>1.64) kDa"},
      {0.05f, "|Mf=68.4 (>52.0) Da"}, {100, "|Mf=6.11 (>4.65) MDa"}, {500, "|Mf=68.4 (>52.0) MDa"},
      {0, "|Mf=undefined"},           {-2, "|Mf=undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(MfReadoutText(c.s), c.text);
    if (c.s > 0) {
      const double m = SphereMass(c.s, 1.2), mMin = SphereMass(c.s, 1);
      const double unit = m > 1e6 ? 1e6 : m > 1e3 ? 1e3 : 1;
      float shown = 0, shownMin = 0;
      ASSERT_EQ(std::sscanf(c.text, "|Mf=%f (>%f", &shown, &shownMin), 2);
      EXPECT_NEAR(shown, m / unit, 0.01 * m / unit);
      EXPECT_NEAR(shownMin, mMin / unit, 0.01 * mMin / unit);
    }
  }
  // A buoyancy that is not positive gives no molar mass either.
  VBARRHO = 1.02f;
  EXPECT_EQ(MfReadoutText(5), "|Mf=undefined");
}

TEST_F(RightButton, CtrlRightDoubleClickWritesTheMolarMassAtThePointer) {
  MakeCs();
  const QPoint at(DistPixel(7.0f), DistRow(0.5));
  const double s = DistX(at.x());
  char expected[80];
  const double m = SphereMass(s, 1.2) * 1e-3, mMin = SphereMass(s, 1) * 1e-3;
  std::snprintf(expected, sizeof expected, "|Mf=%.0f (>%.0f) kDa", m, mMin);
  struct Case {
    const char* name;
    Qt::KeyboardModifiers keys;
    bool readout;
  };
  const Case cases[] = {
      {"Ctrl (flags 10)", Qt::ControlModifier, true},
      {"Ctrl and Shift (flags 14)", Qt::ControlModifier | Qt::ShiftModifier, false},
      {"no key", Qt::NoModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pDistributionPlot->SetRange(5, 9, 0, 1);
    const float sAt = DistX(at.x());
    Prims log;
    w->SetDrawLog(&log);
    testkit::DoubleClick(*w, at, Qt::RightButton, c.keys);
    w->SetDrawLog(nullptr);
    std::vector<std::pair<std::string, QPointF>> texts;
    for (const auto& p : log)
      if (p.kind == Kind::Text && p.origin == Origin::Direct) texts.push_back({p.text, p.points[0]});
    if (c.readout) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].second, QPointF(at));
      char shown[80];
      const double ms = SphereMass(sAt, 1.2) * 1e-3, msMin = SphereMass(sAt, 1) * 1e-3;
      std::snprintf(shown, sizeof shown, "|Mf=%.0f (>%.0f) kDa", ms, msMin);
      EXPECT_EQ(texts[0].first, shown);
      EXPECT_EQ(pDistributionPlot->xMin, 5) << "no rescale";
    } else {
      EXPECT_TRUE(texts.empty());
      EXPECT_FLOAT_EQ(pDistributionPlot->xMin, pMCDGrid[1]) << "full scale";
    }
  }
  EXPECT_STRNE(expected, "");
  // c(M) has no Mf readout: Ctrl gives full scale there too.
  bMCDinS = 0;
  pDistributionPlot->SetRange(5, 9, 0, 1);
  testkit::DoubleClick(*w, at, Qt::RightButton, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(pDistributionPlot->xMin, pMCDGrid[1]);
}

TEST_F(RightButton, ASidePlotIgnoresTheButtonAndABusyRunOnlyAsksToStop) {
  const int y = (PaneTop() + PaneBottom()) / 2;
  bSidePlotShown = 1;
  Band(QPoint(300, y), QPoint(600, y + 40));
  testkit::DoubleClick(*w, QPoint(300, y), Qt::RightButton);
  bSidePlotShown = 0;
  EXPECT_EQ(DataZoom().nZoomLevel, 0);
  EXPECT_EQ(bStopRequest, 0);
  w->bRunActive = 1;
  testkit::PressMouse(*w, QPoint(300, y), Qt::RightButton);
  EXPECT_EQ(bStopRequest, 1);
  EXPECT_EQ(w->bBandActive, 0);
  w->bRunActive = 0;
}

}  // namespace
