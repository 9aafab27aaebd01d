// Drawing into the window outside and inside the paint cycle: DCs that nest, interleave and stay
// open across a paint or a resize, pixels saved and restored under a live DC, the defaults of a
// window's DC, paint requests with and without erase, the device pixel ratio, the exact client
// size and the window-wide draw log.

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/cursors.h"
#include "platform/qt/frame_window.h"
#include "tests/testkit/testkit.h"

namespace {

using platform::DC;
using ClientDC = platform::FrameWindow::ClientDC;

class PaintWindow : public platform::FrameWindow {
 public:
  PaintWindow() : FrameWindow("drawing") { SetClientSize(300, 200); }
  std::function<void(DC&, bool, const QRect&)> painter;
  std::vector<std::pair<bool, QRect>> paints;  // erase flag and rectangle of every paint

 protected:
  void Paint(DC& dc, bool erase, const QRect& rect) override {
    paints.emplace_back(erase, rect);
    if (painter) painter(dc, erase, rect);
  }
};

const QColor kWhite(Qt::white), kBlack(Qt::black), kRed(Qt::red), kBlue(Qt::blue);

// The colour at a client position of the rendered window.
QColor At(platform::FrameWindow& w, int x, int y) {
  const QImage img = w.RenderClient();
  const double dpr = img.devicePixelRatio();
  return img.pixelColor(static_cast<int>(x * dpr), static_cast<int>(y * dpr));
}

int CountNonWhite(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += img.pixelColor(x, y) != kWhite;
  return n;
}

TEST(ClientDrawing, DcMadeInsidePaintDrawsBesidePaintsOwnDrawing) {
  PaintWindow w;
  w.painter = [&](DC& dc, bool, const QRect&) {
    dc.FillRect(QRectF(10, 10, 20, 20), kBlue);
    {
      ClientDC inner(w);  // as Paint drawing the cursor line through MoveCursorLine
      inner->FillRect(QRectF(50, 10, 20, 20), kBlack);
    }
    dc.FillRect(QRectF(90, 10, 20, 20), kRed);  // Paint's DC goes on after the inner one ended
  };
  EXPECT_EQ(At(w, 15, 15), kBlue);
  EXPECT_EQ(At(w, 55, 15), kBlack);
  EXPECT_EQ(At(w, 95, 15), kRed);
}

TEST(ClientDrawing, NestedAndInterleavedDcsKeepTheirOwnPensAndDrawing) {
  PaintWindow w;
  w.RenderClient();
  auto outer = std::make_unique<ClientDC>(w);
  (*outer)->SelectPen(platform::PS_SOLID, 1, kRed);
  (*outer)->MoveTo(0, 20);
  (*outer)->LineTo(300, 20);
  auto inner = std::make_unique<ClientDC>(w);
  (*inner)->SelectPen(platform::PS_SOLID, 1, kBlue);
  (*inner)->MoveTo(0, 40);
  (*inner)->LineTo(300, 40);
  // The outer DC draws again with its own red pen while the inner one lives, and the outer one
  // ends first.
  (*outer)->MoveTo(0, 60);
  (*outer)->LineTo(300, 60);
  outer.reset();
  (*inner)->MoveTo(0, 80);
  (*inner)->LineTo(300, 80);
  inner.reset();
  EXPECT_EQ(At(w, 100, 20), kRed);
  EXPECT_EQ(At(w, 100, 40), kBlue);
  EXPECT_EQ(At(w, 100, 60), kRed);
  EXPECT_EQ(At(w, 100, 80), kBlue);
}

TEST(ClientDrawing, RestorePixelsUnderALiveDcPutsThemBack) {
  PaintWindow w;
  w.painter = [](DC& dc, bool, const QRect&) { dc.FillRect(QRectF(0, 0, 300, 200), QColor(40, 120, 200)); };
  const QImage before = w.RenderClient();
  const QRect area(20, 20, 60, 40);
  ClientDC dc(w);
  const QImage saved = w.SavePixels(area);
  dc->FillRect(QRectF(10, 10, 100, 100), kBlack);
  w.RestorePixels(saved, area.topLeft());  // a button restores what lay under it
  dc->FillRect(QRectF(200, 100, 10, 10), kRed);
  const QImage after = w.RenderClient();
  EXPECT_EQ(after.copy(area), before.copy(area));
  EXPECT_EQ(after.pixelColor(100, 100), kBlack);  // outside the restored area
  EXPECT_EQ(after.pixelColor(205, 105), kRed);
}

TEST(ClientDrawing, DcKeptOpenOverAnInvalidateAndAPaintLeavesAllDrawingVisible) {
  PaintWindow w;
  w.painter = [](DC& dc, bool, const QRect&) { dc.FillRect(QRectF(150, 0, 20, 200), kBlue); };
  w.RenderClient();
  // The rubber band's DC: made at the press and kept until the release.
  auto band = std::make_unique<ClientDC>(w);
  (*band)->SetROP2(platform::R2_NOT);
  w.Invalidate();
  const QImage painted = w.RenderClient();  // a paint while the band's DC lives
  EXPECT_EQ(painted.pixelColor(160, 100), kBlue);
  (*band)->MoveTo(10, 100);
  (*band)->LineTo(290, 100);
  band.reset();
  EXPECT_EQ(At(w, 50, 100), kBlack);                                // inverted white
  EXPECT_EQ(At(w, 160, 100), QColor(255 - 0, 255 - 0, 255 - 255));  // inverted blue
  EXPECT_EQ(At(w, 160, 50), kBlue);
}

TEST(ClientDrawing, ResizeWhileADcLivesTakesEffectAfterItEnds) {
  PaintWindow w;
  w.painter = [](DC& dc, bool, const QRect& rect) { dc.FillRect(QRectF(rect), QColor(0, 200, 0)); };
  w.RenderClient();
  {
    ClientDC dc(w);
    w.SetClientSize(500, 400);
    dc->FillRect(QRectF(0, 0, 300, 200), kBlack);  // still on the old image, which stays alive
    w.SetClientSize(120, 80);
    dc->FillRect(QRectF(0, 0, 300, 200), kRed);
  }
  const QImage img = w.RenderClient();
  EXPECT_EQ(img.size(), QSize(120, 80) * img.devicePixelRatio());
  EXPECT_EQ(img.pixelColor(60, 40), QColor(0, 200, 0));  // painted anew at the new size
}

TEST(ClientDrawing, BlanksOverAReadoutLeaveNoTextPixel) {
  PaintWindow w;
  w.RenderClient();
  {
    ClientDC dc(w);
    dc->TextOut(10, 50, "r = 6.1234    ");
  }
  const QRect box(0, 40, 300, 40);
  ASSERT_GT(CountNonWhite(w.RenderClient(), box), 20);
  {
    ClientDC dc(w);
    dc->TextOut(10, 50, std::string(14, ' '));
  }
  EXPECT_EQ(CountNonWhite(w.RenderClient(), box), 0);
}

TEST(ClientDrawing, InvertedClosedOutlineInvertsEachCornerOnceAndTwiceRestoresAll) {
  PaintWindow w;
  w.painter = [](DC& dc, bool, const QRect&) { dc.FillRect(QRectF(0, 0, 300, 200), QColor(40, 120, 200)); };
  const QImage before = w.RenderClient();
  auto outline = [&] {
    ClientDC dc(w);  // the default pen, as the rubber band draws
    dc->SetROP2(platform::R2_NOT);
    dc->MoveTo(30, 20);
    dc->LineTo(30, 120);
    dc->LineTo(200, 120);
    dc->LineTo(200, 20);
    dc->LineTo(30, 20);
  };
  outline();
  const QImage once = w.RenderClient();
  const QColor inverted(255 - 40, 255 - 120, 255 - 200);
  for (QPoint corner : {QPoint(30, 20), QPoint(30, 120), QPoint(200, 120), QPoint(200, 20)})
    EXPECT_EQ(once.pixelColor(corner), inverted) << corner.x() << "," << corner.y();
  EXPECT_EQ(once.pixelColor(100, 20), inverted);
  EXPECT_EQ(once.pixelColor(100, 21), before.pixelColor(100, 21));
  outline();
  EXPECT_EQ(w.RenderClient(), before);
}

TEST(ClientDrawing, PaintRequestWithoutEraseReachesPaintAsSuch) {
  PaintWindow w;
  w.RenderClient();
  w.paints.clear();
  w.painter = [](DC& dc, bool, const QRect&) { dc.FillRect(QRectF(0, 0, 50, 50), kBlue); };
  {
    ClientDC dc(w);
    dc->FillRect(QRectF(100, 100, 10, 10), kRed);
  }
  w.Invalidate(false, QRect(0, 0, 60, 60));
  const QImage img = w.RenderClient();
  ASSERT_EQ(w.paints.size(), 1u);
  EXPECT_FALSE(w.paints[0].first);
  EXPECT_EQ(w.paints[0].second, QRect(0, 0, 60, 60));
  EXPECT_EQ(img.pixelColor(105, 105), kRed);  // outside the rectangle: untouched

  // A paint that asks for a full repaint with erase from inside Paint gets exactly one more.
  w.paints.clear();
  bool asked = false;
  w.painter = [&](DC&, bool erase, const QRect&) {
    if (!erase && !asked) {
      asked = true;
      w.Invalidate(true);
    }
  };
  w.Invalidate(false);
  w.RenderClient();
  ASSERT_EQ(w.paints.size(), 2u);
  EXPECT_FALSE(w.paints[0].first);
  EXPECT_TRUE(w.paints[1].first);
  EXPECT_EQ(w.paints[1].second, QRect(0, 0, 300, 200));
  EXPECT_EQ(w.RenderClient().pixelColor(105, 105), kWhite);  // the erase took the red square
}

// A paint that is pending runs when asked for, once, before any drawing of the caller; with none
// pending nothing is painted.
TEST(ClientDrawing, PaintPendingPaintsWhatIsPendingOnceBeforeTheCallersDrawing) {
  PaintWindow w;
  w.RenderClient();
  w.paints.clear();
  w.PaintPending();
  EXPECT_TRUE(w.paints.empty());
  w.painter = [&](DC& dc, bool, const QRect&) { dc.FillRect(QRectF(10, 10, 20, 20), kBlue); };
  w.Invalidate();
  ASSERT_TRUE(w.IsInvalid());
  w.PaintPending();
  EXPECT_EQ(w.paints.size(), 1u);
  EXPECT_FALSE(w.IsInvalid());
  {
    ClientDC dc(w);  // drawing after it paints nothing more, and stays on top
    dc->FillRect(QRectF(10, 10, 20, 20), kRed);
  }
  EXPECT_EQ(w.paints.size(), 1u);
  EXPECT_EQ(At(w, 15, 15), kRed);
}

TEST(ClientDrawing, ClientSizeIsExactShownOrNot) {
  for (bool shown : {false, true}) {
    PaintWindow w;
    if (shown) w.show();
    for (QSize size : {QSize(1400, 1000), QSize(1000, 1000), QSize(90, 60)}) {
      w.SetClientSize(size.width(), size.height());
      EXPECT_EQ(w.ClientSize(), size) << shown;
      const QImage img = w.RenderClient();
      EXPECT_EQ(img.size(), size * img.devicePixelRatio()) << shown;
      ASSERT_FALSE(w.paints.empty());
      EXPECT_EQ(w.paints.back().second, QRect(QPoint(0, 0), size));
    }
  }
}

TEST(ClientDrawing, BackingImageFollowsTheDevicePixelRatioInClientCoordinates) {
  PaintWindow w;
  w.OverrideDevicePixelRatio(2);
  w.painter = [](DC& dc, bool, const QRect&) {
    dc.SelectPen(platform::PS_SOLID, 1, kRed);
    dc.MoveTo(10, 30);
    dc.LineTo(110, 30);
    dc.SelectFont({40, 0, 0, 400, false, "DejaVu Sans"});
    dc.TextOut(150, 100, "s");
  };
  const QImage img = w.RenderClient();
  testkit::SaveImage(img, "client-drawing-dpr2.png");
  EXPECT_EQ(img.size(), QSize(600, 400));
  EXPECT_EQ(img.devicePixelRatio(), 2.0);
  // The line lies at client y 30, that is device rows 60 and 61 at most, from device x 20 on.
  EXPECT_EQ(img.pixelColor(100, 60), kRed);
  EXPECT_EQ(img.pixelColor(100, 62), kWhite);
  EXPECT_EQ(img.pixelColor(18, 60), kWhite);
  // Saved pixels come back in client coordinates.
  const QImage saved = w.SavePixels(QRect(0, 20, 120, 20));
  EXPECT_EQ(saved.size(), QSize(240, 40));
  {
    ClientDC dc(w);
    dc->FillRect(QRectF(0, 0, 300, 200), kBlack);
  }
  w.RestorePixels(saved, QPoint(0, 20));
  EXPECT_EQ(w.RenderClient().pixelColor(100, 60), kRed);
  EXPECT_EQ(w.RenderClient().pixelColor(100, 100), kBlack);
}

TEST(ClientDrawing, DrawLogHoldsPaintAndDirectDrawingWithTheirOrigin) {
  PaintWindow w;
  std::vector<platform::Primitive> log;
  w.SetDrawLog(&log);
  w.painter = [](DC& dc, bool, const QRect&) { dc.TextOut(10, 10, "painted"); };
  w.RenderClient();
  {
    ClientDC dc(w);
    dc->SetROP2(platform::R2_NOT);
    dc->MoveTo(5, 0);
    dc->LineTo(5, 100);
  }
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "painted");
  EXPECT_EQ(log[0].origin, platform::Primitive::Origin::Paint);
  EXPECT_EQ(log[0].fill, kWhite);  // opaque background
  EXPECT_EQ(log[1].kind, platform::Primitive::Kind::Line);
  EXPECT_EQ(log[1].origin, platform::Primitive::Origin::Direct);
  EXPECT_EQ(log[1].rop, platform::R2_NOT);
  w.SetDrawLog(nullptr);
}

