#pragma once
// A drawing context in the shape the plot and window code expects: a current pen, brush, font,
// text colour and alignment, a current position for MoveTo/LineTo, and raster operations for
// drawing that must undo itself.  It draws with a QPainter onto anything: a metafile recording,
// the window's backing image, a printer page.
//
// A DC may also log every primitive it draws, so that tests can check geometry (where a text or
// a line went) without looking at pixels.
//
// Several DCs may share one painter (SharedPainter: the window's backing image, which Qt lets only
// one painter paint at a time).  Each keeps its own state: before a DC draws, the state of the DC
// that drew last is put aside and its own is made current, so nesting, interleaving and
// out-of-order ends are all safe.  A DC on a shared painter starts from the default state.
//
// Defaults as a window's device context has them: a black one-pixel pen that leaves out the end
// point of a line (as every selected pen does, so that a closed outline drawn in inverting mode
// inverts each corner once), a white brush, black text.  The text background is transparent on a
// plain DC; the window's DCs make it opaque white (FrameWindow::ClientDC).
//
// Thread: the GUI thread only.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// A colour as the plot code stores it: red + 256 * green + 65536 * blue (0..255 each).
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(int red, int green, int blue) {
  return static_cast<COLORREF>((red & 0xff) | ((green & 0xff) << 8) | ((blue & 0xff) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xff); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xff); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xff); }
inline QColor ColorFromRef(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

enum PenStyle : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };

// Text alignment flags: one horizontal and one vertical choice.  With TA_UPDATECP a text is written
// at the current position (the coordinates given to TextOut are ignored) and the current position
// moves on by the text's advance, as successive pieces of one line need.
enum TextAlign : unsigned {
  TA_NOUPDATECP = 0, TA_UPDATECP = 1,
  TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
  TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
};

// Font families for a font without a face name: the system picks a face of that family.
enum FontFamily : int { FF_DONTCARE = 0, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30 };

// Raster operations of direct drawing.
enum RasterOp : int { R2_NOT = 6, R2_COPYPEN = 13 };

struct FontSpec {
  int height = 20;      // in logical units: the cell height (a negative value: the character height)
  int width = 0;        // 0: the font's own proportions
  int escapement = 0;   // text direction in tenths of a degree, counter-clockwise
  int weight = 400;     // 400 normal, 700 bold
  bool italic = false;
  std::string face = "Arial";
  int family = FF_DONTCARE;  // used when face is empty: FF_ROMAN gives a serif face
};

struct Primitive {
  // Picture: a metafile played through the DC (Metafile::Play with a DC), its name in text.
  enum class Kind { Line, Polyline, Rectangle, Ellipse, FillRect, Pixel, Text, Polygon, Image, Picture };
  // Who drew it: a recording or printer DC, the window's Paint, or a DC of the window outside the
  // paint cycle.
  enum class Origin { Other, Paint, Direct };
  Kind kind;
  std::vector<QPointF> points;  // Line: two ends; Rectangle/Ellipse/FillRect/Image/Picture: two
                                // corners; Polygon: its corners
  std::string text;
  QColor color;                 // pen colour, fill colour or text colour
  unsigned align = 0;
  FontSpec font;
  QRectF bounds;           // Text: the box the text occupies, in the DC's coordinates
  QColor fill = QColor();  // Rectangle/Ellipse/Polygon: the brush colour (invalid: hollow);
                           // Text: the opaque background (invalid: transparent)
  bool outlined = true;    // Rectangle/Ellipse/Polygon: drawn with a pen (not the null pen)
  Origin origin = Origin::Other;
  int rop = 13;  // the raster operation in force (R2_COPYPEN or R2_NOT)
};

class DC;

// Where drawing outside the paint cycle goes: the main window's client area.  A routine that
// draws "at once" (a progress line, an on-screen button, a status text) takes the surface and
// asks it for a DC for one drawing; no DC is kept across events.  Coordinates are client pixels.
class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;
  // Runs draw with a DC onto the surface (the window's DC defaults); the DC ends when draw
  // returns.
  virtual void Draw(const std::function<void(DC&)>& draw) = 0;
  // The pixels of a rectangle of the surface, and putting them back exactly.
  virtual QImage SavePixels(const QRect& rect) = 0;
  virtual void RestorePixels(const QImage& saved, QPoint topLeft) = 0;
  virtual QSize ClientSize() const = 0;
};

