#include "platform/qt/dc.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace platform {

DC::DC(QPainter& painter, std::vector<Primitive>* log) : p_(painter), log_(log) { setDefaults(); }

DC::DC(SharedPainter& shared, std::vector<Primitive>* log) : p_(shared.painter), shared_(&shared), log_(log) {
  if (shared_->current && shared_->current != this) shared_->current->saved_.capture(p_);
  shared_->current = this;
  p_.resetTransform();
  p_.setViewTransformEnabled(false);
  p_.setClipping(false);
  p_.setRenderHints(QPainter::RenderHints());
  p_.setFont(QFont());
  setDefaults();
}

DC::~DC() {
  if (shared_ && shared_->current == this) shared_->current = nullptr;
}

void DC::setDefaults() {
  // The end point is left out, as by every pen that SelectPen makes.
  pen_ = QPen(Qt::black, 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  p_.setPen(pen_);
  p_.setBrush(Qt::white);
  applyRop();
}

void DC::PainterState::capture(const QPainter& p) {
  pen = p.pen();
  brush = p.brush();
  font = p.font();
  mode = p.compositionMode();
  world = p.worldTransform();
  viewEnabled = p.viewTransformEnabled();
  window = p.window();
  viewport = p.viewport();
  clipping = p.hasClipping();
  clip = clipping ? p.clipPath() : QPainterPath();
  hints = p.renderHints();
}

void DC::PainterState::apply(QPainter& p) const {
  p.setPen(pen);
  p.setBrush(brush);
  p.setFont(font);
  p.setCompositionMode(mode);
  p.setRenderHints(p.renderHints(), false);
  p.setRenderHints(hints, true);
  if (viewEnabled) {
    p.setWindow(window);
    p.setViewport(viewport);
  }
  p.setViewTransformEnabled(viewEnabled);
  p.setWorldTransform(world);
  if (clipping)
    p.setClipPath(clip);
  else
    p.setClipping(false);
}

void DC::activate() {
  if (!shared_ || shared_->current == this) return;
  if (shared_->current) shared_->current->saved_.capture(p_);
  saved_.apply(p_);
  shared_->current = this;
}

void DC::SelectPen(int style, int width, QColor color) {
  activate();
  Qt::PenStyle qs = Qt::SolidLine;
  switch (style) {
    case PS_DASH: qs = Qt::DashLine; break;
    case PS_DOT: qs = Qt::DotLine; break;
    case PS_DASHDOT: qs = Qt::DashDotLine; break;
    case PS_DASHDOTDOT: qs = Qt::DashDotDotLine; break;
    case PS_NULL: qs = Qt::NoPen; break;
    default: break;
  }
  pen_ = QPen(color, width <= 1 ? 0 : width, qs, Qt::FlatCap, Qt::MiterJoin);
  p_.setPen(pen_);
  applyRop();
}

void DC::SelectBrush(QColor color) {
  activate();
  p_.setBrush(QBrush(color));
}

void DC::SelectNullBrush() {
  activate();
  p_.setBrush(Qt::NoBrush);
}

void DC::SelectFont(const FontSpec& font) {
  activate();
  font_ = font;
  p_.setFont(qfont());
}

QFont DC::qfont() const {
  QFont f(QString::fromStdString(font_.face));
  if (font_.face.empty()) {
    switch (font_.family) {
      case FF_ROMAN: f.setFamily("serif"); f.setStyleHint(QFont::Serif); break;
      case FF_SWISS: f.setFamily("sans-serif"); f.setStyleHint(QFont::SansSerif); break;
      case FF_MODERN: f.setFamily("monospace"); f.setStyleHint(QFont::TypeWriter); break;
      default: break;
    }
  }
  int h = font_.height < 0 ? -font_.height : font_.height;
  if (h == 0) h = 16;
  // A positive height is the cell height (ascent + descent); the pixel size of a Qt font is close
  // to the character height, so the cell is scaled down a little.
  int px = font_.height > 0 ? std::max(1, static_cast<int>(h * 0.85 + 0.5)) : h;
  f.setPixelSize(px);
  f.setWeight(font_.weight >= 600 ? QFont::Bold : QFont::Normal);
  f.setItalic(font_.italic);
  f.setStyleStrategy(QFont::PreferAntialias);
  if (font_.height > 0) {
    // Some faces have a far taller cell for their size than others (the URW and Noto faces that
    // fontconfig may give for "Arial" or "monospace"): such a face is made smaller until its cell
    // is about the height asked for, so that lines placed that far apart do not run into each other.
    const double cell = QFontMetricsF(f).height();
    if (cell > h + 1.0) {
      px = std::max(1, static_cast<int>(std::lround(px * h / cell)));
      f.setPixelSize(px);
    }
  }
  if (font_.width > 0) {
    QFontMetricsF fm(f);
    double natural = fm.averageCharWidth();
    if (natural > 0) f.setStretch(std::clamp(static_cast<int>(100.0 * font_.width / natural), 1, 4000));
  }
  return f;
}

unsigned DC::SetTextAlign(unsigned align) {
  unsigned old = align_;
  align_ = align;
  return old;
}

int DC::SetROP2(int rop) {
  activate();
  int old = rop_;
  rop_ = rop;
  applyRop();
  return old;
}

void DC::applyRop() {
  if (p_.device() && p_.device()->devType() == QInternal::Image) {
    p_.setCompositionMode(rop_ == R2_NOT ? QPainter::RasterOp_NotDestination
                                         : QPainter::CompositionMode_SourceOver);
  }
}

void DC::log(Primitive::Kind kind, std::vector<QPointF> pts, QColor color) {
  if (!log_) return;
  Primitive prim{kind, std::move(pts), {}, color, align_, font_, {}};
  prim.origin = origin_;
  prim.rop = rop_;
  if (kind == Primitive::Kind::Rectangle || kind == Primitive::Kind::Ellipse ||
      kind == Primitive::Kind::Polygon) {
    const QBrush& brush = p_.brush();
    if (brush.style() != Qt::NoBrush) prim.fill = brush.color();
    prim.outlined = pen_.style() != Qt::NoPen;
  }
  log_->push_back(std::move(prim));
}

void DC::MoveTo(double x, double y) { pos_ = QPointF(x, y); }

void DC::LineTo(double x, double y) {
  activate();
  QPointF to(x, y);
  QPointF from = pos_, end = to;
  // A one-pixel line covers its start point and leaves out its end point, in whatever direction
  // it runs, so that the segments of a closed outline meet without overlapping (an inverted
  // outline inverts each corner once).  Qt leaves out the end of larger coordinate instead: a line
  // that runs toward smaller coordinates is moved one pixel along its major axis.
  const bool onePixel = pen_.widthF() <= 1 && !p_.testRenderHint(QPainter::Antialiasing) &&
                        p_.combinedTransform().type() <= QTransform::TxTranslate;
  if (onePixel) {
    const QPointF d = to - from;
    const QPointF shift =
        std::abs(d.x()) >= std::abs(d.y()) ? QPointF(d.x() < 0 ? 1 : 0, 0) : QPointF(0, d.y() < 0 ? 1 : 0);
    from += shift;
    end += shift;
  }
  p_.drawLine(from, end);
  log(Primitive::Kind::Line, {pos_, to}, pen_.color());
  pos_ = to;
}

void DC::Polyline(const std::vector<QPointF>& points) {
  activate();
  if (points.size() < 2) return;
  p_.drawPolyline(points.data(), static_cast<int>(points.size()));
  log(Primitive::Kind::Polyline, points, pen_.color());
}

void DC::Polygon(const std::vector<QPointF>& points) {
  activate();
  if (points.empty()) return;
  p_.drawPolygon(points.data(), static_cast<int>(points.size()));
  log(Primitive::Kind::Polygon, points, pen_.color());
}

void DC::Rectangle(double l, double t, double r, double b) {
  activate();
  p_.drawRect(QRectF(QPointF(l, t), QPointF(r - 1, b - 1)));
  log(Primitive::Kind::Rectangle, {QPointF(l, t), QPointF(r, b)}, pen_.color());
}

void DC::Ellipse(double l, double t, double r, double b) {
  activate();
  p_.drawEllipse(QRectF(QPointF(l, t), QPointF(r, b)));
  log(Primitive::Kind::Ellipse, {QPointF(l, t), QPointF(r, b)}, pen_.color());
}

void DC::FillRect(const QRectF& rect, QColor color) {
  activate();
  p_.fillRect(rect, color);
  log(Primitive::Kind::FillRect, {rect.topLeft(), rect.bottomRight()}, color);
}

void DC::SetPixel(int x, int y, QColor color) {
  activate();
  p_.fillRect(QRect(x, y, 1, 1), color);
  log(Primitive::Kind::Pixel, {QPointF(x, y)}, color);
}

QSizeF DC::GetTextExtent(const std::string& text) const {
  QFontMetricsF fm(qfont());
  return QSizeF(fm.horizontalAdvance(QString::fromStdString(text)), fm.height());
}

void DC::TextOut(double x, double y, const std::string& text) {
  activate();
  const bool updateCP = (align_ & TA_UPDATECP) != 0;
  if (updateCP) x = pos_.x(), y = pos_.y();
  const QString s = QString::fromStdString(text);
  const QFont f = qfont();
  QFontMetricsF fm(f);
  const double w = fm.horizontalAdvance(s);
  // Offsets of the text's reference point within its box, along and across the text direction.
  double dx = 0;
  if ((align_ & TA_CENTER) == TA_CENTER) dx = -w / 2;
  else if (align_ & TA_RIGHT) dx = -w;
  double baseline;  // distance from the reference point down to the baseline
  if ((align_ & TA_BASELINE) == TA_BASELINE) baseline = 0;
  else if (align_ & TA_BOTTOM) baseline = -fm.descent();
  else baseline = fm.ascent();

  p_.save();
  p_.setFont(f);
  p_.setPen(textColor_);
  p_.translate(x, y);
  if (font_.escapement != 0) p_.rotate(-font_.escapement / 10.0);
  const QRectF box(dx, baseline - fm.ascent(), w, fm.height());
  if (!bkTransparent_) p_.fillRect(box, bkColor_);
  p_.drawText(QPointF(dx, baseline), s);
  const QRectF mapped = p_.transform().mapRect(box);
  p_.restore();
  if (textBounds_ && !text.empty())
    *textBounds_ = textBounds_->isNull() ? mapped : textBounds_->united(mapped);
  if (updateCP) {
    // Left-aligned text moves the position on by its advance, right-aligned text back by it;
    // centred text leaves it where it was.
    const double advance = (align_ & TA_CENTER) == TA_CENTER ? 0 : (align_ & TA_RIGHT) ? -w : w;
    const double a = -font_.escapement / 10.0 * std::numbers::pi / 180.0;
    pos_ = QPointF(x + advance * std::cos(a), y + advance * std::sin(a));
  }

  if (log_) {
    Primitive prim{Primitive::Kind::Text, {QPointF(x, y)}, text, textColor_, align_, font_, {}};
    prim.origin = origin_;
    prim.rop = rop_;
    if (!bkTransparent_) prim.fill = bkColor_;
    // The log reports the box in the DC's own coordinates, before the painter's outer transform.
    prim.bounds = p_.transform().inverted().mapRect(mapped);
    log_->push_back(std::move(prim));
  }
}

void DC::DrawImage(QPointF topLeft, const QImage& image) {
  activate();
  const QPainter::CompositionMode mode = p_.compositionMode();
  p_.setCompositionMode(QPainter::CompositionMode_Source);
  p_.drawImage(topLeft, image);
  p_.setCompositionMode(mode);
  const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
  log(Primitive::Kind::Image, {topLeft, topLeft + QPointF(size.width(), size.height())}, QColor());
}

void DC::StretchImage(const QRectF& target, const QImage& image) {
  activate();
  if (image.isNull() || target.isEmpty()) return;
  const QPainter::CompositionMode mode = p_.compositionMode();
  const bool smooth = p_.testRenderHint(QPainter::SmoothPixmapTransform);
  p_.setCompositionMode(QPainter::CompositionMode_Source);
  p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p_.drawImage(target, image, QRectF(image.rect()));
  p_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  p_.setCompositionMode(mode);
  log(Primitive::Kind::Image, {target.topLeft(), target.bottomRight()}, QColor());
}

void DC::LogPicture(const QRectF& target, const std::string& name) {
  if (!log_) return;
  Primitive prim{
      Primitive::Kind::Picture, {target.topLeft(), target.bottomRight()}, name, QColor(), align_, font_, {}};
  prim.origin = origin_;
  prim.rop = rop_;
  log_->push_back(std::move(prim));
}

QImage DC::SavePixels(const QImage& target, const QRect& rect) { return target.copy(rect); }

void DC::RestorePixels(QImage& target, const QImage& saved, QPoint topLeft) {
  QPainter p(&target);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(topLeft, saved);
}

}  // namespace platform