TEST(ClientDrawing, FlushShowsTheDrawingOnTheScreenAtOnce) {
  PaintWindow w;
  w.show();
  w.RenderClient();
  {
    ClientDC dc(w);
    dc->FillRect(QRectF(0, 0, 40, 40), kRed);
  }
  w.Flush();
  const QImage shown = w.centralWidget()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(QPoint(20, 20) * shown.devicePixelRatio()), kRed);
}

TEST(ClientDrawing, CursorsReachTheClientAreaAndTheWaitCursorRestores) {
  PaintWindow w;
  testkit::CursorLog cursors;
  platform::SetCursor(platform::Cursor::Cross);
  EXPECT_EQ(w.centralWidget()->cursor().shape(), Qt::CrossCursor);
  {
    platform::WaitCursor wait;
    EXPECT_EQ(w.CurrentCursor(), platform::Cursor::Wait);
    EXPECT_EQ(w.centralWidget()->cursor().shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(w.centralWidget()->cursor().shape(), Qt::CrossCursor);
  w.SetCursor(platform::Cursor::SizeWE);
  EXPECT_EQ(w.centralWidget()->cursor().shape(), Qt::SizeHorCursor);
  w.SetCursor(platform::Cursor::Arrow);
  EXPECT_EQ(cursors.cursors, (std::vector<platform::Cursor>{platform::Cursor::Cross, platform::Cursor::Wait,
                                                            platform::Cursor::Cross, platform::Cursor::SizeWE,
                                                            platform::Cursor::Arrow}));
}

}  // namespace

namespace {

TEST(ClientDrawing, PaintLogNotesEveryPaintWithItsEraseFlagAndRectangle) {
  PaintWindow w;
  w.RenderClient();
  std::vector<platform::FrameWindow::PaintCall> paints;
  w.SetPaintLog(&paints);
  w.Invalidate(false, QRect(10, 10, 20, 20));
  w.RenderClient();
  w.Invalidate(true);
  w.RenderClient();
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_FALSE(paints[0].erase);
  EXPECT_EQ(paints[0].rect, QRect(10, 10, 20, 20));
  EXPECT_TRUE(paints[1].erase);
  EXPECT_EQ(paints[1].rect, QRect(0, 0, 300, 200));
  w.SetPaintLog(nullptr);
}

TEST(ClientDrawing, DrawingSurfaceHandsOutADcForOneDrawingWithTheWindowsDefaults) {
  PaintWindow w;
  std::vector<platform::Primitive> log;
  w.SetDrawLog(&log);
  platform::DrawingSurface& surface = w;
  EXPECT_EQ(surface.ClientSize(), QSize(300, 200));
  surface.Draw([](DC& dc) {
    dc.FillRect(QRectF(20, 20, 10, 10), kRed);
    dc.TextOut(50, 50, "x");
  });
  EXPECT_EQ(At(w, 25, 25), kRed);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].origin, platform::Primitive::Origin::Direct);
  EXPECT_EQ(log[1].fill, kWhite) << "opaque text background of the window's DCs";
  const QImage saved = surface.SavePixels(QRect(20, 20, 10, 10));
  surface.Draw([](DC& dc) { dc.FillRect(QRectF(0, 0, 300, 200), kBlack); });
  surface.RestorePixels(saved, QPoint(20, 20));
  EXPECT_EQ(At(w, 25, 25), kRed);
  EXPECT_EQ(At(w, 35, 35), kBlack);
  w.SetDrawLog(nullptr);
}

