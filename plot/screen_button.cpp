#include "plot/screen_button.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "plot/client_pixels.h"
#include "plot/globals.h"

using platform::DC;

namespace {

// The two fonts every button shares: 16 logical units high, a Swiss face, normal or heavy.
const platform::FontSpec& ButtonFont(bool bold) {
  static const platform::FontSpec normal = [] {
    platform::FontSpec f;
    f.height = 16;
    f.face.clear();
    f.family = platform::FF_SWISS;
    f.weight = 400;
    return f;
  }();
  static const platform::FontSpec heavy = [] {
    platform::FontSpec f = normal;
    f.weight = 900;
    return f;
  }();
  return bold ? heavy : normal;
}

char* NewLabel(int capacity, const char* text) {
  char* label = new char[capacity + 1]();
  std::strncpy(label, text, static_cast<std::size_t>(capacity));
  return label;
}

void CopyLabel(char* to, int capacity, const char* from, int length) {
  const int n = std::max(0, std::min(length, capacity - 1));
  if (from) {
    // A label may be shorter than the length given.
    int k = 0;
    while (k < n && from[k]) ++k;
    std::memcpy(to, from, static_cast<std::size_t>(k));
    to[k] = 0;
  } else {
    to[0] = 0;
  }
}

// A logical position in client pixels of the last paint's client size.
int PixelX(double x) { return ClientPixelX(x, nClientWidth); }
int PixelY(double y) { return ClientPixelY(y, nClientHeight); }

void Line(DC& dc, int x1, int y1, int x2, int y2) {
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

QColor Qc(COLORREF c) { return platform::ColorFromRef(c); }

// The height in logical units of a line of the platform's text at the last paint's client height
// (0 before the first paint).
int LegibleTextHeight() {
  const int canvasHeight = nClientHeight - nCanvasTop;
  if (canvasHeight <= 0) return 0;
  const QFontMetrics metrics(QGuiApplication::font());
  return static_cast<int>(std::ceil(std::max(metrics.height(), 12) * 1000.0 / canvasHeight));
}

// The height in logical units of the label of a button whose face has room for it.
int LabelHeight() { return std::max(16, LegibleTextHeight()); }

}  // namespace

QSizeF CScreenButton::LegibleSize(const char* label, bool bold) {
  const int height = LabelHeight();
  platform::FontSpec font = ButtonFont(bold);
  font.height = height;
  platform::Metafile scratch;
  double width = 0;
  {
    platform::MetafileRecorder recorder(scratch, platform::kCanvasWidth, platform::kCanvasHeight);
    recorder.dc().SelectFont(font);
    if (label && *label) width = recorder.dc().GetTextExtent(label).width();
  }
  // Draw narrows a label wider than the face less 4 units; the room each side is more than that.
  return QSizeF(std::ceil(width + 4 + 0.8 * height), height + 8);
}

CScreenButton::CScreenButton()
    : pszOffText(NewLabel(1000, "ScreenButton")), pszOnText(NewLabel(1000, "ON STATE")) {}

CScreenButton::~CScreenButton() {
  delete[] pszOffText;
  delete[] pszOnText;
  if (bOwnsMetaFile) delete hMetaFile;
}

void CScreenButton::SetRect(float top, float left, float bottom, float right) {
  nTop = static_cast<int>(std::floor(top));
  nLeft = static_cast<int>(std::floor(left));
  nBottom = static_cast<int>(std::floor(bottom));
  nRight = static_cast<int>(std::floor(right));
}

void CScreenButton::SetTexts(const char* offText, int offLength, const char* onText, int onLength) {
  CopyLabel(pszOffText, nTextCapacity, offText, offLength);
  CopyLabel(pszOnText, nTextCapacity, onText, onLength);
}

void CScreenButton::Toggle() {
  bOn = bOn ? 0 : 1;
  Render();
}

bool CScreenButton::HitTest(float x, float y) {
  if (bHidden || nLeft == nRight) return false;
  const float sx = 1.4f * x;
  const bool inX = sx >= std::min(nLeft, nRight) && sx <= std::max(nLeft, nRight);
  const bool inY = y >= std::min(nTop, nBottom) && y <= std::max(nTop, nBottom);
  if (!inX || !inY) return false;
  if (nType == 2) Toggle();
  return true;
}

void CScreenButton::Draw(DC& dc) {
  if (bHidden) return;
  dc.SelectNullBrush();
  dc.SelectPen(platform::PS_SOLID, 0, Qt::black);
  dc.SelectPen(platform::PS_NULL, 0, Qt::black);
  const COLORREF face = bFlat ? platform::RGB(255, 255, 255) : bOn ? crFaceOn : crFace;
  dc.SelectBrush(Qc(face));
  dc.Rectangle(std::min(nLeft + 1, nRight), std::min(nBottom + 1, nTop), std::max(nLeft + 1, nRight),
               std::max(nBottom + 1, nTop));

  if (bFlat) {
    dc.SelectPen(platform::PS_SOLID, 1, Qc(crFace));
    dc.MoveTo(nRight, nTop);
    dc.LineTo(nRight, nBottom);
    dc.LineTo(nLeft, nBottom);
    dc.LineTo(nLeft, nTop);
    dc.LineTo(nRight, nTop);
    dc.MoveTo(nRight - 1, nTop - 1);
    dc.LineTo(nRight - 1, nBottom + 1);
    dc.LineTo(nLeft + 1, nBottom + 1);
    dc.LineTo(nLeft + 1, nTop - 1);
    dc.LineTo(nRight - 1, nTop - 1);
  } else {
    dc.SelectPen(platform::PS_SOLID, 1, Qc(crLight));
    Line(dc, nRight, nTop, nRight, nBottom);
    Line(dc, nRight, nTop, nLeft, nTop);
    dc.SelectPen(platform::PS_SOLID, 1, Qc(crDark));
    Line(dc, nLeft, nBottom, nRight, nBottom);
    Line(dc, nLeft, nBottom, nLeft, nTop);
    dc.SelectPen(platform::PS_SOLID, 1, Qc(crShadow));
    Line(dc, nLeft + 1, nBottom - 1, nRight - 1, nBottom - 1);
    Line(dc, nLeft + 1, nBottom - 1, nLeft + 1, nTop + 1);
  }

  dc.SetBkColor(bFlat ? Qt::white : Qc(crFace));
  dc.SetBkTransparent(true);
  dc.SetTextColor(Qc(crText));
  dc.SetTextAlign(platform::TA_CENTER |
                  (bTextOnBaseline || bTextRaised ? platform::TA_BASELINE : platform::TA_BOTTOM));
  // The shared fonts are 16 units high, which a small window shows smaller than the platform's
  // text: a face with room for it (made from the platform's text metrics) gets its label at the
  // platform's text size, in the window's mapping at the last paint's client size.
  const int legible = LegibleTextHeight();
  const int height = std::max(16, std::min(legible, std::abs(nBottom - nTop) - 4));
  if (height == ButtonFont(bBold != 0).height) {
    dc.SelectFont(ButtonFont(bBold != 0));
  } else {
    platform::FontSpec font = ButtonFont(bBold != 0);
    font.height = height;
    dc.SelectFont(font);
  }
  const char* label = bOn ? pszOnText : pszOffText;
  if (!label || !*label) return;
  QPainter& p = dc.painter();
  p.save();
  p.setClipRect(QRect(QPoint(std::min(nLeft, nRight), std::min(nTop, nBottom)),
                      QPoint(std::max(nLeft, nRight), std::max(nTop, nBottom))));
  const double centre = nLeft + (nRight - nLeft) * 0.5;
  // The face at hand runs wider than the one the buttons' widths were made for: a label that
  // does not fit is narrowed (down to half its width) rather than cut at both ends.
  const double room = std::abs(nRight - nLeft) - 4.0, width = dc.GetTextExtent(label).width();
  if (room > 0 && width > room) {
    const double squeeze = std::max(room / width, 0.5);
    p.translate(centre, 0);
    p.scale(squeeze, 1);
    p.translate(-centre, 0);
  }
  dc.TextOut(centre, nBottom - 1 - (bTextRaised ? 2 : 0), label);
  p.restore();
}

bool CScreenButton::Render() {
  if (bHidden) return true;
  auto picture = new platform::Metafile();
  {
    platform::MetafileRecorder recorder(*picture, platform::kCanvasWidth, platform::kCanvasHeight);
    Draw(recorder.dc());
  }
  if (bOwnsMetaFile) delete hMetaFile;
  hMetaFile = picture;
  bOwnsMetaFile = 1;
  return true;
}

void CScreenButton::Show(platform::DrawingSurface& window) {
  if (bHidden || !hMetaFile) return;
  const QSize client = window.ClientSize();
  window.Draw([&](DC& dc) { Show(dc, client); });
}

void CScreenButton::Show(DC& dc, QSize client) {
  if (bHidden || !hMetaFile) return;
  // Its rectangle is in the window's logical units, which stand below the band above the panes,
  // as its hit test and the pixels it saves take them.
  hMetaFile->Play(dc, CanvasRect(client.width(), client.height()), "button");
}

QRect CScreenButton::SavedRect() const {
  const int left = PixelX(std::min(nLeft, nRight)) - 2, right = PixelX(std::max(nLeft, nRight)) + 2;
  const int top = PixelY(std::min(nTop, nBottom)) - 1, bottom = PixelY(std::max(nTop, nBottom)) + 2;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void CScreenButton::SaveBackground(platform::DrawingSurface& window) {
  const QRect r = SavedRect();
  hSavedBitmap = window.SavePixels(r);
  savedAt = r.topLeft();
}

void CScreenButton::RestoreBackground(platform::DrawingSurface& window) {
  // Nothing was saved: nothing to put back (a restore must not paint over the window).
  if (hSavedBitmap.isNull()) return;
  window.RestorePixels(hSavedBitmap, savedAt);
  if (nCircleRadius > 0) EraseCircleMarker(window, nCircleX, nCircleY, nCircleRadius);
}

void CScreenButton::DrawCircleMarker(platform::DrawingSurface& window, int x, int y, int radius,
                                     COLORREF ring, COLORREF dot) {
  if (nCircleRadius > 0) EraseCircleMarker(window, nCircleX, nCircleY, nCircleRadius);
  if (radius < 1) return;
  nCircleX = x, nCircleY = y, nCircleRadius = radius;
  crCircleDot = dot;
  window.Draw([&](DC& dc) {
    dc.SelectPen(platform::PS_SOLID, 1, Qc(ring));
    dc.SelectBrush(Qt::white);
    for (int k = 0; k < 3; ++k) dc.Ellipse(x - radius + k, y - radius + k, x + radius - k, y + radius - k);
  });
}

void CScreenButton::EraseCircleMarker(platform::DrawingSurface& window, int x, int y, int radius) {
  window.Draw([&](DC& dc) {
    dc.SelectPen(platform::PS_SOLID, 1, Qt::white);
    dc.SelectBrush(Qt::white);
    dc.Ellipse(x - radius, y - radius, x + radius, y + radius);
    dc.SelectPen(platform::PS_SOLID, 1, Qc(crCircleDot));
    dc.Ellipse(x - 2, y - 2, x + 2, y + 2);
    dc.Ellipse(x - 1, y - 1, x + 1, y + 1);
    dc.Ellipse(x, y, x + 1, y + 1);
  });
  nCircleX = nCircleY = nCircleRadius = 0;
}