// A painter shared by several DCs.  Begin it on its device before the first DC and end it after
// the last one.
struct SharedPainter {
  QPainter painter;
  DC* current = nullptr;  // the DC whose state the painter holds
};

class DC {
 public:
  explicit DC(QPainter& painter, std::vector<Primitive>* log = nullptr);
  // A DC on a shared painter, starting from the default state.
  explicit DC(SharedPainter& shared, std::vector<Primitive>* log = nullptr);
  ~DC();
  DC(const DC&) = delete;
  DC& operator=(const DC&) = delete;

  // The painter, with this DC's state current (for drawing the DC does not offer).
  QPainter& painter() {
    activate();
    return p_;
  }
  void setLog(std::vector<Primitive>* log) { log_ = log; }
  // Every text box drawn from now on (in the painter's device coordinates, rotation and every
  // transform applied) is united into *bounds; null: none is kept.  A recorder keeps them, since
  // a recorded picture's own bounding rectangle does not hold the full extent of its texts.
  void setTextBounds(QRectF* bounds) { textBounds_ = bounds; }
  void setOrigin(Primitive::Origin origin) { origin_ = origin; }

  void SelectPen(int style, int width, QColor color);
  void SelectBrush(QColor color);
  void SelectNullBrush();
  void SelectFont(const FontSpec& font);
  const FontSpec& Font() const { return font_; }
  void SetTextColor(QColor color) { textColor_ = color; }
  QColor TextColor() const { return textColor_; }
  void SetBkColor(QColor color) { bkColor_ = color; }
  void SetBkTransparent(bool transparent) { bkTransparent_ = transparent; }
  unsigned SetTextAlign(unsigned align);
  int SetROP2(int rop);

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  QPointF CurrentPosition() const { return pos_; }
  void Polyline(const std::vector<QPointF>& points);
  // A closed shape through the points: outline with the pen, inside with the brush.
  void Polygon(const std::vector<QPointF>& points);
  // Outline with the pen, inside with the brush; right and bottom are exclusive.
  void Rectangle(double left, double top, double right, double bottom);
  void Ellipse(double left, double top, double right, double bottom);
  void FillRect(const QRectF& rect, QColor color);
  void SetPixel(int x, int y, QColor color);
  void TextOut(double x, double y, const std::string& text);
  // Copies an image as it is (no raster operation), its top left corner at the given point.
  void DrawImage(QPointF topLeft, const QImage& image);
  // Copies an image stretched (or shrunk) onto target, each target pixel taking the nearest
  // source pixel: no smoothing, so that a bitmap of coloured cells keeps its exact colours.
  void StretchImage(const QRectF& target, const QImage& image);
  // Notes in the log that a picture called name was played onto target (Metafile::Play).
  void LogPicture(const QRectF& target, const std::string& name);
  // Width and height of a text in the current font, in logical units.
  QSizeF GetTextExtent(const std::string& text) const;

  // Pixel copies, for drawing onto an image that no painter paints on: save a rectangle and put it
  // back exactly.  The window's own image has FrameWindow::SavePixels and RestorePixels.
  static QImage SavePixels(const QImage& target, const QRect& rect);
  static void RestorePixels(QImage& target, const QImage& saved, QPoint topLeft);

 private:
  // The painter's own state, as it is put aside while another DC of a shared painter draws.
  struct PainterState {
    QPen pen;
    QBrush brush;
    QFont font;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    QTransform world;
    bool viewEnabled = false;
    QRect window, viewport;
    bool clipping = false;
    QPainterPath clip;
    QPainter::RenderHints hints;
    void capture(const QPainter& p);
    void apply(QPainter& p) const;
  };
  void activate();
  void setDefaults();
  void applyRop();
  void log(Primitive::Kind kind, std::vector<QPointF> pts, QColor color);
  QFont qfont() const;

  QPainter& p_;
  SharedPainter* shared_ = nullptr;
  PainterState saved_;  // while another DC of the shared painter holds it
  Primitive::Origin origin_ = Primitive::Origin::Other;
  std::vector<Primitive>* log_;
  QRectF* textBounds_ = nullptr;
  QPen pen_;
  FontSpec font_;
  QColor textColor_ = Qt::black;
  QColor bkColor_ = Qt::white;
  bool bkTransparent_ = true;
  unsigned align_ = TA_LEFT | TA_TOP;
  int rop_ = R2_COPYPEN;
  QPointF pos_;
};

}  // namespace platform