TEST(ClientDrawing, StretchedImageKeepsItsCellsExactAndPlayedPicturesAreLogged) {
  // A 3 x 2 image of six colours stretched onto 150 x 4 pixels: every pixel takes exactly the
  // colour of its cell, none is a blend.
  PaintWindow w;
  QImage cells(3, 2, QImage::Format_RGB32);
  const QColor colours[2][3] = {{kRed, kBlue, kBlack},
                                {QColor(0, 255, 0), QColor(255, 0, 255), QColor(9, 9, 9)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) cells.setPixelColor(x, y, colours[y][x]);
  platform::Metafile picture;
  {
    platform::MetafileRecorder recorder(picture, 100, 100);
    recorder.dc().FillRect(QRectF(0, 0, 50, 50), kBlue);
  }
  std::vector<platform::Primitive> log;
  w.SetDrawLog(&log);
  w.painter = [&](DC& dc, bool, const QRect&) {
    dc.StretchImage(QRectF(10, 10, 150, 4), cells);
    picture.Play(dc, QRectF(200, 100, 100, 100), "square");
  };
  const QImage img = w.RenderClient();
  for (int y = 10; y < 14; ++y)
    for (int x = 10; x < 160; ++x)
      ASSERT_EQ(img.pixelColor(x, y), colours[(y - 10) / 2][(x - 10) / 50]) << x << "," << y;
  EXPECT_EQ(img.pixelColor(9, 10), kWhite);
  EXPECT_EQ(img.pixelColor(160, 10), kWhite);
  EXPECT_EQ(img.pixelColor(10, 14), kWhite);
  EXPECT_EQ(img.pixelColor(220, 120), kBlue);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, platform::Primitive::Kind::Image);
  EXPECT_EQ(log[1].kind, platform::Primitive::Kind::Picture);
  EXPECT_EQ(log[1].text, "square");
  EXPECT_EQ(log[1].points[0], QPointF(200, 100));
  w.SetDrawLog(nullptr);
}

}  // namespace
