// The on-screen button: labels, hit tests, its picture in the window, the pixels it saves and
// restores, and the point editor's circle marker, on the client area of a window of exact size.

#include "plot/screen_button.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/qt/frame_window.h"
#include "plot/globals.h"
#include "tests/testkit/testkit.h"

namespace {

const QColor kWhite(255, 255, 255), kRed(255, 0, 0);

// A window with a pattern under the buttons, so that restored pixels can be told from white.
class ButtonWindow : public platform::FrameWindow {
 public:
  explicit ButtonWindow(QSize size) : FrameWindow("buttons") {
    SetClientSize(size.width(), size.height());
    nClientWidth = size.width();
    nClientHeight = size.height();
  }

 protected:
  void Paint(platform::DC& dc, bool, const QRect&) override {
    const QSize s = ClientSize();
    for (int y = 0; y < s.height(); y += 8)
      for (int x = 0; x < s.width(); x += 8)
        if ((x / 8 + y / 8) % 2) dc.FillRect(QRectF(x, y, 8, 8), QColor(30, 120, 30));
  }
};

CScreenButton* MakeButton(float top, float left, float bottom, float right, const char* label) {
  auto* b = new CScreenButton();
  b->SetRect(top, left, bottom, right);
  b->SetTexts(label, static_cast<int>(std::strlen(label)), label, static_cast<int>(std::strlen(label)));
  b->Render();
  return b;
}

TEST(ScreenButton, LabelsAreCutToTheirCapacity) {
  CScreenButton b;
  EXPECT_STREQ(b.pszOffText, "ScreenButton");
  EXPECT_STREQ(b.pszOnText, "ON STATE");
  const std::string longLabel(1200, 'x');
  b.SetTexts(longLabel.c_str(), 1200, "on", 2);
  EXPECT_EQ(std::strlen(b.pszOffText), 999u);
  EXPECT_STREQ(b.pszOnText, "on");
  b.SetTexts("abc", 2, nullptr, 5);
  EXPECT_STREQ(b.pszOffText, "ab");
  EXPECT_STREQ(b.pszOnText, "");
}

struct HitCase {
  float top, left, bottom, right;  // the rectangle as given
  float x, y;                      // layout units of the mouse
  bool hit;
  const char* why;
};

TEST(ScreenButton, HitTestsInLayoutUnits) {
  // x is stretched by 1.4 onto the rectangle's logical units: layout x 100 is logical 140.
  const HitCase cases[] = {
      {100, 140, 120, 280, 150, 110, true, "inside"},
      {100, 140, 120, 280, 100, 110, true, "on the left edge"},
      {100, 140, 120, 280, 200, 120, true, "on the right and bottom edges"},
      {100, 140, 120, 280, 99, 110, false, "left of it"},
      {100, 140, 120, 280, 150, 121, false, "below it"},
      {100, 280, 120, 140, 150, 110, true, "left and right swapped"},
      {120, 280, 100, 140, 150, 110, true, "all swapped"},
      {100, 140, 120, 140, 100, 110, false, "zero width"},
  };
  for (const HitCase& c : cases) {
    CScreenButton b;
    b.nType = 1;
    b.SetRect(c.top, c.left, c.bottom, c.right);
    EXPECT_EQ(b.HitTest(c.x, c.y), c.hit) << c.why;
  }
}

TEST(ScreenButton, ToggleFlipsOncePerHitPushButtonStaysOffHiddenNeverHits) {
  CScreenButton toggle;
  toggle.SetRect(100, 140, 120, 280);
  EXPECT_TRUE(toggle.HitTest(150, 110));
  EXPECT_EQ(toggle.bOn, 1);
  EXPECT_NE(toggle.hMetaFile, nullptr) << "a toggle renders itself";
  EXPECT_TRUE(toggle.HitTest(150, 110));
  EXPECT_EQ(toggle.bOn, 0) << "a caller that tests twice flips it twice";
  EXPECT_FALSE(toggle.HitTest(10, 10));
  EXPECT_EQ(toggle.bOn, 0);
  CScreenButton push;
  push.nType = 1;
  push.SetRect(100, 140, 120, 280);
  EXPECT_TRUE(push.HitTest(150, 110));
  EXPECT_EQ(push.bOn, 0);
  push.bHidden = 1;
  EXPECT_FALSE(push.HitTest(150, 110));
}

TEST(ScreenButton, ShownButtonFacesItsRectangleAndHiddenLeavesThePixels) {
  for (QSize size : {QSize(1400, 1000), QSize(700, 500)}) {
    ButtonWindow w(size);
    const QImage before = w.RenderClient();
    std::unique_ptr<CScreenButton> b(MakeButton(200, 420, 230, 700, "confirm"));
    b->Show(w);
    const QImage shown = w.RenderClient();
    testkit::SaveImage(shown, "screen-button-" + std::to_string(size.width()) + ".png");
    // The face (200, 200, 200) fills the inside; the label is in dark blue.
    const double sx = size.width() / 1399.0, sy = size.height() / 1000.0;
    EXPECT_EQ(shown.pixelColor(static_cast<int>(430 * sx), static_cast<int>(205 * sy)),
              QColor(200, 200, 200));
    int label = 0;
    for (int y = static_cast<int>(200 * sy); y < static_cast<int>(230 * sy); ++y)
      for (int x = static_cast<int>(420 * sx); x < static_cast<int>(700 * sx); ++x) {
        const QColor c = shown.pixelColor(x, y);
        label += c.blue() > c.red() + 40 && c.blue() > c.green() + 40;
      }
    EXPECT_GT(label, 10) << "the label";
    EXPECT_EQ(shown.pixelColor(static_cast<int>(410 * sx), static_cast<int>(215 * sy)),
              before.pixelColor(static_cast<int>(410 * sx), static_cast<int>(215 * sy)))
        << "nothing beside it";
    // Hidden: neither shown nor rendered.
    ButtonWindow w2(size);
    const QImage blank = w2.RenderClient();
    b->bHidden = 1;
    EXPECT_TRUE(b->Render());
    b->Show(w2);
    EXPECT_EQ(w2.RenderClient(), blank);
  }
}

TEST(ScreenButton, SavedPixelsComeBackExactly) {
  for (QSize size : {QSize(1400, 1000), QSize(700, 500)}) {
    ButtonWindow w(size);
    const QImage before = w.RenderClient();
    std::unique_ptr<CScreenButton> b(MakeButton(200, 420, 230, 700, "cancel"));
    b->RestoreBackground(w);  // nothing saved yet: nothing happens
    EXPECT_EQ(w.RenderClient(), before);
    b->SaveBackground(w);
    // The saved block runs from the left edge - 2 to the right edge + 2, the top - 1 to the
    // bottom + 2, inclusive.
    const int left = static_cast<int>(420 * size.width() / 1400.0),
              right = static_cast<int>(700 * size.width() / 1400.0);
    const int top = static_cast<int>(200 * size.height() / 1000.0),
              bottom = static_cast<int>(230 * size.height() / 1000.0);
    EXPECT_EQ(b->hSavedBitmap.size(), QSize(right - left + 5, bottom - top + 4));
    b->Show(w);
    ASSERT_NE(w.RenderClient(), before);
    b->RestoreBackground(w);
    EXPECT_EQ(w.RenderClient(), before) << size.width();
  }
}

// The colours along the row through the centre of a circle marker, from x - r - 1 to x + r + 1.
std::vector<QColor> Row(const QImage& img, int x, int y, int r) {
  std::vector<QColor> row;
  for (int dx = -r - 1; dx <= r + 1; ++dx) row.push_back(img.pixelColor(x + dx, y));
  return row;
}

TEST(ScreenButton, CircleMarkerIsAThreePixelRingAndLeavesADotWhenErased) {
  ButtonWindow w(QSize(700, 500));
  w.RenderClient();
  w.Draw([](platform::DC& dc) { dc.FillRect(QRectF(80, 80, 40, 40), Qt::white); });
  CScreenButton b;
  b.DrawCircleMarker(w, 100, 100, 4, platform::RGB(255, 0, 0), platform::RGB(0, 0, 255));
  QImage img = w.RenderClient();
  testkit::SaveImage(img.copy(80, 80, 40, 40).scaled(320, 320), "circle-marker.png");
  // Left of the centre: three red pixels of the ring, then white to the centre.
  const std::vector<QColor> row = Row(img, 100, 100, 4);
  EXPECT_EQ(row[0], kWhite);
  EXPECT_EQ(row[1], kRed);
  EXPECT_EQ(row[2], kRed);
  EXPECT_EQ(row[3], kRed);
  EXPECT_EQ(row[4], kWhite);
  EXPECT_EQ(row[5], kWhite) << "the centre";
  EXPECT_EQ(b.nCircleRadius, 4);
  // Erased: a small dot of the dot colour, no red.
  b.EraseCircleMarker(w, 100, 100, 4);
  img = w.RenderClient();
  int red = 0, blue = 0;
  for (int y = 90; y <= 110; ++y)
    for (int x = 90; x <= 110; ++x) {
      red += img.pixelColor(x, y) == kRed;
      blue += img.pixelColor(x, y) == QColor(0, 0, 255);
    }
  EXPECT_EQ(red, 0);
  EXPECT_GT(blue, 0);
  EXPECT_LT(blue, 25);
  EXPECT_EQ(b.nCircleRadius, 0);
  // Radius 0 only erases the marker drawn before.
  b.DrawCircleMarker(w, 100, 100, 4, platform::RGB(255, 0, 0), platform::RGB(0, 0, 255));
  b.DrawCircleMarker(w, 100, 100, 0, platform::RGB(255, 0, 0), platform::RGB(0, 0, 255));
  img = w.RenderClient();
  red = 0;
  for (int y = 90; y <= 110; ++y)
    for (int x = 90; x <= 110; ++x) red += img.pixelColor(x, y) == kRed;
  EXPECT_EQ(red, 0);
}

}  // namespace
